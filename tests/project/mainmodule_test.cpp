/*
 * Checks the free functions of MainModule: error texts and their message box, the search for open
 * tool windows, and small helpers for time, baud rates, paths, captions and pauses. The error
 * tests need a window state holding an alarm table, which is read from a database written for
 * them, while the window tests register plain widgets in the shared WindowList. The helpers are
 * mostly checked with tables of inputs and results that include the edges.
 */
#include "device/AlarmFixture.h"
#include "device/clsPL2Alarm.h"
#include "mainwindow/MainWindowState.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "support/ScriptedMessages.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using namespace MainModule;

// Provides a window state whose alarm table knows three codes. The number in a code row leads to
// its text: 16 points to 1, "Overcurrent", and 3107, which is C23 in hexadecimal, points to 2,
// "Parameter error".
class DisplayErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("tempVexInfo.mdb");
        AlarmFixture::write(path, {{"Overcurrent", 1}, {"Parameter error", 2}, {"Unknown command", 3}},
                            {{1, "A.10", 16}, {2, "A.E0", 3107}, {3, "A.E4", 0xE40A}});
        auto alarm = std::make_unique<clsPL2Alarm>();
        alarm->DatabasePath(path);
        // The table is filled before it is handed over, because the move below leaves the local
        // pointer empty.
        ASSERT_TRUE(alarm->ReadFromDB());
        state.setAlarm(std::move(alarm));
        state.StartPelta2();
    }
    QTemporaryDir dir;
    MainWindowState state;
};

// Negative codes take their text from the link and positive ones from the alarm table. A code
// known to neither still shows the box, with the caller's text and the carriage return but nothing
// after it.
TEST_F(DisplayErrorTest, JoinsTheCallersTextWithTheCodesText) {
    const struct {
        std::int32_t code;
        const char* text;
    } cases[] = {
        {0, "Success."},
        {-1, "Communications port not opened."},
        {-3, "Response does not match command error."},
        {-8, "Busy!  Not ready for serial command."},
        {3107, "Parameter error"}, // named as C23 through the alarm table
        {0xE40A, "Unknown command"},
        {16, "Overcurrent"}, // 10 in hexadecimal
        {5, ""},             // a device code the table does not know
        {-900, ""},          // not a link code
    };
    for (const auto& c : cases) {
        ScriptedMessages messages;
        // The answer is queued before the call, since the box is shown and answered inside
        // DisplayError.
        messages.answer(vb::vbOK);
        DisplayError(state.session(), c.code, "Error downloading data to controller!");
        ASSERT_EQ(messages.boxes().size(), 1);
        const MessageRecord& box = messages.boxes()[0];
        EXPECT_EQ(box.text, QString("Error downloading data to controller!\r") + c.text) << c.code;
        EXPECT_EQ(box.icon(), vb::vbExclamation);
        EXPECT_EQ(box.buttons(), vb::vbOKOnly);
        EXPECT_EQ(box.title, "Quindalore");
    }
}

TEST(DisplayErrorWithoutTables, ShowsTheLinkTextAndNoNameForDeviceCodes) {
    MainWindowState state; // no device object, no alarm table yet
    EXPECT_EQ(ErrorText(state.session(), -2), "No response error.");
    EXPECT_EQ(ErrorText(state.session(), 3107), "");
}

class ToolWindowTest : public ::testing::Test {
protected:
    // WindowList is shared by the whole program, so it is emptied after each test. The widgets
    // themselves are freed later, with the fixture's members.
    void TearDown() override { WindowList::clear(); }
    // Every window is a plain QWidget, so its form type is given to the list as a separate name.
    // The fixture owns the widget; the returned pointer is just for use in the test.
    QWidget* load(const QString& type, const QString& caption) {
        auto* w = new QWidget;
        w->setWindowTitle(caption);
        WindowList::add(w, type);
        owned.emplace_back(w);
        return w;
    }
    std::vector<std::unique_ptr<QWidget>> owned;
};

TEST_F(ToolWindowTest, MatchesTypeNamesWithoutRegardToCase) {
    load("frmMain", "Quindalore");
    load("frmEditor", "Parameter Editor");
    EXPECT_TRUE(IsToolWindowOpened("frmEditor"));
    EXPECT_TRUE(IsToolWindowOpened("FRMEDITOR"));
    EXPECT_FALSE(IsToolWindowOpened("frmPosition"));
    // Destroying the widget must be enough to make it count as closed, without a call to
    // WindowList::remove.
    owned.back().reset(); // the editor unloads
    EXPECT_FALSE(IsToolWindowOpened("frmEditor"));
}

TEST_F(ToolWindowTest, PropertyWindowsMatchTheirGroupByTheCaptionsFirstWord) {
    QWidget* homing = load("frmProperties", "Homing Settings");
    load("frmProperties", "Flexible I/O");
    load("frmProperties", "Overtravel");
    EXPECT_TRUE(IsToolWindowOpened("Homing"));
    EXPECT_TRUE(IsToolWindowOpened("FlexibleIO"));
    EXPECT_FALSE(IsToolWindowOpened("Interface"));
    EXPECT_FALSE(IsToolWindowOpened("OverTravel")); // a caption without a blank never matches
    // The widget stays alive here, so this shows that the search follows the list and not the
    // existence of the window.
    WindowList::remove(homing);
    EXPECT_FALSE(IsToolWindowOpened("Homing"));
}

// The limit is in minutes, despite the function's name, and reaching it exactly counts as elapsed:
// two minutes against a limit of 2 gives true, and so does no time at all against 0. Since hours
// are ignored, a gap of 1 h 0 min 40 s counts as 40 s.
TEST(MainModuleTables, ElapsedComparesMinutesAndSecondsOnAMinuteScale) {
    const auto at = [](int h, int m, int s) { return QDateTime(QDate(2024, 5, 6), QTime(h, m, s)); };
    const struct {
        QDateTime from, to;
        std::int16_t minutes;
        bool elapsed;
    } cases[] = {
        {at(10, 59, 50), at(11, 0, 20), 1, false}, // 30 s across the hour
        {at(10, 59, 30), at(12, 0, 10), 1, false}, // hours ignored: 40 s
        {at(10, 0, 0), at(10, 1, 1), 1, true},     // 61 s
        {at(10, 0, 0), at(10, 0, 59), 1, false},   {at(10, 0, 0), at(10, 0, 0), 0, true},
        {at(10, 0, 0), at(10, 2, 0), 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ElapsedNSeconds({c.from, c.to}, c.minutes), c.elapsed)
            << c.from.toString().toStdString() << " " << c.to.toString().toStdString();
}

TEST(MainModuleTables, BaudRateOptions) {
    const std::int32_t rates[] = {9600, 19200, 38400};
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(GetBaudRate(i), rates[i]);
        EXPECT_EQ(GetBaudRateIndex(rates[i]), i);
    }
    // An index outside the table gives 0 as the rate. An unknown rate gives index 0, which is also
    // the index of 9600, so a caller cannot tell the two apart.
    EXPECT_EQ(GetBaudRate(5), 0);
    EXPECT_EQ(GetBaudRate(-1), 0);
    EXPECT_EQ(GetBaudRateIndex(4800), 0);
}

// The split is at the last separator of either kind. A path without one comes back whole as both
// title and directory, and a file directly under "/" has an empty directory.
TEST(MainModuleTables, FileTitleAndDirectorySplitAtEitherSeparator) {
    const struct {
        const char* path;
        const char* title;
        const char* directory;
    } cases[] = {
        {"C:\\a\\b.qdx", "b.qdx", "C:\\a"},
        {"/home/me/axis/b.qdx", "b.qdx", "/home/me/axis"},
        {"/home/me\\mixed/b.qdx", "b.qdx", "/home/me\\mixed"},
        {"b.qdx", "b.qdx", "b.qdx"},
        {"C:\\a\\", "", "C:\\a"},
        {"/b.qdx", "b.qdx", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetFileTitle(c.path), QString(c.title)) << c.path;
        EXPECT_EQ(GetFileDirectory(c.path), QString(c.directory)) << c.path;
    }
}

// Works on the string in place. Blanks are trimmed only when a parenthesis was found: "  Distance
// (mm) (x)" becomes "Distance", but "  Speed  " keeps its blanks.
TEST(MainModuleTables, TrimCurrentUnitsCutsAtTheFirstParenthesis) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"Speed (mm/sec)", "Speed"},
                 {"(mm)", ""},
                 {"  Distance  (mm) (x)", "Distance"},
                 {"Speed", "Speed"},
                 {"  Speed  ", "  Speed  "}};
    for (const auto& c : cases) {
        QString text = c.in;
        TrimCurrentUnits(text);
        EXPECT_EQ(text, QString(c.out)) << c.in;
    }
}

TEST(MainModuleTables, ToolWindowNames) {
    // A leftover entry shows that InitStrings replaces the shared list rather than adding to it;
    // otherwise the size would be 13.
    strToolWindow = QStringList{"stale"};
    InitStrings();
    ASSERT_EQ(strToolWindow.size(), 12);
    EXPECT_EQ(strToolWindow[0], "All");
    EXPECT_EQ(strToolWindow[5], "Flexible I/O Parameters");
    EXPECT_EQ(strToolWindow[7], "Over Travel Parameters");
    EXPECT_EQ(strToolWindow[11], "Zone Table");
}

TEST(MainModulePause, WindowMessagesKeepRunningDuringThePause) {
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    QElapsedTimer clock;
    clock.start();
    PauseInSec(0.1f);
    // Allows one millisecond less than the 100 asked for, to leave room for rounding.
    EXPECT_GE(clock.elapsed(), 99);
    EXPECT_GT(ticks, 0);

    // Even a pause of zero must handle the events already due, so the single shot queued here has
    // to run before PauseInSec returns.
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    PauseInSec(0);
    EXPECT_TRUE(ran);
}

} // namespace
