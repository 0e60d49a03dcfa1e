/*
 * Checks how the parameter table for one motor size is built, in two layers. The first tests give
 * clsPL2Database a double that logs each library call and answers with a scripted status, which
 * pins the order Copy, Open, Create, Close, Remove and the message box that follows a failing
 * step. The LibraryTest cases run Zadbase itself on VexInfo.mdb and look at the files and tables
 * it leaves. Both layers meet in the ZadbLibrary interface, where 0 means success and another
 * number names the failure.
 */
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "project/Zadbase.h"
#include "project/clsPL2Database.h"
#include "support/PartProcess.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

/// A library whose calls answer scripted statuses (or throw) and are recorded in order.
class ScriptedLibrary : public ZadbLibrary {
public:
    std::map<QString, std::function<qint32()>> script; ///< call name -> behaviour; absent = 0
    QStringList calls;
    QList<qint32> createArguments;

    qint32 answer(const QString& name) {
        // The name is logged before the script runs, so a call that throws still shows up; the
        // "library missing" row expects exactly that single Copy.
        calls << name;
        const auto it = script.find(name);
        return it == script.end() ? 0 : it->second();
    }
    qint32 ZadbCopy(qint16 language) override {
        createArguments << language;
        return answer(QStringLiteral("Copy"));
    }
    qint32 ZadbOpen() override { return answer(QStringLiteral("Open")); }
    qint32 ZadbUparaCreate(qint16 intLang, qint32 sModel, qint32 sFirm, qint32 sYmod, qint32 rate,
                           qint32 oModel, qint32 oFirm, qint32 oYmod, qint16 axis) override {
        createArguments << intLang << sModel << sFirm << sYmod << rate << oModel << oFirm << oYmod << axis;
        return answer(QStringLiteral("Create"));
    }
    qint32 ZadbClose() override { return answer(QStringLiteral("Close")); }
    qint32 ZadbRemove() override { return answer(QStringLiteral("Remove")); }
};

// Captures the number by value, so the behaviour stays valid after this call returns and can be
// stored in the tables of cases below.
std::function<qint32()> status(qint32 value) {
    return [value] { return value; };
}

TEST(ParameterDatabase, AllStepsSucceedAndTheCopyIsRemovedAtTheEnd) {
    ScriptedMessages messages;
    // Declared outside the inner block because it must outlive db, whose end still calls into it.
    ScriptedLibrary library;
    {
        clsPL2Database db(
            2, [] { return QStringLiteral("750"); }, library);
        EXPECT_TRUE(db.GetParameterDatabase());
        // A successful build closes the database but keeps the file: it stays marked as copied so
        // that the end of the object knows there is something to remove.
        EXPECT_TRUE(db.isCopied());
        EXPECT_FALSE(db.isOpened());
        EXPECT_EQ(library.calls, QStringList({"Copy", "Open", "Create", "Close"}));
        // Language, then the create call's nine arguments in order.
        EXPECT_EQ(library.createArguments,
                  QList<qint32>({2, 2, 2, 0xFFFF, 0xFFFF, 750, 0x600, 0xFFFF, 0xFFFF, 1}));
    }
    // Remove comes from the end of db, so it can be checked only after the inner block.
    EXPECT_EQ(library.calls.last(), QStringLiteral("Remove"));
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST(ParameterDatabase, AFailedStepStopsTheBuildAndTheEndCleansUpWhatWasMade) {
    // Each row makes one step fail and lists what must still be undone. With Open answering 75 a
    // copy exists but is not open, so the end calls Remove without Close. With Create answering 5
    // it is open, so Close comes first. When Close itself answers 70 the database still counts as
    // open after the build, the end tries again, and that gives two Close calls and two boxes, yet
    // Remove is still called.
    const struct {
        const char* name;
        std::map<QString, std::function<qint32()>> script;
        QString motorSize;
        bool built;
        bool createArgumentsExpected;
        QStringList boxes;    ///< "title|text" of every box, in order
        QStringList callsAll; ///< every library call, the end of the object included
    } cases[] = {
        {"library missing",
         {{"Copy", []() -> qint32 { throw RuntimeError(53, "Zadbase", "File not found: Zadbase"); }}},
         "30",
         false,
         false,
         {"Quindalore|CopyZADatabase: File not found: Zadbase"},
         {"Copy"}},
        {"copy fails with a status",
         {{"Copy", status(53)}},
         "30",
         false,
         false,
         {"Initial Error|File not found"},
         {"Copy"}},
        {"open fails: removed without a close",
         {{"Open", status(75)}},
         "30",
         false,
         false,
         {"Open Error|Path/File access error"},
         {"Copy", "Open", "Remove"}},
        {"create fails: no box, closed then removed",
         {{"Create", status(5)}},
         "30",
         false,
         true,
         {},
         {"Copy", "Open", "Create", "Close", "Remove"}},
        {"create fails and so does the close at the end",
         {{"Create", status(5)}, {"Close", status(70)}},
         "30",
         false,
         true,
         {"Close Error|Permission denied"},
         {"Copy", "Open", "Create", "Close", "Remove"}},
        {"motor size not a number",
         {},
         "thirty",
         false,
         false,
         {"Quindalore|UparaCreateZADatabase: Type mismatch"},
         {"Copy", "Open", "Close", "Remove"}},
        {"close fails",
         {{"Close", status(70)}},
         "30",
         false,
         true,
         {"Close Error|Permission denied", "Close Error|Permission denied"},
         {"Copy", "Open", "Create", "Close", "Close", "Remove"}},
        {"remove fails at the end",
         {{"Remove", status(70)}},
         "30",
         true,
         true,
         {"Remove Error|Permission denied"},
         {"Copy", "Open", "Create", "Close", "Remove"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        messages.acceptAll();
        ScriptedLibrary library;
        library.script = c.script;
        bool built = true;
        {
            // The motor size is handed over as a callable giving text. The row with "thirty" shows
            // that the text is turned into a number only after Open: its calls are Copy, Open,
            // Close, Remove, with no Create.
            clsPL2Database db(
                2, [&] { return c.motorSize; }, library);
            built = db.GetParameterDatabase();
        }
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(library.calls, c.callsAll);
        QStringList shown;
        for (const MessageRecord& box : messages.boxes()) {
            shown << box.title + QLatin1Char('|') + box.text;
            EXPECT_EQ(box.buttons(), vb::vbOKOnly);
        }
        EXPECT_EQ(shown, c.boxes);
        // Copy records one value, the language, and Create adds nine. A size above 1 therefore
        // means Create was reached: 10 values in the "close fails" row, 1 in the "open fails" row.
        EXPECT_EQ(library.createArguments.size() > 1, c.createArgumentsExpected);
    }
}

/// Our library against the shipped parameter database, with the working copy in a temporary folder.
class LibraryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString source = QDir(TestEnvironment::programDir()).filePath(QStringLiteral("VexInfo.mdb"));
    // The folders user/data do not exist in the fresh temporary folder, so ZadbCopy has to make
    // them itself.
    QString copy() const { return dir.filePath(QStringLiteral("user/data/tempVexInfo.mdb")); }

    // Reads a table into a map from id to initial value. The check for an id already seen comes
    // before the assignment, which would otherwise replace the first row silently and hide a
    // duplicate.
    static QMap<QString, QString> defaults(const QString& path, const QString& table) {
        QMap<QString, QString> out;
        Database db = Database::open(path);
        Recordset rs = db.OpenRecordset(table);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            EXPECT_FALSE(out.contains(rs.text(QStringLiteral("user_constant")))) << "one row per id";
            out[rs.text(QStringLiteral("user_constant"))] = rs.text(QStringLiteral("initial_value"));
        }
        return out;
    }
};

TEST_F(LibraryTest, MakesTheUserTableForTheMotorCapacityAndRemovesTheCopy) {
    ASSERT_TRUE(QFileInfo::exists(source));
    // The two capacities lead to different rows for the same id: 30 gives "40" for Pn100 and 750
    // gives "30", while Pn000 is "0010" for both. A table made without regard to the capacity
    // would fail one of the rounds.
    for (const auto& [capacity, speedGain] : {std::pair{30, "40"}, std::pair{750, "30"}}) {
        Zadbase library(source, copy());
        EXPECT_EQ(library.workingCopyPath(), copy());
        ASSERT_EQ(library.ZadbCopy(2), 0);
        ASSERT_EQ(library.ZadbOpen(), 0);
        ASSERT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, capacity, 0x600, 0xFFFF, 0xFFFF, 1), 0);
        // Twice is refused: the table exists.
        EXPECT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, capacity, 0x600, 0xFFFF, 0xFFFF, 1),
                  Zadbase::AlreadyExists);
        // Remove is refused while the library has the copy open; the values read further down show
        // that the file survived the attempt.
        EXPECT_EQ(library.ZadbRemove(), Zadbase::InUse);
        ASSERT_EQ(library.ZadbClose(), 0);

        const auto values = defaults(copy(), QStringLiteral("uparameter_RKTM_QX410"));
        EXPECT_EQ(values.value(QStringLiteral("Pn100")), QString::fromLatin1(speedGain)) << capacity;
        EXPECT_EQ(values.value(QStringLiteral("Pn000")), QStringLiteral("0010"));
        Database db = Database::open(copy());
        // The column is left out of the user table.
        EXPECT_FALSE(
            db.fieldNames(QStringLiteral("uparameter_RKTM_QX410")).contains(QStringLiteral("capacity_min")));
        // The test's own connection is closed first, so that nothing holds the file when the
        // library deletes it.
        db.Close();

        EXPECT_EQ(library.ZadbRemove(), 0);
        EXPECT_FALSE(QFileInfo::exists(copy()));
        EXPECT_EQ(library.ZadbRemove(), Zadbase::FileNotFound);
    }
}

// Two copies of the program may run side by side: each has its own working copy and removes only
// its own; the copy of one that ended without removing it goes when the next copy makes its own.
TEST_F(LibraryTest, EachRunningCopyOfTheProgramHasItsOwnWorkingCopy) {
    // A copy of the program that has ended: its process id.
    const PartProcess::Part endedCopy([](const QStringList&) { return QByteArray::number(::getpid()); });
    // In the part process the test ends here; planting and deleting folders is the work of the
    // parent alone.
    if (PartProcess::inPartProcess())
        return;
    // The default path puts the process id between the data folder and the file name, so process
    // 4321 would use 4321/tempVexInfo.mdb. That id is also what tells a live owner from a dead
    // one.
    const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    const QString own = Zadbase::defaultWorkingCopyPath();
    EXPECT_EQ(own,
              data.filePath(QStringLiteral("%1/tempVexInfo.mdb").arg(QCoreApplication::applicationPid())));

    // Lays out a folder as another process with this id would have left it, and returns the path
    // of its file.
    const auto plant = [&](qint64 pid) {
        const QString folder = data.filePath(QString::number(pid));
        QDir().mkpath(folder);
        QFile f(folder + QStringLiteral("/tempVexInfo.mdb"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another copy's working copy");
        return f.fileName();
    };
    const QString running = plant(getppid()); // the process that started this test runs on
    // The id comes from a process that has really run and ended; an invented number could belong
    // to a live one.
    const std::optional<QByteArray> endedPid = endedCopy.run();
    ASSERT_TRUE(endedPid);
    const QString ended = plant(endedPid->toLongLong());

    Zadbase library(source);
    ASSERT_EQ(library.workingCopyPath(), own);
    ASSERT_EQ(library.ZadbCopy(2), 0);
    EXPECT_TRUE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(running));
    // The whole folder of the dead process must go, not just the file in it.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(ended).absolutePath()));

    ASSERT_EQ(library.ZadbRemove(), 0);
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(running));
    // This folder lies in the application's data location, outside the temporary folder, so the
    // test has to delete it.
    QDir(QFileInfo(running).absolutePath()).removeRecursively();
}

TEST_F(LibraryTest, RefusesWhatTheDatabaseDoesNotDescribeOrCallsOutOfOrder) {
    // With no original there is nothing to copy, so Open then finds no working copy and Close
    // finds nothing open.
    Zadbase missing(dir.filePath(QStringLiteral("nothing.mdb")), copy());
    EXPECT_EQ(missing.ZadbCopy(2), Zadbase::FileNotFound);
    EXPECT_EQ(missing.ZadbOpen(), Zadbase::FileNotFound);
    EXPECT_EQ(missing.ZadbClose(), Zadbase::NotOpen);

    // An installed, read-only original still gives a copy that takes the new table.
    const QString readOnly = dir.filePath(QStringLiteral("VexInfo.mdb"));
    ASSERT_TRUE(QFile::copy(source, readOnly));
    // QFile::copy carries permissions over to the new file, so a plain copy of this original would
    // be read-only as well and could not take the user table.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    Zadbase library(readOnly, copy());
    EXPECT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 30, 0x600, 0xFFFF, 0xFFFF, 1), Zadbase::NotOpen);
    ASSERT_EQ(library.ZadbCopy(2), 0);
    ASSERT_EQ(library.ZadbOpen(), 0);
    EXPECT_EQ(library.ZadbOpen(), Zadbase::AlreadyOpen);
    // Each row differs in one value from the call accepted below (2, 30, 0x600, axis 1): amplifier
    // 3, option 0x500, axis 2, or a capacity of -1 or 100000.
    const struct {
        qint32 amplifier, capacity, option;
        qint16 axis;
    } refused[] = {
        {3, 30, 0x600, 1}, {2, 30, 0x500, 1}, {2, 30, 0x600, 2}, {2, -1, 0x600, 1}, {2, 100000, 0x600, 1}};
    for (const auto& r : refused) {
        EXPECT_EQ(library.ZadbUparaCreate(2, r.amplifier, 0xFFFF, 0xFFFF, r.capacity, r.option, 0xFFFF,
                                          0xFFFF, r.axis),
                  Zadbase::InvalidArgument);
    }
    // Succeeds only because the refused calls left no table behind; otherwise the answer would be
    // AlreadyExists.
    EXPECT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 30, 0x600, 0xFFFF, 0xFFFF, 1), 0);
    EXPECT_EQ(library.ZadbClose(), 0);
    // A copy left behind by an earlier run is replaced.
    EXPECT_EQ(library.ZadbCopy(2), 0);
    EXPECT_EQ(library.ZadbRemove(), 0);
}

} // namespace
