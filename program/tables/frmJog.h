#pragma once

#include "tables/CellTableForm.h"

/// "Jog": the jog speed table's window. Tab and Shift+Tab move one speed down or up.
class frmJog final : public CellTableForm {
    Q_OBJECT
public:
    explicit frmJog(clsPL2Jog& owner, QWidget* parent = nullptr);

    static JogWindows::Maker maker();

    static constexpr int HelpContextId = 8;

protected:
    QStringList headerTexts() const override;
    GridCell nextCell(int row, int col, bool backward) override;
    int landingColumn() const override;
};
