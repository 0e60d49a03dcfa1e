#pragma once

// Number texts that a damaged reply or project file may hold, for every reader of whole numbers:
// one table, so that each reader is held to the same refusals.

#include <QString>
#include <QStringList>

namespace MalformedNumbers {

/// Not decimal whole numbers: cut by a NUL character, with blanks, with a sign the device never
/// writes, empty, beyond 64 bits, in another notation or other digits.
inline QStringList decimal() {
    return {QString::fromUtf16(u"12\0"
                               "45",
                               5),
            QString::fromUtf16(u"5\0", 2),
            QStringLiteral(" 12"),
            QStringLiteral("12 "),
            QStringLiteral(" 5 "),
            QStringLiteral("+3"),
            QString(),
            QStringLiteral("-"),
            QStringLiteral("--1"),
            QStringLiteral("99999999999999999999"),
            QStringLiteral("0x12"),
            QStringLiteral("1e3"),
            QStringLiteral("12.0"),
            QString::fromUtf16(u"\uFF11\uFF12")};
}

/// Not hexadecimal whole numbers: the same faults, and a "0x" or a digit beyond F.
inline QStringList hexadecimal() {
    return {QString::fromUtf16(u"06\0"
                               "00",
                               5),
            QStringLiteral(" 0600"),
            QStringLiteral("0600 "),
            QStringLiteral("+600"),
            QStringLiteral("-600"),
            QString(),
            QStringLiteral("0x600"),
            QStringLiteral("06G0"),
            QStringLiteral("1FFFFFFFFFFFFFFFF")};
}

} // namespace MalformedNumbers
