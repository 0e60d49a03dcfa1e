#pragma once

#include <QString>

/// Reading and writing numbers the way the utility classes need it, always in the current locale
/// (QLocale(), which QLocale::setDefault changes).
namespace NumberText {

/// The locale's number reading: blanks around the number, a sign, the locale's decimal separator
/// and an exponent are accepted; digit grouping, "inf" and "nan" are not. False for the empty text.
bool read(const QString& text, double& value);
/// What the locale gives the trimmed text (0 for none), digit grouping included.
double localeValue(const QString& text);
inline bool isNumeric(const QString& text) {
    double v;
    return read(text, v);
}

/// The fixed-notation reading: the leading number of a text with "." as decimal separator,
/// whatever the locale; blanks are skipped, reading stops at the first character that cannot
/// continue the number, and a text without a leading number gives 0.
double fixedReading(const QString& text);

/// True when the whole text is a number in fixed notation with `separator` as its decimal
/// separator (sign allowed, at least one separator).
bool isFixedDecimal(const QString& text, QChar separator = QLatin1Char('.'));

/// The text form of a double: the locale's decimal separator, no grouping, at most 15
/// significant digits, exponent form "1.5E+20" for very large or small magnitudes.
QString toText(double value);

/// The shortest general text of a number in the current locale ('g', 15 significant digits, the
/// locale's own exponent form), without digit grouping.
QString generalText(double value);

/// The locale's decimal separator, as the text form of one half shows it.
QString decimalSeparator();

/// Rounds to `digits` decimals, a value exactly halfway going to the even digit. `digits` must
/// not be negative.
double roundHalfEven(double value, int digits);

} // namespace NumberText
