/*
 * Takes the main window online and offline against a fake device and checks the status panels,
 * message boxes, port, tools and the session's signal. FrameOnline brings the window to the point
 * where a project is open; its online and offline helpers then trigger the real menu commands. How
 * the device behaves is set through host.engine(), and the answers to message boxes through
 * ScriptedMessages, both before the command runs, because it finishes before the helper returns.
 * Links are also lost on purpose, by unplugging the device or by the project's signal. Two tests
 * need no device and use a plain frmMain.
 */
#include "app/ProgramChildren.h"
#include "device/clsPL2Pelta2.h"
#include "device/frmCommunications.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/frmProperties.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/OnlineController.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/SerialPort.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "support/OnlineProjectFixture.h"
#include "support/ScriptedMessages.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Asked when the automatic attempt fails. Yes opens the communications window, No leads to
// kRefusal.
const QString kQuestion =
    QStringLiteral("Error autoconnecting with hardware!\nDo you wish to establish communications manually?");
const QString kRefusal = QStringLiteral("Error communicating with hardware!  Check connections and setup!");

/// The frame as the start-up leaves it, with the fake device on a pty as COM1 and a project open
/// with its full menus (the project-opened handler's steps, driven directly).
class FrameOnline : public FrameFixture {
protected:
    void SetUp() override {
        // A fatal failure inside a called function leaves only that function; this macro passes it
        // on, so SetUp does not carry on with a fixture that is half built.
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        w.settings().ReadFromRegistryCommunicationsSettings(); // no stored values: axis "0", COM1, 9600
        ASSERT_NE(w.state().ProductInfo(), nullptr);
        w.modules().DisplayFullMenuBar(false);
        w.modules().DisplayFullModuleToolBar(false);
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(
            w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), ProgramChildren::standard())));
        w.modules().DisplayFullMenuBar(true);
        w.modules().DisplayFullModuleToolBar(true);
        w.modules().mnuModuleIndexer_Click();
    }

    // Returns only when the attempt is over, including any message boxes and the communications
    // window, so a test can check the result on the next line.
    void online() { w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger(); }
    void offline() { w.menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger(); }

    // Covers what every way of going offline has in common. Panel 2 and the port are left to the
    // tests, because the paths differ: a failed attempt keeps the text of panel 2, while going
    // offline clears it.
    void expectOfflineDisplay() {
        EXPECT_FALSE(w.state().IsOnline());
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
        EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    }
};

} // namespace

TEST_F(FrameOnline, OnlineShowsTheModelAndOfflineReturnsToTheOfflineDisplay) {
    ScriptedMessages script; // no box on either path
    EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), QStringLiteral("System Status: Offline"));
    online();
    EXPECT_TRUE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Online"));
    EXPECT_EQ(w.sbStatusBar()->panelText(2), QStringLiteral("RKTM-02AE"));
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Online"));
    EXPECT_TRUE(w.state().Pelta2CommExists());
    // The settings gave 9600, so 19200 can only come from the attempt itself.
    EXPECT_EQ(w.state().BaudRate(), 19200); // the rate the device answered at
    for (const char* key : {"TestRun", "Monitoring"})
        EXPECT_TRUE(w.menus().tool(QString::fromLatin1(key))->isEnabled()) << key;

    offline();
    expectOfflineDisplay();
    EXPECT_EQ(w.sbStatusBar()->panelText(2), QString());
    EXPECT_FALSE(w.state().Pelta2CommExists());
    // Going offline gives up the port as well as the device object, so a later attempt has to open
    // it again.
    EXPECT_FALSE(w.state().Comm()->portOpen());
    for (const char* key : {"TestRun", "Monitoring"})
        EXPECT_FALSE(w.menus().tool(QString::fromLatin1(key))->isEnabled()) << key;
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(FrameOnline, OnlineWhileOnlineAndOfflineWhileOfflineOnlySayISo) {
    {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        // The number of lines the device has received so far. If it is the same afterwards, the
        // command stopped at the message without talking to the device.
        const int before = host.receivedLines().size();
        offline();
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("System is already offline!")});
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(host.receivedLines().size(), before);
    }
    online();
    ASSERT_TRUE(w.state().IsOnline());
    {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        const int before = host.receivedLines().size();
        // A text that differs from the normal online one: had the refused command set the display
        // again, panel 1 would read "System Status: Online" below.
        w.sbStatusBar()->setStatus(QStringLiteral("Download Complete"));
        online();
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("System is already online!")});
        EXPECT_EQ(host.receivedLines().size(), before); // no device call
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Download Complete"));
        EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Online"));
    }
}

TEST_F(FrameOnline, NoAnswerAsksAndNoRefusesWithTheLinkClosed) {
    // Zero stops the answers altogether; later tests pass -1 to let the device answer again.
    host.engine().setSilenceAfter(0); // the line is there, nothing answers
    // Marks the panel, so that text left alone can be told from text cleared or replaced by the
    // attempt.
    w.sbStatusBar()->setPanelText(2, QStringLiteral("kept"));
    ScriptedMessages script;
    script.answer(vb::vbNo).answer(vb::vbOK);
    online();
    // An ASSERT, because both boxes are read by index below.
    ASSERT_EQ(script.texts(), (QStringList{kQuestion, kRefusal}));
    EXPECT_EQ(script.boxes()[0].buttons(), vb::vbYesNo);
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    EXPECT_EQ(script.boxes()[1].icon(), vb::vbExclamation);
    expectOfflineDisplay();
    // The failed path leaves panel 2 and the module tools alone.
    EXPECT_EQ(w.sbStatusBar()->panelText(2), QStringLiteral("kept"));
    EXPECT_FALSE(w.state().Comm()->portOpen());
}

TEST_F(FrameOnline, AWrongModuleShowsTheDevicesMessageThenTheQuestionAndClosesThePort) {
    host.engine().setWrongModule(true);
    ScriptedMessages script;
    // One answer for each box in order: OK to the device's message, No to the question, OK to the
    // refusal.
    script.answer(vb::vbOK).answer(vb::vbNo).answer(vb::vbOK);
    online();
    ASSERT_EQ(script.texts().size(), 3);
    // Compares only the start of the message, so the text after it may vary.
    EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Option type error: Not QX410!")));
    EXPECT_EQ(script.texts()[1], kQuestion);
    EXPECT_EQ(script.texts()[2], kRefusal);
    expectOfflineDisplay();
    // The device object leaves the port open after a failed check; the frame closes it.
    EXPECT_FALSE(w.state().Comm()->portOpen());
    EXPECT_FALSE(w.state().Pelta2CommExists());
}

// Fails the automatic attempt, answers Yes, and lets a timer act as the user in the window that
// opens. The frame must end up online with the same display as after a direct success.
TEST_F(FrameOnline, YesOpensTheCommunicationsWindowWhereAConnectEndsOnline) {
    // The window connects at the rate it shows (the stored 9600); the first attempt gets no answer.
    host.engine().setBaud(9600);
    host.engine().setSilenceAfter(0);
    ScriptedMessages script;
    // Only the Yes matters here; acceptAll takes care of whatever further boxes the connection
    // brings up.
    script.answer(vb::vbYes).acceptAll();
    bool windowShown = false;
    // online() does not return while the modal window is open, so the steps inside the window run
    // from a timer that fires in its event loop.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        // Null as long as no communications window is the active modal one; the tick then does
        // nothing and the next one looks again.
        auto* window = qobject_cast<frmCommunications*>(QApplication::activeModalWidget());
        if (!window || windowShown)
            return;
        // Set before connecting, because connecting may process events and let the timer fire
        // again; the flag keeps a second tick from connecting twice.
        windowShown = true;
        EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings"))->isChecked());
        host.engine().setSilenceAfter(-1); // the user fixed the cable
        window->cmdConnect_Click();
        // The window may have closed itself after connecting. If it has not, it must be closed
        // here, or online() would never return.
        if (window->isVisible())
            window->close();
    });
    // Must be running before online(), since nothing after that call executes until the window is
    // closed.
    driver.start();
    online();
    driver.stop();
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(script.texts().value(0), kQuestion);
    // The check mark lasts only as long as the window: it was set inside the timer and must be
    // gone now.
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings"))->isChecked());
    EXPECT_TRUE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Online"));
    EXPECT_EQ(w.sbStatusBar()->panelText(2), QStringLiteral("RKTM-02AE"));
}

TEST_F(FrameOnline, ALostLinkGoesOfflineWithoutAWord) {
    online();
    ASSERT_TRUE(w.state().IsOnline());
    ScriptedMessages script;
    host.unplug();
    QString alarm;
    // This call makes the device object meet the dead line. It must fail, and the frame must then
    // go offline on its own, with no command from the user.
    EXPECT_NE(w.state().Pelta2()->GetAlarm(alarm), Result::Success); // the device object notices and tells
    expectOfflineDisplay();
    EXPECT_EQ(w.sbStatusBar()->panelText(2), QString());
    EXPECT_FALSE(w.state().Pelta2CommExists());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(FrameOnline, TheProjectsLostLinkGoesOfflineEvenWhenAlreadyOffline) {
    online();
    ASSERT_TRUE(w.state().IsOnline());
    ScriptedMessages script;
    // Emitted by hand while the device still answers, which tests the project's report apart from
    // the device object's own.
    emit w.state().CurrentProject()->CommunicationDown();
    expectOfflineDisplay();
    EXPECT_FALSE(w.state().Comm()->portOpen());

    // Offline already: the indicators are set again.
    w.sbStatusBar()->setStatus(QStringLiteral("Upload Complete"));
    // Picture 3 is "Polling". With the text above, it puts the display at odds with the offline
    // state, so the next check passes only if the handler sets the indicators even though the
    // state does not change.
    w.sbStatusBar()->setPanelPicture(3);
    emit w.state().CurrentProject()->CommunicationDown();
    expectOfflineDisplay();
    EXPECT_TRUE(script.boxes().isEmpty());
}

// The status panel's tool tip and the name assistive technology reads say what the panel shows,
// whichever state the link is in and however it got there.
TEST_F(FrameOnline, TheStatusTipSaysWhatThePanelShowsInEveryOnlineState) {
    ScriptedMessages script;
    auto* panel = w.sbStatusBar()->findChild<StatusTextPanel*>();
    ASSERT_NE(panel, nullptr);
    // The order matters, since each step starts from where the last one ended: "online again"
    // completes the polling that PreOnline showed, and "lost" needs the link made just before it.
    const struct {
        const char* state;
        std::function<void()> reach;
        const char* shown;
    } steps[] = {
        {"at start", [] {}, "System Status: Offline"},
        {"online", [this] { online(); }, "System Status: Online"},
        {"offline", [this] { offline(); }, "System Status: Offline"},
        {"polling", [this] { w.PreOnline(); }, "System Status: Polling to Go Online..."},
        {"online again",
         [this] {
             // Goes online in two halves because PreOnline has already run: the device object
             // makes the link, then PostOnline shows it. If the first half fails, the ASSERT
             // leaves the lambda and PostOnline is skipped.
             ASSERT_EQ(w.state().Pelta2()->GoOnline(true), Result::Success);
             w.PostOnline();
         },
         "System Status: Online"},
        {"lost",
         [this] {
             host.unplug();
             // Nothing here calls the device. The loss has to be noticed while events are
             // processed, and up to five seconds are allowed for it.
             ASSERT_TRUE(QTest::qWaitFor([this] { return !w.state().IsOnline(); }, 5000));
         },
         "System Status: Offline"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.state);
        step.reach();
        const QString shown = QString::fromLatin1(step.shown);
        EXPECT_EQ(w.sbStatusBar()->panelText(1), shown);
        // What the panel has drawn may lag behind the text it was given, so this check waits up to
        // two seconds; the others read their values at once.
        EXPECT_TRUE(QTest::qWaitFor([panel, &shown] { return panel->shownText() == shown; }, 2000));
        EXPECT_EQ(panel->text(), shown);
        EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), shown);
        // QAccessible owns the interface it returns, so the pointer is used here and not deleted.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), shown);
    }
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST(FrameIndicators, PollingAndTheStatusTextHelper) {
    frmMain w;
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_FALSE(w.sbStatusBar()->panelText(4).isEmpty()); // date
    EXPECT_FALSE(w.sbStatusBar()->panelText(5).isEmpty()); // time
    w.PreOnline();
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Polling to Go Online..."));
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Polling"));
    EXPECT_FALSE(w.state().IsOnline());
    w.UpdateStatusText(QString());
    // An empty status leaves the prefix with its trailing space, not an empty panel.
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: "));
    w.UpdateStatusText(QStringLiteral("Homing"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Homing"));
    // The state keeps the text with the prefix, although the caller passes only the word after it.
    EXPECT_EQ(w.state().StatusText(), QStringLiteral("System Status: Homing"));
    // The three pictures differ and are 20 by 20.
    QSet<QRgb> centres;
    for (int i = 1; i <= 3; ++i) {
        const QPixmap p = MainStatusBar::onlinePicture(i);
        EXPECT_EQ(p.size(), QSize(20, 20));
        // One pixel near the middle stands for the whole picture. The set drops equal colours, so
        // a size of three means that all three differ.
        centres.insert(p.toImage().pixel(12, 14));
    }
    EXPECT_EQ(centres.size(), 3);
    EXPECT_EQ(MainStatusBar::onlinePictureKey(1), QStringLiteral("Offline"));
    EXPECT_EQ(MainStatusBar::onlinePictureKey(2), QStringLiteral("Online"));
    EXPECT_EQ(MainStatusBar::onlinePictureKey(3), QStringLiteral("Polling"));
}

// The session tells each real change of the online state once, whichever path makes it; a path
// that leaves the state as it was (a failed attempt, a lost link reported while offline) tells
// nothing.
TEST_F(FrameOnline, TheSessionTellsEachRealChangeOfTheOnlineStateOnce) {
    ScriptedMessages script;
    QList<bool> told;
    // Records each signal and compares its argument with the state at that moment, so a slot that
    // reads the state while being told sees the new value.
    QObject::connect(&w.session(), &Session::onlineChanged, &w, [&](bool online) {
        EXPECT_EQ(w.state().IsOnline(), online) << "the state is set before it is told";
        told << online;
    });
    online();
    offline();
    // The comparison is exact, so a change told twice would fail as surely as one not told.
    EXPECT_EQ(told, (QList<bool>{true, false}));

    told.clear();
    // The frame is offline already: the indicators may be set again, but there is no change to
    // tell.
    emit w.state().CurrentProject()->CommunicationDown();
    host.engine().setSilenceAfter(0);
    script.answer(vb::vbNo).answer(vb::vbOK);
    // A failed attempt starts and ends offline, so the list must stay empty although the display
    // and the boxes were busy in between.
    online();
    EXPECT_EQ(script.texts().value(0), kQuestion);
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_TRUE(told.isEmpty());

    host.engine().setSilenceAfter(-1);
    online();
    ASSERT_TRUE(w.state().IsOnline());
    // A loss reported by the project counts like the offline command: one false after the one
    // true.
    emit w.state().CurrentProject()->CommunicationDown();
    EXPECT_EQ(told, (QList<bool>{true, false}));
}

// The program's own flexible I/O window: Pn833 and Pn834 are hidden while online with option
// firmware older than version 3, and shown offline and with newer firmware.
TEST_F(FrameOnline, TheFlexibleIOWindowShowsTheNewFirmwareRowsOnlyWhereTheModuleHasThem) {
    ScriptedMessages script;
    auto* group = dynamic_cast<clsPL2FlexibleIO*>(w.state().CurrentProject()->FlexibleIO());
    ASSERT_NE(group, nullptr);
    BlockMatrix rows(ParameterColumn::Count, 3);
    // Pn803 is the control row and must stay visible throughout, while the other two depend on the
    // firmware.
    const QStringList ids = {QStringLiteral("Pn803"), QStringLiteral("Pn833"), QStringLiteral("Pn834")};
    for (int r = 1; r <= ids.size(); ++r) {
        // Matrix rows count from 1 and the list from 0, hence r - 1; row 2, for example, gets
        // Pn833.
        rows.setCell(ParameterColumn::Pn, r, ids[r - 1]);
        rows.setCell(ParameterColumn::Description, r, QStringLiteral("Input ") + ids[r - 1]);
        rows.setCell(ParameterColumn::Value, r, QStringLiteral("0"));
    }
    group->LetBlockMatrix(rows);
    // Opened while offline, so the window starts with all three rows showing and must then follow
    // the link while it stays open.
    w.menus().menuItem(QStringLiteral("mnuToolsIndexerFlexibleIO"))->trigger();
    auto* frm = static_cast<frmProperties*>(group->Window());
    ASSERT_TRUE(frm->isLoaded());
    // Reads the grid anew at each call. Its rows 1 to 3 hold the ids in the order given above.
    const auto hidden = [frm] {
        return QList<bool>{frm->vsFG()->isGridRowHidden(1), frm->vsFG()->isGridRowHidden(2),
                           frm->vsFG()->isGridRowHidden(3)};
    };
    const QList<bool> shown = {false, false, false};
    EXPECT_EQ(hidden(), shown);

    // Set while offline, so that the connection made next meets this version.
    host.engine().setIdentity(QStringLiteral("VER"), QStringLiteral("00000002"));
    online();
    ASSERT_TRUE(w.state().IsOnline());
    // Version 2 is below 3: Pn803 in row 1 stays, Pn833 and Pn834 in rows 2 and 3 are hidden.
    EXPECT_EQ(hidden(), (QList<bool>{false, true, true}));
    offline();
    EXPECT_EQ(hidden(), shown);

    // The boundary itself: version 3 already counts as new, so nothing is hidden.
    host.engine().setIdentity(QStringLiteral("VER"), QStringLiteral("00000003"));
    online();
    ASSERT_TRUE(w.state().IsOnline());
    EXPECT_EQ(hidden(), shown);
    offline();
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST(CommunicationsCommand, AWindowThatFailsLeavesTheCommandUsable) {
    frmMain w;
    ScriptedMessages script;
    script.acceptAll(); // the error's report
    // The settings window fails while it is shown, once.
    int shown = 0;
    // Captured by reference, so clearing it later lets the second showing succeed with the same
    // function installed.
    bool fail = true;
    // Takes the place of showing the window modally, so the test does not block and can throw from
    // the point where the window would be open.
    w.online().setCommunicationsModal([&](frmCommunications&) {
        ++shown;
        if (fail)
            throw RuntimeError(5, QStringLiteral("frmCommunications"),
                               QStringLiteral("Invalid procedure call"));
    });
    QAction* item = w.menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings"));
    // The exception must not come out of trigger(): it is turned into the single box counted
    // below.
    item->trigger();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(script.boxes().size(), 1);
    // The opened flag and the check mark must be cleared even when the window ends by an
    // exception, or the command would go on looking open.
    EXPECT_FALSE(w.state().Opened(ToolWindowFlag::CommunicationsSettings));
    EXPECT_FALSE(item->isChecked());

    fail = false;
    item->trigger();
    // A count of 2 shows that the command really ran again and was not held back by the earlier
    // failure.
    EXPECT_EQ(shown, 2);
    EXPECT_FALSE(w.state().Opened(ToolWindowFlag::CommunicationsSettings));
}
