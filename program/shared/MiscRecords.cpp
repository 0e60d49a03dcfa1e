/*
 * Reads and writes single named values by a linear search from the first record, so among
 * duplicate names the first one counts. The search leaves the recordset on its match, and the
 * following read or edit relies on that position.
 */
#include "shared/MiscRecords.h"

#include "platform/Database.h"

namespace MiscRecords {

bool isNamed(const Recordset& rs, const QString& name) {
    const QString field = QStringLiteral("PropertyName");
    return !rs.isNull(field) && rs.text(field).toLower() == name;
}

bool findNamed(Recordset& rs, const QString& name) {
    // Starts at the current record, so a caller looking for a further match must step past the
    // last one first.
    for (; !rs.Eof(); rs.MoveNext()) {
        if (isNamed(rs, name))
            return true;
    }
    return false;
}

namespace {
void fromTheFirst(Recordset& rs) {
    if (rs.RecordCount() > 0)
        rs.MoveFirst();
}
} // namespace

QString valueOf(Recordset& rs, const QString& name) {
    fromTheFirst(rs);
    if (!findNamed(rs, name) || rs.isNull(QStringLiteral("value")))
        return QString();
    return rs.text(QStringLiteral("value"));
}

void store(Recordset& rs, const QString& name, const QString& value) {
    fromTheFirst(rs);
    if (findNamed(rs, name)) {
        rs.Edit();
    } else {
        rs.AddNew();
        rs.setField(QStringLiteral("PropertyName"), name);
    }
    // No value is the empty text, never a missing one.
    rs.setField(QStringLiteral("value"), value.isNull() ? QStringLiteral("") : value);
    rs.Update();
}

} // namespace MiscRecords
