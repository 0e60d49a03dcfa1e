// The software travel limits through a change of the programming resolution and of the machine,
// against the fake module: uploaded limits keep their place on the axis, as every other position
// does, and Download New sends them in the new counts; an axis that turns rotary and back to
// linear gets its linear limits back, also from the saved project, and is told when none are
// known.

#include "e2e/ProgramFixture.h"
#include "groups/frmProperties.h"
#include "mainwindow/ModuleController.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

class ResolutionLimits : public RunningProgram {
protected:
    /// The mechanical system window: the resolution typed, then OK; whether the cell took it.
    bool changeResolution(const QString& digits) {
        bool edited = false;
        inMechanicalSystem([&](frmMechanicalSystem& frm) {
            edited = frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82D")), 3, digits);
            frm.cmdOK()->click();
        });
        return edited;
    }
    /// The mechanical system window: the machine `system` chosen, the distance unit `units` and,
    /// when given, the resolution `digits` typed, then OK.
    void changeSystem(int system, const QString& units, const QString& digits = QString()) {
        inMechanicalSystem([&](frmMechanicalSystem& frm) {
            frm.cmbSystem()->setCurrentIndex(system);
            emit frm.cmbSystem()->activated(system);
            EXPECT_TRUE(frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82E.0")), 3, units));
            if (!digits.isEmpty()) {
                EXPECT_TRUE(frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82D")), 3, digits));
            }
            frm.cmdOK()->click();
        });
    }
    /// The over-travel window: each Pn of `values` gets its text, then OK.
    void setOverTravel(const QList<std::pair<QString, QString>>& values) {
        w->modules().mnuModuleIndexer_Click();
        trigger("mnuToolsIndexerOverTravel");
        frmProperties* frm = propertiesWindow(QStringLiteral("Over Travel Configuration"));
        ASSERT_NE(frm, nullptr);
        for (const auto& [pn, text] : values)
            EXPECT_TRUE(frm->vsFG()->enterText(gridRowOf(frm->vsFG(), pn), 3, text)) << pn.toStdString();
        frm->cmdOK()->click();
    }
    /// Runs each statement on the closed project file `file`, as a hand edit or an older program
    /// would leave it.
    static void editFile(const QString& file, const QStringList& statements) {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
            db.setDatabaseName(file);
            ok = db.open();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                ok = ok && q.exec(sql);
                EXPECT_TRUE(ok) << sql.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hand"));
        ASSERT_TRUE(ok);
    }
    /// The shown value of `pn` in the over-travel group and in the parameter editor, "|"-joined.
    QString limit(const QString& pn) const {
        return shownWithEditor(*w->state().CurrentProject()->OverTravel(), pn);
    }
    /// The limit writes among the lines the module received.
    QStringList limitWrites() { return parameterWrites({"81B", "81C"}); }
};

TEST_F(ResolutionLimits, UploadedLimitsKeepTheirPlaceThroughAResolutionChange) {
    const QString warning = QStringLiteral(
        "Warning!  Data invalidation occurred while updating project data after resolution "
        "change!\rLimit values have replaced invalid data!\r\rCheck the following data sets: ");
    struct Case {
        const char* name;
        const char* upper; ///< the module's limits, in counts at three decimals
        const char* lower;
        const char* digits;     ///< the new resolution
        const char* shownUpper; ///< over-travel group | editor, after the change
        const char* shownLower;
        const char* sentUpper; ///< what Download New writes, in counts at the new resolution
        const char* sentLower;
        bool warned; ///< a limit had to be limited, and the user is told
    };
    const Case cases[] = {
        {"three to four decimals", "150000", "-1000", "4", "150.0000|150.0000", "-1.0000|-1.0000", "1500000",
         "-10000", false},
        {"three to two decimals", "150000", "-1250", "2", "150.00|150.00", "-1.25|-1.25", "15000", "-125",
         false},
        {"beyond the device range at four decimals", "99999999", "-1000", "4", "9999.9999|9999.9999",
         "-1.0000|-1.0000", "99999999", "-10000", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The module holds a mechanical system of the same resolution, tables the project can
        // send again, and the limits.
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QString::fromLatin1(c.name).replace(u' ', u'_')));
        trigger("mnuToolsDownloadAll");
        host.engine().setParameter(QStringLiteral("81B"), QLatin1String(c.upper));
        host.engine().setParameter(QStringLiteral("81C"), QLatin1String(c.lower));
        trigger("mnuToolsUploadAll");
        EXPECT_EQ(limit(QStringLiteral("Pn81B")).section(u'|', 0, 0),
                  w->state().CurrentProject()->Editor()->ConvertCountsToUnitsPublic(
                      QString::fromLatin1(c.upper).toInt(), UnitKind::Distance));
        script.clear();
        script.acceptAll();

        ASSERT_TRUE(changeResolution(QLatin1String(c.digits)));
        EXPECT_EQ(w->state().CurrentProject()->Resolution(), QString::fromLatin1(c.digits).toInt());
        EXPECT_EQ(limit(QStringLiteral("Pn81B")), QLatin1String(c.shownUpper));
        EXPECT_EQ(limit(QStringLiteral("Pn81C")), QLatin1String(c.shownLower));
        EXPECT_EQ(script.texts().contains(warning + QStringLiteral("Over Travel Parameters")), c.warned)
            << script.texts().join(u'|').toStdString();

        expectDownloadNewCompletes();
        QStringList sent = limitWrites();
        sent.removeDuplicates();
        EXPECT_EQ(sent, (QStringList{QStringLiteral("0PRM81B=") + QLatin1String(c.sentUpper),
                                     QStringLiteral("0PRM81C=") + QLatin1String(c.sentLower)}));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81B")), QLatin1String(c.sentUpper));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81C")), QLatin1String(c.sentLower));
    }
}

} // namespace

namespace {

class MachineLimits : public ResolutionLimits {
protected:
    /// A new project `name` on a leadscrew in mm, online, with the limits 500 and -20 enabled, and
    /// a module holding all of it.
    void prepare(const QString& name) {
        file = dir.filePath(name) + QStringLiteral(".qdx");
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(name));
        ASSERT_NO_FATAL_FAILURE(setOverTravel({{QStringLiteral("Pn819"), QStringLiteral("Enabled")},
                                               {QStringLiteral("Pn81B"), QStringLiteral("500")},
                                               {QStringLiteral("Pn81C"), QStringLiteral("-20")}}));
        trigger("mnuToolsDownloadAll");
        ASSERT_EQ(host.engine().parameter(QStringLiteral("81B")), QStringLiteral("500000"));
        ASSERT_EQ(host.engine().parameter(QStringLiteral("81C")), QStringLiteral("-20000"));
        script.clear();
    }
    /// Download New; the limit lines it sent.
    QStringList downloadNew() {
        expectDownloadNewCompletes();
        QStringList sent = limitWrites();
        sent.removeDuplicates();
        return sent;
    }
    QString axisType() const {
        return tableValue(w->state().CurrentProject()->OverTravel()->GetBlockMatrix(),
                          QStringLiteral("Pn81A"));
    }
    void saveAndReopen() {
        w->state().CurrentProject()->setNeedsSaving(true);
        trigger("mnuFileSave");
        script.clear();
        script.acceptAll();
        newProject(QStringLiteral("Other_") + QFileInfo(file).baseName());
        script.clear();
        script.acceptAll();
        ASSERT_TRUE(w->CommandLineOpenProject(file));
        script.clear();
    }

    QString file;
};

TEST_F(MachineLimits, AnAxisTurnedRotaryAndBackGetsItsLinearLimitsBack) {
    const struct {
        const char* name;
        const char* rotaryDigits; ///< the resolution typed with the rotary table ("" keeps it)
        const char* linearDigits; ///< the resolution typed back on the leadscrew
        bool reopen;              ///< the project is saved and opened again while rotary
        const char* upper;        ///< shown after the turn back
        const char* lower;
        const char* sentUpper; ///< what Download New writes then
        const char* sentLower;
    } cases[] = {
        {"same resolution", "", "", false, "500.000", "-20.000", "500000", "-20000"},
        {"saved and opened again while rotary", "", "", true, "500.000", "-20.000", "500000", "-20000"},
        {"two decimals while rotary, three back", "2", "3", false, "500.000", "-20.000", "500000", "-20000"},
        {"two decimals while rotary and back", "2", "", true, "500.00", "-20.00", "50000", "-2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare(QString::fromLatin1(c.name).replace(u' ', u'_').remove(u',')));
        script.acceptAll();
        changeSystem(3, QStringLiteral("deg"), QLatin1String(c.rotaryDigits));
        const QString digits =
            QLatin1String(c.rotaryDigits).isEmpty() ? QStringLiteral("3") : QLatin1String(c.rotaryDigits);
        EXPECT_EQ(axisType(), QStringLiteral("Rotary(Shortest Path)"));
        EXPECT_EQ(limit(QStringLiteral("Pn81C")),
                  digits == QLatin1String("3") ? QStringLiteral("0.000|0.000") : QStringLiteral("0.00|0.00"));
        // One turn of the table (the measure of a new project, 10) less one step.
        EXPECT_EQ(downloadNew(),
                  (QStringList{QStringLiteral("0PRM81B=") + (digits == QLatin1String("3") ? "9999" : "999"),
                               QStringLiteral("0PRM81C=0")}));
        if (c.reopen) {
            ASSERT_NO_FATAL_FAILURE(saveAndReopen());
        }

        script.clear();
        script.acceptAll();
        changeSystem(0, QStringLiteral("mm"), QLatin1String(c.linearDigits));
        // Nothing was reset, so nothing is said beyond the window's own questions.
        for (const QString& text : script.texts())
            EXPECT_FALSE(text.contains(QStringLiteral("limit"), Qt::CaseInsensitive)) << text.toStdString();
        EXPECT_EQ(axisType(), QStringLiteral("Linear"));
        EXPECT_EQ(limit(QStringLiteral("Pn81B")), QLatin1String(c.upper) + u'|' + QLatin1String(c.upper));
        EXPECT_EQ(limit(QStringLiteral("Pn81C")), QLatin1String(c.lower) + u'|' + QLatin1String(c.lower));
        EXPECT_EQ(downloadNew(), (QStringList{QStringLiteral("0PRM81B=") + QLatin1String(c.sentUpper),
                                              QStringLiteral("0PRM81C=") + QLatin1String(c.sentLower)}));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("819")), QStringLiteral("1"));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81B")), QLatin1String(c.sentUpper));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81C")), QLatin1String(c.sentLower));
    }
}

// A project kept by a program that did not keep the linear limits (or one whose axis was never
// linear) opens as it is; turning its axis linear gives the default limits and says so.
TEST_F(MachineLimits, WithoutKnownLinearLimitsTheDefaultsComeAndTheUserIsTold) {
    ASSERT_NO_FATAL_FAILURE(prepare(QStringLiteral("Old")));
    script.acceptAll();
    changeSystem(3, QStringLiteral("deg"));
    downloadNew();
    w->state().CurrentProject()->setNeedsSaving(true);
    trigger("mnuFileSave");
    script.clear();
    script.acceptAll();
    newProject(QStringLiteral("Other"));
    ASSERT_NO_FATAL_FAILURE(
        editFile(file, {QStringLiteral("DELETE FROM tblMisc WHERE PropertyName LIKE 'linear %'")}));
    script.clear();
    script.acceptAll();
    ASSERT_TRUE(w->CommandLineOpenProject(file));
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();

    script.clear();
    script.acceptAll();
    changeSystem(0, QStringLiteral("mm"));
    const QString told = QStringLiteral(
        "Software limits have been reset!\r\rThe axis is linear again, but the limits it had before it "
        "became a rotary table are not known.\rThe positive and negative software limits now hold their "
        "defaults, 99999.999 and -99999.999 mm.\r\rPlease review the Over Travel parameters before "
        "downloading.");
    EXPECT_EQ(script.texts().count(told), 1) << script.texts().join(u'|').toStdString();
    EXPECT_EQ(axisType(), QStringLiteral("Linear"));
    EXPECT_EQ(limit(QStringLiteral("Pn81B")), QStringLiteral("99999.999|99999.999"));
    EXPECT_EQ(limit(QStringLiteral("Pn81C")), QStringLiteral("-99999.999|-99999.999"));
    EXPECT_EQ(downloadNew(),
              (QStringList{QStringLiteral("0PRM81B=99999999"), QStringLiteral("0PRM81C=-99999999")}));
}

} // namespace
