#pragma once

#include "editor/TuningWindow.h"
#include "shared/BlockMatrix.h"
#include "shared/ProjectChildren.h"
#include "shared/ResultCode.h"
#include "shared/WindowOwner.h"

#include <QVector>
#include <array>
#include <functional>
#include <memory>

class clsPL2Project;

/// The gain tuning group: the twelve gain parameters of the amplifier (a subset of the parameter
/// editor's rows, whose Value cells it keeps equal to its own) and the rigidity level chosen in
/// its window and not yet sent.
///
/// The table is read from the servo parameter database (definitions, hex-digit rules) and the
/// project's `tblParameters` (shown values, taken as stored: these rows have no units to convert).
/// A rigidity level chosen and not yet sent is a change of the project like an edited gain: it
/// makes the group dirty and needing saving, and the project file keeps it (`tblMisc` record
/// "pending rigidity", the level or the empty text; a file without the record has none pending)
/// until it is sent or dropped.
/// The window (the tuning window) is made by the window factory, when one is given, on first use,
/// and lives as long as the group.
class clsPL2Tuning : public TuningItem {
    Q_OBJECT
public:
    using WindowFactory = std::function<std::unique_ptr<TuningWindow>(clsPL2Tuning& tuning)>;

    /// The parameters of the group, in no particular order (the table follows the definitions).
    static const QStringList& TuningParameters();

    explicit clsPL2Tuning(clsPL2Project& project, const WindowFactory& makeWindow = {});
    ~clsPL2Tuning() override;

    // ---- properties -------------------------------------------------------------------------
    bool EnableNotchFilter() const { return m_enableNotchFilter; }
    void setEnableNotchFilter(bool value) { m_enableNotchFilter = value; }
    /// Index 0 or 1; any other index throws RuntimeError 9.
    void setNotchFilterDirty(int index, bool value);
    qint32 NotchFilterFrequency() const { return m_notchFilterFrequency; }
    /// Held in 16 bits: a value outside -32768..32767 throws RuntimeError 6 and changes nothing.
    void setNotchFilterFrequency(qint32 value);
    /// Per row (entry r - 1 for row r): the hex-digit rule-set number, 0 for a decimal row.
    QVector<qint32> IsNibble() const { return m_isNibble; }
    /// Per rule set (entry k): its number.
    QVector<qint32> NibbleID() const { return m_nibbleId; }
    /// Per rule set: the allowed-value count of digits 0 to 3 (digit 0 is the rightmost).
    QVector<std::array<qint32, 4>> NibbleAllowed() const { return m_nibbleAllowed; }
    qint16 RowsInArray() const override { return m_rowsInArray; }

    // ---- the table ------------------------------------------------------------------------
    /// Rebuilds the table from the definitions and the stored values; an error is shown as
    /// "clsTuning.ReadToDB: ..." and leaves the rows read so far.
    bool ReadFromDB() override;
    BlockMatrix GetBlockMatrix() const override { return m_matrix; }
    BlockMatrix* LoadFromProject() override { return &m_matrix; }
    clsPL2Project& Project() const { return m_project; }
    /// Takes the Value cells of the editor's rows with the same Pn.
    void UpdateBlockMatrix() override;

    // ---- transfers ------------------------------------------------------------------------
    /// A pending rigidity level is a change to download, whatever a download of the rows cleared.
    bool IsDirty() const override { return TuningItem::IsDirty() || ChangedRigidity(); }
    /// Records whose stored flag is "1".
    qint16 GetNumberOfNewRows() override;
    /// Writes the rows marked in their cell or in their record that have a stored value, clearing
    /// both marks of each accepted row, then sends a pending rigidity level. A level the device
    /// refuses fails the download ("Download Failed", false) and stays pending; an accepted one
    /// raises RigidityChanged after "Download Complete" and stays pending until CommitRigidityGains
    /// has made the gains the device derived the project's, or the user drops it
    /// (setChangedRigidity(false)). An unexpected error is shown as
    /// "clsTuning.Download: ..." without a status.
    bool Download(bool blnOverRide) override;
    /// Reads every row into the table (in memory only), then tells the window and hands the values
    /// to the editor. A reply that is not a number for a decimal row fails the upload; a failed or
    /// stopped upload leaves the table as it was.
    bool Upload() override;
    bool CommitUploadedData(bool bState) override;
    void DiscardUploadedData() override;
    bool SendPendingRigidity() override;
    void CommitRigidityGains() override;
    bool CommitDeviceValue(const QString& strPn, const QString& strValue, bool inStep = true) override;

    // ---- rigidity and window ------------------------------------------------------------------
    /// The level chosen in the window while a change is pending, else the level the window shows;
    /// 0 without a window.
    qint16 GetRigidity() const override;
    /// The level chosen in the window and not yet sent; 0 when none is pending.
    qint16 PendingRigidity() const;
    /// Clearing the flag also forgets the chosen level; setting it keeps the level chosen, or
    /// takes the window's. Either way the project file follows.
    void setChangedRigidity(bool value) override;
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;
    /// The owned window (made now if it was not yet), or null when the group was made without one.
    TuningWindow* Window() const { return m_window.window(); }
    ToolWindow* madeWindow() const override { return m_window.made(); }

private:
    QString GetSelectedComboListIndex(int row) const;
    ResultCode PerformRigidityChange(bool& sent);
    /// With `blnInStep` the rows' records are stored as in step with the device, but for the rows
    /// marked changed (a value an upload kept in place of the device's).
    bool SaveToDB(bool blnInStep = false);
    /// Makes `level` (0: none) the pending level; a change marks the group and is stored.
    void setPendingRigidity(qint16 level);
    /// Writes the pending level into the working copy (adding the record a file lacks).
    void StorePendingRigidity();
    void SetBlockMatrix(int intCol, int intRow, const QVariant& vntData);
    void UpdateEditorBlockMatrix();
    QString cell(int column, int row) const { return m_matrix.value(column, row); }

    void frm_PropertiesChangeAccepted();
    void frm_PropertiesChangeCanceled();
    void frm_PropertiesClosed();
    void frm_RigidityChanged();
    void takeWindowsRigidity();

    clsPL2Project& m_project;
    WindowOwner<TuningWindow> m_window;
    BlockMatrix m_matrix;
    qint16 m_rowsInArray = 0;
    QVector<qint32> m_isNibble;
    QVector<qint32> m_nibbleId;
    QVector<std::array<qint32, 4>> m_nibbleAllowed;
    bool m_enableNotchFilter = false;
    qint16 m_notchFilterFrequency = 0;
    std::array<bool, 2> m_notchFilterDirty{};
    /// Kept here, not in the window: every showing of the window loads the device's level (4
    /// offline) into it, and the level sent must be the one the user chose.
    qint16 m_pendingRigidity = 0;
};
