/*
 * Drives the start-up steps that read the parameter database: BuildDatabase first, then
 * SetDBAndTables, then GetComboLists and GetAlarmDefinitions, with a MainWindowState session
 * carrying path, table names and loaded objects from one step to the next. One test runs them on
 * the shipped database through a real Zadbase; the TableNamesTest cases use hand-made files and a
 * FixtureLibrary. LibraryOverride sets the library used by the program for one scope, and
 * ScriptedMessages records the boxes. When data is missing, the steps are expected to leave names
 * and lists empty and to go on.
 */
#include "device/clsPL2Alarm.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "platform/Registry.h"
#include "project/StartupDatabase.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "project/clsPL2Database.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace StartupDatabase;

namespace {

/// Points the program's database library at `library` for one test.
struct LibraryOverride {
    // Takes just the address, so the library must be declared before the override; destruction in
    // reverse order then resets the pointer while the library still exists.
    explicit LibraryOverride(ZadbLibrary& library) { setZadbase(&library); }
    ~LibraryOverride() { setZadbase(nullptr); }
};

/// A library that does nothing but name a prepared working copy (or fail its copy step).
class FixtureLibrary : public ZadbLibrary {
public:
    // Returned by workingCopyPath(). The class does not create the file; makeCopy does, if a test
    // wants one.
    QString path;
    // Result of the copy step; a test sets Zadbase::FileNotFound to make BuildDatabase warn.
    qint32 copyStatus = 0;
    qint32 ZadbCopy(qint16) override { return copyStatus; }
    qint32 ZadbOpen() override { return 0; }
    qint32 ZadbUparaCreate(qint16, qint32, qint32, qint32, qint32, qint32, qint32, qint32, qint16) override {
        return 0;
    }
    qint32 ZadbClose() override { return 0; }
    qint32 ZadbRemove() override { return 0; }
    QString workingCopyPath() const override { return path; }
};

TEST(StartupDatabase, ShippedDatabaseGivesTableNamesChoiceListsAndAlarms) {
    ScriptedMessages messages;
    QTemporaryDir dir;
    Zadbase library(QDir(TestEnvironment::programDir()).filePath(QStringLiteral("VexInfo.mdb")),
                    dir.filePath(QStringLiteral("tempVexInfo.mdb")));
    LibraryOverride use(library);
    // Declared after library and use, so it is destroyed before them and can still release its
    // database object while the library is in place.
    MainWindowState state;
    state.setLastMotorSize(QStringLiteral("30")); // no device object: the stored motor size is used

    BuildDatabase(state.session());
    SetDBAndTables(state.session());
    GetComboLists(state.session());
    GetAlarmDefinitions(state.session());
    EXPECT_TRUE(messages.boxes().isEmpty()) << messages.texts().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(state.ZADatabasePath(), library.workingCopyPath());
    EXPECT_TRUE(state.ZADatabasePath().endsWith(QStringLiteral("/tempVexInfo.mdb")));
    EXPECT_EQ(state.ParametersTable(), QStringLiteral("uparameter_RKTM_QX410"));
    EXPECT_EQ(state.NibbleTable(), QStringLiteral("nibble_data"));
    EXPECT_EQ(state.DecDataTable(), QStringLiteral("dec_data"));

    // Every list parameter finds its list, and its default is a position in it.
    const clsPL2ComboList* lists = state.ComboList();
    ASSERT_NE(lists, nullptr);
    {
        // The block ends the life of db and rs before the working copy is removed further down.
        Database db = Database::open(state.ZADatabasePath());
        Recordset rs = db.OpenRecordset(state.ParametersTable());
        int listRows = 0;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            const int k = rs.Fields(QStringLiteral("dec_data_id")).toInt();
            // A dec_data_id of 0 marks a parameter without a choice list.
            if (k == 0) {
                continue;
            }
            ++listRows;
            // A list comes as one string with '|' between the choices. "9600|19200|38400" gives
            // three items, so the default, counted from zero, may be at most 2, hence the
            // comparison with size().
            const QStringList items = lists->item(k).split(QLatin1Char('|'));
            EXPECT_LT(rs.Fields(QStringLiteral("initial_value")).toInt(), items.size())
                << rs.text("user_constant").toStdString();
            if (rs.text(QStringLiteral("user_constant")) == QLatin1String("Pn801")) {
                EXPECT_EQ(items, QStringList({"9600", "19200", "38400"}));
            }
        }
        // Keeps the loop honest: without rows that have a list it would pass without having
        // compared anything.
        EXPECT_GT(listRows, 20);
    }

    // The codes and displays the program's messages use all resolve.
    const clsPL2Alarm* alarm = state.Alarm();
    ASSERT_NE(alarm, nullptr);
    for (const char* code : {"20", "C23", "E05", "E40A", "12"}) {
        EXPECT_FALSE(alarm->GetErrorName(QString::fromLatin1(code)).isEmpty()) << code;
    }
    EXPECT_EQ(alarm->GetErrorPanelDisplay(QStringLiteral("3107")), QStringLiteral("A.9F"));
    EXPECT_EQ(alarm->GetAlarmCode(QStringLiteral("A.E0")), QStringLiteral("E0"));
    for (const char* display : {"A.9F", "A.E2", "A.EF", "A.10"}) {
        EXPECT_FALSE(alarm->GetAlarmName(QString::fromLatin1(display)).isEmpty()) << display;
    }

    // Releasing the database object removes the working copy.
    ASSERT_TRUE(QFileInfo::exists(library.workingCopyPath()));
    state.setDatabase(nullptr);
    EXPECT_FALSE(QFileInfo::exists(library.workingCopyPath()));
}

/// Working copies with a hand-made `tablemanager`.
class TableNamesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    FixtureLibrary library;
    MainWindowState state;

    // Names the file without creating it, so a test that does not call makeCopy runs without a
    // working copy.
    void SetUp() override { library.path = dir.filePath(QStringLiteral("tempVexInfo.mdb")); }

    /// `managerRows`: userparameter_table, nibble_table, dec_table per row (a null QVariant stores no value).
    void makeCopy(const QList<QVariantList>& managerRows) {
        Database db = Database::create(library.path);
        db.createTable(QStringLiteral("tablemanager"), {{QStringLiteral("userparameter_table")},
                                                        {QStringLiteral("nibble_table")},
                                                        {QStringLiteral("dec_table")}});
        // These are the names a row of tablemanager can use with success; "missing" is left out on
        // purpose by the test that needs an unknown table.
        for (const char* table : {"params", "nibbles", "choices", "other_params"}) {
            db.createTable(QString::fromLatin1(table), {{QStringLiteral("dec_id"), FieldType::Integer},
                                                        {QStringLiteral("dec_data_id"), FieldType::Integer},
                                                        {QStringLiteral("dec_name")}});
        }
        Recordset choices = db.OpenRecordset(QStringLiteral("choices"));
        choices.AddNew();
        choices.setField(QStringLiteral("dec_id"), 1);
        choices.setField(QStringLiteral("dec_data_id"), 1);
        choices.setField(QStringLiteral("dec_name"), QStringLiteral("Off"));
        choices.Update();
        Recordset rs = db.OpenRecordset(QStringLiteral("tablemanager"));
        // Values are taken by position, so a row needs all three entries, with a null QVariant
        // where a name is to be absent.
        for (const QVariantList& row : managerRows) {
            rs.AddNew();
            rs.setField(QStringLiteral("userparameter_table"), row.at(0));
            rs.setField(QStringLiteral("nibble_table"), row.at(1));
            rs.setField(QStringLiteral("dec_table"), row.at(2));
            rs.Update();
        }
    }
};

TEST_F(TableNamesTest, OnlyTheFirstRowCounts) {
    // The second row names a table that exists, so it is passed over for its position and not for
    // a bad name.
    makeCopy({{"params", "nibbles", "choices"}, {"other_params", "nibbles", "choices"}});
    state.setZADatabasePath(library.path);
    EXPECT_TRUE(GetTableNames(state.session()));
    EXPECT_EQ(state.ParametersTable(), QStringLiteral("params"));
    EXPECT_EQ(state.NibbleTable(), QStringLiteral("nibbles"));
    EXPECT_EQ(state.DecDataTable(), QStringLiteral("choices"));
}

TEST_F(TableNamesTest, NamesReadBeforeAFailureStayTheOthersStayEmpty) {
    // The names are read in the order parameters, nibble, dec, and reading stops at the first bad
    // one. In the first two cases "params" is kept and the valid "choices" is not reached; in the
    // third the first name already fails and all three stay empty.
    const struct {
        const char* name;
        QVariantList row;
        const char* parameters;
    } cases[] = {
        {"nibble_table holds no value", {"params", QVariant(), "choices"}, "params"},
        {"a name of a table the file lacks", {"params", "nibbles; DROP TABLE params", "choices"}, "params"},
        {"no parameter table", {"missing", "nibbles", "choices"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file and a fresh state, so neither rows nor names of the
        // case before can show up.
        QFile::remove(library.path);
        makeCopy({c.row});
        MainWindowState fresh;
        fresh.setZADatabasePath(library.path);
        ScriptedMessages messages;
        EXPECT_FALSE(GetTableNames(fresh.session()));
        // GetTableNames reports failure by its result alone and leaves the warning to its caller.
        EXPECT_TRUE(messages.boxes().isEmpty());
        EXPECT_EQ(fresh.ParametersTable(), QString::fromLatin1(c.parameters));
        EXPECT_EQ(fresh.NibbleTable(), QString());
        EXPECT_EQ(fresh.DecDataTable(), QString());
        // The name with DROP TABLE in it must not be run as a statement: params has to be there
        // afterwards.
        EXPECT_TRUE(Database::open(library.path).hasTable(QStringLiteral("params")));
    }
}

TEST_F(TableNamesTest, WithoutTheWorkingCopyStartUpWarnsOnceAndGoesOn) {
    library.copyStatus = Zadbase::FileNotFound;
    LibraryOverride use(library);
    ScriptedMessages messages;
    messages.acceptAll();
    state.setLastMotorSize(QStringLiteral("30"));

    BuildDatabase(state.session());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes().first().title, QStringLiteral("Initial Error"));
    // Forgets the box of the copy step, so the next count covers the three later steps together:
    // they may give one warning between them, not one each.
    messages.clear();

    SetDBAndTables(state.session());
    GetComboLists(state.session());
    GetAlarmDefinitions(state.session());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.boxes().first().icon(), vb::vbExclamation);
    // The path is stored although no file is there, while the table names stay empty.
    EXPECT_TRUE(state.ZADatabasePath().endsWith(QStringLiteral("/tempVexInfo.mdb")));
    EXPECT_EQ(state.ParametersTable(), QString());
    EXPECT_EQ(state.NibbleTable(), QString());
    EXPECT_EQ(state.DecDataTable(), QString());
    // The objects exist, empty, so later callers find nothing instead of crashing.
    ASSERT_NE(state.ComboList(), nullptr);
    EXPECT_TRUE(state.ComboList()->ComboList().isEmpty());
    ASSERT_NE(state.Alarm(), nullptr);
    EXPECT_FALSE(state.Alarm()->isLoaded());
    EXPECT_EQ(state.Alarm()->GetAlarmName(QStringLiteral("A.10")), QString());
}

TEST_F(TableNamesTest, ThePasswordComesFromTheMachineSettingsAndIsNeverShown) {
    // A distinctive text, so that finding it in a log line or a box cannot be chance.
    const QString secret = QStringLiteral("pw-") + QString::number(0x5eed, 16);
    const QString ini = dir.filePath(QStringLiteral("MachineDefaults.ini"));
    {
        // The block closes the file, which writes it out, before the registry reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            QStringLiteral("[Software\\BORVENA Electric Corp.\\Quindalore]\nParameterDatabasePassword=%1\n")
                .arg(secret)
                .toUtf8());
    }
    Registry::setMachineDefaultsFile(ini);
    EXPECT_EQ(parameterDatabasePassword(), secret);

    // The handler has to convert to a plain function pointer, so its lambda can capture nothing
    // and needs a static list. That list outlives the test, hence the clear() for a repeated run.
    static QStringList logged;
    logged.clear();
    // Switches on the debug and info messages of these categories too, so that the quieter lines
    // are searched as well.
    QLoggingCategory::setFilterRules(QStringLiteral("quindalore.*=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { logged << m; });
    ScriptedMessages messages;
    messages.acceptAll();
    SetDBAndTables(state.session()); // no working copy: fails, warns and logs
    state.setZADatabasePath(library.path);
    clsPL2ComboList lists;
    lists.DatabasePath(library.path);
    // The list object holds the password itself while its read of the missing file fails, which is
    // when it might slip into a message.
    lists.ConnectPassword(secret);
    lists.GetComboLists(QStringLiteral("choices"));
    // Handler, filter rules and defaults file apply to the whole process, so they are put back
    // before the checks and later tests find them as usual.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    Registry::setMachineDefaultsFile(QString());

    // With nothing logged and no box shown the search below would pass without having looked at
    // any text.
    EXPECT_FALSE(logged.isEmpty());
    EXPECT_EQ(messages.boxes().size(), 2);
    for (const QString& text : logged + messages.texts()) {
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

} // namespace
