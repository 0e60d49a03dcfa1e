#include "device/clsPL2Pelta2.h"
#include "editor/clsPL2InertiaRatio.h"
#include "editor/frmInertiaRatio.h"
#include "platform/Yield.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Fault = FakeQx410Engine::Fault;

const QString failedPoll = "Cannot identify or read inertia ratio!\rCheck communications and retry!";

/// The inertia ratio tool of a main window online with the fake module; the window is loaded as
/// the owner loads it, and each test runs the poll itself instead of waiting for the timer.
class InertiaRatio : public DeviceFixture<> {
protected:
    InertiaRatio() : DeviceFixture(9600) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DeviceFixture::SetUp());
        host.engine().setMonitorValue("INERTIA", "250");
        host.engine().setParameter("103", "0300");
        ASSERT_NO_FATAL_FAILURE(goOnline());
        frm()->Load();
        host.engine().clearLog();
    }
    void TearDown() override {
        Yield::setHook({});
        DeviceFixture::TearDown();
    }
    frmInertiaRatio* frm() { return tool.form(); }
    void fail(const QString& key) {
        Fault f;
        f.kind = Fault::NoReply;
        host.engine().injectFault(key, f);
    }
    /// A silent device is met within a short reply time-out rather than the usual 5 s: set for the
    /// read that must go unanswered only, so that every answered one waits as long as the program.
    void shortTimeOut() { state.Pelta2()->SetTimeOut(150); }

    clsPL2InertiaRatio tool{state.session()};
    ScriptedMessages script;
};

} // namespace

TEST_F(InertiaRatio, PollShowsIdentifiedAndStoredRatiosAndKeepsPolling) {
    EXPECT_EQ(frm()->lblIdentified()->text(), "Identified");
    EXPECT_EQ(frm()->lblActual()->text(), "Actual");
    EXPECT_TRUE(frm()->tmrTimer()->isActive());
    EXPECT_EQ(frm()->tmrTimer()->interval(), 2000);

    frm()->tmrTimer_Timer();
    EXPECT_EQ(frm()->lblIdentified()->text(), "250");
    EXPECT_EQ(frm()->lblActual()->text(), "300"); // "0300" as a plain number
    EXPECT_EQ(sent(), (QStringList{"0INERTIA", "0PRM103"}));
    EXPECT_TRUE(frm()->tmrTimer()->isActive());
    EXPECT_TRUE(frm()->isLoaded());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(InertiaRatio, SetStoresTheIdentifiedRatioAndTheNextPollShowsIt) {
    script.answer(vb::vbOK);
    frm()->cmdSet()->click();
    EXPECT_EQ(sent(), QStringList{"0TUNESTORE"});
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, "Inertia Ratio was set successfully!");
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
    EXPECT_EQ(frm()->lblActual()->text(), "Actual"); // no read until the next poll

    frm()->tmrTimer_Timer();
    EXPECT_EQ(frm()->lblActual()->text(), "250");
}

TEST_F(InertiaRatio, RefusedSetReportsAndKeepsTheWindowPolling) {
    Fault refused;
    refused.kind = Fault::DeviceError;
    refused.text = "E40A";
    host.engine().injectFault("TUNESTORE", refused);
    script.answer(vb::vbOK);
    frm()->cmdSet()->click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, "Inertia Ratio failed to set!");
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    EXPECT_EQ(host.engine().parameter("103"), "0300");
    EXPECT_TRUE(frm()->isLoaded());
    EXPECT_TRUE(frm()->tmrTimer()->isActive());
}

// A read that fails shows ERROR in its own label, stops polling, reports once and closes.
TEST_F(InertiaRatio, FailedReadShowsErrorReportsAndCloses) {
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* identified;
        const char* actual;
        QStringList sent;
    } cases[] = {
        {"silent device",
         [this] {
             fail("*");
             shortTimeOut();
         },
         "ERROR",
         "Actual",
         {"0INERTIA"}},
        // The poll yields after the first value, before it reads Pn103.
        {"Pn103 unanswered",
         [this] {
             fail("PRM103");
             Yield::setHook([this] { shortTimeOut(); });
         },
         "250",
         "ERROR",
         {"0INERTIA", "0PRM103"}},
        {"Pn103 not a number",
         [this] { host.engine().setParameter("103", "12AB"); },
         "250",
         "ERROR",
         {"0INERTIA", "0PRM103"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().clearFaults();
        host.engine().setParameter("103", "0300");
        frm()->Load();
        host.engine().clearLog();
        script.clear();
        c.arrange();
        script.answer(vb::vbOK);

        frm()->tmrTimer_Timer();
        EXPECT_EQ(frm()->lblIdentified()->text(), c.identified);
        EXPECT_EQ(frm()->lblActual()->text(), c.actual);
        EXPECT_EQ(script.texts(), QStringList{failedPoll});
        ASSERT_FALSE(script.boxes().isEmpty());
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_FALSE(frm()->tmrTimer()->isActive());
        EXPECT_FALSE(frm()->isLoaded());
        EXPECT_EQ(sent(), c.sent);
        Yield::setHook({});
        state.Pelta2()->SetTimeOut(5000);
    }
}

TEST_F(InertiaRatio, OfflineTheFirstPollFails) {
    state.Pelta2()->GoOffline();
    state.PostOffline();
    script.answer(vb::vbOK);
    frm()->tmrTimer_Timer();
    EXPECT_EQ(frm()->lblIdentified()->text(), "ERROR");
    EXPECT_EQ(frm()->lblActual()->text(), "Actual");
    EXPECT_EQ(script.texts(), QStringList{failedPoll});
    EXPECT_FALSE(frm()->isLoaded());
}

TEST_F(InertiaRatio, ClosingDuringAPollSendsNothingMore) {
    // The user presses Exit while the poll yields after the first value.
    Yield::setHook([this] { frm()->cmdExit()->click(); });
    frm()->tmrTimer_Timer();
    EXPECT_EQ(sent(), QStringList{"0INERTIA"});
    EXPECT_EQ(frm()->lblActual()->text(), "Actual");
    EXPECT_FALSE(frm()->tmrTimer()->isActive());
    EXPECT_FALSE(frm()->isLoaded());

    // A timer tick that was already queued finds the window closed and does nothing.
    frm()->tmrTimer_Timer();
    EXPECT_EQ(sent(), QStringList{"0INERTIA"});
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(InertiaRatio, ShowIsModalAndReturnsWhenClosed) {
    frm()->Unload();
    bool wasModal = false;
    QTimer::singleShot(0, [&] {
        wasModal = frm()->isVisible() && frm()->isModal() && frm()->tmrTimer()->isActive();
        frm()->tmrTimer_Timer();
        frm()->close(); // the close box
    });
    EXPECT_TRUE(tool.Show_InertiaRatio());
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(frm()->lblIdentified()->text(), "250");
    EXPECT_FALSE(frm()->isVisible());
    EXPECT_FALSE(frm()->tmrTimer()->isActive());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("frmInertiaRatio"));
}

TEST_F(InertiaRatio, HelpOpensItsPage) {
    UtilityFixture::install();
    frm()->cmdHelp()->click();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic21.html"));
    EXPECT_TRUE(sent().isEmpty());
}
