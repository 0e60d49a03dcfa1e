// The over-travel group and its flexible I/O sibling on the real classes: limits in user units,
// following the mechanical system, resolution changes and resets, limiting to the device range,
// and the two rows the groups share.

#include "groups/GroupFixture.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2OverTravel.h"
#include "support/KindSignals.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>

namespace {

class OverTravelTest : public GroupTest {
protected:
    FakePropertiesWindow* flexibleWindow = nullptr;
    clsPL2OverTravel* group = nullptr;
    clsPL2FlexibleIO* flexible = nullptr;

    void open(const QList<Stored>& records = overTravelRecords()) {
        QFile::remove(za);
        QFile::remove(work);
        writeDatabases(overTravelDefinitions(), records);
        group = &makeProject<clsPL2OverTravel>(
            [this](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p, fakeWindow()); },
            [this](ProjectChildFactory& f) {
                f.set(ChildKind::FlexibleIO, [this](clsPL2Project& p) -> std::unique_ptr<FlexibleIOItem> {
                    auto g = std::make_unique<clsPL2FlexibleIO>(p, [this](ParameterGroup&) {
                        auto w = std::make_unique<FakePropertiesWindow>();
                        flexibleWindow = w.get();
                        return std::unique_ptr<PropertiesWindow>(std::move(w));
                    });
                    flexible = g.get();
                    g->Window();
                    return g;
                });
            });
        flexible->setDatabasePath(za);
        flexible->setSaveDBPath(work);
        flexible->setParametersTable(QStringLiteral("uparameter"));
        read(*group);
        group->InitOverTravelLimits();
        read(*flexible);
    }
    MechanicalSystemDouble& mechanical() {
        return *static_cast<MechanicalSystemDouble*>(project->MechanicalSystem());
    }
    void atResolution(qint16 digits) {
        project->setResolution(digits);
        project->GetConversionFactors();
        mechanical().resolution = digits;
    }
    QString value(const QString& pn) { return cell(*group, PC::Value, pn); }
    QString dirty(const QString& pn) { return cell(*group, PC::Dirty, pn); }
    qint16 rowOf(const QString& pn) { return qint16(row(*group, pn)); }
};

TEST_F(OverTravelTest, LimitsAreDistancesInUserUnits) {
    open({{"Pn81A", "Linear", "0", "0"}, {"Pn81B", "", "", "0"}, {"Pn81C", "-2.5", "-2500", "0"}});

    EXPECT_EQ(column(*group, PC::Pn), (QStringList{"Pn80C", "Pn80D", "Pn819", "Pn81A", "Pn81B", "Pn81C"}));
    EXPECT_EQ(cell(*group, PC::Units, "Pn81B"), "distance");
    EXPECT_EQ(cell(*group, PC::Units, "Pn81C"), "distance");
    // A limit whose stored value is empty shows its default in user units, not in counts.
    EXPECT_EQ(value("Pn81B"), "50.000");
    EXPECT_EQ(value("Pn81C"), "-2.5");
    // The linear limits are the defaults in user units at the mechanical system's resolution.
    EXPECT_EQ(group->OldPn81B(), "50.000");
    EXPECT_EQ(group->OldPn81C(), "0.000");

    EXPECT_EQ(group->GetSelectedComboListItem(rowOf("Pn81B"), 12345), "12.345");
    EXPECT_EQ(group->GetSelectedComboListIndex(rowOf("Pn81C")), "-2500");
    EXPECT_EQ(group->GetSelectedComboListIndex(rowOf("Pn81A")), "0");
}

TEST_F(OverTravelTest, ALimitBeyondTheDeviceRangeIsStoredAtTheBoundAndShownAsSuch) {
    open();
    setCell(*group, PC::Value, "Pn81B", "100000");
    setCell(*group, PC::Value, "Pn81C", "abc");
    ASSERT_TRUE(group->SaveToDB());

    // The stored value is the one the device gets, after the limiting.
    EXPECT_EQ(record("Pn81B"), "99999.999|99999999|0");
    EXPECT_EQ(value("Pn81B"), "99999.999");
    EXPECT_TRUE(group->Invalidated());
    // A text that is no number is stored with the device value "0".
    EXPECT_EQ(record("Pn81C"), "abc|0|0");
}

TEST_F(OverTravelTest, FollowingTheMechanicalSystem) {
    const struct {
        const char* name;
        qint16 system;
        qint16 digits;
        const char* axisBefore;
        const char* axisAfter;
        const char* upper;
        const char* lower;
        bool told; ///< the limits were reset to the defaults, and the user is told
    } cases[] = {
        {"rotary at three decimals", 3, 3, "Linear", "Rotary(Shortest Path)", "359.999", "0.000", false},
        {"rotary at no decimals", 3, 0, "", "Rotary(Shortest Path)", "359", "0", false},
        {"linear in capitals becomes rotary", 3, 3, "LINEAR", "Rotary(Shortest Path)", "359.999", "0.000",
         false},
        {"another rotary kind stays", 3, 3, "Rotary(Forward Only)", "Rotary(Forward Only)", "359.999",
         "0.000", false},
        // Back to linear without linear limits known: the defaults, and a word about it.
        {"back to linear", 0, 3, "rotary(shortest path)", "Linear", "50.000", "0.000", true},
        // An axis that was linear keeps its limits where they are (a change of resolution has
        // given them their new decimals already).
        {"a linear axis stays linear", 1, 4, "Linear", "Linear", "12.345", "-2.500", false},
        {"another kind stays on a linear axis", 1, 3, "Other", "Other", "12.345", "-2.500", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        releaseProject();
        open();
        atResolution(c.digits);
        mechanical().selectedSystem = c.system;
        setCell(*group, PC::Value, "Pn81A", QLatin1String(c.axisBefore));
        editor().matrix() = BlockMatrix(PC::Count, 1);
        editor().matrix().setCell(PC::Pn, 1, "Pn81B");

        messages.clear();
        messages.acceptAll();
        group->UpdateOverTravel(c.digits, 360.0f);

        EXPECT_EQ(messages.boxes().size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(messages.texts().value(0).startsWith("Software limits have been reset!\r"));
            EXPECT_TRUE(messages.texts().value(0).contains("defaults, 50.000 and 0.000 mm."))
                << messages.texts().value(0).toStdString();
            EXPECT_EQ(messages.boxes().value(0).icon(), vb::vbExclamation);
        }
        EXPECT_EQ(value("Pn81A"), QLatin1String(c.axisAfter));
        EXPECT_EQ(dirty("Pn81A"), QLatin1String(c.axisBefore) == QLatin1String(c.axisAfter) ? "" : "1");
        EXPECT_EQ(value("Pn81B"), QLatin1String(c.upper));
        EXPECT_EQ(value("Pn81C"), QLatin1String(c.lower));
        const bool kept = QLatin1String(c.upper) == QLatin1String("12.345");
        EXPECT_EQ(dirty("Pn81B"), kept ? "" : "1");
        // Saved: the records of changed rows are marked, the editor has the values, both flags.
        EXPECT_EQ(record("Pn81B").section('|', 0, 0), QLatin1String(c.upper));
        EXPECT_EQ(record("Pn81B").section('|', 2), kept ? "0" : "1");
        EXPECT_EQ(editor().GetParameterValue("Pn81B"), QLatin1String(c.upper));
        EXPECT_TRUE(group->IsDirty());
        EXPECT_TRUE(group->NeedsSaving());
    }
}

// The limits an axis had as a linear one come back when it turns linear again, with the decimals
// every other position got meanwhile.
TEST_F(OverTravelTest, AnAxisTurnedRotaryAndBackGetsItsLinearLimitsBack) {
    open();
    editor().matrix() = BlockMatrix(PC::Count, 1);
    editor().matrix().setCell(PC::Pn, 1, "Pn81B");
    mechanical().selectedSystem = 3;
    group->UpdateOverTravel(3, 360.0f);
    EXPECT_EQ(value("Pn81B"), "359.999");
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional(12.345), std::optional(-2.5)));

    // Two decimals, a half going to the even neighbour as for the shown limits.
    atResolution(2);
    ASSERT_TRUE(group->ChangeResolution(2));
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional(12.34), std::optional(-2.5)));
    // Turning rotary again keeps nothing new: the axis is rotary already.
    group->UpdateOverTravel(2, 360.0f);
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional(12.34), std::optional(-2.5)));

    mechanical().selectedSystem = 0;
    group->UpdateOverTravel(2, 360.0f);
    EXPECT_EQ(value("Pn81A"), "Linear");
    EXPECT_EQ(value("Pn81B"), "12.34");
    EXPECT_EQ(value("Pn81C"), "-2.50");
    EXPECT_EQ(dirty("Pn81B"), "1");
    EXPECT_EQ(record("Pn81B"), "12.34|1234|1");
    EXPECT_EQ(record("Pn81C"), "-2.50|-250|1");
    EXPECT_EQ(editor().GetParameterValue("Pn81B"), "12.34");
    EXPECT_TRUE(messages.boxes().isEmpty());

    // A limit that was no number is not known: it alone takes its default, and the user is told.
    setCell(*group, PC::Value, "Pn81C", "");
    mechanical().selectedSystem = 3;
    group->UpdateOverTravel(2, 360.0f);
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional(12.34), std::optional<double>()));
    mechanical().selectedSystem = 0;
    messages.acceptAll();
    group->UpdateOverTravel(2, 360.0f);
    EXPECT_EQ(value("Pn81B"), "12.34");
    EXPECT_EQ(value("Pn81C"), "0.00");
    EXPECT_EQ(messages.boxes().size(), 1);
}

TEST_F(OverTravelTest, LimitsEqualAsNumbersAreLeftAloneAndEmptyOnesTakeTheLimit) {
    open();
    setCell(*group, PC::Value, "Pn81B", "50");
    setCell(*group, PC::Value, "Pn81C", "");
    group->UpdateOverTravel(3, 360.0f);
    // 50 and 50.000 are one number: neither rewritten nor marked.
    EXPECT_EQ(value("Pn81B"), "50");
    EXPECT_EQ(dirty("Pn81B"), "");
    // An empty limit takes the remembered one; its leading number, 0, equals the empty text's,
    // so it is not marked.
    EXPECT_EQ(value("Pn81C"), "0.000");
    EXPECT_EQ(dirty("Pn81C"), "0");
    EXPECT_EQ(record("Pn81C").section('|', 2), "0");

    setCell(*group, PC::Value, "Pn81B", "");
    group->UpdateOverTravel(3, 360.0f);
    EXPECT_EQ(value("Pn81B"), "50.000");
    EXPECT_EQ(dirty("Pn81B"), "1");
    EXPECT_EQ(record("Pn81B"), "50.000|50000|1");
}

TEST_F(OverTravelTest, ResetAfterAChangeOfSystemWritesTheRecordsAndTurnsTheAxis) {
    open();
    // A linear axis turning rotary: one revolution, the axis type with it, the linear limits kept.
    mechanical().selectedSystem = 3;
    ASSERT_TRUE(group->ResetDefaults(3, 360.0f));
    EXPECT_EQ(value("Pn81A"), "Rotary(Shortest Path)");
    EXPECT_EQ(value("Pn81B"), "359.999");
    EXPECT_EQ(value("Pn81C"), "0.000");
    EXPECT_EQ(record("Pn81A"), "Rotary(Shortest Path)|1|1");
    EXPECT_EQ(record("Pn81B"), "359.999|359999|1");
    EXPECT_EQ(record("Pn81C"), "0.000|0|1");
    // The turn marks the rows it changed, as following the system does.
    EXPECT_EQ(dirty("Pn81B"), "1");
    EXPECT_EQ(dirty("Pn81C"), "1");
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional(12.345), std::optional(-2.5)));
    // Other list rows are neither changed nor written.
    EXPECT_EQ(record("Pn80D"), "Off|0|0");
    EXPECT_TRUE(group->IsDirty());
    EXPECT_FALSE(group->NeedsSaving());

    atResolution(0);
    ASSERT_TRUE(group->ResetDefaults(0, 360.0f));
    EXPECT_EQ(value("Pn81B"), "359");
    EXPECT_EQ(value("Pn81C"), "0");

    // Back to linear: the limits it had, with the decimals of now; nothing is kept any more.
    atResolution(2);
    mechanical().selectedSystem = 0;
    ASSERT_TRUE(group->ResetDefaults(2, 360.0f));
    EXPECT_EQ(value("Pn81A"), "Linear");
    EXPECT_EQ(value("Pn81B"), "12.34");
    EXPECT_EQ(value("Pn81C"), "-2.50");
    EXPECT_EQ(record("Pn81B"), "12.34|1234|1");
    EXPECT_EQ(group->LinearLimits(), std::make_pair(std::optional<double>(), std::optional<double>()));
    EXPECT_TRUE(messages.boxes().isEmpty());

    // A linear axis that stays linear: a non-empty limit gets its default in user units, an
    // empty one stays empty; the records are marked, the rows not.
    atResolution(3);
    setCell(*group, PC::Dirty, "Pn81B", "0");
    setCell(*group, PC::Value, "Pn81C", "");
    ASSERT_TRUE(group->ResetDefaults(3, 360.0f));
    EXPECT_EQ(value("Pn81B"), "50.000");
    EXPECT_EQ(value("Pn81C"), "");
    EXPECT_EQ(dirty("Pn81B"), "0");
    EXPECT_EQ(record("Pn81B"), "50.000|50000|1");
    EXPECT_EQ(record("Pn81C"), "|0|1");
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(OverTravelTest, ChangeOfResolutionRoundsTheShownNumber) {
    open({{"Pn81A", "Linear", "0", "0"}, {"Pn81B", "12.346", "12346", "0"}});
    atResolution(2);
    ASSERT_TRUE(group->ChangeResolution(2));

    EXPECT_EQ(value("Pn81B"), "12.35");
    EXPECT_EQ(dirty("Pn81B"), "1");
    EXPECT_EQ(record("Pn81B"), "12.35|1235|1");
    EXPECT_EQ(window->Resolution(), 2);
    // A list row keeps its text and mark, and its record is not written.
    EXPECT_EQ(value("Pn81A"), "Linear");
    EXPECT_EQ(dirty("Pn81A"), "");
    EXPECT_EQ(record("Pn81A"), "Linear|0|0");
    // A row without a record shows nothing and gains no record.
    EXPECT_EQ(value("Pn81C"), "");
    EXPECT_EQ(record("Pn81C"), "");
    EXPECT_TRUE(group->IsDirty());
    EXPECT_TRUE(group->NeedsSaving());
}

TEST_F(OverTravelTest, DatabaseFailuresAreShownAndLeaveTheFlags) {
    open();
    group->setSaveDBPath(dir.filePath(QStringLiteral("missing/none.tmp")));
    messages.acceptAll();
    EXPECT_FALSE(group->ChangeResolution(2));
    EXPECT_FALSE(group->ResetDefaults(3, 360.0f));
    ASSERT_EQ(messages.boxes().size(), 2);
    EXPECT_TRUE(messages.boxes().at(0).text.startsWith("clsPL2OverTravel.ChangeResolution: "));
    EXPECT_TRUE(messages.boxes().at(1).text.startsWith("clsOverTravel.ResetDefaults: "));
    EXPECT_FALSE(group->IsDirty());
    EXPECT_FALSE(group->NeedsSaving());
}

TEST_F(OverTravelTest, TheSharedRowsReachTheOtherGroupOnlyOnceApplied) {
    open();
    flexibleWindow->setIsDirty(true); // an edit there, not yet applied

    // An edit of Pn80C in the over-travel window stays in this group until it is applied.
    setCell(*group, PC::Value, "Pn80C", "Off");
    setCell(*group, PC::Dirty, "Pn80C", "1");
    emit window->events().PropertiesOverTravelChanged();
    EXPECT_EQ(cell(*flexible, PC::Value, "Pn80C"), "On");
    EXPECT_FALSE(flexibleWindow->calls.contains("PostUpload"));

    // Applied, it is stored marked and then reaches the flexible I/O table, whose own rows and
    // marks stay as they were.
    window->setIsDirty(true);
    emit window->events().ChangeAccepted();
    EXPECT_EQ(record("Pn80C"), "Off|0|1");
    EXPECT_EQ(cell(*flexible, PC::Value, "Pn80C"), "Off");
    EXPECT_EQ(cell(*flexible, PC::Dirty, "Pn80C"), "");
    EXPECT_TRUE(flexibleWindow->calls.contains("PostUpload"));
    // Its pending edit stays pending, so its OK still saves it; the flags are the group's own.
    EXPECT_TRUE(flexibleWindow->IsDirty());
    EXPECT_FALSE(flexible->IsDirty());

    // An Apply that stores no new shared value leaves the other group alone.
    flexibleWindow->calls.clear();
    setCell(*group, PC::Value, "Pn81B", "1.000");
    emit window->events().ChangeAccepted();
    EXPECT_FALSE(flexibleWindow->calls.contains("PostUpload"));

    // And the other way.
    setCell(*flexible, PC::Value, "Pn80D", "On");
    setCell(*flexible, PC::Dirty, "Pn80D", "1");
    EXPECT_EQ(value("Pn80D"), "Off");
    emit flexibleWindow->events().ChangeAccepted();
    EXPECT_EQ(value("Pn80D"), "On");
    EXPECT_EQ(record("Pn80D"), "On|1|1");
    EXPECT_TRUE(window->calls.contains("PostUpload"));
}

TEST_F(OverTravelTest, FlexibleIORowsWithoutRecordShowTheirDefaultAndGainARecordOnSave) {
    open();
    // Pn834 has no record: its default's item; Pn80D is no row of the standard records' project.
    EXPECT_EQ(cell(*flexible, PC::Value, "Pn834"), "Off");
    QSignalSpy applied(KindSignals::of(flexible), &KindSignals::applied);
    setCell(*flexible, PC::Value, "Pn803", "9");
    setCell(*flexible, PC::Dirty, "Pn803", "1");
    flexibleWindow->setIsDirty(true);
    emit flexibleWindow->events().ChangeAccepted();
    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(record("Pn834"), "Off|0|1");
    EXPECT_EQ(record("Pn803"), "9|9|1");

    // Shown: caption, then the firmware rows, then the window.
    ASSERT_TRUE(flexible->Show_FlexibleIO());
    EXPECT_EQ(flexibleWindow->calls.mid(flexibleWindow->calls.indexOf("Load")),
              (QStringList{"Load", "Caption Flexible I/O Configuration", "UpdateFlexibleIOGrid", "Show"}));
}

TEST_F(OverTravelTest, ACommaLocaleShowsAPointSavedLimitWithItsOwnSeparator) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    open({{"Pn81A", "Linear", "0", "0"}, {"Pn81B", "12.5", "12500", "0"}, {"Pn81C", "", "", "0"}});

    EXPECT_EQ(value("Pn81B"), "12,500");
    EXPECT_EQ(value("Pn81C"), "0,000");
    EXPECT_EQ(group->GetSelectedComboListIndex(rowOf("Pn81B")), "12500");
    // 12,5 and 12,500 are one number in this locale: following a linear axis leaves it alone.
    setCell(*group, PC::Value, "Pn81B", "50");
    group->UpdateOverTravel(3, 360.0f);
    EXPECT_EQ(value("Pn81B"), "50");
    EXPECT_EQ(dirty("Pn81B"), "");
}

} // namespace
