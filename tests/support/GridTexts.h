#pragma once

// What a grid shows of its texts: the cells the view's style would shorten with an ellipsis, and
// the list items an open drop-down would cut, measured as the style draws them.

#include "shared/BlockMatrixGrid.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>

/// The texts of the visible cells of `grid` that show shortened at their column's width (a list
/// cell's items included: the open list takes the cell's width).
inline QStringList shortenedTexts(const BlockMatrixGrid* grid) {
    QStringList cut;
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int gridLine = grid->showGrid() ? 1 : 0;
    for (int col = 0; col < grid->model()->columnCount(); ++col) {
        if (grid->isColumnHidden(col))
            continue;
        const int room = grid->columnWidth(col) - gridLine - 2 * margin;
        for (int row = 1; row <= grid->rows(); ++row) {
            if (grid->isGridRowHidden(row))
                continue;
            const QString text = grid->cellText(row, col);
            if (grid->fontMetrics().elidedText(text, Qt::ElideRight, room) != text)
                cut << text;
            if (!grid->isListCell(row, col))
                continue;
            QComboBox box;
            box.setFont(grid->font());
            box.addItems(grid->listFor(row, col));
            if (box.sizeHint().width() > grid->columnWidth(col) - gridLine)
                cut << grid->listFor(row, col).join(QLatin1Char('|'));
        }
    }
    return cut;
}
