/*
 * Checks the conversion between the text a user types, in distance, speed or acceleration units,
 * and the whole counts kept for it. Text is multiplied by the factor of its kind, limited and
 * rounded; counts are divided by the same factor and written with the scale's decimals. Tables
 * cover each direction, a round trip joins them, and recount is checked for stored values whose
 * scale has changed. Reading and writing follow the default QLocale, which is shared by the whole
 * process, so a test that changes it sets it back to C.
 */
#include "platform/ErrorReporter.h"
#include "shared/UnitConversion.h"
#include "support/UtilityFixture.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace UnitConversion;

namespace {

// Three decimals and seconds: 1000 counts per distance unit, 60 per speed unit, 0.06 per
// acceleration unit, as the project computes them.
const UnitScale threeDecimals{1000, 60, 0.06, 3};
// Each factor is a hundredth of the one above. Ten counts per distance unit let short texts land
// exactly on a half: 0.25 gives 2.5 counts.
const UnitScale oneDecimal{10, 0.6, 0.0006, 1};

// One text to convert, with the counts and the text expected back.
struct ToCountsCase {
    const char* text;
    UnitKind kind;
    UnitScale scale;
    CountsResult::Outcome outcome;
    // For a text that is no number this is 0 and is not meant as a result.
    qint32 counts;
    // A converted text comes back as typed, blanks included. A clamped one is replaced by the
    // limit in its own unit: 99999999 counts at 60 per speed unit are written as 1666666.650.
    const char* textAfter;
};

// The limit is tested before rounding: 99999.9994 gives 99999999.4 counts, which would round to
// the limit but is reported as Clamped. Among the large texts, 3E38 still reads as a number and is
// clamped, while 4E38, above the single-precision maximum of about 3.4E38, does not.
const ToCountsCase toCounts[] = {
    {"12.345", UnitKind::Distance, threeDecimals, CountsResult::Converted, 12345, "12.345"},
    {" 1.5 ", UnitKind::Distance, threeDecimals, CountsResult::Converted, 1500, " 1.5 "},
    {"-0.001", UnitKind::Distance, threeDecimals, CountsResult::Converted, -1, "-0.001"},
    {"1E3", UnitKind::Distance, threeDecimals, CountsResult::Converted, 1000000, "1E3"},
    // halves go to the even neighbour
    {"0.25", UnitKind::Distance, oneDecimal, CountsResult::Converted, 2, "0.25"},
    {"0.75", UnitKind::Distance, oneDecimal, CountsResult::Converted, 8, "0.75"},
    {"-0.25", UnitKind::Distance, oneDecimal, CountsResult::Converted, -2, "-0.25"},
    {"-1.25", UnitKind::Distance, oneDecimal, CountsResult::Converted, -12, "-1.25"},
    // the limit itself is an ordinary value; beyond it the limit is stored and reported
    {"99999.999", UnitKind::Distance, threeDecimals, CountsResult::Converted, 99999999, "99999.999"},
    {"100000", UnitKind::Distance, threeDecimals, CountsResult::Clamped, 99999999, "99999.999"},
    {"-100000", UnitKind::Distance, threeDecimals, CountsResult::Clamped, -99999999, "-99999.999"},
    {"99999.9994", UnitKind::Distance, threeDecimals, CountsResult::Clamped, 99999999, "99999.999"},
    {"3E38", UnitKind::Distance, threeDecimals, CountsResult::Clamped, 99999999, "99999.999"},
    {"1000", UnitKind::Speed, threeDecimals, CountsResult::Converted, 60000, "1000"},
    {"0.5", UnitKind::Speed, threeDecimals, CountsResult::Converted, 30, "0.5"},
    {"1666666.67", UnitKind::Speed, threeDecimals, CountsResult::Clamped, 99999999, "1666666.650"},
    {"10000", UnitKind::Acceleration, threeDecimals, CountsResult::Converted, 600, "10000"},
    {"0.01", UnitKind::Acceleration, threeDecimals, CountsResult::Converted, 0, "0.01"},
    {"-2000000000", UnitKind::Acceleration, threeDecimals, CountsResult::Clamped, -99999999,
     "-1666666650.000"},
    // texts that are no number never become counts
    {"", UnitKind::Distance, threeDecimals, CountsResult::NotANumber, 0, ""},
    {"  ", UnitKind::Speed, threeDecimals, CountsResult::NotANumber, 0, "  "},
    {"abc", UnitKind::Distance, threeDecimals, CountsResult::NotANumber, 0, "abc"},
    {"12.3.4", UnitKind::Acceleration, threeDecimals, CountsResult::NotANumber, 0, "12.3.4"},
    {"1,000", UnitKind::Distance, threeDecimals, CountsResult::NotANumber, 0, "1,000"},
    {"4E38", UnitKind::Distance, threeDecimals, CountsResult::NotANumber, 0, "4E38"},
};

struct ToUnitsCase {
    qint32 counts;
    UnitKind kind;
    UnitScale scale;
    const char* text;
};

// The decimals are written in full, so 0 counts show as 0.000, and the last one is rounded: 1
// count at 60 per unit is 0.01667 and shows as 0.017. With no decimals there is no point either.
const ToUnitsCase toUnits[] = {
    {12345, UnitKind::Distance, threeDecimals, "12.345"},
    {-99999999, UnitKind::Distance, threeDecimals, "-99999.999"},
    {0, UnitKind::Distance, threeDecimals, "0.000"},
    {-1, UnitKind::Distance, threeDecimals, "-0.001"},
    {25, UnitKind::Distance, oneDecimal, "2.5"},
    {60000, UnitKind::Speed, threeDecimals, "1000.000"},
    {1, UnitKind::Speed, threeDecimals, "0.017"},
    {600, UnitKind::Acceleration, threeDecimals, "10000.000"},
    {1, UnitKind::Acceleration, oneDecimal, "1666.7"},
    {99999999, UnitKind::Distance, UnitScale{1, 1, 1, 0}, "99999999"},
};

// Adds nothing to the base fixture but gives these tests a suite name of their own.
class UnitConversionTest : public UtilityTest {};

} // namespace

TEST_F(UnitConversionTest, UserTextToCounts) {
    for (const ToCountsCase& c : toCounts) {
        SCOPED_TRACE(std::string(c.text) + " kind " + std::to_string(int(c.kind)));
        const CountsResult r = unitsToCounts(QString::fromUtf8(c.text), c.kind, c.scale);
        EXPECT_EQ(r.outcome, c.outcome);
        // Counts are compared just for a usable result, whereas the outcome and the text are
        // checked in each case.
        if (r.ok()) {
            EXPECT_EQ(r.counts, c.counts);
        }
        EXPECT_EQ(r.text, QString::fromUtf8(c.textAfter));
    }
}

TEST_F(UnitConversionTest, CountsToUserText) {
    for (const ToUnitsCase& c : toUnits) {
        SCOPED_TRACE(std::to_string(c.counts) + " kind " + std::to_string(int(c.kind)));
        EXPECT_EQ(countsToUnits(c.counts, c.kind, c.scale), QString::fromUtf8(c.text));
    }
}

TEST_F(UnitConversionTest, EveryShownValueReadsBackToItsCounts) {
    for (UnitKind kind : {UnitKind::Distance, UnitKind::Speed, UnitKind::Acceleration})
        for (qint32 counts : {0, 1, -1, 7, 600, 60000, 123456, -99999999, 99999999}) {
            // Acceleration at three decimals cannot show single counts (one unit is 0.06 counts),
            // distance and speed can.
            if (kind == UnitKind::Acceleration && counts % 6 != 0)
                continue;
            // Rounding the text to three decimals moves a speed by at most 0.0005 units, or 0.03
            // counts, too little to reach another whole count. For example 7 counts show as 0.117,
            // which gives 7.02 and rounds back to 7.
            const QString shown = countsToUnits(counts, kind, threeDecimals);
            const CountsResult back = unitsToCounts(shown, kind, threeDecimals);
            // The limits themselves must read back as Converted: showing a value at the limit and
            // reading it again is not a clamp.
            EXPECT_EQ(back.outcome, CountsResult::Converted) << shown.toStdString();
            EXPECT_EQ(back.counts, counts) << shown.toStdString();
        }
}

TEST_F(UnitConversionTest, CommaLocaleReadsAndWritesItsOwnSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const CountsResult r = unitsToCounts(QStringLiteral("12,345"), UnitKind::Distance, threeDecimals);
    // In German the point separates groups, and group separators are refused, so this text becomes
    // neither 1 nor 1000.
    const CountsResult grouped = unitsToCounts(QStringLiteral("1.000"), UnitKind::Distance, threeDecimals);
    const QString shown = countsToUnits(12345, UnitKind::Distance, threeDecimals);
    // The results are collected first and checked after the locale is back at C, so no later test
    // starts with German separators.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(r.counts, 12345);
    EXPECT_EQ(grouped.outcome, CountsResult::NotANumber);
    EXPECT_EQ(shown, QStringLiteral("12,345"));
}

// The two directions differ at a factor of 0. Counts to units divides and raises error 11, while
// units to counts multiplies, so 5 units quietly become 0 counts.
TEST_F(UnitConversionTest, ZeroFactorIsDivisionByZeroNotAWrongNumber) {
    const UnitScale noTimeBase{1000, 0, 0, 3};
    try {
        countsToUnits(60000, UnitKind::Speed, noTimeBase);
        // Reached if nothing was thrown; FAIL also leaves the test, so the check after the catch
        // block is then skipped.
        FAIL() << "no error";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 11);
        EXPECT_EQ(e.description(), QStringLiteral("Division by zero"));
    }
    EXPECT_EQ(unitsToCounts(QStringLiteral("5"), UnitKind::Speed, noTimeBase).counts, 0);
}

TEST_F(UnitConversionTest, AStoredValueWorkedOutAgainKeepsItsTextUnlessItsCountsAreLimited) {
    // The same project in minutes: one count a speed unit instead of 60.
    const UnitScale minutes{1000, 1, 0.001, 3};
    struct Case {
        const char* stored;
        UnitKind kind;
        // The lower limit can be above zero. With 1 here, 0.001 units give 0.001 counts, and both
        // the counts and the text are raised to 1.
        qint32 lowest;
        const char* storedCounts;
        CountsResult::Outcome outcome;
        const char* value;
        const char* counts;
        // True when the counts differ from the stored ones, as with 60000 becoming 1000, or when
        // the text was replaced by a limit. A text that is no number gives false, with empty
        // counts.
        bool changes;
    };
    const Case cases[] = {
        {"1000.000", UnitKind::Speed, -CountLimit, "60000", CountsResult::Converted, "1000.000", "1000",
         true},
        {"1000.000", UnitKind::Speed, -CountLimit, "1000", CountsResult::Converted, "1000.000", "1000",
         false},
        {"12.345", UnitKind::Distance, -CountLimit, "12345", CountsResult::Converted, "12.345", "12345",
         false},
        // the limit is kept in place of the stored text, even where the counts were already the limit
        {"200000000", UnitKind::Speed, -CountLimit, "99999999", CountsResult::Clamped, "99999999.000",
         "99999999", true},
        {"0.001", UnitKind::Speed, 1, "0", CountsResult::Clamped, "1.000", "1", true},
        // a damaged value stays as it is and is never written
        {"abc", UnitKind::Distance, -CountLimit, "5", CountsResult::NotANumber, "abc", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Recount r = recount(QString::fromUtf8(c.stored), c.kind, minutes, c.lowest);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.value, QString::fromUtf8(c.value));
        EXPECT_EQ(r.counts, QString::fromUtf8(c.counts));
        EXPECT_EQ(r.changes(QString::fromUtf8(c.storedCounts)), c.changes);
    }

    // The project file writes "." whatever the locale; the value is shown in the user's.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Here 1.500 reads as one and a half and gives 1500 counts, although unitsToCounts refuses a
    // point under the same locale. Text from the file and text typed by the user must therefore go
    // through their own functions.
    const Recount comma = recount(QStringLiteral("1.500"), UnitKind::Distance, threeDecimals);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(comma.shown, QStringLiteral("1,500"));
    EXPECT_EQ(comma.counts, QStringLiteral("1500"));
    EXPECT_FALSE(comma.changes(QStringLiteral("1500")));
}
