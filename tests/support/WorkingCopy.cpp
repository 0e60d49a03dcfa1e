/*
 * Makes and edits project files for tests, and makes writes fail as they would on a full disk.
 * Records are reached through the program's own Database and Recordset, while triggers are added
 * and dropped over a separate Qt SQLite connection. A refused table depends on two parts: triggers
 * stored in the file, and the SQL function they call, which exists only on connections opened
 * after installDiskFull(). FullFiles works below the database instead, through the process's
 * file-size limit.
 */
#include "support/WorkingCopy.h"

#include "platform/Database.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <csignal>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
// A full disk as the engine reports it: a function the full tables' triggers call raises SQLite's
// own code for a full disk (SQLITE_FULL). It is an automatic extension of the engine library the
// Qt driver uses, so every connection the test process opens, the program's included, has it.
struct Engine;
struct EngineContext;
struct EngineValue;
using ScalarFunction = void (*)(EngineContext*, int, EngineValue**);
using ResultErrorCode = void (*)(EngineContext*, int);
using CreateFunction = int (*)(Engine*, const char*, int, int, void*, ScalarFunction, ScalarFunction,
                               void (*)(EngineContext*));
using AutoExtension = int (*)(void (*)());
constexpr int kSqliteFull = 13;
constexpr int kSqliteUtf8 = 1;
// installDiskFull() fills both pointers before it registers addDiskFull(); the callbacks use them
// without a check.
ResultErrorCode g_resultErrorCode = nullptr;
CreateFunction g_createFunction = nullptr;

void diskFull(EngineContext* context, int, EngineValue**) {
    g_resultErrorCode(context, kSqliteFull);
}

// SQLite calls this for each connection it opens. The name and the argument count of 0 must match
// the call in FullTable's triggers.
int addDiskFull(Engine* engine, char**, const void*) {
    return g_createFunction(engine, "quindalore_disk_full", 0, kSqliteUtf8, nullptr, &diskFull, nullptr,
                            nullptr);
}

/// Moves `rs` to the first record whose `keyField` holds `key`; false (at the end) without one.
bool seek(Recordset& rs, const char* keyField, int key) {
    // The search starts at the current record, so callers pass a recordset they have just opened.
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QLatin1String(keyField)).toInt() == key)
            return true;
    return false;
}
} // namespace

namespace WorkingCopy {

bool installDiskFull() {
    // The static initializer runs once, so later calls return the first result, even a failure.
    static const bool installed = [] {
        // The handle is never closed, because the function pointers taken from it stay in use for
        // the rest of the process.
        void* engine = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (!engine)
            return false;
        g_resultErrorCode = reinterpret_cast<ResultErrorCode>(dlsym(engine, "sqlite3_result_error_code"));
        g_createFunction = reinterpret_cast<CreateFunction>(dlsym(engine, "sqlite3_create_function"));
        const auto autoExtension = reinterpret_cast<AutoExtension>(dlsym(engine, "sqlite3_auto_extension"));
        if (!g_resultErrorCode || !g_createFunction || !autoExtension)
            return false;
        return autoExtension(reinterpret_cast<void (*)()>(&addDiskFull)) == 0;
    }();
    return installed;
}

bool fromTemplate(const QString& path) {
    if (!QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), path))
        return false;
    // QFile::copy also copies the permissions, so a read-only template would otherwise give a copy
    // that cannot be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString stored(const QString& path, const char* table, const char* keyField, int key, const char* field) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QLatin1String(table), QStringLiteral("ID"));
    if (!seek(rs, keyField, key))
        return QStringLiteral("<no record>");
    return rs.isNull(QLatin1String(field)) ? QStringLiteral("<null>") : rs.text(QLatin1String(field));
}

void store(const QString& path, const char* table, const char* keyField, int key,
           const QList<std::pair<const char*, QVariant>>& fields) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QLatin1String(table), QStringLiteral("ID"));
    if (!seek(rs, keyField, key))
        return;
    rs.Edit();
    for (const auto& [name, value] : fields)
        rs.setField(QLatin1String(name), value);
    rs.Update();
}

FullTable::FullTable(const QString& path, const char* table, const QString& when)
    : m_path(path), m_table(QLatin1String(table)) {
    EXPECT_TRUE(installDiskFull()) << "the engine library cannot be extended";
    // With `NEW.pn = 'Pn81B'` this gives "WHEN NEW.pn = 'Pn81B' BEGIN SELECT
    // quindalore_disk_full(); END"; an empty condition leaves out WHEN, so every record is
    // refused. It is appended after arg() has run, so a percent sign in the condition stays as
    // written.
    const QString raise = (when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when + u' ') +
                          QStringLiteral("BEGIN SELECT quindalore_disk_full(); END");
    // Named after the table, so that several tables of one file can refuse at once.
    run(m_path, {QStringLiteral("CREATE TRIGGER fullUpdate%1 BEFORE UPDATE ON %1 ").arg(m_table) + raise,
                 QStringLiteral("CREATE TRIGGER fullInsert%1 BEFORE INSERT ON %1 ").arg(m_table) + raise});
}

FullTable::~FullTable() {
    // Uses the path last given to movedTo(); the triggers travel with the file and must be dropped
    // where it now lies.
    makeRoom(m_path, m_table.toLatin1().constData());
}

void FullTable::makeRoom(const QString& path, const char* table) {
    const QString name = QLatin1String(table);
    // There is no IF EXISTS, so dropping triggers that are already gone fails the test.
    run(path, {QStringLiteral("DROP TRIGGER fullUpdate%1").arg(name),
               QStringLiteral("DROP TRIGGER fullInsert%1").arg(name)});
}

void FullTable::run(const QString& path, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        for (const QString& statement : statements)
            EXPECT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
        db.close();
    }
    // The connection may be removed only once no QSqlDatabase or QSqlQuery uses it, hence the
    // inner block above.
    QSqlDatabase::removeDatabase(QStringLiteral("full"));
}

FullFiles::FullFiles() {
    rlimit limit{};
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    m_limit = limit.rlim_cur;
    // Ignored before the limit drops, since the signal's default action would end the process.
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit changes; with the hard limit untouched, an ordinary user may raise it
    // again.
    limit.rlim_cur = 0;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

FullFiles::~FullFiles() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = m_limit;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The old handler returns only after the limit is restored, so no write between the two steps
    // can raise the signal against it.
    std::signal(SIGXFSZ, m_handler);
}

} // namespace WorkingCopy
