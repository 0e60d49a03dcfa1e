// The main window changes size only when the user or a command changes it: a long status text is
// shortened in its panel, a tool window larger than the document area is scrolled to, and a first
// run opens large enough for the largest tool window where the screen allows.

#include "mainwindow/MainStatusBar.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "project/MainModule.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kPrefix = QStringLiteral("System Status: ");

/// Whether `part` of the window shows on screen what a paint of it whole gives.
bool shownAsPaintedWhole(frmMain& w, QWidget* part) {
    const QPoint at = part->mapTo(&w, QPoint(0, 0));
    const QImage onScreen =
        w.screen()->grabWindow(w.winId(), at.x(), at.y(), part->width(), part->height()).toImage();
    const QImage whole = part->grab().toImage();
    return onScreen.size() == whole.size() && onScreen.convertToFormat(whole.format()) == whole;
}

StatusTextPanel* statusPanel(frmMain& w) {
    return w.statusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
}

} // namespace

TEST(MainWindowSize, ALongStatusIsShortenedInItsPanelWithTheWholeTextInTheToolTip) {
    frmMain w;
    w.resize(960, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize before = w.size();
    const int minimumBefore = w.minimumSizeHint().width();
    StatusTextPanel* panel = statusPanel(w);
    ASSERT_NE(panel, nullptr);

    QString path = QStringLiteral("/home/user");
    while (path.size() < 1500)
        path += QStringLiteral("/a-folder-with-a-long-name");
    const QString status = QStringLiteral("Project '%1/Axis1.qdx' cannot be opened.").arg(path);
    w.UpdateStatusText(status);
    ASSERT_TRUE(QTest::qWaitFor([panel, &status] { return panel->shownText() == kPrefix + status; }, 2000));
    QApplication::processEvents();

    EXPECT_EQ(w.size(), before);
    EXPECT_EQ(w.minimumSizeHint().width(), minimumBefore);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), kPrefix + status);
    EXPECT_TRUE(panel->isShortened());
    EXPECT_TRUE(panel->text().startsWith(QStringLiteral("System Status: Pro")));
    EXPECT_TRUE(panel->text().endsWith(QStringLiteral("opened.")));
    EXPECT_TRUE(panel->text().contains(QChar(0x2026)));
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), kPrefix + status);
    // Assistive technology reads the whole text, not what fits.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), kPrefix + status);
    // Panel 1 takes the width the other panels leave.
    EXPECT_GT(panel->width(), w.width() / 3);
    // A larger font shortens the same text further, and it still fits.
    const QString atFirstFont = panel->text();
    QFont larger = panel->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    panel->setFont(larger);
    EXPECT_LT(panel->text().size(), atFirstFont.size());
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    panel->setFont(QFont());
    EXPECT_EQ(panel->text(), atFirstFont);

    // A short text shows whole again, and so does the tool tip.
    w.UpdateStatusText(QStringLiteral("Online"));
    ASSERT_TRUE(
        QTest::qWaitFor([panel] { return panel->shownText() == kPrefix + QStringLiteral("Online"); }, 2000));
    QApplication::processEvents();
    EXPECT_FALSE(panel->isShortened());
    EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), kPrefix + QStringLiteral("Online"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name),
              kPrefix + QStringLiteral("Online"));
    EXPECT_EQ(w.size(), before);
}

TEST(MainWindowSize, AToolWindowLargerThanTheDocumentAreaCanBeScrolledTo) {
    frmMain w;
    w.show();
    w.resize(w.minimumSizeHint().expandedTo(QSize(640, 480)));
    QApplication::processEvents();
    const QSize before = w.size();
    auto* tool = new QWidget;
    tool->setFixedSize(before * 2);
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(tool);
    sub->show();
    QApplication::processEvents();
    EXPECT_TRUE(w.mdiArea()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(w.mdiArea()->horizontalScrollBar()->isVisible());
    EXPECT_GT(w.mdiArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(w.size(), before);
}

TEST(MainWindowSize, AFirstRunHoldsTheLargestToolWindowWhereTheScreenAllows) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    {
        // A small tool window: the usual three quarters of the screen.
        frmMain w;
        w.setFirstRunRoom(QSize(200, 150));
        EXPECT_EQ(w.size(), (available.size() * 3 / 4).expandedTo(w.minimumSizeHint()));
    }
    {
        // Larger than three quarters but within the screen: the document area holds it.
        const QSize room(available.width() * 7 / 8, available.height() * 5 / 8);
        frmMain w;
        w.setFirstRunRoom(room);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
        EXPECT_GE(w.mdiArea()->width(), room.width());
        EXPECT_GE(w.mdiArea()->height(), room.height());
        EXPECT_LE(w.height(), available.height());
    }
    {
        // Larger than the screen: the screen is the limit.
        frmMain w;
        w.setFirstRunRoom(available.size() * 2);
        // (The test screen is narrower than the frame's menus and bars.)
        EXPECT_LE(w.width(), std::max(available.width(), w.minimumSizeHint().width()));
        EXPECT_LE(w.height(), available.height());
        EXPECT_GE(w.y(), available.top());
    }
}

TEST(MainWindowSize, ATimeOrDateThatNeedsMoreRoomShowsWholeAndTheWindowKeepsItsSize) {
    frmMain w;
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QSize size = w.size();
    StatusTextPanel* panel = statusPanel(w);
    ASSERT_NE(panel, nullptr);
    MainStatusBar* bar = w.sbStatusBar();
    const auto shownWhole = [bar](int n) {
        const auto* label = bar->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel%1").arg(n));
        return label && label->width() >= label->sizeHint().width() && label->text() == bar->panelText(n);
    };
    // The panels beside it move and the status panel gives up the room; so too for one set while
    // the bar was hidden, when the bar shows again.
    for (const int n : {5, 4}) {
        SCOPED_TRACE(n);
        const QRect before = panel->geometry();
        bar->setPanelText(n, bar->panelText(n) + QStringLiteral(" longer"));
        QApplication::processEvents();
        EXPECT_NE(panel->geometry(), before);
        EXPECT_TRUE(shownWhole(n));
        EXPECT_TRUE(shownAsPaintedWhole(w, bar));
        EXPECT_EQ(w.size(), size);

        bar->hide();
        QApplication::processEvents();
        bar->setPanelText(n, bar->panelText(n) + QStringLiteral(", later"));
        QApplication::processEvents();
        bar->show();
        QApplication::processEvents();
        EXPECT_TRUE(shownWhole(n));
        EXPECT_TRUE(shownAsPaintedWhole(w, bar));
        EXPECT_EQ(w.size(), size);
    }
}
