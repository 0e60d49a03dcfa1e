#include "app/ProgramChildren.h"
#include "indextable/clsPL2Position.h"
#include "indextable/frmPosition.h"
#include "mainwindow/frmMain.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/ScriptedMessages.h"
#include "support/ToolsMenuFrame.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using Col = IndexRowRules::GridColumn;

std::string s(const QString& text) {
    return text.toStdString();
}

const QStringList kFeed = {"Feed", "I+12.500", "10.000", "-", "1.000", "ANNNN", "IT100", "7", "END"};

/// The program's frame on a project made from the shipped template, whose index table gets the
/// program's window the way the start-up installs it; the other children are doubles. The frame
/// is shown and active, so keys go through its shortcuts.
class IndexThroughTheToolsMenu : public ToolsMenuFrame {
protected:
    void SetUp() override {
        PositionWindows::setMaker(frmPosition::maker());
        openFrame([](ProjectChildFactory& f) {
            f.set(ChildKind::Position, ProgramChildren::standard().maker(ChildKind::Position));
        });
    }
    void TearDown() override {
        PositionWindows::setMaker({});
        ToolsMenuFrame::TearDown();
    }

    QString cell(int col, int row) const {
        return w.state().CurrentProject()->Position()->GetBlockMatrix().value(col + 1, row);
    }
};
} // namespace

TEST_F(IndexThroughTheToolsMenu, OpensInTheDocumentAreaAndCopiesAndPastesRowsThroughTheEditMenu) {
    QAction* command = w.menus().menuItem(QStringLiteral("mnuToolsIndexerPosition"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto* frm = qobject_cast<frmPosition*>(WindowList::findByType(QStringLiteral("frmPosition")));
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(command->isChecked());
    EXPECT_TRUE(w.state().PositionOpened());
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdiArea()->subWindowList()[0]->widget(), frm);
    EXPECT_EQ(w.ActiveFormType(), 3);
    EXPECT_EQ(s(frm->frame()->windowTitle()), "Index");

    BlockMatrixGrid* grid = frm->vsFG();
    for (int i = 0; i < kFeed.size(); ++i)
        ASSERT_TRUE(grid->enterText(1, Col::Label + i, kFeed[i])) << i;
    grid->setFocus();
    grid->setCurrentCell(1, Col::Step);
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Copy"))->isEnabled());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    edit("mnuEditCopy");
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    // Step 0 keeps its label, so the pasted step comes without it.
    grid->setCurrentCell(5, Col::Step);
    script.answer(vb::vbOK);
    edit("mnuEditPaste");
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Label is already defined!  Please change label to "
                                                         "an unique name!")});
    script.clear();
    for (int i = 0; i < kFeed.size(); ++i)
        EXPECT_EQ(cell(Col::Label + i, 5), i == 0 ? QString() : kFeed[i]);
    EXPECT_EQ(s(cell(Col::Dirty, 5)), "1");
    EXPECT_TRUE(frm->cmdApply()->isEnabled());
    // Off the Step column nothing can be copied or cut.
    grid->setCurrentCell(5, Col::Speed);
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Cut"))->isEnabled());

    // The same through the keys: the frame's shortcut takes them, and they act once (a second cut
    // would have put the emptied row into the buffer).
    grid->setCurrentCell(1, Col::Step);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s(cell(Col::Label, 1)), "");
    grid->setCurrentCell(7, Col::Step);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(cell(Col::Label, 7)), "Feed");
    EXPECT_EQ(s(cell(Col::Position, 7)), "I+12.500");

    // An open cell editor keeps the keys for its own text.
    grid->setCurrentCell(9, Col::Label);
    QApplication::processEvents();
    auto* editor = grid->findChild<QLineEdit*>();
    if (!editor) {
        grid->edit(grid->cellIndex(9, Col::Label));
        editor = grid->findChild<QLineEdit*>();
    }
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(cell(Col::Position, 9)), "");
    QTest::keyClick(editor, Qt::Key_Escape);

    // Apply stores the pasted rows; closing the frame clears the check mark and the flag.
    frm->cmdApply()->click();
    EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
    frm->frame()->close();
    EXPECT_FALSE(command->isChecked());
    EXPECT_FALSE(w.state().PositionOpened());
    QApplication::processEvents();
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    EXPECT_TRUE(script.boxes().isEmpty());

    // The same window object comes back.
    command->trigger();
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmPosition")), frm);
    EXPECT_EQ(s(frm->vsFG()->cellText(7, Col::Label)), "Feed");

    // Another project replaces this one with the window open: the window and its frame go.
    script.acceptAll();
    ASSERT_TRUE(w.CommandLineOpenProject(axis1));
    QApplication::processEvents();
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmPosition")), nullptr);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(w.state().PositionOpened());
}
