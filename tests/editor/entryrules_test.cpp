/*
 * Checks the rules that accept or refuse what a user types into an editor cell, and the texts
 * shown on refusal. The fixture fills a small table with limits, adds hex-digit rule sets and two
 * conversion callbacks, and builds one EditorEntryRules over them. Tests then pass a row and an
 * entry and compare the verdict, the message and, for hex entries, the rewritten text. An accepted
 * entry leaves the message empty.
 */
#include "editor/EditorEntryRules.h"
#include "shared/Columns.h"
#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

namespace {

// Row numbers start at 1 to match the block matrix. In the zero-based nibble vectors below, row r
// is therefore entry r - 1.
enum Row {
    Amplifier = 1,
    Hex,
    HexDigit0Fixed,
    HexDigit3Fixed,
    HexUnknownSet,
    Distance,
    Speed,
    EmptyLimits,
    RowCount = EmptyLimits
};

/// A few editor rows in the ParameterColumn layout with two hex-digit rule sets: number 3
/// (no limits) and number 5 (digits 0 to 3 allow 16, 3, 1 and 0 values).
class EntryRules : public UtilityTest {
protected:
    void SetUp() override {
        UtilityTest::SetUp();
        row(Amplifier, "Pn000", "0", "100");
        row(Hex, "Pn10B", "0000", "002F");
        row(HexDigit0Fixed, "Pn10C", "0000", "002F");
        row(HexDigit3Fixed, "Pn10D", "0000", "002F");
        row(HexUnknownSet, "Pn10E", "0000", "FFFF");
        row(Distance, "Pn81B", "-99999999", "99999999");
        row(Speed, "Pn81E", "1", "99999999");
        row(EmptyLimits, "Pn81C", "", "");
        EditorNibbleData nibbles;
        // The three rows with 5 use the limited set, 9 names a set that does not exist, and 0
        // marks rows that are not hex-digit rows.
        nibbles.isNibble = {0, 5, 5, 5, 9, 0, 0, 0};
        nibbles.nibbleId = {3, 5};
        nibbles.nibbleAllowed = {{16, 16, 16, 16}, {16, 3, 1, 0}};
        // A 1 marks a digit that may not be changed, with digit 0 on the right: 0001 locks digit 0
        // and 1000 locks digit 3.
        nibbles.nibbleFixed = {"0000", "0000", "0001", "1000", "0000", "0000", "0000", "0000"};
        // The first callback gives the counts per user unit, the second formats counts with three
        // decimals. With 1000 counts per unit of distance, 99999999 counts are 99999.999.
        rules = EditorEntryRules(
            &table, nibbles, [](UnitKind kind) { return kind == UnitKind::Distance ? 1000.0 : 60.0; },
            [](qint32 counts, UnitKind kind) {
                return QString::number(counts / (kind == UnitKind::Distance ? 1000.0 : 60.0), 'f', 3);
            });
    }
    void row(int r, const char* pn, const char* min, const char* max) {
        table.setCell(ParameterColumn::Pn, r, pn);
        table.setCell(ParameterColumn::Min, r, min);
        table.setCell(ParameterColumn::Max, r, max);
    }

    // The rules keep the address of this table, so it is declared first and thereby outlives them.
    BlockMatrix table{ParameterColumn::Count, RowCount};
    EditorEntryRules rules;
};

const QString restored = "\rPrevious value has been restored!";
// The tests append the row's maximum and a full stop to this text.
const QString outOfRange =
    "Value has digit out of range!\rMinimum allowable value is 0000.\rMaximum allowable value is ";

} // namespace

TEST_F(EntryRules, UnitKindsOfTheTwelveUserUnitParameters) {
    const std::pair<const char*, UnitKind> kinds[] = {
        {"Pn81B", UnitKind::Distance}, {"Pn81C", UnitKind::Distance},     {"Pn81D", UnitKind::Distance},
        {"Pn821", UnitKind::Distance}, {"Pn822", UnitKind::Distance},     {"Pn828", UnitKind::Distance},
        {"Pn81E", UnitKind::Speed},    {"Pn825", UnitKind::Speed},        {"Pn826", UnitKind::Speed},
        {"Pn827", UnitKind::Speed},    {"Pn81F", UnitKind::Acceleration}, {"Pn820", UnitKind::Acceleration},
    };
    for (const auto& [pn, expected] : kinds) {
        // Set again for each parameter, so that a kind found for the previous one cannot carry
        // over.
        UnitKind kind = UnitKind::Acceleration;
        EXPECT_TRUE(EditorEntryRules::unitKindOf(pn, kind)) << pn;
        EXPECT_EQ(kind, expected) << pn;
    }
    UnitKind kind;
    // Pn823 lies between listed numbers, which shows that the parameters are matched one by one
    // and not as a range; pn81b shows that case matters.
    for (const char* other : {"Pn000", "Pn823", "pn81b", ""})
        EXPECT_FALSE(EditorEntryRules::unitKindOf(other, kind)) << other;
}

// Each digit's maximum is its allowed count less one, or 0 when the count is 0. Counts 10, 2, 1, 8
// for digits 0 to 3 give 9, 1, 0, 7, written from the right as 7019. Both callbacks are left
// empty, so this calculation has to do without them.
TEST_F(EntryRules, MaximumHexIsEachDigitsLargestValueDigitZeroLast) {
    const struct {
        std::array<qint32, 4> allowed;
        const char* maximum;
    } cases[] = {
        {{16, 3, 1, 0}, "002F"}, {{0, 0, 0, 0}, "0000"}, {{16, 16, 16, 16}, "FFFF"}, {{10, 2, 1, 8}, "7019"}};
    for (const auto& c : cases) {
        EditorNibbleData nibbles;
        nibbles.nibbleId = {1};
        nibbles.nibbleAllowed = {c.allowed};
        EXPECT_EQ(EditorEntryRules(&table, nibbles, {}, {}).GetMaximumHex(0), c.maximum);
    }
}

// The cases also pin the order of the checks. Length comes first, so 12345 is refused unchanged;
// then the entry is padded, so " 1A" is reported as "0 1A", its blank not trimmed. Locked digits
// come before the range: 1012 breaks both rules for digit 3, but the message names the locked
// digit.
TEST_F(EntryRules, HexEntriesArePaddedCheckedDigitByDigitAgainstMaskAndRuleSet) {
    const struct {
        int row;
        const char* entry;
        const char* old;
        bool valid;
        const char* rewritten; // the entry as the grid would store it
        QString message;
    } cases[] = {
        {Hex, "1a", "0000", true, "001A", ""},
        {Hex, "002f", "0000", true, "002F", ""},
        {Hex, "12345", "0000", false, "12345",
         "The value 12345 is greater than 4 hexadecimals!  Please modify!"},
        {Hex, "12G4", "0000", false, "12G4",
         "The value 12G4 contains non-hexadecimal characters!  Please modify!"},
        {Hex, " 1A", "0000", false, "0 1A",
         "The value 0 1A contains non-hexadecimal characters!  Please modify!"},
        // Digit 1 allows 3 values: 2 is the largest, 3 is refused.
        {Hex, "0020", "0000", true, "0020", ""},
        {Hex, "0030", "0000", false, "0030", outOfRange + "002F."},
        // Digit 2 allows one value (0); digit 3 allows none, so it must be 0.
        {Hex, "0100", "0000", false, "0100", outOfRange + "002F."},
        {Hex, "1000", "0000", false, "1000", outOfRange + "002F."},
        // Fixed digits may keep their value but not change it; digit 0 is the rightmost.
        {HexDigit0Fixed, "0013", "0012", false, "0013",
         "Value has uneditable digits!\rHexadecimal digit 0 is not modifiable!\r(Digit 0 is right most "
         "digit.)"},
        {HexDigit0Fixed, "0022", "0012", true, "0022", ""},
        {HexDigit3Fixed, "1012", "0012", false, "1012",
         "Value has uneditable digits!\rHexadecimal digit 3 is not modifiable!\r(Digit 0 is right most "
         "digit.)"},
        // A rule-set number without a rule set is checked against the first one.
        {HexUnknownSet, "FFFF", "0000", true, "FFFF", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The check rewrites its argument in place, padding it and raising its letters to upper
        // case, so it needs a string of its own.
        QString entry = c.entry;
        QString message;
        EXPECT_EQ(rules.IsHexDataValid(c.row, entry, c.old, message), c.valid);
        EXPECT_EQ(entry, c.rewritten);
        EXPECT_EQ(message, c.message);
    }
}

// The limits 0 and 100 are themselves allowed, and a sign or leading zeros do no harm. 3000000000
// does not fit a signed 32-bit number, so it gets the message for entries that are not integers
// and not the one for values out of range.
TEST_F(EntryRules, WholeNumbersWithinTheRowsLimits) {
    const struct {
        const char* entry;
        bool valid;
        QString message;
    } cases[] = {
        {"100", true, ""},
        {"+007", true, ""},
        {"0", true, ""},
        {"12.5", false, "Value must be an integer in the range from 0 and 100." + restored},
        {"abc", false, "Value must be an integer in the range from 0 and 100." + restored},
        {"101", false, "The value 101 is out of the allowable range!\rValue must range from 0 to 100."},
        {"-1", false, "The value -1 is out of the allowable range!\rValue must range from 0 to 100."},
        {"3000000000", false, "Value must be an integer in the range from 0 and 100." + restored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QString message;
        EXPECT_EQ(rules.IsLongDataValid(Amplifier, c.entry, message), c.valid);
        EXPECT_EQ(message, c.message);
    }
}

// Limits are stored in counts and divided by the unit's factor before the comparison: for speed, 1
// / 60 is 0.0166666666666667, so 0.01 is too small, and 99999999 / 60 is 1666666.65, which is
// still allowed. More decimals than the display shows are accepted, as in 1.23456. Empty limits
// count as 0, leaving 0 as the one valid entry.
TEST_F(EntryRules, UserUnitNumbersWithinTheLimitsInUserUnits) {
    const struct {
        int row;
        const char* entry;
        bool valid;
        QString message;
    } cases[] = {
        {Distance, "1.23456", true, ""},
        {Distance, "99999.999", true, ""},
        {Distance, "-99999.999", true, ""},
        // Not a number: the limits in user units at the project's decimals.
        {Distance, "abc", false,
         "Value must be a float number in the range from -99999.999 and 99999.999." + restored},
        // Out of range: the limits as plain decimals.
        {Distance, "100000", false,
         "The value 100000 is out of the allowable range!\rValue must range from -99999.999 to 99999.999."},
        {Speed, "0.01", false,
         "The value 0.01 is out of the allowable range!\rValue must range from 0.0166666666666667 to "
         "1666666.65."},
        {Speed, "1666666.65", true, ""},
        {EmptyLimits, "0", true, ""},
        {EmptyLimits, "0.001", false,
         "The value 0.001 is out of the allowable range!\rValue must range from 0 to 0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QString message;
        EXPECT_EQ(rules.IsFloatDataValid(c.row, c.entry, message), c.valid);
        EXPECT_EQ(message, c.message);
    }
}

// Rows without a unit kind return the cell's text unchanged, so the amplifier row gives 100 and
// not 100.000. An empty limit of a unit row is formatted as zero.
TEST_F(EntryRules, LimitsShownInUserUnitsOnlyForUserUnitParameters) {
    EXPECT_EQ(rules.GetUserUnitValue(Distance, ParameterColumn::Min), "-99999.999");
    EXPECT_EQ(rules.GetUserUnitValue(Speed, ParameterColumn::Max), "1666666.650");
    EXPECT_EQ(rules.GetUserUnitValue(Amplifier, ParameterColumn::Max), "100");
    EXPECT_EQ(rules.GetUserUnitValue(EmptyLimits, ParameterColumn::Min), "0.000");
    EXPECT_TRUE(rules.isHexRow(Hex));
    EXPECT_FALSE(rules.isHexRow(Distance));
    // The result is the position of the set, not its number: set 5 is second in the list and gives
    // 1, while the unknown 9 falls back to 0.
    EXPECT_EQ(rules.ruleSetOf(Hex), 1);
    EXPECT_EQ(rules.ruleSetOf(HexUnknownSet), 0);
}
