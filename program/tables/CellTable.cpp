/*
 * Keeps the zone and jog tables in step between three places: the cells of m_matrix, the records
 * of the project database and the rows of the device. ReadFromDB and SaveToDB move values between
 * cells and records. Download sends the stored records, not the cells, while Upload fills the
 * cells and CommitUploadedData saves them. A mark, held in the matrix's dirty column and in the
 * record's Dirty field, tells which rows are still to be sent. The layout classes supply columns,
 * field names, limits and device calls to the one template.
 */
#include "tables/CellTable.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/UnitConversion.h"
#include "shared/WholeNumber.h"

#include <algorithm>
#include <exception>
#include <utility>

// ---- layouts ----------------------------------------------------------------------------------------

bool ZoneLayout::windowOpened(const Session& session) {
    return session.Opened(ChildKind::Zone);
}

// The counts come in the order of Layout::Values and go to slots 1 and 2 of the device row. For a
// list that is too short, value() gives an empty text where at() would read out of range.
ResultCode ZoneLayout::write(clsPL2Pelta2& device, std::int16_t row, const QStringList& counts) {
    ZoneTableRow limits;
    limits[1] = counts.value(0);
    limits[2] = counts.value(1);
    return device.writeZoneTable(row, limits);
}

ResultCode ZoneLayout::read(clsPL2Pelta2& device, std::int16_t row, QStringList& counts) {
    ZoneTableRow limits;
    const ResultCode rc = device.readZoneTable(row, limits);
    // The list is filled even when the read failed, so a caller must look at the result code
    // before it uses the counts.
    counts = {limits[1], limits[2]};
    return rc;
}

bool JogLayout::windowOpened(const Session& session) {
    return session.Opened(ChildKind::Jog);
}

ResultCode JogLayout::write(clsPL2Pelta2& device, std::int16_t row, const QStringList& counts) {
    return device.writeJogTable(row, counts.value(0));
}

ResultCode JogLayout::read(clsPL2Pelta2& device, std::int16_t row, QStringList& counts) {
    QString speed;
    const ResultCode rc = device.readJogTable(row, speed);
    counts = {speed};
    return rc;
}

// ---- helpers ----------------------------------------------------------------------------------------

namespace {
const QString kID = QStringLiteral("ID");
// The same two texts serve the matrix's dirty column and the record's Dirty field, so a mark can
// be copied from one to the other unchanged.
const QString kMarked = QStringLiteral("1");
const QString kInStep = QStringLiteral("0");

using TableRecords::field;
using TableRecords::isMarked;
using TableRecords::setField;
using TableRecords::showError;

/// The record holds a value of its row, or part of one.
template <class Layout> bool holdsValues(const Recordset& rs) {
    // One filled field is enough, be it a user text or a count. SaveToDB and ClearData must ask
    // this before they empty the fields, or the answer would be false for a row that held values.
    return std::any_of(std::begin(Layout::Values), std::end(Layout::Values), [&rs](const CellTableValue& v) {
        return !field(rs, v.userField).isEmpty() || !field(rs, v.controllerField).isEmpty();
    });
}

/// A user number read back from the project file, in the current locale with `digits` decimals.
QString storedToCell(const QString& stored, qint16 digits) {
    // ReadFromDB fills the cells in this form and Download compares them with sent values in the
    // same form. If the two differed, an untouched cell would look edited and its row would keep
    // its mark.
    return Utility::utility()->ChangeDataLocale(stored, digits);
}
} // namespace

// ---- construction and window ----------------------------------------------------------------------

template <class Layout>
CellTable<Layout>::CellTable(clsPL2Project& project, WindowOwner<CellTableWindow>::Maker makeWindow,
                             QObject* parent)
    : Table(
          project, Layout::Columns, Layout::Rows, std::move(makeWindow),
          [](CellTableWindow& window) {
              // The window gets the same bounds that ConvertUnitsToCounts applies on a save. They
              // are handed over when the window is made, not when the table is.
              window.setMaximumControllerValue(UnitConversion::CountLimit);
              window.setMinimumControllerValue(Layout::MinimumCounts);
          },
          parent) {}

template <class Layout> CellTable<Layout>::~CellTable() {
    // The window goes first, while the table it reports to still exists.
    m_window.destroy();
}

// Testing m_window makes the window on first use, so this call and the copy, cut and paste calls
// below can build it. Code that must not build a window has to ask made() instead.
template <class Layout> void CellTable<Layout>::setCanCopyCell(bool vNewValue) {
    if (m_window)
        m_window->setCanCopyCell(vNewValue);
}

template <class Layout> void CellTable<Layout>::setCanPasteCell(bool vNewValue) {
    if (m_window)
        m_window->setCanPasteCell(vNewValue);
}

template <class Layout> bool CellTable<Layout>::CanCopy() const {
    return m_window && m_window->CanCopyCell();
}

template <class Layout> bool CellTable<Layout>::CanPaste() const {
    return m_window && m_window->CanPasteCell();
}

template <class Layout> void CellTable<Layout>::CopyContentsIntoBuffer() {
    if (m_window)
        m_window->CopyCellContentsIntoBuffer(m_window->ActiveRow(), m_window->ActiveCol());
}

template <class Layout> void CellTable<Layout>::CutContentsIntoBuffer() {
    if (m_window)
        m_window->CutCellContentsIntoBuffer(m_window->ActiveRow(), m_window->ActiveCol());
}

template <class Layout> void CellTable<Layout>::PasteContentsIntoBuffer() {
    if (m_window)
        m_window->PasteCellContentsFromBuffer(m_window->ActiveRow(), m_window->ActiveCol());
}

// ---- cells and conversions ------------------------------------------------------------------------

template <class Layout> bool CellTable<Layout>::IsDataSetComplete(int iRow) const {
    // Only emptiness is tested here: a text that is no number still counts as filled. Rows count
    // from 1 in the matrix, while the device counts them from 0.
    return std::all_of(std::begin(Layout::Values), std::end(Layout::Values),
                       [&](const CellTableValue& v) { return !m_matrix.cell(v.column, iRow).isEmpty(); });
}

template <class Layout> void CellTable<Layout>::clearValueCells(int row) {
    for (const CellTableValue& v : Layout::Values)
        m_matrix.setCell(v.column, row, QString());
}

template <class Layout> QString CellTable<Layout>::ConvertCountsToUnits(std::int32_t lngFloat) const {
    return UnitConversion::countsToUnits(lngFloat, Layout::Kind, UnitConversion::UnitScale::of(m_project));
}

// `value` is both input and output: when the counts had to be limited it is replaced by the limit
// in user units and the table is flagged as invalidated. The caller must therefore store the text
// after this call, not the one it passed in.
template <class Layout> QString CellTable<Layout>::ConvertUnitsToCounts(QString& value) {
    const UnitConversion::CountsResult result = UnitConversion::unitsToCounts(
        value, Layout::Kind, UnitConversion::UnitScale::of(m_project), Layout::MinimumCounts);
    // A text that is no number gives "0" counts and stays as it was typed.
    if (!result.ok())
        return kInStep;
    if (result.clamped()) {
        value = result.text;
        this->setInvalidated(true);
    }
    return QString::number(result.counts);
}

// ---- storage ----------------------------------------------------------------------------------------

template <class Layout> Database CellTable<Layout>::openDatabase() const {
    return Database::open(this->DatabasePath());
}

template <class Layout> bool CellTable<Layout>::ReadFromDB() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
        const qint16 resolution = m_project.Resolution();
        // Records are matched to rows by position, the first one to row 1, whereas
        // ChangeResolution and ConvertStoredValues go by the ID value. The two agree as long as
        // the IDs run 1, 2, 3 and so on in the order of the records.
        for (int row = 1; !rs.Eof() && row <= Layout::Rows; ++row, rs.MoveNext()) {
            // A record that lacks one of its values loads as an empty row.
            const bool complete =
                std::all_of(std::begin(Layout::Values), std::end(Layout::Values),
                            [&](const CellTableValue& v) { return !field(rs, v.userField).isEmpty(); });
            for (const CellTableValue& v : Layout::Values)
                m_matrix.setCell(v.column, row,
                                 complete ? storedToCell(field(rs, v.userField), resolution) : QString());
            for (const CellTablePicture& p : Layout::Pictures)
                m_matrix.setCell(p.column, row, field(rs, p.field));
            // A stored mark is kept: a project saved before its download must still send the row.
            // A mark the window set since the last save is kept as well.
            if (isMarked(rs))
                m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
            else if (m_matrix.cell(Layout::DirtyColumn, row).isEmpty())
                m_matrix.setCell(Layout::DirtyColumn, row, kInStep);
        }
        rs.Close();
        db.Close();
        // The cells are loaded by now, so a failure in this check does not make the read fail. The
        // check covers the stored records and runs after the first connection is closed, because
        // readStoredRows opens its own.
        QList<StoredValueFault> faults;
        try {
            for (const StoredRow& stored : readStoredRows())
                if (const std::optional<StoredValueFault> fault = storedRowFault(stored))
                    faults << *fault;
        } catch (const std::exception&) {
            // A table whose rows a download cannot read is reported by that download.
        }
        this->setStoredValueFaults(faults);
        return true;
    } catch (const std::exception& e) {
        showError(Layout::ReadPrefix, e);
        return false;
    }
}

// Writes one complete row into the current record; the caller brackets it with Edit and Update. It
// returns true when limiting changed a cell, which tells SaveToDB that the window shows an
// outdated text.
template <class Layout> bool CellTable<Layout>::writeValues(Recordset& rs, int row) {
    QString cells[ValueCount];
    bool rewritten = false;
    for (int i = 0; i < ValueCount; ++i) {
        const CellTableValue& v = Layout::Values[i];
        cells[i] = m_matrix.cell(v.column, row);
        setField(rs, v.controllerField, ConvertUnitsToCounts(cells[i]));
        // The comparison has to come before the matrix takes the new text on the next line, since
        // afterwards both sides would be equal.
        rewritten = rewritten || cells[i] != m_matrix.cell(v.column, row);
        m_matrix.setCell(v.column, row, cells[i]);
    }
    // The user texts are written in a second pass, from `cells`, so that a limited value is stored
    // as the limit and matches its counts.
    for (int i = 0; i < ValueCount; ++i)
        setField(rs, Layout::Values[i].userField, cells[i]);
    return rewritten;
}

template <class Layout> bool CellTable<Layout>::SaveToDB() {
    // Declared outside the try block so that the error path can refresh the window too.
    bool shownChanged = false;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
        // One commit for the whole table instead of one a record.
        db.inTransaction([&] {
            for (int row = 1; !rs.Eof() && row <= Layout::Rows; ++row, rs.MoveNext()) {
                rs.Edit();
                if (IsDataSetComplete(row)) {
                    // writeValues stands on the left of the || so that it runs for each complete
                    // row. With the operands swapped, the first limited row would keep all later
                    // rows from being written.
                    shownChanged = writeValues(rs, row) || shownChanged;
                    setField(rs, "Dirty",
                             m_matrix.cell(Layout::DirtyColumn, row) == kMarked ? kMarked : kInStep);
                } else {
                    // A half-filled row is emptied. One that held values may still be in the
                    // module, which no value of the table clears: it is marked, and every
                    // download names it. A row that held nothing keeps its mark.
                    if (holdsValues<Layout>(rs)) {
                        setField(rs, "Dirty", kMarked);
                        m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
                    }
                    // Asked before the cells are cleared: a row that already looked empty gives no
                    // reason to refresh the window. A zone row with one limit typed and the other
                    // missing loses the typed one here, so the window must show that.
                    for (const CellTableValue& v : Layout::Values)
                        shownChanged = shownChanged || !m_matrix.cell(v.column, row).isEmpty();
                    clearValueCells(row);
                    for (const CellTableValue& v : Layout::Values) {
                        setField(rs, v.controllerField, QVariant());
                        setField(rs, v.userField, QVariant());
                    }
                }
                rs.Update();
            }
        });
        if (shownChanged)
            this->showTableAgain();
        return true;
    } catch (const std::exception& e) {
        // The rows done before the error stay as the save left them.
        if (shownChanged)
            this->showTableAgain();
        showError(Layout::SavePrefix, e);
        return false;
    }
}

template <class Layout> bool CellTable<Layout>::ChangeResolution(qint16 intDigits) {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
        if (m_window)
            m_window->setResolution(intDigits);
        for (int row = 1; row <= Layout::Rows; ++row) {
            for (const CellTableValue& v : Layout::Values) {
                const QString cell = m_matrix.cell(v.column, row);
                if (cell.isEmpty())
                    continue;
                // Fewer decimals can change the value itself, so the row is marked again. At a
                // factor of 1000 and two decimals, 1.234 becomes 1.23, and its 1234 counts become
                // 1230 when the row is written below.
                m_matrix.setCell(v.column, row, UnitConversion::withDecimals(cell, intDigits));
                m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
            }
            // Only a complete row has device values: a zone with one limit must not reach the
            // working copy as a limit of 0 counts the user never entered.
            if (!IsDataSetComplete(row))
                continue;
            // The search starts from the first record for each row, because the previous search
            // left the recordset somewhere in the middle. An ID that is no number is passed over
            // and cannot be taken for a row.
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                bool isNumber = false;
                if (rs.Fields(kID).toInt(&isNumber) == row && isNumber)
                    break;
            }
            // A row without a record has changed in the matrix alone.
            if (rs.Eof())
                continue;
            rs.Edit();
            setField(rs, "Dirty", kMarked);
            writeValues(rs, row);
            rs.Update();
        }
    } catch (const std::exception& e) {
        showError(Layout::ChangeResolutionPrefix, e);
        return false;
    }
    storedValuesChanged();
    return true;
}

// Works the counts out anew from the stored user texts, not from the cells, after the project's
// factors changed. A row is written only when all its values can be converted and at least one
// differs from what is stored.
template <class Layout> bool CellTable<Layout>::ConvertStoredValues() {
    bool changed = false;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
        const UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(m_project);
        for (; !rs.Eof(); rs.MoveNext()) {
            bool isNumber = false;
            const int row = rs.Fields(kID).toInt(&isNumber);
            if (!isNumber || row < 1 || row > Layout::Rows)
                continue;
            // The project's values, as the table was read: only a complete row has device values,
            // and an edit the open window has not applied is worked out when it is. A damaged value
            // is named when the project opens and never sent; its row stays.
            UnitConversion::Recount values[ValueCount];
            bool complete = true;
            bool rowChanged = false;
            // The loop ends at the first missing or unreadable value. Later entries of `values`
            // are then left at their defaults, which does no harm because an incomplete row is
            // skipped before they are used.
            for (int i = 0; i < ValueCount && complete; ++i) {
                const QString text = field(rs, Layout::Values[i].userField);
                values[i] = UnitConversion::recount(text, Layout::Kind, scale, Layout::MinimumCounts);
                complete = !text.isEmpty() && values[i].ok();
                rowChanged = rowChanged || values[i].changes(field(rs, Layout::Values[i].controllerField));
            }
            if (!complete)
                continue;
            // The conversion may bound a value to what the module takes; the bounded one is kept.
            for (const UnitConversion::Recount& value : values)
                if (value.clamped())
                    this->setInvalidated(true);
            // A row whose values and counts came out the same keeps its present mark, so the
            // conversion adds nothing to the next download.
            if (!rowChanged)
                continue;
            rs.Edit();
            for (int i = 0; i < ValueCount; ++i) {
                const CellTableValue& v = Layout::Values[i];
                setField(rs, v.controllerField, values[i].counts);
                setField(rs, v.userField, values[i].value);
                // The cell follows only while it still shows the stored value. If 100000.000 was
                // limited to 99999.999, a cell showing the former is replaced, but a 50.000 typed
                // there and not yet applied stays.
                if (m_matrix.cell(v.column, row) == values[i].shown)
                    m_matrix.setCell(v.column, row, values[i].value);
            }
            setField(rs, "Dirty", kMarked);
            rs.Update();
            m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
            changed = true;
        }
    } catch (const std::exception& e) {
        showError(Layout::ConvertPrefix, e);
        return false;
    }
    // Without a changed row the table is not flagged, so the conversion alone gives no reason to
    // save the project.
    if (!changed)
        return true;
    storedValuesChanged();
    return true;
}

// The common end of ChangeResolution and ConvertStoredValues, reached once all rows went through
// without an error. The grid is redrawn only when the session reports the window as opened, but
// the flags are set in either case.
template <class Layout> void CellTable<Layout>::storedValuesChanged() {
    if (m_window && Layout::windowOpened(m_project.session()))
        m_window->RefreshGrid();
    this->setIsDirty(true);
    this->setNeedsSaving(true);
}

template <class Layout> bool CellTable<Layout>::ClearData() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
        // The loop runs to the last record, even past Layout::Rows. Such extra records have no
        // cells, so the row number is tested before the matrix is touched.
        for (int row = 1; !rs.Eof(); ++row, rs.MoveNext()) {
            if (row <= Layout::Rows)
                clearValueCells(row);
            // A row that held values may still be in the module; one never filled stays out.
            const bool held = holdsValues<Layout>(rs);
            // `held` was worked out before this point because the loop below empties the very
            // fields it looks at.
            rs.Edit();
            if (held)
                setField(rs, "Dirty", kMarked);
            for (const CellTableValue& v : Layout::Values) {
                setField(rs, v.controllerField, QVariant());
                setField(rs, v.userField, QVariant());
            }
            rs.Update();
        }
    } catch (const std::exception& e) {
        showError(Layout::ClearDataPrefix, e);
        return false;
    }
    this->setIsDirty(true);
    return true;
}

template <class Layout> bool CellTable<Layout>::ModuleWasReset() {
    try {
        // A record qualifies when each of its device fields is filled, since a row that lacks a
        // count could not be sent again.
        QStringList deviceFields;
        for (const CellTableValue& v : Layout::Values)
            deviceFields << QLatin1String(v.controllerField);
        const TableRecords::ResetMarks marks = TableRecords::markSendableRecords(
            this->DatabasePath(), QLatin1String(Layout::Table), kID,
            [&deviceFields](const Recordset& rs) { return TableRecords::holdsAll(rs, deviceFields); });
        // The shown marks follow the records, also when the file refused them.
        for (int row : marks.sendable)
            if (row <= Layout::Rows)
                m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
        marks.applyTo(*this);
        return true;
    } catch (const std::exception& e) {
        TableRecords::resetMarksOwed(*this);
        showError(Layout::ResetPrefix, e);
        return false;
    }
}

// ---- transfers ----------------------------------------------------------------------------------------

template <class Layout>
std::optional<StoredValueFault> CellTable<Layout>::storedRowFault(const StoredRow& row) const {
    // The one rule for a row's values, used when the project is read, before a row is sent and
    // when one is uploaded. User texts are checked first, then the counts, and the first fault
    // found is returned. A row that has neither complete texts nor complete counts passes, as
    // there is nothing in it to send.
    constexpr std::int32_t maximumCounts = 99999999;
    const auto fault = [&](const char* field, const QString& value) {
        return StoredValueFault{
            QLatin1String(Layout::Table),
            QStringLiteral("%1 %2").arg(QLatin1String(Layout::DeviceRowField)).arg(row.deviceRow),
            QLatin1String(field), value};
    };
    // The user texts are shown only for a row that has each of them.
    if (std::none_of(row.user.begin(), row.user.end(), [](const QString& t) { return t.isEmpty(); })) {
        const qint16 resolution = m_project.Resolution();
        const double factor = UnitConversion::UnitScale::of(m_project).factor(Layout::Kind);
        for (qsizetype i = 0; i < row.user.size(); ++i) {
            const QString text = storedToCell(row.user.at(i), resolution);
            const double value = NumberText::localeValue(text);
            // The limits are turned into user units: at a factor of 1000 the highest value is
            // 99999.999. The comparisons are written as negations so that a NaN on either side
            // counts as a fault, because a comparison with NaN is false.
            if (!Utility::dataValidation()->IsFloat(text) || !(Layout::MinimumCounts / factor <= value) ||
                !(value <= maximumCounts / factor))
                return fault(Layout::Values[i].userField, row.user.at(i));
        }
    }
    if (row.complete()) {
        for (qsizetype i = 0; i < row.counts.size(); ++i)
            if (!StoredValue::isWholeNumber(row.counts.at(i), Layout::MinimumCounts, maximumCounts))
                return fault(Layout::Values[i].controllerField, row.counts.at(i));
    }
    return std::nullopt;
}

// Looks at the counts alone, as they are what the device gets. Download uses it to find marked
// rows that have nothing to send.
template <class Layout> bool CellTable<Layout>::StoredRow::complete() const {
    return std::none_of(counts.begin(), counts.end(), [](const QString& c) { return c.isEmpty(); });
}

template <class Layout> qint16 CellTable<Layout>::GetNumberOfNewRows() {
    // Errors reach the caller's error report.
    Database db = openDatabase();
    // The marks are counted in the records, so a mark that is so far only in the matrix is not
    // included. An emptied row that kept its mark is counted as well.
    Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
    qint16 count = 0;
    for (; !rs.Eof(); rs.MoveNext())
        if (isMarked(rs))
            ++count;
    return count;
}

template <class Layout>
std::vector<typename CellTable<Layout>::StoredRow> CellTable<Layout>::readStoredRows() const {
    std::vector<StoredRow> rows;
    Database db = openDatabase();
    Recordset rs = db.OpenRecordset(QLatin1String(Layout::Table), kID);
    for (; !rs.Eof(); rs.MoveNext()) {
        StoredRow r;
        r.id = rs.Fields(kID);
        r.recordId = rs.recordId();
        bool ok = false;
        const int deviceRow = field(rs, Layout::DeviceRowField).toInt(&ok);
        // An empty or unreadable number fails here too, and one such record stops the whole read.
        // Download reads all rows before it sends any, so it then sends nothing at all.
        if (!ok || deviceRow < 0 || deviceRow >= Layout::Rows)
            throw RuntimeError(13, QLatin1String(Layout::Table),
                               QStringLiteral("The %1 number of record %2 is not 0 to %3.")
                                   .arg(QLatin1String(Layout::DeviceRowField), r.id.toString())
                                   .arg(Layout::Rows - 1));
        r.deviceRow = static_cast<std::int16_t>(deviceRow);
        r.marked = isMarked(rs);
        for (const CellTableValue& v : Layout::Values) {
            r.counts << field(rs, v.controllerField);
            r.user << field(rs, v.userField);
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

template <class Layout> bool CellTable<Layout>::Download(bool blnOverRide) {
    m_kept.clear();
    try {
        // The rows are read before the first one is sent and the database is closed again: a save
        // or reload that the window asks for meanwhile works on a connection of its own.
        const std::vector<StoredRow> rows = readStoredRows();
        // A marked row without values was emptied by the engineer: the module may keep what it was.
        for (const StoredRow& r : rows)
            if (r.marked && !r.complete())
                m_kept << QStringLiteral("%1 %2").arg(QLatin1String(Layout::RowName)).arg(r.deviceRow);
        // Each row is checked just before it is written, and the session is asked for the device
        // anew each time. If there is no device at that moment, the row ends with PortNotOpened
        // instead of a call through a null pointer.
        const auto send = [&](const StoredRow& r) {
            StoredValue::refuseToSend(storedRowFault(r));
            clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
            return pelta2 ? Layout::write(*pelta2, r.deviceRow, r.counts) : Result::PortNotOpened;
        };
        // A row changed and saved while it was on its way keeps its mark: the module holds the
        // older version.
        m_accepted.begin(this->DatabasePath(), QLatin1String(Layout::Table), guardFields());
        const qint16 resolution = m_project.Resolution();
        // Clears the shown mark of a sent row only if the cells still hold what was sent. If 10.00
        // went out and the user typed 12.00 meanwhile, the function returns early and the row
        // stays marked. Device row 0 is matrix row 1, hence the added 1.
        const auto inStep = [this, resolution](const StoredRow& sent) {
            const int row = sent.deviceRow + 1;
            for (int i = 0; i < ValueCount; ++i)
                if (m_matrix.cell(Layout::Values[i].column, row) != storedToCell(sent.user.at(i), resolution))
                    return;
            m_matrix.setCell(Layout::DirtyColumn, row, kInStep);
        };
        return TableRecords::downloadRecords(*this, rows, blnOverRide, m_matrix, Layout::DirtyColumn,
                                             Layout::Rows, m_accepted, send, inStep);
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const std::exception& e) {
        showError(Layout::DownloadPrefix, e);
        return false;
    }
}

// Works on what Download set up with m_accepted.begin(), so it belongs after a Download. A failure
// is reported with the download's own prefix.
template <class Layout> bool CellTable<Layout>::TableStored() {
    try {
        m_accepted.clearMarks();
        return true;
    } catch (const std::exception& e) {
        showError(Layout::DownloadPrefix, e);
        return false;
    }
}

// Both the counts and the texts are listed because one can change without the other: at a factor
// of 1000, 1.0001 and 1.0002 both give 1000 counts.
template <class Layout> QStringList CellTable<Layout>::guardFields() {
    QStringList fields;
    for (const CellTableValue& v : Layout::Values)
        fields << QLatin1String(v.controllerField);
    for (const CellTableValue& v : Layout::Values)
        fields << QLatin1String(v.userField);
    return fields;
}

template <class Layout> ResultCode CellTable<Layout>::uploadRow(int row) {
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    if (!pelta2)
        return Result::PortNotOpened;
    QStringList counts;
    const ResultCode rc = Layout::read(*pelta2, static_cast<std::int16_t>(row - 1), counts);
    if (rc != Result::Success)
        return rc;
    std::int32_t values[ValueCount];
    for (int i = 0; i < ValueCount; ++i) {
        // All values are parsed before a cell is touched, so a reply with one bad number leaves
        // the row as it was.
        const std::optional<qint32> whole = WholeNumber::decimal32(counts.value(i));
        values[i] = whole.value_or(0);
        if (!whole) {
            qCWarning(lcTransfer) << Layout::Table << "row" << row - 1 << "cannot be read:" << counts;
            return Result::Unsuccessful;
        }
    }
    // The row as a save of the cells stores it, held to the rule a download applies: one that a
    // download would refuse leaves the project's row, marked when it holds values to send.
    StoredRow read;
    read.deviceRow = static_cast<std::int16_t>(row - 1);
    QStringList shown;
    // Builds the row in both forms, so that the check below sees the rounded text as well as the
    // counts. A reply of 100000000 fits 32 bits and gets this far, but is then refused as above
    // the limit.
    for (int i = 0; i < ValueCount; ++i) {
        shown << ConvertCountsToUnits(values[i]);
        read.counts << QString::number(values[i]);
        read.user << shown.last();
    }
    if (const std::optional<StoredValueFault> fault = storedRowFault(read)) {
        // The fault names its field by text only, so the index of the value is looked up again to
        // find the matching shown text and cell.
        int field = 0;
        for (int i = 0; i < ValueCount; ++i)
            if (fault->field == QLatin1String(Layout::Values[i].userField) ||
                fault->field == QLatin1String(Layout::Values[i].controllerField))
                field = i;
        bool projectComplete = true;
        for (int i = 0; i < ValueCount; ++i)
            projectComplete = projectComplete && !m_matrix.cell(Layout::Values[i].column, row).isEmpty();
        UntakenValue refused{fault->row, QLatin1String(Layout::Values[field].userField), shown.at(field),
                             QString(), m_matrix.cell(Layout::Values[field].column, row)};
        refused.marked = projectComplete;
        m_notTaken << refused;
        if (projectComplete)
            m_matrix.setCell(Layout::DirtyColumn, row, kMarked);
        // A refused row still counts as a success, so that the upload goes on with the next one.
        // It is reported through m_notTaken when the transfer completes.
        return Result::Success;
    }
    for (int i = 0; i < ValueCount; ++i)
        m_matrix.setCell(Layout::Values[i].column, row, shown.at(i));
    // The row now matches the device, so an older mark is dropped. The record keeps its former
    // values until CommitUploadedData saves the table.
    m_matrix.setCell(Layout::DirtyColumn, row, kInStep);
    return Result::Success;
}

template <class Layout> bool CellTable<Layout>::Upload() {
    this->setOutOfRangeValues({});
    m_notTaken.clear();
    RowTransfer transfer(*this, RowTransfer::Upload, Layout::Rows);
    TableRecords::prepareUpload(transfer, m_matrix, m_window.get());
    transfer.setBeforeComplete([this] {
        // The refused rows are handed over in one piece and m_notTaken is left empty. This comes
        // before PostUpload, so the list is already set when the window is told.
        this->setOutOfRangeValues(std::exchange(m_notTaken, {}));
        if (m_window)
            m_window->PostUpload();
        return RowTransfer::Finish::Complete;
    });
    try {
        // Each row is requested, marked or not, since an upload replaces what the project shows.
        return transfer.run(
            Layout::Rows, [](int) { return RowTransfer::Row::sendUncounted(); },
            [this](int row) { return uploadRow(row); });
    } catch (...) {
        // Unexpected errors go on to the caller's error report, with the table as it was.
        transfer.restoreTable();
        throw;
    }
}

template <class Layout> bool CellTable<Layout>::CommitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    // With `bState` false nothing is saved and the result is true. Otherwise SaveToDB works the
    // counts out again from the shown texts: at 60 counts a unit and three decimals, 740 counts
    // show as 12.333, and the product 739.98 rounds back to 740.
    return !bState || this->commitUploaded([this] { return SaveToDB(); });
}

// The member functions are defined in this source file, so a further layout needs its own line
// here or its users will not link.
template class CellTable<ZoneLayout>;
template class CellTable<JogLayout>;
