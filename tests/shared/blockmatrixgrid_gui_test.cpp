#include "shared/BlockMatrixGrid.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

/// A 3 x 4 table whose cells name themselves ("c2r3"), bound to a shown grid.
class Grid : public ::testing::Test {
protected:
    void SetUp() override {
        for (int r = 1; r <= table.Rows(); ++r)
            for (int c = 1; c <= table.Columns(); ++c)
                table.setCell(c, r, QStringLiteral("c%1r%2").arg(c).arg(r));
        grid.bind(&table);
        grid.resize(400, 300);
        grid.show();
    }

    /// Opens the in-place editor of a cell, as a double click does, and returns it.
    QWidget* openEditor(int row, int col) {
        // Editors closed earlier go first, so the one found is the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid.setCurrentCell(row, col);
        grid.edit(grid.cellIndex(row, col));
        const QList<QWidget*> editors = grid.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        return editors.isEmpty() ? nullptr : editors.last();
    }

    BlockMatrix table{3, 4};
    BlockMatrixGrid grid;
};

} // namespace

TEST_F(Grid, ShowsAndEditsTheOwnersTableInPlace) {
    // Default map: grid column c shows matrix column c + 1, grid row r matrix row r.
    ASSERT_EQ(grid.rows(), 4);
    ASSERT_EQ(grid.model()->columnCount(), 3);
    EXPECT_EQ(grid.cellText(2, 0), "c1r2");
    EXPECT_EQ(grid.model()->data(grid.cellIndex(4, 2)).toString(), "c3r4");

    QSignalSpy changed(&grid, &BlockMatrixGrid::CellChanged);
    EXPECT_TRUE(grid.enterText(3, 1, "new"));
    EXPECT_EQ(table.cell(2, 3), "new"); // the owner's own table, no copy
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0], (QVariantList{3, 1, "c2r3", "new"}));

    // Re-entering the text already there is accepted but changes nothing.
    EXPECT_TRUE(grid.enterText(3, 1, "new"));
    EXPECT_EQ(changed.size(), 1);
}

TEST_F(Grid, RowNumberColumnAndCustomMapForFixedColumnTables) {
    // Zone and jog windows: a fixed row-number column, then matrix column c in grid column c.
    grid.setColumnMap({BlockMatrixModel::RowNumberColumn, 1, 2, 3});
    ASSERT_EQ(grid.model()->columnCount(), 4);
    EXPECT_EQ(grid.cellText(3, 0), "3");
    EXPECT_EQ(grid.cellText(3, 1), "c1r3");
    EXPECT_FALSE(grid.model()->flags(grid.cellIndex(3, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.enterText(3, 0, "9"));
    EXPECT_TRUE(grid.enterText(3, 3, "x"));
    EXPECT_EQ(table.cell(3, 3), "x");
    // Outside the table nothing is read or written.
    EXPECT_EQ(grid.cellText(5, 1), "");
    EXPECT_FALSE(grid.setCellText(5, 1, "x"));
    EXPECT_FALSE(grid.setCellText(1, 9, "x"));
}

TEST_F(Grid, ValidatorRefusesRewritesOrAcceptsBeforeTheTableChanges) {
    QStringList seenOld;
    grid.setValidator([&](int, int, QString& text, const QString& oldText) {
        seenOld << oldText;
        if (text == "bad")
            return false;
        text = text.toUpper();
        return true;
    });
    QSignalSpy changed(&grid, &BlockMatrixGrid::CellChanged);
    const struct {
        const char* entry;
        bool accepted;
        const char* stored;
    } cases[] = {{"bad", false, "c2r1"}, {"ok", true, "OK"}, {"OK", true, "OK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(grid.enterText(1, 1, c.entry), c.accepted);
        EXPECT_EQ(table.cell(2, 1), c.stored);
    }
    EXPECT_EQ(seenOld, (QStringList{"c2r1", "c2r1", "OK"}));
    EXPECT_EQ(changed.size(), 1); // only the one entry that changed the cell
}

TEST_F(Grid, ACommitArrivingWhileAnEntryIsCheckedIsDropped) {
    // A message box of the validator takes the focus from the in-place editor, which commits the
    // same entry again; that commit must neither be checked nor stored a second time.
    int checks = 0;
    bool nested = true;
    grid.setValidator([&](int row, int col, QString&, const QString&) {
        ++checks;
        nested = grid.enterText(row, col, "again");
        return false;
    });
    EXPECT_FALSE(grid.enterText(1, 1, "typed"));
    EXPECT_EQ(checks, 1);
    EXPECT_FALSE(nested);
    EXPECT_EQ(table.cell(2, 1), "c2r1");
    // The next entry is checked again.
    grid.enterText(1, 1, "later");
    EXPECT_EQ(checks, 2);
}

TEST_F(Grid, EditableAndSelectableRulesHoldForTheUserAndForEnterText) {
    grid.setEditable([](int row, int col) { return col == 2 && row != 2; });
    int validated = 0;
    grid.setValidator([&](int, int, QString&, const QString&) { return ++validated, true; });
    EXPECT_FALSE(grid.enterText(1, 1, "x"));
    EXPECT_FALSE(grid.enterText(2, 2, "x"));
    EXPECT_TRUE(grid.enterText(1, 2, "x"));
    EXPECT_EQ(validated, 1); // read-only cells never reach the validator
    EXPECT_FALSE(grid.model()->flags(grid.cellIndex(2, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.model()->flags(grid.cellIndex(1, 2)) & Qt::ItemIsEditable);

    grid.setSelectable([](int, int col) { return col != 0; });
    EXPECT_FALSE(grid.model()->flags(grid.cellIndex(1, 0)) & Qt::ItemIsSelectable);
    EXPECT_TRUE(grid.model()->flags(grid.cellIndex(1, 1)) & Qt::ItemIsSelectable);
}

TEST_F(Grid, InPlaceTextEditorGoesThroughTheValidator) {
    grid.setValidator([](int, int, QString& text, const QString&) { return text != "no"; });
    for (const auto& [typed, stored] : {std::pair{"no", "c3r2"}, std::pair{"yes", "yes"}}) {
        SCOPED_TRACE(typed);
        auto* line = qobject_cast<QLineEdit*>(openEditor(2, 2));
        ASSERT_NE(line, nullptr);
        line->setText(typed);
        QTest::keyClick(line, Qt::Key_Return);
        QCoreApplication::processEvents(); // Return commits through a queued call
        EXPECT_EQ(table.cell(3, 2), stored);
    }
}

TEST_F(Grid, ListCellsEditWithADropDownOfTheirItems) {
    grid.setListProvider([](int row, int) {
        return row == 1 ? QStringList{"Off", "On", "Auto"} : QStringList{};
    });
    grid.setValidator([](int, int, QString& text, const QString&) { return text != "Auto"; });
    table.setCell(2, 1, "On");

    auto* combo = qobject_cast<QComboBox*>(openEditor(1, 1));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "On"); // opens on the cell's item
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(table.cell(2, 1), "On"); // refused choice keeps the old item

    combo = qobject_cast<QComboBox*>(openEditor(1, 1));
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(table.cell(2, 1), "Off");

    // A row without a list gets the text editor.
    EXPECT_NE(qobject_cast<QLineEdit*>(openEditor(2, 1)), nullptr);
}

TEST_F(Grid, ColoursToolTipsAndAlignmentAreViewRolesNotCells) {
    grid.gridModel()->setCellForeColor(2, 1, Qt::blue);
    grid.gridModel()->setCellBackColor(2, 1, Qt::lightGray);
    grid.gridModel()->setColumnAlignment(1, Qt::AlignLeft | Qt::AlignVCenter);
    grid.setToolTipProvider(
        [](int row, int col) { return row == 2 ? QStringLiteral("tip %1").arg(col) : QString(); });
    const QModelIndex cell = grid.cellIndex(2, 1);
    EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    EXPECT_EQ(cell.data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::lightGray));
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), "tip 1");
    EXPECT_FALSE(grid.cellIndex(1, 1).data(Qt::ToolTipRole).isValid());
    EXPECT_EQ(cell.data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
    EXPECT_EQ(table.cell(2, 2), "c2r2");

    grid.gridModel()->clearCellColors();
    EXPECT_FALSE(cell.data(Qt::ForegroundRole).isValid());
}

TEST_F(Grid, RefreshFollowsTheOwnerAndKeepsHiddenRowsAndColumns) {
    grid.setColumnHidden(2, true);
    grid.setGridRowHidden(3, true);
    grid.setCurrentCell(2, 1);

    // The owner rewrites and grows its table behind the grid (a re-read, an upload).
    table.setCell(2, 2, "changed");
    table.resize(3, 6);
    grid.refresh();
    EXPECT_EQ(grid.rows(), 6);
    EXPECT_EQ(grid.cellText(2, 1), "changed");
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_TRUE(grid.isGridRowHidden(3));
    EXPECT_EQ(grid.currentGridRow(), 2);

    table.resize(3, 2);
    grid.refresh();
    EXPECT_EQ(grid.rows(), 2);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_FALSE(grid.enterText(3, 1, "gone"));
}

TEST_F(Grid, CurrentCellMovesAreReported) {
    QSignalSpy entered(&grid, &BlockMatrixGrid::EnterCell);
    grid.setCurrentCell(3, 2);
    ASSERT_FALSE(entered.isEmpty());
    EXPECT_EQ(entered.last(), (QVariantList{3, 2}));
    EXPECT_EQ(grid.currentGridRow(), 3);
    EXPECT_EQ(grid.currentGridColumn(), 2);

    QSignalSpy clicked(&grid, &BlockMatrixGrid::CellClicked);
    const QRect rect = grid.visualRect(grid.cellIndex(1, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0], (QVariantList{1, 0}));
}

TEST_F(Grid, TryingToChangeAReadOnlyCellIsReportedButMovingOntoItIsNot) {
    // Column 1 is read-only; its cells have a list, as a locked choice would.
    grid.setEditable([](int, int col) { return col != 1; });
    grid.setListProvider([](int, int col) { return col == 1 ? QStringList{"Off", "On"} : QStringList(); });
    QSignalSpy attempts(&grid, &BlockMatrixGrid::ReadOnlyEditAttempt);
    grid.setFocus();
    grid.setCurrentCell(1, 0);
    QTest::keyClick(&grid, Qt::Key_Tab);
    QTest::keyClick(&grid, Qt::Key_Right);
    QTest::keyClick(&grid, Qt::Key_Down);
    const QPoint other = grid.visualRect(grid.cellIndex(3, 1)).center();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other);
    EXPECT_EQ(grid.currentGridRow(), 3);
    EXPECT_EQ(attempts.size(), 0);

    const struct {
        const char* name;
        std::function<void()> attempt;
    } cases[] = {
        {"a typed letter", [&] { QTest::keyClick(&grid, Qt::Key_X); }},
        {"F2", [&] { QTest::keyClick(&grid, Qt::Key_F2); }},
        {"Alt+Down on its list", [&] { QTest::keyClick(&grid, Qt::Key_Down, Qt::AltModifier); }},
        {"a click on its list", [&] { QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other); }},
        {"a double-click",
         [&] {
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, other);
             QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, other);
             QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, other);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attempts.clear();
        grid.setCurrentCell(3, 1);
        c.attempt();
        // A click waits out a double-click before it counts.
        EXPECT_TRUE(QTest::qWaitFor([&] { return attempts.size() > 0; }));
        ASSERT_EQ(attempts.size(), 1);
        EXPECT_EQ(attempts[0], (QVariantList{3, 1}));
        EXPECT_EQ(grid.openEditor(), nullptr);
        EXPECT_EQ(table.cell(2, 3), "c2r3");
    }
}

TEST_F(Grid, ARefusalIsToldOnceAndTheEditorReopensOnWhatTheRefusalSaid) {
    // The refusal says what the editor holds again, whatever its message reads.
    const struct {
        const char* entry;
        const char* message;
        Restore restore;
        const char* shown;
    } cases[] = {
        {"bad", "Please modify!", Restore::KeepText, "bad"},
        {"old", "Out of range.", Restore::Previous, "c3r2"},
        {"worded", "Previous value has been restored!", Restore::KeepText, "worded"},
    };
    int messages = 0;
    Restore restore = Restore::KeepText;
    QString message;
    grid.setValidator([&](int, int, QString& text, const QString&) {
        if (text == "new")
            return true;
        ++messages;
        grid.refuse(message, vb::vbOKOnly, restore);
        return false;
    });
    QStringList shownTexts;
    MessageLayer::setHandler([&](const MessageRecord& box) {
        shownTexts << box.text;
        return int(vb::vbOK);
    });
    const auto guard = qScopeGuard([] { MessageLayer::setHandler({}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        messages = 0;
        shownTexts.clear();
        restore = c.restore;
        message = QString::fromLatin1(c.message);
        auto* line = qobject_cast<QLineEdit*>(openEditor(2, 2));
        ASSERT_NE(line, nullptr);
        line->setText(QString::fromLatin1(c.entry));
        QTest::keyClick(line, Qt::Key_Return);
        const QString shown = QString::fromLatin1(c.shown);
        // Return commits through a queued call; the editor reopens after the message, its text
        // selected so that the next keys replace it.
        QLineEdit* open = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            open = qobject_cast<QLineEdit*>(grid.openEditor());
            return messages > 0 && open && open->text() == shown;
        }));
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(shownTexts, QStringList{message});
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->selectedText(), shown);
        // Leaving it untouched: no second message, the cell as it was.
        QTest::keyClick(open, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return grid.openEditor() == nullptr; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(table.cell(3, 2), "c3r2");
    }
}

TEST_F(Grid, YesToARestoringQuestionSelectsThePreviousValueAndNoLetsTheEntryThrough) {
    int answer = vb::vbYes;
    grid.setValidator([&](int, int, QString&, const QString&) {
        return grid.refuse(QStringLiteral("Restore previous value?"), vb::vbYesNo, Restore::Previous) ==
               vb::vbNo;
    });
    MessageLayer::setHandler([&](const MessageRecord&) { return answer; });
    const auto guard = qScopeGuard([] { MessageLayer::setHandler({}); });

    // Yes: refused, the editor back on the previous value; typing replaces it.
    auto* line = qobject_cast<QLineEdit*>(openEditor(1, 0));
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("typed"));
    QTest::keyClick(line, Qt::Key_Return);
    QLineEdit* open = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        open = qobject_cast<QLineEdit*>(grid.openEditor());
        return open && open->text() == QStringLiteral("c1r1");
    }));
    // The window redraws its cells meanwhile, as windows do after their own updates.
    grid.refresh();
    QTest::keyClicks(open, QStringLiteral("4"));
    EXPECT_EQ(open->text(), QStringLiteral("4"));
    QTest::keyClick(open, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid.openEditor() == nullptr; }));

    // No: the entry stands and the editor stays closed.
    answer = vb::vbNo;
    line = qobject_cast<QLineEdit*>(openEditor(1, 0));
    ASSERT_NE(line, nullptr);
    line->setText(QStringLiteral("typed"));
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return table.cell(1, 1) == QStringLiteral("typed"); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.openEditor(), nullptr);
}

TEST(GridUnbound, ReadsNothingAndRefusesEdits) {
    BlockMatrixGrid grid;
    EXPECT_EQ(grid.rows(), 0);
    EXPECT_EQ(grid.cellText(1, 0), "");
    EXPECT_FALSE(grid.enterText(1, 0, "x"));
    grid.refresh();
    BlockMatrix table(2, 2);
    grid.bind(&table);
    grid.bind(nullptr);
    EXPECT_EQ(grid.rows(), 0);
}
