#include "indextable/clsPL2Position.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "indextable/IndexConversions.h"
#include "indextable/IndexRowRules.h"
#include "indextable/IndexStepText.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/UnitConversion.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <optional>
#include <vector>

namespace {
const QString kTable = QStringLiteral("tblPosition");

/// A field of `tblPosition` and the matrix column it belongs to.
struct Field {
    const char* name;
    int column;
};

/// The nine cells that make a step (all but Step and Dirty).
constexpr int kStepColumns[] = {IndexColumn::Event, IndexColumn::Label,    IndexColumn::Loop,
                                IndexColumn::Next,  IndexColumn::Position, IndexColumn::POut,
                                IndexColumn::RDST,  IndexColumn::RSPD,     IndexColumn::Speed};

/// Every text field of a record, in the order an emptied step gets Null.
const char* const kStepFields[] = {
    "Event", "Label", "Loop",           "Next", "ControllerNext", "Position", "ControllerPosition",
    "POut",  "RDST",  "ControllerRDST", "RSPD", "ControllerRSPD", "Speed",    "ControllerSpeed"};

using TableRecords::field;
using TableRecords::setField;

void setNullFields(Recordset& rs) {
    for (const char* name : kStepFields)
        setField(rs, name, QVariant());
}

/// The record holds a step, or part of one: the module may have been sent it.
bool holdsStep(const Recordset& rs) {
    return std::any_of(std::begin(kStepFields), std::end(kStepFields),
                       [&rs](const char* name) { return !field(rs, name).isEmpty(); });
}

/// The record's mark as the matrix holds it: "1" or "0".
QString markOf(const Recordset& rs) {
    return TableRecords::isMarked(rs) ? QStringLiteral("1") : QStringLiteral("0");
}

PositionWindows::Maker& registeredMaker() {
    static PositionWindows::Maker maker;
    return maker;
}
} // namespace

void PositionWindows::setMaker(Maker maker) {
    registeredMaker() = std::move(maker);
}

const PositionWindows::Maker& PositionWindows::maker() {
    return registeredMaker();
}

clsPL2Position::clsPL2Position(clsPL2Project& project, const PositionWindows::Maker& windowMaker,
                               QObject* parent)
    : WindowedTable(
          project, IndexColumn::Count, IndexColumn::Rows,
          windowMaker ? WindowOwner<PositionWindow>::Maker([this, windowMaker] { return windowMaker(*this); })
                      : nullptr,
          [](PositionWindow& window) {
              window.setControllerLimits(IndexStep::MaximumControllerValue,
                                         IndexStep::MinimumControllerValuePosition,
                                         IndexStep::MinimumControllerValueSpeed);
          },
          parent) {}

clsPL2Position::~clsPL2Position() {
    // The window goes first, while the table it reports to still exists.
    m_window.destroy();
}

// ---- window -------------------------------------------------------------------------------------

void clsPL2Position::setCanCopyRow(bool value) {
    if (m_window)
        m_window->setCanCopyRow(value);
}

void clsPL2Position::setCanPasteRow(bool value) {
    if (m_window)
        m_window->setCanPasteRow(value);
}

bool clsPL2Position::CanCopy() const {
    return m_window && m_window->CanCopyRow();
}

bool clsPL2Position::CanPaste() const {
    return m_window && m_window->CanPasteRow();
}

void clsPL2Position::CopyContentsIntoBuffer() {
    if (m_window)
        m_window->CopyRowContentsIntoBuffer(m_window->ActiveRow());
}

void clsPL2Position::CutContentsIntoBuffer() {
    if (m_window)
        m_window->CutRowContentsIntoBuffer(m_window->ActiveRow());
}

void clsPL2Position::PasteContentsIntoBuffer() {
    if (m_window)
        m_window->PasteRowContentsFromBuffer(m_window->ActiveRow());
}

// ---- table rules --------------------------------------------------------------------------------

QString clsPL2Position::GetControllerNext(const QString& strNext) const {
    if (strNext == IndexStep::endText())
        return strNext;
    for (int row = 1; row <= IndexColumn::Rows; ++row)
        if (m_matrix.cell(IndexColumn::Label, row) == strNext)
            return QString::number(row - 1);
    return IndexStep::endText();
}

bool clsPL2Position::IsDataSetComplete(int iRow) const {
    for (const int column : {IndexColumn::Event, IndexColumn::Loop, IndexColumn::Next, IndexColumn::Position,
                             IndexColumn::POut, IndexColumn::RDST, IndexColumn::RSPD, IndexColumn::Speed})
        if (m_matrix.cell(column, iRow).isEmpty())
            return false;
    return true;
}

bool clsPL2Position::TableHasSelEvents() const {
    for (int row = 1; row <= IndexColumn::Rows; ++row)
        if (IndexStep::needsNewFirmware(m_matrix.cell(IndexColumn::Event, row)))
            return true;
    return false;
}

void clsPL2Position::clearStepCells(int row) {
    for (const int column : kStepColumns)
        m_matrix.setCell(column, row, QString());
}

// ---- storage ------------------------------------------------------------------------------------

Database clsPL2Position::openDatabase() const {
    return Database::open(DatabasePath());
}

IndexConversions clsPL2Position::conversions(qint16 resolution) const {
    return IndexConversions(resolution, m_project.ConversionForDistance(), m_project.ConversionForSpeed());
}

void clsPL2Position::showError(const char* prefix, const std::exception& e) {
    TableRecords::showError(prefix, e);
}

bool clsPL2Position::SaveToDB() {
    return saveToDB(false);
}

bool clsPL2Position::saveToDB(bool afterUpload) {
    IndexConversions conv = conversions(m_project.Resolution());
    bool ok = true;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        // One commit for the whole table instead of one a record.
        db.inTransaction([&] {
            for (int row = 1; !rs.Eof() && row <= IndexColumn::Rows; ++row, rs.MoveNext()) {
                rs.Edit();
                if (IsDataSetComplete(row)) {
                    const QString next = m_matrix.cell(IndexColumn::Next, row);
                    const QString label = m_matrix.cell(IndexColumn::Label, row);
                    setField(rs, "Event", m_matrix.cell(IndexColumn::Event, row));
                    setField(rs, "Label", label.isEmpty() ? QVariant() : QVariant(label));
                    setField(rs, "Loop", m_matrix.cell(IndexColumn::Loop, row));
                    setField(rs, "Next", next);
                    setField(rs, "ControllerNext", GetControllerNext(next));
                    setField(rs, "POut", m_matrix.cell(IndexColumn::POut, row));
                    writeStepNumbers(rs, row, conv);
                    // After an upload only a step it kept in place of the module's is marked.
                    const bool marked = m_matrix.cell(IndexColumn::Dirty, row) == QLatin1String("1");
                    setField(rs, "Dirty", marked ? QStringLiteral("1") : QStringLiteral("0"));
                } else {
                    // A step the engineer emptied may still be in the module, which runs it when
                    // a start input selects it: it stays marked until the module holds a step
                    // that does nothing in its place.
                    const bool emptied = !afterUpload && holdsStep(rs);
                    clearStepCells(row);
                    setNullFields(rs);
                    if (afterUpload) {
                        setField(rs, "Dirty", QStringLiteral("0"));
                    } else if (emptied) {
                        setField(rs, "Dirty", QStringLiteral("1"));
                        m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
                    }
                }
                rs.Update();
            }
        });
    } catch (const std::exception& e) {
        showError("clsPosition.SaveToDB: ", e);
        ok = false;
    }
    if (conv.clamped())
        setInvalidated(true);
    return ok;
}

void clsPL2Position::writeStepNumbers(Recordset& rs, int row, IndexConversions& conv) {
    // The device values come first: a clamp rewrites the cell, and the user field then stores the
    // clamped value too.
    QString position = m_matrix.cell(IndexColumn::Position, row);
    QString rdst = m_matrix.cell(IndexColumn::RDST, row);
    QString rspd = m_matrix.cell(IndexColumn::RSPD, row);
    QString speed = m_matrix.cell(IndexColumn::Speed, row);
    setField(rs, "ControllerPosition", conv.positionToCounts(position));
    setField(rs, "ControllerRDST", conv.unitsToCounts(rdst, UnitKind::Distance));
    setField(rs, "ControllerRSPD", conv.unitsToCounts(rspd, UnitKind::Speed));
    setField(rs, "ControllerSpeed", conv.unitsToCounts(speed, UnitKind::Speed));
    m_matrix.setCell(IndexColumn::Position, row, position);
    m_matrix.setCell(IndexColumn::RDST, row, rdst);
    m_matrix.setCell(IndexColumn::RSPD, row, rspd);
    m_matrix.setCell(IndexColumn::Speed, row, speed);
    setField(rs, "Position", position);
    setField(rs, "RDST", rdst);
    setField(rs, "RSPD", rspd);
    setField(rs, "Speed", speed);
}

bool clsPL2Position::ChangeResolution(qint16 intDigits) {
    IndexConversions conv = conversions(intDigits);
    bool ok = true;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        if (m_window)
            m_window->setResolution(intDigits);
        for (int row = 1; row <= IndexColumn::Rows; ++row) {
            QString position = m_matrix.cell(IndexColumn::Position, row);
            if (IndexStep::hasDistancePrefix(position)) {
                position = position.left(2) + IndexConversions::withDecimals(position.mid(2), intDigits);
                m_matrix.setCell(IndexColumn::Position, row, position);
                m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
            }
            for (const int column : {IndexColumn::Speed, IndexColumn::RDST, IndexColumn::RSPD}) {
                const QString cell = m_matrix.cell(column, row);
                if (cell.isEmpty() || cell == QLatin1String("-"))
                    continue;
                m_matrix.setCell(column, row, IndexConversions::withDecimals(cell, intDigits));
                m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
            }
            // Only a complete step has device values; rewriting part of one would store numbers
            // beside a step the device never gets.
            if (!IsDataSetComplete(row))
                continue;
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                bool isNumber = false;
                if (rs.Fields(QStringLiteral("ID")).toInt(&isNumber) == row && isNumber)
                    break;
            }
            if (rs.Eof())
                continue;
            rs.Edit();
            setField(rs, "Dirty", QStringLiteral("1"));
            writeStepNumbers(rs, row, conv);
            rs.Update();
        }
    } catch (const std::exception& e) {
        showError("clsPosition.ChangeResolution: ", e);
        ok = false;
    }
    if (conv.clamped())
        setInvalidated(true);
    if (!ok)
        return false;
    storedValuesChanged();
    return true;
}

namespace {
/// A stored step value worked out again: "-" and the words the module takes as they stand stay;
/// a Position keeps its prefix and the number after it is worked out as a distance.
UnitConversion::Recount recountStep(const QString& stored, std::optional<UnitKind> kind,
                                    const UnitConversion::UnitScale& scale) {
    using UnitConversion::Recount;
    if (stored == QLatin1String("-"))
        return Recount::unchanged(stored);
    if (kind)
        return UnitConversion::recount(stored, *kind, scale, IndexConversions::lowest(*kind));
    if (!IndexStep::hasDistancePrefix(stored))
        return IndexStep::passesToDeviceUnchanged(stored) || stored.isEmpty()
                   ? Recount::unchanged(stored)
                   : recountStep(stored, UnitKind::Distance, scale);
    const QString prefix = stored.left(2);
    Recount number = recountStep(stored.mid(2), UnitKind::Distance, scale);
    number.shown.prepend(prefix);
    number.value.prepend(prefix);
    if (number.ok())
        number.counts.prepend(prefix);
    return number;
}
} // namespace

bool clsPL2Position::ConvertStoredValues() {
    struct StepValue {
        const char* user;
        const char* device;
        int column;
        std::optional<UnitKind> kind; ///< none: the Position cell with its prefix
    };
    static const StepValue values[] = {
        {"Position", "ControllerPosition", IndexColumn::Position, std::nullopt},
        {"RDST", "ControllerRDST", IndexColumn::RDST, UnitKind::Distance},
        {"RSPD", "ControllerRSPD", IndexColumn::RSPD, UnitKind::Speed},
        {"Speed", "ControllerSpeed", IndexColumn::Speed, UnitKind::Speed},
    };
    constexpr int count = int(std::size(values));
    const UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(m_project);
    bool changed = false;
    bool ok = true;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        for (; !rs.Eof(); rs.MoveNext()) {
            bool isNumber = false;
            const int row = rs.Fields(QStringLiteral("ID")).toInt(&isNumber);
            if (!isNumber || row < 1 || row > IndexColumn::Rows)
                continue;
            // Only a complete step has device values; the project's values are worked out, not an
            // edit the open window has not applied.
            bool complete = true;
            for (const StepValue& v : values)
                complete = complete && !field(rs, v.device).isEmpty();
            if (!complete)
                continue;
            // The conversion may bound a value to what the module takes; the bounded one is kept.
            // A damaged number is named when the project opens and never sent; its step stays.
            UnitConversion::Recount recounted[count];
            bool damaged = false;
            bool rowChanged = false;
            for (int i = 0; i < count; ++i) {
                const QString text = field(rs, values[i].user);
                recounted[i] = recountStep(text, values[i].kind, scale);
                if (recounted[i].clamped())
                    setInvalidated(true);
                damaged = damaged || text.isEmpty() || !recounted[i].ok();
                rowChanged = rowChanged || recounted[i].changes(field(rs, values[i].device));
            }
            if (damaged || !rowChanged)
                continue;
            rs.Edit();
            for (int i = 0; i < count; ++i) {
                setField(rs, values[i].device, recounted[i].counts);
                setField(rs, values[i].user, recounted[i].value);
                if (m_matrix.cell(values[i].column, row) == recounted[i].shown)
                    m_matrix.setCell(values[i].column, row, recounted[i].value);
            }
            setField(rs, "Dirty", QStringLiteral("1"));
            rs.Update();
            m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
            changed = true;
        }
    } catch (const std::exception& e) {
        showError("clsPosition.ConvertStoredValues: ", e);
        ok = false;
    }
    if (!ok)
        return false;
    if (!changed)
        return true;
    storedValuesChanged();
    return true;
}

void clsPL2Position::storedValuesChanged() {
    if (m_window && m_project.session().Opened(ChildKind::Position))
        m_window->RefreshGrid();
    setIsDirty(true);
    setNeedsSaving(true);
}

bool clsPL2Position::ClearData() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        for (int row = 1; !rs.Eof(); ++row, rs.MoveNext()) {
            if (row <= IndexColumn::Rows)
                clearStepCells(row);
            // A step that was there may be in the module: it goes as one that does nothing. A
            // step never filled keeps its mark and stays out of the module.
            const bool held = holdsStep(rs);
            rs.Edit();
            if (held)
                setField(rs, "Dirty", QStringLiteral("1"));
            setNullFields(rs);
            rs.Update();
        }
    } catch (const std::exception& e) {
        showError("clsPosition.ClearData: ", e);
        return false;
    }
    setIsDirty(true);
    return true;
}

qint16 clsPL2Position::GetNumberOfNewRows() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        qint16 count = 0;
        for (; !rs.Eof(); rs.MoveNext())
            if (markOf(rs) == QLatin1String("1"))
                ++count;
        return count;
    } catch (const std::exception& e) {
        showError("clsPosition.GetNumberOfNewRows: ", e);
        return 0;
    }
}

// ---- transfers ------------------------------------------------------------------------------------

namespace {
/// The fields a download sends, in the module's field order (POST, SPDT, RDSTT, RSPDT, POUTT,
/// EVENTT, LOOPT, NEXTT).
const char* const kDeviceFields[] = {
    "ControllerPosition", "ControllerSpeed", "ControllerRDST", "ControllerRSPD", "POut", "Event", "Loop",
    "ControllerNext"};
/// The user fields beside them, with the cells they are read into.
const Field kUserFields[] = {
    {"Label", IndexColumn::Label}, {"Position", IndexColumn::Position}, {"Speed", IndexColumn::Speed},
    {"RDST", IndexColumn::RDST},   {"RSPD", IndexColumn::RSPD},         {"POut", IndexColumn::POut},
    {"Event", IndexColumn::Event}, {"Loop", IndexColumn::Loop},         {"Next", IndexColumn::Next}};

} // namespace

bool clsPL2Position::ModuleWasReset() {
    try {
        QStringList deviceFields;
        for (const char* name : kDeviceFields)
            deviceFields << QLatin1String(name);
        const TableRecords::ResetMarks marks = TableRecords::markSendableRecords(
            DatabasePath(), kTable, QStringLiteral("ID"),
            [&deviceFields](const Recordset& rs) { return TableRecords::holdsAll(rs, deviceFields); });
        // The shown marks follow the records, also when the file refused them.
        for (int row : marks.sendable)
            if (row <= IndexColumn::Rows)
                m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
        marks.applyTo(*this);
        return true;
    } catch (const std::exception& e) {
        TableRecords::resetMarksOwed(*this);
        showError("clsPosition.ModuleWasReset: ", e);
        return false;
    }
}

struct clsPL2Position::StoredStep {
    QVariant id;
    qint64 recordId = 0;
    qint16 index = 0;
    bool marked = false;
    IndexTableRow device;
    std::array<QString, std::size(kUserFields)> user;
    /// A step the engineer emptied that the module may still hold: a download sends `idle` for it.
    bool emptied = false;
    IndexTableRow idle;

    /// Every device text is there.
    bool holdsDeviceStep() const {
        return std::all_of(device.begin() + 1, device.end(), [](const QString& t) { return !t.isEmpty(); });
    }
    /// The step goes to the module when a download comes to it.
    bool complete() const { return emptied || holdsDeviceStep(); }
    /// What goes to the module for the step.
    const IndexTableRow& sent() const { return emptied ? idle : device; }
    /// The step's fields as read, in the order of guardFields().
    QStringList guard() const {
        QStringList values;
        for (int i = 1; i <= 8; ++i)
            values << device[i];
        for (const QString& text : user)
            values << text;
        return values;
    }
    /// The fields that must still hold the step as it was sent for its mark to be cleared.
    static QStringList guardFields() {
        QStringList fields;
        for (const char* name : kDeviceFields)
            fields << QLatin1String(name);
        for (const Field& f : kUserFields)
            fields << QLatin1String(f.name);
        return fields;
    }
    /// Matrix row `row` shows the step as it was stored.
    bool shownIn(const BlockMatrix& m, int row, const IndexConversions& conv) const {
        for (std::size_t i = 0; i < user.size(); ++i) {
            const int column = kUserFields[i].column;
            QString expected = user[i];
            if (column == IndexColumn::Position)
                expected = conv.storedPositionToCell(expected);
            else if (!expected.isEmpty() && (column == IndexColumn::Speed || column == IndexColumn::RDST ||
                                             column == IndexColumn::RSPD))
                expected = conv.storedNumberToCell(expected);
            if (m.cell(column, row) != expected)
                return false;
        }
        return true;
    }
};

namespace {
/// The device texts of a step that does nothing: no move, with the speeds and the registration
/// distance a step completed automatically gets; every output as the step before left it, an
/// event that ends the step at once, one pass and the end of the program.
IndexTableRow idleStep(IndexConversions conv) {
    QString one = Utility::utility()->ChangeIndividualResolution(QStringLiteral("1.0"), conv.resolution());
    const QString speed = conv.unitsToCounts(one, UnitKind::Speed);
    IndexTableRow step;
    step[1] = QStringLiteral("-");
    step[2] = speed;
    step[3] = QStringLiteral("-");
    step[4] = speed;
    step[5] = QStringLiteral(":::::");
    step[6] = QStringLiteral("T0");
    step[7] = QStringLiteral("1");
    step[8] = IndexStep::endText();
    return step;
}

/// A device text of a step as the program writes it (IndexConversions, IndexStep).
bool isDeviceText(const char* field, const QString& text) {
    using StoredValue::isWholeNumber;
    const QLatin1String name(field);
    if (name == QLatin1String("ControllerPosition")) {
        if (IndexStep::hasDistancePrefix(text))
            return isWholeNumber(text.mid(2), IndexStep::MinimumControllerValuePosition,
                                 IndexStep::MaximumControllerValue);
        return text == QLatin1String("STOP") || text == QLatin1String("+INFINITE") ||
               text == QLatin1String("-INFINITE") || text == QLatin1String("-");
    }
    if (name == QLatin1String("ControllerSpeed") || name == QLatin1String("ControllerRSPD"))
        return isWholeNumber(text, IndexStep::MinimumControllerValueSpeed, IndexStep::MaximumControllerValue);
    if (name == QLatin1String("ControllerRDST"))
        return text == QLatin1String("-") || isWholeNumber(text, IndexStep::MinimumControllerValuePosition,
                                                           IndexStep::MaximumControllerValue);
    if (name == QLatin1String("POut"))
        return IndexStep::isPOutText(text);
    if (name == QLatin1String("Event"))
        return IndexStep::isEventText(text);
    if (name == QLatin1String("Loop"))
        return isWholeNumber(text, 1, IndexStep::MaxLoop);
    if (name == QLatin1String("ControllerNext"))
        return text == IndexStep::endText() || isWholeNumber(text, 0, IndexStep::Steps - 1);
    return true;
}
} // namespace

struct clsPL2Position::StepChecks {
    IndexRowRules rules;
    IndexConversions conv;
};

clsPL2Position::StepChecks clsPL2Position::stepChecks() const {
    IndexRowRules::Units units;
    units.distanceFactor = m_project.ConversionForDistance();
    units.speedFactor = m_project.ConversionForSpeed();
    units.resolution = m_project.Resolution();
    StepChecks checks{IndexRowRules(), conversions(m_project.Resolution())};
    checks.rules.setUnits(units);
    return checks;
}

clsPL2Position::StepTexts clsPL2Position::userTextsOf(const Recordset& rs) {
    StepTexts user;
    for (std::size_t i = 0; i < user.size(); ++i)
        user[i] = field(rs, kUserFields[i].name);
    return user;
}

clsPL2Position::StepTexts clsPL2Position::shownTexts(const StepTexts& user, const IndexConversions& conv) {
    StepTexts shown;
    for (std::size_t i = 0; i < user.size(); ++i) {
        const QString& stored = user[i];
        const int column = kUserFields[i].column;
        if (column == IndexColumn::Position)
            shown[i] = conv.storedPositionToCell(stored);
        else if (column == IndexColumn::Speed || column == IndexColumn::RDST || column == IndexColumn::RSPD)
            shown[i] = stored.isEmpty() ? QString() : conv.storedNumberToCell(stored);
        else
            shown[i] = stored;
    }
    return shown;
}

std::optional<StoredValueFault>
clsPL2Position::storedStepFault(const StoredStep& step, const StepChecks& checks, const StepTexts& shown) {
    const auto fault = [&](const char* field, const QString& value) {
        return StoredValueFault{kTable, QStringLiteral("step %1").arg(step.index), QString::fromLatin1(field),
                                value};
    };
    // The user texts are shown only for a step with a Position; they are held to the window's
    // check of a typed cell, in the form the read shows them.
    if (!step.user[1].isEmpty()) {
        for (std::size_t i = 0; i < step.user.size(); ++i) {
            if (step.user[i].isEmpty())
                continue;
            const int column = kUserFields[i].column;
            QString text = shown[i];
            QString message;
            const bool nextIsLabel = column == IndexColumn::Next && text != IndexStep::endText();
            if (!checks.rules.ValidateEdit(step.index + 1, column - 1, text, message) ||
                (nextIsLabel && !IndexStep::isLabelLengthValid(text)))
                return fault(kUserFields[i].name, step.user[i]);
        }
    }
    // The device texts go out as they stand, for a step whose every one of them is there.
    if (step.complete()) {
        for (int i = 1; i <= 8; ++i)
            if (!isDeviceText(kDeviceFields[i - 1], step.sent()[i]))
                return fault(kDeviceFields[i - 1], step.sent()[i]);
    }
    return std::nullopt;
}

clsPL2Position::StoredStep clsPL2Position::storedStepOf(const Recordset& rs) {
    StoredStep r;
    r.id = rs.Fields(QStringLiteral("ID"));
    r.recordId = rs.recordId();
    bool ok = false;
    const int index = rs.Fields(QStringLiteral("Index")).toInt(&ok);
    if (!ok || index < 0 || index >= IndexStep::Steps)
        throw RuntimeError(
            13, QStringLiteral("clsPL2Position"),
            QStringLiteral("The step number of record %1 is not 0 to 127.").arg(r.id.toString()));
    r.index = static_cast<qint16>(index);
    r.marked = markOf(rs) == QLatin1String("1");
    for (int i = 1; i <= 8; ++i)
        r.device[i] = field(rs, kDeviceFields[i - 1]);
    r.user = userTextsOf(rs);
    return r;
}

std::vector<clsPL2Position::StoredStep> clsPL2Position::readStoredSteps(const Database& db) {
    std::vector<StoredStep> records;
    Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
    // A record past the last step is no step the window shows: it is never sent either.
    for (; !rs.Eof() && records.size() < std::size_t(IndexStep::Steps); rs.MoveNext())
        records.push_back(storedStepOf(rs));
    return records;
}

QList<DefaultTaken> clsPL2Position::mendStepNumbers(Database& db) {
    // The window shows the k-th record as step k - 1 and every save pairs them so; a download
    // sends a record to the step its number names. A number that is not the one its place gives
    // (missing, repeated, another) would send what the window shows to another step, or never.
    QList<DefaultTaken> taken;
    Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
    db.inTransaction([&] {
        for (int step = 0; !rs.Eof() && step < IndexStep::Steps; ++step, rs.MoveNext()) {
            bool ok = false;
            const QString stored = field(rs, "Index");
            if (rs.Fields(QStringLiteral("Index")).toInt(&ok) == step && ok)
                continue;
            rs.Edit();
            setField(rs, "Index", step);
            // The module's step may hold what was sent there in this record's place, or another
            // record's: the project's step goes there, or one that does nothing when it is empty.
            setField(rs, "Dirty", QStringLiteral("1"));
            rs.Update();
            taken << DefaultTaken{StoredValueFault{kTable, QStringLiteral("step %1").arg(step),
                                                   QStringLiteral("Index"), stored},
                                  QString::number(step)};
        }
    });
    return taken;
}

bool clsPL2Position::ReadFromDB() {
    try {
        Database db = openDatabase();
        setStoredDefaultsTaken(mendStepNumbers(db));
        if (!StoredDefaultsTaken().isEmpty()) {
            setIsDirty(true);
            setNeedsSaving(true);
        }
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        const StepChecks checks = stepChecks();
        // One pass shows the steps and checks what they hold. A record whose step number cannot
        // be a step (or whose fields a download cannot read) leaves every step of the table
        // unchecked, as its download refuses the table; the rest is read field by field as it
        // stands.
        QList<StoredValueFault> faults;
        bool checked = true;
        for (int row = 1; !rs.Eof(); ++row, rs.MoveNext()) {
            std::optional<StoredStep> step;
            if (checked) {
                try {
                    step = storedStepOf(rs);
                } catch (const std::exception&) {
                    checked = false;
                    faults.clear();
                }
            }
            if (row > IndexColumn::Rows)
                break;
            const StepTexts user = step ? step->user : userTextsOf(rs);
            const StepTexts shown = shownTexts(user, checks.conv);
            if (row <= IndexColumn::Rows) {
                m_matrix.setCell(IndexColumn::Step, row, QString::number(row - 1));
                // A stored step without a Position is an empty step, whatever else it holds; one
                // that misses a number reads that cell as empty and counts as incomplete.
                if (!user[1].isEmpty()) {
                    for (std::size_t i = 0; i < shown.size(); ++i)
                        m_matrix.setCell(kUserFields[i].column, row, shown[i]);
                } else {
                    clearStepCells(row);
                }
                m_matrix.setCell(IndexColumn::Dirty, row, markOf(rs));
            }
            if (!step)
                continue;
            try {
                if (const std::optional<StoredValueFault> fault = storedStepFault(*step, checks, shown))
                    faults << *fault;
            } catch (const std::exception&) {
                checked = false;
                faults.clear();
            }
        }
        rs.Close();
        setStoredValueFaults(faults);
        return true;
    } catch (const std::exception& e) {
        showError("clsPosition.ReadToDB: ", e);
        return false;
    }
}

bool clsPL2Position::Download(bool blnOverRide) {
    // The firmware is asked whenever a link is open, so a download over a silent connection is
    // judged by the module itself; without a link such a table cannot be judged and is refused.
    if (TableHasSelEvents()) {
        clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
        if (!pelta2 || !pelta2->IsOptionVersionNewOnLink()) {
            MsgBox(QStringLiteral(
                       "The firmware in controller does not support SEL5 or SEL6 events in Index table!"),
                   vb::vbOKOnly | vb::vbExclamation);
            return false;
        }
    }
    try {
        // The steps are read before the first one is sent and the database is closed again: a
        // save or reload that the window asks for meanwhile works on a connection of its own.
        std::vector<StoredStep> records = readStoredSteps(openDatabase());
        const IndexConversions conv = conversions(m_project.Resolution());
        // A marked step that the project holds empty was emptied by the engineer: the module may
        // still run the step it was when a start input selects it, so one that does nothing goes
        // in its place.
        for (StoredStep& r : records) {
            if (r.marked && r.user[1].isEmpty() && !r.holdsDeviceStep()) {
                r.emptied = true;
                r.idle = idleStep(conv);
            }
        }
        const StepChecks checks = stepChecks();
        const auto send = [&](const StoredStep& r) {
            StoredValue::refuseToSend(storedStepFault(r, checks, shownTexts(r.user, checks.conv)));
            clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
            return pelta2 ? pelta2->writeIndexTable(r.index, r.sent()) : Result::PortNotOpened;
        };
        // A step changed and saved while it was on its way keeps its mark: the module holds the
        // older version.
        m_accepted.begin(DatabasePath(), kTable, StoredStep::guardFields());
        const auto inStep = [this, conv](const StoredStep& step) {
            const int row = step.index + 1;
            if (step.shownIn(m_matrix, row, conv))
                m_matrix.setCell(IndexColumn::Dirty, row, QStringLiteral("0"));
        };
        return TableRecords::downloadRecords(*this, records, blnOverRide, m_matrix, IndexColumn::Dirty,
                                             IndexStep::Steps, m_accepted, send, inStep);
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const std::exception& e) {
        showError("clsPosition.Download: ", e);
        return false;
    }
}

bool clsPL2Position::TableStored() {
    try {
        m_accepted.clearMarks();
        return true;
    } catch (const std::exception& e) {
        showError("clsPosition.Download: ", e);
        return false;
    }
}

namespace {
/// The cells of one step as the module sent it; false when a text cannot be read.
bool cellsFromDevice(const IndexTableRow& device, const IndexConversions& conv, BlockMatrix& into, int row) {
    QString position, speed, rdst, rspd, event, loop, next;
    const QString t1 = device[1].trimmed(), t3 = device[3].trimmed();
    const bool ok =
        (t1 == QLatin1String("-") ? (position = t1, true) : conv.countsToPosition(t1, position)) &&
        conv.countsToUnits(device[2].trimmed(), UnitKind::Speed, speed) &&
        (t3 == QLatin1String("-") ? (rdst = t3, true) : conv.countsToUnits(t3, UnitKind::Distance, rdst)) &&
        conv.countsToUnits(device[4].trimmed(), UnitKind::Speed, rspd) &&
        IndexStep::eventFromDevice(device[6].trimmed(), event) &&
        IndexStep::loopFromDevice(device[7].trimmed(), loop) &&
        IndexStep::nextFromDevice(device[8].trimmed(), next);
    if (!ok)
        return false;
    into.setCell(IndexColumn::Dirty, row, QStringLiteral("0"));
    into.setCell(IndexColumn::Label, row, IndexStep::uploadedLabel(row - 1));
    into.setCell(IndexColumn::Position, row, position);
    into.setCell(IndexColumn::Speed, row, speed);
    into.setCell(IndexColumn::RDST, row, rdst);
    into.setCell(IndexColumn::RSPD, row, rspd);
    into.setCell(IndexColumn::POut, row, device[5].trimmed());
    into.setCell(IndexColumn::Event, row, event);
    into.setCell(IndexColumn::Loop, row, loop);
    into.setCell(IndexColumn::Next, row, next);
    return true;
}
} // namespace

bool clsPL2Position::Upload() {
    const StepChecks checks = stepChecks();
    setOutOfRangeValues({});
    QList<UntakenValue> notTaken;
    RowTransfer transfer(*this, RowTransfer::Upload, IndexStep::Steps);
    TableRecords::prepareUpload(transfer, m_matrix, m_window.get());
    transfer.setBeforeComplete([this, &notTaken] {
        setOutOfRangeValues(notTaken);
        if (m_window)
            m_window->PostUpload();
        return RowTransfer::Finish::Complete;
    });
    transfer.setYieldAfterAnnounce(true);
    try {
        return transfer.run(
            IndexColumn::Rows, [](int) { return RowTransfer::Row::sendUncounted(); },
            [&](int row) { return uploadStep(row, checks, notTaken); });
    } catch (const std::exception& e) {
        transfer.restoreTable();
        showError("clsPosition.Upload: ", e);
        return false;
    }
}

ResultCode clsPL2Position::uploadStep(int row, const StepChecks& checks, QList<UntakenValue>& notTaken) {
    IndexTableRow texts;
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    const ResultCode rc =
        pelta2 ? pelta2->readIndexTable(static_cast<qint16>(row - 1), texts) : Result::PortNotOpened;
    if (rc != Result::Success)
        return rc;
    // The project's step, kept in place of one that a download would refuse to send.
    StepTexts project;
    for (std::size_t i = 0; i < project.size(); ++i)
        project[i] = m_matrix.cell(kUserFields[i].column, row);
    const QString projectMark = m_matrix.cell(IndexColumn::Dirty, row);
    if (!cellsFromDevice(texts, checks.conv, m_matrix, row)) {
        qCWarning(lcTransfer) << "Index step" << row - 1
                              << "cannot be read:" << QStringList(texts.begin() + 1, texts.end());
        return Result::Unsuccessful;
    }
    // The step as a save of these cells stores it: the device texts as read, POut, Event and Loop
    // as the cells show them.
    StoredStep step;
    step.index = static_cast<qint16>(row - 1);
    for (int i = 1; i <= 8; ++i)
        step.device[i] = texts[i].trimmed();
    for (std::size_t i = 0; i < step.user.size(); ++i)
        step.user[i] = m_matrix.cell(kUserFields[i].column, row);
    for (int i : {5, 6, 7})
        step.device[i] = step.user[i];
    const std::optional<StoredValueFault> fault = storedStepFault(step, checks, step.user);
    if (!fault)
        return Result::Success;
    // The field by the cell the user knows it by, its value as the upload would have shown it.
    std::size_t field = 1;
    for (std::size_t i = 1; i < std::size(kUserFields); ++i)
        if (fault->field == QLatin1String(kUserFields[i].name) ||
            fault->field == QLatin1String(kDeviceFields[i - 1]))
            field = i;
    const bool projectComplete =
        std::all_of(project.begin() + 1, project.end(), [](const QString& t) { return !t.isEmpty(); });
    UntakenValue refused{fault->row, QLatin1String(kUserFields[field].name), step.user[field], QString(),
                         project[field]};
    // Only a complete step of the project is there to send; an empty one leaves the module's.
    refused.marked = projectComplete;
    notTaken << refused;
    for (std::size_t i = 0; i < project.size(); ++i)
        m_matrix.setCell(kUserFields[i].column, row, project[i]);
    m_matrix.setCell(IndexColumn::Dirty, row, projectComplete ? QStringLiteral("1") : projectMark);
    return Result::Success;
}

bool clsPL2Position::CommitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    return !bState || commitUploaded([this] { return saveToDB(true); });
}
