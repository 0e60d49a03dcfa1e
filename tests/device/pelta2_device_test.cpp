/*
 * Runs clsPL2Pelta2 against a fake module and checks results, stored state and the exact lines
 * sent. A test sets the fake's identity, rate, echo or faults, goes online through the fixture,
 * calls the device object, and then looks at its return code, the main window state and the fake's
 * log. Device errors come back as the module's own code and local failures as Result values. A
 * lost line is also announced by the CommunicationDown signal, whose handler takes the shared
 * state offline before the call returns. That is why many tests have to go online again before
 * their next step.
 */
#include "device/AlarmFixture.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "mainwindow/MainWindowState.h"
#include "platform/ErrorReporter.h"
#include "platform/SerialPort.h"
#include "support/DeviceFixture.h"
#include "support/MalformedNumbers.h"
#include "support/ScriptedMessages.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Fault = FakeQx410Engine::Fault;

// With no arguments the fixture's fake answers at 19200, the rate the first test finds stored
// after going online.
class Pelta2Device : public DeviceFixture<> {};

TEST_F(Pelta2Device, GoesOnlineWithTheDefaultIdentity) {
    ScriptedMessages messages; // any box fails the test
    // With false a failure is shown in a message box; with true it comes back as a code alone.
    EXPECT_EQ(pelta2->GoOnline(false), Result::Success);
    EXPECT_TRUE(state.Pelta2CommExists());
    EXPECT_EQ(state.BaudRate(), 19200);
    EXPECT_EQ(state.Echo(), 1);
    // Built while going online from several replies: "02" from the motor capacity and "A" from the
    // motor type word. ServoType() keeps the general form without them.
    EXPECT_EQ(pelta2->ServoModel(), "RKTM-02AE");
    EXPECT_EQ(pelta2->ServoType(), "RKTM-ccvE");
    EXPECT_EQ(pelta2->OptionType(), "00000600");
    // The probe runs at the short time-out; the link is back at the normal one afterwards.
    EXPECT_EQ(pelta2->SerialComm()->timeOut(), 5000);
}

TEST(Pelta2DeviceAddress, GoingOnlineUsesTheHexAxisAndThePortAfterTheOption) {
    FakeDeviceLine host;
    // The fake takes the address as a number and the state holds it as a hex digit: 10 and "A" are
    // the same axis, and each line sent must begin with "A".
    host.engine().setAxis(10);
    // Ports count from 1 here and from 0 in setCOM() below, so 2 and 1 both mean COM2.
    ASSERT_TRUE(host.startAsPort(2));
    MainWindowState state;
    state.setAxis("A");
    state.setCOM(1); // the second port: "COM2"
    state.setBaudRate(9600);
    state.StartPelta2();
    EXPECT_EQ(state.Pelta2()->GoOnline(true), Result::Success);
    EXPECT_EQ(state.Comm()->portName(), "COM2");
    const QStringList lines = host.engine().receivedLines();
    EXPECT_TRUE(lines.contains("APRM802=1"));
    EXPECT_TRUE(lines.contains("ATYPE"));
    // The motor capacity is the last thing asked, because the model text built from it ends the
    // connecting.
    EXPECT_EQ(lines.last(), "AMTSIZE");
}

TEST_F(Pelta2Device, ACapacityThatIsNoNumberIsAnErrorNeverAModelText) {
    // A reply that arrives correctly but holds no number, so the exchange itself succeeds and the
    // failure comes from the conversion.
    host.engine().setIdentity("MTSIZE", "4x");
    QSignalSpy down(pelta2, &clsPL2Pelta2::CommunicationDown);
    ScriptedMessages messages;
    messages.acceptAll();
    // Going online must not report success with a model text it could not build.
    EXPECT_EQ(pelta2->GoOnline(true), Result::ValueNotFound);
    // The conversion error is announced like a lost line, which is what makes the owner close the
    // link.
    EXPECT_EQ(down.size(), 1);
    EXPECT_FALSE(state.Pelta2CommExists()); // taken offline by the owner's handler
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes()[0].text.contains("clsPL2Pelta2.GetServoModel"));

    // Opening by hand hits the same model text; the owner's handler closes the link again.
    EXPECT_TRUE(pelta2->GoOnlineManually());
    EXPECT_EQ(down.size(), 2);
    EXPECT_FALSE(state.Pelta2CommExists());

    // The handler closed the port in the step before, so it is opened directly on the serial
    // object, past the model text that would fail again.
    ASSERT_TRUE(pelta2->SerialComm()->manualConnect());
    QString size = "kept";
    // Called directly, the read lets the error through to its caller and announces it as well. The
    // output is written only after the conversion, so "kept" survives.
    EXPECT_THROW(pelta2->GetMotorSize(size), RuntimeError);
    EXPECT_EQ(size, "kept");
    EXPECT_EQ(down.size(), 3);

    state.setLastMotorSize("30");
    // The start-up read catches the same error, falls back to the stored capacity and leaves the
    // port closed.
    EXPECT_TRUE(pelta2->GetMotorSizeWhileOffline(size));
    EXPECT_EQ(size, "30");
    EXPECT_FALSE(state.Comm()->portOpen());
}

TEST_F(Pelta2Device, GoingOnlineStoresTheRateTheDeviceAnsweredAt) {
    host.engine().setBaud(38400);
    // The stored rate differs from the device's, so the link can come up only by searching through
    // the rates.
    state.setBaudRate(9600);
    // The search waits 500 ms for each reply, not the normal 5000 ms: noted whenever bytes arrive.
    QList<std::int32_t> timeOuts;
    QObject::connect(state.Comm(), &SerialPort::readyRead,
                     [&] { timeOuts << pelta2->SerialComm()->timeOut(); });
    ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
    // Without this check an empty list would let the loop below pass with nothing compared.
    ASSERT_FALSE(timeOuts.isEmpty());
    for (const std::int32_t t : std::as_const(timeOuts))
        EXPECT_EQ(t, 500);
    // The rate found replaces the stored 9600, so a later start begins with the rate that worked.
    EXPECT_EQ(state.BaudRate(), 38400);
    EXPECT_EQ(state.Echo(), 1);
    EXPECT_EQ(pelta2->ServoModel(), "RKTM-02AE");
}

TEST_F(Pelta2Device, GoingOnlineFindsADeviceWithoutEchoWhateverItsReplyShape) {
    // Without echo the first line is the reply, which never passes for the command's echo,
    // whether it repeats the command or not: the probe sees the device answer without echo.
    const struct {
        const char* name;
        FakeQx410Engine::ReplyShape shape;
        ResultCode online;
    } cases[] = {
        {"value only", FakeQx410Engine::ReplyShape::ValueOnly, Result::Success},
        {"repeats the command", FakeQx410Engine::ReplyShape::RepeatsCommand, Result::Success},
    };
    host.engine().setEcho(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().setReplyShape(c.shape);
        host.engine().clearLog();
        // The round before left the stored echo at 0. It is set back to 1 so that each search
        // starts from the wrong assumption and has to find out by itself.
        state.setEcho(1);
        state.setPelta2CommExists(false);
        ScriptedMessages messages; // no box on either path
        EXPECT_EQ(pelta2->GoOnline(false), c.online);
        EXPECT_EQ(state.Pelta2CommExists(), c.online == Result::Success);
        EXPECT_EQ(state.Comm()->portOpen(), c.online == Result::Success);
        if (c.online != Result::Success)
            continue;
        EXPECT_EQ(state.Echo(), 0);
        EXPECT_FALSE(pelta2->SerialComm()->echoBack());
        EXPECT_EQ(pelta2->ServoModel(), "RKTM-02AE");
        EXPECT_EQ(pelta2->OptionType(), "00000600");
        EXPECT_TRUE(sent().contains("0PRM802=1"));
        QString value;
        // An ordinary read after connecting shows that the mode found also holds for normal
        // exchanges, and that the value comes without the repeated command.
        EXPECT_EQ(pelta2->GetParameter("801", value), Result::Success);
        EXPECT_EQ(value, "0001");
        // Closes the port, so the next round begins with a search and not on an open link.
        EXPECT_TRUE(pelta2->GoOffline());
    }
}

TEST_F(Pelta2Device, AWrongHardwarePairFailsTheCheckAndGoingOnlineWithItsOwnMessage) {
    const struct {
        const char* name;
        bool wrongModule;
        bool wrongAmplifier;
        ResultCode check;
        const char* message;
    } cases[] = {
        {"module", true, false, Result::WrongOptionModule, "Option type error: Not QX410!"},
        {"amplifier", false, true, Result::WrongAmplifier, "Servo type error: Not RKTM!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set in each round, so the second case also takes back the wrong module of
        // the first.
        host.engine().setWrongModule(c.wrongModule);
        host.engine().setWrongAmplifier(c.wrongAmplifier);
        host.engine().clearLog();

        ScriptedMessages messages;
        messages.answer(vb::vbOK);
        // GoOnline() gives this one code for any mismatch of the hardware; the cause is in the
        // message box and in the result of IsQX410AndRKTM().
        EXPECT_EQ(pelta2->GoOnline(false), Result::PortNotOpened);
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].text, c.message);
        EXPECT_EQ(messages.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(messages.boxes()[0].title, "Quindalore");
        // The port stays open for the caller to close; the link is not marked as set up.
        EXPECT_FALSE(state.Pelta2CommExists());
        EXPECT_TRUE(state.Comm()->portOpen());

        EXPECT_EQ(pelta2->IsQX410AndRKTM(), c.check);
        // A wrong module is recognised without asking the amplifier.
        EXPECT_EQ(sent().contains("0SVTYPE"), !c.wrongModule);

        EXPECT_EQ(pelta2->GoOnline(true), Result::PortNotOpened); // silent
        // Still the one box from the first attempt, so the silent attempt has added none.
        EXPECT_EQ(messages.boxes().size(), 1);
        EXPECT_TRUE(pelta2->GoOffline());
        EXPECT_FALSE(state.Comm()->portOpen());
    }
}

TEST_F(Pelta2Device, AnUnreadableAmplifierTypeIsItsOwnCodeAndAnUncertainPair) {
    // No count is given, so the fault stays and also meets the direct check at the end. The device
    // sends its code as hex text, and "E41A" comes back as the number 0xE41A.
    host.engine().injectFault("SVTYPE", Fault{Fault::DeviceError, "E41A", 0});
    ScriptedMessages messages;
    messages.answer(vb::vbOK);
    EXPECT_EQ(pelta2->GoOnline(false), Result::PortNotOpened);
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes()[0].text, "Unable to determine if hardware is a QX410+RKTM set!\n"
                                        "Check hardware and communications before proceeding.");
    // The check gives the failed read's own device code.
    EXPECT_EQ(pelta2->IsQX410AndRKTM(), 0xE41A);
}

TEST_F(Pelta2Device, ModelTextsFollowMotorTypeCapacityAndEncoder) {
    // Example from the fourth row: size "85" means 850 W, which gives motor "08.5" and the next
    // larger amplifier "10"; type word 0102 gives "S" and "A", and encoder word 11 gives "C". The
    // last row has no entry for 60 W, for type 03 or for encoder 12, so those parts of the text
    // stay empty.
    const struct {
        const char* motorType;
        const char* motorSize; // the device's value: watts / 10
        const char* encoder;
        const char* servoModel;
        const char* motorModel;
    } cases[] = {
        {"00000102", "20", "00000011", "RKTM-02AE", "KVJSH-02AC"},
        {"00000102", "40", "00000011", "RKTM-04AE", "KVJSH-04AC"},
        {"00000102", "75", "00000111", "RKTM-07.5AE", "KVJSH-07.5A2"},
        {"00000102", "85", "00000011", "RKTM-10AE", "KVJSH-08.5AC"},
        {"00000001", "130", "00000110", "RKTM-15BE", "KVJPH-13B1"},
        {"00000203", "1100", "0000000D", "RKTM-1BDE", "KVJGH-1BDA"},
        {"00000006", "3", "00000000", "RKTM-A3BE", "KVJUH-A3BA"},
        {"00000300", "6", "00000012", "RKTM-E", "KVJAH-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.motorSize);
        host.engine().setIdentity("MTTYPE", c.motorType);
        host.engine().setIdentity("MTSIZE", c.motorSize);
        host.engine().setIdentity("PGTYPE", c.encoder);
        // Connects again in each round, because the servo model text is built while connecting and
        // would otherwise still show the values of the round before.
        ASSERT_TRUE(pelta2->GoOnlineManually());
        EXPECT_EQ(pelta2->ServoModel(), c.servoModel);
        QString model = "unchanged";
        // The motor model is read from the device by this call, unlike the servo model above,
        // which is already stored.
        EXPECT_EQ(pelta2->GetMotorModel(model), Result::Success);
        EXPECT_EQ(model, c.motorModel);
    }
}

TEST_F(Pelta2Device, IdentityReadsShapeTheDeviceValues) {
    // The raw values are chosen so that each getter has something to convert. A special number of
    // 0 reads as "Standard" and 12 as "Y12"; size 40 becomes 400 W; the eight-digit version is cut
    // to its last four.
    auto& e = host.engine();
    e.setIdentity("YSPEC", "0");
    e.setIdentity("SVYSPEC", "12");
    e.setIdentity("MTSIZE", "40");
    e.setIdentity("VER", "00000003");
    e.setIdentity("PGTYPE", "00000111");
    goOnline();
    QString text;
    EXPECT_EQ(pelta2->GetOptionYSpec(text), Result::Success);
    EXPECT_EQ(text, "Standard");
    EXPECT_EQ(pelta2->GetServoYSpec(text), Result::Success);
    EXPECT_EQ(text, "Y12");
    EXPECT_EQ(pelta2->GetMotorSize(text), Result::Success);
    EXPECT_EQ(text, "400");
    EXPECT_EQ(pelta2->GetOptionVersion(text), Result::Success);
    EXPECT_EQ(text, "0003");
    std::int32_t counts = 0;
    EXPECT_EQ(pelta2->GetEncoderResolution(counts), Result::Success);
    EXPECT_EQ(counts, 32768);
    EXPECT_EQ(pelta2->GetEncoderResolutionBits(text), Result::Success);
    EXPECT_EQ(text, "17-Bit");
    EXPECT_EQ(pelta2->GetEncoderType(text), Result::Success);
    EXPECT_EQ(text, "Absolute");

    // A failed read empties the texts handed straight to the link and leaves converted values alone.
    const struct {
        const char* word;
        // A member pointer lets one loop run every getter with a text output; the one with a
        // number output is checked after the loop.
        ResultCode (clsPL2Pelta2::*read)(QString&);
        const char* after;
    } failures[] = {
        {"TYPE", &clsPL2Pelta2::GetOptionType, ""},
        {"VER", &clsPL2Pelta2::GetOptionVersion, ""},
        {"YSPEC", &clsPL2Pelta2::GetOptionYSpec, "kept"},
        {"SVTYPE", &clsPL2Pelta2::GetServoType, ""},
        {"SVVER", &clsPL2Pelta2::GetServoVersion, ""},
        {"SVYSPEC", &clsPL2Pelta2::GetServoYSpec, "kept"},
        {"MTTYPE", &clsPL2Pelta2::GetMotorType, ""},
        {"MTSIZE", &clsPL2Pelta2::GetMotorSize, "kept"},
        {"PGTYPE", &clsPL2Pelta2::GetEncoderInfo, ""},
        {"PGVER", &clsPL2Pelta2::GetEncoderVersion, ""},
        {"PGTYPE", &clsPL2Pelta2::GetEncoderType, "kept"},
        {"PGTYPE", &clsPL2Pelta2::GetEncoderResolutionBits, "kept"},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.word);
        // The count of 1 uses the fault up in this read, so the next row starts with a device that
        // answers normally.
        e.injectFault(f.word, Fault{Fault::DeviceError, "E41A", 0}, 1);
        text = "kept";
        EXPECT_EQ((pelta2->*f.read)(text), 0xE41A);
        EXPECT_EQ(text, f.after);
    }
    e.injectFault("PGTYPE", Fault{Fault::DeviceError, "E41A", 0}, 1);
    // 7 is no possible result of the read, so finding it afterwards proves that the output was not
    // written.
    counts = 7;
    EXPECT_EQ(pelta2->GetEncoderResolution(counts), 0xE41A);
    EXPECT_EQ(counts, 7);
}

TEST_F(Pelta2Device, OptionVersionNewFromThreeOnAndNeverAsksWhileOffline) {
    // The version is compared as a hex number, so "0000000A" is 10 and counts as new.
    const struct {
        const char* version;
        bool isNew;
    } cases[] = {{"00000002", false}, {"00000003", true}, {"0000000A", true}};
    goOnline();
    for (const auto& c : cases) {
        host.engine().setIdentity("VER", c.version);
        EXPECT_EQ(pelta2->IsOptionVersionNew(), c.isNew) << c.version;
    }
    // A version that cannot be read counts as not new.
    host.engine().injectFault("VER", Fault{Fault::DeviceError, "E41A", 0}, 1);
    EXPECT_FALSE(pelta2->IsOptionVersionNew());

    // PostOffline() marks the program offline, and the empty log below shows that this mark alone
    // keeps the query from being sent.
    state.PostOffline();
    host.engine().clearLog();
    EXPECT_FALSE(pelta2->IsOptionVersionNew());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(Pelta2Device, ResetOfAllParametersRestartsAndReconnectsFromTheLowestRate) {
    host.engine().setBaud(38400);
    state.setBaudRate(38400);
    goOnline();
    // A value that differs from the factory setting, so that its absence after the reset proves
    // the parameters were cleared.
    host.engine().setParameter("100", "1234");
    QSignalSpy status(pelta2, &clsPL2Pelta2::ResetStatus);

    // This one call clears the parameters, restarts the module and searches for it again, since
    // the link's old rate of 38400 no longer holds after the reset.
    EXPECT_EQ(pelta2->ResetDefaults(ParameterInit).result, Result::Success);

    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[0], (QVariantList{"All Parameters", "Start"}));
    EXPECT_EQ(status[1], (QVariantList{"All Parameters", "Complete"}));
    const QStringList lines = sent();
    // Stops the test before the two lines are read by index, should fewer have been sent.
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "0PRMINIT");
    EXPECT_EQ(lines[1], "0RES");
    EXPECT_EQ(host.engine().restarts(), 1);
    // The factory rate after the reset is 19200: found again and kept on the main window.
    EXPECT_EQ(state.BaudRate(), 19200);
    EXPECT_EQ(pelta2->SerialComm()->timeOut(), 5000);
    QString value;
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::Success);
    EXPECT_NE(value, "1234");
}

TEST_F(Pelta2Device, AFailedParameterResetSendsNoRestartAndReportsFailed) {
    goOnline();
    host.engine().injectFault("PRMINIT", Fault{Fault::DeviceError, "E41A", 0});
    QSignalSpy status(pelta2, &clsPL2Pelta2::ResetStatus);
    // The refusal arrives as the device's own code, which is a positive number.
    EXPECT_GT(pelta2->ResetDefaults(ParameterInit).result, 0);
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[1], (QVariantList{"All Parameters", "Failed"}));
    // A restart after a refused reset would interrupt the module for nothing, so the second
    // command must stay away.
    EXPECT_FALSE(sent().contains("0RES"));
    EXPECT_EQ(host.engine().restarts(), 0);
}

// What a reset leaves known about the module: only a refusal (a device error code) or a command
// that never left says that nothing was cleared; an answer gone astray says nothing either way.
TEST_F(Pelta2Device, AResetTellsWhetherTheModuleMayHaveLostItsData) {
    using Outcome = clsPL2Pelta2::ResetOutcome;
    // The outcome is separate from the result: when the parameters are taken but the restart is
    // refused, the result is an error and the outcome is still Cleared, because PRMINIT had
    // already done its work.
    const struct {
        const char* name;
        std::int32_t item;
        const char* command; ///< the command the fault strikes; null for none
        Fault fault;
        Outcome outcome;
    } cases[] = {
        {"taken", JogTableInit, nullptr, {}, Outcome::Cleared},
        {"refused", JogTableInit, "JSPDINIT", Fault{Fault::DeviceError, "E41A", 0}, Outcome::Untouched},
        {"no reply", ZoneTableInit, "ZONEINIT", Fault{Fault::NoReply, {}, 0}, Outcome::Unknown},
        {"echo without a reply", ZoneTableInit, "ZONEINIT", Fault{Fault::NoAnswer, {}, 0}, Outcome::Unknown},
        {"wrong echo", IndexTableInit, "PGMINIT", Fault{Fault::WrongEcho, {}, 0}, Outcome::Unknown},
        {"parameters refused", ParameterInit, "PRMINIT", Fault{Fault::DeviceError, "E41A", 0},
         Outcome::Untouched},
        {"parameters taken, restart refused", ParameterInit, "RES", Fault{Fault::DeviceError, "E41A", 0},
         Outcome::Cleared},
        {"not a reset", ServoOn, nullptr, {}, Outcome::Untouched},
    };
    goOnline();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without a command run on a healthy device.
        if (c.command)
            host.engine().injectFault(QLatin1String(c.command), c.fault, 1);
        // A short time-out only for a command whose answer goes astray.
        pelta2->SetTimeOut(c.outcome == Outcome::Unknown ? 150 : 5000);
        const clsPL2Pelta2::ResetAnswer answer = pelta2->ResetDefaults(c.item);
        // Success is expected exactly in the rows without a fault, and that includes the item that
        // is no reset and does nothing.
        EXPECT_EQ(answer.result == Result::Success, c.command == nullptr);
        EXPECT_EQ(answer.outcome, c.outcome);
        host.engine().clearFaults();
        // Connects again where the link was lost or where parameters were reset, since such a
        // reset can leave the module at another rate.
        if (!state.Pelta2CommExists() || c.item == ParameterInit)
            goOnline();
    }
    // With the port closed the command never leaves.
    pelta2->GoOffline();
    const clsPL2Pelta2::ResetAnswer closed = pelta2->ResetDefaults(IndexTableInit);
    EXPECT_EQ(closed.result, Result::PortNotOpened);
    EXPECT_EQ(closed.outcome, Outcome::Untouched);
    // Nor does it when the line hung up after the last answer: its write fails.
    goOnline();
    // The port is still open on this side and the state still says online, so it is the write
    // itself that finds the line dead.
    host.unplug();
    const clsPL2Pelta2::ResetAnswer hungUp = pelta2->ResetDefaults(JogTableInit);
    EXPECT_NE(hungUp.result, Result::Success);
    EXPECT_EQ(hungUp.outcome, Outcome::Untouched);
}

/// A module at the first rate Online tries, for tests that go online again and again.
class Pelta2DeviceAt9600 : public DeviceFixture<> {
protected:
    Pelta2DeviceAt9600() : DeviceFixture(9600) {}
};

// Every number in a reply is read from the whole value text: a value cut by a NUL character, with
// blanks or a sign the module never sends, empty or too large is a malformed reply. Only a monitor
// value the module answers with nothing reads as 0.
TEST_F(Pelta2DeviceAt9600, MalformedNumbersInRepliesAreRefusedByEveryReader) {
    auto& e = host.engine();
    goOnline();
    QStringList decimals = MalformedNumbers::decimal();
    // One more than the largest 32-bit signed number, added to the shared list to cover overflow.
    decimals << QStringLiteral("2147483648");
    for (const QString& text : decimals) {
        // A NUL is written out as \0, so that a text with one in it can be told from the others in
        // a failure message.
        SCOPED_TRACE(text.toUtf8().replace('\0', "\\0").toStdString());
        e.setMonitorValue(QStringLiteral("NFB"), text);
        std::int32_t value = 7;
        // An empty reply is a valid 0 for a monitor value, while for the rigidity below it is an
        // error.
        EXPECT_EQ(pelta2->GetPeltaValue(SpeedFeedback, value),
                  text.isEmpty() ? Result::Success : Result::ValueNotFound);
        // This reader sets its output to 0 even when it fails, so the 7 is gone; GetRigidity()
        // below leaves its output alone.
        EXPECT_EQ(value, 0);
        e.setMonitorValue(QStringLiteral("STIFF"), text);
        std::int16_t level = 7;
        EXPECT_EQ(pelta2->GetRigidity(level), Result::ValueNotFound);
        EXPECT_EQ(level, 7);
        const struct {
            const char* word;
            const char* wellFormed;
            ResultCode (clsPL2Pelta2::*read)(QString&);
        } identity[] = {{"MTSIZE", "20", &clsPL2Pelta2::GetMotorSize},
                        {"YSPEC", "0", &clsPL2Pelta2::GetOptionYSpec}};
        for (const auto& item : identity) {
            e.setIdentity(QLatin1String(item.word), text);
            QString shown = QStringLiteral("kept");
            // The identity readers throw on bad numbers where the two value readers above return a
            // code.
            EXPECT_THROW((pelta2->*item.read)(shown), RuntimeError) << item.word;
            EXPECT_EQ(shown, QStringLiteral("kept"));
            // The unexpected error took the program offline.
            e.setIdentity(QLatin1String(item.word), QLatin1String(item.wellFormed));
            goOnline();
        }
        EXPECT_EQ(clsPL2Pelta2::GetServoTypeModelString(text), QStringLiteral("UNKNOWN"));
    }
    for (const QString& text : MalformedNumbers::hexadecimal()) {
        SCOPED_TRACE(text.toUtf8().replace('\0', "\\0").toStdString());
        // These helpers are static and take the text directly, so no reply has to be arranged and
        // the link is not affected.
        EXPECT_THROW(clsPL2Pelta2::EncoderResolutionOf(text), RuntimeError);
        EXPECT_THROW(clsPL2Pelta2::EncoderTypeOf(text), RuntimeError);
    }

    // The version is the last four characters of its text.
    for (const QString& version : {QString::fromUtf16(u"00\0"
                                                      "3",
                                                      4),
                                   QStringLiteral("+003"), QStringLiteral(" 003"), QStringLiteral("0x03")}) {
        // The first text is two zeros, a NUL and a 3. Its literal is split so that \0 and 3 do not
        // join into one octal escape, and its length is given because the NUL would otherwise end
        // it. Read carelessly, each of these texts could pass for version 3 and count as new.
        e.setIdentity(QStringLiteral("VER"), version);
        EXPECT_FALSE(pelta2->IsOptionVersionNew()) << version.toUtf8().replace('\0', "\\0").constData();
    }

    // The forms the module writes are read.
    e.setMonitorValue(QStringLiteral("NFB"), QStringLiteral("-0250"));
    // Leading zeros after the sign are allowed: "-0250" reads as -250.
    std::int32_t value = 0;
    EXPECT_EQ(pelta2->GetPeltaValue(SpeedFeedback, value), Result::Success);
    EXPECT_EQ(value, -250);
    // Leading zeros are accepted in a size as well: "075" is 75, times ten gives "750".
    e.setIdentity(QStringLiteral("MTSIZE"), QStringLiteral("075"));
    QString text;
    EXPECT_EQ(pelta2->GetMotorSize(text), Result::Success);
    EXPECT_EQ(text, QStringLiteral("750"));
    // Lower-case hex digits count too: "a" is 10, above the limit of 3.
    e.setIdentity(QStringLiteral("VER"), QStringLiteral("0000000a"));
    EXPECT_TRUE(pelta2->IsOptionVersionNew());
    EXPECT_EQ(clsPL2Pelta2::EncoderResolutionOf(QStringLiteral("00000011")), 32768);
    EXPECT_EQ(clsPL2Pelta2::GetServoTypeModelString(QStringLiteral("02")), QStringLiteral("RKTM-ccvE"));
}

TEST_F(Pelta2Device, TableAndAlarmResetsSendTheirCommandOthersNothing) {
    goOnline();
    // Each of these items sends one line, the axis followed by its command word, and announces its
    // start and its end under the item's name.
    const struct {
        std::int32_t item;
        const char* name;
        const char* line;
    } resets[] = {
        {AlarmReset, "Current Alarm", "0ARES"},
        {JogTableInit, "Jog Table", "0JSPDINIT"},
        {IndexTableInit, "Index Table", "0PGMINIT"},
        {ZoneTableInit, "Zone Table", "0ZONEINIT"},
    };
    for (const auto& r : resets) {
        host.engine().clearLog();
        // A new spy in each round, so that entries 0 and 1 belong to this reset alone.
        QSignalSpy status(pelta2, &clsPL2Pelta2::ResetStatus);
        EXPECT_EQ(pelta2->ResetDefaults(r.item).result, Result::Success);
        EXPECT_EQ(sent(), QStringList{r.line});
        ASSERT_EQ(status.size(), 2);
        EXPECT_EQ(status[0], (QVariantList{r.name, "Start"}));
        EXPECT_EQ(status[1], (QVariantList{r.name, "Complete"}));
    }
    host.engine().clearLog();
    QSignalSpy status(pelta2, &clsPL2Pelta2::ResetStatus);
    // Numbers without a reset of their own succeed, but send nothing and raise no status signal. A
    // Success from ResetDefaults() therefore does not prove that a command went out.
    for (std::int32_t item : {1, 2, 7, 14, -1})
        EXPECT_EQ(pelta2->ResetDefaults(item).result, Result::Success) << item;
    // An item that is no store command is passed over in the same way, even though the number is a
    // valid reset.
    EXPECT_EQ(pelta2->SaveTablesToMemory(ParameterInit), Result::Success);
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(status.size(), 0);

    EXPECT_EQ(pelta2->SaveTablesToMemory(IndexTableStore), Result::Success);
    EXPECT_EQ(sent(), QStringList{"0PGMSTORE"});
}

TEST_F(Pelta2Device, CommandsAndValueReadsSendTheirWords) {
    goOnline();
    const struct {
        const char* line;
        // A std::function and not a plain function pointer, because the lambdas capture the
        // fixture to reach the device object.
        std::function<ResultCode()> call;
    } commands[] = {
        {"0ALMTRCCLR", [&] { return pelta2->ClearAlarmHistory(); }},
        {"0SVOFF", [&] { return pelta2->DisableServo(); }},
        {"0SVON", [&] { return pelta2->EnableServo(); }},
        {"0ABSPGRES", [&] { return pelta2->ResetAbsoluteEncoder(); }},
        {"0RES", [&] { return pelta2->ResetHardware(); }},
    };
    for (const auto& c : commands) {
        host.engine().clearLog();
        EXPECT_EQ(c.call(), Result::Success) << c.line;
        // Compares the whole log, so an extra query before or after the command would fail the
        // test too.
        EXPECT_EQ(sent(), QStringList{c.line});
    }

    host.engine().setMonitorValue("STIFF", "7");
    host.engine().setMonitorValue("INERTIA", "250");
    host.engine().setAlarmHistory(2, "A.10");
    std::int16_t rigidity = 0;
    std::int32_t inertia = 0;
    QString history;
    EXPECT_EQ(pelta2->GetRigidity(rigidity), Result::Success);
    EXPECT_EQ(rigidity, 7);
    EXPECT_EQ(pelta2->GetInertiaRatio(inertia), Result::Success);
    EXPECT_EQ(inertia, 250);
    // The first argument picks the entry of the history, the same number under which it was set on
    // the fake.
    EXPECT_EQ(pelta2->GetAlarmHistory(2, history), Result::Success);
    EXPECT_EQ(history, "A.10");

    // Values are set only by a successful read.
    host.engine().injectFault("STIFF", Fault{Fault::DeviceError, "E41A", 0}, 1);
    host.engine().injectFault("INERTIA", Fault{Fault::DeviceError, "E41A", 0}, 1);
    // The outputs still hold 7 and 250 from the good reads, so the checks below show that a failed
    // read leaves the last value standing.
    EXPECT_NE(pelta2->GetRigidity(rigidity), Result::Success);
    EXPECT_NE(pelta2->GetInertiaRatio(inertia), Result::Success);
    EXPECT_EQ(rigidity, 7);
    EXPECT_EQ(inertia, 250);
}

TEST_F(Pelta2Device, JoggingUsesTheShortTimeOutAndTheDirectionCommand) {
    // An axis other than the default 0, so the prefix of the jog commands is seen to follow the
    // setting.
    host.engine().setAxis(1);
    state.setAxis("1");
    goOnline();
    // 0 sends JOGP and 1 sends JOGN, with the second argument appended as it is; stopping sends
    // SKIP.
    EXPECT_EQ(pelta2->StartJog(0, 500), Result::Success);
    EXPECT_EQ(pelta2->StartJog(1, 500), Result::Success);
    EXPECT_EQ(pelta2->StopJog(), Result::Success);
    EXPECT_EQ(sent(), (QStringList{"1JOGP500", "1JOGN500", "1SKIP"}));
    EXPECT_EQ(pelta2->SerialComm()->timeOut(), 5000);

    // A silent device holds a jog command only for the short time-out, then the normal one is back.
    host.engine().injectFault("JOG*", Fault{Fault::NoReply, {}, 0});
    EXPECT_EQ(pelta2->StartJog(0, 100), Result::NoResponse);
    EXPECT_EQ(pelta2->SerialComm()->timeOut(), 5000);
}

TEST_F(Pelta2Device, RawExchangeGivesTheReplyLineUnjudged) {
    goOnline();
    QString reply;
    // The caller gives the complete line with its axis, and the reply comes back whole, with the
    // command still in front of the value.
    EXPECT_EQ(pelta2->SendToSerial("0TYPE", reply), Result::Success);
    EXPECT_EQ(reply, "0TYPE=00000600");
    // A refused command is a Success here too: the code tells only that a reply line came, and
    // judging it is left to the caller.
    EXPECT_EQ(pelta2->SendToSerial("0NOSUCH", reply), Result::Success);
    EXPECT_EQ(reply, QString("0") + FakeQx410Engine::UnknownCommand);

    host.engine().setEcho(false);
    // The fake and the link have to be switched together; otherwise one side would send an echo
    // the other does not expect, or wait for one that never comes.
    pelta2->SetEcho(false);
    EXPECT_EQ(pelta2->SendToSerial("0TYPE", reply), Result::Success);
    EXPECT_EQ(reply, "0TYPE=00000600");
    EXPECT_TRUE(pelta2->GetAxis("0"));
    host.setOtherAddressesAnswer(true); // another kind of module answers at address 3
    // An answer is not enough for GetAxis(): the reply must also name the right kind of module.
    EXPECT_FALSE(pelta2->GetAxis("3"));
}

TEST_F(Pelta2Device, AlarmAndErrorAreNamedThroughTheAlarmTable) {
    QTemporaryDir dir;
    const QString path = dir.filePath("tempVexInfo.mdb");
    // The first list gives each text its number; the second ties that number to a displayed code
    // and a numeric code. "A.10" leads to text 1 and error 0xE40A to text 2.
    AlarmFixture::write(path, {{"Overcurrent", 1}, {"Unknown command", 2}},
                        {{1, "A.10", 16}, {2, "A.E4", 0xE40A}});
    auto alarm = std::make_unique<clsPL2Alarm>();
    alarm->DatabasePath(path);
    ASSERT_TRUE(alarm->ReadFromDB());
    // Ownership passes to the state, so the local pointer is empty from here on.
    state.setAlarm(std::move(alarm));
    goOnline();

    // Each text found is put in front with its own carriage return, the alarm before the error. A
    // display that is no alarm and an error of 0000 add nothing, so with both the result is empty.
    const struct {
        const char* display;
        const char* error;
        const char* text;
    } cases[] = {
        {"A.10", "E40A", "\rOvercurrent\rUnknown command"},
        {"A.10", "0000", "\rOvercurrent"},
        {"INPOS", "E40A", "\rUnknown command"},
        {"INPOS", "0000", ""},
    };
    for (const auto& c : cases) {
        host.engine().setAlarm(c.display);
        host.engine().setCommandError(c.error);
        EXPECT_EQ(pelta2->GetAlarmAndError(), QString(c.text)) << c.display << " " << c.error;
    }
    host.engine().setAlarm("INPOS");
    QString display;
    EXPECT_EQ(pelta2->GetAlarm(display), Result::Success);
    // The raw display word is translated: "INPOS" is handed to the caller as "RUN".
    EXPECT_EQ(display, "RUN");
}

TEST_F(Pelta2Device, OfflineExchangesReturnMinusOneWithoutWriting) {
    goOnline();
    EXPECT_TRUE(pelta2->GoOffline());
    EXPECT_FALSE(state.Pelta2CommExists());
    QString value = "kept";
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::PortNotOpened);
    // Searches all lines received since the fake started, so the command must not have arrived at
    // any time.
    EXPECT_TRUE(host.receivedLines().filter("PRM100").isEmpty());
}

TEST_F(Pelta2Device, UnpluggingRaisesCommunicationDownOnceThenMinusOne) {
    goOnline();
    ASSERT_TRUE(state.IsOnline());
    QSignalSpy down(pelta2, &clsPL2Pelta2::CommunicationDown);
    // No event loop runs between the unplugging and the next call, so it is GetParameter() that
    // meets the dead line first.
    host.unplug();

    QString value;
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::PortNotOpened);
    EXPECT_EQ(down.size(), 1);
    // The main window's handler took the program offline before the caller saw the failure.
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.Pelta2CommExists());

    // The port is closed by now, so further calls fail before they reach the line and there is no
    // new loss to report.
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::PortNotOpened);
    EXPECT_EQ(pelta2->EnableServo(), Result::PortNotOpened);
    EXPECT_EQ(down.size(), 1);
}

TEST_F(Pelta2Device, AnUnplugInTheMiddleOfAnExchangeIsReportedOnce) {
    goOnline();
    QSignalSpy down(pelta2, &clsPL2Pelta2::CommunicationDown);
    // The pattern strikes any parameter command, and the line goes dead after the command has been
    // sent, not before.
    host.engine().injectFault("PRM*", Fault{Fault::Unplug, {}, 0});
    QString value = "kept";
    // The read notices the hang-up while it waits for the reply: that exchange has no reply, the
    // port is closed at once and the same call reports the loss before its caller sees -2.
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::NoResponse);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(down.size(), 1);
    EXPECT_FALSE(state.Comm()->portOpen());
    EXPECT_FALSE(state.IsOnline());
    // The first call gave NoResponse since its command had gone out; the later ones find the port
    // closed and give PortNotOpened.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(pelta2->GetParameter("100", value), Result::PortNotOpened);
    EXPECT_EQ(down.size(), 1);
}

// Every public operation that talks to the device, each as a caller would use it.
struct DeviceCall {
    // Becomes the first part of the test name, so it must be made of letters and digits and differ
    // from the others.
    const char* name;
    // Results are dropped on purpose: the operations return different things, and what they share
    // is the report of the lost line.
    std::function<void(clsPL2Pelta2&)> call;
};

// The arguments are ordinary valid ones, so that no call returns early and fails to reach the
// line. Outputs are locals of each lambda, and no state passes from one entry to another. A new
// operation that talks to the device needs an entry here to be covered by the hang-up tests.
const DeviceCall kDeviceCalls[] = {
    {"ClearAlarmHistory", [](clsPL2Pelta2& d) { d.ClearAlarmHistory(); }},
    {"DisableServo", [](clsPL2Pelta2& d) { d.DisableServo(); }},
    {"EnableServo", [](clsPL2Pelta2& d) { d.EnableServo(); }},
    {"ResetAbsoluteEncoder", [](clsPL2Pelta2& d) { d.ResetAbsoluteEncoder(); }},
    {"ResetHardware", [](clsPL2Pelta2& d) { d.ResetHardware(); }},
    {"SaveTablesToMemory", [](clsPL2Pelta2& d) { d.SaveTablesToMemory(IndexTableStore); }},
    {"ResetDefaultsOfATable", [](clsPL2Pelta2& d) { d.ResetDefaults(IndexTableInit); }},
    {"ResetDefaultsOfAllParameters", [](clsPL2Pelta2& d) { d.ResetDefaults(ParameterInit); }},
    {"GetParameter",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetParameter("100", v);
     }},
    {"SetParameter", [](clsPL2Pelta2& d) { d.SetParameter("100", "40"); }},
    {"GetPeltaValue",
     [](clsPL2Pelta2& d) {
         std::int32_t v = 0;
         d.GetPeltaValue(0, v);
     }},
    {"GetInertiaRatio",
     [](clsPL2Pelta2& d) {
         std::int32_t v = 0;
         d.GetInertiaRatio(v);
     }},
    {"SetInertiaRatio", [](clsPL2Pelta2& d) { d.SetInertiaRatio(); }},
    {"GetRigidity",
     [](clsPL2Pelta2& d) {
         std::int16_t v = 0;
         d.GetRigidity(v);
     }},
    {"SetRigidity", [](clsPL2Pelta2& d) { d.SetRigidity(5); }},
    {"SetHomeOffset", [](clsPL2Pelta2& d) { d.SetHomeOffset(100); }},
    {"readIndexTable",
     [](clsPL2Pelta2& d) {
         IndexTableRow row;
         d.readIndexTable(3, row);
     }},
    {"writeIndexTable",
     [](clsPL2Pelta2& d) {
         IndexTableRow row;
         // Gives each column of the row a value, so that the write has something to send.
         row.fill("1");
         d.writeIndexTable(3, row);
     }},
    {"readJogTable",
     [](clsPL2Pelta2& d) {
         QString v;
         d.readJogTable(3, v);
     }},
    {"writeJogTable", [](clsPL2Pelta2& d) { d.writeJogTable(3, "500"); }},
    {"readZoneTable",
     [](clsPL2Pelta2& d) {
         ZoneTableRow row;
         d.readZoneTable(3, row);
     }},
    {"writeZoneTable",
     [](clsPL2Pelta2& d) {
         ZoneTableRow row{QString(), "-100", "100"};
         d.writeZoneTable(3, row);
     }},
    {"GoOnline", [](clsPL2Pelta2& d) { d.GoOnline(true); }},
    {"GoOnlineManually", [](clsPL2Pelta2& d) { d.GoOnlineManually(); }},
    {"SendToSerial",
     [](clsPL2Pelta2& d) {
         // Takes the full line with the axis, as the raw exchange adds nothing to it.
         QString v;
         d.SendToSerial("0PRM100", v);
     }},
    {"StartJog", [](clsPL2Pelta2& d) { d.StartJog(0, 500); }},
    {"StopJog", [](clsPL2Pelta2& d) { d.StopJog(); }},
    {"GetOptionType",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetOptionType(v);
     }},
    {"GetOptionVersion",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetOptionVersion(v);
     }},
    {"GetOptionYSpec",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetOptionYSpec(v);
     }},
    {"GetServoType",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetServoType(v);
     }},
    {"GetServoVersion",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetServoVersion(v);
     }},
    {"GetServoYSpec",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetServoYSpec(v);
     }},
    {"GetMotorType",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetMotorType(v);
     }},
    {"GetMotorSize",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetMotorSize(v);
     }},
    {"GetEncoderInfo",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetEncoderInfo(v);
     }},
    {"GetEncoderVersion",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetEncoderVersion(v);
     }},
    {"GetEncoderResolution",
     [](clsPL2Pelta2& d) {
         std::int32_t v = 0;
         d.GetEncoderResolution(v);
     }},
    {"GetEncoderResolutionBits",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetEncoderResolutionBits(v);
     }},
    {"GetEncoderType",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetEncoderType(v);
     }},
    {"GetMotorModel",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetMotorModel(v);
     }},
    {"GetMotorSizeWhileOffline",
     [](clsPL2Pelta2& d) {
         // Has a stored value to fall back on and still must report the loss.
         QString v;
         d.GetMotorSizeWhileOffline(v);
     }},
    {"IsQX410AndRKTM", [](clsPL2Pelta2& d) { d.IsQX410AndRKTM(); }},
    {"IsOptionVersionNew", [](clsPL2Pelta2& d) { d.IsOptionVersionNew(); }},
    {"IsOptionVersionNewOnLink", [](clsPL2Pelta2& d) { d.IsOptionVersionNewOnLink(); }},
    {"GetAxis", [](clsPL2Pelta2& d) { d.GetAxis("0"); }},
    {"GetAlarm",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetAlarm(v);
     }},
    {"GetAlarmHistory",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetAlarmHistory(0, v);
     }},
    {"GetError",
     [](clsPL2Pelta2& d) {
         QString v;
         d.GetError(v);
     }},
    {"GetAlarmAndError", [](clsPL2Pelta2& d) { d.GetAlarmAndError(); }},
};

/// When the line hangs up: before the call, or in the middle of its first exchange (the echo
/// comes, then the line goes dead).
enum class HangUp { BeforeTheCall, DuringTheExchange };

// The parameter pairs one operation with one moment of the hang-up. Each pair is a test of its own
// with a fresh fake and link, because the hang-up leaves both unusable.
class Pelta2HangUp : public DeviceFixture<>,
                     public ::testing::WithParamInterface<std::tuple<DeviceCall, HangUp>> {};

// Whichever operation meets a hung-up line reports it, once and before its caller sees the
// failure, so the program is offline and a later Online reconnects; table transfers, raw
// exchanges and connection attempts included.
TEST_P(Pelta2HangUp, IsReportedOnceByTheCallThatMeetsIt) {
    const auto& [call, when] = GetParam();
    goOnline();
    ASSERT_TRUE(state.IsOnline());
    // Set up after going online, so the count below belongs to the tested call alone.
    QSignalSpy down(pelta2, &clsPL2Pelta2::CommunicationDown);
    if (when == HangUp::BeforeTheCall)
        host.unplug();
    else
        host.engine().setUnplugAfter(0);

    call.call(*pelta2);
    // Exactly one, even for operations that make several exchanges or try several rates: after the
    // first report the port is closed.
    EXPECT_EQ(down.size(), 1);
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.Pelta2CommExists());
    // The port has to be closed as well as marked offline, or the next attempt to go online would
    // meet the dead one.
    EXPECT_FALSE(state.Comm()->portOpen());

    // Afterwards every exchange fails at once without another report.
    QString value = "kept";
    EXPECT_EQ(pelta2->GetParameter("100", value), Result::PortNotOpened);
    // A call that fails on the closed port leaves its output as it was.
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(down.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryDeviceCall, Pelta2HangUp,
                         ::testing::Combine(::testing::ValuesIn(kDeviceCalls),
                                            ::testing::Values(HangUp::BeforeTheCall,
                                                              HangUp::DuringTheExchange)),
                         [](const ::testing::TestParamInfo<std::tuple<DeviceCall, HangUp>>& info) {
                             // Gives names such as "GetAxis_HungUpBefore", from which the failing
                             // pair can be read directly.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == HangUp::BeforeTheCall ? "_HungUpBefore"
                                                                                      : "_HungUpDuring");
                         });

// A hang-up between exchanges is reported from the event loop, without waiting for a call.
TEST_F(Pelta2Device, AHangUpBetweenExchangesTakesTheProgramOfflineAtOnce) {
    goOnline();
    QSignalSpy down(pelta2, &clsPL2Pelta2::CommunicationDown);
    host.unplug();
    // Runs the event loop for at most two seconds and returns as soon as the signal has come. No
    // device call is made, so the loss can only be noticed by the loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return down.size() == 1; }, 2000));
    EXPECT_FALSE(state.IsOnline());
    EXPECT_FALSE(state.Comm()->portOpen());

    // The line comes back: going online again reconnects.
    host.stop();
    ASSERT_TRUE(host.startAsPort(1));
    EXPECT_EQ(pelta2->GoOnline(true), Result::Success);
    QString value;
    EXPECT_EQ(pelta2->GetParameter("800", value), Result::Success);
    // Still the one report from the hang-up, so reconnecting has not raised another.
    EXPECT_EQ(down.size(), 1);
}

TEST_F(Pelta2Device, MotorSizeAtStartUpFallsBackToTheStoredCapacityAndClosesTheLink) {
    // The stored capacity differs from the device's, so the result shows which of the two was
    // used.
    state.setLastMotorSize("30");
    host.engine().setIdentity("MTSIZE", "40");
    QString size;
    EXPECT_TRUE(pelta2->GetMotorSizeWhileOffline(size));
    EXPECT_EQ(size, "400");
    // A successful read also replaces the stored capacity, which is then the fallback for the next
    // start.
    EXPECT_EQ(state.LastMotorSize(), "400");
    // The link is opened for this one question only and has to be closed again, leaving the
    // program offline.
    EXPECT_FALSE(state.Pelta2CommExists());
    EXPECT_FALSE(state.Comm()->portOpen());

    host.engine().injectFault("MTSIZE", Fault{Fault::DeviceError, "E41A", 0});
    // Changed from the 400 stored above, so that "50" can only come from the fallback. The call
    // still returns true, because a capacity was found.
    state.setLastMotorSize("50");
    EXPECT_TRUE(pelta2->GetMotorSizeWhileOffline(size));
    EXPECT_EQ(size, "50");

    host.stop(); // no device at all
    // The freed pty number may go at once to another test's fake device: point COM1 nowhere.
    SerialPort::setPortPathResolver([](int) { return QStringLiteral("/nonexistent/quindalore-port"); });
    // With the port not opening at all the stored capacity serves just the same, so start-up
    // without a device still gets a size.
    EXPECT_TRUE(pelta2->GetMotorSizeWhileOffline(size));
    EXPECT_EQ(size, "50");
    EXPECT_FALSE(state.Comm()->portOpen());
}

} // namespace
