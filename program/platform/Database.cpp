/*
 * Gives SQLite files a recordset interface with a cursor, an edit buffer and numbered errors, on
 * top of Qt's SQL classes. A Database and its recordsets share one Connection, which holds a Link,
 * the engine connection. OpenRecordset copies a table into memory; Update writes one record and
 * reads it back. Under SharedReads, handles to a file share a link and its cached reads, which
 * writes through this layer drop. MarkBatch and WritesTogether hold transactions open across
 * calls, so opening a file, Update and inTransaction first commit the open batches.
 */
#include "platform/Database.h"

#include "platform/ErrorReporter.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <optional>
#include <utility>

namespace DatabaseDetail {
// One record in memory. The values stand in the order of the table's fields, and the rowid finds
// the record again for an update or a read-back.
struct Row {
    qint64 rowid = 0;
    QVariantList values;
};

/// One engine connection to a file; dropped when the last handle that uses it lets go.
struct Link {
    QString name; ///< the QSqlDatabase connection name, unique per link
    QString path;
    /// The statements a recordset runs record after record (a change of the same fields, the
    /// read-back of a record), prepared once by their text for the link's life.
    QHash<QString, std::shared_ptr<QSqlQuery>> statements;
    /// While reads are shared (SharedReads): the file's tables, each table's fields, and the
    /// records of each table read in an order (by table and ORDER BY text).
    bool shared = false;
    /// A WritesTogether holds its transaction open on the link: every write joins it.
    bool together = false;
    // Unset means not looked up yet, which is different from a file without tables.
    std::optional<QStringList> tables;
    QHash<QString, QStringList> fields;
    QHash<QString, std::vector<Row>> reads;

    Link() = default;
    // Not copyable, because the destructor removes the engine connection by its name and a copy
    // would remove it a second time.
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link();
};

/// What one Database handle (and the recordsets opened from it) holds: its link while it is open.
struct Connection {
    // Empty once the handle is closed, so `open` is to be checked before it is followed.
    std::shared_ptr<Link> link;
    QString path;
    bool open = false;
};
} // namespace DatabaseDetail

using DatabaseDetail::Connection;
using DatabaseDetail::Link;
using DatabaseDetail::Row;

namespace {
const QString kSource = QStringLiteral("Database");

// The errors of this layer leave through here. Being noreturn, it lets functions such as
// resolveTable end without a return value.
[[noreturn]] void fail(long number, const QString& description) {
    // Only the engine's own failures (a statement, a commit it refused) are a refused write; a
    // name or record looked up in vain may be the caller's question.
    if (number == 3000 || number == Database::DiskFull)
        DatabaseErrorWatch::raised();
    throw RuntimeError(number, kSource, description);
}

// The head of a chain: each watch remembers the one that was innermost before it.
DatabaseErrorWatch* innermostWatch = nullptr;

QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quindalore-db-%1").arg(++counter);
}

// An embedded quote is doubled, so a"b becomes "a""b" and stays one name in the SQL text.
QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Stricter than quoting, for the names createTable puts into a new file: Axis_1 passes, while
// "Axis 1" and "1Axis" do not.
bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

/// Closes and forgets a connection; the QSqlDatabase handle must be gone before removeDatabase, or
/// Qt warns that the connection is still in use.
void dropConnection(const QString& name) {
    {
        // The false keeps database() from opening the connection just to have it closed.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

DatabaseDetail::Link::~Link() {
    // A prepared statement still alive would keep the connection in use.
    statements.clear();
    dropConnection(name);
}

namespace {
// Looks the connection up by name for the caller's own short use. A QSqlDatabase kept longer could
// outlive the link and hold the connection in use when it is removed.
QSqlDatabase handle(const Connection& connection) {
    if (!connection.open) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return QSqlDatabase::database(connection.link->name, false);
}

// Opens the file and proves that it can be read. When it cannot, the exception from fail releases
// the link, whose destructor removes the half-made connection.
std::shared_ptr<Link> openLink(const QString& path, bool readOnly) {
    auto link = std::make_shared<Link>();
    link->name = uniqueConnectionName();
    link->path = path;
    // Carries the error text out of the block below, so that the database handle and the probe are
    // gone before fail unwinds the link.
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), link->name);
        db.setDatabaseName(path);
        // With the timeout, a statement that meets a lock of another connection waits up to 2000
        // ms before it fails.
        db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000")
                                      : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            // SQLite opens any file lazily; the first read tells whether it is a database at all.
            QSqlQuery probe(db);
            if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
                problem = probe.lastError().text();
            }
        }
    }
    if (!problem.isEmpty()) {
        fail(3049,
             QStringLiteral("Cannot open database '%1': it is not a database file or cannot be read (%2).")
                 .arg(path, problem));
    }
    qCDebug(lcDatabase) << "opened" << path << (readOnly ? "read-only" : "read-write");
    return link;
}

/// The links the live SharedReads scopes share, by file and access (see sharedKey). Used from the
/// user-interface thread only.
struct Sharing {
    // The number of live scopes. Links are entered only while it is above 0, and the map keeps
    // them open between one handle and the next.
    int scopes = 0;
    QHash<QString, std::shared_ptr<Link>> links;
};

Sharing& sharing() {
    static Sharing state;
    return state;
}

// The absolute path gives relative and absolute spellings of a file one key. The access is part of
// it, because a read-only link cannot serve a handle that writes.
QString sharedKey(const QString& path, bool readOnly) {
    return QFileInfo(path).absoluteFilePath() +
           (readOnly ? QStringLiteral("\n(read-only)") : QStringLiteral("\n(read-write)"));
}

/// Something was written to `path` through this layer: what the shared links read of it is read
/// again (with `schemaToo`, its tables and fields as well).
void forgetReads(const QString& path, bool schemaToo = false) {
    Sharing& state = sharing();
    if (state.links.isEmpty()) {
        return;
    }
    // Both accesses are visited: after a write through one link, the other would go on handing out
    // the old records.
    for (bool readOnly : {false, true}) {
        const auto it = state.links.constFind(sharedKey(path, readOnly));
        if (it == state.links.cend()) {
            continue;
        }
        Link& link = **it;
        link.reads.clear();
        if (schemaToo) {
            link.tables.reset();
            link.fields.clear();
        }
    }
}

std::shared_ptr<Connection> openConnection(const QString& path, bool readOnly, bool mustExist,
                                           bool mayShare = true) {
    // An open batch holds SQLite's write lock, and its marks cannot be seen from another
    // connection. Committing first lets the new connection see them and write.
    MarkBatch::commitAll();
    // Checked here because SQLite, opened for writing, would create a missing file instead of
    // failing.
    if (mustExist && (path.isEmpty() || !QFileInfo(path).isFile())) {
        fail(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    auto connection = std::make_shared<Connection>();
    connection->path = path;
    Sharing& state = sharing();
    // A file being created and a caller that passes mayShare as false get a link of their own even
    // inside a SharedReads scope.
    if (mustExist && mayShare && state.scopes > 0) {
        const QString key = sharedKey(path, readOnly);
        std::shared_ptr<Link> link = state.links.value(key);
        if (!link) {
            // Only a link that opened is shared: a file that is no database is asked again.
            link = openLink(path, readOnly);
            link->shared = true;
            state.links.insert(key, link);
        }
        connection->link = link;
    } else {
        connection->link = openLink(path, readOnly);
    }
    // Set last: until then handle() refuses the connection.
    connection->open = true;
    return connection;
}

/// The file's tables; looked up once while the link is shared.
QStringList tablesOf(const Connection& connection) {
    // Called for a cached answer too, because it refuses a closed connection before the link is
    // followed.
    const QSqlDatabase db = handle(connection);
    Link& link = *connection.link;
    if (!link.shared) {
        return db.tables(QSql::Tables);
    }
    if (!link.tables) {
        link.tables = db.tables(QSql::Tables);
    }
    return *link.tables;
}

// Returns the name as the file spells it. The callers build SQL and cache keys from that spelling,
// so "AXIS" and "Axis" lead to the same entry.
QString resolveTable(const QStringList& tables, const QString& table) {
    for (const QString& name : tables) {
        if (name.compare(table, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    fail(3078, QStringLiteral("Table '%1' not found in database.").arg(table));
}

QStringList fieldsOf(const QSqlDatabase& db, const QString& canonicalTable) {
    const QSqlRecord record = db.record(canonicalTable);
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
    }
    return fields;
}

/// The table's fields in column order; looked up once while the link is shared.
QStringList fieldsOf(const Connection& connection, const QString& canonicalTable) {
    // Follows the link without a check, so the connection has to be open. The callers make sure by
    // calling tablesOf first.
    Link& link = *connection.link;
    if (!link.shared) {
        return fieldsOf(handle(connection), canonicalTable);
    }
    const auto known = link.fields.constFind(canonicalTable);
    if (known != link.fields.cend()) {
        return *known;
    }
    const QStringList fields = fieldsOf(handle(connection), canonicalTable);
    link.fields.insert(canonicalTable, fields);
    return fields;
}

/// The first column named `field` in any case. Names of another length never match, and most names
/// are told apart by that alone.
template <typename Name> int indexOfField(const QStringList& fields, const Name& field) {
    // A template so that a QString and a Latin-1 literal are both compared directly, without a
    // conversion for each lookup.
    for (int i = 0; i < fields.size(); ++i) {
        const QString& known = fields.at(i);
        if (known.size() == field.size() && known.compare(field, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString engineFailure(const QString& what, const QString& table, const QSqlError& error) {
    return QStringLiteral("%1 of table '%2' failed: %3").arg(what, table, error.text());
}

/// The number of an engine failure: a full disk by the engine's own code (SQLite's SQLITE_FULL,
/// 13, in the low byte of an extended code), any other failure 3000.
long engineNumber(const QSqlError& error) {
    constexpr int sqliteFull = 13;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    // An extended code keeps the primary one in its low byte: 269 & 0xff is 13. A code that is no
    // number counts as an ordinary failure.
    return ok && (code & 0xff) == sqliteFull ? Database::DiskFull : 3000;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Database

Database::Database(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

// The handle moved from is left without a connection; its methods test for that before they use
// one.
Database::Database(Database&& other) noexcept = default;

// Closes the old connection before taking the new one, so recordsets opened from the old one fail
// with 3420 as after Close().
Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        Close();
        m_connection = std::move(other.m_connection);
    }
    return *this;
}

Database::~Database() {
    Close();
}

Database Database::open(const QString& path, bool readOnly) {
    return Database(openConnection(path, readOnly, true));
}

// The name wins; the connect text is read only when the name is empty.
Database Database::open(const QString& name, bool exclusive, bool readOnly, const QString& connect) {
    Q_UNUSED(exclusive);
    QString path = name;
    if (path.isEmpty()) {
        // Entries are "KEY=value" separated by ";"; only DATABASE matters here. PWD is not looked at
        // (the files are not encrypted) and the text is kept out of every log and message.
        const QStringList entries = connect.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& entry : entries) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            // An entry without a key before the "=" is skipped. The loop runs on after a match, so
            // the last of several DATABASE entries counts, and its value is taken untrimmed.
            if (eq > 0 &&
                entry.left(eq).trimmed().compare(QLatin1String("DATABASE"), Qt::CaseInsensitive) == 0) {
                path = entry.mid(eq + 1);
            }
        }
    }
    return Database(openConnection(path, readOnly, true));
}

Database Database::create(const QString& path) {
    // An empty path is refused as well, since SQLite would take it as a temporary database.
    if (path.isEmpty() || QFileInfo::exists(path)) {
        fail(3204, QStringLiteral("Database '%1' already exists.").arg(path));
    }
    // With mustExist false, the engine makes the file when it opens it.
    return Database(openConnection(path, false, false));
}

// Clears the flag in the Connection that the recordsets share, so they fail from now on. The
// engine connection ends only if no other handle uses the link. A second call does nothing.
void Database::Close() {
    if (m_connection && m_connection->open) {
        m_connection->open = false;
        m_connection->link.reset();
        qCDebug(lcDatabase) << "closed" << m_connection->path;
    }
}

QString Database::path() const {
    // Still known after Close(), which lets go of the link but not of the Connection.
    return m_connection ? m_connection->path : QString();
}

QStringList Database::tableNames() const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return tablesOf(*m_connection);
}

// Matches names without regard to case, as resolveTable does, but answers false instead of raising
// 3078.
bool Database::hasTable(const QString& table) const {
    const QStringList tables = tableNames();
    return std::any_of(tables.begin(), tables.end(),
                       [&](const QString& name) { return name.compare(table, Qt::CaseInsensitive) == 0; });
}

QStringList Database::fieldNames(const QString& table) const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return fieldsOf(*m_connection, resolveTable(tablesOf(*m_connection), table));
}

Recordset Database::OpenRecordset(const QString& table) const {
    // An empty sort leaves the records in rowid order.
    return OpenRecordset(table, QString());
}

// ---------------------------------------------------------------------------------------------------------
// Recordset state

struct Recordset::State {
    // Shared with the Database: its Close() is noticed here, and the object stays alive as long as
    // the recordset does.
    std::shared_ptr<Connection> connection;
    QString table;
    QStringList fields;
    std::vector<Row> rows;
    // An index into rows; a position equal to rows.size() means past the end.
    std::size_t position = 0;
    enum class Mode { None, Edit, AddNew } mode = Mode::None;
    // The pending values, one for each field. It has meaning only in the modes Edit and AddNew.
    QVariantList buffer;
    // Tells a field set to null from one that was not set.
    std::vector<bool> assigned;
    bool closed = false;

    void checkOpen() const {
        if (closed) {
            fail(3420, QStringLiteral("Object invalid or no longer set (the recordset is closed)."));
        }
        if (!connection->open) {
            fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
        }
    }
    QSqlDatabase db() const {
        checkOpen();
        return handle(*connection);
    }

    template <typename Name> int field(const Name& name) const {
        const int index = indexOfField(fields, name);
        if (index < 0) {
            fail(3265, QStringLiteral("Field '%1' not found in table '%2'.").arg(QString(name), table));
        }
        return index;
    }

    // In the order of `fields`, so that column i of a result belongs to field i.
    QString columnList() const {
        QStringList parts;
        for (const QString& f : fields) {
            parts << quoted(f);
        }
        return parts.join(QStringLiteral(", "));
    }

    /// `sql` prepared on this connection: once per statement text, then run again and again with
    /// new values. 3000 with the engine's message for `what` when it cannot be prepared.
    QSqlQuery& prepared(const QString& sql, const QString& what) const {
        checkOpen();
        QHash<QString, std::shared_ptr<QSqlQuery>>& statements = connection->link->statements;
        // The lookup puts an empty entry into the hash when the text is new, to be filled below.
        std::shared_ptr<QSqlQuery>& query = statements[sql];
        if (!query) {
            auto made = std::make_shared<QSqlQuery>(db());
            if (!made->prepare(sql)) {
                // Takes the empty entry out again, so a later call prepares afresh. The reference
                // `query` is dead from here on; the error is read from `made`.
                statements.remove(sql);
                fail(engineNumber(made->lastError()), engineFailure(what, table, made->lastError()));
            }
            query = std::move(made);
        }
        return *query;
    }

    /// The record as the file now holds it, so that a changed record shows what the engine
    /// stored (a number given as text in a number field comes back as a number).
    Row readRow(qint64 rowid) const {
        const QString what = QStringLiteral("Reading back a record");
        QSqlQuery& query = prepared(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(), quoted(table)), what);
        query.bindValue(0, rowid);
        // A statement that runs but finds no row means that the record was deleted in the
        // meantime. The engine has no error text for that, so the message gets its own.
        if (!query.exec() || !query.next()) {
            const QString message =
                query.lastError().isValid() ? query.lastError().text() : QStringLiteral("the record is gone");
            query.finish();
            fail(3000, QStringLiteral("%1 of table '%2' failed: %3").arg(what, table, message));
        }
        Row row;
        row.rowid = rowid;
        for (int i = 0; i < fields.size(); ++i) {
            row.values << query.value(i);
        }
        // Done with the record: a statement left running would hold the file's read lock.
        query.finish();
        return row;
    }

    /// The value of `index` in the current record or in the pending change.
    QVariant value(int index) const {
        // A pending value comes first. A field not yet set reads as null in a new record, and as
        // the stored value in one being edited.
        if (mode != Mode::None && assigned[index]) {
            return buffer.at(index);
        }
        if (mode == Mode::AddNew) {
            return QVariant();
        }
        if (position >= rows.size()) {
            fail(3021, QStringLiteral("No current record in table '%1'.").arg(table));
        }
        return rows[position].values.at(index);
    }
};

// These stand here, after State, because the unique_ptr can destroy a State only where its full
// type is known.
Recordset::Recordset(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Recordset::Recordset(Recordset&& other) noexcept = default;
Recordset& Recordset::operator=(Recordset&& other) noexcept = default;
Recordset::~Recordset() = default;

// Reads the whole table at once, so the recordset works on a snapshot and does not see what other
// handles write later. The sort is a comma-separated list of fields, each with an optional ASC or
// DESC: "Pn desc, Axis" gives "Pn" DESC, "Axis" ASC, rowid ASC.
Recordset Database::OpenRecordset(const QString& table, const QString& sort) const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    auto state = std::make_unique<Recordset::State>();
    state->connection = m_connection;
    state->table = resolveTable(tablesOf(*m_connection), table);
    state->fields = fieldsOf(*m_connection, state->table);

    QStringList order;
    const QStringList terms = sort.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& rawTerm : terms) {
        QStringList words = rawTerm.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        QString direction = QStringLiteral("ASC");
        // The last word is a direction only when another word stands before it, so a field named
        // Desc can still be sorted by.
        if (words.size() > 1 && (words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 ||
                                 words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)) {
            direction = words.takeLast().toUpper();
        }
        // A field name may itself hold blanks only in files we did not make; compare the whole rest.
        const QString name = words.join(QLatin1Char(' '));
        const int index = indexOfField(state->fields, name);
        if (index < 0) {
            fail(3265, QStringLiteral("Sort field '%1' not found in table '%2'.").arg(name, state->table));
        }
        // The file's own spelling goes into the SQL, quoted, rather than the caller's text.
        order << quoted(state->fields.at(index)) + QLatin1Char(' ') + direction;
    }
    // Settles the order of records with equal sort values, so that the same read gives the same
    // sequence again.
    order << QStringLiteral("rowid ASC");
    const QString orderBy = order.join(QStringLiteral(", "));

    // While reads are shared, a table read again in the same order gets a copy of the records read.
    Link& link = *m_connection->link;
    // Built from the resolved names, so other spellings of the same table and sort find the same
    // entry.
    const QString readKey = state->table + QLatin1Char('\n') + orderBy;
    if (link.shared) {
        const auto known = link.reads.constFind(readKey);
        if (known != link.reads.cend()) {
            // The recordset gets its own rows, so changing them in Update leaves the cached ones
            // as they are.
            state->rows = *known;
            return Recordset(std::move(state));
        }
    }
    QSqlQuery query(handle(*m_connection));
    // The rows are copied out in one pass, so Qt need not keep the result to scroll back in it.
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
                            .arg(state->columnList(), quoted(state->table), orderBy);
    if (!query.exec(sql)) {
        fail(engineNumber(query.lastError()),
             engineFailure(QStringLiteral("Opening"), state->table, query.lastError()));
    }
    while (query.next()) {
        Row row;
        row.rowid = query.value(0).toLongLong();
        for (int i = 0; i < state->fields.size(); ++i) {
            // Column 0 is the rowid, so field 0 is found in column 1.
            row.values << query.value(i + 1);
        }
        state->rows.push_back(std::move(row));
    }
    if (link.shared) {
        link.reads.insert(readKey, state->rows);
    }
    qCDebug(lcDatabase) << "opened table" << state->table << "with" << state->rows.size() << "records";
    return Recordset(std::move(state));
}

// Names are checked before the database is touched. One bad field refuses the whole table, and
// nothing is created.
void Database::createTable(const QString& table, const QList<FieldDef>& fields) {
    if (!isPlainIdentifier(table)) {
        fail(3000, QStringLiteral("'%1' is not a valid table name.").arg(table));
    }
    if (fields.isEmpty()) {
        fail(3000, QStringLiteral("Table '%1' needs at least one field.").arg(table));
    }
    QStringList columns;
    for (const FieldDef& f : fields) {
        if (!isPlainIdentifier(f.name)) {
            fail(3000, QStringLiteral("'%1' is not a valid field name.").arg(f.name));
        }
        const char* type = f.type == FieldType::Text      ? "TEXT"
                           : f.type == FieldType::Integer ? "INTEGER"
                                                          : "REAL";
        columns << quoted(f.name) + QLatin1Char(' ') + QLatin1String(type);
    }
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    QSqlQuery query(handle(*m_connection));
    // With the schema, because a shared link would otherwise go on listing the tables without the
    // new one.
    forgetReads(m_connection->path, true);
    if (!query.exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), columns.join(QStringLiteral(", "))))) {
        fail(engineNumber(query.lastError()),
             engineFailure(QStringLiteral("Creating"), table, query.lastError()));
    }
}

// Runs `work` so that its writes through this connection take effect together or not at all. An
// exception from it goes on to the caller after the rollback.
void Database::inTransaction(const std::function<void()>& work) {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    QSqlDatabase db = handle(*m_connection);
    // SQLite allows one writer at a time: an open batch would make the writes of `work` wait for a
    // lock and then fail.
    MarkBatch::commitAll();
    // SQLite does not nest plain transactions, so a second begin on this link would be refused.
    if (m_connection->link->together) {
        // Part of the open WritesTogether: it commits or rolls back the whole.
        try {
            work();
        } catch (...) {
            forgetReads(m_connection->path, true);
            throw;
        }
        forgetReads(m_connection->path, true);
        return;
    }
    if (!db.transaction()) {
        fail(engineNumber(db.lastError()),
             QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
    }
    // The work may write anything: what was read of the file is read again afterwards.
    try {
        work();
    } catch (...) {
        db.rollback();
        forgetReads(m_connection->path, true);
        throw;
    }
    // Done before the commit, so the caches are dropped even when it fails.
    forgetReads(m_connection->path, true);
    if (!db.commit()) {
        // Copied before the rollback, which may replace the connection's last error.
        const QSqlError error = db.lastError();
        db.rollback();
        fail(engineNumber(error), QStringLiteral("Cannot commit: %1").arg(error.text()));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Recordset

bool Recordset::Eof() const {
    m_state->checkOpen();
    return m_state->position >= m_state->rows.size();
}

void Recordset::MoveFirst() {
    m_state->checkOpen();
    // Moving drops a pending change without writing it.
    m_state->mode = State::Mode::None;
    if (m_state->rows.empty()) {
        fail(3021, QStringLiteral("No current record (table '%1' is empty).").arg(m_state->table));
    }
    m_state->position = 0;
}

void Recordset::MoveNext() {
    m_state->checkOpen();
    // The step from the last record to the end is allowed; the next one is not. With 3 records,
    // position 2 moves to 3, which is Eof, and another call raises 3021.
    if (m_state->position >= m_state->rows.size()) {
        fail(3021,
             QStringLiteral("No current record (already past the end of table '%1').").arg(m_state->table));
    }
    m_state->mode = State::Mode::None;
    ++m_state->position;
}

int Recordset::RecordCount() const {
    m_state->checkOpen();
    // The full count from the start, since the records are loaded on opening.
    return static_cast<int>(m_state->rows.size());
}

QVariant Recordset::Fields(const QString& field) const {
    m_state->checkOpen();
    return m_state->value(m_state->field(field));
}

// For literal field names, which are looked up without building a QString first.
QVariant Recordset::Fields(QLatin1StringView field) const {
    m_state->checkOpen();
    return m_state->value(m_state->field(field));
}

QString Recordset::text(const QString& field) const {
    // For callers that need a value: null raises error 94 here, while Fields returns it as an
    // invalid or null variant.
    const QVariant value = Fields(field);
    if (value.isNull()) {
        fail(94, QStringLiteral("Invalid use of Null (field '%1' of table '%2' holds no value).")
                     .arg(field, m_state->table));
    }
    return value.toString();
}

bool Recordset::isNull(const QString& field) const {
    return Fields(field).isNull();
}

void Recordset::setField(const QString& field, const QVariant& value) {
    m_state->checkOpen();
    const int index = m_state->field(field);
    // The value goes to the buffer; the file is not touched before Update().
    if (m_state->mode == State::Mode::None) {
        fail(3020, QStringLiteral("Field '%1' assigned without Edit or AddNew.").arg(field));
    }
    m_state->buffer[index] = value;
    m_state->assigned[index] = true;
}

void Recordset::Edit() {
    m_state->checkOpen();
    if (Eof()) {
        fail(3021, QStringLiteral("No current record to edit in table '%1'.").arg(m_state->table));
    }
    m_state->mode = State::Mode::Edit;
    // A fresh buffer: assignments of an earlier Edit or AddNew that was not updated are lost.
    m_state->buffer = QVariantList(m_state->fields.size());
    m_state->assigned.assign(m_state->fields.size(), false);
}

void Recordset::AddNew() {
    m_state->checkOpen();
    // Needs no current record, so it also works on an empty table. The position stays where it is.
    m_state->mode = State::Mode::AddNew;
    m_state->buffer = QVariantList(m_state->fields.size());
    m_state->assigned.assign(m_state->fields.size(), false);
}

// Writes the assigned fields and leaves the others alone. When it fails, mode and buffer are kept,
// so the change is still pending.
void Recordset::Update() {
    State& s = *m_state;
    s.checkOpen();
    // Ends the transactions of open batches, whose write lock would block this statement.
    MarkBatch::commitAll();
    if (s.mode == State::Mode::None) {
        fail(3020, QStringLiteral("Update without AddNew or Edit (table '%1').").arg(s.table));
    }
    forgetReads(s.connection->path);
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < s.fields.size(); ++i) {
        if (s.assigned[i]) {
            columns << quoted(s.fields.at(i));
            values << s.buffer.at(i);
        }
    }
    if (s.mode == State::Mode::Edit) {
        // The position is valid here: Edit refuses Eof, and the moves and FindFirst, which change
        // it, also end the edit.
        const qint64 rowid = s.rows[s.position].rowid;
        // An edit without assignments runs no statement and just ends.
        if (!columns.isEmpty()) {
            const QString what = QStringLiteral("Updating a record");
            // The join puts the marks between the names: for A and B it gives SET "A" = ?, "B" = ?
            // and then the rowid. The same set of fields gives the same text, so the prepared
            // statement is used again.
            QSqlQuery& query = s.prepared(QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                                              .arg(quoted(s.table), columns.join(QStringLiteral(" = ?, "))),
                                          what);
            for (int i = 0; i < values.size(); ++i) {
                query.bindValue(i, values.at(i));
            }
            // The rowid belongs to the last mark, after the values at 0 to values.size() - 1.
            query.bindValue(int(values.size()), rowid);
            if (!query.exec()) {
                fail(engineNumber(query.lastError()), engineFailure(what, s.table, query.lastError()));
            }
            s.rows[s.position] = s.readRow(rowid);
        }
    } else {
        const QString what = QStringLiteral("Adding a record");
        // SQLite has no INSERT with an empty column list, so a record without assigned fields
        // takes this form.
        QString sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(s.table));
        if (!columns.isEmpty()) {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i) {
                marks << QStringLiteral("?");
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoted(s.table), columns.join(QStringLiteral(", ")),
                           marks.join(QStringLiteral(", ")));
        }
        QSqlQuery& query = s.prepared(sql, what);
        for (int i = 0; i < values.size(); ++i) {
            query.bindValue(i, values.at(i));
        }
        if (!query.exec()) {
            fail(engineNumber(query.lastError()), engineFailure(what, s.table, query.lastError()));
        }
        // Fetched before readRow runs its own statement. For SQLite this id is the rowid.
        const qint64 added = query.lastInsertId().toLongLong();
        // Noted before the row is appended, because the old end would then point at the new
        // record. With 3 records and position 3, the position becomes 4 and the recordset stays at
        // Eof.
        const bool wasEof = s.position >= s.rows.size();
        // The new record goes to the end of the rows, whatever the sort; its sorted place shows
        // when the table is opened again.
        s.rows.push_back(s.readRow(added));
        if (wasEof) {
            s.position = s.rows.size();
        }
    }
    s.mode = State::Mode::None;
}

// Searches from the first record, whatever the position was, and drops a pending change. The text
// must match exactly, case included, and a null does not match even an empty value.
bool Recordset::FindFirst(const QString& field, const QString& value) {
    State& s = *m_state;
    s.checkOpen();
    const int column = s.field(field);
    s.mode = State::Mode::None;
    // The loop moves the position itself: it stops on the record found, or ends at Eof when there
    // is none.
    for (s.position = 0; s.position < s.rows.size(); ++s.position) {
        const QVariant& stored = s.rows[s.position].values.at(column);
        if (!stored.isNull() && stored.toString() == value) {
            return true;
        }
    }
    return false;
}

// Ends this recordset alone; the database and its other recordsets stay open. It may be called
// again.
void Recordset::Close() {
    if (m_state) {
        m_state->closed = true;
        m_state->rows.clear();
        m_state->mode = State::Mode::None;
    }
}

// The key that MarkBatch::clear takes to find the same record.
qint64 Recordset::recordId() const {
    m_state->checkOpen();
    if (m_state->position >= m_state->rows.size()) {
        fail(3021, QStringLiteral("No current record in table '%1'.").arg(m_state->table));
    }
    return m_state->rows[m_state->position].rowid;
}

// ---------------------------------------------------------------------------------------------------------
// MarkBatch

namespace {
/// The open batches (the program's databases are used from the user-interface thread only).
std::vector<MarkBatch*>& openBatches() {
    // The pointers are not owned: a batch enters itself at the end of its constructor and leaves
    // in its destructor.
    static std::vector<MarkBatch*> batches;
    return batches;
}
} // namespace

struct MarkBatch::State {
    std::shared_ptr<Connection> connection;
    QString table;
    int guardCount = 0;
    int rowsPerCommit = 32;
    // Calls of clear since the last commit, whether or not they changed a record.
    int pending = 0;
    bool inTransaction = false;
    // Optional so that it can be dropped before the link.
    std::optional<QSqlQuery> update;
};

MarkBatch::MarkBatch(const QString& path, const QString& table, const QStringList& guardFields,
                     int rowsPerCommit)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    // A batch keeps its transaction open across rows: its link is its own, never a shared one.
    s.connection = openConnection(path, false, true, false);
    // 0 or a negative number becomes 1, which commits after each record.
    s.rowsPerCommit = std::max(rowsPerCommit, 1);
    s.guardCount = static_cast<int>(guardFields.size());
    try {
        const QSqlDatabase db = handle(*s.connection);
        s.table = resolveTable(db.tables(QSql::Tables), table);
        const QStringList fields = fieldsOf(db, s.table);
        const auto resolved = [&](const QString& name) {
            const int index = indexOfField(fields, name);
            if (index < 0) {
                fail(3265, QStringLiteral("Field '%1' not found in table '%2'.").arg(name, s.table));
            }
            return quoted(fields.at(index));
        };
        // One statement serves the whole batch. The guards make it match only while the record
        // still holds the values that were sent, so a record edited since then keeps its mark.
        QString sql = QStringLiteral("UPDATE %1 SET %2 = '0' WHERE rowid = ?")
                          .arg(quoted(s.table), resolved(QStringLiteral("Dirty")));
        for (const QString& guard : guardFields) {
            // COALESCE lets a stored null compare as empty text; a plain "=" with null would not
            // match.
            sql += QStringLiteral(" AND COALESCE(%1, '') = ?").arg(resolved(guard));
        }
        s.update.emplace(db);
        if (!s.update->prepare(sql)) {
            fail(engineNumber(s.update->lastError()),
                 engineFailure(QStringLiteral("Preparing the marks"), s.table, s.update->lastError()));
        }
    } catch (...) {
        // The destructor does not run when the constructor throws. The statement goes before the
        // link, because a live query would keep the connection in use.
        s.update.reset();
        s.connection->link.reset();
        throw;
    }
    // Entered last, so commitAll does not meet a batch that is only half set up.
    openBatches().push_back(this);
}

MarkBatch::~MarkBatch() {
    // Taken out first, so commitAll can no longer reach a batch that is being torn down.
    std::erase(openBatches(), this);
    State& s = *m_state;
    if (s.inTransaction) {
        QSqlDatabase db = handle(*s.connection);
        // Writes the marks still pending. A failure is logged rather than thrown, as an exception
        // must not leave a destructor.
        if (!db.commit()) {
            qCWarning(lcDatabase) << "download marks of" << s.table
                                  << "not committed:" << db.lastError().text();
            db.rollback();
        }
    }
    s.update.reset();
    s.connection->link.reset();
}

// Clears the mark of one record if it still holds the values in `sent`, given in the order of the
// guard fields. False means that no record matched: it is gone or was changed.
bool MarkBatch::clear(qint64 recordId, const QStringList& sent) {
    State& s = *m_state;
    // A missing value would leave its mark in the statement bound to that of an earlier call.
    if (sent.size() != s.guardCount) {
        fail(3000, QStringLiteral("%1 guard values given for %2 fields of table '%3'.")
                       .arg(sent.size())
                       .arg(s.guardCount)
                       .arg(s.table));
    }
    // Begun by the first record after a commit, so an idle batch holds no lock.
    if (!s.inTransaction) {
        QSqlDatabase db = handle(*s.connection);
        if (!db.transaction()) {
            fail(engineNumber(db.lastError()),
                 QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
        }
        s.inTransaction = true;
    }
    forgetReads(s.connection->path);
    s.update->bindValue(0, recordId);
    for (int i = 0; i < s.guardCount; ++i) {
        // A null text would bind as no value, which equals nothing.
        const QString& value = sent.at(i);
        s.update->bindValue(i + 1, value.isNull() ? QStringLiteral("") : value);
    }
    if (!s.update->exec()) {
        fail(engineNumber(s.update->lastError()),
             engineFailure(QStringLiteral("Clearing a download mark"), s.table, s.update->lastError()));
    }
    // Asked before the commit below runs.
    const bool cleared = s.update->numRowsAffected() == 1;
    // With 32 rows per commit, the 32nd call commits and the 33rd begins a new transaction.
    if (++s.pending >= s.rowsPerCommit) {
        commit();
    }
    return cleared;
}

void MarkBatch::commit() {
    State& s = *m_state;
    if (!s.inTransaction) {
        return;
    }
    // Reset before the commit, so that after a failure the batch is out of the transaction and the
    // next clear can begin another.
    s.inTransaction = false;
    s.pending = 0;
    QSqlDatabase db = handle(*s.connection);
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        // The marks since the last commit are undone, so those records stay dirty.
        db.rollback();
        fail(engineNumber(error),
             QStringLiteral("Cannot commit the download marks of table '%1': %2").arg(s.table, error.text()));
    }
}

// A batch that cannot commit is logged and the loop goes on, so neither the other batches nor the
// caller's own work is held up by it.
void MarkBatch::commitAll() {
    for (MarkBatch* batch : openBatches()) {
        try {
            batch->commit();
        } catch (const RuntimeError& e) {
            qCWarning(lcDatabase) << e.description();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// SharedReads

SharedReads::SharedReads() {
    // Scopes may overlap: the count keeps sharing alive until the last one ends. The links
    // themselves are made by openConnection when a file is opened.
    ++sharing().scopes;
}

SharedReads::~SharedReads() {
    Sharing& state = sharing();
    if (--state.scopes == 0) {
        // A handle still open keeps its link; it is no longer shared.
        for (const std::shared_ptr<Link>& link : std::as_const(state.links)) {
            // forgetReads finds links through the map alone. A link that leaves it would not hear
            // of later writes, so it must stop answering from its caches.
            link->shared = false;
            link->tables.reset();
            link->fields.clear();
            link->reads.clear();
        }
        state.links.clear();
    }
}

// ---- DatabaseErrorWatch --------------------------------------------------------------------------

DatabaseErrorWatch::DatabaseErrorWatch(std::function<void()> first)
    : m_first(std::move(first)), m_outer(innermostWatch) {
    // Watches have to end in the reverse order of their start, because the destructor simply puts
    // the outer one back.
    innermostWatch = this;
}

DatabaseErrorWatch::~DatabaseErrorWatch() {
    innermostWatch = m_outer;
}

void DatabaseErrorWatch::raised() {
    // The innermost watch alone is told. Once it has been used up, further errors are not passed
    // to an outer one.
    DatabaseErrorWatch* watch = innermostWatch;
    if (!watch || !watch->m_first)
        return;
    // Once: the box of the first error is the one the status must already explain.
    const std::function<void()> first = std::exchange(watch->m_first, nullptr);
    // m_first is already empty, so a database error raised during this call does not start it
    // again.
    first();
}

// ---- WritesTogether

WritesTogether::WritesTogether(const QString& path) {
    // Inside a SharedReads scope this is the file's shared link, so writes through other
    // read-write handles opened in that scope join the transaction.
    m_connection = openConnection(path, false, true);
    QSqlDatabase db = handle(*m_connection);
    if (!db.transaction()) {
        fail(engineNumber(db.lastError()),
             QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
    }
    // Set once the transaction is open. From then on inTransaction joins it instead of beginning
    // its own.
    m_connection->link->together = true;
    m_pending = true;
}

WritesTogether::~WritesTogether() {
    // Still pending means commit() was not reached, for instance because of an exception, so the
    // writes are undone.
    if (!m_pending) {
        return;
    }
    // Cleared on the link, which other handles may go on using, so that their inTransaction begins
    // a transaction of its own again.
    m_connection->link->together = false;
    QSqlDatabase db = handle(*m_connection);
    db.rollback();
    // Records read during the transaction may show writes that the rollback has just undone.
    forgetReads(m_connection->path, true);
}

void WritesTogether::commit() {
    if (!m_pending) {
        return;
    }
    // Cleared before the commit is tried: if it fails, the rollback happens below and the
    // destructor has nothing left to do.
    m_pending = false;
    m_connection->link->together = false;
    forgetReads(m_connection->path, true);
    QSqlDatabase db = handle(*m_connection);
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        fail(engineNumber(error), QStringLiteral("Cannot write the changes: %1").arg(error.text()));
    }
}
