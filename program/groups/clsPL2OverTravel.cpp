#include "groups/clsPL2OverTravel.h"

#include "device/Session.h"
#include "groups/ParameterRecords.h"
#include "groups/SiblingRefresh.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/UnitConversion.h"

#include <QLocale>
#include <cmath>

namespace PC = ParameterColumn;
using ParameterRecords::findRecord;

namespace {

const QString Pn81A = QStringLiteral("Pn81A");
const QString Pn81B = QStringLiteral("Pn81B");
const QString Pn81C = QStringLiteral("Pn81C");

/// A device value held as text (a row's Default): a whole number, or a type mismatch.
qint32 wholeNumber(const QString& text, const QString& pn) {
    bool ok = false;
    const qint32 value = text.trimmed().toInt(&ok);
    if (!ok)
        throw RuntimeError(13, QStringLiteral("clsOverTravel"),
                           QStringLiteral("Type mismatch (%1 holds the default \"%2\")").arg(pn, text));
    return value;
}

/// A number in the current locale; false for the empty text and anything else that is none.
bool localeNumber(const QString& text, double& value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    value = locale.toDouble(text.trimmed(), &ok);
    return ok;
}

/// The number a text begins with, read with a point as decimal separator; 0 when it begins with
/// none.
double leadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    if (i < text.size() && text.at(i) == QLatin1Char('.'))
        ++i;
    while (i < text.size() && text.at(i).isDigit())
        ++i;
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0.0;
}

/// One revolution of a rotary table: up to the measure less one step at `digits` decimals.
QString rotaryUpperLimit(qint16 digits, float measure) {
    return Utility::utility()->ChangeIndividualResolution(
        UnitConversion::numberText(double(measure) - std::pow(10.0, -digits)), digits);
}

} // namespace

clsPL2OverTravel::clsPL2OverTravel(clsPL2Project& project, const WindowFactory& makeWindow)
    : PropertyGroup(
          project,
          {QStringLiteral("OverTravel"),
           QStringLiteral("Over Travel Configuration"),
           {QStringLiteral("Pn80C"), QStringLiteral("Pn80D"), QStringLiteral("Pn819"), Pn81A, Pn81B, Pn81C}},
          makeWindow) {}

// ---- conversion ----------------------------------------------------------------------------------

QString clsPL2OverTravel::ConvertCountsToUnits(qint32 lngFloat) const {
    return units().ConvertCountsToUnits(lngFloat, UnitKind::Distance);
}

QString clsPL2OverTravel::ConvertUnitsToCounts(QString& strFloat) {
    bool clamped = false;
    const QString counts = units().ConvertUnitsToCounts(strFloat, UnitKind::Distance, clamped);
    if (clamped)
        setInvalidated(true);
    return counts;
}

bool clsPL2OverTravel::isNumericRow(int row) const {
    const QString id = cell(PC::ListID, row).trimmed();
    bool ok = false;
    const int list = id.toInt(&ok);
    return id.isEmpty() || (ok && list == 0);
}

bool clsPL2OverTravel::isRotaryTable() const {
    const MechanicalSystemItem* mechanical = Project().MechanicalSystem();
    return mechanical && mechanical->SelectedSystem() == 3;
}

void clsPL2OverTravel::redrawWhenOpen() {
    if (Window() && Project().session().Opened(ChildKind::OverTravel))
        Window()->RefreshGrid();
}

// ---- the frame's hooks -----------------------------------------------------------------------------

void clsPL2OverTravel::definitionRead(int row) {
    const QString pn = cell(PC::Pn, row);
    // The window appends the distance unit to the limits' descriptions by this cell.
    if (pn == Pn81B || pn == Pn81C)
        arBlockMatrix.setCell(PC::Units, row, QStringLiteral("distance"));
}

QString clsPL2OverTravel::storedToShown(int row, const QString& stored) {
    Q_UNUSED(row);
    return Utility::utility()->ChangeDataLocale(stored, Project().Resolution());
}

QString clsPL2OverTravel::shownDefault(int row) {
    const QString value = cell(PC::Default, row);
    // A list row shows its default's item once the lists are set; a distance shows in user units.
    if (!isNumericRow(row))
        return value;
    bool ok = false;
    const qint32 counts = value.trimmed().toInt(&ok);
    return ok ? ConvertCountsToUnits(counts) : value;
}

QString clsPL2OverTravel::numericDeviceValue(int row) {
    QString value = cell(PC::Value, row);
    const QString counts = ConvertUnitsToCounts(value);
    arBlockMatrix.setCell(PC::Value, row, value);
    return counts;
}

QString clsPL2OverTravel::numericShownValue(int row, qint32 value) {
    Q_UNUSED(row);
    return ConvertCountsToUnits(value);
}

void clsPL2OverTravel::afterUpload() {
    UpdateOtherBlockMatrices();
}

void clsPL2OverTravel::valuesApplied(const QStringList& pns) {
    passValuesTo(Project().FlexibleIO(), pns);
}

// ---- the shared rows -----------------------------------------------------------------------------

void clsPL2OverTravel::LetBlockMatrix(const BlockMatrix& matrix) {
    PropertyGroupFrame::LetBlockMatrix(matrix);
}

void clsPL2OverTravel::PostUpload() {
    refreshForSibling(Window());
}

void clsPL2OverTravel::UpdateFlexibleIOBlockMatrix() {
    if (FlexibleIOItem* flexibleIO = Project().FlexibleIO())
        flexibleIO->LetBlockMatrix(withOwnValues(flexibleIO->GetBlockMatrix()));
}

void clsPL2OverTravel::UpdateOtherBlockMatrices() {
    UpdateEditorBlockMatrix();
    UpdateFlexibleIOBlockMatrix();
    PropertyGroupFrame::PostUpload();
    if (FlexibleIOItem* flexibleIO = Project().FlexibleIO())
        flexibleIO->PostUpload();
}

// ---- following the mechanical system ---------------------------------------------------------------

void clsPL2OverTravel::InitOverTravelLimits() {
    GetOverTravelLimits();
}

void clsPL2OverTravel::GetOverTravelLimits() {
    const MechanicalSystemItem* mechanical = Project().MechanicalSystem();
    const qint16 digits = mechanical ? mechanical->Resolution() : Project().Resolution();
    for (int row = 1; row <= iRowsInArray; ++row) {
        const QString pn = cell(PC::Pn, row);
        if (pn != Pn81B && pn != Pn81C)
            continue;
        bool ok = false;
        const qint32 counts = cell(PC::Default, row).trimmed().toInt(&ok);
        if (!ok) {
            // No linear limit to go back to; following the mechanical system then marks the row.
            qCWarning(lcDatabase) << "clsOverTravel" << pn
                                  << "default is not a whole number:" << cell(PC::Default, row);
            continue;
        }
        const QString limit =
            Utility::utility()->ChangeIndividualResolution(ConvertCountsToUnits(counts), digits);
        (pn == Pn81B ? strOldPn81B : strOldPn81C) = limit;
    }
}

bool clsPL2OverTravel::ChangeResolution(qint16 intDigits) {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (Window())
            Window()->setResolution(intDigits);
        for (int row = 1; row <= iRowsInArray; ++row) {
            if (!isNumericRow(row))
                continue;
            // The number stays; it only gets the new number of decimals.
            if (!cell(PC::Value, row).isEmpty()) {
                arBlockMatrix.setCell(
                    PC::Value, row,
                    Utility::utility()->ChangeIndividualResolution(cell(PC::Value, row), intDigits));
                arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            }
            if (!findRecord(rs, cell(PC::Pn, row)))
                continue;
            const QString device = GetSelectedComboListIndex(qint16(row));
            ParameterRecords::storeValues(rs, device, cell(PC::Value, row), true);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2OverTravel.ChangeResolution: ") + e.description(), vb::vbOKOnly);
        return false;
    }
    redrawWhenOpen();
    setIsDirty(true);
    setNeedsSaving(true);
    return true;
}

bool clsPL2OverTravel::ResetDefaults(qint16 intDigits, float sngD_Length) {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        const bool rotary = isRotaryTable();
        for (int row = 1; row <= iRowsInArray; ++row) {
            if (!isNumericRow(row))
                continue;
            const QString pn = cell(PC::Pn, row);
            if (rotary) {
                if (pn == Pn81B)
                    arBlockMatrix.setCell(PC::Value, row, rotaryUpperLimit(intDigits, sngD_Length));
                else if (pn == Pn81C)
                    arBlockMatrix.setCell(
                        PC::Value, row,
                        Utility::utility()->ChangeIndividualResolution(QStringLiteral("0"), intDigits));
            } else if (!cell(PC::Value, row).isEmpty()) {
                arBlockMatrix.setCell(PC::Value, row,
                                      ConvertCountsToUnits(wholeNumber(cell(PC::Default, row), pn)));
            }
            if (!findRecord(rs, pn))
                continue;
            const QString device = GetSelectedComboListIndex(qint16(row));
            ParameterRecords::storeValues(rs, device, cell(PC::Value, row), true);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsOverTravel.ResetDefaults: ") + e.description(), vb::vbOKOnly);
        return false;
    }
    redrawWhenOpen();
    setIsDirty(true);
    return true;
}

void clsPL2OverTravel::UpdateOverTravel(qint16 intResolution, float sngD_Length) {
    try {
        QString axisType;
        for (int row = 1; row <= iRowsInArray; ++row)
            if (cell(PC::Pn, row) == Pn81A) {
                axisType = cell(PC::Value, row).trimmed();
                break;
            }
        QString upper;
        QString lower;
        const QString kind = axisType.left(6).toLower();
        // On an axis that was linear and stays so, the limits are where the user put them: a
        // change of resolution has already given them the new decimals (ChangeResolution), so
        // they stay where they are on the axis. Only a number-less limit takes the remembered one.
        bool keepLimits = false;
        if (isRotaryTable()) {
            if (kind == QLatin1String("linear") || axisType.isEmpty())
                axisType = QStringLiteral("Rotary(Shortest Path)");
            upper = rotaryUpperLimit(intResolution, sngD_Length);
            lower = Utility::utility()->ChangeIndividualResolution(QStringLiteral("0"), intResolution);
        } else {
            keepLimits = kind != QLatin1String("rotary");
            if (kind == QLatin1String("rotary") || axisType.isEmpty())
                axisType = QStringLiteral("Linear");
            upper = Utility::utility()->ChangeIndividualResolution(strOldPn81B, intResolution);
            lower = Utility::utility()->ChangeIndividualResolution(strOldPn81C, intResolution);
        }

        for (int row = 1; row <= iRowsInArray; ++row) {
            const QString pn = cell(PC::Pn, row);
            const QString value = cell(PC::Value, row);
            if (pn == Pn81A) {
                if (value != axisType) {
                    arBlockMatrix.setCell(PC::Value, row, axisType);
                    arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                }
                continue;
            }
            if (pn != Pn81B && pn != Pn81C)
                continue;
            const QString& limit = pn == Pn81B ? upper : lower;
            double shown = 0;
            double wanted = 0;
            if (keepLimits && localeNumber(value, shown))
                continue;
            if (localeNumber(value, shown) && localeNumber(limit, wanted)) {
                // Equal numbers written differently (10 and 10.000) are left alone.
                if (shown != wanted) {
                    arBlockMatrix.setCell(PC::Value, row, limit);
                    arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                }
                continue;
            }
            // A text that is no number (an empty cell among them) takes the limit; it counts as a
            // change only when the numbers the two begin with differ.
            arBlockMatrix.setCell(PC::Value, row, limit);
            arBlockMatrix.setCell(PC::Dirty, row,
                                  leadingNumber(value) != leadingNumber(limit) ? QStringLiteral("1")
                                                                               : QStringLiteral("0"));
        }
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2OverTravel.UpdateOverTravel: ") + e.description(), vb::vbOKOnly);
        return;
    }
    redrawWhenOpen();
    UpdateEditorBlockMatrixPostMechSys();
}

void clsPL2OverTravel::UpdateEditorBlockMatrixPostMechSys() {
    SaveToDB();
    setIsDirty(true);
    setNeedsSaving(true);
}

void clsPL2OverTravel::UpdateUnitsDisplayed() {
    if (Window())
        Window()->UpdateUnitsInDescription();
}
