// The main window changes size only when the user or a command changes it: a long status text is
// shortened in its panel, a tool window larger than the document area is scrolled to, and a first
// run opens large enough for the largest tool window where the screen allows.

#include "mainwindow/MainStatusBar.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "platform/Yield.h"
#include "project/MainModule.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kPrefix = QStringLiteral("System Status: ");

/// Counts the layout requests a widget receives.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget* watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

/// The rectangles a widget is asked to paint.
struct Repaints : QObject {
    QList<QRect> rects;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rects << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
};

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
    QApplication::processEvents();

    EXPECT_EQ(w.size(), before);
    EXPECT_EQ(w.minimumSizeHint().width(), minimumBefore);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), kPrefix + status);
    EXPECT_TRUE(panel->isShortened());
    EXPECT_TRUE(panel->shownText().startsWith(QStringLiteral("System Status: Pro")));
    EXPECT_TRUE(panel->shownText().endsWith(QStringLiteral("opened.")));
    EXPECT_TRUE(panel->shownText().contains(QChar(0x2026)));
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->shownText()), panel->contentsRect().width());
    EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), kPrefix + status);
    // Panel 1 takes the width the other panels leave.
    EXPECT_GT(panel->width(), w.width() / 3);
    // A larger font shortens the same text further, and it still fits.
    const QString atFirstFont = panel->shownText();
    QFont larger = panel->font();
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    panel->setFont(larger);
    EXPECT_LT(panel->shownText().size(), atFirstFont.size());
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->shownText()), panel->contentsRect().width());
    panel->setFont(QFont());
    EXPECT_EQ(panel->shownText(), atFirstFont);

    // A short text shows whole again, with the panel's own tool tip.
    w.UpdateStatusText(QStringLiteral("Online"));
    QApplication::processEvents();
    EXPECT_FALSE(panel->isShortened());
    EXPECT_EQ(w.sbStatusBar()->panelToolTip(1), kPrefix + QStringLiteral("Offline"));
    EXPECT_EQ(w.size(), before);
}

TEST(MainWindowSize, AStatusTextIsShortenedExactlyWhereItNoLongerFits) {
    // At the widths around a text's own, in the panel's font, with its letters spaced, and in a font
    // of letters of one width, where 64 of them are a whole number of pixels wide (a letter's width
    // is a whole number of 64ths): the panel shows what the font's own shortening gives.
    StatusTextPanel panel;
    QFont spaced = panel.font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    QFont fixed = panel.font();
    fixed.setFamily(QStringLiteral("Monospace"));
    fixed.setFixedPitch(true);
    const QString rows = kPrefix + QStringLiteral("Uploading Index Table Row 117 of 128 Rows");
    const QStringList texts = {rows, kPrefix + QStringLiteral("Polling to Go Online..."),
                               kPrefix + QStringLiteral("AVATAR ffj 7A Ta.")};
    int wholePixels = 0;
    for (const QFont& font : {panel.font(), spaced, fixed}) {
        panel.setFont(font);
        const bool oneWidth = font.fixedPitch();
        for (const QString& text : oneWidth ? QStringList{rows.leftJustified(64, QLatin1Char('.'))} : texts) {
            panel.setText(text);
            const qreal whole = QFontMetricsF(font).horizontalAdvance(text);
            if (whole == std::floor(whole))
                ++wholePixels;
            for (int width = int(std::floor(whole)) - 2; width <= int(std::ceil(whole)) + 2; ++width) {
                SCOPED_TRACE(::testing::Message()
                             << text.toStdString() << " in " << width << " of " << whole);
                panel.resize(width + panel.width() - panel.contentsRect().width(), 30);
                ASSERT_EQ(panel.contentsRect().width(), width);
                EXPECT_EQ(panel.shownText().toStdString(),
                          panel.fontMetrics().elidedText(text, Qt::ElideMiddle, width).toStdString());
                EXPECT_EQ(panel.isShortened(), whole > width);
            }
        }
    }
    // A text exactly as wide as the panel was shown.
    EXPECT_GE(wholePixels, 1);
}

TEST(MainWindowSize, SettingTheStatusTextDoesNotLayOutTheWindowAgain) {
    frmMain w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    LayoutRequests bar(w.statusBar());
    LayoutRequests window(&w);
    for (int row = 1; row <= 50; ++row)
        w.UpdateStatusText(QStringLiteral("Downloading Index Table: %1 of 128 Steps").arg(row));
    QApplication::processEvents();
    EXPECT_EQ(bar.count, 0);
    EXPECT_EQ(window.count, 0);
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              kPrefix + QStringLiteral("Downloading Index Table: 50 of 128 Steps"));
}

TEST(MainWindowSize, ANewStatusTextRepaintsOnlyWhereTheTextGoesAndLeavesThePanelAsPaintedWhole) {
    struct Step {
        const char* text;
        int width; // of the main window
    };
    // Each text follows the one before it: a row's count, a shorter text, a count that grows a
    // digit, texts shortened in the middle, and texts that must be painted whole.
    const Step steps[] = {
        {"Downloading Index Table: 127 of 128 Steps", 1200},
        {"Downloading Index Table: 8 of 128", 1200},
        {"Downloading Index Table: 9 of 128", 1200},
        {"Downloading Index Table: 10 of 128", 1200},
        {"Uploading Jog Table Row 1 of 16 Rows", 1200},
        {"Uploading Mechanical System Parameters: 32766 of 32767 Parameters, and more than fits", 500},
        {"Uploading Mechanical System Parameters: 32767 of 32767 Parameters, and more than fits", 500},
        {"Uploading Mechanical System Parameters: 32767 of 32767 Parameters, and more than fits 2", 500},
        {"Uploading Jog Table Row 2 of 16 Rows", 500},
        {"Uploading &Jog Table Row 3 of 16 Rows", 500},
        {"Uploading Jog Table Row 3 of 16 Rows \u05d0", 500},
    };
    for (const QString& key : QStyleFactory::keys()) {
        SCOPED_TRACE(key.toStdString());
        const std::unique_ptr<QStyle> style(QStyleFactory::create(key));
        frmMain w;
        w.resize(1200, 700);
        StatusTextPanel* panel = statusPanel(w);
        ASSERT_NE(panel, nullptr);
        panel->setStyle(style.get());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Repaints repaints;
        panel->installEventFilter(&repaints);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.text);
            if (w.width() != step.width) {
                w.resize(step.width, 700);
                QApplication::processEvents();
            }
            repaints.rects.clear();
            const QString shownBefore = panel->shownText();
            w.UpdateStatusText(QString::fromUtf8(step.text));
            QApplication::processEvents();
            // (A change within the part a shortened text leaves out shows nothing new.)
            EXPECT_EQ(repaints.rects.isEmpty(), panel->shownText() == shownBefore);
            for (const QRect& r : repaints.rects)
                EXPECT_TRUE(panel->contentsRect().contains(r)) << r.x() << "," << r.width();
            EXPECT_TRUE(shownAsPaintedWhole(w, panel));
        }
        // The next row's count: only the count is painted again.
        w.UpdateStatusText(QStringLiteral("Uploading Jog Table Row 5 of 16 Rows"));
        QApplication::processEvents();
        repaints.rects.clear();
        w.UpdateStatusText(QStringLiteral("Uploading Jog Table Row 6 of 16 Rows"));
        QApplication::processEvents();
        ASSERT_EQ(repaints.rects.size(), 1);
        EXPECT_GT(repaints.rects[0].left(),
                  panel->contentsRect().left() +
                      panel->fontMetrics().horizontalAdvance(QStringLiteral("Uploading Jog Table")));
        EXPECT_LT(repaints.rects[0].right(),
                  panel->contentsRect().left() +
                      panel->fontMetrics().horizontalAdvance(kPrefix +
                                                             QStringLiteral("Uploading Jog Table Row 6 of")));
        // The panel fills its own background just as the status bar behind it is painted.
        const QRect where(panel->mapTo(&w, QPoint(0, 0)), panel->size());
        const QImage filled = w.grab(where).toImage();
        panel->setAutoFillBackground(false);
        EXPECT_EQ(w.grab(where).toImage(), filled);
        panel->setStyle(nullptr);
    }
}

TEST(MainWindowSize, WhileAProgressWindowIsOpenANewStatusTextIsPaintedWithItsNextRedraw) {
    frmMain w;
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    StatusTextPanel* panel = statusPanel(w);
    ASSERT_NE(panel, nullptr);
    Repaints repaints;
    panel->installEventFilter(&repaints);
    int redraws = 0;
    Yield::setProgressRefresh([&] { ++redraws; });
    const auto row = [](int n) { return QStringLiteral("Uploading Jog Table Row %1 of 16 Rows").arg(n); };

    // Rows between two redraws of the progress window: nothing is painted after each row (unless a
    // loaded machine took longer than the quarter of a second after which a text shows anyway).
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    for (int n = 1; n <= 5; ++n) {
        w.UpdateStatusText(row(n));
        QApplication::processEvents();
    }
    if (sinceFirst.elapsed() < 200) {
        EXPECT_TRUE(repaints.rects.isEmpty());
    }
    EXPECT_EQ(w.sbStatusBar()->panelText(1), kPrefix + row(5));
    // The redraw after the next command paints the last of them, once, where the text changed.
    Yield::PaintWhileSending();
    EXPECT_EQ(redraws, 1);
    ASSERT_EQ(repaints.rects.size(), 1);
    EXPECT_TRUE(panel->contentsRect().contains(repaints.rects[0]));
    EXPECT_TRUE(shownAsPaintedWhole(w, panel));

    // With no redraw (a message box, a pause between commands), the text still shows soon.
    repaints.rects.clear();
    w.UpdateStatusText(row(6));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !repaints.rects.isEmpty(); }, 5000));
    EXPECT_TRUE(shownAsPaintedWhole(w, panel));

    // A text waiting when the progress window closes is painted then; after that each one at once.
    repaints.rects.clear();
    sinceFirst.start();
    w.UpdateStatusText(row(7));
    QApplication::processEvents();
    if (sinceFirst.elapsed() < 200) {
        EXPECT_TRUE(repaints.rects.isEmpty());
    }
    Yield::setProgressRefresh({});
    QApplication::processEvents();
    EXPECT_EQ(repaints.rects.size(), 1);
    repaints.rects.clear();
    w.UpdateStatusText(row(8));
    QApplication::processEvents();
    EXPECT_EQ(repaints.rects.size(), 1);
    EXPECT_TRUE(shownAsPaintedWhole(w, panel));

    // A change of a widget closed while it waits is left out.
    Yield::setProgressRefresh([] {});
    auto gone = std::make_unique<QWidget>();
    bool ran = false;
    Yield::RepaintWithProgress(gone.get(), [&] { ran = true; });
    gone.reset();
    Yield::PaintBeforeLongStep();
    Yield::setProgressRefresh({});
    EXPECT_FALSE(ran);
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

TEST(MainWindowSize, ANewTimeRepaintsOnlyItsPanelWhileItTakesTheSameRoom) {
    frmMain w;
    w.resize(1200, 700);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    StatusTextPanel* panel = statusPanel(w);
    ASSERT_NE(panel, nullptr);
    MainStatusBar* bar = w.sbStatusBar();
    Repaints repaints;
    panel->installEventFilter(&repaints);
    bar->setPanelText(5, QStringLiteral("10:00:00"));
    QApplication::processEvents();
    repaints.rects.clear();
    // The next second: the other panels are left as they are, and neither the bar nor the main
    // window is laid out again.
    const LayoutRequests barLayouts(bar);
    const LayoutRequests windowLayouts(&w);
    bar->setPanelText(5, QStringLiteral("10:00:01"));
    QApplication::processEvents();
    EXPECT_TRUE(repaints.rects.isEmpty());
    EXPECT_EQ(barLayouts.count, 0);
    EXPECT_EQ(windowLayouts.count, 0);
    EXPECT_TRUE(shownAsPaintedWhole(w, bar));
    // A time or a date that needs more room moves the panels beside it, which are painted anew; so
    // does one set while the bar was hidden, when the bar shows again.
    const auto shownWhole = [bar](int n) {
        const auto* label = bar->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel%1").arg(n));
        return label && label->width() >= label->sizeHint().width() && label->text() == bar->panelText(n);
    };
    for (const int n : {5, 4}) {
        SCOPED_TRACE(n);
        const QRect before = panel->geometry();
        repaints.rects.clear();
        bar->setPanelText(n, bar->panelText(n) + QStringLiteral(" in a longer form"));
        // Laid out at once, before the new text is painted.
        EXPECT_TRUE(shownWhole(n));
        QApplication::processEvents();
        EXPECT_NE(panel->geometry(), before);
        EXPECT_FALSE(repaints.rects.isEmpty());
        EXPECT_TRUE(shownWhole(n));
        EXPECT_TRUE(shownAsPaintedWhole(w, bar));

        bar->hide();
        QApplication::processEvents();
        bar->setPanelText(n, bar->panelText(n) + QStringLiteral(", longer while hidden"));
        QApplication::processEvents();
        bar->show();
        QApplication::processEvents();
        EXPECT_TRUE(shownWhole(n));
        EXPECT_TRUE(shownAsPaintedWhole(w, bar));
    }
}
