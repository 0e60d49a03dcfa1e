#pragma once

#include <QString>
#include <QVector>

/// The one table type of the program: text cells addressed (column, row), both counted from 1.
/// An empty cell holds the empty text. Copies are independent (value semantics); a grid bound to a
/// matrix edits the owner's matrix in place through a reference.
class BlockMatrix {
public:
    BlockMatrix() = default;
    BlockMatrix(int columns, int rows);

    int Columns() const { return m_columns; }
    int Rows() const { return m_rows; }
    bool isEmpty() const { return m_columns == 0 || m_rows == 0; }
    bool contains(int column, int row) const {
        return column >= 1 && column <= m_columns && row >= 1 && row <= m_rows;
    }

    /// Reads one cell. Outside the table this raises run-time error 9 ("Subscript out of range").
    const QString& cell(int column, int row) const;
    /// Writes one cell. Outside the table this raises run-time error 9.
    void setCell(int column, int row, const QString& text);
    /// Reads one cell, or the empty text outside the table.
    QString value(int column, int row) const;

    /// Changes the size, keeping the cells that stay inside (new cells are empty).
    void resize(int columns, int rows);
    void clear() { resize(0, 0); }

    /// One row's cells, columns 1..Columns() at indexes 0..Columns()-1.
    QVector<QString> rowCells(int row) const;
    void setRowCells(int row, const QVector<QString>& cells);

    /// Copies out the block of the given size starting at (column, row).
    BlockMatrix copyOut(int column, int row, int columns, int rows) const;

    bool operator==(const BlockMatrix& other) const = default;

private:
    int index(int column, int row) const { return (row - 1) * m_columns + (column - 1); }
    void check(int column, int row) const;

    int m_columns = 0;
    int m_rows = 0;
    QVector<QString> m_cells;
};
