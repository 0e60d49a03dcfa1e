// Rows the engineer empties in a table window (Edit > Cut, Apply, OK) after the module took them.
// The module would keep and run what it holds for the row; an index step goes as one that does
// nothing, and a jog speed or zone, which has no such value, is named by every download.

#include "e2e/ProgramFixture.h"

#include <QMenu>
#include <QTest>

namespace {

using Col = IndexRowRules::GridColumn;

/// The module's step `step`: the eight texts the download sent.
QStringList stepOnModule(FakeQx410Engine& module, int step) {
    QStringList texts;
    for (int field = 1; field <= 8; ++field)
        texts << module.storedIndexField(step, field);
    return texts;
}

/// At resolution 3 with times in seconds: Position "-", speeds of 1.000 (60 counts), RDST "-",
/// every output as before, an event that ends at once, one pass, END.
const QStringList kIdleStep = {"-", "60", "-", "60", ":::::", "T0", "1", "END"};

class EmptiedRows : public RunningProgram {
protected:
    /// `command` on the menu, its question answered OK and every later box with OK; the texts
    /// shown, and no more than those at the next look.
    QStringList runDownload(const char* command) {
        const QStringList shown = download(command);
        script.clear();
        script.acceptAll();
        return shown;
    }
    /// The Edit menu dropped down, then `item` chosen.
    void edit(const char* item) {
        emit w->menus().menu(QStringLiteral("mnuEdit"))->aboutToShow();
        trigger(item);
    }
    /// A click on cell (`row`, `col`) of `grid`, brought into view first.
    static void click(BlockMatrixGrid* grid, int row, int col) {
        grid->setFocus();
        const QModelIndex cell = grid->cellIndex(row, col);
        grid->scrollTo(cell);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        QApplication::processEvents();
    }
    /// The lines the module received whose command is one of an index step's fields for `step`.
    QStringList stepLines(int step) {
        const QRegularExpression field(
            QStringLiteral("^0(POST|SPDT|RDSTT|RSPDT|POUTT|EVENTT|LOOPT|NEXTT)%1=").arg(step));
        return host.engine().receivedLines().filter(field);
    }
};

struct IndexCase {
    const char* name;
    const char* download; ///< the download run after the cut
    const char* caption;
};

class CutIndexStep : public EmptiedRows, public ::testing::WithParamInterface<IndexCase> {};

// Steps 0 to 9 are filled and in the module; step 7 is cut. The download sends a step that does
// nothing in its place, stores the table and says complete; the next Download New has nothing to
// send. Steps never filled go to the module by neither download.
TEST_P(CutIndexStep, TheModuleGetsAStepThatDoesNotMoveInItsPlace) {
    const IndexCase& c = GetParam();
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    fillIndexSteps(*project->Position()->LoadFromProject(), 10);
    ASSERT_TRUE(project->Position()->SaveToDB());
    project->Position()->setIsDirty(true);
    goOnline();
    keepEchoThroughRestart();
    QStringList shown = runDownload("mnuToolsDownloadAll");
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    ASSERT_EQ(host.engine().storedIndexField(7, 1), QStringLiteral("A+8000"));
    EXPECT_TRUE(stepLines(10).isEmpty());

    // Edit > Cut on the selected step 7 (grid row 8), Apply, OK.
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerPosition");
    auto* frm = windowOf<frmPosition>("frmPosition");
    ASSERT_NE(frm, nullptr);
    click(frm->vsFG(), 8, Col::Step);
    edit("mnuEditCut");
    EXPECT_TRUE(frm->vsFG()->cellText(8, Col::Position).isEmpty());
    frm->cmdApply()->click();
    frm->cmdOK()->click();
    EXPECT_EQ(shownSinceLastLook(), QStringList());
    // Marked until the module holds the step that takes its place.
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).value(7), QStringLiteral("1"));

    host.engine().clearLog();
    shown = runDownload(c.download);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QLatin1String(c.caption) + QStringLiteral(" complete!"))
        << shown.join(u'|').toStdString();
    const QStringList sent = stepLines(7);
    QStringList expected;
    const char* const words[] = {"POST", "SPDT", "RDSTT", "RSPDT", "POUTT", "EVENTT", "LOOPT", "NEXTT"};
    for (int i = 0; i < 8; ++i)
        expected << QStringLiteral("0%1%2=%3").arg(QLatin1String(words[i])).arg(7).arg(kIdleStep.at(i));
    EXPECT_EQ(sent, expected) << host.engine().receivedLines().join(u' ').toStdString();
    EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0PGMSTORE")));
    EXPECT_EQ(stepOnModule(host.engine(), 7), kIdleStep);
    EXPECT_TRUE(stepLines(10).isEmpty());
    // The project still holds the step empty, now in step with the module.
    EXPECT_TRUE(project->Position()->GetBlockMatrix().cell(IndexColumn::Position, 8).isEmpty());
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).count(QStringLiteral("1")), 0);

    host.engine().clearLog();
    shown = runDownload("mnuToolsDownloadNew");
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("No new changes have been committed!\rNew items must be changed "
                                         "and committed before download!")});
    EXPECT_TRUE(host.engine().receivedLines().isEmpty())
        << host.engine().receivedLines().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Downloads, CutIndexStep,
                         ::testing::Values(IndexCase{"download_new", "mnuToolsDownloadNew", "Download New"},
                                           IndexCase{"download_all", "mnuToolsDownloadAll", "Download All"}),
                         [](const ::testing::TestParamInfo<IndexCase>& info) {
                             return std::string(info.param.name);
                         });

// A jog speed and a zone limit cut: the tables have no value that does nothing, so the module keeps
// both rows, and every download says so below its own words, Download New and Download All alike,
// and again later.
TEST_F(EmptiedRows, ACutJogSpeedOrZoneIsNamedByEveryDownload) {
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("Axis1")));
    QStringList shown = runDownload("mnuToolsDownloadAll");
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    ASSERT_EQ(host.engine().storedJogSpeed(3), QStringLiteral("2400"));
    ASSERT_EQ(host.engine().storedZoneLimit(5, 1), QStringLiteral("6000"));

    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerJog");
    auto* jog = windowOf<frmJog>("frmJog");
    ASSERT_NE(jog, nullptr);
    click(jog->vsFG(), 4, JogColumn::Speed);
    edit("mnuEditCut");
    EXPECT_TRUE(jog->vsFG()->cellText(4, JogColumn::Speed).isEmpty());
    jog->cmdApply()->click();
    jog->cmdOK()->click();

    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    click(zone->vsFG(), 6, ZoneColumn::Lower);
    edit("mnuEditCut");
    EXPECT_TRUE(zone->vsFG()->cellText(6, ZoneColumn::Lower).isEmpty());
    zone->cmdApply()->click();
    zone->cmdOK()->click();
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    const QString kept =
        QStringLiteral("\rThe controller may still hold Jog speed 3 and Zone 5, which are empty in "
                       "the project: an empty row cannot be sent.");
    struct Step {
        const char* download;
        const char* caption;
    };
    for (const Step& s :
         {Step{"mnuToolsDownloadNew", "Download New"}, Step{"mnuToolsDownloadAll", "Download All"},
          Step{"mnuToolsDownloadNew", "Download New"}}) {
        SCOPED_TRACE(s.download);
        host.engine().clearLog();
        shown = runDownload(s.download);
        ASSERT_FALSE(shown.isEmpty());
        if (QLatin1String(s.download) == QLatin1String("mnuToolsDownloadNew")) {
            EXPECT_TRUE(shown.first().contains(QStringLiteral("Jog table, Zone table")))
                << shown.first().toStdString();
        }
        EXPECT_EQ(shown.last(), QLatin1String(s.caption) + QStringLiteral(" complete!") + kept)
            << shown.join(u'|').toStdString();
        const QStringList lines = host.engine().receivedLines();
        EXPECT_FALSE(lines.contains(QStringLiteral("0JSPDT3=")));
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^0ZONE[NP]T5="))).isEmpty());
        EXPECT_EQ(host.engine().storedJogSpeed(3), QStringLiteral("2400"));
        EXPECT_EQ(host.engine().storedZoneLimit(5, 1), QStringLiteral("6000"));
        EXPECT_TRUE(w->state().CurrentProject()->Jog()->IsDirty());
    }
}

} // namespace
