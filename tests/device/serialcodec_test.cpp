#include "device/ClassSerialComm.h"
#include "device/SerialCodec.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

namespace {
struct ReadCase {
    const char* reply;
    const char* delimiter;
    ResultCode result;
    const char* value; // expected value on success
};

TEST(SerialCodec, JudgesReadReplies) {
    const ReadCase cases[] = {
        {"1PRM800=0012", "=", 0, "0012"},
        {"1PRM800=", "=", 0, ""},
        {"1PRM800", "=", Result::ValueNotFound, nullptr},
        {"", "=", Result::NoResponse, nullptr},
        // A hexadecimal value holding E and a digit is a value: the code is looked for only before
        // the delimiter.
        {"1PRM800=0E12", "=", 0, "0E12"},
        // Without a delimiter the whole reply is searched.
        {"1E05", "=", 3589, nullptr},
        {"1E40A", "=", 58378, nullptr},
        // An alarm display is never read as an error code.
        {"1E1 A.10", " ", 0, "A.10"},
        {"1ALM A.10", " ", 0, "A.10"},
        // " ERR" anywhere: characters 2 to 5 are the code.
        {"1C00F ERR=5", "=", 0xC00F, nullptr},
        {"1PRM800=12 ERR", "=", Result::Unsuccessful, nullptr}, // "PRM8" is not hexadecimal
        {"10000 ERR", "=", Result::Unsuccessful, nullptr},      // a zero code would read as success
        {"1E0G=5", "=", Result::Unsuccessful, nullptr},
        {"1ALM3=A.E1", "=", 0, "A.E1"},
        // Axis E (14): the leading address letter is never the marker.
        {"EE40A", "=", 58378, nullptr},
        {"EE05", "=", 3589, nullptr},
        {"EPRM800=0012", "=", 0, "0012"},
        {"EALM A.10", " ", 0, "A.10"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.reply);
        QString value = QStringLiteral("untouched");
        EXPECT_EQ(SerialCodec::judgeReadReply(QString::fromLatin1(c.reply), QString::fromLatin1(c.delimiter),
                                              value),
                  c.result);
        EXPECT_EQ(value, c.value ? QString::fromLatin1(c.value) : QStringLiteral("untouched"));
    }
}

TEST(SerialCodec, JudgesWriteReplies) {
    const std::pair<const char*, ResultCode> cases[] = {
        {"1OK", 0},
        {"1 OK ", 0},
        {"1NG", Result::Unsuccessful}, // no error code, but not the success text either
        {"1ERROR", Result::Unsuccessful},
        {"1A.10", Result::Unsuccessful},
        {"1A.E1", Result::Unsuccessful},
        {"1E05", 3589},
        {"1C00F ERR OK", 0xC00F},
        {"1OKE", Result::Unsuccessful},
        {"", Result::NoResponse},
        // Axis E (14): the leading address letter is never the marker.
        {"EOK", 0},
        {"EE40A", 58378},
        {"EERROR", Result::Unsuccessful},
    };
    for (const auto& [reply, result] : cases) {
        SCOPED_TRACE(reply);
        EXPECT_EQ(SerialCodec::judgeWriteReply(QString::fromLatin1(reply)), result);
    }
}

TEST(SerialCodec, JudgesEchoLines) {
    EXPECT_EQ(SerialCodec::judgeEcho(QStringLiteral("1PRM800"), QStringLiteral("PRM800")), 0);
    EXPECT_EQ(SerialCodec::judgeEcho(QStringLiteral(">1PRM800<"), QStringLiteral("PRM800")), 0);
    EXPECT_EQ(SerialCodec::judgeEcho(QStringLiteral("1PRM80"), QStringLiteral("PRM800")),
              Result::ResponseMismatch);
    EXPECT_EQ(SerialCodec::judgeEcho(QString(), QStringLiteral("PRM800")), Result::NoResponse);
}

TEST(SerialCodec, LongCommandsMatchOnTheWholeKey) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"ABSPGRES", 15000},         {"PRMINIT", 15000},       {"PGMSTORE", 10000},
        {"PGMINIT", 10000},          {"RES", 10000},           {"RES2", std::nullopt},
        {"ZONESTORE", std::nullopt}, {"PRM800", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [key, timeout] : cases) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SerialCodec::longCommandTimeout(QString::fromLatin1(key)), timeout);
    }
    EXPECT_EQ(SerialCodec::echoKey(QStringLiteral("1RES")), QStringLiteral("RES"));
}

TEST(SerialCodec, ConvertsBinaryStrings) {
    const std::pair<const char*, qint32> cases[] = {
        {"0101", 5},
        {"1 0 1", 5},
        {"", 0},
        {"10001", 17},
        {"x1", 1},
        {"1x", 1},
        {"11111111111111111111111111111111", -1},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SerialCodec::convertBinaryString(QString::fromLatin1(text)), value);
    }
}

TEST(SerialCodec, ReadsMonitorNumbers) {
    qint32 v = 7;
    EXPECT_TRUE(SerialCodec::decimalValue(QStringLiteral("-250"), v));
    EXPECT_EQ(v, -250);
    EXPECT_TRUE(SerialCodec::decimalValue(QString(), v));
    EXPECT_EQ(v, 0);
    v = 7;
    EXPECT_FALSE(SerialCodec::decimalValue(QStringLiteral("12x"), v));
    EXPECT_FALSE(SerialCodec::decimalValue(QStringLiteral("99999999999"), v));
    EXPECT_EQ(v, 7);
}

TEST(SerialCodec, BuildsPrefixFramingAndRefusesControlCharacters) {
    EXPECT_EQ(SerialCodec::axisPrefix(0), QStringLiteral("0"));
    EXPECT_EQ(SerialCodec::axisPrefix(10), QStringLiteral("A"));
    EXPECT_EQ(SerialCodec::axisPrefix(15), QStringLiteral("F"));
    for (int axis = -20; axis <= 300; ++axis)
        EXPECT_EQ(SerialCodec::axisPrefix(axis), QString::number(axis, 16).toUpper()) << axis;
    EXPECT_EQ(SerialCodec::framingText(19200, QStringLiteral("e"), 7, 2), QStringLiteral("19200,e,7,2"));
    EXPECT_FALSE(SerialCodec::hasControlCharacter(QStringLiteral(" 100 ")));
    EXPECT_TRUE(SerialCodec::hasControlCharacter(QStringLiteral("1\r0PRM000=0")));
    EXPECT_TRUE(SerialCodec::hasControlCharacter(QStringLiteral("a\tb")));
    EXPECT_TRUE(SerialCodec::IsNumeric(QStringLiteral("7")));
    EXPECT_FALSE(SerialCodec::IsNumeric(QStringLiteral("77")));
    EXPECT_FALSE(SerialCodec::IsNumeric(QStringLiteral("A")));
}

// Without a device: the defaults, the selectors and the closed-port results.
TEST(ClassSerialComm, StartsWithDefaultSettings) {
    SerialPort port;
    ClassSerialComm comm;
    comm.setupClass(&port);
    EXPECT_EQ(port.settings(), QStringLiteral("19200,e,7,2"));
    EXPECT_EQ(port.timeout(), 5000);
    EXPECT_TRUE(comm.echoBack());
    EXPECT_EQ(comm.getDLLVersion(), QStringLiteral("2.00.00"));

    int requested = 0;
    SerialPort::setPortPathResolver([&](int n) {
        requested = n;
        return QStringLiteral("/nonexistent/tty-for-test");
    });
    EXPECT_FALSE(comm.manualConnect());
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(port.portName(), QStringLiteral("COM1"));
    bool echo = true;
    std::int32_t baud = 0;
    EXPECT_EQ(comm.autoConnect(echo, baud, 2, 3), Result::PortNotOpened);
    EXPECT_EQ(requested, 3);
    EXPECT_EQ(baud, 0);
    SerialPort::setPortPathResolver({});
}

TEST(ClassSerialComm, RefusesSelectorsAndClosedPort) {
    SerialPort port;
    ClassSerialComm comm;
    comm.setupClass(&port);
    EXPECT_EQ(comm.peltaSimpleCommand(15), Result::InvalidSelector);
    EXPECT_EQ(comm.peltaSimpleCommand(-1), Result::InvalidSelector);
    EXPECT_EQ(comm.peltaJog(1000, 2), Result::InvalidSelector);
    std::int32_t value = 42;
    EXPECT_EQ(comm.peltaGetValue(17, value), Result::InvalidSelector);
    EXPECT_EQ(value, 42);
    QString text = QStringLiteral("kept");
    EXPECT_EQ(comm.peltaReadInfo(13, text), Result::InvalidSelector);
    EXPECT_EQ(text, QStringLiteral("kept"));

    EXPECT_EQ(comm.readParameter(QStringLiteral("800"), text), Result::PortNotOpened);
    EXPECT_EQ(comm.writeParameter(QStringLiteral("800"), QStringLiteral("1")), Result::PortNotOpened);
    SerialResponse response;
    EXPECT_EQ(comm.writeToSerial(QStringLiteral("0TYPE"), response), Result::PortNotOpened);
    EXPECT_EQ(comm.peltaGetValue(0, value), Result::PortNotOpened);
    EXPECT_EQ(value, 0);
}

TEST(ClassSerialComm, NamesLinkResults) {
    ClassSerialComm comm;
    EXPECT_EQ(comm.ErrorMessages(-8), QStringLiteral("Busy!  Not ready for serial command."));
    EXPECT_EQ(comm.ErrorMessages(8), QStringLiteral("Busy!  Not ready for serial command."));
    EXPECT_EQ(comm.ErrorMessages(0), QStringLiteral("Success."));
    EXPECT_EQ(comm.ErrorMessages(-7), QStringLiteral("Communications could not be established."));
    EXPECT_EQ(comm.ErrorMessages(-9), QString());
}

TEST(SerialPortLayer, ResolvesPortNames) {
    EXPECT_EQ(SerialPort::resolvePortPath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(SerialPort::resolvePortPath(QStringLiteral("COM12")), QStringLiteral("/dev/ttyS11"));
    EXPECT_EQ(SerialPort::resolvePortPath(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    SerialPort::setPortPathResolver(
        [](int n) { return n == 2 ? QStringLiteral("/dev/ttyUSB0") : QString(); });
    EXPECT_EQ(SerialPort::resolvePortPath(QStringLiteral("COM2")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(SerialPort::resolvePortPath(QStringLiteral("COM3")), QStringLiteral("/dev/ttyS2"));
    SerialPort::setPortPathResolver({});
}

TEST(SerialPortLayer, RefusesBadFramingAndKeepsTheOld) {
    SerialPort port;
    for (const char* bad :
         {"19200,e,7", "fast,e,7,2", "19200,x,7,2", "19200,e,9,2", "19200,e,7,3", "0,e,7,2"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(port.setSettings(QString::fromLatin1(bad)));
        EXPECT_EQ(port.settings(), QStringLiteral("19200,e,7,2"));
    }
    EXPECT_TRUE(port.setSettings(QStringLiteral("9600,n,8,1")));
}
} // namespace
