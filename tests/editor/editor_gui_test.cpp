/*
 * Drives a real frmEditor over an in-memory owner table and checks what the user sees and what
 * reaches the owner. The fixture makes a project current, gives the window its owner double and
 * keeps a pointer to that double, so the tests can compare the grid with the stored cells. Steps
 * run inside the modal loop through show(), while message boxes are answered from a script and the
 * window's accepted, cancelled and closed events are counted by spies. Answers must be queued
 * before the step that opens a box. The spies count over a whole test, so a second show() adds to
 * the earlier totals.
 */
#include "editor/EditorOwnerDouble.h"
#include "editor/frmEditor.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Twips.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/CloseBox.h"
#include "support/GridTexts.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

namespace {

/// A project with millimetres and three decimals (distance factor 1000) and the window over the
/// owner double. show() runs the window modally as its owner does, with the test's steps inside.
class ParameterEditorWindow : public ::testing::Test {
protected:
    // The project must be current and have its units before the window is made, because both the
    // owner double and the expected texts depend on them.
    void SetUp() override {
        UtilityFixture::install();
        // The list of open windows is not held by the fixture, so it is emptied for each test;
        // otherwise an entry left by an earlier one could satisfy IsToolWindowOpened.
        WindowList::clear();
        ASSERT_TRUE(
            state.setCurrentProject(std::make_shared<clsPL2Project>(state.session(), ProjectChildFactory{})));
        clsPL2Project* project = state.CurrentProject();
        project->setResolution(3);
        project->setTimeUnits("seconds");
        project->setDistanceUnits("mm");
        project->setSpeedUnits("mm/sec");
        project->setAccelerationUnits("mm/sec^2");
        // Called after the resolution and units are set. With three decimals, 99999999 counts
        // correspond to 99999.999 mm, the limit that the refusal test expects.
        project->GetConversionFactors();
        auto double_ = std::make_unique<OwnerDouble>(&state.session(), project);
        // The plain pointer is taken before ownership moves into the window, so `owner` may be
        // used only while `frm` lives.
        owner = double_.get();
        frm = std::make_unique<frmEditor>(std::move(double_));
        frm->setFormType("Editor");
        accepted = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeAccepted);
        canceled = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeCanceled);
        closed = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::WindowClosed);
    }

    /// Shows the window modally and runs `steps` inside; the window is closed afterwards if the
    /// steps left it open: by the close box, or by its owner's Unload while changes are pending
    /// (the close box would ask). Returns the result of ShowModal.
    bool show(const std::function<void()>& steps) {
        // The timer is queued before ShowModal blocks and fires in its event loop. Capturing by
        // reference works because this call does not return until the loop ends. A failed ASSERT
        // inside `steps` leaves only that lambda, so the closing code below it still runs and the
        // loop can finish.
        QTimer::singleShot(0, [&] {
            steps();
            if (frm->isVisible() && frm->NotCommitted())
                frm->Unload();
            else if (frm->isVisible())
                frm->close();
        });
        return frm->ShowModal();
    }
    // Reads the owner's table and not the grid, so a match shows that the entry was really stored.
    QString value(int row) const { return owner->table.cell(ParameterColumn::Value, row); }
    QString dirty(int row) const { return owner->table.cell(ParameterColumn::Dirty, row); }
    BlockMatrixGrid* grid() const { return frm->vsFG(); }

    // Members are destroyed in reverse order, so the window and its owner double go before the
    // state whose session and project they point to.
    MainWindowState state;
    ScriptedMessages script;
    OwnerDouble* owner = nullptr;
    std::unique_ptr<frmEditor> frm;
    std::unique_ptr<QSignalSpy> accepted, canceled, closed;
};

const QString cancelQuestion =
    "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?";

} // namespace

TEST_F(ParameterEditorWindow, LoadsTheOwnersTableWithLockedHexAndUnitRows) {
    // Set inside the steps and checked after show(), so the test cannot pass without the steps
    // having run.
    bool seen = false;
    EXPECT_TRUE(show([&] {
        seen = true;
        EXPECT_TRUE(frm->isModal());
        EXPECT_EQ(frm->windowTitle(), "Parameters Editor");
        EXPECT_TRUE(MainModule::IsToolWindowOpened("frmEditor"));
        ASSERT_EQ(grid()->rows(), RowCount);
        // Grid columns 0 to 3 are shown, and the remaining matrix columns stay in the grid but
        // hidden.
        for (int col = 0; col < ParameterColumn::Count; ++col)
            EXPECT_EQ(grid()->isColumnHidden(col), col > 3) << col;
        QStringList headers;
        for (int col = 0; col <= 3; ++col)
            headers << grid()->model()->headerData(col, Qt::Horizontal).toString();
        EXPECT_EQ(headers, (QStringList{"Category", "Pn", "Description", "Value"}));
        EXPECT_EQ(grid()->cellText(Pn000, 1), "Pn000"); // grid column c shows matrix column c + 1

        // Hex rows in blue, locked rows red on the highlight colour, whatever else they are.
        EXPECT_EQ(grid()->gridModel()->cellForeColor(Pn10B, 3), QColor(0, 0, 255));
        // Pn408 is a hex row as well as a locked one, so its red text shows that locking takes
        // precedence over the hex blue.
        for (int row : {Pn202, Pn408, Pn512}) {
            EXPECT_TRUE(frm->isRowLocked(row)) << row;
            EXPECT_EQ(grid()->gridModel()->cellForeColor(row, 3), QColor(255, 0, 0)) << row;
            EXPECT_FALSE(grid()->model()->flags(grid()->cellIndex(row, 3)) & Qt::ItemIsEditable);
        }
        EXPECT_FALSE(frm->isRowLocked(Pn000));
        EXPECT_TRUE(grid()->model()->flags(grid()->cellIndex(Pn000, 3)) & Qt::ItemIsEditable);
        EXPECT_FALSE(grid()->model()->flags(grid()->cellIndex(Pn000, 2)) & Qt::ItemIsEditable);

        // Offline both option rows show; unit rows name the project's units.
        EXPECT_FALSE(grid()->isGridRowHidden(Pn833));
        EXPECT_FALSE(grid()->isGridRowHidden(Pn834));
        // The double's text ends in "(inch)", which is replaced by the project's unit. Pn81E has
        // no unit in its text, so there the speed unit is appended. Both changes are written into
        // the owner's table, not just drawn.
        EXPECT_EQ(owner->table.cell(ParameterColumn::Description, Pn81B), "Forward Software Limit (mm)");
        EXPECT_EQ(owner->table.cell(ParameterColumn::Description, Pn81E), "Jog Speed (mm/sec)");
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        EXPECT_EQ(frm->Resolution(), 3);
    }));
    EXPECT_TRUE(seen);
    // The steps leave the window open with nothing pending, so show() closed it by the close box,
    // and the event counts below belong to that path.
    EXPECT_FALSE(frm->isVisible());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("frmEditor"));
    // The close box raises only the closed event.
    EXPECT_EQ(closed->size(), 1);
    EXPECT_EQ(accepted->size() + canceled->size(), 0);
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(ParameterEditorWindow, AcceptedEntriesAreRewrittenStoredAndMarkTheRow) {
    show([&] {
        // Each kind of row has its own rewriting: "+007" loses its sign and zeros, 1.23456 rounds
        // up to 1.235 at three decimals, and "1a" is padded to the four digits of a hex row.
        const struct {
            int row;
            const char* typed;
            const char* stored;
        } cases[] = {
            {Pn000, "+007", "7"},        // whole numbers as plain decimals
            {Pn81B, "1.23456", "1.235"}, // user units at the project's decimals
            {Pn10B, "1a", "001A"},       // hex digits upper-cased and padded
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            EXPECT_TRUE(grid()->enterText(c.row, 3, c.typed));
            EXPECT_EQ(value(c.row), c.stored);
            EXPECT_EQ(dirty(c.row), "1");
        }
        EXPECT_TRUE(frm->IsDirty());
        EXPECT_TRUE(frm->NotCommitted());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        // A row that was not edited keeps its flag, so marking goes by row and not by table.
        EXPECT_EQ(dirty(Pn100), "0");
    });
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(ParameterEditorWindow, TheSameValueAgainChangesNoFlag) {
    show([&] {
        // An entry is compared after it has been rewritten: "10" turns into "10.000" first and
        // then equals the stored text. It still counts as accepted, so enterText returns true
        // although no flag changes.
        EXPECT_TRUE(grid()->enterText(Pn000, 3, "0"));
        EXPECT_TRUE(grid()->enterText(Pn81B, 3, "10")); // becomes 10.000, the text already there
        EXPECT_EQ(dirty(Pn000), "0");
        EXPECT_EQ(dirty(Pn81B), "0");
        EXPECT_FALSE(frm->IsDirty());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
    });
}

// A refused entry keeps the previous value and every flag; each shows its message (exclamation),
// an empty entry none.
TEST_F(ParameterEditorWindow, RefusedEntriesKeepTheValueAndShowWhy) {
    // The cases differ in why they fail. 12.5 lies between 0 and 100 but is not whole; 100000 mm
    // would be 100000000 counts, one more than the limit of 99999999; 12345 has five digits where
    // four fit. The "c" in the float message shows that its limits come from the owner's
    // conversion, while the range message uses the project's decimals.
    const struct {
        int row;
        const char* typed;
        QString message;
    } cases[] = {
        {Pn000, "", ""},
        {Pn000, "12.5",
         "Value must be an integer in the range from 0 and 100.\rPrevious value has been restored!"},
        {Pn81B, "abc",
         "Value must be a float number in the range from -99999999c and 99999999c.\rPrevious value has "
         "been restored!"},
        {Pn81B, "100000",
         "The value 100000 is out of the allowable range!\rValue must range from -99999.999 to 99999.999."},
        {Pn10B, "12345", "The value 12345 is greater than 4 hexadecimals!  Please modify!"},
        {Pn800, "RS422", "Existing version functions only with RS422+Echo Back!\rValue has been restored!"},
        {Pn802, "No Answer",
         "Existing version functions only with OK=Answer is back!\rValue has been restored!"},
    };
    show([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            script.clear();
            // An answer is queued only where a box is expected, so the empty entry has none
            // waiting.
            if (!c.message.isEmpty())
                script.answer(vb::vbOK);
            const QString before = value(c.row);
            EXPECT_FALSE(grid()->enterText(c.row, 3, c.typed));
            EXPECT_EQ(value(c.row), before);
            EXPECT_EQ(dirty(c.row), "0");
            // The whole list is compared, which also rules out a second box for the same entry.
            EXPECT_EQ(script.texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
            if (!c.message.isEmpty()) {
                EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
            }
        }
        // Checked after the whole run: no refusal may leave the window itself marked as changed,
        // even with every row flag still "0".
        EXPECT_FALSE(frm->IsDirty());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
    });
}

TEST_F(ParameterEditorWindow, ListRowsEditWithADropDownAndTheTwoProtocolRowsTakeOnlyTheirSecondItem) {
    show([&] {
        // The user picks "Auto" from the drop-down of a list row.
        grid()->setCurrentCell(Pn100, 3);
        // Opening the cell's editor makes the combo box a child of the grid's viewport, which is
        // where the next line looks for it.
        grid()->edit(grid()->cellIndex(Pn100, 3));
        auto* combo = grid()->viewport()->findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), 3);
        combo->setCurrentIndex(2);
        // Changing the index from code does not raise activated in Qt, so the signal is sent by
        // hand to act as the user's choice.
        emit combo->activated(2);
        EXPECT_EQ(value(Pn100), "Auto");
        EXPECT_EQ(dirty(Pn100), "1");

        // Pn800 and Pn802: the second item is accepted and marks the row.
        owner->table.setCell(ParameterColumn::Value, Pn800, "RS422");
        // The table was set back to the first item directly, bypassing the window. Without that
        // the row would already hold the second item, and entering it again would mark nothing.
        EXPECT_TRUE(grid()->enterText(Pn800, 3, "RS422+Echo Back"));
        EXPECT_EQ(dirty(Pn800), "1");
    });
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(ParameterEditorWindow, LockedValueCellsSpeakOnlyWhenTheUserTriesToChangeThem) {
    // The three rows are locked for different reasons, and both the message and the tool tip
    // depend on the reason: another window owns the value, the tuning window does, or it cannot be
    // changed at all.
    const struct {
        int row;
        QString message;
        QString tip;
    } cases[] = {
        {Pn202,
         "Parameter Pn202 can only be modified by changing values within the 'Mechanical System' window!",
         "Electronic Gear Ratio (Numerator): Value can only be modified by changing values within the "
         "Mechanical "
         "System window"},
        {Pn408, "Parameter Pn408 can only be modified with 'Gain Tuning' window!",
         "Torque Function Select: Value can only be modified in Gain Tuning tool window"},
        {Pn512, "Parameter Pn512 cannot be modified by Quindalore!",
         "Output Signal Reversal: Value cannot be modified by Quindalore"},
    };
    // Each attempt acts on the current cell except the double-click, which needs the row to find
    // the cell's position on the viewport.
    const struct {
        const char* name;
        std::function<void(int row)> attempt;
    } attempts[] = {
        {"typing", [&](int) { QTest::keyClick(grid(), Qt::Key_5); }},
        {"F2", [&](int) { QTest::keyClick(grid(), Qt::Key_F2); }},
        {"double-click",
         [&](int row) {
             // As the system delivers one: press, release, double-click, release.
             const QPoint at = grid()->visualRect(grid()->cellIndex(row, 3)).center();
             QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, at);
         }},
    };
    show([&] {
        // Moving across every row by Tab, locked ones included, says nothing.
        grid()->setFocus();
        // From row 1, eleven Tabs reach row 12, the last, so the locked rows are crossed on the
        // way and none is skipped or stops the movement.
        grid()->setCurrentCell(1, 3);
        for (int i = 1; i < grid()->rows(); ++i)
            QTest::keyClick(grid(), Qt::Key_Tab);
        EXPECT_EQ(grid()->currentGridRow(), grid()->rows());
        // Nor does moving onto them by the mouse or from the program.
        for (const auto& c : cases) {
            const QRect cell = grid()->visualRect(grid()->cellIndex(c.row, 3));
            QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
            EXPECT_EQ(grid()->currentGridRow(), c.row);
            // Leaves the locked row first, so that the call after it is a real move onto the cell.
            // None of the cases is Pn000, so that is the row it goes to.
            grid()->setCurrentCell(c.row == Pn000 ? Pn10B : Pn000, 3);
            grid()->setCurrentCell(c.row, 3);
        }
        EXPECT_EQ(script.texts(), QStringList());

        // Each way of trying to change one shows its message once, and nothing changes.
        for (const auto& c : cases) {
            for (const auto& a : attempts) {
                SCOPED_TRACE(QString("%1, %2").arg(c.row).arg(a.name).toStdString());
                grid()->setCurrentCell(c.row, 3);
                grid()->setFocus();
                // Cleared for each attempt, and then one answer is queued, so the comparison below
                // sees exactly the boxes of this attempt.
                script.clear();
                script.answer(vb::vbOK);
                const QString before = value(c.row);
                a.attempt(c.row);
                EXPECT_EQ(script.texts(), QStringList{c.message});
                // value(0) gives a default box if the list is empty, so a missing message is
                // reported as a failed check and does not index past the end.
                EXPECT_EQ(script.boxes().value(0).icon(), vb::vbInformation);
                EXPECT_EQ(grid()->openEditor(), nullptr);
                EXPECT_EQ(value(c.row), before);
            }
            script.clear();
            // An entry made through enterText is refused too, so the lock does not depend on
            // keyboard or mouse handling.
            EXPECT_FALSE(grid()->enterText(c.row, 3, "1"));
            EXPECT_EQ(frm->toolTipFor(c.row), c.tip);
            // The tip is read from column 0 through the model, which shows that it covers the row
            // and not just the value cell.
            EXPECT_EQ(grid()->cellIndex(c.row, 0).data(Qt::ToolTipRole).toString(), c.tip);
        }
        EXPECT_EQ(script.pendingAnswers(), 0);
    });
}

TEST_F(ParameterEditorWindow, ToolTipsShowTheLimitsOfEachKindOfRow) {
    show([&] {
        // Whole-number and hex rows show their limits as stored, a unit row shows them as
        // converted by the owner, hence the "c", and a list row shows only its description because
        // its items already bound the choice.
        EXPECT_EQ(frm->toolTipFor(Pn000), "Basic Function Select: Minimum value is 0; Maximum value is 100");
        EXPECT_EQ(frm->toolTipFor(Pn81B),
                  "Forward Software Limit (mm): Minimum value is -99999999c; Maximum value is 99999999c");
        EXPECT_EQ(frm->toolTipFor(Pn10B),
                  "Speed Control Option: Minimum value is 0000; Maximum value is 002F");
        EXPECT_EQ(frm->toolTipFor(Pn100), "Loop Mode");
    });
}

TEST_F(ParameterEditorWindow, OnlyTheValueColumnTakesTheCurrentCellAndShiftTabGoesUpARow) {
    show([&] {
        // Column 1 is asked for and column 3 is taken; the row is kept.
        grid()->setCurrentCell(Pn000, 1);
        EXPECT_EQ(grid()->currentGridColumn(), 3);
        EXPECT_EQ(grid()->currentGridRow(), Pn000);
        // A click on a description selects the row's value.
        const QRect description = grid()->visualRect(grid()->cellIndex(Pn100, 2));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, description.center());
        EXPECT_EQ(grid()->currentIndex(), grid()->cellIndex(Pn100, 3));
        EXPECT_EQ(grid()->selectionModel()->selectedIndexes(), QModelIndexList{grid()->cellIndex(Pn100, 3)});

        // The first pair moves up from row 3 to row 2. The second starts on the first row, where
        // there is nothing above, and must stay there without leaving the value column.
        for (const auto& [from, to] : {std::pair{Pn100, int(Pn10B)}, std::pair{Pn000, int(Pn000)}}) {
            grid()->setCurrentCell(from, 3);
            grid()->edit(grid()->cellIndex(from, 3));
            // A list row opens an editor named "gridList" and other rows a line edit, so both are
            // looked for; Pn100 is a list row and Pn000 is not.
            QWidget* editor = grid()->viewport()->findChild<QWidget*>("gridList");
            if (!editor)
                editor = grid()->viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
            EXPECT_EQ(grid()->currentGridRow(), to) << from;
            EXPECT_EQ(grid()->currentGridColumn(), 3);
            // A closed editor is deleted later, through a posted event. Flushing those events here
            // keeps the next round's findChild from returning the old editor.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    });
}

// Two states are kept apart: NotCommitted covers entries not yet handed to the owner and ends with
// Apply, while IsDirty lasts beyond both Apply and OK.
TEST_F(ParameterEditorWindow, ApplyAndOkHandTheChangesToTheOwner) {
    show([&] {
        grid()->enterText(Pn000, 3, "5");
        frm->cmdApply()->click();
        EXPECT_EQ(accepted->size(), 1);
        EXPECT_FALSE(frm->NotCommitted());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        EXPECT_TRUE(frm->isVisible());
        EXPECT_TRUE(frm->IsDirty()); // only an upload clears it

        // OK raises the accepted event again although Apply left nothing pending, which is why the
        // total below is two.
        frm->cmdOK()->click();
        EXPECT_FALSE(frm->isVisible());
    });
    EXPECT_EQ(accepted->size(), 2);
    EXPECT_EQ(closed->size(), 1);
    EXPECT_EQ(canceled->size(), 0);
    EXPECT_TRUE(frm->IsDirty());
}

TEST_F(ParameterEditorWindow, CancelAsksOnlyWhenChangesArePending) {
    show([&] {
        grid()->enterText(Pn000, 3, "5");
        // The first answer, No, must leave everything as it was: the window, the entry and the
        // event counts.
        script.answer(vb::vbNo);
        frm->cmdCancel()->click();
        EXPECT_EQ(script.texts(), QStringList{cancelQuestion});
        EXPECT_EQ(script.boxes()[0].style, vb::vbQuestion | vb::vbYesNo);
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(value(Pn000), "5");
        EXPECT_EQ(canceled->size(), 0);

        script.answer(vb::vbYes);
        frm->cmdCancel()->click();
        EXPECT_FALSE(frm->isVisible());
    });
    EXPECT_EQ(canceled->size(), 1);
    EXPECT_EQ(closed->size(), 1);
    // Yes ends the pending state as well as the window, so the same window can be shown again
    // below without a question.
    EXPECT_FALSE(frm->NotCommitted());

    // Nothing pending: no question.
    script.clear();
    // Cancel raises its event even with nothing to discard, so the count goes from one to two;
    // only the question depends on pending changes.
    show([&] { frm->cmdCancel()->click(); });
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(canceled->size(), 2);
}

// The close box asks what Cancel asks while changes are pending: No keeps the window with them,
// Yes drops them as Cancel does, so nothing is left pending for the next showing.
TEST_F(ParameterEditorWindow, CloseBoxAsksAsCancelDoesAndYesDropsTheChanges) {
    show([&] {
        ASSERT_TRUE(grid()->enterText(Pn000, 3, "5"));
        script.answer(vb::vbNo);
        // Asserted, because if the press did not reach the window the checks after it would
        // describe a window nobody tried to close.
        ASSERT_TRUE(CloseBox::press(frm.get()));
        EXPECT_EQ(script.texts(), QStringList{cancelQuestion});
        EXPECT_EQ(script.boxes()[0].style, vb::vbQuestion | vb::vbYesNo);
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(value(Pn000), "5");
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        // Refusing to close raises neither event, so the owner hears nothing until the user says
        // Yes.
        EXPECT_EQ(closed->size() + canceled->size(), 0);

        script.answer(vb::vbYes);
        ASSERT_TRUE(CloseBox::press(frm.get()));
        EXPECT_FALSE(frm->isVisible());
    });
    // The script is not cleared between the two presses, so it holds the question twice, once for
    // No and once for Yes.
    EXPECT_EQ(script.texts(), QStringList(2, cancelQuestion));
    EXPECT_EQ(canceled->size(), 1);
    EXPECT_EQ(accepted->size(), 0);
    EXPECT_EQ(closed->size(), 1);
    EXPECT_FALSE(frm->NotCommitted());
    // Nothing pending: the close box only closes.
    show([&] { EXPECT_FALSE(frm->cmdApply()->isEnabled()); });
    // Still two boxes and one cancelled event after the second showing: with nothing pending the
    // close box adds only a closed event.
    EXPECT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(canceled->size(), 1);
    EXPECT_EQ(closed->size(), 2);
}

TEST_F(ParameterEditorWindow, UploadCallsSetTheFlagsAndRedrawOnlyAnOpenWindow) {
    // Closed: only the flags.
    frm->setIsDirty(true);
    // PostUpload moves the window from dirty to not committed: uploaded values match the device
    // but have yet to be accepted. Both flags change even though the window is not showing.
    frm->PostUpload();
    EXPECT_FALSE(frm->IsDirty());
    EXPECT_TRUE(frm->NotCommitted());
    // On a closed window the call writes nothing, so the stored "0" survives; the same call inside
    // show() below does write.
    frm->ReplaceValueInCell(Pn000, "9");
    EXPECT_EQ(value(Pn000), "0");

    show([&] {
        // The pending state set while the window was closed carries into the showing and enables
        // Apply at once.
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        frm->PostUploadCommitted();
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        owner->table.setCell(ParameterColumn::Value, Pn000, "42");
        // The cell was changed directly in the owner's table, so the grid can show "42" only
        // because PostUpload reads the table again. It also makes the upload pending, which
        // enables Apply.
        frm->PostUpload();
        EXPECT_EQ(grid()->model()->data(grid()->cellIndex(Pn000, 3)).toString(), "42");
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        frm->ReplaceValueInCell(Pn000, "9");
        EXPECT_EQ(value(Pn000), "9");
    });
}

TEST_F(ParameterEditorWindow, HeightHasAFloorAndTheWidthIsFixed) {
    show([&] {
        const int width = frm->width();
        // Asks for 200 pixels more width and far too little height in one call: the width must not
        // move and the height must stop at the minimum.
        frm->resize(width + 200, 10);
        EXPECT_EQ(frm->width(), width);
        EXPECT_EQ(frm->height(), frm->minimumHeight());
        // The grid takes the height; the buttons stay below it.
        frm->resize(width, 600);
        // At 600 pixels the buttons must lie below the grid and still inside the window, so the
        // grid may take only the height they leave.
        EXPECT_GT(frm->cmdOK()->y(), grid()->geometry().bottom());
        EXPECT_LE(frm->cmdOK()->geometry().bottom(), frm->height());
        EXPECT_EQ(frm->cmdCancel()->y(), frm->cmdOK()->y());
        EXPECT_EQ(frm->cmdHelp()->y(), frm->cmdOK()->y());
    });
}

TEST_F(ParameterEditorWindow, HelpOpensTopic13) {
    UtilityFixture::install();
    show([&] { frm->cmdHelp()->click(); });
    // Asserted, since the next line indexes the list and needs an entry in it.
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic13.html"));
}

TEST_F(ParameterEditorWindow, AnOwnerWithoutATableCannotBeShown) {
    // Only the table is taken away. The default arguments also leave the double without a session
    // or project, so the window meets a null table with no other owner data to fall back on.
    struct NoTable : OwnerDouble {
        BlockMatrix* LoadFromProject() override { return nullptr; }
    };
    frmEditor window(std::make_unique<NoTable>());
    // The box's text is not checked here, so any message is accepted and only their number is
    // compared afterwards.
    script.acceptAll();
    EXPECT_FALSE(window.ShowModal());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isLoaded());
    EXPECT_EQ(script.boxes().size(), 1); // the unexpected error, once
}

TEST_F(ParameterEditorWindow, TheWindowWidensSoTheLongestDescriptionShowsWhole) {
    const QString longest = QStringLiteral("Position Control Reference Form Selection Switch, Second Set");
    // Set before the window is shown, so the width of the first showing already has to allow for
    // it.
    owner->table.setCell(ParameterColumn::Description, Pn202, longest);
    bool ran = false;
    show([&] {
        ran = true;
        // Measured with the grid's own font, so the expected width follows the platform and is not
        // a fixed number.
        const int needed = grid()->fontMetrics().horizontalAdvance(longest);
        EXPECT_GE(grid()->columnWidth(2), needed);
        EXPECT_LE(grid()->geometry().right(), frm->width());
        // Help keeps to the right edge, the other buttons to the left.
        EXPECT_GT(frm->cmdHelp()->geometry().right(), grid()->geometry().right() - frm->cmdHelp()->width());
        EXPECT_LE(frm->cmdHelp()->geometry().right(), frm->width());
        EXPECT_EQ(frm->cmdOK()->x(), twips(120));
    });
    EXPECT_TRUE(ran);
}

TEST_F(ParameterEditorWindow, ValuesAndListItemsWidenTheValueColumnAndTheDescriptionsStayWhole) {
    // The protocol's longest item and a long description together: neither is cut to make room for
    // the other, and the window widens for both.
    owner->table.setCell(ParameterColumn::ListItem, Pn800,
                         "RS422|RS422+Echo Back|RS422 + Echoback (RS232 + Echoback)|RS485 + Echoback");
    owner->table.setCell(ParameterColumn::Description, Pn202,
                         "Position Control Reference Form Selection Switch");
    bool ran = false;
    show([&] {
        ran = true;
        BlockMatrixGrid* g = grid();
        // Collects the texts that the grid shows cut; the list has to be empty, and it is printed
        // on failure so that the offending texts can be seen.
        const QStringList cut = shortenedTexts(g);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        // Every item shows whole in the open list, which takes the cell's width.
        ASSERT_TRUE(g->openList(Pn800, 3));
        auto* combo = qobject_cast<QComboBox*>(g->openEditor());
        ASSERT_NE(combo, nullptr);
        combo->hidePopup();
        // The combo's preferred width allows for its longest item, so fitting inside the actual
        // width means that no item is cut.
        EXPECT_LE(combo->sizeHint().width(), combo->width());
        EXPECT_GT(frm->width(), twips(9510));
        EXPECT_LE(g->geometry().right(), frm->width());
    });
    EXPECT_TRUE(ran);
}

TEST_F(ParameterEditorWindow, PastTheScreenADescriptionIsShortenedWithItsWholeTextInTheToolTip) {
    // Twelve copies make a text wider than the screen, the one case where widening the window
    // cannot help.
    const QString endless = QStringLiteral("Position Control Reference Form Selection Switch ").repeated(12);
    owner->table.setCell(ParameterColumn::Description, Pn202, endless);
    bool ran = false;
    show([&] {
        ran = true;
        const int screenWidth = frm->screen()->availableGeometry().width();
        EXPECT_LT(frm->width(), screenWidth);
        BlockMatrixGrid* g = grid();
        // The column is narrower than the text it holds, which confirms that the description
        // really is cut before its tool tip is examined.
        EXPECT_LT(g->columnWidth(2), g->fontMetrics().horizontalAdvance(endless));
        // The value column keeps its width; the description gives way.
        EXPECT_GE(g->columnWidth(3), twips(3000));
        const QRect cell = g->visualRect(g->cellIndex(Pn202, 2));
        // The help event is sent straight to the viewport, so the test need not wait for the hover
        // delay. It carries the same point in local and in screen coordinates.
        QHelpEvent over(QEvent::ToolTip, cell.center(), g->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(g->viewport(), &over);
        // Only the start is compared, so the tip may carry more text after the full description.
        EXPECT_TRUE(QToolTip::text().startsWith(endless)) << QToolTip::text().toStdString();
        // A text that shows whole keeps the window's own tool tip.
        const QRect whole = g->visualRect(g->cellIndex(Pn100, 2));
        QHelpEvent overWhole(QEvent::ToolTip, whole.center(), g->viewport()->mapToGlobal(whole.center()));
        QApplication::sendEvent(g->viewport(), &overWhole);
        EXPECT_EQ(QToolTip::text(), "Loop Mode");
    });
    EXPECT_TRUE(ran);
}
