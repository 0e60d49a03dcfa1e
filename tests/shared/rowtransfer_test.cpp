/*
 * Runs the row loop of RowTransfer over table doubles and checks what an observer sees of it:
 * progress and status events in order, rows exchanged, yields, and the ending with its row and
 * code. A run takes a planner, asked for the plan of a row, and an exchange, which handles the row
 * and answers with a result code. Fixture connects to both sides: its exchange records rows, its
 * signal connections record events, and its yield hook counts and can press Stop, which the loop
 * notices at a following row. The yield hook outlives a test unless it is cleared, so it is reset
 * at the end.
 */
#include "device/Session.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/ProjectDoubles.h"
#include "shared/RowTransfer.h"
#include "support/KindSignals.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using Row = RowTransfer::Row;
using Numbering = RowTransfer::RowNumbering;

/// One row's plan by letter: S send, U sent uncounted, C counted only, Y passed with a yield,
/// - skipped.
Row planOf(QChar c) {
    // S and C raise a progress event by their own plan, while a U row gets one when the row
    // numbering announces it. So "US-S" without numbering gives two events for three exchanges.
    switch (c.toLatin1()) {
    case 'S':
        return Row::send();
    case 'U':
        return Row::sendUncounted();
    case 'C':
        return Row::countOnly();
    case 'Y':
        return Row::skip().yielding();
    // A dash and any letter without a case give a skipped row, so a new kind of plan needs its
    // letter added here before the table can use it.
    default:
        return Row::skip();
    }
}

/// A zone table double whose transfer events are written to one list in the order raised:
/// "D2/5" for a download progress event, "U2/5" for an upload one, the status word as it is.
struct Fixture {
    Session session;
    // Stands before zone because zone's initializer takes it and members are built in declaration
    // order.
    CallLog log;
    ZoneDouble zone{log, QStringLiteral("Zone")};
    QStringList events;
    // Its size also serves as the clock by which the yield hook decides when to press Stop.
    std::vector<int> exchanged;
    int yields = 0;
    /// Stop is pressed during the yield that follows this many exchanges (-1: never).
    int stopAfterExchanges = -1;

    Fixture() {
        zone.setTransferControl(&session.Transfer());
        QObject::connect(KindSignals::of(&zone), &KindSignals::status,
                         [this](const QString& s) { events << s; });
        QObject::connect(KindSignals::of(&zone), &KindSignals::downloading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("D%1/%2").arg(c).arg(t); });
        QObject::connect(KindSignals::of(&zone), &KindSignals::uploading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("U%1/%2").arg(c).arg(t); });
        // The number of exchanges is compared by equality, and the loop yields after a successful
        // exchange. With stopAfterExchanges at 2, rows 1 and 2 go through, the second yield sets
        // Stop, and the loop ends at row 3 without exchanging it.
        Yield::setHook([this] {
            ++yields;
            if (stopAfterExchanges >= 0 && static_cast<int>(exchanged.size()) == stopAfterExchanges)
                session.Transfer().setStopProcedure(true);
        });
    }
    // The hook holds a pointer to this fixture, so it has to go first; a later yield would
    // otherwise call into a destroyed object.
    ~Fixture() { Yield::setHook({}); }

    /// A per-row exchange that records the row, writes it into the table (as an upload would)
    /// and answers `code` at row `failAt`.
    RowTransfer::Exchange exchange(int failAt, ResultCode code) {
        // failAt and code are copied because the lambda is used after this call has returned. The
        // fixture itself is held by pointer and must outlive the run.
        return [this, failAt, code](int row) {
            // Recorded before the failure test, so a refused row is in the list although its cell
            // keeps the old text. With failAt 2, rows 1 and 2 are recorded but only row 1 is
            // written.
            exchanged.push_back(row);
            if (row == failAt)
                return code;
            zone.LoadFromProject()->setCell(1, row, QStringLiteral("read %1").arg(row));
            return Result::Success;
        };
    }
};

// One run of the loop: the fields down to yieldAfterAnnounce set it up, and those from result on
// are what it must give. The table fills them by position, so a field added or moved here has to
// be added or moved in its rows too.
struct EndingCase {
    const char* name;
    RowTransfer::Direction direction;
    // Decides whether the row at which Stop is seen still gets its event. With Stop pressed after
    // row 1 of 3, BeforeStopTest gives 1/3 and 2/3 before the Terminated status, AfterStopTest
    // gives 1/3 alone. With None, events come from the counted rows.
    Numbering numbering;
    const char* plans; ///< one letter per row, see planOf
    // The number after the slash in the events. It is handed to the transfer and not worked out
    // from the plans: "S-S-" has four rows and a total of 2, "U-CU" has four rows and a total of
    // 4.
    qint16 total;
    int stopAfterExchanges; ///< 0: Stop already set when the transfer starts
    // Rows are numbered from 1, so 0 matches no row and the exchange succeeds throughout.
    int failAt;
    // The kind of code makes no difference to the ending: a refusal, a closed port and a missing
    // reply all end as Failed, and the code is handed back by failure().
    ResultCode code;
    bool restore;
    // Adds a yield after each announced row, sent or not. For "SCS" that makes three, and the two
    // exchanges bring the total to 5.
    bool yieldAfterAnnounce;
    bool result;
    const char* events;
    std::vector<int> exchanged;
    // A successful exchange yields once and so does a Y row; a failed exchange does not. A refusal
    // at row 2 therefore leaves 1 yield for two rows exchanged.
    int yields;
    RowTransfer::Ending ending;
    // Stays 0 on completion. After a failure it is the row that failed, which was exchanged; after
    // a stop it is the row that was due next, which was not. Stop after two rows gives 3, a
    // refusal at row 2 gives 2.
    int stoppedAtRow;
};

using E = RowTransfer::Ending;
constexpr auto Dn = RowTransfer::Download;
constexpr auto Up = RowTransfer::Upload;

// Columns: name; direction, row numbering, plans, total; Stop after n exchanges, failing row and
// its result, restore, yield after announce; then the result, the events, the rows exchanged,
// the yields, the ending and the row it ended at.
// clang-format off
const EndingCase kEndings[] = {
    {"complete", Dn, Numbering::None, "SSS", 3, -1, 0, 0, false, false,
     true, "D1/3 D2/3 D3/3 Download Complete", {1, 2, 3}, 3, E::Complete, 0},
    {"nothing marked", Dn, Numbering::None, "---", 0, -1, 0, 0, false, false,
     true, "Download Complete", {}, 0, E::Complete, 0},
    {"no rows at all", Up, Numbering::AfterStopTest, "", 0, -1, 0, 0, false, false,
     true, "Upload Complete", {}, 0, E::Complete, 0},
    {"stopped before the first row", Dn, Numbering::None, "SSS", 3, 0, 0, 0, false, false,
     false, "Download Terminated", {}, 0, E::Terminated, 1},
    {"stopped before row 3", Dn, Numbering::None, "SSS", 3, 2, 0, 0, false, false,
     false, "D1/3 D2/3 Download Terminated", {1, 2}, 2, E::Terminated, 3},
    {"refused at row 2", Dn, Numbering::None, "SSS", 3, -1, 2, 17, false, false,
     false, "D1/3 D2/3 Download Failed", {1, 2}, 1, E::Failed, 2},
    {"link lost at row 2", Up, Numbering::AfterStopTest, "UUU", 3, -1, 2, Result::PortNotOpened, false, false,
     false, "U1/3 U2/3 Upload Failed", {1, 2}, 1, E::Failed, 2},
    {"no reply at the first row", Up, Numbering::AfterStopTest, "UU", 2, -1, 1, Result::NoResponse, false, false,
     false, "U1/2 Upload Failed", {1}, 0, E::Failed, 1},
    // Only sent rows are counted; a row passed over raises nothing.
    {"counted rows only", Dn, Numbering::None, "S-S-", 2, -1, 0, 0, false, false,
     true, "D1/2 D2/2 Download Complete", {1, 3}, 2, E::Complete, 0},
    // Every row by its number, announced before the Stop test; a row the firmware lacks is also
    // counted on its own; a row never sent is announced but not sent.
    {"every row before the stop test", Dn, Numbering::BeforeStopTest, "U-CU", 4, -1, 0, 0, false, false,
     true, "D1/4 D2/4 D3/4 D1/4 D4/4 Download Complete", {1, 4}, 2, E::Complete, 0},
    {"stop seen after the next row's announcement", Dn, Numbering::BeforeStopTest, "UUU", 3, 1, 0, 0, false, false,
     false, "D1/3 D2/3 Download Terminated", {1}, 1, E::Terminated, 2},
    // Incomplete rows announced but not sent; a yield after each announcement.
    {"announced, not sent", Dn, Numbering::None, "SCS", 3, -1, 0, 0, false, true,
     true, "D1/3 D2/3 D3/3 Download Complete", {1, 3}, 5, E::Complete, 0},
    // A row the firmware lacks is reported and yields but is not read.
    {"upload every row", Up, Numbering::AfterStopTest, "UYU", 3, -1, 0, 0, false, false,
     true, "U1/3 U2/3 U3/3 Upload Complete", {1, 3}, 3, E::Complete, 0},
    // Counting only some of the rows read, and never reading the pseudo rows.
    {"upload counting some rows", Up, Numbering::None, "US-S", 2, -1, 0, 0, false, false,
     true, "U1/2 U2/2 Upload Complete", {1, 2, 4}, 3, E::Complete, 0},
    {"upload restored after a failure", Up, Numbering::AfterStopTest, "UUU", 3, -1, 3, 5, true, false,
     false, "U1/3 U2/3 U3/3 Upload Failed", {1, 2, 3}, 2, E::Failed, 3},
    {"upload restored after a stop", Up, Numbering::AfterStopTest, "UUU", 3, 1, 0, 0, true, false,
     false, "U1/3 Upload Terminated", {1}, 1, E::Terminated, 2},
    {"upload kept after a failure without restore", Up, Numbering::AfterStopTest, "UUU", 3, -1, 3, 5, false, false,
     false, "U1/3 U2/3 U3/3 Upload Failed", {1, 2, 3}, 2, E::Failed, 3},
};
// clang-format on

TEST(RowTransfer, TableOfEndings) {
    for (const EndingCase& c : kEndings) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because a Stop request set by one case stays set and would end
        // the next one at its first row.
        Fixture f;
        const int rows = static_cast<int>(qstrlen(c.plans));
        BlockMatrix* table = f.zone.LoadFromProject();
        *table = BlockMatrix(1, qMax(rows, 1));
        // The table has at least one row even for an empty plan, so this mark has a cell to go
        // into. It is set before the copy is taken, so a restored table can be told from one with
        // "read 1" in it.
        table->setCell(1, 1, QStringLiteral("before"));
        const BlockMatrix before = *table;
        f.stopAfterExchanges = c.stopAfterExchanges;
        // The hook cannot produce this case: it runs at a yield, and by then the first row would
        // have been exchanged.
        if (c.stopAfterExchanges == 0)
            f.session.Transfer().setStopProcedure(true);

        RowTransfer transfer(f.zone, c.direction, c.total);
        transfer.setRowNumbering(c.numbering);
        transfer.setYieldAfterAnnounce(c.yieldAfterAnnounce);
        // Has to be set before run, while the table still holds the content to go back to.
        if (c.restore)
            transfer.setRestoreOnFailure(table);
        const QString plans = QLatin1String(c.plans);
        // The loop counts rows from 1 and the plan text from 0, so row 1 takes the letter at index
        // 0.
        const bool result = transfer.run(
            rows, [&](int row) { return planOf(plans.at(row - 1)); }, f.exchange(c.failAt, c.code));

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(f.events.join(QLatin1Char(' ')), QLatin1String(c.events));
        EXPECT_EQ(f.exchanged, c.exchanged);
        EXPECT_EQ(f.yields, c.yields);
        EXPECT_EQ(transfer.ending(), c.ending);
        EXPECT_EQ(transfer.stoppedAtRow(), c.stoppedAtRow);
        // A stop is not reported as a failure code: both Complete and Terminated leave Success
        // here, so a caller tells them apart by ending().
        EXPECT_EQ(transfer.failure(), c.ending == E::Failed ? c.code : Result::Success);
        // The loop reads the Stop request but never clears it.
        EXPECT_EQ(f.session.Transfer().StopProcedure(), c.stopAfterExchanges >= 0);
        if (c.restore) {
            // A first row that was itself refused is left out, since the exchange returned before
            // writing its cell.
            EXPECT_EQ(*table, before);
        } else if (c.ending != E::Complete && !c.exchanged.empty() && c.exchanged.front() != c.failAt) {
            // Rows handled before the end keep what they got.
            EXPECT_EQ(table->cell(1, c.exchanged.front()),
                      QStringLiteral("read %1").arg(c.exchanged.front()));
        }
    }
}

// The hook runs after the last row's event and before the final status, and its answer picks both
// the return value and whether a status is raised. FailWithoutStatus returns false silently, so
// whoever calls run gets no Failed event to react to.
TEST(RowTransfer, HookAfterTheLastRowDecidesTheEnding) {
    struct HookCase {
        RowTransfer::Finish finish;
        bool restoreInHook;
        bool result;
        const char* events;
        const char* cell;
    };
    const HookCase cases[] = {
        {RowTransfer::Finish::Complete, false, true, "U1/1 hook Upload Complete", "read 1"},
        {RowTransfer::Finish::SucceedWithoutStatus, false, true, "U1/1 hook", "read 1"},
        {RowTransfer::Finish::FailWithoutStatus, true, false, "U1/1 hook", "before"},
    };
    for (const HookCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.finish));
        Fixture f;
        BlockMatrix* table = f.zone.LoadFromProject();
        *table = BlockMatrix(1, 1);
        table->setCell(1, 1, QStringLiteral("before"));
        RowTransfer transfer(f.zone, RowTransfer::Upload, 1);
        transfer.setRestoreOnFailure(table);
        transfer.setBeforeComplete([&] {
            f.events << QStringLiteral("hook");
            // The hook can put the table back itself while the transfer is still running; the cell
            // then reads "before" again although row 1 had been exchanged.
            if (c.restoreInHook)
                transfer.restoreTable();
            return c.finish;
        });
        // With failAt 0 the exchange succeeds, so the loop reaches the hook in each case.
        EXPECT_EQ(transfer.run(
                      1, [](int) { return Row::send(); }, f.exchange(0, 0)),
                  c.result);
        EXPECT_EQ(f.events.join(QLatin1Char(' ')), QLatin1String(c.events));
        EXPECT_EQ(table->cell(1, 1), QLatin1String(c.cell));
    }
}

// One transfer object is run twice, and the events of both runs collect in the same list. The
// first run fails at row 1 with code 3, the second finds Stop set and raises no progress event.
TEST(RowTransfer, HookDoesNotRunAfterAFailureOrStop) {
    Fixture f;
    bool hookRan = false;
    RowTransfer transfer(f.zone, RowTransfer::Download, 2);
    transfer.setBeforeComplete([&] {
        hookRan = true;
        return RowTransfer::Finish::Complete;
    });
    EXPECT_FALSE(transfer.run(
        2, [](int) { return Row::send(); }, [](int) { return ResultCode{3}; }));
    f.session.Transfer().setStopProcedure(true);
    EXPECT_FALSE(transfer.run(
        2, [](int) { return Row::send(); }, [](int) { return Result::Success; }));
    EXPECT_FALSE(hookRan);
    EXPECT_EQ(f.events.join(QLatin1Char(' ')), QStringLiteral("D1/2 Download Failed Download Terminated"));
}

// An exception from the exchange passes through run to the caller. Row 2 was announced before its
// exchange, so its event is there, but no Failed or Complete status follows.
TEST(RowTransfer, ErrorInAnExchangeLeavesWithoutStatus) {
    Fixture f;
    RowTransfer transfer(f.zone, RowTransfer::Download, 2);
    EXPECT_THROW(transfer.run(
                     2, [](int) { return Row::send(); },
                     [](int row) -> ResultCode {
                         if (row == 2)
                             throw std::runtime_error("field missing");
                         return Result::Success;
                     }),
                 std::runtime_error);
    EXPECT_EQ(f.events.join(QLatin1Char(' ')), QStringLiteral("D1/2 D2/2"));
}

TEST(RowTransfer, TheMainWindowIsBusyWhileRowsGoThrough) {
    Fixture f;
    std::vector<bool> busy;
    // Replaces the fixture's own hook, so yields are not counted here; the fixture's destructor
    // clears this one as well.
    Yield::setHook([&] { busy.push_back(f.session.Transfer().Busy()); });
    RowTransfer transfer(f.zone, RowTransfer::Download, 2);
    transfer.setBeforeComplete([&] {
        busy.push_back(f.session.Transfer().Busy());
        return RowTransfer::Finish::Complete;
    });
    EXPECT_TRUE(transfer.run(
        2, [](int) { return Row::send(); }, [](int) { return Result::Success; }));
    // Two samples come from the yields after rows 1 and 2 and the third from the completion hook,
    // so the busy state lasts until that hook has answered and is off once run returns.
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(f.session.Transfer().Busy());
}

// No transfer control is set on the table here, so the loop has no Stop request to read and no
// busy state to set, and must still finish with success.
TEST(RowTransfer, RunsWithoutAMainWindow) {
    CallLog log;
    ZoneDouble zone{log, QStringLiteral("Zone")};
    RowTransfer transfer(zone, RowTransfer::Upload, 1);
    EXPECT_TRUE(transfer.run(
        1, [](int) { return Row::send(); }, [](int) { return Result::Success; }));
}

/// Each kind reports the loop's events carrying its own kind.
TEST(RowTransfer, EachKindRaisesItsOwnEvents) {
    CallLog log;
    Yield::setHook([] {});
    // Owns each double beside the kind its events are expected to carry.
    std::vector<std::pair<std::unique_ptr<ProjectItem>, ChildKind>> kinds;
    kinds.emplace_back(std::make_unique<EditorDouble>(log, QStringLiteral("Editor")), ChildKind::Editor);
    kinds.emplace_back(std::make_unique<TuningDouble>(log, QStringLiteral("Tuning")), ChildKind::Tuning);
    kinds.emplace_back(std::make_unique<MechanicalSystemDouble>(log, QStringLiteral("MechanicalSystem")),
                       ChildKind::MechanicalSystem);
    kinds.emplace_back(std::make_unique<FlexibleIODouble>(log, QStringLiteral("FlexibleIO")),
                       ChildKind::FlexibleIO);
    kinds.emplace_back(std::make_unique<InterfaceDouble>(log, QStringLiteral("Interface")),
                       ChildKind::Interface);
    kinds.emplace_back(std::make_unique<OverTravelDouble>(log, QStringLiteral("OverTravel")),
                       ChildKind::OverTravel);
    kinds.emplace_back(std::make_unique<HomingDouble>(log, QStringLiteral("Homing")), ChildKind::Homing);
    kinds.emplace_back(std::make_unique<PositionDouble>(log, QStringLiteral("Position")),
                       ChildKind::Position);
    kinds.emplace_back(std::make_unique<ZoneDouble>(log, QStringLiteral("Zone")), ChildKind::Zone);
    kinds.emplace_back(std::make_unique<JogDouble>(log, QStringLiteral("Jog")), ChildKind::Jog);
    for (auto& [item, kind] : kinds) {
        SCOPED_TRACE(ChildKinds::row(kind).name);
        QSignalSpy status(item.get(), &ProjectChild::statusChanged);
        QSignalSpy progress(item.get(), &ProjectChild::transferProgress);
        for (auto direction : {RowTransfer::Download, RowTransfer::Upload}) {
            // The total of 7 differs from the single row run, which shows that the event's total
            // comes from the constructor and not from the number of rows.
            RowTransfer transfer(*item, direction, 7);
            transfer.run(
                1, [](int) { return Row::send(); }, [](int) { return Result::Success; });
        }
        // One counted row in each direction gives two events, the download first. The count is
        // asserted because the lines below index into the list.
        ASSERT_EQ(progress.size(), 2);
        EXPECT_EQ(progress.at(0).at(0).value<ChildKind>(), kind);
        EXPECT_FALSE(progress.at(0).at(1).toBool()); // downloading
        EXPECT_EQ(progress.at(0).at(3).value<qint16>(), 7);
        EXPECT_EQ(progress.at(1).at(0).value<ChildKind>(), kind);
        EXPECT_TRUE(progress.at(1).at(1).toBool()); // uploading
        ASSERT_EQ(status.size(), 2);
        EXPECT_EQ(status.at(0).at(0).value<ChildKind>(), kind);
        EXPECT_EQ(status.at(0).at(1).toString(), QStringLiteral("Download Complete"));
        EXPECT_EQ(status.at(1).at(1).toString(), QStringLiteral("Upload Complete"));
    }
    Yield::setHook({});
}

} // namespace
