/*
 * Passes both directions of the conversion to UnitConversion with a scale built afresh from the
 * project on each call.
 */
#include "groups/UserUnits.h"

#include "project/clsPL2Project.h"
#include "shared/UnitConversion.h"

QString UserUnits::ConvertCountsToUnits(qint32 lngFloat, UnitKind eUnits) const {
    return UnitConversion::countsToUnits(lngFloat, eUnits, UnitConversion::UnitScale::of(m_project));
}

QString UserUnits::ConvertUnitsToCounts(QString& strFloat, UnitKind eUnits, bool& blnClamped) const {
    const UnitConversion::CountsResult result =
        UnitConversion::unitsToCounts(strFloat, eUnits, UnitConversion::UnitScale::of(m_project));
    if (!result.ok())
        return QStringLiteral("0");
    if (result.clamped()) {
        // The caller's text takes the bound as well, so that it agrees with the limited counts
        // returned.
        strFloat = result.text;
        blnClamped = true;
    }
    return QString::number(result.counts);
}
