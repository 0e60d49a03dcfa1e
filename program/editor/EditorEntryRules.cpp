/*
 * Tests a typed or stored parameter value against its row's limits or hex-digit rules and words
 * the message for a refused one. The float and integer checks look at the form first and at the
 * range second; the hex check brings the entry to four upper-case digits and then walks through
 * them. Limits come from a table that is only pointed to, so it must outlive this object, while
 * the digit rules are copies and need a new object when they change. Rows count from 1, the
 * per-row lists from 0.
 */
#include "editor/EditorEntryRules.h"

#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"
#include "shared/Columns.h"

#include <QHash>
#include <QLocale>

namespace {

/// A limit cell as a 32-bit number; an empty or damaged cell counts as 0, as the editor's read
/// of the definitions reports such cells when it reads them.
qint32 limitOf(const QString& text) {
    bool ok = false;
    // toInt also fails on decimal text such as "1.5" and on numbers past 32 bits, so these count
    // as 0 too.
    const qint32 value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

/// A typed number in the user's locale (the utility library accepted it already); each stored
/// value is checked this way when a project is read.
double entryOf(const QString& entry) {
    return NumberText::localeValue(entry);
}

/// The shortest general text of a double with the locale's decimal separator, as limits are
/// written in range messages (not brought to the project's decimals).
QString generalText(double value) {
    // Fifteen significant digits hide the noise of binary fractions: a limit of 1000 at factor 3
    // reads 333.333333333333. QString::number writes a point in any locale, hence the replacement.
    QString text = QString::number(value, 'g', 15);
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

} // namespace

// Both functions may be empty: the range check then uses factor 1 and the limit texts show plain
// counts.
EditorEntryRules::EditorEntryRules(const BlockMatrix* table, EditorNibbleData nibbles, Factor factor,
                                   CountsToUnits countsToUnits)
    : m_table(table), m_nibbles(std::move(nibbles)), m_factor(std::move(factor)),
      m_countsToUnits(std::move(countsToUnits)) {}

bool EditorEntryRules::unitKindOf(const QString& pn, UnitKind& kind) {
    static const QHash<QString, UnitKind> kinds = {
        {"Pn81B", UnitKind::Distance}, {"Pn81C", UnitKind::Distance},     {"Pn81D", UnitKind::Distance},
        {"Pn821", UnitKind::Distance}, {"Pn822", UnitKind::Distance},     {"Pn828", UnitKind::Distance},
        {"Pn81E", UnitKind::Speed},    {"Pn825", UnitKind::Speed},        {"Pn826", UnitKind::Speed},
        {"Pn827", UnitKind::Speed},    {"Pn81F", UnitKind::Acceleration}, {"Pn820", UnitKind::Acceleration},
    };
    const auto it = kinds.constFind(pn);
    // An unknown id leaves `kind` unwritten, so a caller must test the result before reading it.
    if (it == kinds.cend())
        return false;
    kind = it.value();
    return true;
}

QString EditorEntryRules::cell(int column, int row) const {
    return m_table ? m_table->value(column, row) : QString();
}

bool EditorEntryRules::isHexRow(int row) const {
    // value() gives 0 past the end of the list, so a row without an entry is no hex row.
    return m_nibbles.isNibble.value(row - 1) != 0;
}

int EditorEntryRules::ruleSetOf(int row) const {
    const qint32 number = m_nibbles.isNibble.value(row - 1);
    // The result is a position, not the number: with nibbleId {5, 9} a row holding 9 gives 1, and
    // one holding 7 gives 0.
    const qsizetype found = m_nibbles.nibbleId.indexOf(number);
    return found < 0 ? 0 : int(found);
}

std::array<qint32, 4> EditorEntryRules::allowed(int ruleSet) const {
    // Without any rule set the digits are limited by nothing but being hexadecimal.
    if (ruleSet < 0 || ruleSet >= m_nibbles.nibbleAllowed.size())
        return {16, 16, 16, 16};
    return m_nibbles.nibbleAllowed.at(ruleSet);
}

QString EditorEntryRules::GetUserUnitValue(int row, int column) const {
    const qint32 value = limitOf(cell(column, row));
    UnitKind kind;
    if (unitKindOf(cell(ParameterColumn::Pn, row), kind) && m_countsToUnits)
        return m_countsToUnits(value, kind);
    return QString::number(value);
}

QString EditorEntryRules::GetMaximumHex(int ruleSet) const {
    // Each pass puts the next higher digit in front: counts {16, 10, 0, 2} give F, 9F, 09F and
    // finally 109F.
    const std::array<qint32, 4> counts = allowed(ruleSet);
    QString text;
    for (int d = 0; d < 4; ++d)
        text.prepend(counts[d] > 0 ? QString::number(counts[d] - 1, 16).toUpper() : QStringLiteral("0"));
    return text;
}

bool EditorEntryRules::IsFloatDataValid(int row, const QString& entry, QString& message,
                                        Restore* restore) const {
    if (!Utility::dataValidation()->IsFloat(entry)) {
        message = "Value must be a float number in the range from " +
                  GetUserUnitValue(row, ParameterColumn::Min) + " and " +
                  GetUserUnitValue(row, ParameterColumn::Max) + ".\rPrevious value has been restored!";
        if (restore)
            *restore = Restore::Previous;
        return false;
    }
    // Set before the range check, so that a number out of range stays in the cell for correction.
    if (restore)
        *restore = Restore::KeepText;
    return IsFloatValueWithinUnitsRange(row, entry, message);
}

bool EditorEntryRules::IsFloatValueWithinUnitsRange(int row, const QString& entry, QString& message) const {
    // Rows outside the twelve user-unit parameters keep their limits as they are (factor 1).
    UnitKind kind = UnitKind::Distance;
    const bool userUnits = unitKindOf(cell(ParameterColumn::Pn, row), kind);
    const double factor = userUnits && m_factor ? m_factor(kind) : 1.0;
    // The cells hold device counts, and dividing by counts per unit gives user units: a maximum of
    // 5000 at factor 1000 admits entries up to 5. The exact quotient is compared, not one rounded
    // to the project's decimals.
    const double dblMin = double(limitOf(cell(ParameterColumn::Min, row))) / factor;
    const double dblMax = double(limitOf(cell(ParameterColumn::Max, row))) / factor;
    const double value = entryOf(entry);
    if (dblMin <= value && value <= dblMax)
        return true;
    message = "The value " + entry + " is out of the allowable range!\rValue must range from " +
              generalText(dblMin) + " to " + generalText(dblMax) + ".";
    return false;
}

bool EditorEntryRules::IsLongDataValid(int row, const QString& entry, QString& message,
                                       Restore* restore) const {
    if (!Utility::dataValidation()->IsLong(entry)) {
        message = "Value must be an integer in the range from " + cell(ParameterColumn::Min, row) + " and " +
                  cell(ParameterColumn::Max, row) + ".\rPrevious value has been restored!";
        if (restore)
            *restore = Restore::Previous;
        return false;
    }
    if (restore)
        *restore = Restore::KeepText;
    return IsLongValueWithinRange(row, entry, message);
}

bool EditorEntryRules::IsLongValueWithinRange(int row, const QString& entry, QString& message) const {
    // Compared as a double, which holds each 32-bit limit exactly.
    const double value = entryOf(entry);
    if (limitOf(cell(ParameterColumn::Min, row)) <= value &&
        value <= limitOf(cell(ParameterColumn::Max, row)))
        return true;
    message = "The value " + entry + " is out of the allowable range!\rValue must range from " +
              cell(ParameterColumn::Min, row) + " to " + cell(ParameterColumn::Max, row) + ".";
    return false;
}

bool EditorEntryRules::IsHexDataValid(int row, QString& entry, const QString& oldValue,
                                      QString& message) const {
    Utility::_clsUtility* utility = Utility::utility();
    const int ruleSet = ruleSetOf(row);
    // Upper case and padding come first, since the loop below compares single characters at four
    // fixed positions. The caller's text changes even when the entry is then refused.
    entry = entry.toUpper();
    if (entry.size() < 4)
        entry = utility->PadHEX(entry);
    if (entry.size() > 4) {
        message = "The value " + entry + " is greater than 4 hexadecimals!  Please modify!";
        return false;
    }
    if (!utility->IsHEX(entry)) {
        message = "The value " + entry + " contains non-hexadecimal characters!  Please modify!";
        return false;
    }
    // A row without a mask gets an empty text, in which no position reads "1", so none of its
    // digits is fixed.
    const QString mask = m_nibbles.nibbleFixed.value(row - 1);
    const std::array<qint32, 4> counts = allowed(ruleSet);
    for (int d = 0; d < 4; ++d) {
        const int at = 3 - d; // digit 0 is the rightmost character
        const QString digit = entry.mid(at, 1);
        if (mask.mid(at, 1) == QLatin1String("1") && digit != oldValue.mid(at, 1)) {
            message = "Value has uneditable digits!\rHexadecimal digit " + QString::number(d) +
                      " is not modifiable!\r(Digit 0 is right most digit.)";
            return false;
        }
        const qint32 count = counts[d];
        // A count of 10 admits 0 to 9 and a count of 16 every hexadecimal digit, while a count of
        // 0 admits nothing but 0. GetMaximumHex follows the same reading, so the message agrees
        // with the test.
        if ((count != 0 && utility->HEXToInt(digit) >= count) ||
            (count == 0 && digit != QLatin1String("0"))) {
            message = "Value has digit out of range!\rMinimum allowable value is 0000.\rMaximum allowable "
                      "value is " +
                      GetMaximumHex(ruleSet) + ".";
            return false;
        }
    }
    return true;
}
