/*
 * Checks what accepting, cancelling and closing the mechanical system window do to the model and
 * to the project around it. The window is a double: a test puts its edits into a hook that runs
 * while the model shows the window and ends in accept or cancel. Events of the model and calls on
 * the project's other data sets land in one call log, so their order can be compared as a single
 * list. Units and conversion factors are read back from the project itself.
 */
#include "mechanical/TemplateProject.h"
#include "support/KindSignals.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace MechanicalFixture;

namespace {

/// Writes the model's own events into the project's call log, so one list shows them between
/// the calls the project makes on its other children. The project connected first, so an event
/// appears after the calls the project made on it.
void logEvents(TemplateProject& fx) {
    clsPL2MechanicalSystem* m = fx.mech;
    CallLog& log = fx.log;
    QObject::connect(m, &MechanicalSystemItem::MechanicalSystemOKed, [&log] { log.add("ev:OKed"); });
    QObject::connect(m, &MechanicalSystemItem::ResolutionChanged,
                     [&log] { log.add("ev:ResolutionChanged"); });
    // A whole float prints without decimals here, so a feed of 10.0 is logged as "(10)".
    QObject::connect(m, &MechanicalSystemItem::SystemAndResolutionChanged, [&log](float d) {
        log.add(QStringLiteral("ev:SystemAndResolutionChanged(%1)").arg(d));
    });
    QObject::connect(m, &MechanicalSystemItem::MechanicalSystemUnitsChanged,
                     [&log](bool machine) { log.add(QStringLiteral("ev:UnitsChanged(%1)").arg(machine)); });
    QObject::connect(KindSignals::of(m), &KindSignals::closed, [&log] { log.add("ev:Closed"); });
}

TEST(MechanicalSystemWindowEvents, AcceptingRaisesItsEventsInOrder) {
    struct Case {
        const char* name;
        // Gets the window double and the project's live table; it runs while the window is up,
        // just before accept().
        std::function<void(WindowDouble&, BlockMatrix&)> edit;
        QStringList expect;
        bool saved;
    };
    const Case cases[] = {
        {"nothing changed: one OKed, no save, no resolution event",
         [](WindowDouble&, BlockMatrix&) {},
         {"ev:OKed", "ev:Closed"},
         false},
        {"system and resolution",
         [](WindowDouble& w, BlockMatrix& m) {
             // With both flags set, old positions and zones are cleared, Jog and Homing are
             // rescaled, and OverTravel and Editor go back to defaults for resolution 2 and feed
             // 10. The combined event replaces ev:ResolutionChanged, and the over-travel update
             // comes last, after that event. The first ev:OKed precedes the save
             // (Editor.LetBlockMatrix) and the second follows it.
             setValue(m, "Pn82D", "2");
             w.setResolution(2);
             w.unitsChanged(false);
             w.setIsDirty(true);
             w.setResolutionDirty(true);
             w.setSystemDirty(true);
             w.setNeedUpdateOverTravel(true);
         },
         {"ev:UnitsChanged(0)", "ev:OKed", "Editor.LetBlockMatrix", "ev:OKed", "Position.ClearData",
          "Zone.ClearData", "Jog.ChangeResolution(2)", "Homing.ChangeResolution(2)",
          "OverTravel.ResetDefaults(2,10)", "Editor.ResetDefaults(2,10)", "ev:SystemAndResolutionChanged(10)",
          "OverTravel.UpdateOverTravel(2,10)", "ev:Closed"},
         true},
        {"resolution alone",
         [](WindowDouble& w, BlockMatrix& m) {
             // Without the system flag no data is dropped: all six data sets are rescaled to 4
             // decimals, and ev:ResolutionChanged comes only after the last of them.
             setValue(m, "Pn82D", "4");
             w.setResolution(4);
             w.unitsChanged(false);
             w.setIsDirty(true);
             w.setResolutionDirty(true);
         },
         {"ev:UnitsChanged(0)", "ev:OKed", "Editor.LetBlockMatrix", "ev:OKed", "Position.ChangeResolution(4)",
          "Jog.ChangeResolution(4)", "Zone.ChangeResolution(4)", "Homing.ChangeResolution(4)",
          "OverTravel.ChangeResolution(4)", "Editor.ChangeResolution(4)", "ev:ResolutionChanged",
          "ev:Closed"},
         true},
        {"leadscrew to rotary table without a new resolution",
         [](WindowDouble& w, BlockMatrix&) {
             // The resolution flag stays clear, so the over-travel update gets the template's own
             // resolution, 3, and nothing is cleared or rescaled.
             w.setIsDirty(true);
             w.setSystemDirty(true);
             w.setNeedUpdateOverTravel(true);
         },
         {"ev:OKed", "Editor.LetBlockMatrix", "ev:OKed", "OverTravel.UpdateOverTravel(3,10)", "ev:Closed"},
         true},
        {"between two linear types",
         [](WindowDouble& w, BlockMatrix&) {
             // A system change that needs no over-travel update is saved and touches no other data
             // set.
             w.setIsDirty(true);
             w.setSystemDirty(true);
         },
         {"ev:OKed", "Editor.LetBlockMatrix", "ev:OKed", "ev:Closed"},
         true},
        {"time base alone: every data set works its counts out again, after the save and with it",
         [](WindowDouble& w, BlockMatrix& m) {
             // The resolution is the same but the speed factors are not, so the stored values are
             // converted between the save and the second ev:OKed.
             setValue(m, "Pn82E.1", "minutes");
             w.setTimeUnits(QStringLiteral("minutes"));
             w.unitsChanged(false);
             w.setIsDirty(true);
         },
         {"ev:UnitsChanged(0)", "ev:OKed", "Editor.LetBlockMatrix", "Position.ConvertStoredValues",
          "Jog.ConvertStoredValues", "Zone.ConvertStoredValues", "Homing.ConvertStoredValues",
          "OverTravel.ConvertStoredValues", "Editor.ConvertStoredValues", "ev:OKed", "ev:Closed"},
         true},
        {"distance unit alone",
         [](WindowDouble& w, BlockMatrix&) {
             // unitsChanged(true) marks a change of the distance unit alone; the log shows a save
             // but no conversion.
             w.setDistanceUnits(QStringLiteral("inch"));
             w.unitsChanged(true);
             w.setIsDirty(true);
         },
         {"ev:UnitsChanged(1)", "ev:OKed", "Editor.LetBlockMatrix", "ev:OKed", "ev:Closed"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh project for each case keeps flags, table and log of one case out of the next.
        TemplateProject fx;
        logEvents(fx);
        fx.window->whileShown = [&c, &fx](WindowDouble& w) {
            c.edit(w, fx.table());
            w.accept();
        };
        EXPECT_TRUE(fx.mech->Show_MechanicalSystem());
        QStringList seen;
        // Calls that only refresh displayed units are left out, so the expected lists hold just
        // the order that matters.
        for (const QString& call : fx.log.calls)
            if (!call.endsWith(QLatin1String("UpdateUnitsDisplayed")))
                seen << call;
        EXPECT_EQ(seen, c.expect);
        EXPECT_EQ(fx.mech->NeedsSaving(), c.saved);
        EXPECT_EQ(fx.project->NeedsSaving(), c.saved);
        // The acceptance flags are spent.
        EXPECT_FALSE(fx.mech->ResolutionDirty());
        EXPECT_FALSE(fx.mech->SystemDirty());
        EXPECT_FALSE(fx.window->ResolutionDirty());
        EXPECT_FALSE(fx.window->SystemDirty());
        EXPECT_FALSE(fx.window->EGRDirty());
        EXPECT_FALSE(fx.window->NeedUpdateOverTravel());
    }
}

TEST(MechanicalSystemWindowEvents, ShowingPassesTheUnitsAndNeedsAWindow) {
    {
        // The inner scope destroys this project before the window maker is emptied below.
        TemplateProject fx;
        EXPECT_TRUE(fx.mech->Show_MechanicalSystem());
        EXPECT_EQ(fx.window->calls, QStringList{"ShowModal(2048,3,mm,seconds)"});
        fx.mech->Unload_MechanicalSystem();
        EXPECT_EQ(fx.window->calls.last(), QStringLiteral("Unload"));
    }
    // Without a window maker there is nothing to show.
    MechanicalSystemWindowMaker::set({});
    clsPL2MechanicalSystem bare(nullptr);
    EXPECT_EQ(bare.Window(), nullptr);
    EXPECT_FALSE(bare.Show_MechanicalSystem());
}

TEST(MechanicalSystemWindowEvents, UnitsFollowTheWindowWhileEditing) {
    TemplateProject fx;
    QSignalSpy units(fx.mech, &MechanicalSystemItem::MechanicalSystemUnitsChanged);
    fx.window->setResolution(1);
    fx.window->setTimeUnits(QStringLiteral("minutes"));
    fx.window->setDistanceUnits(QStringLiteral("mm"));
    // One decimal gives a distance factor of 10^1 = 10. Per minute, the speed factor is that
    // divided by 1000, hence 0.01; with seconds it would be 60 times as much.
    fx.window->unitsChanged(false);
    EXPECT_EQ(fx.project->Resolution(), 1);
    EXPECT_EQ(fx.project->SpeedUnits(), QStringLiteral("mm/min"));
    EXPECT_DOUBLE_EQ(fx.project->ConversionForDistance(), 10);
    EXPECT_DOUBLE_EQ(fx.project->ConversionForSpeed(), 0.01);

    // The distance unit alone leaves the factors as they are.
    fx.window->setDistanceUnits(QStringLiteral("inch"));
    fx.window->setResolution(4);
    fx.window->unitsChanged(true);
    EXPECT_EQ(fx.project->SpeedUnits(), QStringLiteral("in/min"));
    EXPECT_EQ(fx.project->AccelerationUnits(), QStringLiteral("in/min^2"));
    EXPECT_EQ(fx.project->Resolution(), 4);
    EXPECT_DOUBLE_EQ(fx.project->ConversionForDistance(), 10);
    ASSERT_EQ(units.count(), 2);
    EXPECT_EQ(units.at(1).at(0).toBool(), true);
}

TEST(MechanicalSystemWindowEvents, CancelRestoresTheStoredSystemAndTheProjectsFactors) {
    TemplateProject fx;
    BlockMatrix& m = fx.table();
    // A copy, because m refers to the live table that the edits below change.
    const BlockMatrix before = m;
    QSignalSpy units(fx.mech, &MechanicalSystemItem::MechanicalSystemUnitsChanged);
    fx.window->whileShown = [&](WindowDouble& w) {
        // Edits land in the table at once; the encoder and system reach the model at once.
        setValue(m, "Pn82D", "5");
        setValue(m, "Pn82F.0", "20");
        MechanicalSystemRecord::UpdateMachineUnitsBit(m, QStringLiteral("inch"));
        fx.mech->setEncoderCount(32768);
        fx.mech->setSelectedSystem(clsPL2MechanicalSystem::RotaryTable);
        QString error;
        fx.mech->IsGearRatioValid(20, 1, 1, 5, error);
        w.setResolution(5);
        // Passing false makes the project take new factors: five decimals give 10^5 = 100000,
        // which is checked before the cancel so that the later 1000 proves a restore.
        w.unitsChanged(false);
        ASSERT_DOUBLE_EQ(fx.project->ConversionForDistance(), 100000);
        w.cancel();
    };
    fx.mech->Show_MechanicalSystem();
    EXPECT_EQ(m, before);
    EXPECT_EQ(fx.mech->EncoderCount(), 2048);
    EXPECT_EQ(fx.mech->SelectedSystem(), 0);
    EXPECT_DOUBLE_EQ(fx.mech->FeedConstant(), 10);
    EXPECT_EQ(fx.project->Resolution(), 3);
    EXPECT_DOUBLE_EQ(fx.project->ConversionForDistance(), 1000);
    // One signal comes from the edit and one from the cancel. The second carries false, so the
    // project works its factors out again, back to 10^3 = 1000.
    ASSERT_EQ(units.count(), 2);
    EXPECT_EQ(units.at(1).at(0).toBool(), false);
    EXPECT_FALSE(fx.project->NeedsSaving());
}

TEST(MechanicalSystemWindowEvents, ClosingMakesTheProjectTakeUnitsWithoutNewFactors) {
    TemplateProject fx;
    // These setters act on the model alone; the project hears of the values only when the window
    // closes. The distance factor then stays at 1000, from the template's three decimals, although
    // one decimal would give 10.
    fx.mech->setResolution(1);
    fx.mech->setDistanceUnits(QStringLiteral("cm"));
    fx.mech->Show_MechanicalSystem();
    EXPECT_EQ(fx.project->Resolution(), 1);
    EXPECT_EQ(fx.project->DistanceUnits(), QStringLiteral("cm"));
    EXPECT_DOUBLE_EQ(fx.project->ConversionForDistance(), 1000);
}

} // namespace
