#include "device/frmCommunications.h"
#include "mainwindow/MainWindowState.h"
#include "project/MainModule.h"
#include "support/ScriptedMessages.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

/// The main window as the dialog sees it, recording the online display calls in order.
class RecordingState : public MainWindowState {
public:
    QStringList calls;
    void PreOnline() override { calls << "PreOnline"; }
    void PostOnline() override {
        calls << "PostOnline";
        MainWindowState::PostOnline();
    }
    void PostOffline() override {
        calls << "PostOffline";
        MainWindowState::PostOffline();
    }
};

int checkedIndex(const frmCommunications& frm, QRadioButton* (frmCommunications::*option)(int) const,
                 int count) {
    int found = -1;
    for (int i = 0; i < count; ++i) {
        if ((frm.*option)(i)->isChecked()) {
            EXPECT_EQ(found, -1) << "two options checked";
            found = i;
        }
    }
    return found;
}

class CommunicationsOffline : public ::testing::Test {
protected:
    RecordingState state;
    ScopedMainForm mainForm{&state};
};

} // namespace

// The window opens on what the main window holds; stored values it cannot show fall back instead
// of failing: an unknown axis to "0", an unknown rate to 9600, a port beyond COM4 to no choice.
TEST_F(CommunicationsOffline, OpensOnTheStoredSettings) {
    const struct {
        const char* axis;
        std::int16_t com;
        std::int32_t baud;
        std::int16_t echo;
        const char* shownAxis;
        int shownPort;
        int shownRate;
    } cases[] = {
        {"0", 0, 9600, 1, "0", 0, 0},   {"A", 1, 38400, 0, "A", 1, 2}, {"3", 3, 19200, 1, "3", 3, 1},
        {"f", 2, 4800, 1, "F", 2, 0},   {"G", 7, 0, 0, "0", -1, 0},    {"", -1, 115200, 1, "0", -1, 0},
        {"10", 0, 38400, 1, "0", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("axis %1 port %2 baud %3").arg(c.axis).arg(c.com).arg(c.baud).toStdString());
        state.setAxis(c.axis);
        state.setCOM(c.com);
        state.setBaudRate(c.baud);
        state.setEcho(c.echo);
        frmCommunications frm;
        EXPECT_EQ(frm.cmbAxes()->currentText(), c.shownAxis);
        EXPECT_EQ(frm.cmbAxes()->count(), 16);
        EXPECT_EQ(checkedIndex(frm, &frmCommunications::optComPort, 4), c.shownPort);
        EXPECT_EQ(checkedIndex(frm, &frmCommunications::optBaudRate, 3), c.shownRate);
        // Whatever echo mode is stored, the one offered protocol (with echo back) is chosen.
        EXPECT_EQ(checkedIndex(frm, &frmCommunications::optProtocol, 8), 1);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(frm.optProtocol(i)->isEnabled(), i == 1) << i;
        }
        // Offline there is no line to probe.
        EXPECT_FALSE(frm.cmdGetAxes()->isEnabled());
        EXPECT_TRUE(state.calls.isEmpty());
        // Nothing is applied by opening the window.
        EXPECT_EQ(state.Axis(), c.axis);
        EXPECT_EQ(state.COM(), c.com);
    }
}

TEST_F(CommunicationsOffline, EchoFollowsTheProtocolOption) {
    const int echo[8] = {0, 1, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frmCommunications::GetEcho(i), echo[i]) << i;
    }
}

TEST_F(CommunicationsOffline, ControlsCarryTheirNamesAndTexts) {
    state.setBaudRate(9600);
    frmCommunications frm;
    EXPECT_EQ(frm.windowTitle(), "Communications");
    const struct {
        const char* name;
        const char* text;
    } buttons[] = {{"cmdGetAxes", "Get Axes"},
                   {"cmdConnect", "Connect"},
                   {"cmdCancel", "&Cancel / Exit"},
                   {"cmdHelp", "&Help"}};
    for (const auto& b : buttons) {
        auto* button = frm.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.text);
    }
    EXPECT_EQ(frm.cmdConnect()->toolTip(), "Manually establish communications between computer and QX410");
    const struct {
        const char* name;
        const char* title;
    } frames[] = {{"Frame1", "Baud Rate"},
                  {"Frame2", "Serial Interface Protocol"},
                  {"Frame3", "Port"},
                  {"Frame5", "Axis"}};
    for (const auto& f : frames) {
        auto* frame = frm.findChild<QGroupBox*>(f.name);
        ASSERT_NE(frame, nullptr) << f.name;
        EXPECT_EQ(frame->title(), f.title);
    }
    EXPECT_EQ(frm.findChild<QRadioButton*>("optProtocol_1")->text(), "RS422 + echo back (RS232 + echo back)");
    EXPECT_EQ(frm.findChild<QRadioButton*>("optProtocol_7")->text(),
              "RS485 delimiter CRLF + echo back per command");
    EXPECT_EQ(frm.findChild<QRadioButton*>("optBaudRate_2")->text(), "38400");
    EXPECT_EQ(frm.findChild<QRadioButton*>("optComPort_3")->text(), "COM4");
    EXPECT_EQ(frm.lblGetAxes()->text(), "0 of 16 Axes Queried");
    EXPECT_EQ(frm.pgbGetAxes()->maximum(), 16);
    EXPECT_EQ(frm.pgbGetAxes()->value(), 0);
}

TEST_F(CommunicationsOffline, CancelAppliesNothing) {
    state.setAxis("2");
    state.setCOM(1);
    state.setBaudRate(19200);
    frmCommunications frm;
    frm.show();
    frm.optComPort(3)->click();
    frm.optBaudRate(2)->click();
    frm.cmbAxes()->setCurrentText("7");
    frm.cmdCancel()->click();
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    EXPECT_FALSE(frm.isVisible());
    EXPECT_EQ(state.Axis(), "2");
    EXPECT_EQ(state.COM(), 1);
    EXPECT_EQ(state.BaudRate(), 19200);
    EXPECT_TRUE(state.calls.isEmpty());
}
