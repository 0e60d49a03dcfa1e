#pragma once

#include "mechanical/MechanicalSystemWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ModalWindow.h"
#include "shared/Refusal.h"
#include "shared/UnitKind.h"

#include <QModelIndex>
#include <QPixmap>
#include <QVector>

class BlockMatrixGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

/// "Mechanical System": the modal window in which the engineer describes the driven machine
/// (system type, encoder, machine and time units, measure, gear ratio N1/N2, programming
/// resolution and the limits whose units follow from them). Its grid is bound to the owner's
/// table, so an accepted entry is in the owner's table at once; every entry is checked before it
/// is stored, and whatever changes the record rewrites its checksum and the electronic gear ratio
/// (B = Pn202, A = Pn203) through the record writers. OK and Apply accept, Cancel discards; the
/// owner hears of it through events() and mechanicalEvents().
class frmMechanicalSystem : public ModalToolDialog<MechanicalSystemWindow> {
    Q_OBJECT
public:
    explicit frmMechanicalSystem(clsPL2MechanicalSystem& owner, QWidget* parent = nullptr);

    /// The window maker the program installs (MechanicalSystemWindowMaker::set).
    static std::unique_ptr<MechanicalSystemWindow> make(clsPL2MechanicalSystem& owner);

    // ---- the owner's part of the contract ----------------------------------------------------
    void PostUpload() override;
    void PostUploadCommitted() override;
    /// What Cancel and the close box do once the user agreed: the owner reads its table back.
    void DiscardChanges() override;
    void RefreshGrid() override;

    // ---- controls, for tests -----------------------------------------------------------------
    BlockMatrixGrid* vsFG() const { return m_vsFG; }
    QComboBox* cmbSystem() const { return m_cmbSystem; }
    QComboBox* cmbEncoder() const { return m_cmbEncoder; }
    QPushButton* cmdOK() const { return m_cmdOK; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdApply() const { return m_cmdApply; }
    QPushButton* cmdEncoder() const { return m_cmdEncoder; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    QPushButton* cmdGetEncoder() const { return m_cmdGetEncoder; }
    QCheckBox* chkEGRCommitted() const { return m_chkEGRCommitted; }
    QLabel* lblEGR_A() const { return m_lblEGR_A; }
    QLabel* lblEGR_B() const { return m_lblEGR_B; }
    QLabel* pcbSystem() const { return m_pcbSystem; }
    QGroupBox* Frame1() const { return m_frame1; }
    QGroupBox* fraEncoder() const { return m_fraEncoder; }
    /// Grid row of the first row whose Pn is `pn`, 0 when there is none.
    int rowOf(const QString& pn) const;
    /// The tool tip shown over a data row.
    QString toolTipFor(int row) const;
    /// Key of the picture the system box shows ("Leadscrew", ...; empty for none).
    QString systemPictureKey() const { return m_pictureKey; }
    /// The pictures of the system types, 147 x 91 pixels, keyed as the system box names them.
    static QPixmap systemPicture(const QString& key);

    static constexpr int HelpContextId = 2;
    static constexpr int DescriptionColumn = 2;
    static constexpr int ValueColumn = 3;
    static constexpr int UnitsColumn = 7;

public slots:
    void cmdOK_Click();
    void cmdCancel_Click() override;
    void cmdApply_Click();
    void cmdEncoder_Click();
    void cmdHelp_Click();
    void cmdGetEncoder_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // loading and layout
    QWidget* shownOver() const override;
    void Form_Load() override;
    void loadFailed() override { m_loading = false; }
    void LoadFlexGrid();
    void FormatFlexGrid();
    void PostFirstLoadCleanUp();
    void ResizeForm();
    void InitSystemComboList();
    void InitEncoderComboList();
    void SetEncoderComboList();
    void SetApplyButton();
    void layoutControls();

    // grid
    void SetEditable(int row, int col);
    void SelectValuesColumn(int row, int col);
    void MarkDirtyItems(const QString& entry);
    bool vsFG_ValidateEdit(int row, int col, QString& entry, const QString& oldText);
    void vsFG_AfterEdit(int row, const QString& newText);
    void moveToValueOfRowAbove();
    bool isLocked(int row) const;

    // lists and buttons
    void cmbSystem_Click();
    void cmbEncoder_Click();
    bool CommitData();
    void cancelPath();

    // electronic gear ratio
    void GetResolutionAndRatioValues(float& sD_Len, qint16& iN1, qint16& iN2, qint16& iRes) const;
    bool IsGearRatioWithinRange(QString& strError);
    bool GetResolutionRange(qint16& iLow, qint16& iHigh, QString& strError);
    void SetEGR();
    void LoadCurrentEGR();
    void SetCommittedSystem();
    void SetEGRCommitted(bool bState);

    // record writers over the owner's table
    void UpdateCheckSum(int row);
    void UpdateSystem();
    void UpdateEncoder();
    void UpdateValuesWithResolution();
    void afterCorrection();
    void resolutionCorrected();

    // validation
    /// False refuses the entry with `strError`: as a question whose Yes restores the previous
    /// value when `blnRestore`, else in a box after which the cell's editor holds what `refused`
    /// says.
    bool ValidateValue(QString& strError, bool& blnRestore, Restore& refused);
    bool ValidateProperties(QString& strError);
    /// Checks the entries; a failed check is shown and false returned.
    bool validateOrReport();
    bool ValidateUnits(QString& strError) const;
    bool ValidateResolution();
    bool IsValueWithinRange(int iRow, QString& strError) const;
    bool IsValueWithinUnitsRange(int iRow, QString& strError, const QString& strPn) const;
    void MatchUnitsDisplay();
    QString ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const;
    bool ValidateWholeNumber(QString& strError) const;

    // table access
    BlockMatrix* table() const;
    QString cell(int column, int row) const;
    void setCell(int column, int row, const QString& text);
    QString pnOf(int row) const { return cell(2, row); }
    double factorOf(UnitKind kind) const;
    void markRow(int row);

    clsPL2MechanicalSystem& m_owner;
    bool blnNotFirstLoad = false;
    bool blnEncoderSetup = false;
    qint16 intOldIndex = -1;
    qint32 lngOld_A = 0;
    qint32 lngOld_B = 0;
    /// The entry being checked: its grid row (0 for none) and its text, which the checks read in
    /// place of the row's cell and may rewrite.
    int m_editRow = 0;
    QString m_editText;
    /// A load that had to correct the resolution keeps the change pending.
    bool m_loadCorrected = false;
    bool m_loading = false;
    QString m_pictureKey;
    QVector<bool> m_locked;
    QModelIndex m_currentBeforePress;

    BlockMatrixGrid* m_vsFG = nullptr;
    QGroupBox* m_frame1 = nullptr;
    QGroupBox* m_frame2 = nullptr;
    QGroupBox* m_frame3 = nullptr;
    QGroupBox* m_fraEncoder = nullptr;
    QComboBox* m_cmbSystem = nullptr;
    QComboBox* m_cmbEncoder = nullptr;
    QLabel* m_pcbSystem = nullptr;
    QCheckBox* m_chkEGRCommitted = nullptr;
    QLabel* m_lblEGRCommitted = nullptr;
    QLabel* m_lblController = nullptr;
    QLabel* m_lblB = nullptr;
    QLabel* m_lblA = nullptr;
    QLabel* m_lblEGR_B = nullptr;
    QLabel* m_lblEGR_A = nullptr;
    QPushButton* m_cmdGetEncoder = nullptr;
    QPushButton* m_cmdOK = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdApply = nullptr;
    QPushButton* m_cmdEncoder = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
