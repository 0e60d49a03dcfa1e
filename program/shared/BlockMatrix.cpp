/*
 * Keeps a table's text cells in one flat list, row after row, and turns 1-based (column, row)
 * pairs into offsets within it. Access by cell or row goes through check, which throws for a place
 * outside, while value answers with empty text instead. An offset depends on the width, so cells
 * must move whenever the column count changes.
 */
#include "shared/BlockMatrix.h"

#include "platform/ErrorReporter.h"

BlockMatrix::BlockMatrix(int columns, int rows) {
    resize(columns, rows);
}

void BlockMatrix::check(int column, int row) const {
    if (!contains(column, row))
        throw RuntimeError(9, QStringLiteral("BlockMatrix"),
                           QStringLiteral("Subscript out of range (column %1, row %2 of %3 x %4)")
                               .arg(column)
                               .arg(row)
                               .arg(m_columns)
                               .arg(m_rows));
}

const QString& BlockMatrix::cell(int column, int row) const {
    check(column, row);
    return m_cells[index(column, row)];
}

void BlockMatrix::setCell(int column, int row, const QString& text) {
    check(column, row);
    m_cells[index(column, row)] = text;
}

QString BlockMatrix::value(int column, int row) const {
    return contains(column, row) ? m_cells[index(column, row)] : QString();
}

void BlockMatrix::resize(int columns, int rows) {
    columns = qMax(0, columns);
    rows = qMax(0, rows);
    if (columns == m_columns && rows == m_rows)
        return;
    // Rows are stored one after another: with the width kept, rows are added or dropped at the end
    // in place, so a table read row by row grows in amortised steps instead of copying every row.
    if (columns == m_columns) {
        m_cells.resize(qsizetype(columns) * rows);
        m_rows = rows;
        return;
    }
    // A new width shifts the offsets: going from 2 to 3 columns, cell (1, 2) moves from offset 2
    // to 3. index still needs the old width during the copy, so m_columns changes after it.
    QVector<QString> cells(columns * rows);
    for (int r = 1; r <= qMin(rows, m_rows); ++r)
        for (int c = 1; c <= qMin(columns, m_columns); ++c)
            cells[(r - 1) * columns + (c - 1)] = m_cells[index(c, r)];
    m_cells = std::move(cells);
    m_columns = columns;
    m_rows = rows;
}

QVector<QString> BlockMatrix::rowCells(int row) const {
    check(1, row);
    return m_cells.mid(index(1, row), m_columns);
}

// Columns without an entry in cells become empty; surplus entries are ignored.
void BlockMatrix::setRowCells(int row, const QVector<QString>& cells) {
    check(1, row);
    for (int c = 1; c <= m_columns; ++c)
        m_cells[index(c, row)] = cells.value(c - 1);
}

// Places beyond the source come out empty, so the block may overhang the table.
BlockMatrix BlockMatrix::copyOut(int column, int row, int columns, int rows) const {
    BlockMatrix result(columns, rows);
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c)
            result.m_cells[result.index(c, r)] = value(column + c - 1, row + r - 1);
    return result;
}
