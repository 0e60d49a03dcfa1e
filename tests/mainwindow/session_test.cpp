/*
 * Checks how a session shares its work with the main window's state. Without a state attached, the
 * session keeps the online flag and the status text itself and announces each status by a signal.
 * Once a state is constructed on it, calls made on the session reach that state, and this ends
 * when the state is destroyed. The session must therefore outlive the state, which the second test
 * arranges with an inner block.
 */
#include "device/Session.h"
#include "mainwindow/MainWindowState.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

/// A main window's state that writes down what the session passes on to it.
class RecordingState : public MainWindowState {
public:
    explicit RecordingState(Session& session) : MainWindowState(session) {}
    void PreOnline() override { calls << QStringLiteral("PreOnline"); }
    // Records the call first and then hands it to the base class, so the state still behaves as a
    // real one while it is being watched.
    void PostOnline() override {
        calls << QStringLiteral("PostOnline");
        MainWindowState::PostOnline();
    }
    void PostOffline() override {
        calls << QStringLiteral("PostOffline");
        MainWindowState::PostOffline();
    }
    // The text is noted as the session passes it, before the base class stores it with its "System
    // Status: " prefix.
    void UpdateStatusText(const QString& status) override {
        calls << QStringLiteral("Status ") + status;
        MainWindowState::UpdateStatusText(status);
    }
    void UpdateEditIconToolButtons() override { calls << QStringLiteral("EditButtons"); }
    void TuningDownload() override { calls << QStringLiteral("TuningDownload"); }
    // One list for all calls, so a comparison checks their order as well as their number.
    QStringList calls;
};

} // namespace

TEST(Session, WithoutAWindowItKeepsTheOnlineStateAndTheStatusItself) {
    Session session;
    QSignalSpy sink(&session, &Session::statusTextChanged);
    session.PreOnline();
    session.PostOnline();
    EXPECT_TRUE(session.IsOnline());
    // With no window there is nothing to update; these two calls only have to return.
    session.UpdateEditIconToolButtons();
    session.TuningDownload();
    EXPECT_FALSE(session.Opened(ChildKind::Editor));
    session.UpdateStatusText(QStringLiteral("Monitoring In Progress"));
    EXPECT_EQ(session.StatusText(), QStringLiteral("System Status: Monitoring In Progress"));
    // Exactly one signal: going online sent none. It carries the bare text, while StatusText()
    // adds the prefix.
    ASSERT_EQ(sink.count(), 1);
    EXPECT_EQ(sink.at(0).at(0).toString(), QStringLiteral("Monitoring In Progress"));
    session.PostOffline();
    EXPECT_FALSE(session.IsOnline());
}

TEST(Session, TheWindowShowingItTakesTheCallsUntilItGoes) {
    Session session;
    {
        // Constructing the state is all it takes to attach it to the session; the closing brace
        // destroys it while the session lives on.
        RecordingState state(session);
        state.setOpened(ChildKind::Editor, true);
        session.PreOnline();
        session.PostOnline();
        session.UpdateStatusText(QStringLiteral("Home Offset Position Updating"));
        session.UpdateEditIconToolButtons();
        session.TuningDownload();
        session.PostOffline();
        // Every call arrives once and in the order made, with nothing extra in between.
        EXPECT_EQ(state.calls, (QStringList{"PreOnline", "PostOnline", "Status Home Offset Position Updating",
                                            "EditButtons", "TuningDownload", "PostOffline"}));
        // Asked through the session, the answer is the state's: Editor was marked open there and
        // Zone was not.
        EXPECT_TRUE(session.Opened(ChildKind::Editor));
        EXPECT_FALSE(session.Opened(ChildKind::Zone));
        EXPECT_EQ(state.StatusText(), QStringLiteral("System Status: Home Offset Position Updating"));
    }
    // The window has gone; the session neither calls it nor forgets what it holds itself.
    session.PostOnline();
    EXPECT_TRUE(session.IsOnline());
    // The open mark was held by the state and went with it, so the session answers as it does
    // without a window.
    EXPECT_FALSE(session.Opened(ChildKind::Editor));
    session.UpdateStatusText(QStringLiteral("Offline"));
    EXPECT_EQ(session.StatusText(), QStringLiteral("System Status: Offline"));
}
