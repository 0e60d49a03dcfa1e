#include "editor/clsPL2Tuning.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/MiscRecords.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/WholeNumber.h"

#include <limits>
#include <optional>

namespace PC = ParameterColumn;

namespace {

/// A field that must hold a whole number; no value reads as `ifNull`.
qint32 wholeField(const Recordset& rs, const QString& field, std::optional<qint32> ifNull = std::nullopt) {
    const QVariant value = rs.Fields(field);
    if (value.isNull() && ifNull)
        return *ifNull;
    const QString text = value.isNull() ? QString() : value.toString().trimmed();
    if (text.isEmpty() && ifNull)
        return *ifNull;
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    if (!ok)
        throw RuntimeError(value.isNull() ? 94 : 13, QStringLiteral("clsTuning"),
                           QStringLiteral("Type mismatch (field '%1' holds \"%2\")").arg(field, text));
    return number;
}

/// The first record of `pn` (exact, case-sensitive), scanning from the first record.
bool findRecord(Recordset& rs, const QString& pn) {
    return rs.FindFirst(QStringLiteral("pn"), pn);
}

QString fieldString(const Recordset& rs, const QString& field) {
    return rs.Fields(field).toString();
}

/// The first row of `matrix` whose Pn is exactly `pn`; 0 when none.
int rowOf(const BlockMatrix& matrix, const QString& pn) {
    for (int row = 1; row <= matrix.Rows(); ++row)
        if (matrix.value(PC::Pn, row) == pn)
            return row;
    return 0;
}

void showError(const QString& prefix, const QString& description) {
    MsgBox(prefix + description, vb::vbOKOnly);
}

/// The working copy refused a write for want of space (the database engine's own code).
bool diskFull(const RuntimeError& e) {
    return e.number() == Database::DiskFull;
}

const QString kPendingKey = QStringLiteral("pending rigidity");
/// The levels the window offers.
constexpr int kRigidityLevels = 10;

/// Moves to the `tblMisc` record of the rigidity level waiting to be sent.
bool findPendingRecord(Recordset& rs) {
    return MiscRecords::findNamed(rs, kPendingKey);
}

} // namespace

const QStringList& clsPL2Tuning::TuningParameters() {
    static const QStringList pns = {
        QStringLiteral("Pn100"), QStringLiteral("Pn101"), QStringLiteral("Pn102"), QStringLiteral("Pn103"),
        QStringLiteral("Pn107"), QStringLiteral("Pn108"), QStringLiteral("Pn109"), QStringLiteral("Pn10A"),
        QStringLiteral("Pn110"), QStringLiteral("Pn401"), QStringLiteral("Pn408"), QStringLiteral("Pn409")};
    return pns;
}

clsPL2Tuning::clsPL2Tuning(clsPL2Project& project, const WindowFactory& makeWindow)
    : m_project(project),
      m_window(makeWindow ? WindowOwner<TuningWindow>::Maker([this, makeWindow] { return makeWindow(*this); })
                          : nullptr,
               [this](TuningWindow& window) {
                   window.setFormType(QStringLiteral("Tuning"));
                   ToolWindowEvents* events = &window.events();
                   m_window.forward(events, &ToolWindowEvents::ChangeAccepted, this,
                                    &clsPL2Tuning::frm_PropertiesChangeAccepted);
                   m_window.forward(events, &ToolWindowEvents::ChangeCanceled, this,
                                    &clsPL2Tuning::frm_PropertiesChangeCanceled);
                   m_window.forward(events, &ToolWindowEvents::WindowClosed, this,
                                    &clsPL2Tuning::frm_PropertiesClosed);
                   m_window.forward(&window.tuningEvents(), &TuningWindowEvents::RigidityChanged, this,
                                    &clsPL2Tuning::frm_RigidityChanged);
               }) {}

clsPL2Tuning::~clsPL2Tuning() {
    // The window goes first, while the group it reports to still exists.
    m_window.destroy();
}

// ---- properties ----------------------------------------------------------------------------------

void clsPL2Tuning::setNotchFilterDirty(int index, bool value) {
    if (index < 0 || index > 1)
        throw RuntimeError(9, QStringLiteral("clsTuning"), QStringLiteral("Subscript out of range"));
    m_notchFilterDirty[size_t(index)] = value;
}

void clsPL2Tuning::setNotchFilterFrequency(qint32 value) {
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        throw RuntimeError(6, QStringLiteral("clsTuning"), QStringLiteral("Overflow"));
    m_notchFilterFrequency = qint16(value);
}

// ---- the table --------------------------------------------------------------------------------------

void clsPL2Tuning::SetBlockMatrix(int intCol, int intRow, const QVariant& vntData) {
    m_matrix.setCell(intCol, intRow, vntData.isNull() ? QString() : vntData.toString());
}

bool clsPL2Tuning::ReadFromDB() {
    m_matrix.clear();
    m_isNibble.clear();
    m_rowsInArray = 0;
    try {
        Database db = Database::open(QString(), true, false,
                                     QStringLiteral(";DATABASE=") + DatabasePath() + QStringLiteral(";PWD=") +
                                         StartupDatabase::parameterDatabasePassword());
        Recordset rs = db.OpenRecordset(ParametersTable());
        int counter = 1;
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant pn = rs.Fields(QStringLiteral("user_constant"));
            if (pn.isNull() || !TuningParameters().contains(pn.toString()))
                continue;
            m_matrix.resize(PC::Count, counter);
            m_isNibble.append(0);
            m_isNibble[counter - 1] = wholeField(rs, QStringLiteral("nibble_data_id"), 0);
            SetBlockMatrix(PC::Pn, counter, pn);
            SetBlockMatrix(PC::Description, counter, rs.Fields(QStringLiteral("parameter_name")));
            SetBlockMatrix(PC::Min, counter, rs.Fields(QStringLiteral("Min")));
            SetBlockMatrix(PC::Max, counter, rs.Fields(QStringLiteral("Max")));
            SetBlockMatrix(PC::Default, counter, rs.Fields(QStringLiteral("initial_value")));
            SetBlockMatrix(PC::Units, counter, rs.Fields(QStringLiteral("Unit")));
            SetBlockMatrix(PC::ListID, counter, rs.Fields(QStringLiteral("dec_data_id")));
            SetBlockMatrix(PC::Size, counter, rs.Fields(QStringLiteral("Size")));
            m_rowsInArray = qint16(counter);
            ++counter;
        }

        // Rule set k is records 4k+1 to 4k+4, digit d from record 4k+d+1; every set of the table
        // is read, whether or not one of the group's rows uses it.
        Recordset rules = db.OpenRecordset(NibbleTable());
        m_nibbleId.clear();
        m_nibbleAllowed.clear();
        while (!rules.Eof()) {
            m_nibbleId.append(wholeField(rules, QStringLiteral("nibble_data_id")));
            m_nibbleAllowed.append(std::array<qint32, 4>{});
            std::array<qint32, 4>& allowed = m_nibbleAllowed.last();
            allowed[0] = wholeField(rules, QStringLiteral("use_bit"));
            for (int digit = 1; digit < 4; ++digit) {
                rules.MoveNext();
                allowed[size_t(digit)] = wholeField(rules, QStringLiteral("use_bit"));
            }
            if (!rules.Eof())
                rules.MoveNext();
        }
        db.Close();

        Database project = Database::open(SaveDBPath());
        Recordset values = project.OpenRecordset(QStringLiteral("tblParameters"));
        for (int row = 1; row <= m_rowsInArray; ++row) {
            if (!findRecord(values, cell(PC::Pn, row)))
                continue;
            const QString stored = fieldString(values, QStringLiteral("value"));
            m_matrix.setCell(PC::Value, row, stored.isEmpty() ? cell(PC::Default, row) : stored);
        }
        // A level no window offers was not written by the program: it is named and never sent.
        // The program writes the level as a plain number, so leading zeros ("07") are not its own.
        qint16 pending = 0;
        QList<StoredValueFault> faults;
        Recordset misc = project.OpenRecordset(MiscRecords::kTable);
        if (findPendingRecord(misc)) {
            const QString text = fieldString(misc, QStringLiteral("value"));
            const std::optional<qint64> level = WholeNumber::decimal(text, 1, kRigidityLevels);
            if (level && text == QString::number(*level))
                pending = qint16(*level);
            else if (!text.isEmpty())
                faults << StoredValueFault{MiscRecords::kTable, kPendingKey, QStringLiteral("value"), text};
        }
        project.Close();
        setStoredValueFaults(faults);
        TuningItem::setChangedRigidity(pending != 0);
        m_pendingRigidity = pending;
        if (pending != 0)
            setIsDirty(true);
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsTuning.ReadToDB: "), e.description());
        return false;
    }
    return true;
}

QString clsPL2Tuning::GetSelectedComboListIndex(int row) const {
    const QString list = cell(PC::ListItem, row);
    if (list.isEmpty())
        return cell(PC::Value, row);
    const qsizetype position = list.split(QLatin1Char('|')).indexOf(cell(PC::Value, row));
    return QString::number(position < 0 ? 0 : position);
}

bool clsPL2Tuning::SaveToDB(bool blnInStep) {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (int row = 1; row <= m_rowsInArray; ++row) {
            if (!findRecord(rs, cell(PC::Pn, row)))
                continue;
            rs.Edit();
            rs.setField(QStringLiteral("value"), cell(PC::Value, row));
            rs.setField(QStringLiteral("ControllerValue"), GetSelectedComboListIndex(row));
            // Only a download, or values read from the device, clear the mark; a value an upload
            // kept in place of the device's is marked.
            if (cell(PC::Dirty, row) == QLatin1String("1"))
                rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            else if (blnInStep)
                rs.setField(QStringLiteral("Dirty"), QStringLiteral("0"));
            rs.Update();
        }
        db.Close();
    } catch (const RuntimeError& e) {
        // In step, the values are the gains the module derived from a new rigidity level: the
        // user is told what was lost in plain words when the project's disk is full.
        if (blnInStep && diskFull(e))
            MsgBox(QStringLiteral("The disk holding the project is full!") + QLatin1Char('\r') +
                       QStringLiteral("The gain tuning values of the new rigidity setting were not stored in "
                                      "the project."),
                   vb::vbOKOnly | vb::vbExclamation);
        else
            showError(QStringLiteral("clsTuning.SaveToDB: "), e.description());
        return false;
    }
    UpdateEditorBlockMatrix();
    return true;
}

void clsPL2Tuning::UpdateBlockMatrix() {
    EditorItem* editor = m_project.Editor();
    if (!editor)
        return;
    const BlockMatrix theirs = editor->GetBlockMatrix();
    for (int row = 1; row <= m_rowsInArray; ++row)
        if (const int match = rowOf(theirs, cell(PC::Pn, row)))
            m_matrix.setCell(PC::Value, row, theirs.value(PC::Value, match));
}

void clsPL2Tuning::UpdateEditorBlockMatrix() {
    EditorItem* editor = m_project.Editor();
    if (!editor)
        return;
    BlockMatrix theirs = editor->GetBlockMatrix();
    for (int row = 1; row <= m_rowsInArray; ++row)
        if (const int match = rowOf(theirs, cell(PC::Pn, row)))
            theirs.setCell(PC::Value, match, cell(PC::Value, row));
    editor->LetBlockMatrix(theirs);
}

// ---- transfers -----------------------------------------------------------------------------------------

qint16 clsPL2Tuning::GetNumberOfNewRows() {
    Database db = Database::open(SaveDBPath());
    Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
    qint16 count = 0;
    for (int row = 1; row <= m_rowsInArray; ++row)
        if (findRecord(rs, cell(PC::Pn, row)) &&
            fieldString(rs, QStringLiteral("Dirty")) == QLatin1String("1"))
            ++count;
    db.Close();
    return count;
}

ResultCode clsPL2Tuning::PerformRigidityChange(bool& sent) {
    sent = false;
    if (!ChangedRigidity()) {
        setChangedRigidity(false);
        return Result::Success;
    }
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    const ResultCode rc = pelta2 ? pelta2->SetRigidity(GetRigidity()) : Result::PortNotOpened;
    // An accepted level stays pending until the gains the device derived from it are the
    // project's (CommitRigidityGains) or the user keeps the project's own: until then a download
    // of the project's gains would undo it, so the download sends the level again after them.
    sent = rc == Result::Success;
    return rc;
}

bool clsPL2Tuning::Download(bool blnOverRide) {
    try {
        const qint16 intDirty = GetNumberOfNewRows();
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (blnOverRide)
            for (int row = 1; row <= m_rowsInArray; ++row)
                m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
        clsPL2Pelta2* pelta2 = m_project.session().Pelta2();

        bool rigiditySent = false;
        RowTransfer transfer(*this, RowTransfer::Download, intDirty);
        transfer.setRowName([this](int row) { return cell(PC::Pn, row); });
        RowTransfer::Sent sending;
        QString shownWhenSent;
        MarkBatch marks(SaveDBPath(), QStringLiteral("tblParameters"), {QStringLiteral("ControllerValue")});
        transfer.setMarks(
            marks, [&](int) { return sending; },
            [&](int row) {
                // A value typed into the window while the download yielded is not what was sent:
                // its row keeps its mark, so that accepting it stores it for the next download.
                if (cell(PC::Value, row) == shownWhenSent)
                    m_matrix.setCell(PC::Dirty, row, QStringLiteral("0"));
            });
        transfer.setBeforeComplete([&] {
            rs.Close();
            db.Close();
            // The level goes after the rows (the device derives some of them from it) and before
            // the download is called complete, so a refused level stops Download New here.
            const ResultCode rc = PerformRigidityChange(rigiditySent);
            if (rc == Result::Success)
                return RowTransfer::Finish::Complete;
            qCWarning(lcTransfer) << "Rigidity level" << GetRigidity() << "refused, result" << rc;
            raiseStatus(RowTransfer::statusText(RowTransfer::Download, RowTransfer::Ending::Failed));
            return RowTransfer::Finish::FailWithoutStatus;
        });
        const bool sent = transfer.run(
            m_rowsInArray,
            [&](int row) {
                // A row saved before the project was reopened has lost its cell mark but keeps its
                // record's; either sends it. A row without a stored value is never sent empty.
                if (!findRecord(rs, cell(PC::Pn, row)))
                    return RowTransfer::Row::skip();
                const bool marked = cell(PC::Dirty, row) == QLatin1String("1") ||
                                    fieldString(rs, QStringLiteral("Dirty")) == QLatin1String("1");
                if (!marked || fieldString(rs, QStringLiteral("value")).isEmpty() ||
                    fieldString(rs, QStringLiteral("ControllerValue")).isEmpty())
                    return RowTransfer::Row::skip();
                return RowTransfer::Row::send();
            },
            [&](int row) {
                const QString pn = cell(PC::Pn, row);
                // The progress handler ran since the plan found the record: find it again.
                if (!findRecord(rs, pn))
                    throw RuntimeError(3021, QStringLiteral("clsTuning"),
                                       QStringLiteral("No current record for %1.").arg(pn));
                const QString strParmVal = fieldString(rs, QStringLiteral("ControllerValue"));
                StoredValue::refuseToSend(
                    m_project.StoredParameterFault(pn, fieldString(rs, QStringLiteral("value")), strParmVal));
                sending = {rs.recordId(), {strParmVal}};
                shownWhenSent = fieldString(rs, QStringLiteral("value"));
                // The value outlives a crash before the next Save: the next open takes it again.
                return m_project.SendNotedValue(pn, strParmVal, [&] {
                    return pelta2 ? pelta2->SetParameter(pn.right(3), strParmVal) : Result::PortNotOpened;
                });
            });
        rs.Close();
        db.Close();
        // Last, after the database is closed: the main window may upload this group from here.
        if (sent && rigiditySent)
            emit RigidityChanged();
        return sent;
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsTuning.Download: "), e.description());
    }
    return false;
}

bool clsPL2Tuning::Upload() {
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    setOutOfRangeValues({});
    QList<UntakenValue> outOfRangeRead;
    RowTransfer transfer(*this, RowTransfer::Upload, m_rowsInArray);
    transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
    // A stopped or failed upload leaves the table as it was, not half the device's values.
    transfer.setRestoreOnFailure(&m_matrix);
    transfer.setBeforeComplete([this, &outOfRangeRead] {
        setOutOfRangeValues(outOfRangeRead);
        if (m_window)
            m_window->PostUpload();
        UpdateEditorBlockMatrix();
        return RowTransfer::Finish::Complete;
    });
    return transfer.run(
        m_rowsInArray, [](int) { return RowTransfer::Row::sendUncounted(); },
        [&](int row) {
            const QString pn = cell(PC::Pn, row);
            QString reply;
            const ResultCode rc = pelta2 ? pelta2->GetParameter(pn.right(3), reply) : Result::PortNotOpened;
            if (rc != Result::Success)
                return rc;
            QString value;
            if (m_isNibble.value(row - 1) != 0) {
                // Checked as the editor checks a value read: anything but four hexadecimal digits
                // is named and the project keeps its own.
                value = reply.trimmed();
            } else {
                const std::optional<qint32> number = WholeNumber::decimal32(reply);
                if (!number) {
                    qCWarning(lcTransfer)
                        << "Upload:" << pn << "replied" << reply << "where a number belongs";
                    return Result::ValueNotFound;
                }
                value = QString::number(*number);
            }
            // The rows have no choice list: the device value is the shown one.
            if (std::optional<UntakenValue> refused = m_project.OutOfRange(pn, value, value)) {
                // The project's value stays, to be sent: the module holds another.
                refused->kept = cell(PC::Value, row);
                outOfRangeRead << *refused;
                m_matrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                return rc;
            }
            m_matrix.setCell(PC::Value, row, value);
            m_matrix.setCell(PC::Dirty, row, QStringLiteral("0"));
            return rc;
        });
}

bool clsPL2Tuning::CommitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    return !bState || commitUploaded([this] { return SaveToDB(); });
}

void clsPL2Tuning::CommitRigidityGains() {
    if (m_window)
        m_window->PostUploadCommitted();
    // Stored as in step: the module already holds these gains. A failed write leaves every window
    // showing what the project holds, as a failed commit of an upload does, and the level pending.
    // A value the upload kept in place of the module's stays marked, to be sent.
    if (!commitUploaded([this] { return SaveToDB(true); }))
        return;
    const bool kept = TuningItem::IsDirty();
    setChangedRigidity(false);
    setIsDirty(kept);
}

bool clsPL2Tuning::CommitDeviceValue(const QString& strPn, const QString& strValue, bool inStep) {
    const int row = rowOf(m_matrix, strPn);
    if (row == 0)
        return false;
    const QString held = cell(PC::Value, row);
    const QString heldMark = cell(PC::Dirty, row);
    const QString mark = inStep ? QStringLiteral("0") : QStringLiteral("1");
    m_matrix.setCell(PC::Value, row, strValue);
    m_matrix.setCell(PC::Dirty, row, mark);
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        if (!findRecord(rs, strPn))
            throw RuntimeError(3021, QStringLiteral("clsTuning"),
                               QStringLiteral("No current record for %1.").arg(strPn));
        // In step: the module holds the value already.
        rs.Edit();
        rs.setField(QStringLiteral("value"), strValue);
        rs.setField(QStringLiteral("ControllerValue"), GetSelectedComboListIndex(row));
        rs.setField(QStringLiteral("Dirty"), mark);
        rs.Update();
        db.Close();
    } catch (const RuntimeError& e) {
        m_matrix.setCell(PC::Value, row, held);
        m_matrix.setCell(PC::Dirty, row, heldMark);
        showError(QStringLiteral("clsTuning.SaveToDB: "), e.description());
        return false;
    }
    // Only this row goes to the editor: the others may hold edits the tuning window has not
    // handed over.
    if (EditorItem* editor = m_project.Editor()) {
        BlockMatrix theirs = editor->GetBlockMatrix();
        if (const int match = rowOf(theirs, strPn)) {
            theirs.setCell(PC::Value, match, strValue);
            theirs.setCell(PC::Dirty, match, mark);
            editor->LetBlockMatrix(theirs);
        }
    }
    setNeedsSaving(true);
    if (!inStep)
        setIsDirty(true);
    return true;
}

bool clsPL2Tuning::SendPendingRigidity() {
    bool sent = false;
    const ResultCode rc = PerformRigidityChange(sent);
    if (rc != Result::Success) {
        qCWarning(lcTransfer) << "Rigidity level" << GetRigidity() << "refused, result" << rc;
        raiseStatus(RowTransfer::statusText(RowTransfer::Download, RowTransfer::Ending::Failed));
        return false;
    }
    if (sent)
        emit RigidityChanged();
    return true;
}

void clsPL2Tuning::DiscardUploadedData() {
    setOutOfRangeValues({});
    ReadFromDB();
    if (m_window)
        m_window->PostUpload();
    UpdateEditorBlockMatrix();
    if (m_window)
        m_window->PostUploadCommitted();
}

// ---- rigidity and window ---------------------------------------------------------------------------------

qint16 clsPL2Tuning::GetRigidity() const {
    if (const qint16 pending = PendingRigidity())
        return pending;
    return m_window ? m_window->Rigidity() : 0;
}

qint16 clsPL2Tuning::PendingRigidity() const {
    return ChangedRigidity() ? m_pendingRigidity : 0;
}

void clsPL2Tuning::setChangedRigidity(bool value) {
    if (!value) {
        setPendingRigidity(0);
        // Nor is the window's choice to go, or its OK would make it pending again.
        if (TuningWindow* window = m_window.made())
            window->setChangedRigidity(false);
        return;
    }
    const qint16 level = m_pendingRigidity != 0 ? m_pendingRigidity : (m_window ? m_window->Rigidity() : 0);
    if (level != 0)
        setPendingRigidity(level);
    else
        TuningItem::setChangedRigidity(true); // whatever the window holds then goes; nothing to keep
}

void clsPL2Tuning::setPendingRigidity(qint16 level) {
    const bool changed = level != PendingRigidity() || ChangedRigidity() != (level != 0);
    TuningItem::setChangedRigidity(level != 0);
    m_pendingRigidity = level;
    if (!changed)
        return;
    // A chosen level is a change to download; a dropped or sent one leaves the project file
    // holding a level that is no longer to go.
    if (level != 0)
        setIsDirty(true);
    setNeedsSaving(true);
    StorePendingRigidity();
}

void clsPL2Tuning::StorePendingRigidity() {
    try {
        Database db = Database::open(SaveDBPath());
        Recordset rs = db.OpenRecordset(MiscRecords::kTable);
        const bool found = findPendingRecord(rs);
        // A file made before levels were kept has no record; it gets one only when it needs it.
        if (!found && m_pendingRigidity == 0) {
            db.Close();
            return;
        }
        if (found) {
            rs.Edit();
        } else {
            rs.AddNew();
            rs.setField(QStringLiteral("PropertyName"), kPendingKey);
        }
        // No level is the empty text, not a missing value.
        rs.setField(QStringLiteral("value"),
                    m_pendingRigidity != 0 ? QString::number(m_pendingRigidity) : QStringLiteral(""));
        rs.Update();
        db.Close();
    } catch (const RuntimeError& e) {
        showError(QStringLiteral("clsTuning.SaveToDB: "), e.description());
    }
}

void clsPL2Tuning::takeWindowsRigidity() {
    setPendingRigidity(m_window->ChangedRigidity() ? m_window->Rigidity() : 0);
}

bool clsPL2Tuning::Show_() {
    return m_window.show([](TuningWindow& window) { return window.ShowModal(); });
}

void clsPL2Tuning::Unload_() {
    m_window.unload();
}

void clsPL2Tuning::BringToFront() {
    m_window.bringToFront();
}

void clsPL2Tuning::frm_PropertiesChangeAccepted() {
    ErrorReporter::guarded(QStringLiteral("clsPL2Tuning.frm_PropertiesChangeAccepted"), [this] {
        if (!m_window)
            return;
        takeWindowsRigidity();
        takeWindowChanges([this] { return SaveToDB(); });
    });
}

void clsPL2Tuning::frm_PropertiesChangeCanceled() {
    ErrorReporter::guarded(QStringLiteral("clsPL2Tuning.frm_PropertiesChangeCanceled"),
                           [this] { ReadFromDB(); });
}

void clsPL2Tuning::frm_PropertiesClosed() {
    raiseClosed();
}

void clsPL2Tuning::frm_RigidityChanged() {
    if (m_window)
        takeWindowsRigidity();
}
