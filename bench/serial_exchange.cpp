// Exchanges per second of the parameter read and write against the fake indexer over a
// pseudo-terminal: the program's own cost per exchange, with the device answering at once.

#include "device/ClassSerialComm.h"
#include "fakedevice/FakeQx410Host.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
struct Link {
    FakeQx410Host host;
    SerialPort port;
    ClassSerialComm comm;
    bool ready = false;

    explicit Link(bool echo) {
        host.engine().setAxis(1);
        host.engine().setEcho(echo);
        if (!host.start())
            return;
        host.installAsPort(1);
        comm.setupClass(&port, 1, 19200, echo, 1, 2000);
        ready = comm.manualConnect();
    }
};

void readParameter(benchmark::State& state) {
    Link link(state.range(0) != 0);
    if (!link.ready) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    QString value;
    for (auto _ : state) {
        if (link.comm.readParameter(QStringLiteral("10B"), value) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void writeParameter(benchmark::State& state) {
    Link link(state.range(0) != 0);
    if (!link.ready) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    for (auto _ : state) {
        if (link.comm.writeParameter(QStringLiteral("10B"), QStringLiteral("0042")) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(readParameter)->ArgName("echo")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(writeParameter)->ArgName("echo")->Arg(1)->Arg(0)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
