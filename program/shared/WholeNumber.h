#pragma once

#include <QStringView>
#include <QtGlobal>
#include <limits>
#include <optional>

/// Whole numbers read from what the device replied or the project file holds. The whole text is
/// the number and nothing else: the device writes its numbers without blanks and without a "+",
/// so blanks, a sign the form does not have, "0x", an exponent, digits of other scripts and a text
/// cut by a NUL character are not numbers, and neither is the empty text. A caller treats such a
/// text as any malformed reply or value.
namespace WholeNumber {

/// Decimal: an optional "-" and one or more ASCII digits ("0012", "-250"). Nothing when the text
/// is not one or its value lies outside [minimum, maximum].
std::optional<qint64> decimal(QStringView text, qint64 minimum = std::numeric_limits<qint64>::min(),
                              qint64 maximum = std::numeric_limits<qint64>::max());

/// A decimal that fits 32 bits.
inline std::optional<qint32> decimal32(QStringView text) {
    const std::optional<qint64> value =
        decimal(text, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return value ? std::optional<qint32>(static_cast<qint32>(*value)) : std::nullopt;
}

/// Hexadecimal: one or more ASCII hexadecimal digits of either case, no sign ("0600", "000D").
/// Nothing when the text is not one or its value exceeds `maximum`.
std::optional<quint64> hexadecimal(QStringView text, quint64 maximum = std::numeric_limits<quint64>::max());

} // namespace WholeNumber
