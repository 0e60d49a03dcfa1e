/*
 * Drives the communications dialog through its own buttons and lists and checks what reaches the
 * main window state. The first group of tests works on a bare state with no line behind it: stored
 * settings go in, the window opens, and its controls are read back. The second group connects to a
 * fake module: a test arranges the fake, queues the answers for message boxes, clicks Connect or
 * Get Axes, and then compares the boxes, the display calls and the lines the fake received.
 * Answers must be queued before the click, because the click returns only after the whole action
 * has run.
 */
#include "device/ClassSerialComm.h"
#include "device/clsPL2Pelta2.h"
#include "device/frmCommunications.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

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
    // Names in the order of the calls, so that a test can compare the whole sequence at once and
    // notice a missing, repeated or swapped call.
    QStringList calls;
    // Records only; unlike the two overrides below it does not pass the call on to the base class.
    void PreOnline() override { calls << "PreOnline"; }
    void PostOnline() override {
        // Recorded before the base version runs, so a display call made from inside it would stand
        // later in the list, in true call order.
        calls << "PostOnline";
        MainWindowState::PostOnline();
    }
    void PostOffline() override {
        calls << "PostOffline";
        MainWindowState::PostOffline();
    }
};

// Takes the accessor as a member pointer, so one loop serves the port, rate and protocol options.
// The result is -1 when no option is checked. With two checked, say 1 and 3, the test is marked as
// failed at 3 and the later index is returned.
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

// Google Test builds a new fixture for each test, so every test starts with an empty call list and
// with settings no other test has touched.
class CommunicationsOffline : public ::testing::Test {
protected:
    RecordingState state;
};

} // namespace

// The window opens on what the main window holds; stored values it cannot show fall back instead
// of failing: an unknown axis to "0", an unknown rate to 9600, a port beyond COM4 to no choice.
TEST_F(CommunicationsOffline, OpensOnTheStoredSettings) {
    // Two rows hold more than one rule. "f" with rate 4800 is shown as axis "F" at 9600, since the
    // axis is matched without regard to case and the rate is unknown. "10" is no single hex digit
    // and falls back to "0", while its port and its rate of 38400 are kept.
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
        // Built anew in each round and only after the state is filled, because the window takes
        // over the stored values as it opens.
        frmCommunications frm(state.session());
        EXPECT_EQ(frm.cmbAxes()->currentText(), c.shownAxis);
        // One entry for each address from 0 to F, whatever axis is stored.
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
    // Options 0, 2 and 5 are the ones without echo. GetEcho is static and needs no window, so the
    // options the window keeps disabled are covered here too.
    const int echo[8] = {0, 1, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(frmCommunications::GetEcho(i), echo[i]) << i;
    }
}

TEST_F(CommunicationsOffline, ControlsCarryTheirNamesAndTexts) {
    state.setBaudRate(9600);
    frmCommunications frm(state.session());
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
        // findChild gives null when no child has that object name and type; stopping here keeps
        // the next line from using a null pointer.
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
    // The bar counts addresses, so its maximum has to equal the 16 of the label's text.
    EXPECT_EQ(frm.pgbGetAxes()->maximum(), 16);
    EXPECT_EQ(frm.pgbGetAxes()->value(), 0);
}

TEST_F(CommunicationsOffline, HelpOpensTheCommunicationsTopic) {
    // Installed before the click, so that the address the click opens can be read back below.
    UtilityFixture::install();
    frmCommunications frm(state.session());
    frm.cmdHelp()->click();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    // Compares just the end of the path, so the folder the help pages lie in does not matter.
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic1.html"));
}

TEST_F(CommunicationsOffline, CancelAppliesNothing) {
    state.setAxis("2");
    state.setCOM(1);
    state.setBaudRate(19200);
    frmCommunications frm(state.session());
    frm.show();
    // Port, rate and axis are all moved away from their stored values, so applying even one of
    // them on Cancel would show in the checks below.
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

namespace {

// Second half of the text for each failed Connect. The leading carriage return separates it from
// the line that names the cause.
const QString RetryLine = "\rPlease recheck connections and settings before retrying!";

/// The dialog against the fake module on a pseudo-terminal: COM1 is the fake's line, every other
/// port a path that does not exist.
class CommunicationsDevice : public DeviceFixture<RecordingState> {
protected:
    // The link's search starts at 9600: a device there goes online without waiting out a probe.
    CommunicationsDevice() : DeviceFixture(9600, true) {}
    /// Online the way Tools > Online leaves the program, with the display calls forgotten.
    void goOnline() {
        // On a fatal failure this returns from the helper alone; the calling test goes on, and the
        // call list is left uncleared.
        ASSERT_NO_FATAL_FAILURE(DeviceFixture::goOnline());
        state.calls.clear();
    }
    /// Lines the line carried from `from` on.
    QStringList linesSince(int from) const { return host.receivedLines().mid(from); }

    // Answers are used up in the order they were queued, and boxes() lists what was shown in that
    // same order.
    ScriptedMessages script;
};

} // namespace

TEST_F(CommunicationsDevice, ConnectAtTheDevicesRateGoesOnline) {
    // The device waits at 38400 while the fixture's own start is at 9600, so Connect succeeds only
    // if the rate chosen in the window is really used.
    host.engine().setBaud(38400);
    // A stored "no echo" does not survive: the one protocol offered echoes each command.
    state.setEcho(0);
    state.Pelta2()->SetEcho(false);
    frmCommunications frm(state.session());
    frm.show();
    frm.optBaudRate(2)->click();
    script.answer(vb::vbOK);
    const int before = host.receivedLines().size();
    frm.cmdConnect()->click();

    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, "Settings changed and communications established successfully!");
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_FALSE(frm.isVisible());
    // One PreOnline and one PostOnline, although the hardware is checked in two passes.
    EXPECT_EQ(state.calls, QStringList({"PreOnline", "PostOnline"}));
    EXPECT_TRUE(state.IsOnline());
    EXPECT_TRUE(state.Pelta2CommExists());
    EXPECT_EQ(state.BaudRate(), 38400);
    EXPECT_EQ(state.Echo(), 1);
    EXPECT_TRUE(state.Pelta2()->SerialComm()->echoBack());
    EXPECT_EQ(state.COM(), 0);
    EXPECT_EQ(state.Axis(), "0");
    // Read from the line itself, so a rate that was merely stored in the state would not be
    // enough.
    EXPECT_EQ(host.lineBaud(), 38400);
    // Both passes checked the hardware pair; the normal reply time-out is back afterwards.
    EXPECT_EQ(linesSince(before).count("0TYPE"), 2);
    EXPECT_EQ(state.Pelta2()->SerialComm()->timeOut(), 5000);
    // The link really answers: the model text was built while connecting.
    EXPECT_EQ(state.Pelta2()->ServoModel(), "RKTM-02AE");
}

namespace {
// One way for Connect to fail. The arrange function is a plain pointer, so its lambdas cannot
// capture anything and are handed the fake and the open window instead. The name becomes part of
// the test name and may hold no blanks.
struct FailureCase {
    const char* name;
    void (*arrange)(FakeQx410Host& host, frmCommunications& frm);
    const char* firstLine;
};

// Joins the device fixture with the parameter, so each failure runs with a fresh fake, a fresh
// state and nothing left over from the case before.
class ConnectFailure : public CommunicationsDevice, public ::testing::WithParamInterface<FailureCase> {};

// The cases stop at different stages: the port does not open, nobody answers at the chosen rate,
// the module is a different one, or the amplifier is.
const FailureCase failureCases[] = {
    {"WrongOptionModule", [](FakeQx410Host& host, frmCommunications&) { host.engine().setWrongModule(true); },
     "Option type error: Not QX410!"},
    {"WrongAmplifier", [](FakeQx410Host& host, frmCommunications&) { host.engine().setWrongAmplifier(true); },
     "Servo type error: Not RKTM!"},
    {"DeviceAtAnotherRate",
     [](FakeQx410Host&, frmCommunications& frm) {
         frm.optBaudRate(2)->click(); // the device stays at 9600
     },
     "Error communicating to indexer!"},
    {"PortDoesNotOpen", [](FakeQx410Host&, frmCommunications& frm) { frm.optComPort(1)->click(); },
     "Error establishing communications with hardware!"},
    // The first pass is confirmed but the second finds another module and closes the link again:
    // the outcome of the last pass counts, never a success with the port closed.
    {"SecondPassFindsAnotherModule",
     [](FakeQx410Host& host, frmCommunications&) {
         FakeQx410Engine::Fault right{FakeQx410Engine::Fault::RawReply, "0TYPE=00000600"};
         FakeQx410Engine::Fault wrong{FakeQx410Engine::Fault::RawReply, "0TYPE=00000500"};
         // The order of the two faults counts. The first is good for one reply and serves the
         // first pass; the second has no count and meets the query of the second pass.
         host.engine().injectFault("TYPE", right, 1);
         host.engine().injectFault("TYPE", wrong);
     },
     "Option type error: Not QX410!"},
};
} // namespace

TEST_P(ConnectFailure, ShowsItsOwnTextAndStaysOpenOffline) {
    frmCommunications frm(state.session());
    frm.show();
    // Runs after the window is built, because some cases click its options.
    GetParam().arrange(host, frm);
    script.answer(vb::vbOK);
    frm.cmdConnect()->click();

    // One box for the whole attempt, even when both passes fail.
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, GetParam().firstLine + RetryLine);
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    EXPECT_TRUE(frm.isVisible());
    // PreOnline is answered by PostOffline, so the display does not stay halfway between the two
    // states.
    EXPECT_EQ(state.calls, QStringList({"PreOnline", "PostOffline"}));
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.Pelta2CommExists());
    EXPECT_EQ(state.Pelta2()->SerialComm()->timeOut(), 5000);
}

INSTANTIATE_TEST_SUITE_P(Connect, ConnectFailure, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommunicationsDevice, FirstPassOnAnotherModuleSecondConfirmedIsSuccess) {
    FakeQx410Engine::Fault wrong{FakeQx410Engine::Fault::RawReply, "0TYPE=00000500"};
    // The count of 1 spoils the first pass alone; the second gets the fake's normal reply. This is
    // the reverse of SecondPassFindsAnotherModule.
    host.engine().injectFault("TYPE", wrong, 1);
    frmCommunications frm(state.session());
    frm.show();
    script.answer(vb::vbOK);
    frm.cmdConnect()->click();

    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, "Settings changed and communications established successfully!");
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_TRUE(state.IsOnline());
    EXPECT_TRUE(state.Pelta2CommExists());
}

TEST_F(CommunicationsDevice, OnlineOkToTheQuestionClosesTheLinkFirst) {
    goOnline();
    frmCommunications frm(state.session());
    frm.show();
    EXPECT_TRUE(frm.cmdGetAxes()->isEnabled());
    // The first answer is for the question about disconnecting, the second for the success
    // message.
    script.answer(vb::vbOK).answer(vb::vbOK);
    frm.cmdConnect()->click();

    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.boxes()[0].text,
              "Quindalore is currently online!\rDo you wish to disconnect before change?");
    EXPECT_EQ(script.boxes()[0].buttons(), vb::vbOKCancel);
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbQuestion);
    EXPECT_EQ(script.boxes()[1].text, "Settings changed and communications established successfully!");
    // PostOffline comes from closing the old link and stands between the one PreOnline and the
    // final PostOnline.
    EXPECT_EQ(state.calls, QStringList({"PreOnline", "PostOffline", "PostOnline"}));
    EXPECT_TRUE(state.IsOnline());
    EXPECT_TRUE(state.Pelta2CommExists());
    EXPECT_EQ(frm.result(), QDialog::Accepted);
}

TEST_F(CommunicationsDevice, OnlineCancelToTheQuestionKeepsTheLinkAndTheWindow) {
    goOnline();
    frmCommunications frm(state.session());
    frm.show();
    // Port and rate are changed first, so the old values found after Cancel prove that the choice
    // was dropped.
    frm.optComPort(1)->click();
    frm.optBaudRate(2)->click();
    script.answer(vb::vbCancel);
    const int before = host.receivedLines().size();
    frm.cmdConnect()->click();

    ASSERT_EQ(script.boxes().size(), 1); // the question, and no failure message after it
    EXPECT_TRUE(frm.isVisible());
    // PreOnline has already run when the question appears, so Cancel must end with PostOnline to
    // bring the online display back.
    EXPECT_EQ(state.calls, QStringList({"PreOnline", "PostOnline"}));
    EXPECT_TRUE(state.IsOnline());
    EXPECT_TRUE(state.Pelta2CommExists());
    EXPECT_EQ(state.COM(), 0);
    EXPECT_EQ(state.BaudRate(), 9600);
    EXPECT_TRUE(linesSince(before).isEmpty());
    // The link still answers at the old settings.
    QString version;
    // A real exchange, because the flags above could still say online with the port closed or set
    // to another rate.
    EXPECT_EQ(state.Pelta2()->GetOptionVersion(version), Result::Success);
}

TEST_F(CommunicationsDevice, GetAxesFindsTheModulesOnAMultiDropLine) {
    host.engine().setAxis(1);
    FakeQx410Engine& second = host.addModule(3);
    second.setBaud(9600);
    // The addresses without a module now answer too, but not as an indexer, so an answer alone
    // must not put an address into the list.
    host.setOtherAddressesAnswer(true);
    // Has to name one of the two modules before goOnline(), which checks the hardware at the
    // stored axis.
    state.setAxis("1");
    goOnline();
    frmCommunications frm(state.session());
    frm.show();
    const int before = host.receivedLines().size();
    frm.cmdGetAxes()->click();

    EXPECT_TRUE(script.boxes().isEmpty());
    QStringList listed;
    for (int i = 0; i < frm.cmbAxes()->count(); ++i) {
        listed << frm.cmbAxes()->itemText(i);
    }
    EXPECT_EQ(listed, QStringList({"1", "3"}));
    EXPECT_EQ(frm.cmbAxes()->currentText(), "1");
    EXPECT_EQ(frm.pgbGetAxes()->value(), 0);
    EXPECT_EQ(frm.lblGetAxes()->text(), "Query Finished");
    QStringList probes;
    for (int k = 0; k < 16; ++k) {
        // Expects one query per address in rising order, with the address as an upper-case hex
        // digit: k = 10 gives "ATYPE".
        probes << QString::number(k, 16).toUpper() + "TYPE";
    }
    EXPECT_EQ(linesSince(before), probes);

    // Nothing answers as an indexer now: the list and its choice stay, the bar stays full.
    frm.cmbAxes()->setCurrentText("3");
    host.engine().setWrongModule(true);
    second.setWrongModule(true);
    script.answer(vb::vbOK);
    frm.cmdGetAxes()->click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.boxes()[0].text, "No axes found in system!  Please manually choose a default axis.");
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    EXPECT_EQ(frm.cmbAxes()->count(), 2);
    EXPECT_EQ(frm.cmbAxes()->currentText(), "3");
    EXPECT_EQ(frm.pgbGetAxes()->value(), 16);
    EXPECT_EQ(frm.lblGetAxes()->text(), "Query Finished");
}

TEST_F(CommunicationsDevice, ConnectUsesTheAxisFoundOnTheLine) {
    host.engine().setAxis(3);
    host.setOtherAddressesAnswer(true);
    state.setAxis("3");
    goOnline();
    // A module at axis 3 only: after Get Axes the list offers "3" and Connect addresses it.
    frmCommunications frm(state.session());
    frm.show();
    frm.cmdGetAxes()->click();
    ASSERT_EQ(frm.cmbAxes()->currentText(), "3");
    // Connect is pressed while online, so it asks about disconnecting before it reports success.
    script.answer(vb::vbOK).answer(vb::vbOK);
    // Counted after Get Axes, whose own search has already sent "3TYPE"; counting earlier would
    // let the last check pass without Connect.
    const int before = host.receivedLines().size();
    frm.cmdConnect()->click();
    ASSERT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(script.boxes()[1].text, "Settings changed and communications established successfully!");
    EXPECT_EQ(state.Axis(), "3");
    EXPECT_TRUE(linesSince(before).contains("3TYPE"));
}
