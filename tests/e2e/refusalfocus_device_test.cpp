// After a message about a refused entry the user is back where the entry was made: in the refused
// cell of its own window, with the editor open on the refused text, so that the next keys correct
// it instead of landing in another window, or on the previous value when the message said it is
// restored. Leaving that editor untouched shows no second message. The boxes here take the focus
// while they are up, as real ones do. Also: a list cell drops its list down on one click or
// Alt+Down.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "groups/frmHomePosition.h"
#include "groups/frmProperties.h"
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPosition.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/ToolWindowCommands.h"
#include "tools/frmServoJog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

QLineEdit* lineEditor(BlockMatrixGrid* grid) {
    return qobject_cast<QLineEdit*>(grid->openEditor());
}

/// The first row whose cell in `col` takes typed text.
int firstTypedRow(BlockMatrixGrid* grid, int col) {
    for (int row = 1; row <= grid->rows(); ++row)
        if (!grid->isGridRowHidden(row) && grid->gridModel()->isEditable(row, col) &&
            !grid->isListCell(row, col))
            return row;
    return 0;
}

int rowOfPn(BlockMatrixGrid* grid, const QString& pn) {
    for (int row = 1; row <= grid->rows(); ++row)
        if (grid->cellText(row, 1) == pn)
            return row;
    return 0;
}

/// Types `text` into the cell's editor and presses Enter, as a user does; returns once the entry
/// was taken (the editor ends it after the key).
void typeIntoCell(BlockMatrixGrid* grid, int row, int col, const QString& text) {
    const int boxes = MessageLayer::shownCount();
    grid->setFocus();
    grid->setCurrentCell(row, col);
    if (!grid->openEditor())
        grid->edit(grid->cellIndex(row, col));
    QLineEdit* editor = lineEditor(grid);
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return MessageLayer::shownCount() != boxes || !grid->openEditor(); }));
}

/// Whether the focus is in the cell's open editor, holding `text`.
bool backInTheCell(BlockMatrixGrid* grid, int row, int col, const QString& text) {
    QLineEdit* editor = lineEditor(grid);
    return editor && QApplication::focusWidget() == editor && editor->text() == text &&
           grid->currentGridRow() == row && grid->currentGridColumn() == col;
}

QMdiSubWindow* frameOf(QWidget* window) {
    return qobject_cast<QMdiSubWindow*>(window ? window->parentWidget() : nullptr);
}

class RefusalFocus : public RunningProgram {
protected:
    void SetUp() override {
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        RunningProgram::SetUp();
        script.acceptAll();
        newProject(QStringLiteral("Axis1"));
        goOnline();
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == w; }));
        script.clear();
        script.acceptAll();
    }
    void TearDown() override {
        RunningProgram::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
    }

    /// With the frame active again after the last window closed, as a window manager makes it,
    /// chooses a module; from here every box is answered OK and takes the focus while it is up.
    void chooseModule(void (ModuleController::*module)()) {
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == w; }));
        (w->modules().*module)();
        script.clear();
        script.acceptAll();
        script.takeFocus();
    }
};

/// A window that refuses an entry: how to open it (`open` runs the menu command; a modal
/// window's check runs while it is up) and where its typed cell is.
struct RefusingWindow {
    const char* name;
    void (ModuleController::*module)();
    const char* item;
    bool modal;
    /// The shown window and its grid; a window without a grid gives its field instead.
    std::function<QWidget*()> window;
    std::function<BlockMatrixGrid*(QWidget*)> grid;
    int col;
    std::function<QLineEdit*(QWidget*)> field;
    /// For a dialog opened from a window's cell: opens it once the window is up, and closes that
    /// window after the check.
    std::function<void()> launch = {};
    std::function<void()> closeOwner = {};
};

frmPosition* indexWindow() {
    return shownWindow<frmPosition>();
}

/// Opens the cell dialog of the first step's `col` the way a user does: F9 on the cell.
void launchIndexDialog(int col) {
    frmPosition* index = indexWindow();
    ASSERT_NE(index, nullptr);
    index->vsFG()->setFocus();
    index->vsFG()->setCurrentCell(1, col);
    QTest::keyClick(index->vsFG(), Qt::Key_F9);
}

void closeIndexWindow() {
    if (frmPosition* index = indexWindow())
        index->close();
}

} // namespace

TEST_F(RefusalFocus, AValueTypedAfterARefusalLandsInTheRefusedCellOfItsOwnWindow) {
    script.takeFocus();
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerOverTravel");
    trigger("mnuToolsIndexerHoming");
    frmProperties* overTravel = propertiesWindow(QStringLiteral("Over Travel Configuration"));
    frmProperties* homing = propertiesWindow(QStringLiteral("Homing Routine Configuration"));
    ASSERT_NE(overTravel, nullptr);
    ASSERT_NE(homing, nullptr);
    const BlockMatrix overTravelBefore = w->state().CurrentProject()->OverTravel()->GetBlockMatrix();
    BlockMatrixGrid* grid = homing->vsFG();
    const int offset = rowOfPn(grid, QStringLiteral("Pn81D"));
    ASSERT_GT(offset, 0);
    const QString offsetBefore = grid->cellText(offset, 3);

    typeIntoCell(grid, offset, 3, QStringLiteral("abc"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return backInTheCell(grid, offset, 3, offsetBefore); }))
        << "focus in "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.texts().front().startsWith(QStringLiteral("Value must be a float number")));
    EXPECT_EQ(w->mdiArea()->activeSubWindow(), frameOf(homing));
    EXPECT_EQ(grid->cellText(offset, 3), offsetBefore);

    // The user's next keys: they replace the refused text in Home Offset.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, QStringLiteral("7"));
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->cellText(offset, 3) == QStringLiteral("7.000"); }))
        << grid->cellText(offset, 3).toStdString();
    const BlockMatrix overTravelAfter = w->state().CurrentProject()->OverTravel()->GetBlockMatrix();
    for (int row = 1; row <= overTravelBefore.Rows(); ++row)
        EXPECT_EQ(overTravelAfter.cell(ParameterColumn::Value, row),
                  overTravelBefore.cell(ParameterColumn::Value, row))
            << row;
    EXPECT_EQ(script.boxes().size(), 1);
}

TEST_F(RefusalFocus, EveryWindowThatRefusesAnEntryReturnsToIt) {
    const auto grid = [](auto* window) { return window ? window->vsFG() : nullptr; };
    const RefusingWindow windows[] = {
        {"Parameter Editor",
         &ModuleController::mnuModuleEditor_Click,
         "mnuToolsEditor",
         true,
         [] { return shownWindow<frmEditor>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmEditor*>(window)); },
         3,
         {}},
        {"Gain Tuning",
         &ModuleController::mnuModuleTuning_Click,
         "mnuToolsTuning",
         true,
         [] { return shownWindow<frmTuning>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmTuning*>(window)); },
         3,
         {}},
        {"Mechanical System",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerMechanicalSystem",
         true,
         [] { return shownWindow<frmMechanicalSystem>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmMechanicalSystem*>(window)); },
         3,
         {}},
        {"Index",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerPosition",
         false,
         [] { return shownWindow<frmPosition>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmPosition*>(window)); },
         IndexRowRules::GridColumn::Speed,
         {}},
        {"Zone",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerZone",
         false,
         [] { return shownWindow<frmZone>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmZone*>(window)); },
         ZoneColumn::Lower,
         {}},
        {"Jog",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerJog",
         false,
         [] { return shownWindow<frmJog>(); },
         [grid](QWidget* window) { return grid(qobject_cast<frmJog*>(window)); },
         JogColumn::Speed,
         {}},
        // (Flexible I/O refuses no entry: its rows are lists without a forbidden item.)
        {"Interface",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerInterface",
         false,
         [] { return propertiesWindow(QStringLiteral("Interface Configuration")); },
         [grid](QWidget* window) { return grid(qobject_cast<frmProperties*>(window)); },
         3,
         {}},
        {"Over Travel",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerOverTravel",
         false,
         [] { return propertiesWindow(QStringLiteral("Over Travel Configuration")); },
         [grid](QWidget* window) { return grid(qobject_cast<frmProperties*>(window)); },
         3,
         {}},
        {"Homing",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerHoming",
         false,
         [] { return propertiesWindow(QStringLiteral("Homing Routine Configuration")); },
         [grid](QWidget* window) { return grid(qobject_cast<frmProperties*>(window)); },
         3,
         {}},
        {"Home Position",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsHomePosition",
         true,
         [] { return shownWindow<frmHomePosition>(); },
         {},
         0,
         [](QWidget* window) { return qobject_cast<frmHomePosition*>(window)->txtOffset(); }},
        {"Servo Jog",
         &ModuleController::mnuModuleTestRun_Click,
         "mnuToolsServoJog",
         true,
         [] { return shownWindow<frmServoJog>(); },
         {},
         0,
         [](QWidget* window) { return qobject_cast<frmServoJog*>(window)->txtSpeed(); }},
        {"Gain Tuning notch frequency",
         &ModuleController::mnuModuleTuning_Click,
         "mnuToolsTuning",
         true,
         [] { return shownWindow<frmTuning>(); },
         {},
         0,
         [](QWidget* window) {
             // The box takes a frequency only while the filter is on.
             auto* tuning = qobject_cast<frmTuning*>(window);
             if (!tuning->chkNotchFilter()->isChecked())
                 tuning->chkNotchFilter()->click();
             return tuning->txtNotchFilterFrequency();
         }},
        {"Index step position",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerPosition",
         true,
         [] { return shownWindow<frmDialogPosition>(); },
         {},
         0,
         [](QWidget* window) {
             // The distance box takes a distance for a relative or absolute move.
             auto* dialog = qobject_cast<frmDialogPosition*>(window);
             dialog->optMove(frmDialogPosition::Absolute)->click();
             return dialog->txtDistance();
         },
         [] { launchIndexDialog(IndexRowRules::GridColumn::Position); },
         closeIndexWindow},
        {"Index step event",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerPosition",
         true,
         [] { return shownWindow<frmDialogEvent>(); },
         {},
         0,
         [](QWidget* window) { return qobject_cast<frmDialogEvent*>(window)->txtTime(); },
         [] { launchIndexDialog(IndexRowRules::GridColumn::Event); },
         closeIndexWindow},
        // (The output pattern dialog takes no typed entry: its outputs are option buttons.)
    };
    const QString bad = QStringLiteral("xyz");
    for (const RefusingWindow& c : windows) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(chooseModule(c.module));
        bool checked = false;
        const auto check = [&] {
            QWidget* window = c.window();
            ASSERT_NE(window, nullptr);
            if (c.grid) {
                BlockMatrixGrid* grid = c.grid(window);
                ASSERT_NE(grid, nullptr);
                const int row = firstTypedRow(grid, c.col);
                if (row == 0) {
                    // A window of lists: the forbidden choice for the line protocol.
                    const int protocol = rowOfPn(grid, QStringLiteral("Pn800"));
                    ASSERT_GT(protocol, 0);
                    const QString before = grid->cellText(protocol, c.col);
                    grid->setFocus();
                    grid->setCurrentCell(protocol, c.col);
                    grid->edit(grid->cellIndex(protocol, c.col));
                    auto* combo = qobject_cast<QComboBox*>(grid->openEditor());
                    ASSERT_NE(combo, nullptr);
                    // The protocol's message says the previous value is restored: the list shows it.
                    const QString restored = combo->currentText();
                    const int boxes = MessageLayer::shownCount();
                    combo->setCurrentIndex(0);
                    emit combo->activated(0);
                    EXPECT_TRUE(QTest::qWaitFor([&] {
                        auto* open = qobject_cast<QComboBox*>(grid->openEditor());
                        return MessageLayer::shownCount() != boxes && open &&
                               QApplication::focusWidget() == open && open->currentText() == restored;
                    }));
                    EXPECT_EQ(grid->cellText(protocol, c.col), before);
                    if (QWidget* editor = grid->openEditor())
                        QTest::keyClick(editor, Qt::Key_Escape);
                    EXPECT_FALSE(script.boxes().isEmpty());
                    checked = true;
                    script.takeFocus(false);
                    window->close();
                    return;
                }
                const QString before = grid->cellText(row, c.col);
                typeIntoCell(grid, row, c.col, bad);
                // A message that says the previous value is restored leaves the editor on it.
                const bool restored = script.texts().join(QString()).contains(QStringLiteral("restored"));
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    return backInTheCell(grid, row, c.col, restored ? before : bad);
                })) << "row "
                    << row << ", focus in "
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                    : "none")
                    << ", active "
                    << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                     : "none")
                    << ", editor " << (grid->openEditor() ? "open" : "closed") << ", focus window "
                    << (QGuiApplication::focusWindow()
                            ? QGuiApplication::focusWindow()->objectName().toStdString()
                            : std::string("none"))
                    << ", modal "
                    << (QApplication::activeModalWidget()
                            ? QApplication::activeModalWidget()->metaObject()->className()
                            : "none")
                    << ", boxes " << script.texts().join(" | ").toStdString();
                EXPECT_EQ(grid->cellText(row, c.col), before);
                if (QLineEdit* editor = lineEditor(grid))
                    QTest::keyClick(editor, Qt::Key_Escape);
            } else {
                QLineEdit* field = c.field(window);
                field->setFocus();
                ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
                field->selectAll();
                const int boxes = MessageLayer::shownCount();
                QTest::keyClick(field, Qt::Key_X);
                // A field that is not checked as it is typed in is checked on leaving it.
                if (MessageLayer::shownCount() == boxes)
                    QTest::keyClick(field, Qt::Key_Tab);
                EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }))
                    << "focus in "
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                    : std::string("none"))
                    << ", active "
                    << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className()
                                                     : "none")
                    << ", boxes " << script.texts().join(" | ").toStdString() << ", window visible "
                    << window->isVisible() << ", modal "
                    << (QApplication::activeModalWidget()
                            ? QApplication::activeModalWidget()->metaObject()->className()
                            : "none")
                    << ", field visible " << field->isVisible() << " enabled " << field->isEnabled();
            }
            EXPECT_FALSE(script.boxes().isEmpty());
            if (auto* frame = frameOf(window)) {
                EXPECT_EQ(w->mdiArea()->activeSubWindow(), frame);
            }
            checked = true;
            script.takeFocus(false);
            window->close();
        };
        QTimer poll;
        if (c.modal) {
            // The window comes up once the command's own steps (device reads) are done.
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (QWidget* window = c.window(); window && QApplication::activeModalWidget() == window) {
                    poll.stop();
                    check();
                }
            });
            poll.start();
        }
        trigger(c.item);
        if (c.launch)
            c.launch();
        if (!c.modal)
            check();
        EXPECT_TRUE(checked);
        script.takeFocus(false);
        if (c.closeOwner)
            c.closeOwner();
    }
}

TEST_F(RefusalFocus, AListCellShowsItsButtonAndDropsDownOnOneClickOrAltDown) {
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerHoming");
    frmProperties* homing = propertiesWindow(QStringLiteral("Homing Routine Configuration"));
    ASSERT_NE(homing, nullptr);
    BlockMatrixGrid* grid = homing->vsFG();
    const int method = rowOfPn(grid, QStringLiteral("Pn823"));
    ASSERT_GT(method, 0);
    ASSERT_TRUE(grid->isListCell(method, 3));
    const auto popupShown = [&] {
        auto* combo = qobject_cast<QComboBox*>(grid->openEditor());
        return combo && combo->view()->isVisible();
    };

    // Alt+Down on the entered cell.
    grid->setFocus();
    grid->setCurrentCell(method, 3);
    QTest::keyClick(grid, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor(popupShown));
    EXPECT_EQ(grid->currentGridRow(), method);
    auto* combo = qobject_cast<QComboBox*>(grid->openEditor());
    ASSERT_NE(combo, nullptr);
    combo->hidePopup();
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->openEditor() == nullptr; }));

    // One click on the cell.
    grid->setCurrentCell(1 == method ? 2 : 1, 3);
    const QRect cell = grid->visualRect(grid->cellIndex(method, 3));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_TRUE(QTest::qWaitFor(popupShown));
    if (auto* open = qobject_cast<QComboBox*>(grid->openEditor()))
        open->hidePopup();
}

namespace {

/// One refused entry in a window's grid, and what its message promises: the previous value
/// restored, or the refused text left to correct.
struct RefusedEntry {
    const char* name;
    void (ModuleController::*module)();
    const char* item;
    bool modal;
    std::function<BlockMatrixGrid*()> grid;
    /// The row to type in, found in the window's grid.
    std::function<int(BlockMatrixGrid*)> row;
    int col;
    QString entry;
    bool restored;
};

/// The window a widget is shown in: its dialog, or its document window in the frame.
QWidget* ownWindow(QWidget* widget) {
    while (!widget->isWindow() && !qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
        widget = widget->parentWidget();
    return widget;
}

template <class Window> BlockMatrixGrid* shownGrid() {
    Window* window = shownWindow<Window>();
    return window ? window->vsFG() : nullptr;
}

/// The first row of the parameter editor that takes typed text of the kind asked for.
int editorRow(BlockMatrixGrid* grid, bool hex) {
    const auto* editor = shownWindow<frmEditor>();
    UnitKind kind;
    for (int row = 1; editor && row <= grid->rows(); ++row)
        if (!grid->isGridRowHidden(row) && grid->gridModel()->isEditable(row, 3) &&
            !grid->isListCell(row, 3) && editor->rules().isHexRow(row) == hex &&
            !EditorEntryRules::unitKindOf(grid->cellText(row, 1), kind))
            return row;
    return 0;
}

} // namespace

TEST_F(RefusalFocus, ARefusedEntryIsToldOnceAndLeavesThePreviousValueOrTheTextToCorrect) {
    const auto pn = [](const char* id) {
        return [id](BlockMatrixGrid* grid) { return rowOfPn(grid, QLatin1String(id)); };
    };
    const auto first = [](BlockMatrixGrid*) { return 1; };
    const RefusedEntry cases[] = {
        {"Parameter Editor, letters in a whole number", &ModuleController::mnuModuleEditor_Click,
         "mnuToolsEditor", true, shownGrid<frmEditor>, [](BlockMatrixGrid* g) { return editorRow(g, false); },
         3, QStringLiteral("abc"), true},
        {"Parameter Editor, a letter beyond F in hexadecimal digits",
         &ModuleController::mnuModuleEditor_Click, "mnuToolsEditor", true, shownGrid<frmEditor>,
         [](BlockMatrixGrid* g) { return editorRow(g, true); }, 3, QStringLiteral("12G4"), false},
        {"Mechanical System, N1 of 0", &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerMechanicalSystem", true, shownGrid<frmMechanicalSystem>, pn("Pn82B"), 3,
         QStringLiteral("0"), true},
        {"Mechanical System, a measure that is no number", &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerMechanicalSystem", true, shownGrid<frmMechanicalSystem>, pn("Pn82F.0"), 3,
         QStringLiteral("5x"), true},
        {"Mechanical System, a resolution the gear ratio cannot take (restored on Yes)",
         &ModuleController::mnuModuleIndexer_Click, "mnuToolsIndexerMechanicalSystem", true,
         shownGrid<frmMechanicalSystem>, pn("Pn82D"), 3, QStringLiteral("22"), true},
        {"Index, speed 0", &ModuleController::mnuModuleIndexer_Click, "mnuToolsIndexerPosition", false,
         shownGrid<frmPosition>, first, IndexRowRules::GridColumn::Speed, QStringLiteral("0"), true},
        {"Index, a speed that is no number", &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerPosition", false, shownGrid<frmPosition>, first, IndexRowRules::GridColumn::Speed,
         QStringLiteral("xyz"), false},
        {"Index, loop 0", &ModuleController::mnuModuleIndexer_Click, "mnuToolsIndexerPosition", false,
         shownGrid<frmPosition>, first, IndexRowRules::GridColumn::Loop, QStringLiteral("0"), false},
        {"Zone, letters", &ModuleController::mnuModuleIndexer_Click, "mnuToolsIndexerZone", false,
         shownGrid<frmZone>, first, ZoneColumn::Lower, QStringLiteral("xyz"), true},
        {"Jog, letters", &ModuleController::mnuModuleIndexer_Click, "mnuToolsIndexerJog", false,
         shownGrid<frmJog>, first, JogColumn::Speed, QStringLiteral("xyz"), true},
        {"Homing, a home offset that is no number", &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerHoming", false, shownGrid<frmProperties>, pn("Pn81D"), frmProperties::ValueColumn,
         QStringLiteral("abc"), true},
        {"Homing, a home offset out of range", &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerHoming", false, shownGrid<frmProperties>, pn("Pn81D"), frmProperties::ValueColumn,
         QStringLiteral("99999999999"), false},
    };
    for (const RefusedEntry& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(chooseModule(c.module));
        bool checked = false;
        const auto check = [&] {
            BlockMatrixGrid* grid = c.grid();
            ASSERT_NE(grid, nullptr);
            const int row = c.row(grid);
            ASSERT_GT(row, 0);
            const QString before = grid->cellText(row, c.col);
            const int boxes = MessageLayer::shownCount();

            // One box, then back in the cell: on the previous value, or on the text to correct.
            typeIntoCell(grid, row, c.col, c.entry);
            const QString shown = c.restored ? before : c.entry;
            EXPECT_TRUE(QTest::qWaitFor([&] { return backInTheCell(grid, row, c.col, shown); }))
                << "editor " << (lineEditor(grid) ? lineEditor(grid)->text().toStdString() : "closed");
            EXPECT_EQ(MessageLayer::shownCount(), boxes + 1) << script.texts().join(" | ").toStdString();
            EXPECT_EQ(grid->cellText(row, c.col), before);
            if (c.restored) {
                // The previous value is selected: what the user types next replaces it.
                QLineEdit* editor = lineEditor(grid);
                ASSERT_NE(editor, nullptr);
                QTest::keyClicks(editor, QStringLiteral("1"));
                EXPECT_EQ(editor->text(), QStringLiteral("1"));
                QTest::keyClick(editor, Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !lineEditor(grid); }));
                EXPECT_EQ(grid->cellText(row, c.col), before);
            }

            // A click elsewhere leaves the cell as it was, without a second box.
            int other = row > 1 ? row - 1 : row + 1;
            while (other < grid->rows() && grid->isGridRowHidden(other))
                ++other;
            const QPoint at = grid->visualRect(grid->cellIndex(other, c.col)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid->currentGridRow() == other; }));
            EXPECT_EQ(MessageLayer::shownCount(), boxes + 1) << script.texts().join(" | ").toStdString();
            EXPECT_EQ(grid->cellText(row, c.col), before);

            // Typing the entry again is a new attempt, told again.
            typeIntoCell(grid, row, c.col, c.entry);
            EXPECT_TRUE(QTest::qWaitFor([&] { return backInTheCell(grid, row, c.col, shown); }));
            EXPECT_EQ(MessageLayer::shownCount(), boxes + 2);
            if (QLineEdit* editor = lineEditor(grid))
                QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_EQ(grid->cellText(row, c.col), before);
            checked = true;
            script.takeFocus(false);
            ownWindow(grid)->close();
        };
        QTimer poll;
        if (c.modal) {
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (BlockMatrixGrid* grid = c.grid();
                    grid && QApplication::activeModalWidget() == grid->window()) {
                    poll.stop();
                    check();
                }
            });
            poll.start();
        }
        trigger(c.item);
        if (!c.modal)
            check();
        EXPECT_TRUE(checked);
        script.takeFocus(false);
    }
}

TEST_F(RefusalFocus, OKAfterARefusalClosesTheEditorWithThePreviousValues) {
    // The refused letters were told once; OK does not tell them again, and closes the window.
    w->modules().mnuModuleEditor_Click();
    bool checked = false;
    QString before;
    QString pn;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* editor = shownWindow<frmEditor>();
        if (!editor || QApplication::activeModalWidget() != editor)
            return;
        poll.stop();
        BlockMatrixGrid* grid = editor->vsFG();
        const int row = editorRow(grid, false);
        ASSERT_GT(row, 0);
        pn = grid->cellText(row, 1);
        before = grid->cellText(row, 3);
        script.clear();
        script.acceptAll();
        script.takeFocus();
        typeIntoCell(grid, row, 3, QStringLiteral("abc"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return backInTheCell(grid, row, 3, before); }));
        QTest::mouseClick(editor->cmdOK(), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }));
        EXPECT_EQ(script.boxes().size(), 1) << script.texts().join(" | ").toStdString();
        checked = true;
        script.takeFocus(false);
        if (editor->isVisible())
            editor->close();
    });
    poll.start();
    trigger("mnuToolsEditor");
    EXPECT_TRUE(checked);
    EXPECT_EQ(w->state().CurrentProject()->Editor()->GetParameterValue(pn), before);
}
