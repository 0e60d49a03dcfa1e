/*
 * Checks how clsPL2ComboList turns the rows of a choice table into one text per set number, with
 * the names joined by "|". Each test writes its rows into a new database in a temporary folder,
 * hands the path to the reader through DatabasePath and then calls GetComboLists, since the read
 * needs the path first. The results are compared through ComboList and item, and the message boxes
 * of failed reads through ScriptedMessages.
 */
#include "platform/Database.h"
#include "project/clsPL2ComboList.h"
#include "support/ScriptedMessages.h"

#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>
#include <vector>

namespace {

struct Choice {
    // Variants rather than numbers and text, so that a case can store a missing value: an empty
    // QVariant() ends up as Null in its field.
    QVariant id, set, name;
};

/// A database with one choice table "dec" holding `rows` in the given physical order.
QString makeChoices(const QTemporaryDir& dir, const std::vector<Choice>& rows) {
    const QString path = dir.filePath(QStringLiteral("choices.mdb"));
    Database db = Database::create(path);
    db.createTable(QStringLiteral("dec"), {{QStringLiteral("dec_id"), FieldType::Integer},
                                           {QStringLiteral("dec_data_id"), FieldType::Integer},
                                           {QStringLiteral("dec_name"), FieldType::Text}});
    Recordset rs = db.OpenRecordset(QStringLiteral("dec"));
    for (const Choice& c : rows) {
        rs.AddNew();
        rs.setField(QStringLiteral("dec_id"), c.id);
        rs.setField(QStringLiteral("dec_data_id"), c.set);
        rs.setField(QStringLiteral("dec_name"), c.name);
        rs.Update();
    }
    // The database and recordset objects end with this function, so the reader opens the file
    // after its writer is gone. The file lasts as long as the caller's temporary folder.
    return path;
}

// Rows stored with the keys 5, 2, 4, 1, 3 must give the same lists as rows stored 1 to 5, so the
// physical order may not show through.
TEST(ComboList, ListsFollowTheirSetNumbersInKeyOrder) {
    const struct {
        const char* name;
        std::vector<Choice> rows;
        QStringList lists;
    } cases[] = {
        {"two sets",
         {{1, 1, "Off"}, {2, 1, "On"}, {3, 2, "Slow"}, {4, 2, "Medium"}, {5, 2, "Fast"}},
         {"Off|On", "Slow|Medium|Fast"}},
        {"stored in another order",
         {{5, 2, "Fast"}, {2, 1, "On"}, {4, 2, "Medium"}, {1, 1, "Off"}, {3, 2, "Slow"}},
         {"Off|On", "Slow|Medium|Fast"}},
        // A missing set gives an empty list instead of shifting the later ones.
        {"sets 1, 2 and 4", {{1, 1, "A"}, {2, 2, "B"}, {3, 4, "C1"}, {4, 4, "C2"}}, {"A", "B", "", "C1|C2"}},
        {"a set of one name", {{1, 1, "Only"}}, {"Only"}},
        {"a choice without a name", {{1, 1, "A"}, {2, 1, QVariant()}, {3, 1, "B"}}, {"A||B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        QTemporaryDir dir;
        clsPL2ComboList lists;
        lists.DatabasePath(makeChoices(dir, c.rows));
        EXPECT_TRUE(lists.GetComboLists(QStringLiteral("dec")));
        EXPECT_EQ(lists.ComboList(), c.lists);
        EXPECT_EQ(lists.item(1), c.lists.first());
        // item counts from 1, and an index past the end gives an empty string: with four lists,
        // item(5) is asked for.
        EXPECT_EQ(lists.item(static_cast<int>(c.lists.size()) + 1), QString());
    }
}

TEST(ComboList, EachReadAppends) {
    ScriptedMessages messages;
    QTemporaryDir dir;
    clsPL2ComboList lists;
    lists.DatabasePath(makeChoices(dir, {{1, 1, "Off"}, {2, 1, "On"}}));
    ASSERT_TRUE(lists.GetComboLists(QStringLiteral("dec")));
    ASSERT_TRUE(lists.GetComboLists(QStringLiteral("dec")));
    EXPECT_EQ(lists.ComboList(), QStringList({"Off|On", "Off|On"}));
}

// A bad row ends the read with false. The set number 40000 lies above 32767, the top of a signed
// 16-bit integer, and must be reported as an overflow.
TEST(ComboList, AFailedReadShowsOneBoxAndKeepsTheListsCompletedBeforeIt) {
    const struct {
        const char* name;
        std::vector<Choice> rows;
        const char* table;
        bool databaseMissing;
        const char* detail; ///< part of the description
        QStringList kept;
    } cases[] = {
        {"empty table", {}, "dec", false, "empty", {}},
        {"missing table", {{1, 1, "A"}}, "nodec", false, "nodec", {}},
        {"missing database", {{1, 1, "A"}}, "dec", true, "Could not find file", {}},
        {"choice without a set", {{1, 1, "A"}, {2, QVariant(), "B"}}, "dec", false, "Null", {}},
        {"set number out of range", {{1, 1, "A"}, {2, 40000, "B"}}, "dec", false, "Overflow", {}},
        // Sets 1 and 2 were complete when the bad row came; set 3 was still being read.
        {"bad row in the third set",
         {{1, 1, "Off"}, {2, 1, "On"}, {3, 2, "Slow"}, {4, 3, "X"}, {5, QVariant(), "Y"}, {6, 3, "Z"}},
         "dec",
         false,
         "Null",
         {"Off|On", "Slow"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessages messages;
        messages.acceptAll();
        QTemporaryDir dir;
        const QString path = makeChoices(dir, c.rows);
        clsPL2ComboList lists;
        // The good database is written in this case too; the reader is merely pointed at a name
        // that was not created.
        lists.DatabasePath(c.databaseMissing ? dir.filePath(QStringLiteral("none.mdb")) : path);
        EXPECT_FALSE(lists.GetComboLists(QString::fromLatin1(c.table)));
        EXPECT_EQ(lists.ComboList(), c.kept);
        // Stops the test here when no box came, because first() must not be called on an empty
        // list.
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_TRUE(messages.boxes().first().text.startsWith(QStringLiteral("clsComboList.GetComboLists: ")));
        EXPECT_TRUE(messages.boxes().first().text.contains(QString::fromLatin1(c.detail)))
            << messages.boxes().first().text.toStdString();
        EXPECT_EQ(messages.boxes().first().title, QStringLiteral("Quindalore"));
    }
}

} // namespace
