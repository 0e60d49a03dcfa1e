#pragma once

#include <QString>

class Recordset;

/// The project file's table of single values (`tblMisc`): one record a value, found by its name
/// (`PropertyName`, any letter case), the value as text in `value`.
namespace MiscRecords {

inline const QString kTable = QStringLiteral("tblMisc");

/// The record at `rs` is the one named `name` (lower case), whatever the letter case it was
/// written in.
bool isNamed(const Recordset& rs, const QString& name);
/// Moves `rs` to the first record named `name` (lower case) from where it stands; false at the end.
bool findNamed(Recordset& rs, const QString& name);
/// The value of the first record named `name` (lower case); the empty text when the table has no
/// such record or it holds no value.
QString valueOf(Recordset& rs, const QString& name);
/// Writes `value` into the first record named `name` (lower case), adding the record when the
/// table has none (a file made before the value was kept).
void store(Recordset& rs, const QString& name, const QString& value);

} // namespace MiscRecords
