/*
 * Keeps the mechanical system's rows of a parameter table consistent with each other and checks
 * stored ones. A change of encoder, system or units rewrites one digit of the Pn82E code; then the
 * inputs are read back from the table, and measure halves and checksum are derived from them and
 * written. Rewritten record rows get "1" in the dirty column. The functions keep no state between
 * calls, so the table passed in is the only record. Stored texts are checked field by field, and
 * the two measure halves also as a pair.
 */
#include "mechanical/MechanicalSystemRecord.h"

#include "mechanical/clsPL2MechanicalSystem.h"
#include "mechanical/qx410_utils.h"
#include "platform/UtilityBinding.h"
#include "shared/Columns.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>

namespace MechanicalSystemRecord {

namespace {
using Col = int;
constexpr Col PnCol = ParameterColumn::Pn;
constexpr Col ValueCol = ParameterColumn::Value;
constexpr Col DirtyCol = ParameterColumn::Dirty;

/// The inputs of the checksum as the table holds them.
struct Inputs {
    qint16 n1 = 0;
    qint16 n2 = 0;
    qint16 resolution = 0;
    QString code;
    float measure = 0;
};

// A cell that is no number counts as 0: the window's checks keep such texts out of these rows,
// and a writer must not fail half way through the record.
qint16 wholeOrZero(const QString& text) {
    qint16 v = 0;
    return ToInt16(text, v) ? v : qint16(0);
}

float measureOrZero(const QString& text) {
    double v = 0;
    return ToNumber(text, v) ? static_cast<float>(v) : 0.0f;
}

// Rows count from 1. A missing row leaves 0 or an empty code, and of repeated rows the last one
// wins. The measure comes from the Pn82F.0 row, not from the halves in Pn82F and Pn830.
Inputs readInputs(const BlockMatrix& m) {
    Inputs in;
    for (int r = 1; r <= m.Rows(); ++r) {
        const QString& pn = m.cell(PnCol, r);
        const QString& value = m.cell(ValueCol, r);
        if (pn == QLatin1String("Pn82B"))
            in.n1 = wholeOrZero(value);
        else if (pn == QLatin1String("Pn82C"))
            in.n2 = wholeOrZero(value);
        else if (pn == QLatin1String("Pn82D"))
            in.resolution = wholeOrZero(value);
        else if (pn == QLatin1String("Pn82E"))
            in.code = value;
        else if (pn == QLatin1String("Pn82F.0"))
            in.measure = measureOrZero(value);
    }
    return in;
}

// Writes and flags every row with this name, even if the value is the same; false means there was
// no such row.
bool setMarked(BlockMatrix& m, const QString& pn, const QString& value) {
    bool marked = false;
    for (int r = 1; r <= m.Rows(); ++r) {
        if (m.cell(PnCol, r) == pn) {
            m.setCell(ValueCol, r, value);
            m.setCell(DirtyCol, r, QStringLiteral("1"));
            marked = true;
        }
    }
    return marked;
}

/// Like setMarked, but a row that already holds `value` keeps its flag: an unchanged measure
/// half needs no download.
bool setMarkedIfChanged(BlockMatrix& m, const QString& pn, const QString& value) {
    bool marked = false;
    for (int r = 1; r <= m.Rows(); ++r) {
        if (m.cell(PnCol, r) == pn && m.cell(ValueCol, r) != value) {
            m.setCell(ValueCol, r, value);
            m.setCell(DirtyCol, r, QStringLiteral("1"));
            marked = true;
        }
    }
    return marked;
}

// Leaves the dirty flag alone. It serves the rows Pn82E.2 and Pn82E.3, which repeat single digits
// of the code and are not in RecordPns().
void setValue(BlockMatrix& m, const QString& pn, const QString& value) {
    for (int r = 1; r <= m.Rows(); ++r)
        if (m.cell(PnCol, r) == pn)
            m.setCell(ValueCol, r, value);
}

/// Measure halves and checksum from one set of inputs, so the two always agree.
bool writeRecord(BlockMatrix& m, const Inputs& in) {
    // The text is cut into two halves of eight characters, the first for Pn82F and the second for
    // Pn830.
    const QString measure = qx410_utils::Float_To_Dec(in.measure);
    bool marked = setMarkedIfChanged(m, QStringLiteral("Pn82F"), measure.left(8));
    // The call stands to the left of the "or": the other way round, a true `marked` would skip the
    // write. The same holds for the lines below.
    marked = setMarkedIfChanged(m, QStringLiteral("Pn830"), measure.mid(8, 8)) || marked;
    const QString checksum =
        qx410_utils::Mech_System_Checksum(in.n1, in.n2, in.resolution, in.measure, in.code);
    // The checksum rows are flagged on every write, changed or not, while the halves above are
    // flagged only on a change.
    marked = setMarked(m, QStringLiteral("Pn829"), checksum.left(8)) || marked;
    marked = setMarked(m, QStringLiteral("Pn82A"), checksum.mid(8, 8)) || marked;
    return marked;
}

QString codeOf(const BlockMatrix& m) {
    // Row 0 means not found, which is possible because rows start at 1.
    const int row = FindRow(m, QStringLiteral("Pn82E"));
    return row ? m.cell(ValueCol, row) : QString();
}

/// Rewrites the type code of the first Pn82E row; false without one.
bool setCode(BlockMatrix& m, const QString& code) {
    const int row = FindRow(m, QStringLiteral("Pn82E"));
    if (!row)
        return false;
    m.setCell(ValueCol, row, code);
    m.setCell(DirtyCol, row, QStringLiteral("1"));
    return true;
}
} // namespace

// The eight rows that make up the record. Names with a suffix, such as Pn82F.0, are left out, and
// isRecordPn() compares whole names, so it refuses them.
const QStringList& RecordPns() {
    static const QStringList pns = {QStringLiteral("Pn829"), QStringLiteral("Pn82A"), QStringLiteral("Pn82B"),
                                    QStringLiteral("Pn82C"), QStringLiteral("Pn82D"), QStringLiteral("Pn82E"),
                                    QStringLiteral("Pn82F"), QStringLiteral("Pn830")};
    return pns;
}

const QStringList& EditorPns() {
    static const QStringList pns = {QStringLiteral("Pn202"), QStringLiteral("Pn203"), QStringLiteral("Pn81E"),
                                    QStringLiteral("Pn81F"), QStringLiteral("Pn820"), QStringLiteral("Pn821"),
                                    QStringLiteral("Pn822")};
    return pns;
}

bool isRecordPn(const QString& pn) {
    return RecordPns().contains(pn);
}

bool isEditorPn(const QString& pn) {
    return EditorPns().contains(pn);
}

// Digit k counts from the right of a four-digit code: in "2014" digit 0 is "4" and digit 3 is "2".
// A longer code has to be cut to its last four digits first.
QString CodeDigit(const QString& code, int k) {
    return code.mid(3 - k, 1);
}

// PadLeft("42", 8) gives "00000042"; a text already longer than `width` is not shortened.
QString PadLeft(const QString& text, int width) {
    return text.rightJustified(width, QLatin1Char('0'));
}

int FindRow(const BlockMatrix& m, const QString& pn) {
    for (int r = 1; r <= m.Rows(); ++r)
        if (m.cell(PnCol, r) == pn)
            return r;
    return 0;
}

// The position in this list is the digit written into the type code, so the order must not change.
// "ft" gives 3, and an unknown unit gives 0 like "cm".
int GetMachineUnitsIndex(const QString& strUnits) {
    static const QStringList units = {QStringLiteral("cm"), QStringLiteral("mm"),  QStringLiteral("inch"),
                                      QStringLiteral("ft"), QStringLiteral("deg"), QStringLiteral("rad")};
    const int i = static_cast<int>(units.indexOf(strUnits));
    return i < 0 ? 0 : i;
}

int GetTimeUnitsIndex(const QString& strUnits) {
    return strUnits == QLatin1String("minutes") ? 1 : 0;
}

// Recomputes halves and checksum as if `editText` already stood in row `editRow`; the edited cell
// itself is not written. A row number outside the table means the table is taken as it is.
bool UpdateCheckSum(BlockMatrix& m, int editRow, const QString& editText) {
    Inputs in = readInputs(m);
    if (editRow > 0 && editRow <= m.Rows()) {
        const QString& pn = m.cell(PnCol, editRow);
        if (pn == QLatin1String("Pn82B"))
            in.n1 = wholeOrZero(editText);
        else if (pn == QLatin1String("Pn82C"))
            in.n2 = wholeOrZero(editText);
        else if (pn == QLatin1String("Pn82D"))
            in.resolution = wholeOrZero(editText);
        else if (pn == QLatin1String("Pn82E"))
            in.code = editText;
        else if (pn == QLatin1String("Pn82F.0"))
            in.measure = measureOrZero(editText);
    }
    return writeRecord(m, in);
}

// Uses the given measure in place of the one in the Pn82F.0 row, which stays unwritten.
bool UpdateMeasure(BlockMatrix& m, float sngMeasure) {
    Inputs in = readInputs(m);
    in.measure = sngMeasure;
    return writeRecord(m, in);
}

bool UpdateEncoder(BlockMatrix& m, int index, qint32& lngEncoderCount) {
    // The encoder is the first digit of a four-digit code: index 2 turns "0014" into "2014".
    bool marked = setCode(m, QString::number(index) + codeOf(m).right(3));
    setValue(m, QStringLiteral("Pn82E.3"), QString::number(index));
    // The code has to be in the table before this call, because the checksum inputs are read from
    // there.
    marked = UpdateCheckSum(m) || marked;
    // For an index outside 0 to 2 the caller's count keeps its old value.
    if (index >= 0 && index <= 2)
        lngEncoderCount = clsPL2MechanicalSystem::EncoderCountOf(index);
    return marked;
}

bool UpdateSystem(BlockMatrix& m, int index, qint16& intOldIndex, bool blnNotFirstLoad,
                  SystemChange& change) {
    const QString old = codeOf(m);
    // The system is the second digit: index 3 turns "2014" into "2314".
    bool marked = setCode(m, old.left(1) + QString::number(index) + old.right(2));
    setValue(m, QStringLiteral("Pn82E.2"), QString::number(index));
    for (int r = 1; r <= m.Rows(); ++r)
        if (m.cell(PnCol, r) == QLatin1String("Pn82F.0"))
            m.setCell(ParameterColumn::Description, r,
                      clsPL2MechanicalSystem::GetSystemMeasureDescription(index));
    marked = UpdateCheckSum(m) || marked;

    change = SystemChange{};
    // -1 stands for no earlier choice: the index is recorded and no change is reported. In the
    // other branch intOldIndex is only compared, so keeping it up to date is left to the caller.
    if (intOldIndex == -1) {
        intOldIndex = static_cast<qint16>(index);
    } else {
        change.systemDirty = index != intOldIndex;
        const bool wasRotary = intOldIndex == clsPL2MechanicalSystem::RotaryTable;
        const bool isRotary = index == clsPL2MechanicalSystem::RotaryTable;
        // True only if exactly one of the old and new systems is the rotary table; a change
        // between two other systems does not count.
        change.needUpdateOverTravel = blnNotFirstLoad && wasRotary != isRotary;
    }
    return marked;
}

bool UpdateMachineUnitsBit(BlockMatrix& m, const QString& strUnits) {
    // The machine unit is the last digit: "inch" turns "2014" into "2012". Without a Pn82E row the
    // checksum is left alone too.
    if (!setCode(m, codeOf(m).left(3) + QString::number(GetMachineUnitsIndex(strUnits))))
        return false;
    UpdateCheckSum(m);
    return true;
}

bool UpdateTimeUnitsBit(BlockMatrix& m, const QString& strUnits) {
    const QString old = codeOf(m);
    // The time unit is the third digit: "minutes" turns "2014" into "2114" only at that place, so
    // the system digit has to be carried over by left(2).
    if (!setCode(m, old.left(2) + QString::number(GetTimeUnitsIndex(strUnits)) + old.right(1)))
        return false;
    UpdateCheckSum(m);
    return true;
}

// Changes only how these values are written out: no row is flagged, and measure halves and
// checksum are not recomputed.
void UpdateValuesWithResolution(BlockMatrix& m, qint16 intResolution) {
    static const QStringList shown = {QStringLiteral("Pn81E"), QStringLiteral("Pn81F"),
                                      QStringLiteral("Pn820"), QStringLiteral("Pn821"),
                                      QStringLiteral("Pn822"), QStringLiteral("Pn82F.0")};
    for (int r = 1; r <= m.Rows(); ++r)
        if (shown.contains(m.cell(PnCol, r)))
            m.setCell(ValueCol, r,
                      Utility::utility()->ChangeIndividualResolution(m.cell(ValueCol, r), intResolution));
}

bool AppendLeadingZeroIfRequired(BlockMatrix& m, int row, const QString& editText) {
    const QString separator = Utility::utility()->GetDecimalSeparator();
    // An empty separator has to be refused, since every text starts with an empty string.
    // Otherwise ".5" becomes "0.5" with a point as separator, while "-.5" is left alone.
    if (separator.isEmpty() || !editText.startsWith(separator) || !m.contains(ValueCol, row))
        return false;
    m.setCell(ValueCol, row, QStringLiteral("0") + editText);
    return true;
}

QString MeasureText(float measure) {
    QLocale locale;
    // Without this option 1234.5 could come out with a group separator between the 1 and the 2.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(static_cast<double>(measure), 'G', 7);
}

bool ToNumber(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    // The default locale goes first and so decides any text that both locales accept; the C locale
    // is the fallback for a decimal point.
    double v = QLocale().toDouble(t, &ok);
    if (!ok)
        v = QLocale::c().toDouble(t, &ok);
    // `value` is written only on success, so callers can keep a default in it.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ToInt16(const QString& text, qint16& value) {
    double v = 0;
    if (!ToNumber(text, v))
        return false;
    // Rounds before the range check: 32767.4 becomes 32767 and passes, 32767.5 becomes 32768 and
    // is refused. In the default rounding mode halves go to the even number, so 2.5 gives 2.
    v = std::nearbyint(v);
    if (v < -32768 || v > 32767)
        return false;
    value = static_cast<qint16>(v);
    return true;
}

// `kind` stays untouched when the name has no unit kind.
bool UnitKindOf(const QString& pn, UnitKind& kind) {
    if (pn == QLatin1String("Pn81F") || pn == QLatin1String("Pn820"))
        kind = UnitKind::Acceleration;
    else if (pn == QLatin1String("Pn81E"))
        kind = UnitKind::Speed;
    else if (pn == QLatin1String("Pn821") || pn == QLatin1String("Pn822"))
        kind = UnitKind::Distance;
    else
        return false;
    return true;
}

namespace {
bool isDigits(const QString& text, qsizetype least, qsizetype most) {
    if (text.size() < least || text.size() > most)
        return false;
    // Only the ASCII digits pass, so signs, spaces and digits of other scripts are refused.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

/// The largest choice of each type code digit, digit 0 (machine units) first: the window's lists
/// offer nothing beyond.
constexpr std::array<char16_t, 4> kLastChoice = {u'5', u'1', u'4', u'2'};
} // namespace

bool IsStoredFieldValid(const QString& pn, const QString& text) {
    if (pn == QLatin1String("Pn829") || pn == QLatin1String("Pn82A"))
        return isDigits(text, 8, 8);
    if (pn == QLatin1String("Pn82B") || pn == QLatin1String("Pn82C"))
        return StoredValue::isWholeNumber(text, 1, 32767);
    if (pn == QLatin1String("Pn82D"))
        return StoredValue::isWholeNumber(text, 0, 22);
    if (pn == QLatin1String("Pn82E")) {
        if (!isDigits(text, 4, 8))
            return false;
        // Only the last four digits are judged, and the length check ensures they exist. "2114"
        // passes; "2124" fails because digit 1 is 2 and its limit is 1.
        for (int k = 0; k < 4; ++k)
            if (CodeDigit(text.right(4), k).at(0).unicode() > kLastChoice[k])
                return false;
        return true;
    }
    // Each half holds 16 bits in eight decimal digits: "00065535" passes and "00065536" does not.
    // Eight digits fit an int, so toInt() cannot overflow.
    if (pn == QLatin1String("Pn82F") || pn == QLatin1String("Pn830"))
        return isDigits(text, 8, 8) && text.toInt() <= 0xFFFF;
    // Names outside the record are not judged here and count as valid.
    return true;
}

// Joins the halves with the high one first. Nothing is returned if a half is invalid by itself or
// if the number they form is negative or not finite.
std::optional<float> StoredMeasure(const QString& high, const QString& low) {
    if (!IsStoredFieldValid(QStringLiteral("Pn82F"), high) ||
        !IsStoredFieldValid(QStringLiteral("Pn830"), low))
        return std::nullopt;
    bool ok = false;
    const float measure = qx410_utils::Dec_To_Float(high + low, &ok);
    // The bound of the window's check of a typed measure (a single, so never infinite).
    constexpr float largest = 3.402823E+38f;
    if (!ok || !std::isfinite(measure) || measure < 0 || measure > largest)
        return std::nullopt;
    return measure;
}

QList<StoredValueFault> StoredRecordFaults(const QList<StoredRow>& rows) {
    // Field 0 is `value`, 1 `ControllerValue`.
    const auto text = [](const StoredRow& row, int field) {
        return field == 0 ? row.value : row.controllerValue;
    };
    // The halves are collected in a pass of their own, because the rows may come in any order and
    // each half can only be judged with its partner.
    std::array<QString, 2> high;
    std::array<QString, 2> low;
    for (const StoredRow& row : rows) {
        for (int field = 0; field < 2; ++field) {
            if (row.pn == QLatin1String("Pn82F"))
                high[field] = text(row, field);
            else if (row.pn == QLatin1String("Pn830"))
                low[field] = text(row, field);
        }
    }
    std::array<bool, 2> measureRefused{};
    // The pair is refused only when both halves are valid alone. A half that is malformed or
    // missing therefore does not put the blame on its partner.
    for (int field = 0; field < 2; ++field)
        measureRefused[field] = IsStoredFieldValid(QStringLiteral("Pn82F"), high[field]) &&
                                IsStoredFieldValid(QStringLiteral("Pn830"), low[field]) &&
                                !StoredMeasure(high[field], low[field]);

    QList<StoredValueFault> faults;
    for (const StoredRow& row : rows) {
        if (!isRecordPn(row.pn))
            continue;
        const bool half = row.pn == QLatin1String("Pn82F") || row.pn == QLatin1String("Pn830");
        for (int field = 0; field < 2; ++field) {
            if (!IsStoredFieldValid(row.pn, text(row, field)) || (half && measureRefused[field])) {
                faults << StoredValueFault{QStringLiteral("tblParameters"), row.pn,
                                           field == 0 ? QStringLiteral("value")
                                                      : QStringLiteral("ControllerValue"),
                                           text(row, field)};
                // One fault for each row at most: if `value` is faulty, `ControllerValue` is not
                // looked at.
                break;
            }
        }
    }
    return faults;
}

} // namespace MechanicalSystemRecord
