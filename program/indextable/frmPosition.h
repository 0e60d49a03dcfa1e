#pragma once

#include "indextable/IndexRowRules.h"
#include "indextable/PositionWindow.h"
#include "tables/DocumentWindow.h"

#include <QModelIndex>
#include <QStringList>
#include <array>

class BlockMatrixGrid;
class QFrame;
class QPushButton;
class QToolButton;
class PositionGridDelegate;

/// "Index": the index table's window, a child window of the main window's document area. Its grid
/// is bound to the table of its owner (clsPL2Position), so an accepted entry is in the table at
/// once; each typed entry passes the row rules first (IndexRowRules), and Apply and OK check that
/// the steps are complete and their Next steps defined before the owner takes the changes over.
/// The Position, POut and Event cells are also set through their dialogs (the cell button or F9).
///
/// The window keeps a one-row buffer: a whole row is selected on its Step cell (steps 0 to 125),
/// copied or cut into the buffer, and pasted into any step's row. Cutting and pasting change the
/// table like typed entries: the row is marked for download and the change waits for Apply.
///
/// The window object lives as long as its owner; closing it unloads only what is shown, so its
/// flags and the row buffer keep their values from one showing to the next.
class frmPosition : public DocumentWindow, public PositionWindow {
    Q_OBJECT
public:
    explicit frmPosition(clsPL2Position& owner, QWidget* parent = nullptr);
    ~frmPosition() override;

    /// The maker that gives every index table this window (install with PositionWindows::setMaker
    /// before a project is created).
    static PositionWindows::Maker maker();

    static constexpr int HelpContextId = 7;

    // ---- the owner's part of the contract ------------------------------------------------------
    /// Loads the window (binding the grid to the owner's table) into the main window's document
    /// area, or as a window of its own when there is none. A loaded window comes to the front.
    bool Show() override;
    /// Unloads the window without a question (raises WindowClosed); the object stays. Any other
    /// close of the window (its close box, the project's close, the exit) asks as Cancel does.
    void Unload() override;
    void DiscardChanges() override;
    void BringToFront() override;
    void UpdateUnitsInHeader() override;
    void PostUpload() override;
    void PostUploadCommitted() override;
    void RefreshGrid() override;

    /// The grid's current row (1..128 for a step; 0 without one) and column.
    int ActiveRow() const override;
    int ActiveCol() const;
    void CopyRowContentsIntoBuffer(int row) override;
    void CutRowContentsIntoBuffer(int row) override;
    void PasteRowContentsFromBuffer(int row) override;

    /// The designed size, which the document-area frame takes when the window loads.
    QSize sizeHint() const override;

    // ---- controls, by their designer names ---------------------------------------------------
    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    /// The ellipsis button of the current Position, POut or Event cell.
    QToolButton* cellButton() const { return m_cellButton; }
    const IndexRowRules& rules() const { return m_rules; }
    /// The items the Next cells offer (empty until the first accepted entry after loading).
    const QStringList& nextList() const { return m_nextList; }

    /// Grid columns (IndexRowRules::GridColumn).
    static bool hasDialog(int col);

public slots:
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdApply_Click();
    void cmdHelp_Click();
    void LaunchPopUpForPosition();
    void LaunchPopUpForPOut();
    void LaunchPopUpForEvent();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PositionGridDelegate;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void layoutControls() override;
    QWidget* initialFocus() const override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void SetColumnProperties(int row, int col);
    void SetApplyButton();
    bool ValidateEdit(int row, int col, QString& text);
    void AfterEdit(int row, int col, const QString& oldText);
    void MarkRowChanged(int row);
    /// Handles F9 and the row buffer's keys; true when the key was taken.
    bool vsFG_KeyDown(QKeyEvent* event, bool editing);
    void LaunchPopUp(int col);
    bool AcceptChanges();
    void UpdateEditTools();
    void placeCellButton();
    void fitColumns();
    void refreshUnits();
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    clsPL2Position& m_owner;
    IndexRowRules m_rules;
    QStringList m_nextList;
    std::array<QString, 9> arTempBuffer;
    QModelIndex m_currentBeforePress;

    BlockMatrixGrid* m_vsFG = nullptr;
    PositionGridDelegate* m_delegate = nullptr;
    QToolButton* m_cellButton = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
