/*
 * Drives the real main window from a freshly opened project to the modal editor window, and checks
 * what the user sees there. The fixture prepares a private parameter database and project copy in
 * a temporary folder, then opens the project with the program's own editor and doubles for most
 * other children. Each test first runs the module command and then triggers the Tools entry. That
 * call blocks while the window is modal, so the checks inside the window are queued on a timer
 * beforehand.
 */
#include "../project/ProjectDoubles.h"
#include "app/ProgramChildren.h"
#include "device/Session.h"

#include "editor/clsPL2InertiaRatio.h"
#include "editor/frmEditor.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/StartupDatabase.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ToolWindowCommands.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

// The program's own editor and inertia ratio children, from the shipped template and parameter
// database, opened by the user through the Tools menu.
class EditorThroughTheToolsMenu : public ::testing::Test {
protected:
    // The order matters: the parameter database must be complete before the combo lists are read
    // from it, and the project maker must be in place before the command line open, which builds
    // the children.
    void SetUp() override {
        UtilityFixture::install();
        WindowList::clear();
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        const QString programDir = TestEnvironment::programDir();
        {
            Zadbase library(programDir + QStringLiteral("/VexInfo.mdb"), za);
            ASSERT_EQ(library.ZadbCopy(2), 0);
            ASSERT_EQ(library.ZadbOpen(), 0);
            ASSERT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 30, 0x600, 0xFFFF, 0xFFFF, 1), 0);
            ASSERT_EQ(library.ZadbClose(), 0);
        }
        ASSERT_TRUE(QFile::copy(programDir + QStringLiteral("/Quindalore.qdw"), axis1));
        // QFile::copy carries the source's permissions over, so a read-only template would
        // otherwise give a project file that cannot be written.
        QFile::setPermissions(axis1, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        w.state().setZADatabasePath(za);
        ASSERT_TRUE(StartupDatabase::GetTableNames(w.session()));
        auto comboList = std::make_shared<clsPL2ComboList>();
        comboList->DatabasePath(za);
        ASSERT_TRUE(comboList->GetComboLists(w.state().DecDataTable()));
        w.state().setComboList(comboList);

        // The program's editor and inertia ratio tool; the other children are doubles.
        ProjectChildFactory f = doublesFactory(log);
        // These replace the doubles already registered for the two kinds, so they must come after
        // doublesFactory().
        f.set(ChildKind::Editor, ProgramChildren::standard().maker(ChildKind::Editor));
        f.set(ChildKind::InertiaRatio, ProgramChildren::standard().maker(ChildKind::InertiaRatio));
        factory = f;
        // The maker captures this fixture but is held statically, so TearDown has to clear it
        // before the fixture goes away.
        FileCommands::setProjectMaker(
            [this](Session& session) { return std::make_shared<clsPL2Project>(session, factory, za); });
        previousFolder = QDir::currentPath();
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        // Messages from opening the project are dropped, so a test can count its own from zero.
        script.clear();
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
    }

    // Declaration order is needed here: za and axis1 are initialised from dir, and w, declared
    // last, is destroyed first while the folder, log and script still exist.
    QTemporaryDir dir;
    CallLog log;
    ProjectChildFactory factory;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString previousFolder;
    ScriptedMessages script;
    frmMain w;
};

TEST_F(EditorThroughTheToolsMenu, ShowsEveryParameterOfTheProjectAndTakesAnEdit) {
    EXPECT_FALSE(ToolWindowCommands::unavailable().contains(QStringLiteral("mnuToolsEditor")));
    EXPECT_FALSE(ToolWindowCommands::unavailable().contains(QStringLiteral("mnuToolsInertiaRatio")));
    // The cast tells the program's own class from a double.
    EXPECT_NE(dynamic_cast<clsPL2InertiaRatio*>(w.state().CurrentProject()->InertiaRatio()), nullptr);
    EditorItem* editor = w.state().CurrentProject()->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_GT(editor->RowsInArray(), 0);

    w.modules().mnuModuleEditor_Click();
    QAction* command = w.menus().menuItem(QStringLiteral("mnuToolsEditor"));
    ASSERT_TRUE(command->isEnabled());

    bool seen = false;
    // Queued before the trigger because trigger() returns only after the window has closed; the
    // modal event loop runs this. An ASSERT in here leaves just the lambda, which is why seen is
    // checked outside.
    QTimer::singleShot(0, [&] {
        auto* frm = qobject_cast<frmEditor*>(WindowList::findByType(QStringLiteral("frmEditor")));
        ASSERT_NE(frm, nullptr);
        seen = true;
        EXPECT_TRUE(frm->isVisible() && frm->isModal());
        EXPECT_TRUE(w.state().EditorOpened());
        EXPECT_EQ(frm->parentWidget(), &w);
        BlockMatrixGrid* grid = frm->vsFG();
        EXPECT_EQ(grid->rows(), editor->RowsInArray());
        // Every row shows the editor's parameter id and value.
        const BlockMatrix table = editor->GetBlockMatrix();
        for (int row = 1; row <= grid->rows(); ++row) {
            EXPECT_EQ(grid->cellText(row, 1), table.cell(ParameterColumn::Pn, row));
            EXPECT_EQ(grid->cellText(row, 3), table.cell(ParameterColumn::Value, row));
        }
        // An edit of a whole-number amplifier parameter lands in the editor's table.
        int row = 1;
        // Looks for the first row that is unlocked, not hexadecimal, without a list (ListID "0")
        // and named Pn1...; with no match, row ends at rows() + 1 and the next assertion fails.
        while (row <= grid->rows() &&
               (frm->isRowLocked(row) || frm->rules().isHexRow(row) ||
                table.cell(ParameterColumn::ListID, row) != QLatin1String("0") ||
                !table.cell(ParameterColumn::Pn, row).startsWith(QLatin1String("Pn1"))))
            ++row;
        ASSERT_LE(row, grid->rows());
        // Picks a limit that differs from the present value, so the edit is a real change: with
        // Min 0 and Max 2000, a value of 0 gives 2000 and a value of 40 gives 0.
        const QString typed = table.cell(ParameterColumn::Value, row) == table.cell(ParameterColumn::Min, row)
                                  ? table.cell(ParameterColumn::Max, row)
                                  : table.cell(ParameterColumn::Min, row);
        ASSERT_TRUE(grid->enterText(row, 3, typed));
        // Asks the editor again, since table was taken before the edit.
        EXPECT_EQ(editor->GetBlockMatrix().cell(ParameterColumn::Value, row), typed);
        // The close box asks, as Cancel does, before it drops the edit.
        script.answer(vb::vbYes);
        frm->close();
    });
    command->trigger();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(w.state().EditorOpened());
    EXPECT_EQ(script.texts().size(), 1) << script.texts().join(" | ").toStdString();
    EXPECT_TRUE(script.texts().value(0).contains(QLatin1String("Do you wish to discard changes?")))
        << script.texts().join(" | ").toStdString();
}

TEST_F(EditorThroughTheToolsMenu, TheWindowIsMadeWhenFirstOpenedAndKeptAfterwards) {
    const auto editorWindows = [] {
        int count = 0;
        // Counts by object name whether visible or not, so a closed window that was kept still
        // counts as one.
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += widget->objectName() == QLatin1String("frmEditor");
        return count;
    };
    // Opening the project builds no window the user has not opened.
    EXPECT_EQ(editorWindows(), 0);

    w.modules().mnuModuleEditor_Click();
    QAction* command = w.menus().menuItem(QStringLiteral("mnuToolsEditor"));
    ASSERT_TRUE(command->isEnabled());
    const auto showAndClose = [&] {
        // A QPointer turns null when its widget is destroyed, so a non-null result after closing
        // proves that the window was kept.
        QPointer<QWidget> shown;
        QTimer::singleShot(0, [&] {
            shown = WindowList::findByType(QStringLiteral("frmEditor"));
            if (shown)
                shown->close();
        });
        command->trigger();
        return shown;
    };
    const QPointer<QWidget> first = showAndClose();
    ASSERT_TRUE(first);
    EXPECT_EQ(editorWindows(), 1);
    EXPECT_EQ(showAndClose(), first);
    EXPECT_EQ(editorWindows(), 1);
}
