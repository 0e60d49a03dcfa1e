/*
 * Emulates a registry on top of INI files: a root or open handle plus a sub-path becomes a
 * Location, and the Location becomes a file and a slash-separated QSettings key. The path-based
 * calls and the handle-based ones both go through resolve(), then share the same read, write and
 * existence helpers. Handles live in one process-wide table that holds locations rather than open
 * files, and the helpers build a QSettings for the duration of a call. Reads under LocalMachine
 * fall back to the machine defaults file, while writes and removals touch the user's file alone.
 */
#include "platform/Registry.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <optional>

namespace {

// An absolute position: one of the three roots and the path segments below it. An empty path means
// the root itself.
struct Location {
    qint32 root = 0;
    QStringList path;
};

// Maps each handle from openKey() or createKey() to its full location, so a handle stays usable
// after the handle it was opened from is closed.
QHash<qint32, Location>& openKeys() {
    static QHash<qint32, Location> keys;
    return keys;
}
// Handles count up from 0x100 and are not reused after closeKey(). The roots are negative as
// qint32, which keeps the two ranges apart.
qint32 g_nextHandle = 0x100;
QString g_defaultsOverride;

bool isRoot(qint32 handle) {
    return handle == Registry::ClassesRoot || handle == Registry::CurrentUser ||
           handle == Registry::LocalMachine;
}

// Empty segments are dropped, so leading, trailing and doubled separators don't matter: "A\\B/"
// with its mixed separators gives [A, B].
QStringList splitPath(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Yields nullopt just when the parent is neither a root nor an open handle. Otherwise the sub-path
// is appended to a copy of the parent's location: a handle on [Software] with "A\B" gives
// [Software, A, B], and the table entry stays as it was.
std::optional<Location> resolve(qint32 parent, const QString& subPath) {
    Location loc;
    if (isRoot(parent)) {
        loc.root = parent;
    } else {
        const auto it = openKeys().constFind(parent);
        if (it == openKeys().constEnd())
            return std::nullopt;
        loc = *it;
    }
    loc.path += splitPath(subPath);
    return loc;
}

QString groupOf(const Location& loc) {
    return loc.path.join(QLatin1Char('/'));
}

// The key's default value (empty name) is stored under "@", as registry exports write it.
QString settingsKey(const Location& loc, const QString& valueName) {
    // Path [A, B] with name "Port" gives "A/B/Port", and with an empty name "A/B/@". Directly at a
    // root there is no group, so the name stands alone without a leading slash.
    const QString name = valueName.isEmpty() ? QStringLiteral("@") : valueName;
    const QString group = groupOf(loc);
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

bool groupExists(QSettings& s, const QString& group) {
    if (group.isEmpty())
        return !s.allKeys().isEmpty();
    // allKeys() also lists keys of nested groups, so a key with no value of its own exists as soon
    // as a sub-key holds one.
    s.beginGroup(group);
    const bool exists = !s.allKeys().isEmpty();
    s.endGroup();
    return exists;
}

// On NotFound, type and data are left untouched. Plain INI entries come back as strings, so a
// number such as 9600 is reported as String.
qint32 readFrom(QSettings& s, const QString& key, Registry::ValueType& type, QString& data) {
    if (!s.contains(key))
        return Registry::NotFound;
    const QVariant v = s.value(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        type = Registry::ValueType::String;
        data = v.toString();
        break;
    case QMetaType::QStringList:
        // An unquoted comma in a hand-edited file makes a list; give the text as it was written.
        type = Registry::ValueType::Other;
        data = v.toStringList().join(QStringLiteral(", "));
        break;
    case QMetaType::QByteArray:
        type = Registry::ValueType::Other;
        data = QString::fromUtf8(v.toByteArray());
        break;
    default:
        type = Registry::ValueType::Other;
        data = v.toString();
        break;
    }
    return Registry::Success;
}

qint32 readLocation(const Location& loc, const QString& valueName, Registry::ValueType& type, QString& data) {
    const QString key = settingsKey(loc, valueName);
    QSettings user(Registry::userFile(loc.root), QSettings::IniFormat);
    // The user's file wins over the defaults value by value: overriding one value of a key leaves
    // its other values readable from the defaults.
    if (readFrom(user, key, type, data) == Registry::Success)
        return Registry::Success;
    if (loc.root == Registry::LocalMachine) {
        QSettings defaults(Registry::machineDefaultsFile(), QSettings::IniFormat);
        return readFrom(defaults, key, type, data);
    }
    return Registry::NotFound;
}

qint32 writeLocation(const Location& loc, const QString& valueName, const QString& data) {
    QSettings user(Registry::userFile(loc.root), QSettings::IniFormat);
    user.setValue(settingsKey(loc, valueName), data);
    // setValue() only changes memory; sync() does the saving, so status() can report a write
    // failure only after it.
    user.sync();
    if (user.status() != QSettings::NoError) {
        qCWarning(lcRegistry) << "cannot write" << user.fileName();
        return Registry::AccessDenied;
    }
    return Registry::Success;
}

bool locationExists(const Location& loc) {
    // A root exists even when its file is missing or empty.
    if (loc.path.isEmpty())
        return true;
    QSettings user(Registry::userFile(loc.root), QSettings::IniFormat);
    if (groupExists(user, groupOf(loc)))
        return true;
    if (loc.root == Registry::LocalMachine) {
        QSettings defaults(Registry::machineDefaultsFile(), QSettings::IniFormat);
        return groupExists(defaults, groupOf(loc));
    }
    return false;
}

} // namespace

QString Registry::makerRoot() {
    return QStringLiteral("Software\\BORVENA Electric Corp.\\");
}

QString Registry::programKey() {
    return makerRoot() + QStringLiteral("Quindalore");
}

bool Registry::read(qint32 root, const QString& keyPath, const QString& valueName, QString& value) {
    const auto loc = resolve(root, keyPath);
    if (!loc)
        return false;
    ValueType type;
    QString data;
    if (readLocation(*loc, valueName, type, data) != Success)
        return false;
    // Assigned only after a successful read; readOr() relies on this to keep its fallback.
    value = data;
    return true;
}

QString Registry::readOr(qint32 root, const QString& keyPath, const QString& valueName,
                         const QString& fallback) {
    QString value = fallback;
    read(root, keyPath, valueName, value);
    return value;
}

bool Registry::write(qint32 root, const QString& keyPath, const QString& valueName, const QString& data) {
    const auto loc = resolve(root, keyPath);
    return loc && writeLocation(*loc, valueName, data) == Success;
}

bool Registry::writeAll(qint32 root, const QList<Value>& values) {
    // With a true root, resolve() cannot fail, which is what allows the unchecked dereference in
    // the loop. An open handle is refused here, unlike in write().
    if (!isRoot(root))
        return false;
    QSettings user(userFile(root), QSettings::IniFormat);
    for (const Value& v : values) {
        const auto loc = resolve(root, v.keyPath);
        const QString key = settingsKey(*loc, v.valueName);
        // A file already holding every value is left as it is: saving it again costs a lock, a
        // rewrite and a flush to disk at every project opened.
        const QVariant current = user.value(key);
        // The type test matters for a missing value: its invalid variant converts to an empty
        // string and would otherwise pass for an existing empty text. Only the user's file is
        // compared, so a value equal to the machine default is still written.
        if (current.typeId() != QMetaType::QString || current.toString() != v.data)
            user.setValue(key, v.data);
    }
    user.sync();
    if (user.status() != QSettings::NoError) {
        qCWarning(lcRegistry) << "cannot write" << user.fileName();
        return false;
    }
    return true;
}

bool Registry::keyExists(qint32 root, const QString& keyPath) {
    const auto loc = resolve(root, keyPath);
    return loc && locationExists(*loc);
}

bool Registry::removeKey(qint32 root, const QString& keyPath) {
    return removeKeys(root, {keyPath});
}

bool Registry::removeKeys(qint32 root, const QStringList& keyPaths) {
    if (!isRoot(root))
        return false;
    QSettings user(userFile(root), QSettings::IniFormat);
    for (const QString& keyPath : keyPaths) {
        const auto loc = resolve(root, keyPath);
        // QSettings::remove() with an empty key would delete everything in the file.
        if (loc->path.isEmpty())
            return false; // never the whole root
        // Defaults are not touched, so under LocalMachine keyExists() can still be true
        // afterwards.
        user.remove(groupOf(*loc));
    }
    user.sync();
    return user.status() == QSettings::NoError;
}

qint32 Registry::openKey(qint32 parent, const QString& subPath, qint32& handle) {
    const auto loc = resolve(parent, subPath);
    if (!loc)
        return InvalidHandle;
    if (!locationExists(*loc))
        return NotFound;
    // Reached only on success, so a failed open leaves the caller's handle unchanged. Opening the
    // same key twice gives two independent handles.
    handle = g_nextHandle++;
    openKeys().insert(handle, *loc);
    return Success;
}

qint32 Registry::createKey(qint32 parent, const QString& subPath, qint32& handle) {
    const auto loc = resolve(parent, subPath);
    if (!loc)
        return InvalidHandle;
    // An INI file holds no empty groups: the key comes into being with its first value.
    handle = g_nextHandle++;
    // Nothing is written yet, so openKey() on a new path keeps returning NotFound until a value is
    // set through this handle.
    openKeys().insert(handle, *loc);
    return Success;
}

qint32 Registry::closeKey(qint32 handle) {
    // Roots are never put in the table, so closing one finds nothing to remove and gives
    // InvalidHandle.
    return openKeys().remove(handle) ? Success : InvalidHandle;
}

qint32 Registry::queryValue(qint32 handle, const QString& valueName, ValueType& type, QString& data) {
    // An empty sub-path resolves the handle to its own location; a root works as well.
    const auto loc = resolve(handle, QString());
    if (!loc)
        return InvalidHandle;
    return readLocation(*loc, valueName, type, data);
}

qint32 Registry::setValue(qint32 handle, const QString& valueName, const QString& data) {
    const auto loc = resolve(handle, QString());
    if (!loc)
        return InvalidHandle;
    return writeLocation(*loc, valueName, data);
}

QString Registry::storeDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quindalore");
}

QString Registry::userFile(qint32 root) {
    const char* name = root == ClassesRoot ? "classes.ini" : root == CurrentUser ? "user.ini" : "machine.ini";
    return storeDirectory() + QLatin1Char('/') + QLatin1String(name);
}

QString Registry::machineDefaultsFileName() {
    return QStringLiteral("MachineDefaults.ini");
}

QString Registry::machineDefaultsFile() {
    if (!g_defaultsOverride.isEmpty())
        return g_defaultsOverride;
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + machineDefaultsFileName();
}

void Registry::setMachineDefaultsFile(const QString& path) {
    g_defaultsOverride = path;
}

QString Registry::serialPortPath(int portNumber) {
    const QString fallback = QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
    const QString path =
        readOr(LocalMachine, programKey(), QStringLiteral("COM%1").arg(portNumber), QString()).trimmed();
    // A missing, empty or blank entry selects the fallback, whose numbering starts at zero: port 3
    // becomes /dev/ttyS2.
    return path.isEmpty() ? fallback : path;
}
