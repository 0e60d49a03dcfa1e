// Changes saved at the desk and downloaded at the machine another day: the download marks stored
// in the project file make Download New send those rows after the project is opened again.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "indextable/IndexRowRules.h"
#include "indextable/frmPosition.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

using Col = IndexRowRules::GridColumn;

// Rows are numbered from 1, which leaves 0 free to mean that no row holds this Pn. Callers must
// check for a result above 0 before using it as a grid row.
int rowOf(const BlockMatrix& table, const QString& pn) {
    for (int row = 1; row <= table.Rows(); ++row)
        if (table.cell(ParameterColumn::Pn, row) == pn)
            return row;
    return 0;
}

// Reads the marks back from the project database rather than from the program's own objects, so
// the test sees what would survive closing the project.
class SavedMarks : public RunningProgram {
protected:
    /// The rows of tblParameters whose download mark is set, by Pn.
    QStringList markedParameters() const {
        // The list keeps the order in which the recordset returns the rows, and the comparisons
        // below depend on that order as well as on the names.
        QStringList marked;
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("Dirty")) == QLatin1String("1"))
                marked << rs.text(QStringLiteral("pn"));
        return marked;
    }
};

// Each change is made in its window, accepted and saved; the project is closed (another one is
// opened) and opened again, which starts every item as unchanged; Download New must still send
// exactly the rows marked in the file.
TEST_F(SavedMarks, DownloadNewAfterReopeningSendsExactlyTheRowsMarkedInTheFile) {
    script.acceptAll();
    // The full file name is kept because the same project is opened by path later on, after
    // another one has taken its place.
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    ASSERT_NE(w->state().CurrentProject(), nullptr);

    struct Change {
        const char* name;
        std::function<void()> make;
    };
    // The lambdas capture by reference and run inside this test. A failing ASSERT in one of them
    // returns from that lambda alone, so the loop below has to look for the failure itself.
    const Change changes[] = {
        {"an index step",
         [&] {
             w->modules().mnuModuleIndexer_Click();
             trigger("mnuToolsIndexerPosition");
             auto* position = windowOf<frmPosition>("frmPosition");
             ASSERT_NE(position, nullptr);
             // One text per grid column, starting at Label: feed[0] goes to Label, feed[1],
             // "I+12.500", to the column after it, and so on. A new column in the grid needs a
             // matching entry here.
             const QStringList feed = {"Feed",  "I+12.500", "10.000", "-",  "1.000",
                                       "ANNNN", "IT100",    "7",      "END"};
             for (int i = 0; i < feed.size(); ++i)
                 ASSERT_TRUE(position->vsFG()->enterText(1, Col::Label + i, feed[i])) << i;
             position->cmdOK()->click();
         }},
        {"a zone",
         [&] {
             trigger("mnuToolsIndexerZone");
             auto* zone = windowOf<frmZone>("frmZone");
             ASSERT_NE(zone, nullptr);
             ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1.250")));
             ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("3.000")));
             zone->cmdOK()->click();
         }},
        {"a jog speed",
         [&] {
             trigger("mnuToolsIndexerJog");
             auto* jog = windowOf<frmJog>("frmJog");
             ASSERT_NE(jog, nullptr);
             ASSERT_TRUE(jog->vsFG()->enterText(1, JogColumn::Speed, QStringLiteral("25.000")));
             jog->cmdOK()->click();
         }},
        {"a flexible I/O parameter",
         [&] {
             trigger("mnuToolsIndexerFlexibleIO");
             PropertyGroupFrame* group = PropertyGroupFrame::of(w->state().CurrentProject()->FlexibleIO());
             ASSERT_NE(group, nullptr);
             auto* window = static_cast<frmProperties*>(group->Window());
             // The row found in the block matrix is used directly as the grid row, so both must
             // number their rows alike.
             const int row =
                 rowOf(w->state().CurrentProject()->FlexibleIO()->GetBlockMatrix(), QStringLiteral("Pn803"));
             ASSERT_GT(row, 0);
             ASSERT_TRUE(window->vsFG()->enterText(row, frmProperties::ValueColumn, QStringLiteral("IN3")));
             window->cmdOK()->click();
         }},
        {"a parameter in the editor",
         [&] {
             w->modules().mnuModuleEditor_Click();
             const int row =
                 rowOf(w->state().CurrentProject()->Editor()->GetBlockMatrix(), QStringLiteral("Pn100"));
             ASSERT_GT(row, 0);
             EXPECT_TRUE(editInEditor(row, QStringLiteral("55")));
         }},
        {"a gain",
         [&] {
             w->modules().mnuModuleTuning_Click();
             bool edited = false;
             // The timer is queued before the menu command because the window is filled in and
             // closed while trigger is still running. edited is read as soon as trigger returns,
             // and the lambda refers to this local variable, so the timer must have fired by then.
             QTimer::singleShot(0, [&] {
                 auto* frm = windowOf<frmTuning>("frmTuning");
                 ASSERT_NE(frm, nullptr);
                 // If no row shows Pn101, edited stays false and the check after trigger reports
                 // it.
                 for (int row = 1; row <= frm->vsFG()->rows(); ++row)
                     if (frm->vsFG()->cellText(row, 1) == QLatin1String("Pn101"))
                         edited = frm->vsFG()->enterText(row, frmTuning::ValueColumn, QStringLiteral("2500"));
                 frm->cmdOK()->click();
             });
             trigger("mnuToolsTuning");
             EXPECT_TRUE(edited);
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // Stops at the first change that failed fatally, since the later checks expect all six to
        // have been made.
        ASSERT_FALSE(HasFatalFailure());
    }
    // The marks are already in the database before the save command. The editor, the gain and the
    // flexible I/O changes all land in this one table; the index, zone and jog marks are kept in
    // tables of their own.
    EXPECT_EQ(markedParameters(), (QStringList{"Pn100", "Pn101", "Pn803"}));
    trigger("mnuFileSave");
    // Neither the edits nor the save may have shown a message.
    EXPECT_EQ(script.texts(), QStringList());
    script.clear();
    script.acceptAll();

    // Another project, then this one again: a new start as far as the project goes.
    newProject(QStringLiteral("Other"));
    // The path has to be in place before the open command asks for it.
    script.choosePath(file);
    trigger("mnuFileOpen");
    ASSERT_EQ(w->state().CurrentProject()->FileName(), file);
    // This text names whole groups, so it cannot show which rows are marked; the lines received by
    // the host settle that below.
    EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(),
              QStringLiteral("All parameters, Gain and Tuning parameters, Flexible I/O parameters, Index "
                             "Position table, Jog table, Zone table"));

    goOnline();
    // Earlier messages are dropped so that the last text checked below belongs to the download.
    script.clear();
    script.acceptAll();
    trigger("mnuToolsDownloadNew");
    const QStringList shown = script.texts();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!")) << shown.join(u'|').toStdString();

    // Each marked parameter once, and no other.
    QStringList written;
    // Only lines that assign a parameter are kept; a PRM line without an equals sign is passed
    // over.
    for (const QString& line : host.engine().receivedLines())
        if (line.contains(QLatin1String("PRM")) && line.contains(QLatin1Char('=')))
            written << line;
    // The value sent can differ from the text typed: IN3 goes out as 4, while 55 and 2500 go out
    // unchanged.
    EXPECT_EQ(written, (QStringList{"0PRM100=55", "0PRM101=2500", "0PRM803=4"}));
    // Grid row 1 is stored at index 0. Positions lose their decimal point, so 12.500 becomes 12500
    // and 1.250 becomes 1250, but the jog speed is multiplied by 60: 25.000 becomes 1500.
    EXPECT_EQ(host.engine().storedIndexField(0, 1), QStringLiteral("I+12500"));
    EXPECT_EQ(host.engine().storedZoneLimit(0, 1), QStringLiteral("1250"));
    EXPECT_EQ(host.engine().storedJogSpeed(0), QStringLiteral("1500"));
    // Only the rows that were marked went out, and none is marked any more.
    EXPECT_EQ(markedParameters(), QStringList());
    for (const char* table : {"tblPosition", "tblJog", "tblZone"})
        EXPECT_EQ(storedFlags(QLatin1String(table)).count(QStringLiteral("1")), 0) << table;
    EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QString());
}

} // namespace
