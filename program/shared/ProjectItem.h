#pragma once

#include "shared/BlockMatrix.h"
#include "shared/StoredValue.h"
#include "shared/TransferControl.h"

#include <QObject>
#include <QString>

/// A child of the open project that holds device data: the parameter editor, gain tuning,
/// mechanical system, the four property-grid groups and the index, zone and jog tables.
///
/// Events: every child kind has its own small interface (shared/ProjectChildren.h) that declares
/// the kind's events as Qt signals under their own names (`PositionStatus`, `EditorDownloading`,
/// ...). A concrete child derives from that interface and emits them; the project connects to
/// them with direct connections, so the main window's handler runs before the child's loop goes
/// on. Row arguments are the row being transferred and the number of rows, as 16-bit integers.
///
/// The two item flags and the paths are plain stored values kept here, so a child only
/// implements its behaviour.
class ProjectItem : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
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

    /// Loads the item's table from the project's working copy. Failures are shown by the item
    /// itself; the result says whether the read succeeded.
    virtual bool ReadFromDB() = 0;

    /// Sends the rows marked dirty (every row when `blnOverRide` is true) to the device, polling
    /// the Stop request before each row and yielding after each. True only when every row was
    /// sent. The four property-grid groups (flexible I/O, interface, over-travel, homing) always
    /// send their dirty rows; the project passes false to them.
    virtual bool Download(bool blnOverRide) = 0;
    /// Rows that a Download without override would send.
    virtual qint16 GetNumberOfNewRows() = 0;
    /// Reads the item's rows from the device into the table in memory only.
    virtual bool Upload() = 0;
    /// Tells the window the upload is committed; with `bState` also writes the table into the
    /// working copy and marks the item as needing saving.
    virtual void CommitUploadedData(bool bState) = 0;
    /// The user refused the data just uploaded: the table takes what the project holds again and
    /// an open window shows it with nothing left to commit, so no later OK can store it. What the
    /// upload handed on (the parameter editor's rows, a sibling group's shared rows) goes back too.
    virtual void DiscardUploadedData() = 0;

    /// A copy of the item's table.
    virtual BlockMatrix GetBlockMatrix() const = 0;
    /// The item's own table (not a copy), for the item's grid window to bind to so that grid
    /// edits land in the table in place.
    virtual BlockMatrix* LoadFromProject() = 0;

    /// Loads and shows the item's window (modal for the editor, tuning and mechanical system,
    /// modeless for the others). The kind interfaces name these `Show_<Kind>` / `Unload_<Kind>`.
    virtual bool Show_() = 0;
    virtual void Unload_() = 0;
    /// Brings the item's window in front of the other windows.
    virtual void BringToFront() = 0;

    /// The stop request and busy mark the item's transfers obey; the project that makes the item
    /// hands in its session's. Null for an item outside a project: nothing stops its transfers.
    void setTransferControl(TransferControl* control) { m_transfer = control; }
    TransferControl* transferControl() const { return m_transfer; }

    /// The stored values the last ReadFromDB met that break the rules a typed value of their place
    /// meets; the project names them once when it opens.
    const QList<StoredValueFault>& StoredValueFaults() const { return m_storedValueFaults; }

protected:
    void setStoredValueFaults(QList<StoredValueFault> faults) { m_storedValueFaults = std::move(faults); }

    friend class RowTransfer;
    /// Raise the kind's own transfer events (`<Kind>Status`, `<Kind>Downloading`,
    /// `<Kind>Uploading`), so the shared row loop (RowTransfer) reports under the kind's names.
    /// Each kind interface in ProjectChildren.h implements them once; the defaults raise nothing.
    virtual void raiseStatus(const QString& strStatus) { Q_UNUSED(strStatus); }
    virtual void raiseDownloading(qint16 iCurrentRow, qint16 iTotalRows) {
        Q_UNUSED(iCurrentRow);
        Q_UNUSED(iTotalRows);
    }
    virtual void raiseUploading(qint16 iCurrentRow, qint16 iTotalRows) {
        Q_UNUSED(iCurrentRow);
        Q_UNUSED(iTotalRows);
    }

private:
    TransferControl* m_transfer = nullptr;
    QString m_databasePath;
    QList<StoredValueFault> m_storedValueFaults;
    bool m_isDirty = false;
    bool m_needsSaving = false;
};
