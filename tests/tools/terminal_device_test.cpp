#include "device/clsPL2Pelta2.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "support/OnlineProjectFixture.h"
#include "tools/TerminalScreen.h"
#include "tools/clsPL2Terminal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Readable failures: texts as texts, not as bytes.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kWarning = QStringLiteral("Warning!  Careless usage of Terminal Emulator may\r"
                                        "result in bodily harm and/or machinery damage!");

/// The main window online with the fake module (axis 1) on a pty, a project of doubles open whose
/// terminal is the real one, and the Monitoring module chosen so that Tools > Terminal is offered.
class TerminalOnline : public OnlineProjectFixture {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        host.engine().setAxis(1);
        factory.set(ChildKind::Terminal,
                    [](clsPL2Project& p) { return std::make_unique<clsPL2Terminal>(p); });
        showWindow = true;
        startOnline = false;
        ASSERT_NO_FATAL_FAILURE(OnlineProjectFixture::SetUp());
        w.state().setAxis(QStringLiteral("1"));
        ASSERT_NO_FATAL_FAILURE(goOnlineFromMenu());
        w.menus().menuItem(QStringLiteral("mnuModuleMonitoring"))->trigger();
    }
    void TearDown() override {
        OnlineProjectFixture::TearDown();
        Yield::setHook({});
    }

    clsPL2Terminal* terminal() {
        return static_cast<clsPL2Terminal*>(w.state().CurrentProject()->Terminal());
    }

    /// A script run whose first line is answered late, with or without echo.
    void scriptAfterALateAnswer(bool echo);

    /// Tools > Terminal, answering its warning; the window must open without a message.
    frmTerminal* openTerminal() {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        emit w.menus().menu(QStringLiteral("mnuTools"))->aboutToShow();
        QAction* item = w.menus().menuItem(QStringLiteral("mnuToolsTerminal"));
        EXPECT_TRUE(item->isEnabled());
        item->trigger();
        EXPECT_EQ(script.texts(), QStringList{kWarning});
        return terminal()->frm();
    }

    static void type(frmTerminal* frm, const QString& keys) {
        for (const QChar ch : keys)
            QTest::keyClick(frm->Vt1(), ch.toLatin1());
    }
    static void enter(frmTerminal* frm, const QString& line) {
        type(frm, line);
        QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    }
    /// The screen's rows that hold text.
    static QStringList shown(frmTerminal* frm) {
        QStringList rows;
        for (int r = 1; r <= TerminalScreen::Rows; ++r) {
            if (!frm->Vt1()->rowText(r).isEmpty())
                rows << frm->Vt1()->rowText(r);
        }
        return rows;
    }
};

} // namespace

// Opening from the Tools menu: the link is asked for its protocol setting (no message when it
// answers), the window becomes a document window of the main window, listed as "frmTerminal",
// and the Tools item is checked until the window is closed by its close box.
TEST_F(TerminalOnline, OpensAsADocumentWindowAndClosesFromItsCloseBox) {
    host.engine().clearLog();
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1PRM800")});
    EXPECT_EQ(frm->windowTitle(), QStringLiteral("Terminal Emulator"));
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdiArea()->subWindowList().first()->widget(), frm);
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmTerminal")), frm);
    w.mdiArea()->setActiveSubWindow(w.mdiArea()->subWindowList().first());
    EXPECT_EQ(w.ActiveFormType(), 8);
    EXPECT_TRUE(w.state().Opened(ChildKind::Terminal));
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuToolsTerminal"))->isChecked());

    // Asked again, the open window comes to the front and no warning is shown.
    {
        ScriptedMessages none;
        w.tools().runToolCommand(ChildKind::Terminal);
        EXPECT_TRUE(none.boxes().isEmpty());
        EXPECT_EQ(terminal()->frm(), frm);
    }

    QPointer<frmTerminal> watched(frm);
    ScriptedMessages none;
    w.mdiArea()->subWindowList().first()->close();
    EXPECT_TRUE(none.boxes().isEmpty());
    EXPECT_FALSE(w.state().Opened(ChildKind::Terminal));
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuToolsTerminal"))->isChecked());
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmTerminal")), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

// Chosen from the keyboard (Alt+T, T), the command leaves the menu bar with the focus while its
// warning is up. Once the warning has gone and the main window is active again, the keys go to
// the terminal: "1prm100" and Return are sent, and the menus see none of them (no module switch).
TEST_F(TerminalOnline, TheTerminalHasTheKeyboardWhenItOpens) {
    ScriptedMessages script;
    script.takeFocus().answer(vb::vbOK);
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_T, Qt::AltModifier);
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, 't');
    ASSERT_EQ(script.texts(), QStringList{kWarning});
    frmTerminal* frm = terminal()->frm();
    ASSERT_NE(frm, nullptr);
    // The window manager gives the activation back; what the program left for the event loop runs.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), frm->Vt1())
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");

    host.engine().clearLog();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1prm100"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1PRM100")});
    EXPECT_EQ(shown(frm).first(), QStringLiteral("1PRM100"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(script.texts(), QStringList{kWarning});
    EXPECT_EQ(w.state().SelectedModule(), MonitoringTroubleshooting);
}

TEST_F(TerminalOnline, ANotAnsweringDeviceIsReportedAtOpeningAndTheWindowStillOpens) {
    host.engine().injectFault(QStringLiteral("PRM800"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E40A"), 0});
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::Terminal);
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.texts()[1], QStringLiteral("Hardware is not ready, or communication\r"
                                                "process settings are not set correctly."));
    EXPECT_EQ(script.boxes()[1].icon(), vb::vbExclamation);
    ASSERT_NE(terminal()->frm(), nullptr);
    EXPECT_TRUE(terminal()->frm()->isVisible());
}

// A typed line goes out in upper case as typed and its reply comes back behind "> "; a wrong axis
// digit and a line the device does not answer show their error lines, and nothing goes out for the
// wrong axis.
TEST_F(TerminalOnline, TypedLinesAreSentAndAnswered) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setParameter(QStringLiteral("800"), QStringLiteral("0020"));
    host.engine().clearLog();

    enter(frm, QStringLiteral("1prm800"));
    EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1PRM800")});
    EXPECT_EQ(shown(frm), (QStringList{QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0020")}));

    const qsizetype linesBefore = host.receivedLines().size();
    enter(frm, QStringLiteral("2PRM800"));
    EXPECT_EQ(host.receivedLines().size(), linesBefore);
    EXPECT_EQ(shown(frm).mid(2),
              (QStringList{QStringLiteral("2PRM800"), QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***")}));

    w.state().Pelta2()->SetTimeOut(200);
    host.engine().injectFault(QStringLiteral("PRM801"), {FakeQx410Engine::Fault::NoReply, {}, 0});
    enter(frm, QStringLiteral("1PRM801"));
    EXPECT_EQ(shown(frm).mid(4), (QStringList{QStringLiteral("1PRM801"),
                                              QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***")}));

    EXPECT_EQ(
        frm->Log(),
        (QStringList{QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0020"), QStringLiteral("2PRM800"),
                     QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***"), QStringLiteral("1PRM801"),
                     QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***")}));
}

// In script mode lines are kept, not sent; RUN sends them in order, with each line and its reply
// on the screen; control characters of a loaded entry never go out.
TEST_F(TerminalOnline, AScriptRunsItsEntriesInOrder) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    enter(frm, QStringLiteral("scripton"));
    ASSERT_TRUE(frm->ScriptMode());
    host.engine().clearLog();
    enter(frm, QStringLiteral("1SVON"));
    enter(frm, QStringLiteral("1PRM800"));
    EXPECT_TRUE(host.engine().receivedLines().isEmpty());
    frm->setScript(frm->Script() << QStringLiteral("1PRM\t802"));

    enter(frm, QStringLiteral("RUN"));
    EXPECT_EQ(host.engine().receivedLines(),
              (QStringList{QStringLiteral("1SVON"), QStringLiteral("1PRM800"), QStringLiteral("1PRM802")}));
    EXPECT_TRUE(host.engine().servoOn());
    const QStringList log = frm->Log();
    const qsizetype run = log.indexOf(QStringLiteral("RUN"));
    ASSERT_GE(run, 0);
    EXPECT_EQ(log.mid(run + 1),
              (QStringList{QStringLiteral("1SVON"), QStringLiteral("> 1OK"), QStringLiteral("1PRM800"),
                           QStringLiteral("> 1PRM800=0001"), QStringLiteral("1PRM802"),
                           QStringLiteral("> 1PRM802=") + host.engine().parameter(QStringLiteral("802"))}));
    EXPECT_FALSE(frm->ScriptRunning());
}

// A script line passes what a typed line passes: only the characters the terminal's keys type
// (letters taken in upper case, as typing gives them) and only to this axis. A refused line is
// shown with its reason and not sent; the run goes on with the next line.
TEST_F(TerminalOnline, ScriptLinesAreCheckedLikeTypedLines) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    const QString axisError = QStringLiteral("> *** ERROR WITH AXIS ADDRESS! ***");
    const QString characterError = QStringLiteral("> *** ERROR WITH COMMAND CHARACTERS! ***");
    const struct {
        QString entry;
        QString shown;
        QString sent;  // empty: nothing goes out
        QString error; // the line shown instead of a reply
    } cases[] = {
        {QStringLiteral("1PRM800"), QStringLiteral("1PRM800"), QStringLiteral("1PRM800"), {}},
        {QStringLiteral("1prm801"), QStringLiteral("1PRM801"), QStringLiteral("1PRM801"), {}},
        {QStringLiteral("0SVON"), QStringLiteral("0SVON"), {}, axisError},
        {QStringLiteral("RUN"), QStringLiteral("RUN"), {}, axisError},
        {QStringLiteral("SCRIPTCLEAR"), QStringLiteral("SCRIPTCLEAR"), {}, axisError},
        {QString::fromLatin1("\xff\xfe"
                             "1PRM801"),
         QString::fromLatin1("\xff\xfe"
                             "1PRM801"),
         {},
         characterError},
        {QStringLiteral("\x1b[2J1ARES"), QStringLiteral("[2J1ARES"), {}, characterError},
        {QStringLiteral("1PRM 800"), QStringLiteral("1PRM 800"), {}, characterError},
        {QStringLiteral("\x1b\x07"), {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        frm->setScript({c.entry});
        enter(frm, QStringLiteral("SCRIPTON"));
        host.engine().clearLog();
        const qsizetype before = frm->Log().size();
        enter(frm, QStringLiteral("RUN"));
        const QStringList log = frm->Log().mid(before + 1); // after the typed RUN
        EXPECT_EQ(host.engine().receivedLines(), c.sent.isEmpty() ? QStringList() : QStringList{c.sent});
        if (c.shown.isEmpty()) {
            EXPECT_TRUE(log.isEmpty()) << log.join(u'|').toStdString();
            continue;
        }
        ASSERT_GE(log.size(), 2) << log.join(u'|').toStdString();
        EXPECT_EQ(log[0], c.shown);
        if (c.error.isEmpty())
            EXPECT_TRUE(log[1].startsWith(QStringLiteral("> ") + c.sent)) << log[1].toStdString();
        else
            EXPECT_EQ(log[1], c.error);
    }
}

// Esc, Script > Stop Run and Script > Off each stop a running script after the line being sent.
TEST_F(TerminalOnline, AScriptRunStopsAfterTheCurrentLine) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    const std::pair<const char*, std::function<void()>> stoppers[] = {
        {"Esc", [&] { QTest::keyClick(frm->Vt1(), Qt::Key_Escape); }},
        {"Stop Run", [&] { frm->menuItem(QStringLiteral("mnuScriptStop"))->trigger(); }},
        {"Off", [&] { frm->menuItem(QStringLiteral("mnuScriptOff"))->trigger(); }},
    };
    EXPECT_FALSE(frm->menuItem(QStringLiteral("mnuScriptStop"))->isEnabled());
    for (const auto& stopper : stoppers) {
        SCOPED_TRACE(stopper.first);
        const std::function<void()>& stop = stopper.second;
        frm->setScript({QStringLiteral("1PRM800"), QStringLiteral("1PRM801"), QStringLiteral("1PRM802")});
        enter(frm, QStringLiteral("SCRIPTON"));
        host.engine().clearLog();
        bool enabledDuringRun = false;
        Yield::setHook([&] {
            if (!frm->ScriptRunning() || host.engine().receivedLines().size() != 1)
                return;
            enabledDuringRun = frm->menuItem(QStringLiteral("mnuScriptStop"))->isEnabled();
            stop();
        });
        enter(frm, QStringLiteral("RUN"));
        Yield::setHook({});
        EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1PRM800")});
        EXPECT_TRUE(enabledDuringRun);
        EXPECT_TRUE(frm->Log().contains(QStringLiteral("> SCRIPT RUN STOPPED")));
        EXPECT_FALSE(frm->ScriptRunning());
        EXPECT_FALSE(frm->menuItem(QStringLiteral("mnuScriptStop"))->isEnabled());

        // The next run starts afresh and runs to its end.
        enter(frm, QStringLiteral("SCRIPTON"));
        host.engine().clearLog();
        enter(frm, QStringLiteral("RUN"));
        EXPECT_EQ(host.engine().receivedLines().size(), 3);
    }
}

// The link check while the device answers changes nothing; on a silent device it shows its error
// line, raises CommunicationDown through the project and the main window goes offline. The check
// also fires from its timer, and offline it waits: once the program is online again it runs
// afresh.
TEST_F(TerminalOnline, TheLinkCheckTakesTheProgramOfflineWhenTheDeviceFallsSilent) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    EXPECT_EQ(frm->Timer1()->interval(), 30000);
    EXPECT_TRUE(frm->Timer1()->isActive());
    QSignalSpy down(terminal(), &TerminalItem::CommunicationDown);

    host.engine().clearLog();
    frm->Timer1_Timer();
    EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1SVTYPE")});
    EXPECT_EQ(down.count(), 0);
    EXPECT_TRUE(w.state().IsOnline());

    w.state().Pelta2()->SetTimeOut(200);
    host.engine().setSilenceAfter(0);
    frm->Timer1()->setInterval(10);
    ASSERT_TRUE(down.wait(5000));
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_FALSE(w.state().Pelta2CommExists());
    EXPECT_TRUE(shown(frm).contains(
        QStringLiteral("> *** COMMUNICATIONS ERROR!  CANNOT COMMUNICATE WITH HARDWARE! ***")));
    EXPECT_FALSE(frm->Log().contains(
        QStringLiteral("> *** COMMUNICATIONS ERROR!  CANNOT COMMUNICATE WITH HARDWARE! ***")));
    EXPECT_FALSE(frm->Timer1()->isActive());
    EXPECT_EQ(down.count(), 1) << "one report of the lost link";

    host.engine().setSilenceAfter(-1);
    frm->Timer1()->setInterval(30000);
    ASSERT_NO_FATAL_FAILURE(goOnlineFromMenu());
    EXPECT_TRUE(frm->Timer1()->isActive());
    EXPECT_GT(frm->Timer1()->remainingTime(), 29000);
}

// While a line is sent the link check is stopped: it cannot fire inside the exchange or while the
// program yields after it; it runs again afterwards.
TEST_F(TerminalOnline, TheLinkCheckPausesWhileALineIsSent) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    QList<bool> activeDuringYield;
    Yield::setHook([&] { activeDuringYield << frm->Timer1()->isActive(); });
    enter(frm, QStringLiteral("1PRM800"));
    EXPECT_EQ(activeDuringYield, QList<bool>{false});
    EXPECT_TRUE(frm->Timer1()->isActive());
    EXPECT_EQ(frm->Timer1()->interval(), 30000);
}

// Keys typed while a reply is awaited start the next line: a nested Enter sends only what was
// typed after the first line.
TEST_F(TerminalOnline, KeysTypedDuringAnExchangeStartANewLine) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().clearLog();
    bool nested = false;
    Yield::setHook([&] {
        if (nested)
            return;
        nested = true;
        enter(frm, QStringLiteral("1PRM801"));
    });
    enter(frm, QStringLiteral("1PRM800"));
    EXPECT_EQ(host.engine().receivedLines(),
              (QStringList{QStringLiteral("1PRM800"), QStringLiteral("1PRM801")}));
}

// An answer that comes after its time-out costs its own line only: the next line typed shows its
// own answer, not the late one.
TEST_F(TerminalOnline, AnAnswerAfterItsTimeOutIsNotTheNextLinesAnswer) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0002"));
    w.state().Pelta2()->SetTimeOut(200);
    host.engine().injectFault(QStringLiteral("PRM801"), {FakeQx410Engine::Fault::Busy, {}, 600}, 1);
    enter(frm, QStringLiteral("1PRM801"));
    EXPECT_EQ(frm->Log().last(), QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.timings().last().answeredAt > 0; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.state().session().Comm()->inBufferCount() > 0; }));

    enter(frm, QStringLiteral("1PRM800"));
    enter(frm, QStringLiteral("1PRM801"));
    EXPECT_EQ(frm->Log().mid(2), (QStringList{QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0001"),
                                              QStringLiteral("1PRM801"), QStringLiteral("> 1PRM801=0002")}));
}

// A line typed while an answer is awaited goes out after that exchange ended; the late answer
// comes only then, before the new line's echo: the new line shows the module's answer, never its
// own echo.
TEST_F(TerminalOnline, ALineTypedWhileAnAnswerIsAwaitedShowsItsOwnAnswer) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setMonitorValue(QStringLiteral("POS"), QStringLiteral("250"));
    w.state().Pelta2()->SetTimeOut(200);
    host.engine().injectFault(QStringLiteral("PRM801"), {FakeQx410Engine::Fault::Late, {}, 0}, 1);
    const qsizetype logged = frm->Log().size();
    // Posted, as keys typed during the wait are in the window system's queue when it ends.
    for (const QChar ch : QStringLiteral("1PRM801\r1POS\r")) {
        const bool enter = ch == QLatin1Char('\r');
        const auto key = enter ? Qt::Key_Return : static_cast<Qt::Key>(ch.unicode());
        QCoreApplication::postEvent(frm->Vt1(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                              enter ? QStringLiteral("\r") : QString(ch)));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->Log().size() == logged + 4; }));
    EXPECT_EQ(frm->Log().mid(logged), (QStringList{QStringLiteral("1PRM801"),
                                                   QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"),
                                                   QStringLiteral("1POS"), QStringLiteral("> 1POS=250")}));
}

// A script whose first line is answered late: the refusal of the next line is shown as the
// module's answer, and every later line shows its own answer; with echo, and without, where the
// late line holds another command's key and is no reply of the next.
void TerminalOnline::scriptAfterALateAnswer(bool echo) {
    if (!echo) {
        ScriptedMessages quiet;
        w.menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger();
        host.engine().setEcho(false);
        ASSERT_NO_FATAL_FAILURE(goOnlineFromMenu());
        ASSERT_EQ(w.state().session().Link().Echo, 0);
    }
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0002"));
    host.engine().injectFault(QStringLiteral("VER"), {FakeQx410Engine::Fault::Late, {}, 0}, 1);
    host.engine().injectFault(QStringLiteral("PRM801=5"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E40A"), 0}, 1);
    enter(frm, QStringLiteral("scripton"));
    for (const char* line : {"1VER", "1PRM801=5", "1PRM801", "1SVON", "1PRM800"})
        enter(frm, QString::fromLatin1(line));
    w.state().Pelta2()->SetTimeOut(200);
    enter(frm, QStringLiteral("RUN"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->ScriptRunning(); }));
    const QStringList log = frm->Log();
    const qsizetype run = log.indexOf(QStringLiteral("RUN"));
    ASSERT_GE(run, 0);
    EXPECT_EQ(log.mid(run + 1),
              (QStringList{QStringLiteral("1VER"), QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"),
                           QStringLiteral("1PRM801=5"), QStringLiteral("> 1E40A"), QStringLiteral("1PRM801"),
                           QStringLiteral("> 1PRM801=0002"), QStringLiteral("1SVON"), QStringLiteral("> 1OK"),
                           QStringLiteral("1PRM800"),
                           echo ? QStringLiteral("> 1PRM800=0001") : QStringLiteral("> 1PRM800=0000")}));
    EXPECT_TRUE(host.engine().servoOn());
}

TEST_F(TerminalOnline, AScriptAfterALateAnswerShowsEachLinesOwnAnswer) {
    scriptAfterALateAnswer(true);
}

TEST_F(TerminalOnline, AScriptAfterALateAnswerShowsEachLinesOwnAnswerWithoutEcho) {
    scriptAfterALateAnswer(false);
}

// A module without echo confirms a write only after its time-out, and refuses the next line: nothing
// tells that late "OK" from the next write's own, so the program listens on after the time-out
// until the line is quiet. The refused line shows its refusal and the next its own answer, typed
// ahead while the first one's answer is awaited as in a script run.
TEST_F(TerminalOnline, ALateConfirmationWithoutEchoIsNotTheNextLinesAnswer) {
    {
        ScriptedMessages quiet;
        w.menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger();
        host.engine().setEcho(false);
        ASSERT_NO_FATAL_FAILURE(goOnlineFromMenu());
    }
    ASSERT_EQ(w.state().session().Link().Echo, 0);
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    const QStringList lines{QStringLiteral("1PRM801=0003"), QStringLiteral("1STIFF11"),
                            QStringLiteral("1PRM801")};
    const QStringList answered{lines[0], QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"),
                               lines[1], QStringLiteral("> 1E41A"),
                               lines[2], QStringLiteral("> 1PRM801=0003")};
    // The held confirmation leaves when the program waits for a line the second time after the
    // write went out: after its time-out, or, when nothing listens on, once the refused line went.
    int waits = 0;
    QObject context;
    QObject::connect(w.state().session().Comm(), &SerialPort::aboutToWait, &context, [&] {
        if (++waits == 2)
            host.releaseLateAnswers();
    });
    for (const bool script : {false, true}) {
        SCOPED_TRACE(script ? "in a script" : "typed");
        host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0002"));
        host.engine().injectFault(QStringLiteral("PRM801=0003"), {FakeQx410Engine::Fault::Late, {}, 0}, 1);
        if (script) {
            enter(frm, QStringLiteral("scripton"));
            enter(frm, QStringLiteral("scriptclear"));
            for (const QString& line : lines)
                enter(frm, line);
        }
        const qsizetype logged = frm->Log().size() + (script ? 1 : 0);
        frm->mnuEditClear_Click();
        w.state().Pelta2()->SetTimeOut(200);
        waits = 0;
        if (script) {
            enter(frm, QStringLiteral("RUN"));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !frm->ScriptRunning(); }));
        } else {
            // Posted, as keys typed during the wait are in the window system's queue when it ends.
            for (const QChar ch : lines.join(QLatin1Char('\r')) + QLatin1Char('\r')) {
                const bool enter = ch == QLatin1Char('\r');
                const auto key = enter ? Qt::Key_Return : static_cast<Qt::Key>(ch.unicode());
                QCoreApplication::postEvent(frm->Vt1(),
                                            new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                          enter ? QStringLiteral("\r") : QString(ch)));
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return frm->Log().size() >= logged + answered.size(); }));
        }
        EXPECT_EQ(frm->Log().mid(logged), answered);
        EXPECT_EQ(shown(frm), script ? QStringList{QStringLiteral("RUN")} + answered : answered);
        EXPECT_EQ(host.engine().parameter(QStringLiteral("801")), QStringLiteral("0003"));
    }
}

// A read answered late, then a write of the value it read: the late reply is the same text as the
// write's echo and comes first; the write shows the module's own answer to it, and the module took
// the value. The same when the read's reply never comes at all.
TEST_F(TerminalOnline, AWriteAfterALateReadOfTheSameValueShowsItsOwnAnswer) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    const FakeQx410Engine::Fault faults[] = {{FakeQx410Engine::Fault::Late, {}, 0},
                                             {FakeQx410Engine::Fault::NoAnswer, {}, 0}};
    for (const FakeQx410Engine::Fault& fault : faults) {
        SCOPED_TRACE(fault.kind == FakeQx410Engine::Fault::Late ? "late" : "never answered");
        host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0002"));
        host.engine().injectFault(QStringLiteral("PRM801"), fault, 1);
        w.state().Pelta2()->SetTimeOut(200);
        const qsizetype logged = frm->Log().size();
        enter(frm, QStringLiteral("1PRM801"));
        // The line's exchange put the normal time-out back for the lines that are answered.
        host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0001"));
        enter(frm, QStringLiteral("1PRM801=0002"));
        enter(frm, QStringLiteral("1PRM800"));
        EXPECT_EQ(frm->Log().mid(logged),
                  (QStringList{QStringLiteral("1PRM801"),
                               QStringLiteral("> *** ERROR SENDING SERIAL RESPONSE! ***"),
                               QStringLiteral("1PRM801=0002"), QStringLiteral("> 1OK"),
                               QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0001")}));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("801")), QStringLiteral("0002"));
    }
}

// A module whose echo lacks the address character, has another in its place or is followed by
// blanks: every typed line shows the module's answer, the error query's value after its blank.
TEST_F(TerminalOnline, TypedLinesAreAnsweredWhateverFormTheEchoTakes) {
    using Form = FakeQx410Engine::EchoForm;
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setCommandError(QStringLiteral("E40A"));
    const struct {
        const char* name;
        Form form;
        char other;
    } forms[] = {
        {"followed by blanks", Form::TrailingBlanks, '*'},
        {"without the address", Form::WithoutAddress, '*'},
        {"another address character", Form::OtherAddress, '0'},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        host.engine().setEchoForm(f.form, QLatin1Char(f.other));
        const qsizetype logged = frm->Log().size();
        for (const char* line : {"1PRM800", "1ERR", "1ALM", "1SVON", "1PRM801=3"})
            enter(frm, QString::fromLatin1(line));
        EXPECT_EQ(
            frm->Log().mid(logged),
            (QStringList{QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0001"), QStringLiteral("1ERR"),
                         QStringLiteral("> 1ERR E40A"), QStringLiteral("1ALM"),
                         QStringLiteral("> 1ALM INPOS"), QStringLiteral("1SVON"), QStringLiteral("> 1OK"),
                         QStringLiteral("1PRM801=3"), QStringLiteral("> 1OK")}));
    }
}

// Two lines typed before the first one's answer is in: the second goes once the first answer is
// shown, and the screen and the log keep them in the order typed.
TEST_F(TerminalOnline, LinesTypedTogetherAreShownInTheOrderTyped) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    host.engine().setParameter(QStringLiteral("801"), QStringLiteral("0002"));
    host.engine().clearLog();
    const qsizetype logged = frm->Log().size();
    // Posted, as keys typed quickly wait in the window system's queue.
    for (const QChar ch : QStringLiteral("1PRM800\r1PRM801\r")) {
        const bool enter = ch == QLatin1Char('\r');
        const auto key = enter ? Qt::Key_Return : static_cast<Qt::Key>(ch.unicode());
        QCoreApplication::postEvent(frm->Vt1(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier,
                                                              enter ? QStringLiteral("\r") : QString(ch)));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return frm->Log().size() == logged + 4; }));
    EXPECT_EQ(host.engine().receivedLines(),
              (QStringList{QStringLiteral("1PRM800"), QStringLiteral("1PRM801")}));
    const QStringList inOrder = {QStringLiteral("1PRM800"), QStringLiteral("> 1PRM800=0001"),
                                 QStringLiteral("1PRM801"), QStringLiteral("> 1PRM801=0002")};
    EXPECT_EQ(frm->Log().mid(logged), inOrder);
    EXPECT_EQ(shown(frm).mid(shown(frm).size() - 4), inOrder);
}

// The file dialogs open in the project's folder; a script saved there loads back and runs.
TEST_F(TerminalOnline, ScriptFilesLiveInTheProjectFolder) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    frm->setScript({QStringLiteral("1SVON"), QStringLiteral("1SVOFF")});
    const QString tsc = dir.filePath(QStringLiteral("servo.tsc"));
    ScriptedMessages script;
    script.choosePath(tsc);
    frm->menuItem(QStringLiteral("mnuFileSaveScript"))->trigger();
    ASSERT_EQ(script.dialogs().size(), 1);
    EXPECT_EQ(QDir(script.dialogs()[0].directory), QDir(dir.path()));

    frm->setScript({});
    script.answer(vb::vbYes).choosePath(tsc);
    frm->menuItem(QStringLiteral("mnuFileOpenScript"))->trigger();
    EXPECT_EQ(QDir(script.dialogs()[1].directory), QDir(dir.path()));
    ASSERT_TRUE(frm->ScriptMode());
    host.engine().clearLog();
    enter(frm, QStringLiteral("RUN"));
    EXPECT_EQ(host.engine().receivedLines(),
              (QStringList{QStringLiteral("1SVON"), QStringLiteral("1SVOFF")}));

    // A name typed without its extension gets it, so the open dialogs list the file.
    script.choosePath(dir.filePath(QStringLiteral("servo2")));
    frm->menuItem(QStringLiteral("mnuFileSaveScript"))->trigger();
    EXPECT_EQ(script.dialogs().last().defaultSuffix, QStringLiteral("tsc"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("servo2.tsc"))));
    script.choosePath(dir.filePath(QStringLiteral("session")));
    frm->menuItem(QStringLiteral("mnuFileSaveLog"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("session.log"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("session"))));
    script.choosePath(dir.filePath(QStringLiteral("upper.LOG")));
    frm->menuItem(QStringLiteral("mnuFileSaveLog"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("upper.LOG"))));
}

// The window closed while a reply is awaited (its close box used meanwhile): the run stops after
// that line and the window goes without further output.
TEST_F(TerminalOnline, ClosingTheWindowDuringAScriptRunStopsTheRun) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    frm->setScript({QStringLiteral("1SVON"), QStringLiteral("1SVOFF"), QStringLiteral("1ARES")});
    enter(frm, QStringLiteral("SCRIPTON"));
    host.engine().clearLog();
    QPointer<frmTerminal> watched(frm);
    Yield::setHook([&] {
        if (watched && watched->IsLoaded())
            w.mdiArea()->subWindowList().first()->close();
        QCoreApplication::processEvents();
    });
    enter(frm, QStringLiteral("RUN"));
    EXPECT_EQ(host.engine().receivedLines(), QStringList{QStringLiteral("1SVON")});
    EXPECT_FALSE(w.state().Opened(ChildKind::Terminal));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
}

// Switching modules unloads every tool window: the terminal goes with its frame and its settings
// are stored.
TEST_F(TerminalOnline, SwitchingModulesUnloadsTheTerminalWithItsFrame) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    QPointer<frmTerminal> watched(frm);
    ScriptedMessages script;
    script.answer(vb::vbOK);
    w.menus().menuItem(QStringLiteral("mnuModuleIndexer"))->trigger();
    EXPECT_EQ(script.boxes().size(), 1);
    EXPECT_FALSE(w.state().Opened(ChildKind::Terminal));
    EXPECT_EQ(Registry::readOr(Registry::CurrentUser, Registry::programKey(),
                               QStringLiteral("TerminalFontSize"), {}),
              QStringLiteral("9"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

// The project cannot be released while a line is being sent (the window would go with it in the
// middle of its own handler); afterwards releasing it takes the open window and its frame along.
TEST_F(TerminalOnline, TheProjectStaysWhileALineIsSentAndTakesTheWindowWhenReleased) {
    frmTerminal* frm = openTerminal();
    ASSERT_NE(frm, nullptr);
    QPointer<frmTerminal> window(frm);
    QPointer<QMdiSubWindow> frame = w.mdiArea()->subWindowList().value(0);
    ASSERT_TRUE(frame);
    bool replacedDuringSend = true;
    bool tried = false;
    Yield::setHook([&] {
        if (!std::exchange(tried, true))
            replacedDuringSend = w.setCurrentProject(nullptr);
    });
    enter(frm, QStringLiteral("1PRM800"));
    EXPECT_FALSE(replacedDuringSend);
    ASSERT_TRUE(window);
    EXPECT_EQ(frm->Log().last(), QStringLiteral("> 1PRM800=0001"));

    ASSERT_TRUE(w.setCurrentProject(nullptr));
    EXPECT_FALSE(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}
