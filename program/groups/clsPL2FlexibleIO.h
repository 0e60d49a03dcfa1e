#pragma once

#include "groups/PropertyGroup.h"

/// The option module's flexible I/O configuration: 24 indexer parameters on the property-grid
/// window.
///
/// - Pn833 and Pn834 exist only on option firmware version 3 or later. Each transfer asks the
///   device once, before its first row; on older firmware a download counts and reports a marked
///   Pn833 or Pn834 without sending it (it stays marked), and an upload reports them without
///   reading them. The window hides the two rows while online with older firmware, and follows
///   each change between online and offline while it is open.
/// - A save adds, marked "1", the records that a project made before a parameter existed lacks;
///   a list row without a record shows its default's item.
/// - Pn80C and Pn80D are also rows of the over-travel group: an edit here reaches that group's
///   table once Apply or OK stored it (a cancelled edit never leaves this window), an upload at
///   once; that group's window is then redrawn.
class clsPL2FlexibleIO : public PropertyGroup<FlexibleIOItem> {
public:
    /// The group's parameters, in no particular order (rows follow the definition table).
    static const QStringList& Parameters();

    explicit clsPL2FlexibleIO(clsPL2Project& project, const WindowFactory& makeWindow = {});

    void LetBlockMatrix(const BlockMatrix& matrix) override;
    /// Redraws the open window after the over-travel group changed the shared rows; edits not yet
    /// applied in the window stay pending.
    void PostUpload() override;

protected:
    bool fillsRowsWithoutRecord() const override { return true; }
    bool addsMissingRecords() const override { return true; }
    void beforeTransfer() override;
    bool heldBack(int row) const override;
    void afterUpload() override;
    void beforeShow() override;
    void valuesApplied(const QStringList& pns) override;

private:
    /// Writes the shared rows' shown values into the over-travel group's table.
    void UpdateOverTravelBlockMatrix();
    void UpdateOtherBlockMatrices();

    /// The current transfer's answer: the module holds Pn833 and Pn834.
    bool blnNewOptionVersion = false;
};
