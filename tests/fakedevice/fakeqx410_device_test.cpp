#include "device/ClassSerialComm.h"
#include "fakedevice/FakeQx410Host.h"
#include "fakedevice/RawPty.h"
#include "platform/SerialPort.h"

#include <QFileInfo>
#include <QProcess>

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
// A reset device restarts with the rate it stored; the link finds it again.
TEST(FakeQx410Host, ReconnectsAfterARestartAtTheStoredRate) {
    FakeQx410Host host;
    ASSERT_TRUE(host.start()) << host.errorString().toStdString();
    host.installAsPort(1);
    host.engine().setAxis(1);
    SerialPort port;
    ClassSerialComm comm;
    comm.setupClass(&port, 1, 19200, true, 1, 5000);
    ASSERT_TRUE(comm.manualConnect());
    ASSERT_EQ(comm.writeParameter("801", "2"), 0);
    ASSERT_EQ(comm.peltaSimpleCommand(HardwareReset), 0);
    QString value;
    comm.setTimeOut(200);
    EXPECT_EQ(comm.readParameter("801", value), Result::NoResponse); // now at 38400
    comm.disconnect();
    bool echo = true;
    std::int32_t baud = 9600;
    comm.setTimeOut(200);
    EXPECT_EQ(comm.autoConnect(echo, baud, 1, 1), 0);
    EXPECT_EQ(baud, 38400);
    EXPECT_EQ(host.engine().restarts(), 1);
}

// Paced, each line costs its characters at 11 bits on the line's rate, counted per line.
TEST(FakeQx410Host, WirePacingChargesEveryLineAtTheLinesRate) {
    FakeQx410Host host;
    host.engine().setAxis(1);
    host.engine().setBaud(9600);
    ASSERT_TRUE(host.start()) << host.errorString().toStdString();
    host.installAsPort(1);
    SerialPort port;
    ClassSerialComm comm;
    comm.setupClass(&port, 1, 9600, true, 1, 2000);
    ASSERT_TRUE(comm.manualConnect());
    ASSERT_EQ(comm.writeParameter("802", "1"), 0);
    EXPECT_EQ(host.wireTime(), 0); // off by default

    host.setWirePacing(true);
    ASSERT_EQ(comm.writeParameter("802", "0"), 0);
    const QString command = host.receivedLines().last();
    const auto lineTime = [](qsizetype characters) { return qint64(characters) * 11 * 1000000 / 9600; };
    // the command and its echo, each with CR; the reply "1OK" with CR
    EXPECT_EQ(host.wireTime(), lineTime(command.size() + 1) * 2 + lineTime(4));
    EXPECT_EQ(host.engine().parameter("802"), "0");
    comm.disconnect();
}

// With delivery ticks, as through a USB adapter, the module's answer waits for the adapter's next
// tick and then comes at once: echo and reply in one piece, never before that tick.
TEST(FakeQx410Host, DeliveryTicksHandTheAnswerOnWholeAtTheNextTick) {
    FakeQx410Host host;
    ASSERT_TRUE(host.start()) << host.errorString().toStdString();
    constexpr qint64 kTick = 50000;
    host.setDeliveryTicks(int(kTick / 1000));
    const int fd = openRawPty(host.slavePath(), B19200);
    ASSERT_GE(fd, 0);
    const auto now = [] {
        timespec at{};
        ::clock_gettime(CLOCK_MONOTONIC, &at);
        return qint64(at.tv_sec) * 1000000 + at.tv_nsec / 1000;
    };
    for (int command = 0; command < 3; ++command) {
        SCOPED_TRACE(command);
        const qint64 sent = now();
        ASSERT_EQ(::write(fd, "0PRM802\r", 8), 8);
        pollfd p{fd, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 2000), 1);
        const qint64 arrived = now();
        char buffer[64] = {};
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        EXPECT_EQ(QByteArray(buffer, int(std::max<ssize_t>(n, 0))), QByteArray("0PRM802\r0PRM802=0000\r"));
        EXPECT_GE(arrived, (sent / kTick + 1) * kTick);
    }
    ::close(fd);
}

TEST(FakeQx410Host, StandaloneProgramServesUntilStopped) {
    const QString program = QStringLiteral(FAKEQX410_PROGRAM);
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "fakeqx410 not built";
    QProcess fake;
    fake.start(program, {"--axis", "2", "--baud", "9600", "--no-echo", "--crlf"});
    ASSERT_TRUE(fake.waitForReadyRead(5000));
    const QString path = QString::fromLocal8Bit(fake.readLine()).trimmed();
    ASSERT_TRUE(path.startsWith("/dev/pts/")) << path.toStdString();

    SerialPort port;
    ClassSerialComm comm;
    comm.setupClass(&port, 2, 9600, false, 1, 2000);
    SerialPort::setPortPathResolver([&](int) { return path; });
    ASSERT_TRUE(comm.manualConnect());
    QString type;
    EXPECT_EQ(comm.peltaReadInfo(InfoOptionType, type), 0);
    EXPECT_EQ(type, "00000600");
    comm.disconnect();
    SerialPort::setPortPathResolver({});
    fake.terminate();
    EXPECT_TRUE(fake.waitForFinished(5000));
    EXPECT_EQ(fake.exitCode(), 0);
}
} // namespace
