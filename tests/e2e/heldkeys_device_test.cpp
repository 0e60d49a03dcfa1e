// A held key on the controls that send a command to the module, as the X server delivers it, on an X
// server of the test's own, with a window manager and without. The server repeats a held key as a
// release and a press; a program busy with other work when they come gets them unmarked, as a key
// let go and pressed again. The questions show for real and are answered through the X server.

#include "e2e/XProgramFixture.h"

#include "groups/frmHomePosition.h"
#include "mainwindow/MainStatusBar.h"
#include "project/frmDialogStop.h"
#include "shared/ToolWindowCommands.h"
#include "tools/frmMonitoring.h"
#include "tools/frmServoJog.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

namespace {
/// What a hold of the space bar met.
struct Hold {
    /// The server repeated the key at every step, and the program was busy when it did.
    bool repeated = true;
    /// The boxes that showed while the key was down.
    int boxesWhileHeld = -1;
    bool over = false;
    /// Runs at each repeat, as the program is about to handle it.
    std::function<void()> atRepeat;
    /// Once the repeats asked for are through, the key stays down while this holds (to a cap).
    std::function<bool()> longer;
    /// Runs as the key is let go, before its release.
    std::function<void()> atRelease;
};

/// The program on the X server of XInput::runOnOwnXServer(), a project open and online, every
/// question that has no scripted answer shown for real.
class SendingKeys : public ProgramOnXServer {
protected:
    void SetUp() override {
        // The program's own dialog, as its start-up sets it.
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        ProgramOnXServer::SetUp();
    }
    void prepare() override {
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        script.clear();
        script.acceptAll(false);
        // The module's electronic gear, which the jog's speed in reference units is worked out from.
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("32768"));
        host.engine().setParameter(QStringLiteral("203"), QStringLiteral("1000"));
        goOnline();
        script.showForReal();
    }
    void TearDown() override {
        ProgramOnXServer::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
    }

    /// Holds the space bar on the focused control for `repeats` of the server's repeats, the
    /// program busy at each (XInput::repeatWhileBusy), then lets it go and answers each question
    /// that shows after with the Return key. It runs from the event loop, so that it goes on inside
    /// a box the key opens.
    void holdSpaceWhileBusy(XInput& input, const QWidget* window, int repeats, Hold& hold) {
        holdWhileBusy(input, XInput::kSpace, window, repeats, hold);
    }
    /// The same with the key of `keysym`.
    void holdWhileBusy(XInput& input, std::uint32_t keysym, const QWidget* window, int repeats, Hold& hold) {
        const int shownBefore = MessageLayer::shownCount();
        input.pressKey(keysym);
        ASSERT_TRUE(input.delivered(window));
        auto* step = new QTimer(w);
        QObject::connect(step, &QTimer::timeout, step,
                         [&input, &hold, step, keysym, repeats, shownBefore, this]() mutable {
                             // The program handles the last repeat before the next comes.
                             if (!input.caughtUp())
                                 return;
                             hold.repeated = input.repeatWhileBusy(keysym) && hold.repeated;
                             if (hold.atRepeat)
                                 hold.atRepeat();
                             --repeats;
                             if (hold.repeated &&
                                 (repeats > 0 || (hold.longer && repeats > -100 && hold.longer())))
                                 return;
                             hold.boxesWhileHeld = MessageLayer::shownCount() - shownBefore;
                             step->stop();
                             step->deleteLater();
                             if (hold.atRelease)
                                 hold.atRelease();
                             input.releaseKey(keysym);
                             hold.over = true;
                             answerEachBox(input);
                         });
        step->start(0);
    }
    /// Taps Return once at each question that becomes the active window from now on.
    void answerEachBox(XInput& input) {
        answering = new QTimer(w);
        answering->setInterval(10);
        QObject::connect(answering, &QTimer::timeout, answering, [this, &input] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == answered || !box->isActiveWindow())
                return;
            answered = box;
            ++returnsTapped;
            input.tapKey(kReturn);
        });
        answering->start();
    }
    /// The hold is over and no question is up.
    bool settled(const Hold& hold) const {
        return hold.over && !qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    }

    /// Lines of the module's log since `from` that hold `command`.
    QStringList linesWith(qsizetype from, const QString& command) {
        return host.engine().receivedLines().mid(from).filter(command);
    }

    static constexpr std::uint32_t kReturn = 0xff0d;
    QPointer<QTimer> answering;
    QPointer<QMessageBox> answered;
    int returnsTapped = 0;
};

/// Tab from the window's current control until `control` has the focus.
void tabTo(XInput& input, QWidget* control) {
    for (int tab = 0; tab < 10 && !control->hasFocus(); ++tab) {
        input.tapKey(XInput::kTab);
        ASSERT_TRUE(input.delivered(control->window()));
    }
    ASSERT_TRUE(control->hasFocus());
}

} // namespace

// Servo Jog, Tab to Enable Servo, the space bar held while the program is busy: its repeats click
// nothing, so no question opens while it is down. Its release asks the caution question once,
// whose default is No: Return there leaves the servo off, and the module never hears the servo on.
TEST_P(SendingKeys, AHeldSpaceBarNeverSwitchesTheServoOnNorDoesReturnAtTheQuestion) {
    ON_OWN_X_SERVER(input);
    bool ran = false;
    w->modules().mnuModuleTestRun_Click();
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmServoJog>();
        ASSERT_NE(frm, nullptr);
        const auto exit = qScopeGuard([this, frm] {
            delete answering;
            script.showForReal(false);
            script.acceptAll();
            frm->cmdExit()->click();
        });
        ASSERT_TRUE(input.managed(frm));
        auto* note = frm->findChild<QLabel*>(QStringLiteral("Label2"));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(input.activate(frm, note->geometry().center()));
        ASSERT_NO_FATAL_FAILURE(tabTo(input, frm->cmdServo()));
        const qsizetype from = host.engine().receivedLines().size();

        Hold hold;
        ASSERT_NO_FATAL_FAILURE(holdSpaceWhileBusy(input, frm, 6, hold));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold.over; }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(hold) && !script.boxes().isEmpty(); }, 20000));
        ASSERT_TRUE(input.delivered(frm));

        EXPECT_TRUE(hold.repeated) << "the server repeated the key while the program was busy";
        EXPECT_EQ(hold.boxesWhileHeld, 0) << script.texts().join(u'|').toStdString();
        EXPECT_TRUE(linesWith(from, QStringLiteral("SVON")).isEmpty())
            << host.engine().receivedLines().mid(from).join(u'|').toStdString();
        EXPECT_FALSE(host.engine().servoOn());
        // The release clicked Enable Servo once; the question it asked got the Return.
        ASSERT_EQ(script.boxes().size(), 1) << script.texts().join(u'|').toStdString();
        EXPECT_TRUE(script.boxes()[0].text.startsWith(QLatin1String("Use extreme caution!")));
        EXPECT_EQ(script.boxes()[0].defaultButton(), vb::vbNo);
        EXPECT_EQ(returnsTapped, 1) << "the held key answered the question itself";
        EXPECT_EQ(frm->cmdServo()->text(), QStringLiteral("Enable &Servo"));
        ran = true;
    });
    trigger("mnuToolsServoJog");
    EXPECT_TRUE(ran);
}

// Home Position of an absolute encoder, Reset focused, the space bar held while the program is busy:
// no question opens while it is down, and Return at the question its release asks sends nothing.
TEST_P(SendingKeys, AHeldSpaceBarNeverResetsTheEncoderNorDoesReturnAtTheQuestion) {
    ON_OWN_X_SERVER(input);
    bool ran = false;
    // An absolute encoder whose position may be cleared.
    host.engine().setIdentity(QStringLiteral("PGTYPE"), QStringLiteral("00000100"));
    w->modules().mnuModuleIndexer_Click();
    QTimer::singleShot(0, [&] {
        auto* dialog = windowOf<frmHomePosition>("frmHomePosition");
        ASSERT_NE(dialog, nullptr);
        const auto cancel = qScopeGuard([this, dialog] {
            delete answering;
            script.showForReal(false);
            script.acceptAll();
            if (dialog->isVisible())
                dialog->cmdCancel()->click();
        });
        ASSERT_TRUE(input.managed(dialog));
        ASSERT_TRUE(input.activate(dialog, dialog->lblUnits()->geometry().center() +
                                               dialog->lblUnits()->parentWidget()->pos()));
        ASSERT_TRUE(dialog->cmdAbsReset()->isEnabled());
        // The first control of the dialog has the focus as it opens.
        ASSERT_TRUE(dialog->cmdAbsReset()->hasFocus());
        const qsizetype from = host.engine().receivedLines().size();

        Hold hold;
        ASSERT_NO_FATAL_FAILURE(holdSpaceWhileBusy(input, dialog, 6, hold));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold.over; }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(hold) && !script.boxes().isEmpty(); }, 20000));
        ASSERT_TRUE(input.delivered(dialog));

        EXPECT_TRUE(hold.repeated) << "the server repeated the key while the program was busy";
        EXPECT_EQ(hold.boxesWhileHeld, 0) << script.texts().join(u'|').toStdString();
        EXPECT_TRUE(linesWith(from, QStringLiteral("ABSPGRES")).isEmpty())
            << host.engine().receivedLines().mid(from).join(u'|').toStdString();
        EXPECT_TRUE(linesWith(from, QStringLiteral("0RES")).isEmpty());
        ASSERT_EQ(script.boxes().size(), 1) << script.texts().join(u'|').toStdString();
        EXPECT_TRUE(script.boxes()[0].text.startsWith(
            QLatin1String("Caution!  This action will clear the absolute encoder position!")));
        EXPECT_EQ(script.boxes()[0].defaultButton(), vb::vbNo);
        EXPECT_EQ(returnsTapped, 1) << "the held key answered the question itself";
        EXPECT_TRUE(dialog->isVisible());
        ran = true;
    });
    trigger("mnuToolsHomePosition");
    EXPECT_TRUE(ran);
}

// Servo Jog with the servo on, Tab to Jog Clockwise, the space bar held while the program is busy:
// the jog starts once, its repeats neither stop nor start it again, and its release stops it.
TEST_P(SendingKeys, AJogHeldWhileTheProgramIsBusyStartsOnceAndStopsAtItsRelease) {
    ON_OWN_X_SERVER(input);
    bool ran = false;
    w->modules().mnuModuleTestRun_Click();
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmServoJog>();
        ASSERT_NE(frm, nullptr);
        const auto exit = qScopeGuard([this, frm] {
            delete answering;
            script.showForReal(false);
            script.acceptAll();
            frm->cmdExit()->click();
        });
        ASSERT_TRUE(input.managed(frm));
        auto* note = frm->findChild<QLabel*>(QStringLiteral("Label2"));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(input.activate(frm, note->geometry().center()));
        script.answer(vb::vbYes);
        input.click(frm->cmdServo(), frm->cmdServo()->rect().center());
        QPushButton* cw = frm->cmdJog(0);
        ASSERT_TRUE(QTest::qWaitFor([cw] { return cw->isEnabled(); }));
        ASSERT_NO_FATAL_FAILURE(tabTo(input, cw));
        script.clear();
        const qsizetype from = host.engine().receivedLines().size();

        Hold hold;
        ASSERT_NO_FATAL_FAILURE(holdSpaceWhileBusy(input, frm, 6, hold));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold.over; }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !linesWith(from, QStringLiteral("SKIP")).isEmpty(); }))
            << "the release stops the jog";
        ASSERT_TRUE(input.delivered(frm));

        EXPECT_TRUE(hold.repeated) << "the server repeated the key while the program was busy";
        EXPECT_EQ(linesWith(from, QStringLiteral("JOG")).size(), 1)
            << host.engine().receivedLines().mid(from).join(u'|').toStdString();
        EXPECT_EQ(linesWith(from, QStringLiteral("SKIP")), QStringList{QStringLiteral("0SKIP")});
        EXPECT_EQ(host.engine().jog(), QString());
        EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();
        EXPECT_TRUE(cw->hasFocus());
        ran = true;
    });
    trigger("mnuToolsServoJog");
    EXPECT_TRUE(ran);
}

// Monitoring's Alarm tab, the space bar held on each of its three buttons while the program is
// busy: none asks first, and each sends its command to the module once, at the release.
TEST_P(SendingKeys, AHeldSpaceBarOnAnAlarmButtonSendsItsCommandOnceAtTheRelease) {
    ON_OWN_X_SERVER(input);
    script.showForReal(false);
    trigger("mnuToolsMonitoring");
    auto* frm = windowOf<frmMonitoring>("frmMonitoring");
    ASSERT_NE(frm, nullptr);
    frm->sstMonitoring()->setCurrentIndex(1);
    ASSERT_TRUE(input.managed(w));
    ASSERT_TRUE(input.activate(w, w->sbStatusBar()->geometry().center()));

    struct Case {
        int button;
        const char* caption;
        const char* command;
    };
    // System Reset last: the module restarts.
    const Case cases[] = {
        {2, "&Clear History", "0ALMTRCCLR"}, {1, "&Reset Alarm", "0ARES"}, {0, "&System Reset", "0RES"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        QPushButton* button = frm->cmdAlarm(c.button);
        ASSERT_EQ(button->text(), QLatin1String(c.caption));
        ASSERT_TRUE(button->isEnabled());
        button->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([button] { return button->hasFocus(); }));
        const qsizetype from = host.engine().receivedLines().size();
        const QString command = QLatin1String(c.command);
        const auto sent = [&] { return host.engine().receivedLines().mid(from).count(command); };

        Hold hold;
        qsizetype sentWhileHeld = -1;
        hold.atRelease = [&] { sentWhileHeld = sent(); };
        ASSERT_NO_FATAL_FAILURE(holdSpaceWhileBusy(input, w, 6, hold));
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold.over; }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent() > 0; })) << "the release sends";
        ASSERT_TRUE(input.delivered(w));
        delete answering;

        EXPECT_TRUE(hold.repeated) << "the server repeated the key while the program was busy";
        EXPECT_EQ(sentWhileHeld, 0);
        EXPECT_EQ(sent(), 1) << host.engine().receivedLines().mid(from).join(u'|').toStdString();
        EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();
    }
}

// Return held at the question that starts a transfer (OK its default), the program busy while the
// key repeats: the transfer runs to its end. The key that answered presses nothing in the progress
// window (its Stop) nor in any box the transfer shows, until it is let go and pressed again.
TEST_P(SendingKeys, ReturnHeldAtATransfersQuestionLetsTheTransferEndComplete) {
    ON_OWN_X_SERVER(input);
    ASSERT_TRUE(input.managed(w));
    ASSERT_TRUE(input.activate(w, w->sbStatusBar()->geometry().center()));
    struct Case {
        const char* menu;
        /// Answers given before the question (clicked by the user).
        QList<int> before;
        const char* question;
        /// A box only the transfer's complete ending shows.
        const char* complete;
    };
    const Case cases[] = {
        {"mnuToolsDownloadAll",
         {},
         "All parameter and table data will be downloaded",
         "Download All complete!"},
        {"mnuToolsUploadAll",
         {},
         "All existing table data and parameter data will be overwritten",
         "All tables and parameters successfully uploaded from controller."},
        {"mnuToolsResetDefaultsAll",
         {vb::vbYes},
         "Reset to all factory defaults require servo to be in off state!",
         "Do you wish to turn servo back on?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        script.clear();
        for (int answer : c.before)
            script.answer(answer);
        returnsTapped = 0;
        answered = nullptr;
        Hold hold;
        // Held until the progress window has come and gone: the transfer runs from the question's
        // answer to its end while the key repeats.
        int repeatsAtStop = 0;
        hold.atRepeat = [&] {
            if (shownWindow<frmDialogStop>())
                ++repeatsAtStop;
        };
        hold.longer = [&] { return repeatsAtStop == 0 || shownWindow<frmDialogStop>(); };
        QTimer question;
        question.setInterval(10);
        QObject::connect(&question, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || !box->text().startsWith(QLatin1String(c.question)))
                return;
            question.stop();
            answered = box;
            holdWhileBusy(input, kReturn, box, 2, hold);
        });
        question.start();
        trigger(c.menu);
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold.over; }, 60000));
        ASSERT_TRUE(input.delivered(w));
        delete answering;

        const QStringList texts = script.texts();
        EXPECT_TRUE(hold.repeated) << "the server repeated the key while the program was busy";
        EXPECT_GT(repeatsAtStop, 0) << "the key repeated while the transfer ran";
        EXPECT_FALSE(texts.join(u'|').contains(QLatin1String("terminated")))
            << texts.join(u'|').toStdString();
        EXPECT_FALSE(texts.filter(QLatin1String(c.complete)).isEmpty()) << texts.join(u'|').toStdString();
    }
}

INSTANTIATE_ON_OWN_X_SERVER(SendingKeys);
