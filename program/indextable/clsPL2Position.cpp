#include "indextable/clsPL2Position.h"

#include "indextable/IndexConversions.h"
#include "indextable/IndexStepText.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"

#include <exception>

namespace {
const QString kTable = QStringLiteral("tblPosition");

/// The user fields of a step, with their matrix columns, in the order a save writes them.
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

QString field(const Recordset& rs, const char* name) {
    const QVariant v = rs.Fields(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

void setField(Recordset& rs, const char* name, const QVariant& value) {
    rs.setField(QLatin1String(name), value);
}

void setNullFields(Recordset& rs) {
    for (const char* name : kStepFields)
        setField(rs, name, QVariant());
}

/// The record's mark as the matrix holds it: "1" or "0".
QString markOf(const Recordset& rs) {
    return field(rs, "Dirty").trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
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
    : PositionItem(parent), m_project(project), m_matrix(IndexColumn::Count, IndexColumn::Rows) {
    if (windowMaker)
        m_window = windowMaker(*this);
    if (m_window) {
        m_window->setControllerLimits(IndexStep::MaximumControllerValue,
                                      IndexStep::MinimumControllerValuePosition,
                                      IndexStep::MinimumControllerValueSpeed);
        ToolWindowEvents* events = &m_window->events();
        connect(events, &ToolWindowEvents::ChangeAccepted, this, &clsPL2Position::onChangeAccepted,
                Qt::DirectConnection);
        connect(events, &ToolWindowEvents::ChangeCanceled, this, &clsPL2Position::onChangeCanceled,
                Qt::DirectConnection);
        connect(events, &ToolWindowEvents::WindowClosed, this, &clsPL2Position::onWindowClosed,
                Qt::DirectConnection);
    }
}

clsPL2Position::~clsPL2Position() = default;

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

bool clsPL2Position::Show_() {
    if (!m_window)
        return false;
    try {
        return m_window->Show();
    } catch (const std::exception&) {
        return false;
    }
}

void clsPL2Position::Unload_() {
    if (m_window)
        m_window->Unload();
}

void clsPL2Position::BringToFront() {
    if (m_window)
        m_window->BringToFront();
}

void clsPL2Position::UpdateUnitsDisplayed() {
    if (m_window)
        m_window->UpdateUnitsInHeader();
}

void clsPL2Position::onChangeAccepted() {
    if (!m_window->IsDirty())
        return;
    setNeedsSaving(true);
    setIsDirty(true);
    SaveToDB();
    emit PositionApplied();
}

void clsPL2Position::onChangeCanceled() {
    ReadFromDB();
}

void clsPL2Position::onWindowClosed() {
    emit PositionClosed();
    // Closing a window with nothing left to take over must not forget a change that is still to
    // be downloaded (a resolution change, an applied edit).
    setIsDirty(IsDirty() || m_window->IsDirty());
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
    const auto* runtime = dynamic_cast<const RuntimeError*>(&e);
    const QString description = runtime ? runtime->description() : QString::fromLocal8Bit(e.what());
    MsgBox(QLatin1String(prefix) + description, vb::vbOKOnly);
}

bool clsPL2Position::ReadFromDB() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        const IndexConversions conv = conversions(m_project.Resolution());
        for (int row = 1; !rs.Eof() && row <= IndexColumn::Rows; ++row, rs.MoveNext()) {
            m_matrix.setCell(IndexColumn::Step, row, QString::number(row - 1));
            if (!field(rs, "Position").isEmpty()) {
                for (const Field& f : {Field{"Event", IndexColumn::Event}, Field{"Label", IndexColumn::Label},
                                       Field{"Loop", IndexColumn::Loop}, Field{"Next", IndexColumn::Next},
                                       Field{"POut", IndexColumn::POut}})
                    m_matrix.setCell(f.column, row, field(rs, f.name));
                m_matrix.setCell(IndexColumn::Position, row,
                                 conv.storedPositionToCell(field(rs, "Position")));
                // A stored step that misses a number reads that cell as empty; the row then counts
                // as incomplete and the read goes on with the next step.
                for (const Field& f : {Field{"RDST", IndexColumn::RDST}, Field{"RSPD", IndexColumn::RSPD},
                                       Field{"Speed", IndexColumn::Speed}}) {
                    const QString stored = field(rs, f.name);
                    m_matrix.setCell(f.column, row,
                                     stored.isEmpty() ? QString() : conv.storedNumberToCell(stored));
                }
            } else {
                clearStepCells(row);
            }
            m_matrix.setCell(IndexColumn::Dirty, row, markOf(rs));
        }
        return true;
    } catch (const std::exception& e) {
        showError("clsPosition.ReadToDB: ", e);
        return false;
    }
}

bool clsPL2Position::SaveToDB() {
    return saveToDB(false);
}

bool clsPL2Position::saveToDB(bool clearEveryMark) {
    IndexConversions conv = conversions(m_project.Resolution());
    bool ok = true;
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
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
                // The device values come first: a clamp rewrites the cell, and the user field then
                // stores the clamped value too.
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
                const bool marked = m_matrix.cell(IndexColumn::Dirty, row) == QLatin1String("1");
                setField(rs, "Dirty", marked && !clearEveryMark ? QStringLiteral("1") : QStringLiteral("0"));
            } else {
                clearStepCells(row);
                setNullFields(rs);
                if (clearEveryMark)
                    setField(rs, "Dirty", QStringLiteral("0"));
            }
            rs.Update();
        }
    } catch (const std::exception& e) {
        showError("clsPosition.SaveToDB: ", e);
        ok = false;
    }
    if (conv.clamped())
        setInvalidated(true);
    return ok;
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
            QString rdst = m_matrix.cell(IndexColumn::RDST, row);
            QString rspd = m_matrix.cell(IndexColumn::RSPD, row);
            QString speed = m_matrix.cell(IndexColumn::Speed, row);
            rs.Edit();
            setField(rs, "Dirty", QStringLiteral("1"));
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
    if (m_window && fMainForm && fMainForm->PositionOpened())
        m_window->RefreshGrid();
    setIsDirty(true);
    setNeedsSaving(true);
    return true;
}

bool clsPL2Position::ClearData() {
    try {
        Database db = openDatabase();
        Recordset rs = db.OpenRecordset(kTable, QStringLiteral("ID"));
        for (int row = 1; !rs.Eof(); ++row, rs.MoveNext()) {
            if (row <= IndexColumn::Rows)
                clearStepCells(row);
            rs.Edit();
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

bool clsPL2Position::Download(bool) {
    return false;
}

bool clsPL2Position::Upload() {
    return false;
}

void clsPL2Position::CommitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    if (!bState)
        return;
    setNeedsSaving(true);
    setIsDirty(false);
    saveToDB(true);
}
