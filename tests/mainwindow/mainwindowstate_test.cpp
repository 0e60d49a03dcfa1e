/*
 * Exercises the main window's state object and the registry of open windows without building the
 * main window itself. The state tests each start from a fresh MainWindowState and emit the device
 * object's signals directly, then read the flags and status text back. The registry is static and
 * shared between tests, so each WindowList test clears it first and last, and a provider lambda
 * stands for whatever hands out the active child.
 */
#include "device/clsPL2Pelta2.h"
#include "mainwindow/MainWindowState.h"
#include "platform/WindowList.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(MainWindowState, AFreshStateIsOfflineWithLanguageTwoAndNothingOpen) {
    MainWindowState state;
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.StopProcedure());
    EXPECT_FALSE(state.Busy());
    EXPECT_EQ(state.Language(), 2);
    EXPECT_EQ(state.Echo(), 1);
    EXPECT_EQ(state.CurrentProject(), nullptr);
    EXPECT_EQ(state.Pelta2(), nullptr);
    EXPECT_NE(state.Comm(), nullptr);
    state.StartPelta2();
    EXPECT_NE(state.Pelta2(), nullptr);
}

TEST(MainWindowState, TheDeviceObjectsEventsReachTheState) {
    MainWindowState state;
    state.StartPelta2();
    // A fresh state is already offline, so going online first is what lets the later check show
    // the signal's effect.
    state.PostOnline();
    state.setPelta2CommExists(true);

    emit state.Pelta2()->CommunicationDown();
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.Pelta2CommExists());

    emit state.Pelta2()->ResetStatus("All Parameters", "Start");
    EXPECT_EQ(state.StatusText(), "System Status: Reset All Parameters Defaults Start");
}

TEST(MainWindowState, TheProjectCannotBeReplacedWhileBusy) {
    MainWindowState state;
    {
        // The inner guard ends before the checks, so a plain flag that it cleared would fail here.
        MainWindowState::BusyGuard transfer(state);
        { MainWindowState::BusyGuard monitoring(state); }
        EXPECT_TRUE(state.Busy()); // guards nest
        EXPECT_FALSE(state.setCurrentProject(nullptr));
    }
    EXPECT_FALSE(state.Busy());
    EXPECT_TRUE(state.setCurrentProject(nullptr));
}

TEST(WindowList, TheActiveChildIsFoundThroughItsFrame) {
    WindowList::clear();
    QWidget frame; // the MDI subwindow the frame hands out
    auto* inner = new QWidget(&frame);
    WindowList::add(inner, "frmZone");
    WindowList::add(inner, "frmZone"); // registering twice keeps one entry
    EXPECT_EQ(WindowList::loaded().size(), 1);
    EXPECT_EQ(WindowList::activeChild(), nullptr);
    EXPECT_EQ(WindowList::activeChildType(), "");

    WindowList::setActiveChildProvider([&frame] { return &frame; });
    EXPECT_EQ(WindowList::activeChildType(), "frmZone");
    EXPECT_EQ(WindowList::findByType("FRMZONE"), inner);
    // The provider still hands out the frame, so the empty type below comes from the lost entry
    // alone.
    delete inner;
    EXPECT_TRUE(WindowList::loaded().isEmpty());
    EXPECT_EQ(WindowList::activeChildType(), "");
    WindowList::clear();
}

TEST(WindowList, TheRegisteredFrameAroundEveryChildNeverHidesTheChildsType) {
    WindowList::clear();
    QWidget frame; // the main window, registered first
    WindowList::add(&frame, "frmMain");
    auto* subwindow = new QWidget(&frame);
    auto* table = new QWidget(subwindow);
    auto* cellEditor = new QWidget(table);
    auto* stranger = new QWidget(&frame);
    WindowList::add(table, "frmPosition");
    // The subwindow resolves down to the table it holds and the cell editor up to the table around
    // it; the stranger has neither, so the registered frame answers.
    const struct {
        QWidget* handedOut;
        const char* type;
    } cases[] = {{table, "frmPosition"},
                 {subwindow, "frmPosition"},
                 {cellEditor, "frmPosition"},
                 {stranger, "frmMain"}};
    for (const auto& c : cases) {
        WindowList::setActiveChildProvider([&c] { return c.handedOut; });
        EXPECT_EQ(WindowList::activeChildType(), c.type) << c.type;
    }
    WindowList::clear();
}

} // namespace
