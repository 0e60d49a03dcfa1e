/*
 * Shows and edits a BlockMatrix in a table view, counting rows from 1 and view columns from 0,
 * with a map tying view columns to matrix columns. The model works on the bound matrix through a
 * pointer and keeps its own row count. Text from an editor passes from the delegate to
 * commitEditorText and enterText, where the validator decides before the model is written. If a
 * message box appeared meanwhile, the user is put back in the cell, and m_refusal stops the same
 * rejected text from being reported twice. Further code reports attempts to edit read-only cells
 * and measures text.
 */
#include "shared/BlockMatrixGrid.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QPainter>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleOption>
#include <QTimer>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <utility>

BlockMatrixModel::BlockMatrixModel(QObject* parent) : QAbstractTableModel(parent) {}

// Ties view column c - 1 to matrix column c, so a matrix of three columns gives the map 1, 2, 3;
// without a matrix the map is empty.
void BlockMatrixModel::defaultMap() {
    m_map.clear();
    const int columns = m_matrix ? m_matrix->Columns() : 0;
    for (int c = 1; c <= columns; ++c)
        m_map << c;
}

// The matrix is kept by pointer, so it must outlive the binding or be replaced by another bind
// call. A column map set earlier is lost here, so setColumnMap belongs after bind.
void BlockMatrixModel::bind(BlockMatrix* matrix) {
    beginResetModel();
    m_matrix = matrix;
    m_rows = m_matrix ? m_matrix->Rows() : 0;
    defaultMap();
    endResetModel();
}

void BlockMatrixModel::setColumnMap(const QVector<int>& map) {
    beginResetModel();
    m_map = map;
    endResetModel();
}

// m_rows is the row count the view was last told of, so a matrix resized by its owner shows its
// new rows only after this call. The column map is left as it is, even if the matrix has become
// wider.
void BlockMatrixModel::refresh() {
    const int rows = m_matrix ? m_matrix->Rows() : 0;
    // Rows are added or taken at the end rather than by a reset, so the view keeps its hidden
    // rows and columns, widths and current cell across a refresh.
    if (rows > m_rows) {
        // Qt wants the first and last new index, counted from 0: growing from 3 to 5 rows
        // announces 3 to 4. The count must change between the begin and end calls.
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = rows;
        endRemoveRows();
    }
    if (m_rows > 0 && !m_map.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_map.size()) - 1));
}

int BlockMatrixModel::matrixColumn(int col) const {
    return col >= 0 && col < m_map.size() ? m_map.at(col) : -1;
}

QString BlockMatrixModel::cellText(int row, int col) const {
    const int column = matrixColumn(col);
    if (!m_matrix || row < 1 || row > m_rows)
        return QString();
    // The row number is computed, not stored: with m_firstRowNumber at 10, row 3 shows 12.
    if (column == RowNumberColumn)
        return QString::number(row - 1 + m_firstRowNumber);
    return m_matrix->value(column, row);
}

// Writes without asking the validator or m_editable; enterText does that beforehand. The result is
// false when there is no such cell to write.
bool BlockMatrixModel::setCellText(int row, int col, const QString& text) {
    const int column = matrixColumn(col);
    // The matrix is asked as well as m_rows, because it may have shrunk since the last refresh,
    // and setCell would then throw.
    if (!m_matrix || column == RowNumberColumn || row < 1 || row > m_rows || !m_matrix->contains(column, row))
        return false;
    m_matrix->setCell(column, row, text);
    const QModelIndex changed = index(row - 1, col);
    emit dataChanged(changed, changed);
    return true;
}

void BlockMatrixModel::setHeaderTexts(const QStringList& texts) {
    m_headers = texts;
    if (!m_map.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_map.size()) - 1);
}

void BlockMatrixModel::setColumnAlignment(int col, Qt::Alignment alignment) {
    m_alignment.insert(col, alignment);
}

// Colours are held by grid position, not with the text, so they stay in place when the matrix's
// contents move to other rows.
void BlockMatrixModel::setCellForeColor(int row, int col, const QColor& color) {
    m_fore.insert(key(row, col), color);
    const QModelIndex changed = index(row - 1, col);
    emit dataChanged(changed, changed, {Qt::ForegroundRole});
}

void BlockMatrixModel::setCellBackColor(int row, int col, const QColor& color) {
    m_back.insert(key(row, col), color);
    const QModelIndex changed = index(row - 1, col);
    emit dataChanged(changed, changed, {Qt::BackgroundRole});
}

void BlockMatrixModel::clearCellColors() {
    m_fore.clear();
    m_back.clear();
    if (m_rows > 0 && !m_map.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_map.size()) - 1),
                         {Qt::ForegroundRole, Qt::BackgroundRole});
}

// The row number column and places outside the matrix are refused before m_editable is asked, so
// that callback can narrow the choice but not widen it. Without a callback, the remaining cells
// are editable.
bool BlockMatrixModel::isEditable(int row, int col) const {
    const int column = matrixColumn(col);
    if (!m_matrix || column == RowNumberColumn || !m_matrix->contains(column, row))
        return false;
    return m_editable ? m_editable(row, col) : true;
}

// A table has no child rows, so a valid parent must answer 0; columnCount follows the same rule.
int BlockMatrixModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int BlockMatrixModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_map.size());
}

QVariant BlockMatrixModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(row, col);
    case Qt::ForegroundRole: {
        // A cell without an entry yields a default QColor, which is invalid; the empty answer then
        // leaves the choice of colour to the view.
        const QColor color = m_fore.value(key(row, col));
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::BackgroundRole: {
        const QColor color = m_back.value(key(row, col));
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::ToolTipRole: {
        const QString tip = m_toolTip ? m_toolTip(row, col) : QString();
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::TextAlignmentRole: {
        const auto it = m_alignment.constFind(col);
        return it != m_alignment.cend() ? QVariant(int(it.value())) : QVariant();
    }
    default:
        return {};
    }
}

// Writes straight to the matrix, past the validator and without CellChanged. The grid's own
// delegate does not come this way; it uses commitEditorText.
bool BlockMatrixModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    return setCellText(index.row() + 1, index.column(), value.toString());
}

Qt::ItemFlags BlockMatrixModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (!m_selectable || m_selectable(index.row() + 1, index.column()))
        f |= Qt::ItemIsSelectable;
    if (isEditable(index.row() + 1, index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BlockMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    // Vertical headers count from 1 whatever m_firstRowNumber says; that offset applies to the row
    // number column.
    if (orientation == Qt::Vertical)
        return section + 1;
    return m_headers.value(section);
}

BlockMatrixDelegate::BlockMatrixDelegate(BlockMatrixGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// Cells with a list get a drop-down box, others the standard editor. Either one is remembered in
// m_editor so that openEditor can find it, and reports changes of its text through EditTextChanged
// before anything is committed.
QWidget* BlockMatrixDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const int row = index.row() + 1;
    const int col = index.column();
    BlockMatrixGrid* grid = m_grid;
    const QStringList items = grid->listFor(row, col);
    // A new editor is a new attempt; one reopened after a message learns its refusal afterwards.
    grid->m_refusal = {};
    if (items.isEmpty()) {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            connect(line, &QLineEdit::textEdited, grid, [grid, row, col](const QString& text) {
                grid->editorTouched();
                emit grid->EditTextChanged(row, col, text);
            });
        grid->m_editor = editor;
        return editor;
    }
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("gridList"));
    combo->addItems(items);
    // A choice from the list is an entry in itself, as Enter is in the text editor.
    auto* self = const_cast<BlockMatrixDelegate*>(this);
    // Connected after addItems, so filling the list sends no EditTextChanged. A later
    // setCurrentIndex that changes the text does send it, unlike the line editor's textEdited,
    // which reacts to the user's typing alone.
    connect(combo, &QComboBox::currentTextChanged, grid,
            [grid, row, col](const QString& text) { emit grid->EditTextChanged(row, col, text); });
    // activated reports a choice by the user, even of the item already shown, so setting the index
    // in code does not commit and close the editor.
    connect(combo, &QComboBox::activated, self, [self, grid, combo] {
        grid->editorTouched();
        emit self->commitData(combo);
        emit self->closeEditor(combo);
    });
    grid->m_editor = combo;
    return combo;
}

// Draws a drop-down button over the current cell when it has a list, so the user sees there is a
// choice before an editor opens. Once one is open, the real box takes its place.
void BlockMatrixDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const int row = index.row() + 1;
    if (index != m_grid->currentIndex() || m_grid->openEditor() || !m_grid->isListCell(row, index.column()))
        return;
    QStyle* style = m_grid->style();
    // The button takes at most half the cell: with a scroll bar extent of 16 it is 18 wide, but in
    // a cell 30 wide it is 15.
    const int width = std::min(style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_grid) + 2,
                               option.rect.width() / 2);
    QStyleOptionButton button;
    button.initFrom(m_grid);
    button.rect = QRect(option.rect.right() - width + 1, option.rect.top(), width, option.rect.height());
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    style->drawControl(QStyle::CE_PushButtonBevel, &button, painter, m_grid);
    QStyleOption arrow = button;
    const int inset = std::max(2, width / 4);
    arrow.rect = button.rect.adjusted(inset, inset, -inset, -inset);
    style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, painter, m_grid);
}

void BlockMatrixDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // Text that is not among the items gives index -1, which leaves the box without a
        // selection instead of showing a wrong item.
        combo->setCurrentIndex(combo->findText(index.data(Qt::EditRole).toString(), Qt::MatchExactly));
        return;
    }
    // A window redraws its cells (refresh) while an editor is open on one of them: an editor that
    // already holds the cell's text keeps its selection, so a restored value, selected to be
    // typed over, is not turned into one that typing appends to.
    if (auto* line = qobject_cast<QLineEdit*>(editor);
        line && line->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
}

// The model argument is ignored on purpose: the text must pass the validator and the handling of
// refusals in commitEditorText, which a plain setData would skip.
void BlockMatrixDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    QString text;
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        text = combo->currentText();
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        text = line->text();
    else
        return;
    m_grid->commitEditorText(index.row() + 1, index.column(), text);
}

bool BlockMatrixDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = m_grid->cellToolTip(index.row() + 1, index.column());
    if (tip.isEmpty()) {
        // Without this, the tip of the cell the pointer has just left could stay on screen.
        QToolTip::hideText();
        return false;
    }
    QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    return true;
}

BlockMatrixGrid::BlockMatrixGrid(QWidget* parent) : QTableView(parent), m_model(new BlockMatrixModel(this)) {
    setModel(m_model);
    setItemDelegate(new BlockMatrixDelegate(this));
    // One text line per row, as table windows show them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        // The click handlers run inside the emit below. A higher count after it means that one of
        // them showed a message, and a list dropping down on top of that would be out of place.
        const int boxes = MessageLayer::shownCount();
        emit CellClicked(index.row() + 1, index.column());
        // One click on a list cell drops its list down (unless the window answered the click with
        // a message, or moved elsewhere).
        if (index == currentIndex() && boxes == MessageLayer::shownCount())
            openList(index.row() + 1, index.column());
    });
    // This must come after setModel, which gives the view a new selection model; a connection made
    // earlier would hang on the old one.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            emit EnterCell(current.row() + 1, current.column());
    });
    // Delays the report of a click on a read-only list cell until a double-click can no longer
    // follow. If the current cell has changed by then, nothing is sent.
    m_readOnlyClick = new QTimer(this);
    m_readOnlyClick->setSingleShot(true);
    connect(m_readOnlyClick, &QTimer::timeout, this, [this] {
        if (m_readOnlyClickIndex.isValid() && m_readOnlyClickIndex == currentIndex())
            emit ReadOnlyEditAttempt(m_readOnlyClickIndex.row() + 1, m_readOnlyClickIndex.column());
    });
}

// Returns 0 when there is no current cell, which no real row uses; currentGridColumn returns -1
// instead, because columns start at 0.
int BlockMatrixGrid::currentGridRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : 0;
}

int BlockMatrixGrid::currentGridColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : -1;
}

void BlockMatrixGrid::setCurrentCell(int row, int col) {
    setCurrentIndex(cellIndex(row, col));
}

// Takes an entry through the validator into the matrix. True means accepted, even when the text
// equals the old one and nothing is written; CellChanged follows a real difference only.
bool BlockMatrixGrid::enterText(int row, int col, const QString& text) {
    // A message box shown by the validator takes the focus from the in-place editor, which
    // commits it a second time; that second commit is the same entry and is dropped.
    if (m_committing || !m_model->isEditable(row, col))
        return false;
    m_committing = true;
    // Cleared before the validator runs, so a request left by an earlier refuse call cannot affect
    // this entry.
    m_restoreRefused = false;
    // The guard also releases the flag when the validator or a CellChanged handler throws;
    // otherwise the grid would refuse all later entries.
    const auto release = qScopeGuard([this] { m_committing = false; });
    const QString oldText = m_model->cellText(row, col);
    // The validator is handed this copy, and whatever the copy holds afterwards is compared,
    // stored and signalled. If it ends up equal to oldText, the entry counts as accepted without a
    // change.
    QString entry = text;
    const bool accepted = !m_validator || m_validator(row, col, entry, oldText);
    if (accepted && entry != oldText) {
        m_model->setCellText(row, col, entry);
        emit CellChanged(row, col, oldText, entry);
    }
    return accepted;
}

// Meant to be called from within the validator: enterText clears m_restoreRefused before it, and
// commitEditorText reads the flag after it. It has to be set before MsgBox, which returns only
// when the user has answered.
int BlockMatrixGrid::refuse(const QString& message, int style, Restore restore) {
    m_restoreRefused = restore == Restore::Previous;
    return MsgBox(message, style);
}

// Judges the text an editor hands over. The result tells whether it was accepted; if a message box
// was shown on the way, a return to the cell is queued in either case.
bool BlockMatrixGrid::commitEditorText(int row, int col, const QString& text) {
    // The remembered refusal is taken out here, so it can silence one commit at most; the next one
    // goes to the validator again.
    const Refusal refusal = std::exchange(m_refusal, Refusal{});
    if (!refusal.touched && refusal.row == row && refusal.col == col && refusal.text == text) {
        // The editor is left as the message left it: the user was told once, and the cell keeps
        // its previous text. A second message here would hold the user in the cell for good.
        return text == m_model->cellText(row, col);
    }
    const int boxes = MessageLayer::shownCount();
    const bool accepted = enterText(row, col, text);
    // Previous text is put back only if the entry was refused and refuse asked for it. Otherwise
    // the refused text returns to the editor for correction.
    const bool restore = !accepted && std::exchange(m_restoreRefused, false);
    // The message took the focus, and closed the editor with it. Once the editor's own ending has
    // run, the user is put back where the entry was made.
    if (boxes != MessageLayer::shownCount())
        QTimer::singleShot(0, this, [this, row, col, accepted, restore, text] {
            returnToCell(row, col, !accepted, restore ? m_model->cellText(row, col) : text);
        });
    return accepted;
}

// Runs from the event loop after a message box, by when the window may be hidden or the row gone;
// then it does nothing. With reopen it also opens the editor again, holding text.
void BlockMatrixGrid::returnToCell(int row, int col, bool reopen, const QString& text) {
    if (!isVisible() || row < 1 || row > rows())
        return;
    // Inside an MDI area, the subwindow holding the grid must be made active first, or the focus
    // set further down would go to a window that is not in front.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
                area->setActiveSubWindow(sub);
            break;
        }
    }
    if (QApplication::activeWindow() != window())
        window()->activateWindow();
    const QModelIndex index = cellIndex(row, col);
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (!reopen || !m_model->isEditable(row, col)) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    // A message box need not have closed the editor, so one that is still open is used again.
    if (!openEditor())
        edit(index);
    QWidget* editor = openEditor();
    if (!editor) {
        setFocus(Qt::OtherFocusReason);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(text);
        line->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const int item = combo->findText(text, Qt::MatchExactly);
        if (item >= 0)
            combo->setCurrentIndex(item);
    }
    // This must follow edit, because createEditor clears m_refusal. Leaving the cell with the text
    // untouched then matches this record in commitEditorText and is not sent to the validator
    // again.
    m_refusal = {row, col, text, false};
    editor->setFocus(Qt::OtherFocusReason);
}

bool BlockMatrixGrid::isListCell(int row, int col) const {
    return m_model->isEditable(row, col) && !listFor(row, col).isEmpty();
}

// The state is checked as well as the pointer, because Qt deletes a closed editor later, and
// m_editor can still point to it in the meantime.
QWidget* BlockMatrixGrid::openEditor() const {
    return state() == QAbstractItemView::EditingState ? m_editor.data() : nullptr;
}

// Makes the cell current, opens its editor if none is open and drops the list down. False means
// that no list was shown, so keyPressEvent can try something else.
bool BlockMatrixGrid::openList(int row, int col) {
    if (!isListCell(row, col))
        return false;
    const QModelIndex index = cellIndex(row, col);
    if (currentIndex() != index)
        setCurrentIndex(index);
    if (!openEditor())
        edit(index);
    auto* combo = qobject_cast<QComboBox*>(openEditor());
    if (!combo)
        return false;
    combo->setFocus(Qt::OtherFocusReason);
    combo->showPopup();
    return true;
}

void BlockMatrixGrid::keyPressEvent(QKeyEvent* event) {
    // Alt+Down (and F4) drop a list cell's list down, as on a drop-down box.
    const bool dropDown = (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier) ||
                          (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier);
    if (dropDown && state() != QAbstractItemView::EditingState) {
        const QModelIndex current = currentIndex();
        if (current.isValid() && openList(current.row() + 1, current.column())) {
            event->accept();
            return;
        }
        // A read-only cell that has a list counts as an attempt to edit it. Cells without a list
        // fall through to the view's normal handling of the key.
        if (current.isValid() && !m_model->isEditable(current.row() + 1, current.column()) &&
            !listFor(current.row() + 1, current.column()).isEmpty()) {
            emit ReadOnlyEditAttempt(current.row() + 1, current.column());
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// Catches attempts to edit read-only cells, for which the view would open no editor, and turns
// them into ReadOnlyEditAttempt. With nobody connected to that signal, or for an editable cell,
// the view's own behaviour applies. Returning true marks the attempt as handled although no editor
// opens.
bool BlockMatrixGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // Recorded on each call, including those passed on to the view, so that the SelectedClicked
    // case can tell whether a double-click came just before.
    const EditTrigger last = std::exchange(m_lastTrigger, trigger);
    const bool answered = isSignalConnected(QMetaMethod::fromSignal(&BlockMatrixGrid::ReadOnlyEditAttempt));
    if (!answered || !index.isValid() || state() == QAbstractItemView::EditingState ||
        !(editTriggers() & trigger) || m_model->isEditable(index.row() + 1, index.column()))
        return QTableView::edit(index, trigger, event);
    const int row = index.row() + 1;
    const int col = index.column();
    switch (trigger) {
    case AnyKeyPressed: {
        // A printable key is an entry; Tab, Return and the like only move or end.
        const auto* key = dynamic_cast<const QKeyEvent*>(event);
        // The cast gives null for a missing event or one that is no key event, and such a case
        // goes to the view.
        if (!key || key->text().isEmpty() || !key->text().front().isPrint())
            break;
        emit ReadOnlyEditAttempt(row, col);
        return true;
    }
    case EditKeyPressed:
        emit ReadOnlyEditAttempt(row, col);
        return true;
    case DoubleClicked:
        // The first click of the pair may have started the timer; stopping it keeps one
        // double-click from being reported twice.
        m_readOnlyClick->stop();
        emit ReadOnlyEditAttempt(row, col);
        return true;
    case SelectedClicked:
        // A click on the current cell tries to drop a list down; the second click of a
        // double-click is the same attempt.
        if (last == DoubleClicked || listFor(row, col).isEmpty())
            break;
        m_readOnlyClickIndex = index;
        // Waits as long as a second click could still make this a double-click, which would then
        // stop the timer and report at once.
        m_readOnlyClick->start(QApplication::doubleClickInterval());
        return true;
    default:
        break;
    }
    return QTableView::edit(index, trigger, event);
}

// With m_editMove set, Tab and Shift+Tab out of an editor go where that callback decides, not to
// the neighbouring cell.
void BlockMatrixGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool tabbed =
        hint == QAbstractItemDelegate::EditNextItem || hint == QAbstractItemDelegate::EditPreviousItem;
    if (!tabbed || !m_editMove) {
        QTableView::closeEditor(editor, hint);
        return;
    }
    // The position is read before the editor closes, and NoHint keeps the view from moving by
    // itself, so the callback starts from the cell that was edited.
    const QModelIndex at = currentIndex();
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    if (at.isValid())
        m_editMove(at.row() + 1, at.column(), hint == QAbstractItemDelegate::EditPreviousItem);
}

namespace {

int textMargin(const QWidget* view) {
    // As the item view's style draws a cell's text: this far in from either edge.
    return view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
}

int textWidth(const QWidget* view, const QString& text) {
    // The style lays the text out at fractional positions and shortens it when that width exceeds
    // the room by any fraction; a pixel over the rounded-up width keeps it whole.
    return qCeil(QFontMetricsF(view->font()).horizontalAdvance(text)) + 1;
}

} // namespace

// Column width at which text is shown whole. With a text width of 42, margins of 3 and a grid
// line, that is 42 + 6 + 1 = 49. isTextCut subtracts the same parts, so the two must be changed
// together.
int BlockMatrixGrid::widthToShow(const QString& text, bool asList) const {
    const int gridLine = showGrid() ? 1 : 0;
    if (!asList)
        return textWidth(this, text) + 2 * textMargin(this) + gridLine;
    return listWidth({text});
}

int BlockMatrixGrid::listWidth(const QStringList& items) const {
    // The open list is a drop-down box the size of the cell: it needs what such a box asks for
    // its longest item.
    QComboBox probe;
    probe.setFont(font());
    probe.addItems(items);
    return probe.sizeHint().width() + (showGrid() ? 1 : 0);
}

// Returns the width the column's widest cell needs, counting the lists of editable list cells, or
// 0 without rows. shown can supply other text than the cell holds; the header is not measured.
int BlockMatrixGrid::widthToShowColumn(int col, const std::function<QString(int row)>& shown) const {
    int needed = 0;
    for (int row = 1; row <= rows(); ++row) {
        const QString text = shown ? shown(row) : cellText(row, col);
        needed = std::max(needed, widthToShow(text));
        if (isListCell(row, col))
            needed = std::max(needed, listWidth(listFor(row, col)));
    }
    return needed;
}

int BlockMatrixGrid::growthWithinScreen(const QWidget* window, int width, int frame, int wanted) {
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::max(0, wanted);
    // On a screen 1920 wide, a window of 1800 with a frame of 16 has room for 104 more, so a wish
    // for 150 gives 104. A negative wish gives 0.
    const int room = std::max(0, screen->availableGeometry().width() - frame - width);
    return std::clamp(wanted, 0, room);
}

// Uses the same rounded-up width as widthToShow, so a column sized by that method does not count
// as cut. Hidden and unknown columns are not cut either.
bool BlockMatrixGrid::isTextCut(int row, int col) const {
    if (col < 0 || col >= m_model->columnCount() || isColumnHidden(col))
        return false;
    const int gridLine = showGrid() ? 1 : 0;
    const int room = columnWidth(col) - gridLine - 2 * textMargin(this);
    return textWidth(this, cellText(row, col)) > room;
}

QString BlockMatrixGrid::cellToolTip(int row, int col) const {
    const QString own = m_model->data(cellIndex(row, col), Qt::ToolTipRole).toString();
    if (!isTextCut(row, col))
        return own;
    const QString text = cellText(row, col);
    if (own.isEmpty())
        return text;
    // A cut cell's full text goes above its own tip, unless the tip already begins with it: text
    // "Pump" with the tip "Pump 3" shows just "Pump 3".
    return own.startsWith(text) ? own : text + QLatin1Char('\n') + own;
}
