/*
 * Supplies what sets the zone window apart from the shared table form: its layout, its header
 * texts and the walk through two limits per zone. nextCell() records in blnGoingUp the direction
 * in which the cursor last changed rows, and landingColumn() reads it to choose between Lower and
 * Upper.
 */
#include "tables/frmZone.h"

#include "shared/Columns.h"
#include "tables/clsPL2Zone.h"

frmZone::frmZone(clsPL2Zone& owner, QWidget* parent)
    : CellTableForm(owner, owner.project(),
                    Design{"frmZone",
                           "Zone",
                           HelpContextId,
                           UnitKind::Distance,
                           {450, 1500, 1500, 315, 315, 315, 315, 315, 900},
                           {ZoneColumn::Lower, ZoneColumn::Upper},
                           {ZoneColumn::P4, ZoneColumn::P3, ZoneColumn::P2, ZoneColumn::P1, ZoneColumn::P0},
                           ZoneColumn::Dirty,
                           5295,
                           9480,
                           true},
                    parent) {}

ZoneWindows::Maker frmZone::maker() {
    return [](clsPL2Zone& owner) -> std::unique_ptr<CellTableWindow> {
        return std::make_unique<frmZone>(owner);
    };
}

QStringList frmZone::headerTexts() const {
    const QString unit = unitName();
    return {QStringLiteral("ID"),
            QStringLiteral("Lower (") + unit + QLatin1Char(')'),
            QStringLiteral("Upper (") + unit + QLatin1Char(')'),
            QStringLiteral("P4"),
            QStringLiteral("P3"),
            QStringLiteral("P2"),
            QStringLiteral("P1"),
            QStringLiteral("P0"),
            QString()};
}

// Rows count from 1. Shift+Tab in row 5's Lower gives row 4's Upper and sets the flag; Tab from
// there gives row 5's Lower and clears it. Moves within one row leave the flag alone.
CellTableForm::GridCell frmZone::nextCell(int row, int col, bool backward) {
    if (backward) {
        if (col == ZoneColumn::Upper)
            return {row, ZoneColumn::Lower};
        if (row >= 2) {
            blnGoingUp = true;
            return {row - 1, ZoneColumn::Upper};
        }
        // Row 1 has no zone above it, so the cursor stays on its Lower.
        return {row, ZoneColumn::Lower};
    }
    if (col == ZoneColumn::Lower)
        return {row, ZoneColumn::Upper};
    if (row < rowCount()) {
        blnGoingUp = false;
        return {row + 1, ZoneColumn::Lower};
    }
    // Tab in the last zone's Upper goes back to its Lower.
    return {row, ZoneColumn::Lower};
}

int frmZone::landingColumn() const {
    return blnGoingUp ? ZoneColumn::Upper : ZoneColumn::Lower;
}
