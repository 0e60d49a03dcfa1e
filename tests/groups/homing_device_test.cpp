// The homing group on the real class: rows and unit kinds, user-unit conversion of distances and
// speeds, resolution changes and resets, the project's home offset, and transfers against the
// fake module, the home offset read back after the device took a new one.

#include "groups/GroupFixture.h"
#include "groups/clsPL2Homing.h"
#include "support/DeviceFixture.h"

namespace {

class Homing : public DeviceFixture<>, public GroupHelpers {
protected:
    clsPL2Homing* group = nullptr;

    MainWindowState& mainState() override { return state; }

    void SetUp() override {
        DeviceFixture<>::SetUp();
        UtilityFixture::install();
    }
    void TearDown() override {
        releaseProject();
        DeviceFixture<>::TearDown();
    }
    /// Resolution 3, seconds and millimetres: 1000 counts a distance unit, 60 a speed unit.
    void open(const QList<Definition>& definitions = standardDefinitions(),
              const QList<Stored>& records = standardRecords()) {
        writeDatabases(definitions, records);
        group = &makeProject<clsPL2Homing>(
            [this](clsPL2Project& p) { return std::make_unique<clsPL2Homing>(p, fakeWindow()); });
        read(*group);
        static_cast<MechanicalSystemDouble*>(project->MechanicalSystem())->resolution = 3;
    }
    void atResolution(qint16 digits) {
        project->setResolution(digits);
        project->GetConversionFactors();
    }
    QString value(const QString& pn) { return cell(*group, PC::Value, pn); }
    qint16 rowOf(const QString& pn) { return qint16(row(*group, pn)); }
    void setMisc(const QString& name, const QString& text) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        rs.AddNew();
        rs.setField(QStringLiteral("PropertyName"), name);
        rs.setField(QStringLiteral("value"), text);
        rs.Update();
    }
    QString misc(const QString& name) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")) == name)
                return rs.text(QStringLiteral("value"));
        return QStringLiteral("<none>");
    }
    QString editorValue(const QString& pn) { return editor().GetParameterValue(pn); }
    /// The editor's table holds one row of each homing parameter.
    void editorRows() {
        const QStringList ids = column(*group, PC::Pn);
        editor().matrix() = BlockMatrix(PC::Count, int(ids.size()));
        for (int r = 1; r <= ids.size(); ++r)
            editor().matrix().setCell(PC::Pn, r, ids[r - 1]);
    }
};

} // namespace

TEST_F(Homing, RowsFollowTheDefinitionsAndShowDistancesAndSpeedsInUserUnits) {
    QList<Stored> records = standardRecords();
    records.append({{"Pn826", "", "", "0"}, {"Pn824", "", "", "0"}});
    open(standardDefinitions(), records);
    EXPECT_EQ(column(*group, PC::Pn),
              (QStringList{"Pn823", "Pn81D", "Pn824", "Pn825", "Pn826", "Pn827", "Pn828"}));
    EXPECT_EQ(column(*group, PC::Units),
              (QStringList{"", "distance", "", "speed", "speed", "speed", "distance"}));
    EXPECT_EQ(column(*group, PC::Category), QStringList(7, QString()));
    EXPECT_EQ(value("Pn823"), "DEC and C-phase");
    EXPECT_EQ(value("Pn81D"), "1.500");
    EXPECT_EQ(value("Pn825"), "10.000");
    // A record without a value shows the default, a speed or distance converted from counts.
    EXPECT_EQ(value("Pn826"), "1.000");
    EXPECT_EQ(value("Pn824"), "0");
    EXPECT_EQ(value("Pn828"), "");

    struct Case {
        const char* pn;
        const char* shown;
        const char* device;
        const char* shownAfter;
    } toDevice[] = {
        {"Pn825", "1.5", "90", "1.5"},
        {"Pn826", "-2", "-120", "-2"},
        {"Pn81D", "12.3455", "12346", "12.3455"},
        {"Pn828", "0.0005", "0", "0.0005"}, // a half goes to the even neighbour
        {"Pn826", "abc", "0", "abc"},
        // A plain numeric row without a unit sends what it shows.
        {"Pn824", "1", "1", "1"},
        {"Pn823", "DEC only", "2", "DEC only"},
        {"Pn823", "nothing of the list", "0", "nothing of the list"},
    };
    for (const Case& c : toDevice) {
        setCell(*group, PC::Value, c.pn, QLatin1String(c.shown));
        EXPECT_EQ(group->GetSelectedComboListIndex(rowOf(c.pn)), QLatin1String(c.device)) << c.pn << c.shown;
        EXPECT_EQ(value(c.pn), QLatin1String(c.shownAfter)) << c.pn << c.shown;
    }
    EXPECT_FALSE(group->Invalidated());
    EXPECT_EQ(group->GetSelectedComboListItem(rowOf("Pn825"), 90), "1.500");
    EXPECT_EQ(group->GetSelectedComboListItem(rowOf("Pn81D"), -12345), "-12.345");
    EXPECT_EQ(group->GetSelectedComboListItem(rowOf("Pn824"), 7), "7");
    EXPECT_EQ(group->GetSelectedComboListItem(rowOf("Pn823"), 9), "C-phase only");

    // Beyond the device range: the bound, its text, and the flag; negative speeds alike.
    setCell(*group, PC::Value, "Pn826", "2000000");
    EXPECT_EQ(group->GetSelectedComboListIndex(rowOf("Pn826")), "99999999");
    EXPECT_EQ(value("Pn826"), "1666666.650");
    EXPECT_TRUE(group->Invalidated());
    setCell(*group, PC::Value, "Pn827", "-2000000");
    EXPECT_EQ(group->GetSelectedComboListIndex(rowOf("Pn827")), "-99999999");
    EXPECT_EQ(value("Pn827"), "-1666666.650");
}

TEST_F(Homing, ADefinitionTableWithoutPn824GivesSixRows) {
    QList<Definition> definitions = standardDefinitions();
    definitions.erase(
        std::remove_if(definitions.begin(), definitions.end(),
                       [](const Definition& d) { return d.value(0) == QLatin1String("Pn824"); }),
        definitions.end());
    open(definitions);
    EXPECT_EQ(group->RowsInArray(), 6);
    EXPECT_EQ(column(*group, PC::Pn), (QStringList{"Pn823", "Pn81D", "Pn825", "Pn826", "Pn827", "Pn828"}));
}

TEST_F(Homing, AResolutionChangeRewritesValuesButNeverTheRecordsDownloadFlags) {
    open();
    setRecordDirty("Pn81D", "0");
    setRecordDirty("Pn825", "1");
    setCell(*group, PC::Value, "Pn828", "");
    atResolution(2);
    ASSERT_TRUE(group->ChangeResolution(2));

    EXPECT_EQ(value("Pn81D"), "1.50");
    EXPECT_EQ(record("Pn81D"), "1.50|150|0");
    // 10 mm/sec at a factor of 6 a speed unit.
    EXPECT_EQ(record("Pn825"), "10.00|60|1");
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn81D"), "1");
    // An empty value stays empty (it has no record here, so nothing is written for it).
    EXPECT_EQ(value("Pn828"), "");
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn828"), "");
    // The choice row is left alone.
    EXPECT_EQ(value("Pn823"), "DEC and C-phase");
    EXPECT_EQ(record("Pn823"), "DEC and C-phase|1|0");
    EXPECT_TRUE(group->IsDirty());
    EXPECT_TRUE(group->NeedsSaving());
}

TEST_F(Homing, AnEmptyValueIsWrittenAsEmptyWithTheDeviceValueZero) {
    QList<Stored> records = standardRecords();
    records.append({"Pn828", "", "", "1"});
    open(standardDefinitions(), records);
    setCell(*group, PC::Value, "Pn828", "");
    ASSERT_TRUE(group->ChangeResolution(3));
    EXPECT_EQ(record("Pn828"), "|0|1");
}

TEST_F(Homing, ResetDefaultsWritesTheDefaultsWithTheDecimalsAsked) {
    QList<Definition> definitions = standardDefinitions();
    for (Definition& d : definitions)
        if (d.value(0) == QLatin1String("Pn81D"))
            d[4] = "100";
    open(definitions);
    ASSERT_TRUE(group->ResetDefaults(3));
    EXPECT_EQ(value("Pn81D"), "100.000");
    EXPECT_EQ(record("Pn81D"), "100.000|100000|0");
    EXPECT_EQ(record("Pn825"), "600.000|36000|0");
    EXPECT_EQ(record("Pn823"), "DEC and C-phase|1|0");
    EXPECT_TRUE(group->IsDirty());
    EXPECT_FALSE(group->NeedsSaving());
}

// The home-position dialog shows the offset the axis has, Pn81D as the project holds it, whatever
// the dialog last stored; a value typed and not yet stored is not the axis's. What the dialog sets is
// still kept as typed.
TEST_F(Homing, TheProjectsHomeOffsetIsTheAxissPn81D) {
    open();
    setMisc("Homing Offset", "0");
    EXPECT_EQ(group->GetHomingOffset(), "1.500");
    setCell(*group, PC::Value, "Pn81D", "12.5");
    EXPECT_EQ(group->GetHomingOffset(), "1.500");
    ASSERT_TRUE(group->SaveToDB());
    EXPECT_EQ(group->GetHomingOffset(), "12.500");
    EXPECT_TRUE(group->SetHomingOffset("2.50001"));
    EXPECT_EQ(misc("Homing Offset"), "2.50001");
    EXPECT_EQ(group->GetHomingOffset(), "12.500");
    EXPECT_FALSE(group->IsDirty() || group->NeedsSaving());
}

// Without a Pn81D row the stored offset is all there is; without its record nothing is stored.
TEST_F(Homing, WithoutAHomeOffsetRowTheStoredOffsetIsShown) {
    QList<Definition> definitions = standardDefinitions();
    definitions.removeIf([](const Definition& d) { return d.value(0).toString() == QLatin1String("Pn81D"); });
    open(definitions);
    EXPECT_EQ(group->GetHomingOffset(), "");
    EXPECT_TRUE(group->SetHomingOffset("1"));
    EXPECT_EQ(misc("homing offset"), "<none>");
    setMisc("Homing Offset", "2.5");
    EXPECT_EQ(group->GetHomingOffset(), "2.500");
}

TEST_F(Homing, MovingARowToTheFrontKeepsTheOthersInOrder) {
    open();
    group->MoveToFrontOfBlockMatrix("Pn825");
    EXPECT_EQ(column(*group, PC::Pn),
              (QStringList{"Pn825", "Pn823", "Pn81D", "Pn824", "Pn826", "Pn827", "Pn828"}));
    EXPECT_EQ(value("Pn825"), "10.000");
    group->MoveToFrontOfBlockMatrix("Pn999");
    EXPECT_EQ(column(*group, PC::Pn).first(), "Pn825");
}

TEST_F(Homing, DownloadAndUploadSendAndReadCounts) {
    open();
    goOnline();
    editorRows();
    setCell(*group, PC::Value, "Pn825", "1.5");
    ASSERT_TRUE(group->SaveToDB());
    for (const char* pn : {"Pn825", "Pn81D"}) {
        setCell(*group, PC::Dirty, pn, "1");
        setRecordDirty(pn, "1");
    }
    ASSERT_TRUE(group->Download(false));
    EXPECT_EQ(sent(), (QStringList{"0PRM81D=1500", "0PRM825=90"}));

    host.engine().setParameter("823", "2");
    host.engine().setParameter("81D", "-2500");
    host.engine().setParameter("825", "90");
    host.engine().setParameter("826", "60");
    window->calls.clear();
    ASSERT_TRUE(group->Upload());
    EXPECT_EQ(value("Pn823"), "DEC only");
    EXPECT_EQ(value("Pn81D"), "-2.500");
    EXPECT_EQ(value("Pn825"), "1.500");
    EXPECT_EQ(value("Pn826"), "1.000");
    EXPECT_EQ(window->calls, (QStringList{"UpdateHomingGrid DEC only", "PostUpload"}));
    EXPECT_EQ(editorValue("Pn81D"), "-2.500");
}

TEST_F(Homing, TheHomeOffsetIsReadBackIntoItsRowItsRecordAndTheEditor) {
    open();
    goOnline();
    editorRows();
    // The device took a new offset (the home position dialog's ZSET stores it as Pn81D).
    ASSERT_EQ(pelta2->SetHomeOffset(1250), Result::Success);
    window->loaded = false;
    ASSERT_TRUE(group->UploadHomingOffset());
    EXPECT_EQ(value("Pn81D"), "1.250");
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn81D"), "1");
    EXPECT_EQ(editorValue("Pn81D"), "1.250");
    // A later download sends what the device holds now.
    EXPECT_EQ(record("Pn81D"), "1.250|1250|0");
    EXPECT_FALSE(group->IsDirty() || group->NeedsSaving());

    // A failed read, or a reply that is no whole number, changes nothing.
    for (const FakeQx410Engine::Fault& fault :
         {FakeQx410Engine::Fault{FakeQx410Engine::Fault::DeviceError, "E40A", 0},
          FakeQx410Engine::Fault{FakeQx410Engine::Fault::RawReply, "0PRM81D=1.5x", 0}}) {
        host.engine().clearFaults();
        host.engine().injectFault("PRM81D", fault);
        editor().matrix().setCell(PC::Value, 1, "kept");
        setCell(*group, PC::Dirty, "Pn81D", "0");
        EXPECT_FALSE(group->UploadHomingOffset());
        EXPECT_EQ(value("Pn81D"), "1.250");
        EXPECT_EQ(cell(*group, PC::Dirty, "Pn81D"), "0");
        EXPECT_EQ(editor().matrix().value(PC::Value, 1), "kept");
    }
}
