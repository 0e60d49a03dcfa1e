// A change of the time base in the mechanical system against the fake module: the numbers the
// windows show stay, their counts follow at once in every parameter group and table, open or not,
// so Download New sends every count that changed and leaves the module as Download All would.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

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

} // namespace
