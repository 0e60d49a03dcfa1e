#pragma once

#include "shared/ProjectItem.h"

/// A project table in user units: the index, zone and jog tables.
class ProjectTable : public ProjectItem {
    Q_OBJECT
public:
    using ProjectItem::ProjectItem;

    /// A conversion to device units had to limit a value (set by ChangeResolution, read and
    /// cleared by the project after a resolution change).
    virtual bool Invalidated() const { return m_invalidated; }
    virtual void setInvalidated(bool value) { m_invalidated = value; }

    /// Re-expresses every user value with `intDigits` decimals, recomputes the device values in
    /// the working copy, marks the rows not downloaded and refreshes an open window; a value that
    /// had to be limited sets Invalidated.
    virtual bool ChangeResolution(qint16 intDigits) = 0;
    /// Empties every row in memory and in the working copy and marks it not downloaded. The jog
    /// table has no use for it and may keep this default.
    virtual bool ClearData() { return false; }
    /// Writes the table into the project's working copy (does not change the item flags).
    virtual bool SaveToDB() = 0;
    /// The window rewrites its column headers with the project's current unit names.
    virtual void UpdateUnitsDisplayed() = 0;

    /// Clipboard of the table window: one row (index table) or one cell (zone, jog table).
    virtual bool CanCopy() const = 0;
    virtual bool CanPaste() const = 0;
    virtual void CopyContentsIntoBuffer() = 0;
    virtual void CutContentsIntoBuffer() = 0;
    virtual void PasteContentsIntoBuffer() = 0;

private:
    bool m_invalidated = false;
};
