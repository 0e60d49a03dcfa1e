#include "app/ProgramChildren.h"
#include "mainwindow/frmMain.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "support/ScriptedMessages.h"
#include "support/ToolsMenuFrame.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmZone.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

std::string s(const QString& text) {
    return text.toStdString();
}

/// The program's frame on a project made from the shipped template, whose zone table gets the
/// program's window the way the start-up installs it; the other children are doubles. The frame
/// is shown and active, so keys go through its shortcuts.
class ZoneThroughTheToolsMenu : public ToolsMenuFrame {
protected:
    void SetUp() override {
        ZoneWindows::setMaker(frmZone::maker());
        openFrame([](ProjectChildFactory& f) {
            f.set(ChildKind::Zone, ProgramChildren::standard().maker(ChildKind::Zone));
        });
    }
    void TearDown() override {
        ZoneWindows::setMaker({});
        ToolsMenuFrame::TearDown();
    }

    QString cell(int col, int row) const {
        return w.state().CurrentProject()->Zone()->GetBlockMatrix().value(col, row);
    }
    static QLineEdit* openEditor(BlockMatrixGrid* grid) {
        for (QLineEdit* e : grid->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    }
    /// Whether the grid's cells show on the screen what a paint of them afresh gives, once the
    /// window system has had the paints asked for.
    bool shownAsHeld(BlockMatrixGrid* grid) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QWidget* cells = grid->viewport();
        const QPoint at = cells->mapTo(&w, QPoint(0, 0));
        const QImage onScreen =
            w.screen()->grabWindow(w.winId(), at.x(), at.y(), cells->width(), cells->height()).toImage();
        const QImage afresh = cells->grab().toImage();
        return onScreen.size() == afresh.size() && onScreen.convertToFormat(afresh.format()) == afresh;
    }
};
} // namespace

TEST_F(ZoneThroughTheToolsMenu, OpensInTheDocumentAreaAndCopiesACellIntoAnotherRowThroughTheEditMenu) {
    QAction* command = w.menus().menuItem(QStringLiteral("mnuToolsIndexerZone"));
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    auto* frm = qobject_cast<frmZone*>(WindowList::findByType(QStringLiteral("frmZone")));
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(command->isChecked());
    EXPECT_TRUE(w.state().ZoneOpened());
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdiArea()->subWindowList()[0]->widget(), frm);
    EXPECT_EQ(w.ActiveFormType(), 5);
    EXPECT_EQ(s(frm->frame()->windowTitle()), "Zone");
    // The frame opens at the designed height and keeps the window within its limits.
    EXPECT_EQ(frm->height(), (4215 - 405) / 15);
    const int width = frm->width();
    frm->frame()->resize(frm->frame()->width() + 200, 3000);
    EXPECT_EQ(frm->height(), (9480 - 405) / 15);
    EXPECT_EQ(frm->width(), width);

    BlockMatrixGrid* grid = frm->vsFG();
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Lower, QStringLiteral("1.25")));
    ASSERT_TRUE(grid->enterText(1, ZoneColumn::Upper, QStringLiteral("3")));
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Upper, QStringLiteral("4")));
    grid->setFocus();
    grid->setCurrentCell(1, ZoneColumn::Lower);
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Copy"))->isEnabled());
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Cut"))->isEnabled());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    edit("mnuEditCopy");
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    grid->setCurrentCell(2, ZoneColumn::Lower);
    edit("mnuEditPaste");
    EXPECT_EQ(s(cell(ZoneColumn::Lower, 2)), "1.250");
    EXPECT_EQ(s(cell(ZoneColumn::Dirty, 2)), "1");
    EXPECT_TRUE(frm->cmdApply()->isEnabled());

    // The same through the keys once no editor is open: the frame's shortcut takes them, and they
    // act once (a second cut would have put the emptied cell into the buffer).
    grid->setCurrentCell(1, ZoneColumn::Upper);
    if (QLineEdit* editor = openEditor(grid))
        QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(openEditor(grid), nullptr);
    QTest::keyClick(grid, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(s(cell(ZoneColumn::Upper, 1)), "");
    grid->setCurrentCell(3, ZoneColumn::Upper);
    if (QLineEdit* editor = openEditor(grid))
        QTest::keyClick(editor, Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(cell(ZoneColumn::Upper, 3)), "3.000");

    // An open cell editor (entering a cell opens it at once) passes the keys to the cell buffer.
    grid->setCurrentCell(5, ZoneColumn::Lower);
    QLineEdit* editor = openEditor(grid);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s(cell(ZoneColumn::Lower, 5)), "3.000");
    EXPECT_EQ(openEditor(grid), nullptr);

    // Apply stores the pasted zone; closing the frame clears the check mark and the flag.
    frm->cmdApply()->click();
    EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
    frm->frame()->close();
    EXPECT_FALSE(command->isChecked());
    EXPECT_FALSE(w.state().ZoneOpened());
    QApplication::processEvents();
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(script.boxes().isEmpty());

    // The same window object comes back with the stored table.
    command->trigger();
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmZone")), frm);
    EXPECT_EQ(s(frm->vsFG()->cellText(2, ZoneColumn::Lower)), "1.250");

    // Another project replaces this one with the window open: the window and its frame go.
    script.acceptAll();
    ASSERT_TRUE(w.CommandLineOpenProject(axis1));
    QApplication::processEvents();
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmZone")), nullptr);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(w.state().ZoneOpened());
}

// A zone left with one limit is no zone: the save empties it in the project, and the window shows
// it emptied at once, not the limit left until something paints the grid again.
TEST_F(ZoneThroughTheToolsMenu, ApplyAfterCuttingOneLimitShowsTheZoneAsTheProjectHoldsIt) {
    w.menus().menuItem(QStringLiteral("mnuToolsIndexerZone"))->trigger();
    auto* frm = qobject_cast<frmZone*>(WindowList::findByType(QStringLiteral("frmZone")));
    ASSERT_NE(frm, nullptr);
    BlockMatrixGrid* grid = frm->vsFG();
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Lower, QStringLiteral("1.25")));
    ASSERT_TRUE(grid->enterText(2, ZoneColumn::Upper, QStringLiteral("3")));
    frm->cmdApply()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownAsHeld(grid); }));

    for (const int cut : {ZoneColumn::Upper, ZoneColumn::Lower}) {
        SCOPED_TRACE(cut == ZoneColumn::Upper ? "upper cut" : "lower cut");
        ASSERT_TRUE(grid->enterText(2, ZoneColumn::Lower, QStringLiteral("1.25")));
        ASSERT_TRUE(grid->enterText(2, ZoneColumn::Upper, QStringLiteral("3")));
        frm->cmdApply()->click();
        grid->setFocus();
        grid->setCurrentCell(2, cut);
        edit("mnuEditCut");
        EXPECT_EQ(s(cell(cut, 2)), "");
        ASSERT_TRUE(frm->cmdApply()->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownAsHeld(grid); }));

        frm->cmdApply()->click();
        EXPECT_EQ(s(cell(ZoneColumn::Lower, 2)), "");
        EXPECT_EQ(s(cell(ZoneColumn::Upper, 2)), "");
        EXPECT_EQ(s(grid->cellText(2, ZoneColumn::Lower)), "");
        EXPECT_EQ(s(grid->cellText(2, ZoneColumn::Upper)), "");
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownAsHeld(grid); }));
    }
    EXPECT_TRUE(script.boxes().isEmpty());
}
