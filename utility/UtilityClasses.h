/*
 * Declares the library's concrete classes, each a ComObject over its own interface. A late-bound
 * call arrives in ComObject, which turns a member identifier or slot into an index and runs that
 * entry of the table returned by members(); the entry then calls the typed method. The order of a
 * table is therefore part of the interface: moving an entry changes its identifier and its slot.
 */
#pragma once

#include "ComObject.h"

/// The seven classes of the library. Each is created through its class factory and used only
/// through its interface (platform/UtilityInterfaces.h).
namespace Utility {

// Results come back through reference parameters, except in QueryValue, which returns the value
// itself. For a late-bound caller to see such an output, the table entry has to write it back into
// the argument list.
class clsRegistry : public ComObject<_clsRegistry> {
public:
    bool GetStringKeyValue(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                           QString& ReturnString) override;
    bool GetStringKeyValueVariant(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                                  QVariant& ReturnString) override;
    bool GetStringKeyValueLong(qint32 hKey, const QString& sSubkey, const QString& sValueName,
                               QString& ReturnString) override;
    bool WriteStringToRegistry(qint32 hKey, const QString& strPath, const QString& strValue,
                               const QString& strData) override;
    bool CreateKey(const QString& KeyName, qint32 ParentKey) override;
    QVariant QueryValue(qint32 lPredefinedKey, const QString& sKeyName, const QString& sValueName) override;
    qint32 QueryValueEx(qint32 lhKey, const QString& szValueName, QVariant& vValue) override;

protected:
    const std::vector<Member<_clsRegistry>>& members() const override;
};

class clsResources : public ComObject<_clsResources> {
public:
    bool CheckSystemResourcesForLimit() override;

protected:
    const std::vector<Member<_clsResources>>& members() const override;
};

// The two HKEY methods return text, not numbers: 0x80000002 read as a signed 32-bit value gives
// "-2147483646".
class clsConstants : public ComObject<_clsConstants> {
public:
    QString HKEY_CLASSES_ROOT() override;
    QString HKEY_LOCAL_MACHINE() override;
    double Pi() override;
    QString RegRootBorvena() override;
    QString MsgTitle() override;
    QString PeltaIIKey() override;

protected:
    const std::vector<Member<_clsConstants>>& members() const override;
};

// Its table is empty, so MethodCount() is 0, GetIDsOfNames finds no name and every Invoke or
// InvokeSlot throws MemberNotFound.
class clsEnumerator : public ComObject<_clsEnumerator> {
protected:
    const std::vector<Member<_clsEnumerator>>& members() const override;
};

class clsHelp : public ComObject<_clsHelp> {
public:
    void LaunchHelpFile() override;
    // A positive lngID selects a topic page, so 7 opens "topic7.html"; zero or a negative number
    // opens the contents page. hwnd is ignored. These defaults apply to calls made through clsHelp
    // itself; the dispatch table passes 0 for omitted arguments on its own.
    void LaunchQX410HelpFile(qint32 lngID = 0, qint32 hwnd = 0) override;
    void LaunchHomePage() override;
    void SearchHelpFile() override;

protected:
    const std::vector<Member<_clsHelp>>& members() const override;
    // The private OpenLocation holds the first member identifier.
    qint32 firstMemberId() const override { return 0x60030001; }

private:
    // Returns whether the desktop accepted the address; WindowState has no effect. It has no entry
    // in the table, so late-bound calls cannot reach it.
    bool OpenLocation(const QString& URL, qint32 WindowState);
};

// Each validator returns the verdict and sets strError when it refuses a value. The using
// declarations keep other overloads the interface has under those three names visible, since the
// overrides would otherwise hide them.
class clsDataValidation : public ComObject<_clsDataValidation> {
public:
    using _clsDataValidation::IsFloat;
    using _clsDataValidation::IsInteger;
    using _clsDataValidation::IsLong;
    bool IsInteger(const QString& strData, QString& strError) override;
    bool IsFloat(const QString& strData, QString& strError) override;
    bool IsLong(const QString& strData, QString& strError) override;
    bool IsPositiveInteger(const QString& strData, QString& strError) override;
    bool IsPositiveFloat(const QString& strData, QString& strError) override;
    bool IsPositiveLong(const QString& strData, QString& strError) override;
    bool IsScaledInteger(const QString& strData, QString& strError) override;
    bool IsScaledLong(const QString& strData, QString& strError) override;

protected:
    const std::vector<Member<_clsDataValidation>>& members() const override;
};

class clsUtility : public ComObject<_clsUtility> {
public:
    bool IsAlphabetic(const QString& strData) override;
    QString ChangeDataLocale(const QString& strData, qint16 intDigits) override;
    QString ChangeIndividualResolution(const QString& strOld, qint16 intDigits) override;
    double LongToUnsigned(qint32 lValue) override;
    qint32 UnsignedToLong(double dValue) override;
    void LongToBinArray16(qint32 lngValue, QList<bool>& blnValue) override;
    QString LongToBin(qint32 intValue) override;
    QString LongToBin32(qint32 intValue) override;
    qint32 BinToLong(const QString& strValue) override;
    qint32 BinArray16ToLong(const QList<bool>& blnValue) override;
    QString UNDEFINEVARIABLEWARNING() override;
    QString ConvertIOToHEX(const QString& strAddress) override;
    QString GetFileTitle(const QString& strFileName) override;
    QString GetProjectName(const QString& strWorkingDirectory) override;
    bool IsHEX(const QString& strValue) override;
    bool IsHEXChar(const QString& strText) override;
    qint16 HEXToInt(const QString& strDigit) override;
    QString PadHEX(const QString& strValue) override;
    QString GetDecimalSeparator() override;

protected:
    const std::vector<Member<_clsUtility>>& members() const override;
};

/// Folder of the library file itself (the help pages lie in its "help" folder).
QString libraryFolder();
QString libraryPath();

} // namespace Utility
