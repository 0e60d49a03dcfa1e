// Download All and Upload All from the main window on the screen (its status bar showing each row's
// text) against the fake indexer paced like a serial line (each reply character arrives when it
// would over the wire): a project made from the shipped template with every index step, jog speed
// and zone filled, sent to the module and read back at 19200 and at 38400 baud; and the same of a
// fresh project, the template as File New makes it, nothing filled (fresh...: a row of an empty
// table is counted and shown but not sent, so more of the time goes to the windows). Each runs
// quiet and with busy_cores:4, four threads of the bench keeping four cores busy meanwhile, as
// other programs on a desktop may. Reports for each:
// - ratio_to_wire: the program's wall time over the wire time of the characters exchanged (1.0
//   would be a program that costs nothing beyond the line itself);
// - cpu_us_per_command: the CPU time of the program's own (main) thread per command line, without
//   the fake module's thread;
// - system_us_per_command: the part of that CPU time the kernel spent for the thread (its system
//   calls, sleeps and wake-ups), as the kernel accounts it; the rest is the program's own work;
// - longest_gap_ms: the longest time the line stood idle between a reply and the next command;
// - wakeups_per_command: the times the main thread went to sleep and was woken again, per command
//   line (each costs a context switch, and on a virtual machine most of the thread's CPU time);
// - peer_late_us_per_command: how late the fake module took a command or sent a reply character
//   against its time on the wire, per command line: the peer's own share of the wall time, which
//   the ratio counts against the program;
// - load_start, load_end: the machine's load average over the last minute (/proc/loadavg) before
//   the measured passes and after them, the bench's own busy threads counted in the second.
// bareLines replays the command lines of the same Download All with nothing of the program: a
// loop that writes each line, then polls and reads what has come until its answer (echo and reply)
// is in, with the same counters. It is the floor this machine's kernel and the fake module set for
// any program on this line.
// The slow runs do the same against a module that answers every parameter read and write 300 ms
// late (the echo at once, the reply after the pause), as a module busy with other work may: Download
// All and Upload All of the program (slowDownloadAll, slowUploadAll) beside the bare loop replaying
// the lines of each against the same module (slowBareDownload, slowBareUpload). Their times are the
// figures to compare; at 19200 baud, one pass each.
// relay_ms:16 runs the same through a relay that hands the module's output on only every 16 ms, as
// a USB serial adapter does; the bare loops of those runs go through the same relay.
// The windows are on the screen of each Qt platform in turn, a process for each (Qt chooses its
// platform once per process): offscreen, then the X server (xcb) of DISPLAY, or of an Xvfb the
// bench starts on a free display when none is set. Every benchmark's name begins with its platform.
// With QT_QPA_PLATFORM set, only that platform runs, in this process.

#include "ThreadTimes.h"
#include "app/ProgramChildren.h"
#include "device/clsPL2Pelta2.h"
#include "fakedevice/FakeQx410Host.h"
#include "fakedevice/RawPty.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/Database.h"
#include "platform/MessageBox.h"
#include "platform/Painting.h"
#include "platform/Registry.h"
#include "platform/SerialPort.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "support/OwnXServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
const QString kProgramDir = QStringLiteral(QUINDALORE_BENCH_PROGRAM_DIR);

/// The template's record of `pn` gets `value` as shown and as sent.
bool storeParameter(const QString& file, const QString& pn, const QString& value) {
    Database db = Database::open(file);
    Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        if (rs.text(QStringLiteral("pn")) == pn) {
            rs.Edit();
            rs.setField(QStringLiteral("value"), value);
            rs.setField(QStringLiteral("ControllerValue"), value);
            rs.Update();
            return true;
        }
    }
    return false;
}

struct Bench {
    QTemporaryDir dir;
    FakeQx410Host host;
    std::unique_ptr<frmMain> w;
    QStringList boxes;
    QString error;
    int relayMs = 0;

    /// The line as the measured passes have it: paced like the wire, through the relay if any.
    void measure() {
        host.setWirePacing(true);
        host.setDeliveryTicks(relayMs);
    }

    /// `filled`: every index step, jog speed and zone filled; else the template as it is.
    /// `slowParameterMs` > 0: the module answers every parameter command that much later.
    /// `relayMs` > 0: once measuring starts (measure()), the module's output reaches the program
    /// only every that many milliseconds.
    Bench(int baud, bool filled, int slowParameterMs, int relayMs) : relayMs(relayMs) {
        const QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
        const QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
        QString why;
        if (!Utility::registerLibrary(kProgramDir + QLatin1Char('/') + Utility::libraryFileName(), &why)) {
            error = QStringLiteral("utility library: ") + why;
            return;
        }
        Zadbase library(kProgramDir + QStringLiteral("/VexInfo.mdb"), za);
        if (library.ZadbCopy(2) != 0 || library.ZadbOpen() != 0 ||
            library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 400, 0x600, 0xFFFF, 0xFFFF, 1) != 0 ||
            library.ZadbClose() != 0 || !QFile::copy(kProgramDir + QStringLiteral("/Quindalore.qdw"), file)) {
            error = QStringLiteral("cannot prepare the databases");
            return;
        }
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The project keeps the link's rate, so every pass runs at the same speed.
        if (!storeParameter(file, QStringLiteral("Pn801"),
                            baud == 38400 ? QStringLiteral("2") : QStringLiteral("1"))) {
            error = QStringLiteral("no Pn801 in the template");
            return;
        }
        host.engine().setBaud(baud);
        if (slowParameterMs > 0)
            host.engine().injectFault(
                QStringLiteral("PRM*"),
                FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, slowParameterMs});
        if (!host.start()) {
            error = host.errorString();
            return;
        }
        host.installAsPort(1);

        w = std::make_unique<frmMain>();
        w->state().setAxis(QStringLiteral("0"));
        w->state().setCOM(0);
        w->state().setBaudRate(baud);
        w->state().setEcho(1);
        w->state().setZADatabasePath(za);
        if (!StartupDatabase::GetTableNames(w->session())) {
            error = QStringLiteral("no table names");
            return;
        }
        auto lists = std::make_shared<clsPL2ComboList>();
        lists->DatabasePath(za);
        lists->GetComboLists(w->state().DecDataTable());
        w->state().setComboList(lists);
        w->StartPelta2();
        auto project = std::make_shared<clsPL2Project>(w->session(), ProgramChildren::standard(), za);
        project->setWorkingDirectory(dir.path());
        if (!project->OpenProject(file, QStringLiteral("Axis1.qdx"), why) || !w->setCurrentProject(project)) {
            error = QStringLiteral("cannot open the project: ") + why;
            return;
        }
        if (filled)
            fillTables(*project);
        if (w->state().Pelta2()->GoOnline(true) != 0) {
            error = QStringLiteral("the module does not answer");
            return;
        }
        w->PostOnline();
        // On the screen, as the user has it: the status bar shows each row's text as it goes.
        w->show();
        Painting::paintShown(w.get(), 2000);
        // What the showing left to be deleted: the program's event loop deletes it before the user
        // can choose a command. Left waiting here, it would wake the event loop at every paint of
        // the transfer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MessageLayer::setHandler([this](const MessageRecord& r) {
            boxes << r.text;
            return r.defaultButton();
        });
    }
    ~Bench() {
        MessageLayer::setHandler({});
        if (w && w->state().Pelta2())
            w->state().Pelta2()->GoOffline();
        w.reset();
    }

    static void fillTables(clsPL2Project& project) {
        BlockMatrix& steps = *project.Position()->LoadFromProject();
        for (int row = 1; row <= steps.Rows(); ++row) {
            const QStringList step = {QString(),
                                      QStringLiteral("A+%1.000").arg(row),
                                      QStringLiteral("10.000"),
                                      QStringLiteral("-"),
                                      QStringLiteral("1.000"),
                                      QStringLiteral("NNNNN"),
                                      QStringLiteral("IT%1").arg(row),
                                      QStringLiteral("1"),
                                      QStringLiteral("END")};
            for (int i = 0; i < step.size(); ++i)
                steps.setCell(IndexColumn::Label + i, row, step.at(i));
        }
        project.Position()->SaveToDB();
        BlockMatrix& jog = *project.Jog()->LoadFromProject();
        for (int row = 1; row <= jog.Rows(); ++row)
            jog.setCell(JogColumn::Speed, row, QStringLiteral("%1.000").arg(row * 10));
        project.Jog()->SaveToDB();
        BlockMatrix& zone = *project.Zone()->LoadFromProject();
        for (int row = 1; row <= zone.Rows(); ++row) {
            zone.setCell(ZoneColumn::Lower, row, QStringLiteral("%1.000").arg(row));
            zone.setCell(ZoneColumn::Upper, row, QStringLiteral("%1.500").arg(row));
        }
        project.Zone()->SaveToDB();
    }
};

/// `cores` threads that keep a core busy each, from construction to destruction: the load of other
/// programs on the machine.
class BackgroundLoad {
public:
    explicit BackgroundLoad(int cores) {
        for (int i = 0; i < cores; ++i)
            m_threads.emplace_back([this] {
                unsigned x = 1;
                while (!m_stop.load(std::memory_order_relaxed))
                    for (int k = 0; k < 10000; ++k)
                        x = x * 1664525u + 1013904223u;
                m_sink.fetch_add(x, std::memory_order_relaxed);
            });
    }
    ~BackgroundLoad() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_sink{0};
    std::vector<std::thread> m_threads;
};

/// What the passes over the line add up to, and the counters made of it.
class LineFigures {
public:
    /// Before the first pass, with the background load not yet started.
    void begin() { m_loadStart = loadAverage(); }
    void start(FakeQx410Host& host) {
        host.resetWireTime();
        m_timer.start();
        m_cpuBefore = threadCpuSeconds();
        m_wakeupsBefore = threadWakeups();
        m_systemBefore = threadSystemSeconds();
    }
    void stop(const FakeQx410Host& host, qint64 lines) {
        m_program += double(m_timer.nsecsElapsed()) / 1e9;
        m_cpu += threadCpuSeconds() - m_cpuBefore;
        m_wakeups += threadWakeups() - m_wakeupsBefore;
        m_system += threadSystemSeconds() - m_systemBefore;
        m_wire += double(host.wireTime()) / 1e6;
        m_gap = std::max(m_gap, double(host.longestIdleGap()) / 1e3);
        m_late += double(host.pacingLateness());
        m_lines += lines;
    }
    void report(benchmark::State& state) const {
        const double lines = double(m_lines);
        state.counters["commands"] = benchmark::Counter(lines, benchmark::Counter::kAvgIterations);
        state.counters["wire_s"] = benchmark::Counter(m_wire, benchmark::Counter::kAvgIterations);
        state.counters["ratio_to_wire"] = m_wire > 0 ? m_program / m_wire : 0;
        state.counters["cpu_us_per_command"] = lines > 0 ? m_cpu / lines * 1e6 : 0;
        state.counters["longest_gap_ms"] = m_gap;
        state.counters["system_us_per_command"] = lines > 0 ? m_system / lines * 1e6 : 0;
        state.counters["wakeups_per_command"] = lines > 0 ? double(m_wakeups) / lines : 0;
        state.counters["peer_late_us_per_command"] = lines > 0 ? m_late / lines : 0;
        state.counters["load_start"] = m_loadStart;
        state.counters["load_end"] = loadAverage();
    }

private:
    QElapsedTimer m_timer;
    double m_cpuBefore = 0;
    double m_systemBefore = 0;
    double m_system = 0;
    long m_wakeupsBefore = 0;
    double m_program = 0;
    double m_wire = 0;
    double m_cpu = 0;
    double m_gap = 0;
    double m_late = 0;
    double m_loadStart = -1;
    long m_wakeups = 0;
    qint64 m_lines = 0;
};

enum class Direction { Download, Upload };
enum class Project { Fresh, Filled };

/// The cores the background load keeps busy.
constexpr int kBusyCores = 4;

/// How late the slow runs' module answers a parameter command.
constexpr int kSlowParameterMs = 300;

/// The arguments: baud, relay_ms and, but for the slow runs, busy_cores.
int busyCores(const benchmark::State& state, int slowParameterMs) {
    return slowParameterMs > 0 ? 0 : int(state.range(2));
}

void transfer(benchmark::State& state, Direction direction, Project project, int slowParameterMs = 0) {
    Bench bench(int(state.range(0)), project == Project::Filled, slowParameterMs, int(state.range(1)));
    if (!bench.error.isEmpty()) {
        state.SkipWithError(bench.error.toStdString().c_str());
        return;
    }
    if (direction == Direction::Upload) {
        // The module gets the filled project first, at full speed, so that there is data to read.
        bench.w->transfers().mnuToolsDownloadAll_Click();
        if (bench.boxes.value(1) != QLatin1String("Download All complete!")) {
            state.SkipWithError(
                ("cannot fill the module: " + bench.boxes.join(QStringLiteral(" | "))).toStdString().c_str());
            return;
        }
        MessageLayer::setHandler([&bench](const MessageRecord& r) {
            bench.boxes << r.text;
            return r.text.startsWith(QLatin1String("Commit uploaded data")) ? int(vb::vbYes)
                                                                            : r.defaultButton();
        });
    }
    bench.measure();
    const QString success =
        direction == Direction::Download
            ? QStringLiteral("Download All complete!")
            : QStringLiteral("All tables and parameters successfully uploaded from controller.");
    LineFigures figures;
    figures.begin();
    const BackgroundLoad load(busyCores(state, slowParameterMs));
    for (auto _ : state) {
        bench.boxes.clear();
        bench.host.engine().clearLog();
        figures.start(bench.host);
        if (direction == Direction::Download)
            bench.w->transfers().mnuToolsDownloadAll_Click();
        else
            bench.w->transfers().mnuToolsUploadAll_Click();
        figures.stop(bench.host, bench.host.engine().receivedLines().size());
        if (std::none_of(bench.boxes.begin(), bench.boxes.end(),
                         [&](const QString& box) { return box.startsWith(success); })) {
            state.SkipWithError(
                ("unexpected outcome: " + bench.boxes.join(QStringLiteral(" | "))).toStdString().c_str());
            return;
        }
    }
    figures.report(state);
}

/// Replays the command lines of the program's Download All, or of its Upload All, as a bare
/// client: write a line, then poll and read until its answer is in.
void bareReplay(benchmark::State& state, Direction direction, Project project, int slowParameterMs = 0) {
    const int baud = int(state.range(0));
    Bench bench(baud, project == Project::Filled, slowParameterMs, int(state.range(1)));
    if (!bench.error.isEmpty()) {
        state.SkipWithError(bench.error.toStdString().c_str());
        return;
    }
    // The program's own transfer, at full speed, gives the lines; an upload needs a filled module.
    bench.host.engine().clearLog();
    bench.w->transfers().mnuToolsDownloadAll_Click();
    if (bench.boxes.value(1) != QLatin1String("Download All complete!")) {
        state.SkipWithError(
            ("no Download All: " + bench.boxes.join(QStringLiteral(" | "))).toStdString().c_str());
        return;
    }
    if (direction == Direction::Upload) {
        MessageLayer::setHandler([&bench](const MessageRecord& r) {
            bench.boxes << r.text;
            return r.text.startsWith(QLatin1String("Commit uploaded data")) ? int(vb::vbYes)
                                                                            : r.defaultButton();
        });
        bench.boxes.clear();
        bench.host.engine().clearLog();
        bench.w->transfers().mnuToolsUploadAll_Click();
        if (std::none_of(bench.boxes.begin(), bench.boxes.end(), [](const QString& box) {
                return box.startsWith(
                    QLatin1String("All tables and parameters successfully uploaded from controller."));
            })) {
            state.SkipWithError(
                ("no Upload All: " + bench.boxes.join(QStringLiteral(" | "))).toStdString().c_str());
            return;
        }
    }
    std::vector<QByteArray> lines;
    for (const QString& command : bench.host.engine().receivedLines())
        lines.push_back(command.toLatin1() + '\r');
    // Each answer is the echo and the reply, each ending in the module's line ending.
    const char lineEnd = bench.host.lineEnding().back();
    const int answerLines = bench.host.engine().echo() ? 2 : 1;
    // The program stays online but idle: it reads nothing while its event loop does not run.
    const int fd = openRawPty(bench.host.slavePath(), baud == 38400 ? B38400 : B19200);
    if (fd < 0) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    bench.measure();
    LineFigures figures;
    figures.begin();
    const BackgroundLoad load(busyCores(state, slowParameterMs));
    qint64 unanswered = 0;
    char buffer[512];
    for (auto _ : state) {
        figures.start(bench.host);
        for (const QByteArray& line : lines) {
            if (::write(fd, line.constData(), size_t(line.size())) != line.size()) {
                state.SkipWithError("write failed");
                ::close(fd);
                return;
            }
            int ends = 0;
            while (ends < answerLines) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5000) <= 0)
                    break;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                ends += int(std::count(buffer, buffer + n, lineEnd));
            }
            if (ends != answerLines)
                ++unanswered;
        }
        figures.stop(bench.host, qint64(lines.size()));
    }
    ::close(fd);
    if (unanswered > 0) {
        state.SkipWithError(
            QStringLiteral("%1 answers did not come whole").arg(unanswered).toStdString().c_str());
        return;
    }
    figures.report(state);
}

/// Registers every benchmark under `platform`'s name. The program's runs and the bare loops of
/// the same line and load follow one another, so that a change in the machine's load between them
/// stays small.
void registerAll(const std::string& platform) {
    using Run = std::function<void(benchmark::State&)>;
    struct Family {
        const char* name;
        Run run;
    };
    const Family line[] = {
        {"downloadAll", [](benchmark::State& s) { transfer(s, Direction::Download, Project::Filled); }},
        {"bareLines", [](benchmark::State& s) { bareReplay(s, Direction::Download, Project::Filled); }},
        {"uploadAll", [](benchmark::State& s) { transfer(s, Direction::Upload, Project::Filled); }},
        {"bareUpload", [](benchmark::State& s) { bareReplay(s, Direction::Upload, Project::Filled); }},
        {"freshDownloadAll", [](benchmark::State& s) { transfer(s, Direction::Download, Project::Fresh); }},
        {"freshBareLines", [](benchmark::State& s) { bareReplay(s, Direction::Download, Project::Fresh); }},
        {"freshUploadAll", [](benchmark::State& s) { transfer(s, Direction::Upload, Project::Fresh); }},
        {"freshBareUpload", [](benchmark::State& s) { bareReplay(s, Direction::Upload, Project::Fresh); }},
    };
    // baud, relay_ms, busy_cores
    const std::array<int64_t, 3> lineArgs[] = {
        {19200, 0, 0},          {38400, 0, 0},  {19200, 0, kBusyCores},
        {38400, 0, kBusyCores}, {19200, 16, 0}, {38400, 16, 0},
    };
    for (const auto& args : lineArgs)
        for (const Family& family : line)
            benchmark::RegisterBenchmark((platform + '/' + family.name).c_str(), family.run)
                ->ArgNames({"baud", "relay_ms", "busy_cores"})
                ->Args({args[0], args[1], args[2]})
                ->Unit(benchmark::kSecond)
                ->UseRealTime()
                ->Iterations(2);
    const Family slow[] = {
        {"slowDownloadAll",
         [](benchmark::State& s) { transfer(s, Direction::Download, Project::Filled, kSlowParameterMs); }},
        {"slowBareDownload",
         [](benchmark::State& s) { bareReplay(s, Direction::Download, Project::Filled, kSlowParameterMs); }},
        {"slowUploadAll",
         [](benchmark::State& s) { transfer(s, Direction::Upload, Project::Filled, kSlowParameterMs); }},
        {"slowBareUpload",
         [](benchmark::State& s) { bareReplay(s, Direction::Upload, Project::Filled, kSlowParameterMs); }},
    };
    for (const Family& family : slow)
        benchmark::RegisterBenchmark((platform + '/' + family.name).c_str(), family.run)
            ->ArgNames({"baud", "relay_ms"})
            ->Args({19200, 0})
            ->Unit(benchmark::kSecond)
            ->UseRealTime()
            ->Iterations(1);
}

/// Runs this program again with `platform` as its Qt platform (and `display` as its X display when
/// not empty) and waits for it; its output is this one's. The child's exit status.
int runOnPlatform(char** argv, const char* platform, const std::string& display) {
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("QT_QPA_PLATFORM", platform, 1);
        if (!display.empty())
            ::setenv("DISPLAY", display.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("bench_download_all: exec");
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

/// Runs every benchmark offscreen, then on an X server; the worse exit status.
int runOnEveryPlatform(char** argv) {
    std::printf("== offscreen ==\n");
    int status = runOnPlatform(argv, "offscreen", std::string());
    const char* shared = std::getenv("DISPLAY");
    if (shared && *shared) {
        std::printf("== xcb on DISPLAY=%s ==\n", shared);
        return std::max(status, runOnPlatform(argv, "xcb", shared));
    }
    const OwnXServer server;
    if (server.display().empty()) {
        std::printf("== xcb skipped: no DISPLAY is set and no X server of its own: %s ==\n",
                    server.whyNone().c_str());
        return status;
    }
    std::printf("== xcb on an Xvfb of its own, DISPLAY=%s ==\n", server.display().c_str());
    return std::max(status, runOnPlatform(argv, "xcb", server.display()));
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return runOnEveryPlatform(argv);
    // Settings and working copies of the run stay out of the user's own folders.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindalore"));
    QApplication::setOrganizationName(QStringLiteral("BORVENA Electric Corp."));
    Registry::setMachineDefaultsFile(kProgramDir + QLatin1Char('/') + Registry::machineDefaultsFileName());
    registerAll(QGuiApplication::platformName().toStdString());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
