#include "device/ClassSerialComm.h"
#include "platform/SerialPort.h"
#include "support/DeviceFixture.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using Fault = FakeQx410Engine::Fault;

namespace {
class SerialCommDevice : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(host.startAsPort(1)); }

    /// The reply time-out of every exchange meant to be answered: the program's own, never
    /// reached when things work, however busy the machine.
    static constexpr int kAnswered = 5000;
    /// The reply time-out of an exchange meant to time out.
    static constexpr int kTimesOut = 150;

    /// Opens the port at the module's own settings, as the settings window's manual connect does.
    void connectAt(int axis, int baud, bool echo, int timeout = kAnswered) {
        comm.setupClass(&port, axis, baud, echo, 1, timeout);
        ASSERT_TRUE(comm.manualConnect());
    }

    /// Runs `exchange`, meant to time out, on the short time-out, and puts the normal one back for
    /// the exchanges after it (a read would leave the short one in place).
    ResultCode timingOut(const std::function<ResultCode()>& exchange) {
        comm.setTimeOut(kTimesOut);
        const ResultCode result = exchange();
        comm.setTimeOut(kAnswered);
        return result;
    }

    QStringList sent() const { return host.receivedLines(); }

    FakeDeviceLine host;
    SerialPort port;
    ClassSerialComm comm;
};

TEST_F(SerialCommDevice, AutoConnectFindsEchoingDeviceAt38400) {
    host.engine().setBaud(38400);
    host.engine().setAxis(1);
    comm.setupClass(&port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 300);
    bool echo = false;
    std::int32_t baud = 9600;
    EXPECT_EQ(comm.autoConnect(echo, baud, 1, 1), 0);
    EXPECT_TRUE(echo);
    EXPECT_EQ(baud, 38400);
    EXPECT_TRUE(port.portOpen());
    EXPECT_EQ(host.lineBaud(), 38400);
    EXPECT_EQ(host.engine().parameter("802"), "1");
    // Two reads at each rate; the module hears only those made at its own rate.
    EXPECT_EQ(sent(),
              (QStringList{"1PRM800", "1PRM800", "1PRM800", "1PRM800", "1PRM800", "1PRM800", "1PRM802=1"}));
    EXPECT_EQ(host.engine().receivedLines(), (QStringList{"1PRM800", "1PRM800", "1PRM802=1"}));
    // The write of 802 put the port's time-out back to 5000 ms.
    EXPECT_EQ(port.timeout(), 5000);
}

TEST_F(SerialCommDevice, AutoConnectWithoutDeviceGivesNotEstablishedAndClosesThePort) {
    host.engine().setSilenceAfter(0);
    comm.setupClass(&port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 150);
    bool echo = false;
    std::int32_t baud = 1200;
    EXPECT_EQ(comm.autoConnect(echo, baud), Result::NotEstablished);
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(sent().size(), 6);
    EXPECT_FALSE(echo);
    EXPECT_EQ(baud, 1200);
}

// A device without echo answers the probe with its reply where the echo is awaited; whether the
// reply gives the value only or repeats the command first, it is not the command's echo.
TEST_F(SerialCommDevice, AutoConnectDetectsDeviceWithoutEcho) {
    host.engine().setEcho(false);
    host.engine().setParameter("10B", "0042");
    for (const auto shape :
         {FakeQx410Engine::ReplyShape::ValueOnly, FakeQx410Engine::ReplyShape::RepeatsCommand}) {
        SCOPED_TRACE(shape == FakeQx410Engine::ReplyShape::ValueOnly ? "value only" : "repeats the command");
        host.engine().setReplyShape(shape);
        comm.setupClass(&port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 150);
        bool echo = true;
        std::int32_t baud = 0;
        ASSERT_EQ(comm.autoConnect(echo, baud, 0, 1), 0);
        EXPECT_FALSE(echo);
        EXPECT_EQ(baud, 19200);
        QString value;
        EXPECT_EQ(comm.readParameter("10B", value), 0);
        EXPECT_EQ(value, "0042");
        comm.disconnect();
    }
}

TEST_F(SerialCommDevice, DeviceAnswersOnlyAtItsOwnBaudRate) {
    connectAt(0, 9600, true);
    QString value = "kept";
    EXPECT_EQ(timingOut([&] { return comm.readParameter("800", value); }), Result::NoResponse);
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(host.lineBaud(), 9600);
    EXPECT_TRUE(host.engine().receivedLines().isEmpty());
    comm.setBaudRate(19200); // on the open port: only the rate changes
    EXPECT_EQ(host.lineBaud(), 19200);
    EXPECT_EQ(comm.readParameter("800", value), 0);
    EXPECT_EQ(value, "0001"); // RS422 with echo
}

TEST_F(SerialCommDevice, BuildsCommandLines) {
    host.engine().setAxis(1);
    connectAt(1, 19200, true);
    IndexTableRow row;
    for (int i = 1; i <= 8; ++i)
        row[static_cast<size_t>(i)] = QString::number(i * 10);
    row[1] = "  100 ";
    EXPECT_EQ(comm.writeIndexTable(5, row), 0);
    EXPECT_EQ(comm.writeZoneTable(3, ZoneTableRow{QString(), " -5", "7 "}), 0);
    EXPECT_EQ(comm.writeJogTable(2, " 30"), 0);
    EXPECT_EQ(comm.peltaJog(1000, 0), 0);
    EXPECT_EQ(comm.peltaJog(1000, 1), 0);
    EXPECT_EQ(comm.peltaSimpleCommand(ReturnToZero), 0);
    EXPECT_EQ(comm.writeHomeOffset(-500), 0);
    EXPECT_EQ(comm.SetRigidity(5), 0);
    EXPECT_EQ(comm.SetInertiaRatio(), 0);
    EXPECT_EQ(sent(),
              (QStringList{"1POST5=100", "1SPDT5=20", "1RDSTT5=30", "1RSPDT5=40", "1POUTT5=50", "1EVENTT5=60",
                           "1LOOPT5=70", "1NEXTT5=80", "1ZONENT3= -5", "1ZONEPT3=7 ", "1JSPDT2= 30",
                           "1JOGP1000", "1JOGN1000", "1ZRN", "1ZSET-500", "1STIFF5", "1TUNESTORE"}));
    EXPECT_EQ(host.engine().indexField(5, 1), "100");
    EXPECT_EQ(host.engine().zoneLimit(3, 1), " -5");
    EXPECT_EQ(host.engine().homeOffset(), "-500");
}

TEST_F(SerialCommDevice, AddressesAxisTenInHexadecimal) {
    host.engine().setAxis(10);
    connectAt(10, 19200, true);
    EXPECT_EQ(comm.writeParameter("802", "1"), 0);
    EXPECT_EQ(sent(), QStringList{"APRM802=1"});
}

// Numbers at their extremes and addresses beyond one digit are spelled as the module reads them.
TEST_F(SerialCommDevice, SpellsNumbersAndAddressesWhole) {
    connectAt(0, 19200, true, 50);
    comm.writeHomeOffset(std::numeric_limits<std::int32_t>::min());
    comm.writeHomeOffset(std::numeric_limits<std::int32_t>::max());
    comm.writeHomeOffset(0);
    QString text;
    comm.readAlarmHistory(-7, text);
    comm.writeJogTable(std::numeric_limits<std::int16_t>::min(), "1");
    comm.setAxisNo(16);
    comm.writeParameter("802", "1");
    comm.setAxisNo(-1);
    comm.readParameter("802", text);
    EXPECT_EQ(sent(), (QStringList{"0ZSET-2147483648", "0ZSET2147483647", "0ZSET0", "0ALM-7",
                                   "0JSPDT-32768=1", "10PRM802=1", "-1PRM802"}));
}

TEST_F(SerialCommDevice, RefusesControlCharactersWithoutSending) {
    connectAt(0, 19200, true);
    IndexTableRow row;
    row[8] = "1\r0PRM000=0";
    EXPECT_EQ(comm.writeParameter("800", "1\r0SVON"), Result::InvalidSelector);
    EXPECT_EQ(comm.writeParameter("80\n0", "1"), Result::InvalidSelector);
    EXPECT_EQ(comm.writeIndexTable(0, row), Result::InvalidSelector);
    EXPECT_EQ(comm.writeZoneTable(0, ZoneTableRow{QString(), "1", "2\r0SVON"}), Result::InvalidSelector);
    EXPECT_EQ(comm.writeJogTable(0, "5\n"), Result::InvalidSelector);
    QString value;
    EXPECT_EQ(comm.readParameter("800\r", value), Result::InvalidSelector);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SerialCommDevice, ReadsTableRowsUntilTheFirstFailure) {
    connectAt(0, 19200, true);
    for (int i = 1; i <= 8; ++i)
        host.engine().setIndexField(5, i, QString::number(i));
    host.engine().injectFault("RDSTT5", Fault{Fault::DeviceError, "E40A", 0});
    IndexTableRow row;
    row.fill("old");
    EXPECT_EQ(comm.readIndexTable(5, row), 0xE40A);
    EXPECT_EQ(row[1], "1");
    EXPECT_EQ(row[2], "2");
    for (size_t i = 3; i <= 8; ++i)
        EXPECT_EQ(row[i], "old");
    EXPECT_EQ(sent().size(), 3);

    host.engine().setZoneLimit(4, 1, "-100");
    host.engine().setZoneLimit(4, 2, "0E12"); // a value that looks like an error code
    ZoneTableRow zone;
    EXPECT_EQ(comm.readZoneTable(4, zone), 0);
    EXPECT_EQ(zone[1], "-100");
    EXPECT_EQ(zone[2], "0E12");
}

// Values that grow, shrink or give way to an error from one row to the next are read whole and
// exactly, on a line paced like the wire.
TEST_F(SerialCommDevice, TableValuesOfChangingLengthAreReadWhole) {
    host.setWirePacing(true);
    connectAt(0, 19200, true);
    const QString speeds[] = {"1234567.000", "5", "12.5", "", "99999999.000", "7"};
    for (int row = 0; row < 6; ++row)
        host.engine().setJogSpeed(row, speeds[row]);
    host.engine().injectFault("JSPDT3", Fault{Fault::DeviceError, "E40A", 0});
    for (int row = 0; row < 6; ++row) {
        QString value = QStringLiteral("old");
        const ResultCode result = comm.readJogTable(row, value);
        if (row == 3) {
            EXPECT_EQ(result, 0xE40A);
            EXPECT_EQ(value, "old");
        } else {
            EXPECT_EQ(result, 0) << "row " << row;
            EXPECT_EQ(value, speeds[row]) << "row " << row;
        }
    }
}

// A value the device has come to hold since it was last read or written, shorter or longer
// (changed at its keypad, or kept in another form than was written), is read whole and exactly,
// and so is the next.
TEST_F(SerialCommDevice, ValuesThatChangedSinceTheyWereLastSeenAreReadWhole) {
    host.setWirePacing(true);
    connectAt(0, 19200, true);
    struct Case {
        const char* written; ///< by the program, or nothing: the device was read before
        const char* held;    ///< what the device holds when it is read
    };
    const Case cases[] = {
        {"123456789", "5"}, {"5", "123456789"}, {nullptr, "7"},     {nullptr, "1234567"},
        {"0100", "100"},    {"-2", "-2"},       {"99999999", "12"}, {nullptr, "8"},
    };
    for (const Case& c : cases) {
        if (c.written) {
            ASSERT_EQ(comm.writeParameter("801", c.written), 0) << c.written;
        }
        host.engine().setParameter("801", c.held);
        QString value;
        EXPECT_EQ(comm.readParameter("801", value), 0) << c.held;
        EXPECT_EQ(value, c.held);
        host.engine().setJogSpeed(3, c.held);
        EXPECT_EQ(comm.readJogTable(3, value), 0) << c.held;
        EXPECT_EQ(value, c.held);
    }
}

// An answer that comes later, longer or shorter than the ones before it, or a line that goes dead
// while an answer is awaited, is read as it comes.
TEST_F(SerialCommDevice, AnswersOfAnyTimingOnAPacedLineAreReadAsTheyCome) {
    host.engine().setBaud(38400);
    host.setWirePacing(true);
    connectAt(0, 38400, true);
    const auto settle = [&] {
        for (int i = 0; i < 6; ++i)
            ASSERT_EQ(comm.writeParameter("800", "0000"), 0);
    };
    settle();
    host.engine().injectFault("PRM801=2", Fault{Fault::Busy, {}, 40}, 1);
    EXPECT_EQ(comm.writeParameter("801", "2"), 0) << "a reply later than timed";
    settle();
    host.engine().injectFault("PRM801=2", Fault{Fault::DeviceError, "E40A", 0}, 1);
    EXPECT_EQ(comm.writeParameter("801", "2"), 0xE40A) << "a reply longer than timed";
    host.engine().injectFault("PRM801=2", Fault{Fault::RawReply, "0", 0}, 1);
    EXPECT_EQ(comm.writeParameter("801", "2"), Result::Unsuccessful) << "a reply shorter than timed";
    QString value;
    EXPECT_EQ(comm.readParameter("801", value), 0);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(sent().size(), 16);

    settle();
    QSignalSpy lost(&port, &SerialPort::linkLost);
    host.engine().setUnplugAfter(0); // the echo goes out, then the line goes dead
    EXPECT_EQ(comm.writeParameter("801", "3"), Result::NoResponse);
    EXPECT_EQ(port.linkState(), SerialPort::LinkState::Lost);
    EXPECT_EQ(port.errorString(), "the device hung up");
    EXPECT_EQ(lost.count(), 1);
}

/// The median time, in ms, from the end of the module's answer to one command to the arrival of
/// the program's next command, over the lines from `first` on: how long the program kept the line
/// idle. The median, so that one late wake-up on a loaded machine does not decide.
double medianIdleMs(const QList<FakeQx410Host::Timing>& timings, qsizetype first) {
    std::vector<double> gaps;
    for (qsizetype i = first; i + 1 < timings.size(); ++i) {
        if (timings[i].answeredAt > 0)
            gaps.push_back(double(timings[i + 1].receivedAt - timings[i].answeredAt) / 1000.0);
    }
    if (gaps.empty())
        return std::numeric_limits<double>::infinity();
    std::sort(gaps.begin(), gaps.end());
    return gaps[gaps.size() / 2];
}

// A module that answers once late while the program connects (a module still busy starting) and
// at once from then on: each later answer is taken when it comes, not when one as late as that
// first one would have been due, so the next command follows it at once.
TEST_F(SerialCommDevice, OneLateAnswerWhileConnectingDoesNotDelayTheAnswersAfterIt) {
    host.engine().injectFault("PRM800", Fault{Fault::Busy, {}, 300}, 1);
    // At the first rate tried, so that no probe waits out a time-out.
    host.engine().setBaud(9600);
    comm.setupClass(&port, 0, 9600, true, 1, kAnswered);
    bool echo = true;
    std::int32_t baud = 19200;
    ASSERT_EQ(comm.autoConnect(echo, baud), 0);
    const QList<FakeQx410Host::Timing> connecting = host.timings();
    const auto late = std::find_if(connecting.begin(), connecting.end(), [](const FakeQx410Host::Timing& t) {
        return t.line == QLatin1String("0PRM800") && t.answeredAt > 0;
    });
    ASSERT_NE(late, connecting.end());
    EXPECT_GE(late->answeredAt - late->receivedAt, 300000);
    const qsizetype first = connecting.size();
    for (int row = 0; row < 8; ++row) {
        host.engine().setJogSpeed(row, QString::number(100 * (row + 1)));
        QString value;
        ASSERT_EQ(comm.readJogTable(row, value), 0);
        EXPECT_EQ(value, QString::number(100 * (row + 1)));
        ASSERT_EQ(comm.writeParameter("801", QString::number(row)), 0);
    }
    // The late answer took 300 ms; a program that waited for the next ones as if they might come
    // as late would leave the line idle for a good part of that before each next command.
    EXPECT_LT(medianIdleMs(host.timings(), first), 50.0);
}

// A relay (a USB adapter) hands on what it received a few characters at a time, every 16 ms:
// each reply is put together from its pieces, read whole, and the next command follows the last
// piece at once.
TEST_F(SerialCommDevice, RepliesDeliveredInBurstsAreReadWholeAsTheLastPieceComes) {
    connectAt(0, 19200, true);
    host.setReplyBursts(3, 16);
    const qsizetype first = host.timings().size();
    const QString speeds[] = {"1234567.000", "5", "12.5", "99999999.000"};
    for (int row = 0; row < 4; ++row) {
        host.engine().setJogSpeed(row, speeds[row]);
        QString value;
        EXPECT_EQ(comm.readJogTable(row, value), 0) << "row " << row;
        EXPECT_EQ(value, speeds[row]);
    }
    EXPECT_EQ(comm.writeParameter("801", "2"), 0);
    QString value;
    EXPECT_EQ(comm.readParameter("801", value), 0);
    EXPECT_EQ(value, "2");
    host.engine().setIndexField(5, 1, "A+123.000");
    IndexTableRow step;
    EXPECT_EQ(comm.readIndexTable(5, step), 0);
    EXPECT_EQ(step[1], "A+123.000");
    host.engine().injectFault("JSPDT1", Fault{Fault::DeviceError, "E40A", 0}, 1);
    EXPECT_EQ(comm.readJogTable(1, value), 0xE40A);
    EXPECT_LT(medianIdleMs(host.timings(), first), 50.0);
}

TEST_F(SerialCommDevice, ConvertsMonitorValues) {
    connectAt(0, 19200, true);
    host.engine().setMonitorValue("IN1", "10001");
    host.engine().setMonitorValue("NFB", "-250");
    host.engine().setMonitorValue("PFB", "12x");
    std::int32_t value = 99;
    EXPECT_EQ(comm.peltaGetValue(Inputs1, value), 0);
    EXPECT_EQ(value, 17);
    EXPECT_EQ(comm.peltaGetValue(SpeedFeedback, value), 0);
    EXPECT_EQ(value, -250);
    EXPECT_EQ(comm.peltaGetValue(PositionFeedback, value), Result::ValueNotFound);
    EXPECT_EQ(value, 0);
    value = 99;
    host.engine().injectFault("TREF", Fault{Fault::DeviceError, "E41A", 0});
    EXPECT_EQ(comm.peltaGetValue(TorqueReference, value), 0xE41A);
    EXPECT_EQ(value, 0);
}

TEST_F(SerialCommDevice, ReadsInformationItems) {
    host.engine().setAxis(1);
    connectAt(1, 19200, true);
    host.engine().setAlarm("A.10");
    QString text = "old";
    EXPECT_EQ(comm.peltaReadInfo(InfoAlarm, text), 0);
    EXPECT_EQ(text, "A.10");
    EXPECT_EQ(comm.peltaReadInfo(InfoOptionType, text), 0);
    EXPECT_EQ(text, "00000600");
    host.engine().injectFault("TYPE", Fault{Fault::RawReply, "1TYPE 00000600", 0});
    EXPECT_EQ(comm.peltaReadInfo(InfoOptionType, text), Result::ValueNotFound);
    EXPECT_EQ(text, "");
    EXPECT_EQ(sent().last(), "1TYPE");
    EXPECT_EQ(comm.readAlarmHistory(3, text), 0);
    EXPECT_EQ(text, "A.--");
}

// Every way an exchange can fail leaves the busy flag clear (the next exchange runs) and, for
// writes, the port's time-out at 5000 ms.
TEST_F(SerialCommDevice, FailedWritesClearBusyAndRestoreTimeOut) {
    struct Case {
        const char* name;
        Fault fault;
        ResultCode result;
    };
    const Case cases[] = {
        {"no reply", Fault{Fault::NoReply, {}, 0}, Result::NoResponse},
        {"echo but no reply", Fault{Fault::NoAnswer, {}, 0}, Result::NoResponse},
        {"wrong echo", Fault{Fault::WrongEcho, {}, 0}, Result::ResponseMismatch},
        {"device error", Fault{Fault::DeviceError, "E40A", 0}, 0xE40A},
        {"error form", Fault{Fault::RawReply, "0C00F ERR", 0}, 0xC00F},
        {"not OK", Fault{Fault::RawReply, "0NG", 0}, Result::Unsuccessful},
        {"code not hexadecimal", Fault{Fault::RawReply, "0XYZW ERR", 0}, Result::Unsuccessful},
    };
    connectAt(0, 19200, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().clearFaults();
        host.engine().injectFault("PRM801=2", c.fault, 1);
        comm.setTimeOut(kTimesOut);
        EXPECT_EQ(comm.writeParameter("801", "2"), c.result);
        EXPECT_EQ(port.timeout(), 5000);
        // The next write discards what the failed exchange left waiting; then reads line up again.
        EXPECT_EQ(comm.writeParameter("800", "0000"), 0);
        QString value;
        EXPECT_EQ(comm.readParameter("800", value), 0);
    }
}

// Whatever the module answers, a read or write gives the same result and text with echo on and
// off, and the next exchange lines up again; save that without echo, where no echo marks the
// answer, a line that is not this command's reply (another command's key, or not the form of a
// write's confirmation) is read past until the time-out.
TEST_F(SerialCommDevice, RepliesOfEveryShapeAreJudgedAlikeWithAndWithoutEcho) {
    constexpr ResultCode kSame = std::numeric_limits<ResultCode>::min();
    struct ReadCase {
        const char16_t* reply;
        ResultCode result;
        const char16_t* value; // nullptr: the caller's text is left alone
        ResultCode withoutEcho = kSame;
    };
    const ReadCase reads[] = {
        {u"1PRM10B=0042", 0, u"0042"},
        {u"2PRM10B=0042", 0, u"0042"},               // another axis
        {u"1PRM10C=7", 0, u"7", Result::NoResponse}, // another key
        {u"1=0042", 0, u"0042"},                     // a module that gives the value only
        {u"1E40A", 0xE40A, nullptr},
        {u"1C00F ERR", 0xC00F, nullptr},
        {u"1PRM10B=12 ERR", Result::Unsuccessful, nullptr},
        {u"1A.10", Result::ValueNotFound, nullptr, Result::NoResponse},
        {u"1PRM1", Result::ValueNotFound, nullptr, Result::NoResponse},
        {u"1PRM10B=", 0, u""},
        {u"1PRM10B==42 ", 0, u"=42 "},
        {u"", Result::NoResponse, nullptr},
        {u"1PRM10B=\u00E942\u00FF", 0, u"\u00E942\u00FF"},
        {u"1PRM10B=0042", 0, u"0042"},
    };
    struct WriteCase {
        const char16_t* reply;
        ResultCode result;
        ResultCode withoutEcho = kSame;
    };
    const WriteCase writes[] = {
        {u"1OK", 0},
        {u"2OK", 0},
        {u"1 OK ", 0},
        {u"1\u00A0OK", 0},
        {u"1OKAY", Result::Unsuccessful, Result::NoResponse},
        {u"1O", Result::Unsuccessful, Result::NoResponse},
        {u"1OK\u00E9", Result::Unsuccessful, Result::NoResponse},
        {u"1E41A", 0xE41A},
        {u"1C00F ERR", 0xC00F},
        {u"", Result::NoResponse},
        {u"1OK", 0},
    };
    host.engine().setAxis(1);
    for (const bool echo : {true, false}) {
        SCOPED_TRACE(echo ? "echo" : "no echo");
        host.engine().setEcho(echo);
        connectAt(1, 19200, echo);
        const auto expected = [&](ResultCode result, ResultCode withoutEcho) {
            return echo || withoutEcho == kSame ? result : withoutEcho;
        };
        // Only an exchange that is to find no reply of its own runs on the short time-out.
        const auto exchange = [&](ResultCode result, const std::function<ResultCode()>& run) {
            return result == Result::NoResponse ? timingOut(run) : run();
        };
        for (const ReadCase& c : reads) {
            const QString reply = QString::fromUtf16(c.reply);
            SCOPED_TRACE(reply.toStdString());
            host.engine().injectFault("PRM10B", Fault{Fault::RawReply, reply, 0}, 1);
            QString value = QStringLiteral("old");
            const ResultCode result = expected(c.result, c.withoutEcho);
            EXPECT_EQ(exchange(result, [&] { return comm.readParameter("10B", value); }), result);
            EXPECT_EQ(value,
                      c.value && result == c.result ? QString::fromUtf16(c.value) : QStringLiteral("old"));
            EXPECT_EQ(comm.readParameter("800", value), 0);
            EXPECT_EQ(value, echo ? "0001" : "0000");
        }
        for (const WriteCase& c : writes) {
            const QString reply = QString::fromUtf16(c.reply);
            SCOPED_TRACE(reply.toStdString());
            host.engine().injectFault("PRM10B=5", Fault{Fault::RawReply, reply, 0}, 1);
            const ResultCode result = expected(c.result, c.withoutEcho);
            EXPECT_EQ(exchange(result, [&] { return comm.writeParameter("10B", "5"); }), result);
            EXPECT_EQ(comm.writeParameter("10C", "6"), 0);
        }
        comm.disconnect();
    }
}

TEST_F(SerialCommDevice, WriteDiscardsLinesLeftByAFailedExchange) {
    connectAt(0, 19200, true);
    host.engine().injectFault("PRM800", Fault{Fault::WrongEcho, {}, 0}, 1);
    QString value;
    // Its reply is read past.
    EXPECT_EQ(timingOut([&] { return comm.readParameter("800", value); }), Result::ResponseMismatch);
    EXPECT_EQ(comm.writeParameter("802", "1"), 0);
}

TEST_F(SerialCommDevice, LateReplyOfABusyDeviceIsDiscardedByTheNextWrite) {
    connectAt(0, 19200, true, 100);
    host.engine().injectFault("SVON", Fault{Fault::Busy, {}, 400}, 1);
    EXPECT_EQ(comm.peltaSimpleCommand(ServoOn), Result::NoResponse);
    QSignalSpy arrived(&port, &SerialPort::readyRead);
    ASSERT_TRUE(arrived.wait(3000)); // the late "0OK" is now waiting
    EXPECT_GT(port.inBufferCount(), 0);
    EXPECT_EQ(comm.peltaSimpleCommand(ServoOff), 0);
    EXPECT_FALSE(host.engine().servoOn());
}

// Whatever an exchange left on the line (an answer that came after its command's time-out) is
// dropped before the next command of any kind goes: the next read, write or raw exchange gets its
// own echo and reply.
TEST_F(SerialCommDevice, LinesLeftByAFailedExchangeCostThatExchangeOnly) {
    struct Left {
        const char* name;
        const char* key; ///< the command the module answers wrongly
        Fault fault;
        std::function<ResultCode()> exchange;
        ResultCode result;
        /// Whether a line is left waiting: the reply behind a wrong echo is read past while the
        /// echo is awaited.
        bool leavesLine = true;
    };
    const Left lefts[] = {
        {"late read", "PRM801", Fault{Fault::Busy, {}, 350},
         [&] {
             QString value;
             return comm.readParameter("801", value);
         },
         Result::NoResponse},
        {"late write", "SVON", Fault{Fault::Busy, {}, 350}, [&] { return comm.peltaSimpleCommand(ServoOn); },
         Result::NoResponse},
        {"late raw", "PRM801", Fault{Fault::Busy, {}, 350},
         [&] {
             SerialResponse response;
             return comm.writeToSerial("0PRM801", response);
         },
         Result::NoResponse},
        {"wrong echo", "PRM801", Fault{Fault::WrongEcho, {}, 0},
         [&] {
             QString value;
             return comm.readParameter("801", value);
         },
         Result::ResponseMismatch, false},
    };
    struct Next {
        const char* name;
        std::function<void()> check;
    };
    const Next nexts[] = {
        {"read",
         [&] {
             QString value;
             EXPECT_EQ(comm.readParameter("800", value), 0);
             EXPECT_EQ(value, "0001");
             EXPECT_EQ(comm.readJogTable(3, value), 0);
             EXPECT_EQ(value, FakeQx410Engine::factoryJogSpeed());
         }},
        {"write", [&] { EXPECT_EQ(comm.writeParameter("10B", "7"), 0); }},
        {"raw",
         [&] {
             SerialResponse response;
             EXPECT_EQ(comm.writeToSerial("0PRM800", response), 0);
             EXPECT_EQ(response[0], "0PRM800");
             EXPECT_EQ(response[1], "0PRM800=0001");
         }},
    };
    connectAt(0, 19200, true);
    for (const Left& left : lefts) {
        for (const Next& next : nexts) {
            SCOPED_TRACE(std::string(left.name) + ", then " + next.name);
            host.engine().injectFault(left.key, left.fault, 1);
            EXPECT_EQ(timingOut(left.exchange), left.result);
            // The late line has come before the next command goes, as when the user acts next.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                const QList<FakeQx410Host::Timing> timings = host.timings();
                return !timings.isEmpty() && timings.last().answeredAt > 0;
            }));
            if (left.leavesLine) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return port.inBufferCount() > 0; }));
            }
            next.check();
            EXPECT_EQ(port.inBufferCount(), 0);
        }
    }
}

// An answer that comes after its command's time-out, when the next command has already gone out,
// comes before that command's echo (or, without echo, its reply): it is skipped as a line of
// another command and the next exchange gets its own answer. Among them the answers that hold the
// next command's word (that of SVVER holds VER) and, with echo, the late reply of the very command
// sent next (the next pass of a monitor value), which is never its echo. Without echo nothing
// tells an answer alike from the command's own (the same command's, or a confirmation where one is
// awaited): it is taken, the value the module held a moment before, and the command's own answer
// that follows costs no later exchange.
TEST_F(SerialCommDevice, AnAnswerArrivingAfterTheNextCommandWentOutCostsItsOwnCommandOnly) {
    const Fault late{Fault::Late, {}, 0}; // held until the module takes the next command
    bool echo = true;
    struct Left {
        const char* name;
        const char* key;
        const char* answer; ///< the key of its answer, "OK" for a confirmation
        std::function<ResultCode()> exchange;
    };
    const Left lefts[] = {
        {"read", "PRM801", "PRM801",
         [&] {
             QString value;
             return comm.readParameter("801", value);
         }},
        {"write", "SVON", "OK", [&] { return comm.peltaSimpleCommand(ServoOn); }},
        {"raw", "PRM801", "PRM801",
         [&] {
             SerialResponse response;
             return comm.writeToSerial("0PRM801", response);
         }},
        {"raw write", "PRM10B=7", "OK",
         [&] {
             SerialResponse response;
             return comm.writeToSerial("0PRM10B=7", response);
         }},
        {"current alarm", "ALM", "ALM",
         [&] {
             QString value;
             return comm.peltaReadInfo(InfoAlarm, value);
         }},
        {"command error", "ERR", "ERR",
         [&] {
             SerialResponse response;
             return comm.writeToSerial("0ERR", response);
         }},
        {"servo version", "SVVER", "SVVER",
         [&] {
             QString value;
             return comm.peltaReadInfo(InfoServoVersion, value);
         }},
        {"position", "POS", "POS",
         [&] {
             std::int32_t value = 0;
             return comm.peltaGetValue(Position, value);
         }},
    };
    struct Next {
        const char* name;
        const char* answer;
        std::function<void(const Left&)> check;
    };
    const Next nexts[] = {
        {"read", "PRM800",
         [&](const Left&) {
             QString value;
             EXPECT_EQ(comm.readParameter("800", value), 0);
             EXPECT_EQ(value, echo ? "0001" : "0000");
         }},
        {"write", "OK", [&](const Left&) { EXPECT_EQ(comm.writeParameter("10B", "7"), 0); }},
        {"simple command", "OK", [&](const Left&) { EXPECT_EQ(comm.peltaSimpleCommand(ServoOff), 0); }},
        {"option version", "VER",
         [&](const Left&) {
             QString value;
             EXPECT_EQ(comm.peltaReadInfo(InfoOptionVersion, value), 0);
             EXPECT_EQ(value, "00000003");
         }},
        {"current alarm", "ALM",
         [&](const Left&) {
             QString value;
             EXPECT_EQ(comm.peltaReadInfo(InfoAlarm, value), 0);
             EXPECT_EQ(value, "INPOS");
         }},
        {"position", "POS",
         [&](const Left& left) {
             std::int32_t value = 0;
             EXPECT_EQ(comm.peltaGetValue(Position, value), 0);
             EXPECT_EQ(value, !echo && QLatin1String(left.key) == QLatin1String("POS") ? 123 : 456);
         }},
        {"raw", "PRM800",
         [&](const Left&) {
             SerialResponse response{"a", "b"};
             EXPECT_EQ(comm.writeToSerial("0PRM800", response), 0);
             if (echo) {
                 EXPECT_EQ(response[0], "0PRM800");
                 EXPECT_EQ(response[1], "0PRM800=0001");
             } else {
                 EXPECT_EQ(response[0], "0PRM800=0000");
                 EXPECT_EQ(response[1], "b");
             }
         }},
        {"raw simple command", "OK",
         [&](const Left&) {
             SerialResponse response{"a", "b"};
             EXPECT_EQ(comm.writeToSerial("0SVOFF", response), 0);
             EXPECT_EQ(response[echo ? 1 : 0], "0OK");
         }},
    };
    for (const bool withEcho : {true, false}) {
        echo = withEcho;
        host.engine().setEcho(echo);
        connectAt(0, 19200, echo);
        for (const Left& left : lefts) {
            for (const Next& next : nexts) {
                SCOPED_TRACE(std::string(echo ? "echo: " : "no echo: ") + "late " + left.name + ", then " +
                             next.name);
                host.engine().setMonitorValue("POS", "123");
                host.engine().injectFault(left.key, late, 1);
                EXPECT_EQ(timingOut(left.exchange), Result::NoResponse);
                host.engine().setMonitorValue("POS", "456");
                next.check(left);
                if (echo || qstrcmp(left.answer, next.answer) != 0) {
                    EXPECT_EQ(port.inBufferCount(), 0);
                } else {
                    QString value;
                    EXPECT_EQ(comm.readParameter("800", value), 0);
                    EXPECT_EQ(value, "0000");
                    EXPECT_EQ(port.inBufferCount(), 0);
                }
            }
        }
        comm.disconnect();
    }
}

// A read answered late, then a write of the same value to the same parameter: the late reply comes
// first and is the same text as the write's echo; the echo that follows it is the write's, and the
// write's own reply decides. When the owed reply never comes, the one line is the echo.
TEST_F(SerialCommDevice, AWriteAfterALateReadOfTheSameValueTakesItsOwnEcho) {
    struct Case {
        const char* name;
        Fault fault;
        const char* key; ///< the read answered late
        std::function<ResultCode()> read;
        std::function<ResultCode()> write;
        std::function<void()> check;
    };
    const Fault late{Fault::Late, {}, 0};
    const Fault neverAnswered{Fault::NoAnswer, {}, 0};
    SerialResponse response{"a", "b"};
    const auto readParameter = [&] {
        QString value;
        return comm.readParameter("801", value);
    };
    const auto writeParameter = [&] { return comm.writeParameter("801", "0002"); };
    const auto parameterWritten = [&] { EXPECT_EQ(host.engine().parameter("801"), "0002"); };
    const Case cases[] = {
        {"late", late, "PRM801", readParameter, writeParameter, parameterWritten},
        {"never answered", neverAnswered, "PRM801", readParameter, writeParameter, parameterWritten},
        {"late, in the terminal", late, "PRM801", [&] { return comm.writeToSerial("0PRM801", response); },
         [&] {
             const ResultCode result = comm.writeToSerial("0PRM801=0002", response);
             EXPECT_EQ(response[0], "0PRM801=0002");
             EXPECT_EQ(response[1], "0OK");
             return result;
         },
         parameterWritten},
        // The late value runs on past the written one into a decimal point: still taken for an echo
        // at first, then told from it by the echo that follows.
        {"late, a longer value", late, "JSPDT3",
         [&] {
             QString value;
             return comm.readJogTable(3, value);
         },
         [&] { return comm.writeJogTable(3, "12"); }, [&] { EXPECT_EQ(host.engine().jogSpeed(3), "12"); }},
    };
    connectAt(0, 19200, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().setParameter("801", "0002");
        host.engine().setJogSpeed(3, "12.5");
        host.engine().injectFault(c.key, c.fault, 1);
        EXPECT_EQ(timingOut(c.read), Result::NoResponse);
        host.engine().setParameter("801", "0001");
        host.engine().setJogSpeed(3, "1");
        EXPECT_EQ(c.write(), 0);
        c.check();
        QString value;
        EXPECT_EQ(comm.readParameter("800", value), 0);
        EXPECT_EQ(value, "0001");
        EXPECT_EQ(port.inBufferCount(), 0);
    }
}

// The echo forms of a module that are judged by the command's key: without the address character,
// with another in its place, or followed by blanks. The module is found with echo, and every
// exchange gets its answer: reads, writes, simple commands, the alarm read (whose value follows a
// blank) and the raw exchange of the terminal and the error query.
TEST_F(SerialCommDevice, EchoesWithoutTheAddressWithAnotherOrFollowedByBlanksAreEchoes) {
    using Form = FakeQx410Engine::EchoForm;
    const struct {
        const char* name;
        Form form;
        char other;
    } forms[] = {
        {"without the address", Form::WithoutAddress, '*'},
        {"another address character", Form::OtherAddress, '1'},
        {"a mark for the address", Form::OtherAddress, '*'},
        {"followed by blanks", Form::TrailingBlanks, '*'},
    };
    host.engine().setAlarm("A.10");
    host.engine().setCommandError("E40A");
    // At the first rate tried, so that no probe waits out a time-out and every exchange is
    // answered within the program's own.
    host.engine().setBaud(9600);
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        host.engine().setEchoForm(f.form, QLatin1Char(f.other));
        comm.setupClass(&port, std::nullopt, std::nullopt, std::nullopt, std::nullopt, kAnswered);
        bool echo = false;
        std::int32_t baud = 0;
        ASSERT_EQ(comm.autoConnect(echo, baud, 0, 1), 0);
        EXPECT_TRUE(echo);
        EXPECT_EQ(host.engine().parameter("802"), "1");
        QString value;
        EXPECT_EQ(comm.readParameter("801", value), 0);
        EXPECT_EQ(value, "0000"); // 9600 baud
        EXPECT_EQ(comm.writeParameter("10B", "7"), 0);
        EXPECT_EQ(comm.peltaSimpleCommand(ServoOn), 0);
        EXPECT_EQ(comm.peltaReadInfo(InfoAlarm, value), 0);
        EXPECT_EQ(value, "A.10");
        EXPECT_EQ(comm.readAlarmHistory(3, value), 0);
        EXPECT_EQ(value, "A.--");
        SerialResponse response;
        EXPECT_EQ(comm.writeToSerial("0ERR", response), 0);
        EXPECT_EQ(response[1], "0ERR E40A");
        EXPECT_EQ(comm.writeToSerial("0PRM10B", response), 0);
        EXPECT_EQ(response[1], "0PRM10B=7");
        EXPECT_EQ(comm.writeToSerial("0SVOFF", response), 0);
        EXPECT_EQ(response[1], "0OK");
        EXPECT_EQ(port.inBufferCount(), 0);
        comm.disconnect();
        host.engine().setParameter("802", "0");
    }
}

// A module that echoes where the link was told it does not: its echo is never taken for its reply.
TEST_F(SerialCommDevice, WithoutEchoTheCommandsOwnEchoIsNeverItsReply) {
    connectAt(0, 19200, false);
    QString value;
    EXPECT_EQ(comm.readParameter("800", value), 0);
    EXPECT_EQ(value, "0001");
    EXPECT_EQ(comm.writeParameter("10B", "7"), 0);
    SerialResponse response{"a", "b"};
    EXPECT_EQ(comm.writeToSerial("0POS", response), 0);
    EXPECT_EQ(response[0], "0POS=0");
    EXPECT_EQ(response[1], "b");
    EXPECT_EQ(port.inBufferCount(), 0);
}

TEST_F(SerialCommDevice, PortInUseDoesNotOpen) {
    connectAt(0, 19200, true);
    SerialPort otherPort;
    ClassSerialComm other;
    other.setupClass(&otherPort);
    EXPECT_FALSE(other.manualConnect());
    bool echo = true;
    std::int32_t baud = 0;
    EXPECT_EQ(other.autoConnect(echo, baud), Result::PortNotOpened);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SerialCommDevice, LongCommandsWaitLongerAndRestoreFiveSeconds) {
    // A normal time-out of its own, told from the 5000 ms the writes put back.
    constexpr int kNormal = 7000;
    connectAt(0, 19200, true, kNormal);
    int seen = 0;
    QMetaObject::Connection sample =
        QObject::connect(&port, &SerialPort::readyRead, [&] { seen = port.timeout(); });
    EXPECT_EQ(comm.peltaSimpleCommand(HardwareReset), 0);
    EXPECT_EQ(seen, 10000);
    EXPECT_EQ(port.timeout(), 5000);
    EXPECT_EQ(comm.peltaSimpleCommand(ParameterInit), 0);
    EXPECT_EQ(seen, 15000);
    SerialResponse response;
    comm.setTimeOut(kNormal);
    EXPECT_EQ(comm.writeToSerial("0RES2", response), 0); // with an argument: the normal time-out
    EXPECT_EQ(seen, kNormal);
    EXPECT_EQ(port.timeout(), 5000);
    QObject::disconnect(sample);
    comm.setTimeOut(kNormal);
    QString value;
    EXPECT_EQ(comm.readParameter("800", value), 0);
    EXPECT_EQ(port.timeout(), kNormal); // the read exchange leaves the time-out alone
}

TEST_F(SerialCommDevice, ExchangeStartedDuringAnotherIsRefused) {
    connectAt(0, 19200, true);
    ResultCode nestedRead = 0, nestedWrite = 0, nestedRaw = 0;
    int timeoutInside = 0;
    bool once = true;
    QObject::connect(&port, &SerialPort::readyRead, [&] {
        if (!once)
            return;
        once = false;
        QString value;
        SerialResponse response;
        nestedRead = comm.readParameter("801", value);
        nestedWrite = comm.peltaSimpleCommand(HardwareReset);
        nestedRaw = comm.writeToSerial("0TYPE", response);
        timeoutInside = port.timeout();
    });
    QString value;
    EXPECT_EQ(comm.readParameter("800", value), 0);
    EXPECT_EQ(nestedRead, Result::Busy);
    EXPECT_EQ(nestedWrite, Result::Busy);
    EXPECT_EQ(nestedRaw, Result::Busy);
    EXPECT_EQ(timeoutInside, kAnswered); // the refused RES did not touch the running exchange's time-out
    EXPECT_EQ(sent(), QStringList{"0PRM800"});
    EXPECT_EQ(comm.writeParameter("802", "1"), 0);
}

TEST_F(SerialCommDevice, RawExchangeReturnsLinesUnjudged) {
    host.engine().setAxis(1);
    connectAt(1, 19200, true);
    SerialResponse response{"a", "b"};
    EXPECT_EQ(comm.writeToSerial("1TYPE", response), 0);
    EXPECT_EQ(response[0], "1TYPE");
    EXPECT_EQ(response[1], "1TYPE=00000600");
    EXPECT_EQ(response[1].mid(10, 4), "0600");
    EXPECT_EQ(comm.writeToSerial("1BOGUS", response), 0);
    EXPECT_EQ(response[1], "1E40A");

    host.engine().setEcho(false);
    comm.setEchoBack(false);
    response = {"a", "b"};
    EXPECT_EQ(comm.writeToSerial("1ERR", response), 0);
    EXPECT_EQ(response[0], "1ERR E40A");
    EXPECT_EQ(response[1], "b");
    comm.disconnect();
    EXPECT_EQ(comm.writeToSerial("1ERR", response), Result::PortNotOpened);
    EXPECT_EQ(sent().size(), 3);
}

TEST_F(SerialCommDevice, UnplugMidTransferLosesTheLink) {
    connectAt(0, 19200, true);
    QSignalSpy lost(&port, &SerialPort::linkLost);
    host.engine().setUnplugAfter(2); // the third field gets its echo, then the line goes dead
    IndexTableRow row;
    row.fill("1");
    EXPECT_EQ(comm.writeIndexTable(0, row), Result::NoResponse);
    EXPECT_TRUE(comm.linkLost());
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(lost.count(), 1);
    QString value;
    EXPECT_EQ(comm.readParameter("800", value), Result::PortNotOpened);
    EXPECT_EQ(comm.writeParameter("800", "1"), Result::PortNotOpened);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(host.engine().receivedLines().size(), 3);
}

TEST_F(SerialCommDevice, UnplugWhileIdleIsNoticedFromTheEventLoop) {
    connectAt(0, 19200, true);
    QString value;
    ASSERT_EQ(comm.readParameter("800", value), 0);
    QSignalSpy lost(&port, &SerialPort::linkLost);
    host.unplug();
    EXPECT_TRUE(lost.wait(2000));
    EXPECT_FALSE(port.portOpen());
    EXPECT_TRUE(comm.linkLost());
    EXPECT_EQ(comm.readParameter("800", value), Result::PortNotOpened);
}

TEST_F(SerialCommDevice, ReadsCrLfLines) {
    host.setLineEnding("\r\n");
    connectAt(0, 19200, true);
    QString value;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(comm.readParameter("801", value), 0);
        EXPECT_EQ(value, "0001");
        EXPECT_EQ(comm.writeParameter("802", "1"), 0);
    }
}

TEST_F(SerialCommDevice, ManualConnectOnAnOpenPort) {
    FakeQx410Host second;
    ASSERT_TRUE(second.start());
    const QString firstPath = host.slavePath();
    const QString secondPath = second.slavePath();
    SerialPort::setPortPathResolver([&](int n) { return n == 2 ? secondPath : firstPath; });
    connectAt(0, 19200, true);
    EXPECT_TRUE(comm.manualConnect()); // same port: stays open
    comm.setBaudRate(9600);
    EXPECT_TRUE(comm.manualConnect());
    EXPECT_EQ(host.lineBaud(), 9600);
    comm.setBaudRate(19200);
    comm.setComPort(2);
    EXPECT_TRUE(comm.manualConnect()); // another port: closed and reopened there
    QString value;
    EXPECT_EQ(comm.readParameter("800", value), 0);
    EXPECT_TRUE(host.receivedLines().isEmpty());
    EXPECT_EQ(second.receivedLines(), QStringList{"0PRM800"});
}

TEST_F(SerialCommDevice, ProbesAxesOnAMultiDropLine) {
    host.engine().setAxis(1);
    host.addModule(3);
    host.setOtherAddressesAnswer(true);
    connectAt(0, 19200, true);
    QStringList found;
    for (int axis = 0; axis < 16; ++axis) {
        SerialResponse response;
        const QString prefix = QString::number(axis, 16).toUpper();
        ASSERT_EQ(comm.writeToSerial(prefix + "TYPE", response), 0) << axis;
        if (response[1].mid(10, 4) == "0600")
            found << prefix;
    }
    EXPECT_EQ(found, (QStringList{"1", "3"}));
}
} // namespace
