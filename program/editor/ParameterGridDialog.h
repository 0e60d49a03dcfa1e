#pragma once

#include "editor/EditorEntryRules.h"
#include "shared/ModalWindow.h"
#include "shared/Refusal.h"

#include <QString>

class BlockMatrix;
class BlockMatrixGrid;
class QFrame;
class QPushButton;
class QWidget;
class Session;
class clsPL2Project;

/// What a parameter grid window reads of its owner, whatever else its kind adds.
class GridWindowOwner {
public:
    virtual ~GridWindowOwner() = default;
    /// Rows of the owner's table.
    virtual qint16 RowsInArray() const = 0;
    /// The owner's table itself, which the grid edits in place.
    virtual BlockMatrix* LoadFromProject() = 0;
    /// The session whose device and online state the window uses; null for none (offline).
    virtual Session* session() const { return nullptr; }
    /// The project whose units and decimals the window shows; null for none.
    virtual const clsPL2Project* project() const { return nullptr; }
};

/// The owner interface `Owner` over a project item with those members.
template <class Owner, class Item> class GridWindowOwnerOf : public Owner {
public:
    explicit GridWindowOwnerOf(Item& item) : m_item(item) {}
    qint16 RowsInArray() const override { return m_item.RowsInArray(); }
    BlockMatrix* LoadFromProject() override { return m_item.LoadFromProject(); }
    Session* session() const override { return &m_item.Project().session(); }
    const clsPL2Project* project() const override { return &m_item.Project(); }

protected:
    Item& m_item;
};

/// What the parameter editor and the gain tuning window share: a grid bound to the owner's table
/// whose Value column alone takes entries, each checked against the row's limits and hex-digit
/// rules before it lands in the table; OK, Cancel, Apply and Help; and the owner's calls after an
/// upload. A window adds its own checks through the hooks of ValidateEdit.
template <class Contract> class ParameterGridDialog : public ModalToolDialog<Contract> {
public:
    /// After an upload into the owner's table: not dirty, not committed; a loaded window
    /// redraws and enables Apply.
    void PostUpload() override;
    void PostUploadCommitted() override;
    void RefreshGrid() override;
    /// Writes a value into the row's Value cell of a loaded window.
    void ReplaceValueInCell(qint16 row, const QString& value) override;
    /// What Cancel and the close box do once the user agreed: the owner reads its table back.
    void DiscardChanges() override;

    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    /// The tool tip shown over a data row.
    virtual QString toolTipFor(int row) const = 0;

    void cmdCancel_Click() override;
    void cmdHelp_Click();

    /// Grid column of the Value cells, the only one that can be edited.
    static constexpr int ValueColumn = 3;

protected:
    /// Makes the grid; the window makes its buttons (makeButton) and lays them out.
    ParameterGridDialog(const char* typeName, int helpContextId, QWidget* parent);

    /// The session whose device and online state the window uses; null for none (offline).
    virtual Session* session() const = 0;
    /// The project whose units and decimals the window shows; null for none.
    virtual const clsPL2Project* project() const = 0;
    /// Shows the units of the open project beside the descriptions.
    virtual void UpdateUnitsInDescription() = 0;
    /// A check before the row's limits; true when it refused the entry (and said so).
    virtual bool refusedOutright(int row, const QString& entry) {
        Q_UNUSED(row);
        Q_UNUSED(entry);
        return false;
    }
    /// The check of a row entered in user units, which sets `ok` and may rewrite `entry` as
    /// stored; false, touching nothing, for a row that is not one.
    virtual bool checkedInUserUnits(int row, QString& entry, QString& message, Restore& restore, bool& ok) {
        Q_UNUSED(row);
        Q_UNUSED(entry);
        Q_UNUSED(message);
        Q_UNUSED(restore);
        Q_UNUSED(ok);
        return false;
    }

    QWidget* shownOver() const override;
    void Form_Activate() override;
    QPushButton* makeButton(QWidget* parent, const char* name, const char* text);
    QFrame* makeSeparator(QWidget* parent, const char* name);
    /// Hex-digit rows show their values in blue; other colours go.
    void ColourHexRows();
    void SetApplyButton();
    bool ValidateEdit(int row, int col, QString& entry, const QString& oldText);
    void CellChanged(int row);
    bool isListRow(int row) const;
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);

    /// Pixels the window is wider than designed, so that the longest description shows whole.
    int m_extraWidth = 0;
    EditorNibbleData m_nibbles;
    EditorEntryRules m_rules;

    BlockMatrixGrid* m_vsFG = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdHelp = nullptr;

private:
    int m_helpContextId;
};
