#pragma once

#include <QString>

/// Names inside the servo parameter database that the program's database library and the
/// generator of the shipped database must agree on. The table names that the program's readers
/// use come from `tablemanager` at run time; these are the ones behind them.
namespace VexInfoLayout {
/// Every parameter definition for every motor capacity; the library copies the rows that fit the
/// connected motor into the user-parameter table that `tablemanager` names.
inline const QString masterTable = QStringLiteral("parameter_master");
/// The motor capacity range (watts, inclusive) a master row applies to; not copied.
inline const QString capacityMin = QStringLiteral("capacity_min");
inline const QString capacityMax = QStringLiteral("capacity_max");
/// Largest motor capacity the database describes.
constexpr int largestCapacity = 99999;
inline const QString tableManager = QStringLiteral("tablemanager");
} // namespace VexInfoLayout
