#include "groups/PropertyGroup.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "groups/frmProperties.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/clsPL2ComboList.h"
#include "project/clsPL2Project.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/UnitConversion.h"
#include "shared/WholeNumber.h"

#include <QHash>
#include <QSet>

namespace PC = ParameterColumn;

namespace {

const QString ProjectTableName = QStringLiteral("tblParameters");

/// Moves to the first record whose `pn` is exactly `pn`; false (no current record) when none is.
bool findRecord(Recordset& rs, const QString& pn) {
    return rs.FindFirst(QStringLiteral("pn"), pn);
}

/// A field as text; a field holding no value gives the empty text.
QString fieldText(const Recordset& rs, const QString& field) {
    const QVariant v = rs.Fields(field);
    return v.isNull() ? QString() : v.toString();
}

/// A text for a text field: stored as the empty text, never as no value.
QVariant storedText(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

/// The items of a "|"-joined choice list; a trailing "|" ends the list without an empty item.
QStringList splitItems(const QString& list) {
    if (list.isEmpty())
        return {};
    QStringList items = list.split(QLatin1Char('|'));
    if (list.endsWith(QLatin1Char('|')))
        items.removeLast();
    return items;
}

/// A whole number as a cell of the definitions holds it (blanks around it allowed).
bool wholeNumber(const QString& text, qint32& value) {
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

PropertyGroupFrame::PropertyGroupFrame(ParameterGroup& item, clsPL2Project& project, Identity identity,
                                       const WindowFactory& makeWindow)
    : m_item(item), m_project(project), m_identity(std::move(identity)),
      m_window(
          [&item, &project, makeWindow]() -> std::unique_ptr<PropertiesWindow> {
              return makeWindow ? makeWindow(item) : std::make_unique<frmProperties>(item, project);
          },
          [this](PropertiesWindow& window) {
              window.setFormType(m_identity.word);
              ToolWindowEvents* events = &window.events();
              m_window.forward(events, &ToolWindowEvents::ChangeAccepted, &m_item,
                               [this] { frm_PropertiesChangeAccepted(); });
              m_window.forward(events, &ToolWindowEvents::ChangeCanceled, &m_item,
                               [this] { frm_PropertiesChangeCanceled(); });
              m_window.forward(events, &ToolWindowEvents::WindowClosed, &m_item,
                               [this] { frm_PropertiesClosed(); });
          }) {}

PropertyGroupFrame::~PropertyGroupFrame() {
    // The window goes first, while the group it reports to still exists.
    m_window.destroy();
}

QString PropertyGroupFrame::errorPrefix(const char* procedure) const {
    return QStringLiteral("cls") + m_identity.word + QLatin1Char('.') + QLatin1String(procedure) +
           QStringLiteral(": ");
}

bool PropertyGroupFrame::convertStoredValues(ResolutionDependent& group,
                                             const std::function<std::optional<UnitKind>(int row)>& unitOf) {
    bool changed = false;
    try {
        const UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(m_project);
        Database db = Database::open(m_item.SaveDBPath());
        Recordset rs = db.OpenRecordset(ProjectTableName);
        for (int row = 1; row <= iRowsInArray; ++row) {
            const std::optional<UnitKind> kind = unitOf(row);
            if (!kind || !findRecord(rs, cell(PC::Pn, row)))
                continue;
            // The project's value, not an edit the open window has not applied: that one is worked
            // out when it is applied, and Cancel must still find the value it replaced.
            const QString raw = fieldText(rs, QStringLiteral("value"));
            if (raw.isEmpty())
                continue;
            const UnitConversion::Recount value = UnitConversion::recount(raw, *kind, scale);
            if (value.clamped())
                group.setInvalidated(true);
            // A value that is no number has the device value 0 here, as when the group saves it.
            const QString counts = value.ok() ? value.counts : QStringLiteral("0");
            if (counts == fieldText(rs, QStringLiteral("ControllerValue")) && value.value == value.shown)
                continue;
            arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
            if (cell(PC::Value, row) == value.shown)
                arBlockMatrix.setCell(PC::Value, row, value.value);
            rs.Edit();
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            rs.setField(QStringLiteral("ControllerValue"), storedText(counts));
            rs.setField(QStringLiteral("value"), storedText(value.value));
            rs.Update();
            changed = true;
        }
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(errorPrefix("ConvertStoredValues") + e.description(), vb::vbOKOnly);
        return false;
    }
    if (!changed)
        return true;
    m_item.setIsDirty(true);
    m_item.setNeedsSaving(true);
    if (Window() && m_project.session().Opened(m_item.kind()))
        Window()->RefreshGrid();
    return true;
}

void PropertyGroupFrame::SetBlockMatrix(int intCol, int intRow, const QVariant& vntData) {
    arBlockMatrix.setCell(intCol, intRow, vntData.isNull() ? QString() : vntData.toString());
}

// ---- reading -----------------------------------------------------------------------------------

bool PropertyGroupFrame::readFromDB() {
    try {
        Database db =
            Database::open(QString(), true, false,
                           QStringLiteral(";DATABASE=") + m_item.DatabasePath() + QStringLiteral(";PWD=") +
                               StartupDatabase::parameterDatabasePassword());
        Recordset rs = db.OpenRecordset(m_item.ParametersTable());
        arBlockMatrix.clear();
        iRowsInArray = 0;
        m_fromDefault.clear();
        // Rows follow the definition table's own order, not the order of the parameter list. The
        // table defines every parameter of the amplifier; the group's few are looked up by key.
        const QSet<QString> wanted(m_identity.parameters.cbegin(), m_identity.parameters.cend());
        for (; !rs.Eof(); rs.MoveNext()) {
            const QVariant id = rs.Fields(QStringLiteral("user_constant"));
            if (id.isNull() || !wanted.contains(id.toString()))
                continue;
            const int r = iRowsInArray + 1;
            arBlockMatrix.resize(PC::Count, r);
            iRowsInArray = qint16(r);
            m_fromDefault.append(false);
            SetBlockMatrix(PC::Pn, r, id);
            SetBlockMatrix(PC::Description, r, rs.Fields(QStringLiteral("parameter_name")));
            SetBlockMatrix(PC::Min, r, rs.Fields(QStringLiteral("Min")));
            SetBlockMatrix(PC::Max, r, rs.Fields(QStringLiteral("Max")));
            SetBlockMatrix(PC::Default, r, rs.Fields(QStringLiteral("initial_value")));
            SetBlockMatrix(PC::Units, r, rs.Fields(QStringLiteral("Unit")));
            SetBlockMatrix(PC::ListID, r, rs.Fields(QStringLiteral("dec_data_id")));
            definitionRead(r);
        }
        db.Close();

        Database project = Database::open(m_item.SaveDBPath());
        Recordset values = project.OpenRecordset(ProjectTableName);
        for (int row = 1; row <= iRowsInArray; ++row) {
            if (!findRecord(values, cell(PC::Pn, row)))
                continue;
            const QString stored = fieldText(values, QStringLiteral("value"));
            if (!stored.isEmpty()) {
                arBlockMatrix.setCell(PC::Value, row, storedToShown(row, stored));
            } else {
                arBlockMatrix.setCell(PC::Value, row, shownDefault(row));
                m_fromDefault[row - 1] = true;
            }
        }
        project.Close();
        rowsRead();
        return true;
    } catch (const RuntimeError& e) {
        MsgBox(errorPrefix("ReadToDB") + e.description(), vb::vbOKOnly);
    }
    return false;
}

void PropertyGroupFrame::setComboLists(const QStringList& colComboList) {
    for (int row = 1; row <= iRowsInArray; ++row) {
        qint32 listId = 0;
        if (!wholeNumber(cell(PC::ListID, row), listId) || listId == 0)
            continue;
        if (listId < 1 || listId > colComboList.size()) {
            qCWarning(lcDatabase) << "parameter" << cell(PC::Pn, row) << "names choice list" << listId << "of"
                                  << colComboList.size();
            continue;
        }
        arBlockMatrix.setCell(PC::ListItem, row, colComboList.at(listId - 1));
        // A row the project holds no value for shows its default's item, so that saving it does
        // not change what the device holds.
        const bool withoutRecord = cell(PC::Value, row).isEmpty() && fillsRowsWithoutRecord();
        qint32 defaultValue = 0;
        if ((m_fromDefault.value(row - 1) || withoutRecord) &&
            wholeNumber(cell(PC::Default, row), defaultValue)) {
            arBlockMatrix.setCell(PC::Value, row, GetSelectedComboListItem(qint16(row), defaultValue));
            m_fromDefault[row - 1] = false;
        }
    }
}

// ---- values ------------------------------------------------------------------------------------

QString PropertyGroupFrame::GetSelectedComboListIndex(qint16 iIndex) {
    const QString list = cell(PC::ListItem, iIndex);
    if (list.isEmpty())
        return numericDeviceValue(iIndex);
    const qsizetype position = splitItems(list).indexOf(cell(PC::Value, iIndex));
    return QString::number(position < 0 ? 0 : position);
}

QString PropertyGroupFrame::GetSelectedComboListItem(qint16 iIndex, qint32 lSelected) {
    const QString list = cell(PC::ListItem, iIndex);
    if (list.isEmpty())
        return numericShownValue(iIndex, lSelected);
    const QStringList items = splitItems(list);
    if (lSelected < 0 || items.isEmpty())
        return QString();
    return lSelected < items.size() ? items.at(lSelected) : items.last();
}

// ---- saving ------------------------------------------------------------------------------------

bool PropertyGroupFrame::SaveToDB() {
    return saveRows(nullptr);
}

bool PropertyGroupFrame::saveRows(QStringList* changedValues) {
    try {
        Database db = Database::open(m_item.SaveDBPath());
        Recordset rs = db.OpenRecordset(ProjectTableName);
        // One commit for the whole group instead of one a record.
        db.inTransaction([&] {
            for (int row = 1; row <= iRowsInArray; ++row) {
                const QString pn = cell(PC::Pn, row);
                const bool found = findRecord(rs, pn);
                if (!found && !addsMissingRecords())
                    continue;
                // The device value first: a value limited to the device range rewrites the Value
                // cell, and the stored value is then the one the device gets.
                const QString device = GetSelectedComboListIndex(qint16(row));
                if (changedValues &&
                    (!found || fieldText(rs, QStringLiteral("value")) != cell(PC::Value, row)))
                    changedValues->append(pn);
                if (found) {
                    rs.Edit();
                    rs.setField(QStringLiteral("value"), storedText(cell(PC::Value, row)));
                    rs.setField(QStringLiteral("ControllerValue"), storedText(device));
                    if (cell(PC::Dirty, row) == QLatin1String("1"))
                        rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
                } else {
                    rs.AddNew();
                    rs.setField(QStringLiteral("pn"), storedText(pn));
                    rs.setField(QStringLiteral("value"), storedText(cell(PC::Value, row)));
                    rs.setField(QStringLiteral("ControllerValue"), storedText(device));
                    rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
                }
                rs.Update();
            }
        });
        db.Close();
    } catch (const RuntimeError& e) {
        MsgBox(errorPrefix("SaveToDB") + e.description(), vb::vbOKOnly);
        return false;
    }
    rowsSaved();
    UpdateEditorBlockMatrix();
    return true;
}

qint16 PropertyGroupFrame::numberOfNewRows() {
    Database db = Database::open(m_item.SaveDBPath());
    Recordset rs = db.OpenRecordset(ProjectTableName);
    qint16 count = 0;
    for (int row = 1; row <= iRowsInArray; ++row)
        if (findRecord(rs, cell(PC::Pn, row)) && fieldText(rs, QStringLiteral("Dirty")) == QLatin1String("1"))
            ++count;
    db.Close();
    return count;
}

// ---- transfers ---------------------------------------------------------------------------------

bool PropertyGroupFrame::download() {
    try {
        beforeTransfer();
        m_heldBackRows.clear();
        // The records are read once, before the first row is sent; a value applied meanwhile is
        // saved on a connection of its own and keeps its mark (see the marks below).
        Database db = Database::open(m_item.SaveDBPath());
        Recordset rs = db.OpenRecordset(ProjectTableName);
        // The total counts the marked records; the running count only the rows sent, so the last
        // progress event need not reach the total.
        qint16 intDirty = 0;
        for (int row = 1; row <= iRowsInArray; ++row)
            if (findRecord(rs, cell(PC::Pn, row)) &&
                fieldText(rs, QStringLiteral("Dirty")) == QLatin1String("1"))
                ++intDirty;
        clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
        RowTransfer::Sent sending;

        RowTransfer transfer(m_item, RowTransfer::Download, intDirty);
        transfer.setRowName([this](int row) { return cell(PC::Pn, row); });
        MarkBatch marks(m_item.SaveDBPath(), ProjectTableName,
                        {QStringLiteral("value"), QStringLiteral("ControllerValue")});
        transfer.setMarks(
            marks, [&](int) { return sending; },
            [&](int row) {
                // The cells still show the value that went out (an edit since keeps its mark).
                if (cell(PC::Value, row) == sending.values.at(0))
                    arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("0"));
            });
        const bool complete = transfer.run(
            iRowsInArray,
            [&](int row) {
                if (cell(PC::Dirty, row) != QLatin1String("1"))
                    return RowTransfer::Row::skip();
                // What goes is what the project holds and has marked: a row changed in the window
                // and not applied, whose record is not marked, is not the project's yet. A marked
                // row without a record, or whose record holds no value, is not sent and stays
                // marked.
                if (!findRecord(rs, cell(PC::Pn, row)) ||
                    fieldText(rs, QStringLiteral("Dirty")) != QLatin1String("1"))
                    return RowTransfer::Row::skip();
                if (heldBack(row)) {
                    m_heldBackRows << cell(PC::Pn, row);
                    return RowTransfer::Row::countOnly();
                }
                if (sentApart(row))
                    return RowTransfer::Row::skip();
                if (fieldText(rs, QStringLiteral("value")).isEmpty())
                    return RowTransfer::Row::skip();
                sending = {rs.recordId(),
                           {fieldText(rs, QStringLiteral("value")),
                            fieldText(rs, QStringLiteral("ControllerValue"))}};
                if (sendsWholeNumbers() && !WholeNumber::decimal32(sending.values.at(1)))
                    throw RuntimeError(13, QStringLiteral("cls") + m_identity.word,
                                       QStringLiteral("Type mismatch (%1 holds the device value \"%2\")")
                                           .arg(cell(PC::Pn, row), sending.values.at(1)));
                return RowTransfer::Row::send();
            },
            [&](int row) {
                const QString controllerValue = sending.values.at(1);
                StoredValue::refuseToSend(
                    m_project.StoredParameterFault(cell(PC::Pn, row), sending.values.at(0), controllerValue));
                // The value outlives a crash before the next Save: the next open takes it again.
                return m_project.SendNotedValue(cell(PC::Pn, row), controllerValue, [&] {
                    beforeWrite(row, controllerValue);
                    return pelta2 ? pelta2->SetParameter(cell(PC::Pn, row).right(3), controllerValue)
                                  : Result::PortNotOpened;
                });
            });
        return complete;
    } catch (const StoredValue::Refused&) {
        // The caller composes the stop box: it knows what went before this data set.
        throw;
    } catch (const RuntimeError& e) {
        MsgBox(errorPrefix("Download") + e.description(), vb::vbOKOnly);
    }
    return false;
}

bool PropertyGroupFrame::upload() {
    beforeTransfer();
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    m_item.setOutOfRangeValues({});
    QList<UntakenValue> outOfRangeRead;
    RowTransfer transfer(m_item, RowTransfer::Upload, iRowsInArray);
    transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
    // A failed or stopped upload leaves the rows as they were before it began.
    transfer.setRestoreOnFailure(&arBlockMatrix);
    transfer.setBeforeComplete([this, &outOfRangeRead] {
        m_item.setOutOfRangeValues(outOfRangeRead);
        afterUpload();
        return RowTransfer::Finish::Complete;
    });
    return transfer.run(
        iRowsInArray,
        [this](int row) {
            return heldBack(row) ? RowTransfer::Row::skip().yielding() : RowTransfer::Row::sendUncounted();
        },
        [&](int row) {
            const QString pn = cell(PC::Pn, row);
            QString reply;
            const ResultCode rc = pelta2 ? pelta2->GetParameter(pn.right(3), reply) : Result::PortNotOpened;
            if (rc != Result::Success)
                return rc;
            const std::optional<qint32> whole = WholeNumber::decimal32(reply);
            const qint32 value = whole.value_or(0);
            if (!whole) {
                // A reply that is no whole number is a failed read, never a value.
                qCWarning(lcTransfer)
                    << "cls" + m_identity.word << pn << "reply is not a whole number:" << reply;
                return Result::ValueNotFound;
            }
            const QString shown = GetSelectedComboListItem(qint16(row), value);
            // The device value of a list row is its position, of any other row the number read
            // (counts for the rows in user units).
            if (std::optional<UntakenValue> refused =
                    m_project.OutOfRange(pn, shown, QString::number(value))) {
                // The project's value stays, to be sent: the module holds another.
                refused->kept = cell(PC::Value, row);
                outOfRangeRead << *refused;
                arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("1"));
                return Result::Success;
            }
            arBlockMatrix.setCell(PC::Value, row, shown);
            arBlockMatrix.setCell(PC::Dirty, row, QStringLiteral("0"));
            return Result::Success;
        });
}

void PropertyGroupFrame::afterUpload() {
    PostUpload();
    UpdateEditorBlockMatrix();
}

void PropertyGroupFrame::discardUploadedData() {
    m_item.setOutOfRangeValues({});
    rereadFromProject();
    // The project's values go where the upload put the device's: the window, the parameter
    // editor and, for the shared rows, the sibling group.
    afterUpload();
    if (m_window)
        m_window->PostUploadCommitted();
}

void PropertyGroupFrame::rereadFromProject() {
    readFromDB();
    QStringList lists;
    if (m_project.session().ComboList())
        lists = m_project.session().ComboList()->ComboList();
    setComboLists(lists);
}

bool PropertyGroupFrame::commitUploadedData(bool bState) {
    if (m_window)
        m_window->PostUploadCommitted();
    return !bState || m_item.commitUploaded([this] { return SaveToDB(); });
}

// ---- the parameter editor's table -----------------------------------------------------------------

namespace {
/// Row of the first occurrence of each Pn in a ParameterColumn table.
QHash<QString, int> firstRows(const BlockMatrix& table) {
    QHash<QString, int> rows;
    for (int r = table.Rows(); r >= 1; --r)
        rows.insert(table.value(PC::Pn, r), r);
    return rows;
}
} // namespace

void PropertyGroupFrame::updateBlockMatrix() {
    EditorItem* editor = m_project.Editor();
    if (!editor)
        return;
    const BlockMatrix table = editor->GetBlockMatrix();
    const QHash<QString, int> rows = firstRows(table);
    for (int row = 1; row <= iRowsInArray; ++row) {
        const auto it = rows.constFind(cell(PC::Pn, row));
        if (it != rows.cend())
            arBlockMatrix.setCell(PC::Value, row, table.value(PC::Value, it.value()));
    }
}

bool PropertyGroupFrame::copyValuesInto(BlockMatrix& table, const QStringList* only) const {
    const QHash<QString, int> rows = firstRows(table);
    bool changed = false;
    for (int row = 1; row <= iRowsInArray; ++row) {
        const QString pn = cell(PC::Pn, row);
        if (only && !only->contains(pn))
            continue;
        const auto it = rows.constFind(pn);
        if (it == rows.cend() || !table.contains(PC::Value, it.value()))
            continue;
        changed = changed || table.value(PC::Value, it.value()) != cell(PC::Value, row);
        table.setCell(PC::Value, it.value(), cell(PC::Value, row));
    }
    return changed;
}

void PropertyGroupFrame::UpdateEditorBlockMatrix() {
    EditorItem* editor = m_project.Editor();
    if (!editor)
        return;
    BlockMatrix table = editor->GetBlockMatrix();
    copyValuesInto(table);
    editor->LetBlockMatrix(table);
}

BlockMatrix PropertyGroupFrame::withOwnValues(BlockMatrix table) const {
    copyValuesInto(table);
    return table;
}

void PropertyGroupFrame::LetBlockMatrix(const BlockMatrix& matrix) {
    arBlockMatrix = matrix;
    iRowsInArray = qint16(arBlockMatrix.Rows());
    m_fromDefault.resize(iRowsInArray);
}

// ---- the window ------------------------------------------------------------------------------------

void PropertyGroupFrame::PostUpload() {
    if (m_window)
        m_window->PostUpload();
}

bool PropertyGroupFrame::show() {
    if (!m_window)
        return false;
    try {
        if (!m_window->isLoaded() && !m_window->Load())
            return false;
        m_window->setCaption(m_identity.caption);
        beforeShow();
        m_window->Show();
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcApp) << "cls" + m_identity.word << "window could not be shown:" << e.what();
    }
    return false;
}

void PropertyGroupFrame::unload() {
    m_window.unload();
}

void PropertyGroupFrame::bringToFront() {
    m_window.bringToFront();
}

void PropertyGroupFrame::frm_PropertiesChangeAccepted() {
    ErrorReporter::guarded(
        QStringLiteral("cls") + m_identity.word + QStringLiteral(".frm_PropertiesChangeAccepted"), [this] {
            QStringList changed;
            if (!m_item.takeWindowChanges([this, &changed] { return saveRows(&changed); }))
                return;
            if (!changed.isEmpty())
                valuesApplied(changed);
            emitApplied();
        });
}

void PropertyGroupFrame::frm_PropertiesChangeCanceled() {
    ErrorReporter::guarded(QStringLiteral("cls") + m_identity.word +
                               QStringLiteral(".frm_PropertiesChangeCanceled"),
                           [this] { rereadFromProject(); });
}

void PropertyGroupFrame::frm_PropertiesClosed() {
    // The group's download flag follows what the project holds: a window closes only once its
    // changes are handed over or dropped.
    emitClosed();
}
