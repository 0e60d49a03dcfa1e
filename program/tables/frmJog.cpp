/*
 * Supplies what sets the jog window apart from the shared table form: its layout, its header texts
 * and how the cursor moves. Speed is the one column the cursor is sent to, so both movement
 * methods name it and only the row varies.
 */
#include "tables/frmJog.h"

#include "shared/Columns.h"
#include "tables/clsPL2Jog.h"

frmJog::frmJog(clsPL2Jog& owner, QWidget* parent)
    : CellTableForm(owner, owner.project(),
                    Design{"frmJog",
                           "Jog",
                           HelpContextId,
                           UnitKind::Speed,
                           {450, 3345, 315, 315, 315, 315, 900},
                           {JogColumn::Speed},
                           {JogColumn::J3, JogColumn::J2, JogColumn::J1, JogColumn::J0},
                           JogColumn::Dirty,
                           5310,
                           5640,
                           false},
                    parent) {}

JogWindows::Maker frmJog::maker() {
    return
        [](clsPL2Jog& owner) -> std::unique_ptr<CellTableWindow> { return std::make_unique<frmJog>(owner); };
}

// The texts stand in column order, seven of them like the widths given to the constructor; the
// empty last one heads the column after J0. The speed text takes its unit from unitName() at each
// call.
QStringList frmJog::headerTexts() const {
    return {QStringLiteral("ID"),
            QStringLiteral("Speed (") + unitName() + QLatin1Char(')'),
            QStringLiteral("J3"),
            QStringLiteral("J2"),
            QStringLiteral("J1"),
            QStringLiteral("J0"),
            QString()};
}

CellTableForm::GridCell frmJog::nextCell(int row, int, bool backward) {
    // One speed down or up; the first and the last keep the cursor.
    if (backward)
        return {row >= 2 ? row - 1 : row, JogColumn::Speed};
    return {row < rowCount() ? row + 1 : row, JogColumn::Speed};
}

int frmJog::landingColumn() const {
    return JogColumn::Speed;
}
