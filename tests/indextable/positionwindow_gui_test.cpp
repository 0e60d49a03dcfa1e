/*
 * Drives the index window through its grid, keys, buttons and cell dialogs and follows a step from
 * typed text to stored record. An accepted entry is normalised into a cell and marks its row as
 * pending; Apply or OK then checks the rows and writes them to the project, while Cancel and the
 * close box drop them after a question. Grid rows count from 1 and steps and stored records from
 * 0, so row 5 is step 4. Answers to messages and handlers for modal dialogs have to be set up
 * before the action that opens them.
 */
#include "indextable/PositionWindowFixture.h"
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPOut.h"
#include "indextable/frmDialogPosition.h"
#include "support/CloseBox.h"
#include "support/KindSignals.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace PositionWindowFixture;
using Col = IndexRowRules::GridColumn;

namespace {
// The texts stand in column order from Label to Next, so entry i belongs to column Col::Label + i.
const QStringList kFeed = {"Feed", "I+12.500", "10.000", "-", "1.000", "ANNNN", "IT100", "7", "END"};
} // namespace

TEST_F(PositionWindowTest, ATypedStepIsCheckedMarkedAndStoredAtApply) {
    // The window stands alone in this fixture, so it is its own frame.
    EXPECT_EQ(frm->frame(), frm);
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmPosition")), frm);
    EXPECT_EQ(s(frm->windowTitle()), "Index");
    EXPECT_FALSE(frm->cmdApply()->isEnabled());

    // Typed and shown text differ where the entry is normalised: blanks around a label go, numbers
    // get three decimals, and the loop count loses its leading zeros.
    const struct {
        int col;
        const char* typed;
        const char* shown;
    } entries[] = {
        {Col::Label, " Feed ", "Feed"}, {Col::Position, "I+12.5", "I+12.500"},
        {Col::Speed, "10", "10.000"},   {Col::RDST, "-", "-"},
        {Col::RSPD, "1", "1.000"},      {Col::POut, "ANNNN", "ANNNN"},
        {Col::Event, "IT100", "IT100"}, {Col::Loop, "007", "7"},
        {Col::Next, "END", "END"},
    };
    for (const auto& e : entries) {
        EXPECT_TRUE(grid->enterText(1, e.col, QLatin1String(e.typed))) << e.typed;
        EXPECT_EQ(s(cell(e.col, 1)), e.shown);
    }
    // A checked entry is only pending so far: the row is marked and Apply is enabled, but nothing
    // has been announced as applied.
    EXPECT_EQ(s(flags(1)), "dirty=1 notCommitted=1 apply=1 mark=1");
    EXPECT_TRUE(messages.boxes().isEmpty());

    // KindSignals::of gives the object that emits for the table, and the spy has to exist before
    // the click to catch the signal.
    QSignalSpy applied(KindSignals::of(table), &KindSignals::applied);
    frm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(frm->cmdApply()->isEnabled());
    // Apply ends the pending state of the window but leaves the table dirty, since the project now
    // holds something that is not saved.
    EXPECT_TRUE(table->IsDirty());
    EXPECT_TRUE(table->NeedsSaving());
    EXPECT_EQ(s(stored(0, "Label")), "Feed");
    EXPECT_EQ(s(stored(0, "Position")), "I+12.500");
    // The controller fields hold converted whole numbers beside the display text: 12.500 times
    // 1000 gives 12500, and a speed of 10.000 times 60 gives 600.
    EXPECT_EQ(s(stored(0, "ControllerPosition")), "I+12500");
    EXPECT_EQ(s(stored(0, "ControllerSpeed")), "600");
    EXPECT_EQ(s(stored(0, "Loop")), "7");
    EXPECT_EQ(s(stored(0, "Dirty")), "1");
    // The accepted label is now known to the rules, which is what later entries are compared with.
    EXPECT_TRUE(frm->rules().InLabelCollection(QStringLiteral("Feed")));
}

TEST_F(PositionWindowTest, ARefusedEntryShowsOneMessageAndChangesNothing) {
    // Row 3 holds the label that the last two cases collide with: row 1 may not take it again, and
    // row 3 may not name itself as its next step.
    putStep(3, {"Feed"});
    const struct {
        int row;
        int col;
        const char* typed;
        const char* message;
    } cases[] = {
        {1, Col::Position, "I+abc", "Invalid position entry!\r"},
        {1, Col::POut, "ANN", "Invalid output pattern entry!\r"},
        {1, Col::Event, "XT5", "Invalid event entry!\r"},
        {1, Col::Loop, "100000", "100000 exceeds maximum allowable value!\r"},
        {1, Col::Label, "Feed", "Label is already defined!"},
        {3, Col::Next, "Feed", "Next position definition cannot be self!\r"},
    };
    for (const auto& c : cases) {
        messages.clear();
        messages.answer(vb::vbOK);
        // Taken before the entry, so that the comparison shows the refusal marked nothing,
        // whatever state the row was in.
        const QString before = flags(c.row);
        EXPECT_FALSE(grid->enterText(c.row, c.col, QLatin1String(c.typed))) << c.typed;
        ASSERT_EQ(messages.boxes().size(), 1) << c.typed;
        // Only the start of the text is compared, so what follows it in the message is not pinned
        // here.
        EXPECT_TRUE(messages.boxes()[0].text.startsWith(QLatin1String(c.message)))
            << s(messages.boxes()[0].text);
        EXPECT_EQ(messages.boxes()[0].icon(), vb::vbExclamation);
        EXPECT_EQ(s(cell(c.col, c.row)), c.row == 3 && c.col == Col::Label ? "Feed" : "");
        EXPECT_EQ(flags(c.row), before);
    }
}

TEST_F(PositionWindowTest, TheCellDialogsOpenFromF9AndTheCellButtonAndWriteTheirTexts) {
    // Cancel, and OK without a change, leave the cell and every flag as they were.
    putStep(2, {"", "A+1.000", "", "", "", "AZ:NN", "SEL3T250"});
    // The expected flags are read from the row itself, so the test does not depend on how putStep
    // leaves them.
    const QString untouched = flags(2);
    grid->setFocus();
    grid->setCurrentCell(2, Col::Position);
    // The key press below does not return while the modal dialog is open, so the code that closes
    // it has to be waiting beforehand.
    onModal<frmDialogPosition>([](frmDialogPosition& d) {
        EXPECT_TRUE(d.optMove(frmDialogPosition::Absolute)->isChecked());
        d.cmdCancel()->click();
    });
    QTest::keyClick(grid, Qt::Key_F9);
    grid->setCurrentCell(2, Col::POut);
    // OK writes back the same "AZ:NN" that was loaded, and an equal text must not count as an
    // edit.
    onModal<frmDialogPOut>([](frmDialogPOut& d) { d.cmdOK()->click(); });
    QTest::keyClick(grid, Qt::Key_F9);
    grid->setCurrentCell(2, Col::Event);
    onModal<frmDialogEvent>([](frmDialogEvent& d) { d.cmdOK()->click(); });
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(s(cell(Col::Position, 2)), "A+1.000");
    EXPECT_EQ(s(cell(Col::POut, 2)), "AZ:NN");
    EXPECT_EQ(s(cell(Col::Event, 2)), "SEL3T250");
    EXPECT_EQ(flags(2), untouched);

    // F9 on a typed column opens nothing.
    grid->setCurrentCell(1, Col::Speed);
    // Entering a typed column opens its editor, which would otherwise receive the F9 meant for the
    // grid.
    QTest::keyClick(grid, Qt::Key_Escape);
    bool opened = false;
    // This handler is expected to stay unused, so its timer is kept and deleted below; left
    // running, it could catch the dialog of a later step. QPointer turns null if the timer has
    // already deleted itself, and deleting null does nothing.
    QPointer<QTimer> watcher = onModal<QDialog>([](QDialog&) {}, &opened);
    QTest::keyClick(grid, Qt::Key_F9);
    QApplication::processEvents();
    delete watcher;
    EXPECT_FALSE(opened);

    // The Position dialog through F9: an empty cell opens on No Move with the box disabled.
    grid->setCurrentCell(1, Col::Position);
    ASSERT_TRUE(frm->cellButton()->isVisible());
    EXPECT_EQ(s(grid->model()->data(grid->cellIndex(1, Col::Position), Qt::ToolTipRole).toString()),
              "Press [F9] key to invoke dialog box.");
    // The box starts disabled because No Move takes no distance, so Absolute is chosen before the
    // distance is set. The typed -3 comes back with the letter of the move and three decimals, as
    // "A-3.000".
    onModal<frmDialogPosition>([](frmDialogPosition& d) {
        EXPECT_TRUE(d.optMove(frmDialogPosition::NoMove)->isChecked());
        EXPECT_FALSE(d.txtDistance()->isEnabled());
        EXPECT_EQ(s(d.txtDistance()->text()), "0.000");
        d.optMove(frmDialogPosition::Absolute)->click();
        d.txtDistance()->setText(QStringLiteral("-3"));
        d.cmdOK()->click();
    });
    QTest::keyClick(grid, Qt::Key_F9);
    EXPECT_EQ(s(cell(Col::Position, 1)), "A-3.000");
    EXPECT_EQ(s(flags(1)), "dirty=1 notCommitted=1 apply=1 mark=1");

    // The output pattern through the cell button: OK on an empty cell writes five N.
    grid->setCurrentCell(1, Col::POut);
    ASSERT_TRUE(frm->cellButton()->isVisible());
    onModal<frmDialogPOut>([](frmDialogPOut& d) {
        // Output 3 is the second character from the left, so the result is "NZNNN".
        d.optPOut(3, frmDialogPOut::Zone)->click();
        d.cmdOK()->click();
    });
    frm->cellButton()->click();
    EXPECT_EQ(s(cell(Col::POut, 1)), "NZNNN");

    // The event through the cell button while the cell is being typed into: the dialog reads the
    // stored text and the editor's text is dropped.
    grid->setCurrentCell(1, Col::Event);
    // Dialog columns do not open an editor on entry, so it is opened by hand to get an unfinished
    // text into the cell.
    grid->edit(grid->cellIndex(1, Col::Event));
    if (auto* editor = grid->findChild<QLineEdit*>())
        editor->setText(QStringLiteral("typed"));
    onModal<frmDialogEvent>([](frmDialogEvent& d) {
        // InPosition is how an empty cell loads, which shows that the dialog did not read "typed".
        EXPECT_TRUE(d.optEvent(frmDialogEvent::InPosition)->isChecked());
        d.optEvent(frmDialogEvent::Sel0 + 3)->click();
        d.txtTime()->setText(QStringLiteral("250"));
        d.cmdOK()->click();
    });
    frm->cellButton()->click();
    QApplication::processEvents();
    // Checked after the events have run, so a late commit of the editor would be noticed if it
    // overwrote the dialog's text.
    EXPECT_EQ(s(cell(Col::Event, 1)), "SEL3T250");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PositionWindowTest, RowsAreCopiedCutAndPastedWithTheirKeysAndMarkedAsEdits) {
    putStep(1, kFeed);
    // This step names "Feed" as its next one, which makes the cut below leave a reference without
    // a target.
    putStep(2, {"Back", "A+0.000", "10.000", "-", "1.000", "NNNNN", "IT0", "1", "Feed"});
    grid->setFocus();

    // Only the Step cell of steps 0..125 selects a whole row for copying.
    grid->setCurrentCell(1, Col::Label);
    EXPECT_FALSE(table->CanCopyRow());
    grid->setCurrentCell(1, Col::Step);
    EXPECT_TRUE(table->CanCopyRow());
    // Rows of the selection model start at 0, so grid row 1 is model row 0.
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, QModelIndex()));

    // With Shift the keys do nothing; Ctrl+C copies without changing anything.
    const QString before = flags(1);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // The shifted key must leave the row buffer empty; otherwise the plain Ctrl+C after it would
    // prove nothing.
    EXPECT_FALSE(table->CanPasteRow());
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(table->CanPasteRow());
    EXPECT_EQ(flags(1), before);

    // Ctrl+X empties the row; Apply then finds the Next that named its label undefined.
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    for (int col = Col::Label; col <= Col::Next; ++col)
        EXPECT_EQ(s(cell(col, 1)), "") << col;
    // A cut is an edit like a typed one, so the emptied row is pending until Apply.
    EXPECT_EQ(s(flags(1)), "dirty=1 notCommitted=1 apply=1 mark=1");
    QSignalSpy applied(KindSignals::of(table), &KindSignals::applied);
    // The message speaks of step 1, which is grid row 2: its Next still says "Feed", whose label
    // went with the cut. Apply stops there and announces nothing.
    messages.answer(vb::vbOK);
    frm->cmdApply()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Next block 'Feed' for definition 'Step 1' is undefined!\rPlease edit definition.");
    EXPECT_EQ(applied.count(), 0);

    // The last two steps cannot be copied but take a paste; the buffer stays for another paste.
    // A cut row's label is free again, so its first paste keeps it; the second comes without it.
    grid->setCurrentCell(128, Col::Step);
    EXPECT_FALSE(table->CanCopyRow());
    // This paste brings "Feed" back into the table, so the reference from step 1 has a target
    // again and the later Apply can pass.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    grid->setCurrentCell(3, Col::Step);
    // By now row 128 carries the label, so the second paste raises the duplicate message and needs
    // an answer.
    messages.answer(vb::vbOK);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    for (int i = 0; i < kFeed.size(); ++i) {
        EXPECT_EQ(cell(Col::Label + i, 128), kFeed[i]);
        EXPECT_EQ(cell(Col::Label + i, 3), i == 0 ? QString() : kFeed[i]);
    }
    EXPECT_EQ(s(cell(Col::Dirty, 128)), "1");
    // Pasted rows meet the row rules at Apply like typed ones.
    frm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(s(stored(127, "Label")), "Feed");
    EXPECT_EQ(s(stored(127, "ControllerPosition")), "I+12500");
    // An empty cell is stored as null, seen here for the label left out of the paste and below for
    // the position of the cut row.
    EXPECT_EQ(s(stored(2, "Label")), "<null>");
    EXPECT_EQ(s(stored(2, "ControllerPosition")), "I+12500");
    EXPECT_EQ(s(stored(0, "Position")), "<null>");
}

TEST_F(PositionWindowTest, APastedLabelMeetsTheRuleOfATypedOne) {
    // The typed rule and the paste have to show exactly this text, so both checks below share it.
    const QString taken = QStringLiteral("Label is already defined!  Please change label to an unique name!");
    putStep(1, kFeed);
    putStep(2, {"Back", "A+0.000", "10.000", "-", "1.000", "NNNNN", "IT0", "1", "Feed"});
    grid->setFocus();
    grid->setCurrentCell(1, Col::Step);
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);

    // Pasted into several steps, by the keys and by the Edit menu's way in: every step comes
    // without the label another step carries, with the typed rule's message, and the rest of it.
    struct Paste {
        int row;
        bool keys;
    };
    // Rows 4 and 5 collide with the label in row 1, once through the key and once through the
    // table's own method. Row 1 is pasted onto itself, where the label it already carries is no
    // duplicate.
    for (const Paste p : {Paste{4, true}, Paste{5, false}, Paste{1, true}}) {
        SCOPED_TRACE(p.row);
        messages.clear();
        grid->setCurrentCell(p.row, Col::Step);
        // No message is expected for row 1, so no answer is queued that could be left over.
        if (p.row != 1)
            messages.answer(vb::vbOK);
        if (p.keys)
            QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        else
            table->PasteRowContentsIntoBuffer();
        EXPECT_EQ(messages.texts(), p.row == 1 ? QStringList() : QStringList{taken});
        EXPECT_EQ(s(cell(Col::Label, p.row)), p.row == 1 ? "Feed" : ""); // its own step keeps it
        for (int i = 1; i < kFeed.size(); ++i)
            EXPECT_EQ(cell(Col::Label + i, p.row), kFeed[i]);
        EXPECT_EQ(s(cell(Col::Dirty, p.row)), "1");
    }
    // The pastes into rows 4 and 5 add no label, so "Feed" appears once.
    EXPECT_EQ(frm->nextList(), (QStringList{"END", "Feed", "Back"}));

    // A label pasted into a cell's editor is the typed entry it is, and refused as one.
    QApplication::setActiveWindow(frm);
    // The editor needs an active window to hold the focus, and activation arrives through the
    // event loop.
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    grid->setFocus();
    grid->setCurrentCell(4, Col::Label);
    QApplication::processEvents();
    QLineEdit* editor = nullptr;
    // Editors that are closed but not yet deleted can still be children of the grid, so only a
    // visible one is taken.
    for (QLineEdit* e : grid->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_NE(editor, nullptr);
    // Inside an editor Ctrl+V takes the clipboard text and not the buffered row, so a label that
    // row 2 owns is put there.
    QApplication::clipboard()->setText(QStringLiteral("Back"));
    messages.clear();
    messages.answer(vb::vbOK);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(editor->text()), "Back");
    // The paste only changes the editor's text; the label rule is applied when Enter commits it.
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(messages.texts(), QStringList{taken});
    EXPECT_EQ(s(cell(Col::Label, 4)), "");
    // A refused entry may come back in an open editor, which is closed so that it does not outlast
    // the test.
    if (QLineEdit* open = grid->findChild<QLineEdit*>(); open && open->isVisible())
        QTest::keyClick(open, Qt::Key_Escape);
    // The text paste has left the row buffer as it was.
    EXPECT_TRUE(table->CanPasteRow());
}

TEST_F(PositionWindowTest, ApplyRefusesALabelThatTwoStepsCarryAndNamesIt) {
    // A table can hold a label twice without any paste (an older project, a step written by hand).
    putStep(1, kFeed);
    putStep(2, {"Back", "A+0.000", "10.000", "-", "1.000", "NNNNN", "IT0", "1", "Feed"});
    // putStep writes the cells without the check of a typed entry, which is how rows 1 and 5 can
    // both hold "Feed".
    putStep(5, {"Feed", "A+3.000", "10.000", "-", "1.000", "NNNNN", "IT0", "1", "Back"});
    QSignalSpy applied(KindSignals::of(table), &KindSignals::applied);
    // OK has to run the same check as Apply and keep the window open when it fails.
    for (QPushButton* button : {frm->cmdApply(), frm->cmdOK()}) {
        messages.clear();
        messages.answer(vb::vbOK);
        // QPushButton ignores click() while it is disabled, so the button is enabled by hand to
        // reach its handler.
        button->setEnabled(true);
        button->click();
        // The message names the later step first and then the one that has the label: rows 5 and 1
        // are steps 4 and 0.
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Label 'Feed' of step 4 is already defined in "
                                             "step 0!\rPlease change label to an unique name!")});
        EXPECT_EQ(applied.count(), 0);
        EXPECT_TRUE(frm->isVisible());
    }
    // Giving row 5 a label of its own is enough for Apply to go through.
    ASSERT_TRUE(grid->enterText(5, Col::Label, QStringLiteral("Return")));
    frm->cmdApply()->click();
    EXPECT_EQ(applied.count(), 1);
}

TEST_F(PositionWindowTest, TheLastTwoStepsAreNotTypedIntoButTheirDialogsOpen) {
    // Rows 127 and 128 are steps 126 and 127, the end of the table.
    for (const int row : {127, 128}) {
        EXPECT_FALSE(grid->enterText(row, Col::Label, QStringLiteral("x")));
        grid->setCurrentCell(row, Col::Position);
        EXPECT_FALSE(frm->cellButton()->isVisible());
        // The flag shows that the handler really ran; without it, a dialog that failed to open
        // would be noticed only through the cell text.
        bool seen = false;
        onModal<frmDialogPosition>(
            [](frmDialogPosition& d) {
                d.optMove(frmDialogPosition::Stop)->click();
                d.cmdOK()->click();
            },
            &seen);
        // F9 works here although the cell button is hidden, so the way into the dialog does not
        // depend on the button.
        QTest::keyClick(grid, Qt::Key_F9);
        EXPECT_TRUE(seen);
        EXPECT_EQ(s(cell(Col::Position, row)), "STOP");
    }
    // The refused typing above is silent: enterText returns false without a message.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PositionWindowTest, LabelsRenameTheirReferencesAndFeedTheNextList) {
    // The list has no entry at first, not even "END"; that appears with the labels after an
    // accepted entry.
    EXPECT_TRUE(frm->nextList().isEmpty());
    ASSERT_TRUE(grid->enterText(1, Col::Label, QStringLiteral("Feed")));
    // Two rows refer to the label, so the rename has to reach more than the first match.
    ASSERT_TRUE(grid->enterText(2, Col::Next, QStringLiteral("Feed")));
    ASSERT_TRUE(grid->enterText(5, Col::Next, QStringLiteral("Feed")));
    EXPECT_EQ(frm->nextList(), (QStringList{"END", "Feed"}));
    ASSERT_TRUE(grid->enterText(1, Col::Label, QStringLiteral("Return")));
    EXPECT_EQ(s(cell(Col::Next, 2)), "Return");
    EXPECT_EQ(s(cell(Col::Next, 5)), "Return");
    EXPECT_EQ(frm->nextList(), (QStringList{"END", "Return"}));
    // Emptying a label clears the references to it, so no Next is left naming a step that cannot
    // be found.
    ASSERT_TRUE(grid->enterText(1, Col::Label, QString()));
    EXPECT_EQ(s(cell(Col::Next, 2)), "");
}

TEST_F(PositionWindowTest, ApplyCompletesMovelessStepsOrNamesTheFirstIncompleteOne) {
    // Row 1 has an event but no move, speed or distance, which Apply may fill in. Row 5 has a
    // label and a move but lacks other entries, and those are not guessed.
    putStep(1, {"Dwell", "", "", "", "", "NNNNN", "T500", "1", "END"});
    putStep(5, {"Half", "I+2.000"});
    // A typed entry makes the change pending, which putStep alone is not relied on to do.
    ASSERT_TRUE(grid->enterText(5, Col::Speed, QStringLiteral("5")));
    QSignalSpy applied(KindSignals::of(table), &KindSignals::applied);
    messages.answer(vb::vbOK);
    frm->cmdOK()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text), "Definition in step 4 is incomplete!\rPlease edit definition.");
    EXPECT_TRUE(frm->isLoaded());
    EXPECT_EQ(applied.count(), 0);
    // Row 1 was completed before the check reached row 5, so the filled-in speed stays in the grid
    // although OK was refused.
    EXPECT_EQ(s(grid->cellText(1, Col::Speed)), "1.000");

    // Without its label row 5 no longer stops OK, even though nothing was added to it.
    ASSERT_TRUE(grid->enterText(5, Col::Label, QString()));
    frm->cmdOK()->click();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_FALSE(frm->isLoaded());
    // The completed values reach the project too: the missing move is stored as "-" and the
    // missing RSPD as 1.000.
    EXPECT_EQ(s(stored(0, "Position")), "-");
    EXPECT_EQ(s(stored(0, "RSPD")), "1.000");
}

TEST_F(PositionWindowTest, CancelAsksWhileChangesArePendingAndClosesAtOnceWithoutThem) {
    // Set up before the first Cancel, so it also shows that the answer No does not announce a
    // close.
    QSignalSpy closed(KindSignals::of(table), &KindSignals::closed);
    ASSERT_TRUE(grid->enterText(1, Col::Label, QStringLiteral("Feed")));
    messages.answer(vb::vbNo);
    frm->cmdCancel()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");
    EXPECT_EQ(messages.boxes()[0].buttons(), vb::vbYesNo);
    EXPECT_TRUE(frm->isLoaded());
    // After No the typed label is still there, still waiting for Apply.
    EXPECT_EQ(s(cell(Col::Label, 1)), "Feed");

    messages.answer(vb::vbYes);
    frm->cmdCancel()->click();
    EXPECT_FALSE(frm->isLoaded());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(s(cell(Col::Label, 1)), ""); // read back from the project
    EXPECT_FALSE(frm->NotCommitted());
    EXPECT_FALSE(table->IsDirty());

    // Nothing pending: Cancel closes at once.
    ASSERT_TRUE(table->Show_Position());
    frm->cmdCancel()->click();
    EXPECT_FALSE(frm->isLoaded());
    // The count covers the whole test: two questions came from the pending label and none from
    // this last Cancel.
    EXPECT_EQ(messages.boxes().size(), 2);
}

// The close box does what Cancel does: with changes pending it asks; No keeps the window with its
// changes, Yes drops them, and the window opens again on the step the project holds.
TEST_F(PositionWindowTest, TheCloseBoxAsksAsCancelDoesAndDropsTheChangesOnYes) {
    putStep(3, {"DONE", "I+45.000", "10.000", "-", "1.000", "NNNNN", "IT100", "1", "END"});
    // Saving gives the project a known step to return to; the edits below are then measured
    // against it.
    ASSERT_TRUE(table->SaveToDB());
    ASSERT_EQ(s(stored(2, "Position")), "I+45.000");
    // Reset by hand, so that the later check of IsDirty tells of the dropped edits and not of this
    // preparation.
    table->setIsDirty(false);
    QSignalSpy closed(KindSignals::of(table), &KindSignals::closed);

    // Two columns are changed, so a discard that restored only part of the row would show.
    ASSERT_TRUE(grid->enterText(3, Col::Position, QStringLiteral("I+30.000")));
    ASSERT_TRUE(grid->enterText(3, Col::Label, QStringLiteral("FERTIG")));
    messages.answer(vb::vbNo);
    ASSERT_TRUE(CloseBox::press(frm));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(messages.boxes()[0].text),
              "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");
    EXPECT_EQ(messages.boxes()[0].style, vb::vbYesNo | vb::vbQuestion);
    EXPECT_TRUE(frm->isLoaded());
    EXPECT_EQ(closed.count(), 0);
    EXPECT_EQ(s(cell(Col::Label, 3)), "FERTIG");
    EXPECT_EQ(s(cell(Col::Position, 3)), "I+30.000");
    EXPECT_TRUE(frm->cmdApply()->isEnabled());

    messages.answer(vb::vbYes);
    ASSERT_TRUE(CloseBox::press(frm));
    EXPECT_FALSE(frm->isLoaded());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(table->IsDirty());
    // The project was not touched by the typed 30.000, as Apply was never pressed.
    EXPECT_EQ(s(stored(2, "Position")), "I+45.000");

    // Opened again, the window has to read the project and not show leftovers of its former grid.
    ASSERT_TRUE(table->Show_Position());
    EXPECT_EQ(s(grid->cellText(3, Col::Label)), "DONE");
    EXPECT_EQ(s(grid->cellText(3, Col::Position)), "I+45.000");
    EXPECT_FALSE(frm->cmdApply()->isEnabled());

    // Nothing pending: no question.
    ASSERT_TRUE(CloseBox::press(frm));
    EXPECT_FALSE(frm->isLoaded());
    // Both questions came from the pending edits; the last press of the close box added none.
    EXPECT_EQ(messages.boxes().size(), 2);
}

TEST_F(PositionWindowTest, TheWindowKeepsItsWidthAndShowsTheUnitsAndItsHelp) {
    // Equal limits fix the width, while the height can still be changed.
    EXPECT_EQ(frm->minimumWidth(), frm->maximumWidth());
    // 11430 / 15 is 762 pixels, a lower bound because the columns may need more room.
    EXPECT_GE(frm->width(), 11430 / 15);
    frm->resize(frm->width(), 10);
    // A height of 10 is asked for, and the window stops at its smallest, (1875 - 405) / 15 = 98
    // pixels.
    EXPECT_EQ(frm->height(), (1875 - 405) / 15);
    EXPECT_TRUE(grid->isColumnHidden(Col::Dirty));
    QHeaderView* header = grid->horizontalHeader();
    const QStringList captions = {"Step",           "Label",     "Position (mm)",
                                  "Speed (mm/sec)", "RDST (mm)", "RSPD (mm/sec)"};
    for (int col = 0; col < captions.size(); ++col) {
        EXPECT_EQ(grid->model()->headerData(col, Qt::Horizontal).toString(), captions[col]);
        // The width is compared with the caption as measured in the header's own font, so the test
        // holds for whatever font is in use.
        EXPECT_GE(grid->columnWidth(col), header->fontMetrics().horizontalAdvance(captions[col])) << col;
    }
    // The buttons stay inside the window.
    EXPECT_LE(frm->cmdHelp()->geometry().right(), frm->width());
    EXPECT_LE(frm->cmdOK()->geometry().bottom(), frm->height());

    project->setDistanceUnits(QStringLiteral("inch"));
    // The unit is changed in the project first, and this call then brings the captions up to date
    // in the open window.
    table->UpdateUnitsDisplayed();
    EXPECT_EQ(s(grid->model()->headerData(Col::RDST, Qt::Horizontal).toString()), "RDST (inch)");

    frm->cmdHelp()->click();
    // The fixture records the addresses that would be opened, so no browser is needed.
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic7.html"));
}

TEST_F(PositionWindowTest, TypedColumnsTakeKeysAtOnceAndARefusedEntryStaysInItsEditor) {
    QApplication::setActiveWindow(frm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
    grid->setFocus();
    // Pending events are handled first, because the editor may open only after the cell change has
    // returned. A null result means that no visible editor exists.
    const auto openEditor = [this]() -> QLineEdit* {
        QApplication::processEvents();
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };

    // Moving onto a typed column opens its editor; Enter stores the checked entry.
    grid->setCurrentCell(3, Col::Speed);
    QLineEdit* editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Return); // the editor commits once the key is through
    QApplication::processEvents();
    // The typed 12 has passed the same normalising as an entry made through enterText.
    EXPECT_EQ(s(cell(Col::Speed, 3)), "12.000");

    // A refused entry: one message, the cell unchanged, and the editor back on it with the text.
    grid->setCurrentCell(3, Col::Loop);
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The loop count 0 is below what the column accepts, so Enter raises a message that needs this
    // answer.
    messages.answer(vb::vbOK);
    QTest::keyClicks(editor, QStringLiteral("0"));
    QTest::keyClick(editor, Qt::Key_Return); // the editor commits once the key is through
    QApplication::processEvents();
    EXPECT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(s(cell(Col::Loop, 3)), "");
    editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // The refused text is kept for correction in the editor, while the cell itself stays empty.
    EXPECT_EQ(s(editor->text()), "0");
    EXPECT_EQ(grid->currentGridRow(), 3);
    EXPECT_EQ(grid->currentGridColumn(), int(Col::Loop));
    // Escape gives the entry up, and the cell has to be as empty as before.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(s(cell(Col::Loop, 3)), "");

    // After an accepted entry the Next cells offer "END" and the labels, and still take typing.
    ASSERT_TRUE(grid->enterText(4, Col::Label, QStringLiteral("Back")));
    grid->setCurrentCell(3, Col::Next);
    QApplication::processEvents();
    auto* list = grid->findChild<QComboBox*>(QStringLiteral("gridList"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isEditable());
    // The entries are "END" and the one label in the table, so "Back" is at index 1.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(s(list->itemText(1)), "Back");
    list->setCurrentIndex(1);
    // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal is
    // sent by hand to make the grid take the entry.
    emit list->activated(1);
    QApplication::processEvents();
    EXPECT_EQ(s(cell(Col::Next, 3)), "Back");

    // The dialog columns do not open an editor on entry.
    grid->setCurrentCell(3, Col::Event);
    EXPECT_EQ(openEditor(), nullptr);
    // Still the single message of the refused loop count; nothing after it was turned down.
    EXPECT_EQ(messages.boxes().size(), 1);
}

TEST_F(PositionWindowTest, AnUploadWaitsForItsCommitWithApplyEnabled) {
    ASSERT_TRUE(grid->enterText(1, Col::Loop, QStringLiteral("3")));
    frm->cmdApply()->click();
    // Apply has to be disabled here, or the check after PostUpload would prove nothing.
    ASSERT_FALSE(frm->cmdApply()->isEnabled());
    // The label is written straight into the table's cells, as an upload does, without passing the
    // entry check or marking an edit.
    table->LoadFromProject()->setCell(IndexColumn::Label, 2, QStringLiteral("label2"));
    frm->PostUpload();
    EXPECT_EQ(s(grid->cellText(2, Col::Label)), "label2");
    // An uploaded value is not an edit of the user's, so the window is not dirty, yet Apply is
    // enabled until the commit is reported.
    EXPECT_FALSE(frm->IsDirty());
    EXPECT_TRUE(frm->cmdApply()->isEnabled());
    frm->PostUploadCommitted();
    EXPECT_FALSE(frm->cmdApply()->isEnabled());
    // Unloaded, the window keeps the state for its next showing.
    frm->Unload();
    // The call comes while no window is loaded, so the state has to be remembered and applied by
    // the next Show_Position.
    frm->PostUpload();
    ASSERT_TRUE(table->Show_Position());
    EXPECT_TRUE(frm->cmdApply()->isEnabled());
}
