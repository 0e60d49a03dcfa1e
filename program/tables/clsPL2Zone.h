#pragma once

#include "tables/CellTable.h"

/// The zone table: 32 zones, each a lower and an upper limit in user distance units (row r is
/// device zone r - 1), stored in `tblZone` and sent as the module's zone limits.
class clsPL2Zone final : public CellTable<ZoneLayout> {
public:
    explicit clsPL2Zone(clsPL2Project& project, const ZoneWindows::Maker& windowMaker = ZoneWindows::maker(),
                        QObject* parent = nullptr)
        : CellTable(project,
                    windowMaker ? WindowOwner<CellTableWindow>::Maker(
                                      [this, windowMaker] { return windowMaker(*this); })
                                : nullptr,
                    parent) {}
};
