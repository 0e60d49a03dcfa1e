#include "shared/MiscRecords.h"

#include "platform/Database.h"

namespace MiscRecords {

bool isNamed(const Recordset& rs, const QString& name) {
    const QString field = QStringLiteral("PropertyName");
    return !rs.isNull(field) && rs.text(field).toLower() == name;
}

bool findNamed(Recordset& rs, const QString& name) {
    for (; !rs.Eof(); rs.MoveNext()) {
        if (isNamed(rs, name))
            return true;
    }
    return false;
}

} // namespace MiscRecords
