#pragma once

#include "platform/ModuleProcedures.h"
#include "shared/ChildKind.h"

#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class Session;
class clsPL2Project;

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

} // namespace MainModule
