#pragma once

// One small interface per kind of project child: what the project and the main window call
// beyond the common ProjectItem / ParameterGroup / ProjectTable contract, and the events only that
// kind raises. The events every kind shares (status, progress, closed, applied) are ProjectChild's,
// carrying the kind. A concrete child (clsPL2Editor, clsPL2Position, ...) derives from its kind's
// interface.

#include "shared/ParameterGroup.h"
#include "shared/ProjectTable.h"
#include "shared/UnitKind.h"

#include <QObject>
#include <QString>
#include <optional>

/// The parameter editor: every device parameter of the project.
class EditorItem : public ParameterGroup, public ResolutionDependent {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::Editor; }

    /// Name of the hex-digit table of the servo parameter database.
    void setNibbleTable(const QString& name) { m_nibbleTable = name; }
    const QString& NibbleTable() const { return m_nibbleTable; }
    /// ChangeResolution re-formats the indexer rows, marks them not downloaded and writes them to
    /// the working copy.
    /// After a change of mechanical system and resolution, derives the over-travel limits
    /// (Pn81B, Pn81C) anew from `sngD_Length`; false after an error (shown).
    virtual bool ResetDefaults(qint16 intDigits, float sngD_Length) = 0;
    bool SystemAndResolutionChanged(qint16 intDigits, float sngD_Length) override {
        return ResetDefaults(intDigits, sngD_Length);
    }

    /// Replaces the whole table by a copy of `matrix` (a table of the size GetBlockMatrix gave);
    /// the groups use the pair to write their own rows' Value cells back by Pn.
    virtual void LetBlockMatrix(const BlockMatrix& matrix) = 0;
    /// The Value cell of the first row whose Pn is exactly `strPn`; "" when no row has that id.
    virtual QString GetParameterValue(const QString& strPn) const = 0;
    /// Device counts of a user-unit parameter as the user sees them: the project's factor for
    /// `eUnits`, formatted with the project's decimals.
    virtual QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const = 0;
    /// Commits an upload as CommitUploadedData(true) does, except the rows whose Pn is in
    /// `pnsKept`: they take back the values the working copy holds and their records are not
    /// written (the mechanical-system record when its own upload failed), but for the download
    /// mark: a kept value the module does not hold (it read another) is marked, and makes the
    /// editor dirty.
    /// False when the working copy refused the write, as for CommitUploadedData.
    virtual bool CommitUploadedDataKeeping(const QStringList& pnsKept) = 0;
    /// The stored value or device value of parameter `pn` that breaks the rule of its row (an
    /// empty text is not looked at); every parameter download asks before it sends a row.
    virtual std::optional<StoredValueFault> StoredParameterFault(const QString& pn, const QString& value,
                                                                 const QString& controllerValue) const {
        Q_UNUSED(pn);
        Q_UNUSED(value);
        Q_UNUSED(controllerValue);
        return std::nullopt;
    }

    /// A value of parameter `pn` read from the module, as it would be shown (`value`) and stored
    /// for the device (`controllerValue`), that breaks the rule StoredParameterFault holds a stored
    /// one to: the value named with its parameter's range (`kept` left to the caller). None when it
    /// keeps the rule, or when the editor has no row `pn`.
    virtual std::optional<UntakenValue> OutOfRange(const QString& pn, const QString& value,
                                                   const QString& controllerValue) const {
        Q_UNUSED(pn);
        Q_UNUSED(value);
        Q_UNUSED(controllerValue);
        return std::nullopt;
    }

    /// The stored values named among StoredValueFaults of parameters that no window lets the user
    /// change and a download sends: each takes its parameter's default, written to the working
    /// copy and marked for download, and is no longer named as a fault. The values replaced.
    virtual QList<DefaultTaken> TakeDefaultsForUnchangeableValues() { return {}; }

    bool Show_Editor() { return Show_(); }
    void Unload_Editor() { Unload_(); }

signals:
    /// Raised just before Pn801 (the device's serial settings) is sent, with the value sent.
    void EditorDownloadPn801(qint32 lngValue);

private:
    QString m_nibbleTable;
};

/// The gain tuning parameter group.
class TuningItem : public ParameterGroup {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::Tuning; }

    void setNibbleTable(const QString& name) { m_nibbleTable = name; }
    const QString& NibbleTable() const { return m_nibbleTable; }

    /// A rigidity level was chosen in the window and has not been sent to the device (the main
    /// window asks about it before a download and clears it when the user declines).
    virtual bool ChangedRigidity() const { return m_changedRigidity; }
    virtual void setChangedRigidity(bool value) { m_changedRigidity = value; }
    /// The rigidity level the tuning window shows.
    virtual qint16 GetRigidity() const = 0;
    /// Sends the pending rigidity level, if any, on its own (Download All sends no group's rows
    /// of its own). True when none was pending or the device accepted it, which raises
    /// RigidityChanged; a refused level stays pending and the group reports "Download Failed".
    /// An accepted level stays pending too, until CommitRigidityGains or setChangedRigidity(false).
    virtual bool SendPendingRigidity() = 0;
    /// After a rigidity change the device derived its gains anew and Upload has read them: they
    /// become the project's own, stored as in step with the device (not to be downloaded again)
    /// and shown by the parameter editor; the group needs saving and the level is no longer
    /// pending. When the working copy refuses them the level stays pending, so that the next
    /// download sends it after the project's old gains.
    virtual void CommitRigidityGains() = 0;
    /// The device stored a value of its own into parameter `strPn` (the inertia ratio it
    /// identified into Pn103): it becomes the project's, in the group and the parameter editor,
    /// stored as in step with the device (no download sends it) and needing saving; without
    /// `inStep` (the device may hold it) marked for download instead. False, with the project
    /// unchanged, when the group has no such row or the working copy refuses the write (shown by
    /// the group).
    virtual bool CommitDeviceValue(const QString& strPn, const QString& strValue, bool inStep = true) = 0;

    bool Show_Tuning() { return Show_(); }
    void Unload_Tuning() { Unload_(); }

signals:
    /// A tuning download changed the rigidity setting.
    void RigidityChanged();

private:
    QString m_nibbleTable;
    bool m_changedRigidity = false;
};

/// The mechanical system: machine, gear ratio, encoder, units and resolution. Its window is
/// modal, so Show_ returns when the user has closed it.
class MechanicalSystemItem : public ParameterGroup {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::MechanicalSystem; }

    /// Programming resolution: the number of decimals of every user value.
    virtual qint16 Resolution() const = 0;
    /// "cm", "mm", "inch", "ft", "deg" or "rad".
    virtual QString DistanceUnits() const = 0;
    /// "seconds" or "minutes".
    virtual QString TimeUnits() const = 0;
    virtual QString SpeedUnits() const = 0;
    virtual QString AccelerationUnits() const = 0;
    /// Reloads the object's own members (unit texts, resolution, gear factors, measure) from its
    /// table, so that what the project copies next is current.
    virtual bool UpdateProjectMechanicalSystemValues() = 0;
    /// Distance per motor revolution in user units (the lead or circumference of the system).
    virtual double FeedConstant() const = 0;
    /// Machine type: 0 leadscrew, 1 tangential/belt drive, 2 material feeder, 3 rotary table,
    /// 4 other.
    virtual qint16 SelectedSystem() const = 0;
    /// Parameters a single mechanical-system upload reads (the record and the seven parameters
    /// shared with the editor): its progress total.
    virtual qint16 NumPns() const = 0;
    /// The record parameters Pn829..Pn830: this item's share of the progress totals of the
    /// combined downloads and uploads.
    virtual qint16 NumMechSystemPns() const = 0;
    /// Name of a system type code: "Leadscrew", "Tangential/Belt Drive", "Material Feeder",
    /// "Rotary Table", "Other"; "" for any other code.
    virtual QString GetMechanicalSystemFromIndex(qint16 iIndex) const = 0;
    /// Encoder counts per motor revolution of an encoder code: 2048, 16384, 32768; 2048 for any
    /// other code.
    virtual qint32 GetEncoderCountFromIndex(qint16 iIndex) const = 0;

    bool Show_MechanicalSystem() { return Show_(); }

signals:
    /// Changes accepted in the window.
    void MechanicalSystemOKed();
    void MechanicalSystemUnitsChanged(bool blnIsMachineUnits);
    void MechanicalSystemCheckSumFailed();
    void MechanicalSystemNoCheckSum();
    void MechanicalSystemZeroSystem();
    /// The resolution changed, the mechanical system being otherwise kept.
    void ResolutionChanged();
    /// System type and resolution changed together; `D_Length` is a length of the new system.
    void SystemAndResolutionChanged(float D_Length);
};

/// The flexible I/O property-grid group.
class FlexibleIOItem : public ParameterGroup {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::FlexibleIO; }

    /// Replaces the whole table by a copy of `matrix`: the over-travel group writes the rows the
    /// two share (Pn80C, Pn80D) back this way.
    virtual void LetBlockMatrix(const BlockMatrix& matrix) = 0;
    /// Redraws the window, when it is open, after the over-travel group changed the shared rows.
    virtual void PostUpload() = 0;

    bool Show_FlexibleIO() { return Show_(); }
    void Unload_FlexibleIO() { Unload_(); }
};

/// The interface property-grid group.
class InterfaceItem : public ParameterGroup {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::Interface; }

    bool Show_Interface() { return Show_(); }
    void Unload_Interface() { Unload_(); }

signals:
    /// Raised just before Pn801 (the device's serial settings) is sent, with the value sent.
    void InterfaceDownloadPn801(qint32 lngValue);
};

/// The over-travel property-grid group (software limits Pn81B, Pn81C).
class OverTravelItem : public ParameterGroup, public ResolutionDependent {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::OverTravel; }

    /// Sets Pn81B and Pn81C anew after a change of system and resolution; false after an error.
    virtual bool ResetDefaults(qint16 intDigits, float sngD_Length) = 0;
    bool SystemAndResolutionChanged(qint16 intDigits, float sngD_Length) override {
        return ResetDefaults(intDigits, sngD_Length);
    }
    virtual void UpdateUnitsDisplayed() = 0;
    /// Remembers the default software limits in user units; called once after the group read
    /// the project.
    virtual void InitOverTravelLimits() = 0;
    /// Adapts the axis type and the software limits after an accepted change of the mechanical
    /// system: rotary limits from `sngD_Length` for the rotary table, the remembered linear ones
    /// for an axis that was rotary; an axis that stays linear keeps its limits.
    virtual void UpdateOverTravel(qint16 intResolution, float sngD_Length) = 0;
    /// Replaces the whole table by a copy of `matrix`: the flexible I/O group writes the rows the
    /// two share (Pn80C, Pn80D) back this way.
    virtual void LetBlockMatrix(const BlockMatrix& matrix) = 0;
    /// Redraws the window, when it is open, after the flexible I/O group changed the shared rows.
    virtual void PostUpload() = 0;

    bool Show_OverTravel() { return Show_(); }
    void Unload_OverTravel() { Unload_(); }
};

/// The homing property-grid group.
class HomingItem : public ParameterGroup, public ResolutionDependent {
    Q_OBJECT
public:
    using ParameterGroup::ParameterGroup;
    ChildKind kind() const final { return ChildKind::Homing; }

    /// The homing values are kept, re-expressed at the new resolution.
    bool SystemAndResolutionChanged(qint16 intDigits, float) override { return ChangeResolution(intDigits); }
    virtual void UpdateUnitsDisplayed() = 0;

    /// The home offset the project keeps, Pn81D as the group holds it (in user distance units),
    /// rounded to the mechanical system's decimals.
    virtual QString GetHomingOffset() = 0;
    /// Stores `strValue` unchanged as the offset last set through the home-position dialog
    /// (`tblMisc` "homing offset"); true also without the record.
    virtual bool SetHomingOffset(const QString& strValue) = 0;
    /// Reads Pn81D from the device into the group (and its open window) and the editor's table;
    /// false, changing nothing, when the read fails.
    virtual bool UploadHomingOffset() = 0;
    /// The drive took, or may have taken, the home offset `counts` (set through the dialog as
    /// `typed`): Pn81D becomes it, marked for download, in the group, its open window and the
    /// parameter editor, and it is owed (OwedHomeOffset) until a download sent it and the working
    /// copy recorded it, or a newer Pn81D took its place. False when the working copy refused to
    /// record it (`error` then says why); Save records it then. An empty `typed` keeps the offset
    /// last set as Pn81D then shows it.
    virtual bool TakeHomeOffset(qint32 counts, const QString& typed, QString& error) = 0;

    /// A home offset the drive took that the project still owes: Download New is to send it, or
    /// the working copy to record it. It is the one Pn81D every reader shows and every download
    /// sends, whatever the records hold, until a Pn81D written after it (an edit applied in the
    /// homing window or the parameter editor, an upload committed) takes its place.
    struct OwedOffset {
        qint32 counts = 0; ///< Pn81D in device counts
        QString shown;     ///< in user distance units at the project's resolution
        bool recorded = false;
        bool toSend = true;
        bool operator==(const OwedOffset&) const = default;
    };
    virtual std::optional<OwedOffset> OwedHomeOffset() const { return std::nullopt; }
    /// Puts back an owed offset as it was before a change the working copy did not take.
    virtual void RestoreOwedHomeOffset(const std::optional<OwedOffset>& owed) { Q_UNUSED(owed); }
    /// Another writer wrote Pn81D as `counts` (device value text) from what it shows: an owed
    /// offset gives way to another value; the same value leaves it owed, as it was.
    virtual void HomeOffsetWritten(const QString& counts) { Q_UNUSED(counts); }
    /// A download sent Pn81D as `counts` and the drive took it.
    virtual void HomeOffsetSent(qint32 counts) { Q_UNUSED(counts); }

    bool Show_Homing() { return Show_(); }
    void Unload_Homing() { Unload_(); }
};

/// A table whose clipboard holds one cell (jog and zone tables), under the cell names the edit
/// commands call.
class CellClipboardTable : public ProjectTable {
public:
    using ProjectTable::ProjectTable;

    bool CanCopyCell() const { return CanCopy(); }
    bool CanPasteCell() const { return CanPaste(); }
    void CopyCellContentsIntoBuffer() { CopyContentsIntoBuffer(); }
    void CutCellContentsIntoBuffer() { CutContentsIntoBuffer(); }
    void PasteCellContentsIntoBuffer() { PasteContentsIntoBuffer(); }
};

/// The jog speed table (16 speeds); clipboard of one cell.
class JogItem : public CellClipboardTable {
    Q_OBJECT
public:
    using CellClipboardTable::CellClipboardTable;
    ChildKind kind() const final { return ChildKind::Jog; }

    /// Jog speeds hold for any machine: they are kept, re-expressed at the new resolution.
    bool SystemAndResolutionChanged(qint16 intDigits, float) override { return ChangeResolution(intDigits); }

    bool Show_Jog() { return Show_(); }
    void Unload_Jog() { Unload_(); }
};

/// The index table (the 128-step positioning program); clipboard of one row.
class PositionItem : public ProjectTable {
    Q_OBJECT
public:
    using ProjectTable::ProjectTable;
    ChildKind kind() const final { return ChildKind::Position; }

    /// Positions of another machine mean nothing: the table starts empty.
    bool SystemAndResolutionChanged(qint16, float) override { return ClearData(); }

    bool Show_Position() { return Show_(); }
    void Unload_Position() { Unload_(); }
    bool CanCopyRow() const { return CanCopy(); }
    bool CanPasteRow() const { return CanPaste(); }
    void CopyRowContentsIntoBuffer() { CopyContentsIntoBuffer(); }
    void CutRowContentsIntoBuffer() { CutContentsIntoBuffer(); }
    void PasteRowContentsIntoBuffer() { PasteContentsIntoBuffer(); }
};

/// The zone table (32 zones); clipboard of one cell.
class ZoneItem : public CellClipboardTable {
    Q_OBJECT
public:
    using CellClipboardTable::CellClipboardTable;
    ChildKind kind() const final { return ChildKind::Zone; }

    /// Zones of another machine mean nothing: the table starts empty.
    bool SystemAndResolutionChanged(qint16, float) override { return ClearData(); }

    bool Show_Zone() { return Show_(); }
    void Unload_Zone() { Unload_(); }
};

/// A project child that only owns a tool window (servo jog, monitoring, terminal, inertia ratio).
class ToolOwner : public ProjectChild {
    Q_OBJECT
public:
    using ProjectChild::ProjectChild;
};

/// Owner of the servo jog window and of the stored jog speed (`tblMisc` key "testrunspeed").
class ServoJogItem : public ToolOwner {
    Q_OBJECT
public:
    using ToolOwner::ToolOwner;
    ChildKind kind() const final { return ChildKind::ServoJog; }

    /// Full path of the project's working copy.
    void setDatabasePath(const QString& path) { m_databasePath = path; }
    const QString& DatabasePath() const { return m_databasePath; }
    /// The servo jog's own save flag; the project never reads or clears it.
    bool NeedsSaving() const { return m_needsSaving; }
    void setNeedsSaving(bool value) { m_needsSaving = value; }
    /// Jog speed in RPM; 0 until read.
    qint32 Speed() const { return m_speed; }
    void setSpeed(qint32 value) { m_speed = value; }
    /// The stored speed the last ReadFromDB found invalid (none or one).
    const QList<StoredValueFault>& StoredValueFaults() const { return m_storedValueFaults; }
    void setStoredValueFaults(QList<StoredValueFault> faults) { m_storedValueFaults = std::move(faults); }

    virtual bool ReadFromDB() = 0;

    bool Show_ServoJog() { return Show_(); }

private:
    QString m_databasePath;
    QList<StoredValueFault> m_storedValueFaults;
    bool m_needsSaving = false;
    qint32 m_speed = 0;
};

/// Owner of the monitoring window.
class MonitoringItem : public ToolOwner {
    Q_OBJECT
public:
    using ToolOwner::ToolOwner;
    ChildKind kind() const final { return ChildKind::Monitoring; }

    /// A data update pass is running (the main window's unload waits while it is).
    virtual bool GetMonitoringNotDoneStatus() const = 0;

    bool Show_Monitoring() { return Show_(); }
    void Unload_Monitoring() { Unload_(); }
};

/// Owner of the terminal window.
class TerminalItem : public ToolOwner {
    Q_OBJECT
public:
    using ToolOwner::ToolOwner;
    ChildKind kind() const final { return ChildKind::Terminal; }

    bool Show_Terminal() { return Show_(); }
    void Unload_Terminal() { Unload_(); }

signals:
    /// The terminal's periodic link check failed.
    void CommunicationDown();
};

/// Owner of the inertia-ratio window; raises no events.
class InertiaRatioItem : public ToolOwner {
    Q_OBJECT
public:
    using ToolOwner::ToolOwner;
    ChildKind kind() const final { return ChildKind::InertiaRatio; }

    bool Show_InertiaRatio() { return Show_(); }
};
