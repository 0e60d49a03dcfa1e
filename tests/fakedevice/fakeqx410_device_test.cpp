#include "device/ClassSerialComm.h"
#include "fakedevice/FakeQx410Host.h"
#include "platform/SerialPort.h"

#include <QFileInfo>
#include <QProcess>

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
    comm.setupClass(&port, 1, 19200, true, 1, 200);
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
