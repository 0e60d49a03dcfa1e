#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class ZadbLibrary;

/// The servo parameter database working copy, made at start-up through the database library and
/// removed again when this object goes: copy for the program's language, open, create the
/// user-parameter tables for the connected motor, close.
///
/// A failing library step shows its box ("Initial Error", "Open Error", "Close Error", "Remove
/// Error"; none for the table creation) with the description of the returned status; an error raised
/// inside a step shows "<step>: <description>". Either way the step gives false and start-up goes on.
class clsPL2Database {
public:
    /// `language` is the main window's language code; `motorSize` answers the motor capacity text
    /// (the device object's GetMotorSizeWhileOffline, which falls back to the last stored size).
    clsPL2Database(qint32 language, std::function<QString()> motorSize, ZadbLibrary& library);
    /// Uses the program's library.
    clsPL2Database(qint32 language, std::function<QString()> motorSize);
    /// Closes the working copy when the library still holds it open, then removes it when it was made.
    ~clsPL2Database();

    clsPL2Database(const clsPL2Database&) = delete;
    clsPL2Database& operator=(const clsPL2Database&) = delete;

    /// Copy, open, create, close; true only when all four succeeded.
    bool GetParameterDatabase();
    /// Has the library delete the working copy.
    bool RemoveParameterDatabase();

    bool isCopied() const { return blnDBCopied; }
    bool isOpened() const { return blnDBOpened; }

private:
    bool CopyZADatabase();
    bool OpenZADatabase();
    bool UparaCreateZADatabase();
    bool CloseZADatabase();
    bool RemoveZADatabase();
    /// Runs one library step: status 0 gives true and sets `*flag` (when given) to `flagOnSuccess`;
    /// another status shows `failureTitle` (when not empty) with the status's description; an error
    /// raised inside shows "<name>: <description>". A failed step leaves the flag as it was.
    bool step(const char* name, const QString& failureTitle, const std::function<qint32()>& call,
              bool* flag = nullptr, bool flagOnSuccess = false);

    ZadbLibrary& m_library;
    std::function<QString()> m_motorSize;
    qint32 eLang;
    bool blnDBCopied = false;
    bool blnDBOpened = false;
};
