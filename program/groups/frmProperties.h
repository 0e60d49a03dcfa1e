#pragma once

#include "editor/EditorEntryRules.h"
#include "groups/PropertiesWindow.h"
#include "shared/DocumentWindow.h"

#include <QWidget>

class BlockMatrixGrid;
class ParameterGroup;
class QFrame;
class QPushButton;
class clsPL2Project;

/// The property-grid window of the flexible I/O, interface, over-travel and homing groups: the
/// owner's table as a sheet of parameter id, description and value, bound to the owner's table so
/// that an accepted entry is in it at once. Only the Value column can be edited; every entry is
/// checked (numbers against the row's limits in user units, the serial settings Pn800 and Pn802
/// against the one choice the module works with), and an accepted change marks its row "1" for
/// download. What differs between the groups (column widths, grid and window heights, help topic,
/// the homing-method rule) follows FormType; the rules for single parameters follow the row's id.
///
/// A modeless window of the session's document host (a top-level window when there is no area),
/// registered in WindowList as "frmProperties" from its load to its unload. The window object
/// lives as long as its owner; its flags keep their values from one showing to the next.
class frmProperties : public DocumentWindow, public PropertiesWindow {
    Q_OBJECT
public:
    frmProperties(ParameterGroup& owner, clsPL2Project& project, QWidget* parent = nullptr);
    ~frmProperties() override;

    // ---- the owner's part of the contract ----------------------------------------------------
    bool Load() override;
    void Show() override;
    /// Unloads the window without a question (raises WindowClosed). Any other close of the window
    /// (its close box, the project's close, the exit) asks as Cancel does.
    void Unload() override;
    void DiscardChanges() override;
    bool isLoaded() const override { return DocumentWindow::isLoaded(); }
    void BringToFront() override;
    void setCaption(const QString& caption) override { setWindowTitle(caption); }
    QString caption() const override { return windowTitle(); }

    void PostUpload() override;
    void PostUploadCommitted() override;
    void RefreshGrid() override;
    void ReplaceValueInCell(qint16 iRow, const QString& strValue) override;
    void UpdateHomingGrid(const QString& strMode) override;
    void UpdateUnitsInDescription() override;

    // ---- controls and layout, for the window's tests -----------------------------------------
    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    QFrame* Frame1() const { return m_frame1; }
    /// The tool tip over a grid row (empty for a blank row).
    QString toolTipFor(int row) const;
    /// The value cell of the row is read-only (red on a disabled row or a blank row).
    bool isValueLocked(int row) const;
    /// Help topic of a group type: interface 3, flexible I/O 4, over-travel 5, homing 6; 0 else.
    static qint32 helpTopic(const QString& formType);

    /// Grid column of the Value cells, the only one that can be edited.
    static constexpr int ValueColumn = 3;

    /// The size the loading gave the window (its frame in the main window starts at it).
    QSize sizeHint() const override;

public slots:
    /// The main window calls it by name on every "Flexible I/O Configuration" window after going
    /// online or offline.
    void UpdateFlexibleIOGrid() override;

    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdApply_Click();
    void cmdHelp_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TypeLayout {
        int descriptionWidth = 2100;
        int valueWidth = 3300;
        /// Grid height after loading in twips; 0: rows x 240 + 60.
        int gridHeight = 2715;
        int maximumFormHeight = 0;
    };
    TypeLayout layoutOf() const;

    void Form_Load() override;
    void Form_Activate() override;
    bool Form_QueryUnload() override;
    void Form_Unload() override;
    void InitFlexGrid();
    void LoadFlexGrid();
    void DisableBlankEntries();
    void ResizeForm();
    void SetApplyButton();
    void SetGridProperties(int row, int col, bool clicked);
    bool ValidateEdit(int row, int col, QString& entry);
    void AfterEdit(int row);
    QString GetPnValueFromGrid(const QString& strPn) const;
    bool isListRow(int row) const;
    QString cell(int column, int row) const;
    double factorOf(UnitKind kind) const;
    void setValueColors(int row, bool enabled);
    void applySizeLimits();
    void layoutControls() override;
    /// Pixels of a vertical measure of the grid in twips, grown with the rows to the font.
    int gridPixels(int twipsValue) const;
    /// Shown in a frame of the document area (not as a window of its own).
    bool docked() const;

    ParameterGroup& m_owner;
    clsPL2Project& m_project;
    EditorEntryRules m_rules;
    double m_rowScale = 1.0;
    /// Pixels the window and its grid grew so that the longest description shows whole.
    int m_extraWidth = 0;
    /// A row's description as the window shows it, with the project's units for a unit row.
    QString describedWithUnits(int row) const;
    QSize m_loadedSize;

    BlockMatrixGrid* m_vsFG = nullptr;
    QFrame* m_frame1 = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
