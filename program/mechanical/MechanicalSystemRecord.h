#pragma once

#include "shared/BlockMatrix.h"
#include "shared/StoredValue.h"
#include "shared/UnitKind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// The mechanical-system record the device keeps in eight parameters, and the procedures that
/// rewrite its rows in the model's table (ParameterColumn layout) when the system is edited.
///
///   Pn829, Pn82A  checksum, characters 1-8 and 9-16 (qx410_utils::Mech_System_Checksum)
///   Pn82B, Pn82C  N1, N2 (16-bit whole numbers)
///   Pn82D         programming resolution
///   Pn82E         type code, four digits read right to left: digit 0 machine units, 1 time base,
///                 2 system type, 3 encoder ("0213": encoder 0, Material Feeder, minutes, ft)
///   Pn82F, Pn830  measure, characters 1-8 and 9-16 (qx410_utils::Float_To_Dec)
///
/// The pseudo rows "Pn82E.0".."Pn82E.3" and "Pn82F.0" show the digits and the measure; they are
/// never stored or transferred.
///
/// The writers work on the table the window's grid is bound to. An edit still being typed is not
/// in its cell yet: the writers take it as `editRow` (a table row, 0 for none) and `editText`.
/// Each writer marks the record rows it rewrites with Dirty "1"; a writer returns true when it
/// marked anything, and the window then counts itself dirty. Whatever changes the measure, N1,
/// N2, the resolution or the type code rewrites the measure halves and the checksum together, so
/// the stored checksum always matches the stored record.
namespace MechanicalSystemRecord {

/// The record's parameter ids in device order.
const QStringList& RecordPns();
/// The seven parameters shared with the parameter editor.
const QStringList& EditorPns();
bool isRecordPn(const QString& pn);
bool isEditorPn(const QString& pn);

/// Digit `k` (0..3) of a type code: the character at position 4 - k, counted from 1 at the left;
/// the empty text when the code is too short.
QString CodeDigit(const QString& code, int k);

/// Device texts that dropped leading zeros, made whole again: `text` padded on the left with "0"
/// to `width` characters (longer texts are kept).
QString PadLeft(const QString& text, int width);

/// Table row whose Pn is `pn` (first match), or 0.
int FindRow(const BlockMatrix& m, const QString& pn);

/// Machine units text to digit 0: "cm" 0, "mm" 1, "inch" 2, "ft" 3, "deg" 4, "rad" 5, other 0.
int GetMachineUnitsIndex(const QString& strUnits);
/// Time base text to digit 1: "seconds" 0, "minutes" 1, other 0.
int GetTimeUnitsIndex(const QString& strUnits);

/// Recomputes the checksum into Pn829 / Pn82A from N1, N2, resolution, type code and measure (the
/// pending edit taken for its own row), rewriting the measure halves from the measure used.
bool UpdateCheckSum(BlockMatrix& m, int editRow = 0, const QString& editText = {});
/// Writes `sngMeasure` into Pn82F / Pn830 and recomputes the checksum.
bool UpdateMeasure(BlockMatrix& m, float sngMeasure);
/// Sets the encoder digit to `index` (Pn82E, Pn82E.3, checksum). `lngEncoderCount` becomes the
/// index's count for 0..2 and is kept for any other index.
bool UpdateEncoder(BlockMatrix& m, int index, qint32& lngEncoderCount);

/// What a change of the system type means for the window's flags.
struct SystemChange {
    bool systemDirty = false;          ///< differs from the committed system
    bool needUpdateOverTravel = false; ///< moved to or from the rotary table after the first load
};
/// Sets the system digit to `index` (Pn82E, Pn82E.2, the measure's description, checksum).
/// `intOldIndex` is the committed system: -1 takes `index`; otherwise a different index is
/// reported in `change`.
bool UpdateSystem(BlockMatrix& m, int index, qint16& intOldIndex, bool blnNotFirstLoad, SystemChange& change);
/// Sets digit 0 from a machine units text, then the checksum.
bool UpdateMachineUnitsBit(BlockMatrix& m, const QString& strUnits);
/// Sets digit 1 from a time base text, then the checksum.
bool UpdateTimeUnitsBit(BlockMatrix& m, const QString& strUnits);
/// Shows the user values (Pn81E..Pn822, the measure) with `intResolution` decimals. Marks nothing.
void UpdateValuesWithResolution(BlockMatrix& m, qint16 intResolution);
/// A value typed with a leading decimal separator gets a "0" in front in row `row`'s Value cell.
/// True when it did.
bool AppendLeadingZeroIfRequired(BlockMatrix& m, int row, const QString& editText);

/// The text of a measure as the table shows it before formatting: at most seven significant
/// digits, the locale's decimal separator.
QString MeasureText(float measure);
/// The kind of user unit parameter `pn` is shown in (Pn81E speed, Pn81F and Pn820 acceleration,
/// Pn821 and Pn822 distance); false for a parameter shown without one.
bool UnitKindOf(const QString& pn, UnitKind& kind);
/// A cell read as a 16-bit whole number (rounded half to even); false when it is none.
bool ToInt16(const QString& text, qint16& value);
/// A cell read as a number in the user's format (the C format accepted too); false when it is
/// none.
bool ToNumber(const QString& text, double& value);

/// Whether a record field read from the project file is one the program could have written: the
/// checksum halves eight decimal digits; N1 and N2 a whole number from 1 to 32767 and the
/// resolution one from 0 to 22, as the window takes them typed; the type code four (a longer text
/// is read by its last four) to eight decimal digits, whose last four are choices the window's
/// lists offer; the measure halves eight decimal digits of at most 65535, as Float_To_Dec writes
/// them. Any other id is not judged here.
bool IsStoredFieldValid(const QString& pn, const QString& text);
/// The measure of two stored halves when both are valid and the measure is one the window takes
/// typed (a finite number, not negative, within single range); none otherwise.
std::optional<float> StoredMeasure(const QString& high, const QString& low);

/// A record row as the project file holds it.
struct StoredRow {
    QString pn;
    QString value;
    QString controllerValue;
};
/// The record rows among `rows` whose `value` or `ControllerValue` breaks its rule, each once, in
/// the order given. Halves that are each valid but give a measure the window would refuse are
/// both named: the two together are the value.
QList<StoredValueFault> StoredRecordFaults(const QList<StoredRow>& rows);

} // namespace MechanicalSystemRecord
