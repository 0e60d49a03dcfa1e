#include "platform/NumberText.h"

#include <QLocale>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

/// The default locale as numbers need it, made once per default locale. The system locale asks
/// the platform for each symbol at every call (behind a lock), which made reading and writing a
/// number several times dearer than the conversion itself; a named locale with the same number
/// symbols reads and writes alike from its own tables.
struct NumberLocale {
    QLocale source;
    QLocale reader;
    QLocale writer;
    QString decimalPoint;
    /// The separator as the text form of one half shows it.
    QString halfSeparator;
    /// The decimal separator when plain numbers ("-12.5", "007") may be read by hand: a "." or
    /// "," that the reader takes with any number of trailing zeros; otherwise 0 and every text
    /// goes to the reader.
    char plainSeparator = 0;

    explicit NumberLocale(const QLocale& from) : source(from), reader(from), writer(from) {
        const QLocale named(from.language(), from.script(), from.territory());
        if (named.decimalPoint() == from.decimalPoint() && named.groupSeparator() == from.groupSeparator() &&
            named.zeroDigit() == from.zeroDigit() && named.negativeSign() == from.negativeSign() &&
            named.positiveSign() == from.positiveSign() && named.exponential() == from.exponential())
            reader = writer = named;
        reader.setNumberOptions(from.numberOptions() | QLocale::RejectGroupSeparator);
        writer.setNumberOptions(QLocale::OmitGroupSeparator);
        decimalPoint = from.decimalPoint();
        QString half = QStringLiteral("0.5");
        halfSeparator = half.replace(QLatin1Char('.'), decimalPoint).mid(1, 1);
        const QString point = reader.decimalPoint();
        if ((point == QLatin1String(".") || point == QLatin1String(",")) &&
            !(reader.numberOptions() & QLocale::RejectTrailingZeroesAfterDot))
            plainSeparator = point.at(0).toLatin1();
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

namespace {
constexpr qsizetype kLongestPlain = 40; // without an exponent, every such number is finite

/// Reads a plain number by hand: an optional ASCII sign, ASCII digits, and optionally `separator`
/// followed by more digits. Every locale reads such a text as the same number (correctly rounded,
/// as the locale's reader does), so the locale, which costs several times more per number, is
/// asked only for everything else. Returns nothing when the text is not of that form.
std::optional<double> readPlain(QStringView text, char separator) {
    if (separator == 0 || text.isEmpty() || text.size() > kLongestPlain)
        return std::nullopt;
    char buffer[kLongestPlain];
    qsizetype length = 0;
    qsizetype i = 0;
    if (text.front() == QLatin1Char('-'))
        buffer[length++] = '-';
    if (text.front() == QLatin1Char('-') || text.front() == QLatin1Char('+'))
        ++i;
    qsizetype whole = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++whole)
        buffer[length++] = static_cast<char>(text[i].unicode());
    if (whole == 0)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != QLatin1Char(separator))
            return std::nullopt;
        buffer[length++] = '.';
        ++i;
        qsizetype fraction = 0;
        for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i, ++fraction)
            buffer[length++] = static_cast<char>(text[i].unicode());
        if (fraction == 0 || i < text.size())
            return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + length, value, std::chars_format::fixed);
    if (error != std::errc() || end != buffer + length)
        return std::nullopt;
    return value;
}
} // namespace

namespace {
bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

/// The separator of plain numbers when the locale writes and reads them alike with it, else 0.
char plainSeparatorOf(const NumberLocale& locale) {
    const char separator = locale.plainSeparator;
    if (separator == 0 || locale.decimalPoint.size() != 1 ||
        locale.decimalPoint.at(0) != QLatin1Char(separator) || locale.halfSeparator != locale.decimalPoint)
        return 0;
    return separator;
}
} // namespace

bool NumberText::isPlain(const QString& text) {
    const char separator = plainSeparatorOf(numberLocale());
    const qsizetype n = text.size();
    if (separator == 0 || n > kLongestPlain)
        return false;
    qsizetype i = 0;
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    const qsizetype wholeStart = i;
    while (i < n && isAsciiDigit(text.at(i)))
        ++i;
    if (i == wholeStart)
        return false;
    if (i == n)
        return true;
    if (text.at(i) != QLatin1Char(separator))
        return false;
    const qsizetype fractionStart = ++i;
    while (i < n && isAsciiDigit(text.at(i)))
        ++i;
    return i > fractionStart && i == n;
}

bool NumberText::isRounded(const QString& text, int digits) {
    const char separator = plainSeparatorOf(numberLocale());
    if (separator == 0 || digits < 0)
        return false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && text.at(0) == QLatin1Char('-');
    if (negative)
        ++i;
    const qsizetype wholeStart = i;
    while (i < n && isAsciiDigit(text.at(i)))
        ++i;
    const qsizetype whole = i - wholeStart;
    if (whole == 0 || (whole > 1 && text.at(wholeStart) == QLatin1Char('0')))
        return false;
    const qsizetype fractionStart = i + 1;
    if (digits > 0) {
        if (i == n || text.at(i) != QLatin1Char(separator))
            return false;
        ++i;
        while (i < n && isAsciiDigit(text.at(i)))
            ++i;
        if (i - fractionStart != digits)
            return false;
    }
    // At most 15 digits: the text is then the shortest form of the double it reads as, and
    // rounding that double to `digits` decimals gives the same double back.
    if (i != n || whole + digits > 15)
        return false;
    if (text.at(wholeStart) != QLatin1Char('0'))
        return true;
    // Below one: zero is written without a sign, and below 1E-4 with an exponent.
    for (qsizetype k = fractionStart; k < n; ++k)
        if (text.at(k) != QLatin1Char('0'))
            return k - fractionStart < 4;
    return !negative;
}

bool NumberText::read(const QString& text, double& value) {
    const NumberLocale& locale = numberLocale();
    if (const std::optional<double> plain = readPlain(QStringView(text).trimmed(), locale.plainSeparator)) {
        value = *plain;
        return true;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double v = locale.reader.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double NumberText::localeValue(const QString& text) {
    double value = 0;
    return read(text, value) ? value : QLocale().toDouble(text.trimmed());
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
    // Read by hand rather than by a pattern: every stored value passes here when a project is read.
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
               c == QLatin1Char('\v') || c == QLatin1Char('\f') || c == QLatin1Char('\r');
    };
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && blank(text.at(i)))
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype whole = 0;
    while (i < n && digit(text.at(i)))
        ++i, ++whole;
    const QChar point = separator == QLatin1Char(',') ? separator : QLatin1Char('.');
    if (i >= n || text.at(i) != point)
        return false;
    ++i;
    qsizetype fraction = 0;
    while (i < n && digit(text.at(i)))
        ++i, ++fraction;
    if (whole == 0 && fraction == 0)
        return false;
    while (i < n && blank(text.at(i)))
        ++i;
    return i == n;
}

namespace {
/// The 'g' text of 15 significant digits, written by hand for a value that is a plain decimal:
/// between 1E-4 and 1E15, whose shortest exact form has at most 15 significant digits. That form
/// is then the 15-digit rounding itself (the value lies closer to it than half a unit of its
/// 15th digit) and 'g' writes it without an exponent; everything else is left to Qt.
std::optional<QString> plainText(double value) {
    const double magnitude = std::fabs(value);
    if (value != 0.0 && !(magnitude >= 1e-4 && magnitude < 1e15))
        return std::nullopt;
    char buffer[48];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (error != std::errc())
        return std::nullopt;
    int first = -1; // positions among the digits of the first and last that are not 0
    int last = -1;
    int digits = 0;
    for (const char* c = buffer; c != end; ++c) {
        if (*c < '0' || *c > '9')
            continue;
        if (*c != '0') {
            if (first < 0)
                first = digits;
            last = digits;
        }
        ++digits;
    }
    if (first >= 0 && last - first + 1 > 15)
        return std::nullopt;
    return QString::fromLatin1(buffer, end - buffer);
}
} // namespace

QString NumberText::toText(double value) {
    if (value == 0.0)
        value = 0.0; // no "-0"
    if (std::optional<QString> plain = plainText(value)) {
        const QString& separator = numberLocale().decimalPoint;
        if (separator != QLatin1String("."))
            plain->replace(QLatin1Char('.'), separator);
        return *plain;
    }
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
