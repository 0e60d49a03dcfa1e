/*
 * Checks the list of five recently opened projects through its three faces: the caller's list that
 * a RecentFiles object works on, the stored values RecentFile1 to RecentFile5, and the menu state
 * derived from the list. Adding and removing change both the list and the stored values, while
 * loading rebuilds the list from what is stored. The tests therefore write or read the stored
 * values directly to see each direction on its own. The fixture empties the program's key before
 * each test, since these values would otherwise outlive the test that wrote them.
 */
#include "mainwindow/RecentFiles.h"
#include "platform/Registry.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
QString stored(int k) {
    // The fallback text differs from both an empty value and "n/a", so a value that was never
    // written cannot pass for one that was.
    return Registry::readOr(Registry::CurrentUser, Registry::programKey(),
                            QStringLiteral("RecentFile%1").arg(k), QStringLiteral("<missing>"));
}
void store(int k, const QString& value) {
    Registry::write(Registry::CurrentUser, Registry::programKey(), QStringLiteral("RecentFile%1").arg(k),
                    value);
}
// Five different paths fill every slot, so an insertion has to push one out and a removal has to
// leave a gap at the end.
RecentFiles::List full() {
    return {QStringLiteral("/w/a.qdx"), QStringLiteral("/w/b.qdx"), QStringLiteral("/w/c.qdx"),
            QStringLiteral("/w/d.qdx"), QStringLiteral("/w/e.qdx")};
}
class RecentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { Registry::removeKey(Registry::CurrentUser, Registry::programKey()); }
};
} // namespace

TEST_F(RecentFilesTest, FirstRunShowsNothingAndFirstOpenStoresNotAvailableForTheRest) {
    // The list starts out empty and belongs to the test; the object works on it by reference, so
    // the test can read its effects there.
    RecentFiles::List list;
    RecentFiles recent(list);
    recent.LoadRecentFiles();
    const RecentFiles::MenuState empty = recent.menuState();
    EXPECT_FALSE(empty.separatorVisible);
    for (bool v : empty.itemVisible)
        EXPECT_FALSE(v);

    recent.AddRecentFile(QStringLiteral("/home/me/Axis1.qdx"));
    EXPECT_EQ(stored(1), QStringLiteral("/home/me/Axis1.qdx"));
    // One added path writes all five values: the path goes to RecentFile1 and the four unused ones
    // get "n/a" rather than staying absent.
    for (int k = 2; k <= 5; ++k)
        EXPECT_EQ(stored(k), QStringLiteral("n/a"));
    EXPECT_EQ(list[1], QStringLiteral("n/a"));
    const RecentFiles::MenuState one = recent.menuState();
    EXPECT_TRUE(one.separatorVisible);
    EXPECT_TRUE(one.itemVisible[0]);
    // The caption is the entry's position counted from 1, with an ampersand before the digit as
    // its menu mnemonic, then the path.
    EXPECT_EQ(one.caption[0], QStringLiteral("&1 /home/me/Axis1.qdx"));
    EXPECT_FALSE(one.itemVisible[1]);
}

TEST_F(RecentFilesTest, LoadingKeepsProjectPathsPackedInStoredOrder) {
    // Of the five stored values, 2, 4 and 5 survive: "n/a" and the five-character "x.qdx" are
    // dropped, the eight-character path is just long enough, and the extension counts in capitals
    // too.
    store(1, QStringLiteral("n/a"));
    store(2, QStringLiteral("C:\\a.qdx")); // exactly 8 characters
    store(3, QStringLiteral("x.qdx"));     // too short
    store(4, QStringLiteral("C:\\B\\Axis.QDX"));
    store(5, QStringLiteral("/w/Axis1.qdx"));
    // Old contents in every slot show that loading overwrites the whole list, including the slots
    // it has no path for.
    RecentFiles::List list{QStringLiteral("stale"), QStringLiteral("stale"), QStringLiteral("stale"),
                           QStringLiteral("stale"), QStringLiteral("stale")};
    RecentFiles recent(list);
    recent.LoadRecentFiles();
    // The kept values move to indexes 0, 1 and 2 without gaps, and the two slots left over become
    // empty, not "n/a".
    const RecentFiles::List expected{QStringLiteral("C:\\a.qdx"), QStringLiteral("C:\\B\\Axis.QDX"),
                                     QStringLiteral("/w/Axis1.qdx"), QString(), QString()};
    EXPECT_EQ(list, expected);
    const RecentFiles::MenuState menu = recent.menuState();
    // The number follows the packed position: the path stored as RecentFile5 sits at index 2 and
    // is shown as 3.
    EXPECT_EQ(menu.caption[2], QStringLiteral("&3 /w/Axis1.qdx"));
    EXPECT_FALSE(menu.itemVisible[3]);
}

TEST_F(RecentFilesTest, AddMovesOrInsertsAtTheFront) {
    struct Case {
        const char* name;
        // A path already listed moves to the front and only the entries before it shift down, so
        // adding c to a, b, c, d, e gives c, a, b, d, e. A new path shifts every entry and the
        // fifth falls out.
        QString added;
        RecentFiles::List expected;
    } cases[] = {
        {"entry 2 moves up",
         QStringLiteral("/w/c.qdx"),
         {QStringLiteral("/w/c.qdx"), QStringLiteral("/w/a.qdx"), QStringLiteral("/w/b.qdx"),
          QStringLiteral("/w/d.qdx"), QStringLiteral("/w/e.qdx")}},
        {"last entry moves up",
         QStringLiteral("/w/e.qdx"),
         {QStringLiteral("/w/e.qdx"), QStringLiteral("/w/a.qdx"), QStringLiteral("/w/b.qdx"),
          QStringLiteral("/w/c.qdx"), QStringLiteral("/w/d.qdx")}},
        {"sixth path drops the last",
         QStringLiteral("/w/f.qdx"),
         {QStringLiteral("/w/f.qdx"), QStringLiteral("/w/a.qdx"), QStringLiteral("/w/b.qdx"),
          QStringLiteral("/w/c.qdx"), QStringLiteral("/w/d.qdx")}},
        {"other letter case is another path",
         QStringLiteral("/w/A.qdx"),
         {QStringLiteral("/w/A.qdx"), QStringLiteral("/w/a.qdx"), QStringLiteral("/w/b.qdx"),
          QStringLiteral("/w/c.qdx"), QStringLiteral("/w/d.qdx")}},
        {"empty name changes nothing", QString(), full()},
    };
    for (const Case& c : cases) {
        // Each case starts from its own full list and loads nothing, so values stored by the case
        // before have no influence.
        RecentFiles::List list = full();
        RecentFiles recent(list);
        recent.AddRecentFile(c.added);
        EXPECT_EQ(list, c.expected) << c.name;
    }
}

TEST_F(RecentFilesTest, RemoveClosesTheGapAndStoresNotAvailable) {
    RecentFiles::List list = full();
    RecentFiles recent(list);
    // The argument counts from 1 as the stored names do: 2 removes /w/b.qdx, which is at index 1
    // of the list.
    recent.RemoveRecentFile(2);
    const RecentFiles::List expected{QStringLiteral("/w/a.qdx"), QStringLiteral("/w/c.qdx"),
                                     QStringLiteral("/w/d.qdx"), QStringLiteral("/w/e.qdx"),
                                     QStringLiteral("n/a")};
    EXPECT_EQ(list, expected);
    // The stored values have shifted as well: the third path is now second, and the freed last
    // value reads "n/a".
    EXPECT_EQ(stored(2), QStringLiteral("/w/c.qdx"));
    EXPECT_EQ(stored(5), QStringLiteral("n/a"));

    // Stored and loaded again, the same path twice is kept twice.
    store(1, QStringLiteral("/w/a.qdx"));
    store(2, QStringLiteral("/w/a.qdx"));
    // A second list and object share only the stored values with the first, so what they hold can
    // come only from loading.
    RecentFiles::List again;
    RecentFiles reloaded(again);
    reloaded.LoadRecentFiles();
    EXPECT_EQ(again[0], again[1]);
}

TEST_F(RecentFilesTest, ReopeningTheFirstFileLeavesTheSettingsFileAsItIs) {
    RecentFiles::List list;
    RecentFiles recent(list);
    recent.LoadRecentFiles();
    // This first addition stores the values and gives the settings file the state that the later
    // comparison starts from.
    recent.AddRecentFile(QStringLiteral("/w/a.qdx"));
    const QString file = Registry::userFile(Registry::CurrentUser);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);

    recent.AddRecentFile(QStringLiteral("/w/a.qdx"));
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
    // A new inode would betray a save that replaces the file, and a new modification time one that
    // rewrites it in place. The nanoseconds matter because both additions can fall within the same
    // second.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A change is still saved.
    recent.AddRecentFile(QStringLiteral("/w/b.qdx"));
    // With a different path in front the values are written again: b takes the first, a moves to
    // the second and the third stays "n/a".
    EXPECT_EQ(stored(1), QStringLiteral("/w/b.qdx"));
    EXPECT_EQ(stored(2), QStringLiteral("/w/a.qdx"));
    EXPECT_EQ(stored(3), QStringLiteral("n/a"));
}
