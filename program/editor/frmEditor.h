#pragma once

#include "editor/EditorEntryRules.h"
#include "editor/EditorWindow.h"
#include "editor/ParameterGridDialog.h"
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
class EditorWindowOwner : public GridWindowOwner {
public:
    /// Copies of the owner's hex-digit data, taken at every loading.
    virtual EditorNibbleData NibbleData() const = 0;
    /// Device counts of a user-unit parameter in the project's user units and decimals.
    virtual QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const = 0;
};

/// The owner interface over any editor object with the parameter editor's members (RowsInArray,
/// LoadFromProject, IsNibble, NibbleID, NibbleAllowed, NibbleFixed, ConvertCountsToUnitsPublic).
template <class Editor> class EditorWindowOwnerOf : public GridWindowOwnerOf<EditorWindowOwner, Editor> {
    using GridWindowOwnerOf<EditorWindowOwner, Editor>::m_item;

public:
    using GridWindowOwnerOf<EditorWindowOwner, Editor>::GridWindowOwnerOf;
    EditorNibbleData NibbleData() const override {
        return {m_item.IsNibble(), m_item.NibbleID(), m_item.NibbleAllowed(), m_item.NibbleFixed()};
    }
    QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const override {
        return m_item.ConvertCountsToUnitsPublic(lngFloat, eUnits);
    }
};

/// "Parameters Editor": every device parameter of the axis in one grid bound to the owner's table,
/// so an accepted entry lands in the owner's table at once. Each entry is checked against the
/// parameter's limits, hex-digit rules and user units before it is stored; parameters that other
/// windows own or that may not be changed are locked. OK, Apply and Cancel are reported to the
/// owner through events() (ChangeAccepted, ChangeCanceled, and WindowClosed on every unload); the
/// window writes to no database and sends nothing to the device.
class frmEditor : public ParameterGridDialog<EditorWindow> {
    Q_OBJECT
public:
    explicit frmEditor(std::unique_ptr<EditorWindowOwner> owner, QWidget* parent = nullptr);
    template <class Editor>
    static std::unique_ptr<frmEditor> makeFor(Editor& editor, QWidget* parent = nullptr) {
        return std::make_unique<frmEditor>(std::make_unique<EditorWindowOwnerOf<Editor>>(editor), parent);
    }

    // ---- controls and checks, for the owner's tests ------------------------------------------
    /// The row's Value cell is locked (another window owns the parameter, or it may not be changed).
    bool isRowLocked(int row) const { return m_locked.value(row - 1); }
    /// The checks of the current loading.
    const EditorEntryRules& rules() const { return m_rules; }
    QString toolTipFor(int row) const override;

    static constexpr int HelpContextId = 13;

public slots:
    void cmdOK_Click();
    void cmdApply_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Session* session() const override { return m_owner->session(); }
    const clsPL2Project* project() const override { return m_owner->project(); }
    void Form_Load() override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void DisableCells();
    void HideOptionRows();
    void ResizeForm();
    void UpdateUnitsInDescription() override;
    /// The row's description as activation shows it: with the units of the open project.
    QString describedWithUnits(int row) const;
    void SetGridProperties(int row, int col);
    void ShowLockMessage(int row);
    bool refusedOutright(int row, const QString& entry) override;
    bool checkedInUserUnits(int row, QString& entry, QString& message, Restore& restore, bool& ok) override;
    void layoutControls(int clientHeight);
    double factorOf(UnitKind kind) const;

    std::unique_ptr<EditorWindowOwner> m_owner;
    QVector<bool> m_locked;
    QModelIndex m_currentBeforePress;

    QFrame* m_frame1 = nullptr;
};
