// A servo jog held while the cable is pulled, as the user meets it: the stop the module never
// acknowledged stays owed whatever released the button and however the window closes, goes out
// before the servo off at the next going online on the same port and axis, is kept from any other
// axis, and is sent or told at the exit.

#include "e2e/ProgramFixture.h"

#include "mainwindow/MainStatusBar.h"
#include "support/CloseBox.h"
#include "tools/frmServoJog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

enum class Press { Mouse, Space };
enum class Closing { ExitButton, CloseBox };

/// What the user met while the jog window was up.
struct Pulled {
    QStringList texts;       ///< every box, the servo question first
    QString statusAtLastBox; ///< the status line while the last box was up
    QString jogWhileHeld;    ///< what the module did while the button was held
};

class JogStop : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        script.clear();
        script.acceptAll(false);
        // One revolution a minute is 4 reference units: 32768 counts x 4 / Pn202 x Pn203 / 1000.
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("32768"));
        host.engine().setParameter(QStringLiteral("203"), QStringLiteral("1000"));
        goOnline();
    }

    /// Tools > Servo Jog in the Test Run module: Enable Servo (Yes), Jog Clockwise given the focus
    /// and held by `press`, the cable pulled; once the link shows lost, the window is closed by
    /// `closing`. Every box but the servo question gets OK.
    Pulled holdAndPull(Press press, Closing closing) {
        Pulled out;
        script.clear();
        script.whenShown([&](const MessageRecord&) { out.statusAtLastBox = w->sbStatusBar()->panelText(1); });
        w->modules().mnuModuleTestRun_Click();
        QTimer::singleShot(0, [&] {
            auto* frm = shownWindow<frmServoJog>();
            ASSERT_NE(frm, nullptr);
            script.answer(vb::vbYes);
            frm->cmdServo()->click();
            QPushButton* cw = frm->cmdJog(0);
            ASSERT_TRUE(cw->isEnabled());
            EXPECT_TRUE(QTest::qWaitFor([frm] {
                frm->activateWindow();
                return frm->isActiveWindow();
            }));
            cw->setFocus(Qt::TabFocusReason);
            EXPECT_TRUE(cw->hasFocus());
            if (press == Press::Mouse)
                QTest::mousePress(cw, Qt::LeftButton);
            else
                QTest::keyPress(cw, Qt::Key_Space);
            out.jogWhileHeld = host.engine().jog();
            script.acceptAll();
            host.unplug();
            EXPECT_TRUE(QTest::qWaitFor([this] { return !w->state().IsOnline(); }, 5000));
            // The box comes from the event loop: wait until the loop has run dry of it.
            EXPECT_TRUE(QTest::qWaitFor([this] { return script.boxes().size() >= 2; }, 5000));
            if (closing == Closing::ExitButton)
                frm->cmdExit()->click();
            else
                CloseBox::press(frm);
        });
        trigger("mnuToolsServoJog");
        script.whenShown({});
        out.texts = script.texts();
        script.clear();
        script.acceptAll(false);
        return out;
    }

    /// The line back (the adapter plugged in again), the module as it was.
    void plugIn() {
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
    }

    /// Tools > Online on a fresh log of the line (every address); waits until the program has
    /// settled what it owed, or until it has shown a box.
    void onlineAndSettle() {
        markLine();
        trigger("mnuToolsOnline");
        ASSERT_TRUE(w->state().IsOnline());
        (void)QTest::qWaitFor(
            [this] { return jogLines().contains(QStringLiteral("0SVOFF")) || !script.boxes().isEmpty(); },
            3000);
    }

    /// From here on jogLines() counts.
    void markLine() { m_mark = host.receivedLines().size(); }
    /// The jog, stop and servo lines the line carried since markLine(), for any address.
    QStringList jogLines() const {
        QStringList lines;
        for (const QString& line : host.receivedLines().mid(m_mark))
            if (line.contains(QLatin1String("JOG")) || line.contains(QLatin1String("SKIP")) ||
                line.contains(QLatin1String("SVO")))
                lines << line;
        return lines;
    }

    QString unheardStop() const {
        return QStringLiteral("Error terminating servo jog!\r") + session.ErrorText(Result::PortNotOpened) +
               QStringLiteral("\r\rHold jog button down for a few seconds before releasing to stop, if jog "
                              "is still running.");
    }
    static QString servoQuestion() {
        return QStringLiteral("Use extreme caution!\rThe enable operation will energize the motor and may "
                              "cause motion \rof the motor shaft and any mechanism connected to the motor "
                              "shaft.\r\rAre you sure you want to enable the servo system?\rClick Yes to "
                              "enable the servo.  Click No to cancel.");
    }
    qsizetype m_mark = 0;

    static QString owedAtAxis0() {
        return QStringLiteral("The module on COM1, axis 0 has not acknowledged the servo jog's stop and the "
                              "servo off.\rIt may still be jogging with its servo on.");
    }
};

} // namespace

// Held by the mouse or by the space bar on the focused button, the cable pulled: the buttons go
// disabled, the focus leaves the held button and its release meets the closed port. One box tells
// it, with the advice, once the status line shows the link lost. The window closed by its Exit
// button or its close box, another project opened or not, the next Online sends the stop before the
// servo off, and says nothing more.
TEST_F(JogStop, AStopTheLinkLostStaysOwedAndGoesBeforeTheServoOffAtTheNextOnline) {
    const struct {
        const char* name;
        Press press;
        Closing closing;
        bool anotherProject;
    } cases[] = {
        {"mouse, Exit", Press::Mouse, Closing::ExitButton, false},
        {"space bar, close box", Press::Space, Closing::CloseBox, false},
        {"mouse, close box, another project", Press::Mouse, Closing::CloseBox, true},
        {"space bar, Exit, another project", Press::Space, Closing::ExitButton, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Pulled pulled = holdAndPull(c.press, c.closing);
        EXPECT_TRUE(pulled.jogWhileHeld.startsWith(QStringLiteral("JOG")))
            << pulled.jogWhileHeld.toStdString();
        EXPECT_EQ(pulled.texts, (QStringList{servoQuestion(), unheardStop()}));
        EXPECT_EQ(pulled.statusAtLastBox, QStringLiteral("System Status: Offline"));
        EXPECT_TRUE(host.engine().jog().startsWith(QStringLiteral("JOG"))) << "the module still jogs";
        EXPECT_TRUE(host.engine().servoOn());

        if (c.anotherProject) {
            script.acceptAll();
            newProject(QStringLiteral("Other%1").arg(int(c.press) * 2 + int(c.closing)));
            script.clear();
            script.acceptAll(false);
        }
        ASSERT_NO_FATAL_FAILURE(plugIn());
        ASSERT_NO_FATAL_FAILURE(onlineAndSettle());
        EXPECT_EQ(jogLines(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_FALSE(host.engine().servoOn());
        EXPECT_EQ(script.texts(), QStringList());
    }
}

// The owed stop and servo off belong to the axis they were incurred on: online on axis 1 of the same
// line, nothing goes to that drive and the user is told; back on axis 0, both go.
TEST_F(JogStop, WhatAxisZeroIsOwedIsNeverSentToAnotherAxis) {
    FakeQx410Engine& other = host.addModule(1);
    holdAndPull(Press::Mouse, Closing::ExitButton);
    ASSERT_NO_FATAL_FAILURE(plugIn());

    w->state().setAxis(QStringLiteral("1"));
    script.answer(vb::vbOK);
    ASSERT_NO_FATAL_FAILURE(onlineAndSettle());
    EXPECT_TRUE(QTest::qWaitFor([this] { return !script.boxes().isEmpty(); }, 3000));
    EXPECT_EQ(script.texts(),
              QStringList{owedAtAxis0() + QStringLiteral("\rNothing was sent to COM1, axis 1; "
                                                         "go online on COM1, axis 0 to send it.")});
    EXPECT_EQ(jogLines(), QStringList()) << "nothing to either drive";
    EXPECT_FALSE(other.servoOn());
    EXPECT_TRUE(host.engine().jog().startsWith(QStringLiteral("JOG")));

    script.clear();
    trigger("mnuToolsOffline");
    w->state().setAxis(QStringLiteral("0"));
    ASSERT_NO_FATAL_FAILURE(onlineAndSettle());
    EXPECT_EQ(jogLines(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_FALSE(host.engine().servoOn());
    EXPECT_EQ(script.texts(), QStringList());
}

// File > Exit with the stop and servo off owed, online (at going online the stop went unanswered
// and the servo off was refused): they go out first, the stop before the servo off, and nothing more is said.
TEST_F(JogStop, AnExitOnlineWithTheStopOwedSendsItFirst) {
    holdAndPull(Press::Space, Closing::ExitButton);
    ASSERT_NO_FATAL_FAILURE(plugIn());
    using Fault = FakeQx410Engine::Fault;
    host.engine().injectFault(QStringLiteral("SKIP"), {Fault::NoReply, {}, 0}, 1);
    host.engine().injectFault(QStringLiteral("SVOFF"), {Fault::DeviceError, QStringLiteral("E40A"), 0}, 1);
    script.acceptAll();
    ASSERT_NO_FATAL_FAILURE(onlineAndSettle());
    ASSERT_TRUE(QTest::qWaitFor([this] { return script.boxes().size() >= 2; }, 5000));
    ASSERT_TRUE(host.engine().jog().startsWith(QStringLiteral("JOG")));
    ASSERT_TRUE(host.engine().servoOn());

    markLine();
    script.clear();
    script.acceptAll();
    trigger("mnuFileExit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(jogLines(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_FALSE(host.engine().servoOn());
    EXPECT_EQ(script.texts(), QStringList());
    window.reset();
    w = nullptr;
    fMainForm = nullptr;
}

// File > Exit offline with the stop and servo off owed: the program says the module may still be
// jogging with its servo on, and ends.
TEST_F(JogStop, AnExitOfflineWithTheStopOwedSaysTheModuleMayStillJog) {
    holdAndPull(Press::Mouse, Closing::CloseBox);
    script.acceptAll();
    trigger("mnuFileExit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(script.texts(), QStringList{owedAtAxis0()});
    EXPECT_EQ(script.boxes().value(0).icon(), vb::vbExclamation);
    window.reset();
    w = nullptr;
    fMainForm = nullptr;
}

// Enable Servo answered only after its time-out: the window shows the servo's state unknown. Its
// Exit sends the servo off; when that goes unanswered too, File > Exit sends it again, and the
// module's servo is off when the program has gone.
TEST_F(JogStop, AServoOnAnsweredLateIsSwitchedOffAtTheWindowsExitAndAtTheProgramsExit) {
    using Fault = FakeQx410Engine::Fault;
    host.engine().injectFault(QStringLiteral("SVON"), {Fault::Late, QString(), 0}, 1);
    host.engine().injectFault(QStringLiteral("SVOFF"), {Fault::NoReply, QString(), 0}, 1);
    w->modules().mnuModuleTestRun_Click();
    script.clear();
    bool shownUnknown = false;
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmServoJog>();
        ASSERT_NE(frm, nullptr);
        script.answer(vb::vbYes).answer(vb::vbOK);
        QTest::mouseClick(frm->cmdServo(), Qt::LeftButton);
        shownUnknown = frm->ServoStateUnknown() && frm->lblServoState()->isVisible() &&
                       frm->cmdServo()->text() == QStringLiteral("Switch &Servo Off") &&
                       frm->shpServo()->color() == frmServoJog::servoUnknownColor() &&
                       !frm->cmdJog(0)->isEnabled();
        markLine();
        script.answer(vb::vbOK);
        QTest::mouseClick(frm->cmdExit(), Qt::LeftButton);
    });
    trigger("mnuToolsServoJog");
    EXPECT_TRUE(shownUnknown);
    ASSERT_EQ(script.texts().size(), 3);
    EXPECT_EQ(script.texts()[0], servoQuestion());
    EXPECT_EQ(script.texts()[1], QStringLiteral("Error setting servo on!\r") +
                                     session.ErrorText(Result::NoResponse) +
                                     QStringLiteral("\rThe servo may be on: its state is unknown."));
    EXPECT_TRUE(script.texts()[2].startsWith(QStringLiteral("Error setting servo off!\r")));
    EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SVOFF")});
    ASSERT_TRUE(host.engine().servoOn());

    markLine();
    script.clear();
    script.acceptAll();
    trigger("mnuFileExit");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SVOFF")});
    EXPECT_FALSE(host.engine().servoOn());
    EXPECT_EQ(script.texts(), QStringList());
    window.reset();
    w = nullptr;
    fMainForm = nullptr;
}
