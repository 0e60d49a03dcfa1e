/*
 * Checks the string table that the other code shares and the texts for the serial link's result
 * codes. Cells are addressed by column first, then row, both from 1. The resize tests pin down
 * that cells inside the new size survive and that cells once dropped come back empty.
 */
#include "platform/ErrorReporter.h"
#include "shared/BlockMatrix.h"
#include "shared/ResultCode.h"
#include "shared/UnitKind.h"

#include <gtest/gtest.h>

// Three columns by two rows: column 0, column 4 and row 3 lie outside. Access through cell and
// setCell throws there, while value returns an empty text.
TEST(BlockMatrix, CellsAreOneBasedAndStartEmpty) {
    BlockMatrix m(3, 2);
    m.setCell(3, 2, QStringLiteral("last"));
    EXPECT_EQ(m.cell(3, 2), QStringLiteral("last"));
    EXPECT_TRUE(m.cell(1, 1).isEmpty());
    EXPECT_THROW(m.cell(0, 1), RuntimeError);
    EXPECT_THROW(m.setCell(4, 1, QStringLiteral("x")), RuntimeError);
    EXPECT_THROW(m.cell(1, 3), RuntimeError);
    EXPECT_TRUE(m.value(4, 1).isEmpty());
}

TEST(BlockMatrix, CopiesAreIndependent) {
    BlockMatrix a(2, 2);
    a.setCell(1, 1, QStringLiteral("a"));
    BlockMatrix b = a;
    b.setCell(1, 1, QStringLiteral("b"));
    EXPECT_EQ(a.cell(1, 1), QStringLiteral("a"));
    EXPECT_NE(a, b);
}

TEST(BlockMatrix, ResizeKeepsCellsInside) {
    BlockMatrix m(2, 2);
    m.setCell(1, 1, QStringLiteral("11"));
    m.setCell(2, 2, QStringLiteral("22"));
    m.resize(3, 1);
    EXPECT_EQ(m.cell(1, 1), QStringLiteral("11"));
    EXPECT_TRUE(m.cell(3, 1).isEmpty());
    // The second row was dropped by the resize to one row, so "22" must not reappear.
    m.resize(3, 2);
    EXPECT_TRUE(m.cell(2, 2).isEmpty());
}

TEST(BlockMatrix, RowsAddedAndDroppedAtTheSameWidth) {
    // A table read row by row grows one row at a time; a row dropped and added again is empty.
    BlockMatrix m(2, 0);
    for (int r = 1; r <= 3; ++r) {
        m.resize(2, r);
        m.setCell(1, r, QString::number(r));
        m.setCell(2, r, QString::number(r * 10));
    }
    EXPECT_EQ(m.Rows(), 3);
    EXPECT_EQ(m.cell(2, 2), QStringLiteral("20"));
    // Shrinks to one row and grows again; row 1 keeps its cells and row 2 starts afresh.
    m.resize(2, 1);
    m.resize(2, 2);
    EXPECT_EQ(m.cell(1, 1), QStringLiteral("1"));
    EXPECT_EQ(m.cell(2, 1), QStringLiteral("10"));
    EXPECT_TRUE(m.cell(1, 2).isEmpty());
    EXPECT_TRUE(m.cell(2, 2).isEmpty());
}

TEST(BlockMatrix, CopyOutClipsAtTheEdges) {
    BlockMatrix target(3, 3);
    target.setCell(3, 3, QStringLiteral("a"));

    // Asks for columns 3 to 4 and rows 3 to 4 of a 3 x 3 table. Only one cell exists, but the
    // result keeps the size asked for.
    const BlockMatrix out = target.copyOut(3, 3, 2, 2);
    EXPECT_EQ(out.cell(1, 1), QStringLiteral("a"));
    EXPECT_TRUE(out.cell(2, 2).isEmpty());
}

TEST(BlockMatrix, RowCellsRoundTrip) {
    BlockMatrix m(3, 2);
    m.setRowCells(2, {QStringLiteral("x"), QStringLiteral("y")});
    // A row shorter than the table is filled up with empty cells to the full width.
    EXPECT_EQ(m.rowCells(2), (QVector<QString>{QStringLiteral("x"), QStringLiteral("y"), QString()}));
}

// Codes 0 to -8 have a text; unknown negative codes and positive ones give an empty one.
TEST(ResultCode, LinkTexts) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {0, "Success."},
        {-1, "Communications port not opened."},
        {-2, "No response error."},
        {-3, "Response does not match command error."},
        {-4, "Invalid command selector error."},
        {-5, "Read value not found error."},
        {-6, "Unsuccessful response error."},
        {-7, "Communications could not be established."},
        {-8, "Busy!  Not ready for serial command."},
        {-9, ""},
        {-900, ""},
        {5, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Result::linkText(c.code), QString::fromLatin1(c.text)) << c.code;
}
