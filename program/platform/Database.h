#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

/// The program's database engine: SQLite files read and written record by record, in the terms the
/// procedures are written in (open a database, open a table as a recordset, move through it, read and
/// assign fields by name, edit, add new, update, close).
///
/// Rules every operation keeps:
/// - Table and field names are looked up in the database (case-insensitively, as the files were made
///   by hand over the years) and always quoted; a name that does not exist is an error, never SQL.
/// - Every value is bound; no SQL text is ever built from a value or from outside input.
/// - Stored order: a table opened without a sort order comes back in ascending SQLite rowid, which is
///   the order in which its records were added (AddNew appends with the next rowid). The generator of
///   the shipped databases inserts the rows of each source file in file order, so stored order is the
///   order of the source file.
/// - Errors are thrown as RuntimeError with the engine's number and a clear description; callers put
///   their own "clsX.Proc: " in front.
/// - A connect text may carry a password (";PWD=..."); the files are not encrypted, the password is
///   accepted and ignored, and the connect text is never logged or put into an error text.
///
/// Error numbers used (those of the engine the procedures were written against):
/// 3024 file not found, 3049 not a database / cannot open, 3078 table not found,
/// 3265 field not found, 3021 no current record, 3020 update without Edit or AddNew,
/// 94 invalid use of Null, 3420 object no longer open, 3026 not enough space on disk (the engine's
/// own code for a full disk), 3000 any other engine failure.

class Recordset;

namespace DatabaseDetail {
struct Connection;
}

/// Column kinds for databases the program makes itself (the generator and test fixtures).
enum class FieldType { Text, Integer, Real };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
};

/// One open database file. Movable, not copyable; closes itself when destroyed.
class Database {
public:
    /// The number of the error a full disk raises: a write the engine refused for want of room.
    static constexpr long DiskFull = 3026;

    /// Opens an existing database file. Never creates one: a missing path is error 3024.
    static Database open(const QString& path, bool readOnly = false);

    /// The engine's OpenDatabase(name, exclusive, readOnly, connect): `name` is the file; when it is
    /// empty the file comes from the connect text's "DATABASE=" entry (";DATABASE=<path>;PWD=<pw>").
    /// `exclusive` is accepted for the callers' sake; SQLite locks per write.
    static Database open(const QString& name, bool exclusive, bool readOnly, const QString& connect);

    /// Makes a new, empty database file (fails when the file exists).
    static Database create(const QString& path);

    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    /// Closes the connection; recordsets opened from it can no longer be updated (3420).
    void Close();
    QString path() const;

    QStringList tableNames() const;
    /// True when the table exists (case-insensitive).
    bool hasTable(const QString& table) const;
    /// The table's fields in column order; 3078 when the table does not exist.
    QStringList fieldNames(const QString& table) const;

    /// Opens a table in its stored order (see above).
    Recordset OpenRecordset(const QString& table) const;
    /// Opens a table sorted by `sort`: field names separated by commas, each optionally followed by
    /// ASC or DESC ("dec_id", "ID DESC, Index"). Every name is checked; ties keep stored order.
    Recordset OpenRecordset(const QString& table, const QString& sort) const;

    /// Creates a table (generator and test fixtures only). Names must be plain identifiers.
    void createTable(const QString& table, const QList<FieldDef>& fields);

    /// Runs `work` inside one transaction (the generator's bulk writes); rolled back on an exception.
    void inTransaction(const std::function<void()>& work);

private:
    explicit Database(std::shared_ptr<DatabaseDetail::Connection> connection);
    std::shared_ptr<DatabaseDetail::Connection> m_connection;
};

/// A table's records read into memory when opened, with a current record. Edit/AddNew start a change
/// of the current or a new record, assignments collect in a buffer, Update writes it (bound values).
/// After AddNew + Update the new record is added at the end and the current
/// record stays where it was, as the engine did for dynasets.
class Recordset {
public:
    Recordset(Recordset&& other) noexcept;
    Recordset& operator=(Recordset&& other) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;
    ~Recordset();

    /// End of file: no current record (past the last, or an empty table). Named Eof because EOF is
    /// a C macro.
    bool Eof() const;
    void MoveFirst();
    void MoveNext();
    /// The number of records (always complete; no MoveLast needed).
    int RecordCount() const;

    /// The field's value of the current record (or of the pending AddNew/Edit buffer); a field that
    /// holds no value gives a null QVariant. 3265 for an unknown field, 3021 without a current record.
    QVariant Fields(const QString& field) const;
    /// The same for a name written in the code ("Position").
    QVariant Fields(QLatin1StringView field) const;
    /// The field as text; 94 "Invalid use of Null" when it holds no value.
    QString text(const QString& field) const;
    /// True when the field holds no value.
    bool isNull(const QString& field) const;
    /// Assigns a field during Edit or AddNew (3020 otherwise). A null QVariant stores no value.
    void setField(const QString& field, const QVariant& value);

    /// Moves to the first record whose `field` holds exactly the text `value` (a field holding no
    /// value matches nothing); false, with no current record, when none does.
    bool FindFirst(const QString& field, const QString& value);

    void Edit();
    void AddNew();
    void Update();
    void Close();

    /// The engine's own number of the current record (its SQLite rowid), for a MarkBatch.
    qint64 recordId() const;

private:
    friend class Database;
    struct State;
    explicit Recordset(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

/// While one lives, reads of the same files share their work: every Database opened on a file is
/// one connection, its table and field names are looked up once, and a table opened again in the
/// same order gets a copy of the records read before. Whatever this layer writes to a file
/// (Update, inTransaction, createTable, a MarkBatch) makes its tables be read again. Meant for a
/// burst of reads of files nobody else writes meanwhile (opening a project, where every child
/// reads the same tables); scopes may nest. A MarkBatch never shares.
class SharedReads {
public:
    SharedReads();
    ~SharedReads();
    SharedReads(const SharedReads&) = delete;
    SharedReads& operator=(const SharedReads&) = delete;
};

/// While one lives, every write the program makes to the database file at `path` through this
/// layer is part of one transaction: the writes hold together once commit() has succeeded, and none
/// holds when the scope ends without it or the engine refuses it. A change that spans several tables
/// and procedures (each opening the file for itself) is so taken whole or not at all. Reads share
/// their work meanwhile, as under SharedReads; a procedure's own inTransaction joins the one
/// transaction. Meant for a burst of writes during which nothing else writes the file; scopes do
/// not nest.
class WritesTogether {
public:
    /// Opens `path` (3024 when missing) and begins the transaction (3000 when the engine refuses).
    explicit WritesTogether(const QString& path);
    ~WritesTogether();
    WritesTogether(const WritesTogether&) = delete;
    WritesTogether& operator=(const WritesTogether&) = delete;

    /// Makes every write since the scope began hold; thrown as RuntimeError (3000) when the engine
    /// refuses, and then none holds.
    void commit();

private:
    SharedReads m_sharing;
    std::shared_ptr<DatabaseDetail::Connection> m_connection;
    bool m_pending = false;
};

/// Clears the download marks ("Dirty" set to "0") of one table's records as a transfer's rows are
/// accepted by the device: one connection and one prepared statement for the whole transfer, and a
/// commit every few rows instead of one per row.
///
/// A record's mark is cleared only when its guard fields still hold the values that were sent: a
/// record saved again while its row was on the way (an Apply during a transfer's yield) keeps its
/// mark, as the device holds the older values.
///
/// Crash safety: a mark is cleared only after the device accepted the row, so a crash before the
/// commit can leave an accepted row marked (it is sent again), never a row unmarked that the device
/// did not accept.
///
/// While a batch is pending, the batch holds the file's write lock; so every other connection of
/// the program commits the pending batches first whenever it opens or writes, and a save or an
/// Apply run from a yield never waits for the transfer.
class MarkBatch {
public:
    /// Opens `path` (3024 when missing) and prepares the update of `table`; 3078 / 3265 when the
    /// table or a field is missing.
    MarkBatch(const QString& path, const QString& table, const QStringList& guardFields,
              int rowsPerCommit = 32);
    ~MarkBatch();
    MarkBatch(const MarkBatch&) = delete;
    MarkBatch& operator=(const MarkBatch&) = delete;

    /// Clears the mark of record `recordId` (Recordset::recordId) when its guard fields still hold
    /// `sent` (in guard-field order; a field holding no value counts as the empty text). True when
    /// it did. Errors are thrown as RuntimeError.
    bool clear(qint64 recordId, const QStringList& sent);
    /// Commits what is pending (thrown as RuntimeError when the engine refuses).
    void commit();
    /// Commits the pending batches of every open MarkBatch (the other connections' rule above);
    /// a batch that cannot be committed is rolled back, leaving its records marked.
    static void commitAll();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

/// While one lives, the first failure of the engine itself (a statement or a commit it refused,
/// a full disk among them) runs `first` before it is thrown: a command that writes the project can
/// say in its status that the write was refused before the box of the procedure that caught the
/// error names why. Watches nest; the innermost one hears the failure.
class DatabaseErrorWatch {
public:
    explicit DatabaseErrorWatch(std::function<void()> first);
    ~DatabaseErrorWatch();
    DatabaseErrorWatch(const DatabaseErrorWatch&) = delete;
    DatabaseErrorWatch& operator=(const DatabaseErrorWatch&) = delete;

    /// Called by the engine layer as it raises an error.
    static void raised();

private:
    std::function<void()> m_first;
    DatabaseErrorWatch* m_outer = nullptr;
};
