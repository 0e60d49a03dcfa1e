/*
 * Shows a project's index table as an editable grid and carries the user's changes from the cells
 * into the table. Form_Load binds one table to both the grid and the row rules, and needs that
 * done before it sets colours and widths. Typed text passes from the delegate through ValidateEdit
 * to AfterEdit, while Position, POut and Event can also be filled from modal dialogs, and whole
 * rows can be copied, cut and pasted through a buffer. Edits, cuts, pastes and changed dialog
 * results go through MarkRowChanged, which marks the row and the window. OK and Apply first put
 * the whole table through the rules.
 */
#include "indextable/frmPosition.h"

#include "device/Session.h"
#include "indextable/clsPL2Position.h"
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPOut.h"
#include "indextable/frmDialogPosition.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/Columns.h"
#include "shared/ProjectChildren.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

using Col = IndexRowRules::GridColumn;

namespace {
// Window geometry in the designer's twips. The designer's window sizes include the frame; the
// client area is that much smaller.
constexpr int NonClientWidth = 120;
constexpr int NonClientHeight = 405;
constexpr int DesignWidth = 11550;
constexpr int MinimumHeight = 1875;
constexpr int LoadHeight = 3810;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
// Less the 405 of the window frame this leaves 690 twips: 120 above the grid, 120 down to the
// separator, 120 down to the buttons and 330 for the buttons themselves.
constexpr int GridHeightAllowance = 1095;
constexpr int ButtonHeight = 330;
/// Grid rows 127 and 128 (steps 126 and 127) are kept by the module; they are neither typed into
/// nor copied.
constexpr int LastEditableRow = 126;

const QString F9Tip = QStringLiteral("Press [F9] key to invoke dialog box.");
// Name of the property in which an editor keeps the text it was opened with; setEditorData writes
// it and setModelData compares against it.
const char* const kOpenedWith = "openedWith";

// Any other kind of editor yields an empty text.
QString editorText(const QWidget* editor) {
    if (const auto* combo = qobject_cast<const QComboBox*>(editor))
        return combo->currentText();
    if (const auto* line = qobject_cast<const QLineEdit*>(editor))
        return line->text();
    return {};
}
} // namespace

/// The grid's in-place editor for the index table: the editable Next list, F9 inside an open
/// editor, and an editor the user left untouched writing nothing. A refused entry is the grid's
/// to answer (back in the cell, once).
class PositionGridDelegate : public BlockMatrixDelegate {
public:
    PositionGridDelegate(BlockMatrixGrid* grid, frmPosition* window)
        : BlockMatrixDelegate(grid), m_grid(grid), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        // The list is empty after loading until an edit, a cut or a paste fills it; until then
        // Next gets the same editor as the other columns.
        if (index.column() == Col::Next && !m_window->m_nextList.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->setObjectName(QStringLiteral("gridList"));
            combo->setEditable(true);
            // Keeps typed labels from being added to the list when Enter is pressed.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(m_window->m_nextList);
            // createEditor is const, but emitting the delegate's signals is not.
            auto* self = const_cast<PositionGridDelegate*>(this);
            // A pick from the list is written and closes the editor at once, without waiting for
            // the focus to leave.
            connect(combo, &QComboBox::activated, self, [self, combo] {
                emit self->commitData(combo);
                emit self->closeEditor(combo);
            });
            editor = combo;
        } else {
            editor = BlockMatrixDelegate::createEditor(parent, option, index);
        }
        // Keys typed in an open editor go to the editor, not to the grid, so the window has to
        // watch it to see F9.
        editor->installEventFilter(m_window);
        const_cast<PositionGridDelegate*>(this)->m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        // Records the starting text before the user can type, so that an untouched editor can be
        // told from a changed one.
        editor->setProperty(kOpenedWith, text);
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setEditText(text);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        const QString text = editorText(editor);
        // An editor the user did not change writes nothing: the cell may have been set meanwhile
        // (a dialog, a paste), and its old text must not come back.
        if (text == editor->property(kOpenedWith).toString())
            return;
        // Model rows count from 0 and grid rows from 1, so model row 0 is step row 1; columns have
        // the same number in both.
        m_grid->commitEditorText(index.row() + 1, index.column(), text);
    }

    // For columns with a dialog, the right edge is pulled in by the row height, which is the side
    // of the square button that placeCellButton puts there. The two must change together, or the
    // editor and the button overlap.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        BlockMatrixDelegate::updateEditorGeometry(editor, option, index);
        // The cell's dialog button stays visible beside the text being typed.
        if (frmPosition::hasDialog(index.column()) && index.row() + 1 <= LastEditableRow)
            editor->setGeometry(editor->geometry().adjusted(0, 0, -option.rect.height(), 0));
    }

    /// Closes an open editor without writing its text.
    void cancelEdit() {
        // The view hides an editor it has closed; it goes later.
        if (m_editor && !m_editor->isHidden())
            emit closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    }

private:
    BlockMatrixGrid* m_grid;
    frmPosition* m_window;
    // The view deletes its editors in its own time; a QPointer turns null then, so cancelEdit
    // never meets a dangling address.
    QPointer<QWidget> m_editor;
};

PositionWindows::Maker frmPosition::maker() {
    return [](clsPL2Position& owner) -> std::unique_ptr<PositionWindow> {
        return std::make_unique<frmPosition>(owner);
    };
}

// Builds the controls and connects them, but binds no table; rows, colours and column widths come
// with Form_Load.
frmPosition::frmPosition(clsPL2Position& owner, QWidget* parent)
    : GridDocumentWindow(QStringLiteral("frmPosition"), owner.project(), HelpContextId, parent),
      m_owner(owner) {
    WindowHelp::setTopic(*this, HelpContextId);
    setWindowTitle(QStringLiteral("Index"));

    m_vsFG = new BlockMatrixGrid(this);
    m_vsFG->setObjectName(QStringLiteral("vsFG"));
    m_vsFG->verticalHeader()->hide();
    m_vsFG->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_vsFG->setWordWrap(false);
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    m_vsFG->horizontalHeader()->setSectionsClickable(false);
    m_delegate = new PositionGridDelegate(m_vsFG, this);
    m_vsFG->setItemDelegate(m_delegate);
    m_vsFG->installEventFilter(this);
    // Mouse presses arrive at the viewport and key presses at the grid itself, so both need the
    // filter.
    m_vsFG->viewport()->installEventFilter(this);

    // As a child of the viewport, the button shares the coordinates that visualRect returns.
    m_cellButton = new QToolButton(m_vsFG->viewport());
    m_cellButton->setObjectName(QStringLiteral("cellButton"));
    m_cellButton->setText(QStringLiteral("..."));
    // A click on the button must not take the focus away from the grid.
    m_cellButton->setFocusPolicy(Qt::NoFocus);
    m_cellButton->hide();
    connect(m_cellButton, &QToolButton::clicked, this, [this] {
        ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_CellButtonClick"),
                               [this] { LaunchPopUp(ActiveCol()); });
    });

    m_frame1 = makeSeparator(this);
    makeButtons(this, 10140, ButtonHeight);

    // Shuts out the heading row, the Step and Dirty columns and the rows past LastEditableRow.
    m_vsFG->setEditable([](int row, int col) {
        return row >= 1 && row <= LastEditableRow && col >= Col::Label && col <= Col::Next;
    });
    m_vsFG->setValidator(
        [this](int row, int col, QString& text, const QString&) { return ValidateEdit(row, col, text); });
    // The tip depends on the active cell, not on the one under the mouse, because F9 acts on the
    // active cell.
    m_vsFG->setToolTipProvider([this](int, int) { return hasDialog(ActiveCol()) ? F9Tip : QString(); });
    connect(m_vsFG, &BlockMatrixGrid::CellChanged, this,
            [this](int row, int col, const QString& oldText) { AfterEdit(row, col, oldText); });
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this, [this](int row, int col) {
        ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_EnterCell"),
                               [=, this] { SetColumnProperties(row, col); });
    });
    connect(m_vsFG, &BlockMatrixGrid::CellClicked, this, [this](int row, int col) {
        // A click on the cell that was already current enters it again; a click that moved the
        // current cell was answered when it entered.
        if (m_vsFG->cellIndex(row, col) == m_currentBeforePress)
            ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_Click"),
                                   [=, this] { SetColumnProperties(row, col); });
    });
    // Scrolling and resizing move the active cell without entering it, so the button has to be
    // placed anew each time.
    connect(m_vsFG->horizontalScrollBar(), &QScrollBar::valueChanged, this, &frmPosition::placeCellButton);
    connect(m_vsFG->verticalScrollBar(), &QScrollBar::valueChanged, this, &frmPosition::placeCellButton);
    connect(m_vsFG->horizontalHeader(), &QHeaderView::sectionResized, this, &frmPosition::placeCellButton);

    resize(twips(DesignWidth - NonClientWidth), twips(LoadHeight - NonClientHeight));
}

frmPosition::~frmPosition() = default;

bool frmPosition::hasDialog(int col) {
    return col == Col::Position || col == Col::POut || col == Col::Event;
}

// Takes the column first, then the row. Table columns count from 1 and grid columns from 0, hence
// the added 1; rows agree. Before a table is bound each cell reads as empty.
QString frmPosition::cell(int col, int row) const {
    const BlockMatrix* table = m_vsFG->gridModel()->matrix();
    return table ? table->value(col + 1, row) : QString();
}

// Takes the column first, as cell does, and swaps the two for the grid, which wants the row first.
void frmPosition::setCell(int col, int row, const QString& text) {
    m_vsFG->setCellText(row, col, text);
}

// ---- loading, showing, unloading --------------------------------------------------------------

void frmPosition::Form_Load() {
    m_rules.resetLabels();
    // Labels offered from a table loaded earlier must not appear in the Next list of this one.
    m_nextList.clear();
    LoadFlexGrid();
    // Has to follow LoadFlexGrid, since it colours as many rows as the bound table gives the grid.
    InitFlexGrid();
    resize(width(), twips(LoadHeight - NonClientHeight));
}

// Grid and rules share one table, so a text written through the grid is what the rules judge next.
void frmPosition::LoadFlexGrid() {
    BlockMatrix* table = m_owner.LoadFromProject();
    if (!table)
        throw RuntimeError(91, QStringLiteral("frmPosition.LoadFlexGrid"),
                           QStringLiteral("The index table is not loaded."));
    m_vsFG->bind(table);
    m_rules.setTable(table);
}

void frmPosition::InitFlexGrid() {
    m_vsFG->setHeaderTexts(
        {"Step", "Label", "Position", "Speed", "RDST", "RSPD", "POut", "Event", "Loop", "Next", "Dirty"});
    // Starts from no colours, so that a repeated call leaves nothing behind from the previous one.
    m_vsFG->gridModel()->clearCellColors();
    const QColor stepBack = QApplication::palette().color(QPalette::Light);
    for (int row = 1; row <= m_vsFG->rows(); ++row)
        m_vsFG->gridModel()->setCellBackColor(row, Col::Step, stepBack);
    // The column stays in the table to carry each row's change mark, but the user does not see it.
    m_vsFG->setColumnHidden(Col::Dirty, true);
    // Grid rows start at 1, so 0 means that no step is current yet; the first Label cell is then
    // chosen.
    if (m_vsFG->currentGridRow() == 0 && m_vsFG->rows() > 0)
        m_vsFG->setCurrentCell(1, Col::Label);
    UpdateUnitsInHeader();
}

// Works in two passes: the first finds the width each column must have and how much more its texts
// would like, the second hands out the room there is. The visible design widths add up to 10950 of
// the 11190 twips between the margins, which leaves 240 for the scroll bar and the grid's frame.
void frmPosition::fitColumns() {
    // The designed widths, grown where a caption (with its units) needs more at the font in use,
    // and where a step's text does (a label of 16 letters, a loop count of five digits), as far as
    // the screen allows; a text still cut shows whole in its cell's tool tip.
    static const int widths[] = {450, 1320, 1320, 1320, 1320, 1320, 900, 1200, 600, 1200, 30};
    QHeaderView* header = m_vsFG->horizontalHeader();
    int base[std::size(widths)] = {};
    int wanted[std::size(widths)] = {};
    int columns = 0;
    int wantedTotal = 0;
    for (int col = 0; col < int(std::size(widths)); ++col) {
        if (col == Col::Dirty)
            continue;
        // Caption text plus the header's margin on both sides and 8 pixels to spare.
        const int caption = header->fontMetrics().horizontalAdvance(
                                m_vsFG->model()->headerData(col, Qt::Horizontal).toString()) +
                            2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
        base[col] = qMax(twips(widths[col]), caption);
        // Only the part beyond the base width counts as a wish; a column whose texts already fit
        // asks for nothing.
        wanted[col] = qMax(0, m_vsFG->widthToShowColumn(col) - base[col]);
        columns += base[col];
        wantedTotal += wanted[col];
    }
    const int gridNeeds =
        columns + m_vsFG->verticalScrollBar()->sizeHint().width() + 2 * m_vsFG->frameWidth();
    // The window is never narrower than the design, but grows when the base widths alone need
    // more. That keeps the spare room below from going negative.
    const int clientWidth = qMax(twips(DesignWidth - NonClientWidth), gridNeeds + 2 * twips(GridLeft));
    // What the design leaves beside the grid is taken first, then the screen beside the window.
    const int spare = clientWidth - gridNeeds - 2 * twips(GridLeft);
    int room = spare + BlockMatrixGrid::growthWithinScreen(this, clientWidth, twips(NonClientWidth),
                                                           wantedTotal - spare);
    for (int col = 0; col < int(std::size(widths)); ++col) {
        if (col == Col::Dirty)
            continue;
        // Columns are served from left to right until the room is gone. With 50 pixels of room and
        // wishes of 30 and 40, the first gets 30, the second 20 and later ones nothing.
        const int extra = qMin(wanted[col], room);
        room -= extra;
        m_vsFG->setColumnWidth(col, base[col] + extra);
    }
}

// Derives everything from the present column widths, so it has to run after fitColumns. The grid
// takes the height that is left, and separator and buttons are placed below it.
void frmPosition::layoutControls() {
    int columns = 0;
    for (int col = 0; col < m_vsFG->model()->columnCount(); ++col)
        if (!m_vsFG->isColumnHidden(col))
            columns += m_vsFG->columnWidth(col);
    const int gridNeeds =
        columns + m_vsFG->verticalScrollBar()->sizeHint().width() + 2 * m_vsFG->frameWidth();
    const int clientWidth = qMax(twips(DesignWidth - NonClientWidth), gridNeeds + 2 * twips(GridLeft));
    // The window keeps its width; only its height changes, and not below the minimum.
    setFixedWidth(clientWidth);
    setMinimumHeight(twips(MinimumHeight - NonClientHeight));
    // At the loading height the client area is 3405 twips, so the grid gets 2715, the separator
    // lies at 2955 and the buttons start at 3075. The lower bound of 0 keeps a very low window
    // from giving a negative height.
    const int gridHeight = qMax(0, height() - twips(GridHeightAllowance - NonClientHeight));
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), clientWidth - 2 * twips(GridLeft), gridHeight);
    const int separatorTop = m_vsFG->y() + gridHeight + twips(120);
    m_frame1->setGeometry(0, separatorTop, clientWidth, twips(30));
    const int buttonTop = separatorTop + twips(120);
    // These three keep their distance from the left edge, while Help below keeps its distance from
    // the right one when the window grows wider.
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply})
        b->move(b->x(), buttonTop);
    m_cmdHelp->move(clientWidth - twips(DesignWidth - NonClientWidth - 10140 - ButtonWidth) -
                        m_cmdHelp->width(),
                    buttonTop);
    // Comes last, because the cell's place is settled only once the grid has its new geometry.
    placeCellButton();
}

// Offers the loading height together with the present width, which the column widths determine.
QSize frmPosition::sizeHint() const {
    return {width(), twips(LoadHeight - NonClientHeight)};
}

void frmPosition::cancelOpenEdit() {
    m_delegate->cancelEdit();
}

void frmPosition::unloading() {
    m_cellButton->hide();
    m_rules.resetLabels();
}

void frmPosition::Form_Unload() {
    GridDocumentWindow::Form_Unload();
    // The frame's active child changes once this window is gone; its Edit tools follow then.
    // The session is the timer's context: a session gone by then takes the call with it.
    Session* session = &m_owner.project().session();
    // The call captures the session and not this window, which may already be destroyed when the
    // timer fires.
    QTimer::singleShot(0, session, [session] {
        ErrorReporter::guarded(QStringLiteral("frmPosition.Form_Unload"),
                               [session] { session->UpdateEditIconToolButtons(); });
    });
}

// ---- the owner's calls ------------------------------------------------------------------------

void frmPosition::UpdateUnitsInHeader() {
    const clsPL2Project& p = m_owner.project();
    const QString distance = p.DistanceUnits();
    const QString speed = p.SpeedUnits();
    m_vsFG->setHeaderTexts({"Step", "Label", "Position (" + distance + ")", "Speed (" + speed + ")",
                            "RDST (" + distance + ")", "RSPD (" + speed + ")", "POut", "Event", "Loop",
                            "Next", "Dirty"});
    // Captions with longer units can need wider columns, so the widths follow the new texts, and
    // the window's width follows the columns once it is loaded.
    fitColumns();
    if (isLoaded())
        layoutControls();
}

// ---- the grid ---------------------------------------------------------------------------------

void frmPosition::SetColumnProperties(int row, int col) {
    // Every path starts without a button and a tip; only a dialog column gets the button back
    // below.
    m_cellButton->hide();
    m_vsFG->setToolTip(QString());
    // No whole row can be copied from the rows kept by the module, so the permission is withdrawn
    // and the Edit tools are told.
    if (row < 1 || row > LastEditableRow) {
        m_vsFG->setSelectionBehavior(QAbstractItemView::SelectItems);
        setCanCopyRow(false);
        UpdateEditTools();
        return;
    }
    // Entering a Step cell selects the whole row, and this is the only place that allows copying;
    // the keys for copy and cut ask for that permission.
    if (col == Col::Step) {
        m_vsFG->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_vsFG->selectionModel()->select(m_vsFG->cellIndex(row, col),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        setCanCopyRow(true);
        UpdateEditTools();
        return;
    }
    m_vsFG->setSelectionBehavior(QAbstractItemView::SelectItems);
    // A click that leaves a Step cell selects with the row behaviour it found; the cell alone is
    // selected once the click is through.
    const QPersistentModelIndex entered(m_vsFG->cellIndex(row, col));
    m_vsFG->selectionModel()->select(entered, QItemSelectionModel::ClearAndSelect);
    // Runs after the click has been handled, and does nothing if another cell has become current
    // meanwhile or whole rows are being selected again.
    QTimer::singleShot(0, this, [this, entered] {
        if (entered.isValid() && m_vsFG->currentIndex() == entered &&
            m_vsFG->selectionBehavior() == QAbstractItemView::SelectItems)
            m_vsFG->selectionModel()->select(entered, QItemSelectionModel::ClearAndSelect);
    });
    setCanCopyRow(false);
    UpdateEditTools();
    // Dialog columns do not open an editor on entry; the user gets the button and can still call
    // the dialog with F9.
    if (hasDialog(col)) {
        placeCellButton();
        return;
    }
    // Typed columns take the entry at once, as soon as the user moves onto them.
    if (isLoaded() && m_vsFG->hasFocus())
        m_vsFG->edit(m_vsFG->cellIndex(row, col));
}

// May be called at any time: it works out from the active cell whether the button belongs on
// screen, and hides it when the window is not loaded, the column has no dialog, the row is out of
// range or the cell is scrolled out of view.
void frmPosition::placeCellButton() {
    const int row = ActiveRow();
    const int col = ActiveCol();
    if (!isLoaded() || !hasDialog(col) || row < 1 || row > LastEditableRow) {
        m_cellButton->hide();
        return;
    }
    const QRect rect = m_vsFG->visualRect(m_vsFG->cellIndex(row, col));
    if (!rect.isValid() || !m_vsFG->viewport()->rect().intersects(rect)) {
        m_cellButton->hide();
        return;
    }
    const int side = rect.height();
    // right() is the last pixel inside the cell, hence the added 1. For a cell from 100 to 199
    // with a height of 20, the button starts at 180 and ends with the cell at 199.
    m_cellButton->setGeometry(rect.right() - side + 1, rect.top(), side, side);
    m_cellButton->show();
    // An editor opened in the same viewport would otherwise lie above the button.
    m_cellButton->raise();
}

bool frmPosition::ValidateEdit(int row, int col, QString& text) {
    // Stays false unless the rules accept, so a check that ends early does not let the text
    // through.
    bool accepted = false;
    ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_ValidateEdit"), [&] {
        // The units are gathered afresh for each check, so a change of units or resolution in the
        // project takes effect with the next entry.
        IndexRowRules::Units units;
        units.maximum = MaximumControllerValue();
        units.minimumPosition = MinimumControllerValuePosition();
        units.minimumSpeed = MinimumControllerValueSpeed();
        units.distanceFactor = m_owner.project().ConversionForDistance();
        units.speedFactor = m_owner.project().ConversionForSpeed();
        units.resolution = Resolution();
        m_rules.setUnits(units);
        QString message;
        Restore restore = Restore::KeepText;
        // The text is passed by reference, so what the rules make of it is what the grid goes on
        // with.
        accepted = m_rules.ValidateEdit(row, col, text, message, &restore);
        if (accepted)
            return;
        // The rules pick the message and what becomes of the text; the grid shows the one and does
        // the other.
        m_vsFG->refuse(message, vb::vbExclamation | vb::vbOKOnly, restore);
    });
    return accepted;
}

// Follows an accepted change: marks the row, renews the labels offered for Next and, when a label
// was changed, deals with the steps that referred to the old one.
void frmPosition::AfterEdit(int row, int col, const QString& oldText) {
    ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_AfterEdit"), [&] {
        MarkRowChanged(row);
        m_nextList = m_rules.GetNewNextComboList(row);
        if (col == Col::Label) {
            // The old label is needed to find the steps that named it. For each row reported back,
            // the text now in the table is put through the grid's own setter.
            for (const int changed : m_rules.ChangeExistingLabelReferences(row, oldText))
                m_vsFG->setCellText(changed, Col::Next, cell(Col::Next, changed));
        }
    });
}

// Sets marks on three levels: the window as changed, the row through its hidden Dirty cell, and
// the changes as not yet accepted. AcceptChanges itself takes back only the last, so the row's
// mark outlives Apply.
void frmPosition::MarkRowChanged(int row) {
    setIsDirty(true);
    setCell(Col::Dirty, row, QStringLiteral("1"));
    setNotCommitted(true);
    SetApplyButton();
}

bool frmPosition::eventFilter(QObject* watched, QEvent* event) {
    // The press is seen before the grid moves its current cell, so this holds the cell that was
    // current until now. The CellClicked handler compares against it, so that a cell is not
    // entered twice for one click.
    if (watched == m_vsFG->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentBeforePress = m_vsFG->currentIndex();
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_vsFG)
            return vsFG_KeyDown(key, false) || QWidget::eventFilter(watched, event);
        // A watched widget inside the viewport is an open cell editor, for which the row keys must
        // stay out of the way.
        if (auto* editor = qobject_cast<QWidget*>(watched);
            editor && m_vsFG->viewport()->isAncestorOf(editor))
            return vsFG_KeyDown(key, true) || QWidget::eventFilter(watched, event);
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key is used up and must go no further. F9 is used up in each column, even
// where there is no dialog to open.
bool frmPosition::vsFG_KeyDown(QKeyEvent* event, bool editing) {
    if (event->key() == Qt::Key_F9) {
        const int col = ActiveCol();
        if (hasDialog(col))
            ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_KeyDown"),
                                   [this, col] { LaunchPopUp(col); });
        return true;
    }
    // In an open editor, Ctrl+C, Ctrl+X and Ctrl+V belong to the text being typed, not to the row.
    if (editing)
        return false;
    const int key = event->key();
    if (key != Qt::Key_C && key != Qt::Key_X && key != Qt::Key_V)
        return false;
    // The keypad flag says only where the key sits, so it must not count as a further modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier))
        return false;
    // Only Ctrl alone copies, cuts or pastes; with another modifier the keys do nothing here.
    if (modifiers != Qt::ControlModifier)
        return true;
    // Copy and cut need a row selected through its Step cell, while paste needs only a filled
    // buffer and works from any column. The key is used up even when the permission is missing.
    ErrorReporter::guarded(QStringLiteral("frmPosition.vsFG_KeyDown"), [this, key] {
        const int row = ActiveRow();
        if (key == Qt::Key_C && CanCopyRow())
            CopyRowContentsIntoBuffer(row);
        else if (key == Qt::Key_V && CanPasteRow())
            PasteRowContentsFromBuffer(row);
        else if (key == Qt::Key_X && CanCopyRow())
            CutRowContentsIntoBuffer(row);
    });
    return true;
}

// ---- the row buffer ---------------------------------------------------------------------------

void frmPosition::CopyRowContentsIntoBuffer(int row) {
    // Covers the nine columns from Label to Next, so slot 0 holds the label and slot 8 the Next
    // entry. Step and Dirty stay out, because they belong to the row and not to its contents.
    for (int i = 0; i < 9; ++i)
        arTempBuffer[i] = cell(Col::Label + i, row);
    setCanPasteRow(true);
    UpdateEditTools();
}

void frmPosition::CutRowContentsIntoBuffer(int row) {
    // An editor still open could write its text into the row after it has been emptied.
    m_delegate->cancelEdit();
    // The copy has to come before the clearing, which would otherwise fill the buffer with empty
    // texts.
    CopyRowContentsIntoBuffer(row);
    for (int i = 0; i < 9; ++i)
        setCell(Col::Label + i, row, QString());
    MarkRowChanged(row);
    m_nextList = m_rules.GetNewNextComboList(row);
}

void frmPosition::PasteRowContentsFromBuffer(int row) {
    if (row < 1 || row > m_vsFG->rows())
        return;
    m_delegate->cancelEdit();
    // A pasted label meets the rule of a typed one. A label that another step carries comes
    // without its label: two steps of one label make every Next that names it send the first of
    // them, and the rest of the row is still worth having as the start of a similar step.
    QString label = arTempBuffer[0];
    // Receives the reason when the label is turned down, and is shown only after the whole row has
    // been written.
    QString refusal;
    // Asks the rules directly, not through the window's own ValidateEdit, which would have the
    // grid answer a refusal as if the text had been typed.
    if (!m_rules.ValidateEdit(row, Col::Label, label, refusal))
        label.clear();
    // The buffer keeps its row for further pastes; the download mark is the target row's own.
    setCell(Col::Label, row, label);
    for (int i = 1; i < 9; ++i)
        setCell(Col::Label + i, row, arTempBuffer[i]);
    MarkRowChanged(row);
    m_nextList = m_rules.GetNewNextComboList(row);
    if (!refusal.isEmpty())
        MsgBox(refusal, vb::vbExclamation | vb::vbOKOnly);
}

// ---- the cell dialogs -------------------------------------------------------------------------

void frmPosition::LaunchPopUp(int col) {
    if (col == Col::Position)
        LaunchPopUpForPosition();
    else if (col == Col::POut)
        LaunchPopUpForPOut();
    else if (col == Col::Event)
        LaunchPopUpForEvent();
}

void frmPosition::LaunchPopUpForPosition() {
    // The row is fixed before the dialog opens, so the result goes to the step the dialog was
    // opened for.
    const int row = ActiveRow();
    if (row < 1)
        return;
    // Closes an open editor without writing, so a half-typed text cannot compete with the dialog's
    // result.
    m_delegate->cancelEdit();
    const QString strPositionCell = cell(Col::Position, row);
    QString strDistance;
    qint16 intPosition = -1;
    {
        frmDialogPosition dialog(&m_owner.project(), this);
        dialog.setPositionCell(strPositionCell);
        // Serves only when there is no project to ask; Load replaces it with the project's
        // resolution.
        dialog.setResolution(Resolution());
        dialog.Load();
        // The result of exec is not needed, because a cancelled dialog reports itself with a
        // position of -1.
        dialog.exec();
        strDistance = dialog.Distance();
        intPosition = dialog.Position();
    }
    // Gets the old text as well as the choice, since after a cancel there is no new move to build
    // a text from.
    const QString text = IndexRowRules::UpdateCellPosition(intPosition, strDistance, strPositionCell);
    setCell(Col::Position, row, text);
    if (text != strPositionCell)
        MarkRowChanged(row);
}

void frmPosition::LaunchPopUpForPOut() {
    const int row = ActiveRow();
    if (row < 1)
        return;
    m_delegate->cancelEdit();
    const QString old = cell(Col::POut, row);
    QString state = old;
    {
        frmDialogPOut dialog(this);
        dialog.setPOutState(old);
        dialog.Load();
        dialog.exec();
        state = dialog.POutState();
    }
    // After Cancel the dialog still holds the text it was given, so the comparison alone keeps an
    // unchanged row free of the mark.
    if (state != old)
        MarkRowChanged(row);
    setCell(Col::POut, row, state);
}

void frmPosition::LaunchPopUpForEvent() {
    const int row = ActiveRow();
    if (row < 1)
        return;
    m_delegate->cancelEdit();
    const QString old = cell(Col::Event, row);
    QString event = old;
    {
        frmDialogEvent dialog(&m_owner.project().session(), this);
        dialog.setEventCell(old);
        dialog.Load();
        dialog.exec();
        event = dialog.EventCell();
    }
    // Compares texts, not buttons: choosing OK without changing anything leaves the row unmarked
    // too.
    if (event != old)
        MarkRowChanged(row);
    setCell(Col::Event, row, event);
}

// ---- buttons ----------------------------------------------------------------------------------

bool frmPosition::AcceptChanges() {
    const clsPL2Project& p = m_owner.project();
    const MechanicalSystemItem* mech = p.MechanicalSystem();
    // The mechanical system's own resolution goes before the project's when there is such a
    // system.
    const qint16 digits = mech ? mech->Resolution() : p.Resolution();
    QString message;
    // Called ahead of the condition because it can fill in steps as it goes, and the grid has to
    // be repainted whether or not it succeeds.
    const bool complete = m_rules.AreRowsComplete(message, digits);
    // Steps completed on the way stay completed, also when a later step fails.
    m_vsFG->refresh();
    // The checks stop at the first that fails, so the message belongs to that one. Labels are
    // proved unique before the Next entries that refer to them are judged.
    if (!complete || !m_rules.AreLabelsUnique(message) || !m_rules.AreNextsValid(message)) {
        MsgBox(message, vb::vbExclamation | vb::vbOKOnly);
        return false;
    }
    emit events().ChangeAccepted();
    setNotCommitted(false);
    return true;
}

void frmPosition::cmdApply_Click() {
    ErrorReporter::guarded(QStringLiteral("frmPosition.cmdApply_Click"), [this] {
        // The window stays open either way, and after a refusal the button is left as it was.
        if (AcceptChanges())
            SetApplyButton();
    });
}

void frmPosition::cmdOK_Click() {
    ErrorReporter::guarded(QStringLiteral("frmPosition.cmdOK_Click"), [this] {
        // A refused table keeps the window open, so the user can correct it without losing the
        // entries.
        if (AcceptChanges())
            Unload();
    });
}
