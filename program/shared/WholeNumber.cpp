/*
 * Reads whole numbers digit by digit and gives nothing as soon as a character does not fit the
 * form. Both readers test before each multiplication whether the next digit still fits, since
 * unsigned arithmetic would wrap silently. The caller's limits are compared once the whole text is
 * read.
 */
#include "shared/WholeNumber.h"

namespace WholeNumber {

std::optional<qint64> decimal(QStringView text, qint64 minimum, qint64 maximum) {
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    if (digits.isEmpty())
        return std::nullopt;
    // Gathered as a magnitude so that the most negative value reads as well.
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max()) + 1;
    quint64 magnitude = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return std::nullopt;
        const quint64 digit = u - u'0';
        // With 922337203685477580 gathered, a digit 8 still fits and gives the limit itself, while
        // a 9 is refused.
        if (magnitude > (limit - digit) / 10)
            return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative && magnitude == limit)
        return std::nullopt;
    // The subtraction wraps as unsigned arithmetic, so the lowest value is formed without a signed
    // overflow.
    const qint64 value = negative ? qint64(0 - magnitude) : qint64(magnitude);
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<quint64> hexadecimal(QStringView text, quint64 maximum) {
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        quint64 digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else
            return std::nullopt;
        if (value > (std::numeric_limits<quint64>::max() - digit) / 16)
            return std::nullopt;
        value = value * 16 + digit;
    }
    if (value > maximum)
        return std::nullopt;
    return value;
}

} // namespace WholeNumber
