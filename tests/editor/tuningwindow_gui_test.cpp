// The gain tuning window over an owner double: its grid and checks, the notch filter controls,
// the rigidity list and its question, the buttons, and the device's rigidity read from the fake
// module when online.

#include "editor/frmTuning.h"
#include "mainwindow/MainWindowState.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/ApplicationFont.h"
#include "support/CloseBox.h"
#include "support/DeviceFixture.h"
#include "support/GridTexts.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"
#include "support/WindowTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace PC = ParameterColumn;

namespace {

// Rows count from 1, the way the block matrix is addressed here, while the vectors of rule sets
// count from 0, hence the "- 1" wherever a Row indexes isNibble. RowCount takes the value of the
// last name, 6, so a row added after Pn10A must move that assignment too, or the table stays one
// row short.
enum Row { Pn100 = 1, Pn110, Pn408, Pn409, Pn401, Pn10A, RowCount = Pn10A };

/// The tuning group as its window sees it: six rows, two hex-digit rule sets (ids 5 and 7).
class TuningOwnerDouble : public TuningWindowOwner {
public:
    TuningOwnerDouble() {
        table.resize(PC::Count, RowCount);
        row(Pn100, "Pn100", "Speed Loop Gain", "40", "10", "20000", "Hz");
        // The trailing 5 ties the row to the first hex-digit rule set. Its Max of 0021 agrees with
        // the counts 2, 3, 0, 0 of that set.
        row(Pn110, "Pn110", "Online Autotuning Switches", "0010", "0000", "0021", "", 5);
        // The Max here, 1111, is deliberately not what rule set 7 permits (0101), so a test can
        // tell which of the two the window uses.
        row(Pn408, "Pn408", "Torque Function Switches", "0100", "0000", "1111", "", 7);
        row(Pn409, "Pn409", "Notch Filter Frequency", "2000", "50", "2000", "Hz");
        row(Pn401, "Pn401", "Torque Reference Filter Time Constant", "100", "0", "65535", "0.01 ms");
        row(Pn10A, "Pn10A", "Feed Forward Selection", "Off", "0", "1", "");
        // A list id other than "0" makes this a list row, whose text the window accepts without a
        // range or digit check.
        table.setCell(PC::ListID, Pn10A, "4");
    }
    // Fills one row with its mark cleared. The rule set id goes into isNibble at r - 1, and 0
    // stands for a plain decimal or list row. Resizing on each call keeps the ids already stored,
    // and the first call fills the new places with 0.
    void row(int r, const char* pn, const char* description, const char* value, const char* min,
             const char* max, const char* units, qint32 nibble = 0) {
        table.setCell(PC::Pn, r, pn);
        table.setCell(PC::Description, r, description);
        table.setCell(PC::Value, r, value);
        table.setCell(PC::Min, r, min);
        table.setCell(PC::Max, r, max);
        table.setCell(PC::Units, r, units);
        table.setCell(PC::ListID, r, "0");
        table.setCell(PC::Dirty, r, "0");
        isNibble.resize(RowCount);
        isNibble[r - 1] = nibble;
    }
    qint16 RowsInArray() const override { return RowCount; }
    // The window gets the double's own table, not a copy, so an entry made in the grid can be read
    // back from owner->table at once, without accepting it first.
    BlockMatrix* LoadFromProject() override { return &table; }
    QVector<qint32> IsNibble() const override { return isNibble; }
    QVector<qint32> NibbleID() const override { return {5, 7}; }
    // Runs parallel to NibbleID(): the first entry belongs to id 5, the second to id 7. Each
    // number is the count of values a digit may take, lowest digit first. So {2, 3, 0, 0} allows 0
    // to 1 in the last digit, 0 to 2 in the one before it and 0 in the others, which gives the
    // maximum 0021; {2, 0, 2, 0} gives 0101.
    QVector<std::array<qint32, 4>> NibbleAllowed() const override { return {{2, 3, 0, 0}, {2, 0, 2, 0}}; }
    Session* session() const override { return sessionUsed; }
    const clsPL2Project* project() const override { return projectShown; }

    // Session and project are borrowed; makeWindow() sets both before the window is built over the
    // double.
    Session* sessionUsed = nullptr;
    const clsPL2Project* projectShown = nullptr;

    BlockMatrix table;
    QVector<qint32> isNibble;
};

/// A main-window state that records the tuning download and lets a test act inside it.
class TuningState : public MainWindowState {
public:
    int downloads = 0;
    std::function<void()> onDownload;
    // Counts the call first and then runs the test's hook, so whatever the hook changes is in
    // place before the window's download handler goes on.
    void TuningDownload() override {
        ++downloads;
        if (onDownload)
            onDownload();
    }
};

// One window over one owner double, built anew for each test. Members are destroyed in reverse
// order, so the spies go before the window whose signals they watch, and the window goes before
// the main-window state in the base class that it borrows from.
class TuningWindowTest : public DeviceFixture<TuningState> {
protected:
    TuningWindowTest() : DeviceFixture<TuningState>(19200, true) {}

    void SetUp() override {
        // A fatal failure inside the base SetUp() returns from that function alone. The macro
        // passes the stop on, so no window is built over a half-prepared device.
        ASSERT_NO_FATAL_FAILURE(DeviceFixture<TuningState>::SetUp());
        UtilityFixture::install();
        WindowList::clear();
        // The project has to be current before makeWindow() runs, because the double is given
        // state.CurrentProject() there.
        ASSERT_TRUE(
            state.setCurrentProject(std::make_shared<clsPL2Project>(state.session(), ProjectChildFactory{})));
        makeWindow();
    }

    /// A new window over a new owner double, at the application font of the moment.
    void makeWindow() {
        // The old window goes first, and its owner double with it. From here until the assignment
        // below, `owner` must not be used.
        frm.reset();
        auto double_ = std::make_unique<TuningOwnerDouble>();
        double_->sessionUsed = &state.session();
        double_->projectShown = state.CurrentProject();
        // The plain pointer is taken before the double moves into the window, which owns it from
        // then on. It stays valid as long as this window does.
        owner = double_.get();
        frm = std::make_unique<frmTuning>(std::move(double_));
        frm->setFormType("Tuning");
        // The spies count from here over all showings of this window, so tests that show it
        // several times expect running totals, not counts per showing.
        accepted = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeAccepted);
        canceled = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::ChangeCanceled);
        closed = std::make_unique<QSignalSpy>(&frm->events(), &ToolWindowEvents::WindowClosed);
        rigidity = std::make_unique<QSignalSpy>(&frm->tuningEvents(), &TuningWindowEvents::RigidityChanged);
    }

    /// Shows the window modally with `steps` inside; closed if they leave it open: by its close box,
    /// or by its owner's Unload while edits are pending (the close box would ask).
    bool show(const std::function<void()>& steps) {
        // A timer of 0 ms fires once an event loop runs, and the one that runs is that of
        // ShowModal() below; the steps therefore act on a window already open. A failed ASSERT
        // inside the steps leaves only their lambda, so the closing code still runs and the test
        // does not hang in the modal loop.
        QTimer::singleShot(0, [&] {
            steps();
            if (frm->isVisible() && frm->NotCommitted())
                frm->Unload();
            else if (frm->isVisible())
                frm->close();
        });
        return frm->ShowModal();
    }
    // Read from the owner's table rather than the grid, so hidden rows such as Pn408 and Pn409 can
    // be checked the same way.
    QString value(int row) const { return owner->table.cell(PC::Value, row); }
    QString dirty(int row) const { return owner->table.cell(PC::Dirty, row); }
    BlockMatrixGrid* grid() const { return frm->vsFG(); }
    /// Types into the frequency box and leaves it.
    bool typeFrequency(const QString& text) {
        // Setting the text from code does not count as leaving the box, so the check is called
        // directly. It returns false when the entry is refused and true when it is taken or empty.
        frm->txtNotchFilterFrequency()->setText(text);
        return frm->txtNotchFilterFrequency_Validate();
    }

    ScriptedMessages script;
    TuningOwnerDouble* owner = nullptr;
    std::unique_ptr<frmTuning> frm;
    std::unique_ptr<QSignalSpy> accepted, canceled, closed, rigidity;
};

TEST_F(TuningWindowTest, LoadingOfflineShowsTheTuningRowsLevelFourAndNoDownload) {
    owner->table.setCell(PC::Value, Pn408, "0100"); // notch filter off
    EXPECT_TRUE(show([&] {
        EXPECT_EQ(frm->windowTitle(), "Gain Tuning");
        EXPECT_TRUE(frm->isModal());
        EXPECT_TRUE(MainModule::IsToolWindowOpened("frmTuning"));
        // Columns 1 to 3 stay visible. Column 3 holds the value and is the one the tests type
        // into.
        for (int col = 0; col < PC::Count; ++col)
            EXPECT_EQ(grid()->isColumnHidden(col), col == 0 || col > 3) << col;
        // Pn408 and Pn409 are hidden because the notch check box and the frequency box stand for
        // them. Their rows remain in the table, and those two controls write to them.
        for (int row = 1; row <= RowCount; ++row)
            EXPECT_EQ(grid()->isGridRowHidden(row), row == Pn408 || row == Pn409) << row;
        EXPECT_EQ(grid()->gridModel()->cellForeColor(Pn110, 3), QColor(0, 0, 255));
        // An invalid colour means the cell has none of its own and is drawn in the default one.
        EXPECT_FALSE(grid()->gridModel()->cellForeColor(Pn100, 3).isValid());

        QStringList items;
        for (int i = 0; i < frm->cmbRigidity()->count(); ++i)
            items << frm->cmbRigidity()->itemText(i);
        EXPECT_EQ(items.size(), 10);
        EXPECT_EQ(items.first(), "Low Rigidity [1/10]");
        EXPECT_EQ(items.last(), "High Rigidity [10/10]");
        // With no device to ask, the list falls back to level 4. A level is its list index plus
        // one, so this is the item at index 3.
        EXPECT_EQ(frm->cmbRigidity()->currentText(), "Medium Rigidity [4/10]");
        EXPECT_EQ(frm->Rigidity(), 4);
        EXPECT_EQ(frm->lblRigidity()->text(), "Offline");
        EXPECT_FALSE(frm->cmdDownload()->isEnabled());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        EXPECT_FALSE(frm->chkNotchFilter()->isChecked());
        EXPECT_FALSE(frm->txtNotchFilterFrequency()->isEnabled());
        EXPECT_FALSE(frm->lblHz()->isEnabled());
        EXPECT_EQ(frm->txtNotchFilterFrequency()->text(), "2000");

        // Units follow the description once; a second showing finds the "(".
        EXPECT_EQ(owner->table.cell(PC::Description, Pn100), "Speed Loop Gain (Hz)");
        EXPECT_EQ(owner->table.cell(PC::Description, Pn110), "Online Autotuning Switches");

        // Accepting at once asks nothing.
        frm->cmdApply_Click();
    }));
    EXPECT_TRUE(script.boxes().isEmpty());
    // Accepting is reported even with nothing edited, and it leaves the window open: show() closes
    // it afterwards, which gives the single WindowClosed and no ChangeCanceled.
    EXPECT_EQ(accepted->size(), 1);
    EXPECT_EQ(rigidity->size(), 0);
    EXPECT_EQ(closed->size(), 1);
    EXPECT_EQ(canceled->size(), 0);
    EXPECT_FALSE(MainModule::IsToolWindowOpened("frmTuning"));
    show([] {});
    EXPECT_EQ(owner->table.cell(PC::Description, Pn100), "Speed Loop Gain (Hz)");
    EXPECT_FALSE(frm->IsDirty());
}

TEST_F(TuningWindowTest, TheNotchBoxShowsPn408WithoutTouchingItAndAClickChangesOnlyItsLastDigit) {
    owner->table.setCell(PC::Value, Pn408, "0101");
    show([&] {
        EXPECT_TRUE(frm->chkNotchFilter()->isChecked());
        EXPECT_TRUE(frm->txtNotchFilterFrequency()->isEnabled());
        // Loading changed nothing.
        EXPECT_EQ(value(Pn408), "0101");
        EXPECT_EQ(dirty(Pn408), "0");
        EXPECT_FALSE(frm->IsDirty());
        EXPECT_FALSE(frm->cmdApply()->isEnabled());

        // One click changes 0101 to 0100: the 1 in the third digit from the right belongs to
        // another switch and has to survive.
        frm->chkNotchFilter()->click();
        EXPECT_EQ(value(Pn408), "0100");
        EXPECT_EQ(dirty(Pn408), "1");
        EXPECT_TRUE(frm->IsDirty());
        EXPECT_TRUE(frm->NotCommitted());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        EXPECT_FALSE(frm->txtNotchFilterFrequency()->isEnabled());
        frm->chkNotchFilter()->click();
        EXPECT_EQ(value(Pn408), "0101");
    });

    // A short value is taken as four digits; a last character that is no digit is "off".
    const struct {
        const char* stored;
        bool checked;
        const char* after;
    } cases[] = {{"1", true, "0000"}, {"010X", false, "0101"}, {"", false, "0001"}};
    // "1" is read as 0001, so the box is checked and a click gives 0000. "010X" reads as off, and
    // the click replaces the X, giving 0101. The empty value counts as 0000 and becomes 0001. Each
    // round ends with an edit pending, so show() closes it by Unload and no question needs an
    // answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        owner->table.setCell(PC::Value, Pn408, c.stored);
        show([&] {
            EXPECT_EQ(frm->chkNotchFilter()->isChecked(), c.checked);
            frm->chkNotchFilter()->click();
            EXPECT_EQ(value(Pn408), c.after);
        });
    }
}

TEST_F(TuningWindowTest, AFrequencyOrLimitBeyondSixteenBitsReadsAsZero) {
    // 70000 does not fit in sixteen bits. Cutting it down would leave 4464, a believable but wrong
    // frequency; the window must give 0 instead. The limit "abc" is no number and reads as 0 as
    // well, while the good lower limit of 50 is unaffected.
    owner->table.setCell(PC::Value, Pn409, "70000");
    owner->table.setCell(PC::Max, Pn409, "abc");
    show([&] {
        EXPECT_EQ(frm->NotchFilterFrequency(), 0);
        EXPECT_EQ(frm->FrequencyLowerLimit(), 50);
        EXPECT_EQ(frm->FrequencyUpperLimit(), 0);
        // The box shows the number that was read, not the stored text.
        EXPECT_EQ(frm->txtNotchFilterFrequency()->text(), "0");
    });
}

TEST_F(TuningWindowTest, TheFrequencyBoxTakesWholeNumbersInItsRange) {
    // The last digit 1 switches the notch filter on, which enables the frequency box.
    owner->table.setCell(PC::Value, Pn408, "0001");
    // Both limits come from the Min and Max cells of Pn409. The two refusals, not an integer and
    // out of range, differ in their first sentence and share this rest.
    const QString range =
        "\rValue must be an integer in the range from 50 and 2000.\rPrevious value will be restored.";
    show([&] {
        // Empty: nothing changes, the box stays empty.
        EXPECT_TRUE(typeFrequency(""));
        EXPECT_EQ(frm->txtNotchFilterFrequency()->text(), "");
        EXPECT_FALSE(frm->IsDirty());

        // 49 and 2001 lie one step outside the limits. "12.5" is refused as no integer rather than
        // rounded.
        for (const auto& [typed, first] : {std::pair{"abc", "Frequency value entered is not an integer!"},
                                           std::pair{"12.5", "Frequency value entered is not an integer!"},
                                           std::pair{"2001", "Frequency value entered is out of range!"},
                                           std::pair{"49", "Frequency value entered is out of range!"}}) {
            SCOPED_TRACE(typed);
            // Boxes of the previous round are dropped, so the comparison below also proves that
            // one refusal shows exactly one message.
            script.clear();
            script.answer(vb::vbOK);
            EXPECT_FALSE(typeFrequency(typed));
            EXPECT_EQ(script.texts(), QStringList{QLatin1String(first) + range});
            EXPECT_EQ(script.boxes().first().icon(), vb::vbExclamation);
            EXPECT_EQ(frm->txtNotchFilterFrequency()->text(), "2000");
            EXPECT_EQ(value(Pn409), "2000");
            EXPECT_EQ(dirty(Pn409), "0");
        }
        EXPECT_FALSE(frm->IsDirty());

        // 50 is the lower limit itself, so the range includes its ends. The leading zero is
        // dropped both in the box and in the table.
        EXPECT_TRUE(typeFrequency("050"));
        EXPECT_EQ(frm->txtNotchFilterFrequency()->text(), "50");
        EXPECT_EQ(value(Pn409), "50");
        EXPECT_EQ(dirty(Pn409), "1");
        EXPECT_TRUE(frm->IsDirty());
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
    });
}

TEST_F(TuningWindowTest, GridEntriesAreCheckedRewrittenAndMarkTheirRow) {
    // The maximum follows from the digit counts 2, 3, 0, 0 of rule set 5: the highest digits are
    // 1, 2, 0 and 0 from the right, written 0021.
    const QString digitMessage =
        "Value has digit out of range!\rMinimum allowable value is 0000.\rMaximum allowable value is 0021.";
    const struct {
        int row;
        const char* typed;
        const char* stored; ///< null: refused
        // Empty when no box is expected. An empty entry for Pn100 is refused too, but silently.
        QString message;
    } cases[] = {
        {Pn100, "", nullptr, ""},
        {Pn100, "070", "70", ""},
        {Pn100, "12.5", nullptr,
         "Value must be an integer in the range from 10 and 20000.\rPrevious value has been restored!"},
        {Pn100, "abc", nullptr,
         "Value must be an integer in the range from 10 and 20000.\rPrevious value has been restored!"},
        {Pn100, "20001", nullptr,
         "The value 20001 is out of the allowable range!\rValue must range from 10 to 20000."},
        {Pn110, "a", nullptr, digitMessage}, // becomes 000A: digit 0 allows only 0 and 1
        {Pn110, "1", "0001", ""},
        {Pn110, "21", "0021", ""},
        {Pn110, "12345", nullptr, "The value 12345 is greater than 4 hexadecimals!  Please modify!"},
        {Pn110, "12G4", nullptr, "The value 12G4 contains non-hexadecimal characters!  Please modify!"},
        {Pn110, "0100", nullptr, digitMessage}, // a digit whose count is 0 must be 0
        {Pn10A, "anything", "anything", ""},    // list rows are not checked
    };
    show([&] {
        // The cases share one table and build on each other: "070" leaves 70 in Pn100, and the
        // refused entries after it must leave that 70 alone. Reordering them changes what `before`
        // holds.
        for (const auto& k : cases) {
            SCOPED_TRACE(k.typed);
            script.clear();
            if (!k.message.isEmpty())
                script.answer(vb::vbOK);
            const QString before = value(k.row);
            // The mark is cleared before the entry, so a "1" afterwards can come from this entry
            // alone.
            owner->table.setCell(PC::Dirty, k.row, "0");
            EXPECT_EQ(grid()->enterText(k.row, 3, k.typed), k.stored != nullptr);
            EXPECT_EQ(value(k.row), k.stored ? QString(k.stored) : before);
            EXPECT_EQ(dirty(k.row), k.stored ? "1" : "0");
            EXPECT_EQ(script.texts(), k.message.isEmpty() ? QStringList{} : QStringList{k.message});
        }
        // The same text again marks nothing.
        owner->table.setCell(PC::Dirty, Pn100, "0");
        // Pn100 still holds 70 from the "070" case. The entry is accepted, but as the value does
        // not change the row stays unmarked.
        EXPECT_TRUE(grid()->enterText(Pn100, 3, "70"));
        EXPECT_EQ(dirty(Pn100), "0");
        EXPECT_TRUE(frm->IsDirty());
    });
}

TEST_F(TuningWindowTest, ToolTipsNameTheLimitsAndAMissingRuleSetFallsBackToTheFirst) {
    show([&] {
        // The unit is in the tip because loading the window has already added it to the
        // description in the table.
        EXPECT_EQ(frm->toolTipFor(Pn100),
                  "Speed Loop Gain (Hz): Minimum value is 10; Maximum value is 20000");
        EXPECT_EQ(frm->toolTipFor(Pn110),
                  "Online Autotuning Switches: Minimum value is 0000; Maximum value is 0021");
        // The limit is 0101 from the counts of rule set 7, not the 1111 in the row's Max cell.
        EXPECT_EQ(frm->toolTipFor(Pn408),
                  "Torque Function Switches: Minimum value is 0000; Maximum value is 0101");
    });
    // 99 is in neither place of NibbleID(), so the window uses the first set, and the maximum
    // turns from 0101 into 0021.
    owner->isNibble[Pn408 - 1] = 99;
    show([&] {
        EXPECT_EQ(frm->toolTipFor(Pn408),
                  "Torque Function Switches: Minimum value is 0000; Maximum value is 0021");
    });
}

TEST_F(TuningWindowTest, AChosenLevelIsAskedAboutWhenAcceptedAndCancelDropsIt) {
    show([&] {
        // Selecting an item from code does not emit activated(), so the signal is sent by hand as
        // if the user had chosen index 7. The level comes from the signal's index: 7 + 1 = 8.
        emit frm->cmbRigidity()->activated(7);
        EXPECT_EQ(rigidity->size(), 1);
        EXPECT_TRUE(frm->ChangedRigidity());
        EXPECT_EQ(frm->Rigidity(), 8);
        // A chosen level is tracked by its own flag, apart from the edits in the grid, so it does
        // not make the window dirty or uncommitted.
        EXPECT_FALSE(frm->IsDirty());
        EXPECT_FALSE(frm->NotCommitted());

        // The owner reads the flag when the change is accepted.
        bool changedWhenAccepted = true;
        const QMetaObject::Connection reading =
            QObject::connect(&frm->events(), &ToolWindowEvents::ChangeAccepted,
                             [&] { changedWhenAccepted = frm->ChangedRigidity(); });
        // The answers are used in order: Cancel for the question about the four parameters, then
        // OK for the notice that the change was dropped.
        script.answer(vb::vbCancel).answer(vb::vbOK);
        frm->cmdOK_Click();
        EXPECT_EQ(
            script.texts(),
            (QStringList{"Rigidity setting has been changed.\rParameters 100, 101, 102, and 401 will be "
                         "changed during download.",
                         "Rigidity change has been canceled."}));
        EXPECT_EQ(script.boxes()[0].buttons(), vb::vbOKCancel);
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
        // The flag has to be cleared before ChangeAccepted goes out. Otherwise the owner would
        // take over a level the user has just turned down.
        EXPECT_FALSE(changedWhenAccepted);
        EXPECT_EQ(frm->Rigidity(), 8); // the list keeps the choice
        // The connected lambda refers to a local variable of these steps. Left connected, the next
        // accept would write to it after it is gone.
        QObject::disconnect(reading);
    });
    // Cancel in the question drops the level but not the accept itself, so the owner still hears
    // of it once.
    EXPECT_EQ(accepted->size(), 1);

    // OK in the question keeps the level pending; loading clears the flag again.
    script.clear();
    show([&] {
        EXPECT_FALSE(frm->ChangedRigidity());
        emit frm->cmbRigidity()->activated(2);
        script.answer(vb::vbOK);
        frm->cmdApply_Click();
        EXPECT_TRUE(frm->ChangedRigidity());
        EXPECT_EQ(frm->Rigidity(), 3);
    });
}

TEST_F(TuningWindowTest, CancelAndTheCloseBoxAskOnlyWithUncommittedEdits) {
    // Without edits Cancel asks nothing and is reported at once.
    show([&] { frm->cmdCancel_Click(); });
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(canceled->size(), 1);

    show([&] {
        EXPECT_TRUE(grid()->enterText(Pn100, 3, "41"));
        script.answer(vb::vbNo);
        frm->cmdCancel_Click();
        EXPECT_TRUE(frm->isVisible());
        // After No the count stays at 1, the one from the first showing; the owner must not reread
        // its table while the user keeps the edit.
        EXPECT_EQ(canceled->size(), 1);
        script.answer(vb::vbYes);
        frm->cmdCancel_Click();
    });
    // Two copies of the same text: the first was answered No, the second Yes.
    EXPECT_EQ(script.texts(),
              QStringList(2, "Modified values will be lost if changes are cancelled!\rDo you wish "
                             "to discard changes?"));
    EXPECT_EQ(canceled->size(), 2);
    EXPECT_FALSE(frm->NotCommitted());

    // The close box asks the same: No keeps the window with the edit, Yes drops it as Cancel does.
    script.clear();
    // Earlier showings have already added to the closed count, so the check below looks at the
    // difference.
    const int closedBefore = closed->size();
    show([&] {
        // 42 is neither the starting value 40 nor the 41 typed before, so this entry is a change
        // whichever of them the cell holds.
        ASSERT_TRUE(grid()->enterText(Pn100, 3, "42"));
        script.answer(vb::vbNo);
        ASSERT_TRUE(CloseBox::press(frm.get()));
        EXPECT_TRUE(frm->isVisible());
        EXPECT_EQ(value(Pn100), "42");
        EXPECT_EQ(canceled->size(), 2);
        script.answer(vb::vbYes);
        ASSERT_TRUE(CloseBox::press(frm.get()));
        EXPECT_FALSE(frm->isVisible());
    });
    EXPECT_EQ(script.texts(),
              QStringList(2, "Modified values will be lost if changes are cancelled!\rDo you wish "
                             "to discard changes?"));
    // Two presses of the close box, one WindowClosed: the press answered with No reports nothing.
    EXPECT_EQ(closed->size(), closedBefore + 1);
    EXPECT_EQ(canceled->size(), 3);
    EXPECT_EQ(accepted->size(), 0);
    EXPECT_FALSE(frm->NotCommitted());
    show([&] { EXPECT_FALSE(frm->cmdApply()->isEnabled()); });

    // Nothing pending: the close box only closes.
    script.clear();
    show([] {});
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(canceled->size(), 3);
}

TEST_F(TuningWindowTest, UploadCallsSetTheFlagsAndReachAnOpenWindowOnly) {
    frm->PostUpload(); // closed: flags only
    // Uploaded values await a commit but are not the user's edits, so NotCommitted is set while
    // IsDirty stays false.
    EXPECT_TRUE(frm->NotCommitted());
    EXPECT_FALSE(frm->IsDirty());
    frm->ReplaceValueInCell(Pn100, "99");
    EXPECT_EQ(value(Pn100), "40");
    // The flag set while the window was closed survives loading, unlike the rigidity flag, and so
    // Apply is enabled from the start. Committing the upload disables it again.
    show([&] {
        EXPECT_TRUE(frm->cmdApply()->isEnabled());
        frm->PostUploadCommitted();
        EXPECT_FALSE(frm->cmdApply()->isEnabled());
        frm->ReplaceValueInCell(Pn100, "99");
        EXPECT_EQ(value(Pn100), "99");
    });
}

TEST_F(TuningWindowTest, EveryTextShowsWholeAtTheDefaultFontAndAWiderOne) {
    for (const FontScale& font : checkedFontScales()) {
        SCOPED_TRACE(font.name);
        // Must come before makeWindow(), because the window takes its sizes from the application
        // font in force when it is built. The scale ends with this round of the loop.
        ScopedApplicationFont applied(font.scale);
        makeWindow();
        owner->table.setCell(PC::Value, Pn408, "0001");
        // The units come last, added when the window is shown.
        owner->table.setCell(PC::Description, Pn100,
                             "Speed Loop Integral Time Constant Used While Tuning Online");
        owner->table.setCell(PC::Units, Pn100, "0.01 ms");
        show([&] {
            QStringList clipped = clippedTexts(frm.get());
            for (QComboBox* box : frm->findChildren<QComboBox*>())
                noteClippedText(clipped, frm.get(), box, box->currentText(), box->sizeHint());
            // The descriptions keep their units: the column and the window widen to the longest,
            // up to the screen's edge.
            BlockMatrixGrid* grid = frm->vsFG();
            clipped << textsCutWithoutReason(grid, frm.get());
            // The right edge of the value column has to lie inside the viewport; otherwise part of
            // the values would be reached by scrolling sideways only.
            EXPECT_LE(grid->columnViewportPosition(3) + grid->columnWidth(3), grid->viewport()->width());
            // Both texts the controller's level can show, at the label's own font.
            for (const QString& text : {QStringLiteral("Offline"), QStringLiteral("10")}) {
                // Set directly, since the window is offline in this test and would show nothing
                // but "Offline".
                frm->lblRigidity()->setText(text);
                noteClippedText(clipped, frm.get(), frm->lblRigidity(), text, frm->lblRigidity()->sizeHint());
            }
            EXPECT_TRUE(clipped.isEmpty()) << qPrintable(clipped.join("; "));
        });
    }
}

TEST_F(TuningWindowTest, TheHeightSnapsToItsLimitsAndTheWidthStays) {
    show([&] {
        const int width = frm->width();
        // The height at first showing is also the greatest one allowed, so it serves as the upper
        // limit in the checks below.
        const int tallest = frm->height();
        // Asks for too much width and too little height at once: the width must not follow, and
        // the height must stop at a minimum between 10 and the starting height.
        frm->resize(width + 200, 10);
        EXPECT_EQ(frm->width(), width);
        EXPECT_GT(frm->height(), 10);
        EXPECT_LT(frm->height(), tallest);
        frm->resize(width, tallest + 300);
        EXPECT_EQ(frm->height(), tallest);
        // The buttons follow the grid, inside the window.
        EXPECT_LE(frm->cmdOK()->mapTo(frm.get(), QPoint(0, frm->cmdOK()->height())).y(), frm->height());
    });
}

TEST_F(TuningWindowTest, OnlineTheDevicesLevelIsShownAndReadAgainAfterTheDownload) {
    // The device has to be online before the window is shown, as the level is read while it loads.
    ASSERT_NO_FATAL_FAILURE(goOnline());
    host.engine().setMonitorValue("STIFF", "7");
    // The level changes inside the download itself, so a 9 on the label proves that the window
    // read the device again afterwards and did not keep the 7.
    state.onDownload = [this] { host.engine().setMonitorValue("STIFF", "9"); };
    show([&] {
        EXPECT_EQ(frm->lblRigidity()->text(), "7");
        EXPECT_EQ(frm->cmbRigidity()->currentText(), "High Rigidity [7/10]");
        // Selecting the device's own level in the list is not a choice by the user and must not be
        // announced as a change to send.
        EXPECT_EQ(rigidity->size(), 0);
        EXPECT_TRUE(frm->cmdDownload()->isEnabled());

        // Cancel ends the click before the main window is asked to download, so the count stays at
        // 0.
        script.answer(vb::vbCancel);
        frm->cmdDownload_Click();
        EXPECT_EQ(state.downloads, 0);
        script.answer(vb::vbOK);
        frm->cmdDownload_Click();
        EXPECT_EQ(state.downloads, 1);
        EXPECT_EQ(frm->lblRigidity()->text(), "9");
        EXPECT_EQ(frm->Rigidity(), 9);
    });
    EXPECT_EQ(script.texts().first(),
              "Existing gain tuning parameters in hardware will be overwritten!\rDo you wish to proceed?");

    // A level outside the list selects nothing and is still shown.
    host.engine().setMonitorValue("STIFF", "12");
    // The list ends at 10, so level 12 has no item: the index becomes -1, and the label is then
    // the one place that shows the true level.
    show([&] {
        EXPECT_EQ(frm->lblRigidity()->text(), "12");
        EXPECT_EQ(frm->cmbRigidity()->currentIndex(), -1);
    });
}

} // namespace
