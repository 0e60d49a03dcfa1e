/*
 * Runs the event dialog against a fake module whose firmware version decides whether SEL5 and SEL6
 * can be chosen. Loading the dialog asks for the version and sets the options; OK then accepts or
 * refuses the choice without asking again. The version and the event cell must therefore be set
 * before Load.
 */
#include "indextable/frmDialogEvent.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QLineEdit>
#include <QRadioButton>

namespace {
std::string s(const QString& text) {
    return text.toStdString();
}

const char* const kOldFirmware = "Current QX410 firmware version does not support SEL5 and SEL6 events!\r"
                                 "Events SEL5 and SEL6 are only functional with firmware version 3 or newer!";

/// The event dialog online with the fake module, whose firmware version the test sets.
class EventDialogOnline : public DeviceFixture<> {
protected:
    // The base fixture is set up before the module goes online.
    void SetUp() override {
        DeviceFixture::SetUp();
        UtilityFixture::install();
        goOnline();
    }
    ScriptedMessages messages;
};
} // namespace

TEST_F(EventDialogOnline, FirmwareFromVersion3RunsSel5AndSel6) {
    // 000A passes as newer than 3, so the version is read as hexadecimal.
    for (const char* version : {"0003", "000A"}) {
        host.engine().setIdentity(QStringLiteral("VER"), QLatin1String(version));
        frmDialogEvent d(&state.session());
        d.setEventCell(QStringLiteral("SEL6T10"));
        d.Load();
        EXPECT_TRUE(d.optEvent(frmDialogEvent::Sel5)->isEnabled()) << version;
        EXPECT_TRUE(d.optEvent(frmDialogEvent::Sel6)->isChecked()) << version;
        d.cmdOK_Click();
        EXPECT_EQ(s(d.EventCell()), "SEL6T10");
    }
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(EventDialogOnline, OlderFirmwareDisablesSel5AndSel6AndRefusesAStoredSel6) {
    host.engine().setIdentity(QStringLiteral("VER"), QStringLiteral("0002"));

    frmDialogEvent fresh(&state.session());
    fresh.Load();
    EXPECT_FALSE(fresh.optEvent(frmDialogEvent::Sel5)->isEnabled());
    EXPECT_FALSE(fresh.optEvent(frmDialogEvent::Sel6)->isEnabled());
    // Sel0 + 4 is the option for SEL4, the highest one older firmware keeps.
    EXPECT_TRUE(fresh.optEvent(frmDialogEvent::Sel0 + 4)->isEnabled());
    EXPECT_TRUE(messages.boxes().isEmpty());

    // A stored SEL6 step warns at once, stays chosen, and OK refuses until another is chosen.
    host.engine().clearLog();
    // Queued before Load, because the warning appears during loading.
    messages.answer(vb::vbOK);
    frmDialogEvent stored(&state.session());
    stored.setEventCell(QStringLiteral("SEL6T10"));
    stored.Load();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text), kOldFirmware);
    EXPECT_TRUE(stored.optEvent(frmDialogEvent::Sel6)->isChecked());
    EXPECT_FALSE(stored.optEvent(frmDialogEvent::Sel6)->isEnabled());
    // The firmware is asked once, at loading.
    EXPECT_EQ(sent().filter(QStringLiteral("VER")).size(), 1);

    messages.answer(vb::vbOK);
    stored.cmdOK_Click();
    ASSERT_EQ(messages.boxes().size(), 2);
    EXPECT_EQ(s(messages.boxes()[1].text), kOldFirmware);
    EXPECT_NE(stored.result(), QDialog::Accepted);
    EXPECT_EQ(s(stored.EventCell()), "SEL6T10");

    // Changing the option replaces the SEL number and keeps the T10 part, giving SEL4T10.
    stored.optEvent(frmDialogEvent::Sel0 + 4)->click();
    stored.cmdOK_Click();
    EXPECT_EQ(stored.result(), QDialog::Accepted);
    EXPECT_EQ(s(stored.EventCell()), "SEL4T10");
    EXPECT_EQ(messages.boxes().size(), 2);
    EXPECT_EQ(sent().filter(QStringLiteral("VER")).size(), 1);
}
