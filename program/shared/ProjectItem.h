#pragma once

#include "shared/BlockMatrix.h"
#include "shared/ChildKind.h"
#include "shared/ResultCode.h"
#include "shared/StoredValue.h"
#include "shared/TransferControl.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class ToolWindow;

/// Any child of the open project, and the events every kind raises, each carrying the kind so that
/// the project relays one signal for all of them. The project connects to them with direct
/// connections, so the main window's handler runs before the child's loop goes on. Row arguments
/// are the row being transferred and the number of rows, as 16-bit integers.
class ProjectChild : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual ChildKind kind() const = 0;

    /// Loads and shows the child's window (modal for the editor, tuning, mechanical system, servo
    /// jog and inertia ratio, which return when it has closed; modeless for the others). The kind
    /// interfaces name these `Show_<Kind>` / `Unload_<Kind>`.
    virtual bool Show_() = 0;
    virtual void Unload_() {}
    /// Brings the child's window in front of the other windows.
    virtual void BringToFront() {}

signals:
    /// A transfer of the child ended or changed state ("Download Complete", "Upload Failed", ...).
    void statusChanged(ChildKind kind, const QString& strStatus);
    /// A row is being downloaded (`upload` false) or uploaded.
    void transferProgress(ChildKind kind, bool upload, qint16 iCurrentRow, qint16 iTotalRows);
    /// The child's window closed.
    void closed(ChildKind kind);
    /// Changes in the child's window were accepted (Apply or OK).
    void applied(ChildKind kind);

protected:
    friend class RowTransfer;
    void raiseStatus(const QString& strStatus) { emit statusChanged(kind(), strStatus); }
    void raiseDownloading(qint16 iCurrentRow, qint16 iTotalRows) {
        emit transferProgress(kind(), false, iCurrentRow, iTotalRows);
    }
    void raiseUploading(qint16 iCurrentRow, qint16 iTotalRows) {
        emit transferProgress(kind(), true, iCurrentRow, iTotalRows);
    }
    void raiseClosed() { emit closed(kind()); }
    void raiseApplied() { emit applied(kind()); }
};

/// A row whose write the module refused with an error code of its own, which ended a download.
struct RefusedRow {
    QString row; ///< as the item names its rows ("Pn801"); empty when no row was refused
    ResultCode code = Result::Success;
};

/// A child of the open project that holds device data: the parameter editor, gain tuning,
/// mechanical system, the four property-grid groups and the index, zone and jog tables.
///
/// Events: the generic ones of ProjectChild; every child kind has its own small interface
/// (shared/ProjectChildren.h) for what only that kind raises.
///
/// The two item flags and the paths are plain stored values kept here, so a child only
/// implements its behaviour.
class ProjectItem : public ProjectChild {
    Q_OBJECT
public:
    using ProjectChild::ProjectChild;
    ~ProjectItem() override = default;

    /// Full path of the database this item reads its definitions or rows from (write-only in
    /// use; the getter exists for the item itself and for tests).
    void setDatabasePath(const QString& path) { m_databasePath = path; }
    const QString& DatabasePath() const { return m_databasePath; }

    /// Changes not yet downloaded to the device.
    virtual bool IsDirty() const { return m_isDirty; }
    virtual void setIsDirty(bool value) { m_isDirty = value; }
    /// Changes not yet saved to the project file.
    virtual bool NeedsSaving() const { return m_needsSaving; }
    virtual void setNeedsSaving(bool value) { m_needsSaving = value; }

    /// The item's tool window once it has been made; null before, and for an item without one.
    /// Asking never makes it.
    virtual ToolWindow* madeWindow() const { return nullptr; }
    /// Work that only this session holds: changes not yet saved to the project file, or changes
    /// (edits, an upload) that the item's window shows and has not handed over. Reopening the
    /// project from its file loses them.
    bool HoldsUnsavedChanges() const;
    /// The changes accepted in the item's window (OK or Apply) become the item's: marked for
    /// saving and download, and written into the working copy by `save`. Once saved they are the
    /// project's, and the window no longer holds them, so a later OK or Apply with nothing new
    /// marks nothing again (the save question would claim unsaved work). False, doing nothing,
    /// when the window held no changes.
    bool takeWindowChanges(const std::function<bool()>& save);

    /// Loads the item's table from the project's working copy. Failures are shown by the item
    /// itself; the result says whether the read succeeded.
    virtual bool ReadFromDB() = 0;

    /// Sends the rows marked dirty (every row when `blnOverRide` is true) to the device, polling
    /// the Stop request before each row and yielding after each. True only when every row was
    /// sent. The four property-grid groups (flexible I/O, interface, over-travel, homing) always
    /// send their dirty rows; the project passes false to them.
    virtual bool Download(bool blnOverRide) = 0;
    /// The rows the last Download was to send but passed over because the module could not be
    /// shown to hold them (Pn833 and Pn834 while the option firmware is not known to be version 3
    /// or later), by parameter id; they keep their marks.
    virtual QStringList HeldBack() const { return {}; }
    /// The row the module refused in the item's last download, when the item names its rows;
    /// empty otherwise. Set by the download's row loop, which empties it when it starts.
    const RefusedRow& DownloadRefusal() const { return m_downloadRefusal; }
    void setDownloadRefusal(RefusedRow refusal) { m_downloadRefusal = std::move(refusal); }
    /// Rows that a Download without override would send.
    virtual qint16 GetNumberOfNewRows() = 0;
    /// Reads the item's rows from the device into the table in memory only.
    virtual bool Upload() = 0;
    /// The module was reset to its factory values and lost this item's data: every row the item
    /// would send is marked not downloaded, in memory and in the working copy, so that Download
    /// New sends it again. The item becomes dirty when it has such a row, and needs saving when a
    /// mark was written, as after an edit. Failures are shown by the item (false). The marks hold
    /// in memory whatever the working copy's write gives: a write it refuses leaves them owed
    /// (ResetMarksOwed). An item whose data no reset clears keeps this default.
    virtual bool ModuleWasReset() { return true; }
    /// The marks of a factory reset that the working copy refused: until they are written (Save
    /// writes them first, through ModuleWasReset) a download of the item sends every row it would
    /// send after the reset. A download that sent them all settles them.
    bool ResetMarksOwed() const { return m_resetMarksOwed; }
    void setResetMarksOwed(bool owed) { m_resetMarksOwed = owed; }
    /// Values the item took in memory (the module holds them, or may) that the working copy
    /// refused. Unlike a reset's marks, a download does not settle them: the record still holds
    /// the old value until WriteOwedValues writes it; Save writes them first, and the downloads
    /// send them from memory meanwhile.
    virtual bool OwesValues() const { return false; }
    /// Writes the owed values where the item's paths lead (the working copy; marked for download);
    /// true when written or none was owed. A refusal is shown by the item. With `settle` false the
    /// values stay owed: the paths lead for the while to a file Save As has just written, and the
    /// working copy still holds the values before.
    virtual bool WriteOwedValues(bool settle) {
        Q_UNUSED(settle);
        return true;
    }
    /// The owed values as Save names them when the working copy refuses them still ("the home
    /// offset the drive took").
    virtual QString OwedValuesName() const { return QStringLiteral("the values the drive took"); }
    /// Tells the window the upload is committed; with `bState` also writes the table into the
    /// working copy and marks the item as needing saving. False when the working copy refused the
    /// write (see commitUploaded): nothing of the upload was committed.
    virtual bool CommitUploadedData(bool bState) = 0;
    /// The user refused the data just uploaded: the table takes what the project holds again and
    /// an open window shows it with nothing left to commit, so no later OK can store it. What the
    /// upload handed on (the parameter editor's rows, a sibling group's shared rows) goes back too.
    virtual void DiscardUploadedData() = 0;
    /// The values the last Upload read outside their parameter's range, in the order read. The
    /// upload kept the item's own value for each, marked for download; the commit question names
    /// them. A commit or a discard of the upload forgets them.
    const QList<UntakenValue>& OutOfRangeValues() const { return m_outOfRange; }
    /// Set by the item's Upload when it completes (and emptied when it starts).
    void setOutOfRangeValues(QList<UntakenValue> values) { m_outOfRange = std::move(values); }

    /// The writing part of CommitUploadedData(True): the item needs saving and is in step with the
    /// module once `save` has written its table into the working copy (but for the values the
    /// upload kept, which leave it dirty). When the working copy refuses the write (a full disk,
    /// say; `save` has shown why), the flags are as before, the
    /// item shows what the project holds again, or a later Save would keep other values than
    /// those shown, and its status says "Upload Failed". True when written.
    bool commitUploaded(const std::function<bool()>& save);

    /// A copy of the item's table.
    virtual BlockMatrix GetBlockMatrix() const = 0;
    /// The item's own table (not a copy), for the item's grid window to bind to so that grid
    /// edits land in the table in place.
    virtual BlockMatrix* LoadFromProject() = 0;

    bool Show_() override = 0;
    void Unload_() override = 0;
    void BringToFront() override = 0;

    /// The stop request and busy mark the item's transfers obey; the project that makes the item
    /// hands in its session's. Null for an item outside a project: nothing stops its transfers.
    void setTransferControl(TransferControl* control) { m_transfer = control; }
    TransferControl* transferControl() const { return m_transfer; }

    /// The stored values the last ReadFromDB met that break the rules a typed value of their place
    /// meets; the project names them once when it opens.
    const QList<StoredValueFault>& StoredValueFaults() const { return m_storedValueFaults; }
    /// What the last ReadFromDB wrote in place of stored values that no window can correct, marked
    /// for download; the project names them once when it opens.
    const QList<DefaultTaken>& StoredDefaultsTaken() const { return m_storedDefaultsTaken; }

protected:
    void setStoredValueFaults(QList<StoredValueFault> faults) { m_storedValueFaults = std::move(faults); }
    void setStoredDefaultsTaken(QList<DefaultTaken> taken) { m_storedDefaultsTaken = std::move(taken); }

private:
    TransferControl* m_transfer = nullptr;
    QString m_databasePath;
    QList<StoredValueFault> m_storedValueFaults;
    QList<DefaultTaken> m_storedDefaultsTaken;
    QList<UntakenValue> m_outOfRange;
    RefusedRow m_downloadRefusal;
    bool m_isDirty = false;
    bool m_needsSaving = false;
    bool m_resetMarksOwed = false;
};

/// A data set in user units with the project's number of decimals (the three tables, the editor,
/// the homing and over-travel groups): the project re-expresses it after a resolution change and
/// then asks whether a value had to be limited.
class ResolutionDependent {
public:
    virtual ~ResolutionDependent() = default;

    /// A conversion had to limit a value (set by ChangeResolution or a unit conversion, read and
    /// cleared by the project after a resolution change).
    virtual bool Invalidated() const { return m_invalidated; }
    virtual void setInvalidated(bool value) { m_invalidated = value; }
    /// Re-expresses every user value with `intDigits` decimals; a value that had to be limited
    /// sets Invalidated.
    virtual bool ChangeResolution(qint16 intDigits) = 0;
    /// The project's conversion factors changed while the number of decimals stayed (another time
    /// base): every stored device value is worked out again from the user value, which stays as
    /// shown. Only the rows whose device value changed are marked for download; the item becomes
    /// dirty and needs saving when one did. A value that had to be limited sets Invalidated.
    virtual bool ConvertStoredValues() = 0;
    /// The machine type and the resolution changed together (`sngD_Length` is a length of the
    /// new system): each data set does what its values need, in the order the project calls them.
    /// False when the working copy refused a write (the data set has said why).
    virtual bool SystemAndResolutionChanged(qint16 intDigits, float sngD_Length) = 0;

private:
    bool m_invalidated = false;
};
