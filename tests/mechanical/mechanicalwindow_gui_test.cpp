/*
 * Runs the real mechanical system window through its model and checks what a user's actions do to
 * the cells, message boxes, stored record and project factors. SetUp builds a project with the
 * window and attaches signal spies; show() then queues the test's steps and blocks in the model's
 * modal call while they run. Answers to message boxes must be in the script before the action that
 * raises the box, because the action does not return until the box is answered. Edits go into a
 * working table first, and the tests compare that table with the stored parameters to tell a
 * pending change from a committed one. Signal counts and stored values are mostly read after
 * show() has returned.
 */
#include "mechanical/TemplateProject.h"
#include "mechanical/frmMechanicalSystem.h"

#include "platform/Twips.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"
#include "support/ApplicationFont.h"
#include "support/WindowTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace MechanicalFixture;
namespace Col = ParameterColumn;

namespace {

/// A project from the shipped template (leadscrew, lead 10 mm, seconds, encoder 2048, N1 = N2 = 1,
/// resolution 3) whose mechanical system has the real window. show() runs the window modally as
/// the model does, with the test's steps inside.
class MechanicalWindow : public ::testing::Test {
protected:
    // Some tests call this themselves, after TearDown, to get a new project for each round of a
    // loop. Called that way, a failed ASSERT below ends only this method and not the test.
    void SetUp() override {
        WindowList::clear();
        fx = std::make_unique<TemplateProject>(true, nullptr, nullptr, &frmMechanicalSystem::make);
        // The model hands out its window through a base type. The cast gives null if the window is
        // of another class, and the check stops here before the spies dereference it.
        frm = dynamic_cast<frmMechanicalSystem*>(fx->mech->Window());
        ASSERT_NE(frm, nullptr);
        accepted = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeAccepted);
        canceled = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeCanceled);
        closed = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::WindowClosed);
    }
    // The spies go before the project whose window they watch. frm is borrowed from the project,
    // so it must not be used again until the next SetUp has assigned it.
    void TearDown() override {
        accepted.reset();
        canceled.reset();
        closed.reset();
        fx.reset();
    }

    /// Shows the window through its model and runs `steps` inside; a window the steps left open
    /// is unloaded afterwards.
    bool show(const std::function<void()>& steps) {
        // The zero timer fires only once an event loop runs, which is the modal loop inside
        // Show_() below. Capturing by reference works because that call blocks, so steps is still
        // alive when the timer fires.
        QTimer::singleShot(0, [&] {
            steps();
            // Without this the modal loop would not end and the test would hang. It also runs
            // after a failed ASSERT in the steps, since that returns from the steps alone. Steps
            // that closed the window themselves skip it, so WindowClosed is not sent twice.
            if (frm->isVisible())
                frm->Unload();
        });
        return fx->mech->Show_();
    }

    int row(const QString& pn) const { return frm->rowOf(pn); }
    QString value(const QString& pn) const { return valueOf(fx->table(), pn); }
    QString dirty(const QString& pn) const { return fx->table().cell(Col::Dirty, row(pn)); }
    // Column 3 is the Value column. The result tells whether the window accepted the entry, and
    // any message box it raises is answered before this returns.
    bool enter(const QString& pn, const QString& text) { return frm->vsFG()->enterText(row(pn), 3, text); }
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
    // signal is sent by hand to make the window react as it does to a real selection.
    void chooseSystem(int index) {
        frm->cmbSystem()->setCurrentIndex(index);
        emit frm->cmbSystem()->activated(index);
    }
    /// The record rows of the working copy carry a checksum that matches them.
    void expectStoredRecordVerifies() const {
        // The measure is kept as sixteen digits split over two parameters, so the halves are
        // joined, Pn82F first, before they are decoded.
        const float measure =
            qx410_utils::Dec_To_Float(fx->stored("Pn82F").value + fx->stored("Pn830").value);
        const QString sum = qx410_utils::Mech_System_Checksum(
            fx->stored("Pn82B").value.toShort(), fx->stored("Pn82C").value.toShort(),
            fx->stored("Pn82D").value.toShort(), measure, fx->stored("Pn82E").value);
        // The checksum is split the same way: the first eight digits are in Pn829 and the last
        // eight in Pn82A.
        EXPECT_EQ(fx->stored("Pn829").value + fx->stored("Pn82A").value, sum);
    }

    // A member of the test, not of the project, so its texts and unused answers survive a TearDown
    // and SetUp inside a loop. Such loops have to clear it themselves.
    ScriptedMessages script;
    std::unique_ptr<TemplateProject> fx;
    frmMechanicalSystem* frm = nullptr;
    std::unique_ptr<QSignalSpy> accepted, canceled, closed;
};

// Ends the messages that only report a refusal: they take OK and the old value comes back. The
// next text ends real questions, where Yes brings the old value back and No keeps the entry
// although it is out of range.
const QString kRestored = "\rPrevious value will be restored!";
const QString kRestore = "\rRestore previous value?";
const QString kCancelQuestion =
    "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?";

} // namespace

TEST_F(MechanicalWindow, LoadsTheTemplateSystemWithItsGearRatioAndRanges) {
    // Shows that the steps ran at all. If the timer never fired, every check inside them would be
    // skipped and the test would pass without testing anything.
    bool seen = false;
    EXPECT_TRUE(show([&] {
        seen = true;
        EXPECT_TRUE(frm->isModal());
        EXPECT_EQ(frm->windowTitle(), "Mechanical System");
        EXPECT_TRUE(MainModule::IsToolWindowOpened("frmMechanicalSystem"));
        BlockMatrixGrid* grid = frm->vsFG();
        // Expects all columns hidden except 2, 3 and 7, the ones a user sees.
        for (int col = 0; col < Col::Count; ++col)
            EXPECT_EQ(grid->isColumnHidden(col), col != 2 && col != 3 && col != 7) << col;
        // Grid rows count from 1. Rows such as Pn82E, Pn829 and Pn830 exist in the table but stay
        // hidden; the dotted rows are the parts of them that a user edits.
        QStringList visible;
        for (int r = 1; r <= grid->rows(); ++r)
            if (!grid->isGridRowHidden(r))
                visible << fx->table().cell(Col::Pn, r);
        EXPECT_EQ(visible, (QStringList{"Pn82E.0", "Pn82E.1", "Pn82F.0", "Pn82B", "Pn82C", "Pn82D", "Pn81E",
                                        "Pn81F", "Pn820", "Pn821", "Pn822", "Pn202", "Pn203"}));
        // Only the Value cells of the editable rows take an editor; the two list rows offer lists.
        const auto editable = [&](const QString& pn, int col) {
            return bool(grid->model()->flags(grid->cellIndex(row(pn), col)) & Qt::ItemIsEditable);
        };
        EXPECT_TRUE(editable("Pn82B", 3));
        EXPECT_FALSE(editable("Pn202", 3));
        EXPECT_FALSE(editable("Pn82E", 3));
        EXPECT_FALSE(editable("Pn821", 7));
        EXPECT_FALSE(editable("Pn82B", 2));
        // The order matters as well as the texts: an item's place, counted from 0, is the digit
        // written into Pn82E, so mm gives 1 and deg gives 4.
        EXPECT_EQ(grid->listFor(row("Pn82E.0"), 3), (QStringList{"cm", "mm", "inch", "ft", "deg", "rad"}));
        EXPECT_EQ(grid->listFor(row("Pn82E.1"), 3), (QStringList{"seconds", "minutes"}));
        EXPECT_TRUE(grid->listFor(row("Pn82B"), 3).isEmpty());
        EXPECT_EQ(grid->gridModel()->cellForeColor(row("Pn203"), 3), QColor(255, 0, 0));
        EXPECT_EQ(grid->gridModel()->cellBackColor(row("Pn82B"), 3), QColor(255, 255, 255));

        EXPECT_EQ(frm->cmbSystem()->currentText(), "Leadscrew");
        EXPECT_EQ(frm->systemPictureKey(), "Leadscrew");
        EXPECT_EQ(frm->pcbSystem()->pixmap().size(), QSize(147, 91));
        EXPECT_EQ(frm->cmbEncoder()->currentIndex(), 0);
        // The gear ratio for the template: 8192 is four times the 2048 encoder counts, and 10000
        // is the lead of 10 times 10^3 for resolution 3.
        EXPECT_EQ(value("Pn202"), "8192");
        EXPECT_EQ(value("Pn203"), "10000");
        EXPECT_EQ(value("Pn82F.0"), "10.000");
        // These limits belong to the described system. They are narrower than the 0 to 22 that the
        // cell's own entry check allows, so an entry can pass one check and fail the other.
        EXPECT_EQ(fx->table().cell(Col::Min, row("Pn82D")), "1");
        EXPECT_EQ(fx->table().cell(Col::Max, row("Pn82D")), "4");
        EXPECT_EQ(frm->lblEGR_B()->text(), "Offline");
        EXPECT_EQ(frm->lblEGR_A()->text(), "Offline");
        EXPECT_FALSE(frm->cmdGetEncoder()->isEnabled());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        EXPECT_TRUE(frm->chkEGRCommitted()->isChecked());
        // The first showing clears every download flag and the dirty flag.
        EXPECT_TRUE(dirtyPns(fx->table()).isEmpty());
        EXPECT_FALSE(frm->IsDirty());
        // Frame1 is as high as designed, or higher where the visible rows need it.
        EXPECT_GE(frm->Frame1()->height(), twips(4440));
        // Thirteen is the number of visible rows listed above; all of them must fit without
        // scrolling.
        EXPECT_GE(grid->viewport()->height(), 13 * grid->rowHeight(1));
        EXPECT_FALSE(frm->fraEncoder()->isVisible());
        EXPECT_EQ(frm->cmdOK()->y(), frm->Frame1()->height() + twips(210));
    }));
    EXPECT_TRUE(seen);
    EXPECT_FALSE(MainModule::IsToolWindowOpened("frmMechanicalSystem"));
    // Unloading the window is neither an acceptance nor a cancellation, so only the closing is
    // signalled.
    EXPECT_EQ(closed->size(), 1);
    EXPECT_EQ(accepted->size() + canceled->size(), 0);

    // A later showing keeps the flags; the valid gear ratio leaves it dirty.
    show([&] { EXPECT_TRUE(frm->IsDirty()); });
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join("|").toStdString();
}

TEST_F(MechanicalWindow, EncoderFrameShowsForACountBelow2048AndTheButtonTogglesIt) {
    fx->mech->setEncoderCount(0);
    // Without encoder counts the system's gear ratio is invalid until the encoder list sets them.
    script.answer(vb::vbOK);
    // The box appears while the window loads, before the first step runs. That is why its answer
    // is queued ahead of show() and its text can be checked at once.
    show([&] {
        EXPECT_EQ(script.texts(), QStringList{"Electronic gear ratio values are invalid!\rPlease modify the "
                                              "mechanical system properties to obtain valid values."});
        EXPECT_EQ(frm->EncoderCount(), 2048);
        EXPECT_TRUE(frm->fraEncoder()->isVisible());
        const int withEncoder = frm->Frame1()->height();
        EXPECT_GE(withEncoder, twips(5400));
        frm->cmdEncoder()->click();
        EXPECT_FALSE(frm->fraEncoder()->isVisible());
        // Compares the difference between the two designed heights, not the heights themselves,
        // because the frame may be taller than designed when its rows need the room.
        EXPECT_EQ(frm->Frame1()->height(), withEncoder - twips(5400 - 4440));
        EXPECT_EQ(frm->cmdHelp()->y(), frm->Frame1()->height() + twips(210));
        frm->cmdEncoder()->click();
        EXPECT_TRUE(frm->fraEncoder()->isVisible());
        EXPECT_EQ(frm->cmdOK()->y(), frm->Frame1()->height() + twips(210));
        EXPECT_GE(frm->height(), frm->cmdOK()->geometry().bottom());
    });
}

TEST_F(MechanicalWindow, EncoderSetupChangesTheHeightAloneInAToolWindowFrame) {
    show([&] {
        // A tool window's frame: caption and close box, no minimise or maximise box.
        EXPECT_EQ(frm->windowType(), Qt::Tool);
        EXPECT_FALSE(frm->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(frm->windowFlags() & Qt::WindowCloseButtonHint);
        // A window manager that maximises or minimises it anyway gets it back as it was.
        for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
            frm->setWindowState(state);
            // A change of window state, and its reversal, may arrive through the event loop, so
            // the test waits for the normal state instead of reading it straight away.
            EXPECT_TRUE(QTest::qWaitFor([&] { return frm->windowState() == Qt::WindowNoState; })) << state;
        }
        ASSERT_FALSE(frm->fraEncoder()->isVisible());
        const int width = frm->width();
        const int height = frm->height();
        // Three rounds, so that a small error in each resize would add up and show as a drift from
        // the first size.
        for (int i = 0; i < 3; ++i) {
            frm->cmdEncoder()->click();
            EXPECT_EQ(frm->width(), width) << i;
            frm->cmdEncoder()->click();
            EXPECT_EQ(frm->width(), width) << i;
            EXPECT_EQ(frm->height(), height) << i;
        }
    });
}

TEST_F(MechanicalWindow, EntriesAreCheckedByRow) {
    // One entry typed into a fresh template project, with the outcome expected in the cell, in the
    // return value and on screen.
    struct Case {
        const char* pn;
        const char* entry;
        std::vector<int> answers; ///< to the questions, in order
        bool accepted;
        const char* cellAfter;
        QString message; ///< the one box shown, empty for none
    };
    // The range 1 to 4 is the one computed for the template's lead of 10. Resolution 5 gets this
    // far because it passes the row's own 0 to 22 check first.
    const QString ratio15 = "Selected resolution is out of range for described system.\r"
                            "Resolution for described system must be within the range from 1 to 4.\r"
                            "Gear Ratio is not valid!  Please modify values.";
    // The old values come from the template: 1 for the gear numbers, 3 for the resolution, mm and
    // 10.000. Three outcomes differ from a plain accept or refuse: an empty entry is refused
    // without a box, 007 is stored as 7, and 12.5 is shown as 12.500 because resolution 3 means
    // three decimals.
    const Case cases[] = {
        {"Pn82B", "abc", {}, false, "1", "Entered value is not a positive integer number!" + kRestored},
        {"Pn82B",
         "0",
         {},
         false,
         "1",
         "Expecting a positive integer in the range of [1 To 32767]." + kRestored},
        {"Pn82B", "007", {}, true, "7", ""},
        {"Pn82B", "", {}, false, "1", ""},
        {"Pn82D", "5", {vb::vbYes}, false, "3", ratio15 + kRestore},
        {"Pn82D", "abc", {}, false, "3", "Entered value is not a positive integer number!" + kRestored},
        {"Pn82D", "-1", {}, false, "3", "Expecting a whole number in the range of [0 To 22]." + kRestored},
        {"Pn82D", "23", {}, false, "3", "Expecting a whole number in the range of [0 To 22]." + kRestored},
        {"Pn82D", "2", {}, true, "2", ""},
        {"Pn82E.0", "deg", {}, false, "mm", "Selected system cannot have rotary units!"},
        {"Pn82E.0", "inch", {}, true, "inch", ""},
        {"Pn82F.0",
         "2E+16",
         {vb::vbYes},
         false,
         "10.000",
         "The value 2E+16 is out of the allowable range!\rValue must range from 0 to 1E+16." + kRestore},
        {"Pn82F.0",
         "-5",
         {},
         false,
         "10.000",
         "Expecting a positive real number in the range of [>0.0 To 3.402823E+38].\r"
         "Please enter a positive float value." +
             kRestored},
        {"Pn82F.0", "12.5", {}, true, "12.500", ""},
        {"Pn821", "x", {}, false, "0.010", "Entered value is not a positive float number!" + kRestored},
        {"Pn821", "0.5", {}, true, "0.500", ""},
        {"Pn81E",
         "0.001",
         {vb::vbYes},
         false,
         "1000.000",
         "The value 0.001 is out of the allowable range!\rValue must range from 0.0166666666666667 to "
         "1666666.65." +
             kRestore},
        // Kept after the question: as typed, with a leading zero before the separator.
        {"Pn81E",
         ".001",
         {vb::vbNo},
         true,
         "0.001",
         "The value .001 is out of the allowable range!\rValue must range from 0.0166666666666667 to "
         "1666666.65." +
             kRestore},
    };
    // Each case starts from a new project and an empty script, so neither an accepted value nor a
    // leftover answer can affect the next one.
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        script.clear();
        show([&] {
            for (int answer : c.answers)
                script.answer(answer);
            // A message without a question still needs its OK. Cases with questions list their
            // answers, and cases without a message queue nothing.
            if (c.answers.empty() && !c.message.isEmpty())
                script.answer(vb::vbOK);
            EXPECT_EQ(enter(c.pn, c.entry), c.accepted) << c.pn << " " << c.entry;
            EXPECT_EQ(value(c.pn), c.cellAfter) << c.pn << " " << c.entry;
            // Compares the whole list of boxes, so an additional box fails the case just as a
            // wrong text does.
            EXPECT_EQ(script.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message})
                << c.pn << " " << c.entry;
            // A refused entry changes nothing; an accepted one marks its row and keeps the record whole.
            EXPECT_EQ(dirty(c.pn) == "1", c.accepted) << c.pn << " " << c.entry;
            EXPECT_EQ(frm->NotCommitted(), c.accepted) << c.pn << " " << c.entry;
            // The checksum rows must follow the working copy after every entry, including one kept
            // out of range, and must stay as they were after a refusal.
            EXPECT_EQ(checksumOfRecord(fx->table()), value("Pn829") + value("Pn82A"));
        });
    }
}

TEST_F(MechanicalWindow, AResolutionKeptOutOfRangeIsCorrectedToTheMinimumByApply) {
    show([&] {
        // No keeps the 5 although the system allows only 1 to 4.
        script.answer(vb::vbNo);
        EXPECT_TRUE(enter("Pn82D", "5"));
        EXPECT_EQ(value("Pn82D"), "5");
        // The cell and the resolution in use now differ: the table holds 5 while the window and
        // the project stay at 3, so no value is converted with a resolution the system cannot
        // have.
        EXPECT_EQ(frm->Resolution(), 3);
        EXPECT_EQ(dirty("Pn82D"), "1");
        EXPECT_EQ(checksumOfRecord(fx->table()), value("Pn829") + value("Pn82A")); // made with 5
        EXPECT_EQ(fx->project->Resolution(), 3);

        script.clear();
        script.answer(vb::vbOK);
        // The first Apply only corrects the value and reports it. It stops before the commit, so
        // that the user can look at the result, and ChangeAccepted is not sent.
        frm->cmdApply()->click();
        EXPECT_EQ(script.texts(),
                  QStringList{"The following properties were out of range and have been "
                              "corrected:\rResolution\r\rPlease check values before proceeding."});
        EXPECT_EQ(accepted->size(), 0);
        EXPECT_EQ(value("Pn82D"), "1");
        EXPECT_EQ(frm->Resolution(), 1);
        // The correction is a new resolution: values shown with it, record and gear ratio rewritten,
        // the project following it.
        EXPECT_EQ(value("Pn82F.0"), "10.0");
        // The lead of 10 at resolution 1 gives 10 times 10^1, which is 100. The distance factor
        // below is 10^1 for the same reason.
        EXPECT_EQ(value("Pn203"), "100");
        EXPECT_EQ(checksumOfRecord(fx->table()), value("Pn829") + value("Pn82A"));
        EXPECT_EQ(fx->project->Resolution(), 1);
        EXPECT_DOUBLE_EQ(fx->project->ConversionForDistance(), 10);

        script.clear();
        script.answer(vb::vbOK); // "Programming resolution has been changed!" ...
        // The second Apply finds every value in range, so it goes on to the warning about the
        // changed resolution and then commits.
        frm->cmdApply()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(script.texts()[0].startsWith("Programming resolution has been changed!\r\r"));
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
        EXPECT_EQ(accepted->size(), 1);
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
    });
    EXPECT_EQ(fx->stored("Pn82D").value, "1");
    expectStoredRecordVerifies();
}

TEST_F(MechanicalWindow, ADescriptionWithoutAValidResolutionGetsResolutionZero) {
    show([&] {
        script.answer(vb::vbNo); // keep a lead of one million although its ratio is invalid
        // A lead this large leaves no resolution with a valid gear ratio, which is the state this
        // test needs.
        EXPECT_TRUE(enter("Pn82F.0", "1000000"));
        script.clear();
        // Choosing an encoder makes the window work out the ratio and the resolution range again.
        // With nothing valid to offer, both limits and the resolution itself become 0, and this
        // happens without a message.
        emit frm->cmbEncoder()->activated(0);
        EXPECT_EQ(fx->table().cell(Col::Min, row("Pn82D")), "0");
        EXPECT_EQ(fx->table().cell(Col::Max, row("Pn82D")), "0");
        EXPECT_EQ(value("Pn82D"), "0");
        EXPECT_EQ(frm->Resolution(), 0);
        EXPECT_EQ(dirty("Pn82D"), "1");
        EXPECT_EQ(checksumOfRecord(fx->table()), value("Pn829") + value("Pn82A"));
        EXPECT_TRUE(script.boxes().isEmpty());
    });
}

TEST_F(MechanicalWindow, AMeasureRoundedToTheResolutionGivesTheGearRatioOfTheStoredMeasure) {
    show([&] {
        // At resolution 3 the entry 10.0004 is rounded to 10.000. The stored halves must decode to
        // exactly 10, and Pn203 must be 10000, taken from the rounded measure and not from the
        // 10000.4 that the typed text would give.
        EXPECT_TRUE(enter("Pn82F.0", "10.0004"));
        EXPECT_EQ(value("Pn82F.0"), "10.000");
        EXPECT_EQ(qx410_utils::Dec_To_Float(value("Pn82F") + value("Pn830")), 10.0f);
        EXPECT_EQ(value("Pn203"), "10000");
        EXPECT_EQ(value("Pn202"), "8192");
    });
}

TEST_F(MechanicalWindow, CellsThatHoldNoNumberFailTheirChecksWithoutRaising) {
    show([&] {
        // A limit that is not a number cannot be met, so the entry fails the range check, and the
        // message quotes the cell's text as it stands.
        fx->table().setCell(Col::Max, row("Pn82F.0"), "n/a");
        script.answer(vb::vbYes);
        EXPECT_FALSE(enter("Pn82F.0", "20"));
        EXPECT_EQ(script.texts(), QStringList{"The value 20 is out of the allowable range!\r"
                                              "Value must range from 0 to n/a." +
                                              kRestore});

        script.clear();
        // Writing to the table directly goes around the entry checks, so these values are first
        // examined when OK is clicked.
        fx->table().setCell(Col::Value, row("Pn821"), "abc");
        fx->table().setCell(Col::Value, row("Pn822"), "2000000"); // above its maximum
        script.answer(vb::vbOK);
        frm->cmdOK()->click();
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(script.texts(),
                  QStringList{
                      "The following properties were out of range and have been corrected:\r"
                      "In Position Window, Near Position Window\r\rPlease check values before proceeding."});
        EXPECT_EQ(value("Pn821"), "0.000");
        // Both cells fall back to their minimum of 0. The value above its maximum is not cut down
        // to that maximum.
        EXPECT_EQ(value("Pn822"), "0.000");
        EXPECT_EQ(dirty("Pn822"), "1");
        EXPECT_EQ(accepted->size(), 0);
    });
}

TEST_F(MechanicalWindow, UnitsFollowTheSystemAndTheUnitsColumnFollowsTheUnits) {
    show([&] {
        EXPECT_TRUE(enter("Pn82E.0", "inch"));
        EXPECT_EQ(fx->table().cell(Col::Units, row("Pn821")), "inch");
        // Speed and acceleration units are built from the distance unit and the time base, so
        // changing either list rewrites this column. Rows without a dimension, such as Pn82B, keep
        // it empty.
        EXPECT_EQ(fx->table().cell(Col::Units, row("Pn81E")), "inch/sec");
        EXPECT_EQ(fx->table().cell(Col::Units, row("Pn81F")), "inch/sec^2");
        EXPECT_EQ(fx->table().cell(Col::Units, row("Pn82B")), "");
        EXPECT_EQ(fx->project->DistanceUnits(), "inch");
        EXPECT_TRUE(enter("Pn82E.1", "minutes"));
        EXPECT_EQ(fx->table().cell(Col::Units, row("Pn820")), "inch/min^2");
        // The code reads as two digits for the system, one for the time base and one for the
        // units: 00 is the first system, 1 is minutes and 2 is inch.
        EXPECT_EQ(value("Pn82E"), "0012");
        EXPECT_DOUBLE_EQ(fx->project->ConversionForSpeed(), 1);

        // Other takes every unit; the rotary table is not refused by the list, but by Apply.
        chooseSystem(4);
        EXPECT_TRUE(enter("Pn82E.0", "deg"));
        EXPECT_TRUE(enter("Pn82E.0", "mm"));
        // Going to the rotary table with mm still selected raises no box. The mismatch is held
        // back until Apply, which refuses it and commits nothing.
        chooseSystem(3);
        EXPECT_TRUE(script.boxes().isEmpty());
        script.answer(vb::vbOK);
        frm->cmdApply()->click();
        EXPECT_EQ(script.texts(), QStringList{"Selected system cannot have linear units!"});
        EXPECT_EQ(accepted->size(), 0);
    });
}

TEST_F(MechanicalWindow, OkStoresTheChangedSystemWithAChecksumThatVerifies) {
    show([&] {
        // The system has to change before the units do: the leadscrew refuses deg, and the rotary
        // table accepts it.
        chooseSystem(3);
        EXPECT_EQ(frm->systemPictureKey(), "RotaryTable");
        EXPECT_EQ(fx->table().cell(Col::Description, row("Pn82F.0")), "Modulus");
        EXPECT_TRUE(enter("Pn82E.0", "deg"));
        EXPECT_TRUE(enter("Pn82D", "2"));
        // The modulus is still 10, so resolution 2 gives 10 times 10^2, which is 1000.
        EXPECT_EQ(value("Pn203"), "1000");
        EXPECT_FALSE(frm->chkEGRCommitted()->isChecked());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        script.answer(vb::vbOK); // question A
        frm->cmdOK()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(
            script.texts()[0].startsWith("Programming resolution and mechanical system have been changed!"));
        EXPECT_TRUE(script.texts()[0].endsWith("\r\rDo you wish to accept the change?"));
    });
    EXPECT_EQ(accepted->size(), 1);
    EXPECT_EQ(closed->size(), 1);
    // 03 is the rotary table, 0 is seconds and 4 is deg, the fifth item of the units list.
    EXPECT_EQ(fx->stored("Pn82E").value, "0304");
    EXPECT_EQ(fx->stored("Pn82D").value, "2");
    EXPECT_EQ(fx->stored("Pn203").value, "1000");
    expectStoredRecordVerifies();
    EXPECT_EQ(fx->project->Resolution(), 2);
    EXPECT_EQ(fx->project->DistanceUnits(), "deg");
    EXPECT_TRUE(fx->log.calls.contains("OverTravel.UpdateOverTravel(2,10)"))
        << fx->log.calls.join("|").toStdString();
}

TEST_F(MechanicalWindow, DeclinedWarningsCommitNothing) {
    show([&] {
        EXPECT_TRUE(enter("Pn82B", "2")); // a new gear ratio alone: question C
        // Cancel answers the warning, and OK closes the notice that the commit was canceled.
        script.answer(vb::vbCancel).answer(vb::vbOK);
        frm->cmdApply()->click();
        ASSERT_EQ(script.boxes().size(), 2);
        EXPECT_TRUE(script.texts()[0].startsWith("Electronic gear ratio has been changed!"));
        EXPECT_EQ(script.texts()[1], "Commit data change has been canceled.");
        script.clear();
        // OK needs one answer more than Apply, because it also reports that the commit failed
        // before it leaves the window open.
        script.answer(vb::vbCancel).answer(vb::vbOK).answer(vb::vbOK);
        frm->cmdOK()->click();
        EXPECT_EQ(script.texts().mid(1),
                  (QStringList{"Commit data change has been canceled.", "Error committing data!"}));
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(accepted->size(), 0);
        // The refused change is still pending, so the user can try again.
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
    });
}

TEST_F(MechanicalWindow, CancelAndTheCloseBoxRestoreTheStoredSystemAndTheProjectsFactors) {
    // Both ways out must ask the same question and restore the same state, so each is run against
    // a new project.
    for (const bool closeBox : {false, true}) {
        TearDown();
        SetUp();
        show([&] {
            EXPECT_TRUE(enter("Pn82D", "2"));
            // The project follows an accepted entry at once, before any commit: its factor is
            // already 10^2. Canceling therefore has to put the project back as well as the table.
            EXPECT_EQ(fx->project->Resolution(), 2);
            EXPECT_DOUBLE_EQ(fx->project->ConversionForDistance(), 100);
            script.answer(vb::vbNo);
            // The casts are needed because close() returns a bool and click() returns nothing, and
            // both branches of the conditional must have the same type.
            closeBox ? (void)frm->close() : frm->cmdCancel()->click();
            EXPECT_TRUE(frm->isVisible());
            EXPECT_EQ(canceled->size(), 0);
            script.answer(vb::vbYes);
            closeBox ? (void)frm->close() : frm->cmdCancel()->click();
            EXPECT_FALSE(frm->isVisible());
        });
        EXPECT_EQ(script.texts(), (QStringList{kCancelQuestion, kCancelQuestion}));
        EXPECT_EQ(canceled->size(), 1);
        EXPECT_EQ(closed->size(), 1);
        EXPECT_EQ(accepted->size(), 0);
        EXPECT_EQ(value("Pn82D"), "3");
        EXPECT_EQ(fx->project->Resolution(), 3);
        // Back to 10^3 for the restored resolution 3.
        EXPECT_DOUBLE_EQ(fx->project->ConversionForDistance(), 1000);
        EXPECT_EQ(fx->stored("Pn82D").value, "3");
        // The script outlives the project, so without this the second round would find four
        // questions instead of two.
        script.clear();
    }
}

TEST_F(MechanicalWindow, WithNothingPendingCancelAndTheCloseBoxCloseWithoutAsking) {
    show([&] { frm->cmdCancel()->click(); });
    // The Cancel button signals a cancellation even when there is nothing to discard. WindowClosed
    // comes from both ways out, which gives the count of 2 below.
    EXPECT_EQ(canceled->size(), 1);
    show([&] { frm->close(); });
    EXPECT_EQ(canceled->size(), 1); // the close box only closes
    EXPECT_EQ(closed->size(), 2);
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(MechanicalWindow, AnUploadOpensTheNextShowingWithApplyEnabledUntilItIsCommitted) {
    frm->PostUpload();
    // Only looking at the window and closing it does not commit the upload, so Apply has to stay
    // enabled until PostUploadCommitted() is called.
    show([&] { EXPECT_TRUE(frm->cmdApply()->isEnabled()); });
    frm->PostUploadCommitted();
    show([&] { EXPECT_FALSE(frm->cmdApply()->isEnabled()); });
}

TEST_F(MechanicalWindow, ToolTipsShowLimitsInUserUnits) {
    show([&] {
        EXPECT_EQ(frm->toolTipFor(row("Pn82B")), "N1 - Gear Ratio Output Rev.: Minimum value is 1");
        EXPECT_EQ(frm->toolTipFor(row("Pn82E.1")), "Time Base: Choose between Seconds or Minutes");
        EXPECT_EQ(frm->toolTipFor(row("Pn82D")), "Resolution: Minimum value is 1; Maximum value is 4");
        EXPECT_EQ(frm->toolTipFor(row("Pn821")),
                  "In Position Window: Minimum value is 0.000; Maximum value is 99999.999");
        // Tool tips round to the three decimals of resolution 3, so the limit of
        // 0.0166666666666667 that the range message quotes appears here as 0.017.
        EXPECT_EQ(frm->toolTipFor(row("Pn81E")),
                  "Default Speed: Minimum value is 0.017; Maximum value is 1666666.650");
        // A row that takes no entry has no limits to show and gives its plain description.
        EXPECT_EQ(frm->toolTipFor(row("Pn202")), fx->table().cell(Col::Description, row("Pn202")));
    });
}

TEST_F(MechanicalWindow, OnlyTheValueColumnTakesTheCurrentCellAndShiftTabGoesUpARow) {
    show([&] {
        BlockMatrixGrid* grid = frm->vsFG();
        // Selecting a cell in another visible column moves the selection to column 3 of the same
        // row.
        grid->setCurrentCell(row("Pn82B"), 2);
        EXPECT_EQ(grid->currentGridColumn(), 3);
        grid->setCurrentCell(row("Pn82B"), 7);
        EXPECT_EQ(grid->currentGridColumn(), 3);
        // Pn82E.1 lies directly below Pn82E.0, the first visible row. The second pair checks that
        // going up from there stays in place.
        for (const auto& [from, to] : {std::pair{QString("Pn82E.1"), QString("Pn82E.0")},
                                       std::pair{QString("Pn82E.0"), QString("Pn82E.0")}}) {
            grid->setCurrentCell(row(from), 3);
            // Qt reports Shift+Tab as the Backtab key with the Shift modifier, not as Tab.
            QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(grid->currentGridRow(), row(to)) << from.toStdString();
            EXPECT_EQ(grid->currentGridColumn(), 3);
        }
    });
}

TEST_F(MechanicalWindow, HelpOpensTopic2) {
    UtilityFixture::install();
    show([&] { frm->cmdHelp()->click(); });
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic2.html"));
}

TEST_F(MechanicalWindow, AStoredResolutionOutOfRangeIsCorrectedAtLoadAndStaysPending) {
    // A record (from a device, say) with resolution 6, which lead 10 cannot have (1 to 4).
    const QString sum = qx410_utils::Mech_System_Checksum(1, 1, 6, 10.0f, "0001");
    // The resolution and both halves of the checksum are stored together, so the record agrees
    // with itself although its resolution does not suit the system.
    fx->store("Pn82D", "ControllerValue", "6");
    fx->store("Pn829", "ControllerValue", sum.left(8));
    fx->store("Pn82A", "ControllerValue", sum.mid(8));
    ASSERT_TRUE(fx->mech->ReadFromDB());
    ASSERT_TRUE(fx->mech->UpdateProjectMechanicalSystemValues());
    script.answer(vb::vbOK); // the system's ratio at resolution 6 is invalid
    show([&] {
        // Loading corrects 6 to 4, the highest resolution allowed, whereas Apply sets a value out
        // of range to the minimum. Four decimals in the measure follow from the new resolution.
        EXPECT_EQ(value("Pn82D"), "4");
        EXPECT_EQ(frm->Resolution(), 4);
        EXPECT_EQ(fx->project->Resolution(), 4);
        EXPECT_EQ(value("Pn82F.0"), "10.0000");
        EXPECT_EQ(dirty("Pn82D"), "1");
        // The correction rewrites the checksum, so its row is marked as changed along with the
        // resolution.
        EXPECT_EQ(dirty("Pn829"), "1");
        EXPECT_TRUE(frm->IsDirty());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        EXPECT_EQ(checksumOfRecord(fx->table()), value("Pn829") + value("Pn82A"));
        frm->cmdOK()->click();
    });
    EXPECT_EQ(accepted->size(), 1);
    EXPECT_EQ(fx->stored("Pn82D").value, "4");
    // Committing to the project does not clear the row's flag; the stored parameter is still
    // marked as changed.
    EXPECT_EQ(fx->stored("Pn82D").dirty, "1");
    expectStoredRecordVerifies();
    EXPECT_TRUE(fx->log.calls.contains("Position.ChangeResolution(4)"))
        << fx->log.calls.join("|").toStdString();
}

TEST_F(MechanicalWindow, ConfirmingACellWithItsOwnTextChangesNothing) {
    show([&] {
        const QString sum = value("Pn829");
        // The same text counts as accepted but not as a change: no row is marked, nothing becomes
        // pending and the checksum stays as it was.
        EXPECT_TRUE(enter("Pn82B", "1"));
        EXPECT_TRUE(enter("Pn82F.0", "10.000"));
        EXPECT_TRUE(dirtyPns(fx->table()).isEmpty());
        EXPECT_FALSE(frm->NotCommitted());
        EXPECT_EQ(value("Pn829"), sum);
    });
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(MechanicalWindow, ASystemCodeNoListItemStandsForSelectsNothingAndAChoiceIsAChange) {
    // System 07 has no entry in the list, while the last two digits still mean seconds and mm.
    fx->store("Pn82E", "ControllerValue", "0701");
    ASSERT_TRUE(fx->mech->ReadFromDB());
    show([&] {
        EXPECT_EQ(frm->cmbSystem()->currentIndex(), -1);
        EXPECT_EQ(frm->systemPictureKey(), "");
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        chooseSystem(0);
        EXPECT_TRUE(frm->SystemDirty());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        // The choice replaces only the two system digits and keeps the time base and units. The
        // gear ratio is worked out anew, again 10 times 10^3.
        EXPECT_EQ(value("Pn82E"), "0001");
        EXPECT_EQ(value("Pn203"), "10000");
    });
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join("|").toStdString();
}

TEST_F(MechanicalWindow, EveryTextShowsWholeAtTheDefaultFontAndAWiderOne) {
    for (const FontScale& font : checkedFontScales()) {
        SCOPED_TRACE(font.name);
        ScopedApplicationFont applied(font.scale);
        // The window is built again after the font is set, so that its layout is made for that
        // font.
        TearDown();
        SetUp();
        // A count of 0 also raises the message about an invalid gear ratio, so the script is set
        // to accept whatever box appears.
        fx->mech->setEncoderCount(0); // the encoder frame shown too
        script.acceptAll();
        show([&] {
            QStringList clipped = clippedTexts(frm);
            // A list shows each of its items whole when it is chosen (the encoder's pulses last).
            for (QComboBox* list : frm->findChildren<QComboBox*>())
                for (int i = 0; i < list->count(); ++i) {
                    // A separate box holding one item gives the size that this item needs by
                    // itself, which is then compared with the real list.
                    QComboBox one;
                    one.setFont(list->font());
                    one.addItem(list->itemText(i));
                    noteClippedText(clipped, frm, list, list->itemText(i), one.sizeHint());
                }
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(", ").toStdString();
            // The grid's visible columns show their longest texts.
            BlockMatrixGrid* grid = frm->vsFG();
            for (int col : {2, 3, 7}) {
                // The width has to be read first, because fitting the column to its contents
                // overwrites it.
                const int width = grid->columnWidth(col);
                grid->resizeColumnToContents(col);
                EXPECT_GE(width, grid->columnWidth(col)) << col;
            }
        });
    }
}
