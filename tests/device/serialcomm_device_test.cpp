#include "device/ClassSerialComm.h"
#include "fakedevice/FakeQx410Host.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

namespace {
class SerialCommDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
    }

    FakeQx410Host host;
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
    EXPECT_EQ(host.lineBaud(), 38400);
    EXPECT_EQ(host.engine().parameter("802"), "1");
    const QStringList expected = {"1PRM800", "1PRM800", "1PRM800",  "1PRM800",
                                  "1PRM800", "1PRM800", "1PRM802=1"};
    EXPECT_EQ(host.receivedLines(), expected);
    EXPECT_EQ(host.engine().receivedLines(), (QStringList{"1PRM800", "1PRM800", "1PRM802=1"}));
}
} // namespace
