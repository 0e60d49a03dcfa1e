#pragma once

#include "shared/BlockMatrix.h"
#include "shared/RowTransfer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <functional>
#include <vector>

class Recordset;
class ToolWindow;

/// What the index, zone and jog tables share in reading and writing their records of the
/// project's working copy and in reaching the device.
namespace TableRecords {

/// The field's text; a field that holds no value gives the empty text.
QString field(const Recordset& rs, const char* name);
/// Assigns a field of the record being edited; a null QVariant stores no value.
void setField(Recordset& rs, const char* name, const QVariant& value);
/// The record's download mark (field `Dirty`) is "1": changed and not yet in the device.
bool isMarked(const Recordset& rs);
/// Shows "<prefix><description>" in an OK box, for an unexpected error of a table operation.
void showError(const char* prefix, const std::exception& e);

/// The rows of one download of a table that the module accepted into its working memory. The
/// module keeps its tables in working memory until it is told to store them; one that restarts
/// before (a power cycle, a hang-up before the store) loads its stored tables again and has lost
/// them. So the marks of these rows stay until the module has stored the table.
class AcceptedRows {
public:
    /// Forgets the rows of an earlier download; the marks are those of `table` in the working copy
    /// at `path`, guarded by `guardFields` (see MarkBatch).
    void begin(const QString& path, const QString& table, const QStringList& guardFields);
    /// The module accepted the row of record `recordId`, sent with `sent` (guard-field order);
    /// `inStep` clears the row's shown mark when its cells still show what was sent.
    void add(qint64 recordId, const QStringList& sent, std::function<void()> inStep);
    /// The module has stored the table: the mark of each accepted row is cleared where its record
    /// still holds what was sent, all in one commit, and then its shown mark. Errors are thrown
    /// as RuntimeError; the rows not yet committed stay marked and are sent again.
    void clearMarks();
    /// No row is waiting.
    bool isEmpty() const { return m_rows.empty(); }

private:
    struct Row {
        qint64 recordId;
        QStringList sent;
        std::function<void()> inStep;
    };
    QString m_path;
    QString m_table;
    QStringList m_guardFields;
    std::vector<Row> m_rows;
};

/// What marking a data set's records after a factory reset of the module found.
struct ResetMarks {
    QList<int> sendable;  ///< the records a download sends, counted from 1 in the order read
    bool changed = false; ///< a record was not marked yet (its mark is written, or owed)
    /// Why the working copy refused to take the marks; null when they were written.
    std::exception_ptr refused;

    /// The item's flags as after an edit: dirty when it has something to send, needing saving
    /// when a mark was written or is owed. Then a refused write is thrown again, as RuntimeError.
    void applyTo(ProjectItem& item) const;
};

/// The module has lost a data set (a factory reset): every record of `table` in the working copy
/// at `path` that a download sends (`sendable`) is marked not downloaded, in one commit. The
/// records are read in `order` (a sort, or stored order when empty). A failed read is thrown as
/// RuntimeError; a refused write is kept in `refused`, with the records found all the same, so
/// that the item marks them in memory before it reports the refusal.
ResetMarks markSendableRecords(const QString& path, const QString& table, const QString& order,
                               const std::function<bool(const Recordset&)>& sendable);
/// What an item does when the marks of a factory reset did not reach its working copy: dirty,
/// needing saving, and the marks owed (ProjectItem::ResetMarksOwed).
void resetMarksOwed(ProjectItem& item);
/// A record whose `fields` all hold text.
bool holdsAll(const Recordset& rs, const QStringList& fields);

/// Sets up the upload of a table into `matrix`: every row numbered, the table put back when the
/// upload fails or is stopped, and `window` (when there is one) told before "Complete".
void prepareUpload(RowTransfer& transfer, BlockMatrix& matrix, ToolWindow* window);

/// Downloads a table's records as read before the first one is sent: the marked ones, or with
/// `overRide` every one (every row of `matrix` is marked first). A record that is not complete is
/// counted in the progress but not sent. `send` sends one record and returns the device's answer;
/// `Record` has `marked`, `complete()`, `recordId` and `guard()` (its values in the guard-field
/// order of `accepted`). Each accepted record goes into `accepted` (begun by the caller), with
/// `inStep(record)` to clear the row's shown mark once the module has stored the table; no mark
/// changes here.
template <class Record, class Send, class InStep>
bool downloadRecords(ProjectItem& item, const std::vector<Record>& records, bool overRide,
                     BlockMatrix& matrix, int dirtyColumn, qint16 rowCount, AcceptedRows& accepted, Send send,
                     InStep inStep) {
    qint16 total = rowCount;
    if (overRide) {
        for (int row = 1; row <= rowCount; ++row)
            matrix.setCell(dirtyColumn, row, QStringLiteral("1"));
    } else {
        total = static_cast<qint16>(
            std::count_if(records.begin(), records.end(), [](const Record& r) { return r.marked; }));
    }
    RowTransfer transfer(item, RowTransfer::Download, total);
    transfer.setYieldAfterAnnounce(true);
    return transfer.run(
        static_cast<int>(records.size()),
        [&](int row) {
            const Record& r = records[row - 1];
            if (!r.marked && !overRide)
                return RowTransfer::Row::skip();
            return r.complete() ? RowTransfer::Row::send() : RowTransfer::Row::countOnly();
        },
        [&](int row) {
            const Record& r = records[row - 1];
            const ResultCode rc = send(r);
            if (rc == Result::Success && r.recordId != 0)
                accepted.add(r.recordId, r.guard(), [inStep, r] { inStep(r); });
            return rc;
        });
}

} // namespace TableRecords
