#include "shared/StoredValue.h"

#include "platform/ErrorReporter.h"
#include "shared/WholeNumber.h"

namespace {
constexpr qsizetype kShownLength = 40;
constexpr int kNamedAtMost = 20;
const QChar CR = QLatin1Char('\r');
} // namespace

QString StoredValueFault::describe() const {
    return table + QStringLiteral(", ") + row + QStringLiteral(", field ") + field + QStringLiteral(": \"") +
           StoredValue::shown(value) + QLatin1Char('"');
}

namespace StoredValue {

QString shown(const QString& value) {
    if (value.size() <= kShownLength)
        return value;
    return value.left(kShownLength) + QStringLiteral("... (%1 characters)").arg(value.size());
}

QString openMessage(const QList<StoredValueFault>& faults) {
    QString text = QStringLiteral("The project file holds values that are not valid:");
    for (qsizetype i = 0; i < faults.size() && i < kNamedAtMost; ++i)
        text += CR + faults[i].describe();
    if (faults.size() > kNamedAtMost)
        text += CR + QStringLiteral("and %1 more.").arg(faults.size() - kNamedAtMost);
    return text + CR + CR +
           QStringLiteral("They are not sent to the controller until they are corrected in their windows.");
}

QString downloadMessage(const StoredValueFault& fault) {
    return QStringLiteral("Download stopped before an invalid value was sent:") + CR + fault.describe();
}

void refuseToSend(const std::optional<StoredValueFault>& fault) {
    if (fault)
        throw Refused(13, QStringLiteral("StoredValue"), downloadMessage(*fault));
}

bool isWholeNumber(const QString& text, qint64 minimum, qint64 maximum) {
    const qsizetype digits = text.size() - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    return digits <= 10 && WholeNumber::decimal(text, minimum, maximum).has_value();
}

} // namespace StoredValue
