#include "app/ProgramChildren.h"
#include "device/frmCommunications.h"
#include "fakedevice/FakeQx410Host.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/clsPL2Project.h"
#include "project/frmDialogStop.h"
#include "support/OnlineProjectFixture.h"
#include "support/PaintLog.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <functional>
#include <gtest/gtest.h>

namespace {

/// The frame shown on screen with a project open and the fake device as COM1.
class FramePainting : public FrameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        w.settings().ReadFromRegistryCommunicationsSettings();
        w.modules().DisplayFullMenuBar(false);
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(
            w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), ProgramChildren::standard())));
        w.modules().DisplayFullMenuBar(true);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    QLabel* panel(int n) {
        return w.statusBar()->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel%1").arg(n));
    }
    StatusTextPanel* statusPanel() {
        return w.statusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
    }
};

} // namespace

TEST_F(FramePainting, GoingOnlineShowsThePollingStateWhileTheLinkIsSought) {
    ScriptedMessages script;
    // The module is slow with its first answer: the program waits for it, seeking the link.
    host.engine().injectFault(QStringLiteral("PRM800"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 400}, 1);
    const auto when = [this] {
        return w.state().IsOnline() ? QStringLiteral(" online") : QStringLiteral(" seeking");
    };
    StatusTextPanel* status = statusPanel();
    PaintLog text(status, [&] { return status->shownText() + when(); });
    PaintLog picture(panel(6), [&] { return w.sbStatusBar()->panelPictureKey() + when(); });
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    EXPECT_TRUE(text.painted.contains(QStringLiteral("System Status: Polling to Go Online... seeking")))
        << text.painted.join(u'|').toStdString();
    EXPECT_TRUE(picture.painted.contains(QStringLiteral("Polling seeking")))
        << picture.painted.join(u'|').toStdString();
    // Then the window shows the link found.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text.painted.contains(QStringLiteral("System Status: Online online")); }, 2000))
        << text.painted.join(u'|').toStdString();
}

TEST_F(FramePainting, GetAxesShowsEachAddressAsItIsQueried) {
    ScriptedMessages script;
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    host.setOtherAddressesAnswer(true);
    frmCommunications frm(w.session(), &w);
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    // Each paint is noted with the number of addresses sent to the line by then.
    const int before = host.receivedLines().size();
    const auto sent = [&] { return host.receivedLines().size() - before; };
    PaintLog label(frm.lblGetAxes(),
                   [&] { return QStringLiteral("%1 @%2").arg(frm.lblGetAxes()->text()).arg(sent()); });
    PaintLog bar(frm.pgbGetAxes(),
                 [&] { return QStringLiteral("%1 @%2").arg(frm.pgbGetAxes()->value()).arg(sent()); });
    frm.cmdGetAxes()->click();

    // The window shows the k addresses asked before the query goes further than the next one.
    const auto paintedBy = [](const PaintLog& log, const QString& shown, int sentAtMost) {
        for (const QString& paint : log.painted) {
            const qsizetype at = paint.lastIndexOf(QLatin1Char('@'));
            if (paint.left(at - 1) == shown && paint.mid(at + 1).toInt() <= sentAtMost)
                return true;
        }
        return false;
    };
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(paintedBy(label, QStringLiteral("%1 of 16 Axes Queried").arg(k), k + 1))
            << label.painted.join(u'|').toStdString();
        EXPECT_TRUE(paintedBy(bar, QString::number(k), k + 1)) << bar.painted.join(u'|').toStdString();
    }
}

TEST_F(FramePainting, ASlowResetKeepsThePartsDoneTheStatusAndTheClockOnTheScreenWhileTheModuleWorks) {
    ScriptedMessages script;
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    // The parameter reset, the last of the four parts, keeps a slow module busy for seconds.
    host.engine().injectFault(QStringLiteral("PRMINIT"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 2500}, 1);
    // Each paint is noted with where the parameter reset stood: not sent yet, the module working on
    // it, or done (the hardware reset that follows it sent).
    const auto phase = [this] {
        const QStringList lines = host.receivedLines();
        if (!lines.contains(QStringLiteral("0PRMINIT")))
            return QStringLiteral(" before");
        return lines.contains(QStringLiteral("0RES")) ? QStringLiteral(" after") : QStringLiteral(" while");
    };
    const auto moduleWorks = [&] { return phase() == QLatin1String(" while"); };
    std::unique_ptr<PaintLog> bar;
    // What the yields between the parts leave posted runs at the next turn of the event loop, never
    // while the program waits on the module.
    bool postedRanWhileWorking = false;
    QObject posted;
    Yield::setHook([&] {
        frmDialogStop* progress = w.state().Procedure() ? w.state().Procedure()->window() : nullptr;
        if (!bar && progress) {
            QProgressBar* shown = progress->pgbTotal();
            bar = std::make_unique<PaintLog>(shown, [shown, &phase] {
                return QStringLiteral("%1 of %2").arg(shown->value()).arg(shown->maximum()) + phase();
            });
        }
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(
            &posted, [&] { postedRanWhileWorking = postedRanWhileWorking || moduleWorks(); },
            Qt::QueuedConnection);
    });
    StatusTextPanel* status = statusPanel();
    PaintLog text(status, [&] { return status->shownText() + phase(); });
    // The clock stands at a time long past; while the module works it must show the time again.
    w.sbStatusBar()->setPanelText(5, QStringLiteral("00:00"));
    QStringList clockWrong;
    int clockPaintsWhileWorking = 0;
    PaintLog clock(panel(5), [&] {
        if (moduleWorks()) {
            ++clockPaintsWhileWorking;
            const QTime now = QTime::currentTime();
            const QLocale locale;
            // The text is set just before the paint, within the same second or the one before.
            if (w.sbStatusBar()->panelText(5) != locale.toString(now, QLocale::ShortFormat) &&
                w.sbStatusBar()->panelText(5) != locale.toString(now.addSecs(-1), QLocale::ShortFormat))
                clockWrong << w.sbStatusBar()->panelText(5);
        }
        return QString();
    });

    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuToolsResetDefaultsAll"))->trigger();
    Yield::setHook({});
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_TRUE(host.receivedLines().contains(QStringLiteral("0RES")));
    ASSERT_TRUE(bar);
    // Three of the four parts are done: that is on the screen while the module works on the fourth.
    const QStringList whileWorking = bar->painted.filter(QStringLiteral(" while"));
    EXPECT_FALSE(whileWorking.isEmpty()) << bar->painted.join(u'|').toStdString();
    EXPECT_EQ(whileWorking.size(), whileWorking.count(QStringLiteral("3 of 4 while")))
        << bar->painted.join(u'|').toStdString();
    EXPECT_TRUE(
        text.painted.contains(QStringLiteral("System Status: Reset All Parameters Defaults Start while")))
        << text.painted.join(u'|').toStdString();
    EXPECT_GE(clockPaintsWhileWorking, 2);
    EXPECT_TRUE(clockWrong.isEmpty()) << clockWrong.join(u'|').toStdString();
    EXPECT_FALSE(postedRanWhileWorking);
}
