#include "device/ClassSerialComm.h"
#include "device/SerialCodec.h"
#include "platform/SerialPort.h"
#include "support/MalformedNumbers.h"

#include <gtest/gtest.h>

namespace {
struct ReadCase {
    const char16_t* reply;
    const char16_t* delimiter;
    ResultCode result;
    const char16_t* value; // expected value on success
};

TEST(SerialCodec, JudgesReadReplies) {
    const ReadCase cases[] = {
        {u"1PRM800=0012", u"=", 0, u"0012"},
        {u"1PRM800=", u"=", 0, u""},
        {u"1PRM800", u"=", Result::ValueNotFound, nullptr},
        {u"", u"=", Result::NoResponse, nullptr},
        // A hexadecimal value holding E and a digit is a value: the code is looked for only before
        // the delimiter.
        {u"1PRM800=0E12", u"=", 0, u"0E12"},
        // Without a delimiter the whole reply is searched.
        {u"1E05", u"=", 3589, nullptr},
        {u"1E40A", u"=", 58378, nullptr},
        // An alarm display is never read as an error code.
        {u"1E1 A.10", u" ", 0, u"A.10"},
        {u"1ALM A.10", u" ", 0, u"A.10"},
        // " ERR" anywhere: characters 2 to 5 are the code.
        {u"1C00F ERR=5", u"=", 0xC00F, nullptr},
        {u"1PRM800=12 ERR", u"=", Result::Unsuccessful, nullptr}, // "PRM8" is not hexadecimal
        {u"10000 ERR", u"=", Result::Unsuccessful, nullptr},      // a zero code would read as success
        {u" ERR", u"=", Result::Unsuccessful, nullptr},
        {u"1E0G=5", u"=", Result::Unsuccessful, nullptr},
        {u"1ALM3=A.E1", u"=", 0, u"A.E1"},
        // Axis E (14): the leading address letter is never the marker.
        {u"EE40A", u"=", 58378, nullptr},
        {u"EE05", u"=", 3589, nullptr},
        {u"EPRM800=0012", u"=", 0, u"0012"},
        {u"EALM A.10", u" ", 0, u"A.10"},
        // Only the first E after the address is looked at.
        {u"1PREXE05", u"=", Result::ValueNotFound, nullptr},
        {u"1EE05", u"=", Result::ValueNotFound, nullptr},
        // The address and the command are the device's business: another axis or key is read all
        // the same.
        {u"2PRM800=0012", u"=", 0, u"0012"},
        {u"1PRM801=7", u"=", 0, u"7"},
        // Cut short.
        {u"1PRM8", u"=", Result::ValueNotFound, nullptr},
        {u"1E", u"=", Result::ValueNotFound, nullptr},
        {u"1E0", u"=", 0xE0, nullptr},
        {u"1 ER", u"=", Result::ValueNotFound, nullptr},
        {u"1", u"=", Result::ValueNotFound, nullptr},
        // Extra characters stay in the value.
        {u"1PRM800==42", u"=", 0, u"=42"},
        {u"1PRM800=0012 ", u"=", 0, u"0012 "},
        {u"1PRM800=0012=3", u"=", 0, u"0012=3"},
        {u"1ALM  A.10 ", u" ", 0, u" A.10 "},
        // Beyond Latin-1, and characters that only look like digits or blanks.
        {u"1PRM800=\u20AC12", u"=", 0, u"\u20AC12"},
        {u"1\u00C9E05", u"=", 3589, nullptr},
        {u"1E\uFF105", u"=", Result::ValueNotFound, nullptr},
        {u"1E0\uFF21", u"=", Result::Unsuccessful, nullptr},
        {u"1E0A\u00E9", u"=", Result::Unsuccessful, nullptr},
        {u"1PRM800\u3000A.1", u"\u3000", 0, u"A.1"},
        // A delimiter of more than one character.
        {u"1PRM800:=5", u":=", 0, u"5"},
        {u"1E405:=5", u":=", 0xE405, nullptr},
    };
    for (const ReadCase& c : cases) {
        const QString reply = QString::fromUtf16(c.reply);
        SCOPED_TRACE(reply.toStdString());
        QString value = QStringLiteral("untouched");
        EXPECT_EQ(SerialCodec::judgeReadReply(reply, QString::fromUtf16(c.delimiter), value), c.result);
        EXPECT_EQ(value, c.value ? QString::fromUtf16(c.value) : QStringLiteral("untouched"));
        // An empty value is an empty text, not a missing one.
        EXPECT_EQ(value.isNull(), false);
    }
}

// The value lands in the caller's text whatever that text held or shared before.
TEST(SerialCodec, HandsTheValueOutWholeIntoAnyText) {
    QString shared = QStringLiteral("a longer text than the value");
    QString value = shared;
    EXPECT_EQ(SerialCodec::judgeReadReply(QStringLiteral("1PRM800=12"), QStringLiteral("="), value), 0);
    EXPECT_EQ(value, QStringLiteral("12"));
    EXPECT_EQ(shared, QStringLiteral("a longer text than the value"));
    QString null;
    EXPECT_EQ(SerialCodec::judgeReadReply(QStringLiteral("1PRM800="), QStringLiteral("="), null), 0);
    EXPECT_TRUE(null.isEmpty());
    EXPECT_FALSE(null.isNull());
    QString grown = QStringLiteral("1");
    EXPECT_EQ(SerialCodec::judgeReadReply(QStringLiteral("1PRM800=123456789012345678901234567890"),
                                          QStringLiteral("="), grown),
              0);
    EXPECT_EQ(grown, QStringLiteral("123456789012345678901234567890"));
}

TEST(SerialCodec, JudgesWriteReplies) {
    const std::pair<const char16_t*, ResultCode> cases[] = {
        {u"1OK", 0},
        {u"1 OK ", 0},
        {u"1NG", Result::Unsuccessful}, // no error code, but not the success text either
        {u"1ERROR", Result::Unsuccessful},
        {u"1A.10", Result::Unsuccessful},
        {u"1A.E1", Result::Unsuccessful},
        {u"1E05", 3589},
        {u"1C00F ERR OK", 0xC00F},
        {u"1OKE", Result::Unsuccessful},
        {u"", Result::NoResponse},
        // Axis E (14): the leading address letter is never the marker.
        {u"EOK", 0},
        {u"EE40A", 58378},
        {u"EERROR", Result::Unsuccessful},
        // The address is not checked; the first character is never part of the text.
        {u"2OK", 0},
        {u"OK", Result::Unsuccessful},
        {u"\u00E9OK", 0},
        // Cut short, or with more than the success text.
        {u"1O", Result::Unsuccessful},
        {u"1", Result::Unsuccessful},
        {u"1E", Result::Unsuccessful},
        {u"1OKAY", Result::Unsuccessful},
        {u"1OK=", Result::Unsuccessful},
        {u"1O K", Result::Unsuccessful},
        {u"1OK A.10", Result::Unsuccessful},
        {u"1OK E05", 3589},
        // Blanks beyond Latin-1 are blanks; a letter that looks like O is not.
        {u"1OK\u3000", 0},
        {u"1\u00A0OK\t", 0},
        {u"1\u041EK", Result::Unsuccessful},
    };
    for (const auto& [reply, result] : cases) {
        const QString text = QString::fromUtf16(reply);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(SerialCodec::judgeWriteReply(text), result);
    }
    EXPECT_EQ(SerialCodec::judgeWriteReply(QStringLiteral("1DONE"), QStringLiteral("DONE")), 0);
    EXPECT_EQ(SerialCodec::judgeWriteReply(QStringLiteral("1OK"), QStringLiteral("DONE")),
              Result::Unsuccessful);
}

// The echo is judged by the command's key, whatever the module puts in place of the address and
// however many blanks it adds; a line of another command is not the echo even when it holds this
// command's word, nor is the reply of the same read.
TEST(SerialCodec, TellsTheEchoOfACommandFromOtherLines) {
    const struct {
        const char16_t* line;
        const char16_t* command;
        const char16_t* delimiters;
        bool echo;
    } cases[] = {
        // The echo forms of a module.
        {u"1PRM800", u"1PRM800", u"=", true},
        {u"PRM800", u"1PRM800", u"=", true},      // without the address
        {u"2PRM800", u"1PRM800", u"=", true},     // another address character
        {u"*PRM800", u"1PRM800", u"=", true},     //
        {u"APRM800", u"1PRM800", u"=", true},     // a letter, as on axes A to F
        {u"1PRM800 ", u"1PRM800", u"=", true},    // followed by blanks
        {u"1PRM800  ", u"1PRM800", u"= ", true},  // ... where a blank also opens a value
        {u"1ALM ", u"1ALM", u" ", true},          //
        {u"ERR  ", u"1ERR", u"= ", true},         //
        {u">1PRM800<", u"1PRM800", u"=", true},   // noise around it
        {u"1PRM800=5 ", u"1PRM800=5", u"", true}, // a write's
        {u"1PRM800=5", u"1PRM800=5", u"= ", true},
        {u"1SVON", u"1SVON", u"= ", true},
        // Not the echo: a longer or another command, the reply of the same read.
        {u"1PRM80", u"1PRM800", u"=", false},
        {u"1PRM801", u"1PRM800", u"=", false},
        {u"1PRM8000", u"1PRM800", u"=", false},
        {u"1prm800", u"1PRM800", u"=", false},
        {u"1PRM800=0012", u"1PRM800", u"=", false},
        {u"1PRM800=", u"1PRM800", u"= ", false},
        {u"1PRM800=  ", u"1PRM800", u"=", false},
        {u"1PRM800=55", u"1PRM800=5", u"", false},
        {u"1OK", u"1PRM800=5", u"", false},
        {u"1ALM A.10", u"1ALM", u" ", false},  // a blank followed by a value: the reply
        {u"1ERR E40A", u"1ERR", u"= ", false}, //
        {u"1ALM  A.10", u"1ALM", u" ", false}, //
        {u"1TYPE 00000600", u"1TYPE", u"=", false},
        {u"1ALM9=A.--", u"1ALM", u" ", false},    // a longer command
        {u"1ALMTRCCLR", u"1ALM", u" ", false},    //
        {u"1ALM9=A.--1ALM", u"1ALM", u" ", true}, // the echo behind another line's text
        // Late lines of commands whose word ends in this command's word.
        {u"1SVVER=00000005", u"1VER", u"=", false},
        {u"1SVVER", u"1VER", u"=", false},
        {u"SVVER", u"1VER", u"= ", false},
        {u"1RPOS=12", u"1POS", u"=", false},
        {u"1RPOS", u"1POS", u"=", false},
        {u"1POS=12", u"1POS", u"=", false},
        {u"1JSPDT3=5", u"1SPDT3=5", u"", false},
        {u"1RSPDT3=5", u"1SPDT3=5", u"", false},
        {u"1PGTYPE", u"1TYPE", u"= ", false},
        {u"1ARES", u"1RES", u"", false},
        // Characters beyond ASCII are compared as they are.
        {u"1PRM\u00E9", u"1PRM\u00E9", u"=", true},
        {u"1PRM\u00E9", u"1PRM\u0117", u"=", false},
        {u"1PRM\u00E9", u"1PRM", u"=", true}, // not a letter or digit of the command language
        {u"", u"1PRM800", u"=", false},
        {u"1", u"", u"=", false},
        {u"1", u"1", u"=", true},
        {u"2", u"1", u"=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString() + " / " +
                     QString::fromUtf16(c.command).toStdString());
        EXPECT_EQ(SerialCodec::isEchoOf(QString::fromUtf16(c.line), QString::fromUtf16(c.command),
                                        QString::fromUtf16(c.delimiters)),
                  c.echo);
    }
}

// Without echo a command's reply is told from the late answer of another command: a value by its
// own key (or by no key at all), a confirmation by its form; a device error code answers either.
TEST(SerialCodec, TellsTheReplyOfACommandFromLateAnswersOfOthers) {
    using Kind = SerialCodec::ReplyKind;
    const struct {
        const char16_t* line;
        const char16_t* command;
        Kind kind;
        const char16_t* delimiters;
        bool reply;
    } cases[] = {
        // Values.
        {u"0YSPEC=0", u"0YSPEC", Kind::Value, u"=", true},
        {u"1YSPEC=0", u"0YSPEC", Kind::Value, u"=", true}, // another address character
        {u"YSPEC=0", u"0YSPEC", Kind::Value, u"=", true},  // without one
        {u"0=0", u"0YSPEC", Kind::Value, u"=", true},      // the value only
        {u"=0", u"0YSPEC", Kind::Value, u"=", true},
        {u"0YSPEC=", u"0YSPEC", Kind::Value, u"=", true},
        {u"0ALM A.10", u"0ALM", Kind::Value, u" ", true},
        {u"0 A.10", u"0ALM", Kind::Value, u" ", true},
        {u"0ALM3=A.--", u"0ALM3", Kind::Value, u"=", true},
        {u"0E40A", u"0YSPEC", Kind::Value, u"=", true}, // a device error code
        {u"0C00F ERR", u"0YSPEC", Kind::Value, u"=", true},
        {u"0VER=00000003", u"0YSPEC", Kind::Value, u"=", false}, // the late answer of VER
        {u"0SVVER=00000005", u"0VER", Kind::Value, u"=", false},
        {u"0VER=00000003", u"0SVVER", Kind::Value, u"=", false},
        {u"0RPOS=12", u"0POS", Kind::Value, u"=", false},
        {u"0PRM801=0002", u"0PRM800", Kind::Value, u"=", false},
        {u"0PRM81D=E100", u"0PRM800", Kind::Value, u"=", false}, // a value, no error code
        {u"0ALM9=A.--", u"0ALM", Kind::Value, u" ", false},
        {u"0ERR E40A", u"0ALM", Kind::Value, u" ", false},
        {u"0ALM A.10", u"0ERR", Kind::Value, u"= ", false},
        {u"0OK", u"0YSPEC", Kind::Value, u"=", false}, // a write's confirmation
        {u"0 OK ", u"0ALM", Kind::Value, u" ", false},
        {u"0A.10", u"0YSPEC", Kind::Value, u"=", false},
        {u"0YSPEC", u"0YSPEC", Kind::Value, u"=", false},
        {u"", u"0YSPEC", Kind::Value, u"=", false},
        // Confirmations.
        {u"0OK", u"0PRM100=55", Kind::Confirmation, u"", true},
        {u"1 OK ", u"0PRM100=55", Kind::Confirmation, u"", true},
        {u"0E41A", u"0PRM100=55", Kind::Confirmation, u"", true},
        {u"0C00F ERR", u"0SVON", Kind::Confirmation, u"", true},
        {u"0VER=00000003", u"0PRM100=55", Kind::Confirmation, u"", false}, // the late answer of VER
        {u"0PRM81D=E100", u"0PRM100=55", Kind::Confirmation, u"", false},
        {u"0ALM A.10", u"0SVON", Kind::Confirmation, u"", false},
        {u"0ERR E40A", u"0SVON", Kind::Confirmation, u"", false},
        {u"0NG", u"0SVON", Kind::Confirmation, u"", false},
        {u"0OKAY", u"0SVON", Kind::Confirmation, u"", false},
        {u"", u"0SVON", Kind::Confirmation, u"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString() + " / " +
                     QString::fromUtf16(c.command).toStdString());
        EXPECT_EQ(SerialCodec::isReplyOf(QString::fromUtf16(c.line), QString::fromUtf16(c.command), c.kind,
                                         QString::fromUtf16(c.delimiters)),
                  c.reply);
    }
}

TEST(SerialCodec, ACommandIsConfirmedOrAnsweredWithAValue) {
    using Kind = SerialCodec::ReplyKind;
    const std::pair<const char*, Kind> cases[] = {
        {"0PRM801=2", Kind::Confirmation},
        {"0SVON", Kind::Confirmation},
        {"0RES", Kind::Confirmation},
        {"0ZRN", Kind::Confirmation},
        {"0TUNESTORE", Kind::Confirmation},
        {"0ZSET-500", Kind::Confirmation},
        {"0STIFF5", Kind::Confirmation},
        {"0JOGP100", Kind::Confirmation},
        {"0JOGN100", Kind::Confirmation},
        {"0PRM801", Kind::Value},
        {"0STIFF", Kind::Value},
        {"0VER", Kind::Value},
        {"0ALM", Kind::Value},
        {"0ALM3", Kind::Value},
        {"0ERR", Kind::Value},
        {"0POST5", Kind::Value},
        {"0HELLO", Kind::Value},
        {"0RES2", Kind::Value},
    };
    for (const auto& [command, kind] : cases) {
        SCOPED_TRACE(command);
        EXPECT_EQ(SerialCodec::replyKindOf(QString::fromLatin1(command)), kind);
    }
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

// A monitor value and a device error code are read from the whole reply text or not at all.
TEST(SerialCodec, ReadsMonitorNumbersAndErrorCodesWholeOrNotAtAll) {
    qint32 v = 7;
    QStringList malformed = MalformedNumbers::decimal();
    malformed << QStringLiteral("2147483648") << QStringLiteral("-2147483649");
    for (const QString& text : malformed) {
        EXPECT_FALSE(SerialCodec::decimalValue(text, v)) << text.toUtf8().replace('\0', "\\0").constData();
        EXPECT_EQ(v, 7);
    }
    const std::pair<const char*, qint32> numbers[] = {
        {"-250", -250}, {"0012", 12}, {"0", 0}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : numbers) {
        EXPECT_TRUE(SerialCodec::decimalValue(QLatin1String(text), v)) << text;
        EXPECT_EQ(v, value) << text;
    }

    for (const QString& text : MalformedNumbers::hexadecimal())
        EXPECT_EQ(SerialCodec::deviceCode(text), Result::Unsuccessful)
            << text.toUtf8().replace('\0', "\\0").constData();
    EXPECT_EQ(SerialCodec::deviceCode(u"0000"), Result::Unsuccessful);
    EXPECT_EQ(SerialCodec::deviceCode(u"E40A"), 0xE40A);
    EXPECT_EQ(SerialCodec::deviceCode(u"0012"), 0x12);
    // The reply's code as the module sends it, with a NUL where a digit belongs.
    EXPECT_EQ(SerialCodec::judgeWriteReply(QString::fromUtf16(u"1E4\0A", 6)), Result::Unsuccessful);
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
