#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>

/// The settings store in the shape the program's registry calls expect: three roots (classes,
/// current user, local machine), keys as paths below a root, named text values.
///
/// Each root is one INI file in the user's configuration folder
/// (QStandardPaths::GenericConfigLocation + "/Quindalore", which follows XDG_CONFIG_HOME). The
/// local-machine root reads the user's own file first and then the read-only machine defaults file
/// that the build puts beside the executable (what an installer would have written:
/// "CurrentVersion", "ParameterDatabasePassword"); writes always go to the user's file, so an
/// ordinary user keeps machine values such as "Port" and "Rate".
///
/// Key paths are separated by "\" as the program spells them ("Software\BORVENA Electric
/// Corp.\Quindalore"); "/" is accepted as well. The empty value name stands for a key's default
/// value. Every value is text.
namespace Registry {

/// Predefined roots, passed as signed 32-bit handles like the program's calls do.
enum Root : qint32 {
    ClassesRoot = qint32(0x80000000u),
    CurrentUser = qint32(0x80000001u),
    LocalMachine = qint32(0x80000002u),
};

/// Status codes of the handle-level calls (0 is success, the others the platform's numbers).
enum Status : qint32 {
    Success = 0,
    NotFound = 2,      ///< key or value missing
    AccessDenied = 5,  ///< the store could not be written
    InvalidHandle = 6, ///< not a root nor an open key
};

/// Kind of a stored value: text, or something else a hand-edited file may hold (a list, bytes).
enum class ValueType { String, Other };

/// "Software\BORVENA Electric Corp.\" and the program's key below it.
QString makerRoot();
QString programKey();

// ---- simple calls (platform code uses these directly) ----

/// Reads a value; false when the key or value is missing (value left unchanged). A value that is
/// not text (a list or bytes in a hand-edited file) is read as text too.
bool read(qint32 root, const QString& keyPath, const QString& valueName, QString& value);
/// Reads with a default for a missing value.
QString readOr(qint32 root, const QString& keyPath, const QString& valueName, const QString& fallback);
/// Writes a value, creating the whole path. False when the file could not be written; callers
/// ignore that and keep running.
bool write(qint32 root, const QString& keyPath, const QString& valueName, const QString& data);
/// One value of a batch write.
struct Value {
    QString keyPath;
    QString valueName;
    QString data;
};
/// Writes several values of one root with a single save of its file (registration writes dozens).
bool writeAll(qint32 root, const QList<Value>& values);
/// True when the key holds a value or a sub-key (in the user file or, for the local machine, in
/// the defaults file).
bool keyExists(qint32 root, const QString& keyPath);
/// Removes a key with its values and sub-keys from the user file.
bool removeKey(qint32 root, const QString& keyPath);
/// Removes several keys with a single save of the file.
bool removeKeys(qint32 root, const QStringList& keyPaths);

// ---- handle-level calls (the component classes are written against these) ----

/// Opens an existing key below a root or an open key; `handle` gets a new handle.
qint32 openKey(qint32 parent, const QString& subPath, qint32& handle);
/// Creates the key (and every missing key on its path) or opens it.
qint32 createKey(qint32 parent, const QString& subPath, qint32& handle);
/// Closes an open key; closing a root or 0 is InvalidHandle, as on the platform.
qint32 closeKey(qint32 handle);
/// Reads a value of an open key (or a root).
qint32 queryValue(qint32 handle, const QString& valueName, ValueType& type, QString& data);
/// Writes a text value into an open key (or a root).
qint32 setValue(qint32 handle, const QString& valueName, const QString& data);

// ---- files ----

/// The folder holding the three INI files.
QString storeDirectory();
/// The user's file of a root ("classes.ini", "user.ini", "machine.ini" in storeDirectory()).
QString userFile(qint32 root);
/// The machine defaults file read under the local-machine root; by default
/// "MachineDefaults.ini" beside the executable.
QString machineDefaultsFile();
/// Points the machine defaults elsewhere (tests); an empty path restores the default.
void setMachineDefaultsFile(const QString& path);
/// File name of the machine defaults file in the program folder.
QString machineDefaultsFileName();

// ---- serial ports ----

/// Device path of serial port n ("COMn"): the local-machine value "COMn" under programKey()
/// when set, else /dev/ttyS<n-1>. Install with SerialPort::setPortPathResolver at start-up.
QString serialPortPath(int portNumber);

} // namespace Registry
