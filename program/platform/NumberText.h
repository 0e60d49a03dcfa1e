#pragma once

#include <QString>

/// Reading and writing numbers the way the utility classes need it, always in the current locale
/// (QLocale(), which QLocale::setDefault changes).
namespace NumberText {

/// The locale's number reading: blanks around the number, a sign, the locale's decimal separator
/// and an exponent are accepted; digit grouping, "inf" and "nan" are not. False for the empty text.
bool read(const QString& text, double& value);
/// What QLocale().toDouble gives the trimmed text (0 for none), with `read`'s speed for every text
/// it takes; the locale reads the rest, digit grouping included.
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

/// True when `text` is a plain number that `read` takes as it stands: an optional sign, ASCII
/// digits and optionally the locale's separator ("." or ",") with more digits, no blanks. False
/// in a locale whose separator is neither, where every text goes to the locale.
bool isPlain(const QString& text);

/// True when `text` is already what the utility library's rounding to `digits` decimals writes
/// for it, so that rounding would hand back the same text: an optional "-", a whole part without
/// leading zeros, the locale's separator ("." or ",") with exactly `digits` decimals (none and no
/// separator for 0), at most 15 digits in all, no negative zero and nothing below 1E-4 (written
/// with an exponent). The form every number of a project is stored in.
bool isRounded(const QString& text, int digits);

/// Rounds to `digits` decimals, a value exactly halfway going to the even digit. `digits` must
/// not be negative.
double roundHalfEven(double value, int digits);

} // namespace NumberText
