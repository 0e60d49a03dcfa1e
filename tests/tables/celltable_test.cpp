/*
 * Checks what the zone and jog tables do without a transfer: converting, storing, changing
 * resolution or time base, clearing, and answering their window. A value starts as user text in a
 * cell; saving turns it into counts, limited to the device range, and writes both to the record. A
 * text that was limited is rewritten and raises a flag on its table. The tests write cells or
 * records directly and look at the other side, so most of them need an explicit read or save in
 * between. Cell row n belongs to device row n - 1.
 */
#include "support/KindSignals.h"
#include "tables/TableFixture.h"

#include "mainwindow/MainWindowState.h"
#include "project/MainModule.h"
#include "support/ScriptedMessages.h"

#include <QSignalSpy>

namespace {
std::string s(const QString& text) {
    return text.toStdString();
}
} // namespace

// Each test gets a fresh project. `state` comes before `t`, which is built on its session, and
// both `state` and `messages` outlive the project.
class CellTableTest : public ::testing::Test {
protected:
    ScriptedMessages messages;
    MainWindowState state;
    TableProject t{state.session()};
};

// ---- conversions ------------------------------------------------------------------------------------

TEST_F(CellTableTest, UserTextsToCountsLimitedToEachTablesRange) {
    // The cell is rewritten only when its value was limited. A text that is no number gives "0"
    // and stays as it is, even in the jog table, whose smallest count is 1.
    struct Case {
        bool jog;
        qint16 resolution;
        const char* user;
        const char* counts;
        const char* rewritten; ///< the cell afterwards
        bool invalidated;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The limit is applied before
    // rounding: 99999.9994 is 99999999.4 counts and counts as too large, although it would round
    // to the maximum. A jog speed of 0.01 is 0.6 counts, raised to 1, and 1 / 60 reads 0.017.
    // 2000000 is 120000000 counts, cut to 99999999, which reads 1666666.650.
    const Case cases[] = {
        {false, 3, "12.3456", "12346", "12.3456", false},
        {false, 3, "-0.0005", "0", "-0.0005", false},
        {false, 3, "abc", "0", "abc", false},
        {false, 3, "", "0", "", false},
        {false, 3, "100000", "99999999", "99999.999", true},
        {false, 3, "-100000", "-99999999", "-99999.999", true},
        {false, 3, "99999.999", "99999999", "99999.999", false},
        {false, 3, "99999.9994", "99999999", "99999.999", true},
        {false, 0, "2.5", "2", "2.5", false},
        {false, 0, "3.5", "4", "3.5", false},
        {false, 0, "-2.5", "-2", "-2.5", false},
        {true, 3, "10", "600", "10", false},
        {true, 3, "0.01", "1", "0.017", true},
        {true, 3, "0", "1", "0.017", true},
        {true, 3, "-5", "1", "0.017", true},
        {true, 3, "2000000", "99999999", "1666666.650", true},
        {true, 3, "x1", "0", "x1", false},
    };
    for (const Case& c : cases) {
        t.setResolution(c.resolution);
        CellTable<ZoneLayout>* zone = t.zone;
        CellTable<JogLayout>* jog = t.jog;
        // Cleared for each case, so that a value limited earlier does not pass for this one.
        zone->setInvalidated(false);
        jog->setInvalidated(false);
        // Passed by reference: the conversion returns the counts and writes a limited text back
        // into this variable.
        QString cell = QLatin1String(c.user);
        const QString counts = c.jog ? jog->ConvertUnitsToCounts(cell) : zone->ConvertUnitsToCounts(cell);
        EXPECT_EQ(s(counts), c.counts) << c.user;
        EXPECT_EQ(s(cell), c.rewritten) << c.user;
        EXPECT_EQ(c.jog ? jog->Invalidated() : zone->Invalidated(), c.invalidated) << c.user;
    }
}

TEST_F(CellTableTest, CountsToUserTextsWithTheProjectsDecimals) {
    EXPECT_EQ(s(t.zone->ConvertCountsToUnits(12346)), "12.346");
    EXPECT_EQ(s(t.zone->ConvertCountsToUnits(-1)), "-0.001");
    EXPECT_EQ(s(t.zone->ConvertCountsToUnits(0)), "0.000");
    EXPECT_EQ(s(t.jog->ConvertCountsToUnits(1)), "0.017");
    EXPECT_EQ(s(t.jog->ConvertCountsToUnits(600)), "10.000");
    // The speed factor falls from 60 to 0.01 counts per unit, as both the decimals and the time
    // base change: 600 / 0.01 is 60000, shown with one decimal.
    t.setResolution(1, "minutes");
    EXPECT_EQ(s(t.jog->ConvertCountsToUnits(600)), "60000.0");
}

// ---- storage --------------------------------------------------------------------------------------

TEST_F(CellTableTest, ZoneStorageRoundTripsCompleteHalfAndMarkedRows) {
    // Four kinds of record: complete, half filled, complete and marked, and one with a null output
    // text.
    t.storeZone(0, "1.500", "2.250", "1500", "2250", "0");
    t.store("tblZone", 1,
            {{"LowerLimit", QStringLiteral("3")},
             {"ControllerLowerLimit", QStringLiteral("3000")},
             {"Dirty", QStringLiteral("1")}});
    t.storeZone(2, "-4.000", "4.000", "-4000", "4000", "1");
    t.store("tblZone", 3, {{"POut0", QVariant()}});

    EXPECT_TRUE(t.zone->ReadFromDB());
    const struct {
        int row;
        const char* lower;
        const char* upper;
        // The half-filled zone reads as empty in both cells, although its record holds a lower
        // limit, and keeps its mark.
        const char* dirty;
    } rows[] = {{1, "1.500", "2.250", "0"}, {2, "", "", "1"}, {3, "-4.000", "4.000", "1"}, {4, "", "", "0"}};
    for (const auto& r : rows) {
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, r.row)), r.lower) << r.row;
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, r.row)), r.upper) << r.row;
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, r.row)), r.dirty) << r.row;
    }
    // The picture texts come from the template as they are (zone 1 is 00001); a null is empty.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::P0, 2)), "Active");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::P1, 2)), "Inactive");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::P0, 4)), "");

    EXPECT_TRUE(t.zone->SaveToDB());
    EXPECT_EQ(s(t.stored("tblZone", 0, "ControllerLowerLimit")), "1500");
    EXPECT_EQ(s(t.stored("tblZone", 0, "UpperLimit")), "2.250");
    EXPECT_EQ(s(t.stored("tblZone", 0, "Dirty")), "0");
    // The half-filled zone is emptied in full; its mark stays.
    for (const char* f : {"LowerLimit", "UpperLimit", "ControllerLowerLimit", "ControllerUpperLimit"})
        EXPECT_EQ(s(t.stored("tblZone", 1, f)), "<null>") << f;
    EXPECT_EQ(s(t.stored("tblZone", 1, "Dirty")), "1");
    // A stored mark survives the save.
    EXPECT_EQ(s(t.stored("tblZone", 2, "Dirty")), "1");
    EXPECT_EQ(s(t.stored("tblZone", 2, "ControllerLowerLimit")), "-4000");
    // A null output text reads as an empty cell and is saved as null again, not as an empty text.
    EXPECT_EQ(s(t.stored("tblZone", 3, "POut0")), "<null>");

    const BlockMatrix saved = t.zone->GetBlockMatrix();
    // Wipes the cells, marks included, since a read keeps the marks it finds there. What the
    // second read shows can then come only from the records.
    t.zone->LoadFromProject()->clear();
    t.zone->LoadFromProject()->resize(ZoneColumn::Count, ZoneColumn::Rows);
    t.zone->ReadFromDB();
    EXPECT_EQ(t.zone->GetBlockMatrix(), saved);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(CellTableTest, ZoneSaveWritesCountsFirstAndTheMarkFromTheCell) {
    // Row 1 keeps its text as typed, more decimals than the resolution has, next to rounded
    // counts. An empty mark is stored as "0". Row 4 shows why the counts come first: 100000.000 is
    // 100000000 counts, and the conversion cuts the text to 99999.999 before it is stored.
    const struct {
        int row;
        const char* lower;
        const char* upper;
        const char* dirtyCell;
        const char* lowerCounts;
        const char* storedLower;
        const char* storedDirty;
    } rows[] = {
        {1, "12.3456", "20", "1", "12346", "12.3456", "1"},
        {2, "1", "2", "0", "1000", "1", "0"},
        {3, "1", "2", "", "1000", "1", "0"},
        {4, "100000.000", "5", "1", "99999999", "99999.999", "1"},
    };
    for (const auto& r : rows) {
        t.setZoneCell(ZoneColumn::Lower, r.row, QLatin1String(r.lower));
        t.setZoneCell(ZoneColumn::Upper, r.row, QLatin1String(r.upper));
        t.setZoneCell(ZoneColumn::Dirty, r.row, QLatin1String(r.dirtyCell));
    }
    ASSERT_TRUE(t.zone->SaveToDB());
    for (const auto& r : rows) {
        EXPECT_EQ(s(t.stored("tblZone", r.row - 1, "ControllerLowerLimit")), r.lowerCounts) << r.row;
        EXPECT_EQ(s(t.stored("tblZone", r.row - 1, "LowerLimit")), r.storedLower) << r.row;
        EXPECT_EQ(s(t.stored("tblZone", r.row - 1, "Dirty")), r.storedDirty) << r.row;
    }
    // The limited text is in the cell as well, so the window shows what was stored. The flag is
    // still up although the other limit of that row was within range.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 4)), "99999.999");
    EXPECT_TRUE(t.zone->Invalidated());
}

TEST_F(CellTableTest, JogStorage) {
    t.store("tblJog", 0, {{"Speed", QStringLiteral("10.000")}, {"ControllerValue", QStringLiteral("600")}});
    // A text other than Active or Inactive is taken over as it stands.
    t.store("tblJog", 1, {{"Speed", QVariant()}, {"Jog0", QStringLiteral("Lit")}});
    t.jog->ReadFromDB();
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 1)), "10.000");
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 2)), "");
    EXPECT_EQ(s(t.jogCell(JogColumn::J0, 2)), "Lit");
    EXPECT_EQ(s(t.jogCell(JogColumn::J1, 2)), "Inactive");

    // 0.01 is 0.6 counts, below the smallest jog count. It is stored as 1, and its text becomes
    // 0.017.
    t.setJogCell(JogColumn::Speed, 3, QStringLiteral("0.01"));
    t.setJogCell(JogColumn::Dirty, 3, QStringLiteral("1"));
    ASSERT_TRUE(t.jog->SaveToDB());
    EXPECT_EQ(s(t.stored("tblJog", 2, "ControllerValue")), "1");
    EXPECT_EQ(s(t.stored("tblJog", 2, "Speed")), "0.017");
    EXPECT_EQ(s(t.stored("tblJog", 2, "Dirty")), "1");
    // An empty speed is stored without counts; it is not raised to the minimum as a typed 0 is.
    EXPECT_EQ(s(t.stored("tblJog", 1, "ControllerValue")), "<null>");
    EXPECT_TRUE(t.jog->Invalidated());
    // Each table has a flag of its own.
    EXPECT_FALSE(t.zone->Invalidated());
}

// A read replaces the limits with those of the record but leaves a mark that is set in the cell,
// although the record says "0". Row 2 was edited without a mark, and its text is simply gone.
TEST_F(CellTableTest, AReadKeepsTheMarksOfEditsNotYetSaved) {
    t.storeZone(0, "1.000", "2.000", "1000", "2000", "0");
    t.zone->ReadFromDB();
    t.setZoneCell(ZoneColumn::Lower, 1, QStringLiteral("1.500"));
    t.setZoneCell(ZoneColumn::Dirty, 1, QStringLiteral("1"));
    t.setZoneCell(ZoneColumn::Lower, 2, QStringLiteral("7"));
    t.zone->ReadFromDB();
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 1)), "1.000");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 1)), "1");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 2)), "");
}

TEST_F(CellTableTest, DatabaseErrorsAreShownWithTheProceduresPrefix) {
    struct Case {
        const char* prefix;
        std::function<bool()> run;
    };
    // The prefixes are compared as they are, with their uneven class names. Each call must return
    // false and show exactly one message.
    const Case cases[] = {
        {"clsZone.ReadToDB: ", [&] { return t.zone->ReadFromDB(); }},
        {"clsZone.SaveToDB: ", [&] { return t.zone->SaveToDB(); }},
        {"clsZone.ChangeResolution: ", [&] { return t.zone->ChangeResolution(2); }},
        {"clsZone.ClearData: ", [&] { return t.zone->ClearData(); }},
        {"clsZone.Download: ", [&] { return t.zone->Download(true); }},
        {"clsJog.ReadToDB: ", [&] { return t.jog->ReadFromDB(); }},
        {"clsJog.SaveToDB: ", [&] { return t.jog->SaveToDB(); }},
        {"clsPL2Jog.ChangeResolution: ", [&] { return t.jog->ChangeResolution(2); }},
        {"clsJog.ClearData: ", [&] { return t.jog->ClearData(); }},
        {"clsJog.Download: ", [&] { return t.jog->Download(false); }},
    };
    // A path where no database is, so each of the procedures fails at its first access.
    t.zone->setDatabasePath(t.dir.filePath(QStringLiteral("missing.tmp")));
    t.jog->setDatabasePath(t.dir.filePath(QStringLiteral("missing.tmp")));
    for (const Case& c : cases) {
        messages.clear();
        // The answer has to be ready before the call, because the message comes up while the
        // procedure runs.
        messages.answer(vb::vbOK);
        EXPECT_FALSE(c.run()) << c.prefix;
        ASSERT_EQ(messages.texts().size(), 1) << c.prefix;
        EXPECT_TRUE(messages.texts().first().startsWith(QLatin1String(c.prefix)))
            << s(messages.texts().first());
    }
    // A failed change of resolution or clearing leaves the flags alone.
    EXPECT_FALSE(t.zone->IsDirty());
    EXPECT_FALSE(t.zone->NeedsSaving());
    EXPECT_FALSE(t.jog->IsDirty());
    // A count has no value that could mean failure, so this one throws instead of showing a
    // message.
    EXPECT_THROW(t.zone->GetNumberOfNewRows(), std::exception);
}

TEST_F(CellTableTest, ARecordWithADeviceRowOutsideTheTableStopsTheDownload) {
    // The record is found by its ID, 5, but the table takes the device row from the field "Zone".
    // Its 32 rows are 0 to 31, so 32 is the first number outside.
    t.store("tblZone", 4, {{"Zone", 32}, {"Dirty", QStringLiteral("1")}});
    messages.answer(vb::vbOK);
    QSignalSpy status(KindSignals::of(t.zone), &KindSignals::status);
    EXPECT_FALSE(t.zone->Download(false));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(QStringLiteral("clsZone.Download: ")));
    // The download ends before its first status: neither completion nor failure is announced, only
    // the message is shown.
    EXPECT_EQ(status.count(), 0);
}

// ---- resolution and clearing --------------------------------------------------------------------------

TEST_F(CellTableTest, ZoneResolutionChangeRewritesOnlyCompleteZones) {
    // The marks start at "0", so each "1" found below was set by the change.
    for (int row : {1, 2, 3, 4})
        t.setZoneCell(ZoneColumn::Dirty, row, QStringLiteral("0"));
    t.setZoneCell(ZoneColumn::Lower, 1, QStringLiteral("12.3456"));
    t.setZoneCell(ZoneColumn::Upper, 1, QStringLiteral("20"));
    t.setZoneCell(ZoneColumn::Lower, 2, QStringLiteral("5"));
    t.setZoneCell(ZoneColumn::Upper, 3, QStringLiteral("6"));
    t.setZoneCell(ZoneColumn::Lower, 4, QStringLiteral("1000000"));
    t.setZoneCell(ZoneColumn::Upper, 4, QStringLiteral("1"));
    // The project's factors have to change first, because ChangeResolution() converts with them.
    // One unit is 100 counts from here on.
    t.setResolution(2);

    ASSERT_TRUE(t.zone->ChangeResolution(2));
    // The text gets the new number of decimals, 12.3456 becoming 12.35, and the counts follow it
    // as 1235.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 1)), "12.35");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, 1)), "20.00");
    EXPECT_EQ(s(t.stored("tblZone", 0, "ControllerLowerLimit")), "1235");
    EXPECT_EQ(s(t.stored("tblZone", 0, "ControllerUpperLimit")), "2000");
    EXPECT_EQ(s(t.stored("tblZone", 0, "LowerLimit")), "12.35");
    EXPECT_EQ(s(t.stored("tblZone", 0, "Dirty")), "1");
    // A zone with one limit is reformatted and marked, and never gets a record with a limit the
    // user did not enter.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 2)), "5.00");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, 3)), "6.00");
    // For half-filled zones the mark is in the cell only; their records stay empty and unmarked.
    for (int deviceRow : {1, 2}) {
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, deviceRow + 1)), "1");
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "ControllerLowerLimit")), "<null>");
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "ControllerUpperLimit")), "<null>");
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "Dirty")), "0");
    }
    // Limited at the new factor (100).
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 4)), "999999.99");
    EXPECT_EQ(s(t.stored("tblZone", 3, "ControllerLowerLimit")), "99999999");
    EXPECT_TRUE(t.zone->Invalidated());
    EXPECT_TRUE(t.zone->IsDirty());
    EXPECT_TRUE(t.zone->NeedsSaving());
    // The window is told the new resolution even while it is closed.
    EXPECT_EQ(t.zoneWindow->Resolution(), 2);
    // The grid is redrawn only while its window is open.
    EXPECT_FALSE(t.zoneWindow->calls.contains(QStringLiteral("RefreshGrid")));
    state.setOpened(ChildKind::Zone, true);
    t.zone->ChangeResolution(2);
    EXPECT_TRUE(t.zoneWindow->calls.contains(QStringLiteral("RefreshGrid")));
}

TEST_F(CellTableTest, JogResolutionChangeSkipsEmptySpeeds) {
    t.setJogCell(JogColumn::Speed, 1, QStringLiteral("10"));
    t.setJogCell(JogColumn::Dirty, 1, QStringLiteral("0"));
    t.setJogCell(JogColumn::Dirty, 2, QStringLiteral("0"));
    // With one decimal and seconds, the factor is 0.6 counts per unit, so a speed of 10 becomes 6
    // counts.
    t.setResolution(1);
    ASSERT_TRUE(t.jog->ChangeResolution(1));
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 1)), "10.0");
    EXPECT_EQ(s(t.jogCell(JogColumn::Dirty, 1)), "1");
    EXPECT_EQ(s(t.stored("tblJog", 0, "ControllerValue")), "6");
    EXPECT_EQ(s(t.stored("tblJog", 0, "Speed")), "10.0");
    EXPECT_EQ(s(t.stored("tblJog", 0, "Dirty")), "1");
    // An empty speed has nothing to convert, so neither its cell nor its record is marked.
    EXPECT_EQ(s(t.jogCell(JogColumn::Dirty, 2)), "0");
    EXPECT_EQ(s(t.stored("tblJog", 1, "Dirty")), "0");
}

TEST_F(CellTableTest, AnotherTimeBaseWorksOutTheStoredCountsAndMarksOnlyThoseThatChanged) {
    t.store("tblJog", 0, {{"Speed", "10.000"}, {"ControllerValue", "600"}, {"Dirty", "0"}});
    t.store("tblJog", 1, {{"Speed", "20.000"}, {"ControllerValue", "1200"}, {"Dirty", "0"}});
    t.zone->ReadFromDB();
    t.jog->ReadFromDB();
    // An edit the open window has not applied is neither stored nor lost.
    t.setJogCell(JogColumn::Speed, 2, QStringLiteral("25.000"));
    // In minutes the factor is 1 instead of 60. The speeds keep their texts and only the counts
    // change, 600 to 10 and 1200 to 20.
    t.setResolution(3, "minutes");
    // Row 3 holds no speed; whatever mark the template gives it has to stay.
    const QString emptyRowMark = t.stored("tblJog", 2, "Dirty");

    ASSERT_TRUE(t.jog->ConvertStoredValues());
    EXPECT_EQ(s(t.stored("tblJog", 0, "ControllerValue")), "10");
    EXPECT_EQ(s(t.stored("tblJog", 0, "Speed")), "10.000");
    EXPECT_EQ(s(t.stored("tblJog", 0, "Dirty")), "1");
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 1)), "10.000");
    EXPECT_EQ(s(t.jogCell(JogColumn::Dirty, 1)), "1");
    EXPECT_EQ(s(t.stored("tblJog", 1, "ControllerValue")), "20");
    EXPECT_EQ(s(t.stored("tblJog", 1, "Speed")), "20.000");
    // The conversion works on the records, so the stored 20.000 is converted while the cell keeps
    // the 25.000 not yet applied.
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 2)), "25.000");
    EXPECT_EQ(t.stored("tblJog", 2, "Dirty"), emptyRowMark);
    EXPECT_TRUE(t.jog->IsDirty());
    EXPECT_TRUE(t.jog->NeedsSaving());
    EXPECT_FALSE(t.jog->Invalidated());
    // The zones are distances: nothing of them changes, and nothing is marked.
    t.storeZone(0, "1.000", "2.000", "1000", "2000", "0");
    // The time base does not enter into the distance factor, so the counts come out the same and
    // no download is asked for.
    ASSERT_TRUE(t.zone->ConvertStoredValues());
    EXPECT_EQ(s(t.stored("tblZone", 0, "Dirty")), "0");
    EXPECT_FALSE(t.zone->IsDirty());

    // Back to seconds: a speed beyond the device range is limited, shown and reported.
    t.store("tblJog", 2, {{"Speed", "2000000.000"}, {"ControllerValue", "2000000"}, {"Dirty", "0"}});
    t.jog->ReadFromDB();
    t.setResolution(3, "seconds");
    ASSERT_TRUE(t.jog->ConvertStoredValues());
    EXPECT_EQ(s(t.stored("tblJog", 0, "ControllerValue")), "600");
    // 2000000 fits at factor 1, but at 60 it is 120000000 counts. It is cut to 99999999, and
    // record and cell both get the matching text.
    EXPECT_EQ(s(t.stored("tblJog", 2, "ControllerValue")), "99999999");
    EXPECT_EQ(s(t.stored("tblJog", 2, "Speed")), "1666666.650");
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 3)), "1666666.650");
    EXPECT_TRUE(t.jog->Invalidated());
}

// A zone that held limits may be in the module, which keeps it: it is marked, so that downloads
// name it. A zone never filled keeps its mark.
TEST_F(CellTableTest, ClearingEmptiesEveryRowAndMarksTheRowsThatHeldValues) {
    t.storeZone(0, "1.000", "2.000", "1000", "2000", "0");
    t.zone->ReadFromDB();
    // Kept to compare with afterwards. If it were "1" already, a mark wrongly set by the clearing
    // could not be seen.
    const QString neverFilled = t.stored("tblZone", 31, "Dirty");
    ASSERT_NE(neverFilled, QStringLiteral("1"));
    ASSERT_TRUE(t.zone->ClearData());
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 1)), "");
    // Cell and record differ here on purpose: the emptied cell shows no mark, while the record
    // carries one, and the number of new rows is counted from the records.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 1)), "0");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::P0, 2)), "Active");
    for (int deviceRow : {0, 31}) {
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "ControllerUpperLimit")), "<null>");
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "LowerLimit")), "<null>");
    }
    EXPECT_EQ(s(t.stored("tblZone", 0, "Dirty")), "1");
    EXPECT_EQ(t.stored("tblZone", 31, "Dirty"), neverFilled);
    EXPECT_EQ(t.zone->GetNumberOfNewRows(), 1);
    // Clearing asks for a download but does not itself report the project as needing a save.
    EXPECT_TRUE(t.zone->IsDirty());
    EXPECT_FALSE(t.zone->NeedsSaving());
}

// ---- window -------------------------------------------------------------------------------------------

TEST_F(CellTableTest, TheWindowGetsEachTablesDeviceLimitsAndCellCommands) {
    EXPECT_EQ(t.zoneWindow->MaximumControllerValue(), 99999999);
    EXPECT_EQ(t.zoneWindow->MinimumControllerValue(), -99999999);
    EXPECT_EQ(t.jogWindow->MaximumControllerValue(), 99999999);
    // A jog speed cannot be zero or negative, whereas a zone limit may lie on either side of zero.
    EXPECT_EQ(t.jogWindow->MinimumControllerValue(), 1);

    // The table asks its window for the active cell and passes that on with each command.
    t.zoneWindow->activeRow = 7;
    t.zoneWindow->activeCol = 2;
    t.zone->setCanCopyCell(true);
    EXPECT_TRUE(t.zone->CanCopyCell());
    EXPECT_FALSE(t.zone->CanPasteCell());
    t.zone->CopyCellContentsIntoBuffer();
    t.zone->CutCellContentsIntoBuffer();
    // Goes through although CanPasteCell() has just answered false: the command does not look at
    // that flag.
    t.zone->PasteCellContentsIntoBuffer();
    EXPECT_TRUE(t.zone->Show_Zone());
    t.zone->BringToFront();
    t.zone->UpdateUnitsDisplayed();
    t.zone->Unload_Zone();
    EXPECT_EQ(t.zoneWindow->calls, (QStringList{"Copy 7,2", "Cut 7,2", "Paste 7,2", "Show", "BringToFront",
                                                "UpdateUnitsInHeader", "Unload"}));
    EXPECT_TRUE(t.jogWindow->calls.isEmpty());

    // An exception from the window stops at the table and becomes a plain false.
    t.jogWindow->showThrows = true;
    EXPECT_FALSE(t.jog->Show_Jog());
    // Both calls give the same matrix, so what a caller writes through the pointer is in the table
    // itself.
    EXPECT_EQ(t.zone->LoadFromProject(), t.zone->LoadFromProject());
}

TEST_F(CellTableTest, WithoutAWindowNothingShowsOrIsCopied) {
    // An empty maker gives no window. The flags set below then count for nothing and the commands
    // do nothing, but the table still has its 32 rows of 8 columns.
    clsPL2Zone zone(*t.project, ZoneWindows::Maker());
    zone.setCanCopyCell(true);
    zone.setCanPasteCell(true);
    EXPECT_FALSE(zone.Show_Zone());
    EXPECT_FALSE(zone.CanCopyCell());
    EXPECT_FALSE(zone.CanPasteCell());
    zone.CopyCellContentsIntoBuffer();
    zone.PasteCellContentsIntoBuffer();
    zone.Unload_Zone();
    EXPECT_EQ(zone.GetBlockMatrix().Rows(), 32);
    EXPECT_EQ(zone.GetBlockMatrix().Columns(), 8);
}

TEST_F(CellTableTest, WindowEvents) {
    QSignalSpy applied(KindSignals::of(t.zone), &KindSignals::applied);
    // Emitting these signals stands for the user pressing Apply or Cancel or closing the window.
    ToolWindowEvents& events = t.zoneWindow->events();

    // Apply without changes in the window: nothing happens.
    emit events.ChangeAccepted();
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(t.zone->IsDirty());
    EXPECT_FALSE(t.zone->NeedsSaving());

    // Apply with changes: saved, both flags set, applied raised.
    t.setZoneCell(ZoneColumn::Lower, 1, QStringLiteral("1"));
    t.setZoneCell(ZoneColumn::Upper, 1, QStringLiteral("2"));
    t.setZoneCell(ZoneColumn::Dirty, 1, QStringLiteral("1"));
    // Apply goes by the window's own flag, not by a comparison of cells; without it the edits
    // above would not be saved.
    t.zoneWindow->setIsDirty(true);
    emit events.ChangeAccepted();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_TRUE(t.zone->IsDirty());
    EXPECT_TRUE(t.zone->NeedsSaving());
    EXPECT_EQ(s(t.stored("tblZone", 0, "ControllerUpperLimit")), "2000");

    // Cancel reloads what was saved.
    t.setZoneCell(ZoneColumn::Upper, 1, QStringLiteral("9"));
    // The cells are read again from the records, so the 9 gives way to the 2 that Apply stored.
    emit events.ChangeCanceled();
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, 1)), "2");

    // Closing raises closed first, never forgets a pending download and never adds what the
    // window showed and did not hand over.
    bool dirtyWhenClosed = false;
    // Reads the flag while the signal is being handled. As the variable starts as false, it also
    // shows that the signal came at all.
    QObject::connect(KindSignals::of(t.zone), &KindSignals::closed,
                     [&] { dirtyWhenClosed = t.zone->IsDirty(); });
    t.zoneWindow->setIsDirty(false);
    emit events.WindowClosed();
    EXPECT_TRUE(dirtyWhenClosed);
    EXPECT_TRUE(t.zone->IsDirty());

    // Changes the window still held when it closed were not applied, so they do not make the table
    // ask for a download.
    t.jogWindow->setIsDirty(true);
    emit t.jogWindow->events().WindowClosed();
    EXPECT_FALSE(t.jog->IsDirty());
}

TEST_F(CellTableTest, ACommaLocaleReadsAndWritesItsOwnSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The default locale holds for the whole process. The destructor puts the C locale back
    // however the test ends, since other tests compare texts with a point.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    // A project saved where the point is the separator.
    t.storeZone(0, "1.5", "2.25", "1500", "2250", "0");
    t.zone->ReadFromDB();
    // The stored point is understood, and the cell shows a comma with the three decimals of the
    // resolution.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 1)), "1,500");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, 1)), "2,250");

    QString cell = QStringLiteral("12,3456");
    EXPECT_EQ(s(t.zone->ConvertUnitsToCounts(cell)), "12346");
    cell = QStringLiteral("100000");
    EXPECT_EQ(s(t.zone->ConvertUnitsToCounts(cell)), "99999999");
    // The text written back for a limited value uses the comma too, so that it can be read again
    // in the same locale.
    EXPECT_EQ(s(cell), "99999,999");
}
