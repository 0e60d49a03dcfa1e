// Exchanges per second of the parameter read and write against the fake indexer over a
// pseudo-terminal: the program's own cost per exchange, with the device answering at once, beside
// a bare round trip of the same lines (plain write, poll and read on the pty) as the floor.
// cpu_us: CPU time of the calling thread per exchange (the fake module runs on its own thread);
// system_us: the part of that the kernel spent for the thread (its system calls and wake-ups);
// wakeups: the times per exchange the calling thread slept and was woken again.

#include "ThreadTimes.h"
#include "device/ClassSerialComm.h"
#include "fakedevice/FakeQx410Host.h"
#include "fakedevice/RawPty.h"
#include "platform/SerialPort.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
/// Where a measurement starts: the thread's CPU time, its kernel part and its wake-ups, and the
/// machine's load.
struct Start {
    double cpu = threadCpuSeconds();
    double system = threadSystemSeconds();
    long wakeups = threadWakeups();
    double load = loadAverage();
};

/// CPU microseconds, their kernel part and wake-ups of this thread per iteration, from `start` on,
/// and the load before and after.
void reportCpu(benchmark::State& state, const Start& start) {
    state.counters["load_start"] = start.load;
    state.counters["load_end"] = loadAverage();
    const double n = double(state.iterations());
    state.counters["cpu_us"] = n > 0 ? (threadCpuSeconds() - start.cpu) / n * 1e6 : 0;
    state.counters["system_us"] = n > 0 ? (threadSystemSeconds() - start.system) / n * 1e6 : 0;
    state.counters["wakeups"] = n > 0 ? double(threadWakeups() - start.wakeups) / n : 0;
}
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
    const Start cpu;
    for (auto _ : state) {
        if (link.comm.readParameter(QStringLiteral("10B"), value) != 0) {
            state.SkipWithError("read failed");
            break;
        }
    }
    reportCpu(state, cpu);
    state.SetItemsProcessed(state.iterations());
}

void writeParameter(benchmark::State& state) {
    Link link(state.range(0) != 0);
    if (!link.ready) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const Start cpu;
    for (auto _ : state) {
        if (link.comm.writeParameter(QStringLiteral("10B"), QStringLiteral("0042")) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    reportCpu(state, cpu);
    state.SetItemsProcessed(state.iterations());
}

/// The same lines with nothing of the program: write the command, then poll and read until the
/// echo and the reply (two line ends) are in.
void bareRoundTrip(benchmark::State& state, const char* command) {
    FakeQx410Host host;
    host.engine().setAxis(1);
    if (!host.start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const int fd = openRawPty(host.slavePath(), B19200);
    if (fd < 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    const std::string line = std::string(command) + '\r';
    char buffer[256];
    const Start cpu;
    for (auto _ : state) {
        if (::write(fd, line.data(), line.size()) != ssize_t(line.size())) {
            state.SkipWithError("write failed");
            break;
        }
        int ends = 0;
        while (ends < 2) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            for (ssize_t i = 0; i < n; ++i)
                ends += buffer[i] == '\r';
        }
        if (ends < 2) {
            state.SkipWithError("no reply");
            break;
        }
    }
    reportCpu(state, cpu);
    state.SetItemsProcessed(state.iterations());
    ::close(fd);
}

void bareRead(benchmark::State& state) {
    bareRoundTrip(state, "1PRM10B");
}
void bareWrite(benchmark::State& state) {
    bareRoundTrip(state, "1PRM10B=0042");
}

BENCHMARK(readParameter)->ArgName("echo")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(writeParameter)->ArgName("echo")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(bareRead)->UseRealTime();
BENCHMARK(bareWrite)->UseRealTime();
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
