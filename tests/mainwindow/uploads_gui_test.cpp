// The main window's upload commands, their commit question and the reopening of the uploaded
// items' windows, with the project's children as doubles and the real device object on the fake
// module (reached only to go online).

#include "app/ProgramChildren.h"
#include "project/ProjectDoubles.h"

#include "device/clsPL2Pelta2.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/OnlineProjectFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QFrame>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A success message ends with this question, so one box reports the result and asks for the
// commit. The tests compare whole texts, `\r` line breaks included, so a changed character here
// shows up as a mismatch in each test that uses it.
const QString kCommit = QStringLiteral("\rCommit uploaded data to project?");
const QString kContinue = QStringLiteral("\rDo you wish to continue?");
const QString kConverted =
    QStringLiteral("\rconverted to units associated to the mechanical system definition!");
// Built from `kConverted` and `kContinue`, which must stay defined above it: namespace-scope
// objects in one source file are initialised in order of definition, so moving this up would
// concatenate strings that do not exist yet.
const QString kUploadAllQuestion =
    QStringLiteral("All existing table data and parameter data will be overwritten with hardware data") +
    kConverted + QStringLiteral("\rElectronic gear ratio parameters may not match definition!") + kContinue;
// Used in two ways: as an expected text, and inside a message handler to recognise the moment this
// box is open.
const QString kMechanicalQuestion = QStringLiteral(
    "Could not upload Mechanical System Parameters from controller!\rDo you wish to continue with upload?");

/// A child double whose window calls are logged, so a test sees which windows an upload reopens.
template <class Base> class Shown : public Base {
public:
    using Base::Base;
    // Returns true without opening a window, so the frame carries on as after a successful show.
    // The `this->` is required because the members come from a base that depends on the template
    // parameter.
    bool Show_() override {
        this->m_log.add(this->m_name + QStringLiteral(".Show"));
        return true;
    }
    void BringToFront() override { this->m_log.add(this->m_name + QStringLiteral(".BringToFront")); }
};

// `T` is the double to build and `I` the interface under which the project holds it; neither can
// be deduced, so callers name both.
template <class T, class I>
std::function<std::unique_ptr<I>(clsPL2Project&)> make(CallLog& log, const char* name) {
    // The log is captured by reference and must outlive the factory and the children it builds.
    // `name` is kept as a bare pointer, which holds because callers pass string literals.
    return [&log, name](clsPL2Project&) -> std::unique_ptr<I> {
        return std::make_unique<T>(log, QLatin1String(name));
    };
}

// Starts from the plain doubles and replaces ten kinds with their logging variants; a kind not set
// here keeps what `doublesFactory` gave it. The name passed in becomes the prefix of the log
// entries, such as "Zone.Show", so the expected lists depend on these spellings.
ProjectChildFactory shownFactory(CallLog& log) {
    ProjectChildFactory f = doublesFactory(log);
    f.set(ChildKind::Editor, make<Shown<EditorDouble>, EditorItem>(log, "Editor"));
    f.set(ChildKind::Tuning, make<Shown<TuningDouble>, TuningItem>(log, "Tuning"));
    f.set(ChildKind::MechanicalSystem,
          make<Shown<MechanicalSystemDouble>, MechanicalSystemItem>(log, "MechanicalSystem"));
    f.set(ChildKind::FlexibleIO, make<Shown<FlexibleIODouble>, FlexibleIOItem>(log, "FlexibleIO"));
    f.set(ChildKind::Homing, make<Shown<HomingDouble>, HomingItem>(log, "Homing"));
    f.set(ChildKind::Interface, make<Shown<InterfaceDouble>, InterfaceItem>(log, "Interface"));
    f.set(ChildKind::OverTravel, make<Shown<OverTravelDouble>, OverTravelItem>(log, "OverTravel"));
    f.set(ChildKind::Jog, make<Shown<JogDouble>, JogItem>(log, "Jog"));
    f.set(ChildKind::Position, make<Shown<PositionDouble>, PositionItem>(log, "Position"));
    f.set(ChildKind::Zone, make<Shown<ZoneDouble>, ZoneItem>(log, "Zone"));
    return f;
}

/// Scripts one child's Upload: its result and what runs inside it.
using UploadScript = std::function<void(Children&, bool result, std::function<void()> during)>;
// Takes a pointer to member instead of a child, so tables of cases can be built without a fixture;
// the child is looked up in the `Children` passed at each call. Both the result and the hook are
// overwritten every time, so calling it with `true, {}` puts the child back to a plain success.
template <class T> UploadScript on(T* Children::*member) {
    return [member](Children& c, bool result, std::function<void()> during) {
        (c.*member)->uploadResult = result;
        (c.*member)->onUpload = std::move(during);
    };
}

/// What a transfer showed while an item read.
struct Seen {
    // The defaults of `steps`, `busy` and `stop` are the opposite of what a running transfer
    // should show. If the hook never ran, -1 steps, not busy and stop set would fail the checks
    // instead of passing unnoticed.
    QString caption;
    bool bothBars = false;
    qint16 steps = -1;
    bool busy = false;
    bool stop = true;
};

// Each test gets a frame that is online with a project made of logging doubles. A test scripts the
// doubles through `c`, answers the message boxes through `ScriptedMessages`, runs a command of the
// frame and then reads the texts, the call log and the frame's state.
class Uploads : public FrameFixture {
protected:
    Uploads() : FrameFixture(19200, true) {}

    void SetUp() override {
        // A failed ASSERT in the base `SetUp` leaves only that function; this wrapper makes it end
        // this one too, before the frame is used half built.
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        ASSERT_TRUE(w.setCurrentProject(
            std::make_shared<clsPL2Project>(w.session(), shownFactory(log), QStringLiteral("x"))));
        // Has to follow `setCurrentProject`, because `Children` is built from the project that is
        // current at this moment.
        c = std::make_unique<Children>(*w.state().CurrentProject());
        // Row counts that the expected progress steps are derived from. They differ from one
        // another, so a command that took its count from the wrong child would show a wrong
        // number: 12 for tuning, 9 for interface, 31 for flexible I/O.
        c->editor->rowsInArray = 100;
        c->tuning->rowsInArray = 12;
        c->interfaceGroup->rowsInArray = 9;
        c->flexibleIO->rowsInArray = 31;
        c->overTravel->rowsInArray = 4;
        c->homing->rowsInArray = 11;
        ASSERT_NO_FATAL_FAILURE(goOnline());
        // Last step on purpose: calls logged while the project was set and the device connected
        // must not appear in the lists a test compares.
        log.calls.clear();
    }

    // Null when no transfer is running, since the procedure object exists just for the length of
    // one. The hooks below therefore assert it before they use it.
    frmDialogStop* progressWindow() const {
        return w.state().Procedure() ? w.state().Procedure()->window() : nullptr;
    }
    /// Records the progress window's state from inside an upload.
    std::function<void()> look(Seen& seen) {
        // `seen` is held by reference, so it must still exist whenever the child uploads. Tests
        // whose `Seen` is local to a loop body clear the hook before the body ends.
        return [this, &seen] {
            ASSERT_NE(progressWindow(), nullptr);
            seen.caption = progressWindow()->windowTitle();
            // Reads the second bar's own hidden flag. `isVisible()` would also be false when a
            // parent window is not on screen, which would hide the difference between one bar and
            // two.
            seen.bothBars = !progressWindow()->pcbCurrent()->isHidden();
            seen.steps = w.state().Procedure()->Steps();
            seen.busy = w.state().Busy();
            seen.stop = w.state().StopProcedure();
        };
    }
    /// Stop pressed while the item reads; the item then ends as a stopped upload does.
    std::function<void()> pressStop() {
        // The click is delivered synchronously inside the child's upload. Callers pair it with an
        // upload result of false, so a stopped run and a failed run differ only in this click, and
        // a different message must come from the stop flag.
        return [this] {
            ASSERT_NE(progressWindow(), nullptr);
            progressWindow()->cmdStop()->click();
        };
    }
    QStringList uploads() const { return log.only(QStringLiteral(".Upload")); }
    // Also picks up the "CommitKeeping" entries, as the expected list of the mechanical system
    // shows.
    QStringList commits() const { return log.only(QStringLiteral(".Commit")); }
    // Keeps the order of the log, so a test can check the order in which windows open as well as
    // which ones do.
    QStringList windows() const {
        QStringList out;
        for (const QString& call : log.calls)
            if (call.endsWith(QStringLiteral(".Show")) || call.endsWith(QStringLiteral(".BringToFront")))
                out << call;
        return out;
    }
    // Checked after success, refusal, failure and stop alike: a procedure or busy state left
    // behind would block the next transfer, as the test of a transfer started during another one
    // shows.
    void expectFrameReleased() {
        EXPECT_EQ(w.state().Procedure(), nullptr);
        EXPECT_EQ(w.transfers().Finished(), 0);
        EXPECT_FALSE(w.state().Busy());
    }

    // Points at the doubles of the current project. A test that sets another project must build
    // this again before scripting any child.
    std::unique_ptr<Children> c;
};

// ---- single-item uploads -----------------------------------------------------------------------

struct Single {
    ChildKind kind;
    UploadScript item;
    // The complete text of the question asked before reading, compared exactly.
    QString confirmation;
    const char* uploaded;
    // Steps the progress window must be set to. Tuning, interface, flexible I/O, over travel and
    // homing follow the row counts given in `SetUp`; the mechanical system and the three tables
    // have fixed numbers here.
    qint16 steps;
    const char* title;
    const char* success;
    // Log entries expected after Yes, in order. The parameter groups have the editor commit first
    // and then themselves; the index, jog and zone tables commit alone, without the editor.
    QStringList commits;
    const char* failure;
    const char* termination;
};

// One row for each item that can be uploaded on its own. The rows serve three tests: the
// successful run, the failed and stopped runs, and the menu items, so an item added here is
// covered by all of them.
QList<Single> singles() {
    // For items whose data is converted to the units of the mechanical system. The first sentence
    // is passed without its exclamation mark because `kConverted` brings one at the end.
    const auto two = [](const char* first) { return QLatin1String(first) + kConverted + kContinue; };
    // For items without that conversion; the text passed in carries its own exclamation mark.
    const auto one = [](const char* first) { return QLatin1String(first) + kContinue; };
    return {
        {ChildKind::Tuning,
         on(&Children::tuning),
         one("Existing Tuning data will be overwritten with hardware data!"),
         "Tuning.Upload",
         12,
         "Upload Tuning Parameters",
         "Tuning parameters successfully uploaded from controller.",
         {"Editor.Commit(0)", "Tuning.Commit(1)"},
         "Error uploading Tuning parameters from controller!",
         "Upload Tuning Parameters was terminated!"},
        {ChildKind::MechanicalSystem,
         on(&Children::mechanical),
         two("Existing Mechanical System data will be overwritten with hardware data"),
         "MechanicalSystem.Upload",
         15,
         "Upload Mechanical System Parameters",
         "Mechanical System parameters successfully uploaded from controller.",
         // The editor writes the rows the upload brought; the others follow the units afterwards.
         {"Editor.CommitKeeping()", "MechanicalSystem.Commit(1)"},
         "Could not upload Mechanical System parameters from controller!",
         "Upload Mechanical System Parameters terminated!"},
        {ChildKind::Interface,
         on(&Children::interfaceGroup),
         one("Existing Interface data will be overwritten with hardware data!"),
         "Interface.Upload",
         9,
         "Upload Interface Parameters",
         "Interface parameters successfully uploaded from controller.",
         {"Editor.Commit(0)", "Interface.Commit(1)"},
         "Could not upload Interface parameters from controller!",
         "Upload Interface Parameters terminated!"},
        {ChildKind::FlexibleIO,
         on(&Children::flexibleIO),
         one("Existing Flexible I/O data will be overwritten with hardware data!"),
         "FlexibleIO.Upload",
         31,
         "Upload Flexible I/O Parameters",
         "Flexible I/O parameters successfully uploaded from controller.",
         {"Editor.Commit(0)", "FlexibleIO.Commit(1)"},
         "Could not upload Flexible I/O parameters from controller!",
         "Upload Flexible I/O Parameters terminated!"},
        {ChildKind::OverTravel,
         on(&Children::overTravel),
         two("Existing Over Travel data will be overwritten with hardware data"),
         "OverTravel.Upload",
         4,
         "Upload Over Travel Parameters",
         "Over Travel parameters successfully uploaded from controller.",
         {"Editor.Commit(0)", "OverTravel.Commit(1)"},
         "Could not upload Over Travel parameters from controller!",
         "Upload Over Travel Parameters terminated!"},
        {ChildKind::Homing,
         on(&Children::homing),
         two("Existing Homing data will be overwritten with hardware data"),
         "Homing.Upload",
         11,
         "Upload Homing Parameters",
         "Homing parameters successfully uploaded from controller.",
         {"Editor.Commit(0)", "Homing.Commit(1)"},
         "Could not upload Homing parameters from controller!",
         "Upload Homing Parameters terminated!"},
        {ChildKind::Position,
         on(&Children::position),
         two("Existing Index table data will be overwritten with hardware data"),
         "Position.Upload",
         128,
         "Upload Index Table",
         "Index table successfully uploaded from controller.",
         {"Position.Commit(1)"},
         "Could not upload Index table from controller!",
         "Upload Index table terminated!"},
        {ChildKind::Jog,
         on(&Children::jog),
         two("Existing Jog table data will be overwritten with hardware data"),
         "Jog.Upload",
         16,
         "Upload Jog Table",
         "Jog table successfully uploaded from controller.",
         {"Jog.Commit(1)"},
         "Could not upload Jog table from controller!",
         "Upload Jog table terminated!"},
        {ChildKind::Zone,
         on(&Children::zone),
         two("Existing Zone table data will be overwritten with hardware data"),
         "Zone.Upload",
         32,
         "Upload Zone Table",
         "Zone table successfully uploaded from controller.",
         {"Zone.Commit(1)"},
         "Could not upload Zone table from controller!",
         "Upload Zone table terminated!"},
    };
}

// Takes each item through the whole path: question, reading with the progress window up, success
// box with the commit question, commit, and release of the frame.
TEST_F(Uploads, EachSingleUploadConfirmsShowsOneBarAndCommitsItsItemsOnYes) {
    for (const Single& k : singles()) {
        SCOPED_TRACE(k.title);
        log.calls.clear();
        // Cleared before the run, so that finding it set afterwards can be put down to this item's
        // commit and not to the previous one's.
        w.state().CurrentProject()->setNeedsSaving(false);
        w.state().setStopProcedure(true); // an old Stop must not end this upload
        Seen seen;
        k.item(*c, true, look(seen));
        ScriptedMessages script;
        // First Yes starts the upload, second Yes commits. The exact comparison of texts below
        // also proves that no third box appeared.
        script.answer(vb::vbYes).answer(vb::vbYes);
        w.transfers().uploadItem(k.kind);

        EXPECT_EQ(script.texts(), (QStringList{k.confirmation, QLatin1String(k.success) + kCommit}));
        for (const MessageRecord& box : script.boxes()) {
            EXPECT_EQ(box.icon(), vb::vbQuestion);
            EXPECT_EQ(box.buttons(), vb::vbYesNo);
        }
        EXPECT_EQ(seen.caption, QLatin1String(k.title));
        // A single item needs one bar; the second one is for uploads that go through several
        // items.
        EXPECT_FALSE(seen.bothBars);
        EXPECT_EQ(seen.steps, k.steps);
        EXPECT_TRUE(seen.busy);
        // The flag was set before the command, so false here means that the upload cleared it
        // before the first item was read.
        EXPECT_FALSE(seen.stop);
        EXPECT_EQ(uploads(), QStringList{QLatin1String(k.uploaded)});
        EXPECT_EQ(commits(), k.commits);
        EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
        expectFrameReleased();
        // `seen` ends with this iteration while the child lives on, so the hook that refers to it
        // is removed.
        k.item(*c, true, {});
    }
}

// Runs each item twice, once with a plain failure and once with Stop pressed during the read. Both
// end with the child returning false; the box must still tell the two apart.
TEST_F(Uploads, EachSingleUploadReportsItsFailureAndItsTerminationAndCommitsNothing) {
    for (const Single& k : singles()) {
        SCOPED_TRACE(k.title);
        for (const bool stopped : {false, true}) {
            log.calls.clear();
            w.state().CurrentProject()->setNeedsSaving(false);
            // The empty function is written out because both branches of the conditional must have
            // the same type.
            k.item(*c, false, stopped ? pressStop() : std::function<void()>());
            ScriptedMessages script;
            script.answer(vb::vbYes).answer(vb::vbOK);
            w.transfers().uploadItem(k.kind);
            EXPECT_EQ(script.texts().last(), QLatin1String(stopped ? k.termination : k.failure));
            EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
            EXPECT_EQ(script.boxes().last().buttons(), vb::vbOKOnly);
            // Two boxes are the confirmation and the report. A third would mean that the commit
            // was offered for data that was not completely read.
            EXPECT_EQ(script.boxes().size(), 2);
            // The stopped run sets this flag, so it has to be reset by the time the command
            // returns.
            EXPECT_FALSE(w.state().StopProcedure());
            EXPECT_TRUE(commits().isEmpty());
            EXPECT_TRUE(windows().isEmpty());
            EXPECT_FALSE(w.state().CurrentProject()->NeedsSaving());
            expectFrameReleased();
        }
        // Leaves the child succeeding and without a hook, as the next item's runs expect to find
        // the project.
        k.item(*c, true, {});
    }
}

// Each item's Upload menu item runs the upload of its own item: its confirmation, nothing read on No.
TEST_F(Uploads, EachSingleUploadMenuItemAsksForItsOwnItem) {
    for (const Single& k : singles()) {
        SCOPED_TRACE(k.title);
        // The name of the menu item comes from the program's own table of kinds. The confirmation
        // differs for each item, so a menu item wired to the wrong kind is caught by its text.
        QAction* item = w.menus().menuItem(QLatin1String(ChildKinds::row(k.kind).uploadMenuItem));
        ASSERT_NE(item, nullptr);
        // Keeps the check independent of whether the frame has the item enabled at this point; the
        // subject is which upload it starts.
        item->setEnabled(true);
        ScriptedMessages script;
        script.answer(vb::vbNo);
        item->trigger();
        EXPECT_EQ(script.texts(), QStringList{k.confirmation});
        // The log is not cleared inside the loop, so this also covers the items before: one read
        // after any No would stay in the list and fail here.
        EXPECT_TRUE(uploads().isEmpty());
        expectFrameReleased();
    }
}

TEST_F(Uploads, NoAtTheConfirmationReadsNothingAndNoAtTheCommitStillReopensTheWindows) {
    // Which windows reopen depends on the selected module. The zone table's window shows with this
    // one, while the same upload would open nothing under `GainSetupTuning`.
    w.state().setSelectedModule(IndexerSetup);
    ScriptedMessages script;
    script.answer(vb::vbNo);
    w.transfers().uploadItem(ChildKind::Zone);
    EXPECT_EQ(script.texts().size(), 1);
    EXPECT_TRUE(uploads().isEmpty());
    expectFrameReleased();

    script.clear();
    script.answer(vb::vbYes).answer(vb::vbNo);
    w.transfers().uploadItem(ChildKind::Zone);
    EXPECT_EQ(uploads(), QStringList{"Zone.Upload"});
    // A refused commit leaves the project untouched and not in need of saving, although the item
    // itself has been read.
    EXPECT_TRUE(commits().isEmpty());
    EXPECT_FALSE(w.state().CurrentProject()->NeedsSaving());
    EXPECT_EQ(windows(), QStringList{"Zone.Show"});
    // The refused table goes back to the project's before its window shows again.
    QStringList order;
    // Picks out just the three calls whose order matters, so other calls logged between them do
    // not disturb the comparison.
    for (const QString& call : log.calls)
        if (call == QLatin1String("Zone.Upload") || call == QLatin1String("Zone.Discard") ||
            call == QLatin1String("Zone.Show"))
            order << call;
    EXPECT_EQ(order, (QStringList{"Zone.Upload", "Zone.Discard", "Zone.Show"}));
}

// ---- multi-item uploads ------------------------------------------------------------------------

TEST_F(Uploads, UploadAllReadsInItsOrderAndCommitsTheGroupsTheEditorTheSystemAndTheTables) {
    // Covers the full multi-item run. The reading order and the commit order differ: the jog and
    // zone tables are read before the index table, yet the index table is committed first.
    Seen seen;
    // The mechanical system is the first item read, so this sees the window as it stands at the
    // start of the run.
    c->mechanical->onUpload = look(seen);
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.menus().abMDIForm_ToolClick(QStringLiteral("Upload")); // the toolbar's Upload is Upload All
    EXPECT_EQ(
        script.texts(),
        (QStringList{kUploadAllQuestion,
                     QStringLiteral("All tables and parameters successfully uploaded from controller.") +
                         kCommit}));
    EXPECT_EQ(seen.caption, QStringLiteral("Upload All Data"));
    EXPECT_TRUE(seen.bothBars);
    // 100 editor rows, 176 for the tables (128 index, 16 jog, 32 zone) and 8 more, 284 together.
    // The 8 belongs to the parameter part: All Parameters shows 108 and All Tables 176. It is not
    // the 15 that the mechanical system shows when uploaded alone.
    EXPECT_EQ(seen.steps, 100 + 176 + 8);
    // The five parameter groups do not upload themselves here, but they do take part in the commit
    // below, with `Commit(0)` ahead of the editor's `Commit(1)`.
    EXPECT_EQ(uploads(), (QStringList{"MechanicalSystem.Upload", "Editor.Upload", "Jog.Upload", "Zone.Upload",
                                      "Position.Upload"}));
    EXPECT_EQ(commits(), (QStringList{"Tuning.Commit(0)", "FlexibleIO.Commit(0)", "Homing.Commit(0)",
                                      "Interface.Commit(0)", "OverTravel.Commit(0)", "Editor.Commit(1)",
                                      "MechanicalSystem.Commit(1)", "Position.Commit(1)", "Jog.Commit(1)",
                                      "Zone.Commit(1)"}));
    EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
    expectFrameReleased();
}

// The two smaller commands split the work of Upload All between them: their reads and commits, put
// one after the other, give the lists of the test above.
TEST_F(Uploads, AllParametersAndAllTablesReadAndCommitTheirShareOfUploadAll) {
    Seen seen;
    c->mechanical->onUpload = look(seen);
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().mnuToolsUploadParameterAll_Click();
    EXPECT_EQ(
        script.texts(),
        (QStringList{QStringLiteral("All existing parameter data will be overwritten with hardware data") +
                         kConverted +
                         QStringLiteral("\rElectronic gear ratio parameters may not match definition!") +
                         kContinue,
                     QStringLiteral("All parameters successfully uploaded from controller.") + kCommit}));
    EXPECT_EQ(seen.caption, QStringLiteral("Upload All Parameters"));
    EXPECT_TRUE(seen.bothBars);
    // Only the 100 editor rows and the 8 steps are counted, with no share for the tables.
    EXPECT_EQ(seen.steps, 100 + 8);
    EXPECT_EQ(uploads(), (QStringList{"MechanicalSystem.Upload", "Editor.Upload"}));
    EXPECT_EQ(commits(), (QStringList{"Tuning.Commit(0)", "FlexibleIO.Commit(0)", "Homing.Commit(0)",
                                      "Interface.Commit(0)", "OverTravel.Commit(0)", "Editor.Commit(1)",
                                      "MechanicalSystem.Commit(1)"}));

    log.calls.clear();
    c->mechanical->onUpload = {};
    // The jog table is the first one read by this command, so the hook moves there. It overwrites
    // the values that the parameter run left in `seen`.
    c->jog->onUpload = look(seen);
    script.clear();
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().mnuToolsUploadTableAll_Click();
    EXPECT_EQ(script.texts(),
              (QStringList{QStringLiteral("All existing table data will be overwritten with hardware data") +
                               kConverted + kContinue,
                           QStringLiteral("All tables successfully uploaded from controller.") + kCommit}));
    EXPECT_EQ(seen.caption, QStringLiteral("Upload All Tables"));
    // 128 + 16 + 32, the same numbers the three tables show when uploaded singly.
    EXPECT_EQ(seen.steps, 176);
    EXPECT_EQ(uploads(), (QStringList{"Jog.Upload", "Zone.Upload", "Position.Upload"}));
    EXPECT_EQ(commits(), (QStringList{"Position.Commit(1)", "Jog.Commit(1)", "Zone.Commit(1)"}));
    expectFrameReleased();
}

TEST_F(Uploads, AFailedOrStoppedStepEndsTheMultiUploadWithItsLines) {
    // One step of one command is made to end early. `read` includes that step, because its call is
    // logged even though it returns false, and nothing after it. A failing mechanical step is not
    // among the cases, since it asks a question instead of ending the run.
    struct Case {
        void (TransferController::*command)();
        UploadScript step;
        QStringList read;
        const char* failure;
        const char* termination;
    };
    // The second line of a failure names what had been read before the step. With All Tables and a
    // failing jog table nothing had been, so that line is absent.
    const Case cases[] = {
        {&TransferController::mnuToolsUploadAll_Click,
         on(&Children::editor),
         {"MechanicalSystem.Upload", "Editor.Upload"},
         "Could not upload Hardware Parameters from controller!\rOnly Mechanical System Parameters were "
         "uploaded!",
         "Upload Hardware Parameters terminated!"},
        {&TransferController::mnuToolsUploadAll_Click,
         on(&Children::jog),
         {"MechanicalSystem.Upload", "Editor.Upload", "Jog.Upload"},
         "Could not upload Jog Table from controller!\rOnly Parameters were uploaded!",
         "Upload Jog Table terminated!"},
        {&TransferController::mnuToolsUploadAll_Click,
         on(&Children::zone),
         {"MechanicalSystem.Upload", "Editor.Upload", "Jog.Upload", "Zone.Upload"},
         "Could not upload Zone Table from controller!\rOnly Parameters plus Jog Table were uploaded!",
         "Upload Zone Table terminated!"},
        {&TransferController::mnuToolsUploadAll_Click,
         on(&Children::position),
         {"MechanicalSystem.Upload", "Editor.Upload", "Jog.Upload", "Zone.Upload", "Position.Upload"},
         "Could not upload Index Table from controller!\rOnly Parameters plus Jog and Zone Tables were "
         "uploaded!",
         "Upload Index Table terminated!"},
        {&TransferController::mnuToolsUploadParameterAll_Click,
         on(&Children::editor),
         {"MechanicalSystem.Upload", "Editor.Upload"},
         "Could not upload Hardware Parameters from controller!\rOnly Mechanical System Parameters were "
         "uploaded!",
         "Upload Hardware Parameters terminated!"},
        {&TransferController::mnuToolsUploadTableAll_Click,
         on(&Children::jog),
         {"Jog.Upload"},
         "Could not upload Jog Table from controller!",
         "Upload Jog Table terminated!"},
        {&TransferController::mnuToolsUploadTableAll_Click,
         on(&Children::zone),
         {"Jog.Upload", "Zone.Upload"},
         "Could not upload Zone Table from controller!\rOnly Jog Table was uploaded!",
         "Upload Zone Table terminated!"},
        {&TransferController::mnuToolsUploadTableAll_Click,
         on(&Children::position),
         {"Jog.Upload", "Zone.Upload", "Position.Upload"},
         "Could not upload Index Table from controller!\rOnly Jog and Zone Tables were uploaded!",
         "Upload Index Table terminated!"},
    };
    // With this module a successful All Parameters or All Tables reopens windows, so the check for
    // an empty window list below has something to catch for these two commands.
    w.state().setSelectedModule(IndexerSetup);
    for (const Case& k : cases) {
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(stopped ? k.termination : k.failure));
            log.calls.clear();
            // The other children keep succeeding, so the run gets exactly as far as this step.
            k.step(*c, false, stopped ? pressStop() : std::function<void()>());
            ScriptedMessages script;
            script.answer(vb::vbYes).answer(vb::vbOK);
            (w.transfers().*k.command)();
            // The question and the report, with no commit question between them even when earlier
            // steps had succeeded.
            EXPECT_EQ(script.texts().size(), 2);
            // A failure box says that nothing reached the project; a Stop is reported as the user's.
            EXPECT_EQ(script.texts().last(),
                      stopped ? QLatin1String(k.termination)
                              : QLatin1String(k.failure) +
                                    QStringLiteral("\rNothing was committed to the project."));
            EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
            EXPECT_EQ(uploads(), k.read);
            EXPECT_TRUE(commits().isEmpty());
            EXPECT_TRUE(windows().isEmpty());
            EXPECT_FALSE(w.state().StopProcedure());
            expectFrameReleased();
            // Without this the child would go on failing in later cases. An editor left failing,
            // for example, would end the jog case of Upload All after "Editor.Upload".
            k.step(*c, true, {});
        }
    }
}

TEST_F(Uploads, AFailedMechanicalStepAsksToGoOnAndYesKeepsTheProjectsRecord) {
    for (auto command : {&TransferController::mnuToolsUploadAll_Click,
                         &TransferController::mnuToolsUploadParameterAll_Click}) {
        log.calls.clear();
        bool windowUpWhileAsked = false;
        // Stays false for the rest of the test: the No part and the Stop part further down rely on
        // it too.
        c->mechanical->uploadResult = false;
        ScriptedMessages script;
        // A handler is used instead of listed answers so that the progress window can be examined
        // while the question is open. It answers Yes to everything: the overwrite question, this
        // one and the commit.
        MessageLayer::setHandler([&](const MessageRecord& r) {
            if (r.text == kMechanicalQuestion)
                windowUpWhileAsked = progressWindow() && progressWindow()->isVisible();
            return int(vb::vbYes);
        });
        (w.transfers().*command)();
        // The handler refers to variables of this iteration, so it is removed before they go out
        // of scope.
        MessageLayer::setHandler({});
        EXPECT_TRUE(windowUpWhileAsked);
        EXPECT_EQ(uploads().first(), QStringLiteral("MechanicalSystem.Upload"));
        // Only what both commands have in common is checked, since Upload All goes on to the
        // tables and All Parameters does not.
        EXPECT_TRUE(uploads().contains(QStringLiteral("Editor.Upload")));
        // The editor commits all but the record and the gear ratio; the system is not committed.
        const QStringList all = commits();
        EXPECT_FALSE(all.contains(QStringLiteral("MechanicalSystem.Commit(1)")));
        EXPECT_FALSE(all.contains(QStringLiteral("Editor.Commit(1)")));
        // The names in parentheses are the parameters the editor leaves out of its commit. After a
        // successful single upload of the mechanical system the same call has an empty list.
        EXPECT_TRUE(all.contains(QStringLiteral(
            "Editor.CommitKeeping(Pn202,Pn203,Pn829,Pn82A,Pn82B,Pn82C,Pn82D,Pn82E,Pn82F,Pn830)")));
        EXPECT_TRUE(all.contains(QStringLiteral("Tuning.Commit(0)")));
        expectFrameReleased();
    }

    // No closes the progress window and ends without another message.
    log.calls.clear();
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbNo);
    w.transfers().mnuToolsUploadAll_Click();
    // Exactly two texts: the user's own No is not followed by a failure or termination box.
    EXPECT_EQ(script.texts(), (QStringList{kUploadAllQuestion, kMechanicalQuestion}));
    EXPECT_EQ(uploads(), QStringList{"MechanicalSystem.Upload"});
    expectFrameReleased();

    // Stopped in the mechanical step: its termination, no question.
    log.calls.clear();
    // The child still returns false, so the Stop alone decides that the termination is reported
    // and the question to go on is skipped.
    c->mechanical->onUpload = pressStop();
    script.clear();
    script.answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsUploadParameterAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Upload Mechanical System Parameters terminated!"));
    EXPECT_EQ(script.texts().size(), 2);
    EXPECT_FALSE(w.state().StopProcedure());
    expectFrameReleased();
}

TEST_F(Uploads, AStepCountBeyondSixteenBitsIsReportedBeforeAnythingIsRead) {
    // 32700 fits into a signed 16-bit number, whose largest value is 32767, but the sum for Upload
    // All does not: 32700 + 176 + 8 = 32884. The sum is made after the confirmation and before the
    // first read, so the error comes with no upload logged.
    c->editor->rowsInArray = 32700;
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsUploadAll_Click();
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Upload All failed!\rOverflow\rNothing was committed to the project."));
    EXPECT_TRUE(uploads().isEmpty());
    expectFrameReleased();
}

// An unexpected error says that nothing was committed only while no commit call has run.
TEST_F(Uploads, AnErrorInAMultiUploadSaysNothingWasCommittedOnlyBeforeTheCommit) {
    // The text "Broken" is what the error box must repeat on its second line. The same function
    // serves as an upload hook first and as a commit hook later.
    const auto fails = [] { throw RuntimeError(5, QStringLiteral("test"), QStringLiteral("Broken")); };
    // The zone table is the second one read, so the error arrives with the jog table already
    // uploaded but before any commit.
    c->zone->onUpload = fails;
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsUploadTableAll_Click();
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Upload All Tables failed!\rBroken\rNothing was committed to the project."));
    EXPECT_TRUE(commits().isEmpty());
    expectFrameReleased();

    // The jog table's commit fails after the index table's went through.
    c->zone->onUpload = nullptr;
    // The commit order is index, jog, zone. When this throws, the index table is already in the
    // project, so the box must drop the line saying that nothing was committed.
    c->jog->onCommit = fails;
    log.calls.clear();
    script.clear();
    // Three answers this time: the confirmation, the commit question and the error box.
    script.answer(vb::vbYes).answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsUploadTableAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Upload All Tables failed!\rBroken"));
    // The jog entry is present because the call is logged before its hook throws; the zone table's
    // commit is never reached.
    EXPECT_EQ(commits(), (QStringList{"Position.Commit(1)", "Jog.Commit(1)"}));
}

TEST_F(Uploads, AnUploadStartedOfflineConnectsSilentlyAndUploads) {
    // Takes the device offline, then has the frame follow, so the upload starts from a consistent
    // offline state.
    w.state().Pelta2()->GoOffline();
    w.PostOffline();
    ScriptedMessages script;
    // Two answers are enough: the connection is made without a question of its own, leaving the
    // confirmation and the commit.
    script.answer(vb::vbYes).answer(vb::vbNo);
    w.transfers().uploadItem(ChildKind::Jog);
    EXPECT_EQ(uploads(), QStringList{"Jog.Upload"});
    // The communication that the upload opened remains, yet the frame still counts as offline. The
    // two states are separate, and uploading needs just the first.
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_TRUE(w.state().Pelta2CommExists());

    // No device: the connect fails with the upload's own message and nothing is asked.
    w.state().Pelta2()->GoOffline();
    // With the host stopped the connection cannot be made. That is tried before the confirmation,
    // so a single box is expected and one answer is scripted.
    host.stop();
    log.calls.clear();
    script.clear();
    script.answer(vb::vbOK);
    w.transfers().mnuToolsUploadAll_Click();
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Cannot go online!  Upload failed!\r\rHardware is not "
                                         "ready, or communication\rprocess settings are not set "
                                         "correctly.")});
    EXPECT_TRUE(uploads().isEmpty());
    expectFrameReleased();
}

TEST_F(Uploads, AnUploadStartedWhileATransferRunsIsRefused) {
    // These commands start from inside the zone table's upload, as a user could do while the
    // progress window handles events. Each one must be refused before it asks or reads anything.
    c->zone->onUpload = [this] {
        w.transfers().mnuToolsUploadAll_Click();
        w.transfers().uploadItem(ChildKind::Jog);
        w.transfers().mnuToolsDownloadAll_Click();
    };
    ScriptedMessages script;
    // The first Yes confirms the zone upload; the rest accepts the three refusals and whatever
    // follows them.
    script.answer(vb::vbYes).acceptAll();
    w.transfers().uploadItem(ChildKind::Zone);
    // Text 0 is the zone table's confirmation, so texts 1 to 3 are the refusals, one for each
    // command tried in the hook.
    EXPECT_EQ(script.texts().mid(1, 3),
              QStringList(3, QStringLiteral("A transfer is in progress!  Stop the transfer first.")));
    EXPECT_EQ(uploads(), QStringList{"Zone.Upload"});
}

// ---- reopening the windows ---------------------------------------------------------------------

TEST_F(Uploads, TheUploadedWindowsReopenByModuleAndKey) {
    // Calls the reopening directly, without an upload, so that each pair of selected module and
    // key can be tried on its own.
    struct Case {
        ModuleKind module;
        const char* key;
        QStringList opened;
    };
    const QStringList none;
    // The result depends on both columns. "All" opens one window under the editor and the tuning
    // modules but none under `IndexerSetup`, where "All Parameters" opens five and "All Tables"
    // three.
    const Case cases[] = {
        {ParameterEditor, "All", {"Editor.Show"}},
        {ParameterEditor, "All Parameters", {"Editor.Show"}},
        {ParameterEditor, "Tuning Parameters", none},
        {ParameterEditor, "Index Table", none},
        {GainSetupTuning, "All", {"Tuning.Show"}},
        {GainSetupTuning, "All Parameters", {"Tuning.Show"}},
        {GainSetupTuning, "Tuning Parameters", {"Tuning.Show"}},
        {GainSetupTuning, "Zone Table", none},
        {IndexerSetup, "All", none},
        {IndexerSetup, "Tuning Parameters", none},
        {IndexerSetup,
         "All Parameters",
         {"FlexibleIO.Show", "Homing.Show", "Interface.Show", "OverTravel.Show", "MechanicalSystem.Show"}},
        {IndexerSetup, "Flexible I/O Parameters", {"FlexibleIO.Show"}},
        {IndexerSetup, "Homing Parameters", {"Homing.Show"}},
        {IndexerSetup, "Interface Parameters", {"Interface.Show"}},
        {IndexerSetup, "Over Travel Parameters", {"OverTravel.Show"}},
        {IndexerSetup, "Mechanical System Parameters", {"MechanicalSystem.Show"}},
        {IndexerSetup, "Index Table", {"Position.Show"}},
        {IndexerSetup, "Jog Table", {"Jog.Show"}},
        {IndexerSetup, "Zone Table", {"Zone.Show"}},
        {IndexerSetup, "All Tables", {"Position.Show", "Jog.Show", "Zone.Show"}},
        {IndexerSetup, "all tables", none}, // keys compare exactly
        {TestRun, "All", none},
        {MonitoringTroubleshooting, "All Parameters", none},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(int(k.module)) + " " + k.key);
        w.state().setSelectedModule(k.module);
        // Marks all windows closed before each case. One still marked open would be brought to the
        // front or passed over, and the list of `.Show` entries would depend on the cases before
        // it.
        for (int f = 0; f < int(ToolWindowFlag::Count); ++f)
            w.state().setOpened(ToolWindowFlag(f), false);
        log.calls.clear();
        w.transfers().LaunchUploadedToolWindows(QLatin1String(k.key));
        EXPECT_EQ(windows(), k.opened);
    }

    // Open modeless windows come to the front; an open modal one is not opened again.
    w.state().setSelectedModule(IndexerSetup);
    w.state().setOpened(ChildKind::Jog, true);
    w.state().setOpened(ChildKind::Zone, true);
    log.calls.clear();
    w.transfers().LaunchUploadedToolWindows(QStringLiteral("All Tables"));
    // The index table's window was not marked open and is shown afresh; the other two just come
    // forward, all in the order of the key's list.
    EXPECT_EQ(windows(), (QStringList{"Position.Show", "Jog.BringToFront", "Zone.BringToFront"}));
    w.state().setSelectedModule(ParameterEditor);
    w.state().setOpened(ChildKind::Editor, true);
    log.calls.clear();
    w.transfers().LaunchUploadedToolWindows(QStringLiteral("All"));
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(Uploads, AProjectWithoutAnItemPassesItOverInAMultiUploadAndRefusesItAlone) {
    ProjectChildFactory f = shownFactory(log);
    // An empty maker means that the project has no such child. One table and two parameter groups
    // are taken out, so both halves of a multi-item upload meet a gap.
    f.set(ChildKind::FlexibleIO, {});
    f.set(ChildKind::Homing, {});
    f.set(ChildKind::Zone, {});
    ScriptedMessages quiet;
    // Accepts any box that the change of project may raise, apart from the script used for the
    // uploads below.
    quiet.acceptAll();
    ASSERT_TRUE(w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), f, QStringLiteral("x"))));
    // The pointers taken in `SetUp` belong to the previous project and must not be used any more.
    c = std::make_unique<Children>(*w.state().CurrentProject());
    w.state().setSelectedModule(IndexerSetup);
    log.calls.clear();

    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().mnuToolsUploadAll_Click();
    // The usual order with the zone table left out; a gap neither stops the run nor produces a
    // message, as the two scripted answers show.
    EXPECT_EQ(uploads(),
              (QStringList{"MechanicalSystem.Upload", "Editor.Upload", "Jog.Upload", "Position.Upload"}));
    EXPECT_EQ(commits(), (QStringList{"Tuning.Commit(0)", "Interface.Commit(0)", "OverTravel.Commit(0)",
                                      "Editor.Commit(1)", "MechanicalSystem.Commit(1)", "Position.Commit(1)",
                                      "Jog.Commit(1)"}));

    log.calls.clear();
    w.transfers().LaunchUploadedToolWindows(QStringLiteral("All Parameters"));
    EXPECT_EQ(windows(), (QStringList{"Interface.Show", "OverTravel.Show", "MechanicalSystem.Show"}));

    // Reached anyway, a single upload of a missing item is the command's own error.
    log.calls.clear();
    script.clear();
    // A single answer is scripted, for the error: no confirmation is asked when the item does not
    // exist.
    script.answer(vb::vbOK);
    w.transfers().uploadItem(ChildKind::Zone);
    // Only the first line is compared, because the detail after the line break comes from the
    // error itself.
    EXPECT_TRUE(script.texts().first().startsWith(QStringLiteral("Upload Zone Table failed!\r")));
    EXPECT_TRUE(uploads().isEmpty());
    expectFrameReleased();
}

TEST_F(Uploads, SingleUploadsOfItemsTheProgramDoesNotMakeStayDisabled) {
    // The program's own children: every single upload is offered exactly when its child exists.
    const ProjectChildFactory& f = ProgramChildren::standard();
    // Pairs each command with whether the program's own factory can make its child. The three
    // commands for several items are listed as present, since they pass over gaps and so do not
    // depend on a single child.
    const struct {
        bool present;
        const char* command;
    } cases[] = {
        {f.makes(ChildKind::Tuning), "mnuToolsUploadParameterTuning"},
        {f.makes(ChildKind::MechanicalSystem), "mnuToolsUploadParameterMechanicalSystem"},
        {f.makes(ChildKind::Interface), "mnuToolsUploadParameterInterface"},
        {f.makes(ChildKind::FlexibleIO), "mnuToolsUploadParameterFlexibleIO"},
        {f.makes(ChildKind::OverTravel), "mnuToolsUploadParameterOverTravel"},
        {f.makes(ChildKind::Homing), "mnuToolsUploadParameterHoming"},
        {f.makes(ChildKind::Position), "mnuToolsUploadTableIndex"},
        {f.makes(ChildKind::Jog), "mnuToolsUploadTableJog"},
        {f.makes(ChildKind::Zone), "mnuToolsUploadTableZone"},
        {true, "mnuToolsUploadAll"},
        {true, "mnuToolsUploadParameterAll"},
        {true, "mnuToolsUploadTableAll"},
    };
    // The command's name is added to the output because the loop sets no trace, and a failure
    // would otherwise not show which row it came from.
    for (const auto& k : cases)
        EXPECT_EQ(MainMenus::isPendingCommand(QLatin1String(k.command)), !k.present) << k.command;
    // Guards against an empty result: a factory that made nothing, with all single uploads
    // pending, would satisfy the loop above.
    EXPECT_TRUE(f.makes(ChildKind::Tuning));
}

} // namespace
