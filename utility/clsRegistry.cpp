/*
 * Reads and writes registry text values and creates keys, passing success back as a bool, a status
 * number or a QVariant. The three string readers share one helper that opens the key, queries,
 * closes and checks the length, and they differ in the length allowed and in how the text is
 * handed out. The other query route uses an open handle and tells a missing value from one that is
 * not a string. No handle is kept between calls. At the end, a table offers the methods by name,
 * turning a list of QVariant arguments into typed calls.
 */
#include "UtilityClasses.h"

#include "platform/Registry.h"

namespace {

// Buffer sizes of the readers; the terminator counts, so 254 characters is the longest value the
// short forms read.
constexpr int ShortBuffer = 255;
// By the same count, the long form reads up to 25499 characters.
constexpr int LongBuffer = 25500;

// Leaves out untouched on every failure, so a caller can preset a default and ignore the result.
bool readValue(qint32 hKey, const QString& subKey, const QString& valueName, int bufferSize, QString& out) {
    qint32 handle = 0;
    if (Registry::openKey(hKey, subKey, handle) != Registry::Success)
        return false;
    Registry::ValueType type;
    QString data;
    const qint32 status = Registry::queryValue(handle, valueName, type, data);
    // Closed before the status is looked at, so the handle is released on the failure path too.
    Registry::closeKey(handle);
    // A value that is too long fails as a whole instead of being cut: with the short limit, 254
    // characters pass (254 + 1 = 255) and 255 fail.
    if (status != Registry::Success || data.size() + 1 > bufferSize)
        return false;
    // A value of zero length is the empty text, read successfully.
    out = data;
    return true;
}

} // namespace

namespace Utility {

bool clsRegistry::GetStringKeyValue(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                    QString& ReturnString) {
    return readValue(hKey, sSubkey, sValueName, ShortBuffer, ReturnString);
}

// Reads into a local text first, so the caller's variant keeps its old content and type when the
// read fails.
bool clsRegistry::GetStringKeyValueVariant(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                           QVariant& ReturnString) {
    QString text;
    if (!readValue(hKey, sSubkey, sValueName, ShortBuffer, text))
        return false;
    ReturnString = text;
    return true;
}

bool clsRegistry::GetStringKeyValueLong(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                        QString& ReturnString) {
    return readValue(hKey, sSubkey, sValueName, LongBuffer, ReturnString);
}

// strValue is the name of the value and strData its content; strPath is created first, so the
// value has a key to go into.
bool clsRegistry::WriteStringToRegistry(qint32 hKey, const QString& strPath, const QString& strValue,
                                        const QString& strData) {
    qint32 keyhand = 0;
    qint32 r = Registry::createKey(hKey, strPath, keyhand);
    if (r != Registry::Success)
        return false;
    r = Registry::setValue(keyhand, strValue, strData);
    // The key is closed even when setting the value failed. True needs both steps to succeed, so a
    // failed close also gives false.
    const qint32 closed = Registry::closeKey(keyhand);
    return r == Registry::Success && closed == Registry::Success;
}

bool clsRegistry::CreateKey(const QString& KeyName, qint32 ParentKey) {
    qint32 lNewKeyHnd = 0;
    const qint32 lAns = Registry::createKey(ParentKey, KeyName, lNewKeyHnd);
    Registry::closeKey(lNewKeyHnd);
    return lAns == Registry::Success;
}

// The result stays an invalid QVariant unless a string was read. An empty string in the registry
// gives a valid QVariant holding empty text, so isValid() tells the two apart.
QVariant clsRegistry::QueryValue(qint32 lPredefinedKey, const QString& sKeyName, const QString& sValueName) {
    qint32 hKey = 0;
    Registry::openKey(lPredefinedKey, sKeyName, hKey);
    QVariant vValue;
    QueryValueEx(hKey, sValueName, vValue);
    Registry::closeKey(hKey);
    return vValue;
}

// Needs a handle the caller has opened, and leaves closing it to the caller. Returns the query's
// status, or -1 for a value that is not a string; vValue changes only on success.
qint32 clsRegistry::QueryValueEx(qint32 lhKey, const QString& szValueName, QVariant& vValue) {
    Registry::ValueType lType;
    QString sValue;
    const qint32 lrc = Registry::queryValue(lhKey, szValueName, lType, sValue);
    if (lrc != Registry::Success)
        return lrc;
    if (lType != Registry::ValueType::String)
        return -1;
    vValue = sValue;
    return lrc;
}

const std::vector<Member<_clsRegistry>>& clsRegistry::members() const {
    using Reader = bool (_clsRegistry::*)(qint32, const QString&, const QString&, QString&);
    // The text readers take (hKey, sSubkey, sValueName, ReturnString) and write the text back into
    // the fourth argument.
    auto textReader = [](const char* name, Reader method) {
        // The member pointer is captured by value because the entries live on in the static table
        // after textReader is gone.
        return Member<_clsRegistry>{name, [method](_clsRegistry& o, QVariantList& a) {
                                        QString s = arg(a, 3).toString();
                                        const bool r = (o.*method)(arg(a, 0).toInt(), arg(a, 1).toString(),
                                                                   arg(a, 2).toString(), s);
                                        // Written back after a failed read as well; s then still
                                        // holds the caller's own text, converted to a string.
                                        a[3] = s;
                                        return QVariant(r);
                                    }};
    };
    // Built once, on the first call, and shared by all instances; the object to act on is passed
    // to each entry.
    static const std::vector<Member<_clsRegistry>> table = {
        textReader("GetStringKeyValue", &_clsRegistry::GetStringKeyValue),
        {"GetStringKeyValueVariant",
         [](_clsRegistry& o, QVariantList& a) {
             return QVariant(o.GetStringKeyValueVariant(arg(a, 0).toInt(), arg(a, 1).toString(),
                                                        arg(a, 2).toString(), arg(a, 3)));
         }},
        textReader("GetStringKeyValueLong", &_clsRegistry::GetStringKeyValueLong),
        {"WriteStringToRegistry",
         [](_clsRegistry& o, QVariantList& a) {
             return QVariant(o.WriteStringToRegistry(arg(a, 0).toInt(), arg(a, 1).toString(),
                                                     arg(a, 2).toString(), arg(a, 3).toString()));
         }},
        {"CreateKey",
         [](_clsRegistry& o, QVariantList& a) {
             // Here the key name comes first and the parent key second, the reverse of the other
             // entries.
             return QVariant(o.CreateKey(arg(a, 0).toString(), arg(a, 1).toInt()));
         }},
        {"QueryValue",
         [](_clsRegistry& o, QVariantList& a) {
             return o.QueryValue(arg(a, 0).toInt(), arg(a, 1).toString(), arg(a, 2).toString());
         }},
        {"QueryValueEx",
         [](_clsRegistry& o, QVariantList& a) {
             return QVariant(o.QueryValueEx(arg(a, 0).toInt(), arg(a, 1).toString(), arg(a, 2)));
         }},
    };
    return table;
}

} // namespace Utility
