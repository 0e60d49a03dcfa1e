// The software travel limits through a change of the programming resolution, against the fake
// module: uploaded limits keep their place on the axis, as every other position does, and Download
// New sends them in the new counts.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

#include <QApplication>
#include <QTimer>

namespace {

class ResolutionLimits : public RunningProgram {
protected:
    /// The mechanical system window: the resolution typed, then OK; whether the cell took it.
    bool changeResolution(const QString& digits) {
        w->modules().mnuModuleIndexer_Click();
        bool edited = false;
        QTimer::singleShot(0, [&] {
            frmMechanicalSystem* frm = nullptr;
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* shown = qobject_cast<frmMechanicalSystem*>(widget); shown && shown->isVisible())
                    frm = shown;
            ASSERT_NE(frm, nullptr);
            edited = frm->vsFG()->enterText(frm->rowOf(QStringLiteral("Pn82D")), 3, digits);
            frm->cmdOK()->click();
        });
        trigger("mnuToolsIndexerMechanicalSystem");
        return edited;
    }
    /// The shown value of `pn` in the over-travel group and in the parameter editor, "|"-joined.
    QString limit(const QString& pn) const {
        const clsPL2Project& project = *w->state().CurrentProject();
        const BlockMatrix rows = project.OverTravel()->GetBlockMatrix();
        QString shown;
        for (int row = 1; row <= rows.Rows(); ++row)
            if (rows.cell(ParameterColumn::Pn, row) == pn)
                shown = rows.cell(ParameterColumn::Value, row);
        return shown + u'|' + project.Editor()->GetParameterValue(pn);
    }
    /// The limit writes among the lines the module received.
    QStringList limitWrites() {
        QStringList writes;
        for (const QString& line : host.engine().receivedLines())
            if (line.startsWith(QLatin1String("0PRM81B=")) || line.startsWith(QLatin1String("0PRM81C=")))
                writes << line;
        return writes;
    }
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
        script.clear();
        script.acceptAll();
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_'));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        if (!w->state().IsOnline())
            goOnline();
        // The module holds a mechanical system of the same resolution, tables the project can
        // send again, and the limits.
        ASSERT_NO_FATAL_FAILURE(fillTables(*w->state().CurrentProject()));
        host.engine().injectFault(QStringLiteral("PRM800=*"),
                                  {FakeQx410Engine::Fault::RawReply, QStringLiteral("0OK")});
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

        host.engine().clearLog();
        script.clear();
        script.acceptAll();
        trigger("mnuToolsDownloadNew");
        EXPECT_TRUE(script.texts().contains(QStringLiteral("Download New complete!")))
            << script.texts().join(u'|').toStdString();
        QStringList sent = limitWrites();
        sent.removeDuplicates();
        EXPECT_EQ(sent, (QStringList{QStringLiteral("0PRM81B=") + QLatin1String(c.sentUpper),
                                     QStringLiteral("0PRM81C=") + QLatin1String(c.sentLower)}));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81B")), QLatin1String(c.sentUpper));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81C")), QLatin1String(c.sentLower));
    }
}

} // namespace
