#pragma once

#include "editor/EditorEntryRules.h"
#include "editor/ParameterGridDialog.h"
#include "editor/TuningWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ModalWindow.h"

#include <QStringList>
#include <QVector>
#include <array>
#include <memory>

class BlockMatrixGrid;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Session;
class clsPL2Project;

/// What the gain tuning window reads of its owner.
class TuningWindowOwner : public GridWindowOwner {
public:
    /// Copies of the owner's hex-digit data, taken at every loading.
    virtual QVector<qint32> IsNibble() const = 0;
    virtual QVector<qint32> NibbleID() const = 0;
    virtual QVector<std::array<qint32, 4>> NibbleAllowed() const = 0;
    /// A level chosen at an earlier showing and not yet sent; 0 for none.
    virtual qint16 PendingRigidity() const { return 0; }
};

/// The owner interface over any tuning object with the gain tuning group's members.
template <class Tuning> class TuningWindowOwnerOf : public GridWindowOwnerOf<TuningWindowOwner, Tuning> {
    using GridWindowOwnerOf<TuningWindowOwner, Tuning>::m_item;

public:
    using GridWindowOwnerOf<TuningWindowOwner, Tuning>::GridWindowOwnerOf;
    QVector<qint32> IsNibble() const override { return m_item.IsNibble(); }
    QVector<qint32> NibbleID() const override { return m_item.NibbleID(); }
    QVector<std::array<qint32, 4>> NibbleAllowed() const override { return m_item.NibbleAllowed(); }
    qint16 PendingRigidity() const override { return m_item.PendingRigidity(); }
};

/// "Gain Tuning": the gain tuning group's parameters in a grid bound to the owner's table, the
/// notch filter (Pn408 on or off, Pn409 its frequency) in controls of its own, the machine
/// rigidity level to send with the next tuning download, the level the device reports, and the
/// tuning download itself. OK, Apply and Cancel are reported to the owner through events(); a new
/// rigidity choice through tuningEvents().
class frmTuning : public ParameterGridDialog<TuningWindow> {
    Q_OBJECT
public:
    explicit frmTuning(std::unique_ptr<TuningWindowOwner> owner, QWidget* parent = nullptr);
    template <class Tuning>
    static std::unique_ptr<frmTuning> makeFor(Tuning& tuning, QWidget* parent = nullptr) {
        return std::make_unique<frmTuning>(std::make_unique<TuningWindowOwnerOf<Tuning>>(tuning), parent);
    }

    // ---- the owner's part of the contract ----------------------------------------------------
    /// The level the window holds: the device's after loading (4 offline), else the one chosen.
    qint16 Rigidity() const override { return m_rigidity; }

    // ---- controls, for tests -----------------------------------------------------------------
    QCheckBox* chkNotchFilter() const { return m_chkNotchFilter; }
    QLineEdit* txtNotchFilterFrequency() const { return m_txtNotchFilterFrequency; }
    QLabel* lblNotchFilterFrequency() const { return m_lblNotchFilterFrequency; }
    QLabel* lblHz() const { return m_lblHz; }
    QComboBox* cmbRigidity() const { return m_cmbRigidity; }
    QLabel* lblRigidity() const { return m_lblRigidity; }
    QPushButton* cmdDownload() const { return m_cmdDownload; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    qint16 NotchFilterFrequency() const { return m_notchFilterFrequency; }
    qint16 FrequencyLowerLimit() const { return m_frequencyLowerLimit; }
    qint16 FrequencyUpperLimit() const { return m_frequencyUpperLimit; }
    QString toolTipFor(int row) const override;

    static constexpr int HelpContextId = 10;
    /// The rigidity list's entries, level 1 first.
    static const QStringList& RigidityTexts();

public slots:
    void cmdOK_Click();
    void cmdApply_Click();
    void cmdDownload_Click();
    void chkNotchFilter_Click();
    /// The frequency box is left: checks and takes its text. False when it was refused (the box
    /// then shows the previous frequency and keeps the focus).
    bool txtNotchFilterFrequency_Validate();
    void cmbRigidity_Click(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Session* session() const override { return m_owner->session(); }
    const clsPL2Project* project() const override { return m_owner->project(); }
    void Form_Load() override;
    void loadFailed() override { m_notLoading = false; }
    void unloading() override { m_notLoading = false; }
    void InitFlexGrid();
    void LoadFlexGrid();
    void GetNotchFilterValues();
    void SetNotchFilter();
    void SetTextBoxProperties();
    void UpdateRigidity();
    void ResizeForm();
    void UpdateUnitsInDescription() override;
    void QueryToResetChangedRigidity();
    void layoutControls();

    std::unique_ptr<TuningWindowOwner> m_owner;
    bool m_notLoading = false;
    QStringList m_description;
    qint16 m_rigidity = 0;
    bool m_enableNotchFilter = false;
    qint16 m_notchFilterFrequency = 0;
    qint16 m_frequencyLowerLimit = 0;
    qint16 m_frequencyUpperLimit = 0;

    QWidget* m_pcbButtons = nullptr;
    QGroupBox* m_fraNotchFilter = nullptr;
    QCheckBox* m_chkNotchFilter = nullptr;
    QLabel* m_lblNotchFilterFrequency = nullptr;
    QLineEdit* m_txtNotchFilterFrequency = nullptr;
    QLabel* m_lblHz = nullptr;
    QGroupBox* m_fraRigidity = nullptr;
    QComboBox* m_cmbRigidity = nullptr;
    QLabel* m_lblControllerRigidity = nullptr;
    QLabel* m_lblRigidity = nullptr;
    QFrame* m_separator = nullptr;
    QPushButton* m_cmdDownload = nullptr;
};
