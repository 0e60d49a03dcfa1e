#pragma once

#include "tables/CellTable.h"

/// The jog speed table: 16 speeds in user speed units (row r is device jog speed r - 1), stored in
/// `tblJog` and sent as the module's jog speeds.
class clsPL2Jog final : public CellTable<JogLayout> {
public:
    explicit clsPL2Jog(clsPL2Project& project, const JogWindows::Maker& windowMaker = JogWindows::maker(),
                       QObject* parent = nullptr)
        : CellTable(project,
                    windowMaker ? WindowOwner<CellTableWindow>::Maker(
                                      [this, windowMaker] { return windowMaker(*this); })
                                : nullptr,
                    parent) {}
};
