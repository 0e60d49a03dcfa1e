/*
 * Builds a twelve-row parameter table in memory and serves it to the window through the owner
 * interface. The constructor fills the table and the hex-digit rules once; after that
 * LoadFromProject hands out the address of the same table, so a test can read back what the window
 * wrote and can change cells for the window to pick up. The enumerators are the matrix rows, and
 * less one they index the per-row digit rules, so the enum, the row() calls and the rules must
 * change together.
 */
#pragma once

// The parameter editor as its window sees it, for the window's tests.

#include "editor/frmEditor.h"
#include "shared/Columns.h"

// Rows count from 1, so the last enumerator is also the row count, 12. A row added at the end must
// become the new value of RowCount and needs its own row() call.
enum EditorRow {
    Pn000 = 1,
    Pn10B,
    Pn100,
    Pn202,
    Pn408,
    Pn512,
    Pn800,
    Pn802,
    Pn81B,
    Pn81E,
    Pn833,
    Pn834,
    RowCount = Pn834
};

/// The editor as its window sees it: a small table in the ParameterColumn layout, one hex-digit
/// rule set (digits 0 to 3 allow 16, 3, 1 and 0 values) and counts shown as "<counts>c".
class OwnerDouble : public EditorWindowOwner {
public:
    /// `session` and `project` as the window reaches them through its owner (none: offline, no units).
    explicit OwnerDouble(Session* session = nullptr, const clsPL2Project* project = nullptr)
        : m_session(session), m_project(project) {
        row(Pn000, "Pn000", "Basic Function Select", "0", "0", "100");
        row(Pn10B, "Pn10B", "Speed Control Option", "0010", "0000", "002F");
        row(Pn100, "Pn100", "Loop Mode", "On", "0", "2", "4", "Off|On|Auto");
        row(Pn202, "Pn202", "Electronic Gear Ratio (Numerator)", "4", "1", "1073741824");
        row(Pn408, "Pn408", "Torque Function Select", "0000", "0000", "1111");
        row(Pn512, "Pn512", "Output Signal Reversal", "0", "0", "1");
        // The value of a list row is the item's text, not its index, so it has to match one of the
        // items exactly.
        row(Pn800, "Pn800", "Communication Protocol", "RS422+Echo Back", "0", "1", "7",
            "RS422|RS422+Echo Back");
        row(Pn802, "Pn802", "Answer Mode", "OK=Answer", "0", "1", "8", "No Answer|OK=Answer");
        row(Pn81B, "Pn81B", "Forward Software Limit (inch)", "10.000", "-99999999", "99999999");
        table.setCell(ParameterColumn::Units, Pn81B, "Distance");
        row(Pn81E, "Pn81E", "Jog Speed", "1.000", "1", "99999999");
        table.setCell(ParameterColumn::Units, Pn81E, "speed");
        row(Pn833, "Pn833", "New Function A", "0", "0", "10");
        row(Pn834, "Pn834", "New Function B", "0", "0", "10");
        // row() leaves Dirty alone; each row starts at "0" so that a test can tell a newly marked
        // row from an untouched one.
        for (int r = 1; r <= RowCount; ++r)
            table.setCell(ParameterColumn::Dirty, r, "0");
        nibbles.isNibble = QVector<qint32>(RowCount, 0);
        // Both hex rows store 4, the one entry in nibbleId, and so share the single rule set
        // below. The vector starts at 0, hence row less one.
        nibbles.isNibble[Pn10B - 1] = 4;
        nibbles.isNibble[Pn408 - 1] = 4;
        nibbles.nibbleId = {4};
        nibbles.nibbleAllowed = {{16, 3, 1, 0}};
        nibbles.nibbleFixed = QStringList(RowCount, "0000");
    }
    void row(int r, const char* pn, const char* description, const char* value, const char* min,
             const char* max, const char* listId = "0", const char* items = "") {
        table.setCell(ParameterColumn::Category, r, QString(pn).startsWith("Pn8") ? "QX410" : "Basic");
        table.setCell(ParameterColumn::Pn, r, pn);
        table.setCell(ParameterColumn::Description, r, description);
        table.setCell(ParameterColumn::Value, r, value);
        table.setCell(ParameterColumn::Min, r, min);
        table.setCell(ParameterColumn::Max, r, max);
        table.setCell(ParameterColumn::ListID, r, listId);
        table.setCell(ParameterColumn::ListItem, r, items);
    }

    qint16 RowsInArray() const override { return qint16(table.Rows()); }
    BlockMatrix* LoadFromProject() override { return &table; }
    EditorNibbleData NibbleData() const override { return nibbles; }
    // The kind is ignored and no scaling is done: 99999999 becomes "99999999c". The suffix lets a
    // test see that a text came through this call.
    QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind) const override {
        return QString::number(lngFloat) + "c";
    }

    BlockMatrix table{ParameterColumn::Count, RowCount};
    EditorNibbleData nibbles;
    Session* session() const override { return m_session; }
    const clsPL2Project* project() const override { return m_project; }

private:
    // Neither pointer is owned; both objects must outlive the window that holds this double.
    Session* m_session;
    const clsPL2Project* m_project;
};
