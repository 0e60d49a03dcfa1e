// A project saved and not changed since has nothing to save: neither the exit nor a reopen from
// the recent files asks about unsaved changes, also after a window that took changes before the
// save was opened and accepted again without a change.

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

#include <QPushButton>
#include <QTimer>
#include <functional>

namespace {

// Scans from row 1 and returns the first row whose Pn matches. Rows count from 1, so 0 can stand
// for "not found"; callers must check for a result above 0 before they use it as a row.
int rowOf(const BlockMatrix& table, const QString& pn) {
    for (int row = 1; row <= table.Rows(); ++row)
        if (table.cell(ParameterColumn::Pn, row) == pn)
            return row;
    return 0;
}

class SavedProject : public RunningProgram {
protected:
    // Either flag alone counts as unsaved work. The project pointer is used unchecked, so a
    // project must be open when this is called.
    bool needsSaving() const {
        const clsPL2Project* p = w->state().CurrentProject();
        return p->NeedsSaving() || p->ProjectNeedsSaving();
    }
};

// Each window goes through the same pass on a project of its own: change a value and press OK,
// save, press OK again without a change, then reopen from the recent files. The exit is tried
// once, on the project the last pass leaves open.
TEST_F(SavedProject, NeitherExitNorAReopenAsksAfterASaveAndWindowsAcceptedWithoutChanges) {
    struct Window {
        const char* name;
        /// Opens the window, changes one value when `change`, and presses OK.
        std::function<void(bool change)> accept;
    };
    // An ASSERT in one of these lambdas returns from that lambda only, not from the test, so the
    // loop has to check HasFatalFailure after each accept.
    const Window windows[] = {
        {"the index table",
         [&](bool change) {
             w->modules().mnuModuleIndexer_Click();
             trigger("mnuToolsIndexerPosition");
             auto* frm = windowOf<frmPosition>("frmPosition");
             ASSERT_NE(frm, nullptr);
             if (change) {
                 ASSERT_TRUE(frm->vsFG()->enterText(3, IndexRowRules::Speed, QStringLiteral("10")));
             }
             frm->cmdOK()->click();
         }},
        {"the jog table",
         [&](bool change) {
             w->modules().mnuModuleIndexer_Click();
             trigger("mnuToolsIndexerJog");
             auto* frm = windowOf<frmJog>("frmJog");
             ASSERT_NE(frm, nullptr);
             if (change) {
                 ASSERT_TRUE(frm->vsFG()->enterText(1, JogColumn::Speed, QStringLiteral("25.000")));
             }
             frm->cmdOK()->click();
         }},
        {"a property group",
         [&](bool change) {
             w->modules().mnuModuleIndexer_Click();
             trigger("mnuToolsIndexerFlexibleIO");
             PropertyGroupFrame* group = PropertyGroupFrame::of(w->state().CurrentProject()->FlexibleIO());
             ASSERT_NE(group, nullptr);
             auto* frm = static_cast<frmProperties*>(group->Window());
             // The row is found in the project's table but used in the window's grid, which relies
             // on both listing the rows in the same order.
             const int row = rowOf(w->state().CurrentProject()->FlexibleIO()->GetBlockMatrix(), "Pn803");
             ASSERT_GT(row, 0);
             if (change) {
                 ASSERT_TRUE(frm->vsFG()->enterText(row, frmProperties::ValueColumn, QStringLiteral("IN3")));
             }
             frm->cmdOK()->click();
         }},
        {"the parameter editor",
         [&](bool change) {
             w->modules().mnuModuleEditor_Click();
             const int row = rowOf(w->state().CurrentProject()->Editor()->GetBlockMatrix(), "Pn100");
             ASSERT_GT(row, 0);
             // Starts out true when no change is asked for, so the check after the trigger fails
             // only when a wanted edit was not made.
             bool edited = !change;
             // Queued before the trigger because the entry and the OK have to happen while the
             // trigger is still running: edited is read right after it, and the lambda refers to
             // locals of this call.
             QTimer::singleShot(0, [&] {
                 auto* frm = windowOf<frmEditor>("frmEditor");
                 ASSERT_NE(frm, nullptr);
                 if (change)
                     edited = frm->vsFG()->enterText(row, 3, QStringLiteral("55"));
                 frm->cmdOK()->click();
             });
             trigger("mnuToolsEditor");
             EXPECT_TRUE(edited);
         }},
        {"gain tuning",
         [&](bool change) {
             w->modules().mnuModuleTuning_Click();
             bool edited = !change;
             QTimer::singleShot(0, [&] {
                 auto* frm = windowOf<frmTuning>("frmTuning");
                 ASSERT_NE(frm, nullptr);
                 // Here the grid itself is searched for the parameter, and not at all without a
                 // change. If Pn101 is not listed, edited stays false and the check after the
                 // trigger reports it.
                 for (int row = 1; change && row <= frm->vsFG()->rows(); ++row)
                     if (frm->vsFG()->cellText(row, 1) == QLatin1String("Pn101"))
                         edited = frm->vsFG()->enterText(row, frmTuning::ValueColumn, QStringLiteral("2500"));
                 frm->cmdOK()->click();
             });
             trigger("mnuToolsTuning");
             EXPECT_TRUE(edited);
         }},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        script.clear();
        // The window's name also names the project, with underscores for spaces: "the jog table"
        // becomes "the_jog_table".
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QString::fromLatin1(window.name).replace(u' ', u'_')));
        window.accept(true);
        ASSERT_FALSE(HasFatalFailure());
        // Shows that the change reached the project; otherwise the checks for nothing to save
        // could pass without any edit.
        EXPECT_TRUE(needsSaving());
        trigger("mnuFileSave");
        EXPECT_FALSE(needsSaving());

        // Nothing changed since the save: OK again leaves nothing to save.
        window.accept(false);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(needsSaving());

        // Any box from here on fails the test.
        script.clear();
        script.acceptAll(false);
        // Taken before the reopen, to show afterwards that the first recent entry led back to the
        // same project.
        const QString file = w->state().CurrentProject()->FileName();
        trigger("mnuFileMRU1");
        EXPECT_EQ(script.texts(), QStringList());
        // needsSaving below uses the project pointer unchecked, so a reopen that left no project
        // has to end the test here.
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        EXPECT_EQ(w->state().CurrentProject()->FileName(), file);
        EXPECT_FALSE(needsSaving());
    }
    // The script was last cleared before the final reopen, so the empty list below covers that
    // reopen and the exit together.
    trigger("mnuFileExit");
    EXPECT_EQ(script.texts(), QStringList());
    // No question alone would not prove an exit; the hidden window shows that it went through.
    EXPECT_FALSE(w->isVisible());
}

// Reopening the open project from the recent files warns about unsaved changes only when there
// are some: not for a window that only shows (monitoring, a table looked at), but for an entry a
// window holds that was never applied. Closing the windows is asked as for any open.
TEST_F(SavedProject, AReopenWarnsOnlyWhenAWindowOrTheProjectHoldsUnsavedChanges) {
    const QString reopen = QStringLiteral("Reopening active project will restore any unsaved changes to "
                                          "previously saved values!\rDo you wish to continue?");
    const QString unload = QStringLiteral("All module forms will be unloaded.\rDo you wish to proceed?");
    ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Reopened")));
    const QString file = w->state().CurrentProject()->FileName();
    ASSERT_NO_FATAL_FAILURE(goOnline());
    // Shared by the two index table cases. The result can be null, so each case asserts it before
    // going on.
    const auto openIndex = [&] {
        w->modules().mnuModuleIndexer_Click();
        trigger("mnuToolsIndexerPosition");
        return windowOf<frmPosition>("frmPosition");
    };
    const struct {
        const char* name;
        std::function<void()> open;
        bool warns;
    } cases[] = {
        {"monitoring",
         [&] {
             w->modules().mnuModuleMonitoring_Click();
             trigger("mnuToolsMonitoring");
             ASSERT_NE(windowOf<QWidget>("frmMonitoring"), nullptr);
         },
         false},
        {"the index table, looked at", [&] { ASSERT_NE(openIndex(), nullptr); }, false},
        {"the index table, a speed typed and not applied",
         [&] {
             frmPosition* frm = openIndex();
             ASSERT_NE(frm, nullptr);
             // OK is not pressed, so the 10 stays an entry in the grid.
             ASSERT_TRUE(frm->vsFG()->enterText(3, IndexRowRules::Speed, QStringLiteral("10")));
         },
         true},
    };
    // The cases share one project, and each pass ends by reopening it with every box accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_FALSE(HasFatalFailure());
        // Holds for the typed speed too: the project's own flags stay clear, so the warning
        // expected in that case has to come from the window's pending entry.
        EXPECT_FALSE(needsSaving());
        script.clear();
        script.acceptAll();
        trigger("mnuFileMRU1");
        // The whole list is compared, so order and number count: the warning comes first, then the
        // question about the forms, and without pending changes the latter stands alone.
        EXPECT_EQ(script.texts(), c.warns ? (QStringList{reopen, unload}) : QStringList{unload});
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        EXPECT_EQ(w->state().CurrentProject()->FileName(), file);
    }
}

} // namespace
