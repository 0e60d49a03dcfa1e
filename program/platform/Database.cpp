#include "platform/Database.h"

#include "platform/ErrorReporter.h"
#include "platform/Logging.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <atomic>
#include <optional>

namespace DatabaseDetail {
struct Connection {
    QString name; ///< the QSqlDatabase connection name, unique per open
    QString path;
    bool open = false;
};
} // namespace DatabaseDetail

using DatabaseDetail::Connection;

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

QSqlDatabase handle(const Connection& connection) {
    if (!connection.open) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    return QSqlDatabase::database(connection.name, false);
}

std::shared_ptr<Connection> openConnection(const QString& path, bool readOnly, bool mustExist) {
    MarkBatch::commitAll();
    if (mustExist && (path.isEmpty() || !QFileInfo(path).isFile())) {
        fail(3024, QStringLiteral("Could not find file '%1'.").arg(path));
    }
    auto connection = std::make_shared<Connection>();
    connection->name = uniqueConnectionName();
    connection->path = path;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection->name);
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
        dropConnection(connection->name);
        fail(3049,
             QStringLiteral("Cannot open database '%1': it is not a database file or cannot be read (%2).")
                 .arg(path, problem));
    }
    connection->open = true;
    qCDebug(lcDatabase) << "opened" << path << (readOnly ? "read-only" : "read-write");
    return connection;
}

QString resolveTable(const QSqlDatabase& db, const QString& table) {
    const QStringList tables = db.tables(QSql::Tables);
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

int indexOfField(const QStringList& fields, const QString& field) {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString engineFailure(const QString& what, const QString& table, const QSqlError& error) {
    return QStringLiteral("%1 of table '%2' failed: %3").arg(what, table, error.text());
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
        dropConnection(m_connection->name);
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
    return handle(*m_connection).tables(QSql::Tables);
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
    const QSqlDatabase db = handle(*m_connection);
    return fieldsOf(db, resolveTable(db, table));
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
    struct Row {
        qint64 rowid = 0;
        QVariantList values;
    };
    std::vector<Row> rows;
    std::size_t position = 0;
    enum class Mode { None, Edit, AddNew } mode = Mode::None;
    QVariantList buffer;
    std::vector<bool> assigned;
    bool closed = false;

    QSqlDatabase db() const {
        if (closed) {
            fail(3420, QStringLiteral("Object invalid or no longer set (the recordset is closed)."));
        }
        return handle(*connection);
    }
    void checkOpen() const { db(); }

    int field(const QString& name) const {
        const int index = indexOfField(fields, name);
        if (index < 0) {
            fail(3265, QStringLiteral("Field '%1' not found in table '%2'.").arg(name, table));
        }
        return index;
    }

    QString columnList() const {
        QStringList parts;
        for (const QString& f : fields) {
            parts << quoted(f);
        }
        return parts.join(QStringLiteral(", "));
    }

    Row readRow(qint64 rowid) const {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columnList(), quoted(table)));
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
};

Recordset::Recordset(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Recordset::Recordset(Recordset&& other) noexcept = default;
Recordset& Recordset::operator=(Recordset&& other) noexcept = default;
Recordset::~Recordset() = default;

Recordset Database::OpenRecordset(const QString& table, const QString& sort) const {
    if (!m_connection) {
        fail(3420, QStringLiteral("Object invalid or no longer set (the database is closed)."));
    }
    const QSqlDatabase db = handle(*m_connection);
    auto state = std::make_unique<Recordset::State>();
    state->connection = m_connection;
    state->table = resolveTable(db, table);
    state->fields = fieldsOf(db, state->table);

    QStringList order;
    const QStringList terms = sort.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& rawTerm : terms) {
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
        const QString name = words.join(QLatin1Char(' '));
        const int index = indexOfField(state->fields, name);
        if (index < 0) {
            fail(3265, QStringLiteral("Sort field '%1' not found in table '%2'.").arg(name, state->table));
        }
        order << quoted(state->fields.at(index)) + QLatin1Char(' ') + direction;
    }
    order << QStringLiteral("rowid ASC");

    QSqlQuery query(db);
    query.setForwardOnly(true);
    const QString sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
                            .arg(state->columnList(), quoted(state->table), order.join(QStringLiteral(", ")));
    if (!query.exec(sql)) {
        fail(3000, engineFailure(QStringLiteral("Opening"), state->table, query.lastError()));
    }
    while (query.next()) {
        Recordset::State::Row row;
        row.rowid = query.value(0).toLongLong();
        for (int i = 0; i < state->fields.size(); ++i) {
            row.values << query.value(i + 1);
        }
        state->rows.push_back(std::move(row));
    }
    qCDebug(lcDatabase) << "opened table" << state->table << "with" << state->rows.size() << "records";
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
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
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
    return m_state->position >= m_state->rows.size();
}

void Recordset::MoveFirst() {
    m_state->checkOpen();
    m_state->mode = State::Mode::None;
    if (m_state->rows.empty()) {
        fail(3021, QStringLiteral("No current record (table '%1' is empty).").arg(m_state->table));
    }
    m_state->position = 0;
}

void Recordset::MoveNext() {
    m_state->checkOpen();
    if (m_state->position >= m_state->rows.size()) {
        fail(3021,
             QStringLiteral("No current record (already past the end of table '%1').").arg(m_state->table));
    }
    m_state->mode = State::Mode::None;
    ++m_state->position;
}

int Recordset::RecordCount() const {
    m_state->checkOpen();
    return static_cast<int>(m_state->rows.size());
}

QVariant Recordset::Fields(const QString& field) const {
    m_state->checkOpen();
    const int index = m_state->field(field);
    if (m_state->mode != State::Mode::None && m_state->assigned[index]) {
        return m_state->buffer.at(index);
    }
    if (m_state->mode == State::Mode::AddNew) {
        return QVariant();
    }
    if (Eof()) {
        fail(3021, QStringLiteral("No current record in table '%1'.").arg(m_state->table));
    }
    return m_state->rows[m_state->position].values.at(index);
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
    const QSqlDatabase db = s.db();
    MarkBatch::commitAll();
    if (s.mode == State::Mode::None) {
        fail(3020, QStringLiteral("Update without AddNew or Edit (table '%1').").arg(s.table));
    }
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < s.fields.size(); ++i) {
        if (s.assigned[i]) {
            columns << quoted(s.fields.at(i));
            values << s.buffer.at(i);
        }
    }
    QSqlQuery query(db);
    if (s.mode == State::Mode::Edit) {
        const qint64 rowid = s.rows[s.position].rowid;
        if (!columns.isEmpty()) {
            QStringList sets;
            for (const QString& c : columns) {
                sets << c + QStringLiteral(" = ?");
            }
            query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                              .arg(quoted(s.table), sets.join(QStringLiteral(", "))));
            for (const QVariant& v : values) {
                query.addBindValue(v);
            }
            query.addBindValue(rowid);
            if (!query.exec()) {
                fail(3000, engineFailure(QStringLiteral("Updating a record"), s.table, query.lastError()));
            }
            s.rows[s.position] = s.readRow(rowid);
        }
    } else {
        if (columns.isEmpty()) {
            query.prepare(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(s.table)));
        } else {
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i) {
                marks << QStringLiteral("?");
            }
            query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoted(s.table), columns.join(QStringLiteral(", ")),
                                   marks.join(QStringLiteral(", "))));
            for (const QVariant& v : values) {
                query.addBindValue(v);
            }
        }
        if (!query.exec()) {
            fail(3000, engineFailure(QStringLiteral("Adding a record"), s.table, query.lastError()));
        }
        const bool wasEof = s.position >= s.rows.size();
        s.rows.push_back(s.readRow(query.lastInsertId().toLongLong()));
        if (wasEof) {
            s.position = s.rows.size();
        }
    }
    s.mode = State::Mode::None;
}

void Recordset::Close() {
    if (m_state) {
        m_state->closed = true;
        m_state->rows.clear();
        m_state->mode = State::Mode::None;
    }
}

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
    std::optional<QSqlQuery> update;
};

MarkBatch::MarkBatch(const QString& path, const QString& table, const QStringList& guardFields,
                     int rowsPerCommit)
    : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.connection = openConnection(path, false, true);
    s.rowsPerCommit = std::max(rowsPerCommit, 1);
    s.guardCount = static_cast<int>(guardFields.size());
    try {
        const QSqlDatabase db = handle(*s.connection);
        s.table = resolveTable(db, table);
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
        s.update.emplace(db);
        if (!s.update->prepare(sql)) {
            fail(3000, engineFailure(QStringLiteral("Preparing the marks"), s.table, s.update->lastError()));
        }
    } catch (...) {
        s.update.reset();
        dropConnection(s.connection->name);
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
    s.update.reset();
    dropConnection(s.connection->name);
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
    s.update->bindValue(0, recordId);
    for (int i = 0; i < s.guardCount; ++i) {
        // A null text would bind as no value, which equals nothing.
        const QString& value = sent.at(i);
        s.update->bindValue(i + 1, value.isNull() ? QStringLiteral("") : value);
    }
    if (!s.update->exec()) {
        fail(3000, engineFailure(QStringLiteral("Clearing a download mark"), s.table, s.update->lastError()));
    }
    const bool cleared = s.update->numRowsAffected() == 1;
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
