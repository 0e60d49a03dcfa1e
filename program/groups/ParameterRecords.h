#pragma once

#include "platform/Database.h"

#include <QString>
#include <QVariant>

/// The property groups' rows in the working copy's `tblParameters`: finding a parameter's record
/// and writing a row's values into it.
namespace ParameterRecords {

/// Moves to the first record whose `pn` is exactly `pn`; false when there is none.
inline bool findRecord(Recordset& rs, const QString& pn) {
    return rs.FindFirst(QStringLiteral("pn"), pn);
}

/// A text as the table stores it: never Null.
inline QVariant storedText(const QString& text) {
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

/// Writes a row's device value and shown value into the current record; `markDirty` also flags
/// the record for the next download.
inline void storeValues(Recordset& rs, const QString& device, const QString& value, bool markDirty) {
    rs.Edit();
    if (markDirty)
        rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
    rs.setField(QStringLiteral("ControllerValue"), storedText(device));
    rs.setField(QStringLiteral("value"), storedText(value));
    rs.Update();
}

} // namespace ParameterRecords
