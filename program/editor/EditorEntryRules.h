#pragma once

#include "shared/BlockMatrix.h"
#include "shared/Refusal.h"
#include "shared/UnitKind.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

/// The hex-digit data of the parameter editor's rows as its owner hands it out (copies).
struct EditorNibbleData {
    /// Per row, entry r - 1 for row r: the row's hex-digit rule-set number, 0 for other rows.
    QVector<qint32> isNibble;
    /// Per rule set: its number.
    QVector<qint32> nibbleId;
    /// Per rule set: the number of allowed values of digits 0 to 3 (digit 0 is the rightmost);
    /// 0 means the digit must be 0.
    QVector<std::array<qint32, 4>> nibbleAllowed;
    /// Per row, entry r - 1: four characters, "1" where the digit may not be changed, digit 0 last.
    QStringList nibbleFixed;
};

/// The checks the parameter editor makes on a typed value before it reaches the table, and the
/// limit texts its tool tips and messages show. They read the row's cells from the bound table;
/// every check returns true for a valid entry and otherwise gives the message to show.
class EditorEntryRules {
public:
    /// Device counts per user unit of a kind (the project's factors).
    using Factor = std::function<double(UnitKind)>;
    /// Device counts of a user-unit parameter as the user sees them (the owner's conversion).
    using CountsToUnits = std::function<QString(qint32, UnitKind)>;

    EditorEntryRules() = default;
    EditorEntryRules(const BlockMatrix* table, EditorNibbleData nibbles, Factor factor,
                     CountsToUnits countsToUnits);

    /// The kind of the twelve option-module parameters entered in user units; false for any
    /// other id.
    static bool unitKindOf(const QString& pn, UnitKind& kind);

    /// True when the row is a hex-digit parameter (its rule-set number is not 0).
    bool isHexRow(int row) const;
    /// Position of the row's rule set: the first whose number matches, else the first one.
    int ruleSetOf(int row) const;

    /// A limit cell (matrix column Min or Max) of the row in user units for the twelve user-unit
    /// parameters, else as a plain number; an empty or non-numeric cell counts as 0.
    QString GetUserUnitValue(int row, int column) const;
    /// The largest value rule set `ruleSet` admits, four hexadecimal digits, digit 0 last.
    QString GetMaximumHex(int ruleSet) const;

    /// A decimal number in user units, within the row's limits. A text that is no number is
    /// refused with the previous value restored (`restore`, when given, says so); one out of range
    /// is left for correction.
    bool IsFloatDataValid(int row, const QString& entry, QString& message, Restore* restore = nullptr) const;
    bool IsFloatValueWithinUnitsRange(int row, const QString& entry, QString& message) const;
    /// A 32-bit whole number within the row's limits; refusals as IsFloatDataValid's.
    bool IsLongDataValid(int row, const QString& entry, QString& message, Restore* restore = nullptr) const;
    bool IsLongValueWithinRange(int row, const QString& entry, QString& message) const;
    /// Four hexadecimal digits that respect the row's fixed digits and its rule set, compared
    /// with `oldValue` (the cell's current text). Upper-cases and pads `entry` to four digits.
    bool IsHexDataValid(int row, QString& entry, const QString& oldValue, QString& message) const;

private:
    QString cell(int column, int row) const;
    std::array<qint32, 4> allowed(int ruleSet) const;

    const BlockMatrix* m_table = nullptr;
    EditorNibbleData m_nibbles;
    Factor m_factor;
    CountsToUnits m_countsToUnits;
};
