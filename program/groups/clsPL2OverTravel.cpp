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
#include "shared/MiscRecords.h"
#include "shared/UnitConversion.h"

#include <QLocale>
#include <cmath>

namespace PC = ParameterColumn;
using ParameterRecords::findRecord;

namespace {

const QString Pn81A = QStringLiteral("Pn81A");
const QString Pn81B = QStringLiteral("Pn81B");
const QString Pn81C = QStringLiteral("Pn81C");
/// `tblMisc`: the limits a linear axis had when it turned rotary, kept until it turns back.
const QString kLinearUpperKey = QStringLiteral("linear positive limit");
const QString kLinearLowerKey = QStringLiteral("linear negative limit");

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
                arBlockMatrix.setCell(PC::Value, row,
                                      UnitConversion::withDecimals(cell(PC::Value, row), intDigits));
                arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            }
            if (!findRecord(rs, cell(PC::Pn, row)))
                continue;
            const QString device = GetSelectedComboListIndex(qint16(row));
            ParameterRecords::storeValues(rs, device, cell(PC::Value, row), true);
        }
        db.Close();
        roundLinearLimits(intDigits);
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2OverTravel.ChangeResolution: ") + e.description(), vb::vbOKOnly);
        return false;
    }
    redrawWhenOpen();
    setIsDirty(true);
    setNeedsSaving(true);
    return true;
}

bool clsPL2OverTravel::ConvertStoredValues() {
    return convertStoredValues(*this, [this](int row) {
        return isNumericRow(row) ? std::optional(UnitKind::Distance) : std::nullopt;
    });
}

bool clsPL2OverTravel::ResetDefaults(qint16 intDigits, float sngD_Length) {
    bool reset = false;
    try {
        // An axis that turns rotary or back to linear takes the limits it turns to here already,
        // axis type included, before the parameter editor derives its own.
        const bool turning = turnsWithSystem();
        if (turning)
            reset = followSystem(intDigits, sngD_Length);
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        const bool rotary = isRotaryTable();
        for (int row = 1; row <= iRowsInArray; ++row) {
            const QString pn = cell(PC::Pn, row);
            if (!isNumericRow(row)) {
                // The axis type is stored with the limits it goes with.
                if (turning && pn == Pn81A && findRecord(rs, pn))
                    ParameterRecords::storeValues(rs, GetSelectedComboListIndex(qint16(row)),
                                                  cell(PC::Value, row), true);
                continue;
            }
            if (turning) {
                // followSystem has set the limits and marked the rows it changed.
            } else if (rotary) {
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
    if (reset)
        tellLimitsReset();
    return true;
}

bool clsPL2OverTravel::turnsWithSystem() const {
    const QString kind = axisType().left(6).toLower();
    return isRotaryTable() ? kind == QLatin1String("linear") || kind.isEmpty()
                           : kind == QLatin1String("rotary");
}

QString clsPL2OverTravel::axisType() const {
    for (int row = 1; row <= iRowsInArray; ++row)
        if (cell(PC::Pn, row) == Pn81A)
            return cell(PC::Value, row).trimmed();
    return QString();
}

bool clsPL2OverTravel::followSystem(qint16 intResolution, float sngD_Length) {
    QString type = axisType();
    QString upper;
    QString lower;
    const QString kind = type.left(6).toLower();
    // On an axis that was linear and stays so, the limits are where the user put them: a change
    // of resolution has already given them the new decimals (ChangeResolution), so they stay
    // where they are on the axis. Only a number-less limit takes the remembered one.
    bool keepLimits = false;
    bool reset = false;
    if (isRotaryTable()) {
        if (kind == QLatin1String("linear") || type.isEmpty()) {
            // The axis turns rotary: its linear limits are kept for the day it turns back, with
            // the decimals every other position has now.
            const auto now = [intResolution](const QString& limit) {
                double value = 0;
                return localeNumber(limit, value)
                           ? Utility::utility()->ChangeIndividualResolution(limit, intResolution)
                           : QString();
            };
            StoreLinearLimits(now(limitValue(Pn81B)), now(limitValue(Pn81C)));
            type = QStringLiteral("Rotary(Shortest Path)");
        }
        upper = rotaryUpperLimit(intResolution, sngD_Length);
        lower = Utility::utility()->ChangeIndividualResolution(QStringLiteral("0"), intResolution);
    } else {
        const bool turning = kind == QLatin1String("rotary");
        keepLimits = !turning;
        if (turning || type.isEmpty())
            type = QStringLiteral("Linear");
        // The defaults in the units and decimals the project has now.
        GetOverTravelLimits();
        upper = Utility::utility()->ChangeIndividualResolution(strOldPn81B, intResolution);
        lower = Utility::utility()->ChangeIndividualResolution(strOldPn81C, intResolution);
        if (turning) {
            // Back to the limits the axis had as a linear one; the defaults only where those are
            // not known (a project kept before they were, or an axis that never was linear).
            const auto [linearUpper, linearLower] = LinearLimits();
            const auto restored = [intResolution](const std::optional<double>& value, QString& limit) {
                if (!value)
                    return false;
                limit = Utility::utility()->ChangeIndividualResolution(UnitConversion::numberText(*value),
                                                                       intResolution);
                return true;
            };
            reset = !restored(linearUpper, upper);
            reset = !restored(linearLower, lower) || reset;
            StoreLinearLimits(QString(), QString());
        }
    }

    for (int row = 1; row <= iRowsInArray; ++row) {
        const QString pn = cell(PC::Pn, row);
        const QString value = cell(PC::Value, row);
        if (pn == Pn81A) {
            if (value != type) {
                arBlockMatrix.setCell(PC::Value, row, type);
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
    return reset;
}

void clsPL2OverTravel::UpdateOverTravel(qint16 intResolution, float sngD_Length) {
    bool reset = false;
    try {
        reset = followSystem(intResolution, sngD_Length);
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2OverTravel.UpdateOverTravel: ") + e.description(), vb::vbOKOnly);
        return;
    }
    redrawWhenOpen();
    UpdateEditorBlockMatrixPostMechSys();
    if (reset)
        tellLimitsReset();
}

void clsPL2OverTravel::tellLimitsReset() {
    MsgBox(QStringLiteral("Software limits have been reset!\r\r"
                          "The axis is linear again, but the limits it had before it became a rotary "
                          "table are not known.\r"
                          "The positive and negative software limits now hold their defaults, ") +
               limitValue(Pn81B) + QStringLiteral(" and ") + limitValue(Pn81C) + u' ' +
               Project().DistanceUnits() +
               QStringLiteral(".\r\rPlease review the Over Travel parameters before downloading."),
           vb::vbExclamation | vb::vbOKOnly);
}

QString clsPL2OverTravel::limitValue(const QString& pn) const {
    for (int row = 1; row <= iRowsInArray; ++row)
        if (cell(PC::Pn, row) == pn)
            return cell(PC::Value, row);
    return QString();
}

// ---- the linear limits of an axis that is rotary now ------------------------------------------------

std::pair<std::optional<double>, std::optional<double>> clsPL2OverTravel::LinearLimits() const {
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(MiscRecords::kTable);
    // Kept as plain numbers, whatever the user's locale.
    const auto number = [&rs](const QString& key) -> std::optional<double> {
        bool ok = false;
        const double value = QLocale::c().toDouble(MiscRecords::valueOf(rs, key).trimmed(), &ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    };
    std::pair<std::optional<double>, std::optional<double>> limits{number(kLinearUpperKey),
                                                                   number(kLinearLowerKey)};
    db.Close();
    return limits;
}

void clsPL2OverTravel::StoreLinearLimits(const QString& upper, const QString& lower) {
    // The shown limits become plain numbers; a limit that is no number is not known.
    const auto plain = [](const QString& shown) {
        double value = 0;
        return localeNumber(shown, value) ? QLocale::c().toString(value, 'g', 15) : QString();
    };
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(MiscRecords::kTable);
    // A project that never turned rotary needs no records to say that nothing is known.
    const bool known = !plain(upper).isEmpty() || !plain(lower).isEmpty();
    if (known || !MiscRecords::valueOf(rs, kLinearUpperKey).isEmpty() ||
        !MiscRecords::valueOf(rs, kLinearLowerKey).isEmpty()) {
        MiscRecords::store(rs, kLinearUpperKey, plain(upper));
        MiscRecords::store(rs, kLinearLowerKey, plain(lower));
    }
    db.Close();
}

void clsPL2OverTravel::roundLinearLimits(qint16 intDigits) {
    const auto [upper, lower] = LinearLimits();
    if (!upper && !lower)
        return;
    // As every other position: the number stays, with the new number of decimals.
    const auto rounded = [intDigits](const std::optional<double>& value) {
        return value ? Utility::utility()->ChangeIndividualResolution(UnitConversion::numberText(*value),
                                                                      intDigits)
                     : QString();
    };
    StoreLinearLimits(rounded(upper), rounded(lower));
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
