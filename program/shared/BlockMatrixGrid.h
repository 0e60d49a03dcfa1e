#pragma once

#include "shared/BlockMatrix.h"
#include "shared/Refusal.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVector>
#include <functional>

// The grid every table window shows its owner's BlockMatrix in (parameter editor, gain tuning,
// mechanical system, index, zone and jog tables, property groups).
//
// Addressing: the grid speaks the windows' terms, not Qt's. A grid ROW is counted from 1 and is
// the bound matrix row of the same number (the header row is the view's own header, not a row).
// A grid COLUMN is counted from 0; the column map says which matrix column each shows.
//
// The grid binds to the owner's table through the pointer the owner's LoadFromProject() returns
// and reads and writes its cells in place: an accepted edit is in the owner's table at once. The
// owner keeps the table alive while the grid is bound; after the owner changed the table's cells
// or size behind the grid, the window calls refresh().
//
// A typical window:
//     grid->bind(owner->LoadFromProject());            // grid column c shows matrix column c + 1
//     grid->setHeaderTexts({"Category", "Pn", "Description", "Value"});
//     grid->setColumnHidden(4, true);
//     grid->setEditable([](int row, int col) { return col == 3; });
//     grid->setListProvider([this](int row, int col) { return itemsOf(row); });
//     grid->setValidator([this](int row, int col, QString& text, const QString& old) { ... });
//     grid->setToolTipProvider([this](int row, int col) { return limitsOf(row); });
//     grid->gridModel()->setCellForeColor(row, 3, Qt::blue);
//     grid->setGridRowHidden(row, true);
//     connect(grid, &BlockMatrixGrid::CellChanged, this, &Window::markDirty);
// A zone or jog window puts a fixed row-number column before matrix columns 1 to n:
//     grid->setColumnMap({BlockMatrixModel::RowNumberColumn, 1, 2, 3, 4, 5});

/// Reads and writes a bound BlockMatrix for a view. Colours, tool tips and editability are view
/// matters kept here, never written into the table.
class BlockMatrixModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// A map entry that shows the grid row's number (a fixed, read-only row-number column).
    static constexpr int RowNumberColumn = 0;

    using CellPredicate = std::function<bool(int row, int col)>;
    using CellText = std::function<QString(int row, int col)>;

    explicit BlockMatrixModel(QObject* parent = nullptr);

    /// Binds the owner's table (not a copy; null unbinds). The column map defaults to grid column
    /// c showing matrix column c + 1 for every matrix column.
    void bind(BlockMatrix* matrix);
    BlockMatrix* matrix() const { return m_matrix; }
    /// Grid column c shows matrix column map[c] (RowNumberColumn for the row's number).
    void setColumnMap(const QVector<int>& map);
    const QVector<int>& columnMap() const { return m_map; }
    /// The number the row-number column shows on grid row 1 (1 unless set; a table of device rows
    /// counted from 0 sets 0).
    void setFirstRowNumber(int number) { m_firstRowNumber = number; }
    /// Re-reads the table's size and every cell after the owner changed them.
    void refresh();

    /// Matrix column shown in a grid column; -1 outside the map.
    int matrixColumn(int col) const;
    /// The cell's text; empty outside the table.
    QString cellText(int row, int col) const;
    /// Writes a cell directly (the owner's own updates): no validation and no CellChanged.
    /// False outside the table or on the row-number column.
    bool setCellText(int row, int col, const QString& text);

    void setHeaderTexts(const QStringList& texts);
    void setColumnAlignment(int col, Qt::Alignment alignment);

    void setCellForeColor(int row, int col, const QColor& color);
    void setCellBackColor(int row, int col, const QColor& color);
    QColor cellForeColor(int row, int col) const { return m_fore.value(key(row, col)); }
    QColor cellBackColor(int row, int col) const { return m_back.value(key(row, col)); }
    void clearCellColors();

    /// Which cells the user may edit; without a rule every cell but the row-number column.
    void setEditable(CellPredicate rule) { m_editable = std::move(rule); }
    bool isEditable(int row, int col) const;
    /// Which cells the user may select (and so highlight); without a rule every cell.
    void setSelectable(CellPredicate rule) { m_selectable = std::move(rule); }
    /// Tool tip shown over a cell; an empty text shows none.
    void setToolTipProvider(CellText provider) { m_toolTip = std::move(provider); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    void defaultMap();

    BlockMatrix* m_matrix = nullptr;
    QVector<int> m_map;
    int m_firstRowNumber = 1;
    int m_rows = 0;
    QStringList m_headers;
    QHash<int, Qt::Alignment> m_alignment;
    QHash<quint64, QColor> m_fore;
    QHash<quint64, QColor> m_back;
    CellPredicate m_editable;
    CellPredicate m_selectable;
    CellText m_toolTip;
};

/// In-place editor of the grid: a drop-down for cells that have a list, a line edit otherwise.
/// Every entry passes the grid's validator before it reaches the table.
class BlockMatrixDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit BlockMatrixDelegate(class BlockMatrixGrid* grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    /// The current cell of a list shows its drop-down button while its editor is closed.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    /// A cell whose text is cut short shows it whole in its tool tip.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    BlockMatrixGrid* m_grid;
};

/// The table view over a BlockMatrixModel with its delegate.
class BlockMatrixGrid : public QTableView {
    Q_OBJECT
public:
    /// Checks (and may rewrite) an entry for a cell before it is stored. Return false to refuse:
    /// the cell keeps `oldText`; the validator shows its own message (an empty entry may be
    /// refused silently).
    using Validator = std::function<bool(int row, int col, QString& text, const QString& oldText)>;
    /// The items a cell's drop-down offers; an empty list gives a plain text editor.
    using ListProvider = std::function<QStringList(int row, int col)>;
    /// Moves the current cell when Tab (`backward` false) or Shift+Tab ends an in-place edit of
    /// (row, col), in place of the view's own move to the next or previous cell.
    using EditMove = std::function<void(int row, int col, bool backward)>;

    explicit BlockMatrixGrid(QWidget* parent = nullptr);
    using QTableView::edit;

    BlockMatrixModel* gridModel() const { return m_model; }

    // The model's configuration, here for the windows' convenience.
    void bind(BlockMatrix* matrix) { m_model->bind(matrix); }
    void setColumnMap(const QVector<int>& map) { m_model->setColumnMap(map); }
    void refresh() { m_model->refresh(); }
    QString cellText(int row, int col) const { return m_model->cellText(row, col); }
    bool setCellText(int row, int col, const QString& text) { return m_model->setCellText(row, col, text); }
    void setHeaderTexts(const QStringList& texts) { m_model->setHeaderTexts(texts); }
    void setEditable(BlockMatrixModel::CellPredicate rule) { m_model->setEditable(std::move(rule)); }
    void setSelectable(BlockMatrixModel::CellPredicate rule) { m_model->setSelectable(std::move(rule)); }
    void setToolTipProvider(BlockMatrixModel::CellText provider) {
        m_model->setToolTipProvider(std::move(provider));
    }
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    void setListProvider(ListProvider provider) { m_lists = std::move(provider); }
    void setEditMove(EditMove move) { m_editMove = std::move(move); }
    QStringList listFor(int row, int col) const { return m_lists ? m_lists(row, col) : QStringList(); }

    /// Number of rows (the bound table's rows).
    int rows() const { return m_model->rowCount(); }
    bool isGridRowHidden(int row) const { return isRowHidden(row - 1); }
    void setGridRowHidden(int row, bool hidden) { setRowHidden(row - 1, hidden); }

    /// Current cell; row 0 or column -1 when there is none.
    int currentGridRow() const;
    int currentGridColumn() const;
    void setCurrentCell(int row, int col);
    /// Model index of a grid cell.
    QModelIndex cellIndex(int row, int col) const { return m_model->index(row - 1, col); }

    /// Enters `text` into a cell as the user's in-place editor does: the validator runs, a refused
    /// entry leaves the cell as it was, an accepted one that differs raises CellChanged and is
    /// stored. Returns whether the entry was accepted. Read-only cells refuse without validation.
    bool enterText(int row, int col, const QString& text);
    /// An entry ended in the in-place editor. When checking it showed a message, the user is
    /// brought back to the cell afterwards, in this grid's window, with the editor open again: on
    /// the refused text, so it can be corrected, or, selected so that typing replaces it, on the
    /// cell's previous text when the refusal said so (refuse). Leaving that editor again untouched
    /// shows no second message: the cell keeps its previous text.
    bool commitEditorText(int row, int col, const QString& text);
    /// Refuses the entry being checked: the validator calls it and returns false. Shows `message`
    /// in one box of `style` (icon and buttons, as MsgBox takes them) and returns the button
    /// pressed. `restore` says what the cell's editor holds when it opens again. A validator that
    /// asks and lets the entry through on the answer (returns true) has refused nothing, and no
    /// editor opens again.
    int refuse(const QString& message, int style, Restore restore);

    /// Whether the cell is one the user may edit by choosing from a list.
    bool isListCell(int row, int col) const;
    /// Opens the in-place editor of a list cell with its list dropped down; false for any other
    /// cell.
    bool openList(int row, int col);
    /// The in-place editor now open; null when none is.
    QWidget* openEditor() const;

    // Sizing: a window widens a column to its longest text, and itself with it, within the screen.
    /// The column width that shows `text` whole in a cell; as a list cell, beside its drop-down
    /// button (in the open list's box too).
    int widthToShow(const QString& text, bool asList = false) const;
    /// The column width that shows every row's text in grid column `col` whole, and for a list
    /// cell every item of its list. `shown` gives a row's text as the window will show it (units
    /// it adds later); without it the cell's text.
    int widthToShowColumn(int col, const std::function<QString(int row)>& shown = {}) const;
    /// How much of `wanted` more width `window` may take while its frame, `frame` wider than
    /// `width`, stays within the available width of its screen.
    static int growthWithinScreen(const QWidget* window, int width, int frame, int wanted);
    /// Whether the cell's text is cut short at its column's width.
    bool isTextCut(int row, int col) const;
    /// The cell's tool tip: the window's own, led by the whole text when the cell cuts it short.
    QString cellToolTip(int row, int col) const;

signals:
    /// An accepted entry changed a cell; the new text is already in the table.
    void CellChanged(int row, int col, const QString& oldText, const QString& newText);
    /// The current cell moved to (row, col).
    void EnterCell(int row, int col);
    /// The user clicked a cell.
    void CellClicked(int row, int col);
    /// The text of an open in-place editor changed (typing, or a choice in its drop-down), before
    /// the entry is checked or stored.
    void EditTextChanged(int row, int col, const QString& text);
    /// The user tried to change a cell that may not be edited: typed into it, pressed F2,
    /// double-clicked it, or clicked or dropped down its list. Moving onto it is no attempt.
    void ReadOnlyEditAttempt(int row, int col);

protected:
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class BlockMatrixDelegate;
    void returnToCell(int row, int col, bool reopen, const QString& text);
    /// The user changed the open editor's text himself.
    void editorTouched() { m_refusal.touched = true; }
    int listWidth(const QStringList& items) const;

    /// The entry a message refused, as the reopened editor holds it: leaving that editor again
    /// without a change is no new attempt and shows no second message.
    struct Refusal {
        int row = 0;
        int col = -1;
        QString text;
        bool touched = true;
    } m_refusal;
    bool m_restoreRefused = false;
    /// A click on a read-only list cell waits out a double-click, so that one attempt gives one
    /// answer.
    QTimer* m_readOnlyClick = nullptr;
    QPersistentModelIndex m_readOnlyClickIndex;
    EditTrigger m_lastTrigger = NoEditTriggers;
    bool m_committing = false;
    QPointer<QWidget> m_editor;
    EditMove m_editMove;
    BlockMatrixModel* m_model;
    Validator m_validator;
    ListProvider m_lists;
};
