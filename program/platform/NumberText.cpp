#include "platform/NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <optional>

namespace {

/// The default locale as numbers need it, made once per default locale. The system locale asks
/// the platform for each symbol at every call (behind a lock), which made reading and writing a
/// number several times dearer than the conversion itself; a named locale with the same number
/// symbols reads and writes alike from its own tables.
struct NumberLocale {
    QLocale source;
    /// Reads as the default locale itself does (grouping taken).
    QLocale plain;
    QLocale reader;
    QLocale writer;
    QString decimalPoint;
    /// The separator as the text form of one half shows it.
    QString halfSeparator;

    explicit NumberLocale(const QLocale& from) : source(from), plain(from), reader(from), writer(from) {
        const QLocale named(from.language(), from.script(), from.territory());
        if (named.decimalPoint() == from.decimalPoint() && named.groupSeparator() == from.groupSeparator() &&
            named.zeroDigit() == from.zeroDigit() && named.negativeSign() == from.negativeSign() &&
            named.positiveSign() == from.positiveSign() && named.exponential() == from.exponential())
            plain = reader = writer = named;
        plain.setNumberOptions(from.numberOptions());
        // A typed value is never grouped: "1,500" is no number where "," groups thousands.
        reader.setNumberOptions(from.numberOptions() | QLocale::RejectGroupSeparator);
        writer.setNumberOptions(QLocale::OmitGroupSeparator);
        decimalPoint = from.decimalPoint();
        QString half = QStringLiteral("0.5");
        halfSeparator = half.replace(QLatin1Char('.'), decimalPoint).mid(1, 1);
    }
};

/// The number locale for the current default; remade when QLocale::setDefault has changed it.
const NumberLocale& numberLocale() {
    thread_local std::optional<NumberLocale> cached;
    const QLocale current;
    if (!cached || cached->source != current)
        cached.emplace(current);
    return *cached;
}

} // namespace

bool NumberText::read(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double v = numberLocale().reader.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double NumberText::localeValue(const QString& text) {
    return numberLocale().plain.toDouble(text.trimmed());
}

double NumberText::fixedReading(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            compact.append(c);
    }
    static const QRegularExpression leading(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eEdD][+-]?\\d+)?"));
    const QRegularExpressionMatch m = leading.match(compact);
    if (!m.hasMatch())
        return 0.0;
    QString number = m.captured(0);
    number.replace(QLatin1Char('d'), QLatin1Char('e')).replace(QLatin1Char('D'), QLatin1Char('e'));
    bool ok = false;
    const double v = QLocale::c().toDouble(number, &ok);
    return ok ? v : 0.0;
}

bool NumberText::isFixedDecimal(const QString& text, QChar separator) {
    static const QRegularExpression fullStop(QStringLiteral("^\\s*[+-]?(\\d+\\.\\d*|\\.\\d+)\\s*$"));
    static const QRegularExpression comma(QStringLiteral("^\\s*[+-]?(\\d+,\\d*|,\\d+)\\s*$"));
    return (separator == QLatin1Char(',') ? comma : fullStop).match(text).hasMatch();
}

QString NumberText::toText(double value) {
    if (value == 0.0)
        value = 0.0; // no "-0"
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    const QString& separator = numberLocale().decimalPoint;
    if (separator != QLatin1String("."))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

QString NumberText::generalText(double value) {
    return numberLocale().writer.toString(value, 'g', 15);
}

QString NumberText::decimalSeparator() {
    return numberLocale().halfSeparator;
}

double NumberText::roundHalfEven(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    // Beyond 2^52 a double has no fraction left at this precision.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return value;
    return std::nearbyint(scaled) / scale;
}
