// The property-grid window on test groups over the fixture database: layout and height limits
// per group, entry checks and their messages, marks and the Apply button, the order of events on
// OK and Cancel, colours and the homing-method rule, hidden firmware rows, units in descriptions,
// Shift+Tab, tool tips, help and the window list.

#include "groups/GroupFixture.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"
#include "support/ApplicationFont.h"
#include "support/CloseBox.h"
#include "support/GridTexts.h"
#include "support/KindSignals.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// Takes the place of the main window's state for these tests and counts how often a properties
// window asks for the edit icons to be refreshed. The count shows that activation reached the
// state although no main window exists.
class RecordingState : public MainWindowState {
public:
    int editIconUpdates = 0;
    void UpdateEditIconToolButtons() override { ++editIconUpdates; }
};

// Runs the real properties window on one test group at a time. A test makes a group, shows it,
// drives the grid and buttons as a user would, and then compares the group's table, the database
// record, the signals and the message boxes.
class PropertiesWindowTest : public ::testing::Test, public GroupHelpers {
protected:
    RecordingState ownState;
    // The applied and closed signals in the order they arrive. Just makeInterface() connects them,
    // so the list stays empty for the other groups.
    QStringList order;

    MainWindowState& mainState() override { return ownState; }
    // The databases have to be on disk before a make function runs, because each of those reads
    // its group at once. The window list is shared between tests, so it is emptied here and again
    // in TearDown().
    void SetUp() override {
        UtilityFixture::install();
        WindowList::clear();
        writeDatabases();
    }
    void TearDown() override {
        // The project goes first, while ownState and order still exist. Members of this class are
        // destroyed before the GroupHelpers base, so a project left to the base would outlive the
        // state it uses and the list its signal handlers write to.
        releaseProject();
        WindowList::clear();
    }

    // The project owns the group, so the returned reference is valid until releaseProject().
    TestInterface& makeInterface() {
        auto& g = makeProject<TestInterface>(
            [](clsPL2Project& p) { return std::make_unique<TestInterface>(p, interfaceIdentity()); });
        read(g);
        // Connected after read(), so order holds nothing from the first reading. The lambdas have
        // no receiver object to end the connection and last as long as the sender, which is one
        // more reason to release the project before order goes.
        QObject::connect(KindSignals::of(&g), &KindSignals::applied, [this] { order << "Applied"; });
        QObject::connect(KindSignals::of(&g), &KindSignals::closed, [this] { order << "Closed"; });
        return g;
    }
    TestFlexibleIO& makeFlexible() {
        auto& g = makeProject<TestFlexibleIO>(
            [](clsPL2Project& p) { return std::make_unique<TestFlexibleIO>(p, flexibleIdentity()); });
        read(g);
        return g;
    }
    TestHoming& makeHoming() {
        auto& g = makeProject<TestHoming>(
            [](clsPL2Project& p) { return std::make_unique<TestHoming>(p, homingIdentity()); });
        read(g);
        return g;
    }
    TestOverTravel& makeOverTravel() {
        auto& g = makeProject<TestOverTravel>(
            [](clsPL2Project& p) { return std::make_unique<TestOverTravel>(p, overTravelIdentity()); });
        read(g);
        return g;
    }

    // The cast is unchecked. It holds because the groups of this fixture are made without a window
    // argument; a group built with the fake window of the frame tests must not be passed in.
    static frmProperties& windowOf(PropertyGroupFrame& group) {
        return *static_cast<frmProperties*>(group.Window());
    }
    static int valueRow(const ProjectItem& group, const QString& pn) { return row(group, pn); }

    /// Chooses `text` in the drop-down of a list row's value cell as the user does.
    static void choose(frmProperties& w, int r, const QString& text) {
        // Editors of earlier entries are gone first, so the drop-down found is this entry's.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The cell is made current and its editor opened, which creates the drop-down that
        // findChild() then looks up by object name.
        w.vsFG()->setCurrentCell(r, frmProperties::ValueColumn);
        w.vsFG()->edit(w.vsFG()->cellIndex(r, frmProperties::ValueColumn));
        auto* combo = w.vsFG()->findChild<QComboBox*>("gridList");
        // A failed ASSERT leaves just this helper, not the calling test, so the test goes on with
        // the value unchanged.
        ASSERT_NE(combo, nullptr);
        combo->setCurrentText(text);
        // QComboBox sends activated() for a user's choice but not for setCurrentText(), so the
        // signal is sent by hand. Without it the text would change in the editor and the window
        // would not treat it as chosen.
        emit combo->activated(combo->currentIndex());
    }
};

// The four kinds run in rising order of their greatest height, because each maximum is compared
// with the one before. A new kind has to be inserted at the place its height gives it.
TEST_F(PropertiesWindowTest, EachGroupLoadsItsLayoutAndKeepsItsHeightWithinItsLimits) {
    struct Kind {
        const char* type;
        std::function<PropertyGroupFrame&()> make;
        // Designed width of the value column in twips. Divided by 15 twips per pixel it gives the
        // least width expected on screen: 3900 is 260 pixels, 1800 is 120.
        int valueWidth;
        bool allRowsShown;
    };
    const Kind kinds[] = {
        {"Interface", [this]() -> PropertyGroupFrame& { return makeInterface(); }, 3900, true},
        {"OverTravel", [this]() -> PropertyGroupFrame& { return makeOverTravel(); }, 2100, true},
        {"Homing", [this]() -> PropertyGroupFrame& { return makeHoming(); }, 1800, true},
        {"FlexibleIO", [this]() -> PropertyGroupFrame& { return makeFlexible(); }, 3300, true},
    };
    int previousMaximum = 0;
    // -1 means that no window has been measured yet, so the first kind sets the minimum and the
    // later ones are compared with it.
    int minimum = -1;
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.type);
        PropertyGroupFrame& group = k.make();
        // Show_() is reached through ParameterGroup, so one loop serves the four kinds without
        // their own Show_ methods. A reference dynamic_cast throws if a group is not of that type.
        ASSERT_TRUE(dynamic_cast<ParameterGroup&>(group).Show_());
        frmProperties& w = windowOf(group);
        EXPECT_EQ(w.FormType(), QLatin1String(k.type));
        BlockMatrixGrid* grid = w.vsFG();
        // Columns 1 to 3 are the ones a user sees: Pn, description and value. The remaining
        // columns of the table, such as limits and marks, are bound to the grid but hidden.
        for (int col = 0; col < PC::Count; ++col)
            EXPECT_EQ(grid->isColumnHidden(col), col == 0 || col > 3) << col;
        // The value column widens to its longest value or list item ("No Zero Point Return"),
        // beside the drop-down button.
        EXPECT_GE(grid->columnWidth(3), k.valueWidth / 15);
        for (int row = 1; row <= grid->rows(); ++row) {
            QStringList texts = {grid->cellText(row, 3)};
            // A list cell is measured by its longest item, not its present one, so the column need
            // not change when another item is chosen. It also needs 16 pixels for the drop-down
            // button; grid rows count from 1.
            if (grid->isListCell(row, 3))
                texts = grid->listFor(row, 3);
            for (const QString& text : texts)
                EXPECT_GE(grid->columnWidth(3),
                          grid->fontMetrics().horizontalAdvance(text) + (grid->isListCell(row, 3) ? 16 : 0))
                    << text.toStdString();
        }
        // The three columns keep their 6000 twips, but for what longer texts add to the window's
        // width.
        EXPECT_EQ(grid->columnWidth(1) + grid->columnWidth(2) + grid->columnWidth(3),
                  6000 / 15 + (w.width() - 6510 / 15));
        EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Pn");
        if (k.allRowsShown) {
            // A scroll range of 0 means that the grid is high enough for its rows at the height
            // the window opens with.
            EXPECT_EQ(grid->verticalScrollBar()->maximum(), 0);
        }

        // The width is fixed; the height snaps back to the group's limits.
        const int width = w.width();
        EXPECT_GE(width, 6510 / 15);
        // Both sizes lie beyond the limits: the width must not move at all, and the height must
        // stop at the group's maximum.
        w.resize(2000, 5000);
        EXPECT_EQ(w.width(), width);
        EXPECT_EQ(w.height(), w.maximumHeight());
        EXPECT_GT(w.maximumHeight(), previousMaximum);
        previousMaximum = w.maximumHeight();
        w.resize(w.width(), 10);
        EXPECT_EQ(w.height(), w.minimumHeight());
        if (minimum >= 0) {
            // The least height is common to the four kinds, whereas the maximum grows from one to
            // the next.
            EXPECT_EQ(w.minimumHeight(), minimum);
        }
        minimum = w.minimumHeight();
        // The buttons follow the grid.
        EXPECT_GT(w.cmdOK()->y(), grid->geometry().bottom());
        EXPECT_LE(w.cmdOK()->geometry().bottom(), w.height());
        // The window is unloaded and the project released inside the loop, so the next kind starts
        // with a project of its own. The references w and grid must not be used after this.
        dynamic_cast<ParameterGroup&>(group).Unload_();
        releaseProject();
    }
}

// A description longer than its designed column widens the column and the window, so it shows
// whole; where the screen ends first, the value column gives up the room its values leave unused
// before the description is cut, and a description cut all the same shows whole in its tool tip.
TEST_F(PropertiesWindowTest, ALongDescriptionWidensTheWindowInsteadOfBeingCutShort) {
    // Field 0 of a definition is its Pn and field 1 its description. Only the text of Pn803 is
    // replaced, so any extra width comes from that one row.
    QList<Definition> definitions = standardDefinitions();
    const QString longText =
        QStringLiteral("Input Filter Time Constant Applied To Every Flexible Input Before It Is Read");
    for (Definition& d : definitions)
        if (d.value(0).toString() == QLatin1String("Pn803"))
            d[1] = longText;
    // SetUp() has already written both files with the standard definitions. They are removed so
    // that writeDatabases() builds them afresh with the long text.
    QFile::remove(za);
    QFile::remove(work);
    writeDatabases(definitions);
    for (const FontScale& font : checkedFontScales()) {
        SCOPED_TRACE(font.name);
        // Set before the group is made, so the window measures its texts in the scaled font, and
        // kept until the end of the turn, after the window is unloaded.
        ScopedApplicationFont applied(font.scale);
        TestFlexibleIO& group = makeFlexible();
        ASSERT_TRUE(group.Show_());
        frmProperties& w = windowOf(group);
        BlockMatrixGrid* grid = w.vsFG();
        // True when the screen left too little room for the whole description. That is tolerated
        // at other font scales but not at 1.0, where the window has to widen far enough.
        const bool cut = grid->columnWidth(2) < grid->fontMetrics().horizontalAdvance(longText);
        EXPECT_FALSE(cut && font.scale == 1.0);
        EXPECT_EQ(textsCutWithoutReason(grid, &w), QStringList());
        // The value column shows its own texts whole, and no more once the description is cut.
        EXPECT_GE(grid->columnWidth(3), grid->widthToShowColumn(3));
        // When the description is cut, this limit and the one above leave exactly one width: what
        // the values need. Otherwise the column may keep its designed 3300 twips, 220 pixels.
        EXPECT_LE(grid->columnWidth(3), cut ? grid->widthToShowColumn(3) : 3300 / 15);
        EXPECT_GT(w.width(), 6510 / 15);
        // The grid has to reach the right edge of the value column and still lie within the
        // window; widening the columns alone would hide the values behind the edge.
        EXPECT_GE(grid->geometry().right(), grid->columnViewportPosition(3) + grid->columnWidth(3));
        EXPECT_LE(grid->geometry().right(), w.width());
        group.Unload_();
        releaseProject();
    }
}

// The cases share one window and build on each other. The offset row holds 1.500 through three
// refusals and an equal entry, and changes at -99999.999, so reordering them changes the expected
// stored texts.
TEST_F(PropertiesWindowTest, NumericEntriesAreCheckedAgainstTheLimitsInUserUnits) {
    TestHoming& group = makeHoming();
    ASSERT_TRUE(group.Show_Homing());
    frmProperties& w = windowOf(group);
    const int offset = valueRow(group, "Pn81D");
    // This row starts without a value, which is why the refused 2 leaves an empty text behind and
    // not a number.
    const int direction = valueRow(group, "Pn824"); // numeric, no units, limits 0 to 1

    struct Case {
        int row;
        const char* entry;
        bool accepted;
        const char* stored;
        const char* message;
    } cases[] = {
        {offset, "abc", false, "1.500",
         "Value must be a float number in the range from -99999.999 and 99999.999.\rPrevious value has been "
         "restored!"},
        {offset, "", false, "1.500",
         "Value must be a float number in the range from -99999.999 and 99999.999.\rPrevious value has been "
         "restored!"},
        {offset, "-100000", false, "1.500",
         "The value -100000 is out of the allowable range!\rValue must range from -99999.999 to 99999.999."},
        {offset, "1.5", true, "1.500", nullptr},
        {offset, "-99999.999", true, "-99999.999", nullptr},
        {direction, "2", false, "",
         "The value 2 is out of the allowable range!\rValue must range from 0 to 1."},
        {direction, "1", true, "1.000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        messages.clear();
        // An answer is queued just for the cases that should raise a box, and the boxes are
        // cleared before each case, so the count below belongs to this entry alone.
        if (c.message)
            messages.answer(vb::vbOK);
        EXPECT_EQ(w.vsFG()->enterText(c.row, frmProperties::ValueColumn, QLatin1String(c.entry)), c.accepted);
        // A refused entry leaves the old text in the table. An accepted one is stored with three
        // decimals, so 1 becomes 1.000.
        EXPECT_EQ(group.GetBlockMatrix().cell(PC::Value, c.row), QLatin1String(c.stored));
        if (c.message) {
            ASSERT_EQ(messages.boxes().size(), 1);
            EXPECT_EQ(messages.texts()[0], QLatin1String(c.message));
            EXPECT_EQ(messages.boxes()[0].style, vb::vbOKOnly | vb::vbExclamation);
        } else {
            EXPECT_TRUE(messages.boxes().isEmpty());
        }
    }
    // The equal entry (1.5 as 1.500) marked nothing; the others marked their rows.
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Dirty, offset), "1");
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Dirty, direction), "1");
    // A row nobody edited stays unmarked, which shows that marks are set row by row.
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Dirty, valueRow(group, "Pn825")), "");
}

TEST_F(PropertiesWindowTest, AnEqualEntryChangesNothingAndARealChangeMarksTheRowAndEnablesApply) {
    TestFlexibleIO& group = makeFlexible();
    ASSERT_TRUE(group.Show_FlexibleIO());
    frmProperties& w = windowOf(group);
    const int filter = valueRow(group, "Pn803");
    // Written straight into the table, past the window's entry check, so the row gets a starting
    // value without a mark and without enabling Apply.
    setCell(group, PC::Value, "Pn803", "7.000");
    EXPECT_FALSE(w.cmdApply()->isEnabled());

    // The comparison is by number, not by text: 7 equals 7.000. The entry is accepted, yet it
    // counts as no change.
    EXPECT_TRUE(w.vsFG()->enterText(filter, 3, "7"));
    EXPECT_FALSE(w.IsDirty());
    EXPECT_FALSE(w.cmdApply()->isEnabled());
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Dirty, filter), "");

    // The stored text takes three decimals and the decimal point of the current locale, so the
    // expected text is put together with QLocale and not written as 2.500.
    EXPECT_TRUE(w.vsFG()->enterText(filter, 3, "2.5"));
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Value, filter),
              QString("2") + QLocale().decimalPoint() + "500");
    EXPECT_EQ(group.GetBlockMatrix().cell(PC::Dirty, filter), "1");
    EXPECT_TRUE(w.IsDirty());
    // A real edit raises both flags, but they are separate: after PostUpload() a window is not
    // committed although it is not dirty.
    EXPECT_TRUE(w.NotCommitted());
    EXPECT_TRUE(w.cmdApply()->isEnabled());
}

// Pn800 and Pn802 each offer several items, but the window takes just the one at position 1 of the
// list. A different choice raises a message, and the cell goes back to its former item.
TEST_F(PropertiesWindowTest, TheSerialSettingsAcceptOnlyTheirSecondChoice) {
    TestInterface& group = makeInterface();
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);

    // Both answers are queued beforehand, one for each refused choice, because the box opens while
    // choose() is still running.
    messages.answer(vb::vbOK).answer(vb::vbOK);
    choose(w, valueRow(group, "Pn800"), "RS232");
    choose(w, valueRow(group, "Pn802"), "No answer");
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[0],
              "Existing version functions only with RS422 + Echoback (RS232 + Echoback)!\rValue "
              "has been restored!");
    EXPECT_EQ(messages.texts()[1],
              "Existing version functions only with OK=Answer is back!\rValue has been restored!");
    EXPECT_EQ(cell(group, PC::Value, "Pn800"), "RS422 + Echoback");
    EXPECT_EQ(cell(group, PC::Value, "Pn802"), "OK=Answer is back");
    // A refused choice is undone completely, so it leaves no pending change that Cancel would ask
    // about.
    EXPECT_FALSE(w.IsDirty());

    // The second choice, and any choice of another list row, is taken.
    EXPECT_TRUE(w.vsFG()->enterText(valueRow(group, "Pn800"), 3, "RS422 + Echoback"));
    choose(w, valueRow(group, "Pn801"), "38400");
    EXPECT_EQ(cell(group, PC::Value, "Pn801"), "38400");
    EXPECT_EQ(cell(group, PC::Dirty, "Pn801"), "1");
    // Still the two messages from above: neither the permitted item nor the baud rate raised
    // another.
    EXPECT_EQ(messages.texts().size(), 2);
}

TEST_F(PropertiesWindowTest, OkSavesThenCloses) {
    TestInterface& group = makeInterface();
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);
    EXPECT_TRUE(w.vsFG()->enterText(valueRow(group, "Pn801"), 3, "19200"));

    w.cmdOK()->click();

    // The order matters to listeners: the values are saved and reported as applied before the
    // window reports its closing.
    EXPECT_EQ(order, (QStringList{"Applied", "Closed"}));
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("Interface"));
    // The record reads as value, device value and mark. 19200 is the second item of 9600, 19200
    // and 38400, so its device value is 1, and the edited row is marked 1.
    EXPECT_EQ(record("Pn801"), "19200|1|1");
    EXPECT_TRUE(group.NeedsSaving());
    // Saving to the database does not clear the group's own flag, since the new values still have
    // to be downloaded. The window's NotCommitted flag is down, because OK handed its edits over.
    EXPECT_TRUE(group.IsDirty());
    EXPECT_FALSE(w.NotCommitted());
}

TEST_F(PropertiesWindowTest, CancelAsksOnlyWithPendingChangesAndRestoresTheTableOnYes) {
    TestInterface& group = makeInterface();
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);
    const int baud = valueRow(group, "Pn801");
    EXPECT_TRUE(w.vsFG()->enterText(baud, 3, "19200"));

    // With No the window stays as it was: the edit is still in the table, Apply is still enabled
    // and no signal is sent.
    messages.answer(vb::vbNo);
    w.cmdCancel()->click();
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              "Modified values will be lost if changes are cancelled!\rDo you wish to discard "
              "changes?");
    EXPECT_EQ(messages.boxes()[0].style, vb::vbYesNo | vb::vbQuestion);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_TRUE(w.cmdApply()->isEnabled());
    EXPECT_EQ(cell(group, PC::Value, "Pn801"), "19200");
    EXPECT_TRUE(order.isEmpty());

    // Set inside the handler of the closed signal, so it records what the table held at that
    // moment. Checking the table after click() could not tell whether the reading came before or
    // after the signal.
    bool reread = false;
    QObject::connect(KindSignals::of(&group), &KindSignals::closed,
                     [&] { reread = cell(group, PC::Value, "Pn801") == "9600"; });
    messages.answer(vb::vbYes);
    w.cmdCancel()->click();
    EXPECT_TRUE(reread) << "the table is read again before the window reports its closing";
    EXPECT_EQ(order, QStringList{"Closed"});
    EXPECT_FALSE(w.isLoaded());
    // The record of Pn801 held no value to begin with and still holds none. The 9600 seen in the
    // table is the item at the default position.
    EXPECT_EQ(record("Pn801"), "||0");
    // A change that was cancelled is not the project's: the group has nothing new to send.
    EXPECT_FALSE(group.IsDirty());
}

// The close box does what Cancel does: with changes pending it asks; No keeps the window with its
// changes, Yes drops them (a text still in the cell editor too) and the window opens again on what
// the project holds. The group's download flag follows the project, not what the window showed.
TEST_F(PropertiesWindowTest, TheCloseBoxAsksAsCancelDoesAndDropsTheChangesOnYes) {
    TestInterface& group = makeInterface();
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);
    const int baud = valueRow(group, "Pn801");
    const int answer = valueRow(group, "Pn802");
    EXPECT_TRUE(w.vsFG()->enterText(baud, 3, "19200"));

    messages.answer(vb::vbNo);
    // The box is pressed as a user would press it; with No the press must leave the window visible
    // as well as loaded.
    ASSERT_TRUE(CloseBox::press(&w));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_EQ(messages.texts()[0],
              "Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");
    EXPECT_EQ(messages.boxes()[0].style, vb::vbYesNo | vb::vbQuestion);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(cell(group, PC::Value, "Pn801"), "19200");
    EXPECT_TRUE(w.cmdApply()->isEnabled());

    // A text typed but not yet entered goes with the rest.
    w.vsFG()->setFocus();
    // The editor is opened and its text changed without activated() being sent, so the new text
    // exists in the editor alone when the box is pressed. Closing must not enter it on the way
    // out.
    w.vsFG()->setCurrentCell(answer, frmProperties::ValueColumn);
    w.vsFG()->edit(w.vsFG()->cellIndex(answer, frmProperties::ValueColumn));
    auto* list = w.vsFG()->findChild<QComboBox*>("gridList");
    ASSERT_NE(list, nullptr);
    list->setCurrentText("No answer");
    messages.answer(vb::vbYes);
    ASSERT_TRUE(CloseBox::press(&w));
    // The boxes are not cleared in this test, so the count includes the first question: one
    // answered No and one answered Yes.
    EXPECT_EQ(messages.boxes().size(), 2);
    EXPECT_EQ(order, QStringList{"Closed"});
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(group.IsDirty());
    EXPECT_FALSE(group.NeedsSaving());
    EXPECT_EQ(record("Pn801"), "||0");

    // The group keeps its window object after unloading, so w may be used again. Showing it
    // reloads the rows from the table, which was read again on Yes.
    ASSERT_TRUE(group.Show_Interface());
    EXPECT_EQ(w.vsFG()->cellText(baud, 3), "9600");
    EXPECT_EQ(w.vsFG()->cellText(answer, 3), "OK=Answer is back");
    EXPECT_EQ(cell(group, PC::Dirty, "Pn801"), "");
    EXPECT_FALSE(w.cmdApply()->isEnabled());

    // Nothing pending: no question.
    ASSERT_TRUE(CloseBox::press(&w));
    EXPECT_EQ(messages.boxes().size(), 2);
    EXPECT_FALSE(w.isLoaded());
}

// Apply saves the edit and leaves nothing pending, so Cancel has nothing to ask and nothing to
// take back: 19200 stays in the table.
TEST_F(PropertiesWindowTest, CancelAfterApplyClosesWithoutAQuestion) {
    TestInterface& group = makeInterface();
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);
    EXPECT_TRUE(w.vsFG()->enterText(valueRow(group, "Pn801"), 3, "19200"));
    w.cmdApply()->click();
    EXPECT_FALSE(w.cmdApply()->isEnabled());
    EXPECT_TRUE(w.isLoaded());

    w.cmdCancel()->click();
    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_EQ(order, (QStringList{"Applied", "Closed"}));
    EXPECT_EQ(cell(group, PC::Value, "Pn801"), "19200");
}

TEST_F(PropertiesWindowTest, TheHomingRowsFollowTheMethodWhileItIsChosen) {
    TestHoming& group = makeHoming();
    ASSERT_TRUE(group.Show_Homing());
    frmProperties& w = windowOf(group);
    const QStringList others = {"Pn824", "Pn825", "Pn826", "Pn827", "Pn828"};
    const auto locked = [&](const char* pn) { return w.isValueLocked(valueRow(group, pn)); };
    // The window shows locked cells in the palette's Light colour, so the expected colour is taken
    // from the palette and does not depend on the platform's style.
    const QColor highlight = QApplication::palette().color(QPalette::Light);

    // Loaded with "DEC and C-phase": every row black on white.
    for (const QString& pn : others)
        EXPECT_FALSE(w.isValueLocked(valueRow(group, pn))) << pn.toStdString();

    const int method = valueRow(group, "Pn823");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.vsFG()->setCurrentCell(method, 3);
    // The drop-down is opened here and not through choose(), because the test needs the moment in
    // between: an item is shown, but activated() has not been sent.
    w.vsFG()->edit(w.vsFG()->cellIndex(method, 3));
    auto* combo = w.vsFG()->findChild<QComboBox*>("gridList");
    ASSERT_NE(combo, nullptr);
    combo->setCurrentText("No zero point return");
    // The rows already follow the item that is merely shown. The home offset Pn81D and the method
    // row itself stay open, or the user could not change the method back.
    for (const QString& pn : others) {
        const int r = valueRow(group, pn);
        EXPECT_TRUE(w.isValueLocked(r)) << pn.toStdString();
        EXPECT_EQ(w.vsFG()->gridModel()->cellBackColor(r, 3), highlight);
    }
    EXPECT_FALSE(locked("Pn81D"));
    EXPECT_FALSE(locked("Pn823"));
    // Locking is more than a colour: the grid refuses an entry in such a row.
    EXPECT_FALSE(w.vsFG()->enterText(valueRow(group, "Pn826"), 3, "5"));

    // Leaving the drop-down without choosing goes back to the stored method.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_FALSE(locked("Pn826"));

    // This method locks some of the rows but not all: Pn825 is locked while Pn826 stays open, and
    // the open row gets back black on white.
    choose(w, method, "DEC only");
    EXPECT_EQ(cell(group, PC::Value, "Pn823"), "DEC only");
    EXPECT_TRUE(locked("Pn825"));
    EXPECT_FALSE(locked("Pn826"));
    EXPECT_EQ(w.vsFG()->gridModel()->cellBackColor(valueRow(group, "Pn826"), 3), QColor(Qt::white));
    EXPECT_EQ(w.vsFG()->gridModel()->cellForeColor(valueRow(group, "Pn826"), 3), QColor(Qt::black));

    // An unknown method changes nothing.
    w.UpdateHomingGrid("sideways");
    EXPECT_TRUE(locked("Pn825"));
}

TEST_F(PropertiesWindowTest, ABlankRowIsGreyReadOnlyAndWithoutHint) {
    TestInterface& group = makeInterface();
    // The interface group has three rows, so resizing to four adds a row without a Pn. The changed
    // table is handed back before the window is shown, because the row colours and locks are
    // checked on the loaded window.
    BlockMatrix table = group.GetBlockMatrix();
    table.resize(PC::Count, 4);
    group.LetBlockMatrix(table);
    ASSERT_TRUE(group.Show_Interface());
    frmProperties& w = windowOf(group);
    const QColor highlight = QApplication::palette().color(QPalette::Light);

    for (int col = 1; col <= 3; ++col)
        EXPECT_EQ(w.vsFG()->gridModel()->cellBackColor(4, col), highlight) << col;
    EXPECT_TRUE(w.isValueLocked(4));
    EXPECT_FALSE(w.vsFG()->enterText(4, 3, "1"));
    EXPECT_EQ(w.toolTipFor(4), "");
    // The hint of a list row is the description alone; limits are added for numeric rows, where
    // they mean something to the user.
    EXPECT_EQ(w.toolTipFor(valueRow(group, "Pn800")), "Protocol");
}

TEST_F(PropertiesWindowTest, HintsAndDescriptionsCarryTheCurrentUnits) {
    TestHoming& group = makeHoming();
    ASSERT_TRUE(group.Show_Homing());
    frmProperties& w = windowOf(group);
    // The unit is added in brackets to rows that have one. Pn824 has none, so its description
    // stays bare.
    w.UpdateUnitsInDescription();
    EXPECT_EQ(cell(group, PC::Description, "Pn81D"), "Home Offset (mm)");
    EXPECT_EQ(cell(group, PC::Description, "Pn825"), "Homing Approach Speed (mm/sec)");
    EXPECT_EQ(cell(group, PC::Description, "Pn824"), "Homing Direction");
    EXPECT_EQ(w.toolTipFor(valueRow(group, "Pn825")),
              "Homing Approach Speed (mm/sec): Minimum value is 0.017; Maximum value is 1666666.650");
    EXPECT_EQ(w.toolTipFor(valueRow(group, "Pn824")),
              "Homing Direction: Minimum value is 0; Maximum value is 1");

    project->setDistanceUnits("inch");
    // Called a second time, the method replaces the unit and does not append another: the text
    // ends in (inch), not in (mm) (inch).
    w.UpdateUnitsInDescription();
    EXPECT_EQ(cell(group, PC::Description, "Pn81D"), "Home Offset (inch)");
}

TEST_F(PropertiesWindowTest, TheFirmwareRowsHideOnlyOnlineWithOlderFirmware) {
    TestFlexibleIO& group = makeFlexible();
    ASSERT_TRUE(group.Show_FlexibleIO());
    frmProperties& w = windowOf(group);
    const int selection = valueRow(group, "Pn833");
    const int output = valueRow(group, "Pn834");
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(selection));

    // Online without a module that reports version 3: the main window's call by name hides them.
    ownState.setIsOnline(true);
    // The call by name works only while the method stays known to Qt's meta-object system under
    // exactly this name; otherwise invokeMethod() returns false. The direct connection runs it
    // before returning, so the next lines see its effect.
    EXPECT_TRUE(QMetaObject::invokeMethod(&w, "UpdateFlexibleIOGrid", Qt::DirectConnection));
    EXPECT_TRUE(w.vsFG()->isGridRowHidden(selection));
    EXPECT_TRUE(w.vsFG()->isGridRowHidden(output));
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(valueRow(group, "Pn803")));

    ownState.setIsOnline(false);
    // Offline there is no module to ask, so the rows come back and can be edited for a later
    // download.
    w.UpdateFlexibleIOGrid();
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(selection));
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(output));
}

TEST_F(PropertiesWindowTest, ShiftTabMovesUpOneRowAndStaysOnTheFirst) {
    TestHoming& group = makeHoming();
    ASSERT_TRUE(group.Show_Homing());
    BlockMatrixGrid* grid = windowOf(group).vsFG();
    grid->setCurrentCell(3, 3);
    // Qt reports Shift+Tab as Key_Backtab. Three presses lead from row 3 to 2, to 1 and again to
    // 1, so the last one proves that the cursor neither wraps nor leaves the grid.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentGridRow(), 2);
    EXPECT_EQ(grid->currentGridColumn(), 3);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->currentGridRow(), 1);

    // The cursor stays in the Value column.
    grid->setCurrentCell(2, 1);
    EXPECT_EQ(grid->currentGridColumn(), 3);

    // A click on a numeric value opens its editor at once; a click on a list value does not.
    const auto clickValue = [grid](int r) {
        // The click goes to the viewport, which is the widget that receives the mouse in an item
        // view, at the centre of the cell in viewport coordinates.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->cellIndex(r, 3)).center());
    };
    clickValue(valueRow(group, "Pn823"));
    EXPECT_EQ(grid->findChild<QLineEdit*>(), nullptr);
    clickValue(valueRow(group, "Pn81D"));
    auto* editor = grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "1.500");
}

TEST_F(PropertiesWindowTest, ActivationHelpAndTheWindowList) {
    TestHoming& group = makeHoming();
    ASSERT_TRUE(group.Show_Homing());
    frmProperties& w = windowOf(group);
    // Checked as at least one, since showing a window may activate it more than once.
    EXPECT_GE(ownState.editIconUpdates, 1);
    EXPECT_EQ(WindowList::typeName(&w), "frmProperties");
    EXPECT_EQ(w.windowTitle(), "Homing Routine Configuration");
    EXPECT_TRUE(MainModule::IsToolWindowOpened("Homing"));
    EXPECT_FALSE(MainModule::IsToolWindowOpened("FlexibleIO"));

    w.cmdHelp()->click();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 1);
    // The help page follows the form type: 6 for homing, and 3, 4 and 5 for the types below.
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith("/topic6.html"));
    EXPECT_EQ(frmProperties::helpTopic("Interface"), 3);
    EXPECT_EQ(frmProperties::helpTopic("FlexibleIO"), 4);
    EXPECT_EQ(frmProperties::helpTopic("OverTravel"), 5);

    // While the window is loaded, the value is passed on to the group's table and not just shown
    // in the grid.
    w.ReplaceValueInCell(qint16(valueRow(group, "Pn81D")), "2.000");
    EXPECT_EQ(cell(group, PC::Value, "Pn81D"), "2.000");
    w.close();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("Homing"));

    // A closed window takes no cell and only changes its flags after an upload.
    const QString held = cell(group, PC::Value, "Pn81D");
    w.ReplaceValueInCell(qint16(valueRow(group, "Pn81D")), "3.000");
    EXPECT_EQ(cell(group, PC::Value, "Pn81D"), held);
    // Even without a grid to refresh, the flags have to change: the uploaded values are not
    // committed yet, but the user has edited nothing.
    w.PostUpload();
    EXPECT_TRUE(w.NotCommitted());
    EXPECT_FALSE(w.IsDirty());
}

TEST_F(PropertiesWindowTest, AWindowThatCannotBeLoadedIsNotShownAndSaysNothing) {
    TestInterface& group = makeInterface();
    // Makes loading fail. Show_Interface() then reports false and the window neither opens nor
    // counts as opened, without a message box.
    group.withoutTable = true;
    EXPECT_FALSE(group.Show_Interface());
    EXPECT_FALSE(windowOf(group).isLoaded());
    EXPECT_FALSE(windowOf(group).isVisible());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("Interface"));
    EXPECT_TRUE(messages.boxes().isEmpty());

    group.withoutTable = false;
    // The failure leaves no lasting state: once the table is there again, the same group and
    // window open normally.
    EXPECT_TRUE(group.Show_Interface());
    EXPECT_TRUE(MainModule::IsToolWindowOpened("Interface"));
}

TEST_F(PropertiesWindowTest, AnEditOfASharedOverTravelRowIsReported) {
    TestFlexibleIO& group = makeFlexible();
    ASSERT_TRUE(group.Show_FlexibleIO());
    frmProperties& w = windowOf(group);
    // Sent for a row that the over-travel settings also contain. Pn803 is not such a row and stays
    // silent; Pn80C is, and sends it once for one edit.
    QSignalSpy shared(&w.events(), &ToolWindowEvents::PropertiesOverTravelChanged);
    EXPECT_TRUE(w.vsFG()->enterText(valueRow(group, "Pn803"), 3, "9"));
    EXPECT_EQ(shared.count(), 0);
    choose(w, valueRow(group, "Pn80C"), "Off");
    EXPECT_EQ(shared.count(), 1);
}

} // namespace
