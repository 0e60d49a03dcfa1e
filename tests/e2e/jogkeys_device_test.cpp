// The servo jog held with the space bar and with the mouse as the X server delivers them, on an X
// server of the test's own, with a window manager and without: the key's press and release reach
// the window first, then the focused button; the key held makes the server's own repeats.

#include "e2e/XProgramFixture.h"

#include "tools/frmServoJog.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

namespace {

/// The program running on the X server of XInput::runOnOwnXServer(), a project open and online.
/// In the test's own process nothing is made: the test only starts the server.
class JogKeys : public ProgramOnXServer {
protected:
    void prepare() override {
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        script.clear();
        script.acceptAll(false);
        // The module's electronic gear, which the jog's speed in reference units is worked out from.
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("32768"));
        host.engine().setParameter(QStringLiteral("203"), QStringLiteral("1000"));
        goOnline();
    }

    /// The jog and stop lines the module has heard since `from`.
    QStringList jogLinesFrom(qsizetype from) {
        QStringList lines;
        for (const QString& line : host.engine().receivedLines().mid(from))
            if (line.contains(QLatin1String("JOG")) || line.contains(QLatin1String("SKIP")))
                lines << line;
        return lines;
    }
    /// True once the module has heard a jog's start since `from`.
    bool jogHeardFrom(qsizetype from) {
        const QStringList lines = jogLinesFrom(from);
        return !lines.isEmpty() && lines.first().startsWith(QLatin1String("0JOG"));
    }
};

} // namespace

// Servo Jog, Enable Servo clicked, Tab to Jog Clockwise: each hold of the space bar, long enough for
// the server to repeat the key, starts the jog once and its release stops it; so does a hold of
// the mouse button on the jog button.
TEST_P(JogKeys, EveryHoldOfTheSpaceBarOrTheMouseJogsAndItsReleaseStops) {
    ON_OWN_X_SERVER(input);
    bool ran = false;
    w->modules().mnuModuleTestRun_Click();
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmServoJog>();
        ASSERT_NE(frm, nullptr);
        const auto exit = qScopeGuard([frm] { frm->cmdExit()->click(); });
        ASSERT_TRUE(input.managed(frm));
        auto* note = frm->findChild<QLabel*>(QStringLiteral("Label2"));
        ASSERT_NE(note, nullptr);
        ASSERT_TRUE(input.activate(frm, note->geometry().center()));

        script.answer(vb::vbYes);
        input.click(frm->cmdServo(), frm->cmdServo()->rect().center());
        QPushButton* cw = frm->cmdJog(0);
        ASSERT_TRUE(QTest::qWaitFor([cw] { return cw->isEnabled(); }));
        for (int tab = 0; tab < 10 && !cw->hasFocus(); ++tab) {
            input.tapKey(XInput::kTab);
            ASSERT_TRUE(input.delivered(frm));
        }
        ASSERT_TRUE(cw->hasFocus());

        for (int hold = 1; hold <= 2; ++hold) {
            SCOPED_TRACE(hold);
            const qsizetype from = host.engine().receivedLines().size();
            const int presses = input.pressesTaken(XInput::kSpace);
            input.pressKey(XInput::kSpace);
            EXPECT_TRUE(QTest::qWaitFor([&] { return jogHeardFrom(from); })) << "the jog starts";
            // Held until the server has repeated the key twice.
            EXPECT_TRUE(QTest::qWaitFor([&] { return input.pressesTaken(XInput::kSpace) >= presses + 3; }));
            ASSERT_TRUE(input.delivered(frm));
            input.releaseKey(XInput::kSpace);
            EXPECT_TRUE(QTest::qWaitFor([&] { return jogLinesFrom(from).contains(QStringLiteral("0SKIP")); }))
                << "the release stops the jog";
            ASSERT_TRUE(input.delivered(frm));
            const QStringList lines = jogLinesFrom(from);
            ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
            EXPECT_TRUE(lines.at(0).startsWith(QLatin1String("0JOG"))) << lines.at(0).toStdString();
            EXPECT_EQ(lines.at(1), QStringLiteral("0SKIP"));
            EXPECT_EQ(host.engine().jog(), QString());
            EXPECT_TRUE(cw->hasFocus());
        }

        const qsizetype from = host.engine().receivedLines().size();
        input.moveTo(cw, cw->rect().center());
        input.pressButton();
        EXPECT_TRUE(QTest::qWaitFor([&] { return jogHeardFrom(from); })) << "the mouse starts the jog";
        input.releaseButton();
        EXPECT_TRUE(QTest::qWaitFor([&] { return jogLinesFrom(from).contains(QStringLiteral("0SKIP")); }))
            << "the mouse's release stops it";
        ASSERT_TRUE(input.delivered(frm));
        EXPECT_EQ(jogLinesFrom(from).size(), 2) << jogLinesFrom(from).join(u'|').toStdString();
        EXPECT_EQ(host.engine().jog(), QString());
        ran = true;
    });
    script.acceptAll();
    trigger("mnuToolsServoJog");
    EXPECT_TRUE(ran);
}

INSTANTIATE_ON_OWN_X_SERVER(JogKeys);
