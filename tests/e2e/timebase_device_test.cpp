// A change of the time base in the mechanical system against the fake module: the numbers the
// windows show stay, their counts follow at once in every parameter group and table, open or not,
// so Download New sends every count that changed and leaves the module as Download All would.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"
#include "platform/Database.h"
#include "shared/UnitConversion.h"
#include "support/WorkingCopy.h"

#include <QComboBox>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace {

class TimeBase : public RunningProgram {
protected:
    /// The mechanical system window: the time base chosen, then OK until the window takes it (the
    /// first OK may correct the accelerations to the new units).
    bool changeTimeBase(const QString& timeBase) {
        bool edited = false;
        inMechanicalSystem([&](frmMechanicalSystem& frm) {
            edited = frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82E.1")), 3, timeBase);
            for (int press = 0; press < 3 && frm.isVisible(); ++press)
                frm.cmdOK()->click();
            EXPECT_FALSE(frm.isVisible());
        });
        return edited;
    }
    /// The parameter and table values the module holds in user units: what a download must leave
    /// the same whichever way it went.
    QStringList moduleValues() {
        QStringList values;
        for (const char* pn :
             {"81B", "81C", "81D", "81E", "81F", "820", "821", "822", "825", "826", "827", "828"})
            values << QLatin1String(pn) + u'=' + host.engine().parameter(QLatin1String(pn));
        for (int row = 0; row < IndexColumn::Rows; ++row)
            for (int field = 1; field <= 8; ++field)
                values << QStringLiteral("step %1.%2=").arg(row).arg(field) +
                              host.engine().indexField(row, field);
        for (int row = 0; row < JogColumn::Rows; ++row)
            values << QStringLiteral("jog %1=").arg(row) + host.engine().jogSpeed(row);
        for (int row = 0; row < ZoneColumn::Rows; ++row)
            values << QStringLiteral("zone %1=").arg(row) + host.engine().zoneLimit(row, 1) + u'/' +
                          host.engine().zoneLimit(row, 2);
        return values;
    }
    /// The entries of `now` that `before` does not hold: empty when the module is unchanged.
    static QStringList changedFrom(const QStringList& before, const QStringList& now) {
        QStringList changed;
        for (const QString& value : now)
            if (!before.contains(value))
                changed << value;
        return changed;
    }
    /// The unit-parameter writes among the lines the module received.
    QStringList unitWrites() { return parameterWrites({"81E", "81F", "820", "825", "826", "827"}); }
    /// The shown value of `pn` in the homing group and in the parameter editor, "|"-joined.
    QString shown(const QString& pn) const {
        return shownWithEditor(*w->state().CurrentProject()->Homing(), pn);
    }
    /// The writes of table speeds and speed parameters among the lines the module received.
    QStringList speedWrites() {
        QStringList writes;
        for (const QString& line : host.engine().receivedLines())
            if (line.contains(QLatin1String("SPDT")) || line.startsWith(QLatin1String("0PRM81E=")) ||
                line.startsWith(QLatin1String("0PRM825=")) || line.startsWith(QLatin1String("0PRM826=")))
                writes << line;
        return writes;
    }
    /// The speeds the windows show that the module holds otherwise, each as "what: module counts,
    /// shown value" (the shown value worked out with the project's factors): empty when the module
    /// runs every speed the project shows.
    QStringList speedsTheModuleHoldsOtherwise() {
        clsPL2Project& project = *w->state().CurrentProject();
        const UnitConversion::UnitScale scale = UnitConversion::UnitScale::of(project);
        QStringList wrong;
        const auto check = [&](const QString& what, const QString& held, const QString& shownText) {
            const UnitConversion::CountsResult counts =
                UnitConversion::unitsToCounts(shownText, UnitKind::Speed, scale);
            if (!counts.ok() || held != QString::number(counts.counts))
                wrong << what + QStringLiteral(": ") + held + QStringLiteral(", shown ") + shownText + u' ' +
                             project.SpeedUnits();
        };
        const BlockMatrix jog = project.Jog()->GetBlockMatrix();
        for (int row = 1; row <= JogColumn::Rows; ++row)
            check(QStringLiteral("jog %1").arg(row), host.engine().jogSpeed(row - 1),
                  jog.cell(JogColumn::Speed, row));
        const BlockMatrix steps = project.Position()->GetBlockMatrix();
        for (int row = 1; row <= IndexColumn::Rows; ++row) {
            check(QStringLiteral("step %1 speed").arg(row), host.engine().indexField(row - 1, 2),
                  steps.cell(IndexColumn::Speed, row));
            check(QStringLiteral("step %1 RSPD").arg(row), host.engine().indexField(row - 1, 4),
                  steps.cell(IndexColumn::RSPD, row));
        }
        for (const char* pn : {"81E", "825", "826"})
            check(QStringLiteral("Pn") + QLatin1String(pn), host.engine().parameter(QLatin1String(pn)),
                  project.Editor()->GetParameterValue(QStringLiteral("Pn") + QLatin1String(pn)));
        // A few name the fault.
        if (wrong.size() > 4) {
            const qsizetype more = wrong.size() - 4;
            wrong.resize(4);
            wrong << QStringLiteral("%1 more").arg(more);
        }
        return wrong;
    }
    /// What the working copy records of the units and their values: the time base and resolution,
    /// and each stored jog speed, zone, index step and unit parameter with its counts and download
    /// mark.
    QStringList stored() const {
        const clsPL2Project& project = *w->state().CurrentProject();
        QStringList r{project.TimeUnits(), QString::number(project.Resolution())};
        const auto rows = [&](const char* table, std::initializer_list<const char*> fields) {
            Database db = Database::open(project.ProjectDatabasePath());
            Recordset rs = db.OpenRecordset(QLatin1String(table), QStringLiteral("ID"));
            for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
                QStringList values;
                for (const char* field : fields)
                    values << rs.text(QLatin1String(field));
                r << QLatin1String(table) + u' ' + values.join(u'/');
            }
        };
        rows("tblJog", {"ID", "Speed", "ControllerValue", "Dirty"});
        rows("tblZone",
             {"ID", "LowerLimit", "ControllerLowerLimit", "UpperLimit", "ControllerUpperLimit", "Dirty"});
        rows("tblPosition", {"ID", "Position", "ControllerPosition", "Speed", "ControllerSpeed", "Dirty"});
        for (const char* pn : {"Pn81B", "Pn81D", "Pn81E", "Pn825", "Pn826"}) {
            const QString id = QLatin1String(pn);
            r << id + u' ' + storedParameter(id) + u'/' + storedParameter(id, "ControllerValue") + u'/' +
                     storedParameter(id, "Dirty");
        }
        return r;
    }
    /// What the project says of itself: the data sets it would download, whether it needs saving.
    QString said() const {
        const clsPL2Project& project = *w->state().CurrentProject();
        return project.WhatIsDirty() + (project.HoldsUnsavedChanges() ? " | unsaved" : " | saved");
    }
    /// Save, another project, and the project opened again from its file.
    void saveAndReopen() {
        clsPL2Project& project = *w->state().CurrentProject();
        const QString file = project.FileName();
        project.setNeedsSaving(true);
        script.clear();
        script.acceptAll();
        trigger("mnuFileSave");
        newProject(QStringLiteral("other_") + QFileInfo(file).baseName());
        script.clear();
        script.acceptAll();
        ASSERT_TRUE(w->CommandLineOpenProject(file));
        script.clear();
        script.acceptAll();
    }
    /// The table stores and resets among the lines the module received.
    QStringList storesAndResets() {
        QStringList lines;
        for (const QString& line : host.engine().receivedLines())
            if (line.contains(QLatin1String("STORE")) || line == QLatin1String("0RES"))
                lines << line;
        return lines;
    }
};

TEST_F(TimeBase, SpeedsFollowAChangeToMinutesInEveryGroupAndTable) {
    for (const bool windowsOpen : {false, true}) {
        SCOPED_TRACE(windowsOpen ? "group and table windows open" : "no window open");
        ASSERT_NO_FATAL_FAILURE(
            newOnlineProject(windowsOpen ? QStringLiteral("open") : QStringLiteral("closed")));
        trigger("mnuToolsDownloadAll");
        // Seconds: 60 counts a mm/sec at three decimals.
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81E")), QStringLiteral("60000"));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("825")), QStringLiteral("30000"));
        EXPECT_EQ(host.engine().jogSpeed(0), QStringLiteral("600"));
        const QStringList inSeconds = moduleValues();

        if (windowsOpen) {
            w->modules().mnuModuleIndexer_Click();
            trigger("mnuToolsIndexerHoming");
            trigger("mnuToolsIndexerJog");
            trigger("mnuToolsIndexerPosition");
            trigger("mnuToolsIndexerZone");
        }
        script.clear();
        script.acceptAll();
        ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
        EXPECT_DOUBLE_EQ(w->state().CurrentProject()->ConversionForSpeed(), 1);
        // The numbers stay as shown.
        EXPECT_EQ(shown(QStringLiteral("Pn825")), QStringLiteral("500.000|500.000"));
        EXPECT_EQ(shown(QStringLiteral("Pn826")), QStringLiteral("50.000|50.000"));
        EXPECT_EQ(w->state().CurrentProject()->Editor()->GetParameterValue(QStringLiteral("Pn81E")),
                  QStringLiteral("1000.000"));
        EXPECT_EQ(w->state().CurrentProject()->Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1),
                  QStringLiteral("10.000"));

        expectDownloadNewCompletes();
        const QStringList sent = unitWrites();
        for (const char* line : {"0PRM81E=1000", "0PRM825=500", "0PRM826=50", "0PRM827=50"})
            EXPECT_TRUE(sent.contains(QLatin1String(line)))
                << line << " in " << sent.join(u' ').toStdString();
        EXPECT_EQ(host.engine().jogSpeed(0), QStringLiteral("10"));
        EXPECT_EQ(host.engine().jogSpeed(15), QStringLiteral("160"));
        // Only the speeds changed: the distances and the zones went as they were.
        const QStringList afterNew = moduleValues();
        EXPECT_FALSE(changedFrom(inSeconds, afterNew).isEmpty());
        for (int i = 0; i < afterNew.size(); ++i) {
            if (afterNew.at(i).startsWith(QLatin1String("zone")) ||
                afterNew.at(i).startsWith(QLatin1String("81B")) ||
                afterNew.at(i).startsWith(QLatin1String("821"))) {
                EXPECT_EQ(afterNew.at(i), inSeconds.at(i));
            }
        }

        // Download All sends what the windows show: the module ends as Download New left it.
        host.engine().clearLog();
        trigger("mnuToolsDownloadAll");
        EXPECT_TRUE(unitWrites().contains(QStringLiteral("0PRM825=500")))
            << unitWrites().join(u' ').toStdString();
        EXPECT_EQ(changedFrom(afterNew, moduleValues()), QStringList{});
        w->state().CurrentProject()->setNeedsSaving(false);
    }
}

TEST_F(TimeBase, TheSameTimeBaseMarksNothingAndTheWayBackRestoresTheCounts) {
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("kept")));
    trigger("mnuToolsDownloadAll");
    const QStringList inSeconds = moduleValues();
    ASSERT_TRUE(changeTimeBase(QStringLiteral("seconds")));
    EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QString());
    // There and back: the module ends with the counts of seconds again.
    ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
    ASSERT_TRUE(changeTimeBase(QStringLiteral("seconds")));
    trigger("mnuToolsDownloadNew");
    QStringList now = moduleValues();
    // The accelerations were corrected on the way to minutes and back; everything else is as it was.
    now.removeIf([](const QString& v) {
        return v.startsWith(QLatin1String("81F")) || v.startsWith(QLatin1String("820"));
    });
    QStringList before = inSeconds;
    before.removeIf([](const QString& v) {
        return v.startsWith(QLatin1String("81F")) || v.startsWith(QLatin1String("820"));
    });
    EXPECT_EQ(changedFrom(before, now), QStringList{});
    EXPECT_EQ(host.engine().parameter(QStringLiteral("825")), QStringLiteral("30000"));
}

// Another project's module in minutes, uploaded into a project in seconds: the commit takes the
// module's time base, and every speed the upload did not bring keeps the number it shows, its
// counts following, so both downloads leave the module running what the windows show. A later OK
// of the mechanical system with nothing changed then changes nothing.
TEST_F(TimeBase, AnUploadThatBringsMinutesLeavesTheSpeedsItDidNotBringAsShown) {
    const struct {
        const char* upload;
        bool tablesBrought;
    } cases[] = {
        {"mnuToolsUploadParameterMechanicalSystem", false},
        {"mnuToolsUploadParameterAll", false},
        {"mnuToolsUploadAll", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.upload);
        ++n;
        // Project A in minutes on the module; its speeds then differ from B's on every row.
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("a%1").arg(n)));
        ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
        download("mnuToolsDownloadAll");
        for (int row = 0; row < JogColumn::Rows; ++row)
            host.engine().setJogSpeed(row, QStringLiteral("7"));
        for (int row = 0; row < IndexColumn::Rows; ++row) {
            host.engine().setIndexField(row, 2, QStringLiteral("7"));
            host.engine().setIndexField(row, 4, QStringLiteral("7"));
        }
        host.engine().setParameter(QStringLiteral("825"), QStringLiteral("70"));
        host.engine().setParameter(QStringLiteral("826"), QStringLiteral("70"));

        // Project B in seconds, never downloaded, takes the module's mechanical system.
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("b%1").arg(n)));
        clsPL2Project& project = *w->state().CurrentProject();
        ASSERT_EQ(project.TimeUnits(), QStringLiteral("seconds"));
        const QString jogShown = project.Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1);
        script.clear();
        script.acceptAll();
        triggerClosingParameterWindows(c.upload);
        EXPECT_TRUE(script.texts().join(u'|').contains(QStringLiteral("Commit uploaded data to project?")));
        ASSERT_EQ(project.TimeUnits(), QStringLiteral("minutes"));
        if (!c.tablesBrought) {
            EXPECT_EQ(project.Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1), jogShown);
        }

        // After Upload All nothing is left to send.
        download("mnuToolsDownloadNew");
        EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
        download("mnuToolsDownloadAll");
        EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});

        // The units are taken: OK with nothing changed works no count out again, so Download New
        // sends no speed.
        ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
        host.engine().clearLog();
        download("mnuToolsDownloadNew");
        EXPECT_EQ(speedWrites(), QStringList{});
        EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
        project.setNeedsSaving(false);
    }
}

// A new time base the working copy cannot record (its disk full) is not taken: the window stays
// open with it and says why, and Cancel gives the project its stored units back, so both
// downloads leave the module running what the windows show. Once the disk takes writes again the
// same OK takes it.
TEST_F(TimeBase, ATimeBaseTheProjectCannotRecordIsNotTaken) {
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("full")));
    download("mnuToolsDownloadAll");
    clsPL2Project& project = *w->state().CurrentProject();
    auto full = std::make_unique<std::vector<std::unique_ptr<WorkingCopy::FullTable>>>();
    for (const char* table : {"tblParameters", "tblPosition", "tblJog", "tblZone"})
        full->push_back(std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), table));

    script.clear();
    script.acceptAll();
    bool stayedOpen = false;
    inMechanicalSystem([&](frmMechanicalSystem& frm) {
        ASSERT_TRUE(
            frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82E.1")), 3, QStringLiteral("minutes")));
        for (int press = 0; press < 3; ++press)
            frm.cmdOK()->click();
        stayedOpen = frm.isVisible();
        frm.cmdCancel()->click();
    });
    EXPECT_TRUE(stayedOpen);
    const QString shown = script.texts().join(u'|');
    EXPECT_TRUE(shown.contains(QStringLiteral("database or disk is full"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("has not been taken"))) << shown.toStdString();
    EXPECT_EQ(project.TimeUnits(), QStringLiteral("seconds"));
    full.reset();

    download("mnuToolsDownloadNew");
    EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
    download("mnuToolsDownloadAll");
    EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
    EXPECT_EQ(host.engine().jogSpeed(0), QStringLiteral("600"));

    ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
    expectDownloadNewCompletes();
    EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
    EXPECT_EQ(host.engine().jogSpeed(0), QStringLiteral("10"));
    project.setNeedsSaving(false);
}

// A change of units in the mechanical system window that one table's write refuses (its disk
// full) is not taken, and Cancel leaves the project as it was: every table keeps the values and
// counts it stored and no download mark, no data set is named as changed, Download New sends no
// store and no reset, and the saved project opens as it was.
TEST_F(TimeBase, AChangeOfUnitsOneTableCannotRecordLeavesTheProjectAsItWas) {
    const struct {
        const char* name;
        const char* row;   ///< the mechanical system row typed into
        const char* value; ///< what is typed
        const char* full;  ///< the table that refuses its writes
        int system = -1;   ///< the machine chosen first (a rotary table, in degrees); -1 keeps it
    } cases[] = {
        {"time base, the jog table refused", "Pn82E.1", "minutes", "tblJog"},
        {"resolution, the zone table refused", "Pn82D", "2", "tblZone"},
        {"machine and resolution, the jog table refused", "Pn82D", "2", "tblJog", 3},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("units%1").arg(++n)));
        download("mnuToolsDownloadAll");
        clsPL2Project& project = *w->state().CurrentProject();
        project.ResetNeedsSaving();
        const QStringList before = stored();
        const QString saidBefore = said();
        ASSERT_EQ(project.WhatIsDirty(), QString());

        auto full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), c.full);
        script.clear();
        script.acceptAll();
        bool stayedOpen = false;
        inMechanicalSystem([&](frmMechanicalSystem& frm) {
            if (c.system >= 0) {
                frm.cmbSystem()->setCurrentIndex(c.system);
                emit frm.cmbSystem()->activated(c.system);
                ASSERT_TRUE(
                    frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82E.0")), 3, QStringLiteral("deg")));
            }
            ASSERT_TRUE(frm.vsFG()->enterText(frm.rowOf(QLatin1String(c.row)), 3, QLatin1String(c.value)));
            for (int press = 0; press < 3 && frm.isVisible(); ++press)
                frm.cmdOK()->click();
            stayedOpen = frm.isVisible();
            if (stayedOpen)
                frm.cmdCancel()->click();
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(script.texts().join(u'|').contains(QStringLiteral("has not been taken")))
            << script.texts().join(u'|').toStdString();
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(said(), saidBefore);
        full.reset();

        host.engine().clearLog();
        download("mnuToolsDownloadNew");
        EXPECT_EQ(storesAndResets(), QStringList{});
        EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
        ASSERT_NO_FATAL_FAILURE(saveAndReopen());
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QString());
        w->state().CurrentProject()->setNeedsSaving(false);
    }
}

// An upload whose commit takes the module's time base, into a project one table of which refuses
// its writes: the counts of that table cannot follow the new units, so nothing of the commit
// holds. The project keeps its units and every stored count, says nothing was committed, and
// saved and opened again runs on the module what its windows show.
TEST_F(TimeBase, AnUploadWhoseUnitsOneTableCannotFollowCommitsNothing) {
    const char* const uploads[] = {"mnuToolsUploadParameterMechanicalSystem", "mnuToolsUploadParameterAll",
                                   "mnuToolsUploadAll"};
    int n = 0;
    for (const char* upload : uploads) {
        SCOPED_TRACE(upload);
        ++n;
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("m%1").arg(n)));
        ASSERT_TRUE(changeTimeBase(QStringLiteral("minutes")));
        download("mnuToolsDownloadAll");
        w->state().CurrentProject()->setNeedsSaving(false);

        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("s%1").arg(n)));
        clsPL2Project& project = *w->state().CurrentProject();
        ASSERT_EQ(project.TimeUnits(), QStringLiteral("seconds"));
        const QStringList before = stored();
        const QString saidBefore = said();
        auto full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblJog");
        script.clear();
        script.acceptAll();
        triggerClosingParameterWindows(upload);
        const QString shown = script.texts().join(u'|');
        EXPECT_TRUE(shown.contains(QStringLiteral("Commit uploaded data to project?")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Nothing was committed to the project.")))
            << shown.toStdString();
        EXPECT_EQ(project.TimeUnits(), QStringLiteral("seconds"));
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(said(), saidBefore);
        full.reset();

        ASSERT_NO_FATAL_FAILURE(saveAndReopen());
        EXPECT_EQ(stored(), before);
        download("mnuToolsDownloadAll");
        EXPECT_EQ(speedsTheModuleHoldsOtherwise(), QStringList{});
        w->state().CurrentProject()->setNeedsSaving(false);
    }
}

} // namespace
