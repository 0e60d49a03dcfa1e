/*
 * Exercises the editor's parameter table from reading to saving. Most tests write small databases
 * from lists of definitions and hex-digit rules, make a project on them, let the editor read both
 * and compare cells of the resulting block matrix; the last one does so with the shipped library
 * and template. Choice lists arrive in a separate step, SetComboLists, which has to follow
 * ReadFromDB. Message boxes are captured by the fixture, so a test that expects one queues its
 * answer before the read and counts the boxes afterwards.
 */
#include "editor/EditorFixture.h"
#include "project/StartupDatabase.h"
#include "project/Zadbase.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace {

using EditorTable = EditorTest;

TEST_F(EditorTable, RowsFollowTheDefinitionsWithoutTheSkippedEditTypes) {
    open();
    EXPECT_EQ(editor().RowsInArray(), 11);
    QStringList pns;
    // Matrix rows count from 1 up to and including RowsInArray, unlike the zero-based vectors that
    // the hex-digit tests look at.
    for (int r = 1; r <= editor().RowsInArray(); ++r)
        pns << editor().GetBlockMatrix().cell(PC::Pn, r);
    EXPECT_EQ(pns, (QStringList{"Pn000", "Pn002", "Pn100", "Pn800", "Pn81A", "Pn81B", "Pn81C", "Pn81D",
                                "Pn81E", "Pn820", "Pn829"}));
    EXPECT_EQ(editor().GetBlockMatrix().Columns(), PC::Count);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// Limits and defaults stay in stored units while the Value column is converted: Pn81B has the
// default 99999999 but shows 99999.999. A hex row's Max is built from its rule set, one less than
// the allowed count per digit with digit 0 rightmost: counts 3, 2, 16, 1 give 2, 1, F, 0 and so
// 0F12.
TEST_F(EditorTable, CellsOfEachRowAsRead) {
    open();
    struct Case {
        const char* pn;
        int column;
        const char* expected;
    } cases[] = {
        {"Pn000", PC::Category, "Function"},
        {"Pn100", PC::Category, "Gain"},
        {"Pn800", PC::Category, "QX410"}, // no category_name at all
        {"Pn81A", PC::Category, "QX410"}, // an empty one
        {"Pn100", PC::Description, "Speed Loop Gain"},
        {"Pn100", PC::Units, "Hz"},
        {"Pn81A", PC::Units, "mode"},
        {"Pn81B", PC::Units, "distance"},
        {"Pn81E", PC::Units, "speed"},
        {"Pn820", PC::Units, "acceleration"},
        {"Pn100", PC::Min, "1"},
        {"Pn100", PC::Max, "2000"},
        {"Pn81B", PC::Default, "99999999"},
        {"Pn800", PC::ListID, "1"},
        {"Pn800", PC::ListItem, "Off|On|Auto"},
        {"Pn100", PC::ListItem, ""},
        {"Pn100", PC::Size, "2"},
        {"Pn100", PC::Dirty, ""},
        // shown values
        {"Pn000", PC::Value, "0010"},
        {"Pn100", PC::Value, "40"}, // the first of two records
        {"Pn800", PC::Value, "On"},
        {"Pn81A", PC::Value, "A"}, // empty stored value: the item at the default position
        {"Pn81B", PC::Value, "99999.999"},
        {"Pn81D", PC::Value, "0.000"}, // empty stored value: the default in user units
        {"Pn002", PC::Value, ""},      // no record
        {"Pn829", PC::Value, "0012"},
        // hex-digit limits: rule set 1 allows 3, 2, 16, 1 values for digits 0..3
        {"Pn000", PC::Min, "0000"},
        {"Pn000", PC::Max, "0F12"},
        {"Pn002", PC::Min, "00FF"},
        {"Pn002", PC::Max, "0F12"}, // rule set 9 does not exist: the first one
    };
    // The parameter and column go into the failure text because one expectation serves the whole
    // list of cases.
    for (const Case& c : cases)
        EXPECT_EQ(cell(c.column, QLatin1String(c.pn)), QLatin1String(c.expected))
            << c.pn << " column " << c.column;
}

// A dash is looked for before a blank, wherever the two stand. "Axis - Motion" is therefore cut at
// its dash and keeps the blank in front of it, giving "Axis ", while "Torque Related" has no dash
// and is cut at the blank. A name with neither is taken whole.
TEST_F(EditorTable, CategoryIsTheWordBeforeTheFirstDashOrBlank) {
    // An invalid QVariant stands for a field without a value, as opposed to the empty string in
    // the case before it; both must fall back to QX410.
    const QVariant none;
    const struct {
        QVariant name;
        const char* category;
    } cases[] = {
        {"Sequence-Related Constants", "Sequence"},
        {"Axis - Motion", "Axis "},
        {"Torque Related", "Torque"},
        {"Whole", "Whole"},
        {"", "QX410"},
        {none, "QX410"},
    };
    QList<Definition> definitions;
    // The list's size before the append numbers the parameters Pn100 to Pn105, so the definitions
    // keep the order of the cases and row r belongs to case r - 1. The category name is the third
    // field of a definition.
    for (const auto& c : cases)
        definitions.append({QStringLiteral("Pn%1").arg(100 + definitions.size()), "x", c.name, "0", "1", "0",
                            "", 0, 0, 0, "0", 2});
    writeDatabases(definitions);
    makeProject();
    read();
    for (int r = 1; r <= int(std::size(cases)); ++r)
        EXPECT_EQ(editor().GetBlockMatrix().cell(PC::Category, r), QLatin1String(cases[r - 1].category)) << r;
}

// Three numberings meet here: table rows count from 1, the per-row vectors from 0, and rule sets
// are found by their position in NibbleID, not by their number.
TEST_F(EditorTable, HexDigitRulesAndCopies) {
    open();
    // One entry per row holds the number of the row's rule set, with 0 for rows that are not
    // hex-digit rows. Pn002 asks for set 9, which NibbleID does not list.
    EXPECT_EQ(editor().IsNibble(), (QVector<qint32>{1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(editor().NibbleID(), (QVector<qint32>{1, 2}));
    const auto allowed = editor().NibbleAllowed();
    // Asserted rather than expected, since the next lines index both elements.
    ASSERT_EQ(allowed.size(), 2);
    EXPECT_EQ(allowed[0], (std::array<qint32, 4>{3, 2, 16, 1}));
    EXPECT_EQ(allowed[1], (std::array<qint32, 4>{2, 2, 2, 2}));
    // fixed_digit 17 is hexadecimal 11: digits 0 and 1 may not be changed
    EXPECT_EQ(editor().NibbleFixed().at(0), QStringLiteral("0011"));
    EXPECT_EQ(editor().NibbleFixed().at(1), QStringLiteral("0000"));

    const EditorRowInfo& hex = editor().RowInfo(row("Pn002"));
    EXPECT_TRUE(hex.isHex());
    // This is a position in NibbleID: the unknown number 9 falls back to position 0, which is set
    // 1.
    EXPECT_EQ(hex.ruleSet, 0);
    // RowInfo holds the limit as a number, 0x00FF, where the Min cell holds the text 00FF.
    EXPECT_EQ(hex.min, 255);
    const EditorRowInfo& unit = editor().RowInfo(row("Pn81E"));
    EXPECT_EQ(unit.kind, EditorRowInfo::Kind::Unit);
    EXPECT_EQ(unit.unitKind, UnitKind::Speed);
    EXPECT_EQ(unit.defaultValue, 60000);
    EXPECT_EQ(editor().RowInfo(row("Pn800")).kind, EditorRowInfo::Kind::List);
    EXPECT_EQ(editor().RowInfo(row("Pn829")).kind, EditorRowInfo::Kind::Indexer);
    EXPECT_EQ(editor().RowInfo(row("Pn100")).kind, EditorRowInfo::Kind::Amplifier);
}

// An allowed count of 0 must give the digit 0, not a wrapped -1. Counts 16, 0, 3, 0 for digits 0
// to 3 become F, 0, 2, 0, read from the right as 020F.
TEST_F(EditorTable, ZeroAllowedValuesGiveZeroDigits) {
    writeDatabases(standardDefinitions(), {{1, 16}, {1, 0}, {1, 3}, {1, 0}});
    makeProject();
    read();
    EXPECT_EQ(cell(PC::Max, QStringLiteral("Pn000")), QStringLiteral("020F"));
}

TEST_F(EditorTable, CopiesInAndOutAndLookUpByParameter) {
    open();
    const BlockMatrix before = editor().GetBlockMatrix();
    editor().LetBlockMatrix(editor().GetBlockMatrix());
    EXPECT_EQ(editor().GetBlockMatrix(), before);

    EXPECT_EQ(editor().GetParameterValue(QStringLiteral("Pn81E")), QStringLiteral("1000.000"));
    // An unknown parameter gives an empty string and no message box is queued for it; the lookup
    // also tells upper from lower case.
    EXPECT_EQ(editor().GetParameterValue(QStringLiteral("Pn999")), QString());
    EXPECT_EQ(editor().GetParameterValue(QStringLiteral("pn81e")), QString());

    // The copy handed out does not follow the table, the bound table does.
    BlockMatrix copy = editor().GetBlockMatrix();
    // LoadFromProject hands out a pointer to the live table, so a write through it shows up in the
    // next GetParameterValue.
    editor().LoadFromProject()->setCell(PC::Value, row("Pn100"), QStringLiteral("41"));
    EXPECT_EQ(copy.cell(PC::Value, row("Pn100")), QStringLiteral("40"));
    EXPECT_EQ(editor().GetParameterValue(QStringLiteral("Pn100")), QStringLiteral("41"));
}

// A repeated read discards unsaved edits and replaces the rows instead of adding to them, so the
// count stays 11. Pn002 has no record in the project, so its edited value goes back to empty.
TEST_F(EditorTable, ASecondReadStartsFromTheDatabases) {
    open();
    setCell(PC::Value, QStringLiteral("Pn002"), QStringLiteral("0001"));
    setCell(PC::Dirty, QStringLiteral("Pn100"), QStringLiteral("1"));
    ASSERT_TRUE(editor().ReadFromDB());
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn002")), QString());
    EXPECT_EQ(cell(PC::Dirty, QStringLiteral("Pn100")), QString());
    // Choice lists are lost with the old rows, so SetComboLists has to be called again after each
    // read.
    EXPECT_EQ(cell(PC::ListItem, QStringLiteral("Pn800")), QString()); // until SetComboLists
    EXPECT_EQ(editor().RowsInArray(), 11);
}

// Limits that cannot be read do not fail the read: they become 0 and one box is shown, opening
// with the first parameter concerned, even though three definitions are damaged.
TEST_F(EditorTable, MalformedDefinitionsAreReadAsZeroAndNamedOnce) {
    QList<Definition> definitions = standardDefinitions();
    // The first index counts definitions from 0 and the second counts fields: 3 is the minimum, 4
    // the maximum and 7 the choice list.
    definitions[0][3] = "abc";      // Pn000: hex-digit minimum not a number
    definitions[2][4] = QVariant(); // Pn100: no maximum
    definitions[4][7] = 7;          // Pn800: a choice list past the lists
    writeDatabases(definitions);
    makeProject();
    messages.answer(vb::vbOK);
    ASSERT_TRUE(editor().ReadFromDB());
    editor().SetComboLists(lists);

    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("clsEditor.ReadToDB: Parameter Pn000 ")))
        << messages.texts().at(0).toStdString();
    EXPECT_EQ(messages.boxes().at(0).buttons(), vb::vbOKOnly);
    EXPECT_EQ(messages.boxes().at(0).icon(), 0);
    EXPECT_EQ(editor().RowsInArray(), 11);
    EXPECT_EQ(cell(PC::Min, QStringLiteral("Pn000")), QStringLiteral("0000"));
    EXPECT_EQ(editor().RowInfo(row("Pn100")).max, 0);
    EXPECT_EQ(cell(PC::ListItem, QStringLiteral("Pn800")), QString());
    // Without a usable list the row loses the List kind and is treated as a plain indexer row,
    // which shows the stored text as it is.
    EXPECT_EQ(editor().RowInfo(row("Pn800")).kind, EditorRowInfo::Kind::Indexer);
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn800")), QStringLiteral("On"));
}

// Here the definitions themselves read without complaint, and the one box comes from attaching the
// lists. With its list Pn81A would show the item at the default position, "A"; without it the
// default is shown as the bare number 0.
TEST_F(EditorTable, AListPastTheListsAloneIsNamedBySetComboLists) {
    QList<Definition> definitions = standardDefinitions();
    definitions[5][7] = 3; // Pn81A
    writeDatabases(definitions);
    makeProject();
    messages.answer(vb::vbOK);
    read();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("clsEditor.ReadToDB: Parameter Pn81A ")));
    // Without its list the row shows what the project holds (nothing) as its default.
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81A")), QStringLiteral("0"));
}

// Unlike a bad limit, a missing or non-numeric fixed_digit or a missing edit_type makes ReadFromDB
// return false. Errors in the rule table come after the rows were counted, which is why those two
// cases still report 11 rows.
TEST_F(EditorTable, ReadErrorsStopTheReadWithOneBox) {
    struct Case {
        const char* name;
        // Gets the definitions, the rule records and the rule table's name by reference, and
        // spoils one of them before the databases are written.
        std::function<void(QList<Definition>&, QList<QVariantList>&, QString&)> damage;
        int rowsAfter; // 0: the first pass did not finish, so the count was not taken
    } cases[] = {
        {"no fixed_digit", [](auto& d, auto&, auto&) { d[2][9] = QVariant(); }, 0},
        {"no edit_type", [](auto& d, auto&, auto&) { d[1][10] = QVariant(); }, 0},
        {"fixed_digit not a number", [](auto& d, auto&, auto&) { d[0][9] = "x"; }, 0},
        {"rule set of three records", [](auto&, auto& r, auto&) { r.removeLast(); }, 11},
        {"no rule table", [](auto&, auto&, QString& table) { table = QStringLiteral("missing"); }, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<Definition> definitions = standardDefinitions();
        QList<QVariantList> rules = standardRules();
        QString nibbleTable = QStringLiteral("nibble");
        c.damage(definitions, rules, nibbleTable);
        // Both files of the previous case go first, so that each case starts from newly written
        // databases.
        QFile::remove(za);
        QFile::remove(work);
        writeDatabases(definitions, rules);
        makeProject();
        editor().setNibbleTable(nibbleTable);
        // Boxes from the previous case have to be dropped, or the count of one below would include
        // them.
        messages.clear();
        messages.answer(vb::vbOK);
        EXPECT_FALSE(editor().ReadFromDB());
        // Attaching lists after a failed read must not raise a second box.
        editor().SetComboLists(lists);
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("clsEditor.ReadToDB: ")));
        EXPECT_EQ(editor().RowsInArray(), c.rowsAfter);
    }
}

TEST_F(EditorTable, ReadingTheShippedTemplateFillsEveryParameterAndSavingChangesNothing) {
    // The working copy of the parameter database as the program makes it at start-up, and a new
    // project from the template.
    const QString programDir = TestEnvironment::programDir();
    {
        // The inner block destroys the library object before the same file is opened through the
        // session and the project. Its calls return 0 on success.
        Zadbase library(programDir + QStringLiteral("/VexInfo.mdb"), za);
        ASSERT_EQ(library.ZadbCopy(2), 0);
        ASSERT_EQ(library.ZadbOpen(), 0);
        ASSERT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 30, 0x600, 0xFFFF, 0xFFFF, 1), 0);
        ASSERT_EQ(library.ZadbClose(), 0);
    }
    const QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    ASSERT_TRUE(QFile::copy(programDir + QStringLiteral("/Quindalore.qdw"), file));
    // QFile::copy carries over the permissions of the source, so a read-only template would give a
    // project file that cannot be written.
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    state.setZADatabasePath(za);
    ASSERT_TRUE(StartupDatabase::GetTableNames(state.session()));
    auto comboList = std::make_shared<clsPL2ComboList>();
    comboList->DatabasePath(za);
    ASSERT_TRUE(comboList->GetComboLists(state.DecDataTable()));
    state.setComboList(comboList);

    ProjectChildFactory f = doublesFactory(log);
    // The editor is the real class while the other children keep what doublesFactory supplies; the
    // static_cast further down relies on this line.
    f.set(ChildKind::Editor, [](clsPL2Project& p) { return std::make_unique<clsPL2Editor>(p); });
    clsPL2Project p(state.session(), f, za);
    p.setWorkingDirectory(dir.path());
    QString error;
    ASSERT_TRUE(p.OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
    EXPECT_TRUE(messages.boxes().isEmpty());

    auto& e = *static_cast<clsPL2Editor*>(p.Editor());
    const QString working = p.ProjectDatabasePath();
    // Opens the working database anew on each call, so the second call sees what SaveToDB wrote
    // and not a record set from before.
    auto records = [&working] {
        QList<QStringList> out;
        Database db = Database::open(working);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList r;
            for (const char* f : {"pn", "value", "ControllerValue", "Dirty"})
                r << rs.Fields(QLatin1String(f)).toString();
            out << r;
        }
        return out;
    };
    const QList<QStringList> before = records();
    // Every parameter of the template but the mechanical-system record, shown as stored.
    QStringList expectedPns;
    QMap<QString, QString> shown;
    for (const QStringList& r : before) {
        // Drops the "Pn" and reads the rest as hexadecimal: Pn829 becomes 0x829. The eight numbers
        // 0x829 to 0x830 are left out of the expected rows.
        const int number = r[0].mid(2).toInt(nullptr, 16);
        if (number < 0x829 || number > 0x830)
            expectedPns << r[0];
        shown[r[0]] = r[1];
    }
    QStringList pns;
    for (int r = 1; r <= e.RowsInArray(); ++r) {
        const QString pn = e.GetBlockMatrix().cell(PC::Pn, r);
        pns << pn;
        EXPECT_EQ(e.GetBlockMatrix().cell(PC::Value, r), shown.value(pn)) << pn.toStdString();
    }
    // Comparing the lists checks the order of the rows as well as their presence.
    EXPECT_EQ(pns, expectedPns);

    // Values were converted for display when read, so an unedited save shows that converting them
    // back loses nothing. The ControllerValue and Dirty fields must come through unchanged too.
    ASSERT_TRUE(e.SaveToDB());
    EXPECT_EQ(records(), before);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

} // namespace
