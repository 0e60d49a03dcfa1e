#include "platform/SingleInstance.h"
#include "support/OnlineProjectFixture.h"

#include <gtest/gtest.h>

namespace {

/// The running first instance: made before the window and gone after it, as in the program.
struct FirstInstance {
    SingleInstance instance;
};

/// The first instance online with the fake module on a pty and a project of doubles open.
class ExitOnline : protected FirstInstance, public OnlineProjectFixture {
protected:
    void SetUp() override {
        singleInstance = &instance;
        showWindow = true;
        ASSERT_NO_FATAL_FAILURE(OnlineProjectFixture::SetUp());
        ASSERT_TRUE(w.state().Pelta2CommExists());
    }
};

} // namespace

TEST_F(ExitOnline, TheLinkClosesBeforeTheSaveQuestionAndACancelShowsOffline) {
    w.state().CurrentProject()->setNeedsSaving(true);
    bool linkOpenAtQuestion = true;
    MessageLayer::setHandler([&](const MessageRecord&) {
        linkOpenAtQuestion = w.state().Pelta2CommExists();
        return int(vb::vbCancel);
    });
    EXPECT_FALSE(w.close());
    ScriptedMessages::installGuard();
    EXPECT_FALSE(linkOpenAtQuestion);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_TRUE(instance.isListening());
}

TEST_F(ExitOnline, ExitWithoutChangesClosesTheLinkAndEnds) {
    ScriptedMessages script;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.state().Pelta2CommExists());
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_FALSE(instance.holdsLock());
}
