/*
 * Converts between numbers and their text. read, toText and decimalSeparator follow the default
 * locale, while fixedReading expects a full stop whatever the locale is. On failure read returns
 * false and leaves the output alone, whereas fixedReading falls back to 0.0.
 */
#include "NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

bool NumberText::read(const QString& text, double& value) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    QLocale locale;
    // Without this option a group separator would pass: "1,234" would read as 1234 in an English
    // locale.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double NumberText::fixedReading(const QString& text) {
    QString compact;
    compact.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') &&
            c != QLatin1Char('\r'))
            compact.append(c);
    }
    // Only the leading number counts, after blanks are dropped: "1.5D3 kg" becomes "1.5D3kg",
    // matches "1.5D3" and yields 1500.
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
    // A separator is required and an exponent refused: "12." and ".5" match, "12" and "1.5E3" do
    // not.
    static const QRegularExpression fullStop(QStringLiteral("^\\s*[+-]?(\\d+\\.\\d*|\\.\\d+)\\s*$"));
    static const QRegularExpression comma(QStringLiteral("^\\s*[+-]?(\\d+,\\d*|,\\d+)\\s*$"));
    return (separator == QLatin1Char(',') ? comma : fullStop).match(text).hasMatch();
}

QString NumberText::toText(double value) {
    if (value == 0.0)
        value = 0.0; // no "-0"
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

QString NumberText::decimalSeparator() {
    // One half is written "0.5", so the character at index 1 is the separator toText uses.
    return toText(1.0 / 2.0).mid(1, 1);
}

double NumberText::roundHalfEven(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    const double scaled = value * scale;
    // Beyond 2^52 a double has no fraction left at this precision.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0)
        return value;
    // In the default rounding mode ties go to the even neighbour: 0.125 with two digits scales to
    // 12.5, rounds to 12 and gives 0.12.
    return std::nearbyint(scaled) / scale;
}
