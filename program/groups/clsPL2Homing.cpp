/*
 * Keeps the homing parameters in step between the grid, the working copy and the drive, turning
 * distance and speed rows from device counts into user units and back. The home offset, Pn81D, has
 * its own path beside the row transfers. TakeHomeOffset puts it in the table and in m_owedOffset
 * before it tries the database, so a failed write does not lose it. WriteOwedValues tries the
 * record again, Download sends the value ahead of the marked rows, and settleIfDone drops it once
 * it is both recorded and sent. Meanwhile rowsRead lays it over freshly read rows.
 */
#include "groups/clsPL2Homing.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "groups/ParameterRecords.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/MiscRecords.h"
#include "shared/RowTransfer.h"
#include "shared/UnitConversion.h"
#include "shared/WholeNumber.h"

#include <QLocale>
#include <cmath>

namespace PC = ParameterColumn;
using ParameterRecords::findRecord;
using ParameterRecords::storedText;

namespace {

const QString Pn81D = QStringLiteral("Pn81D");
const QString Pn823 = QStringLiteral("Pn823");
const QString kOffsetKey = QStringLiteral("homing offset");

/// Moves to the `tblMisc` record of the home offset.
bool findOffsetRecord(Recordset& rs) {
    return MiscRecords::findNamed(rs, kOffsetKey);
}

/// The home offset as the dialog stores it: empty, or a finite number written in the user's
/// locale or with a "." (as every stored number is read).
bool isStoredOffset(const QString& text) {
    if (text.isEmpty())
        return true;
    for (QLocale locale : {QLocale(), QLocale::c()}) {
        // Group separators are refused so that a comma counts as a decimal sign or not at all: in
        // the C locale "1,234" fails instead of passing as 1234.
        locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = locale.toDouble(text.trimmed(), &ok);
        if (ok && std::isfinite(value))
            return true;
    }
    return false;
}

// On failure value becomes 0, for an empty text, a fraction or a number beyond 32 bits alike, so
// callers must test the result before they use it.
bool wholeNumber(const QString& text, qint32& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

clsPL2Homing::clsPL2Homing(clsPL2Project& project, const WindowFactory& makeWindow)
    : PropertyGroup(project,
                    {QStringLiteral("Homing"),
                     QStringLiteral("Homing Routine Configuration"),
                     {Pn81D, Pn823, QStringLiteral("Pn824"), QStringLiteral("Pn825"), QStringLiteral("Pn826"),
                      QStringLiteral("Pn827"), QStringLiteral("Pn828")}},
                    makeWindow) {}

// ---- units ----------------------------------------------------------------------------------------

std::optional<UnitKind> clsPL2Homing::kindOf(int row) const {
    // A row without a unit bypasses the conversions below: its text is taken as the device value,
    // and a device value is shown as a plain number.
    const QString pn = cell(PC::Pn, row);
    if (pn == Pn81D || pn == QLatin1String("Pn828"))
        return UnitKind::Distance;
    if (pn == QLatin1String("Pn825") || pn == QLatin1String("Pn826") || pn == QLatin1String("Pn827"))
        return UnitKind::Speed;
    return std::nullopt;
}

// An empty list id or one that reads as 0 means that the row has no choice list. "12" fails
// because it names a list, "abc" because it is no number.
bool clsPL2Homing::isNumericRow(int row) const {
    const QString id = cell(PC::ListID, row).trimmed();
    bool ok = false;
    const int list = id.toInt(&ok);
    return id.isEmpty() || (ok && list == 0);
}

QString clsPL2Homing::ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const {
    return units().ConvertCountsToUnits(lngFloat, eUnits);
}

// A limited value leaves its bound in strFloat and raises the group's Invalidated flag. A value
// within range leaves the flag as it was, so one limited row among several stays noticed.
QString clsPL2Homing::ConvertUnitsToCounts(QString& strFloat, UnitKind eUnits) {
    bool clamped = false;
    const QString counts = units().ConvertUnitsToCounts(strFloat, eUnits, clamped);
    if (clamped)
        setInvalidated(true);
    return counts;
}

// ---- the frame's hooks ------------------------------------------------------------------------------

void clsPL2Homing::definitionRead(int row) {
    // The kind follows from the Pn alone; the definitions' unit texts are not used.
    const std::optional<UnitKind> kind = kindOf(row);
    arBlockMatrix.setCell(PC::Units, row,
                          !kind                         ? QString()
                          : *kind == UnitKind::Distance ? QStringLiteral("distance")
                                                        : QStringLiteral("speed"));
}

QString clsPL2Homing::storedToShown(int row, const QString& stored) {
    // Only user-unit values take the project's decimals; a choice or a plain number is shown as
    // stored, so that its device value stays what the device takes.
    if (!kindOf(row))
        return stored;
    return Utility::utility()->ChangeDataLocale(stored, Project().Resolution());
}

QString clsPL2Homing::shownDefault(int row) {
    const QString value = cell(PC::Default, row);
    const std::optional<UnitKind> kind = kindOf(row);
    if (!kind || !isNumericRow(row))
        return value;
    // The default is in device counts; the row shows user units.
    qint32 counts = 0;
    // A default that is no whole number is shown as written; converting it would show the 0 that a
    // failed parse leaves in counts.
    return wholeNumber(value, counts) ? ConvertCountsToUnits(counts, *kind) : value;
}

QString clsPL2Homing::numericDeviceValue(int row) {
    const std::optional<UnitKind> kind = kindOf(row);
    if (!kind)
        return cell(PC::Value, row);
    // The conversion may replace the text by the bound in user units. It works on a copy that is
    // then put back, so the cell and the returned counts describe the same value.
    QString value = cell(PC::Value, row);
    const QString counts = ConvertUnitsToCounts(value, *kind);
    arBlockMatrix.setCell(PC::Value, row, value);
    return counts;
}

QString clsPL2Homing::numericShownValue(int row, qint32 value) {
    const std::optional<UnitKind> kind = kindOf(row);
    return kind ? ConvertCountsToUnits(value, *kind) : QString::number(value);
}

// The homing method is looked up in the uploaded rows and given to the grid before the frame's
// step passes on the values. Without a Pn823 row the grid gets an empty method.
void clsPL2Homing::afterUpload() {
    QString method;
    for (int row = 1; row <= iRowsInArray; ++row)
        if (cell(PC::Pn, row) == Pn823) {
            method = cell(PC::Value, row);
            break;
        }
    if (Window())
        Window()->UpdateHomingGrid(method);
    PropertyGroupFrame::afterUpload();
}

// ---- resolution and defaults --------------------------------------------------------------------------

bool clsPL2Homing::ChangeResolution(qint16 intDigits) {
    // The owed offset goes in the new counts of what shows; a change the working copy does not
    // take puts it back with the rows (the project's transaction).
    reexpressOwedOffset(intDigits);
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (Window())
            Window()->setResolution(intDigits);
        for (int row = 1; row <= iRowsInArray; ++row) {
            if (!isNumericRow(row))
                continue;
            // Numeric rows without a unit keep their text and mark, but their records are still
            // rewritten below from the unchanged cells.
            if (kindOf(row) && !cell(PC::Value, row).isEmpty()) {
                arBlockMatrix.setCell(PC::Value, row,
                                      UnitConversion::withDecimals(cell(PC::Value, row), intDigits));
                arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            }
            if (!findRecord(rs, cell(PC::Pn, row)))
                continue;
            // The record's download flag keeps its mark: only the values change.
            const QString device = GetSelectedComboListIndex(qint16(row));
            // The cell is read only after the device value was worked out, because that step may
            // have replaced its text by a bound. Reading it earlier could store a text that does
            // not match the counts.
            ParameterRecords::storeValues(rs, device, cell(PC::Value, row), false);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPL2Homing.ChangeResolution: ") + e.description(), vb::vbOKOnly);
        return false;
    }
    if (Window() && Project().session().Opened(ChildKind::Homing))
        Window()->RefreshGrid();
    setIsDirty(true);
    setNeedsSaving(true);
    return true;
}

bool clsPL2Homing::ConvertStoredValues() {
    reexpressOwedOffset(Project().Resolution());
    // Choice rows are reported as having no unit: their device value is a position in a list,
    // which the unit factors must not scale.
    return convertStoredValues(*this,
                               [this](int row) { return isNumericRow(row) ? kindOf(row) : std::nullopt; });
}

bool clsPL2Homing::ResetDefaults(qint16 intDigits) {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (int row = 1; row <= iRowsInArray; ++row) {
            const QString id = cell(PC::ListID, row).trimmed();
            if (id != QLatin1String("0"))
                continue;
            // This test comes before the cell is changed, so a row that has no record also keeps
            // the value it shows.
            if (!findRecord(rs, cell(PC::Pn, row)))
                continue;
            arBlockMatrix.setCell(
                PC::Value, row,
                Utility::utility()->ChangeIndividualResolution(cell(PC::Default, row), intDigits));
            const QString device = GetSelectedComboListIndex(qint16(row));
            ParameterRecords::storeValues(rs, device, cell(PC::Value, row), false);
        }
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsHoming.ResetDefaults: ") + e.description(), vb::vbOKOnly);
        return false;
    }
    setIsDirty(true);
    return true;
}

void clsPL2Homing::UpdateUnitsDisplayed() {
    if (Window())
        Window()->UpdateUnitsInDescription();
}

// Moves the row of strPn to row 1 and keeps the order of the others. With the match in row 3, the
// rows 1, 2, 3 become 3, 1, 2 and later rows stay where they are. An unknown Pn changes nothing.
void clsPL2Homing::MoveToFrontOfBlockMatrix(const QString& strPn) {
    int found = 0;
    for (int row = 1; row <= iRowsInArray; ++row)
        if (cell(PC::Pn, row) == strPn) {
            found = row;
            break;
        }
    if (found == 0)
        return;
    QStringList kept;
    for (int c = 1; c <= PC::Count; ++c)
        kept << cell(c, found);
    // The shift runs from the bottom up, so each row is copied down before the one above
    // overwrites it. The found row itself was saved in kept beforehand.
    for (int row = found; row > 1; --row)
        for (int c = 1; c <= PC::Count; ++c)
            arBlockMatrix.setCell(c, row, cell(c, row - 1));
    // Columns count from 1 but the saved list from 0, hence the index c - 1.
    for (int c = 1; c <= PC::Count; ++c)
        arBlockMatrix.setCell(c, 1, kept.at(c - 1));
}

// ---- the home offset ------------------------------------------------------------------------------

bool clsPL2Homing::ReadFromDB() {
    if (!readFromDB())
        return false;
    QList<StoredValueFault> faults;
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(MiscRecords::kTable);
        if (findOffsetRecord(rs)) {
            const QVariant value = rs.Fields(QStringLiteral("value"));
            const QString text = value.isNull() ? QString() : value.toString();
            // A text that cannot be read is only reported as a fault; the record keeps it.
            if (!isStoredOffset(text))
                faults << StoredValueFault{MiscRecords::kTable, kOffsetKey, QStringLiteral("value"), text};
        }
        db.Close();
    } catch (const std::exception& e) {
        // The offset is only shown by its dialog, which reads it again; the rows were read.
        qCWarning(lcTransfer) << "clsHoming could not check the stored home offset:" << e.what();
    }
    // Set on every successful read of the rows, even with an empty list, so that a fault found by
    // an earlier read does not outlive its cause.
    setStoredValueFaults(faults);
    return true;
}

// Looks in three places in order: the owed offset, the project's Pn81D, and the tblMisc record
// when the table has no Pn81D row. For Pn81D an empty record gives the default and a lacking
// record gives the table's cell. Database errors are not caught here and reach the caller.
QString clsPL2Homing::GetHomingOffset() {
    const MechanicalSystemItem* mechanical = Project().MechanicalSystem();
    const qint16 digits = mechanical ? mechanical->Resolution() : Project().Resolution();
    // The working copy may still hold the offset before the one the drive took.
    if (m_owedOffset && offsetRow() > 0)
        return Utility::utility()->ChangeIndividualResolution(m_owedOffset->shown, digits);
    // The offset is the axis's Pn81D as the project holds it, so that every way the value changes
    // (the window's Apply, a committed upload, the parameter editor, this dialog) shows in the
    // dialog too; a value typed in the homing window and not applied is not the project's.
    for (int row = 1; row <= iRowsInArray; ++row) {
        if (cell(PC::Pn, row) != Pn81D)
            continue;
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        QString shown = cell(PC::Value, row);
        if (findRecord(rs, Pn81D)) {
            const QVariant value = rs.Fields(QStringLiteral("value"));
            const QString stored = value.isNull() ? QString() : value.toString();
            shown = stored.isEmpty() ? shownDefault(row) : storedToShown(row, stored);
        }
        db.Close();
        return Utility::utility()->ChangeIndividualResolution(shown, digits);
    }
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(MiscRecords::kTable);
    QString offset;
    if (findOffsetRecord(rs)) {
        const QVariant value = rs.Fields(QStringLiteral("value"));
        offset = Utility::utility()->ChangeIndividualResolution(value.isNull() ? QString() : value.toString(),
                                                                digits);
    }
    db.Close();
    return offset;
}

// Changes the tblMisc record alone, not Pn81D. The result is true even when there is no such
// record to update; a database error leaves as an exception.
bool clsPL2Homing::SetHomingOffset(const QString& strValue) {
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(MiscRecords::kTable);
    if (findOffsetRecord(rs)) {
        rs.Edit();
        rs.setField(QStringLiteral("value"), storedText(strValue));
        rs.Update();
    }
    db.Close();
    return true;
}

// Reads Pn81D from the device by itself. The reply is checked before any cell or record changes,
// so a failed read leaves both as they were. Without a Pn81D row nothing is read and the result is
// true.
bool clsPL2Homing::UploadHomingOffset() {
    clsPL2Pelta2* pelta2 = Project().session().Pelta2();
    if (!pelta2)
        return false;
    for (int row = 1; row <= iRowsInArray; ++row) {
        if (cell(PC::Pn, row) != Pn81D)
            continue;
        QString reply;
        // The device call takes the parameter number without its "Pn" prefix.
        if (pelta2->GetParameter(QStringLiteral("81D"), reply) != Result::Success)
            return false;
        const std::optional<qint32> whole = WholeNumber::decimal32(reply);
        const qint32 counts = whole.value_or(0);
        if (!whole) {
            // A reply that is no whole number is a failed read, never a value.
            qCWarning(lcTransfer) << "clsHoming Pn81D reply is not a whole number:" << reply;
            return false;
        }
        const QString shown = GetSelectedComboListItem(qint16(row), counts);
        arBlockMatrix.setCell(PC::Value, row, shown);
        if (Window() && Window()->isLoaded())
            Window()->ReplaceValueInCell(qint16(row), shown);
        arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
        // The record takes the device's offset too, so that a later download sends what the
        // device now holds, not the offset it held before.
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (findRecord(rs, Pn81D)) {
            rs.Edit();
            rs.setField(QStringLiteral("ControllerValue"), QString::number(counts));
            rs.setField(QStringLiteral("value"), storedText(shown));
            rs.Update();
        }
        db.Close();
        // The offset read replaces one the working copy still owed.
        m_owedOffset.reset();
        Yield::DoEvents();
    }
    UpdateEditorBlockMatrix();
    return true;
}

// Returns false with the reason in error when the database refuses the offset. The value then
// stays in the table and in m_owedOffset as unrecorded, from where WriteOwedValues can store it
// later.
bool clsPL2Homing::TakeHomeOffset(qint32 counts, const QString& typed, QString& error) {
    const int row = offsetRow();
    const QString shown = row > 0 ? GetSelectedComboListItem(qint16(row), counts) : QString();
    // The tblMisc record gets the text as typed, while the Pn81D row shows the text worked out
    // from the counts. An empty typed text falls back to the latter.
    const QString offset = typed.isEmpty() ? shown : typed;
    // This must come before writeHomeOffset, which takes the Pn81D text from the table's cell and
    // not from an argument.
    if (row > 0)
        showOffset(shown, true);
    setIsDirty(true);
    setNeedsSaving(true);
    // Owed until a download sent it, whether the working copy records it now or not.
    m_owedOffset = OwedOffset{counts, shown, false, true};
    try {
        writeHomeOffset(counts, offset, true);
        m_owedOffset->recorded = true;
        return true;
    } catch (const RuntimeError& e) {
        error = e.description();
    }
    return false;
}

// Table rows count from 1, so 0 can stand for a table without Pn81D.
int clsPL2Homing::offsetRow() const {
    for (int row = 1; row <= iRowsInArray; ++row)
        if (cell(PC::Pn, row) == Pn81D)
            return row;
    return 0;
}

void clsPL2Homing::showOffset(const QString& shown, bool marked) {
    const int row = offsetRow();
    if (row == 0)
        return;
    arBlockMatrix.setCell(PC::Value, row, shown);
    // Without marked an existing download mark is left alone, not cleared.
    if (marked)
        arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
    if (Window() && Window()->isLoaded())
        Window()->ReplaceValueInCell(qint16(row), shown);
    UpdateEditorBlockMatrix();
}

void clsPL2Homing::settleIfDone() {
    // The offset is owed to two sides: recorded tells that the working copy holds it, toSend that
    // the drive has yet to get it. Either may be settled first, so both paths end here.
    if (m_owedOffset && m_owedOffset->recorded && !m_owedOffset->toSend)
        m_owedOffset.reset();
}

// Takes the counts just stored for Pn81D. If 1500 is owed, a stored 1500 leaves it owed, while
// 1600 or a text that is no whole number drops it, since a newer value has replaced it.
void clsPL2Homing::HomeOffsetWritten(const QString& counts) {
    if (!m_owedOffset)
        return;
    const std::optional<qint32> written = WholeNumber::decimal32(counts);
    if (!written || *written != m_owedOffset->counts)
        m_owedOffset.reset();
}

void clsPL2Homing::HomeOffsetSent(qint32 counts) {
    // Counts other than those owed say nothing about the present offset, which therefore stays to
    // be sent.
    if (!m_owedOffset || counts != m_owedOffset->counts)
        return;
    m_owedOffset->toSend = false;
    settleIfDone();
}

void clsPL2Homing::rowsSaved() {
    if (const int row = offsetRow(); row > 0 && m_owedOffset) {
        // Works on a copy of the cell with a local flag and calls units() directly. The group's
        // own ConvertUnitsToCounts could raise Invalidated, which a mere comparison must not do.
        QString shown = cell(PC::Value, row);
        bool clamped = false;
        HomeOffsetWritten(units().ConvertUnitsToCounts(shown, UnitKind::Distance, clamped));
    }
}

void clsPL2Homing::rowsRead() {
    // The record just read may still hold the previous offset. Without this the table would show
    // it again, and the next save would write it back and drop the owed one.
    if (m_owedOffset && offsetRow() > 0) {
        const int row = offsetRow();
        arBlockMatrix.setCell(PC::Value, row, m_owedOffset->shown);
        if (m_owedOffset->toSend)
            arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
    }
}

void clsPL2Homing::reexpressOwedOffset(qint16 digits) {
    if (!m_owedOffset)
        return;
    // The shown text is what stays fixed and the counts follow from it. At a factor of 1000 an
    // offset of 1.50 is 1500 counts; after a change to 2000 it is 3000, so it has to be sent
    // again.
    QString shown = UnitConversion::withDecimals(m_owedOffset->shown, digits);
    bool clamped = false;
    const std::optional<qint32> counts =
        WholeNumber::decimal32(units().ConvertUnitsToCounts(shown, UnitKind::Distance, clamped));
    if (!counts)
        return;
    // The drive holds the offset in the counts it took: in others it is still to be sent.
    if (*counts != m_owedOffset->counts)
        m_owedOffset->toSend = true;
    m_owedOffset->counts = *counts;
    m_owedOffset->shown = shown;
    // Even with equal counts the text may have other decimals than the record, so it has to be
    // written again.
    m_owedOffset->recorded = false;
}

void clsPL2Homing::writeHomeOffset(qint32 counts, const QString& typed, bool marked) {
    Database db = Database::open(SaveDBPath());
    // Both records change in one transaction, so that an error cannot leave Pn81D and the tblMisc
    // offset with different values.
    db.inTransaction([&] {
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (const int row = offsetRow(); row > 0 && findRecord(rs, Pn81D)) {
            rs.Edit();
            rs.setField(QStringLiteral("ControllerValue"), QString::number(counts));
            rs.setField(QStringLiteral("value"), storedText(cell(PC::Value, row)));
            if (marked)
                rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            rs.Update();
        }
        Recordset misc = db.OpenRecordset(MiscRecords::kTable);
        if (findOffsetRecord(misc)) {
            misc.Edit();
            misc.setField(QStringLiteral("value"), storedText(typed));
            misc.Update();
        }
    });
    db.Close();
}

// True also means that there was nothing to write. With settle false the record is written but
// still counts as unrecorded, so a later call writes it again.
bool clsPL2Homing::WriteOwedValues(bool settle) {
    if (!m_owedOffset || m_owedOffset->recorded)
        return true;
    try {
        writeHomeOffset(m_owedOffset->counts, m_owedOffset->shown, m_owedOffset->toSend);
        if (settle) {
            m_owedOffset->recorded = true;
            settleIfDone();
        }
        return true;
    } catch (const RuntimeError& e) {
        MsgBox(errorPrefix("SaveToDB") + e.description(), vb::vbOKOnly);
        return false;
    }
}

bool clsPL2Homing::sentApart(int row) const {
    // The second flag is needed because HomeOffsetSent may already have dropped m_owedOffset when
    // the marked rows go out. Without it Pn81D could be sent twice in one download.
    return (m_owedOffset || m_offsetSentApart) && cell(PC::Pn, row) == Pn81D;
}

bool clsPL2Homing::Download(bool blnOverRide) {
    Q_UNUSED(blnOverRide);
    // Recorded where the working copy takes it; sent from memory either way.
    if (OwesValues())
        WriteOwedValues(true);
    if (m_owedOffset && m_owedOffset->toSend) {
        // Copied because HomeOffsetSent may reset m_owedOffset, while clearOffsetMark still needs
        // the counts after it.
        const qint32 counts = m_owedOffset->counts;
        clsPL2Pelta2* pelta2 = Project().session().Pelta2();
        // Starts as a failure, so that an exception while sending ends in the same branch as a
        // refused value, and no marked row is sent.
        ResultCode rc = Result::PortNotOpened;
        try {
            rc = Project().SendNotedValue(Pn81D, QString::number(counts), [&] {
                return pelta2 ? pelta2->SetParameter(QStringLiteral("81D"), QString::number(counts))
                              : Result::PortNotOpened;
            });
        } catch (const RuntimeError& e) {
            MsgBox(errorPrefix("Download") + e.description(), vb::vbOKOnly);
        }
        if (rc != Result::Success) {
            raiseStatus(RowTransfer::statusText(RowTransfer::Download, RowTransfer::Ending::Failed));
            return false;
        }
        HomeOffsetSent(counts);
        // The record that holds what was sent is in step; one holding another value still goes.
        m_offsetSentApart = true;
        clearOffsetMark(counts);
    }
    const bool sent = download();
    // The flag covers this one download; left set, it would keep a later change of Pn81D from
    // being sent with the marked rows.
    m_offsetSentApart = false;
    return sent;
}

void clsPL2Homing::clearOffsetMark(qint32 counts) {
    const int row = offsetRow();
    if (row == 0)
        return;
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        // The mark goes only when the record holds the counts just sent. After sending 1500, a
        // record with 1500 is cleared and one with 1400 stays marked.
        if (findRecord(rs, Pn81D) && rs.text(QStringLiteral("ControllerValue")) == QString::number(counts)) {
            rs.Edit();
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("0"));
            rs.Update();
            arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("0"));
        }
        db.Close();
    } catch (const RuntimeError& e) {
        // The mark stays: the next download sends the offset once more.
        qCWarning(lcTransfer) << "clsHoming could not clear the Pn81D mark:" << e.description();
    }
}
