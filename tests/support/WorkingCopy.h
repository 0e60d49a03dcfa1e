#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

/// A project working copy made from the shipped template, and direct access to its records, for
/// tests that check what a table stored or that prepare records a table then reads.
namespace WorkingCopy {
/// Copies the build's project template to `path` as a file its owner may read and write; false
/// when it cannot be copied (an existing file is not replaced).
bool fromTemplate(const QString& path);

/// A field of the first record of `table` whose `keyField` holds `key`; a field holding no value
/// reads as "<null>", a missing record as "<no record>".
QString stored(const QString& path, const char* table, const char* keyField, int key, const char* field);

/// Writes `fields` into the first record of `table` whose `keyField` holds `key`; nothing without
/// such a record.
void store(const QString& path, const char* table, const char* keyField, int key,
           const QList<std::pair<const char*, QVariant>>& fields);

/// Makes every database connection of the test process opened from now on able to refuse a write
/// with the engine's own code for a full disk (FullTable); the test main calls it before anything
/// opens a database. False when the engine library cannot be extended.
bool installDiskFull();

/// While it lives, the project file at `path` refuses every write of `table` (a changed or added
/// record) with the engine's code for a full disk; its other tables take writes. Several may live at once,
/// each for a table of its own. With `when` (a condition on the record written, `NEW.pn = 'Pn81B'`)
/// only the writes of the records it holds for are refused: a change is refused part way through.
class FullTable {
public:
    FullTable(const QString& path, const char* table, const QString& when = QString());
    ~FullTable();
    /// A copy of a file that refuses writes of `table`, at `path`, takes them again (a copy on
    /// another disk).
    static void makeRoom(const QString& path, const char* table);
    /// The file now lies at `path` (moved, refusing as before).
    void movedTo(const QString& path) { m_path = path; }
    FullTable(const FullTable&) = delete;
    FullTable& operator=(const FullTable&) = delete;

private:
    static void run(const QString& path, const QStringList& statements);
    QString m_path;
    QString m_table;
};
/// While it lives, the disk refuses every byte the test process writes to a file, as a full disk
/// does, however late the system says so: a file-size limit of nothing, whose signal is ignored so
/// that each write fails instead. A file may still be made or removed.
class FullFiles {
public:
    FullFiles();
    ~FullFiles();
    FullFiles(const FullFiles&) = delete;
    FullFiles& operator=(const FullFiles&) = delete;

private:
    unsigned long long m_limit = 0;
    void (*m_handler)(int) = nullptr;
};
} // namespace WorkingCopy
