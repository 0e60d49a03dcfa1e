/*
 * Follows the mechanical system from the project file into the table, on to the members and the
 * editor, and back into the file. TemplateProject opens a template project, or with false waits so
 * that a test can store() unusual records before open(). The table is the shared state after that:
 * tests edit its cells, and accept() on the window saves the rows and hands them to the editor,
 * while UpdateProjectMechanicalSystemValues carries cells over to the members. stored() shows what
 * reached the file. Expected message boxes must be answered in advance through ScriptedMessages.
 */
#include "app/ProgramChildren.h"
#include "mechanical/TemplateProject.h"

#include <gtest/gtest.h>

namespace Rec = MechanicalSystemRecord;
using namespace MechanicalFixture;

namespace {

QStringList pnsOf(const BlockMatrix& m) {
    QStringList out;
    for (int r = 1; r <= m.Rows(); ++r)
        out << m.cell(ParameterColumn::Pn, r);
    return out;
}

// Rows count from 1, so a 0 from FindRow means that there is no such row. The marker text keeps
// that case apart from an empty cell.
QString cellOf(const BlockMatrix& m, const QString& pn, int column) {
    const int row = Rec::FindRow(m, pn);
    return row ? m.cell(column, row) : QStringLiteral("<no row>");
}

// The row must exist, since the result of FindRow is used directly.
void setCell(BlockMatrix& m, const QString& pn, int column, const QString& text) {
    m.setCell(column, Rec::FindRow(m, pn), text);
}

TEST(MechanicalStorage, ShippedTemplateOpensWithItsMechanicalSystem) {
    TemplateProject fx;
    clsPL2Project& p = *fx.project;
    EXPECT_EQ(p.Resolution(), 3);
    EXPECT_EQ(p.DistanceUnits(), QStringLiteral("mm"));
    EXPECT_EQ(p.SpeedUnits(), QStringLiteral("mm/sec"));
    EXPECT_EQ(p.AccelerationUnits(), QStringLiteral("mm/sec^2"));
    // The distance factor is a power of ten taken from the resolution: 10^3 = 1000 here, 100 with
    // 2 decimals.
    EXPECT_DOUBLE_EQ(p.ConversionForDistance(), 1000);
    EXPECT_DOUBLE_EQ(p.ConversionForSpeed(), 60);

    const BlockMatrix& m = fx.table();
    // The order is checked as well as the presence. Rows with a dot are pseudo rows: Pn82E.0 to
    // Pn82E.3 show the digits of the code in Pn82E, and Pn82F.0 shows the measure kept in the
    // halves Pn82F and Pn830.
    EXPECT_EQ(pnsOf(m), (QStringList{"Pn82E.0", "Pn82E.1", "Pn82F.0", "Pn82B",   "Pn82C", "Pn82D", "Pn81E",
                                     "Pn81F",   "Pn820",   "Pn821",   "Pn822",   "Pn829", "Pn82A", "Pn82E",
                                     "Pn82F",   "Pn830",   "Pn82E.2", "Pn82E.3", "Pn202", "Pn203"}));
    EXPECT_EQ(fx.mech->RowsInArray(), 20);
    // The stored ratio agrees with the stored description: 2048 * 4 = 8192 for B and 10 * 10^3 =
    // 10000 for A.
    EXPECT_EQ(valueOf(m, "Pn202"), QStringLiteral("8192"));
    EXPECT_EQ(valueOf(m, "Pn203"), QStringLiteral("10000"));
    EXPECT_EQ(valueOf(m, "Pn82F.0"), QStringLiteral("10"));
    EXPECT_EQ(cellOf(m, "Pn82F.0", ParameterColumn::Description), QStringLiteral("Lead"));
    EXPECT_EQ(cellOf(m, "Pn82F.0", ParameterColumn::Max), QStringLiteral("1E+16"));
    EXPECT_EQ(cellOf(m, "Pn202", ParameterColumn::Description), QStringLiteral("Electronic Gear Ratio (B)"));
    EXPECT_EQ(cellOf(m, "Pn81F", ParameterColumn::Description), QStringLiteral("Acceleration"));
    EXPECT_EQ(cellOf(m, "Pn81E", ParameterColumn::Units), QStringLiteral("mm/sec"));
    EXPECT_EQ(cellOf(m, "Pn820", ParameterColumn::Units), QStringLiteral("mm/sec^2"));
    EXPECT_EQ(cellOf(m, "Pn822", ParameterColumn::Units), QStringLiteral("mm"));
    EXPECT_EQ(cellOf(m, "Pn82B", ParameterColumn::Min), QStringLiteral("1"));
    EXPECT_EQ(cellOf(m, "Pn82E", ParameterColumn::Min), QStringLiteral("-99999999"));
    EXPECT_EQ(cellOf(m, "Pn82E.0", ParameterColumn::Max), QStringLiteral("5"));
    EXPECT_EQ(dirtyPns(m), QStringList());
    // The stored checksum is the one of the stored record.
    EXPECT_EQ(valueOf(m, "Pn829") + valueOf(m, "Pn82A"), checksumOfRecord(m));

    clsPL2MechanicalSystem& mech = *fx.mech;
    EXPECT_EQ(mech.N1(), 1);
    EXPECT_EQ(mech.N2(), 1);
    EXPECT_EQ(mech.D_Length(), 10.0f);
    EXPECT_DOUBLE_EQ(mech.FeedConstant(), 10);
    EXPECT_EQ(mech.EncoderCount(), 2048);
    EXPECT_EQ(mech.SelectedSystem(), 0);
}

TEST(MechanicalStorage, TheProgramsOwnChildrenShareTheGearRatioWithTheEditor) {
    // Declared before the project so that it is already in place while the project opens.
    ScriptedMessages boxes; // any box fails the test
    TemplateProject fx(true, nullptr, &ProgramChildren::standard());
    EXPECT_EQ(fx.project->Resolution(), 3);
    EXPECT_EQ(valueOf(fx.table(), "Pn203"), QStringLiteral("10000"));
    EditorItem* editor = fx.project->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParameterValue(QStringLiteral("Pn202")), QStringLiteral("8192"));

    // An accepted change reaches the editor's table and the project file's record.
    setValue(fx.table(), "Pn203", "5000");
    setCell(fx.table(), "Pn203", ParameterColumn::Dirty, "1");
    fx.mech->Window()->setIsDirty(true);
    // The cast is not checked at run time. It relies on the fixture supplying a WindowDouble even
    // with the program's own children.
    static_cast<WindowDouble*>(fx.mech->Window())->accept();
    EXPECT_EQ(editor->GetParameterValue(QStringLiteral("Pn203")), QStringLiteral("5000"));
    EXPECT_TRUE(editor->IsDirty());
    EXPECT_EQ(fx.stored(QStringLiteral("Pn203")).controllerValue, QStringLiteral("5000"));
}

// Read from the right, 1305 is unit 5 (rad), time 0 (seconds), system 3 and encoder 1 (16384
// counts). Pn82E.2 keeps the system as its number, while the unit and time rows show names.
TEST(MechanicalStorage, TypeCodeDigitsAreDecodedByPosition) {
    struct Case {
        const char* stored;
        const char* code;
        const char* units;
        const char* time;
        const char* system;
        qint32 encoder;
        const char* measure;
    };
    const Case cases[] = {
        {"2013", "2013", "ft", "minutes", "0", 32768, "Lead"},
        {"92013", "2013", "ft", "minutes", "0", 32768, "Lead"}, // only the last four count
        {"1305", "1305", "rad", "seconds", "3", 16384, "Modulus"},
        // Digits outside the tables read as empty texts; no list offers them, so the open names
        // the code.
        {"0790", "0790", "cm", "", "7", 2048, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Not opened yet, because the code must be in the file before the open reads and checks
        // it.
        TemplateProject fx(false);
        fx.store(QStringLiteral("Pn82E"), QStringLiteral("ControllerValue"), QLatin1String(c.stored));
        ScriptedMessages boxes;
        const bool named = QLatin1String(c.system) == QLatin1String("7");
        if (named)
            boxes.answer(vb::vbOK);
        fx.open();
        EXPECT_EQ(boxes.boxes().size(), named ? 1 : 0);
        // The size check above does not end the test when it fails, so first() needs its own guard
        // against an empty list.
        if (named && !boxes.boxes().isEmpty()) {
            EXPECT_TRUE(boxes.boxes().first().text.contains(
                QStringLiteral("tblParameters, Pn82E, field ControllerValue: \"0790\"")));
        }
        const BlockMatrix& m = fx.table();
        EXPECT_EQ(valueOf(m, "Pn82E"), QLatin1String(c.code));
        EXPECT_EQ(valueOf(m, "Pn82E.0"), QLatin1String(c.units));
        EXPECT_EQ(valueOf(m, "Pn82E.1"), QLatin1String(c.time));
        EXPECT_EQ(valueOf(m, "Pn82E.2"), QLatin1String(c.system));
        EXPECT_EQ(fx.mech->EncoderCount(), c.encoder);
        EXPECT_EQ(cellOf(m, "Pn82F.0", ParameterColumn::Description), QLatin1String(c.measure));
        EXPECT_EQ(fx.mech->DistanceUnits(), QLatin1String(c.units));
    }
}

// A record the read cannot take comes from a damaged file: the read goes on without a box, shows
// nothing the record does not hold, and leaves the row to be named when the project opens.
TEST(MechanicalStorage, AnUnreadableRecordIsReadWithoutABoxAndNamed) {
    struct Case {
        const char* pn;
        const char* text;
        const char* units;
        const char* time;
        qint16 resolution;
        qint16 system;
        const char* measure;
    };
    // The code 0 is shorter than four digits, so no position is read: units and time stay empty
    // and the system is -1. In 12a4 just the time digit is lost; 4 still gives deg and 2 the
    // system.
    const Case cases[] = {
        {"Pn82E", "0", "", "", 3, -1, "10"},      // the missing digits read as no choice
        {"Pn82E", "12a4", "deg", "", 3, 2, "10"}, // so does a digit that is none
        {"Pn82D", "three", "mm", "seconds", 0, 0, "10"},
        {"Pn82F", "0001x672", "mm", "seconds", 3, 0, ""}, // halves that hold no measure show none
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TemplateProject fx;
        ScriptedMessages boxes; // any box fails the test
        // Overwrites ControllerValue and leaves the `value` column as it was, so the fault must
        // name the column that cannot be read.
        fx.store(QLatin1String(c.pn), QStringLiteral("ControllerValue"), QLatin1String(c.text));
        // The project is already open, so the changed record has to be read again. The row count
        // of 20 below shows that this read does not append to the old rows.
        EXPECT_TRUE(fx.mech->ReadFromDB());
        EXPECT_TRUE(fx.mech->UpdateProjectMechanicalSystemValues());
        EXPECT_EQ(fx.mech->RowsInArray(), 20);
        const BlockMatrix& m = fx.table();
        EXPECT_EQ(valueOf(m, "Pn82E.0"), QLatin1String(c.units));
        EXPECT_EQ(valueOf(m, "Pn82E.1"), QLatin1String(c.time));
        EXPECT_EQ(valueOf(m, "Pn82F.0"), QLatin1String(c.measure));
        EXPECT_EQ(fx.mech->Resolution(), c.resolution);
        EXPECT_EQ(fx.mech->SelectedSystem(), c.system);
        ASSERT_EQ(fx.mech->StoredValueFaults().size(), 1);
        const StoredValueFault& fault = fx.mech->StoredValueFaults().first();
        EXPECT_EQ(fault.describe(), QStringLiteral("tblParameters, %1, field ControllerValue: \"%2\"")
                                        .arg(QLatin1String(c.pn), QLatin1String(c.text)));
    }
}

// Each record field is held to what the window lets a user enter there, or to the form the program
// writes for the fields no one types; the record the template holds passes.
TEST(MechanicalStorage, StoredRecordFieldsMeetTheWindowsRules) {
    struct Case {
        const char* pn;
        const char* text;
        bool valid;
    };
    // The highest digits are 2 for the encoder, 4 for the system, 1 for the time and 5 for the
    // unit, so 3013, 0503, 0023 and 0006 each break one position. N1 and N2 end at 32767, the
    // largest qint16. A half needs exactly eight digits, and the low measure half must also fit in
    // 16 bits.
    const Case cases[] = {
        {"Pn82B", "1", true},        {"Pn82B", "32767", true},     {"Pn82B", "0", false},
        {"Pn82C", "32768", false},   {"Pn82C", "+5", false},       {"Pn82C", "5.0", false},
        {"Pn82C", " 5", false},      {"Pn82C", "", false},         {"Pn82D", "0", true},
        {"Pn82D", "22", true},       {"Pn82D", "23", false},       {"Pn82D", "-1", false},
        {"Pn82E", "2413", true},     {"Pn82E", "92013", true},     {"Pn82E", "123402013", false},
        {"Pn82E", "3013", false},    {"Pn82E", "0503", false},     {"Pn82E", "0023", false},
        {"Pn82E", "0006", false},    {"Pn82E", "013", false},      {"Pn829", "00000000", true},
        {"Pn829", "99999999", true}, {"Pn82A", "1234567", false},  {"Pn82A", "-1234567", false},
        {"Pn830", "00065535", true}, {"Pn830", "00065536", false}, {"Pn830", "0006553", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rec::IsStoredFieldValid(QLatin1String(c.pn), QLatin1String(c.text)), c.valid)
            << c.pn << " " << c.text;

    // The measure halves together: a number the window takes typed, 0 included.
    const struct {
        const char* high;
        const char* low;
        bool valid;
    } measures[] = {
        {"00016672", "00000000", true},  // 10
        {"00000000", "00000000", true},  // 0
        {"00032406", "00030361", true},  // 1E+38
        {"00032639", "00065535", false}, // the largest single, beyond the window's bound
        {"00032640", "00000000", false}, // infinity
        {"00032704", "00000000", false}, // not a number
        {"00049440", "00000000", false}, // -10
        {"00016672", "0000000x", false},
    };
    // The halves are the upper and lower 16 bits of a single, written in decimal: 16672 is 0x4120,
    // and 0x41200000 is 10. With the sign bit set the upper half is 49440, which makes -10 and is
    // refused.
    for (const auto& c : measures)
        EXPECT_EQ(Rec::StoredMeasure(QLatin1String(c.high), QLatin1String(c.low)).has_value(), c.valid)
            << c.high << c.low;

    // Halves that are each well formed but give a refused measure name both; a field that breaks
    // its own rule is named once, `value` before `ControllerValue`.
    const QList<Rec::StoredRow> rows = {
        {"Pn82B", "0", "0"},
        {"Pn82C", "1", "1"},
        {"Pn82F", "00016672", "00049440"},
        {"Pn830", "00000000", "00000000"},
        {"Pn202", "abc", "abc"}, // not the record's
    };
    QStringList named;
    // Each row lists Pn, `value` and `ControllerValue`. The `value` pair of the measure gives 10
    // and passes. The other pair gives -10, so both of its rows are named although 49440 and 0 are
    // proper halves. Pn82B is wrong in both columns but appears once.
    for (const StoredValueFault& fault : Rec::StoredRecordFaults(rows))
        named << fault.describe();
    EXPECT_EQ(named, (QStringList{"tblParameters, Pn82B, field value: \"0\"",
                                  "tblParameters, Pn82F, field ControllerValue: \"00049440\"",
                                  "tblParameters, Pn830, field ControllerValue: \"00000000\""}));

    TemplateProject fx;
    EXPECT_TRUE(fx.mech->StoredValueFaults().isEmpty());
}

TEST(MechanicalStorage, EditorRowsTakeTheirDefaultOrStayEmpty) {
    TemplateProject fx(false);
    // A record with a null value makes its row take the default. Renaming the record of Pn822
    // leaves that row with nothing to read, so it stays empty.
    fx.store(QStringLiteral("Pn821"), QStringLiteral("value"), QVariant());
    fx.store(QStringLiteral("Pn822"), QStringLiteral("pn"), QStringLiteral("Pn8FF")); // no record left
    fx.open();
    BlockMatrix& m = fx.table();
    EXPECT_EQ(valueOf(m, "Pn821"), cellOf(m, "Pn821", ParameterColumn::Default));
    EXPECT_FALSE(valueOf(m, "Pn821").isEmpty());
    EXPECT_EQ(valueOf(m, "Pn822"), QString());

    // Saving writes nothing for the parameter without a record and adds none.
    setValue(m, "Pn822", "5.000");
    setCell(m, "Pn822", ParameterColumn::Dirty, "1");
    fx.window->setIsDirty(true);
    fx.window->accept();
    // The marker stands for a Pn without a record. The renamed record must still hold 0.100, which
    // shows that the save did not write the new 5.000 into it.
    EXPECT_EQ(fx.stored(QStringLiteral("Pn822")).value, QStringLiteral("<none>"));
    EXPECT_EQ(fx.stored(QStringLiteral("Pn8FF")).value, QStringLiteral("0.100"));
}

TEST(MechanicalStorage, SavingWritesShownAndDeviceValuesAndHandsThemToTheEditor) {
    TemplateProject fx;
    // The editor's table: the same parameters, one of them missing.
    BlockMatrix editorTable(ParameterColumn::Count, 3);
    const char* editorPns[] = {"Pn821", "Pn202", "Pn829"};
    for (int r = 1; r <= 3; ++r) {
        editorTable.setCell(ParameterColumn::Pn, r, QLatin1String(editorPns[r - 1]));
        editorTable.setCell(ParameterColumn::Dirty, r, QStringLiteral("0"));
    }
    fx.editor()->matrix() = editorTable;

    // Resolution 2: the distance factor is 100.
    BlockMatrix& m = fx.table();
    setValue(m, "Pn82D", "2");
    fx.window->setResolution(2);
    fx.window->setDistanceUnits(QStringLiteral("mm"));
    fx.window->setTimeUnits(QStringLiteral("seconds"));
    // Brings the project's conversion factors in line with the choices set on the window. The
    // assertion after it ends the test early, because the device values below rest on a factor of
    // 100.
    fx.window->unitsChanged(false);
    ASSERT_DOUBLE_EQ(fx.project->ConversionForDistance(), 100);

    setValue(m, "Pn821", "0.50");
    setCell(m, "Pn821", ParameterColumn::Dirty, "1");
    setValue(m, "Pn81F", "2.5"); // not marked: its stored flag stays as it is
    fx.store(QStringLiteral("Pn81F"), QStringLiteral("Dirty"), QStringLiteral("1"));
    setValue(m, "Pn202", "4096");
    fx.window->setIsDirty(true);
    fx.window->accept();

    // The shown 0.50 times 100 is the 50 for the device. Pn202 is not in user units, so 4096 goes
    // into both columns. It is saved although its row was never marked.
    const StoredRecord pn821 = fx.stored(QStringLiteral("Pn821"));
    EXPECT_EQ(pn821.value, QStringLiteral("0.50"));
    EXPECT_EQ(pn821.controllerValue, QStringLiteral("50"));
    EXPECT_EQ(pn821.dirty, QStringLiteral("1"));
    // Saving an unmarked row must not clear a flag that is already in the file, or an earlier
    // change would lose its mark.
    EXPECT_EQ(fx.stored(QStringLiteral("Pn81F")).dirty, QStringLiteral("1"));
    const StoredRecord pn202 = fx.stored(QStringLiteral("Pn202"));
    EXPECT_EQ(pn202.value, QStringLiteral("4096"));
    EXPECT_EQ(pn202.controllerValue, QStringLiteral("4096"));
    EXPECT_EQ(pn202.dirty, QStringLiteral("0"));
    EXPECT_EQ(fx.stored(QStringLiteral("Pn82D")).controllerValue, QStringLiteral("2"));

    // Partners are matched by Pn, not by position: these three rows stand elsewhere in the
    // mechanical table.
    const BlockMatrix& theirs = fx.editor()->matrix();
    EXPECT_EQ(valueOf(theirs, "Pn821"), QStringLiteral("0.50"));
    EXPECT_EQ(cellOf(theirs, "Pn821", ParameterColumn::Dirty), QStringLiteral("1"));
    EXPECT_EQ(valueOf(theirs, "Pn202"), QStringLiteral("4096"));
    EXPECT_EQ(cellOf(theirs, "Pn202", ParameterColumn::Dirty), QStringLiteral("0"));
    EXPECT_EQ(valueOf(theirs, "Pn829"), valueOf(m, "Pn829")); // every kind of row is handed over
    EXPECT_TRUE(fx.editor()->IsDirty());
}

// At resolution 0 the factor is 1, so the shown number is rounded without scaling. A tie goes to
// the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
TEST(MechanicalStorage, DeviceUnitsAreRoundedHalfToEvenAndNonNumbersStoreZero) {
    const struct {
        const char* shown;
        const char* device;
    } cases[] = {{"2.5", "2"}, {"3.5", "4"}, {"-2.5", "-2"}, {"abc", "0"}, {"", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TemplateProject fx;
        BlockMatrix& m = fx.table();
        setValue(m, "Pn82D", "0");
        fx.window->setResolution(0);
        fx.window->setDistanceUnits(QStringLiteral("mm"));
        fx.window->setTimeUnits(QStringLiteral("seconds"));
        fx.window->unitsChanged(false);
        setValue(m, "Pn821", QLatin1String(c.shown));
        fx.window->setIsDirty(true);
        fx.window->accept();
        EXPECT_EQ(fx.stored(QStringLiteral("Pn821")).controllerValue, QLatin1String(c.device));
    }
}

// Editing Pn82E.0 alone leaves the stored code at 0001. UpdateMachineUnitsBit has to carry the
// choice into Pn82E, which makes 0002, and renew the checksum rows. Code that changes a shown unit
// therefore needs both steps before a save.
TEST(MechanicalStorage, PseudoRowsAloneStoreNothingTheRecordRowsStoreTheirText) {
    TemplateProject fx;
    BlockMatrix& m = fx.table();
    setValue(m, "Pn82E.0", "inch");
    fx.window->setIsDirty(true);
    fx.window->accept();
    EXPECT_EQ(fx.stored(QStringLiteral("Pn82E")).controllerValue, QStringLiteral("0001"));

    Rec::UpdateMachineUnitsBit(m, QStringLiteral("inch"));
    fx.window->accept();
    const StoredRecord code = fx.stored(QStringLiteral("Pn82E"));
    EXPECT_EQ(code.controllerValue, QStringLiteral("0002"));
    EXPECT_EQ(code.value, QStringLiteral("0002"));
    EXPECT_EQ(code.dirty, QStringLiteral("1"));
    EXPECT_EQ(fx.stored(QStringLiteral("Pn829")).controllerValue, valueOf(m, "Pn829"));
}

// A change the working copy cannot record is not taken: nothing of it follows, and the window
// keeps it.
TEST(MechanicalStorage, AFailedSaveIsShownAndTheChangeIsNotTaken) {
    TemplateProject fx;
    ScriptedMessages boxes;
    // Two boxes come up in a fixed order, first the error about the missing file, then the notice
    // that the change was not taken, so two answers are queued.
    boxes.answer(vb::vbOK);
    boxes.answer(vb::vbOK);
    QFile::remove(fx.project->ProjectDatabasePath());
    QStringList events;
    QObject::connect(fx.mech, &MechanicalSystemItem::ResolutionChanged,
                     [&] { events << "ResolutionChanged"; });
    fx.window->setIsDirty(true);
    // Gives the window a changed resolution to announce. The empty event list below then shows
    // that the refusal also held back the signal.
    fx.window->setResolutionDirty(true);
    fx.window->accept();
    ASSERT_EQ(boxes.boxes().size(), 2);
    EXPECT_TRUE(boxes.boxes().first().text.contains(QStringLiteral("Could not find file")))
        << boxes.boxes().first().text.toStdString();
    EXPECT_TRUE(boxes.boxes().last().text.startsWith(
        QStringLiteral("The mechanical system change has not been taken")))
        << boxes.boxes().last().text.toStdString();
    EXPECT_TRUE(fx.window->takeChangeRefused());
    EXPECT_EQ(events, QStringList{});
    EXPECT_FALSE(fx.project->NeedsSaving());
}

// A cell that is no number can only hold what a damaged file stored, which the project names when
// it opens: it reads as 0, without a box of its own, and the other rows are taken.
TEST(MechanicalStorage, MembersFromTheTableReadAnUnreadableCellAsZero) {
    TemplateProject fx;
    ScriptedMessages boxes; // any box fails the test
    BlockMatrix& m = fx.table();
    setValue(m, "Pn82E.0", "inch");
    setValue(m, "Pn82D", "");
    setValue(m, "Pn82B", "4");
    setValue(m, "Pn82F.0", "");
    // An empty cell must not end the pass: resolution and measure become 0, while N1 and the units
    // are still read. The speed unit is put together from inch and the template's seconds.
    EXPECT_TRUE(fx.mech->UpdateProjectMechanicalSystemValues());
    EXPECT_EQ(fx.mech->Resolution(), 0);
    EXPECT_EQ(fx.mech->DistanceUnits(), QStringLiteral("inch"));
    EXPECT_EQ(fx.mech->N1(), 4);
    EXPECT_EQ(fx.mech->D_Length(), 0.0f);
    EXPECT_EQ(fx.mech->SpeedUnits(), QStringLiteral("in/sec"));
}

TEST(MechanicalStorage, EditorValuesComeOverByPnAndMissingPartnersKeepTheirs) {
    TemplateProject fx;
    BlockMatrix editorTable(ParameterColumn::Count, 2);
    editorTable.setCell(ParameterColumn::Pn, 1, QStringLiteral("Pn822"));
    editorTable.setCell(ParameterColumn::Value, 1, QStringLiteral("0.250"));
    editorTable.setCell(ParameterColumn::Pn, 2, QStringLiteral("Pn202"));
    editorTable.setCell(ParameterColumn::Value, 2, QStringLiteral("16384"));
    fx.editor()->matrix() = editorTable;
    const QString pn821 = valueOf(fx.table(), "Pn821");
    // Works in the opposite direction to a save: values come from the editor's table into this
    // one. They are matched by Pn, so the editor's two rows may stand in another order, and Pn821,
    // which has no partner there, keeps its text.
    fx.mech->UpdateBlockMatrix();
    EXPECT_EQ(valueOf(fx.table(), "Pn822"), QStringLiteral("0.250"));
    EXPECT_EQ(valueOf(fx.table(), "Pn202"), QStringLiteral("16384"));
    EXPECT_EQ(valueOf(fx.table(), "Pn821"), pn821);
}

} // namespace
