#include "device/Session.h"
#include "mainwindow/MainWindowState.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/CloseBox.h"
#include "support/PaintLog.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

// The main window's side of the progress window: the model it holds and its stop request.
struct Host {
    MainWindowState state;
    // The model the main window holds, owned by the test.
    void hold(clsPL2Procedure* model) {
        state.setProcedure(std::shared_ptr<clsPL2Procedure>(model, [](clsPL2Procedure*) {}));
    }
    bool stop() const { return state.StopProcedure(); }
    /// Holds `model` and shows its window, as a transfer does.
    frmDialogStop* show(clsPL2Procedure& model, const QString& caption, bool twoBars) {
        hold(&model);
        model.Show_Procedure(caption, twoBars);
        return model.window();
    }
};

struct Counters {
    qint16 currentSteps, currentFinished, steps, finished;
};

void fill(clsPL2Procedure& p, const Counters& c) {
    p.setCurrentSteps(c.currentSteps);
    p.setCurrentFinished(c.currentFinished);
    p.setSteps(c.steps);
    p.setFinished(c.finished);
    p.setCurrent(
        QStringLiteral("Downloading Index Table: %1 of %2").arg(c.currentFinished).arg(c.currentSteps));
    p.setTotal(QStringLiteral("Downloading Item %1 of %2 Total").arg(c.finished).arg(c.steps));
}

} // namespace

TEST(ProcedureWindow, TwoBarsFollowTheCountersAndSkipWhatTheBarsRefuse) {
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    procedure.setSteps(10);
    frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Download All"));
    // The load runs before the caption is set, so the overall label starts from the design caption.
    EXPECT_EQ(w->lblTotal()->text(), QStringLiteral("Procedure: "));
    EXPECT_TRUE(w->pcbCurrent()->isVisibleTo(w));
    EXPECT_TRUE(w->tmrUpdate()->isActive());
    EXPECT_EQ(w->tmrUpdate()->interval(), 100);

    // No row event yet: nothing is redrawn, not even the overall bar.
    fill(procedure, {0, 0, 10, 3});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbTotal()->value(), -1);
    EXPECT_EQ(w->lblTotal()->text(), QStringLiteral("Procedure: "));

    fill(procedure, {128, 5, 10, 3});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->maximum(), 128);
    EXPECT_EQ(w->pgbCurrent()->value(), 5);
    EXPECT_EQ(w->lblCurrent()->text(), QStringLiteral("Downloading Index Table: 5 of 128"));
    EXPECT_EQ(w->pgbTotal()->maximum(), 10);
    EXPECT_EQ(w->pgbTotal()->value(), 3);
    EXPECT_EQ(w->lblTotal()->text(), QStringLiteral("Downloading Item 3 of 10 Total"));

    // Finished above Steps: the item bar moves, the overall bar and label keep their last state.
    fill(procedure, {32, 7, 10, 11});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->value(), 7);
    EXPECT_EQ(w->pgbTotal()->value(), 3);
    EXPECT_EQ(w->lblTotal()->text(), QStringLiteral("Downloading Item 3 of 10 Total"));

    // Steps of 0: only the item bar moves.
    fill(procedure, {16, 9, 0, 0});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->value(), 9);
    EXPECT_EQ(w->pgbTotal()->maximum(), 10);
    EXPECT_EQ(w->pgbTotal()->value(), 3);

    // A row number above the item's rows is refused by the bar; the label still follows.
    fill(procedure, {16, 40, 10, 4});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->value(), 9);
    EXPECT_EQ(w->lblCurrent()->text(), QStringLiteral("Downloading Index Table: 40 of 16"));
    EXPECT_EQ(w->pgbTotal()->value(), 4);

    procedure.Unload_Procedure();
    EXPECT_FALSE(w->tmrUpdate()->isActive());
    EXPECT_FALSE(w->isVisible());
}

// Its timer does not run while the program waits on the device: a long wait brings the window up
// to date and paints it there and then, without the event loop.
TEST(ProcedureWindow, ALongWaitOnTheDeviceBringsItUpToDateOnTheScreen) {
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    PaintLog log(w->lblCurrent(), [w] { return w->lblCurrent()->text(); });
    fill(procedure, {128, 5, 10, 3});
    emit host.state.session().Comm()->stillWaiting(100);
    ASSERT_FALSE(log.painted.isEmpty());
    EXPECT_EQ(log.painted.last(), QStringLiteral("Downloading Index Table: 5 of 128"));
    EXPECT_EQ(w->pgbTotal()->value(), 3);

    // Unloaded, it stays as it is.
    procedure.Unload_Procedure();
    fill(procedure, {128, 6, 10, 3});
    emit host.state.session().Comm()->stillWaiting(200);
    EXPECT_EQ(w->lblCurrent()->text(), QStringLiteral("Downloading Index Table: 5 of 128"));
}

TEST(ProcedureWindow, OneBarShowsTheItemNeverTheTotal) {
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    frmDialogStop* w = host.show(procedure, QStringLiteral("Upload Index Table"), false);
    EXPECT_FALSE(w->pcbCurrent()->isVisibleTo(w));
    // The item bar takes the hidden bar's place and the window loses the height between them.
    frmDialogStop twoBars{host.state.session()};
    EXPECT_EQ(w->pcbTotal()->y(), twoBars.pcbCurrent()->y());
    EXPECT_EQ(w->height(), twoBars.height() - (twoBars.pcbTotal()->y() - twoBars.pcbCurrent()->y()));
    EXPECT_EQ(w->width(), twoBars.width());

    fill(procedure, {128, 12, 5, 2});
    w->UpdateProgress();
    EXPECT_EQ(w->pgbTotal()->maximum(), 128);
    EXPECT_EQ(w->pgbTotal()->value(), 12);
    EXPECT_EQ(w->lblTotal()->text(), QStringLiteral("Downloading Index Table: 12 of 128"));
    EXPECT_EQ(w->pgbCurrent()->value(), -1);
    procedure.Unload_Procedure();
}

TEST(ProcedureWindow, RedrawReadsTheModelTheMainWindowHoldsNow) {
    Host host;
    clsPL2Procedure shown{host.state.session()};
    shown.Show_Procedure(QStringLiteral("Download New"), true);
    frmDialogStop* w = shown.window();
    fill(shown, {10, 5, 2, 1});

    // No model held by the main window: the redraw does nothing and raises nothing.
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->value(), -1);

    clsPL2Procedure other{host.state.session()};
    fill(other, {20, 15, 4, 2});
    host.hold(&other);
    w->UpdateProgress();
    EXPECT_EQ(w->pgbCurrent()->maximum(), 20);
    EXPECT_EQ(w->pgbCurrent()->value(), 15);
    shown.Unload_Procedure();
}

TEST(ProcedureWindow, StopFilesTheRequestAndHidesTheWindowAtOnce) {
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
    ASSERT_TRUE(w->isVisible());
    w->cmdStop()->click();
    EXPECT_TRUE(host.stop());
    EXPECT_FALSE(w->isVisible());
    // The request stays set until the main window resets it; unloading does not touch it.
    procedure.Unload_Procedure();
    EXPECT_TRUE(host.stop());
}

// Escape and the close box take the window away as Stop does, and ask the same stop: a transfer
// whose window is gone could no longer be stopped. The transfer's own end of the window asks none.
TEST(ProcedureWindow, EscapeAndTheCloseBoxStopAsStopDoes) {
    const struct {
        const char* name;
        std::function<void(frmDialogStop*)> dismiss;
    } cases[] = {
        {"Escape", [](frmDialogStop* w) { QTest::keyClick(w->windowHandle(), Qt::Key_Escape); }},
        {"close box", [](frmDialogStop* w) { EXPECT_TRUE(CloseBox::press(w)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        clsPL2Procedure procedure{host.state.session()};
        frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        c.dismiss(w);
        EXPECT_TRUE(host.stop());
        EXPECT_FALSE(w->isVisible());
        procedure.Unload_Procedure();
    }
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
    ASSERT_TRUE(w->isVisible());
    procedure.Unload_Procedure();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(host.stop());
}

// The progress window stays above the main window: a box during the transfer hands the activation
// back to the main window, which a window of its own would cover.
TEST(ProcedureWindow, ItIsAWindowOfTheMainWindow) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    MessageLayer::setParentWindow(&main);
    Host host;
    clsPL2Procedure procedure{host.state.session()};
    frmDialogStop* w = host.show(procedure, QStringLiteral("Upload All Data"), true);
    ASSERT_TRUE(w->windowHandle());
    EXPECT_EQ(w->windowHandle()->transientParent(), main.windowHandle());
    MessageLayer::setParentWindow(nullptr);

    // Without a main window (a tool on its own) it is a window of its own, as before.
    clsPL2Procedure alone{host.state.session()};
    frmDialogStop* own = host.show(alone, QStringLiteral("Download All"), true);
    ASSERT_TRUE(own->windowHandle());
    EXPECT_EQ(own->windowHandle()->transientParent(), nullptr);
}

TEST(ProcedureWindow, ALongItemTextWidensTheWindowSoItShowsWhole) {
    Host host;
    for (bool twoBars : {true, false}) {
        SCOPED_TRACE(twoBars);
        clsPL2Procedure procedure{host.state.session()};
        frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), twoBars);
        const int width = w->width();
        fill(procedure, {8, 8, 300, 1});
        procedure.setCurrent(
            QStringLiteral("Downloading Mechanical System Parameters: 32767 of 32767 Parameters"));
        w->UpdateProgress();
        QLabel* label = twoBars ? w->lblCurrent() : w->lblTotal();
        EXPECT_LE(label->sizeHint().width(), w->pcbCurrent()->width());
        EXPECT_EQ(w->pcbTotal()->width(), w->pcbCurrent()->width());
        EXPECT_GT(w->width(), width);
        // a shorter text later keeps the size
        const int wide = w->width();
        procedure.setCurrent(QStringLiteral("Downloading Jog Table Row 1 of 16 Rows"));
        w->UpdateProgress();
        EXPECT_EQ(w->width(), wide);
        procedure.Unload_Procedure();
    }
}

// The bars move on the screen as the counts go by, whichever way the window is laid out (run right
// to left, they fill from the right), and whenever a bar is empty or full the screen holds what
// painting the whole window afresh gives.
TEST(ProcedureWindow, TheBarsMoveOnTheScreenInEitherDirectionAndShowEmptyAndFullAsTheyAre) {
    std::vector<Counters> steps;
    for (qint16 row = 1; row <= 64; ++row) // row by row to the end of the item
        steps.push_back({64, row, 64, row});
    steps.push_back({8, 1, 64, 1});      // the next item starts: the bars fall back
    steps.push_back({8, 0, 64, 0});      // and empty
    steps.push_back({300, 7, 40, 1});    // a larger item: the end moves back within the bar
    steps.push_back({300, 300, 40, 40}); // both full
    // Empty, full, empty and full again: full each time they are at their maximum.
    for (const qint16 row : {0, 100, 0, 100})
        steps.push_back({100, row, 100, row});
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        QApplication::setLayoutDirection(direction);
        Host host;
        clsPL2Procedure procedure{host.state.session()};
        frmDialogStop* w = host.show(procedure, QStringLiteral("Download All"), true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const auto onScreen = [w](QWidget* part) {
            const QPoint at = part->mapTo(w, QPoint(0, 0));
            return w->screen()
                ->grabWindow(w->winId(), at.x(), at.y(), part->width(), part->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        QList<QImage> itemBar;
        QList<QImage> totalBar;
        for (const Counters& c : steps) {
            SCOPED_TRACE(::testing::Message() << c.currentFinished << " of " << c.currentSteps << ", "
                                              << c.finished << " of " << c.steps);
            fill(procedure, c);
            w->UpdateProgress();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            if (itemBar.isEmpty() || itemBar.last() != onScreen(w->pgbCurrent()))
                itemBar << onScreen(w->pgbCurrent());
            if (totalBar.isEmpty() || totalBar.last() != onScreen(w->pgbTotal()))
                totalBar << onScreen(w->pgbTotal());
            const bool atAnEnd = (c.currentFinished == 0 || c.currentFinished == c.currentSteps) &&
                                 (c.finished == 0 || c.finished == c.steps);
            if (!atAnEnd)
                continue;
            // (Painting afresh also tells a bar what it shows, so only where nothing may lag.)
            const QImage shown = onScreen(w);
            const QImage afresh = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(shown, afresh);
        }
        // A bar is repainted once its end has moved by a step of its drawing: many times over the
        // 64 rows of 323 and more pixels.
        EXPECT_GE(itemBar.size(), 20);
        EXPECT_GE(totalBar.size(), 20);
        // At its maximum the item bar shows as a bar made full shows.
        QProgressBar full;
        full.setLayoutDirection(direction);
        full.setTextVisible(false);
        full.resize(w->pgbCurrent()->size());
        full.setRange(0, 100);
        full.setValue(100);
        EXPECT_EQ(onScreen(w->pgbCurrent()), full.grab().toImage().convertToFormat(QImage::Format_RGB32));
        procedure.Unload_Procedure();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
