#pragma once

// What a grid shows of its texts: the cells the view's style would shorten with an ellipsis, and
// the list items an open drop-down would cut, measured as the style draws them.

#include "shared/BlockMatrixGrid.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QScreen>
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

/// The shortened texts of `grid` that break the rule: a text is shortened only once `window` has
/// grown to the screen's width (less its frame), and then its cell's tool tip shows it whole.
inline QStringList textsCutWithoutReason(const BlockMatrixGrid* grid, const QWidget* window) {
    const int frameAllowance = 32;
    const bool atScreenEdge =
        window->width() + frameAllowance >= window->screen()->availableGeometry().width();
    QStringList wrong;
    for (const QString& text : shortenedTexts(grid)) {
        if (!atScreenEdge) {
            wrong << QStringLiteral("cut below the screen's width: ") + text;
            continue;
        }
        bool tipped = false;
        for (int row = 1; row <= grid->rows() && !tipped; ++row)
            for (int col = 0; col < grid->model()->columnCount() && !tipped; ++col)
                tipped = grid->cellText(row, col) == text && grid->cellToolTip(row, col).startsWith(text);
        if (!tipped)
            wrong << QStringLiteral("cut without its tool tip: ") + text;
    }
    return wrong;
}
