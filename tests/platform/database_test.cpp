/*
 * Exercises the database layer against real SQLite files, with Qt's own SQL driver as the
 * independent reference for what a file holds and how values should read. Each test works in a
 * temporary directory of its own, usually builds a small table, acts through Database, Recordset
 * or MarkBatch handles, then checks the result through a second handle or a plain Qt connection.
 * Failures are compared by error number, turned from exceptions into plain values by one helper.
 * Handles are scoped in blocks on purpose: what is read after a block comes from the file and not
 * from the recordset that wrote it. Several tests run once plainly and once inside a SharedReads
 * scope, which must give the same answers.
 */
#include "platform/Database.h"
#include "platform/ErrorReporter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

namespace {

// Turns a thrown RuntimeError into its number so that a test can compare it with EXPECT_EQ. The
// result 0 means that nothing was thrown. The description is written only when an error is caught,
// so a variable reused over several calls keeps its earlier text after a call that succeeds.
// Exceptions of other types pass through and fail the test.
long errorNumber(const std::function<void()>& work, QString* description = nullptr) {
    try {
        work();
    } catch (const RuntimeError& e) {
        if (description) {
            *description = e.description();
        }
        return e.number();
    }
    return 0;
}

/// Collects Qt's warnings for its lifetime (one at a time: the handler has no context of its own).
class QtWarnings {
public:
    QtWarnings() {
        // The list is static and outlives each object, so it is emptied before the handler goes
        // in; otherwise messages from an earlier test would count against this one.
        s_caught.clear();
        // Qt takes a plain function pointer here, so the lambda can capture nothing and has to
        // write to the static list. The handler does not pass messages on to the previous one;
        // while it is installed they are only collected or dropped.
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type >= QtWarningMsg) {
                s_caught << m;
            }
        });
    }
    // Puts the earlier handler back. Copying is deleted because two objects holding the same
    // previous handler would restore it twice, the second time possibly over a newer one.
    ~QtWarnings() { qInstallMessageHandler(m_previous); }
    QtWarnings(const QtWarnings&) = delete;
    QtWarnings& operator=(const QtWarnings&) = delete;
    const QStringList& caught() const { return s_caught; }

private:
    static inline QStringList s_caught;
    QtMessageHandler m_previous = nullptr;
};

// GoogleTest builds a new fixture object for each test, so each one gets an empty directory that
// is removed with the object. No database file exists until a test or helper makes one, which
// matters because Database::create refuses a path that is already taken.
class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("fixture.db")); }

    /// Runs `work` on a connection of Qt's own to the file, closed after it.
    void withQtConnection(const std::function<void(QSqlDatabase&)>& work) {
        {
            // The named connection is added to Qt's global registry, so the name "raw" must be
            // free again before the next call; calls follow one another and are not nested.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(path());
            // An ASSERT leaves only the function it stands in. Here that is the helper, and inside
            // the lambdas passed to it, the lambda; the test body itself goes on afterwards.
            ASSERT_TRUE(raw.open());
            work(raw);
            raw.close();
        }
        // This has to come after the inner block. Qt warns that a connection is still in use if it
        // is removed while a QSqlDatabase copy or a query on it exists, and some tests fail on any
        // warning. For the same reason the queries are locals of the work function and are gone
        // before the connection is closed.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    /// A choice table whose physical order differs from its key order.
    void makeFixture() {
        Database db = Database::create(path());
        db.createTable(QStringLiteral("dec"), {{QStringLiteral("dec_id"), FieldType::Integer},
                                               {QStringLiteral("dec_data_id"), FieldType::Integer},
                                               {QStringLiteral("dec_name"), FieldType::Text}});
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
        // Ids go in as 3, 1, 2, 4, so stored order and key order give different answers and a test
        // can tell which one it got. The name "0010" shows whether a text is ever turned into a
        // number on the way, since it would come back as "10".
        const struct {
            int id, set;
            const char* name;
        } rows[] = {{3, 2, "Slow"}, {1, 1, "Off"}, {2, 1, "On"}, {4, 2, "0010"}};
        for (const auto& r : rows) {
            rs.AddNew();
            rs.setField(QStringLiteral("dec_id"), r.id);
            rs.setField(QStringLiteral("dec_data_id"), r.set);
            rs.setField(QStringLiteral("dec_name"), QString::fromLatin1(r.name));
            rs.Update();
        }
    }

    // Starts from MoveFirst, so the position before the call does not matter, and leaves the
    // recordset at Eof, so callers must move again before reading a record. A field without a
    // value comes out as an empty string and cannot be told from an empty text here.
    static QStringList column(Recordset& rs, const QString& field) {
        QStringList out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            out << rs.Fields(field).toString();
        }
        return out;
    }
};

TEST_F(DatabaseTest, StoredOrderIsInsertionOrderAndSortOrdersAreChecked) {
    makeFixture();
    Database db = Database::open(path());
    Recordset stored = db.OpenRecordset(QStringLiteral("dec"));
    // Without a sort text the records come as they were inserted. The table is then opened as
    // "DEC", which shows that table names are found in any case.
    EXPECT_EQ(column(stored, QStringLiteral("dec_id")), QStringList({"3", "1", "2", "4"}));
    EXPECT_EQ(stored.RecordCount(), 4);

    Recordset sorted = db.OpenRecordset(QStringLiteral("DEC"), QStringLiteral("dec_id"));
    EXPECT_EQ(column(sorted, QStringLiteral("dec_name")), QStringList({"Off", "On", "Slow", "0010"}));

    // The set falls first and the id rises within it: set 2 holds ids 3 and 4, set 1 holds ids 1
    // and 2, which gives 3, 4, 1, 2.
    Recordset twoKeys = db.OpenRecordset(QStringLiteral("dec"), QStringLiteral("dec_data_id DESC, dec_id"));
    EXPECT_EQ(column(twoKeys, QStringLiteral("dec_id")), QStringList({"3", "4", "1", "2"}));

    // A sort text must consist of field names of the table with an optional direction; anything
    // else is refused with the number for an unknown field. A table name that matches no table
    // gives 3078 instead. The hasTable check afterwards shows that none of the text was run as a
    // statement.
    EXPECT_EQ(errorNumber(
                  [&] { db.OpenRecordset(QStringLiteral("dec"), QStringLiteral("dec_id; DROP TABLE dec")); }),
              3265);
    EXPECT_EQ(errorNumber([&] { db.OpenRecordset(QStringLiteral("dec\"; DROP TABLE dec; --")); }), 3078);
    EXPECT_EQ(errorNumber([&] { db.fieldNames(QStringLiteral("nothere")); }), 3078);
    EXPECT_TRUE(db.hasTable(QStringLiteral("dec")));
    EXPECT_EQ(db.fieldNames(QStringLiteral("dec")), QStringList({"dec_id", "dec_data_id", "dec_name"}));
}

TEST_F(DatabaseTest, ValuesAreBoundAndTextKeepsLeadingZeros) {
    makeFixture();
    // The quotes, bracket and comment marks would end a string literal if the value were pasted
    // into the SQL text. Bound as a parameter it is only data and must come back character for
    // character.
    const QString hostile = QStringLiteral("x'); DROP TABLE dec; --\"");
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"), QStringLiteral("dec_id"));
        rs.MoveFirst();
        rs.Edit();
        rs.setField(QStringLiteral("dec_name"), hostile);
        rs.Update();
        // Read from the same recordset directly after Update, this checks the record held in
        // memory. The block then ends and the second Database reads the file itself, so both
        // copies are covered.
        EXPECT_EQ(rs.text(QStringLiteral("dec_name")), hostile);
    }
    Database db = Database::open(path());
    Recordset rs = db.OpenRecordset(QStringLiteral("dec"), QStringLiteral("dec_id"));
    EXPECT_EQ(column(rs, QStringLiteral("dec_name")), QStringList({hostile, "On", "Slow", "0010"}));
}

TEST_F(DatabaseTest, EditAddNewAndUpdateFollowTheEngineRules) {
    makeFixture();
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
        // Moves to the second stored record, so that staying put after AddNew can be told from
        // jumping to the first record or to the new one.
        rs.MoveFirst();
        rs.MoveNext(); // dec_id 1
        rs.AddNew();
        // The new record starts with no values at all and not with those of the current record,
        // whose name is "Off".
        EXPECT_TRUE(rs.isNull(QStringLiteral("dec_name")));
        rs.setField(QStringLiteral("dec_id"), 5);
        rs.setField(QStringLiteral("dec_name"), QStringLiteral("007"));
        rs.Update();
        // The current record stays where it was; the new one is last.
        EXPECT_EQ(rs.Fields(QStringLiteral("dec_id")).toInt(), 1);
        EXPECT_EQ(rs.RecordCount(), 5);
    }
    Database db = Database::open(path());
    Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
    EXPECT_EQ(column(rs, QStringLiteral("dec_name")), QStringList({"Slow", "Off", "On", "0010", "007"}));
    rs.MoveFirst();
    // The loop ends at the record added above. Were it absent, reading at Eof would throw 3021 and
    // fail the test, so the loop cannot run forever.
    while (rs.Fields(QStringLiteral("dec_id")).toInt() != 5) {
        rs.MoveNext();
    }
    // The added record left dec_data_id without a value.
    EXPECT_EQ(errorNumber([&] { rs.text(QStringLiteral("dec_data_id")); }), 94);

    // Misuse is an error, never silently ignored.
    EXPECT_EQ(errorNumber([&] { rs.setField(QStringLiteral("dec_name"), QStringLiteral("x")); }), 3020);
    EXPECT_EQ(errorNumber([&] { rs.Update(); }), 3020);
    EXPECT_EQ(errorNumber([&] { rs.Fields(QStringLiteral("no_such_field")); }), 3265);
    // Record 5 is the last one, so this step reaches Eof without an error. Only a further MoveNext
    // from Eof fails, with 3021, as do reading and editing there.
    rs.MoveNext();
    EXPECT_TRUE(rs.Eof());
    EXPECT_EQ(errorNumber([&] { rs.Fields(QStringLiteral("dec_name")); }), 3021);
    EXPECT_EQ(errorNumber([&] { rs.Edit(); }), 3021);
    EXPECT_EQ(errorNumber([&] { rs.MoveNext(); }), 3021);
}

TEST_F(DatabaseTest, RecordAfterRecordChangesHoldNoLockAndCloseCleanly) {
    makeFixture();
    // Declared before the block, so the handler is still installed while the recordset and the
    // database are destroyed, which is when Qt would complain about connections or queries left
    // open.
    const QtWarnings warnings;
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
        // Edits while walking: Update must leave the position alone, or the loop would skip
        // records or change one twice, and the names would not each carry exactly one "!".
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            rs.Edit();
            rs.setField(QStringLiteral("dec_name"),
                        rs.text(QStringLiteral("dec_name")) + QStringLiteral("!"));
            rs.Update();
        }
        for (int id = 10; id < 13; ++id) {
            rs.AddNew();
            rs.setField(QStringLiteral("dec_id"), id);
            rs.setField(QStringLiteral("dec_name"), QStringLiteral("New %1").arg(id));
            rs.Update();
        }
        EXPECT_EQ(column(rs, QStringLiteral("dec_name")),
                  QStringList({"Slow!", "Off!", "On!", "0010!", "New 10", "New 11", "New 12"}));
        // A change of another field, right after a change of the first, runs a statement of its
        // own.
        rs.MoveFirst();
        rs.Edit();
        rs.setField(QStringLiteral("dec_name"), QStringLiteral("Slow!"));
        rs.Update();
        // Needs its own Edit, since Update ended the previous change. Only dec_data_id is assigned
        // this time, and dec_name must keep its text, which would fail if the set of fields from
        // the change before were still in use.
        rs.Edit();
        rs.setField(QStringLiteral("dec_data_id"), 9);
        rs.Update();
        EXPECT_EQ(rs.Fields(QStringLiteral("dec_data_id")).toInt(), 9);
        EXPECT_EQ(rs.text(QStringLiteral("dec_name")), QStringLiteral("Slow!"));

        // While the file is still open here, another connection may change it whole.
        withQtConnection([](QSqlDatabase& other) {
            // An exclusive transaction cannot start while another connection holds a write lock,
            // nor, with SQLite's rollback journal, while one is still reading. That it succeeds
            // shows that the open recordset keeps neither an unfinished statement nor a
            // transaction.
            QSqlQuery q(other);
            EXPECT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) << q.lastError().text().toStdString();
            EXPECT_TRUE(q.exec(QStringLiteral("DROP TABLE dec"))) << q.lastError().text().toStdString();
            EXPECT_TRUE(q.exec(QStringLiteral("COMMIT"))) << q.lastError().text().toStdString();
        });
        // The record the recordset holds is gone from the file: a clear error, not a stale read.
        rs.MoveFirst();
        rs.Edit();
        rs.setField(QStringLiteral("dec_name"), QStringLiteral("Gone"));
        EXPECT_EQ(errorNumber([&] { rs.Update(); }), 3000);
        db.Close();
    }
    // Checked after the block has ended, so messages raised by the destructors count too.
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DatabaseTest, OpeningFailuresAreClearAndCreateNothing) {
    const QString missing = dir.filePath(QStringLiteral("missing.mdb"));
    // SQLite by default creates a file that does not exist when it is opened for writing. The
    // layer must report 3024 instead, and the check that follows makes sure no empty file is left
    // behind.
    EXPECT_EQ(errorNumber([&] { Database::open(missing); }), 3024);
    EXPECT_FALSE(QFileInfo::exists(missing));

    const QString junk = dir.filePath(QStringLiteral("junk.mdb"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes do not begin with SQLite's file header, so the file exists but is no database.
    // That is reported as 3049, apart from the 3024 for a missing file.
    file.write(QByteArray(4096, 'J'));
    file.close();
    EXPECT_EQ(errorNumber([&] { Database::open(junk); }), 3049);

    makeFixture();
    // create() works only on a free path. The fixture file made just before is kept, and the open
    // that follows still finds its table.
    EXPECT_EQ(errorNumber([&] { Database::create(path()); }), 3204);

    // The connect text form; its password never shows in an error.
    const QString secretLike = QStringLiteral("pw-not-for-messages");
    // With an empty file name, the path is taken from the DATABASE= part of the connect text.
    Database db =
        Database::open(QString(), true, false, QStringLiteral(";DATABASE=") + path() + ";PWD=" + secretLike);
    EXPECT_TRUE(db.hasTable(QStringLiteral("dec")));
    // The second open fails on purpose, as an error text is needed to look into. The number 3024
    // shows that the path was still picked out of the connect text, and that the description was
    // really filled in before it is searched.
    QString description;
    EXPECT_EQ(
        errorNumber(
            [&] { Database::open(QString(), true, false, ";DATABASE=" + missing + ";PWD=" + secretLike); },
            &description),
        3024);
    EXPECT_FALSE(description.contains(secretLike));
}

TEST_F(DatabaseTest, ClosingReleasesTheConnectionWithoutWarnings) {
    makeFixture();
    const QtWarnings warnings;
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
        rs.MoveFirst();
        db.Close();
        // A recordset of a closed database is no longer usable.
        EXPECT_EQ(errorNumber([&] { rs.Fields(QStringLiteral("dec_id")); }), 3420);
        Database again = Database::open(path());
        // The connection passes to the new handle. Locals are destroyed in reverse order, so the
        // moved-from handle goes after the one that now owns the connection, and neither may warn
        // or close it a second time.
        Database moved = std::move(again);
        EXPECT_EQ(moved.OpenRecordset(QStringLiteral("dec")).RecordCount(), 4);
    }
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(QLatin1Char('\n')).toStdString();
}

TEST_F(DatabaseTest, FindFirstFindsTheFirstRecordOfATextAndFollowsChanges) {
    makeFixture();
    Database db = Database::open(path());
    Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
    // Two records of set 2 and 1; the first in stored order is found, compared as text.
    ASSERT_TRUE(rs.FindFirst(QStringLiteral("DEC_DATA_ID"), QStringLiteral("2")));
    EXPECT_EQ(rs.text(QStringLiteral("dec_name")), QStringLiteral("Slow"));
    ASSERT_TRUE(rs.FindFirst(QStringLiteral("dec_data_id"), QStringLiteral("1")));
    EXPECT_EQ(rs.text(QStringLiteral("dec_name")), QStringLiteral("Off"));
    EXPECT_TRUE(rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("0010")));
    // Each text just misses a stored one: "10" equals "0010" only as a number, "slow" differs in
    // case, " Slow" has a space in front, and no record holds an empty text. A failed search moves
    // to Eof, so the former record is no longer current.
    for (const char* absent : {"10", "slow", "", " Slow"}) {
        EXPECT_FALSE(rs.FindFirst(QStringLiteral("dec_name"), QString::fromLatin1(absent))) << absent;
        EXPECT_TRUE(rs.Eof()) << absent;
    }

    // A record added without a value matches nothing, not the empty text; an edit moves a record
    // from one text to another; an added record is found once the earlier ones are not.
    rs.AddNew();
    rs.setField(QStringLiteral("dec_id"), 5);
    rs.Update();
    // The name of the new record has no value, and a null QString must not match it. Fields
    // without a value cannot be found through FindFirst.
    EXPECT_FALSE(rs.FindFirst(QStringLiteral("dec_name"), QString()));
    // Id 2 changes from "On" to "Slow". Its old text must no longer be found, and a search for
    // "Slow" must still stop at id 3, which comes earlier in stored order than the record just
    // changed.
    ASSERT_TRUE(rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")));
    rs.Edit();
    rs.setField(QStringLiteral("dec_name"), QStringLiteral("Slow"));
    rs.Update();
    EXPECT_FALSE(rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")));
    ASSERT_TRUE(rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("Slow")));
    EXPECT_EQ(rs.Fields(QStringLiteral("dec_id")).toInt(), 3);
    rs.AddNew();
    rs.setField(QStringLiteral("dec_name"), QStringLiteral("New"));
    rs.Update();
    ASSERT_TRUE(rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("New")));
    // Only the name was set in the record added last, so a missing id confirms that the search
    // landed on that one.
    EXPECT_TRUE(rs.isNull(QStringLiteral("dec_id")));

    EXPECT_EQ(errorNumber([&] { rs.FindFirst(QStringLiteral("no_such_field"), QStringLiteral("x")); }), 3265);
    rs.Close();
    // A closed recordset answers with 3420, the same number as a recordset whose database has been
    // closed.
    EXPECT_EQ(errorNumber([&] { rs.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")); }), 3420);
}

// Recordsets opened on one shared read find alike: each find lands where a look along the records
// lands, on every field in turn, and a recordset's own changes stay its own.
TEST_F(DatabaseTest, RecordsetsOnOneSharedReadFindAlikeAndKeepTheirOwnChanges) {
    makeFixture();
    // The scope is declared before the database and so outlives it and both recordsets, which are
    // opened on the same table within it.
    const SharedReads shared;
    Database db = Database::open(path());
    Recordset a = db.OpenRecordset(QStringLiteral("dec"));
    Recordset b = db.OpenRecordset(QStringLiteral("dec"));
    // Compares FindFirst with a plain walk over the records, for each of the three fields. The
    // texts tried are an empty one, one that occurs nowhere and each value held, repeats included.
    // Searching the fields in turn on the same recordset shows that a search on one field does not
    // disturb the next.
    const auto findsAsALookAlong = [](Recordset& rs, const char* who) {
        for (const char* name : {"dec_id", "dec_data_id", "dec_name"}) {
            const QString field = QString::fromLatin1(name);
            QStringList texts{QString(), QStringLiteral("absent")};
            std::vector<qint64> ids;
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                ids.push_back(rs.recordId());
                texts << (rs.isNull(field) ? QString() : rs.Fields(field).toString());
            }
            for (const QString& text : texts) {
                SCOPED_TRACE(std::string(who) + " " + name + " '" + text.toStdString() + "'");
                std::optional<qint64> first;
                // The step after a match still runs before the condition ends the loop, so the
                // recordset already stands one record further on. The id is therefore remembered
                // at the match itself and the position is not used.
                for (rs.MoveFirst(); !rs.Eof() && !first; rs.MoveNext()) {
                    if (!rs.isNull(field) && rs.Fields(field).toString() == text)
                        first = rs.recordId();
                }
                // Landing is compared by recordId and not by value, since two records may hold the
                // same text and only the first of them is right.
                ASSERT_EQ(rs.FindFirst(field, text), first.has_value());
                if (first)
                    EXPECT_EQ(rs.recordId(), *first);
                else
                    EXPECT_TRUE(rs.Eof());
            }
        }
    };
    findsAsALookAlong(a, "a");
    findsAsALookAlong(b, "b");

    // Changes one record through a and adds another. From here a must show 5 records and the new
    // texts, while b still shows the 4 it was opened with and finds "On". If the change were
    // written into the records they share, b would find "Changed".
    ASSERT_TRUE(a.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")));
    a.Edit();
    a.setField(QStringLiteral("dec_name"), QStringLiteral("Changed"));
    a.Update();
    a.AddNew();
    a.setField(QStringLiteral("dec_name"), QStringLiteral("Added"));
    a.Update();
    EXPECT_EQ(a.RecordCount(), 5);
    EXPECT_EQ(b.RecordCount(), 4);
    EXPECT_FALSE(a.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")));
    EXPECT_TRUE(a.FindFirst(QStringLiteral("dec_name"), QStringLiteral("Changed")));
    EXPECT_TRUE(a.FindFirst(QStringLiteral("dec_name"), QStringLiteral("Added")));
    EXPECT_TRUE(b.FindFirst(QStringLiteral("dec_name"), QStringLiteral("On")));
    EXPECT_FALSE(b.FindFirst(QStringLiteral("dec_name"), QStringLiteral("Changed")));
    EXPECT_FALSE(b.FindFirst(QStringLiteral("dec_name"), QStringLiteral("Added")));
    findsAsALookAlong(a, "a changed");
    findsAsALookAlong(b, "b");
    // Closing one recordset must not take away the records the other still reads.
    a.Close();
    findsAsALookAlong(b, "b after a closed");
}

// Every value read is the one Qt's own query gives, of the same type, null where it is null.
TEST_F(DatabaseTest, RecordsHoldWhatQtsQueryReads) {
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        // Covers SQLite's column kinds: a field's declared type decides how a given value is
        // converted when stored. The text '42' becomes a whole number in b and '4.5' a real number
        // in c, while d has no type and keeps ' 7 ' as text, and a blob column leaves text as
        // text.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE mixed (a TEXT, b INTEGER, c REAL, d, e BLOB)")));
        // The rows mix the limits of 64-bit integers, negative zero, empty texts beside nulls, an
        // embedded zero character and bytes that are not UTF-8. The later rows follow one another
        // with equal or nearly equal texts, such as 'free' then 'fre', or 10 as a number then '10'
        // as text, so a value carried over from the row before would show.
        for (const char* row : {
                 "('0010', 10, 1.5, NULL, NULL)",
                 "('', -9223372036854775808, 1e308, 'free', x'00ff10')",
                 "(NULL, 9223372036854775807, -0.0, 12, x'')",
                 "('Gr\xc3\xb6\xc3\x9f"
                 "e \xe2\x82\xac', 0, 0.1, 2.5, 'text in a blob column')",
                 "(CAST(x'ff41' AS TEXT), '42', '4.5', ' 7 ', 3)", // not UTF-8; numbers given as text
                 "('a' || char(0) || 'b', NULL, 'x', x'41', NULL)",
                 // Texts repeated from the record before, and texts that nearly repeat it.
                 "('a' || char(0) || 'b', 1, 'x', 'free', NULL)",
                 "('a' || char(0) || 'c', 1, 'x', 'free', NULL)",
                 "('a', 1, 'x', 'fre', NULL)",
                 "('', 1, 'x', '', NULL)",
                 "('', 1, 'x', NULL, NULL)",
                 "(NULL, 1, 'x', '', NULL)",
                 "('', 1, 'x', 'Gr\xc3\xb6\xc3\x9f', NULL)",
                 "('0010', 1, 'x', 'Gr\xc3\xb6\xc3\x9f', NULL)",
                 "('0010', 1, 'x', 10, NULL)",
                 "('0011', 1, 'x', '10', NULL)",
             }) {
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO mixed VALUES ") + QString::fromUtf8(row)))
                << q.lastError().text().toStdString();
        }
    });

    // The reference is read by Qt's driver over a connection of its own, in rowid order, which is
    // the stored order the recordsets are walked in.
    std::vector<QVariantList> expected;
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT a, b, c, d, e FROM mixed ORDER BY rowid")));
        while (q.next()) {
            QVariantList values;
            for (int i = 0; i < 5; ++i)
                values << q.value(i);
            expected.push_back(values);
        }
    });
    // Sixteen rows were inserted. Without this check a failed insert or read would leave a short
    // list, and the comparisons below would cover less than they seem to.
    ASSERT_EQ(expected.size(), 16u);

    for (const bool shared : {false, true}) {
        // An optional lets one loop body run with and without a shared scope. It is declared
        // before the database, so the scope ends after the handles opened in it.
        std::optional<SharedReads> scope;
        if (shared)
            scope.emplace();
        Database db = Database::open(path(), true);
        Recordset rs = db.OpenRecordset(QStringLiteral("mixed"));
        std::size_t row = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++row) {
            ASSERT_LT(row, expected.size());
            for (int i = 0; i < 5; ++i) {
                // Builds the field name from its index: 0 gives "a", 2 gives "c", 4 gives "e".
                const QVariant got = rs.Fields(QString(QChar(u'a' + i)));
                const QVariant& want = expected[row][i];
                // Type and null state are compared apart from the value, because QVariant's
                // equality can treat numbers of different types as equal. An int 10 in place of a
                // 64-bit 10 would pass the value check alone.
                EXPECT_EQ(got.metaType(), want.metaType()) << "row " << row << " field " << i;
                EXPECT_EQ(got.isNull(), want.isNull()) << "row " << row << " field " << i;
                EXPECT_EQ(got, want) << "row " << row << " field " << i << ": "
                                     << got.toString().toStdString()
                                     << " != " << want.toString().toStdString();
            }
        }
        // The loop only checks the records it meets, so the count at the end is what reveals
        // missing ones.
        EXPECT_EQ(row, expected.size());
    }

    // A changed record is read back as the engine holds it, as Qt's query reads it: each record is
    // given its own whole number again, the kind of change a transfer's commit makes row by row.
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("mixed"));
        std::size_t row = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++row) {
            rs.Edit();
            // Writes the value b already has, so the other four fields must come back unchanged
            // and b in the same type as before. The record whose b is null is given null again.
            rs.setField(QStringLiteral("b"), expected[row][1]);
            rs.Update();
            for (int i = 0; i < 5; ++i) {
                const QVariant got = rs.Fields(QString(QChar(u'a' + i)));
                const QVariant& want = expected[row][i];
                EXPECT_EQ(got.metaType(), want.metaType()) << "row " << row << " field " << i;
                EXPECT_EQ(got, want) << "row " << row << " field " << i;
            }
        }
        EXPECT_EQ(row, expected.size());
    }

    // Records changed one after another without a look at them, as a save does, are read as the
    // engine holds them when looked at later: a number given as text is a number in a whole-number
    // field, and a search finds the records by what they hold now.
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("mixed"));
        std::size_t row = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++row) {
            rs.Edit();
            const QVariant& b = expected[row][1];
            // Each number is written as text and derived from the row: row 0 gets "1", row 1 "8"
            // and row 4 "29". The row without a value stays without one, so both cases go through
            // the same loop.
            rs.setField(QStringLiteral("b"),
                        b.isNull() ? QVariant() : QVariant(QString::number(row * 7 + 1)));
            rs.Update();
        }
        // 4 * 7 + 1 is 29, so the search must land on row 4, which field a confirms. The text "42"
        // was that row's value before the change, and no row has it now because 41 is not a
        // multiple of 7; finding it would mean that the search used old values.
        EXPECT_TRUE(rs.FindFirst(QStringLiteral("b"), QStringLiteral("29")));
        EXPECT_EQ(rs.Fields(QStringLiteral("a")), expected[4][0]);
        EXPECT_FALSE(rs.FindFirst(QStringLiteral("b"), QStringLiteral("42")));
        row = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext(), ++row) {
            if (row == 3) {
                // A record being changed again shows what it holds in the fields not yet assigned; moving
                // on drops the change.
                rs.Edit();
                rs.setField(QStringLiteral("a"), QStringLiteral("changing"));
            }
            for (int i = 0; i < 5; ++i) {
                const QVariant got = rs.Fields(QString(QChar(u'a' + i)));
                // Starts from the original value and applies the two changes: the pending text in
                // row 3, and the new number in b as a 64-bit integer. For row 3 that is 22,
                // already saved and still visible while a new change is under way.
                QVariant want = expected[row][i];
                if (i == 0 && row == 3)
                    want = QStringLiteral("changing");
                if (i == 1 && !want.isNull())
                    want = QVariant(qlonglong(row * 7 + 1));
                EXPECT_EQ(got.metaType(), want.metaType()) << "row " << row << " field " << i;
                EXPECT_EQ(got, want) << "row " << row << " field " << i;
            }
        }
    }
}

TEST_F(DatabaseTest, AChangeTheFileRefusesIsAClearErrorAndChangesNothing) {
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        // The two constraints give one way to make a change fail and another to make an addition
        // fail: a repeated n, or a missing v.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (n INTEGER UNIQUE, v TEXT NOT NULL)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (1, 'one'), (2, 'two')")));
    });
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("t"), QStringLiteral("n"));
        QString why;
        rs.MoveFirst();
        rs.Edit();
        // The first record gets the n of the second, which breaks the UNIQUE rule. The new text
        // for v is part of the same change, so it must not reach the file either.
        rs.setField(QStringLiteral("n"), 2);
        rs.setField(QStringLiteral("v"), QStringLiteral("changed"));
        EXPECT_EQ(errorNumber([&] { rs.Update(); }, &why), 3000);
        // The message has to name the action and the table, and to pass on the engine's own
        // reason, here the word UNIQUE.
        EXPECT_TRUE(why.contains(QStringLiteral("Updating a record of table 't' failed")))
            << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("UNIQUE"))) << why.toStdString();
        {
            // Looks at the file over a second handle, as the recordset that failed could be
            // showing its own memory. It is opened while the first handle is still open, so the
            // refused change must not have left a lock in the way of reading.
            Database other = Database::open(path());
            Recordset file = other.OpenRecordset(QStringLiteral("t"), QStringLiteral("n"));
            EXPECT_EQ(column(file, QStringLiteral("v")), QStringList({"one", "two"}));
        }
        // AddNew directly after a refused Update has to work without any step to cancel the
        // earlier change.
        rs.AddNew();
        rs.setField(QStringLiteral("n"), 3);
        rs.setField(QStringLiteral("v"), QVariant());
        EXPECT_EQ(errorNumber([&] { rs.Update(); }, &why), 3000);
        EXPECT_TRUE(why.contains(QStringLiteral("Adding a record of table 't' failed"))) << why.toStdString();
        EXPECT_TRUE(why.contains(QStringLiteral("NOT NULL"))) << why.toStdString();
        // The same statements run again, for changes the file takes.
        rs.Edit();
        rs.setField(QStringLiteral("n"), 1);
        rs.setField(QStringLiteral("v"), QStringLiteral("first"));
        rs.Update();
        rs.AddNew();
        rs.setField(QStringLiteral("n"), 3);
        rs.setField(QStringLiteral("v"), QStringLiteral("three"));
        rs.Update();
        // Two records at the start and one accepted addition make three; the refused one must not
        // have been counted.
        EXPECT_EQ(rs.RecordCount(), 3);
    }
    Database db = Database::open(path());
    Recordset rs = db.OpenRecordset(QStringLiteral("t"), QStringLiteral("n"));
    EXPECT_EQ(column(rs, QStringLiteral("v")), QStringList({"first", "two", "three"}));
}

TEST_F(DatabaseTest, ChangedValuesAreStoredAsQtsQueryStoresThem) {
    // Holds nulls beside empty texts and empty byte arrays, and numbers at the edges of their
    // types. For example, 4000000000 is above 2147483647, so it comes out wrong if it is handled
    // as a signed 32-bit integer.
    const QVariantList values = {
        QVariant(),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("0010")),
        QVariant(QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                                   "e \xe2\x82\xac")),
        QVariant(QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")),
        QVariant(-4),
        QVariant(4000000000u),
        QVariant(std::numeric_limits<qlonglong>::min()),
        QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(0.1),
        QVariant(-0.0),
        QVariant(1e308),
        QVariant(true),
        QVariant(false),
        // Kinds Qt's query binds in ways of its own.
        QVariant(qulonglong(5)),
        QVariant(1.5f),
        QVariant(short(3)),
        QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QByteArray()),
        QVariant(QDate(2026, 12, 15)),
    };
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        // Field v has no declared type, so SQLite stores each value in the form it was bound in. A
        // declared type could convert two different bindings to the same stored value and hide the
        // difference. Field n carries the index that ties the three tables together.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE byqt (n INTEGER, v)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE edited (n INTEGER, v)")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE added (n INTEGER, v)")));
        ASSERT_TRUE(q.prepare(QStringLiteral("INSERT INTO byqt VALUES (?, ?)")));
        for (int i = 0; i < values.size(); ++i) {
            q.bindValue(0, i);
            q.bindValue(1, values.at(i));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            // The rows to be edited start with the text 'before', so a change that never reaches
            // the file shows up, even where the new value is null.
            ASSERT_TRUE(
                raw.exec(QStringLiteral("INSERT INTO edited VALUES (%1, 'before')").arg(i)).isActive());
        }
    });
    {
        Database db = Database::open(path());
        // Sorted by n, so that the counter of the loop below is both the record's n and the index
        // of its value.
        Recordset edited = db.OpenRecordset(QStringLiteral("edited"), QStringLiteral("n"));
        Recordset added = db.OpenRecordset(QStringLiteral("added"));
        int i = 0;
        for (edited.MoveFirst(); !edited.Eof(); edited.MoveNext(), ++i) {
            edited.Edit();
            edited.setField(QStringLiteral("v"), values.at(i));
            edited.Update();
            // Additions to one recordset alternate with edits of another on the same database, so
            // the two kinds of change must not disturb each other.
            added.AddNew();
            added.setField(QStringLiteral("n"), i);
            added.setField(QStringLiteral("v"), values.at(i));
            added.Update();
        }
        EXPECT_EQ(i, values.size());
        EXPECT_EQ(added.RecordCount(), values.size());
    }
    withQtConnection([&](QSqlDatabase& raw) {
        for (const char* table : {"edited", "added"}) {
            QSqlQuery q(raw);
            // typeof gives the storage class and quote writes the value as an SQL literal, so
            // nulls, blobs and numbers can all be compared as text, inside the engine and past any
            // conversion on reading. The LEFT JOIN keeps a row of byqt even if the other table
            // lacks its partner, which then shows as null.
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT b.n, typeof(b.v), quote(b.v), typeof(t.v), quote(t.v) "
                                              "FROM byqt b LEFT JOIN %1 t ON t.n = b.n ORDER BY b.n")
                                   .arg(QLatin1String(table))));
            int rows = 0;
            while (q.next()) {
                ++rows;
                EXPECT_EQ(q.value(3).toString(), q.value(1).toString())
                    << table << " value " << q.value(0).toInt();
                EXPECT_EQ(q.value(4).toString(), q.value(2).toString())
                    << table << " value " << q.value(0).toInt();
            }
            // A record stored twice under the same n would join twice and raise this count.
            EXPECT_EQ(rows, values.size());
        }
    });
}

TEST_F(DatabaseTest, FieldNamesAreThoseQtReadsForAnySpellingOfColumnsAndTables) {
    // The tables use each way SQLite has of quoting a name: double quotes, square brackets and
    // backticks. A doubled quote inside a name stands for one, so the second field of the odd
    // table is called: with "quote". In the last table the UNIQUE clause is a constraint and not a
    // field, so its fields are a, b, c and d.
    const struct {
        const char* create; // the table as a file made by hand may spell it
        const char* table;  // the name callers use
    } tables[] = {
        {"CREATE TABLE plain (ID INTEGER, Label TEXT, Dirty TEXT)", "plain"},
        {"CREATE TABLE \"Odd Table\" (\"Mixed Case\" TEXT, \"with \"\"quote\"\"\", [bracketed] REAL, "
         "\"Gr\xc3\xb6\xc3\x9f\xc3\xa9\" TEXT, `tick` BLOB)",
         "odd table"},
        {"CREATE TABLE typed (a INTEGER PRIMARY KEY, b TEXT NOT NULL DEFAULT 'x', c, d VARCHAR(10), "
         "UNIQUE (b, c))",
         "TYPED"},
    };
    std::vector<QStringList> expected;
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        for (const auto& t : tables) {
            ASSERT_TRUE(q.exec(QString::fromUtf8(t.create))) << q.lastError().text().toStdString();
        }
        const QStringList names = raw.tables();
        for (const auto& t : tables) {
            // The callers' spelling may differ from the file's, such as "TYPED" for typed. The
            // file's own spelling is looked up first, so the expected names do not rest on how
            // Qt's record() treats case.
            const auto name = std::find_if(names.begin(), names.end(), [&](const QString& n) {
                return n.compare(QString::fromUtf8(t.table), Qt::CaseInsensitive) == 0;
            });
            ASSERT_NE(name, names.end()) << t.table;
            const QSqlRecord record = raw.record(*name);
            QStringList fields;
            for (int i = 0; i < record.count(); ++i)
                fields << record.fieldName(i);
            expected.push_back(fields);
        }
    });

    for (const bool shared : {false, true}) {
        std::optional<SharedReads> scope;
        if (shared)
            scope.emplace();
        // Twice in a shared scope: the second asks what the first looked up.
        for (int pass = 0; pass < (shared ? 2 : 1); ++pass) {
            Database db = Database::open(path(), true);
            // The index ties each table to its entry in the expected list, which was filled in the
            // same order.
            for (std::size_t i = 0; i < std::size(tables); ++i) {
                const QString table = QString::fromUtf8(tables[i].table);
                EXPECT_EQ(db.fieldNames(table), expected[i]) << tables[i].table << " shared " << shared;
                // Every field reads, the last one looked up by another spelling.
                Recordset rs = db.OpenRecordset(table);
                EXPECT_EQ(rs.RecordCount(), 0);
                // The tables are empty, so a field that is found still has no current record and
                // gives 3021. An unknown name is expected to give 3265, so this number shows that
                // the upper-case spelling was matched, for instance DIRTY for Dirty.
                EXPECT_EQ(errorNumber([&] { rs.Fields(expected[i].last().toUpper()); }), 3021);
            }
        }
    }
}

// Whatever the spelling of a sort field, the records come in the order the file's own spelling
// gives, read afresh or shared.
TEST_F(DatabaseTest, SortFieldsAreFoundInAnySpelling) {
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        ASSERT_TRUE(q.exec(QString::fromUtf8(
            "CREATE TABLE \"Odd Table\" (ID INTEGER, \"Mixed Case\" TEXT, \"Gr\xc3\xb6\xc3\x9f"
            "e\" TEXT)")));
        // "Mixed Case" holds b twice, for ids 3 and 4, so its order needs a second key or falls
        // back on stored order. The third field has four different letters.
        for (const char* row : {"(3, 'b', 'x')", "(1, 'c', 'z')", "(2, 'a', 'w')", "(4, 'b', 'y')"})
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO \"Odd Table\" VALUES ") + QLatin1String(row)));
    });
    // Field names in a sort text may contain spaces without being quoted; a last word DESC is the
    // direction. "Mixed Case DESC, ID" gives c (1), then b (3 and 4 by ID), then a (2), so 1 3 4
    // 2. With "mixed case" alone the order is a, b, b, c, and ids 3 and 4 keep their stored order.
    const struct {
        const char* sort;
        const char* ids;
    } cases[] = {
        {"", "3 1 2 4"},
        {"ID", "1 2 3 4"},
        {"id DESC", "4 3 2 1"},
        {"Mixed Case DESC, ID", "1 3 4 2"},
        {"mixed case", "2 3 4 1"},
        {"Gr\xc3\xb6\xc3\x9f"
         "e",
         "2 3 4 1"},
        // Another case of a letter beyond ASCII, which the engine alone would not take as the field.
        {"GR\xc3\x96\xc3\x9f"
         "E DESC",
         "1 4 3 2"},
    };
    for (const bool shared : {false, true}) {
        for (const auto& c : cases) {
            // The scope is made anew for each case, so the first read of a case cannot be served
            // from records left by the one before.
            std::optional<SharedReads> scope;
            if (shared)
                scope.emplace();
            Database db = Database::open(path(), true);
            Recordset rs = db.OpenRecordset(QStringLiteral("odd table"), QString::fromUtf8(c.sort));
            EXPECT_EQ(column(rs, QStringLiteral("ID")).join(u' ').toStdString(), c.ids)
                << c.sort << " shared " << shared;
            rs.MoveFirst();
            // Each record holds one letter in this field, so a length of 1 means that the name
            // with letters beyond ASCII was found and gave a value.
            EXPECT_EQ(rs.Fields(QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                                                  "e"))
                          .toString()
                          .size(),
                      1);
            EXPECT_EQ(db.fieldNames(QStringLiteral("Odd Table")),
                      QStringList({QStringLiteral("ID"), QStringLiteral("Mixed Case"),
                                   QString::fromUtf8("Gr\xc3\xb6\xc3\x9f"
                                                     "e")}));
            // The same read again in a shared scope is the records already read.
            Recordset again = db.OpenRecordset(QStringLiteral("Odd Table"), QString::fromUtf8(c.sort));
            EXPECT_EQ(column(again, QStringLiteral("ID")).join(u' ').toStdString(), c.ids) << c.sort;
        }
        std::optional<SharedReads> scope;
        if (shared)
            scope.emplace();
        Database db = Database::open(path(), true);
        // "Size" is no field of this table and must be refused as such, with and without a shared
        // scope.
        EXPECT_EQ(errorNumber([&] { db.OpenRecordset(QStringLiteral("Odd Table"), QStringLiteral("Size")); }),
                  3265);
        EXPECT_EQ(errorNumber([&] {
                      // Begins with a real field in quotes, yet the entry as a whole is not a
                      // field name, so it is refused like any unknown one.
                      db.OpenRecordset(QStringLiteral("Odd Table"),
                                       QStringLiteral("\"ID\"); DROP TABLE x; --"));
                  }),
                  3265);
    }
}

TEST_F(DatabaseTest, FieldsNamedByLiteralsAreFoundAsByAnyOtherText) {
    {
        Database db = Database::create(path());
        // The names are chosen to be easy to mix up: "Pos" begins "Position", which in turn ends
        // "ControllerPosition", and RDST and RSPD have the same length and first letter.
        db.createTable(QStringLiteral("t"), {{QStringLiteral("Pos"), FieldType::Text},
                                             {QStringLiteral("Position"), FieldType::Text},
                                             {QStringLiteral("ControllerPosition"), FieldType::Text},
                                             {QStringLiteral("RDST"), FieldType::Text},
                                             {QStringLiteral("RSPD"), FieldType::Text}});
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        rs.AddNew();
        // Each field holds its own name in lower case, so a lookup that lands on the wrong field
        // also returns a wrong value.
        for (const char* name : {"Pos", "Position", "ControllerPosition", "RDST", "RSPD"})
            rs.setField(QString::fromLatin1(name), QString::fromLatin1(name).toLower());
        rs.Update();
    }
    // A field whose name is not ASCII, as a file made elsewhere may hold.
    withQtConnection([&](QSqlDatabase& raw) {
        // The field is added after the block above has closed its handle. The source text is UTF-8
        // here, while the same name is written in Latin-1 in the list below.
        ASSERT_TRUE(QSqlQuery(raw).exec(QString::fromUtf8("ALTER TABLE t ADD COLUMN \"Gr\xc3\xb6\xc3\x9f"
                                                          "e\" TEXT")));
        ASSERT_TRUE(QSqlQuery(raw).exec(QString::fromUtf8("UPDATE t SET \"Gr\xc3\xb6\xc3\x9f"
                                                          "e\" = 'big'")));
    });
    Database db = Database::open(path(), true);
    Recordset rs = db.OpenRecordset(QStringLiteral("t"));
    rs.MoveFirst();
    // Latin-1 texts, as the code writes its names.
    for (const char* name : {"Pos", "Position", "ControllerPosition", "position", "POSITION", "RDST", "rdst",
                             "RSPD", "RSP", "RSPDX", "Po", "Positio", "",
                             "Gr\xf6\xdf"
                             "e",
                             "gr\xf6\xdf"
                             "e",
                             "Grosse"}) {
        // A Latin-1 view and a QString of the same name must behave alike, whether the name is
        // found or not. Each lookup catches its own error; when both fail, both values stay
        // invalid and compare equal, so the error numbers are what counts for names such as
        // "Positio".
        const QLatin1StringView literal(name);
        QVariant byLiteral, byText;
        const long literalError = errorNumber([&] { byLiteral = rs.Fields(literal); });
        const long textError = errorNumber([&] { byText = rs.Fields(QString(literal)); });
        EXPECT_EQ(literalError, textError) << name;
        EXPECT_EQ(byLiteral, byText) << name;
    }
    // The loop only proves that both ways agree, which they would also do if both always failed.
    // These fixed results show that names are found, that the longer "Position" is not taken for
    // "Pos", and that a shortened name is refused.
    EXPECT_EQ(rs.Fields(QLatin1StringView("Position")).toString(), QStringLiteral("position"));
    EXPECT_EQ(rs.Fields(QLatin1StringView("Gr\xf6\xdf"
                                          "e"))
                  .toString(),
              QStringLiteral("big"));
    EXPECT_EQ(errorNumber([&] { rs.Fields(QLatin1StringView("Positio")); }), 3265);
}

// A field is the first whose name is the one asked for in any case, even where the engine holds
// two names that only Unicode takes for one (the Kelvin sign and k).
TEST_F(DatabaseTest, AFieldIsTheFirstOfItsNameInAnyCase) {
    // SQLite ignores case for ASCII letters only, so it accepts the Kelvin sign and k as two
    // fields of one table. Unicode lower-cases the sign to k, so for the recordset they are one
    // name.
    withQtConnection([&](QSqlDatabase& raw) {
        QSqlQuery q(raw);
        ASSERT_TRUE(
            q.exec(QString::fromUtf8("CREATE TABLE kelvin (\"\xe2\x84\xaa\" TEXT, k TEXT, Id TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO kelvin VALUES ('sign', 'letter', 'one')")));
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE plain (k TEXT, Id TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO plain VALUES ('letter', 'one')")));
    });
    Database db = Database::open(path(), true);
    Recordset kelvin = db.OpenRecordset(QStringLiteral("kelvin"));
    kelvin.MoveFirst();
    Recordset plain = db.OpenRecordset(QStringLiteral("plain"));
    plain.MoveFirst();
    // In the first table all three spellings give "sign", as the field with the sign comes first,
    // and the field k behind it is not reached by name. In the second table only k exists, so even
    // the Kelvin sign finds "letter".
    for (const char* name : {"k", "K", "\xe2\x84\xaa"}) {
        EXPECT_EQ(kelvin.Fields(QString::fromUtf8(name)).toString(), QStringLiteral("sign")) << name;
        EXPECT_EQ(plain.Fields(QString::fromUtf8(name)).toString(), QStringLiteral("letter")) << name;
    }
    // Id stands third in one table and second in the other, so the doubled name must not shift the
    // fields that follow it.
    for (const char* name : {"Id", "ID", "id"}) {
        EXPECT_EQ(kelvin.Fields(QString::fromUtf8(name)).toString(), QStringLiteral("one")) << name;
        EXPECT_EQ(plain.Fields(QString::fromUtf8(name)).toString(), QStringLiteral("one")) << name;
    }
}

TEST_F(DatabaseTest, SharedReadsSeeEveryWriteOfThisLayerAndCloseCleanly) {
    makeFixture();
    const QtWarnings warnings;
    // Opens and closes its own handle at each call, so what it returns depends on the file or the
    // shared scope and not on a recordset kept open.
    const auto names = [&] {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"), QStringLiteral("dec_id"));
        return column(rs, QStringLiteral("dec_name"));
    };
    // Writes through a separate handle too, so a reader can notice the change only if the shared
    // reads are told of it.
    const auto rename = [&](const QString& from, const QString& to) {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
        ASSERT_TRUE(rs.FindFirst(QStringLiteral("dec_name"), from));
        rs.Edit();
        rs.setField(QStringLiteral("dec_name"), to);
        rs.Update();
    };
    {
        const SharedReads shared;
        // A file that is no database is refused at every open, shared or not.
        const QString text = dir.filePath(QStringLiteral("text.db"));
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("just some text\n").repeated(50));
        file.close();
        // The file is tried twice, because the first refusal must not leave anything behind that
        // lets the second open succeed.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(errorNumber([&] { Database::open(text); }), 3049) << attempt;
        EXPECT_EQ(names(), QStringList({"Off", "On", "Slow", "0010"}));
        // Proof that the records are shared: a writer outside this layer is not asked about.
        withQtConnection([](QSqlDatabase& raw) {
            QSqlQuery(raw).exec(QStringLiteral("UPDATE dec SET dec_name = 'Outside' WHERE dec_id = 1"));
        });
        EXPECT_EQ(names(), QStringList({"Off", "On", "Slow", "0010"}));

        // Every write of this layer is read back: Update, a transaction, a batch of marks.
        rename(QStringLiteral("On"), QStringLiteral("Edited"));
        // "Outside" appears only now: the rename made the shared records out of date, so the table
        // was read again and the earlier change by the other connection came along with it.
        EXPECT_EQ(names(), QStringList({"Outside", "Edited", "Slow", "0010"}));
        Database db = Database::open(path());
        // The rename opens its own handle while the transaction of db is running. Its write must
        // neither be blocked by that transaction nor be missed by the read that follows.
        db.inTransaction([&] { rename(QStringLiteral("Slow"), QStringLiteral("InTransaction")); });
        EXPECT_EQ(names(), QStringList({"Outside", "Edited", "InTransaction", "0010"}));
        db.createTable(QStringLiteral("t"), {{QStringLiteral("value"), FieldType::Text},
                                             {QStringLiteral("Dirty"), FieldType::Text}});
        // The new table must be known at once and in any case, even though the scope has already
        // looked at this file.
        EXPECT_TRUE(db.hasTable(QStringLiteral("T")));
        Recordset t = db.OpenRecordset(QStringLiteral("t"));
        t.AddNew();
        t.setField(QStringLiteral("value"), QStringLiteral("a"));
        t.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
        t.Update();
        // AddNew and Update do not make the new record the current one, so it has to be moved to
        // before its id is asked for.
        t.MoveFirst();
        {
            MarkBatch marks(path(), QStringLiteral("t"), {QStringLiteral("value")});
            // There is no call to commit here. The mark must be in what is read once the batch has
            // gone out of scope, which is why it stands in a block of its own.
            EXPECT_TRUE(marks.clear(t.recordId(), {QStringLiteral("a")}));
        }
        Recordset again = db.OpenRecordset(QStringLiteral("t"));
        EXPECT_EQ(column(again, QStringLiteral("Dirty")), QStringList({"0"}));

        // Closing one handle ends its recordsets only; another handle of the file goes on.
        Database other = Database::open(path());
        Recordset closing = db.OpenRecordset(QStringLiteral("dec"));
        db.Close();
        // Even a move, which needs nothing from the file, is refused once the recordset's own
        // database is closed.
        EXPECT_EQ(errorNumber([&] { closing.MoveFirst(); }), 3420);
        EXPECT_EQ(other.OpenRecordset(QStringLiteral("dec")).RecordCount(), 4);
    }
    // After the scope the file is asked again.
    EXPECT_EQ(names(), QStringList({"Outside", "Edited", "InTransaction", "0010"}));
    EXPECT_TRUE(warnings.caught().isEmpty()) << warnings.caught().join(QLatin1Char('\n')).toStdString();
}

} // namespace

/// Records of a table with download marks: (value, mark) pairs, all marked "1".
class MarkBatchTest : public DatabaseTest {
protected:
    // Three records with the marks set. The field Other is left without a value, so the tests can
    // check how a missing value compares with an expected text.
    void SetUp() override {
        Database db = Database::create(path());
        db.createTable(QStringLiteral("t"), {{QStringLiteral("value"), FieldType::Text},
                                             {QStringLiteral("Other"), FieldType::Text},
                                             {QStringLiteral("Dirty"), FieldType::Text}});
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        for (const char* value : {"a", "b", "c"}) {
            rs.AddNew();
            rs.setField(QStringLiteral("value"), QString::fromLatin1(value));
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            rs.Update();
        }
    }
    /// The marks as another connection sees them.
    QStringList marks() {
        // Opens the file anew at each call, so a mark still held back in a batch does not show.
        Database db = Database::open(path(), true);
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        return column(rs, QStringLiteral("Dirty"));
    }
    // The ids come in stored order, so index 0 belongs to "a", 1 to "b" and 2 to "c".
    std::vector<qint64> ids() {
        Database db = Database::open(path(), true);
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        std::vector<qint64> out;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            out.push_back(rs.recordId());
        return out;
    }
};

TEST_F(MarkBatchTest, ClearsOnlyRecordsThatStillHoldWhatWasSent) {
    const std::vector<qint64> id = ids();
    // The fields listed here are the ones whose texts clear() compares, in the same order as the
    // values given to it. Table and field names are found in any case.
    MarkBatch batch(path(), QStringLiteral("T"), {QStringLiteral("VALUE"), QStringLiteral("other")});
    EXPECT_TRUE(batch.clear(id[0], {QStringLiteral("a"), QString()})); // no value counts as ""
    // The record holds "b" and not "old b", so it changed after the value was sent and its mark
    // has to stay. An id that no record has gives false as well, and neither counts as an error.
    EXPECT_FALSE(batch.clear(id[1], {QStringLiteral("old b"), QString()}));
    EXPECT_FALSE(batch.clear(id[2] + 100, {QStringLiteral("c"), QString()}));
    // Has to come before the marks are read through another handle.
    batch.commit();
    EXPECT_EQ(marks(), (QStringList{"0", "1", "1"}));
    // The names are checked when the batch is made, so a wrong field or table shows there and not
    // at the first clear. The table is checked even when no fields are listed.
    EXPECT_EQ(errorNumber([&] { MarkBatch(path(), QStringLiteral("t"), {QStringLiteral("missing")}); }),
              3265);
    EXPECT_EQ(errorNumber([&] { MarkBatch(path(), QStringLiteral("none"), {}); }), 3078);
}

TEST_F(MarkBatchTest, AGuardTextMatchesOnlyWholeWithEveryCharacter) {
    const std::vector<qint64> id = ids();
    {
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        rs.MoveFirst();
        rs.Edit();
        // Three characters that take 1, 3 and 2 bytes in UTF-8, six in all. A comparison that
        // mixed up the two counts would stop early and accept a shorter text.
        rs.setField(QStringLiteral("value"), QStringLiteral("a\u20ac\u00fc"));
        rs.Update();
    }
    MarkBatch batch(path(), QStringLiteral("t"), {QStringLiteral("value")});
    // The first text lacks the last character and the second has a space too many; both must fail,
    // since a guard is neither a prefix nor trimmed. Only the exact text below clears the mark.
    EXPECT_FALSE(batch.clear(id[0], {QStringLiteral("a\u20ac")}));
    EXPECT_FALSE(batch.clear(id[0], {QStringLiteral("a\u20ac\u00fc ")}));
    EXPECT_FALSE(batch.clear(id[1], {QStringLiteral("")})); // an empty text is not "b"
    EXPECT_TRUE(batch.clear(id[0], {QStringLiteral("a\u20ac\u00fc")}));
    batch.commit();
    EXPECT_EQ(marks(), (QStringList{"0", "1", "1"}));
}

TEST_F(MarkBatchTest, PendingMarksReachTheFileInBatchesAndBeforeAnyOtherWriter) {
    const std::vector<qint64> id = ids();
    // What the file holds, read past the program's database layer.
    const auto inFile = [this] {
        QStringList out;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
            db.setDatabaseName(path());
            db.open();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT Dirty FROM t ORDER BY rowid"));
            while (q.next())
                out << q.value(0).toString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("peek"));
        return out;
    };
    MarkBatch batch(path(), QStringLiteral("t"), {QStringLiteral("value")}, 2);
    // Returns true although the file still shows the old mark. The result says that the record
    // matched, not that the mark has been committed.
    EXPECT_TRUE(batch.clear(id[0], {QStringLiteral("a")}));
    EXPECT_EQ(inFile(), (QStringList{"1", "1", "1"})); // pending
    {
        // A save during the transfer: the batch is committed first, so the save never waits for
        // its lock.
        Database db = Database::open(path());
        Recordset rs = db.OpenRecordset(QStringLiteral("t"));
        rs.MoveFirst();
        rs.MoveNext();
        rs.Edit();
        rs.setField(QStringLiteral("value"), QStringLiteral("B"));
        // 0 means that no error was thrown, so the save got its turn although the batch had a
        // change pending.
        EXPECT_EQ(errorNumber([&] { rs.Update(); }), 0);
    }
    EXPECT_EQ(inFile(), (QStringList{"0", "1", "1"}));
    // The save changed this record to "B", and guards respect case, so the old "b" no longer
    // matches and the mark stays for the new value.
    EXPECT_FALSE(batch.clear(id[1], {QStringLiteral("b")}));
    EXPECT_EQ(inFile(), (QStringList{"0", "1", "1"}));
    EXPECT_TRUE(batch.clear(id[2], {QStringLiteral("c")})); // the second of a batch of two
    EXPECT_EQ(inFile(), (QStringList{"0", "1", "0"}));
}
