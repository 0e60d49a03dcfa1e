#pragma once

#include "shared/BlockMatrix.h"
#include "shared/RowTransfer.h"

#include <QString>
#include <QVariant>
#include <algorithm>
#include <exception>
#include <vector>

class MarkBatch;
class Recordset;
class clsPL2Pelta2;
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

/// Sets up the upload of a table into `matrix`: every row numbered, the table put back when the
/// upload fails or is stopped, and `window` (when there is one) told before "Complete".
void prepareUpload(RowTransfer& transfer, BlockMatrix& matrix, ToolWindow* window);

/// Downloads a table's records as read before the first one is sent: the marked ones, or with
/// `overRide` every one (every row of `matrix` is marked first). A record that is not complete is
/// counted in the progress but not sent. `send` sends one record and returns the device's answer;
/// `Record` has `marked`, `complete()`, `recordId` and `guard()` (its values in the guard-field
/// order of `marks`). The mark of an accepted record is cleared through `marks` when the record
/// still holds what was sent; then `inStep(record)` clears the row's shown mark when its cells
/// still show it.
template <class Record, class Send, class InStep>
bool downloadRecords(ProjectItem& item, const std::vector<Record>& records, bool overRide,
                     BlockMatrix& matrix, int dirtyColumn, qint16 rowCount, MarkBatch& marks, Send send,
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
    transfer.setMarks(
        marks,
        [&](int row) {
            const Record& r = records[row - 1];
            return RowTransfer::Sent{r.recordId, r.guard()};
        },
        [&](int row) { inStep(records[row - 1]); });
    return transfer.run(
        static_cast<int>(records.size()),
        [&](int row) {
            const Record& r = records[row - 1];
            if (!r.marked && !overRide)
                return RowTransfer::Row::skip();
            return r.complete() ? RowTransfer::Row::send() : RowTransfer::Row::countOnly();
        },
        [&](int row) { return send(records[row - 1]); });
}

} // namespace TableRecords
