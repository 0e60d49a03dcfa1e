#pragma once

#include "shared/UnitKind.h"
#include "tables/CellTableWindow.h"
#include "tables/GridDocumentWindow.h"

#include <QModelIndex>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVector>

class BlockMatrix;
class BlockMatrixGrid;
class clsPL2Project;
class CellTableGridDelegate;
class ProjectItem;
class QFrame;
class QLabel;
class QPushButton;

/// The editor window of a small device table (the zone and the jog speed table), a child window of
/// the main window's document area. Its grid is bound to the owner's table, so an accepted entry is
/// in the table at once. Grid column 0 shows the device row number; grid column c (1..) shows table
/// column c. The value columns take numbers in user units; the state columns show a picture per
/// cell; the download-mark column is painted out.
///
/// An entry is checked as a number within the device's limits (the owner's counts divided by the
/// project's conversion factor) and stored with the project's number of decimals. A changed value
/// marks its row for download once every value of the row is filled; a zone with one limit is not
/// yet a zone. Emptying a value of a complete row is a change the owner must store, but leaves the
/// row's mark alone: a row that is not complete is never sent.
///
/// The window keeps a one-cell buffer. Copy takes the active value cell; Cut and Paste enter the
/// cell like typed text (checked, formatted and marked; a refused paste leaves the cell as it was).
///
/// The window object lives as long as its owner; closing it unloads only what is shown, so its
/// flags and the cell buffer keep their values from one showing to the next.
class CellTableForm : public GridDocumentWindow<CellTableWindow> {
    Q_OBJECT
public:
    ~CellTableForm() override;

    // ---- the owner's part of the contract ------------------------------------------------------
    void UpdateUnitsInHeader() override;
    void CopyCellContentsIntoBuffer(int iRow, int iCol) override;
    void CutCellContentsIntoBuffer(int iRow, int iCol) override;
    void PasteCellContentsFromBuffer(int iRow, int iCol) override;

    int helpContextId() const { return m_design.helpTopic; }
    bool isValueColumn(int col) const { return m_design.valueColumns.contains(col); }
    bool isPictureColumn(int col) const { return m_design.pictureColumns.contains(col); }

    /// The pictures of a state cell: a text of exactly "Inactive" shows the inactive one, any other
    /// text (the empty one too) the active one.
    static QPixmap activePicture();
    static QPixmap inactivePicture();

public slots:
    void cmdOK_Click() override;
    void cmdApply_Click() override;

protected:
    /// What tells one table's window from the other's. Places and sizes are in twips.
    struct Design {
        const char* typeName;
        const char* caption;
        int helpTopic;
        UnitKind kind;
        /// Grid column widths, the row-number column first.
        QVector<int> widths;
        QVector<int> valueColumns;
        QVector<int> pictureColumns;
        int dirtyColumn;
        int gridWidth;
        int maximumHeight;
        /// Ctrl+C, Ctrl+X and Ctrl+V in an open cell editor work the cell buffer too, as they do
        /// outside it (the editor opens as soon as a value cell is entered, so otherwise the keys
        /// would never reach the buffer).
        bool bufferKeysInEditor = false;
    };

    struct GridCell {
        int row;
        int col;
    };

    CellTableForm(ProjectItem& owner, clsPL2Project& project, Design design, QWidget* parent);

    /// Header texts of every grid column, with the project's current unit names.
    virtual QStringList headerTexts() const = 0;
    /// Where Tab (or Shift+Tab with `backward`) takes the cursor from the value cell (row, col).
    virtual GridCell nextCell(int row, int col, bool backward) = 0;
    /// The value column the cursor takes when it lands on any other column.
    virtual int landingColumn() const = 0;

    int rowCount() const;
    /// The project's unit name for the window's values ("mm", "mm/sec"); empty without a project.
    QString unitName() const;

    /// The designed size, which the document-area frame opens at.
    QSize sizeHint() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CellTableGridDelegate;

    void Form_Load() override;
    void cancelOpenEdit() override;
    void layoutControls() override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void SetEditable(int row, int col);
    /// Enters the text of an open cell editor; false when the entry was refused.
    bool commitOpenEditor();
    bool ValidateEdit(int col, QString& text);
    bool WithinAllowableRange(const QString& strValue, QString& strError) const;
    void AfterEdit(int row, int col, const QString& newText);
    /// Handles the cell buffer's keys and Tab outside an open editor; true when the key was taken.
    bool vsFG_KeyDown(QKeyEvent* event);
    bool bufferKey(QKeyEvent* event);
    void moveTo(int row, int col);
    bool isRowComplete(int row) const;
    void fitColumns();
    QPixmap pictureFor(int row, int col) const;

    ProjectItem& m_owner;
    Design m_design;
    /// The last entry was refused: Tab keeps the cursor on the cell.
    bool m_refused = false;
    QString strTempBuffer;

    CellTableGridDelegate* m_delegate = nullptr;
    QWidget* m_pcbKey = nullptr;
    QLabel* m_lblKey = nullptr;
    QLabel* m_pcbActive = nullptr;
    QLabel* m_lblActive = nullptr;
    QLabel* m_pcbInactive = nullptr;
    QLabel* m_lblInactive = nullptr;
    QWidget* m_pcbButtons = nullptr;
};
