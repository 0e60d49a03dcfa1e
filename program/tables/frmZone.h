#pragma once

#include "tables/CellTableForm.h"

/// "Zone": the zone table's window. Tab walks Lower, Upper and the next zone's Lower; Shift+Tab
/// walks back, and after it a click beside the limits lands on Upper until Tab leaves an Upper.
class frmZone final : public CellTableForm {
    Q_OBJECT
public:
    explicit frmZone(clsPL2Zone& owner, QWidget* parent = nullptr);

    /// The maker that gives every zone table this window (install with ZoneWindows::setMaker
    /// before a project is created).
    static ZoneWindows::Maker maker();

    static constexpr int HelpContextId = 9;

protected:
    QStringList headerTexts() const override;
    GridCell nextCell(int row, int col, bool backward) override;
    int landingColumn() const override;

private:
    bool blnGoingUp = false;
};
