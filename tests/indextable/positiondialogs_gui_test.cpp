/*
 * Checks the dialogs that edit a move, an event and an output pattern held as text in an index
 * cell. A test hands the cell text to a dialog, calls Load to turn it into options and boxes,
 * clicks or types, then runs the OK or Cancel handler and reads the outcome back. The text has to
 * be set before Load, and the answer to an expected message has to be queued before the step that
 * raises it. Tables of cases pair the loaded state with the result, so that unknown, short and
 * overlong texts are covered beside regular ones.
 */
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPOut.h"
#include "indextable/frmDialogPosition.h"
#include "mainwindow/MainWindowState.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {
// googletest prints a std::string readably when a comparison fails, which it does not do for a
// QString by itself.
std::string s(const QString& text) {
    return text.toStdString();
}

/// The dialogs as the index window uses them: loaded with a cell text, then OK or Cancel. The
/// project has resolution 3 and a distance factor of 1000; the program is offline.
class CellDialogTest : public UtilityTest {
protected:
    // The base set-up runs first and the finished project is made current last. A failed assertion
    // here keeps googletest from running the test body, so no dialog is built on a missing
    // project.
    void SetUp() override {
        UtilityTest::SetUp();
        auto project =
            std::make_shared<clsPL2Project>(state.session(), ProjectChildFactory{}, QStringLiteral("unused"));
        // Resolution and time unit are in place before the conversion factors are worked out. The
        // resolution of 3 matches the three decimals expected below, where 7.25 comes back as
        // 7.250.
        project->setResolution(3);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->GetConversionFactors();
        ASSERT_TRUE(state.setCurrentProject(project));
    }

    // Declared ahead of state, so it is built before it and destroyed after it.
    ScriptedMessages messages;
    MainWindowState state;
};
} // namespace

TEST_F(CellDialogTest, PositionDialogReadsTheCellAndHandsBackChoiceAndDistance) {
    // The distance is rewritten with three decimals: "A+7.25" opens on Absolute with 7.250 and
    // comes back as position 1 and 7.250. Moves that take no distance disable the box and return
    // 0.000. A minus sign with text after it is read as InfiniteNegative, so "-3" loses its
    // number, while a lone "-" means NoMove, as does unknown text such as "X9".
    struct Case {
        const char* cell;
        int shown; ///< the option chosen at loading
        bool boxEnabled;
        const char* box; ///< the distance box after loading
        int position;    ///< Position() after OK
        const char* distance;
    } const cases[] = {
        {"", frmDialogPosition::NoMove, false, "0.000", 4, "0.000"},
        {"I+12.500", frmDialogPosition::Relative, true, "12.500", 0, "12.500"},
        {"I-3", frmDialogPosition::Relative, true, "-3.000", 0, "-3.000"},
        {"A-3.000", frmDialogPosition::Absolute, true, "-3.000", 1, "-3.000"},
        {"A+7.25", frmDialogPosition::Absolute, true, "7.250", 1, "7.250"},
        {"+INFINITE", frmDialogPosition::InfinitePositive, false, "0.000", 2, "0.000"},
        {"-INFINITE", frmDialogPosition::InfiniteNegative, false, "0.000", 3, "0.000"},
        {"-", frmDialogPosition::NoMove, false, "0.000", 4, "0.000"},
        {"-3", frmDialogPosition::InfiniteNegative, false, "0.000", 3, "0.000"},
        {"STOP", frmDialogPosition::Stop, false, "0.000", 5, "0.000"},
        {"X9", frmDialogPosition::NoMove, false, "0.000", 4, "0.000"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps one case's choice from leaking into the next.
        frmDialogPosition d(state.CurrentProject());
        d.setPositionCell(QLatin1String(c.cell));
        d.Load();
        EXPECT_TRUE(d.optMove(c.shown)->isChecked()) << c.cell;
        EXPECT_EQ(d.txtDistance()->isEnabled(), c.boxEnabled) << c.cell;
        EXPECT_EQ(d.lblDistance()->isEnabled(), c.boxEnabled) << c.cell;
        EXPECT_EQ(s(d.txtDistance()->text()), c.box) << c.cell;
        // The handler is called directly, without exec(), so the outcome is read from result().
        d.cmdOK_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.cell;
        EXPECT_EQ(d.Position(), c.position) << c.cell;
        EXPECT_EQ(s(d.Distance()), c.distance) << c.cell;
    }
    // Counted after the loop: even the unknown texts load and pass OK without a message.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(CellDialogTest, PositionDialogRefusesBadDistancesAndCancelReturnsMinusOne) {
    // The valid distance loaded here is the value that a refusal has to restore.
    frmDialogPosition d(state.CurrentProject());
    d.setPositionCell(QStringLiteral("I+12.500"));
    d.Load();
    struct Case {
        const char* typed;
        const char* message;
    } const refused[] = {
        {"123456", "123456 is out of range!\rValue must be within the range from -99999.999 and 99999.999!\r"
                   "Previous value will be restored!"},
        {"abc", "Entered value is not a float number!\rDistance value must be numeric!\rPrevious value will "
                "be restored!"},
    };
    for (const Case& c : refused) {
        // Cleared per case, so that the count of one box below belongs to this entry alone.
        messages.clear();
        messages.answer(vb::vbOK);
        d.txtDistance()->setText(QLatin1String(c.typed));
        EXPECT_FALSE(d.txtDistance_Validate());
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(s(messages.boxes()[0].text), c.message);
        // The refused text is gone and 12.500 is back, which also gives the next case the same
        // starting point.
        EXPECT_EQ(s(d.txtDistance()->text()), "12.500");
    }
    // A refused box keeps the dialog open when OK is pressed with it.
    messages.clear();
    messages.answer(vb::vbOK);
    // This lies 0.0005 below the lower limit of -99999.999, so a difference in the fourth decimal
    // is enough for a refusal.
    d.txtDistance()->setText(QStringLiteral("-99999.9995"));
    d.cmdOK_Click();
    EXPECT_EQ(messages.boxes().size(), 1);
    // QDialog::Accepted is 1, so 0 shows that OK did not accept the dialog.
    EXPECT_EQ(d.result(), 0);
    // The upper limit itself is still allowed.
    d.txtDistance()->setText(QStringLiteral("99999.999"));
    EXPECT_TRUE(d.txtDistance_Validate());

    // Switching to Stop keeps the text in the disabled box; Cancel hands back -1.
    d.optMove(frmDialogPosition::Stop)->click();
    EXPECT_FALSE(d.txtDistance()->isEnabled());
    EXPECT_EQ(s(d.txtDistance()->text()), "99999.999");
    d.cmdCancel_Click();
    EXPECT_EQ(d.Position(), -1);

    // The close box cancels too.
    frmDialogPosition closed(state.CurrentProject());
    closed.Load();
    // reject() is what QDialog runs for Escape and for its close box, so this covers leaving
    // without the Cancel button.
    closed.reject();
    EXPECT_EQ(closed.Position(), -1);
}

TEST_F(CellDialogTest, PositionDialogWantsADistanceForRelativeAndAbsoluteMoves) {
    // A cell typed as "I" alone opens on Relative with an empty box.
    frmDialogPosition d(state.CurrentProject());
    d.setPositionCell(QStringLiteral("I"));
    d.Load();
    EXPECT_TRUE(d.optMove(frmDialogPosition::Relative)->isChecked());
    // The missing number stays missing here, where the moves without a distance show 0.000.
    EXPECT_EQ(s(d.txtDistance()->text()), "");
    messages.answer(vb::vbOK);
    d.cmdOK_Click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text), "Distance is required for relative or absolute moves!");
    // The refused OK leaves the same -1 that Cancel hands back, so an incomplete move cannot be
    // taken for a choice.
    EXPECT_EQ(d.Position(), -1);
    EXPECT_NE(d.result(), QDialog::Accepted);
}

TEST_F(CellDialogTest, EventDialogReadsTheCellAndWritesTheEventText) {
    // The time is rewritten as a plain number: "007" becomes 7 and an emptied box becomes 0.
    // Previous is written as ":" without a time, so the 500 of "T500" is dropped when it is
    // chosen. SEL9 falls back to SEL0 but keeps its time of 1, and the unknown "Q" opens as
    // InPosition with 0.
    struct Case {
        const char* cell;
        int shown;
        const char* box;
        int choose;        ///< -1 keeps the loaded choice
        const char* timer; ///< typed into the box; nullptr leaves it
        const char* result;
    } const cases[] = {
        {"", frmDialogEvent::InPosition, "0", -1, nullptr, "IT0"},
        {"SEL3T250", frmDialogEvent::Sel0 + 3, "250", -1, nullptr, "SEL3T250"},
        {":", frmDialogEvent::Previous, "0", -1, nullptr, ":"},
        {"T500", frmDialogEvent::TimeOnly, "500", frmDialogEvent::Previous, nullptr, ":"},
        {"NT7", frmDialogEvent::Near, "7", frmDialogEvent::DistributionEnd, "007", "DT7"},
        {"IT100", frmDialogEvent::InPosition, "100", -1, "", "IT0"},
        {"SEL9T1", frmDialogEvent::Sel0, "1", -1, nullptr, "SEL0T1"},
        {"Q", frmDialogEvent::InPosition, "0", frmDialogEvent::TimeOnly, "99999", "T99999"},
    };
    for (const Case& c : cases) {
        frmDialogEvent d(&state.session());
        d.setEventCell(QLatin1String(c.cell));
        d.Load();
        EXPECT_TRUE(d.optEvent(c.shown)->isChecked()) << c.cell;
        EXPECT_EQ(s(d.txtTime()->text()), c.box) << c.cell;
        // Previous is the one choice in the table that takes no time, so it alone disables the
        // box.
        EXPECT_EQ(d.txtTime()->isEnabled(), c.shown != frmDialogEvent::Previous) << c.cell;
        if (c.choose >= 0)
            d.optEvent(c.choose)->click();
        if (c.timer)
            d.txtTime()->setText(QLatin1String(c.timer));
        d.cmdOK_Click();
        EXPECT_EQ(d.result(), QDialog::Accepted) << c.cell;
        EXPECT_EQ(s(d.EventCell()), c.result) << c.cell;
    }
    EXPECT_TRUE(messages.boxes().isEmpty());

    frmDialogEvent cancelled(&state.session());
    cancelled.setEventCell(QStringLiteral("IT5"));
    cancelled.Load();
    cancelled.optEvent(frmDialogEvent::Near)->click();
    cancelled.cmdCancel_Click();
    // Cancel gives back the loaded text although Near was clicked, unlike the position dialog,
    // which signals it with -1.
    EXPECT_EQ(s(cancelled.EventCell()), "IT5");
}

TEST_F(CellDialogTest, EventDialogRefusesBadTimersAndWarnsOfflineOnSel5AndSel6) {
    frmDialogEvent d(&state.session());
    d.setEventCell(QStringLiteral("IT100"));
    d.Load();
    // A number with a fraction and a text that is no number get different messages. The whole
    // numbers are refused by range: 100000 is one above the limit and -1 one below it.
    struct Case {
        const char* typed;
        const char* message;
    } const refused[] = {
        {"1.5",
         "Expecting a number in the range of [-2147483648 To 2147483647].\rPlease enter a non-float value.\r"
         "Previous value has been restored!"},
        {"abc", "Entered value is not a long number!\rPlease enter a non-float value.\rPrevious value has "
                "been restored!"},
        {"100000", "Time value must be in the range from 0 to 99999!\rPrevious value has been restored!"},
        {"-1", "Time value must be in the range from 0 to 99999!\rPrevious value has been restored!"},
    };
    for (const Case& c : refused) {
        messages.clear();
        messages.answer(vb::vbOK);
        d.txtTime()->setText(QLatin1String(c.typed));
        EXPECT_FALSE(d.txtTime_Validate()) << c.typed;
        ASSERT_EQ(messages.boxes().size(), 1) << c.typed;
        EXPECT_EQ(s(messages.boxes()[0].text), c.message);
        // The loaded time returns after each refusal, so the cases do not depend on their order.
        EXPECT_EQ(s(d.txtTime()->text()), "100");
    }

    // Offline the firmware is unknown: SEL5 and SEL6 stay open to choose, after a warning.
    messages.clear();
    messages.answer(vb::vbOK);
    EXPECT_TRUE(d.optEvent(frmDialogEvent::Sel6)->isEnabled());
    // The warning comes with the click and not with OK, so its answer is queued before the click.
    d.optEvent(frmDialogEvent::Sel6)->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Quindalore was unable to retrieve firmware version while offline!\r"
              "Events SEL5 and SEL6 are only functional with firmware version 3 or newer!");
    d.cmdOK_Click();
    // The time of 100 has outlived the refusals and the change of event.
    EXPECT_EQ(s(d.EventCell()), "SEL6T100");
}

TEST_F(CellDialogTest, OutputPatternDialogReadsAndWritesFiveOutputs) {
    // The first character belongs to output 4 and the last to output 0. Short text is filled up
    // with N, so "AN" becomes "ANNNN", and the sixth colon of "::::::" is cut off. Letters are
    // case-sensitive: the small "a" is read as Inactive and written back as N.
    struct Case {
        const char* cell;
        int pout4; ///< the state chosen at loading for POUT4 and POUT0
        int pout0;
        const char* result;
    } const cases[] = {
        {"", frmDialogPOut::Inactive, frmDialogPOut::Inactive, "NNNNN"},
        {"AZ:NN", frmDialogPOut::Active, frmDialogPOut::Inactive, "AZ:NN"},
        {"AN", frmDialogPOut::Active, frmDialogPOut::Inactive, "ANNNN"},
        {"aNNNZ", frmDialogPOut::Inactive, frmDialogPOut::Zone, "NNNNZ"},
        {"::::::", frmDialogPOut::Previous, frmDialogPOut::Previous, ":::::"},
    };
    for (const Case& c : cases) {
        frmDialogPOut d;
        d.setPOutState(QLatin1String(c.cell));
        d.Load();
        EXPECT_TRUE(d.optPOut(4, c.pout4)->isChecked()) << c.cell;
        EXPECT_TRUE(d.optPOut(0, c.pout0)->isChecked()) << c.cell;
        d.cmdOK_Click();
        EXPECT_EQ(s(d.POutState()), c.result) << c.cell;
    }
    frmDialogPOut zoned;
    zoned.setPOutState(QStringLiteral("AZ:NN"));
    zoned.Load();
    // The second character, Z, is output 3 and the third, the colon, is output 2.
    EXPECT_TRUE(zoned.optPOut(3, frmDialogPOut::Zone)->isChecked());
    EXPECT_TRUE(zoned.optPOut(2, frmDialogPOut::Previous)->isChecked());
    // With OK this click would have turned the text into "AZ:AN"; Cancel has to drop it.
    zoned.optPOut(1, frmDialogPOut::Active)->click();
    zoned.cmdCancel_Click();
    EXPECT_EQ(s(zoned.POutState()), "AZ:NN");

    frmDialogPOut empty;
    empty.Load();
    empty.cmdCancel_Click();
    // Cancel keeps an empty cell empty, while OK on the same cell writes "NNNNN".
    EXPECT_EQ(s(empty.POutState()), "");
}
