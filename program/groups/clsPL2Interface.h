#pragma once

#include "groups/PropertyGroup.h"

/// The indexer's serial interface settings Pn800 (protocol), Pn801 (baud rate index: 0 9600,
/// 1 19200, 2 38400) and Pn802 (answer mode) on the property-grid window.
///
/// Its own download writes Pn801 only after InterfaceDownloadPn801 announced the value about to
/// be sent, so that the main window learns the new rate while the module still answers at the old
/// one; the announcement comes even when the module then refuses the value. Stored device values
/// must be whole numbers ("clsInterface.Download: " otherwise). An upload updates only its window
/// and the parameter editor.
class clsPL2Interface : public PropertyGroup<InterfaceItem> {
public:
    explicit clsPL2Interface(clsPL2Project& project, const WindowFactory& makeWindow = {});

protected:
    bool sendsWholeNumbers() const override { return true; }
    void beforeWrite(int row, const QString& controllerValue) override;
};
