/*
 * Checks how clsPL2Alarm joins the alarm names with their displays and what its lookups make of
 * the result. The fixture writes the sample rows to a temporary database, sets its path and only
 * then reads it; the lookups work on the rows kept from that read. The other tests cover a table
 * that was never read and reads that fail, whose message boxes are caught by a script. Expected
 * values follow from kNames and kDisplays, so a changed sample row can affect several tests.
 */
#include "device/AlarmFixture.h"
#include "device/clsPL2Alarm.h"
#include "support/ScriptedMessages.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Name rows in database order; display rows link to them by id.
const std::vector<AlarmFixture::NameRow> kNames = {
    {"Overcurrent", 1},         {"Encoder error", 2}, {"Parameter error", 3}, {"Not linked", 4},
    {"Second encoder name", 2}, {"Negative code", 5}, {"Overtravel", 6},
};
// Codes are stored in decimal, and 3107 = 12 x 256 + 2 x 16 + 3, hence C23. For A.9F the code 159
// repeats the digits of the display, but for A.E0 the two differ, which shows whether a lookup
// used the code or the display.
const std::vector<AlarmFixture::DisplayRow> kDisplays = {
    {1, "A.10", 16},         {2, "A.9F", 159}, {3, "A.31", 49}, // replaced by the next row of the same id
    {3, "A.E0", 3107},                                          // 3107 is C23 in hexadecimal
    {99, "A.55", 85},                                           // links to no name
    {5, "A.77", -1},         // negative codes compare as 32-bit two's complement
    {6, "A.EF", QVariant()}, // a looked-up display without a code
};

class AlarmTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("tempVexInfo.mdb");
        AlarmFixture::write(path, kNames, kDisplays);
        alarm.DatabasePath(path);
        ASSERT_TRUE(alarm.ReadFromDB());
    }
    QTemporaryDir dir;
    QString path;
    clsPL2Alarm alarm;
};

TEST_F(AlarmTable, KeepsNameOrderAndLinksEachIdToItsFirstNameRowWithTheLastDisplayRow) {
    const auto& rows = alarm.rows();
    ASSERT_EQ(rows.size(), kNames.size());
    using R = clsPL2Alarm::Row;
    EXPECT_EQ(rows[0], (R{"Overcurrent", "1", "16", "A.10"}));
    EXPECT_EQ(rows[1], (R{"Encoder error", "2", "159", "A.9F"}));
    EXPECT_EQ(rows[2], (R{"Parameter error", "3", "3107", "A.E0"}));
    EXPECT_EQ(rows[3], (R{"Not linked", "4", "", ""}));
    EXPECT_EQ(rows[4], (R{"Second encoder name", "2", "", ""}));
    EXPECT_EQ(rows[5], (R{"Negative code", "5", "-1", "A.77"}));
    EXPECT_EQ(rows[6], (R{"Overtravel", "6", "", "A.EF"}));
}

// The looked-up displays are A.9F, A.E0, A.E2 and A.EF; a text beginning with one of them gives
// that row's code in hexadecimal, or nothing without a code. Other texts beginning with "A." are
// cut to four characters, so "A.1XYZ" gives "A.1X". The rest, such as "RUN AND MORE", come back
// whole.
TEST_F(AlarmTable, AlarmCodeGivesTheDisplayOrTheCodeOfTheFourLookedUpDisplays) {
    const struct {
        const char* display;
        const char* expected;
    } cases[] = {
        {"A.9F", "9F"},
        {"A.9F and more", "9F"},
        {"A.E0", "C23"},
        {"A.E2", ""}, // looked up, no row shows it
        {"A.EF", ""}, // looked up, its row has no code
        {"A.10", "A.10"},
        {"A.10xyz", "A.10"},
        {"A.1x", "A.1x"},
        {"A.1XYZ", "A.1X"},
        {"RUN", "RUN"},
        {"a.9F", "a.9F"},
        {"RUN AND MORE", "RUN AND MORE"},
        {"A.ZZ", "A.ZZ"}, // not hexadecimal: cut, never an error
        {"A.Z", "A.Z"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alarm.GetAlarmCode(c.display), QString(c.expected)) << c.display;
}

// A different case or a trailing blank finds nothing here, whereas GetAlarmCode accepts "A.10xyz"
// for A.10.
TEST_F(AlarmTable, NameAndIdLookUpTheDisplayExactly) {
    EXPECT_EQ(alarm.GetAlarmName("A.10"), "Overcurrent");
    EXPECT_EQ(alarm.GetAlarmName("A.E0"), "Parameter error");
    EXPECT_EQ(alarm.GetAlarmID("A.9F"), "2");
    EXPECT_EQ(alarm.GetAlarmName("A.31"), ""); // replaced by a later display row
    EXPECT_EQ(alarm.GetAlarmName("A.55"), ""); // its id names no alarm
    EXPECT_EQ(alarm.GetAlarmName("a.10"), "");
    EXPECT_EQ(alarm.GetAlarmName("A.10 "), "");
    // The empty display (no alarm read) names nothing, although unlinked rows have empty displays.
    EXPECT_EQ(alarm.GetAlarmName(""), "");
    EXPECT_EQ(alarm.GetAlarmID(""), "");
}

// The stored code is compared as hexadecimal text, not as a number, so "0C23" and "c23" fail
// although both equal 3107. The code -1 is found as FFFFFFFF.
TEST_F(AlarmTable, ErrorNameComparesUpperCaseHexWithoutLeadingZeros) {
    EXPECT_EQ(alarm.GetErrorName("C23"), "Parameter error");
    EXPECT_EQ(alarm.GetErrorName("9F"), "Encoder error");
    EXPECT_EQ(alarm.GetErrorName("FFFFFFFF"), "Negative code");
    EXPECT_EQ(alarm.GetErrorName("0C23"), "");
    EXPECT_EQ(alarm.GetErrorName("c23"), "");
    EXPECT_EQ(alarm.GetErrorName(""), ""); // rows without a code never match
}

// This lookup takes the code in decimal, as the row keeps it: "-1" finds the alarm for which
// GetErrorName needs FFFFFFFF.
TEST_F(AlarmTable, PanelDisplayComparesDecimalText) {
    EXPECT_EQ(alarm.GetErrorPanelDisplay("3107"), "A.E0");
    EXPECT_EQ(alarm.GetErrorPanelDisplay("-1"), "A.77");
    EXPECT_EQ(alarm.GetErrorPanelDisplay("03107"), "");
    EXPECT_EQ(alarm.GetErrorPanelDisplay(""), ""); // the first row without a code shows nothing
}

// A.9F needs the table and so gives nothing, while A.10 is returned from the text alone and works
// without a read.
TEST(AlarmTableNotLoaded, EveryLookupGivesTheEmptyText) {
    clsPL2Alarm alarm;
    EXPECT_EQ(alarm.GetAlarmName("A.10"), "");
    EXPECT_EQ(alarm.GetAlarmID("A.10"), "");
    EXPECT_EQ(alarm.GetErrorName("C23"), "");
    EXPECT_EQ(alarm.GetErrorPanelDisplay("3107"), "");
    EXPECT_EQ(alarm.GetAlarmCode("A.9F"), "");
    EXPECT_EQ(alarm.GetAlarmCode("A.10"), "A.10");
}

// Each of the two failed reads raises one box naming the method.
TEST(AlarmTableRead, AMissingDatabaseOrTableIsReportedAndKeepsWhatWasRead) {
    QTemporaryDir dir;
    ScriptedMessages messages;
    messages.acceptAll();

    clsPL2Alarm missing;
    missing.DatabasePath(dir.filePath("absent.mdb"));
    EXPECT_FALSE(missing.ReadFromDB());
    EXPECT_TRUE(missing.rows().empty());

    const QString path = dir.filePath("names-only.mdb");
    AlarmFixture::write(path, kNames, {}, false);
    clsPL2Alarm namesOnly;
    namesOnly.DatabasePath(path);
    EXPECT_FALSE(namesOnly.ReadFromDB());
    EXPECT_EQ(namesOnly.rows().size(), kNames.size());
    // The names were kept, but without a display table no row has a display to match.
    EXPECT_EQ(namesOnly.GetAlarmName("A.10"), "");

    ASSERT_EQ(messages.boxes().size(), 2);
    for (const MessageRecord& box : messages.boxes())
        EXPECT_TRUE(box.text.contains("clsPL2Alarm.ReadFromDB")) << box.text.toStdString();
}

// The absent file makes the read fail after the password is set, which produces the box whose text
// is searched.
TEST(AlarmTableRead, TheConnectTextNeverAppearsInAnError) {
    QTemporaryDir dir;
    ScriptedMessages messages;
    messages.acceptAll();
    clsPL2Alarm alarm;
    alarm.DatabasePath(dir.filePath("absent.mdb"));
    alarm.ConnectPassword("s3cret-word");
    EXPECT_FALSE(alarm.ReadFromDB());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_FALSE(messages.boxes().front().text.contains("s3cret-word"));
}

} // namespace
