#pragma once

#include "shared/ProjectItem.h"

/// A project table in user units: the index, zone and jog tables, each held in a BlockMatrix
/// (GetBlockMatrix, LoadFromProject), stored in the project's working copy beside the device
/// values made from it and transferred row by row.
///
/// A table owns its editor window (made on first use by the maker registered for its kind when
/// the table was made) and answers the window's accepted, cancelled and closed events. Without a
/// window Show_ returns false and the table's buffer can neither copy nor paste.
///
/// Download marks: a row whose Dirty cell or field holds "1" has changed and is not yet in the
/// device. Reading the table keeps each record's mark; only a device write that the module has
/// stored or a committed upload clears it. ModuleWasReset marks every complete row; Download sends
/// the marked rows (every row with `blnOverRide`) and leaves their marks to TableStored;
/// GetNumberOfNewRows counts the records marked "1".
class ProjectTable : public ProjectItem, public ResolutionDependent {
    Q_OBJECT
public:
    using ProjectItem::ProjectItem;

    /// ChangeResolution also recomputes the device values in the working copy, marks the rows not
    /// downloaded and refreshes an open window.

    /// Empties every row in memory and in the working copy and marks the rows that held values
    /// not downloaded (the module may hold them); a row never filled keeps its mark. The jog
    /// table has no use for it and may keep this default.
    virtual bool ClearData() { return false; }
    /// Writes the table into the project's working copy (does not change the item flags).
    virtual bool SaveToDB() = 0;
    /// The module has stored the table its last Download sent (in its non-volatile memory): only
    /// now are the rows it accepted in step, and their download marks are cleared. Until then a
    /// module that restarts has lost them, so they stay marked. False when the marks could not be
    /// cleared (shown by the table); the rows then go again with the next download.
    virtual bool TableStored() { return true; }
    /// The rows the last Download passed over that the module may still hold: the engineer
    /// emptied them, and the table has no value that does nothing to send in their place. They
    /// keep their marks, so that every download names them ("Zone 5").
    virtual QStringList KeptByModule() const { return {}; }
    /// The window rewrites its column headers with the project's current unit names.
    virtual void UpdateUnitsDisplayed() = 0;

    /// Clipboard of the table window: one row (index table) or one cell (zone, jog table).
    virtual bool CanCopy() const = 0;
    virtual bool CanPaste() const = 0;
    virtual void CopyContentsIntoBuffer() = 0;
    virtual void CutContentsIntoBuffer() = 0;
    virtual void PasteContentsIntoBuffer() = 0;
};
