#include "device/frmCommunications.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "support/OnlineProjectFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

/// Records what a widget showed each time it was painted.
class PaintLog : public QObject {
public:
    PaintLog(QWidget* widget, std::function<QString()> shown) : m_shown(std::move(shown)) {
        widget->installEventFilter(this);
    }
    QStringList painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted << m_shown();
        return false;
    }

private:
    std::function<QString()> m_shown;
};

/// The frame shown on screen with a project open and the fake device as COM1.
class FramePainting : public FrameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        w.ReadFromRegistryCommunicationsSettings();
        w.DisplayFullMenuBar(false);
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(w.setCurrentProject(std::make_shared<clsPL2Project>()));
        w.DisplayFullMenuBar(true);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    QLabel* panel(int n) {
        return w.statusBar()->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel%1").arg(n));
    }
};

} // namespace

TEST_F(FramePainting, GoingOnlineShowsThePollingStateWhileTheLinkIsSought) {
    ScriptedMessages script;
    PaintLog text(w.statusBar()->findChild<QWidget*>(QStringLiteral("sbStatusBarPanel1")),
                  [this] { return w.panelText(1); });
    PaintLog picture(panel(6), [this] { return w.panelPictureKey(); });
    w.menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.IsOnline());
    EXPECT_TRUE(text.painted.contains(QStringLiteral("System Status: Polling to Go Online...")))
        << text.painted.join(u'|').toStdString();
    EXPECT_TRUE(picture.painted.contains(QStringLiteral("Polling")))
        << picture.painted.join(u'|').toStdString();
}

TEST_F(FramePainting, GetAxesShowsEachAddressAsItIsQueried) {
    ScriptedMessages script;
    w.menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.IsOnline());
    host.setOtherAddressesAnswer(true);
    frmCommunications frm(&w);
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

    // Address k is sent while the window shows the k addresses asked before it.
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(label.painted.contains(QStringLiteral("%1 of 16 Axes Queried @%1").arg(k)))
            << label.painted.join(u'|').toStdString();
        EXPECT_TRUE(bar.painted.contains(QStringLiteral("%1 @%1").arg(k)))
            << bar.painted.join(u'|').toStdString();
    }
}
