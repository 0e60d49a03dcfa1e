// The property-grid group frame on a test group: reading, choice lists, values, saving, the
// parameter editor hand-over, the window's events and the window control.

#include "groups/GroupFixture.h"
#include "support/KindSignals.h"

#include <QSignalSpy>

namespace {

// Tests the group frame without a real window. The fake window records the calls it gets, and the
// tests send its events themselves, so the group's answer to each event can be checked alone.
class PropertyGroupTest : public GroupTest {
protected:
    TestInterface& makeInterface() {
        return makeProject<TestInterface>([this](clsPL2Project& p) {
            // The fake window is passed as the last argument; without it the group would work with
            // a real properties window.
            return std::make_unique<TestInterface>(p, interfaceIdentity(), fakeWindow());
        });
    }
    TestFlexibleIO& makeFlexible() {
        return makeProject<TestFlexibleIO>([this](clsPL2Project& p) {
            return std::make_unique<TestFlexibleIO>(p, flexibleIdentity(), fakeWindow());
        });
    }
};

TEST_F(PropertyGroupTest, ReadTakesTheListedDefinitionsInTheDefinitionTablesOrder) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);

    EXPECT_EQ(group.RowsInArray(), 3);
    // The rows follow the definition table and not the numbering: Pn802 comes first. The expected
    // lists below are in this order.
    EXPECT_EQ(column(group, PC::Pn), (QStringList{"Pn802", "Pn800", "Pn801"}));
    EXPECT_EQ(column(group, PC::Description), (QStringList{"Answer Mode", "Protocol", "Baud Rate"}));
    EXPECT_EQ(column(group, PC::Min), (QStringList{"0", "0", "0"}));
    // For a list row the default is a position counted from 0, not a text: the 1 of Pn800 means
    // its second item, RS422 + Echoback.
    EXPECT_EQ(column(group, PC::Default), (QStringList{"1", "1", "0"}));
    EXPECT_EQ(column(group, PC::ListID), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(cell(group, PC::ListItem, "Pn801"), "9600|19200|38400");
    // Pn801's record holds no value: it shows the item at its default position, not "0".
    EXPECT_EQ(column(group, PC::Value), (QStringList{"OK=Answer is back", "RS422 + Echoback", "9600"}));
    EXPECT_EQ(column(group, PC::Dirty), (QStringList{"", "", ""}));
    EXPECT_EQ(group.GetSelectedComboListIndex(qint16(row(group, "Pn801"))), "0");
}

TEST_F(PropertyGroupTest, MissingAndRepeatedDefinitionsAndRowsWithoutRecord) {
    QList<Definition> definitions = standardDefinitions();
    // A second definition with a Pn already in use. It gets a row of its own, and since both rows
    // find the same record, both show 7.
    definitions.append({"Pn803", "Input Filter Again", "0", "50", "3", "ms", 0});
    writeDatabases(definitions);
    TestFlexibleIO& group = makeFlexible();
    read(group);

    // Pn80D is listed but not defined; Pn803 is defined twice.
    EXPECT_EQ(column(group, PC::Pn), (QStringList{"Pn80C", "Pn803", "Pn833", "Pn834", "Pn803"}));
    EXPECT_EQ(group.RowsInArray(), 5);
    // Without a record a row stays empty, unless the group shows such rows at their default.
    EXPECT_EQ(cell(group, PC::Value, "Pn834"), "");
    EXPECT_EQ(column(group, PC::Value), (QStringList{"On", "7", "On", "", "7"}));

    // With this switch a row without a record takes its default item, here Off, where it was empty
    // before.
    group.fillRows = true;
    read(group);
    EXPECT_EQ(cell(group, PC::Value, "Pn834"), "Off");
}

TEST_F(PropertyGroupTest, DeviceValuesAndShownTextsOfListAndNumericRows) {
    writeDatabases();
    TestFlexibleIO& group = makeFlexible();
    read(group);
    const qint16 list = qint16(row(group, "Pn80C"));
    const qint16 number = qint16(row(group, "Pn803"));

    // A list text becomes its position, compared with case: On gives 1, but on gives 0, as an
    // empty text does. A numeric row passes its text through unchanged, even if it is no number.
    struct Shown {
        const char* value;
        qint16 row;
        const char* device;
    } shown[] = {{"Off", list, "0"}, {"On", list, "1"},    {"on", list, "0"},
                 {"", list, "0"},    {"12", number, "12"}, {"abc", number, "abc"}};
    for (const Shown& c : shown) {
        setCell(group, PC::Value, group.GetBlockMatrix().cell(PC::Pn, c.row), QLatin1String(c.value));
        EXPECT_EQ(group.GetSelectedComboListIndex(c.row), QLatin1String(c.device)) << c.value;
    }

    // The way back from the device. A position past the end takes the last item, so 7 in a list of
    // two gives On, while a negative one gives an empty text. Numeric rows show the number itself.
    struct Device {
        qint32 value;
        qint16 row;
        const char* text;
    } device[] = {{0, list, "Off"}, {1, list, "On"},    {7, list, "On"},
                  {-1, list, ""},   {-5, number, "-5"}, {42, number, "42"}};
    for (const Device& c : device)
        EXPECT_EQ(group.GetSelectedComboListItem(c.row, c.value), QLatin1String(c.text)) << c.value;
}

TEST_F(PropertyGroupTest, SaveWritesValuesDeviceValuesAndOnlyTheEditedRowsMarks) {
    writeDatabases();
    TestFlexibleIO& group = makeFlexible();
    read(group);
    // The parameter editor holds Pn803 twice, so the test can tell whether a saved value goes to
    // the first matching row or to both.
    editor().matrix() = BlockMatrix(PC::Count, 3);
    editor().matrix().setCell(PC::Pn, 1, "Pn80C");
    editor().matrix().setCell(PC::Pn, 2, "Pn803");
    editor().matrix().setCell(PC::Pn, 3, "Pn803");
    editor().matrix().setCell(PC::Value, 3, "second");

    setCell(group, PC::Value, "Pn80C", "Off");
    setCell(group, PC::Dirty, "Pn80C", "1");
    setCell(group, PC::Value, "Pn803", "9");
    // The cell says 0 while the record says 1. Saving must keep the record's mark, or a change
    // from an earlier save would no longer count as new.
    setCell(group, PC::Dirty, "Pn803", "0");
    setRecordDirty("Pn803", "1");
    ASSERT_TRUE(group.SaveToDB());

    // The parts are value, device value and mark. Off is at position 0 and the row was marked,
    // which gives Off, 0 and 1; a numeric row such as Pn803 has the same text in the first two
    // parts.
    EXPECT_EQ(record("Pn80C"), "Off|0|1");
    // A row not marked "1" leaves the record's mark as it was.
    EXPECT_EQ(record("Pn803"), "9|9|1");
    EXPECT_EQ(record("Pn833"), "On|1|0");
    // No record and none added: the row is left unsaved.
    EXPECT_EQ(record("Pn834"), "");
    // The editor takes the shown values by Pn, the first matching row only.
    EXPECT_EQ(editor().matrix().value(PC::Value, 1), "Off");
    EXPECT_EQ(editor().matrix().value(PC::Value, 2), "9");
    EXPECT_EQ(editor().matrix().value(PC::Value, 3), "second");

    // Now rows without a record get their default and a new record. Pn834 is saved as Off with
    // device value 0 and is marked, since it has not been sent before.
    group.addRecords = true;
    group.fillRows = true;
    read(group);
    ASSERT_TRUE(group.SaveToDB());
    EXPECT_EQ(record("Pn834"), "Off|0|1");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(PropertyGroupTest, NewRowsCountTheRecordsMarksNotTheCells) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    // A mark in the table alone does not count until it is saved, so the result stays at 1.
    // Marking the record of Pn801 directly raises it to 2.
    setCell(group, PC::Dirty, "Pn800", "1");
    EXPECT_EQ(group.GetNumberOfNewRows(), 1); // Pn802's record
    setRecordDirty("Pn801", "1");
    EXPECT_EQ(group.GetNumberOfNewRows(), 2);
}

TEST_F(PropertyGroupTest, TakesTheEditorsValuesByPnAndNothingElse) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    setCell(group, PC::Dirty, "Pn800", "1");
    editor().matrix() = BlockMatrix(PC::Count, 3);
    editor().matrix().setCell(PC::Pn, 1, "Pn801");
    editor().matrix().setCell(PC::Value, 1, "38400");
    // Pn800 appears twice in the editor and the first row wins, so RS232 is taken and RS422
    // ignored. Pn802 is missing there and keeps its value.
    editor().matrix().setCell(PC::Pn, 2, "Pn800");
    editor().matrix().setCell(PC::Value, 2, "RS232");
    editor().matrix().setCell(PC::Pn, 3, "Pn800");
    editor().matrix().setCell(PC::Value, 3, "RS422");
    const QString before = record("Pn800");

    group.UpdateBlockMatrix();

    EXPECT_EQ(column(group, PC::Value), (QStringList{"OK=Answer is back", "RS232", "38400"}));
    EXPECT_EQ(column(group, PC::Dirty), (QStringList{"", "1", ""}));
    // Taking over the editor's values changes the table alone: no record is written, no mark is
    // set and the window is not called.
    EXPECT_EQ(record("Pn800"), before);
    EXPECT_FALSE(group.IsDirty());
    EXPECT_TRUE(window->calls.isEmpty());
}

TEST_F(PropertyGroupTest, AcceptedChangesAreSavedAndAppliedOnlyWhenTheWindowChangedSomething) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    QSignalSpy applied(KindSignals::of(&group), &KindSignals::applied);

    // The window is not dirty yet, so accepting saves nothing and sends no signal. That is what
    // keeps OK without an edit from marking the project as changed.
    emit window->events().ChangeAccepted();
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(group.NeedsSaving());

    setCell(group, PC::Value, "Pn802", "No answer");
    setCell(group, PC::Dirty, "Pn802", "1");
    window->setIsDirty(true);
    emit window->events().ChangeAccepted();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(group.NeedsSaving());
    EXPECT_TRUE(group.IsDirty());
    EXPECT_EQ(record("Pn802"), "No answer|0|1");
}

TEST_F(PropertyGroupTest, CancelRereadsTheSavedValues) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    setCell(group, PC::Value, "Pn800", "RS232");
    setCell(group, PC::Dirty, "Pn800", "1");

    // Reading again drops the edit and its mark, and fills the choice list anew, so the row can
    // still be edited afterwards.
    emit window->events().ChangeCanceled();

    EXPECT_EQ(cell(group, PC::Value, "Pn800"), "RS422 + Echoback");
    EXPECT_EQ(cell(group, PC::Dirty, "Pn800"), "");
    EXPECT_EQ(cell(group, PC::ListItem, "Pn800"), "RS422|RS422 + Echoback|RS232");
    EXPECT_FALSE(group.IsDirty());
}

TEST_F(PropertyGroupTest, ClosingRaisesClosedAndLeavesTheDownloadFlagAsTheProjectHasIt) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    // Starts as true, so the first case, which expects false, fails if the closed signal never
    // arrives.
    bool dirtyWhenClosed = true;
    QObject::connect(KindSignals::of(&group), &KindSignals::closed,
                     [&] { dirtyWhenClosed = group.IsDirty(); });

    // An applied change is the group's own until it is downloaded: closing never clears it. What
    // the window showed and did not hand over is not the project's: closing never adds it.
    const struct {
        bool group, window;
    } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
    for (const auto& c : cases) {
        group.setIsDirty(c.group);
        window->setIsDirty(c.window);
        emit window->events().WindowClosed();
        EXPECT_EQ(dirtyWhenClosed, c.group);
        EXPECT_EQ(group.IsDirty(), c.group) << c.window;
    }
}

TEST_F(PropertyGroupTest, CommittingAnUploadSavesOnlyWithTrue) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    setCell(group, PC::Value, "Pn800", "RS232");
    // An uploaded value differs from the record but is marked 0, since the device already has it.
    // The group's flag is raised so that the second call can be seen to clear it.
    setCell(group, PC::Dirty, "Pn800", "0");
    group.setIsDirty(true);

    // With false the window is told that the upload is committed, but nothing is written and both
    // group flags stay as they were.
    group.CommitUploadedData(false);
    EXPECT_EQ(window->calls, QStringList{"PostUploadCommitted"});
    EXPECT_EQ(record("Pn800"), "RS422 + Echoback|1|0");
    EXPECT_FALSE(group.NeedsSaving());
    EXPECT_TRUE(group.IsDirty());

    group.CommitUploadedData(true);
    // RS232 is the third item, so the device value is 2. The mark stays 0 and the download flag
    // falls, while the project now has to be saved.
    EXPECT_EQ(record("Pn800"), "RS232|2|0");
    EXPECT_TRUE(group.NeedsSaving());
    EXPECT_FALSE(group.IsDirty());
}

TEST_F(PropertyGroupTest, ShowLoadsCaptionsAndShowsTheWindow) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    EXPECT_EQ(window->FormType(), "Interface");

    EXPECT_TRUE(group.Show_Interface());
    // The caption is set after loading and before showing, so the window does not appear without
    // its title.
    EXPECT_EQ(window->calls, (QStringList{"Load", "Caption Interface Configuration", "Show"}));
    group.BringToFront();
    group.Unload_Interface();
    EXPECT_EQ(window->calls.mid(3), (QStringList{"BringToFront", "Unload"}));

    window->calls.clear();
    // A failed load ends the sequence: neither the caption nor Show follows, and the caller gets
    // false.
    window->loadResult = false;
    EXPECT_FALSE(group.Show_Interface());
    EXPECT_EQ(window->calls, QStringList{"Load"});
}

TEST_F(PropertyGroupTest, DatabaseErrorsAreShownWithTheGroupsWord) {
    writeDatabases();
    TestInterface& group = makeInterface();
    read(group);
    messages.acceptAll();

    // Two different failures: a table that does not exist for reading, and a database file that
    // does not exist for saving. Each returns false and shows one message beginning with the
    // group's own name.
    group.setParametersTable("nosuchtable");
    EXPECT_FALSE(group.ReadFromDB());
    group.setSaveDBPath(dir.filePath("missing.tmp"));
    EXPECT_FALSE(group.SaveToDB());

    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[0].startsWith("clsInterface.ReadToDB: "))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[1].startsWith("clsInterface.SaveToDB: "))
        << messages.texts()[1].toStdString();
}

} // namespace
