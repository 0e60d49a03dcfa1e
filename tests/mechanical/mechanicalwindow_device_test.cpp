/*
 * Opens the real mechanical system window on a template project and works its controls against a
 * fake module. The tests cover the gear ratio the window shows and its button for reading the
 * encoder count, with a good line, with failed reads and when opened offline. Test steps are
 * queued before the modal window is shown and run inside its event loop; message boxes are
 * answered by a script.
 */
#include "mechanical/TemplateProject.h"
#include "mechanical/frmMechanicalSystem.h"

#include "support/DeviceFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace MechanicalFixture;
using Fault = FakeQx410Engine::Fault;

namespace {

/// The shipped template's project whose mechanical system has the real window, with the fake
/// module on the line; online unless a test says otherwise.
class MechanicalWindowDevice : public DeviceFixture<> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        host.engine().setParameter("202", "4096");
        host.engine().setParameter("203", "625");
    }
    void TearDown() override {
        fx.reset();
        DeviceFixture::TearDown();
    }
    // Kept out of SetUp so that a test can go online or inject faults before the window exists.
    // The ASSERT leaves only this helper, not the calling test.
    void openProject() {
        fx = std::make_unique<TemplateProject>(true, &state, nullptr, &frmMechanicalSystem::make);
        frm = dynamic_cast<frmMechanicalSystem*>(fx->mech->Window());
        ASSERT_NE(frm, nullptr);
    }
    void show(const std::function<void()>& steps) {
        // Has to be queued before Show_(), which blocks until the window closes. Capturing by
        // reference is fine for the same reason: this frame outlives the steps.
        QTimer::singleShot(0, [&] {
            steps();
            // Closes the window if the steps left it open, also after a failed ASSERT in them;
            // otherwise Show_() would not return.
            if (frm->isVisible())
                frm->Unload();
        });
        fx->mech->Show_();
    }

    ScriptedMessages script;
    std::unique_ptr<TemplateProject> fx;
    frmMechanicalSystem* frm = nullptr;
};

} // namespace

TEST_F(MechanicalWindowDevice, ShowsTheControllersGearRatioAndReadsTheEncoderCount) {
    goOnline();
    openProject();
    show([&] {
        EXPECT_EQ(frm->lblEGR_B()->text(), "4096");
        EXPECT_EQ(frm->lblEGR_A()->text(), "625");
        EXPECT_TRUE(frm->cmdGetEncoder()->isEnabled());

        // A count no list item stands for is kept, the list left as it is.
        host.engine().setIdentity("PGTYPE", "0000000F");
        frm->cmdGetEncoder()->click();
        EXPECT_EQ(frm->EncoderCount(), 8192);
        EXPECT_EQ(frm->cmbEncoder()->currentIndex(), 0);
        EXPECT_EQ(fx->mech->EncoderCount(), 2048);
        EXPECT_EQ(valueOf(fx->table(), "Pn82E.3"), "0");

        // A listed count is chosen as if picked from the list.
        host.engine().setIdentity("PGTYPE", "00000010");
        frm->cmdGetEncoder()->click();
        EXPECT_EQ(frm->EncoderCount(), 16384);
        EXPECT_EQ(frm->cmbEncoder()->currentIndex(), 1);
        EXPECT_EQ(fx->mech->EncoderCount(), 16384);
        EXPECT_EQ(valueOf(fx->table(), "Pn82E"), "1001");
        // B = 4 x 16384 reduces with A = 10000 to 4096 / 625.
        EXPECT_EQ(valueOf(fx->table(), "Pn202"), "4096");
        EXPECT_EQ(valueOf(fx->table(), "Pn203"), "625");
        EXPECT_EQ(checksumOfRecord(fx->table()),
                  valueOf(fx->table(), "Pn829") + valueOf(fx->table(), "Pn82A"));
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
    });
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join("|").toStdString();
}

TEST_F(MechanicalWindowDevice, FailedReadsShowOfflineOrTheErrorAndChangeNothing) {
    goOnline();
    // Only 202 fails: each half of the ratio is read on its own, so the other label still shows
    // its value.
    host.engine().injectFault("PRM202", Fault{Fault::DeviceError, "E40A"});
    host.engine().injectFault("PGTYPE", Fault{Fault::DeviceError, "E40A"});
    openProject();
    show([&] {
        EXPECT_EQ(frm->lblEGR_B()->text(), "Offline");
        EXPECT_EQ(frm->lblEGR_A()->text(), "625");
        // Queued before the click, which raises the message box at once.
        script.answer(vb::vbOK);
        frm->cmdGetEncoder()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(script.texts()[0].startsWith("Error reading resolution from encoder!\r"));
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(frm->EncoderCount(), 2048);
        EXPECT_EQ(frm->cmbEncoder()->currentIndex(), 0);
    });
}

TEST_F(MechanicalWindowDevice, OpenedOfflineTheEncoderButtonStaysDisabledOnline) {
    openProject();
    show([&] {
        EXPECT_EQ(frm->lblEGR_B()->text(), "Offline");
        EXPECT_EQ(frm->lblEGR_A()->text(), "Offline");
        EXPECT_FALSE(frm->cmdGetEncoder()->isEnabled());
        // Whether the button works is settled when the window opens; going online later doesn't
        // enable it.
        goOnline();
        EXPECT_FALSE(frm->cmdGetEncoder()->isEnabled());
    });
    EXPECT_TRUE(sent().isEmpty());
}
