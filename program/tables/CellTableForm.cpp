/*
 * Shows a device table in a grid, lets the user type, copy, cut and paste its value cells, and
 * tells the owner when the changes are accepted. Form_Load binds the owner's table to the grid
 * first and then colours and sizes it. A typed or pasted text goes through ValidateEdit, which
 * checks and formats it, and then through AfterEdit, which marks a completed row. The flag
 * m_refused carries the outcome of that check to the cursor move and to the Apply and OK buttons,
 * which enter an open editor before they emit ChangeAccepted.
 */
#include "tables/CellTableForm.h"

#include "device/Session.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"
#include "shared/BlockMatrixGrid.h"
#include "shared/ProjectItem.h"
#include "shared/UnitConversion.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace {
// Window geometry in the designer's twips. The designer's window sizes include the frame; the
// client area is that much smaller.
constexpr int NonClientWidth = 120;
constexpr int NonClientHeight = 405;
// With the frame taken off, the window opens at 5670 - 120 = 5550 by 4215 - 405 = 3810 twips.
constexpr int DesignWidth = 5670;
constexpr int MinimumHeight = 2295;
constexpr int LoadHeight = 4215;
constexpr int GridLeft = 120;
constexpr int GridTop = 120;
constexpr int GridRightMargin = 135;
constexpr int KeyGap = 105;
constexpr int StripHeight = 330;
// Measured from the bottom of the grid, not of the key strip. The strip ends at 105 + 330 = 435
// twips, which leaves 90 before the separator. A change to KeyGap or StripHeight must keep their
// sum below this value.
constexpr int SeparatorGap = 525;
constexpr int SeparatorHeight = 30;
constexpr int ButtonGap = 120;
constexpr int BottomMargin = 60;
constexpr int PictureSide = 20;

const QChar CR = QLatin1Char('\r');
// Name of the property in which an editor carries the text it opened with: setEditorData writes it
// and setModelData compares against it.
const char* const kOpenedWith = "openedWith";
const QString kMarked = QStringLiteral("1");
const QString kInactive = QStringLiteral("Inactive");

/// The colour the painted-out and read-only cells take.
QColor buttonFace() {
    return QApplication::palette().color(QPalette::Button);
}

QPixmap lamp(const QColor& color) {
    QPixmap pixmap(PictureSide, PictureSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color.darker(170), 1.5));
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2.5, 2.5, PictureSide - 5, PictureSide - 5));
    return pixmap;
}
} // namespace

/// The grid's in-place editor for a value cell: an editor the user left untouched writes nothing
/// (the cell may have been set meanwhile by a paste or an upload, and its old text must not come
/// back), and the state columns show their picture instead of their text.
class CellTableGridDelegate : public BlockMatrixDelegate {
public:
    CellTableGridDelegate(BlockMatrixGrid* grid, CellTableForm* window)
        : BlockMatrixDelegate(grid), m_window(window) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // With bufferKeysInEditor the window sees the editor's key presses, so Ctrl+C, X and V act
        // on the whole cell and not on the text selected in the editor.
        QWidget* editor = BlockMatrixDelegate::createEditor(parent, option, index);
        if (m_window->m_design.bufferKeysInEditor)
            editor->installEventFilter(m_window);
        // Qt declares createEditor const, yet commitEdit and cancelEdit need to know the open
        // editor, hence the cast.
        const_cast<CellTableGridDelegate*>(this)->m_editor = editor;
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The base class fills the editor first; the cell's text is then remembered as the mark of
        // an untouched editor.
        BlockMatrixDelegate::setEditorData(editor, index);
        editor->setProperty(kOpenedWith, index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        // The comparison is by text, not by number. In a cell opened with "1.500", retyping
        // "1.500" writes nothing, while "1.5" goes on to the base class. An editor that is no
        // QLineEdit is written without this test.
        const auto* line = qobject_cast<const QLineEdit*>(editor);
        if (line && line->text() == editor->property(kOpenedWith).toString())
            return;
        BlockMatrixDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!m_window->isPictureColumn(index.column())) {
            BlockMatrixDelegate::paint(painter, option, index);
            return;
        }
        painter->fillRect(option.rect, buttonFace());
        // Model rows count from 0 and table rows from 1, hence the + 1. The column needs no shift,
        // as grid column 0 holds the row number.
        const QPixmap picture = m_window->pictureFor(index.row() + 1, index.column());
        const int top = option.rect.top() + (option.rect.height() - picture.height()) / 2;
        painter->drawPixmap(option.rect.left() + 1, top, picture);
    }

    /// Enters the text of an open editor and closes it.
    void commitEdit() {
        if (!editing())
            return;
        QWidget* editor = m_editor;
        // The view answers this signal at once by calling setModelData, which can show a message
        // and close the editor on the way. That is why m_editor is tested again before
        // closeEditor. NoHint keeps the view from opening a neighbouring cell.
        emit commitData(editor);
        if (m_editor && !m_editor->isHidden())
            emit closeEditor(m_editor, QAbstractItemDelegate::NoHint);
    }

    /// Closes an open editor without writing its text.
    void cancelEdit() {
        // The view hides an editor it has closed; it goes later.
        if (m_editor && !m_editor->isHidden())
            emit closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    }

    bool editing() const { return m_editor && !m_editor->isHidden(); }

private:
    CellTableForm* m_window;
    // Becomes null when Qt deletes the editor, so a later commitEdit or cancelEdit does not reach
    // a deleted widget.
    QPointer<QWidget> m_editor;
};

// ---- construction -----------------------------------------------------------------------------

CellTableForm::CellTableForm(ProjectItem& owner, clsPL2Project& project, Design design, QWidget* parent)
    : GridDocumentWindow(QLatin1String(design.typeName), project, design.helpTopic, parent), m_owner(owner),
      m_design(std::move(design)) {
    // Read from m_design, because the initialiser list has moved the parameter into it. The base
    // class took its values before that move.
    WindowHelp::setTopic(*this, m_design.helpTopic);
    setWindowTitle(QLatin1String(m_design.caption));

    m_vsFG = new BlockMatrixGrid(this);
    m_vsFG->setObjectName(QStringLiteral("vsFG"));
    m_vsFG->verticalHeader()->hide();
    m_vsFG->setWordWrap(false);
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    m_vsFG->horizontalHeader()->setSectionsClickable(false);
    m_vsFG->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The download-mark column lies beyond the grid's right edge, as designed; nothing scrolls to it.
    m_vsFG->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_vsFG->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_delegate = new CellTableGridDelegate(m_vsFG, this);
    m_vsFG->setItemDelegate(m_delegate);
    // Key presses arrive at the grid itself and mouse presses at its viewport, so eventFilter has
    // to watch both.
    m_vsFG->installEventFilter(this);
    m_vsFG->viewport()->installEventFilter(this);

    // The key strip.
    m_pcbKey = new QWidget(this);
    m_pcbKey->setObjectName(QStringLiteral("pcbKey"));
    const auto label = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, m_pcbKey);
        l->setObjectName(QLatin1String(name));
        l->adjustSize();
        return l;
    };
    m_lblKey = label("lblKey", QStringLiteral("KEY:"));
    m_lblActive = label("lblActive", QStringLiteral("Active"));
    m_lblInactive = label("lblInactive", QStringLiteral("Inactive"));
    m_pcbActive = label("pcbActive", QString());
    m_pcbActive->setPixmap(activePicture());
    m_pcbInactive = label("pcbInactive", QString());
    m_pcbInactive->setPixmap(inactivePicture());
    m_pcbActive->setAlignment(Qt::AlignCenter);
    m_pcbInactive->setAlignment(Qt::AlignCenter);

    m_frame1 = makeSeparator(this);

    m_pcbButtons = new QWidget(this);
    m_pcbButtons->setObjectName(QStringLiteral("pcbButtons"));
    makeButtons(m_pcbButtons, 4200, StripHeight);

    m_vsFG->setEditable([this](int row, int col) { return row >= 1 && isValueColumn(col); });
    m_vsFG->setSelectable([this](int, int col) { return isValueColumn(col); });
    // ValidateEdit gets the text by reference and replaces an accepted entry with its formatted
    // form. A false result refuses the entry.
    m_vsFG->setValidator(
        [this](int, int col, QString& text, const QString&) { return ValidateEdit(col, text); });
    m_vsFG->setEditMove([this](int row, int col, bool backward) {
        ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_KeyDownEdit"), [=, this] {
            // A refused entry keeps the cursor on its cell for the next try.
            if (std::exchange(m_refused, false)) {
                moveTo(row, col);
                return;
            }
            const GridCell next = nextCell(row, col, backward);
            moveTo(next.row, next.col);
        });
    });
    connect(m_vsFG, &BlockMatrixGrid::CellChanged, this,
            [this](int row, int col, const QString&, const QString& newText) {
                ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_ValidateEdit"),
                                       [&] { AfterEdit(row, col, newText); });
            });
    // Moving off a column that takes no values changes the current cell, so this handler runs
    // again for the new cell, and that second pass makes it editable.
    connect(m_vsFG, &BlockMatrixGrid::EnterCell, this, [this](int row, int col) {
        ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_RowColChange"), [=, this] {
            // The cursor never rests beside the value columns.
            if (!isValueColumn(col))
                moveTo(row, landingColumn());
            else
                SetEditable(row, col);
        });
    });
    connect(m_vsFG, &BlockMatrixGrid::CellClicked, this, [this](int row, int col) {
        ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_Click"), [=, this] {
            // A click on the cell that was already current enters it again; a click that moved the
            // current cell was answered when it entered.
            if (m_vsFG->cellIndex(row, col) == m_currentBeforePress)
                SetEditable(ActiveRow(), ActiveCol());
            // A click beside the value columns moved the cursor to one; it shows selected.
            m_vsFG->selectionModel()->select(m_vsFG->currentIndex(), QItemSelectionModel::ClearAndSelect);
        });
    });

    resize(twips(DesignWidth - NonClientWidth), twips(LoadHeight - NonClientHeight));
}

CellTableForm::~CellTableForm() = default;

QPixmap CellTableForm::activePicture() {
    return lamp(QColor(0, 176, 0));
}

QPixmap CellTableForm::inactivePicture() {
    return lamp(QColor(160, 160, 160));
}

QPixmap CellTableForm::pictureFor(int row, int col) const {
    // Any text other than "Inactive" shows the active picture, an empty cell included.
    return m_vsFG->cellText(row, col) == kInactive ? inactivePicture() : activePicture();
}

int CellTableForm::rowCount() const {
    return m_vsFG->rows();
}

QString CellTableForm::unitName() const {
    return m_design.kind == UnitKind::Speed ? m_project.SpeedUnits() : m_project.DistanceUnits();
}

// ---- loading, showing, unloading --------------------------------------------------------------

void CellTableForm::Form_Load() {
    // The table must be bound before InitFlexGrid, which takes its row count from the grid and
    // colours the bound model.
    LoadFlexGrid();
    InitFlexGrid();
    resize(width(), twips(LoadHeight - NonClientHeight));
}

void CellTableForm::LoadFlexGrid() {
    BlockMatrix* table = m_owner.LoadFromProject();
    if (!table)
        throw RuntimeError(91, typeName() + QStringLiteral(".LoadFlexGrid"),
                           QStringLiteral("The table is not loaded."));
    m_vsFG->bind(table);
    // Grid column 0 numbers the device rows from 0; grid column c shows table column c.
    QVector<int> map{BlockMatrixModel::RowNumberColumn};
    // The widths include one for column 0, so five widths give the map row number, 1, 2, 3, 4.
    // Grid and table columns therefore share their numbers, and the column numbers in m_design
    // serve for both.
    for (int c = 1; c < m_design.widths.size(); ++c)
        map << c;
    m_vsFG->setColumnMap(map);
    m_vsFG->gridModel()->setFirstRowNumber(0);
}

void CellTableForm::InitFlexGrid() {
    BlockMatrixModel* model = m_vsFG->gridModel();
    model->clearCellColors();
    const QColor face = buttonFace();
    for (int row = 1; row <= rowCount(); ++row) {
        model->setCellBackColor(row, 0, face);
        model->setCellBackColor(row, m_design.dirtyColumn, face);
        // Text and background get the same colour, so the mark "1" cannot be read even if the
        // column comes into view.
        model->setCellForeColor(row, m_design.dirtyColumn, face);
        for (const int col : m_design.pictureColumns)
            model->setCellBackColor(row, col, face);
    }
    // Places the cursor on the first value cell if no row is current yet; a cursor that already
    // stands on a row is left there.
    if (m_vsFG->currentGridRow() == 0 && rowCount() > 0)
        m_vsFG->setCurrentCell(1, m_design.valueColumns.first());
    UpdateUnitsInHeader();
}

void CellTableForm::fitColumns() {
    // The designed widths, grown where a caption (with its unit) needs more at the font in use.
    QHeaderView* header = m_vsFG->horizontalHeader();
    // The style's margin on both sides plus 2 pixels: a margin of 4 gives 2 * 4 + 2 = 10.
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2;
    const QStringList texts = headerTexts();
    for (int col = 0; col < m_design.widths.size(); ++col) {
        const int needed = header->fontMetrics().horizontalAdvance(texts.value(col)) + margin;
        const int picture = isPictureColumn(col) ? PictureSide + 2 : 0;
        // The widest of the three wins: a designed width of 60 pixels, a caption that needs 72 and
        // a picture that needs 22 give 72. A column without a header text counts as an empty
        // caption.
        m_vsFG->setColumnWidth(col, std::max({twips(m_design.widths.at(col)), needed, picture}));
    }
}

// Needs the column widths that fitColumns has set. The download-mark column is left out of the
// sum, which puts it beyond the grid's right edge. The window grows wider than designed if the
// columns, the scroll bar and the frame need more room.
void CellTableForm::layoutControls() {
    int columns = 0;
    for (int col = 0; col < m_design.widths.size(); ++col)
        if (col != m_design.dirtyColumn)
            columns += m_vsFG->columnWidth(col);
    const int gridNeeds =
        columns + m_vsFG->verticalScrollBar()->sizeHint().width() + 2 * m_vsFG->frameWidth();
    const int gridWidth = qMax(twips(m_design.gridWidth), gridNeeds);
    const int clientWidth =
        qMax(twips(DesignWidth - NonClientWidth), twips(GridLeft) + gridWidth + twips(GridRightMargin));
    // The window keeps its width; its height stays within the designed limits.
    setFixedWidth(clientWidth);
    setMinimumHeight(twips(MinimumHeight - NonClientHeight));
    setMaximumHeight(twips(m_design.maximumHeight - NonClientHeight));

    int buttonHeight = twips(StripHeight);
    for (QPushButton* b : {m_cmdOK, m_cmdCancel, m_cmdApply, m_cmdHelp})
        buttonHeight = qMax(buttonHeight, b->height());
    // Everything under the grid, which gets the height that remains. With buttons no taller than
    // the strip this is 525 + 30 + 120 + 330 + 60 = 1065 twips, so a client height of 3810 leaves
    // 3810 - 120 - 1065 = 2625 for the grid.
    const int below =
        twips(SeparatorGap) + twips(SeparatorHeight) + twips(ButtonGap) + buttonHeight + twips(BottomMargin);
    const int gridHeight = qMax(0, height() - twips(GridTop) - below);
    m_vsFG->setGeometry(twips(GridLeft), twips(GridTop), gridWidth, gridHeight);
    const int gridBottom = m_vsFG->y() + gridHeight;

    int keyHeight = twips(StripHeight);
    for (QLabel* l : {m_lblKey, m_lblActive, m_lblInactive})
        keyHeight = qMax(keyHeight, l->sizeHint().height());
    m_pcbKey->setGeometry(0, gridBottom + twips(KeyGap), clientWidth, keyHeight);
    // Here left is in twips but width is already in pixels, so callers convert the width
    // themselves. A width of 0 leaves the label at its size hint, and no label gets less than
    // that.
    const auto place = [keyHeight](QLabel* l, int left, int width) {
        l->setGeometry(twips(left), 0, qMax(width, l->sizeHint().width()), keyHeight);
    };
    place(m_lblKey, 1200, 0);
    place(m_pcbActive, 2040, twips(StripHeight));
    place(m_lblActive, 2400, 0);
    place(m_pcbInactive, 3240, twips(StripHeight));
    place(m_lblInactive, 3600, 0);

    const int separatorTop = gridBottom + twips(SeparatorGap);
    m_frame1->setGeometry(0, separatorTop, clientWidth, twips(SeparatorHeight));
    m_pcbButtons->setGeometry(0, separatorTop + twips(SeparatorHeight) + twips(ButtonGap), clientWidth,
                              buttonHeight);
}

QSize CellTableForm::sizeHint() const {
    return QSize(width(), twips(LoadHeight - NonClientHeight));
}

void CellTableForm::cancelOpenEdit() {
    m_delegate->cancelEdit();
}

// ---- the owner's calls ------------------------------------------------------------------------

void CellTableForm::UpdateUnitsInHeader() {
    // The order matters: fitColumns measures the new captions, and layoutControls then adds up the
    // resulting column widths.
    m_vsFG->setHeaderTexts(headerTexts());
    fitColumns();
    if (isLoaded())
        layoutControls();
}

// ---- the grid ---------------------------------------------------------------------------------

void CellTableForm::moveTo(int row, int col) {
    // Setting the cell that is already current would bring no EnterCell, so SetEditable is called
    // directly. This reopens the editor after a refused entry.
    if (row == ActiveRow() && col == ActiveCol())
        SetEditable(row, col);
    else
        m_vsFG->setCurrentCell(row, col);
}

void CellTableForm::SetEditable(int row, int col) {
    const bool editable = row >= 1 && row <= rowCount() && isValueColumn(col);
    setCanCopyCell(editable);
    UpdateEditTools();
    // A value cell takes the entry at once, as soon as the user moves onto it.
    if (editable && isLoaded() && m_vsFG->hasFocus() && !m_delegate->editing()) {
        m_refused = false;
        m_vsFG->edit(m_vsFG->cellIndex(row, col));
    }
}

bool CellTableForm::isRowComplete(int row) const {
    for (const int col : m_design.valueColumns)
        if (m_vsFG->cellText(row, col).isEmpty())
            return false;
    return true;
}

// accepted starts as false, so an entry counts as refused unless one of the two accepting paths is
// reached. m_refused keeps the result for the cursor move and for commitOpenEditor, which run
// after the grid has dealt with the entry.
bool CellTableForm::ValidateEdit(int col, QString& text) {
    m_refused = false;
    bool accepted = false;
    ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_ValidateEdit"), [&] {
        // An empty entry empties the cell.
        if (!isValueColumn(col) || text.isEmpty()) {
            accepted = true;
            return;
        }
        QString strError;
        if (!Utility::dataValidation()->IsFloat(text, strError) || !WithinAllowableRange(text, strError)) {
            m_vsFG->refuse(strError + CR + QStringLiteral("Previous value has been restored!"),
                           vb::vbExclamation | vb::vbOKOnly, Restore::Previous);
            return;
        }
        text = Utility::utility()->ChangeIndividualResolution(text, Resolution());
        accepted = true;
    });
    m_refused = !accepted;
    return accepted;
}

bool CellTableForm::WithinAllowableRange(const QString& strValue, QString& strError) const {
    // The device limits are counts, so they are divided by the factor to compare in user units.
    // Limits of -99999999 and 99999999 at a factor of 1000 allow -99999.999 to 99999.999, both
    // ends included.
    const double factor = UnitConversion::UnitScale::of(m_project).factor(m_design.kind);
    const double min = MinimumControllerValue() / factor;
    const double max = MaximumControllerValue() / factor;
    const double value = QLocale().toDouble(strValue.trimmed());
    if (min <= value && value <= max) {
        strError.clear();
        return true;
    }
    auto* utility = Utility::utility();
    strError = strValue + QStringLiteral(" is out of range!") + CR +
               QStringLiteral("Value must be within the range from ") +
               utility->ChangeIndividualResolution(UnitConversion::numberText(min), Resolution()) +
               QStringLiteral(" and ") +
               utility->ChangeIndividualResolution(UnitConversion::numberText(max), Resolution()) +
               QLatin1Char('!');
    return false;
}

void CellTableForm::AfterEdit(int row, int col, const QString& newText) {
    // Traced on a zone of "10" and "20": emptying the lower limit finds "20" still there, so the
    // row was complete and the table becomes dirty. Emptying the upper limit next finds the lower
    // one empty and changes nothing more. With a single value column there is no other cell to
    // test, so emptying it makes the table dirty.
    if (newText.isEmpty()) {
        // Emptying a value of a complete row takes the row out of the project at the next
        // accept; a row that is not complete is never sent, so its mark stays as it was.
        for (const int other : m_design.valueColumns)
            if (other != col && m_vsFG->cellText(row, other).isEmpty())
                return;
        setIsDirty(true);
        setNotCommitted(true);
        SetApplyButton();
        return;
    }
    // A zone counts as changed only once both its limits are filled.
    if (!isRowComplete(row))
        return;
    setIsDirty(true);
    m_vsFG->setCellText(row, m_design.dirtyColumn, kMarked);
    setNotCommitted(true);
    SetApplyButton();
}

bool CellTableForm::eventFilter(QObject* watched, QEvent* event) {
    // The press is only noted and then passed on; at this point the current index is still the one
    // from before the click.
    if (watched == m_vsFG->viewport() && event->type() == QEvent::MouseButtonPress)
        m_currentBeforePress = m_vsFG->currentIndex();
    if (watched == m_vsFG && event->type() == QEvent::KeyPress)
        return vsFG_KeyDown(static_cast<QKeyEvent*>(event)) || QWidget::eventFilter(watched, event);
    // What remains besides the grid and its viewport is the open editor, watched since
    // createEditor.
    if (event->type() == QEvent::KeyPress && m_design.bufferKeysInEditor && m_delegate->editing() &&
        watched != m_vsFG && watched != m_vsFG->viewport())
        return bufferKey(static_cast<QKeyEvent*>(event)) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool CellTableForm::vsFG_KeyDown(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Shift+Tab can arrive as Backtab or as Tab with Shift, so both count as backward. The key is
    // consumed even when the cursor is on no value cell, which keeps Tab from leaving the grid.
    // With Ctrl or Alt it is passed on.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        // Tab walks the value cells as it does from an open editor.
        const bool backward = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_KeyDown"), [=, this] {
            const int row = ActiveRow();
            const int col = ActiveCol();
            if (row < 1 || !isValueColumn(col))
                return;
            const GridCell next = nextCell(row, col, backward);
            moveTo(next.row, next.col);
        });
        return true;
    }
    return bufferKey(event);
}

// True means the key is used up, false that it goes on as normal input. A plain C goes on, while
// Ctrl+C is used up even when copying is not allowed at the moment.
bool CellTableForm::bufferKey(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is removed because the modifiers are compared below for being exactly Ctrl.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (key != Qt::Key_C && key != Qt::Key_X && key != Qt::Key_V)
        return false;
    if (!(modifiers & Qt::ControlModifier))
        return false;
    // Only Ctrl alone copies, cuts or pastes; with another modifier the keys do nothing here.
    if (modifiers != Qt::ControlModifier)
        return true;
    ErrorReporter::guarded(typeName() + QStringLiteral(".vsFG_KeyDown"), [this, key] {
        const int row = ActiveRow();
        const int col = ActiveCol();
        if (key == Qt::Key_C && CanCopyCell())
            CopyCellContentsIntoBuffer(row, col);
        else if (key == Qt::Key_V && CanPasteCell())
            PasteCellContentsFromBuffer(row, col);
        else if (key == Qt::Key_X && CanCopyCell())
            CutCellContentsIntoBuffer(row, col);
    });
    return true;
}

// ---- the cell buffer --------------------------------------------------------------------------

void CellTableForm::CopyCellContentsIntoBuffer(int iRow, int iCol) {
    if (iRow < 1 || iRow > rowCount() || !isValueColumn(iCol))
        return;
    if (iRow != ActiveRow() || iCol != ActiveCol())
        m_vsFG->setCurrentCell(iRow, iCol);
    // Takes the text stored in the cell, not what is being typed in an open editor. An empty cell
    // can be copied too; pasting it empties the target, as ValidateEdit accepts an empty text.
    strTempBuffer = m_vsFG->cellText(iRow, iCol);
    setCanPasteCell(true);
    UpdateEditTools();
}

void CellTableForm::CutCellContentsIntoBuffer(int iRow, int iCol) {
    if (iRow < 1 || iRow > rowCount() || !isValueColumn(iCol))
        return;
    m_delegate->cancelEdit();
    // Read before the cell is emptied, but put into the buffer only once the grid has accepted the
    // empty entry, so a failed cut keeps the earlier buffer.
    const QString text = m_vsFG->cellText(iRow, iCol);
    if (iRow != ActiveRow() || iCol != ActiveCol())
        m_vsFG->setCurrentCell(iRow, iCol);
    // Moving to another cell can open an editor there at once through SetEditable, so the edit is
    // cancelled a second time before the cell is changed.
    m_delegate->cancelEdit();
    // Emptying the cell is an entry like a typed one.
    if (m_vsFG->enterText(iRow, iCol, QString()))
        strTempBuffer = text;
    setCanPasteCell(true);
    UpdateEditTools();
}

void CellTableForm::PasteCellContentsFromBuffer(int iRow, int iCol) {
    if (iRow < 1 || iRow > rowCount() || !isValueColumn(iCol))
        return;
    m_delegate->cancelEdit();
    if (iRow != ActiveRow() || iCol != ActiveCol())
        m_vsFG->setCurrentCell(iRow, iCol);
    m_delegate->cancelEdit();
    // The buffer is entered like typed text: checked, formatted and marked; a refused text leaves
    // the cell as it was. The buffer keeps its text for further pastes.
    m_vsFG->enterText(iRow, iCol, strTempBuffer);
}

// ---- buttons ----------------------------------------------------------------------------------

bool CellTableForm::commitOpenEditor() {
    // Clears an older refusal, so the result speaks for this commit alone. ValidateEdit sets the
    // flag during commitEdit, and reading it also resets it. With no open editor nothing is
    // checked and the result is true.
    m_refused = false;
    m_delegate->commitEdit();
    return !std::exchange(m_refused, false);
}

void CellTableForm::cmdApply_Click() {
    ErrorReporter::guarded(typeName() + QStringLiteral(".cmdApply_Click"), [this] {
        // A value still in the editor (a button pressed by its key) is entered first; a refused
        // one keeps the window as it is.
        if (!commitOpenEditor())
            return;
        // The changes stop counting as uncommitted only after the owner's handlers have returned,
        // and the Apply button is then brought up to date.
        emit events().ChangeAccepted();
        setNotCommitted(false);
        SetApplyButton();
    });
}

void CellTableForm::cmdOK_Click() {
    ErrorReporter::guarded(typeName() + QStringLiteral(".cmdOK_Click"), [this] {
        // A refused entry leaves the window open with nothing accepted. Otherwise the uncommitted
        // flag is cleared before Unload, so the window closes with no change still counted as
        // open.
        if (!commitOpenEditor())
            return;
        emit events().ChangeAccepted();
        setNotCommitted(false);
        Unload();
    });
}
