/*
 * Turns user texts into device counts and back. The helper product() reads a text and multiplies
 * it by the kind's factor; unitsToCounts() limits that product and rounds it, wholeCounts() just
 * rounds it, and countsToUnits() divides counts by the same factor. For a stored text and a typed
 * one, recount() and shownAsSent() chain these steps. No state is kept between calls: factors and
 * decimals arrive with the UnitScale.
 */
#include "shared/UnitConversion.h"

#include "platform/ErrorReporter.h"
#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"

#include <QLocale>
#include <cmath>

namespace UnitConversion {

double UnitScale::factor(UnitKind kind) const {
    switch (kind) {
    case UnitKind::Speed:
        return speed;
    case UnitKind::Acceleration:
        return acceleration;
    case UnitKind::Distance:
        break;
    }
    return distance;
}

QString numberText(double value) {
    return NumberText::toText(value);
}

namespace {
/// The locale's reading of a number the utility library accepted as a float.
bool readNumber(const QString& text, double& value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    // Group separators are rejected, so in an English locale "1,234" is refused instead of being
    // read as 1234.
    value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}
} // namespace

namespace {
/// The product of a user text and the kind's factor, before any rounding.
std::optional<double> product(const QString& userText, UnitKind kind, const UnitScale& scale) {
    double value = 0;
    if (userText.trimmed().isEmpty() || !Utility::dataValidation()->IsFloat(userText) ||
        !readNumber(userText, value))
        return std::nullopt;
    const double counts = value * scale.factor(kind);
    // Zero times an infinite factor is no number. A product that overflows stays infinite and goes
    // on to the caller, where unitsToCounts limits it.
    if (std::isnan(counts))
        return std::nullopt;
    return counts;
}
} // namespace

// The result stays a double because a product without a limit need not fit 32 bits. A product of
// 2.5 gives 2 and one of 3.5 gives 4.
std::optional<double> wholeCounts(const QString& userText, UnitKind kind, const UnitScale& scale) {
    const std::optional<double> counts = product(userText, kind, scale);
    if (!counts)
        return std::nullopt;
    // The default rounding mode goes to the even neighbour on a half.
    return std::nearbyint(*counts);
}

CountsResult unitsToCounts(const QString& userText, UnitKind kind, const UnitScale& scale, qint32 lowest) {
    CountsResult result;
    result.text = userText;
    const std::optional<double> exact = product(userText, kind, scale);
    if (!exact)
        return result;
    double counts = *exact;
    result.outcome = CountsResult::Converted;
    // Compared before rounding: a value above the limit is limited and reported even when it
    // would round down onto it.
    if (counts > CountLimit || counts < lowest) {
        // At a factor of 1000 and three decimals, 100000 makes 100000000 counts, which become
        // 99999999 with the text 99999.999. A zero factor makes the product 0, so a `lowest` of 1
        // leads here and countsToUnits raises its error.
        counts = counts > CountLimit ? CountLimit : lowest;
        result.outcome = CountsResult::Clamped;
        result.text = countsToUnits(qint32(counts), kind, scale);
    }
    // The default rounding mode goes to the even neighbour on a half.
    result.counts = qint32(std::nearbyint(counts));
    return result;
}

Recount recount(const QString& storedText, UnitKind kind, const UnitScale& scale, qint32 lowest) {
    Recount result;
    result.shown = Utility::utility()->ChangeDataLocale(storedText, scale.resolution);
    const CountsResult counts = unitsToCounts(result.shown, kind, scale, lowest);
    result.outcome = counts.outcome;
    result.value = counts.ok() ? counts.text : result.shown;
    if (counts.ok())
        result.counts = QString::number(counts.counts);
    return result;
}

QString withDecimals(const QString& userText, qint16 digits) {
    return Utility::utility()->ChangeIndividualResolution(userText, digits);
}

QString countsToUnits(qint32 counts, UnitKind kind, const UnitScale& scale) {
    const double factor = scale.factor(kind);
    if (factor == 0.0 || !std::isfinite(factor))
        throw RuntimeError(11, QStringLiteral("UnitConversion"), QStringLiteral("Division by zero"));
    return Utility::utility()->ChangeIndividualResolution(numberText(double(counts) / factor),
                                                          scale.resolution);
}

QString shownAsSent(const QString& userText, UnitKind kind, const UnitScale& scale) {
    const QString rounded = Utility::utility()->ChangeIndividualResolution(userText, scale.resolution);
    const double factor = scale.factor(kind);
    if (factor == 0.0 || !std::isfinite(factor))
        return rounded;
    // The rounded text is converted, not the typed one, so decimals beyond the resolution have no
    // say in the counts.
    const CountsResult result = unitsToCounts(rounded, kind, scale);
    if (!result.ok())
        return rounded;
    return result.clamped() ? result.text : countsToUnits(result.counts, kind, scale);
}

} // namespace UnitConversion
