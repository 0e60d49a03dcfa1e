/*
 * Reads and changes the download marks of table records in the project's working copy. After a
 * download, AcceptedRows clears marks in the order begin, add for each accepted row, then
 * clearMarks once the module has stored the table. After a reset, markSendableRecords sets marks
 * and returns a ResetMarks, whose applyTo carries the result, a refused write included, to the
 * project item.
 */
#include "shared/TableRecords.h"

#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "shared/ProjectItem.h"
#include "shared/ToolWindow.h"

#include <algorithm>

namespace TableRecords {

QString field(const Recordset& rs, const char* name) {
    const QVariant v = rs.Fields(QLatin1String(name));
    return v.isNull() ? QString() : v.toString();
}

void setField(Recordset& rs, const char* name, const QVariant& value) {
    rs.setField(QLatin1String(name), value);
}

// Blanks around the "1" are ignored, and a field without a value counts as not marked.
bool isMarked(const Recordset& rs) {
    return field(rs, "Dirty").trimmed() == QLatin1String("1");
}

void showError(const char* prefix, const std::exception& e) {
    const auto* runtime = dynamic_cast<const RuntimeError*>(&e);
    const QString description = runtime ? runtime->description() : QString::fromLocal8Bit(e.what());
    MsgBox(QLatin1String(prefix) + description, vb::vbOKOnly);
}

void AcceptedRows::begin(const QString& path, const QString& table, const QStringList& guardFields) {
    m_path = path;
    m_table = table;
    m_guardFields = guardFields;
    m_rows.clear();
}

void AcceptedRows::add(qint64 recordId, const QStringList& sent, std::function<void()> inStep) {
    m_rows.push_back({recordId, sent, std::move(inStep)});
}

void AcceptedRows::clearMarks() {
    if (m_rows.empty())
        return;
    // Taken first: a row whose mark cannot be cleared now stays marked and goes again.
    const std::vector<Row> rows = std::move(m_rows);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly for isEmpty and
    // the next add.
    m_rows.clear();
    MarkBatch marks(m_path, m_table, m_guardFields, static_cast<int>(rows.size()));
    std::vector<const Row*> cleared;
    // A row whose clear returns false stays out of the list, so its shown mark remains too.
    for (const Row& row : rows)
        if (marks.clear(row.recordId, row.sent))
            cleared.push_back(&row);
    // If this throws, the loop below is not reached and no shown mark changes.
    marks.commit();
    // The shown marks follow the file, never go ahead of it.
    for (const Row* row : cleared)
        if (row->inStep)
            row->inStep();
}

void ResetMarks::applyTo(ProjectItem& item) const {
    if (!sendable.isEmpty())
        item.setIsDirty(true);
    if (changed)
        item.setNeedsSaving(true);
    // Also takes back an earlier debt when the write went through. The flags are set before the
    // rethrow, so the item keeps them when the caller gets the error.
    item.setResetMarksOwed(refused != nullptr);
    if (refused)
        std::rethrow_exception(refused);
}

ResetMarks markSendableRecords(const QString& path, const QString& table, const QString& order,
                               const std::function<bool(const Recordset&)>& sendable) {
    ResetMarks found;
    Database db = Database::open(path);
    // Read whole before the first mark is written: the rows a full disk refuses are still known.
    QList<int> toMark;
    {
        Recordset rs = order.isEmpty() ? db.OpenRecordset(table) : db.OpenRecordset(table, order);
        // The number counts every record read, sendable or not: if only the first and third are
        // sendable, the list holds 1 and 3.
        for (int record = 1; !rs.Eof(); ++record, rs.MoveNext()) {
            if (!sendable(rs))
                continue;
            found.sendable << record;
            if (!isMarked(rs))
                toMark << record;
        }
    }
    found.changed = !toMark.isEmpty();
    if (found.changed) {
        try {
            // Must read the same table in the same order as the first pass, because records are
            // matched by position alone; another order would mark the wrong ones.
            Recordset rs = order.isEmpty() ? db.OpenRecordset(table) : db.OpenRecordset(table, order);
            db.inTransaction([&] {
                for (int record = 1; !rs.Eof(); ++record, rs.MoveNext()) {
                    if (!toMark.contains(record))
                        continue;
                    rs.Edit();
                    setField(rs, "Dirty", QStringLiteral("1"));
                    rs.Update();
                }
            });
        } catch (...) {
            // Kept instead of thrown, so the database is still closed and the caller gets the
            // records found, with changed still true.
            found.refused = std::current_exception();
        }
    }
    db.Close();
    return found;
}

void resetMarksOwed(ProjectItem& item) {
    item.setIsDirty(true);
    item.setNeedsSaving(true);
    item.setResetMarksOwed(true);
}

// An empty field list gives true. Blanks count as text, since nothing is trimmed.
bool holdsAll(const Recordset& rs, const QStringList& fields) {
    return std::all_of(fields.begin(), fields.end(), [&rs](const QString& f) {
        const QVariant v = rs.Fields(f);
        return !v.isNull() && !v.toString().isEmpty();
    });
}

void prepareUpload(RowTransfer& transfer, BlockMatrix& matrix, ToolWindow* window) {
    transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
    // A failed or stopped upload leaves the table as it was, not half the device's.
    transfer.setRestoreOnFailure(&matrix);
    // The hook holds the bare window pointer, so the window must live until the transfer has run
    // it.
    transfer.setBeforeComplete([window] {
        if (window)
            window->PostUpload();
        return RowTransfer::Finish::Complete;
    });
}

} // namespace TableRecords
