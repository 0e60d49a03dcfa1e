#pragma once

#include "platform/ModuleProcedures.h"
#include "shared/ChildKind.h"

#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class MainWindowState;
class Session;
class clsPL2Project;

/// The program's one main window, set when it is created and kept for the whole run. The windows
/// not yet handed their session by their owner still reach the device object and the open project
/// through it; tests of those point it at a MainWindowState of their own (see ScopedMainForm).
extern MainWindowState* fMainForm;

/// Points fMainForm at `state` for the lifetime of the guard and restores the previous value.
class ScopedMainForm {
public:
    explicit ScopedMainForm(MainWindowState* state) : m_previous(fMainForm) { fMainForm = state; }
    ~ScopedMainForm() { fMainForm = m_previous; }
    ScopedMainForm(const ScopedMainForm&) = delete;
    ScopedMainForm& operator=(const ScopedMainForm&) = delete;

private:
    MainWindowState* m_previous;
};

namespace MainModule {

/// The upload item group names, indexes 0 to 11, after InitStrings().
extern QStringList strToolWindow;

/// The text DisplayError shows for a result code: link texts for 0 and below (the device object's
/// when `session` has one), the alarm table's name of the code written in upper-case hexadecimal
/// for a device error code.
QString ErrorText(const Session& session, std::int32_t lngResult);

/// One box for a failed device operation: the caller's text, a carriage return and the code's text,
/// exclamation icon, OK, the program's title.
void DisplayError(const Session& session, std::int32_t lngResult, const QString& strMsg);
/// The same with the main window's session (none: link texts only).
QString ErrorText(std::int32_t lngResult);
void DisplayError(std::int32_t lngResult, const QString& strMsg);

/// True when a loaded window matches `strType` (case-insensitive): a window's type name, or for the
/// shared property-grid window a group type containing the first word of its caption.
bool IsToolWindowOpened(const QString& strType);
/// True when a window of `kind` is loaded.
bool IsToolWindowOpened(ChildKind kind);

/// Rebuilds strToolWindow.
void InitStrings();

/// A grid row's description with `project`'s units of its kind ("distance", "speed" or
/// "acceleration", any case) in place of the units it was written with; any other kind, or no
/// project, leaves it as it is.
QString DescribedWithProjectUnits(const clsPL2Project* project, QString description, const QString& unitKind);
/// The same with the main window's open project.
QString DescribedWithProjectUnits(QString description, const QString& unitKind);

} // namespace MainModule
