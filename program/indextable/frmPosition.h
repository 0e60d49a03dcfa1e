#pragma once

#include "indextable/IndexRowRules.h"
#include "indextable/PositionWindow.h"
#include "tables/GridDocumentWindow.h"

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
class frmPosition : public GridDocumentWindow<PositionWindow> {
    Q_OBJECT
public:
    explicit frmPosition(clsPL2Position& owner, QWidget* parent = nullptr);
    ~frmPosition() override;

    /// The maker that gives every index table this window (install with PositionWindows::setMaker
    /// before a project is created).
    static PositionWindows::Maker maker();

    static constexpr int HelpContextId = 7;

    // ---- the owner's part of the contract ------------------------------------------------------
    void UpdateUnitsInHeader() override;
    void CopyRowContentsIntoBuffer(int row) override;
    void CutRowContentsIntoBuffer(int row) override;
    void PasteRowContentsFromBuffer(int row) override;

    /// The designed size, which the document-area frame takes when the window loads.
    QSize sizeHint() const override;

    // ---- controls, by their designer names ---------------------------------------------------
    /// The ellipsis button of the current Position, POut or Event cell.
    QToolButton* cellButton() const { return m_cellButton; }
    const IndexRowRules& rules() const { return m_rules; }
    /// The items the Next cells offer (empty until the first accepted entry after loading).
    const QStringList& nextList() const { return m_nextList; }

    /// Grid columns (IndexRowRules::GridColumn).
    static bool hasDialog(int col);

public slots:
    void cmdOK_Click() override;
    void cmdApply_Click() override;
    void LaunchPopUpForPosition();
    void LaunchPopUpForPOut();
    void LaunchPopUpForEvent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class PositionGridDelegate;

    void Form_Load() override;
    void cancelOpenEdit() override;
    void unloading() override;
    void Form_Unload() override;
    void layoutControls() override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void SetColumnProperties(int row, int col);
    bool ValidateEdit(int row, int col, QString& text);
    void AfterEdit(int row, int col, const QString& oldText);
    void MarkRowChanged(int row);
    /// Handles F9 and the row buffer's keys; true when the key was taken.
    bool vsFG_KeyDown(QKeyEvent* event, bool editing);
    void LaunchPopUp(int col);
    bool AcceptChanges();
    void placeCellButton();
    void fitColumns();
    void refreshUnits();
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    clsPL2Position& m_owner;
    IndexRowRules m_rules;
    QStringList m_nextList;
    std::array<QString, 9> arTempBuffer;

    PositionGridDelegate* m_delegate = nullptr;
    QToolButton* m_cellButton = nullptr;
};
