#include "indextable/IndexConversions.h"

#include "indextable/IndexStepText.h"
#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"
#include "project/clsPL2Project.h"

#include <cmath>

IndexConversions::IndexConversions(qint16 resolution, double distanceFactor, double speedFactor)
    : m_resolution(resolution), m_distanceFactor(distanceFactor), m_speedFactor(speedFactor) {}

IndexConversions IndexConversions::of(const clsPL2Project& project) {
    return IndexConversions(project.Resolution(), project.ConversionForDistance(),
                            project.ConversionForSpeed());
}

double IndexConversions::factor(UnitKind kind) const {
    return kind == UnitKind::Speed ? m_speedFactor : m_distanceFactor;
}

QString IndexConversions::limitText(double counts, UnitKind kind) const {
    QString user;
    countsToUnits(QString::number(static_cast<qint64>(counts)), kind, user);
    return user;
}

QString IndexConversions::unitsToCounts(QString& userText, UnitKind kind) {
    if (userText == QLatin1String("-"))
        return userText;
    if (!Utility::dataValidation()->IsFloat(userText))
        return QStringLiteral("-");
    double number = 0;
    if (!NumberText::read(userText, number))
        return QStringLiteral("-");
    double value = number * factor(kind);
    const double lowest = kind == UnitKind::Speed ? IndexStep::MinimumControllerValueSpeed
                                                  : IndexStep::MinimumControllerValuePosition;
    if (!(value >= lowest)) {
        value = lowest;
        userText = limitText(value, kind);
        m_clamped = true;
    }
    if (value > IndexStep::MaximumControllerValue) {
        value = IndexStep::MaximumControllerValue;
        userText = limitText(value, kind);
        m_clamped = true;
    }
    // The default rounding mode sends an exact half to the even neighbour.
    return QString::number(static_cast<qint64>(std::nearbyint(value)));
}

bool IndexConversions::countsToUnits(const QString& counts, UnitKind kind, QString& user) const {
    bool ok = false;
    const double value = counts.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    user = Utility::utility()->ChangeIndividualResolution(NumberText::generalText(value / factor(kind)),
                                                          m_resolution);
    return true;
}

QString IndexConversions::positionToCounts(QString& position) {
    if (position.isEmpty())
        return position;
    if (IndexStep::hasDistancePrefix(position)) {
        const QString prefix = position.left(2);
        QString rest = position.mid(2);
        const QString counts = unitsToCounts(rest, UnitKind::Distance);
        position = prefix + rest;
        return prefix + counts;
    }
    if (IndexStep::passesToDeviceUnchanged(position))
        return position;
    return unitsToCounts(position, UnitKind::Distance);
}

bool IndexConversions::countsToPosition(const QString& device, QString& position) const {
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
    return Utility::utility()->ChangeDataLocale(stored, m_resolution);
}

QString IndexConversions::storedPositionToCell(const QString& stored) const {
    if (!IndexStep::hasDistancePrefix(stored))
        return stored;
    return stored.left(2) + storedNumberToCell(stored.mid(2));
}

QString IndexConversions::withDecimals(const QString& user, qint16 digits) {
    return Utility::utility()->ChangeIndividualResolution(user, digits);
}
