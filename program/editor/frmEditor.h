#pragma once

#include "editor/EditorEntryRules.h"
#include "editor/EditorWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ModalWindow.h"
#include "shared/UnitKind.h"

#include <QModelIndex>
#include <QVector>
#include <memory>

class BlockMatrixGrid;
class QFrame;
class Session;
class clsPL2Project;
class QPushButton;

/// What the parameter editor window reads of its owner besides the flags it keeps itself.
class EditorWindowOwner {
public:
    virtual ~EditorWindowOwner() = default;
    /// Rows of the owner's table.
    virtual qint16 RowsInArray() const = 0;
    /// The owner's table itself, which the grid edits in place.
    virtual BlockMatrix* LoadFromProject() = 0;
    /// Copies of the owner's hex-digit data, taken at every loading.
    virtual EditorNibbleData NibbleData() const = 0;
    /// Device counts of a user-unit parameter in the project's user units and decimals.
    virtual QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const = 0;
    /// The session whose device and online state the window uses; null for none (offline).
    virtual Session* session() const { return nullptr; }
    /// The project whose units and decimals the window shows; null for none.
    virtual const clsPL2Project* project() const { return nullptr; }
};

/// The owner interface over any editor object with the parameter editor's members (RowsInArray,
/// LoadFromProject, IsNibble, NibbleID, NibbleAllowed, NibbleFixed, ConvertCountsToUnitsPublic).
template <class Editor> class EditorWindowOwnerOf : public EditorWindowOwner {
public:
    explicit EditorWindowOwnerOf(Editor& editor) : m_editor(editor) {}
    qint16 RowsInArray() const override { return m_editor.RowsInArray(); }
    BlockMatrix* LoadFromProject() override { return m_editor.LoadFromProject(); }
    EditorNibbleData NibbleData() const override {
        return {m_editor.IsNibble(), m_editor.NibbleID(), m_editor.NibbleAllowed(), m_editor.NibbleFixed()};
    }
    QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const override {
        return m_editor.ConvertCountsToUnitsPublic(lngFloat, eUnits);
    }
    Session* session() const override { return &m_editor.Project().session(); }
    const clsPL2Project* project() const override { return &m_editor.Project(); }

private:
    Editor& m_editor;
};

/// "Parameters Editor": every device parameter of the axis in one grid bound to the owner's table,
/// so an accepted entry lands in the owner's table at once. Each entry is checked against the
/// parameter's limits, hex-digit rules and user units before it is stored; parameters that other
/// windows own or that may not be changed are locked. OK, Apply and Cancel are reported to the
/// owner through events() (ChangeAccepted, ChangeCanceled, and WindowClosed on every unload); the
/// window writes to no database and sends nothing to the device.
class frmEditor : public ModalToolDialog<EditorWindow> {
    Q_OBJECT
public:
    explicit frmEditor(std::unique_ptr<EditorWindowOwner> owner, QWidget* parent = nullptr);
    template <class Editor>
    static std::unique_ptr<frmEditor> makeFor(Editor& editor, QWidget* parent = nullptr) {
        return std::make_unique<frmEditor>(std::make_unique<EditorWindowOwnerOf<Editor>>(editor), parent);
    }

    // ---- the owner's part of the contract ----------------------------------------------------
    /// After an upload into the owner's table: not dirty, not committed; a loaded window
    /// redraws and enables Apply.
    void PostUpload() override;
    void PostUploadCommitted() override;
    void RefreshGrid() override;
    /// Writes a value into the row's Value cell of a loaded window.
    void ReplaceValueInCell(qint16 row, const QString& value) override;
    /// What Cancel and the close box do once the user agreed: the owner reads its table back.
    void DiscardChanges() override;

    // ---- controls and checks, for the owner's tests ------------------------------------------
    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    /// The row's Value cell is locked (another window owns the parameter, or it may not be changed).
    bool isRowLocked(int row) const { return m_locked.value(row - 1); }
    /// The checks of the current loading.
    const EditorEntryRules& rules() const { return m_rules; }
    /// The tool tip shown over a data row.
    QString toolTipFor(int row) const;

    static constexpr int HelpContextId = 13;
    /// Grid column of the Value cells, the only one that can be edited.
    static constexpr int ValueColumn = 3;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click() override;
    void cmdApply_Click();
    void cmdHelp_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* shownOver() const override;
    void Form_Load() override;
    void Form_Activate() override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void DisableCells();
    void HideOptionRows();
    void ResizeForm();
    void SetApplyButton();
    void UpdateUnitsInDescription();
    /// The row's description as activation shows it: with the units of the open project.
    QString describedWithUnits(int row) const;
    void SetGridProperties(int row, int col);
    void ShowLockMessage(int row);
    bool ValidateEdit(int row, int col, QString& entry, const QString& oldText);
    void CellChanged(int row);
    bool isListRow(int row) const;
    QString cell(int column, int row) const;
    void layoutControls(int clientHeight);
    double factorOf(UnitKind kind) const;

    std::unique_ptr<EditorWindowOwner> m_owner;
    /// Pixels the window is wider than designed, so that the longest description shows whole.
    int m_extraWidth = 0;
    EditorNibbleData m_nibbles;
    EditorEntryRules m_rules;
    QVector<bool> m_locked;
    QModelIndex m_currentBeforePress;

    BlockMatrixGrid* m_vsFG = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
