#pragma once

// The start of every test against the fake QX410: the module on a pseudo-terminal, reachable as a
// COM port of the program, and a main-window state whose device object is bound to it. Header
// only: the test programs link the fake device and the program's libraries, the support library
// does not.

#include "device/clsPL2Pelta2.h"
#include "fakedevice/FakeQx410Host.h"
#include "mainwindow/MainWindowState.h"
#include "platform/SerialPort.h"
#include "project/MainModule.h"
#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <type_traits>

/// The fake QX410 served on a pseudo-terminal and mapped as "COM<port>" until it is destroyed.
///
/// @code
///   FakeDeviceLine host;
///   ASSERT_TRUE(host.startAsPort(1, 9600));
///   host.engine().setEcho(false);
/// @endcode
class FakeDeviceLine : public FakeQx410Host {
public:
    /// Starts serving with the module at `baud` and maps "COM<port>" to the line. With
    /// `onlyPort` every other port is a path that does not exist, so that a search over the ports
    /// fails at once instead of opening a real serial port of the machine.
    ::testing::AssertionResult startAsPort(int port = 1, int baud = 19200, bool onlyPort = false) {
        engine().setBaud(baud);
        if (!start())
            return ::testing::AssertionFailure() << "fake device: " << errorString().toStdString();
        installAsPort(port);
        if (onlyPort) {
            const QString line = slavePath();
            SerialPort::setPortPathResolver([line, port](int n) {
                return n == port ? line : QStringLiteral("/nonexistent/quindalore-port-%1").arg(n);
            });
        }
        return ::testing::AssertionSuccess();
    }
};

/// A main-window state (`State`, MainWindowState or a recording subclass) with its device object
/// bound to the fake line: axis "0" on COM1 with echo on, at the module's rate. The device object is offline
/// until goOnline().
///
/// @code
///   class ZoneTransfer : public DeviceFixture<> {};
///   TEST_F(ZoneTransfer, ...) {
///       goOnline();
///       host.engine().setFault(...);
///       EXPECT_EQ(sent(), ...);
///   }
/// @endcode
/// A fixture needing another rate passes it to the constructor (`DeviceFixture<>(9600)`).
template <class State = MainWindowState> class DeviceFixture : public ::testing::Test {
protected:
    explicit DeviceFixture(int baud = 19200, bool onlyPort = false) : m_baud(baud), m_onlyPort(onlyPort) {}

    void SetUp() override {
        ASSERT_TRUE(host.startAsPort(1, m_baud, m_onlyPort));
        mainState().setAxis(QStringLiteral("0"));
        mainState().setCOM(0);
        mainState().setBaudRate(m_baud);
        mainState().setEcho(1);
        mainState().StartPelta2();
        pelta2 = mainState().Pelta2();
        ASSERT_NE(pelta2, nullptr);
    }
    void TearDown() override {
        if (mainState().Pelta2())
            mainState().Pelta2()->GoOffline();
    }

    /// Online the way Tools > Online leaves the program; the module's log starts afresh, so
    /// sent() holds only what the test caused.
    void goOnline() {
        ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
        mainState().PostOnline();
        host.engine().clearLog();
    }

    /// Command lines the module has received (since goOnline()).
    QStringList sent() { return host.engine().receivedLines(); }

    /// The window state: `state` itself, or the state a main window holds.
    MainWindowState& mainState() {
        if constexpr (std::is_base_of_v<MainWindowState, State>)
            return state;
        else
            return state.state();
    }

    // Declared before the state: the device object closes its port while the line still exists.
    FakeDeviceLine host;
    State state;
    clsPL2Pelta2* pelta2 = nullptr;

private:
    int m_baud;
    bool m_onlyPort;
};
