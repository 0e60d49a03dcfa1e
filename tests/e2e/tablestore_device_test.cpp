// A module keeps the table rows it is sent in working memory until it is told to store them, and a
// module that restarts before the store loads its stored tables again. A download cut short inside
// a table or at its store, then a power cycle, then Download New: every row the module lacks must
// still be marked, and sent.

#include "e2e/ProgramFixture.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/KindSignals.h"

#include <array>

namespace {

const QString kDownloadError = QStringLiteral("Error downloading data to controller!");

struct StoreCase {
    const char* name;
    ChildKind table;
    const char* store; ///< the table's store command
    int hangUpAtRow;   ///< the line goes dead inside this row's writes; 0: the module is silent at the store
    const char* records; ///< the table of the working copy
};

/// The tables of the working copy beside the module's stored ones.
class StoredRows : public RunningProgram {
protected:
    /// The device texts of every row of the working copy's `table`, each row as the module holds
    /// it (step, zone or speed number first).
    QList<QStringList> projectRows(const QString& table) const {
        static const std::array<const char*, 9> index = {"Index",           "ControllerPosition",
                                                         "ControllerSpeed", "ControllerRDST",
                                                         "ControllerRSPD",  "POut",
                                                         "Event",           "Loop",
                                                         "ControllerNext"};
        QList<QStringList> rows;
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(table, QStringLiteral("ID"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            QStringList row;
            if (table == QLatin1String("tblPosition"))
                for (const char* f : index)
                    row << rs.text(QLatin1String(f)).trimmed();
            else if (table == QLatin1String("tblZone"))
                row << rs.text(QStringLiteral("Zone")) << rs.text(QStringLiteral("ControllerLowerLimit"))
                    << rs.text(QStringLiteral("ControllerUpperLimit"));
            else
                row << rs.text(QStringLiteral("Jog")) << rs.text(QStringLiteral("ControllerValue"));
            rows << row;
        }
        return rows;
    }

    /// The same rows as the module has them in stored memory.
    QList<QStringList> storedOnModule(const QString& table, const QList<QStringList>& like) {
        QList<QStringList> rows;
        FakeQx410Engine& m = host.engine();
        for (const QStringList& p : like) {
            const int n = p[0].toInt();
            QStringList row{p[0]};
            if (table == QLatin1String("tblPosition"))
                for (int field = 1; field <= 8; ++field)
                    row << m.storedIndexField(n, field);
            else if (table == QLatin1String("tblZone"))
                row << m.storedZoneLimit(n, 1) << m.storedZoneLimit(n, 2);
            else
                row << m.storedJogSpeed(n);
            rows << row;
        }
        return rows;
    }
};

class TableStore : public StoredRows, public ::testing::WithParamInterface<StoreCase> {
protected:
    void SetUp() override {
        StoredRows::SetUp();
        if (HasFatalFailure())
            return;
        newProject(QStringLiteral("Axis1"));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        fillTables(*w->state().CurrentProject());
        if (HasFatalFailure())
            return;
        trigger("mnuFileSave");
        goOnline();
    }
};

TEST_P(TableStore, DownloadNewAfterAPowerCycleSendsEveryRowTheModuleDidNotStore) {
    const StoreCase& c = GetParam();
    bool armed = c.hangUpAtRow > 0;
    if (armed) {
        QObject::connect(KindSignals::of(w->state().CurrentProject(), c.table), &KindSignals::downloading, w,
                         [&](qint16 row, qint16) {
                             if (armed && row == c.hangUpAtRow) {
                                 host.engine().setUnplugAfter(1);
                                 armed = false;
                             }
                         });
    } else {
        host.engine().injectFault(QLatin1String(c.store), {FakeQx410Engine::Fault::NoReply, {}}, 1);
    }
    w->state().CurrentProject()->SetAllIsDirty();

    QStringList shown = download("mnuToolsDownloadAll");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), kDownloadError) << shown.join(u'|').toStdString();
    // The table the module never stored keeps every mark; the rows it took are lost at a restart.
    const QString records = QLatin1String(c.records);
    EXPECT_EQ(storedFlags(records).count(QStringLiteral("1")), storedFlags(records).size());

    if (host.unplugged()) {
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
    }
    host.engine().clearFaults();
    host.engine().powerCycle();
    if (!w->state().IsOnline())
        goOnline();

    shown = download("mnuToolsDownloadNew");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!")) << shown.join(u'|').toStdString();
    for (const char* table : {"tblPosition", "tblJog", "tblZone"}) {
        SCOPED_TRACE(table);
        const QString name = QLatin1String(table);
        const QList<QStringList> project = projectRows(name);
        EXPECT_EQ(storedOnModule(name, project), project);
        EXPECT_EQ(storedFlags(name).count(QStringLiteral("1")), 0);
    }
}

// Download All that fails after the module stored all three tables: Download New offers only what
// is still to go and sends no table again.
TEST_F(RunningProgram, DownloadNewAfterAFaultPastTheStoresLeavesTheStoredTablesOut) {
    struct Case {
        const char* name;
        const char* refused; ///< the command the module refuses, after the three stores
    };
    const Case cases[] = {{"a refused parameter", "PRM100*"}, {"a refused reset", "RES"}};
    newProject(QStringLiteral("Axis1"));
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    fillTables(*project);
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->SetAllIsDirty();
        host.engine().injectFault(QLatin1String(c.refused), {FakeQx410Engine::Fault::DeviceError,
                                                             QLatin1String(FakeQx410Engine::OutOfRange)});
        QStringList shown = download("mnuToolsDownloadAll");
        ASSERT_FALSE(shown.isEmpty());
        // A refused parameter is named after the error; a refused reset has no row to name.
        EXPECT_TRUE(shown.last().startsWith(kDownloadError)) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.last().contains(QLatin1String("refused Pn100")), QLatin1String(c.refused) != "RES")
            << shown.last().toStdString();
        for (const char* store : {"0PGMSTORE", "0JSPDSTORE", "0ZONESTORE"})
            EXPECT_TRUE(host.engine().receivedLines().contains(QLatin1String(store))) << store;

        host.engine().clearFaults();
        host.engine().clearLog();
        shown = download("mnuToolsDownloadNew");
        // (A download that wrote the project's Pn801 may also say that the line's rate changed.)
        ASSERT_GE(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_TRUE(
            shown.first().startsWith(QStringLiteral("The following items have been modified:\rMechanical "
                                                    "System, All parameters, ")))
            << shown.first().toStdString();
        EXPECT_FALSE(shown.first().contains(QStringLiteral("table"))) << shown.first().toStdString();
        EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!"));
        for (const QString& line : host.engine().receivedLines())
            EXPECT_FALSE(line.contains(QStringLiteral("PGM")) || line.contains(QStringLiteral("JSPD")) ||
                         line.contains(QStringLiteral("ZONE")))
                << line.toStdString();
        host.engine().clearLog();
    }
}

struct StopCase {
    const char* name;
    ChildKind kind; ///< the data set the Stop button is pressed in
    int atRow;      ///< when it announces this row
    /// The store commands Download New must send: the tables the module had not stored.
    QStringList stores;
};

// The project is in step with nothing marked, and the module has since lost its tables (another
// project went to it, say). Download All stopped by the user in a table or in the parameters: only
// the tables the module stored before the stop are in its memory. Download New finishes the rest,
// parameters and reset included, and the module's stored tables are the project's.
class StoppedDownloadAll : public StoredRows, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoppedDownloadAll, DownloadNewSendsEverythingTheModuleDidNotStore) {
    const StopCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("Axis1")));
    QStringList shown = download("mnuToolsDownloadAll");
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    for (const char* table : {"tblPosition", "tblJog", "tblZone"})
        ASSERT_EQ(storedFlags(QLatin1String(table)).count(QStringLiteral("1")), 0) << table;
    for (const char* init : {"0PGMINIT", "0JSPDINIT", "0ZONEINIT"})
        host.engine().handleLine(QLatin1String(init));

    clsPL2Project* project = w->state().CurrentProject();
    bool armed = true;
    QObject::connect(KindSignals::of(project, c.kind), &KindSignals::downloading, w, [&](qint16 row, qint16) {
        if (armed && row == c.atRow && w->state().Procedure()) {
            armed = false;
            w->state().Procedure()->window()->cmdStop()->click();
        }
    });
    host.engine().clearLog();
    shown = download("mnuToolsDownloadAll");
    ASSERT_FALSE(armed);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download All terminated!")) << shown.join(u'|').toStdString();
    host.engine().powerCycle();

    host.engine().clearLog();
    shown = download("mnuToolsDownloadNew");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!")) << shown.join(u'|').toStdString();
    const QStringList lines = host.engine().receivedLines();
    QStringList stores;
    for (const QString& line : lines)
        if (line.endsWith(QLatin1String("STORE")))
            stores << line;
    EXPECT_EQ(stores, c.stores);
    EXPECT_FALSE(lines.filter(QStringLiteral("0PRM100=")).isEmpty());
    EXPECT_EQ(lines.value(lines.size() - 1), QStringLiteral("0RES"));
    for (const char* table : {"tblPosition", "tblJog", "tblZone"}) {
        SCOPED_TRACE(table);
        const QString name = QLatin1String(table);
        const QList<QStringList> rows = projectRows(name);
        EXPECT_EQ(storedOnModule(name, rows), rows);
        EXPECT_EQ(storedFlags(name).count(QStringLiteral("1")), 0);
    }
    EXPECT_FALSE(project->IsDirty());
}

INSTANTIATE_TEST_SUITE_P(
    Stopped, StoppedDownloadAll,
    ::testing::Values(
        StopCase{"in_the_index_table", ChildKind::Position, 102, {"0PGMSTORE", "0JSPDSTORE", "0ZONESTORE"}},
        StopCase{"in_the_jog_table", ChildKind::Jog, 9, {"0JSPDSTORE", "0ZONESTORE"}},
        StopCase{"in_the_zone_table", ChildKind::Zone, 17, {"0ZONESTORE"}},
        StopCase{"in_the_parameters", ChildKind::Editor, 50, {}}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    CutShort, TableStore,
    ::testing::Values(
        StoreCase{"hang_up_in_the_index_table", ChildKind::Position, "PGMSTORE", 61, "tblPosition"},
        StoreCase{"silent_at_the_index_store", ChildKind::Position, "PGMSTORE", 0, "tblPosition"},
        StoreCase{"hang_up_in_the_jog_table", ChildKind::Jog, "JSPDSTORE", 9, "tblJog"},
        StoreCase{"silent_at_the_jog_store", ChildKind::Jog, "JSPDSTORE", 0, "tblJog"},
        StoreCase{"hang_up_in_the_zone_table", ChildKind::Zone, "ZONESTORE", 17, "tblZone"},
        StoreCase{"silent_at_the_zone_store", ChildKind::Zone, "ZONESTORE", 0, "tblZone"}),
    [](const ::testing::TestParamInfo<StoreCase>& info) { return std::string(info.param.name); });

} // namespace
