#include "support/WorkingCopy.h"

#include "platform/Database.h"
#include "support/TestEnvironment.h"

#include <QFile>

namespace {
/// Moves `rs` to the first record whose `keyField` holds `key`; false (at the end) without one.
bool seek(Recordset& rs, const char* keyField, int key) {
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QLatin1String(keyField)).toInt() == key)
            return true;
    return false;
}
} // namespace

namespace WorkingCopy {

bool fromTemplate(const QString& path) {
    if (!QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

QString stored(const QString& path, const char* table, const char* keyField, int key, const char* field) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QLatin1String(table), QStringLiteral("ID"));
    if (!seek(rs, keyField, key))
        return QStringLiteral("<no record>");
    return rs.isNull(QLatin1String(field)) ? QStringLiteral("<null>") : rs.text(QLatin1String(field));
}

void store(const QString& path, const char* table, const char* keyField, int key,
           const QList<std::pair<const char*, QVariant>>& fields) {
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(QLatin1String(table), QStringLiteral("ID"));
    if (!seek(rs, keyField, key))
        return;
    rs.Edit();
    for (const auto& [name, value] : fields)
        rs.setField(QLatin1String(name), value);
    rs.Update();
}

} // namespace WorkingCopy
