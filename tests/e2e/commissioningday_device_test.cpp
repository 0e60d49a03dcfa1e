// A day of commissioning one axis, start to exit, through the program's menus and windows against
// the fake module: every step relies on what the steps before it left behind.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

#include "editor/frmEditor.h"
#include "indextable/IndexRowRules.h"
#include "indextable/frmPosition.h"
#include "platform/WindowList.h"
#include "reports/ReportPrinter.h"
#include "reports/frmPrint.h"
#include "shared/BlockMatrixGrid.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"
#include "tools/TerminalScreen.h"
#include "tools/clsPL2Terminal.h"
#include "tools/frmMonitoring.h"
#include "tools/frmServoJog.h"
#include "tools/frmTerminal.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
using Col = IndexRowRules::GridColumn;

// Reads only the first five bytes, enough for the signature a PDF starts with. A file that can't
// be opened gives an empty list, while one that opens but is empty gives a list holding one empty
// string, so a failed comparison shows which of the two happened.
QStringList pdfHeader(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QStringList{QString::fromLatin1(f.read(5))} : QStringList();
}

// Adds only a clean-up to RunningProgram: the handlers a test gives ReportPrinter are not members
// of the fixture and would otherwise stay in place for the tests that run after it in the same
// process.
class CommissioningDay : public RunningProgram {
protected:
    // googletest runs this after a failed ASSERT in the test body too, so the printer handlers are
    // taken out however far the day got.
    void TearDown() override {
        ReportPrinter::setDialogHandler({});
        ReportPrinter::setInstalledProvider({});
        ReportPrinter::reset();
        RunningProgram::TearDown();
    }
};

TEST_F(CommissioningDay, FromANewProjectToExit) {
    // Sets the standing reply for boxes that have no answer queued. The steps below queue one with
    // script.answer only where they want a particular button; the commit question after the upload
    // and the save question at the exit rely on this setting.
    script.acceptAll();

    // ---- a new project ------------------------------------------------------------------------
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    // ASSERT is used where later steps would work on a null pointer or a wrong row, since it ends
    // the test at once; EXPECT records the failure and lets the day go on.
    ASSERT_NE(w->state().CurrentProject(), nullptr);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Axis1 - Quindalore"));
    // Each look returns the boxes shown since the one before. An empty list here therefore also
    // marks the starting point for the next step's check.
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- the mechanical system --------------------------------------------------------------------
    bool mechanicalEdited = false;
    inMechanicalSystem([&](frmMechanicalSystem& frm) {
        // In Position Window
        mechanicalEdited =
            frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn821")), 3, QStringLiteral("0.5"));
        frm.cmdOK()->click();
    });
    // The flag starts out false and is set only inside the callback, so this also fails if the
    // window never opened and the callback never ran.
    EXPECT_TRUE(mechanicalEdited);
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- an index step, a zone and a jog speed through their windows ---------------------------
    trigger("mnuToolsIndexerPosition");
    auto* position = windowOf<frmPosition>("frmPosition");
    ASSERT_NE(position, nullptr);
    // The values are entered from Col::Label rightwards, so their order must be that of the grid's
    // columns: "Feed" goes to Label, "I+12.500" to the next column, Position, and "10.000" to
    // Speed.
    const QStringList feed = {"Feed", "I+12.500", "10.000", "-", "1.000", "ANNNN", "IT100", "7", "END"};
    for (int i = 0; i < feed.size(); ++i)
        ASSERT_TRUE(position->vsFG()->enterText(1, Col::Label + i, feed[i])) << i;
    // OK hands the row to the project; the module gets nothing until the download. Grid row 1 is
    // step 0 there, which is why the later checks ask for index 0.
    position->cmdOK()->click();

    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1.250")));
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("3.000")));
    zone->cmdOK()->click();

    trigger("mnuToolsIndexerJog");
    auto* jog = windowOf<frmJog>("frmJog");
    ASSERT_NE(jog, nullptr);
    ASSERT_TRUE(jog->vsFG()->enterText(1, JogColumn::Speed, QStringLiteral("25.000")));
    jog->cmdOK()->click();
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- a parameter through the editor ---------------------------------------------------------
    w->modules().mnuModuleEditor_Click();
    // The row found in the editor's grid is also used as the row in the project's parameter
    // matrix, here and again for the second project. 0 would mean that the parameter isn't listed.
    const int pn100 = editorRowOf(QStringLiteral("Pn100"));
    ASSERT_GT(pn100, 0);
    EXPECT_TRUE(editInEditor(pn100, QStringLiteral("55")));
    EXPECT_EQ(w->state().CurrentProject()->Editor()->GetBlockMatrix().cell(ParameterColumn::Value, pn100),
              QStringLiteral("55"));

    // ---- save ------------------------------------------------------------------------------------
    EXPECT_TRUE(w->state().CurrentProject()->ProjectNeedsSaving());
    trigger("mnuFileSave");
    EXPECT_FALSE(w->state().CurrentProject()->ProjectNeedsSaving());
    // Taken straight after the save, as the state of the file that the last check of the day
    // compares with.
    const QByteArray saved = digest(file);
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- online, Download All ------------------------------------------------------------------
    goOnline();
    keepEchoThroughRestart();
    script.answer(vb::vbOK);
    trigger("mnuToolsDownloadAll");
    QStringList shown = shownSinceLastLook();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    // The module holds whole numbers, so the entries arrive converted: position 12.500 and zone
    // limit 1.250 are multiplied by 1000 to 12500 and 1250, jog speed 25.000 by 60 to 1500, and
    // Pn821's 0.5 by 1000 to 500. Pn100 goes over unchanged as 55.
    EXPECT_EQ(host.engine().storedIndexField(0, 1), QStringLiteral("I+12500"));
    EXPECT_EQ(host.engine().storedJogSpeed(0), QStringLiteral("1500"));
    EXPECT_EQ(host.engine().storedZoneLimit(0, 1), QStringLiteral("1250"));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), QStringLiteral("55"));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("821")), QStringLiteral("500"));
    // A stored "1" marks a row that still waits for a download; after Download All no step may
    // carry it, or Download New would send it again.
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).count(QStringLiteral("1")), 0);
    EXPECT_FALSE(w->state().CurrentProject()->IsDirty());

    // ---- one step changed, Download New sends it alone -------------------------------------------
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerPosition");
    position = windowOf<frmPosition>("frmPosition");
    ASSERT_NE(position, nullptr);
    ASSERT_TRUE(position->vsFG()->enterText(1, Col::Speed, QStringLiteral("20.000")));
    position->cmdOK()->click();
    // Must come before the download: the line count below is meant to cover Download New alone,
    // not the many lines Download All has sent.
    host.engine().clearLog();
    script.answer(vb::vbOK);
    trigger("mnuToolsDownloadNew");
    shown = shownSinceLastLook();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().contains(QStringLiteral("Index"))) << shown.first().toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!")) << shown.join(u'|').toStdString();
    // Field 2 is the speed: 20.000 times 60 gives 1200, where the first download had left 10.000
    // times 60, or 600.
    EXPECT_EQ(host.engine().storedIndexField(0, 2), QStringLiteral("1200"));
    // One step and the table's store, not the whole project again.
    EXPECT_LT(host.engine().receivedLines().size(), 30)
        << host.engine().receivedLines().join(u' ').toStdString();
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).count(QStringLiteral("1")), 0);

    // ---- Upload All into a second project, which then holds what the first one sent --------------
    const BlockMatrix steps = w->state().CurrentProject()->Position()->GetBlockMatrix();
    // The tables are fetched while Axis1 is still the current project. Once newProject has made
    // Axis2 current, CurrentProject() no longer leads to them.
    const BlockMatrix jogs = w->state().CurrentProject()->Jog()->GetBlockMatrix();
    const BlockMatrix zones = w->state().CurrentProject()->Zone()->GetBlockMatrix();
    const QString file2 = newProject(QStringLiteral("Axis2")) + QStringLiteral(".qdx");
    ASSERT_EQ(w->state().CurrentProject()->FileName(), file2);
    shown = shownSinceLastLook();
    // Changing the project must leave the connection up, because the upload follows without
    // another goOnline.
    ASSERT_TRUE(w->state().IsOnline()) << shown.join(u'|').toStdString();
    trigger("mnuToolsUploadAll");
    shown = shownSinceLastLook();
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    // Only the start and the end of the text are compared, which leaves room for anything the
    // program reports between them.
    EXPECT_TRUE(shown[1].startsWith(
        QStringLiteral("All tables and parameters successfully uploaded from controller.")));
    EXPECT_TRUE(shown[1].endsWith(QStringLiteral("Commit uploaded data to project?"))); // answered Yes
    {
        clsPL2Project& second = *w->state().CurrentProject();
        const BlockMatrix uploaded = second.Position()->GetBlockMatrix();
        // The loop starts at Position because the label is not among the fields sent to the
        // module, so "Feed" cannot come back with an upload. Note that cell takes the column first
        // and the row second, the reverse of the grid's enterText.
        for (int col = IndexColumn::Position; col <= IndexColumn::Next; ++col)
            EXPECT_EQ(uploaded.cell(col, 1), steps.cell(col, 1)) << "index column " << col;
        EXPECT_EQ(second.Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1), jogs.cell(JogColumn::Speed, 1));
        EXPECT_EQ(second.Zone()->GetBlockMatrix().cell(ZoneColumn::Lower, 1),
                  zones.cell(ZoneColumn::Lower, 1));
        EXPECT_EQ(second.Zone()->GetBlockMatrix().cell(ZoneColumn::Upper, 1),
                  zones.cell(ZoneColumn::Upper, 1));
        EXPECT_EQ(second.Editor()->GetBlockMatrix().cell(ParameterColumn::Value, pn100),
                  QStringLiteral("55"));
        // Committing the upload changes the project without writing its file; the save at the exit
        // depends on this.
        EXPECT_TRUE(second.ProjectNeedsSaving());
    }

    // ---- factory reset of the jog table -------------------------------------------------------------
    script.answer(vb::vbYes);
    trigger("mnuToolsResetTableJog");
    shown = shownSinceLastLook();
    EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(host.engine().storedJogSpeed(0), FakeQx410Engine::factoryJogSpeed());
    // The speed from Download New is still there, so the reset reached the jog table and left the
    // index table alone.
    EXPECT_EQ(host.engine().storedIndexField(0, 2), QStringLiteral("1200")) << "the other tables stay";

    // ---- monitoring -------------------------------------------------------------------------------
    w->modules().mnuModuleMonitoring_Click();
    host.engine().setMonitorValue(QStringLiteral("TREF"), QStringLiteral("-42"));
    trigger("mnuToolsMonitoring");
    auto* monitor = shownWindow<frmMonitoring>();
    ASSERT_NE(monitor, nullptr);
    monitor->chkOption(9)->click();
    monitor->cmdMonitoring()->click();
    ASSERT_TRUE(monitor->isMonitoring());
    // Takes a reading by a direct call, so the label can be checked at once. The option and the
    // label share index 9.
    ASSERT_TRUE(monitor->UpdateData());
    EXPECT_EQ(monitor->lblValue(9)->text(), QStringLiteral("-42"));
    monitor->cmdMonitoring()->click();
    EXPECT_FALSE(monitor->isMonitoring());
    monitor->close();
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- servo jog ----------------------------------------------------------------------------------
    w->modules().mnuModuleTestRun_Click();
    QString jogged;
    // Queued before the trigger because the menu command returns only when the window has closed;
    // the lambda runs from the event loop while the window is open and has to close it itself.
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmServoJog>();
        ASSERT_NE(frm, nullptr);
        script.answer(vb::vbYes);
        frm->cmdServo()->click();
        ASSERT_TRUE(host.engine().servoOn());
        frm->cmdJog_MouseDown(0);
        // Copied while the button is held, since releasing it clears the engine's jog, as the
        // check after MouseUp shows.
        jogged = host.engine().jog();
        frm->cmdJog_MouseUp(0);
        EXPECT_EQ(host.engine().jog(), QString());
        frm->cmdServo()->click();
        EXPECT_FALSE(host.engine().servoOn());
        frm->cmdExit()->click();
    });
    trigger("mnuToolsServoJog");
    EXPECT_TRUE(jogged.startsWith(QStringLiteral("JOG"))) << jogged.toStdString();
    shownSinceLastLook();

    // ---- a line in the terminal ----------------------------------------------------------------------
    host.engine().setParameter(QStringLiteral("800"), QStringLiteral("0020"));
    trigger("mnuToolsTerminal");
    frmTerminal* terminal = static_cast<clsPL2Terminal*>(w->state().CurrentProject()->Terminal())->frm();
    ASSERT_NE(terminal, nullptr);
    // Typed in lower case but logged in upper case; the module's reply follows in the log after ">
    // ".
    for (const QChar ch : QStringLiteral("0prm800"))
        QTest::keyClick(terminal->Vt1(), ch.toLatin1());
    QTest::keyClick(terminal->Vt1(), Qt::Key_Return);
    EXPECT_EQ(terminal->Log(), (QStringList{QStringLiteral("0PRM800"), QStringLiteral("> 0PRM800=0020")}));
    terminal->close();
    shownSinceLastLook();

    // ---- the project report, printed into a PDF ----------------------------------------------------
    const QString pdf = dir.filePath(QStringLiteral("Axis1.pdf"));
    ReportPrinter::setInstalledProvider([] { return ReportPrinter::Installed{1, QStringLiteral("PDF")}; });
    // Stands in for the print dialog, and returning true accepts it. The path is captured by value
    // because the handler stays installed until TearDown, after the local string has gone.
    ReportPrinter::setDialogHandler([pdf](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    });
    QTimer::singleShot(0, [&] {
        auto* frm = shownWindow<frmPrint>();
        ASSERT_NE(frm, nullptr);
        frm->chkPrint(8)->click(); // Index Table
        frm->cmdPrint_Click();
    });
    trigger("mnuFilePrint");
    EXPECT_EQ(pdfHeader(pdf), QStringList{QStringLiteral("%PDF-")});
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- exit: the day's changes are saved on the way out ---------------------------------------------
    const QString workingCopy = w->state().CurrentProject()->ProjectDatabasePath();
    // The path has to be read before the exit, as the project can't be reached through the window
    // afterwards. Checking that the copy exists now gives its absence later a meaning.
    ASSERT_TRUE(QFile::exists(workingCopy));
    trigger("mnuFileExit"); // the save question gets Yes
    EXPECT_FALSE(w->isVisible());
    // Destroys the main window, then clears the two plain pointers so that nothing run later,
    // TearDown included, follows them to a deleted object.
    window.reset();
    w = nullptr;
    fMainForm = nullptr;
    EXPECT_FALSE(QFile::exists(workingCopy));
    EXPECT_NE(digest(file), saved) << "the step changed after the save is in the project file";
    // A file still equal to the .qdw file in the program's folder would hold none of the uploaded
    // rows.
    EXPECT_NE(digest(file2), digest(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw")))
        << "the uploaded project was saved at the exit";
}

// The first session of a newcomer without hardware, as the README tells it: a new project, online,
// Download All and Upload All. What a fresh module holds where the project sent nothing (its
// factory steps, jog speeds and zones) is what the program takes, so the commit question names
// nothing, and the project then holds what the module does.
TEST_F(CommissioningDay, ANewProjectSentToAFreshModuleAndReadBackIsTakenWhole) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    ASSERT_NE(w->state().CurrentProject(), nullptr);
    EXPECT_EQ(shownSinceLastLook(), QStringList());
    goOnline();

    trigger("mnuToolsDownloadAll");
    QStringList shown = shownSinceLastLook();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    ASSERT_TRUE(w->state().IsOnline());

    triggerClosingParameterWindows("mnuToolsUploadAll");
    shown = shownSinceLastLook();
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    // Compared as a whole, unlike in the test above: a row the program could not take would have
    // been named between the two sentences.
    EXPECT_EQ(shown[1], QStringLiteral("All tables and parameters successfully uploaded from controller.\r"
                                       "Commit uploaded data to project?"));

    // Committed: every row the module holds is the project's, none waits for a download.
    clsPL2Project& project = *w->state().CurrentProject();
    const BlockMatrix steps = project.Position()->GetBlockMatrix();
    const BlockMatrix jogs = project.Jog()->GetBlockMatrix();
    const BlockMatrix zones = project.Zone()->GetBlockMatrix();
    // Rows count from 1. An empty position in any row would mean that a factory step was dropped
    // on its way into the project.
    for (int row = 1; row <= IndexColumn::Rows; ++row)
        ASSERT_FALSE(steps.cell(IndexColumn::Position, row).isEmpty()) << row;
    for (int row = 1; row <= jogs.Rows(); ++row)
        ASSERT_FALSE(jogs.cell(JogColumn::Speed, row).isEmpty()) << row;
    for (int row = 1; row <= zones.Rows(); ++row)
        ASSERT_FALSE(zones.cell(ZoneColumn::Upper, row).isEmpty()) << row;
    for (const char* table : {"tblPosition", "tblJog", "tblZone"})
        EXPECT_EQ(storedFlags(QLatin1String(table)).count(QStringLiteral("1")), 0) << table;
}

} // namespace
