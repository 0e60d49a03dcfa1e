#pragma once

#include "shared/BlockMatrix.h"
#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class MarkBatch;
class ProjectItem;
struct StoredValueFault;
namespace StoredValue {
class Refused;
}

/// The one row-by-row transfer loop of every project child (editor, tuning, mechanical system,
/// the four property-grid groups, the index, zone and jog tables).
///
/// The loop owns what every child's download and upload share:
/// - the Stop request (the item's TransferControl, the session's), read before each row and never cleared
///   here: the command that started the transfer clears it;
/// - the progress events (`<Kind>Downloading` / `<Kind>Uploading`, raised through the item's
///   raiseDownloading / raiseUploading) with one of two numberings, or both:
///   * every row by its number (rowNumbering): uploads, and the editor's download with override,
///     which announces each row before it looks at the Stop request;
///   * only the rows a plan marks `counted`, by their running count: downloads without override,
///     the tables' downloads, and the mechanical system, which counts only its record rows;
/// - one status word at the end ("Download Complete", "Upload Failed", ...), raised through the
///   item's raiseStatus: Terminated when Stop was seen, Failed at the first exchange that does not
///   return 0 (later rows are not touched), Complete after the last row;
/// - Yield::DoEvents after each accepted exchange (and where the options ask for more), with the
///   session marked Busy for the whole run so that nothing run from a yield frees the item;
/// - for uploads that promise to leave the table as it was (restoreOnFailure), the copy of the
///   table taken before the first row, put back when the upload fails or is stopped;
/// - for downloads given a MarkBatch (setMarks), the download mark of each accepted row: cleared
///   in its record only when the record still holds what was sent, and then in the row's cells
///   when they still show it; the batch is committed before the status word.
///
/// Everything else is the child's: which rows exist and in which order (the plan), what one
/// exchange writes or reads and what it marks afterwards (the exchange), the database it keeps
/// open, and the steps after the last row (beforeComplete, or after run() returns true).
///
/// An exception from the plan, the exchange or the hook leaves the loop without a status word,
/// as the children's own error handling expects ("clsZone.Download: ..." and False); but a row
/// refused before it is sent (StoredValue::Refused) ends the transfer as Failed at that row, with
/// its status word, and goes on to the child filled in with what of the child went before it.
///
/// Usage, a table's download (rows that are incomplete are announced but not sent):
/// \code
///   RowTransfer transfer(*this, RowTransfer::Download, total);
///   transfer.setYieldAfterAnnounce(true);
///   return transfer.run(
///       records.size(),
///       [&](int row) {
///           const Record& r = records[row - 1];
///           if (r.dirty != "1" && !blnOverRide)
///               return RowTransfer::Row::skip();
///           return r.complete() ? RowTransfer::Row::send() : RowTransfer::Row::countOnly();
///       },
///       [&](int row) {
///           const ResultCode rc = pelta2->writeZoneTable(records[row - 1].zone, limits(row));
///           if (rc == Result::Success)
///               markSent(row);
///           return rc;
///       });
/// \endcode
/// An upload that numbers every row, (1, n) to (n, n); its rows are not counted as well:
/// \code
///   RowTransfer transfer(*this, RowTransfer::Upload, iRowsInArray);
///   transfer.setRowNumbering(RowTransfer::RowNumbering::AfterStopTest);
///   transfer.setBeforeComplete([&] { PostUpload(); return RowTransfer::Finish::Complete; });
///   return transfer.run(iRowsInArray, [](int) { return RowTransfer::Row::sendUncounted(); }, readRow);
/// \endcode
/// Rows are positions 1..n in whatever list the child walks (its table rows, or the records of
/// its working copy's table).
///
/// An upload that must leave the table as it was on failure:
/// \code
///   RowTransfer transfer(*this, RowTransfer::Upload, intNumMechSystemPns);
///   transfer.setRestoreOnFailure(&m_matrix);
///   transfer.setBeforeComplete([&] { return verdict(transfer); });
///   return transfer.run(iRowsInArray, plan, readRow);
/// \endcode
class RowTransfer {
public:
    enum Direction { Download, Upload };

    /// How the loop ended; Complete also after a beforeComplete hook that let it go on.
    enum class Ending { NotRun, Complete, Terminated, Failed, EndedByHook };

    /// When the loop raises the progress event that numbers every row by its position.
    enum class RowNumbering {
        None,           ///< rows are numbered only when counted
        BeforeStopTest, ///< announce row k, then look at the Stop request
        AfterStopTest,  ///< look at the Stop request, then announce row k
    };

    /// What the loop does with one row. The Stop request is tested before every row, whatever its
    /// plan. With a row numbering, a counted row raises a second event with its count (the
    /// editor's download with override reports a row the firmware lacks that way), so a transfer
    /// that numbers every row plans its rows with sendUncounted() and skip().
    struct Row {
        /// The row takes part in the running count and raises a progress event with it.
        bool counted = true;
        /// The exchange runs for the row.
        bool sent = true;
        /// A row that is not sent still yields once (the editor's upload of a row the firmware
        /// lacks).
        bool yieldWhenPassed = false;

        /// Counted, announced and exchanged.
        static Row send() { return {}; }
        /// Exchanged without counting: a row read along with the counted ones.
        static Row sendUncounted() { return {false, true, false}; }
        /// Counted and announced, but not exchanged (an incomplete row, a row the firmware lacks).
        static Row countOnly() { return {true, false, false}; }
        /// Passed over: no event, no exchange, no yield.
        static Row skip() { return {false, false, false}; }
        Row yielding() const {
            Row r = *this;
            r.yieldWhenPassed = true;
            return r;
        }
    };

    /// What the steps after the last row decided.
    enum class Finish {
        Complete,             ///< raise "... Complete" and return true
        SucceedWithoutStatus, ///< return true, no status word
        FailWithoutStatus,    ///< return false, no status word
    };

    using Plan = std::function<Row(int row)>;
    using Exchange = std::function<ResultCode(int row)>;

    /// The record behind a row and the values it was sent with, in the MarkBatch's guard-field
    /// order. A row without a record (recordId 0) has no mark to clear.
    struct Sent {
        qint64 recordId = 0;
        QStringList values;
    };

    /// `item` receives the events; `total` is the second argument of every progress event.
    RowTransfer(ProjectItem& item, Direction direction, qint16 total);

    /// Which numbering of every row the transfer uses (default None: only counted rows).
    void setRowNumbering(RowNumbering numbering) { m_rowNumbering = numbering; }
    /// Also yield right after a row's progress event, before its exchange (the tables' transfers
    /// let the progress window redraw before the device is written).
    void setYieldAfterAnnounce(bool yield) { m_yieldAfterAnnounce = yield; }
    /// Copies `table` before the first row and puts the copy back when the transfer fails or is
    /// stopped. The table must outlive run().
    void setRestoreOnFailure(BlockMatrix* table) { m_restoreTable = table; }
    /// Runs after the last row, before "Complete" (copying the values to other tables, telling
    /// the window, the mechanical system's checksum verdicts).
    void setBeforeComplete(std::function<Finish()> hook) { m_beforeComplete = std::move(hook); }
    /// After each accepted exchange: `sent(row)` names the row's record and what was sent; the
    /// record's mark is cleared through `marks` when the record still holds it, and only then is
    /// `inStep(row)` called to clear the row's shown mark (when the cells still show what was
    /// sent). `marks` must outlive run().
    void setMarks(MarkBatch& marks, std::function<Sent(int row)> sent, std::function<void(int row)> inStep) {
        m_marks = &marks;
        m_sent = std::move(sent);
        m_inStep = std::move(inStep);
    }

    /// How a stop box names row `row` ("Pn103"), when a download stops before an invalid value
    /// after it sent rows; without it the box counts them. A download whose rows have names also
    /// hands the row the module refused to the item (ProjectItem::DownloadRefusal), for the
    /// command that started the download to name in its error box.
    void setRowName(std::function<QString(int row)> name) { m_rowName = std::move(name); }

    /// Goes through rows 1..rows. True when every row was handled and the transfer completed (or
    /// the hook said SucceedWithoutStatus).
    bool run(int rows, const Plan& plan, const Exchange& exchange);

    /// Puts back the table copied before the first row (for a hook that rejects an upload).
    /// Does nothing without setRestoreOnFailure.
    void restoreTable();

    Ending ending() const { return m_ending; }
    /// The row whose exchange failed, or at which Stop was seen; 0 otherwise.
    int stoppedAtRow() const { return m_stoppedAtRow; }
    /// The result of the exchange that failed; Success otherwise.
    ResultCode failure() const { return m_failure; }
    /// Rows counted so far.
    qint16 count() const { return m_count; }

    /// The status words of a direction: "Download Complete", "Upload Terminated", ...
    static QString statusText(Direction direction, Ending ending);

private:
    bool stopRequested() const;
    void announce(qint16 current);
    bool end(Ending ending, int row);
    void markInStep(int row);
    /// The refusal of a download that met `fault` at a row: what of this item went before it,
    /// and what did not.
    StoredValue::Refused refusal(const StoredValueFault& fault) const;

    ProjectItem& m_item;
    Direction m_direction;
    qint16 m_total;
    RowNumbering m_rowNumbering = RowNumbering::None;
    bool m_yieldAfterAnnounce = false;
    BlockMatrix* m_restoreTable = nullptr;
    std::optional<BlockMatrix> m_saved;
    std::function<Finish()> m_beforeComplete;
    MarkBatch* m_marks = nullptr;
    std::function<Sent(int)> m_sent;
    std::function<void(int)> m_inStep;
    Ending m_ending = Ending::NotRun;
    int m_stoppedAtRow = 0;
    ResultCode m_failure = Result::Success;
    qint16 m_count = 0;
    std::function<QString(int)> m_rowName;
    int m_accepted = 0;     ///< rows whose exchange succeeded in this run
    int m_lastAccepted = 0; ///< the last of them
};
