// What a user waits for outside the device: the start-up until the Open dialog is offered, and
// opening and saving a project whose every table row is filled, with the real children of a
// project. The fake indexer answers on a pseudo-terminal as COM1 so the start-up runs its device
// probe as it does at a desk. Peak memory is the process's resident high-water mark after the run.

#include "app/ProgramChildren.h"
#include "app/StartUp.h"
#include "device/Session.h"
#include "fakedevice/FakeQx410Host.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/Zadbase.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"

#include "ThreadTimes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {
const QString kProgramDir = QStringLiteral(QUINDALORE_BENCH_PROGRAM_DIR);

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

/// The machine's load before a benchmark's passes and after them, as the counters load_start and
/// load_end.
class LoadNoted {
public:
    explicit LoadNoted(benchmark::State& state) : m_state(state), m_start(loadAverage()) {}
    ~LoadNoted() {
        m_state.counters["load_start"] = m_start;
        m_state.counters["load_end"] = loadAverage();
    }
    LoadNoted(const LoadNoted&) = delete;
    LoadNoted& operator=(const LoadNoted&) = delete;

private:
    benchmark::State& m_state;
    double m_start;
};

/// The program's surroundings for one benchmark: the fake module as COM1, the utility library
/// registered, the machine defaults of the program folder, every box answered with its default.
struct Desk {
    FakeQx410Host host;
    Zadbase library{kProgramDir + QStringLiteral("/VexInfo.mdb")};
    bool ready = false;

    Desk() {
        // The module at the program's default rate: the start-up finds it at the first try, as at
        // a desk where the settings match.
        host.engine().setBaud(9600);
        if (!host.start())
            return;
        host.installAsPort(1);
        if (!Utility::registerLibrary(kProgramDir + QStringLiteral("/") + Utility::libraryFileName()))
            return;
        Registry::setMachineDefaultsFile(kProgramDir + QStringLiteral("/") +
                                         Registry::machineDefaultsFileName());
        FileCommands::setProgramFolder(kProgramDir);
        // The program's own project children and windows, as the start-up installs them.
        ProgramChildren::install();
        setZadbase(&library);
        MessageLayer::setHandler([](const MessageRecord& box) {
            // The save question at the end: the benchmark keeps nothing.
            return box.buttons() == vb::vbYesNoCancel ? int(vb::vbNo) : box.defaultButton();
        });
        FileDialogs::setHandler([](const FileDialogs::Request&) { return QString(); });
        ready = true;
    }
    ~Desk() {
        setZadbase(nullptr);
        FileDialogs::setHandler({});
        MessageLayer::setHandler({});
        MessageLayer::setParentWindow(nullptr);
        fMainForm = nullptr;
    }
};

/// The pauses the start-up makes on purpose: the splash's second and the closing second.
constexpr double kStartUpPauses = 2.0;

void startUpToOpenDialog(benchmark::State& state) {
    double beyondPauses = 0;
    int runs = 0;
    Desk desk;
    if (!desk.ready) {
        state.SkipWithError("no pseudo-terminal or utility library");
        return;
    }
    const LoadNoted load(state);
    for (auto _ : state) {
        QElapsedTimer clock;
        double toDialog = 0;
        FileDialogs::setHandler([&](const FileDialogs::Request&) {
            toDialog = clock.nsecsElapsed() / 1e9;
            return QString();
        });
        Session session;
        std::unique_ptr<frmMain> window;
        clock.start();
        if (!StartUp::StartNewInstance(QByteArray(), session, window) || toDialog == 0) {
            state.SkipWithError("the start-up did not offer the Open dialog");
            break;
        }
        state.SetIterationTime(toDialog);
        beyondPauses += toDialog - kStartUpPauses;
        ++runs;
        state.PauseTiming();
        window->close();
        window.reset();
        fMainForm = nullptr;
        state.ResumeTiming();
    }
    // The program's own time: everything but the two pauses.
    state.counters["beyond_pauses_ms"] = runs > 0 ? beyondPauses / runs * 1e3 : 0;
    state.counters["peak_MiB"] = peakResidentMiB();
}

/// A started program with a project from the template whose every row of the index, zone and jog
/// tables is filled, open.
struct FullProject : Desk {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("Full.qdx"));
    Session session;
    std::unique_ptr<frmMain> window;

    FullProject() {
        if (!ready)
            return;
        ready = false;
        if (!StartUp::StartNewInstance(QByteArray(), session, window))
            return;
        if (!QFile::copy(kProgramDir + QStringLiteral("/Quindalore.qdw"), file))
            return;
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!window->CommandLineOpenProject(file) || !fillEveryRow(*window->state().CurrentProject()))
            return;
        // The measured open must be the quiet one a user has: a box at open (a value the program
        // refuses) would time its error path instead. The reopen question is the one box expected.
        int boxes = 0;
        MessageLayer::setHandler([&boxes](const MessageRecord& box) {
            if (box.icon() != vb::vbQuestion) {
                ++boxes;
                fprintf(stderr, "at open: %s\n", qPrintable(box.text));
            }
            return box.defaultButton();
        });
        ready = window->CommandLineOpenProject(file) && boxes == 0;
        MessageLayer::setHandler([](const MessageRecord& box) { return box.defaultButton(); });
    }
    ~FullProject() {
        if (window)
            window->close();
        window.reset();
    }

    /// Every index step, zone and jog speed carries a value and waits to be downloaded, written
    /// by the tables themselves and saved, so that the file holds what the program writes.
    static bool fillEveryRow(clsPL2Project& project) {
        BlockMatrix& steps = *project.Position()->LoadFromProject();
        for (int row = 1; row <= steps.Rows(); ++row) {
            const QStringList step = {QStringLiteral("step%1").arg(row - 1),
                                      QStringLiteral("I+%1.000").arg(row - 1),
                                      QStringLiteral("10.000"),
                                      QStringLiteral("-"),
                                      QStringLiteral("1.000"),
                                      QStringLiteral("ANNNN"),
                                      QStringLiteral("IT100"),
                                      QStringLiteral("1"),
                                      QStringLiteral("END")};
            for (int i = 0; i < step.size(); ++i)
                steps.setCell(IndexColumn::Label + i, row, step.at(i));
        }
        BlockMatrix& zone = *project.Zone()->LoadFromProject();
        for (int row = 1; row <= zone.Rows(); ++row) {
            zone.setCell(ZoneColumn::Lower, row, QStringLiteral("%1.000").arg((row - 1) * 10));
            zone.setCell(ZoneColumn::Upper, row, QStringLiteral("%1.000").arg((row - 1) * 10 + 5));
        }
        BlockMatrix& jog = *project.Jog()->LoadFromProject();
        for (int row = 1; row <= jog.Rows(); ++row)
            jog.setCell(JogColumn::Speed, row, QStringLiteral("%1.000").arg(row * 5));
        return project.Position()->SaveToDB() && project.Zone()->SaveToDB() && project.Jog()->SaveToDB() &&
               project.Save();
    }
};

void openProject(benchmark::State& state) {
    FullProject desk;
    if (!desk.ready) {
        state.SkipWithError("the full project could not be made");
        return;
    }
    const LoadNoted load(state);
    for (auto _ : state) {
        if (!desk.window->CommandLineOpenProject(desk.file)) {
            state.SkipWithError("open failed");
            break;
        }
    }
    state.counters["peak_MiB"] = peakResidentMiB();
}

void saveProject(benchmark::State& state) {
    FullProject desk;
    if (!desk.ready) {
        state.SkipWithError("the full project could not be made");
        return;
    }
    clsPL2Project* project = desk.window->state().CurrentProject();
    const LoadNoted load(state);
    for (auto _ : state) {
        project->setNeedsSaving(true);
        if (!project->Save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    state.counters["peak_MiB"] = peakResidentMiB();
}

/// The floor for opening: SQLite itself reading every record of every table of the same file.
void plainSqliteRead(benchmark::State& state) {
    FullProject desk;
    if (!desk.ready) {
        state.SkipWithError("the full project could not be made");
        return;
    }
    qint64 values = 0;
    const LoadNoted load(state);
    for (auto _ : state) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("plain"));
            db.setDatabaseName(desk.file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open()) {
                state.SkipWithError("cannot open the file");
                break;
            }
            for (const QString& table : db.tables()) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table));
                while (q.next())
                    for (int i = 0, n = q.record().count(); i < n; ++i)
                        values += q.value(i).isNull() ? 0 : 1;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
    }
    benchmark::DoNotOptimize(values);
}

/// The floor for saving: a plain copy of the same file.
void plainFileCopy(benchmark::State& state) {
    FullProject desk;
    if (!desk.ready) {
        state.SkipWithError("the full project could not be made");
        return;
    }
    const QString copy = desk.dir.filePath(QStringLiteral("Copy.qdx"));
    const LoadNoted load(state);
    for (auto _ : state) {
        QFile::remove(copy);
        if (!QFile::copy(desk.file, copy)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
}

BENCHMARK(startUpToOpenDialog)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(openProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(saveProject)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainSqliteRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(plainFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and working copies go to a home of the run's own, never the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quindalore"));
    QApplication::setOrganizationName(QStringLiteral("BORVENA Electric Corp."));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
