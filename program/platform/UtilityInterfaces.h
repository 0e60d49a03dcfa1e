#pragma once

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtGlobal>

/// The interfaces of the utility library (libUtility.so) as its clients see them. The program and
/// the library are built against this one header; the virtual methods of each interface stay in
/// the published order, because clients call them by their place in the function table.
///
/// Errors: a method that raises an error to its client throws RuntimeError (platform/ErrorReporter.h)
/// with the error's number, source and description.
///
/// Parameters the published interface passes by reference but never writes are `const&` here;
/// outputs are non-const references.
namespace Utility {

/// Status codes of the library's entry points and class factories.
namespace Status {
constexpr qint32 Ok = 0;
constexpr qint32 False = 1;
constexpr qint32 NoInterface = qint32(0x80004002u);
constexpr qint32 Pointer = qint32(0x80004003u);
constexpr qint32 ClassNotAvailable = qint32(0x80040111u);
constexpr qint32 RegistrationFailed = qint32(0x80040201u);
} // namespace Status

/// Error numbers the library raises.
namespace ErrorNumber {
constexpr long InvalidArgument = 5;     ///< "Invalid procedure call or argument"
constexpr long Overflow = 6;            ///< "Overflow"
constexpr long SubscriptOutOfRange = 9; ///< "Subscript out of range"
constexpr long TypeMismatch = 13;       ///< "Type mismatch"
constexpr long CannotCreateObject = 429;
constexpr long MemberNotFound = 438; ///< "Object doesn't support this property or method"
} // namespace ErrorNumber

/// The seven classes of the library.
enum class ClassKind { Registry, Resources, Constants, Enumerator, Help, DataValidation, Utility };

namespace detail {
constexpr QUuid familyId(uint xx) {
    return QUuid(0x87CF1900u + xx, 0x10ED, 0x11D6, 0x80, 0xC1, 0x00, 0xC0, 0x4F, 0x8D, 0x89, 0x15);
}
} // namespace detail

/// Type library identifier.
constexpr QUuid libraryId() {
    return detail::familyId(0xD3);
}
/// Class identifier of a class (the key clients bind by).
constexpr QUuid classId(ClassKind kind) {
    constexpr uint xx[] = {0xD5, 0xD7, 0xD9, 0xDB, 0xE0, 0xE6, 0xE8};
    return detail::familyId(xx[int(kind)]);
}
/// Identifier of a class's default (and only) interface.
constexpr QUuid interfaceId(ClassKind kind) {
    constexpr uint xx[] = {0xD4, 0xD6, 0xD8, 0xDA, 0xDF, 0xE5, 0xE7};
    return detail::familyId(xx[int(kind)]);
}
inline QString className(ClassKind kind) {
    static const char* const names[] = {"clsRegistry", "clsResources",      "clsConstants", "clsEnumerator",
                                        "clsHelp",     "clsDataValidation", "clsUtility"};
    return QString::fromLatin1(names[int(kind)]);
}
constexpr ClassKind allClasses[] = {ClassKind::Registry,   ClassKind::Resources, ClassKind::Constants,
                                    ClassKind::Enumerator, ClassKind::Help,      ClassKind::DataValidation,
                                    ClassKind::Utility};

/// Identifier of the unknown interface and of the late-bound interface that every object answers.
constexpr QUuid unknownInterfaceId() {
    return QUuid(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
}
constexpr QUuid dispatchInterfaceId() {
    return QUuid(0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
}

/// Enumerations published by the library.
enum vkpDatatype : qint32 { vkpBit = 0, vkpInteger = 1, vkpLong = 2, vkpFloat = 3 };
enum vkpQCErrorCode : qint32 {
    vkpUnhandledError = qint32(0x80040000u + 513),
    vkpWrapperComInitError,
    vkpOnlineError,
    vkpOfflineError,
    vkpGetTableSizeUnhandledError,
    vkpTableDatatypeOutofRange,
    vkpPollControllerValueError,
};
enum vkpUtilErrorCode : qint32 {
    vkpUtilUnhandledError = qint32(0x8004C550u),
    vkpUtilInvalidUnsignedValue = qint32(0x8004C551u),
};

/// Reference counting and interface lookup of every library object.
class IUnknownObject {
public:
    /// Status::Ok and a new reference in `object`, or Status::NoInterface.
    virtual qint32 QueryInterface(const QUuid& iid, void** object) = 0;
    virtual quint32 AddRef() = 0;
    virtual quint32 Release() = 0;

protected:
    virtual ~IUnknownObject() = default;
};

/// Late-bound calls. Arguments travel in `args` in the method's order; outputs are written back
/// into `args`. The method's result is returned (invalid for a method without one).
class IDispatchObject : public IUnknownObject {
public:
    /// Number of type descriptions the object offers (always 1).
    virtual qint32 GetTypeInfoCount() = 0;
    /// Name of the interface (e.g. "_clsUtility").
    virtual QString GetTypeInfo() = 0;
    /// Member identifier of a method name; Status::Ok or Status::False when unknown.
    virtual qint32 GetIDsOfNames(const QString& name, qint32& memberId) = 0;
    /// Calls the method with member identifier `memberId`. Throws RuntimeError 438 for an
    /// unknown member, and whatever the method raises.
    virtual QVariant Invoke(qint32 memberId, QVariantList& args) = 0;
    /// Calls the method at function-table entry `slot` of the interface (1 = its first own
    /// method), through the same table as Invoke.
    virtual QVariant InvokeSlot(int slot, QVariantList& args) = 0;
    /// Number of the interface's own methods.
    virtual int MethodCount() = 0;
};

/// Registry access.
class _clsRegistry : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Registry;
    virtual bool GetStringKeyValue(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                   QString& ReturnString) = 0;
    virtual bool GetStringKeyValueVariant(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                          QVariant& ReturnString) = 0;
    virtual bool GetStringKeyValueLong(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                       QString& ReturnString) = 0;
    virtual bool WriteStringToRegistry(qint32 hKey, const QString& strPath, const QString& strValue,
                                       const QString& strData) = 0;
    virtual bool CreateKey(const QString& KeyName, qint32 ParentKey) = 0;
    /// The text, or an invalid QVariant (Empty).
    virtual QVariant QueryValue(qint32 lPredefinedKey, const QString& sKeyName,
                                const QString& sValueName) = 0;
    virtual qint32 QueryValueEx(qint32 lhKey, const QString& szValueName, QVariant& vValue) = 0;
};

/// Free system resources check.
class _clsResources : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Resources;
    virtual bool CheckSystemResourcesForLimit() = 0;
};

/// Fixed texts and numbers.
class _clsConstants : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Constants;
    virtual QString HKEY_CLASSES_ROOT() = 0;
    virtual QString HKEY_LOCAL_MACHINE() = 0;
    virtual double Pi() = 0;
    virtual QString RegRootBorvena() = 0;
    virtual QString MsgTitle() = 0;
    virtual QString PeltaIIKey() = 0;
};

/// A class without members.
class _clsEnumerator : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Enumerator;
};

/// The maker's home page: the one address the About window shows and LaunchHomePage opens.
inline QString makerHomePage() {
    return QStringLiteral("http://www.borvena.example");
}

/// Help pages and the maker's home page.
class _clsHelp : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Help;
    virtual void LaunchHelpFile() = 0;
    /// Topic `lngID` when above 0, else the contents. `hwnd` is the owner window (0 for none).
    virtual void LaunchQX410HelpFile(qint32 lngID = 0, qint32 hwnd = 0) = 0;
    virtual void LaunchHomePage() = 0;
    virtual void SearchHelpFile() = 0;
};

/// Validation of typed numbers; on refusal `strError` gets the sentence to show.
class _clsDataValidation : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::DataValidation;
    virtual bool IsInteger(const QString& strData, QString& strError) = 0;
    virtual bool IsFloat(const QString& strData, QString& strError) = 0;
    virtual bool IsLong(const QString& strData, QString& strError) = 0;
    virtual bool IsPositiveInteger(const QString& strData, QString& strError) = 0;
    virtual bool IsPositiveFloat(const QString& strData, QString& strError) = 0;
    virtual bool IsPositiveLong(const QString& strData, QString& strError) = 0;
    virtual bool IsScaledInteger(const QString& strData, QString& strError) = 0;
    virtual bool IsScaledLong(const QString& strData, QString& strError) = 0;

    // The message is optional for these three.
    bool IsInteger(const QString& strData) {
        QString e;
        return IsInteger(strData, e);
    }
    bool IsFloat(const QString& strData) {
        QString e;
        return IsFloat(strData, e);
    }
    bool IsLong(const QString& strData) {
        QString e;
        return IsLong(strData, e);
    }
};

/// Number, text and bit conversions.
class _clsUtility : public IDispatchObject {
public:
    static constexpr ClassKind kind = ClassKind::Utility;
    /// True when the text holds a letter A-Z (either case) or a hyphen.
    virtual bool IsAlphabetic(const QString& strData) = 0;
    /// Display form of a stored value (numbers stored with "." read in any locale).
    virtual QString ChangeDataLocale(const QString& strData, qint16 intDigits) = 0;
    /// Rounds to `intDigits` decimals (ties to even) and shows exactly that many, with the
    /// locale's separator. Throws RuntimeError 5 for a negative count.
    virtual QString ChangeIndividualResolution(const QString& strOld, qint16 intDigits) = 0;
    virtual double LongToUnsigned(qint32 lValue) = 0;
    /// Throws RuntimeError vkpUtilInvalidUnsignedValue outside 0 <= dValue < 65536.
    virtual qint32 UnsignedToLong(double dValue) = 0;
    /// Fills indexes 0..15 of `blnValue` (which must hold them).
    virtual void LongToBinArray16(qint32 lngValue, QList<bool>& blnValue) = 0;
    virtual QString LongToBin(qint32 intValue) = 0;
    virtual QString LongToBin32(qint32 intValue) = 0;
    virtual qint32 BinToLong(const QString& strValue) = 0;
    virtual qint32 BinArray16ToLong(const QList<bool>& blnValue) = 0;
    virtual QString UNDEFINEVARIABLEWARNING() = 0;
    virtual QString ConvertIOToHEX(const QString& strAddress) = 0;
    /// The part of a path behind its last "/" or "\".
    virtual QString GetFileTitle(const QString& strFileName) = 0;
    virtual QString GetProjectName(const QString& strWorkingDirectory) = 0;
    virtual bool IsHEX(const QString& strValue) = 0;
    virtual bool IsHEXChar(const QString& strText) = 0;
    virtual qint16 HEXToInt(const QString& strDigit) = 0;
    virtual QString PadHEX(const QString& strValue) = 0;
    virtual QString GetDecimalSeparator() = 0;
};

/// Class factory handed out by DllGetClassObject.
class IClassFactoryObject : public IUnknownObject {
public:
    /// Creates an instance and puts its interface `iid` into `object`.
    virtual qint32 CreateInstance(const QUuid& iid, void** object) = 0;
};

} // namespace Utility

/// The four entry points of the library (resolved by name with QLibrary).
extern "C" {
using DllCanUnloadNowFn = qint32 (*)();
using DllGetClassObjectFn = qint32 (*)(const QUuid* clsid, const QUuid* iid, void** object);
using DllRegisterServerFn = qint32 (*)();
using DllUnregisterServerFn = qint32 (*)();
}
