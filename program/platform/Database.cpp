#include "platform/Database.h"

#include "platform/ErrorReporter.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <sqlite3.h>

namespace DatabaseDetail {
/// One engine connection to a file; dropped when the last handle that uses it lets go.
struct Link {
    QString name; ///< the QSqlDatabase connection name, unique per link
    QString path;
    QString sharedKey; ///< set while SharedReads share it
    /// Statements a recordset runs record after record (the read-back of a changed record, an
    /// update or an addition of the same fields), prepared once for the link's life by their text.
    /// Each is reset after use, so none holds a lock or stands in the way of a change of tables.
    QHash<QString, sqlite3_stmt*> keptStatements;
    QHash<QString, std::shared_ptr<QSqlQuery>> keptQueries;
    Link() = default;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link();
};

struct RecordRow {
    qint64 rowid = 0;
    QVariantList values;
    /// Changed in the file since it was read: read again when a value of it is looked at. A save
    /// changes record after record without looking at them again.
    bool stale = false;
};

/// The records of one read of a table in one order, with FindFirst's look-ups built on them.
/// While reads are shared, every recordset opened on the same read holds the same one; the
/// first to change a record makes its own copy (ownRead), so the others keep what was read.
struct RecordRead {
    std::vector<RecordRow> rows;
    /// The first record of each text of a field, by field position; made on a field's first find.
    QHash<int, QHash<QString, std::size_t>> firsts;
};

/// What one Database handle (and the recordsets opened from it) holds: its link while it is open.
/// Handles opened while reads are shared (SharedReads) hold the same link.
struct Connection {
    std::shared_ptr<Link> link;
    QString path;
    bool open = false;
};
} // namespace DatabaseDetail

using DatabaseDetail::Connection;
using DatabaseDetail::Link;
using DatabaseDetail::RecordRead;
using DatabaseDetail::RecordRow;

namespace {
const QString kSource = QStringLiteral("Database");

[[noreturn]] void fail(long number, const QString& description) {
    throw RuntimeError(number, kSource, description);
}

QString uniqueConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("quindalore-db-%1").arg(++counter);
}

QString quoted(const QString& identifier) {
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

bool isPlainIdentifier(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}

/// Closes and forgets a connection; the QSqlDatabase handle must be gone before removeDatabase, or
/// Qt warns that the connection is still in use.
void dropConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

DatabaseDetail::Link::~Link() {
    // Before the connection goes: a statement or query still prepared would keep it in use.
    for (sqlite3_stmt* statement : std::as_const(keptStatements)) {
        sqlite3_finalize(statement);
    }
    keptStatements.clear();
    keptQueries.clear();
    dropConnection(name);
}

namespace {
QSqlDatabase handle(const Connection& connection) {
    if (!connection.open) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return QSqlDatabase::database(connection.link->name, false);
}

void checkOpen(const Connection& connection) {
    if (!connection.open) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
}

std::shared_ptr<Link> openLink(const QString& path, bool readOnly) {
    auto link = std::make_shared<Link>();
    link->name = uniqueConnectionName();
    link->path = path;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), link->name);
        db.setDatabaseName(path);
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

/// What the live SharedReads scopes share, per file: one link, and the names and records already
/// read through it. Everything here is used from the user-interface thread only.
struct SharedFile {
    std::shared_ptr<Link> link;
    std::optional<QStringList> tables;
    QHash<QString, QStringList> fields; ///< by table name as the file spells it
    /// Records of a table in an order, by table and order (see readKey).
    QHash<QString, std::shared_ptr<RecordRead>> reads;
};

struct Sharing {
    int scopes = 0;
    /// By canonical path and access (see sharedKey).
    QHash<QString, SharedFile> files;
    /// Canonical paths by the paths asked for: each costs the file system a look-up per folder.
    QHash<QString, QString> canonicalPaths;
};

Sharing& sharing() {
    static Sharing state;
    return state;
}

QString canonicalPath(const QString& path) {
    Sharing& state = sharing();
    if (state.scopes > 0) {
        const auto known = state.canonicalPaths.constFind(path);
        if (known != state.canonicalPaths.cend()) {
            return *known;
        }
    }
    const QString found = QFileInfo(path).canonicalFilePath();
    const QString canonical = found.isEmpty() ? path : found;
    // A path that names no file yet is looked up again once the file is made.
    if (state.scopes > 0 && !found.isEmpty()) {
        state.canonicalPaths.insert(path, canonical);
    }
    return canonical;
}

QString sharedKey(const QString& canonical, bool readOnly) {
    return canonical + (readOnly ? QStringLiteral("\n(read-only)") : QStringLiteral("\n(read-write)"));
}

SharedFile* sharedFileOf(const Link& link) {
    if (link.sharedKey.isEmpty() || sharing().scopes == 0) {
        return nullptr;
    }
    const auto it = sharing().files.find(link.sharedKey);
    return it == sharing().files.end() || it->link.get() != &link ? nullptr : &*it;
}

/// Something was written to `path` through this layer: what was read of it is read again.
void forgetReads(const QString& path, bool schemaToo = false) {
    Sharing& state = sharing();
    if (state.scopes == 0 || state.files.isEmpty()) {
        return;
    }
    const QString canonical = canonicalPath(path);
    for (bool readOnly : {false, true}) {
        const auto it = state.files.find(sharedKey(canonical, readOnly));
        if (it == state.files.end()) {
            continue;
        }
        it->reads.clear();
        if (schemaToo) {
            it->tables.reset();
            it->fields.clear();
        }
    }
}

std::shared_ptr<Connection> openConnection(const QString& path, bool readOnly, bool mustExist,
                                           bool mayShare = true) {
    MarkBatch::commitAll();
    if (mustExist && (path.isEmpty() || !QFileInfo(path).isFile())) {
        fail(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    auto connection = std::make_shared<Connection>();
    connection->path = path;
    Sharing& state = sharing();
    if (mustExist && mayShare && state.scopes > 0) {
        const QString key = sharedKey(canonicalPath(path), readOnly);
        SharedFile& file = state.files[key];
        if (!file.link) {
            file.link = openLink(path, readOnly);
            file.link->sharedKey = key;
        }
        connection->link = file.link;
    } else {
        connection->link = openLink(path, readOnly);
    }
    connection->open = true;
    return connection;
}

/// The file's tables; read once per shared link.
QStringList tablesOf(const Connection& connection) {
    const QSqlDatabase db = handle(connection);
    SharedFile* shared = sharedFileOf(*connection.link);
    if (!shared) {
        return db.tables(QSql::Tables);
    }
    if (!shared->tables) {
        shared->tables = db.tables(QSql::Tables);
    }
    return *shared->tables;
}

QString resolveTable(const QStringList& tables, const QString& table) {
    for (const QString& name : tables) {
        if (name.compare(table, Qt::CaseInsensitive) == 0) {
            return name;
        }
    }
    fail(3078, QStringLiteral("Table '%1' not found in database.").arg(table));
}

/// The engine's own connection behind a Qt one, or null when the driver is not SQLite's.
sqlite3* engineHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}

/// The table's fields as the engine names the columns of a query of the whole record: preparing
/// it runs nothing and costs a fraction of the field list Qt asks for (a pragma query of its own).
/// Empty when the engine cannot prepare it; the caller then asks Qt.
QStringList engineFieldsOf(sqlite3* engine, const QString& canonicalTable) {
    const QByteArray sql = (QStringLiteral("SELECT * FROM ") + quoted(canonicalTable)).toUtf8();
    sqlite3_stmt* statement = nullptr;
    QStringList fields;
    if (sqlite3_prepare_v2(engine, sql.constData(), int(sql.size()), &statement, nullptr) == SQLITE_OK) {
        const int count = sqlite3_column_count(statement);
        fields.reserve(count);
        for (int i = 0; i < count; ++i) {
            fields << QString::fromUtf8(sqlite3_column_name(statement, i));
        }
    }
    sqlite3_finalize(statement);
    return fields;
}

QStringList fieldsOf(const QSqlDatabase& db, const QString& canonicalTable) {
    if (sqlite3* engine = engineHandle(db)) {
        QStringList fields = engineFieldsOf(engine, canonicalTable);
        if (!fields.isEmpty()) {
            return fields;
        }
    }
    const QSqlRecord record = db.record(canonicalTable);
    QStringList fields;
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
    }
    return fields;
}

/// The table's fields in column order; read once per shared link.
QStringList fieldsOf(const Connection& connection, const QString& canonicalTable) {
    SharedFile* shared = sharedFileOf(*connection.link);
    if (!shared) {
        return fieldsOf(handle(connection), canonicalTable);
    }
    const auto it = shared->fields.constFind(canonicalTable);
    if (it != shared->fields.cend()) {
        return *it;
    }
    const QStringList fields = fieldsOf(handle(connection), canonicalTable);
    shared->fields.insert(canonicalTable, fields);
    return fields;
}

int indexOfField(const QStringList& fields, const QString& field) {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString engineFailure(const QString& what, const QString& table, const QString& message) {
    return QStringLiteral("%1 of table '%2' failed: %3").arg(what, table, message);
}

QString engineFailure(const QString& what, const QString& table, const QSqlError& error) {
    return engineFailure(what, table, error.text());
}

/// A column of the current row as Qt's SQLite driver gives it: whole numbers as qlonglong, other
/// numbers as double, text as QString, blobs as QByteArray, no value as a null QString. An ASCII
/// text equal to `previous` is that text, shared; otherwise it becomes `previous`.
QVariant columnValue(sqlite3_stmt* statement, int column, QString& previous) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(statement, column);
        return QVariant(QByteArray(static_cast<const char*>(data), sqlite3_column_bytes(statement, column)));
    }
    default: {
        // The file's text is UTF-8 and nearly always ASCII, which is read as it stands; anything
        // else goes through the engine's own UTF-16 form, as Qt reads it.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        const int bytes = sqlite3_column_bytes(statement, column);
        if (std::all_of(text, text + bytes, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
            const QLatin1StringView ascii(text, bytes);
            if (previous.isNull() || previous.size() != bytes || ascii != previous) {
                previous = ascii;
            }
            return QVariant(previous);
        }
        const auto* wide = static_cast<const QChar*>(sqlite3_column_text16(statement, column));
        return QVariant(QString(wide, sqlite3_column_bytes16(statement, column) / qsizetype(sizeof(QChar))));
    }
    }
}

/// Finalizes `statement` and fails with the engine's last message on reading `table`.
[[noreturn]] void openingFailed(sqlite3* engine, sqlite3_stmt* statement, const QString& table) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(engine));
    sqlite3_finalize(statement);
    fail(3000, QStringLiteral("Opening of table '%1' failed: %2").arg(table, message));
}

/// Reads the rows of a prepared `statement` (the rowid, then `fieldCount` fields) and finalizes it.
void stepRows(sqlite3* engine, sqlite3_stmt* statement, qsizetype fieldCount, const QString& table,
              std::vector<RecordRow>& rows) {
    // A field often holds the same text in record after record ("-", "END", a mark): such a text
    // shares the one read before it instead of being made again.
    std::vector<QString> previous(static_cast<std::size_t>(fieldCount));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        RecordRow row;
        row.rowid = sqlite3_column_int64(statement, 0);
        row.values.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i) {
            row.values << columnValue(statement, i + 1, previous[static_cast<std::size_t>(i)]);
        }
        rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) {
        openingFailed(engine, statement, table);
    }
    sqlite3_finalize(statement);
}

/// Reads the rows of `sql` (the rowid, then `fieldCount` fields) straight from the engine: Qt's
/// query keeps a copy of each row and has the engine turn every text into UTF-16 first, which
/// costs more than the read itself. False when the connection is not the engine's.
bool readRows(const QSqlDatabase& db, const QString& sql, qsizetype fieldCount, const QString& table,
              std::vector<RecordRow>& rows) {
    sqlite3* engine = engineHandle(db);
    if (!engine) {
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        openingFailed(engine, statement, table);
    }
    stepRows(engine, statement, fieldCount, table, rows);
    return true;
}

/// A sort term of OpenRecordset: a field as the caller names it and ASC or DESC.
struct SortTerm {
    QString name;
    QString direction;
};

/// The order of a read: the sort terms with the fields as the file spells them, then the rowid.
/// 3265 when a term names no field.
QString orderByOf(const std::vector<SortTerm>& terms, const QStringList& fields, const QString& table) {
    QStringList order;
    for (const SortTerm& term : terms) {
        const int index = indexOfField(fields, term.name);
        if (index < 0) {
            fail(3265, QStringLiteral("Sort field '%1' not found in table '%2'.").arg(term.name, table));
        }
        order << quoted(fields.at(index)) + QLatin1Char(' ') + term.direction;
    }
    order << QStringLiteral("rowid ASC");
    return order.join(QStringLiteral(", "));
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Database

Database::Database(std::shared_ptr<Connection> connection) : m_connection(std::move(connection)) {}

Database::Database(Database&& other) noexcept = default;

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

Database Database::open(const QString& name, bool exclusive, bool readOnly, const QString& connect) {
    Q_UNUSED(exclusive);
    QString path = name;
    if (path.isEmpty()) {
        // Entries are "KEY=value" separated by ";"; only DATABASE matters here. PWD is not looked at
        // (the files are not encrypted) and the text is kept out of every log and message.
        const QStringList entries = connect.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& entry : entries) {
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq > 0 &&
                entry.left(eq).trimmed().compare(QLatin1String("DATABASE"), Qt::CaseInsensitive) == 0) {
                path = entry.mid(eq + 1);
            }
        }
    }
    return Database(openConnection(path, readOnly, true));
}

Database Database::create(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path)) {
        fail(3204, QStringLiteral("Database '%1' already exists.").arg(path));
    }
    return Database(openConnection(path, false, false));
}

void Database::Close() {
    if (m_connection && m_connection->open) {
        m_connection->open = false;
        m_connection->link.reset();
        qCDebug(lcDatabase) << "closed" << m_connection->path;
    }
}

QString Database::path() const {
    return m_connection ? m_connection->path : QString();
}

QStringList Database::tableNames() const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return tablesOf(*m_connection);
}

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
    return OpenRecordset(table, QString());
}

// ---------------------------------------------------------------------------------------------------------
// Recordset state

struct Recordset::State {
    std::shared_ptr<Connection> connection;
    QString table;
    QStringList fields;
    using Row = RecordRow;
    /// Null once closed.
    std::shared_ptr<RecordRead> read = std::make_shared<RecordRead>();
    std::size_t position = 0;
    enum class Mode { None, Edit, AddNew } mode = Mode::None;
    QVariantList buffer;
    std::vector<bool> assigned;
    bool closed = false;
    /// The statement of the last change, for its mode and the fields it assigned: the records of a
    /// table are usually changed one after another in the same fields.
    struct Change {
        Mode mode = Mode::None;
        std::vector<bool> assigned;
        QString sql;
    } lastChange;

    /// The statement that stores the fields a record's change assigned: an update of the current
    /// record by its rowid (none when nothing was assigned), or an addition.
    QString changeStatement() const {
        QStringList columns;
        for (int i = 0; i < fields.size(); ++i) {
            if (assigned[i]) {
                columns << quoted(fields.at(i));
            }
        }
        if (mode == Mode::Edit) {
            if (columns.isEmpty()) {
                return {};
            }
            return QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                .arg(quoted(table), columns.join(QStringLiteral(" = ?, ")));
        }
        if (columns.isEmpty()) {
            return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table));
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) {
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(quoted(table), columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    /// Field positions by the names callers asked for (the lookup is case-insensitive).
    mutable QHash<QString, int> fieldPositions;
    /// Whether every field name is ASCII; told on first use.
    mutable std::optional<bool> fieldsInAscii;

    bool asciiFields() const {
        if (!fieldsInAscii) {
            fieldsInAscii = std::all_of(fields.begin(), fields.end(), [](const QString& f) {
                return std::all_of(f.begin(), f.end(), [](QChar c) { return c.unicode() < 0x80; });
            });
        }
        return *fieldsInAscii;
    }
    const std::vector<Row>& rows() const {
        static const std::vector<Row> none;
        return read ? read->rows : none;
    }
    /// The records to change: this recordset's own, copied first while another shares them.
    RecordRead& ownRead() {
        if (read.use_count() > 1) {
            read = std::make_shared<RecordRead>(*read);
        }
        return *read;
    }

    QSqlDatabase db() const {
        checkOpen();
        return handle(*connection);
    }
    void checkOpen() const {
        if (closed) {
            fail(3420, QStringLiteral("Object invalid or no longer set (the recordset is closed)."));
        }
        ::checkOpen(*connection);
    }

    /// Where a name asked for before was found, by where its characters lie. Callers ask by the
    /// names written in the code, record after record, so a name comes back from the same place;
    /// a remembered field is still compared with the name, as a place may hold another name later.
    struct Remembered {
        const void* at = nullptr;
        int index = -1;
    };
    mutable std::array<Remembered, 32> remembered{};
    Remembered& rememberedAt(const void* at) const {
        return remembered[(reinterpret_cast<std::uintptr_t>(at) >> 3) % remembered.size()];
    }

    static bool spelledAs(const QString& field, QLatin1StringView name) {
        const qsizetype length = name.size();
        if (field.size() != length) {
            return false;
        }
        const QChar* have = field.constData();
        const char* wanted = name.data();
        qsizetype k = 0;
        while (k < length && have[k].unicode() == static_cast<unsigned char>(wanted[k])) {
            ++k;
        }
        return k == length;
    }

    int field(const QString& name) const {
        // Where every field is spelt in ASCII, no two can be the same name in another case (the
        // engine refuses that), so the field spelt exactly as asked is the one sought; a look
        // along a few dozen names costs less than a key.
        if (asciiFields()) {
            Remembered& last = rememberedAt(name.constData());
            if (last.at == name.constData() && fields.at(last.index) == name) {
                return last.index;
            }
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (fields.at(i) == name) {
                    last = {name.constData(), static_cast<int>(i)};
                    return static_cast<int>(i);
                }
            }
        }
        const auto known = fieldPositions.constFind(name);
        if (known != fieldPositions.cend()) {
            return *known;
        }
        const int index = indexOfField(fields, name);
        if (index < 0) {
            fail(3265, QStringLiteral("Field '%1' not found in table '%2'.").arg(name, table));
        }
        fieldPositions.insert(name, index);
        return index;
    }

    int field(QLatin1StringView name) const {
        // A table has a few dozen fields at most: a look along them beats building a key. The
        // names are compared here rather than by Qt's general comparison, whose call costs more
        // than the few characters of a name, and reading a project asks thousands of them.
        Remembered& last = rememberedAt(name.data());
        if (last.at == name.data() && spelledAs(fields.at(last.index), name)) {
            return last.index;
        }
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (spelledAs(fields.at(i), name)) {
                last = {name.data(), static_cast<int>(i)};
                return static_cast<int>(i);
            }
        }
        return field(QString(name));
    }

    /// The value of `index` in the current record or in the pending change.
    QVariant value(int index) const {
        if (mode != Mode::None && assigned[index]) {
            return buffer.at(index);
        }
        if (mode == Mode::AddNew) {
            return QVariant();
        }
        if (position >= rows().size()) {
            fail(3021, QStringLiteral("No current record in table '%1'.").arg(table));
        }
        return fresh(position).values.at(index);
    }

    /// Record `at` as the file holds it. A changed record is this recordset's own (see ownRead).
    const Row& fresh(std::size_t at) const {
        Row& row = read->rows[at];
        if (row.stale) {
            row = readRow(row.rowid);
        }
        return row;
    }

    /// FindFirst's look-up of `column`, made on its first use; shared with every recordset that
    /// shares the records, as it describes only them.
    const QHash<QString, std::size_t>& firstsOf(int column) const {
        const auto known = read->firsts.constFind(column);
        if (known != read->firsts.cend()) {
            return *known;
        }
        QHash<QString, std::size_t> firsts;
        firsts.reserve(static_cast<qsizetype>(read->rows.size()));
        for (std::size_t i = 0; i < read->rows.size(); ++i) {
            const QVariant& value = fresh(i).values.at(column);
            if (!value.isNull()) {
                const QString text = value.toString();
                if (!firsts.contains(text)) { // the first record of a text stays
                    firsts.insert(text, i);
                }
            }
        }
        return *read->firsts.insert(column, std::move(firsts));
    }

    QString columnList() const {
        QStringList parts;
        for (const QString& f : fields) {
            parts << quoted(f);
        }
        return parts.join(QStringLiteral(", "));
    }

    /// The statement that reads one record back by its rowid.
    const QString& readBackText() const {
        if (readBack.isEmpty()) {
            readBack = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(), quoted(table));
        }
        return readBack;
    }
    mutable QString readBack;

    /// `sql` prepared by Qt's query for this connection, kept for the next record; 3000 with the
    /// engine's message for `what` when it cannot be prepared.
    QSqlQuery& keptQuery(const QString& sql, const QString& what) const {
        Link& link = *connection->link;
        const auto kept = link.keptQueries.constFind(sql);
        if (kept != link.keptQueries.cend()) {
            return **kept;
        }
        auto query = std::make_shared<QSqlQuery>(db());
        if (!query->prepare(sql)) {
            fail(3000, engineFailure(what, table, query->lastError()));
        }
        return **link.keptQueries.insert(sql, std::move(query));
    }

    /// `sql` prepared by the engine for this connection, kept for the next record; 3000 with the
    /// engine's message for `what` when it cannot be prepared.
    sqlite3_stmt* keptStatement(sqlite3* engine, const QString& sql, const QString& what) const {
        Link& link = *connection->link;
        sqlite3_stmt*& statement = link.keptStatements[sql];
        if (!statement) {
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v3(engine, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                   &statement, nullptr) != SQLITE_OK) {
                const QString message = QString::fromUtf8(sqlite3_errmsg(engine));
                sqlite3_finalize(statement);
                link.keptStatements.remove(sql);
                fail(3000, engineFailure(what, table, message));
            }
        }
        return statement;
    }

    /// Binds `value` as parameter `at` of `statement` as Qt's query binds it: no value, a text (a
    /// null text is no value), a whole number or a double. False for any other kind, which Qt's
    /// query binds in ways of its own.
    static bool bindAsQt(sqlite3_stmt* statement, int at, const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(statement, at);
            return true;
        case QMetaType::QString: {
            // The variant holds the text until the statement is reset.
            const QString* text = static_cast<const QString*>(value.constData());
            if (text->isNull())
                sqlite3_bind_null(statement, at);
            else
                sqlite3_bind_text16(statement, at, text->constData(),
                                    int(text->size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
            return true;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
            sqlite3_bind_int64(statement, at, value.toLongLong());
            return true;
        case QMetaType::Double:
            sqlite3_bind_double(statement, at, value.toDouble());
            return true;
        default:
            return false;
        }
    }

    /// Runs `sql`, a change of one record, with `values` bound in order (and `rowid` after them
    /// when set), straight through the engine with a statement kept for the next record: Qt's
    /// query copies every value it binds, and builds the field descriptions of its result anew at
    /// each run. A value of a kind `bindAsQt` leaves to Qt, or an engine that is not SQLite's, has
    /// the change go through Qt's query. Returns the rowid of an added record; 3000 with the
    /// engine's message for `what` when the change fails.
    qint64 runChange(const QString& sql, const QVariantList& values, std::optional<qint64> rowid,
                     const QString& what) const {
        sqlite3* engine = engineHandle(db());
        sqlite3_stmt* statement = engine ? keptStatement(engine, sql, what) : nullptr;
        bool bound = statement != nullptr;
        for (int i = 0; bound && i < values.size(); ++i) {
            bound = bindAsQt(statement, i + 1, values.at(i));
        }
        if (!bound) {
            if (statement) {
                sqlite3_clear_bindings(statement);
            }
            QSqlQuery& query = keptQuery(sql, what);
            for (int i = 0; i < values.size(); ++i) {
                query.bindValue(i, values.at(i));
            }
            if (rowid) {
                query.bindValue(int(values.size()), *rowid);
            }
            const bool done = query.exec();
            const qint64 added = done && !rowid ? query.lastInsertId().toLongLong() : 0;
            query.finish();
            if (!done) {
                fail(3000, engineFailure(what, table, query.lastError()));
            }
            return added;
        }
        if (rowid) {
            sqlite3_bind_int64(statement, int(values.size()) + 1, *rowid);
        }
        const int step = sqlite3_step(statement);
        const qint64 added = step == SQLITE_DONE && !rowid ? sqlite3_last_insert_rowid(engine) : 0;
        const QString message = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(engine));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_DONE) {
            fail(3000, engineFailure(what, table, message));
        }
        return added;
    }

    Row readRow(qint64 rowid) const {
        sqlite3* engine = engineHandle(db());
        if (!engine) {
            QSqlQuery query(db());
            query.prepare(readBackText());
            query.addBindValue(rowid);
            if (!query.exec() || !query.next()) {
                fail(3000, engineFailure(QStringLiteral("Reading back a record"), table, query.lastError()));
            }
            Row row;
            row.rowid = rowid;
            for (int i = 0; i < fields.size(); ++i) {
                row.values << query.value(i);
            }
            return row;
        }
        // Read straight from the engine, as the table was read: Qt's query would describe every
        // column anew for the one record.
        const QString what = QStringLiteral("Reading back a record");
        sqlite3_stmt* statement = keptStatement(engine, readBackText(), what);
        sqlite3_bind_int64(statement, 1, rowid);
        const int step = sqlite3_step(statement);
        Row row;
        row.rowid = rowid;
        if (step == SQLITE_ROW) {
            row.values.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i) {
                QString text; // one record: no text before it to share
                row.values << columnValue(statement, i, text);
            }
        }
        const QString message = step == SQLITE_ROW ? QString() : QString::fromUtf8(sqlite3_errmsg(engine));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_ROW) {
            fail(3000, engineFailure(what, table,
                                     step == SQLITE_DONE ? QStringLiteral("the record is gone") : message));
        }
        return row;
    }
};

Recordset::Recordset(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Recordset::Recordset(Recordset&& other) noexcept = default;
Recordset& Recordset::operator=(Recordset&& other) noexcept = default;
Recordset::~Recordset() = default;

namespace {
/// Reads a table whose fields are not known yet with one statement that names them too: the
/// engine would otherwise prepare a query of the whole record twice, once for the names alone.
/// The sort terms go into the statement as the caller spells them; when one is not the file's
/// own spelling (SQLite compares only ASCII letters without case) the statement is dropped, the
/// names kept, and false returned, as it is when the engine is not SQLite's or cannot prepare
/// the statement. 3265 for a term that names no field.
bool readWithFields(const QSqlDatabase& db, const std::vector<SortTerm>& terms, SharedFile* shared,
                    const QString& table, QStringList& tableFields, std::shared_ptr<RecordRead>& read) {
    if (shared && shared->fields.contains(table)) {
        return false;
    }
    sqlite3* engine = engineHandle(db);
    if (!engine) {
        return false;
    }
    QString sql = QStringLiteral("SELECT rowid, * FROM ") + quoted(table) + QStringLiteral(" ORDER BY ");
    for (const SortTerm& term : terms) {
        sql += quoted(term.name) + QLatin1Char(' ') + term.direction + QStringLiteral(", ");
    }
    sql += QStringLiteral("rowid ASC");
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(engine, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    QStringList fields;
    const int count = sqlite3_column_count(statement);
    fields.reserve(count);
    for (int i = 1; i < count; ++i) {
        fields << QString::fromUtf8(sqlite3_column_name(statement, i));
    }
    if (shared) {
        shared->fields.insert(table, fields);
    }
    QString orderBy;
    try {
        orderBy = orderByOf(terms, fields, table);
    } catch (...) {
        sqlite3_finalize(statement);
        throw;
    }
    const bool spelledAsStored = std::all_of(
        terms.begin(), terms.end(), [&](const SortTerm& term) { return fields.contains(term.name); });
    if (!spelledAsStored || fields.isEmpty()) {
        sqlite3_finalize(statement);
        return false;
    }
    tableFields = fields;
    stepRows(engine, statement, fields.size(), table, read->rows);
    if (shared) {
        shared->reads.insert(table + QLatin1Char('\n') + orderBy, read);
    }
    qCDebug(lcDatabase) << "opened table" << table << "with" << read->rows.size() << "records";
    return true;
}
} // namespace

Recordset Database::OpenRecordset(const QString& table, const QString& sort) const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    checkOpen(*m_connection);
    auto state = std::make_unique<Recordset::State>();
    state->connection = m_connection;
    state->table = resolveTable(tablesOf(*m_connection), table);

    std::vector<SortTerm> terms;
    for (const QString& rawTerm : sort.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QStringList words = rawTerm.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        QString direction = QStringLiteral("ASC");
        if (words.size() > 1 && (words.last().compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 ||
                                 words.last().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)) {
            direction = words.takeLast().toUpper();
        }
        // A field name may itself hold blanks only in files we did not make; compare the whole rest.
        terms.push_back({words.join(QLatin1Char(' ')), direction});
    }

    SharedFile* shared = sharedFileOf(*m_connection->link);
    const QSqlDatabase db = handle(*m_connection);
    if (readWithFields(db, terms, shared, state->table, state->fields, state->read)) {
        return Recordset(std::move(state));
    }
    state->fields = fieldsOf(*m_connection, state->table);
    const QString orderBy = orderByOf(terms, state->fields, state->table);

    // While reads are shared, a table read again in the same order is the records already read.
    const QString readKey = state->table + QLatin1Char('\n') + orderBy;
    if (shared) {
        const auto it = shared->reads.constFind(readKey);
        if (it != shared->reads.cend()) {
            state->read = *it;
            return Recordset(std::move(state));
        }
    }

    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
                            .arg(state->columnList(), quoted(state->table), orderBy);
    if (!readRows(db, sql, state->fields.size(), state->table, state->read->rows)) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(sql)) {
            fail(3000, engineFailure(QStringLiteral("Opening"), state->table, query.lastError()));
        }
        while (query.next()) {
            Recordset::State::Row row;
            row.rowid = query.value(0).toLongLong();
            row.values.reserve(state->fields.size());
            for (int i = 0; i < state->fields.size(); ++i) {
                row.values << query.value(i + 1);
            }
            state->read->rows.push_back(std::move(row));
        }
    }
    if (shared) {
        shared->reads.insert(readKey, state->read);
    }
    qCDebug(lcDatabase) << "opened table" << state->table << "with" << state->read->rows.size() << "records";
    return Recordset(std::move(state));
}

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
    forgetReads(m_connection->path, true);
    if (!query.exec(
            QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), columns.join(QStringLiteral(", "))))) {
        fail(3000, engineFailure(QStringLiteral("Creating"), table, query.lastError()));
    }
}

void Database::inTransaction(const std::function<void()>& work) {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    QSqlDatabase db = handle(*m_connection);
    MarkBatch::commitAll();
    if (!db.transaction()) {
        fail(3000, QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
    }
    // The work may write anything; what was read before is read again afterwards.
    forgetReads(m_connection->path, true);
    try {
        work();
    } catch (...) {
        db.rollback();
        forgetReads(m_connection->path, true);
        throw;
    }
    forgetReads(m_connection->path, true);
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        fail(3000, QStringLiteral("Cannot commit: %1").arg(text));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Recordset

bool Recordset::Eof() const {
    m_state->checkOpen();
    return m_state->position >= m_state->rows().size();
}

void Recordset::MoveFirst() {
    m_state->checkOpen();
    m_state->mode = State::Mode::None;
    if (m_state->rows().empty()) {
        fail(3021, QStringLiteral("No current record (table '%1' is empty).").arg(m_state->table));
    }
    m_state->position = 0;
}

void Recordset::MoveNext() {
    m_state->checkOpen();
    if (m_state->position >= m_state->rows().size()) {
        fail(3021,
             QStringLiteral("No current record (already past the end of table '%1').").arg(m_state->table));
    }
    m_state->mode = State::Mode::None;
    ++m_state->position;
}

int Recordset::RecordCount() const {
    m_state->checkOpen();
    return static_cast<int>(m_state->rows().size());
}

QVariant Recordset::Fields(const QString& field) const {
    m_state->checkOpen();
    return m_state->value(m_state->field(field));
}

QVariant Recordset::Fields(QLatin1StringView field) const {
    m_state->checkOpen();
    return m_state->value(m_state->field(field));
}

QString Recordset::text(const QString& field) const {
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
    m_state->buffer = QVariantList(m_state->fields.size());
    m_state->assigned.assign(m_state->fields.size(), false);
}

void Recordset::AddNew() {
    m_state->checkOpen();
    m_state->mode = State::Mode::AddNew;
    m_state->buffer = QVariantList(m_state->fields.size());
    m_state->assigned.assign(m_state->fields.size(), false);
}

void Recordset::Update() {
    State& s = *m_state;
    s.checkOpen();
    MarkBatch::commitAll();
    if (s.mode == State::Mode::None) {
        fail(3020, QStringLiteral("Update without AddNew or Edit (table '%1').").arg(s.table));
    }
    forgetReads(s.connection->path);
    QVariantList values;
    for (int i = 0; i < s.fields.size(); ++i) {
        if (s.assigned[i]) {
            values << s.buffer.at(i);
        }
    }
    if (s.lastChange.mode != s.mode || s.lastChange.assigned != s.assigned) {
        s.lastChange = {s.mode, s.assigned, s.changeStatement()};
    }
    const QString& sql = s.lastChange.sql;
    // A change of the same fields as the record before it runs the statement prepared for that one.
    if (s.mode == State::Mode::Edit) {
        const qint64 rowid = s.rows()[s.position].rowid;
        if (!values.isEmpty()) {
            s.runChange(sql, values, rowid, QStringLiteral("Updating a record"));
            RecordRead& read = s.ownRead();
            read.rows[s.position].stale = true;
            for (int i = 0; i < s.fields.size(); ++i) {
                if (s.assigned[i]) {
                    read.firsts.remove(i);
                }
            }
        }
    } else {
        const qint64 added = s.runChange(sql, values, std::nullopt, QStringLiteral("Adding a record"));
        const bool wasEof = s.position >= s.rows().size();
        RecordRow row = s.readRow(added);
        RecordRead& read = s.ownRead();
        read.rows.push_back(std::move(row));
        for (auto it = read.firsts.begin(); it != read.firsts.end(); ++it) {
            const QVariant& value = read.rows.back().values.at(it.key());
            if (!value.isNull() && !it->contains(value.toString())) {
                it->insert(value.toString(), read.rows.size() - 1);
            }
        }
        if (wasEof) {
            s.position = read.rows.size();
        }
    }
    s.mode = State::Mode::None;
}

bool Recordset::FindFirst(const QString& field, const QString& value) {
    State& s = *m_state;
    s.checkOpen();
    const int column = s.field(field);
    s.mode = State::Mode::None;
    const QHash<QString, std::size_t>& firsts = s.firstsOf(column);
    const auto it = firsts.constFind(value);
    s.position = it == firsts.cend() ? s.rows().size() : *it;
    return it != firsts.cend();
}

void Recordset::Close() {
    if (m_state) {
        m_state->closed = true;
        m_state->read.reset();
        m_state->mode = State::Mode::None;
    }
}

qint64 Recordset::recordId() const {
    m_state->checkOpen();
    if (m_state->position >= m_state->rows().size()) {
        fail(3021, QStringLiteral("No current record in table '%1'.").arg(m_state->table));
    }
    return m_state->rows()[m_state->position].rowid;
}

// ---------------------------------------------------------------------------------------------------------
// SharedReads

SharedReads::SharedReads() {
    ++sharing().scopes;
}

SharedReads::~SharedReads() {
    Sharing& state = sharing();
    if (--state.scopes == 0) {
        // A handle still open keeps its link; it is no longer shared.
        state.files.clear();
        state.canonicalPaths.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// MarkBatch

namespace {
/// The open batches (the program's databases are used from the user-interface thread only).
std::vector<MarkBatch*>& openBatches() {
    static std::vector<MarkBatch*> batches;
    return batches;
}
} // namespace

struct MarkBatch::State {
    std::shared_ptr<Connection> connection;
    QString table;
    int guardCount = 0;
    int rowsPerCommit = 32;
    int pending = 0;
    bool inTransaction = false;
    /// The update as the engine's own statement, bound and stepped straight: Qt's query turns each
    /// bound value into a variant, names its placeholder anew and copies the texts, which cost
    /// more than the update itself on every row. Qt's query only where the engine is not SQLite.
    sqlite3* engine = nullptr;
    sqlite3_stmt* statement = nullptr;
    std::optional<QSqlQuery> update;

    void finalize() {
        sqlite3_finalize(statement);
        statement = nullptr;
        update.reset();
    }
    /// Runs the update for `recordId` and `sent`; true when it changed one record.
    bool run(qint64 recordId, const QStringList& sent);
};

bool MarkBatch::State::run(qint64 recordId, const QStringList& sent) {
    if (!statement) {
        update->bindValue(0, recordId);
        for (int i = 0; i < guardCount; ++i) {
            // A null text would bind as no value, which equals nothing.
            const QString& value = sent.at(i);
            update->bindValue(i + 1, value.isNull() ? QStringLiteral("") : value);
        }
        if (!update->exec()) {
            fail(3000, engineFailure(QStringLiteral("Clearing a download mark"), table, update->lastError()));
        }
        return update->numRowsAffected() == 1;
    }
    sqlite3_bind_int64(statement, 1, recordId);
    for (int i = 0; i < guardCount; ++i) {
        // Bound as the empty text when null, as the guard compares a missing value as one.
        const QString& value = sent.at(i);
        const void* text = value.isNull() ? static_cast<const void*>(u"") : value.constData();
        sqlite3_bind_text16(statement, i + 2, text, int(value.size() * qsizetype(sizeof(QChar))),
                            SQLITE_TRANSIENT);
    }
    const int step = sqlite3_step(statement);
    const bool changed = step == SQLITE_DONE && sqlite3_changes(engine) == 1;
    const QString message = step == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(engine));
    // Reset at once, so that no statement is left running when the batch commits.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (step != SQLITE_DONE) {
        fail(3000, QStringLiteral("Clearing a download mark in table '%1' failed: %2").arg(table, message));
    }
    return changed;
}

MarkBatch::MarkBatch(const QString& path, const QString& table, const QStringList& guardFields,
                     int rowsPerCommit)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    // A batch keeps its transaction open across rows: its link is its own, never a shared one.
    s.connection = openConnection(path, false, true, false);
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
        QString sql = QStringLiteral("UPDATE %1 SET %2 = '0' WHERE rowid = ?")
                          .arg(quoted(s.table), resolved(QStringLiteral("Dirty")));
        for (const QString& guard : guardFields) {
            sql += QStringLiteral(" AND COALESCE(%1, '') = ?").arg(resolved(guard));
        }
        s.engine = engineHandle(db);
        if (s.engine) {
            const QByteArray text = sql.toUtf8();
            if (sqlite3_prepare_v2(s.engine, text.constData(), int(text.size()), &s.statement, nullptr) !=
                SQLITE_OK) {
                const QString message = QString::fromUtf8(sqlite3_errmsg(s.engine));
                fail(3000,
                     QStringLiteral("Preparing the marks of table '%1' failed: %2").arg(s.table, message));
            }
        } else {
            s.update.emplace(db);
            if (!s.update->prepare(sql)) {
                fail(3000,
                     engineFailure(QStringLiteral("Preparing the marks"), s.table, s.update->lastError()));
            }
        }
    } catch (...) {
        s.finalize();
        s.connection->link.reset();
        throw;
    }
    openBatches().push_back(this);
}

MarkBatch::~MarkBatch() {
    std::erase(openBatches(), this);
    State& s = *m_state;
    if (s.inTransaction) {
        QSqlDatabase db = handle(*s.connection);
        if (!db.commit()) {
            qCWarning(lcDatabase) << "download marks of" << s.table
                                  << "not committed:" << db.lastError().text();
            db.rollback();
        }
    }
    s.finalize();
    s.connection->link.reset();
}

bool MarkBatch::clear(qint64 recordId, const QStringList& sent) {
    State& s = *m_state;
    if (sent.size() != s.guardCount) {
        fail(3000, QStringLiteral("%1 guard values given for %2 fields of table '%3'.")
                       .arg(sent.size())
                       .arg(s.guardCount)
                       .arg(s.table));
    }
    if (!s.inTransaction) {
        QSqlDatabase db = handle(*s.connection);
        if (!db.transaction()) {
            fail(3000, QStringLiteral("Cannot begin a transaction: %1").arg(db.lastError().text()));
        }
        s.inTransaction = true;
    }
    forgetReads(s.connection->path);
    const bool cleared = s.run(recordId, sent);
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
    s.inTransaction = false;
    s.pending = 0;
    QSqlDatabase db = handle(*s.connection);
    if (!db.commit()) {
        const QString text = db.lastError().text();
        db.rollback();
        fail(3000, QStringLiteral("Cannot commit the download marks of table '%1': %2").arg(s.table, text));
    }
}

void MarkBatch::commitAll() {
    for (MarkBatch* batch : openBatches()) {
        try {
            batch->commit();
        } catch (const RuntimeError& e) {
            qCWarning(lcDatabase) << e.description();
        }
    }
}
