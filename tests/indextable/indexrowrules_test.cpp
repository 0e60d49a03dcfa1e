#include "indextable/IndexRowRules.h"
#include "shared/Columns.h"
#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

namespace {
using Col = IndexRowRules::GridColumn;

std::string s(const QString& text) {
    return text.toStdString();
}

/// An index table of 128 steps with resolution 3, times in seconds (distance factor 1000, speed
/// factor 60), and the rules over it.
class IndexRowRulesTest : public UtilityTest {
protected:
    void SetUp() override {
        UtilityTest::SetUp();
        IndexRowRules::Units units;
        units.distanceFactor = 1000;
        units.speedFactor = 60;
        units.resolution = 3;
        rules.setUnits(units);
    }

    QString cell(int col, int row) const { return table.value(col + 1, row); }
    void setCell(int col, int row, const char* text) { table.setCell(col + 1, row, QLatin1String(text)); }
    /// Label, Position, Speed, RDST, RSPD, POut, Event, Loop, Next of `row`.
    void setStep(int row, std::initializer_list<const char*> cells) {
        int col = Col::Label;
        for (const char* c : cells)
            setCell(col++, row, c);
    }

    BlockMatrix table{IndexColumn::Count, IndexColumn::Rows};
    IndexRowRules rules{&table};
};
} // namespace

TEST_F(IndexRowRulesTest, TypedCellsAreCheckedAndBroughtToTheirStoredForm) {
    setStep(3, {"Feed", "", "", "", "", "", "", "", ""});
    setStep(5, {"Self", "", "", "", "", "", "", "", ""});
    struct Case {
        int row;
        int col;
        const char* typed;
        bool accepted;
        const char* stored;  ///< the text taken (accepted entries)
        const char* message; ///< the whole message (refused entries)
    };
    const Case cases[] = {
        // Blanks are trimmed; a blank-only entry clears the cell without a check.
        {1, Col::Speed, "   ", true, "", ""},
        {1, Col::Loop, "  7 ", true, "7", ""},
        // Labels: 16 characters at most, unique with letter case counting.
        {1, Col::Label, "SixteenCharsLong", true, "SixteenCharsLong", ""},
        {1, Col::Label, "SeventeenCharsLng", false, "", "Label cannot exceed 16 characters in length!"},
        {1, Col::Label, "Feed", false, "",
         "Label is already defined!  Please change label to an unique name!"},
        {1, Col::Label, "feed", true, "feed", ""},
        {3, Col::Label, "Feed", true, "Feed", ""},
        // Speed and RSPD from one device unit to the largest; RDST also "-".
        {1, Col::Speed, "12.5", true, "12.500", ""},
        {1, Col::Speed, "1666666.65", true, "1666666.650", ""},
        {1, Col::Speed, "abc", false, "",
         "Entered value is not a float number!\rSpeed value must be numeric!"},
        {1, Col::Speed, "0", false, "",
         "0 is out of range!\rValue must be within the range from 0.017 and 1666666.650!\r"
         "Previous value has been restored!"},
        {1, Col::RDST, "-", true, "-", ""},
        {1, Col::RDST, "-99999.999", true, "-99999.999", ""},
        {1, Col::RDST, "100000", false, "",
         "100000 is out of range!\rValue must be within the range from -99999.999 and 99999.999!\r"
         "Previous value has been restored!"},
        {1, Col::RDST, "x", false, "",
         "Entered value is not a float number!\rRegistration Distance value must be numeric!"},
        {1, Col::RSPD, "-", false, "",
         "Entered value is not a float number!\rRegistration Speed value must be numeric!"},
        // Loop: a whole number 1..99999 without leading zeros.
        {1, Col::Loop, "007", true, "7", ""},
        {1, Col::Loop, "99999", true, "99999", ""},
        {1, Col::Loop, "0", false, "",
         "Expecting a postion long in the range of [1 To 2147483647].\rLoop value must be a positive "
         "integer!"},
        {1, Col::Loop, "1.5", false, "",
         "Expecting a postion long in the range of [1 To 2147483647].\rLoop value must be a positive "
         "integer!"},
        {1, Col::Loop, "100000", false, "",
         "100000 exceeds maximum allowable value!\rMaximum loop count is 99999!"},
        // Next: any text but the row's own label (references are checked at Apply).
        {1, Col::Next, "Nowhere", true, "Nowhere", ""},
        {5, Col::Next, "Self", false, "", "Next position definition cannot be self!\rChoose different step."},
        // Position, POut and Event must fit the step grammar; distances and timers are normalised.
        {1, Col::Position, "I+12.5", true, "I+12.500", ""},
        {1, Col::Position, "A-3", true, "A-3.000", ""},
        {1, Col::Position, "STOP", true, "STOP", ""},
        {1, Col::Position, "-", true, "-", ""},
        {1, Col::Position, "+INFINITE", true, "+INFINITE", ""},
        {1, Col::Position, "I+", false, "", "Invalid position entry!"},
        {1, Col::Position, "I+-3", false, "", "Invalid position entry!"},
        {1, Col::Position, "12.5", false, "", "Invalid position entry!"},
        {1, Col::Position, "stop", false, "", "Invalid position entry!"},
        {1, Col::Position, "A+100000", false, "",
         "100000 is out of range!\rValue must be within the range from -99999.999 and 99999.999!"},
        {1, Col::POut, "AZ:NN", true, "AZ:NN", ""},
        {1, Col::POut, "AZ:N", false, "", "Invalid output pattern entry!"},
        {1, Col::POut, "aNNNN", false, "", "Invalid output pattern entry!"},
        {1, Col::Event, "IT100", true, "IT100", ""},
        {1, Col::Event, "SEL6T99999", true, "SEL6T99999", ""},
        {1, Col::Event, "T007", true, "T7", ""},
        {1, Col::Event, ":", true, ":", ""},
        {1, Col::Event, "SEL7T0", false, "", "Invalid event entry!"},
        {1, Col::Event, "IT100000", false, "", "Invalid event entry!"},
        {1, Col::Event, "IT", false, "", "Invalid event entry!"},
        {1, Col::Event, "I100", false, "", "Invalid event entry!"},
    };
    for (const Case& c : cases) {
        QString text = QLatin1String(c.typed);
        QString message;
        const bool accepted = rules.ValidateEdit(c.row, c.col, text, message);
        EXPECT_EQ(accepted, c.accepted) << c.typed << " in column " << c.col << ": " << s(message);
        if (c.accepted) {
            EXPECT_EQ(s(text), c.stored) << c.typed;
        } else if (QLatin1String(c.message).startsWith(QLatin1String("Invalid"))) {
            // The grammar messages go on with the expected form on their second line.
            EXPECT_TRUE(message.startsWith(QLatin1String(c.message) + QLatin1Char('\r'))) << s(message);
        } else {
            EXPECT_EQ(s(message), c.message) << c.typed;
        }
    }
}

TEST_F(IndexRowRulesTest, ApplyCompletesMovelessStepsAndStopsAtTheFirstLabelledIncompleteOne) {
    setStep(1, {"Dwell", "", "", "", "", "NNNNN", "T500", "1", "END"});
    setStep(2, {"", "I+1.000", "", "", "", "", "", "", ""}); // unlabelled, incomplete: skipped
    setStep(3, {"Go", "A+1.000", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "Dwell"});
    setStep(5, {"Half", "I+2.000", "", "", "", "", "", "", ""});
    setStep(7, {"Later", "", "", "", "", "NNNNN", "IT0", "1", "END"});
    QString message;
    EXPECT_FALSE(rules.AreRowsComplete(message, 3));
    EXPECT_EQ(s(message), "Definition in step 4 is incomplete!\rPlease edit definition.");
    // The step before the failure was completed and registered; the one after it was not reached.
    EXPECT_EQ(s(cell(Col::Position, 1)), "-");
    EXPECT_EQ(s(cell(Col::Speed, 1)), "1.000");
    EXPECT_EQ(s(cell(Col::RDST, 1)), "-");
    EXPECT_EQ(s(cell(Col::RSPD, 1)), "1.000");
    EXPECT_EQ(s(cell(Col::Dirty, 1)), "");
    EXPECT_EQ(s(cell(Col::Speed, 2)), "");
    EXPECT_EQ(rules.labels(), (QStringList{"END", "Dwell", "Go"}));
    EXPECT_EQ(s(cell(Col::Position, 7)), "");

    setStep(5, {"", "", "", "", "", "", "", "", ""});
    EXPECT_TRUE(rules.AreRowsComplete(message, 2));
    EXPECT_EQ(s(cell(Col::Speed, 7)), "1.00");
    EXPECT_TRUE(rules.AreNextsValid(message));
}

TEST_F(IndexRowRulesTest, NextMustNameEndOrALabelThatAStepStillCarries) {
    setStep(1, {"Feed", "I+1.000", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "Return"});
    setStep(2, {"Return", "A+0.000", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "END"});
    QString message;
    // A label typed in a Next is refused until its step is complete and has been registered.
    EXPECT_FALSE(rules.AreNextsValid(message));
    EXPECT_EQ(s(message),
              "Next block 'Return' for definition 'Step 0' is undefined!\rPlease edit definition.");
    ASSERT_TRUE(rules.AreRowsComplete(message, 3));
    EXPECT_TRUE(rules.AreNextsValid(message));
    // A step cut away leaves its label known but carried by no step.
    for (int col = Col::Label; col <= Col::Next; ++col)
        setCell(col, 2, "");
    EXPECT_FALSE(rules.AreNextsValid(message));
    EXPECT_EQ(s(message),
              "Next block 'Return' for definition 'Step 0' is undefined!\rPlease edit definition.");
    // Letter case counts.
    setCell(Col::Next, 1, "feed");
    EXPECT_FALSE(rules.AreNextsValid(message));
    setCell(Col::Next, 1, "END");
    EXPECT_TRUE(rules.AreNextsValid(message));
}

TEST_F(IndexRowRulesTest, NextListAndLabelRenaming) {
    setStep(1, {"Feed", "I+1.000", "1.000", "-", "1.000", "NNNNN", "IT0", "1", "END"});
    setStep(2, {"Back", "", "", "", "", "", "", "", "Feed"});
    setStep(4, {"", "", "", "", "", "", "", "", "Feed"});
    EXPECT_EQ(rules.GetNewNextComboList(2), (QStringList{"END", "Feed", "Back"}));
    EXPECT_FALSE(rules.InLabelCollection("Back")); // row 2 is incomplete
    EXPECT_EQ(rules.GetNewNextComboList(1), (QStringList{"END", "Feed", "Back"}));
    EXPECT_TRUE(rules.InLabelCollection("Feed"));

    setCell(Col::Label, 1, "Return");
    EXPECT_EQ(rules.ChangeExistingLabelReferences(1, "Feed"), (QList<int>{2, 4}));
    EXPECT_EQ(s(cell(Col::Next, 2)), "Return");
    EXPECT_EQ(s(cell(Col::Next, 4)), "Return");
    // A cleared label empties the Next cells that named it; a label typed into an empty cell
    // renames nothing.
    setCell(Col::Label, 1, "");
    EXPECT_EQ(rules.ChangeExistingLabelReferences(1, "Return"), (QList<int>{2, 4}));
    EXPECT_EQ(s(cell(Col::Next, 2)), "");
    setCell(Col::Next, 3, "");
    EXPECT_TRUE(rules.ChangeExistingLabelReferences(3, "").isEmpty());
}

TEST(IndexRowRulesPosition, DialogResultMakesThePositionCell) {
    struct Case {
        int choice;
        const char* distance;
        const char* cell;
    } const cases[] = {
        {0, "12.500", "I+12.500"},
        {0, "-3.000", "I-3.000"},
        {0, "0.000", "I+0.000"},
        {1, "7.250", "A+7.250"},
        {1, "-3.000", "A-3.000"},
        {2, "5.000", "+INFINITE"},
        {3, "", "-INFINITE"},
        {4, "1.000", "-"},
        {5, "", "STOP"},
        {-1, "9.000", "A+1.000"},
        {0, "", "I"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s(IndexRowRules::UpdateCellPosition(c.choice, QLatin1String(c.distance),
                                                      QStringLiteral("A+1.000"))),
                  c.cell)
            << c.choice << " " << c.distance;
}
