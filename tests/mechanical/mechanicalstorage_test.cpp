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

QString cellOf(const BlockMatrix& m, const QString& pn, int column) {
    const int row = Rec::FindRow(m, pn);
    return row ? m.cell(column, row) : QStringLiteral("<no row>");
}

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
    EXPECT_DOUBLE_EQ(p.ConversionForDistance(), 1000);
    EXPECT_DOUBLE_EQ(p.ConversionForSpeed(), 60);

    const BlockMatrix& m = fx.table();
    EXPECT_EQ(pnsOf(m), (QStringList{"Pn82E.0", "Pn82E.1", "Pn82F.0", "Pn82B",   "Pn82C", "Pn82D", "Pn81E",
                                     "Pn81F",   "Pn820",   "Pn821",   "Pn822",   "Pn829", "Pn82A", "Pn82E",
                                     "Pn82F",   "Pn830",   "Pn82E.2", "Pn82E.3", "Pn202", "Pn203"}));
    EXPECT_EQ(fx.mech->RowsInArray(), 20);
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
    ScriptedMessages boxes; // any box fails the test
    TemplateProject fx(true, nullptr, &ProjectChildFactory::standard());
    EXPECT_EQ(fx.project->Resolution(), 3);
    EXPECT_EQ(valueOf(fx.table(), "Pn203"), QStringLiteral("10000"));
    EditorItem* editor = fx.project->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetParameterValue(QStringLiteral("Pn202")), QStringLiteral("8192"));

    // An accepted change reaches the editor's table and the project file's record.
    setValue(fx.table(), "Pn203", "5000");
    setCell(fx.table(), "Pn203", ParameterColumn::Dirty, "1");
    fx.mech->Window()->setIsDirty(true);
    static_cast<WindowDouble*>(fx.mech->Window())->accept();
    EXPECT_EQ(editor->GetParameterValue(QStringLiteral("Pn203")), QStringLiteral("5000"));
    EXPECT_TRUE(editor->IsDirty());
    EXPECT_EQ(fx.stored(QStringLiteral("Pn203")).controllerValue, QStringLiteral("5000"));
}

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
        {"0790", "0790", "cm", "", "7", 2048, ""}, // digits outside the tables read as empty texts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TemplateProject fx(false);
        fx.store(QStringLiteral("Pn82E"), QStringLiteral("ControllerValue"), QLatin1String(c.stored));
        fx.open();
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

TEST(MechanicalStorage, AnUnreadableRecordFailsTheReadWithBothPrefixes) {
    struct Case {
        const char* pn;
        const char* text;
    };
    const Case cases[] = {{"Pn82E", "0"}, {"Pn82E", "12a4"}, {"Pn82D", "three"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TemplateProject fx;
        ScriptedMessages boxes;
        boxes.answer(vb::vbOK);
        fx.store(QLatin1String(c.pn), QStringLiteral("ControllerValue"), QLatin1String(c.text));
        EXPECT_FALSE(fx.mech->ReadFromDB());
        ASSERT_EQ(boxes.boxes().size(), 1);
        EXPECT_EQ(boxes.boxes().first().text,
                  QStringLiteral("clsMechanicalSystem.ReadFromDB: clsMechanicalSystem.ReadOtherPnsFromDB: "
                                 "Type mismatch"));
        EXPECT_EQ(boxes.boxes().first().icon(), 0);
        EXPECT_EQ(fx.mech->RowsInArray(), 20); // kept from the read at open
    }
}

TEST(MechanicalStorage, EditorRowsTakeTheirDefaultOrStayEmpty) {
    TemplateProject fx(false);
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
    fx.window->unitsChanged(false);
    ASSERT_DOUBLE_EQ(fx.project->ConversionForDistance(), 100);

    setValue(m, "Pn821", "0.50");
    setCell(m, "Pn821", ParameterColumn::Dirty, "1");
    setValue(m, "Pn81F", "2.5"); // not marked: its stored flag stays as it is
    fx.store(QStringLiteral("Pn81F"), QStringLiteral("Dirty"), QStringLiteral("1"));
    setValue(m, "Pn202", "4096");
    fx.window->setIsDirty(true);
    fx.window->accept();

    const StoredRecord pn821 = fx.stored(QStringLiteral("Pn821"));
    EXPECT_EQ(pn821.value, QStringLiteral("0.50"));
    EXPECT_EQ(pn821.controllerValue, QStringLiteral("50"));
    EXPECT_EQ(pn821.dirty, QStringLiteral("1"));
    EXPECT_EQ(fx.stored(QStringLiteral("Pn81F")).dirty, QStringLiteral("1"));
    const StoredRecord pn202 = fx.stored(QStringLiteral("Pn202"));
    EXPECT_EQ(pn202.value, QStringLiteral("4096"));
    EXPECT_EQ(pn202.controllerValue, QStringLiteral("4096"));
    EXPECT_EQ(pn202.dirty, QStringLiteral("0"));
    EXPECT_EQ(fx.stored(QStringLiteral("Pn82D")).controllerValue, QStringLiteral("2"));

    const BlockMatrix& theirs = fx.editor()->matrix();
    EXPECT_EQ(valueOf(theirs, "Pn821"), QStringLiteral("0.50"));
    EXPECT_EQ(cellOf(theirs, "Pn821", ParameterColumn::Dirty), QStringLiteral("1"));
    EXPECT_EQ(valueOf(theirs, "Pn202"), QStringLiteral("4096"));
    EXPECT_EQ(cellOf(theirs, "Pn202", ParameterColumn::Dirty), QStringLiteral("0"));
    EXPECT_EQ(valueOf(theirs, "Pn829"), valueOf(m, "Pn829")); // every kind of row is handed over
    EXPECT_TRUE(fx.editor()->IsDirty());
}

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

TEST(MechanicalStorage, AFailedSaveIsShownWithItsStepAndTheAcceptanceGoesOn) {
    TemplateProject fx;
    ScriptedMessages boxes;
    boxes.answer(vb::vbOK);
    QFile::remove(fx.project->ProjectDatabasePath());
    QStringList events;
    QObject::connect(fx.mech, &MechanicalSystemItem::ResolutionChanged,
                     [&] { events << "ResolutionChanged"; });
    fx.window->setIsDirty(true);
    fx.window->setResolutionDirty(true);
    fx.window->accept();
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(
        boxes.boxes().first().text.startsWith(QStringLiteral("clsMechanicalSystem.SaveEditorPnsToDB: ")))
        << boxes.boxes().first().text.toStdString();
    EXPECT_EQ(events, QStringList{"ResolutionChanged"});
    EXPECT_TRUE(fx.project->NeedsSaving());
}

TEST(MechanicalStorage, MembersFromTheTableStopAtAnUnreadableCell) {
    TemplateProject fx;
    ScriptedMessages boxes;
    boxes.answer(vb::vbOK);
    BlockMatrix& m = fx.table();
    setValue(m, "Pn82E.0", "inch");
    setValue(m, "Pn82D", "");
    setValue(m, "Pn82B", "4");
    EXPECT_FALSE(fx.mech->UpdateProjectMechanicalSystemValues());
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes().first().text.startsWith(
        QStringLiteral("clsPL2MechanicalSystem.UpdateProjectMechanicalSystemValues: ")));
    // Rows before the failing one were taken; the unit texts were not made again.
    EXPECT_EQ(fx.mech->DistanceUnits(), QStringLiteral("inch"));
    EXPECT_EQ(fx.mech->N1(), 4);
    EXPECT_EQ(fx.mech->SpeedUnits(), QStringLiteral("mm/sec"));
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
    fx.mech->UpdateBlockMatrix();
    EXPECT_EQ(valueOf(fx.table(), "Pn822"), QStringLiteral("0.250"));
    EXPECT_EQ(valueOf(fx.table(), "Pn202"), QStringLiteral("16384"));
    EXPECT_EQ(valueOf(fx.table(), "Pn821"), pn821);
}

} // namespace
