#include "fakedevice/FakeQx410Host.h"
#include "platform/SerialPort.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSignalSpy>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

namespace {
class SerialPortDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        port.setPortName(host.slavePath());
        port.setTimeout(300);
        ASSERT_TRUE(port.setPortOpen(true)) << port.errorString().toStdString();
    }

    FakeQx410Host host;
    SerialPort port;
};

TEST_F(SerialPortDevice, SplitsLinesAtCrAndDropsTheLfAfterIt) {
    ASSERT_TRUE(host.sendRaw("1OK\r"));
    EXPECT_EQ(port.readLine(), "1OK");
    ASSERT_TRUE(host.sendRaw("\n2OK\r\n3OK\r")); // the LF of the first line arrives late
    EXPECT_EQ(port.readLine(), "2OK");
    EXPECT_EQ(port.readLine(), "3OK");
    ASSERT_TRUE(host.sendRaw("a\nb\r")); // an LF inside a line is not a line end
    EXPECT_EQ(port.readLine(), "a\nb");
}

TEST_F(SerialPortDevice, PartialLineWaitsForItsEnd) {
    ASSERT_TRUE(host.sendRaw("1PRM8"));
    EXPECT_EQ(port.readLine(), ""); // time-out: nothing complete yet
    ASSERT_TRUE(host.sendRaw("00=0012\r"));
    EXPECT_EQ(port.readLine(), "1PRM800=0012");
}

// Lines are read into the caller's text whatever it held, shared or not; every byte is a
// character, and a line longer than one read of the driver comes whole.
TEST_F(SerialPortDevice, ReadsEachLineWholeIntoTheCallersText) {
    const QByteArray longLine(1500, 'x');
    ASSERT_TRUE(host.sendRaw("1PRM800=0012\r\r" + longLine + "\r\xE9\xFF\r\n2OK\r"));
    QString line = QStringLiteral("a text of its own");
    const QString copy = line;
    EXPECT_TRUE(port.readLineInto(line));
    EXPECT_EQ(line, "1PRM800=0012");
    EXPECT_EQ(copy, "a text of its own");
    EXPECT_TRUE(port.readLineInto(line));
    EXPECT_TRUE(line.isEmpty());
    EXPECT_FALSE(line.isNull());
    EXPECT_TRUE(port.readLineInto(line));
    EXPECT_EQ(line, QString::fromLatin1(longLine));
    EXPECT_TRUE(port.readLineInto(line));
    EXPECT_EQ(line, QString::fromUtf16(u"\u00E9\u00FF"));
    EXPECT_TRUE(port.readLineInto(line));
    EXPECT_EQ(line, "2OK");
    ASSERT_TRUE(host.sendRaw("1PRM8"));
    EXPECT_FALSE(port.readLineInto(line)); // time-out: nothing complete yet
    EXPECT_TRUE(line.isEmpty());
    ASSERT_TRUE(host.sendRaw("00\r"));
    EXPECT_EQ(port.readLine(), "1PRM800");
    EXPECT_TRUE(port.readLine().isNull());
}

TEST_F(SerialPortDevice, CountsAndDiscardsWaitingInput) {
    QSignalSpy arrived(&port, &SerialPort::readyRead);
    ASSERT_TRUE(host.sendRaw("stale\r"));
    ASSERT_TRUE(arrived.wait(2000));
    EXPECT_EQ(port.inBufferCount(), 6);
    port.discardInput();
    EXPECT_EQ(port.inBufferCount(), 0);
    ASSERT_TRUE(host.sendRaw("fresh\r"));
    EXPECT_EQ(port.readLine(), "fresh");
}

// A read that waits long says so every tenth of a second, from inside the wait: the windows may
// paint from it. A line that is there says nothing, and the port runs no event of its own meanwhile.
// Each read's words are counted from its own start (aboutToWait): on a loaded machine the echo
// may be awaited long too.
TEST_F(SerialPortDevice, AReadThatWaitsLongSaysSoAndRunsNothingElse) {
    QList<QList<qint64>> reads; // the words of each read that waited, in turn
    bool posted = false;
    QMetaObject::invokeMethod(
        &port, [&] { posted = true; }, Qt::QueuedConnection);
    QObject::connect(&port, &SerialPort::aboutToWait, [&] { reads.append(QList<qint64>()); });
    QObject::connect(&port, &SerialPort::stillWaiting, [&](qint64 ms) {
        ASSERT_FALSE(reads.isEmpty()) << "word of a wait that did not begin";
        reads.last() << ms;
    });

    ASSERT_TRUE(host.sendRaw("1OK\r"));
    // The line is there before it is read: counted without running the event loop.
    const QDeadlineTimer there(5000);
    while (port.inBufferCount() < 4 && !there.hasExpired()) {
    }
    EXPECT_EQ(port.readLine(), "1OK");
    EXPECT_TRUE(reads.isEmpty());

    // The module takes 450 ms over its answer.
    host.engine().injectFault(QStringLiteral("PRM802"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 450}, 1);
    port.setTimeout(3000);
    ASSERT_TRUE(port.writeLine(u"0PRM802"));
    EXPECT_EQ(port.readLine(), "0PRM802");
    const qsizetype echoReads = reads.size();
    EXPECT_FALSE(port.readLine().isEmpty());
    ASSERT_EQ(reads.size(), echoReads + 1) << "the answer was awaited";
    EXPECT_FALSE(reads.last().isEmpty()) << "the long wait for the answer said so";
    for (const QList<qint64>& waited : reads) {
        if (waited.isEmpty())
            continue;
        EXPECT_GE(waited.first(), 100);
        for (qsizetype i = 1; i < waited.size(); ++i)
            EXPECT_GE(waited.at(i) - waited.at(i - 1), 100) << i;
    }
    EXPECT_FALSE(posted);
}

TEST_F(SerialPortDevice, InputThatComesAfterALineWasReadIsStillCountedBeforeTheNextCommand) {
    ASSERT_TRUE(host.sendRaw("1OK\r"));
    EXPECT_EQ(port.readLine(), "1OK"); // the read leaves the driver empty
    ASSERT_TRUE(host.sendRaw("late\r"));
    // Counted without running the event loop, which would fetch the input by other means.
    const QDeadlineTimer deadline(5000);
    while (port.inBufferCount() == 0 && !deadline.hasExpired()) {
    }
    EXPECT_EQ(port.inBufferCount(), 5);
}

TEST_F(SerialPortDevice, ChangesOnlyTheRateOfAnOpenPort) {
    EXPECT_EQ(host.lineBaud(), 19200);
    EXPECT_TRUE(port.setSettings("38400,e,7,2"));
    EXPECT_EQ(host.lineBaud(), 38400);
    EXPECT_EQ(port.settings(), "38400,e,7,2");
    EXPECT_TRUE(port.setPortOpen(false));
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(port.linkState(), SerialPort::LinkState::Closed);
    EXPECT_EQ(port.readLine(), "");
    EXPECT_FALSE(port.writeLine(u"0TYPE"));
    EXPECT_TRUE(host.receivedLines().isEmpty());
}

// A hang-up is named as one, however the port first hears of it: the end of file of a hung-up
// line comes as a read error, or as a resource error carrying a stale "Resource temporarily
// unavailable", and which comes first varies from run to run; in the middle of an exchange or
// between two (the event loop notices it, as during a transfer's yield).
TEST(SerialPortHangUp, IsReportedAsAHangUpInEveryRun) {
    for (const bool inExchange : {true, false}) {
        for (int run = 0; run < 10; ++run) {
            SCOPED_TRACE(::testing::Message()
                         << (inExchange ? "in an exchange, run " : "between, run ") << run);
            FakeQx410Host host;
            ASSERT_TRUE(host.start()) << host.errorString().toStdString();
            SerialPort port;
            port.setPortName(host.slavePath());
            port.setTimeout(2000);
            ASSERT_TRUE(port.setPortOpen(true)) << port.errorString().toStdString();
            QSignalSpy lost(&port, &SerialPort::linkLost);
            if (inExchange) {
                host.engine().setUnplugAfter(0); // the echo goes out, then the line goes dead
                ASSERT_TRUE(port.writeLine(u"0JSPDT3"));
                // The echo may or may not get through before the line goes; the reply never comes.
                for (int line = 0; line < 2 && port.linkState() == SerialPort::LinkState::Open; ++line)
                    port.readLine();
            } else {
                ASSERT_TRUE(port.writeLine(u"0JSPDT3"));
                EXPECT_EQ(port.readLine(), "0JSPDT3");
                EXPECT_FALSE(port.readLine().isEmpty());
                host.unplug();
                EXPECT_TRUE(lost.wait(2000));
            }
            EXPECT_EQ(port.linkState(), SerialPort::LinkState::Lost);
            EXPECT_EQ(port.errorString(), "the device hung up");
            EXPECT_EQ(lost.count(), 1);
        }
    }
}

// What QSerialPort reports, and whether it is a lost link.
TEST(SerialPortErrors, AHangUpOrAGoneAdapterIsALostLinkAReadThatWouldBlockIsNot) {
    const QString wouldBlock = QString::fromLocal8Bit(std::strerror(EAGAIN));
    const QString io = QString::fromLocal8Bit(std::strerror(EIO));
    struct Case {
        QSerialPort::SerialPortError error;
        bool hungUp;
        QString text;
        bool lost;
    };
    const Case cases[] = {
        {QSerialPort::ReadError, true, io, true},
        {QSerialPort::ReadError, false, io, false},
        {QSerialPort::ResourceError, true, wouldBlock, true},
        {QSerialPort::ResourceError, false, wouldBlock, false},
        {QSerialPort::ResourceError, false, io, true},
        {QSerialPort::ResourceError, false, QString::fromLocal8Bit(std::strerror(ENXIO)), true},
        {QSerialPort::WriteError, true, io, false}, // a failed write is the write's to report
        {QSerialPort::TimeoutError, false, QString(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerialPort::isLinkLoss(c.error, c.hungUp, c.text), c.lost)
            << c.error << " hung up " << c.hungUp << " " << c.text.toStdString();
}
} // namespace
