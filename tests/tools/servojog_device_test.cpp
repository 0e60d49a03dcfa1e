#include "../project/ProjectDoubles.h"

#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/KeyState.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "tools/clsPL2ServoJog.h"
#include "tools/frmServoJog.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <array>
#include <gtest/gtest.h>

namespace {

using Row = std::pair<QString, QString>;

const QString kHoldAdvice = QStringLiteral(
    "Hold jog button down for a few seconds before releasing to stop, if jog is still running.");

/// Replaces the tblMisc records of a project working copy.
void writeMisc(const QString& path, const QList<Row>& rows) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        rs.setField(QStringLiteral("PropertyName"), QStringLiteral("unused"));
        rs.Update();
    }
    for (const Row& row : rows) {
        rs.AddNew();
        rs.setField(QStringLiteral("PropertyName"), row.first);
        rs.setField(QStringLiteral("value"), row.second);
        rs.Update();
    }
}

QList<Row> readMisc(const QString& path) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
    QList<Row> rows;
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.text(QStringLiteral("PropertyName")) != QLatin1String("unused"))
            rows << Row{rs.text(QStringLiteral("PropertyName")), rs.text(QStringLiteral("value"))};
    return rows;
}

/// The fake module online, a project made from the shipped template with the real servo jog owner
/// (doubles for the other children), and the owner's window loaded as Show_ would load it.
/// A servo off the module does not take: refused with a device error, or left unanswered.
struct ServoOffRefusal {
    const char* name;
    FakeQx410Engine::Fault fault;
    ResultCode result;
};
std::array<ServoOffRefusal, 2> servoOffRefusals() {
    using Fault = FakeQx410Engine::Fault;
    return {{{"refused", {Fault::DeviceError, QStringLiteral("E40A"), 0}, 0xE40A},
             {"unanswered", {Fault::NoReply, QString(), 0}, Result::NoResponse}}};
}

class ServoJog : public DeviceFixture<> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        UtilityFixture::install();
        goOnline();
        ASSERT_TRUE(QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::ServoJog, [](clsPL2Project& p) { return std::make_unique<clsPL2ServoJog>(p); });
        auto p = std::make_shared<clsPL2Project>(
            state.session(), f, TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb"));
        p->setWorkingDirectory(dir.path());
        QString error;
        ASSERT_TRUE(p->OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
        state.setCurrentProject(p);
        project = p.get();
        owner = static_cast<clsPL2ServoJog*>(project->ServoJog());
        form = owner->window();
        // One revolution a minute is 4 reference units: 32768 counts x 4 / Pn202 x Pn203 / 1000.
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("32768"));
        host.engine().setParameter(QStringLiteral("203"), QStringLiteral("1000"));
        host.engine().setParameter(QStringLiteral("000"), QStringLiteral("0001"));
        host.engine().clearLog();
    }
    void TearDown() override {
        if (form && form->isLoaded())
            form->Unload();
        state.setCurrentProject(nullptr);
        DeviceFixture::TearDown();
    }

    /// Loads the window, answering no box.
    void load() {
        ScriptedMessages none;
        form->Load();
        ASSERT_TRUE(form->isLoaded());
    }
    /// Loads the window and switches the servo on (Yes to the question).
    void loadWithServoOn() {
        load();
        ScriptedMessages script;
        script.answer(vb::vbYes);
        form->cmdServo()->click();
        ASSERT_TRUE(host.engine().servoOn());
        host.engine().clearLog();
    }
    QStringList jogLines() {
        QStringList lines;
        for (const QString& line : sent())
            if (line.contains(QLatin1String("JOG")) || line.contains(QLatin1String("SKIP")))
                lines << line;
        return lines;
    }
    void typeSpeed(const QString& text) { form->txtSpeed()->setText(text); }
    /// The text "Servo State Unknown" under the servo button, a hollow lamp that assistive
    /// technology reads as such, nothing to jog with, and the button offering the servo off while
    /// the link is up.
    bool showsServoStateUnknown() const {
        return !form->lblServoState()->isHidden() &&
               form->lblServoState()->text() == QStringLiteral("Servo State Unknown") &&
               form->shpServo()->color() == frmServoJog::servoUnknownColor() &&
               form->shpServo()->accessibleName() == QStringLiteral("Servo State Unknown") &&
               !form->cmdJog(0)->isEnabled() && !form->cmdJog(1)->isEnabled() &&
               !form->cmdServo()->isHidden() &&
               form->cmdServo()->text() == QStringLiteral("Switch &Servo Off") &&
               form->cmdServo()->isEnabled() == state.IsOnline();
    }
    /// The servo shown off and offered to switch on, as the module has it.
    void expectServoShownOff() const {
        EXPECT_FALSE(form->ServoStateUnknown());
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Enable &Servo"));
        EXPECT_TRUE(form->cmdServo()->isEnabled());
        EXPECT_FALSE(form->cmdServo()->isHidden());
        EXPECT_TRUE(form->lblServoState()->isHidden());
        EXPECT_EQ(form->shpServo()->color(), frmServoJog::servoOffColor());
        EXPECT_EQ(form->shpServo()->accessibleName(), QStringLiteral("Servo Off"));
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
    }
    /// The focus moves on from the speed box to another control of the window.
    void leaveSpeedBox() {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(form->txtSpeed(), &focusOut);
    }

    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    CallLog log;
    clsPL2Project* project = nullptr;
    clsPL2ServoJog* owner = nullptr;
    frmServoJog* form = nullptr;
};

} // namespace

TEST_F(ServoJog, TheSpeedIsTheLastMatchingRecordReadAsTheWindowTakesItAndEveryMatchIsWritten) {
    struct Case {
        const char* name;
        QList<Row> rows;
        qint32 speed;
        const char* invalid; // the stored text named as invalid, if any
    } cases[] = {
        {"a speed beyond 16 bits", {{"testrunspeed", "40000"}}, 40000, nullptr},
        {"letter case, last wins", {{"TestRunSpeed", "5"}, {"testrunspeed", "7"}}, 7, nullptr},
        {"a half goes to the even neighbour", {{"testrunspeed", "12.5"}}, 12, nullptr},
        {"no record keeps the speed", {{"other", "9"}}, 321, nullptr},
        // A speed the window would refuse is named, not used, and no box is shown by the read.
        {"not a number", {{"testrunspeed", "abc"}}, 321, "abc"},
        {"beyond 32 bits", {{"testrunspeed", "3000000000"}}, 321, "3000000000"},
        {"beyond a double", {{"testrunspeed", "1e309"}}, 321, "1e309"},
        {"not a number at all", {{"testrunspeed", "NaN"}}, 321, "NaN"},
        {"hexadecimal", {{"testrunspeed", "0x10"}}, 321, "0x10"},
        {"full-width digits", {{"testrunspeed", "\uff11\uff10\uff10"}}, 321, "\uff11\uff10\uff10"},
        {"zero", {{"testrunspeed", "0"}}, 321, "0"},
    };
    for (const Case& c : cases) {
        writeMisc(project->ProjectDatabasePath(), c.rows);
        owner->setSpeed(321);
        ScriptedMessages script;
        EXPECT_TRUE(owner->ReadFromDB()) << c.name;
        EXPECT_EQ(owner->Speed(), c.speed) << c.name;
        EXPECT_TRUE(script.texts().isEmpty()) << c.name;
        const QList<StoredValueFault> faults = owner->StoredValueFaults();
        if (!c.invalid) {
            EXPECT_TRUE(faults.isEmpty()) << c.name;
            continue;
        }
        ASSERT_EQ(faults.size(), 1) << c.name;
        EXPECT_EQ(faults[0].table, QStringLiteral("tblMisc"));
        EXPECT_EQ(faults[0].row, QStringLiteral("testrunspeed"));
        EXPECT_EQ(faults[0].field, QStringLiteral("value"));
        EXPECT_EQ(faults[0].value, QString::fromUtf8(c.invalid)) << c.name;
    }

    // Closing writes the speed into every matching record, changed or not.
    writeMisc(project->ProjectDatabasePath(), {{"TestRunSpeed", "5"}, {"testrunspeed", "40000"}});
    ASSERT_TRUE(owner->ReadFromDB());
    load();
    EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("40000"));
    form->Unload();
    EXPECT_EQ(readMisc(project->ProjectDatabasePath()),
              (QList<Row>{{"TestRunSpeed", "40000"}, {"testrunspeed", "40000"}}));
    EXPECT_FALSE(owner->NeedsSaving());
}

TEST_F(ServoJog, HoldingAButtonJogsByTheDirectionOfPn000AndReleasingStops) {
    struct Case {
        const char* pn000;
        int button;
        const char* word;
    } cases[] = {
        {"0001", 0, "JOGP"},
        {"0001", 1, "JOGN"},
        {"0000", 0, "JOGN"},
        {"0000", 1, "JOGP"},
        // Any other last digit keeps the direction read before.
        {"0002", 0, "JOGN"},
    };
    owner->setSpeed(100);
    for (const Case& c : cases) {
        host.engine().setParameter(QStringLiteral("000"), QLatin1String(c.pn000));
        loadWithServoOn();
        ScriptedMessages none;
        form->cmdJog_MouseDown(c.button);
        // 100 rpm at 4 reference units each.
        EXPECT_EQ(host.engine().jog(), QLatin1String(c.word) + QStringLiteral("400")) << c.pn000 << c.button;
        form->cmdJog_MouseUp(c.button);
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_EQ(jogLines(),
                  (QStringList{QStringLiteral("0") + QLatin1String(c.word) + QStringLiteral("400"),
                               QStringLiteral("0SKIP")}))
            << c.pn000 << c.button;
        form->Unload();
    }
}

TEST_F(ServoJog, MouseKeyboardAndFocusStopTheJogAndAutoRepeatIsIgnored) {
    owner->setSpeed(10);
    loadWithServoOn();
    form->show();
    ScriptedMessages none;
    QPushButton* cw = form->cmdJog(0);

    // A mouse button, any one, held and released.
    QTest::mousePress(cw, Qt::RightButton);
    EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    QTest::mouseRelease(cw, Qt::RightButton);
    EXPECT_EQ(host.engine().jog(), QString());

    // The space bar on the focused button; repeated key events neither start nor stop.
    cw->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(cw, &press);
    host.engine().clearLog();
    QCoreApplication::sendEvent(cw, &repeatRelease);
    QCoreApplication::sendEvent(cw, &repeatPress);
    EXPECT_TRUE(jogLines().isEmpty());
    EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    QCoreApplication::sendEvent(cw, &release);
    EXPECT_EQ(host.engine().jog(), QString());

    // Losing the focus while held stops.
    QCoreApplication::sendEvent(cw, &press);
    ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(cw, &focusOut);
    EXPECT_EQ(host.engine().jog(), QString());

    // Closing while held stops, and switches the servo off.
    form->cmdJog_MouseDown(1);
    ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGN40"));
    host.engine().clearLog();
    form->Unload();
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_FALSE(host.engine().servoOn());
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
}

// On X a held key comes as repeated releases and presses, which Qt marks repeated only when it has
// read the press already; otherwise they look like a user's own. Only the key being up on the
// keyboard ends the hold, and the held key acts on no other control the focus moves to.
TEST_F(ServoJog, AHeldSpaceBarJogsUntilTheKeyIsUpHoweverItsRepeatsArrive) {
    bool held = true;
    KeyState::setProbe([&held](const QKeyEvent&) { return std::optional<bool>(held); });
    const auto restore = qScopeGuard([] { KeyState::setProbe({}); });
    owner->setSpeed(10);
    loadWithServoOn();
    form->show();
    ScriptedMessages none;
    QPushButton* cw = form->cmdJog(0);
    cw->setFocus();
    const auto space = [](QObject* target, QEvent::Type type, bool autoRepeat) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), autoRepeat);
        QCoreApplication::sendEvent(target, &key);
    };

    space(cw, QEvent::KeyPress, false);
    ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    host.engine().clearLog();
    // Marked repeated or not, a repeat neither stops the jog nor starts it again.
    for (const bool marked : {false, true, false}) {
        space(cw, QEvent::KeyRelease, marked);
        space(cw, QEvent::KeyPress, marked);
        EXPECT_TRUE(jogLines().isEmpty()) << marked;
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40")) << marked;
    }
    held = false;
    space(cw, QEvent::KeyRelease, false);
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SKIP")});

    // The focus leaves the held button (the jog stops) for Exit, or a message box opens: the
    // repeats and the key's release there neither close the window nor jog nor click.
    QPushButton box;
    int boxClicks = 0;
    QObject::connect(&box, &QPushButton::clicked, [&boxClicks] { ++boxClicks; });
    held = true;
    space(cw, QEvent::KeyPress, false);
    ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(cw, &focusOut);
    ASSERT_EQ(host.engine().jog(), QString());
    host.engine().clearLog();
    for (QObject* target :
         {static_cast<QObject*>(form->cmdExit()), static_cast<QObject*>(&box), static_cast<QObject*>(cw)}) {
        space(target, QEvent::KeyPress, false);
        space(target, QEvent::KeyRelease, false);
        space(target, QEvent::KeyPress, false);
    }
    held = false;
    space(form->cmdExit(), QEvent::KeyRelease, false);
    EXPECT_TRUE(form->isLoaded());
    EXPECT_EQ(boxClicks, 0);
    EXPECT_TRUE(jogLines().isEmpty());
    EXPECT_EQ(host.engine().jog(), QString());

    // Let go while another program had the keyboard: the window active again, a press jogs.
    held = true;
    space(cw, QEvent::KeyPress, false);
    QCoreApplication::sendEvent(cw, &focusOut);
    held = false;
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(form, &activate);
    host.engine().clearLog();

    // A new press after the release jogs again.
    space(cw, QEvent::KeyPress, false);
    EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    space(cw, QEvent::KeyRelease, false);
    EXPECT_EQ(host.engine().jog(), QString());
    form->Unload();
}

// The window system hands a key to the window, which passes it to its focused control: the release
// of a held space bar, met first as the window's, still stops the jog, every hold again.
TEST_F(ServoJog, ASpaceBarHeldThroughTheWindowStopsAtItsRelease) {
    bool held = true;
    KeyState::setProbe([&held](const QKeyEvent&) { return std::optional<bool>(held); });
    const auto restore = qScopeGuard([] { KeyState::setProbe({}); });
    owner->setSpeed(10);
    loadWithServoOn();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    ScriptedMessages none;
    QPushButton* cw = form->cmdJog(0);
    cw->setFocus();
    for (int hold = 1; hold <= 2; ++hold) {
        SCOPED_TRACE(hold);
        host.engine().clearLog();
        held = true;
        QTest::keyPress(form->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        held = false;
        QTest::keyRelease(form->windowHandle(), Qt::Key_Space);
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_EQ(jogLines(), (QStringList{QStringLiteral("0JOGP40"), QStringLiteral("0SKIP")}));
    }
    form->Unload();
}

// The link goes while a jog is held, or while its stop waits for a busy link: the module never
// hears the stop. The window says so with the release's failure and its advice, claims no servo
// state, and once online again sends the stop and switches the servo off before it shows the
// servo off.
TEST_F(ServoJog, GoingOfflineDuringAJogReportsTheUnheardStopAndShowsNoServoState) {
    const QString unheard = QStringLiteral("Error terminating servo jog!\r") +
                            state.session().ErrorText(Result::PortNotOpened) +
                            QStringLiteral("\r\rHold jog button down for a few seconds before releasing "
                                           "to stop, if jog is still running.");
    bool stopBusy = false;
    frmServoJog::JogCommands seam;
    seam.StopJog = [this, &stopBusy]() -> ResultCode { return stopBusy ? Result::Busy : pelta2->StopJog(); };
    form->setJogCommands(seam);
    owner->setSpeed(10);

    const struct {
        const char* name;
        bool unplug;      // the line goes; otherwise the Offline command closes it
        bool stopWaiting; // released, the stop waiting for a busy link
    } cases[] = {
        {"Offline, jog held", false, false},
        {"line lost, jog held", true, false},
        {"Offline, stop waiting", false, true},
        {"line lost, stop waiting", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loadWithServoOn();
        form->show();
        QPushButton* cw = form->cmdJog(0);
        ScriptedMessages script;
        QTest::mousePress(cw, Qt::LeftButton);
        ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        if (c.stopWaiting) {
            stopBusy = true;
            QTest::mouseRelease(cw, Qt::LeftButton);
            ASSERT_TRUE(form->StopOwed());
        }

        script.answer(vb::vbOK);
        if (c.unplug) {
            host.unplug();
            ASSERT_TRUE(QTest::qWaitFor([this] { return !state.IsOnline(); }, 5000));
        } else {
            pelta2->GoOffline(); // as Tools > Offline does
            state.PostOffline();
        }
        ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
        EXPECT_EQ(script.texts(), QStringList{unheard});
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40")) << "the module still jogs";
        EXPECT_TRUE(host.engine().servoOn());
        EXPECT_TRUE(form->StopOwed());
        EXPECT_TRUE(form->ServoStateUnknown());
        EXPECT_TRUE(showsServoStateUnknown());
        EXPECT_EQ(form->shpServo()->color(), frmServoJog::servoUnknownColor());
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
        EXPECT_FALSE(form->cmdJog(1)->isEnabled());
        if (!c.stopWaiting) {
            // The release that follows sends nothing and says nothing more.
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), cw->mapToGlobal(QPointF(5, 5)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(cw, &release);
            EXPECT_TRUE(form->StopOwed());
            EXPECT_EQ(script.boxes().size(), 1);
        }

        // Online again: the stop the module never heard, then the servo off, and only then the
        // servo shows off.
        stopBusy = false;
        if (c.unplug) {
            host.stop();
            ASSERT_TRUE(host.startAsPort(1));
        }
        ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
        host.engine().clearLog();
        state.PostOnline();
        EXPECT_TRUE(showsServoStateUnknown());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->ServoStateUnknown(); }, 5000));
        EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SKIP")});
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_FALSE(host.engine().servoOn());
        expectServoShownOff();
        EXPECT_EQ(script.boxes().size(), 1);
        form->Unload();
    }
}

// Offline the servo button acts on nothing. A servo the window had switched off stays shown off;
// one it had on is shown of unknown state until the module has accepted the servo off: a refused
// one keeps it unknown, and the servo button offers the servo off again.
TEST_F(ServoJog, AServoOfUnknownStateShowsOffOnlyOnceTheModuleHasAcceptedTheServoOff) {
    const auto offline = [this] {
        pelta2->GoOffline();
        state.PostOffline();
    };
    const auto online = [this] {
        ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
        host.engine().clearLog();
        state.PostOnline();
    };
    load();
    {
        ScriptedMessages none;
        offline();
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Enable &Servo"));
        EXPECT_FALSE(form->cmdServo()->isEnabled());
        EXPECT_FALSE(form->ServoStateUnknown());
        online();
        EXPECT_TRUE(form->cmdServo()->isEnabled());
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
        form->Unload();
    }

    loadWithServoOn();
    {
        ScriptedMessages script;
        offline();
        EXPECT_TRUE(form->ServoStateUnknown());
        EXPECT_TRUE(showsServoStateUnknown());

        host.engine().injectFault(QStringLiteral("SVOFF"), {FakeQx410Engine::Fault::DeviceError, "E40A", 0},
                                  1);
        script.answer(vb::vbOK);
        online();
        ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
        EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Error setting servo off!\r")));
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_TRUE(jogLines().isEmpty()) << "no jog ran, no stop is owed";
        EXPECT_TRUE(host.engine().servoOn());
        EXPECT_TRUE(form->ServoStateUnknown());
        EXPECT_TRUE(showsServoStateUnknown());

        // The window offers the servo off again, without the question: a refusal keeps the state
        // unknown, an accepted one shows the servo off.
        host.engine().injectFault(QStringLiteral("SVOFF"), {FakeQx410Engine::Fault::DeviceError, "E40A", 0},
                                  1);
        script.answer(vb::vbOK);
        form->cmdServo()->click();
        ASSERT_EQ(script.boxes().size(), 2);
        EXPECT_TRUE(script.texts()[1].startsWith(QStringLiteral("Error setting servo off!\r")));
        EXPECT_TRUE(showsServoStateUnknown());
        form->cmdServo()->click();
        EXPECT_EQ(script.boxes().size(), 2);
        EXPECT_FALSE(host.engine().servoOn());
        expectServoShownOff();
    }
}

// The module jogs on with its servo on after the link went under a held jog. What it never heard
// outlives the window and the project: the next going online sends the stop, then the servo off,
// whether only the window was closed meanwhile or the project too.
TEST_F(ServoJog, AnUnheardStopAndServoOffGoOutAtTheNextGoingOnlineAfterTheWindowOrTheProjectClosed) {
    owner->setSpeed(10);
    for (const bool closeProject : {false, true}) {
        SCOPED_TRACE(closeProject ? "project closed" : "window closed");
        loadWithServoOn();
        form->show();
        // Held by the space bar: the button has the focus, which leaves it as the link goes.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            form->activateWindow();
            return form->isActiveWindow();
        }));
        form->cmdJog(0)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(form->cmdJog(0)->hasFocus());
        ScriptedMessages script;
        QTest::keyPress(form->cmdJog(0), Qt::Key_Space);
        ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        script.answer(vb::vbOK);
        host.unplug();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !state.IsOnline(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
        form->Unload();
        EXPECT_EQ(script.boxes().size(), 1) << "closing offline says nothing more";
        if (closeProject) {
            state.setCurrentProject(nullptr);
            form = nullptr;
            owner = nullptr;
            project = nullptr;
        }

        host.stop();
        ASSERT_TRUE(host.startAsPort(1));
        ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
        host.engine().clearLog();
        state.PostOnline();
        EXPECT_TRUE(QTest::qWaitFor([this] { return sent().contains(QStringLiteral("0SVOFF")); }, 5000));
        EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SKIP")});
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_LT(sent().indexOf(QStringLiteral("0SKIP")), sent().indexOf(QStringLiteral("0SVOFF")));
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_FALSE(host.engine().servoOn());
        EXPECT_FALSE(state.session().ServoJog().owesModule());
        EXPECT_EQ(script.boxes().size(), 1);
    }
}

// A servo off the module refuses at closing (a device error, no answer) is told with its reason and
// leaves the servo of unknown state; the next showing switches it off before it shows it off.
TEST_F(ServoJog, ARefusedServoOffAtClosingIsToldAndLeavesTheServoUnknown) {
    const auto refusals = servoOffRefusals();
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        loadWithServoOn();
        host.engine().injectFault(QStringLiteral("SVOFF"), r.fault, 1);
        {
            ScriptedMessages script;
            script.answer(vb::vbOK);
            form->cmdExit()->click();
            ASSERT_EQ(script.boxes().size(), 1);
            EXPECT_EQ(script.texts()[0],
                      QStringLiteral("Error setting servo off!\r") + state.session().ErrorText(r.result));
            EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        }
        EXPECT_FALSE(form->isLoaded());
        EXPECT_TRUE(form->ServoStateUnknown());
        EXPECT_TRUE(host.engine().servoOn());

        host.engine().clearLog();
        load();
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_FALSE(host.engine().servoOn());
        expectServoShownOff();
        form->Unload();
    }
}

// A servo on the module answers only after the time-out, or never, may have been taken: the box says
// so, the window shows the servo's state unknown, and Exit sends the servo off, which shows it off
// and leaves nothing owed. One the module refuses with an error code is off.
TEST_F(ServoJog, AServoOnLeftUnansweredIsShownUnknownAndExitSwitchesItOff) {
    using Fault = FakeQx410Engine::Fault;
    const QString mayBeOn = QStringLiteral("Error setting servo on!\r") +
                            state.session().ErrorText(Result::NoResponse) +
                            QStringLiteral("\rThe servo may be on: its state is unknown.");
    const struct {
        const char* name;
        Fault fault;
        bool moduleOn; // the module took it
        QString box;   // what the user is told
        bool unknown;
    } cases[] = {
        {"answered after the time-out", {Fault::Late, QString(), 0}, true, mayBeOn, true},
        {"carried out, unanswered", {Fault::NoReply, QString(), 0, true}, true, mayBeOn, true},
        {"refused",
         {Fault::DeviceError, QStringLiteral("E40A"), 0},
         false,
         QStringLiteral("Error setting servo on!\r") + state.session().ErrorText(0xE40A),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        form->show();
        host.engine().injectFault(QStringLiteral("SVON"), c.fault, 1);
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK);
        QTest::mouseClick(form->cmdServo(), Qt::LeftButton);
        ASSERT_EQ(script.boxes().size(), 2);
        EXPECT_EQ(script.texts()[1], c.box);
        EXPECT_EQ(script.boxes()[1].icon(), vb::vbExclamation);
        EXPECT_EQ(host.engine().servoOn(), c.moduleOn);
        EXPECT_EQ(form->ServoStateUnknown(), c.unknown);
        EXPECT_EQ(state.session().ServoJog().owesModule(), c.unknown);
        if (c.unknown)
            EXPECT_TRUE(showsServoStateUnknown());
        else
            expectServoShownOff();

        host.engine().clearLog();
        QTest::mouseClick(form->cmdExit(), Qt::LeftButton);
        EXPECT_FALSE(form->isLoaded());
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_FALSE(host.engine().servoOn());
        EXPECT_FALSE(form->ServoStateUnknown());
        EXPECT_FALSE(state.session().ServoJog().owesModule());
        EXPECT_EQ(script.boxes().size(), 2);
    }
}

// A servo off the module leaves unanswered may have been taken or not: the servo shows unknown, not
// on, and the button sends the servo off again without the question until the module takes it.
TEST_F(ServoJog, AServoOffLeftUnansweredShowsTheServoUnknownUntilOneIsTaken) {
    loadWithServoOn();
    form->show();
    host.engine().injectFault(QStringLiteral("SVOFF"), {FakeQx410Engine::Fault::NoReply, QString(), 0}, 1);
    ScriptedMessages script;
    script.answer(vb::vbOK);
    QTest::mouseClick(form->cmdServo(), Qt::LeftButton);
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Error setting servo off!\r") +
                                          state.session().ErrorText(Result::NoResponse)});
    EXPECT_TRUE(showsServoStateUnknown());
    EXPECT_TRUE(host.engine().servoOn());

    host.engine().clearLog();
    QTest::mouseClick(form->cmdServo(), Qt::LeftButton);
    EXPECT_EQ(sent(), QStringList{QStringLiteral("0SVOFF")});
    EXPECT_FALSE(host.engine().servoOn());
    expectServoShownOff();
    EXPECT_EQ(script.boxes().size(), 1);
}

// The module falls silent around a held jog. Every box is answered while the window is there to be
// used, one at a time, in the order things failed, and the unheard stop is told once: released
// first, the release tells it and closing tells only the servo off; closed while held (Escape), the
// stop's box comes before the servo off's; silent already at the press, the jog's start is told
// first (the module still answers the reads before it), and the stop its release sent while that
// box was up comes after it.
TEST_F(ServoJog, ASilentModuleShowsOneBoxAtATimeAndTheUnheardStopOnce) {
    const auto told = [this](const char* first, ResultCode result) {
        return QLatin1String(first) + QStringLiteral("\r") + state.session().ErrorText(result);
    };
    const QString stopBox =
        told("Error terminating servo jog!", Result::NoResponse) + QStringLiteral("\r\r") + kHoldAdvice;
    const QString servoOffBox = told("Error setting servo off!", Result::NoResponse);
    const QString startBox = told("Error initiating servo jog!", Result::NoResponse);
    enum class Silent { ThenReleased, ThenClosedWhileHeld, AtThePress };
    const struct {
        const char* name;
        Silent silent;
        QStringList boxes;
    } cases[] = {
        {"released, then closed", Silent::ThenReleased, {stopBox, servoOffBox}},
        {"closed while held", Silent::ThenClosedWhileHeld, {stopBox, servoOffBox}},
        {"silent at the press", Silent::AtThePress, {startBox, stopBox, servoOffBox}},
    };
    owner->setSpeed(10);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().setSilenceAfter(-1);
        loadWithServoOn();
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([this] {
            form->activateWindow();
            return form->isActiveWindow();
        }));
        QPushButton* cw = form->cmdJog(0);
        ScriptedMessages script;
        // Each box takes the focus and runs a loop of its own while it is up, as a real one does.
        script.takeFocus().acceptAll();
        if (c.silent == Silent::AtThePress) {
            for (const char* key : {"JOG*", "SKIP", "SVOFF"})
                host.engine().injectFault(QLatin1String(key),
                                          {FakeQx410Engine::Fault::NoReply, QString(), 0});
        }
        QTest::mousePress(cw, Qt::LeftButton);
        if (c.silent != Silent::AtThePress) {
            ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
            host.engine().setSilenceAfter(0);
        }
        if (c.silent == Silent::ThenReleased) {
            QTest::mouseRelease(cw, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
            EXPECT_EQ(script.texts(), QStringList{stopBox});
        }
        if (c.silent == Silent::AtThePress) {
            // Let go once the start's box is answered, if the box taking the focus has not ended
            // the hold already.
            QTest::mouseRelease(cw, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&script] { return script.boxes().size() == 2; }, 5000));
        }
        if (c.silent == Silent::ThenClosedWhileHeld)
            QTest::keyClick(form, Qt::Key_Escape);
        else
            QTest::mouseClick(form->cmdExit(), Qt::LeftButton);
        ASSERT_FALSE(form->isLoaded());
        // A box still waiting for the loop would come now.
        QCoreApplication::processEvents();
        EXPECT_EQ(script.texts(), c.boxes);
        EXPECT_EQ(script.mostOpenAtOnce(), 1);
        EXPECT_TRUE(form->StopOwed());
        EXPECT_TRUE(form->ServoStateUnknown());
    }
}

TEST_F(ServoJog, AStopThatMeetsABusyLinkIsSentAgainAndReportedOnlyWhenItFinallyFails) {
    owner->setSpeed(10);
    loadWithServoOn();
    int busyAnswers = 1;
    frmServoJog::JogCommands seam;
    seam.StopJog = [this, &busyAnswers]() -> ResultCode {
        if (busyAnswers != 0) {
            if (busyAnswers > 0)
                --busyAnswers;
            return Result::Busy;
        }
        return pelta2->StopJog();
    };
    form->setJogCommands(seam);

    {
        ScriptedMessages none;
        form->cmdJog_MouseDown(0);
        form->cmdJog_MouseUp(0);
        EXPECT_TRUE(form->StopOwed());
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        // Nothing new starts while the stop waits.
        form->cmdJog_MouseDown(1);
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        form->cmdJog_MouseUp(1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !form->StopOwed(); }, 5000));
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_TRUE(none.boxes().isEmpty());
    }

    // A link that stays busy: after the retries one message with the busy text and the advice, and
    // the stop stays owed: a press starts nothing, and its release sends the stop again.
    busyAnswers = -1;
    ScriptedMessages script;
    script.answer(vb::vbOK);
    form->cmdJog_MouseDown(0);
    form->cmdJog_MouseUp(0);
    ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 15000));
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Error terminating servo jog!\r") +
                          state.session().ErrorText(Result::Busy) + QStringLiteral("\r\r") + kHoldAdvice});
    EXPECT_TRUE(form->StopOwed());
    EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    busyAnswers = 0;
    host.engine().clearLog();
    QTest::mousePress(form->cmdJog(1), Qt::LeftButton);
    EXPECT_TRUE(jogLines().isEmpty());
    QTest::mouseRelease(form->cmdJog(1), Qt::LeftButton);
    EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SKIP")});
    EXPECT_FALSE(form->StopOwed());
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_EQ(script.boxes().size(), 1);
}

// The module falls silent with the port open: the stop times out, is told once with the advice and
// stays owed. A press then starts nothing and its release sends the stop again; once the module
// answers, closing sends the stop before the servo off.
TEST_F(ServoJog, AStopTheModuleLeavesUnansweredStaysOwedUntilItIsAcknowledged) {
    const QString unanswered = QStringLiteral("Error terminating servo jog!\r") +
                               state.session().ErrorText(Result::NoResponse) + QStringLiteral("\r\r") +
                               kHoldAdvice;
    owner->setSpeed(10);
    loadWithServoOn();
    form->show();
    QPushButton* cw = form->cmdJog(0);
    ScriptedMessages script;
    QTest::mousePress(cw, Qt::LeftButton);
    ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
    host.engine().setSilenceAfter(0);
    script.answer(vb::vbOK);
    QTest::mouseRelease(cw, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
    EXPECT_EQ(script.texts(), QStringList{unanswered});
    EXPECT_TRUE(form->StopOwed());
    EXPECT_TRUE(state.IsOnline());
    EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));

    host.engine().clearLog();
    script.answer(vb::vbOK);
    QTest::mousePress(cw, Qt::LeftButton);
    EXPECT_TRUE(jogLines().isEmpty()) << "nothing starts while the stop is owed";
    QTest::mouseRelease(cw, Qt::LeftButton);
    EXPECT_EQ(jogLines(), QStringList{QStringLiteral("0SKIP")});
    ASSERT_TRUE(QTest::qWaitFor([&script] { return script.boxes().size() == 2; }, 5000));
    EXPECT_EQ(script.texts().value(1), unanswered);
    EXPECT_TRUE(form->StopOwed());

    host.engine().setSilenceAfter(-1);
    host.engine().clearLog();
    form->cmdExit()->click();
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
    EXPECT_EQ(host.engine().jog(), QString());
    EXPECT_FALSE(host.engine().servoOn());
    EXPECT_FALSE(state.session().ServoJog().owesModule());
    EXPECT_EQ(script.boxes().size(), 2);
}

// The cable pulled under a held jog, the window closed offline; online again the servo off is
// refused or unanswered: the stop has gone first all the same, the servo stays of unknown state and
// the next showing switches it off.
TEST_F(ServoJog, ARefusedOrUnansweredServoOffAtGoingOnlineStillFollowsTheStop) {
    const auto refusals = servoOffRefusals();
    owner->setSpeed(10);
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        loadWithServoOn();
        form->show();
        // Held by the space bar: the button has the focus, which leaves it as the link goes.
        ASSERT_TRUE(QTest::qWaitFor([this] {
            form->activateWindow();
            return form->isActiveWindow();
        }));
        form->cmdJog(0)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(form->cmdJog(0)->hasFocus());
        ScriptedMessages script;
        QTest::keyPress(form->cmdJog(0), Qt::Key_Space);
        ASSERT_EQ(host.engine().jog(), QStringLiteral("JOGP40"));
        script.answer(vb::vbOK);
        host.unplug();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !state.IsOnline(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&script] { return !script.boxes().isEmpty(); }, 5000));
        form->Unload();

        host.stop();
        ASSERT_TRUE(host.startAsPort(1));
        host.engine().injectFault(QStringLiteral("SVOFF"), r.fault, 1);
        script.answer(vb::vbOK);
        ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
        host.engine().clearLog();
        state.PostOnline();
        ASSERT_TRUE(QTest::qWaitFor([&script] { return script.boxes().size() == 2; }, 10000));
        EXPECT_EQ(script.texts()[1],
                  QStringLiteral("Error setting servo off!\r") + state.session().ErrorText(r.result));
        EXPECT_EQ(sent(), (QStringList{QStringLiteral("0SKIP"), QStringLiteral("0SVOFF")}));
        EXPECT_EQ(host.engine().jog(), QString()) << "the stop went first";
        EXPECT_TRUE(host.engine().servoOn());
        EXPECT_FALSE(form->StopOwed());
        EXPECT_TRUE(form->ServoStateUnknown());

        host.engine().clearLog();
        load();
        EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
        EXPECT_FALSE(host.engine().servoOn());
        expectServoShownOff();
        form->Unload();
        EXPECT_EQ(script.boxes().size(), 2);
    }
}

// The servo off sent at closing to a servo the window knows off is a courtesy: unanswered, it
// leaves the servo off, without a box, and the next showing owes the module nothing.
TEST_F(ServoJog, AnUnansweredServoOffAtClosingLeavesAServoKnownOffOff) {
    load();
    host.engine().injectFault(QStringLiteral("SVOFF"), {FakeQx410Engine::Fault::NoReply, QString(), 0}, 1);
    {
        ScriptedMessages none;
        form->cmdExit()->click();
        EXPECT_TRUE(none.boxes().isEmpty());
    }
    EXPECT_EQ(sent().filter(QStringLiteral("SV")), QStringList{QStringLiteral("0SVOFF")});
    EXPECT_FALSE(form->ServoStateUnknown());
    EXPECT_FALSE(state.session().ServoJog().owesModule());
    host.engine().clearLog();
    load();
    EXPECT_TRUE(sent().filter(QStringLiteral("SV")).isEmpty());
    expectServoShownOff();
}

TEST_F(ServoJog, ServoOnAsksFirstAndTheLampFollowsTheDevice) {
    load();
    EXPECT_FALSE(form->cmdJog(0)->isEnabled());
    {
        ScriptedMessages script;
        script.answer(vb::vbNo);
        form->cmdServo()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(
            script.texts()[0].startsWith(QStringLiteral("Use extreme caution!\rThe enable operation")));
        EXPECT_TRUE(script.texts()[0].endsWith(QStringLiteral(
            "\r\rAre you sure you want to enable the servo system?\rClick Yes to enable the servo.  "
            "Click No to cancel.")));
        EXPECT_EQ(script.boxes()[0].buttons(), vb::vbYesNo);
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        // Return, Escape or the space bar leave the servo off: only a deliberate Yes switches it on.
        EXPECT_EQ(script.boxes()[0].defaultButton(), vb::vbNo);
        EXPECT_TRUE(sent().filter(QStringLiteral("SVON")).isEmpty());
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
    }
    {
        ScriptedMessages script;
        script.answer(vb::vbYes);
        form->cmdServo()->click();
        EXPECT_TRUE(host.engine().servoOn());
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Disable &Servo"));
        EXPECT_EQ(form->shpServo()->color(), frmServoJog::servoOnColor());
        EXPECT_TRUE(form->cmdJog(0)->isEnabled() && form->cmdJog(1)->isEnabled());
    }
    {
        // A refused servo off keeps the window in the servo-on state.
        host.engine().injectFault(QStringLiteral("SVOFF"), {FakeQx410Engine::Fault::DeviceError, "E40A", 0},
                                  1);
        ScriptedMessages script;
        script.answer(vb::vbOK);
        form->cmdServo()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Error setting servo off!\r")));
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Disable &Servo"));
        EXPECT_TRUE(form->cmdJog(0)->isEnabled());
        form->cmdServo()->click();
        EXPECT_FALSE(host.engine().servoOn());
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Enable &Servo"));
        EXPECT_EQ(form->shpServo()->color(), frmServoJog::servoOffColor());
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
    }
    {
        host.engine().injectFault(QStringLiteral("SVON"), {FakeQx410Engine::Fault::DeviceError, "E40A", 0},
                                  1);
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK);
        form->cmdServo()->click();
        EXPECT_TRUE(script.texts().value(1).startsWith(QStringLiteral("Error setting servo on!\r")));
        EXPECT_EQ(form->cmdServo()->text(), QStringLiteral("Enable &Servo"));
        EXPECT_FALSE(form->cmdJog(0)->isEnabled());
    }
}

TEST_F(ServoJog, TypedSpeedsAreCheckedAndOnlyACheckedSpeedJogs) {
    owner->setSpeed(100);
    loadWithServoOn();
    const QString nonNumeric = QStringLiteral("Non-numeric value entered!  Previous value will be restored.");
    const QString notPositive =
        QStringLiteral("Speed must be a positive integer value!  Previous value will be restored.");

    // Every keystroke: a text that is no number comes back to the last accepted one.
    for (const char* text : {"abc", "", "-"}) {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        form->txtSpeed()->setText(QStringLiteral("7"));
        form->txtSpeed()->setText(QLatin1String(text));
        EXPECT_EQ(script.texts(), QStringList{nonNumeric}) << text;
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("100")) << text;
        EXPECT_EQ(form->Speed(), 100) << text;
    }

    // A refused entry is checked by the press itself: its message, and nothing starts.
    {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        typeSpeed(QStringLiteral("0"));
        form->cmdJog_MouseDown(0);
        form->cmdJog_MouseUp(0);
        EXPECT_EQ(script.texts(), QStringList{notPositive});
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("100"));
        EXPECT_TRUE(sent().filter(QStringLiteral("JOG")).isEmpty());
    }
    // Past the 32-bit range the message gives the range; far below it, the positive rule.
    for (const auto& [text, message] : std::initializer_list<std::pair<const char*, QString>>{
             {"2147483648", "Speed must be between 1 and 2147483647!  Previous value will be restored."},
             {"1e12", "Speed must be between 1 and 2147483647!  Previous value will be restored."},
             {"-1e12", notPositive}}) {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        typeSpeed(QLatin1String(text));
        form->cmdJog_MouseDown(0);
        form->cmdJog_MouseUp(0);
        EXPECT_EQ(script.texts(), QStringList{message}) << text;
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("100")) << text;
        EXPECT_TRUE(sent().filter(QStringLiteral("JOG")).isEmpty()) << text;
    }
    // An accepted entry is rewritten as a whole number, becomes the project's speed and jogs.
    {
        ScriptedMessages none;
        typeSpeed(QStringLiteral("12.5"));
        form->cmdJog_MouseDown(0);
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("12"));
        EXPECT_EQ(owner->Speed(), 12);
        EXPECT_EQ(host.engine().jog(), QStringLiteral("JOGP48"));
        form->cmdJog_MouseUp(0);
    }
    // The arrows: down stops at 1, up always adds one; neither is the project's speed yet.
    {
        ScriptedMessages none;
        typeSpeed(QStringLiteral("2"));
        form->updServo_DownClick();
        form->updServo_DownClick();
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("1"));
        form->updServo_UpClick();
        EXPECT_EQ(form->txtSpeed()->text(), QStringLiteral("2"));
        EXPECT_EQ(form->Speed(), 2);
        EXPECT_EQ(owner->Speed(), 12);
    }
    // A failed factor read: its message, and nothing is sent.
    {
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("0"));
        host.engine().clearLog();
        ScriptedMessages script;
        script.answer(vb::vbOK);
        form->cmdJog_MouseDown(0);
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral(
                                      "Error communicating with hardware!\rCheck connections then retry!")});
        EXPECT_TRUE(sent().filter(QStringLiteral("JOG")).isEmpty());
        form->cmdJog_MouseUp(0);
    }
}

TEST_F(ServoJog, ClosingSavesTheSpeedAndFlagsTheProjectOnlyForAChange) {
    owner->setSpeed(100);
    project->setNeedsSaving(false);
    const auto showAndThen = [this](std::function<void()> work) {
        QTimer::singleShot(0, form, [this, work] {
            work();
            form->cmdExit()->click();
        });
        ScriptedMessages script;
        script.acceptAll();
        EXPECT_TRUE(owner->Show_());
    };
    // Unchanged: the record is written, the project stays as it was.
    showAndThen([] {});
    EXPECT_FALSE(project->NeedsSaving());
    // Changed and accepted: saved and flagged.
    showAndThen([this] {
        typeSpeed(QStringLiteral("250"));
        leaveSpeedBox();
    });
    EXPECT_EQ(readMisc(project->ProjectDatabasePath()).value(0).second, QStringLiteral("250"));
    EXPECT_TRUE(project->NeedsSaving());
    // After a save, an unchanged showing leaves the project unflagged; a typed "5.00" for 5 too.
    project->setNeedsSaving(false);
    showAndThen([] {});
    EXPECT_FALSE(project->NeedsSaving());
    // A refused text left in the box at closing is not stored.
    showAndThen([this] { typeSpeed(QStringLiteral("0")); });
    EXPECT_EQ(readMisc(project->ProjectDatabasePath()).value(0).second, QStringLiteral("250"));
    EXPECT_FALSE(project->NeedsSaving());
}
