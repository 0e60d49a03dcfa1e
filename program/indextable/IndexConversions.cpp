/*
 * Converts index table entries between the user's units and the controller's counts, using one
 * resolution and one factor each for distance and speed. A position may carry a two-character
 * distance prefix, which is split off before the number is converted and put back afterwards.
 * Towards counts, failure is the text "-"; towards units, it is a false return that leaves the
 * output untouched.
 */
#include "indextable/IndexConversions.h"

#include "indextable/IndexStepText.h"
#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"
#include "project/clsPL2Project.h"

#include <cmath>

IndexConversions::IndexConversions(qint16 resolution, double distanceFactor, double speedFactor) {
    m_scale.resolution = resolution;
    m_scale.distance = distanceFactor;
    m_scale.speed = speedFactor;
}

IndexConversions IndexConversions::of(const clsPL2Project& project) {
    return IndexConversions(project.Resolution(), project.ConversionForDistance(),
                            project.ConversionForSpeed());
}

qint32 IndexConversions::lowest(UnitKind kind) {
    return kind == UnitKind::Speed ? IndexStep::MinimumControllerValueSpeed
                                   : IndexStep::MinimumControllerValuePosition;
}

QString IndexConversions::unitsToCounts(QString& userText, UnitKind kind) {
    // "-" marks an entry without a number and passes through, so the caller gets the same text as
    // for a failed conversion.
    if (userText == QLatin1String("-"))
        return userText;
    // The one conversion every data set's values take, with the index table's own lowest counts.
    const UnitConversion::CountsResult counts =
        UnitConversion::unitsToCounts(userText, kind, m_scale, lowest(kind));
    if (!counts.ok())
        return QStringLiteral("-");
    // The caller's text is rewritten to the limited value, so that cell and counts still agree;
    // m_clamped records that this happened.
    if (counts.clamped()) {
        userText = counts.text;
        m_clamped = true;
    }
    return QString::number(counts.counts);
}

bool IndexConversions::countsToUnits(const QString& counts, UnitKind kind, QString& user) const {
    bool ok = false;
    const double value = counts.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    // With a factor of 1000, 2500 counts give 2.5 before the resolution is applied.
    user = Utility::utility()->ChangeIndividualResolution(
        NumberText::generalText(value / m_scale.factor(kind)), m_scale.resolution);
    return true;
}

QString IndexConversions::positionToCounts(QString& position) {
    if (position.isEmpty())
        return position;
    if (IndexStep::hasDistancePrefix(position)) {
        const QString prefix = position.left(2);
        QString rest = position.mid(2);
        const QString counts = unitsToCounts(rest, UnitKind::Distance);
        // Rebuilt from rest because the conversion may have clamped it.
        position = prefix + rest;
        return prefix + counts;
    }
    if (IndexStep::passesToDeviceUnchanged(position))
        return position;
    return unitsToCounts(position, UnitKind::Distance);
}

bool IndexConversions::countsToPosition(const QString& device, QString& position) const {
    // Without the prefix the device text is taken over as it stands, with no numeric check.
    if (!IndexStep::hasDistancePrefix(device)) {
        position = device;
        return true;
    }
    QString user;
    if (!countsToUnits(device.mid(2), UnitKind::Distance, user))
        return false;
    position = device.left(2) + user;
    return true;
}

QString IndexConversions::storedNumberToCell(const QString& stored) const {
    return Utility::utility()->ChangeDataLocale(stored, m_scale.resolution);
}

QString IndexConversions::storedPositionToCell(const QString& stored) const {
    if (!IndexStep::hasDistancePrefix(stored))
        return stored;
    return stored.left(2) + storedNumberToCell(stored.mid(2));
}

QString IndexConversions::withDecimals(const QString& user, qint16 digits) {
    return UnitConversion::withDecimals(user, digits);
}
