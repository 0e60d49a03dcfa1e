#include "fakedevice/FakeQx410Host.h"
#include "platform/SerialPort.h"

#include <QSignalSpy>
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

TEST_F(SerialPortDevice, ChangesOnlyTheRateOfAnOpenPort) {
    EXPECT_EQ(host.lineBaud(), 19200);
    EXPECT_TRUE(port.setSettings("38400,e,7,2"));
    EXPECT_EQ(host.lineBaud(), 38400);
    EXPECT_EQ(port.settings(), "38400,e,7,2");
    EXPECT_TRUE(port.setPortOpen(false));
    EXPECT_FALSE(port.portOpen());
    EXPECT_EQ(port.linkState(), SerialPort::LinkState::Closed);
    EXPECT_EQ(port.readLine(), "");
    EXPECT_FALSE(port.writeLine("0TYPE"));
    EXPECT_TRUE(host.receivedLines().isEmpty());
}
} // namespace
