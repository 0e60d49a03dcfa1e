#include "editor/EditorOwnerDouble.h"
#include "editor/frmEditor.h"
#include "shared/BlockMatrixGrid.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

class EditorOptionRows : public DeviceFixture<> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        UtilityFixture::install();
    }
    /// Loads the window as its owner does and gives whether the two option rows were hidden.
    std::pair<bool, bool> hiddenWhenLoaded() {
        std::pair<bool, bool> hidden;
        QTimer::singleShot(0, [&] {
            hidden = {frm.vsFG()->isGridRowHidden(Pn833), frm.vsFG()->isGridRowHidden(Pn834)};
            frm.close();
        });
        EXPECT_TRUE(frm.ShowModal());
        return hidden;
    }

    ScriptedMessages script;
    frmEditor frm{std::make_unique<OwnerDouble>(&state.session())};
};

} // namespace

// Online, the option module's firmware decides: older than version 3, or a version that cannot
// be read, hides Pn833 and Pn834; the question is asked once per loading.
TEST_F(EditorOptionRows, HiddenOnlyOnlineWithOldOrUnreadableFirmware) {
    const struct {
        const char* name;
        const char* version; // nullptr: VER goes unanswered
        bool hidden;
    } cases[] = {
        {"version 2", "00000002", true}, {"version 3", "00000003", false}, {"no answer", nullptr, true}};
    goOnline();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().clearFaults();
        // A short time-out only for the read that must find no answer.
        pelta2->SetTimeOut(c.version ? 5000 : 150);
        if (c.version) {
            host.engine().setIdentity("VER", c.version);
        } else {
            FakeQx410Engine::Fault silent;
            host.engine().injectFault("VER", silent);
        }
        host.engine().clearLog();
        EXPECT_EQ(hiddenWhenLoaded(), std::make_pair(c.hidden, c.hidden));
        EXPECT_EQ(sent(), QStringList{"0VER"});
    }
    // Offline both rows show again and nothing is asked.
    pelta2->GoOffline();
    state.PostOffline();
    host.engine().clearLog();
    EXPECT_EQ(hiddenWhenLoaded(), std::make_pair(false, false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(script.boxes().isEmpty());
}
