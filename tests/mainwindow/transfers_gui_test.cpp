// The main window's downloads, their progress and status display and the factory resets, with the
// project's children as doubles and the real device object on the fake module.

#include "project/ProjectDoubles.h"

#include "device/clsPL2Pelta2.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/OnlineProjectFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Fault = FakeQx410Engine::Fault;

// The texts here are compared whole with what the message boxes show, so a changed word or line
// break in the program fails the tests that use them. The \r is the line break inside a box text.
const QString kDownloadAllQuestion = QStringLiteral(
    "All parameter and table data will be downloaded to the controller.\rDo you wish to proceed?");
const QString kRefusal = QStringLiteral("A transfer is in progress!  Stop the transfer first.");
const QString kDownloadError = QStringLiteral("Error downloading data to controller!");

/// The frame with a project of child doubles, the device object bound to the fake module on COM1
/// (the only port), offline until goOnline().
class Transfers : public FrameFixture {
protected:
    // The 19200 is the rate the baud-rate tests start from. Rate index 1 names the same 19200, so
    // a change to index 1 counts as no change, while index 2 means 38400.
    Transfers() : FrameFixture(19200, true) {}

    // A fatal assertion in a called function returns from that function alone, so the base SetUp
    // is wrapped to stop here as well. The project has to be current before Children is built from
    // it, and the log is cleared last so that calls made while setting up do not count in a test.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        ASSERT_TRUE(w.setCurrentProject(
            std::make_shared<clsPL2Project>(w.session(), doublesFactory(log), QStringLiteral("x"))));
        c = std::make_unique<Children>(*w.state().CurrentProject());
        // These 100 rows enter the step total of Download All: 100 + 176 + 8 gives the 284 that
        // its test expects. A test that needs another total overwrites the field before it starts
        // the command.
        c->editor->rowsInArray = 100;
        log.calls.clear();
    }
    void TearDown() override {
        // The hook is global and may hold references to locals of the finished test body. It is
        // cleared before the base class takes the frame down, because a yield during that work
        // would otherwise call into variables that no longer exist.
        Yield::setHook({});
        FrameFixture::TearDown();
    }

    // Picks the download calls out of the doubles' log, in call order. An entry reads like
    // "Position.Download(1)"; the argument is 1 under Download All and 0 under Download New and
    // the tuning download, so a comparison also checks which kind of download was asked for.
    QStringList downloads() const { return log.only(QStringLiteral(".Download")); }
    // The window belongs to the procedure object and goes away with it, so this is null outside a
    // transfer. Tests call it from an onDownload callback, which runs while the command is still
    // inside its click handler.
    frmDialogStop* progressWindow() const {
        return w.state().Procedure() ? w.state().Procedure()->window() : nullptr;
    }

    /// The lines sent that reset the module or switch its servo, in order.
    QStringList resetLinesSent() {
        // Filters the sent lines by their form and keeps their order. From "0PGMSTORE",
        // "0PGMINIT", "0RES" and "0SVON" it keeps the last three, so a reset test does not depend
        // on other traffic such as queries or store commands.
        QStringList resets;
        for (const QString& line : sent())
            if (line.endsWith(QLatin1String("INIT")) || line.endsWith(QLatin1String("RES")) ||
                line.startsWith(QLatin1String("0SV")))
                resets << line;
        return resets;
    }

    /// Whether a transfer left nothing of itself behind.
    void expectFrameReleased() {
        // These are non-fatal checks, so a test can call this after each of several commands and
        // still go on. A leftover procedure or busy state would make the next command end in the
        // refusal box, and a leftover count would give the next transfer a wrong overall number.
        EXPECT_EQ(w.state().Procedure(), nullptr);
        EXPECT_EQ(w.transfers().Finished(), 0);
        EXPECT_FALSE(w.state().Busy());
    }

    // Gives the tests the child doubles of the project that SetUp made current. A test that sets
    // another project has to build this again before it uses it.
    std::unique_ptr<Children> c;
};

// ---- progress and status display ---------------------------------------------------------------

TEST_F(Transfers, EveryProgressAndStatusEventWritesItsTextIntoPanelOne) {
    ScriptedMessages script;
    struct Case {
        // The children are passed in, so most entries need no capture. The entries that raise a
        // signal of the project or the device capture the fixture instead.
        std::function<void(Children&)> raise;
        const char* text;
    };
    // The signals are emitted directly, with no transfer running. The bool selects "Uploading"
    // when true and "Downloading" when false. Parameter groups read "5 of 120 Parameters" while
    // tables read "Row 5 of 128 Rows", and two kinds show under another name: Editor as "All
    // Parameters" and Position as "Index Table".
    const Case cases[] = {
        {[](Children& c) { emit c.editor->transferProgress(ChildKind::Editor, false, 5, 120); },
         "Downloading All Parameters: 5 of 120 Parameters"},
        {[](Children& c) { emit c.editor->transferProgress(ChildKind::Editor, true, 5, 120); },
         "Uploading All Parameters: 5 of 120 Parameters"},
        {[](Children& c) { emit c.flexibleIO->transferProgress(ChildKind::FlexibleIO, false, 1, 9); },
         "Downloading Flexible I/O Parameters: 1 of 9 Parameters"},
        {[](Children& c) { emit c.flexibleIO->transferProgress(ChildKind::FlexibleIO, true, 1, 9); },
         "Uploading Flexible I/O Parameters: 1 of 9 Parameters"},
        {[](Children& c) { emit c.homing->transferProgress(ChildKind::Homing, false, 2, 7); },
         "Downloading Homing Parameters: 2 of 7 Parameters"},
        {[](Children& c) { emit c.homing->transferProgress(ChildKind::Homing, true, 2, 7); },
         "Uploading Homing Parameters: 2 of 7 Parameters"},
        {[](Children& c) { emit c.interfaceGroup->transferProgress(ChildKind::Interface, false, 3, 4); },
         "Downloading Interface Parameters: 3 of 4 Parameters"},
        {[](Children& c) { emit c.interfaceGroup->transferProgress(ChildKind::Interface, true, 3, 4); },
         "Uploading Interface Parameters: 3 of 4 Parameters"},
        {[](Children& c) { emit c.mechanical->transferProgress(ChildKind::MechanicalSystem, false, 8, 8); },
         "Downloading Mechanical System Parameters: 8 of 8 Parameters"},
        {[](Children& c) { emit c.mechanical->transferProgress(ChildKind::MechanicalSystem, true, 1, 15); },
         "Uploading Mechanical System Parameters: 1 of 15 Parameters"},
        {[](Children& c) { emit c.overTravel->transferProgress(ChildKind::OverTravel, false, 1, 2); },
         "Downloading Over Travel Parameters: 1 of 2 Parameters"},
        {[](Children& c) { emit c.overTravel->transferProgress(ChildKind::OverTravel, true, 1, 2); },
         "Uploading Over Travel Parameters: 1 of 2 Parameters"},
        {[](Children& c) { emit c.tuning->transferProgress(ChildKind::Tuning, false, 10, 12); },
         "Downloading Tuning Parameters: 10 of 12 Parameters"},
        {[](Children& c) { emit c.tuning->transferProgress(ChildKind::Tuning, true, 10, 12); },
         "Uploading Tuning Parameters: 10 of 12 Parameters"},
        {[](Children& c) { emit c.position->transferProgress(ChildKind::Position, false, 5, 128); },
         "Downloading Index Table Row 5 of 128 Rows"},
        {[](Children& c) { emit c.position->transferProgress(ChildKind::Position, true, 128, 128); },
         "Uploading Index Table Row 128 of 128 Rows"},
        {[](Children& c) { emit c.jog->transferProgress(ChildKind::Jog, false, 16, 16); },
         "Downloading Jog Table Row 16 of 16 Rows"},
        {[](Children& c) { emit c.jog->transferProgress(ChildKind::Jog, true, 1, 16); },
         "Uploading Jog Table Row 1 of 16 Rows"},
        {[](Children& c) { emit c.zone->transferProgress(ChildKind::Zone, false, 32, 32); },
         "Downloading Zone Table Row 32 of 32 Rows"},
        {[](Children& c) { emit c.zone->transferProgress(ChildKind::Zone, true, 7, 32); },
         "Uploading Zone Table Row 7 of 32 Rows"},
        {[](Children& c) {
             emit c.editor->statusChanged(ChildKind::Editor, QStringLiteral("Download Complete"));
         },
         "All Parameters Download Complete"},
        {[](Children& c) {
             emit c.flexibleIO->statusChanged(ChildKind::FlexibleIO, QStringLiteral("Upload Failed"));
         },
         "Flexible I/O Parameters Upload Failed"},
        {[](Children& c) {
             emit c.homing->statusChanged(ChildKind::Homing, QStringLiteral("Download Terminated"));
         },
         "Homing Parameters Download Terminated"},
        {[](Children& c) {
             emit c.interfaceGroup->statusChanged(ChildKind::Interface, QStringLiteral("Upload Complete"));
         },
         "Interface Parameters Upload Complete"},
        {[](Children& c) {
             emit c.mechanical->statusChanged(ChildKind::MechanicalSystem, QStringLiteral("Download Failed"));
         },
         "Mechanical System Parameters Download Failed"},
        {[](Children& c) {
             emit c.overTravel->statusChanged(ChildKind::OverTravel, QStringLiteral("Upload Terminated"));
         },
         "Over Travel Parameters Upload Terminated"},
        {[](Children& c) {
             emit c.tuning->statusChanged(ChildKind::Tuning, QStringLiteral("Download Complete"));
         },
         "Tuning Parameters Download Complete"},
        {[](Children& c) {
             emit c.position->statusChanged(ChildKind::Position, QStringLiteral("Download Failed"));
         },
         "Index Table Download Failed"},
        {[](Children& c) { emit c.jog->statusChanged(ChildKind::Jog, QStringLiteral("Upload Complete")); },
         "Jog Table Upload Complete"},
        {[](Children& c) { emit c.zone->statusChanged(ChildKind::Zone, QString()); }, "Zone Table "},
        {[this](Children&) { emit w.state().CurrentProject()->DownloadComplete(); }, "Download Complete"},
        {[this](Children&) { emit w.state().CurrentProject()->UploadComplete(); }, "Upload Complete"},
        {[this](Children&) {
             // The two arguments are set into a fixed frame: "Current Alarm" and "Start" become
             // "Reset Current Alarm Defaults Start". The reset commands further down are checked
             // through the same form of text.
             emit w.state().Pelta2()->ResetStatus(QStringLiteral("Current Alarm"), QStringLiteral("Start"));
         },
         "Reset Current Alarm Defaults Start"},
        {[this](Children&) {
             emit w.state().Pelta2()->ResetStatus(QStringLiteral("Index Table"), QStringLiteral("Complete"));
         },
         "Reset Index Table Defaults Complete"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        // The panel gets a known text before each event. Without it, an event that writes nothing
        // could go unnoticed behind the text of an earlier case.
        w.sbStatusBar()->setStatus(QStringLiteral("before"));
        k.raise(*c);
        // The panel puts "System Status: " in front of whatever status it is given, so the table
        // holds the bare text and the prefix is added here.
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: ") + QLatin1String(k.text));
    }
    // Without a transfer nothing is counted.
    EXPECT_EQ(w.transfers().Finished(), 0);
}

// Two counts run side by side: the row number carried by the event, which starts again with each
// group, and the frame's own count of events, which runs on across groups. The model is installed
// by hand, so the numbers depend on nothing but the signals emitted here.
TEST_F(Transfers, ProgressEventsFillTheModelAndCountOnAcrossGroups) {
    w.state().setProcedure(std::make_shared<clsPL2Procedure>(w.session()));
    // This is the overall total shown after "of" in the Total text. It is independent of the 128
    // rows that the events report for their own group.
    w.state().Procedure()->setSteps(300);
    for (qint16 row = 1; row <= 5; ++row)
        emit c->position->transferProgress(ChildKind::Position, false, row, 128);
    clsPL2Procedure* model = w.state().Procedure();
    // After five rows both counts stand at 5, but they come from different places: CurrentFinished
    // is the row in the last event, Finished the number of events so far. The difference shows
    // once a second group begins.
    EXPECT_EQ(model->CurrentFinished(), 5);
    EXPECT_EQ(model->CurrentSteps(), 128);
    EXPECT_EQ(model->Current(), QStringLiteral("Downloading Index Table Row 5 of 128 Rows"));
    EXPECT_EQ(model->Finished(), 5);
    EXPECT_EQ(model->Total(), QStringLiteral("Downloading Item 5 of 300 Total"));

    for (qint16 row = 6; row <= 128; ++row)
        emit c->position->transferProgress(ChildKind::Position, false, row, 128);
    // The position rows have brought the overall count to 128, so this first editor event makes it
    // 129 while the group's own count goes back to 1. The event is an upload, and the Total text
    // takes its verb from the latest event.
    emit c->editor->transferProgress(ChildKind::Editor, true, 1, 120);
    EXPECT_EQ(model->Finished(), 129);
    EXPECT_EQ(model->Total(), QStringLiteral("Uploading Item 129 of 300 Total"));
    EXPECT_EQ(model->Current(), QStringLiteral("Uploading All Parameters: 1 of 120 Parameters"));

    // Past Steps the count goes on; at the top of 16 bits it stays instead of wrapping.
    w.transfers().setFinished(32766);
    emit c->jog->transferProgress(ChildKind::Jog, false, 1, 16);
    emit c->jog->transferProgress(ChildKind::Jog, false, 2, 16);
    // The first event takes the count from 32766 to 32767, the largest value of a qint16. One more
    // step would turn it into -32768, which would show as a negative item number.
    EXPECT_EQ(model->Finished(), 32767);
    // No command ran here, so nothing else releases the procedure or resets the count. Both are
    // put back by hand to leave the frame as a finished transfer would.
    w.state().setProcedure(nullptr);
    w.transfers().setFinished(0);
}

TEST_F(Transfers, TheProgressWindowKeepsItsWidthAcrossTheLabelsOfATransfer) {
    // Every group's row event in both directions, from a short count to the largest.
    using Raise = std::function<void(qint16, qint16)>;
    Children& k = *c;
    // There are ten groups with two directions each, so 20 entries. The count at the end of the
    // test relies on this number, and a new entry here has to be matched there.
    const Raise raises[] = {
        [&](qint16 r, qint16 n) { emit k.editor->transferProgress(ChildKind::Editor, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.editor->transferProgress(ChildKind::Editor, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.flexibleIO->transferProgress(ChildKind::FlexibleIO, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.flexibleIO->transferProgress(ChildKind::FlexibleIO, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.homing->transferProgress(ChildKind::Homing, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.homing->transferProgress(ChildKind::Homing, true, r, n); },
        [&](qint16 r, qint16 n) {
            emit k.interfaceGroup->transferProgress(ChildKind::Interface, false, r, n);
        },
        [&](qint16 r, qint16 n) {
            emit k.interfaceGroup->transferProgress(ChildKind::Interface, true, r, n);
        },
        [&](qint16 r, qint16 n) {
            emit k.mechanical->transferProgress(ChildKind::MechanicalSystem, false, r, n);
        },
        [&](qint16 r, qint16 n) {
            emit k.mechanical->transferProgress(ChildKind::MechanicalSystem, true, r, n);
        },
        [&](qint16 r, qint16 n) { emit k.overTravel->transferProgress(ChildKind::OverTravel, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.overTravel->transferProgress(ChildKind::OverTravel, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.tuning->transferProgress(ChildKind::Tuning, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.tuning->transferProgress(ChildKind::Tuning, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.position->transferProgress(ChildKind::Position, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.position->transferProgress(ChildKind::Position, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.jog->transferProgress(ChildKind::Jog, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.jog->transferProgress(ChildKind::Jog, true, r, n); },
        [&](qint16 r, qint16 n) { emit k.zone->transferProgress(ChildKind::Zone, false, r, n); },
        [&](qint16 r, qint16 n) { emit k.zone->transferProgress(ChildKind::Zone, true, r, n); },
    };
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // Counts the label checks that were really made. They sit in a callback, and if that did not
    // run, or left early at its assertion, the test would otherwise pass without having checked
    // anything.
    int checked = 0;
    // Inside Download All, with its progress window up.
    c->position->onDownload = [&] {
        // The assertion on the next line leaves the lambda, not the test. The click then continues
        // and the count at the end shows the missing checks.
        frmDialogStop* window = progressWindow();
        ASSERT_NE(window, nullptr);
        // The reference width is read before the first of these events reaches the window, so a
        // label that makes the window grow is noticed even if the later widths agree with each
        // other.
        const int width = window->width();
        // The counts have one, three and five digits, and 32767 is the largest value the signal
        // can carry. With 8, the overall count is set to 7 and the twenty events take it from 8 to
        // 27; with 32767 it reaches the top at the first event and stays there.
        for (qint16 count : {qint16(8), qint16(128), qint16(32767)}) {
            // The overall count reaches as many digits as the rows.
            w.transfers().setFinished(static_cast<qint16>(count - 1));
            for (const Raise& raise : raises) {
                // Row and total get the same number, so the text carries its greatest number of
                // digits on both sides of "of".
                raise(count, count);
                // The event fills the model, and this call brings the model's texts into the
                // labels. It is made directly so that the check does not wait for the window's own
                // refresh. The size hints are then held against the bars, since a hint wider than
                // the bar would mean a cut-off text.
                window->UpdateProgress();
                SCOPED_TRACE(window->lblCurrent()->text().toStdString());
                EXPECT_EQ(window->width(), width);
                EXPECT_LE(window->lblCurrent()->sizeHint().width(), window->pcbCurrent()->width());
                EXPECT_LE(window->lblTotal()->sizeHint().width(), window->pcbTotal()->width());
                ++checked;
            }
        }
    };
    ScriptedMessages script;
    // One answer is for the question at the start and one for the box at the end. The callback
    // between them raises no box.
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    // Three counts for each of 20 events make 60 checks.
    EXPECT_EQ(checked, 3 * 20);
}

TEST_F(Transfers, MechanicalVerdictsAndTheResolutionReportShowTheirBoxes) {
    struct Case {
        // These signals carry what they need themselves, so the callable takes no argument and
        // captures the fixture. The last one belongs to the project, the first three to the
        // mechanical system child.
        std::function<void()> raise;
        const char* panel; // empty: panel 1 unchanged
        QString box;
        int icon;
    };
    const Case cases[] = {
        {[this] { emit c->mechanical->MechanicalSystemCheckSumFailed(); },
         "System Status: Mechanical System Parameters Upload CheckSum Failed",
         QStringLiteral(
             "The mechanical system data used to calculate the electronic gear ratio was not available "
             "and could not be uploaded.\rPlease check the data in the mechanical system window."),
         vb::vbInformation},
        {[this] { emit c->mechanical->MechanicalSystemNoCheckSum(); },
         "System Status: Mechanical System Parameters Upload Failed",
         QStringLiteral(
             "There is no mechanical system data stored in the controller!\rPrevious mechanical system "
             "project values have been restored."),
         vb::vbInformation},
        {[this] { emit c->mechanical->MechanicalSystemZeroSystem(); },
         "System Status: Mechanical System Parameters Upload Failed",
         QStringLiteral(
             "Improper mechanical system data!\rOne or more mechanical system data (N1, N2, or measure "
             "value) stored in the controller is zero!\rPrevious mechanical system project values have "
             "been restored."),
         vb::vbInformation},
        {[this] {
             emit w.state().CurrentProject()->InvalidatedResolutionUpdate(
                 QStringLiteral("Index table, Homing"));
         },
         "",
         QStringLiteral(
             "Warning!  Data invalidation occurred while updating project data after resolution "
             "change!\rLimit values have replaced invalid data!\r\rCheck the following data sets: Index "
             "table, Homing"),
         vb::vbExclamation},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.box.toStdString());
        ScriptedMessages script;
        // The status is read while the box is up, not after it closes. That fixes the order: the
        // panel must already carry its new text when the user sees the box.
        QString panelWhenShown;
        // The expectations on the box sit inside the handler and would be skipped if no box came.
        // In that case panelWhenShown stays empty and the comparison after the signal fails, so a
        // missing box is still noticed.
        MessageLayer::setHandler([&](const MessageRecord& r) {
            panelWhenShown = w.sbStatusBar()->panelText(1);
            EXPECT_EQ(r.text, k.box);
            EXPECT_EQ(r.icon(), k.icon);
            EXPECT_EQ(r.buttons(), vb::vbOKOnly);
            EXPECT_EQ(r.title, QStringLiteral("Quindalore"));
            return int(vb::vbOK);
        });
        w.sbStatusBar()->setStatus(QStringLiteral("before"));
        k.raise();
        // The handler refers to locals of this pass of the loop, so it is removed before they go
        // out of scope.
        MessageLayer::setHandler({});
        // The test on the first character tells an empty panel text from a filled one. For the
        // resolution report the panel must still show the "before" that was set just above.
        EXPECT_EQ(panelWhenShown, *k.panel ? QLatin1String(k.panel) : QLatin1String("System Status: before"));
    }
}

// Raises the closed signal of nine tool windows and checks the frame's record of them. No real
// window is opened; the flag and the signal alone are enough to show that the signal is connected
// and that the right kind is cleared.
TEST_F(Transfers, EveryToolWindowClosedThroughTheProjectIsClosedByTheFrame) {
    struct Case {
        std::function<void(Children&)> raise;
        ChildKind flag;
    };
    const Case cases[] = {
        {[](Children& c) { emit c.flexibleIO->closed(ChildKind::FlexibleIO); }, ChildKind::FlexibleIO},
        {[](Children& c) { emit c.homing->closed(ChildKind::Homing); }, ChildKind::Homing},
        {[](Children& c) { emit c.interfaceGroup->closed(ChildKind::Interface); }, ChildKind::Interface},
        {[](Children& c) { emit c.overTravel->closed(ChildKind::OverTravel); }, ChildKind::OverTravel},
        {[](Children& c) { emit c.position->closed(ChildKind::Position); }, ChildKind::Position},
        {[](Children& c) { emit c.jog->closed(ChildKind::Jog); }, ChildKind::Jog},
        {[](Children& c) { emit c.zone->closed(ChildKind::Zone); }, ChildKind::Zone},
        {[](Children& c) { emit c.monitoring->closed(ChildKind::Monitoring); }, ChildKind::Monitoring},
        {[](Children& c) { emit c.terminal->closed(ChildKind::Terminal); }, ChildKind::Terminal},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.flag));
        // The flag is set first, so finding it cleared afterwards can come from the signal alone.
        w.state().setOpened(k.flag, true);
        k.raise(*c);
        EXPECT_FALSE(w.state().Opened(k.flag));
    }
}

// ---- Download All ------------------------------------------------------------------------------

TEST_F(Transfers, DownloadAllSendsTheProjectWithItsProgressWindowAndEndsComplete) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    w.state().setStopProcedure(true); // an old Stop must not end this transfer
    QString caption;
    bool showsBothBars = false;
    qint16 steps = 0;
    // Runs while the first item is being sent. The window and the procedure are gone once the
    // click returns, so what has to be checked later is copied into locals here.
    c->position->onDownload = [&] {
        ASSERT_NE(progressWindow(), nullptr);
        caption = progressWindow()->windowTitle();
        showsBothBars = !progressWindow()->pcbCurrent()->isHidden();
        steps = w.state().Procedure()->Steps();
        EXPECT_TRUE(w.state().Busy());
        // The stop request set before the command must already be gone when the first item starts.
        // Had it survived, the transfer would end as terminated although nobody pressed Stop in
        // it.
        EXPECT_FALSE(w.state().StopProcedure());
    };
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();

    EXPECT_EQ(script.texts(), (QStringList{kDownloadAllQuestion, QStringLiteral("Download All complete!")}));
    EXPECT_EQ(script.boxes().at(1).icon(), vb::vbInformation);
    EXPECT_EQ(caption, QStringLiteral("Download All"));
    EXPECT_TRUE(showsBothBars);
    // The 100 is the editor's row count from SetUp, and 176 equals 128 + 16 + 32, the row counts
    // the index, jog and zone tables report in the progress tests. The total of 284 is fixed
    // before the first item goes out.
    EXPECT_EQ(steps, 100 + 176 + 8);
    EXPECT_EQ(downloads(), (QStringList{"Position.Download(1)", "Jog.Download(1)", "Zone.Download(1)",
                                        "Editor.Download(1)", "MechanicalSystem.Download(1)"}));
    // The doubles send nothing for their data, so these lines come from the command itself: a
    // store command for each of the three tables and the module's reset at the very end. Order
    // matters, since the reset must follow the last item.
    EXPECT_EQ(sent(), (QStringList{"0PGMSTORE", "0JSPDSTORE", "0ZONESTORE", "0RES"}));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Download Complete"));
    expectFrameReleased();
    EXPECT_TRUE(w.state().IsOnline());
}

// Starts with the display offline and lets the command open the link by itself. The reset line
// among the sent ones shows that the transfer reached the module, while the status bar and the
// online flag must not change to online because of it.
TEST_F(Transfers, DownloadAllStartedOfflineConnectsSilentlyAndTheDisplayStaysOffline) {
    w.PostOffline();
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    EXPECT_TRUE(sent().contains(QStringLiteral("0RES")));
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_TRUE(w.state().Pelta2CommExists()); // the link stays open behind the Offline display
}

TEST_F(Transfers, CancelAtTheConfirmationWritesNothing) {
    w.PostOffline();
    ScriptedMessages script;
    script.answer(vb::vbCancel);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts(), QStringList{kDownloadAllQuestion});
    EXPECT_TRUE(downloads().isEmpty());
    // The link is open although the user cancelled, because the silent connect comes before the
    // question. The same order explains why a failed connect ends the command with no question
    // asked.
    EXPECT_TRUE(w.state().Pelta2CommExists());
    EXPECT_FALSE(w.state().IsOnline());
    expectFrameReleased();
}

TEST_F(Transfers, AFailedSilentConnectEndsTheCommandWithItsMessage) {
    // With the host stopped the connect fails, and the single scripted answer is for the failure
    // message. The confirmation must not appear first: asking the user to confirm a download that
    // cannot start would be pointless.
    host.stop();
    ScriptedMessages script;
    script.answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Cannot go online!  Download failed!\r\rHardware is not "
                                         "ready, or communication\rprocess settings are not set "
                                         "correctly.")});
    EXPECT_EQ(script.boxes().at(0).icon(), vb::vbExclamation);
    EXPECT_TRUE(downloads().isEmpty());
    expectFrameReleased();
}

TEST_F(Transfers, StopDuringDownloadAllEndsTerminatedAndClearsTheRequest) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    c->position->onDownload = [&] {
        ASSERT_NE(progressWindow(), nullptr);
        // Pressing Stop hides the window at once, but the procedure still exists until the command
        // ends, so the window pointer can still be used on the next line.
        progressWindow()->cmdStop()->click();
        EXPECT_TRUE(progressWindow()->isHidden());
    };
    c->jog->downloadResult = false; // the next table sees the request before its first row
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    // A false result from an item is read together with the stop request. With the request set the
    // command ends as terminated; without it, as the next test shows, the same false result gives
    // the download error.
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All terminated!"));
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_FALSE(w.state().StopProcedure());
    // The jog table is the last item tried: zone, editor and mechanical system are not started.
    // The reset is left out as well, so the module is not restarted on half a project.
    EXPECT_EQ(downloads(), (QStringList{"Position.Download(1)", "Jog.Download(1)"}));
    EXPECT_FALSE(sent().contains(QStringLiteral("0RES")));
    expectFrameReleased();
}

TEST_F(Transfers, AFailedItemEndsWithTheErrorMessage) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // The editor is the fourth of five items, so three tables have gone out before the failure. No
    // stop was asked for, which makes this an error and not a termination, and again no reset
    // follows.
    c->editor->downloadResult = false;
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), kDownloadError);
    EXPECT_FALSE(sent().contains(QStringLiteral("0RES")));
    expectFrameReleased();
}

TEST_F(Transfers, AStepCountBeyondSixteenBitsIsTheCommandsFailure) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // 32700 + 176 + 8 is 32884, past the 32767 that a qint16 holds. The sum is taken before the
    // first item, so the failure must leave no download call and no line sent.
    c->editor->rowsInArray = 32700;
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All failed!\rOverflow"));
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_TRUE(sent().isEmpty());
    expectFrameReleased();

    // Download New's count overflows the same way.
    c->editor->rowsInArray = 100;
    // Without a modified item Download New ends with its "No new changes" message and does not get
    // as far as counting. With one, the new rows add up to 128 + 32700 = 32828, which is again too
    // large.
    c->position->setIsDirty(true);
    c->position->newRows = 128;
    c->editor->newRows = 32700;
    script.clear();
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadNew_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download New failed!\rOverflow"));
    EXPECT_TRUE(downloads().isEmpty());
    expectFrameReleased();
}

TEST_F(Transfers, AnErrorInsideACommandNamesTheCommandAndReleasesTheFrame) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // The error is thrown inside a child's download and has to travel through the running command.
    // The text given here must come back in the box behind the command's own name, as in "Download
    // New failed!\rNo current record."
    const auto fail = [] {
        throw RuntimeError(3021, QStringLiteral("clsZone"), QStringLiteral("No current record."));
    };
    // Download New needs a modified item to get past its early message. The index table is the
    // first item sent in both large commands, so the error strikes there, while the tuning
    // download meets it in its own group.
    c->position->setIsDirty(true);
    c->tuning->setIsDirty(true);
    c->position->onDownload = fail;
    c->tuning->onDownload = fail;
    struct Case {
        void (TransferController::*command)();
        // Counts the confirmation boxes before the error: one for the two large commands, none for
        // the tuning download. One more answer is then added for the error box itself.
        int questions;
        const char* text;
    };
    const Case cases[] = {
        {&TransferController::mnuToolsDownloadAll_Click, 1, "Download All failed!\rNo current record."},
        {&TransferController::mnuToolsDownloadNew_Click, 1, "Download New failed!\rNo current record."},
        {&TransferController::TuningDownload, 0, "Download Tuning Parameters failed!\rNo current record."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        ScriptedMessages script;
        for (int i = 0; i < k.questions; ++i)
            script.answer(vb::vbOK);
        script.answer(vb::vbOK);
        (w.transfers().*k.command)();
        EXPECT_EQ(script.texts().last(), QLatin1String(k.text));
        EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
        expectFrameReleased();
        // A command that fails must also give back its wait cursor. One left over would stay over
        // the whole application, because Qt keeps override cursors on a stack until they are
        // restored.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(Transfers, CommandsStartedWhileATransferRunsAreRefusedWithoutDeviceTraffic) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    QStringList sentInside;
    // The five commands are started from inside the running Download All, at its first item.
    // Noting the number of sent lines before them and taking what comes after separates their
    // traffic from that of the outer transfer.
    c->position->onDownload = [&] {
        const qsizetype before = sent().size();
        w.transfers().mnuToolsDownloadNew_Click();
        w.transfers().mnuToolsDownloadAll_Click();
        w.transfers().mnuToolsResetTableIndex_Click();
        w.transfers().mnuToolsResetDefaultsAll_Click();
        w.TuningDownload();
        sentInside = sent().mid(before);
    };
    ScriptedMessages script;
    script.answer(vb::vbOK).acceptAll();
    w.transfers().mnuToolsDownloadAll_Click();
    // Box 0 is the question of the outer command, and boxes 1 to 5 are the refusals, one for each
    // inner command. An inner command that asked its own question first would break this row.
    EXPECT_EQ(script.texts().mid(1, 5), QStringList(5, kRefusal));
    EXPECT_TRUE(sentInside.isEmpty());
    // Five download calls are exactly the items of the outer transfer. More would mean that an
    // inner command got through, and fewer that it disturbed the outer one.
    EXPECT_EQ(downloads().size(), 5);
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
}

// A command that opens a modal window would hold the transfer's next command until the window
// closes: Print (menu, toolbar and key) and every other such command is refused while a transfer
// runs, as the transfer commands are, and nothing opens.
TEST_F(Transfers, CommandsThatOpenAModalWindowAreRefusedWhileATransferRuns) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // The window must be shown and active before the test, as the Ctrl+P part depends on key input
    // reaching it.
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A modal window that opens all the same is noted and closed, so that the transfer goes on.
    QStringList opened;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&opened] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            opened << modal->metaObject()->className();
            modal->close();
        }
    });
    // A modal window runs its own event loop, so the callback would not come back until it closes.
    // The timer still fires in that loop, every 20 ms, and is what keeps a failing test from
    // hanging.
    closer.start(20);
    const QStringList items = {
        QStringLiteral("mnuFilePrint"),
        QStringLiteral("mnuFileSaveAs"),
        QStringLiteral("mnuToolsCommunicationsSettings"),
        QStringLiteral("mnuToolsProductInformation"),
        QStringLiteral("mnuHelpAbout"),
        ChildKinds::row(ChildKind::ServoJog).menuItemName(),
        ChildKinds::row(ChildKind::Tuning).menuItemName(),
        ChildKinds::row(ChildKind::Editor).menuItemName(),
        ChildKinds::row(ChildKind::MechanicalSystem).menuItemName(),
    };
    ScriptedMessages script;
    // Each command, and the refusal it met (none when no box came).
    QStringList answers;
    QStringList sentInside;
    // Runs one command and records just the boxes that came up during it, joined to its name. A
    // command that raised no box leaves the name with nothing behind it, which then differs from
    // the expected refusal.
    const auto run = [&](const QString& name, const std::function<void()>& command) {
        const qsizetype before = script.texts().size();
        command();
        const QStringList boxes = script.texts().mid(before);
        answers << name + QStringLiteral(": ") + boxes.join(QLatin1Char('|'));
    };
    c->position->onDownload = [&] {
        const qsizetype before = sent().size();
        for (const QString& name : items) {
            // A missing or disabled item is not triggered and gets an empty answer. It therefore
            // shows up as a difference in the comparison instead of ending the test with a null
            // pointer.
            QAction* item = w.menus().menuItem(name);
            run(name, [item] {
                if (item && item->isEnabled())
                    item->trigger();
            });
        }
        run(QStringLiteral("tool Print"), [this] { w.menus().tool(QStringLiteral("Print"))->trigger(); });
        // The key as pressed over the main window (the progress window may have the focus).
        run(QStringLiteral("Ctrl+P"), [this] {
            QApplication::setActiveWindow(&w);
            QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        });
        sentInside = sent().mid(before);
    };
    script.answer(vb::vbOK).acceptAll();
    w.transfers().mnuToolsDownloadAll_Click();
    closer.stop();
    QStringList expected;
    for (const QString& name : items)
        expected << name + QStringLiteral(": ") + kRefusal;
    expected << QStringLiteral("tool Print: ") + kRefusal << QStringLiteral("Ctrl+P: ") + kRefusal;
    // The lists are joined with line breaks into one text on each side, so a failure shows which
    // commands behaved differently in a single report.
    EXPECT_EQ(answers.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(script.dialogs().isEmpty());
    EXPECT_TRUE(sentInside.isEmpty());
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
}

// ---- Download New ------------------------------------------------------------------------------

TEST_F(Transfers, DownloadNewWithNothingModifiedShowsOnlyItsMessage) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    ScriptedMessages script;
    script.answer(vb::vbOK);
    w.transfers().mnuToolsDownloadNew_Click();
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("No new changes have been committed!\rNew items must be "
                                         "changed and committed before download!")});
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(Transfers, DownloadNewListsTheModifiedItemsAndSendsThem) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    c->position->setIsDirty(true);
    c->jog->setIsDirty(true);
    // Rows of three groups go into the total: 1 + 3 + 2 = 6. The mechanical system is not marked
    // as modified, so it is neither named in the question nor downloaded, but its two new rows are
    // part of the count.
    c->position->newRows = 1;
    c->jog->newRows = 3;
    c->mechanical->newRows = 2;
    qint16 steps = 0;
    QString caption;
    c->position->onDownload = [&] {
        steps = w.state().Procedure()->Steps();
        caption = progressWindow()->windowTitle();
    };
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadNew_Click();
    EXPECT_EQ(
        script.texts(),
        (QStringList{QStringLiteral("The following items have been modified:\rIndex Position table, Jog "
                                    "table\r\rNew data will be downloaded to the controller.\rDo you wish to "
                                    "proceed?"),
                     QStringLiteral("Download New complete!")}));
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(caption, QStringLiteral("Download New"));
    EXPECT_EQ(downloads(), (QStringList{"Position.Download(0)", "Jog.Download(0)"}));
    // Each of the two tables sent gets its store command, and there is no module reset at the end
    // as there is under Download All.
    EXPECT_EQ(sent(), (QStringList{"0PGMSTORE", "0JSPDSTORE"}));
    expectFrameReleased();
}

TEST_F(Transfers, TheMenuItemsAndTheDownloadToolRunTheCommandsOnline) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    w.modules().DisplayFullMenuBar(true);
    w.modules().DisplayFullModuleToolBar(true);
    w.modules().DisplayStatusModuleToolBar(true);
    // The Tools menu is run through its click with the link online before the items are looked at,
    // so they are checked as a user would find them on opening the menu.
    w.mnuTools_Click();
    for (const char* name : {"mnuToolsDownloadAll", "mnuToolsDownloadNew", "mnuToolsResetDefaultsAll",
                             "mnuToolsResetParametersAll", "mnuToolsResetTablesAll",
                             "mnuToolsResetTableIndex", "mnuToolsResetTableJog", "mnuToolsResetTableZone"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MainMenus::isPendingCommand(QLatin1String(name)));
        ASSERT_NE(w.menus().menuItem(QLatin1String(name)), nullptr);
        EXPECT_TRUE(w.menus().menuItem(QLatin1String(name))->isEnabled());
    }
    ASSERT_NE(w.menus().tool(QStringLiteral("Download")), nullptr);
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Download"))->isEnabled());
    ScriptedMessages script;
    // Nothing is modified, so the answer from Download New's early message identifies which
    // command the tool runs without sending data.
    script.answer(vb::vbOK);
    w.menus().abMDIForm_ToolClick(QStringLiteral("Download"));
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("No new changes have been committed!\rNew items must be "
                                         "changed and committed before download!")});
    script.clear();
    // Answering No lets the menu item prove that it is connected to its command, since the
    // question appears, without resetting anything in the module.
    script.answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuToolsResetTableJog"))->trigger();
    EXPECT_EQ(script.boxes().size(), 1);
}

// ---- baud-rate change --------------------------------------------------------------------------

TEST_F(Transfers, APn801ChangeReconnectsAtTheNewRateAfterASuccessfulDownload) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // Does what a download of this parameter involves on both sides: the fake module receives the
    // new value, and the frame is told the rate index through the signal. The signal alone would
    // make the frame change to a rate that the module does not use.
    c->editor->onDownload = [&] {
        ASSERT_EQ(w.state().Pelta2()->SetParameter(QStringLiteral("801"), QStringLiteral("0002")),
                  Result::Success);
        emit c->editor->EditorDownloadPn801(2);
    };
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    // The baud-rate box comes before the completion box, so the reconnect belongs to the command
    // and is finished when the user reads "complete".
    EXPECT_EQ(script.texts().mid(1),
              (QStringList{QStringLiteral("Communications baud rate has been modified."),
                           QStringLiteral("Download All complete!")}));
    EXPECT_EQ(w.state().BaudRate(), 38400);
    // This is the rate on the module's side of the line. Together with the frame's own value it
    // shows that both ends agree, which the online state then confirms.
    EXPECT_EQ(host.lineBaud(), 38400);
    EXPECT_TRUE(w.state().IsOnline());
    // The reconnect writes its status after the download has written "Download Complete", so
    // "Online" is the text left in the panel.
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Online"));
    EXPECT_FALSE(w.transfers().BaudRateChanged());
}

TEST_F(Transfers, ABaudFlagWaitsForASuccessfulDownloadAndUnknownOrUnchangedRatesDoNothing) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    ScriptedMessages script;
    // A failed download keeps the flag.
    c->editor->onDownload = [&] { emit c->editor->EditorDownloadPn801(1); };
    // The mechanical system comes after the editor, so the rate signal has already been raised
    // when the download fails. That order is what makes a flag waiting behind a failed download
    // possible.
    c->mechanical->downloadResult = false;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), kDownloadError);
    // The flag and the index are kept together: the index alone could not tell whether a change is
    // still waiting, and the flag alone would not say which rate to use.
    EXPECT_TRUE(w.transfers().BaudRateChanged());
    EXPECT_EQ(w.transfers().IndexBaudRate(), 1);

    // The next successful one follows it: 19200 is the rate in use, so no reconnect and no box.
    c->editor->onDownload = nullptr;
    c->mechanical->downloadResult = true;
    script.clear();
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    // Two boxes are the question and the completion. A third would be the baud-rate notice, which
    // must not appear when the rate stays the same.
    EXPECT_EQ(script.texts().size(), 2);
    EXPECT_FALSE(w.transfers().BaudRateChanged());

    // An index that names no rate is dropped.
    emit c->interfaceGroup->InterfaceDownloadPn801(7);
    script.clear();
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().size(), 2);
    EXPECT_FALSE(w.transfers().BaudRateChanged());
    EXPECT_EQ(w.state().BaudRate(), 19200);
    EXPECT_TRUE(w.state().IsOnline());
}

TEST_F(Transfers, AFailedReconnectEndsOfflineWithTheResultsDescription) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // The signal must name a rate other than the 19200 in use, or no reconnect would be tried and
    // the failure could not be seen.
    c->editor->onDownload = [&] { emit c->editor->EditorDownloadPn801(0); };
    c->mechanical->onDownload = [&] { host.engine().setSilenceAfter(1); }; // RES answers, then nothing
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    ASSERT_EQ(script.texts().size(), 3);
    EXPECT_TRUE(
        script.texts().at(1).startsWith(QStringLiteral("Error modifying communications baud rate!\r")));
    // The start of the text is fixed and the description behind it depends on the result, so the
    // check is just that something follows the fixed part.
    EXPECT_GT(script.texts().at(1).size(),
              QStringLiteral("Error modifying communications baud rate!\r").size());
    // The data had reached the module before the reconnect was tried, so the command still reports
    // the download as complete. The lost link shows in the offline state instead.
    EXPECT_EQ(script.texts().at(2), QStringLiteral("Download All complete!"));
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
}

// ---- tuning download and the rigidity follow-up -------------------------------------------------

TEST_F(Transfers, TuningDownloadUsesAModelWithoutWindowAndReportsItsOutcome) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    c->tuning->rowsInArray = 12;
    qint16 steps = 0;
    // It starts as true so that the test fails if the callback does not run. The window object
    // does exist during a tuning download, as the callback reads it; it is simply not shown.
    bool windowShown = true;
    c->tuning->onDownload = [&] {
        steps = w.state().Procedure()->Steps();
        windowShown = progressWindow()->isVisible();
    };
    ScriptedMessages script;
    script.answer(vb::vbOK);
    w.TuningDownload();
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Download Tuning Parameters complete!")});
    // With 12 rows in the tuning array the download counts 14 steps. The rigidity test uses the
    // same figures to tell a download's total from the upload's, which is 12.
    EXPECT_EQ(steps, 14);
    EXPECT_FALSE(windowShown);
    EXPECT_EQ(downloads(), QStringList{"Tuning.Download(0)"});
    expectFrameReleased();

    // The second run uses the same frame, so it also shows that the first one left it ready for
    // another command. The result is false with no stop asked for, hence the error text.
    c->tuning->downloadResult = false;
    script.clear();
    script.answer(vb::vbOK);
    w.TuningDownload();
    EXPECT_EQ(script.texts(), QStringList{kDownloadError});
    expectFrameReleased();
}

TEST_F(Transfers, AnAcceptedRigidityChangeOffersToReadTheTuningParametersBack) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    c->tuning->rowsInArray = 12;
    struct Case {
        // The answer goes to the question about reading the values back. The field uploads says
        // whether the child's upload must then be called, and uploadResult is what that call
        // returns, which has no effect in the row answered with No.
        int answer;
        bool uploadResult;
        bool uploads;
        const char* panel;
    };
    const Case cases[] = {
        {vb::vbYes, true, true, "System Status: Tuning Parameters Download Complete"},
        {vb::vbYes, false, true, "System Status: Tuning Parameters Upload parameters failed"},
        {vb::vbNo, true, false, "System Status: Tuning Parameters Download Complete"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.panel);
        log.calls.clear();
        qint16 stepsAfter = 0;
        c->tuning->uploadResult = k.uploadResult;
        // The download status is raised before the rigidity signal, so "Download Complete" stays
        // in the panel unless a later status replaces it. That happens in the second case, where
        // the upload fails.
        c->tuning->onDownload = [&] {
            emit c->tuning->statusChanged(ChildKind::Tuning, QStringLiteral("Download Complete"));
            // The signal is handled before emit returns: the question is asked and any upload has
            // run by the next line. The step count read there is therefore 12 after an upload,
            // which sets its own total, and still 14 when the user said No.
            emit c->tuning->RigidityChanged();
            stepsAfter = w.state().Procedure()->Steps();
        };
        ScriptedMessages script;
        script.answer(k.answer).answer(vb::vbOK);
        w.TuningDownload();
        EXPECT_EQ(script.texts().first(),
                  QStringLiteral("Rigidity setting changed successfully.\rDo you wish to "
                                 "update Gain Tuning parameter values?"));
        EXPECT_EQ(script.boxes().first().buttons(), vb::vbYesNo);
        EXPECT_EQ(log.only(QStringLiteral("Tuning.Upload")).size(), k.uploads ? 1 : 0);
        EXPECT_EQ(stepsAfter, k.uploads ? 12 : 14);
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QLatin1String(k.panel));
        expectFrameReleased();
    }
}

TEST_F(Transfers, APendingRigidityChangeIsAskedAboutBeforeTheDownloadsThatMaySendIt) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    const QString question = QStringLiteral("Rigidity setting will be changed to 7.\r(Note: Parameters 100, "
                                            "101, 102, and 401 will be changed based on "
                                            "rigidity.)\rDo you wish to change rigidity setting?");
    // The level appears as the number in the question and again in the logged call
    // "Tuning.SendPendingRigidity(7)", so a wrong value would be noticed in both places.
    c->tuning->rigidity = 7;
    struct Case {
        void (TransferController::*command)();
        // Download New goes on only when something is modified, so its rows set this. The other
        // two commands send the tuning group without it.
        bool tuningDirty;
        bool pending;
        int answer; // 0: not asked
        // The number of confirmations that come before the rigidity question. Download All and
        // Download New ask first whether to proceed; the tuning download goes straight to the
        // question about rigidity.
        int boxesBefore;
    };
    const Case cases[] = {
        {&TransferController::mnuToolsDownloadAll_Click, false, true, vb::vbOK, 1},
        {&TransferController::mnuToolsDownloadAll_Click, false, true, vb::vbCancel, 1},
        {&TransferController::mnuToolsDownloadAll_Click, false, false, 0, 1},
        {&TransferController::mnuToolsDownloadNew_Click, true, true, vb::vbCancel, 1},
        {&TransferController::mnuToolsDownloadNew_Click, true, false, 0, 1},
        {&TransferController::TuningDownload, false, true, vb::vbOK, 0},
        {&TransferController::TuningDownload, false, true, vb::vbCancel, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << k.answer << " boxes before " << k.boxesBefore);
        c->tuning->setIsDirty(k.tuningDirty);
        c->tuning->setChangedRigidity(k.pending);
        log.calls.clear();
        ScriptedMessages script;
        for (int i = 0; i < k.boxesBefore; ++i)
            script.answer(vb::vbOK);
        if (k.answer)
            script.answer(k.answer);
        script.answer(vb::vbOK);
        (w.transfers().*k.command)();
        // No answer may be left over, so a question that was expected but not asked is noticed
        // here. The next line then checks that the question appeared in exactly the rows that have
        // an answer for it.
        EXPECT_EQ(script.pendingAnswers(), 0);
        EXPECT_EQ(script.texts().contains(question), k.answer != 0);
        if (k.boxesBefore && k.command == &TransferController::mnuToolsDownloadNew_Click) {
            EXPECT_TRUE(script.texts().first().contains(QStringLiteral("\rGain and Tuning parameters\r")));
        }
        // Download All sends a level the user keeps itself; the others leave it to the tuning
        // group's own download.
        const bool sentByDownloadAll =
            k.command == &TransferController::mnuToolsDownloadAll_Click && k.answer == vb::vbOK;
        EXPECT_EQ(log.calls.contains(QStringLiteral("Tuning.SendPendingRigidity(7)")), sentByDownloadAll);
        // Two things clear the pending change: Cancel drops it, and Download All clears it by
        // sending it. After OK in the tuning download it is still pending, because the double's
        // download does not send it; there the expression gives true && true && !false.
        EXPECT_EQ(c->tuning->ChangedRigidity(), k.pending && k.answer == vb::vbOK && !sentByDownloadAll);
        EXPECT_FALSE(downloads().isEmpty()); // either answer goes on
    }
}

// ---- factory resets ----------------------------------------------------------------------------

TEST_F(Transfers, EachResetSendsItsCommandsInOrder) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    struct Case {
        void (TransferController::*command)();
        // The answers go to the question, then to the notice that the servo will be turned off,
        // then to the offer to turn it back on. A reset of tables alone has just the first of
        // these, as it leaves the servo as it is.
        QList<int> answers;
        QStringList lines; // the reset commands, servo commands included
        const char* panel;
    };
    // The parts run in a fixed order, index, jog, zone and then parameters, and the panel keeps
    // the text of the last one. That is why a reset of all tables ends with the zone table's text.
    // With parameters involved, the servo goes off before the first part, and the module is reset
    // before the servo may come on again.
    const Case cases[] = {
        {&TransferController::mnuToolsResetTableIndex_Click,
         {vb::vbYes},
         {"0PGMINIT"},
         "System Status: Reset Index Table Defaults Complete"},
        {&TransferController::mnuToolsResetTableJog_Click,
         {vb::vbYes},
         {"0JSPDINIT"},
         "System Status: Reset Jog Table Defaults Complete"},
        {&TransferController::mnuToolsResetTableZone_Click,
         {vb::vbYes},
         {"0ZONEINIT"},
         "System Status: Reset Zone Table Defaults Complete"},
        {&TransferController::mnuToolsResetTablesAll_Click,
         {vb::vbYes},
         {"0PGMINIT", "0JSPDINIT", "0ZONEINIT"},
         "System Status: Reset Zone Table Defaults Complete"},
        {&TransferController::mnuToolsResetParametersAll_Click,
         {vb::vbYes, vb::vbOK, vb::vbYes},
         {"0SVOFF", "0PRMINIT", "0RES", "0SVON"},
         "System Status: Reset All Parameters Defaults Complete"},
        {&TransferController::mnuToolsResetDefaultsAll_Click,
         {vb::vbYes, vb::vbOK, vb::vbYes},
         {"0SVOFF", "0PGMINIT", "0JSPDINIT", "0ZONEINIT", "0PRMINIT", "0RES", "0SVON"},
         "System Status: Reset All Parameters Defaults Complete"},
        {&TransferController::mnuToolsResetDefaultsAll_Click,
         {vb::vbYes, vb::vbOK, vb::vbNo},
         {"0SVOFF", "0PGMINIT", "0JSPDINIT", "0ZONEINIT", "0PRMINIT", "0RES"},
         "System Status: Reset All Parameters Defaults Complete"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines.join(u' ').toStdString());
        // The engine's log runs on across commands, so it is cleared for each row. Otherwise the
        // lines of the earlier resets would still be in the list.
        host.engine().clearLog();
        ScriptedMessages script;
        for (int a : k.answers)
            script.answer(a);
        (w.transfers().*k.command)();
        EXPECT_EQ(script.pendingAnswers(), 0);
        EXPECT_EQ(script.boxes().size(), k.answers.size()); // success shows no box of its own
        EXPECT_EQ(resetLinesSent(), k.lines);
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QLatin1String(k.panel));
        expectFrameReleased();
        EXPECT_TRUE(w.state().Pelta2CommExists());
    }
}

TEST_F(Transfers, ResetQuestionsAndTheServoNoticeCanEndTheCommandBeforeAnythingIsSent) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    {
        ScriptedMessages script;
        script.answer(vb::vbNo);
        w.transfers().mnuToolsResetTableZone_Click();
        EXPECT_EQ(script.texts(),
                  QStringList{QStringLiteral(
                      "Caution!  Zone table will be reset to factory defaults.\rZone table entries in "
                      "the device should be uploaded and saved to a file first.\r\rDo you want to "
                      "revert to factory default now?")});
        EXPECT_EQ(script.boxes().at(0).defaultButton(), vb::vbNo);
    }
    {
        ScriptedMessages script;
        // The user agrees to the reset but cancels at the servo notice, and the third answer
        // closes the message about the abort. The notice comes before the servo command, so
        // cancelling there still leaves the servo untouched.
        script.answer(vb::vbYes).answer(vb::vbCancel).answer(vb::vbOK);
        w.transfers().mnuToolsResetDefaultsAll_Click();
        EXPECT_EQ(
            script.texts(),
            (QStringList{QStringLiteral("Caution!  All tables and parameters will be reset to factory "
                                        "defaults.\rTable and parameter entries in the device should be "
                                        "uploaded and saved to a file first.\r\rDo you want to revert to "
                                        "factory default now?"),
                         QStringLiteral("Reset to all factory defaults require servo to be in off state!\rIf "
                                        "servo is on, servo will be turned off.\r\rDo you wish to proceed?"),
                         QStringLiteral("Reset to factory defaults aborted!")}));
    }
    // Checked once for both parts of the test: neither the No nor the later Cancel may have let a
    // line through.
    EXPECT_TRUE(sent().isEmpty());
}

// A reset cannot be undone, so the button that Return presses has to be the harmless one. The
// first six rows press it at the opening question, the last two at the offer to turn the servo on
// again.
TEST_F(Transfers, ReturnAtAResetQuestionErasesNothingAndLeavesTheServoOff) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    const QString servoOn = QStringLiteral("Do you wish to turn servo back on?");
    struct Case {
        void (TransferController::*command)();
        QList<int> answers; // the boxes answered before the one Return answers
        QStringList lines;
    };
    const Case cases[] = {
        {&TransferController::mnuToolsResetDefaultsAll_Click, {}, {}},
        {&TransferController::mnuToolsResetParametersAll_Click, {}, {}},
        {&TransferController::mnuToolsResetTablesAll_Click, {}, {}},
        {&TransferController::mnuToolsResetTableIndex_Click, {}, {}},
        {&TransferController::mnuToolsResetTableJog_Click, {}, {}},
        {&TransferController::mnuToolsResetTableZone_Click, {}, {}},
        {&TransferController::mnuToolsResetParametersAll_Click,
         {vb::vbYes, vb::vbOK},
         {"0SVOFF", "0PRMINIT", "0RES"}},
        {&TransferController::mnuToolsResetDefaultsAll_Click,
         {vb::vbYes, vb::vbOK},
         {"0SVOFF", "0PGMINIT", "0JSPDINIT", "0ZONEINIT", "0PRMINIT", "0RES"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lines.join(u' ').toStdString());
        host.engine().clearLog();
        ScriptedMessages script;
        for (int a : k.answers)
            script.answer(a);
        script.acceptAll();
        (w.transfers().*k.command)();
        // Fatal, because the last box is used right below. One box more than the scripted answers
        // means that the defaulted answer ended the command; a Yes would have led to further
        // boxes.
        ASSERT_EQ(script.boxes().size(), k.answers.size() + 1);
        const MessageRecord& defaulted = script.boxes().last();
        EXPECT_EQ(defaulted.defaultButton(), vb::vbNo);
        if (k.answers.isEmpty())
            EXPECT_TRUE(
                defaulted.text.endsWith(QLatin1String("Do you want to revert to factory default now?")));
        else
            EXPECT_EQ(defaulted.text, servoOn);
        // In the last two rows the reset itself has run, since it was confirmed by hand, but
        // "0SVON" is missing. In the first six nothing was sent at all.
        EXPECT_EQ(resetLinesSent(), k.lines);
        EXPECT_FALSE(host.engine().servoOn());
        expectFrameReleased();
    }
}

TEST_F(Transfers, StopBetweenResetPartsEndsTerminatedWithTheServoOff) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    int yields = 0;
    int barMaximum = 0;
    Yield::setHook([&] {
        ++yields;
        // Yield 1 follows the window's showing, 2 the index table, 3 the jog table.
        if (yields == 3 && w.state().Procedure()) {
            frmDialogStop* window = w.state().Procedure()->window();
            // The window is refreshed by hand so that the bar has taken its maximum from the
            // procedure before it is read. The Stop comes after that, since it hides the window.
            window->UpdateProgress();
            barMaximum = window->pgbTotal()->maximum();
            window->cmdStop()->click();
        }
    });
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsResetDefaultsAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Reset All Defaults terminated!"));
    EXPECT_EQ(script.boxes().last().icon(), vb::vbInformation);
    // The four steps are the parts of this reset: the index, jog and zone tables and the
    // parameters. The servo commands and the module reset are not counted.
    EXPECT_EQ(barMaximum, 4);
    // The Stop was pressed after the jog table and takes effect before the zone table. The panel
    // names that next part as terminated, and neither the parameter reset nor the module reset is
    // sent.
    EXPECT_EQ(sent(), (QStringList{"0SVOFF", "0PGMINIT", "0JSPDINIT"}));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Reset Zone Table Terminated"));
    EXPECT_FALSE(w.state().StopProcedure());
    // A stopped reset does not offer to turn the servo back on, so the servo stays off as the
    // first command left it. The machine does not start to hold torque again without the user
    // asking for it.
    EXPECT_FALSE(host.engine().servoOn());
    expectFrameReleased();
}

TEST_F(Transfers, AFailedResetPartStopsTheRestAndNamesTheResult) {
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // The jog table is the second part, so one part has succeeded before the error and others are
    // still to come. The fault stays in place for the second half of the test, which meets it
    // again through another command.
    host.engine().injectFault(QStringLiteral("JSPDINIT"), {Fault::DeviceError, QStringLiteral("E41A")});
    {
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbOK);
        w.transfers().mnuToolsResetDefaultsAll_Click();
        ASSERT_EQ(script.texts().size(), 3);
        EXPECT_TRUE(script.texts().last().startsWith(
            QStringLiteral("Error resetting hardware to factory default values!\r")));
        EXPECT_EQ(w.sbStatusBar()->panelText(1),
                  QStringLiteral("System Status: Reset Jog Table Defaults Failed"));
    }
    // Nothing follows the refused line: no zone table, no parameters, and no servo command to
    // switch it on again.
    EXPECT_EQ(sent(), (QStringList{"0SVOFF", "0PGMINIT", "0JSPDINIT"}));
    expectFrameReleased();
    host.engine().clearLog();
    {
        ScriptedMessages script;
        // Resetting the tables alone shows no servo notice, so one answer is for the question and
        // one for the error box, against three in the part above.
        script.answer(vb::vbYes).answer(vb::vbOK);
        w.transfers().mnuToolsResetTablesAll_Click();
        // The index table was reset before the refusal, and the box says so.
        EXPECT_EQ(script.texts().last(),
                  QStringLiteral("Error resetting tables to factory default values!\r"
                                 "Reset to factory defaults before the error: Index Table."));
    }
    EXPECT_EQ(sent(), (QStringList{"0PGMINIT", "0JSPDINIT"}));
    expectFrameReleased();
}

// The link is not opened here, and the resets do not connect by themselves as Download All does.
// They ask their questions first and fail at the first command they try to send.
TEST_F(Transfers, WithThePortClosedTheResetsReportTheirFailures) {
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsResetTableIndex_Click();
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Error resetting index table to factory default values!"));
    script.clear();
    // The third answer closes the error box. Turning the servo off is the first command of this
    // reset, so the failure is reported for the servo and the parameters are not reached.
    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsResetParametersAll_Click();
    // The description is taken from the same function the program uses, so the test fixes which
    // result is reported without repeating its wording.
    EXPECT_EQ(script.texts().last(), QStringLiteral("Error turning servo off!\r") +
                                         MainModule::ErrorText(w.session(), Result::PortNotOpened));
    EXPECT_TRUE(sent().isEmpty());
}

} // namespace
