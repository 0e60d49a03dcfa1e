/*
 * Checks how the editor turns shown parameter text into device values and back, and how those
 * reach the project file. Most tests call open(), change the in-memory table with setCell(), run
 * one editor operation, and then compare the table through cell() with the file through record().
 * A stored record is compared as shown text, device value and flag, and the flag in the file can
 * differ from the Dirty cell. Scripted messages answer the boxes an operation raises, and the
 * window double records the calls it receives. The later tests raise the window's own events and
 * cover a project without a window.
 */
#include "editor/EditorFixture.h"
#include "support/KindSignals.h"

#include <QFile>
#include <QSignalSpy>

namespace {

using EditorSave = EditorTest;

// The same text is expected for input that is no number at all, not just for values that are too
// large.
const QString overflowPn81D =
    QStringLiteral("Overflow error while converting Pn81D value to encoder counts!\r"
                   "Please modify Pn81D until satisfactory.");

TEST_F(EditorSave, DeviceValueOfEachKindOfRow) {
    open();
    // shown is put in the cell, device is the expected result, and shownAfter is the cell
    // afterwards, because the conversion may rewrite it. With three decimals 12.345 becomes 12345
    // counts; Pn81E scales by 60, so 0.5 gives 30. 100000 is limited to 99999999 counts and the
    // cell then reads 99999.999.
    struct Case {
        const char* pn;
        const char* shown;
        const char* device;
        const char* shownAfter;
    } cases[] = {
        {"Pn800", "On", "1", "On"},
        {"Pn800", "Auto", "2", "Auto"},
        {"Pn800", "on", "0", "on"},       // items compare exactly
        {"Pn800", "Maybe", "0", "Maybe"}, // no item
        {"Pn81D", "12.345", "12345", "12.345"},
        {"Pn81D", "-0.001", "-1", "-0.001"}, // one count back is an ordinary value
        {"Pn81E", "0.5", "30", "0.5"},
        {"Pn820", "10000", "600", "10000"},
        {"Pn81D", "100000", "99999999", "99999.999"},
        {"Pn81D", "-100000", "-99999999", "-99999.999"},
        {"Pn000", "0010", "0010", "0010"},
        {"Pn100", "40", "40", "40"},
        {"Pn829", "0012", "0012", "0012"}, // plain option-module value: kept as shown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pn) + " " + c.shown);
        setCell(PC::Value, QLatin1String(c.pn), QLatin1String(c.shown));
        EXPECT_EQ(editor().GetSelectedComboListIndex(qint16(row(QLatin1String(c.pn)))),
                  QLatin1String(c.device));
        EXPECT_EQ(cell(PC::Value, QLatin1String(c.pn)), QLatin1String(c.shownAfter));
    }
    // Limiting raises no message, and the run leaves Invalidated() set; the unreadable texts of
    // the next test do the reverse.
    EXPECT_TRUE(editor().Invalidated());
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(EditorSave, AUnitValueThatIsNoNumberNeverBecomesADeviceValue) {
    open();
    for (const char* text : {"", "abc"}) {
        setCell(PC::Value, QStringLiteral("Pn81D"), QLatin1String(text));
        // Cleared on each pass so that the count of one box below belongs to this text alone.
        messages.clear();
        messages.answer(vb::vbOK);
        EXPECT_EQ(editor().GetSelectedComboListIndex(qint16(row(QStringLiteral("Pn81D")))), QString());
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.texts().at(0), overflowPn81D);
        EXPECT_EQ(messages.boxes().at(0).icon(), vb::vbExclamation);
        EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81D")), QLatin1String(text));
    }
    EXPECT_FALSE(editor().Invalidated());
}

TEST_F(EditorSave, ShownTextOfADeviceValue) {
    open();
    // The opposite direction, from number to text. An index past the list, such as 7, gives
    // "Auto", the text of index 2, while -1 gives an empty text. 40000 does not fit in 16 bits;
    // narrowed, it would turn negative and lose the "Auto" result. For Pn81E, 60000 / 60 gives
    // 1000.000.
    struct Case {
        const char* pn;
        qint32 device;
        const char* shown;
    } cases[] = {
        {"Pn800", 1, "On"},       {"Pn800", 7, "Auto"},       {"Pn800", -1, ""},
        {"Pn800", 40000, "Auto"}, {"Pn81D", 12345, "12.345"}, {"Pn81E", 60000, "1000.000"},
        {"Pn100", 40, "40"},      {"Pn829", 12, "12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editor().GetSelectedComboListItem(qint16(row(QLatin1String(c.pn))), c.device),
                  QLatin1String(c.shown))
            << c.pn << " " << c.device;

    // The overload for a device's text reply trims blanks and reports through ok whether the reply
    // could be used; a reply it cannot use comes back as it was.
    struct Reply {
        const char* pn;
        const char* reply;
        const char* shown;
        bool ok;
    } replies[] = {
        {"Pn000", " 0010 ", "0010", true},         // hex digits: the four read
        {"Pn000", " 00010010 ", "00010010", true}, // more: as read, for the upload to name
        {"Pn829", " 0012 ", "0012", true},         // plain option-module value: leading zeros kept
        {"Pn100", "0040", "40", true},             // amplifier: the number
        {"Pn800", "2", "Auto", true},
        {"Pn81D", "-12345", "-12.345", true},
        {"Pn800", "x", "x", false},
        {"Pn81D", "1.5", "1.5", false},
    };
    for (const Reply& r : replies) {
        // Starts as the opposite of the expected result, so a call that never sets ok fails the
        // check.
        bool ok = !r.ok;
        EXPECT_EQ(
            editor().GetSelectedComboListItem(qint16(row(QLatin1String(r.pn))), QLatin1String(r.reply), &ok),
            QLatin1String(r.shown))
            << r.pn << " " << r.reply;
        EXPECT_EQ(ok, r.ok) << r.pn << " " << r.reply;
    }
}

TEST_F(EditorSave, SaveWritesShownAndDeviceValuesAndRaisesFlags) {
    open();
    setCell(PC::Value, QStringLiteral("Pn800"), QStringLiteral("Auto"));
    setCell(PC::Dirty, QStringLiteral("Pn800"), QStringLiteral("1"));
    // 100000 becomes 99999.999 in both the cell and the record, without a message and with the
    // stored flag still "0".
    setCell(PC::Value, QStringLiteral("Pn81B"), QStringLiteral("100000")); // limited
    setCell(PC::Value, QStringLiteral("Pn81D"), QStringLiteral("abc"));    // no number
    // A parameter without a record gets one on saving, and its flag is "1" although the Dirty cell
    // says "0".
    setCell(PC::Value, QStringLiteral("Pn002"), QStringLiteral("0001"));   // no record
    setCell(PC::Dirty, QStringLiteral("Pn002"), QStringLiteral("0"));
    // Saving can raise a stored flag but a "0" in the cell does not lower it.
    setCell(PC::Dirty, QStringLiteral("Pn81E"), QStringLiteral("0")); // stored flag "1" stays
    messages.answer(vb::vbOK);
    log.calls.clear();

    ASSERT_TRUE(editor().SaveToDB());

    EXPECT_EQ(messages.texts(), QStringList{overflowPn81D});
    EXPECT_EQ(record(QStringLiteral("Pn800")), stored("Auto", "2", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn81B")), stored("99999.999", "99999999", "0"));
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81B")), QStringLiteral("99999.999"));
    // An unreadable value does not stop the save: the text is kept, the device value is left empty
    // and the flag is raised.
    EXPECT_EQ(record(QStringLiteral("Pn81D")), stored("abc", "", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn002")), stored("0001", "0001", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn81E")), stored("1000.000", "60000", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn000")), stored("0010", "0010", "0"));
    EXPECT_EQ(record(QStringLiteral("Pn829")), stored("0012", "0012", "0"));
    EXPECT_EQ(record(QStringLiteral("Pn81A")), stored("A", "0", "0"));
    // The file holds two records for Pn100, and saving neither adds nor removes one.
    EXPECT_EQ(recordCount(QStringLiteral("Pn100")), 2);
    EXPECT_EQ(recordCount(QStringLiteral("Pn002")), 1);
    EXPECT_TRUE(editor().Invalidated());
    // Saving changes no item flag; the groups then take the editor's values, in this order.
    EXPECT_FALSE(editor().IsDirty());
    EXPECT_FALSE(editor().NeedsSaving());
    EXPECT_EQ(log.only(QStringLiteral("UpdateBlockMatrix")),
              (QStringList{"Interface.UpdateBlockMatrix", "FlexibleIO.UpdateBlockMatrix",
                           "OverTravel.UpdateBlockMatrix", "Homing.UpdateBlockMatrix",
                           "Tuning.UpdateBlockMatrix", "MechanicalSystem.UpdateBlockMatrix"}));
}

// For a plain number such as Pn100, empty text gives an empty device value and an unraised flag;
// Pn81D, a unit value, answers empty text with the overflow message.
TEST_F(EditorSave, AnEmptyValueIsStoredAsEmptyText) {
    open();
    setCell(PC::Value, QStringLiteral("Pn100"), QString());
    ASSERT_TRUE(editor().SaveToDB());
    EXPECT_EQ(record(QStringLiteral("Pn100")), stored("", "", "0"));
}

TEST_F(EditorSave, AFailedSaveIsShownAndReported) {
    open();
    // Removing the project file makes the save fail, and the groups must then not be given the
    // editor's values.
    QFile::remove(work);
    messages.answer(vb::vbOK);
    log.calls.clear();
    EXPECT_FALSE(editor().SaveToDB());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("clsEditor.SaveToDB: ")));
    EXPECT_EQ(messages.boxes().at(0).icon(), 0);
    EXPECT_TRUE(log.only(QStringLiteral("UpdateBlockMatrix")).isEmpty());
}

TEST_F(EditorSave, CommittedUploadKeepsLeadingZerosOfAPlainOptionValue) {
    open();
    // As an upload leaves it: the reply's text, the row in step with the device.
    setCell(PC::Value, QStringLiteral("Pn829"),
            editor().GetSelectedComboListItem(qint16(row(QStringLiteral("Pn829"))), QStringLiteral("0012 ")));
    setCell(PC::Dirty, QStringLiteral("Pn829"), QStringLiteral("0"));
    // With true the commit also saves the table: the file needs saving afterwards, but the editor
    // does not count as edited.
    editor().CommitUploadedData(true);
    EXPECT_TRUE(editor().NeedsSaving());
    EXPECT_FALSE(editor().IsDirty());
    EXPECT_EQ(window->calls, QStringList{"PostUploadCommitted"});
    EXPECT_EQ(record(QStringLiteral("Pn829")), stored("0012", "0012", "0"));

    // Reads the file back to show that the leading zeros survive the round trip and not just the
    // save.
    read();
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn829")), QStringLiteral("0012"));
}

TEST_F(EditorSave, CommitWithoutStateOnlyTellsTheWindow) {
    open();
    editor().setIsDirty(true);
    setCell(PC::Value, QStringLiteral("Pn100"), QStringLiteral("77"));
    // With false nothing is written: the 77 stays out of the file, and the dirty flag set above is
    // left alone.
    editor().CommitUploadedData(false);
    EXPECT_EQ(window->calls, QStringList{"PostUploadCommitted"});
    EXPECT_TRUE(editor().IsDirty());
    EXPECT_FALSE(editor().NeedsSaving());
    EXPECT_EQ(record(QStringLiteral("Pn100")), stored("40", "40", "0"));
}

TEST_F(EditorSave, ChangeResolutionReroundsOnlyTheUserUnitParameters) {
    open();
    setCell(PC::Value, QStringLiteral("Pn81D"), QStringLiteral("12.346"));
    setCell(PC::Value, QStringLiteral("Pn829"), QStringLiteral("12.346"));
    setCell(PC::Value, QStringLiteral("Pn100"), QStringLiteral("41"));
    setUnits(2);
    // Marks the window as opened, which is what makes RefreshGrid expected below; the next test
    // leaves this out and expects no call.
    state.setOpened(ChildKind::Editor, true);

    ASSERT_TRUE(editor().ChangeResolution(2));

    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81D")), QStringLiteral("12.35"));
    EXPECT_EQ(cell(PC::Dirty, QStringLiteral("Pn81D")), QStringLiteral("1"));
    // 12.346 rounds to 12.35, which at two decimals is 1235 counts. Pn81E drops from 60 to 6
    // counts per unit, so 1000.00 is stored as 6000.
    EXPECT_EQ(record(QStringLiteral("Pn81D")), stored("12.35", "1235", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn81B")), stored("100000.00", "10000000", "1")); // 99999.999 rounds up
    EXPECT_EQ(record(QStringLiteral("Pn81E")), stored("1000.00", "6000", "1"));
    // Not user-unit parameters: neither the table nor the file changes.
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn829")), QStringLiteral("12.346"));
    EXPECT_EQ(cell(PC::Dirty, QStringLiteral("Pn829")), QString());
    EXPECT_EQ(record(QStringLiteral("Pn829")), stored("0012", "0012", "0"));
    // The table holds 41 by now, yet the record keeps 40, so a resolution change does not save
    // pending edits of other parameters.
    EXPECT_EQ(record(QStringLiteral("Pn100")), stored("40", "40", "0"));
    EXPECT_EQ(record(QStringLiteral("Pn800")), stored("On", "1", "0"));
    EXPECT_EQ(window->Resolution(), 2);
    EXPECT_EQ(window->calls, QStringList{"RefreshGrid"});
}

// The window double still takes the new resolution, so it is right when shown later, but it is not
// asked to redraw.
TEST_F(EditorSave, ChangeResolutionLeavesAClosedWindowAlone) {
    open();
    ASSERT_TRUE(editor().ChangeResolution(3));
    EXPECT_EQ(window->Resolution(), 3);
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(EditorSave, ResetDefaultsOnARotaryTableCoversOneRevolution) {
    open();
    mechanical().selectedSystem = 3;
    setCell(PC::Dirty, QStringLiteral("Pn81B"), QStringLiteral("0"));
    // On a table of 360 units the upper limit is one step short of a full turn: 360 - 0.001 =
    // 359.999, or 359999 counts. The lower limit becomes 0.000.
    editor().ResetDefaults(3, 360.0f);
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81B")), QStringLiteral("359.999"));
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81C")), QStringLiteral("0.000"));
    EXPECT_EQ(record(QStringLiteral("Pn81B")), stored("359.999", "359999", "1"));
    EXPECT_EQ(record(QStringLiteral("Pn81C")), stored("0.000", "0", "1"));
    // The reset raises the flag in the file and leaves the Dirty cell as it was.
    EXPECT_EQ(cell(PC::Dirty, QStringLiteral("Pn81B")), QStringLiteral("0"));
    EXPECT_EQ(record(QStringLiteral("Pn81D")), stored("", "", "0"));
}

TEST_F(EditorSave, ResetDefaultsOnALinearMachineGivesTheDefaultsAndKeepsAnEmptyValue) {
    open();
    mechanical().selectedSystem = 0;
    setCell(PC::Value, QStringLiteral("Pn81B"), QStringLiteral("5.000"));
    setCell(PC::Value, QStringLiteral("Pn81C"), QString());
    messages.answer(vb::vbOK); // the empty value of Pn81C cannot become a device value
    // The 360 passed here has no effect on the linear limit: Pn81B goes from 5.000 back to
    // 99999.999. The empty Pn81C is stored empty, with its flag raised.
    editor().ResetDefaults(3, 360.0f);
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81B")), QStringLiteral("99999.999"));
    EXPECT_EQ(record(QStringLiteral("Pn81B")), stored("99999.999", "99999999", "1"));
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn81C")), QString());
    EXPECT_EQ(record(QStringLiteral("Pn81C")), stored("", "", "1"));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().at(0).contains(QStringLiteral("Pn81C")));
}

TEST_F(EditorSave, ResolutionChangeAndResetReportTheirErrors) {
    open();
    QFile::remove(work);
    // One answer for each of the two failing calls; the second must still run and report after the
    // first has failed.
    messages.answer(vb::vbOK).answer(vb::vbOK);
    EXPECT_FALSE(editor().ChangeResolution(2));
    editor().ResetDefaults(3, 360.0f);
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts().at(0).startsWith(QStringLiteral("clsPL2Editor.ChangeResolution: ")));
    EXPECT_TRUE(messages.texts().at(1).startsWith(QStringLiteral("clsEditor.ResetDefaults: ")));
}

// The count follows the flags in the file, so an edit shows up after SaveToDB(): it stays at 1
// after the cell change and reaches 3 once Pn100 and Pn002 are stored with raised flags.
TEST_F(EditorSave, NewRowsAreThoseWhoseStoredFlagIsSet) {
    open();
    EXPECT_EQ(editor().GetNumberOfNewRows(), 1); // Pn81E; the second Pn100 record is never read
    setCell(PC::Dirty, QStringLiteral("Pn100"), QStringLiteral("1"));
    EXPECT_EQ(editor().GetNumberOfNewRows(), 1); // the cell alone is not a stored flag
    ASSERT_TRUE(editor().SaveToDB());
    EXPECT_EQ(editor().GetNumberOfNewRows(), 3); // Pn100, and the new record of Pn002
}

// ---- the window's events ----------------------------------------------------------------------

TEST_F(EditorSave, AcceptedChangesOfADirtyWindowAreSaved) {
    open();
    // Accepting while the window is not dirty must leave both of the editor's flags clear.
    window->setIsDirty(false);
    emit window->events().ChangeAccepted();
    EXPECT_FALSE(editor().IsDirty());
    EXPECT_FALSE(editor().NeedsSaving());

    setCell(PC::Value, QStringLiteral("Pn100"), QStringLiteral("41"));
    setCell(PC::Dirty, QStringLiteral("Pn100"), QStringLiteral("1"));
    window->setIsDirty(true);
    // Unlike a direct SaveToDB(), which leaves both flags clear, accepting a dirty window saves
    // and raises both.
    emit window->events().ChangeAccepted();
    EXPECT_TRUE(editor().IsDirty());
    EXPECT_TRUE(editor().NeedsSaving());
    EXPECT_EQ(record(QStringLiteral("Pn100")), stored("41", "41", "1"));
}

TEST_F(EditorSave, CancelBringsBackWhatTheProjectHolds) {
    open();
    auto comboList = std::make_shared<clsPL2ComboList>();
    state.setComboList(comboList); // no lists: the list rows come back without them
    setCell(PC::Value, QStringLiteral("Pn100"), QStringLiteral("41"));
    setCell(PC::Dirty, QStringLiteral("Pn100"), QStringLiteral("1"));
    // Cancelling restores the cells from the file but does not clear this flag, as checked below.
    editor().setIsDirty(true);
    messages.answer(vb::vbOK);
    emit window->events().ChangeCanceled();
    EXPECT_EQ(cell(PC::Value, QStringLiteral("Pn100")), QStringLiteral("40"));
    EXPECT_EQ(cell(PC::Dirty, QStringLiteral("Pn100")), QString());
    EXPECT_TRUE(editor().IsDirty());
    EXPECT_EQ(messages.boxes().size(), 1); // the missing lists are named
}

TEST_F(EditorSave, ShowingAndClosingTheWindow) {
    open();
    QSignalSpy closed(KindSignals::of(&editor()), &KindSignals::closed);
    // The hook raises WindowClosed while the window double is being shown, and the editor must
    // pass it on as its own closed signal.
    window->whileShown = [this] { emit window->events().WindowClosed(); };
    EXPECT_TRUE(editor().Show_Editor());
    EXPECT_EQ(closed.count(), 1);
    window->showResult = false;
    EXPECT_FALSE(editor().Show_Editor());
    editor().BringToFront();
    editor().Unload_Editor();
    EXPECT_EQ(window->calls, (QStringList{"ShowModal", "ShowModal", "BringToFront", "Unload"}));
    EXPECT_EQ(window->FormType(), QStringLiteral("Editor"));
}

TEST_F(EditorSave, WithoutAWindowShowingFails) {
    // These three steps take the place of open() so that the project can be made without a window.
    // Committing and changing the resolution must then work with no window to tell, while showing
    // reports failure.
    writeDatabases();
    makeProject(false);
    read();
    EXPECT_FALSE(editor().Show_Editor());
    editor().CommitUploadedData(false);
    EXPECT_TRUE(editor().ChangeResolution(3));
}

} // namespace
