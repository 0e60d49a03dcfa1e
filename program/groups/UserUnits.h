#pragma once

#include "shared/UnitKind.h"

#include <QString>

class clsPL2Project;

/// The user-unit conversion of the property-grid groups whose rows the user reads and types in
/// the project's units (over-travel limits, homing offset and speeds). The factors and the number
/// of decimals are taken from the project at every call, never kept, so a change of units or
/// resolution applies to the next conversion at once.
///
/// A group keeps its own `Invalidated` flag; the conversion only says that it limited a value.
class UserUnits {
public:
    explicit UserUnits(const clsPL2Project& project) : m_project(project) {}

    /// The user text of device counts: counts / factor of `eUnits`, with the project's number of
    /// decimals (padded with zeros).
    QString ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const;

    /// The device counts of the user text `strFloat` as a decimal integer text: value x factor,
    /// rounded to a whole number with a half going to the even neighbour. A product beyond
    /// -99999999..99999999 is set to that bound, `strFloat` is replaced by the bound in user units
    /// and `blnClamped` becomes true (it is never cleared here). A text that is not a number
    /// gives "0" and leaves `strFloat` and `blnClamped` as they were: callers store "0".
    QString ConvertUnitsToCounts(QString& strFloat, UnitKind eUnits, bool& blnClamped) const;

private:
    const clsPL2Project& m_project;
};
