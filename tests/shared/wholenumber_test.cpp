/*
 * Checks the number readers on texts they must refuse, texts they must convert and the ends of
 * their ranges. The malformed texts come from the shared MalformedNumbers tables, and each runs
 * under a trace that names it when an expectation fails. The tests share no state, so their order
 * does not matter.
 */
#include "shared/StoredValue.h"
#include "shared/WholeNumber.h"
#include "support/MalformedNumbers.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Some malformed texts hold a NUL, which could cut a message short, so it is spelled out: "5"
// followed by NUL is traced as 5\0.
std::string shown(const QString& text) {
    return text.toUtf8().replace('\0', "\\0").toStdString();
}

TEST(WholeNumber, ReadsTheWholeTextOrNothing) {
    for (const QString& text : MalformedNumbers::decimal()) {
        SCOPED_TRACE(shown(text));
        EXPECT_FALSE(WholeNumber::decimal(text).has_value());
        EXPECT_FALSE(WholeNumber::decimal32(text).has_value());
        // With the whole 32-bit range allowed, a text such as "12.0" can only be refused for its
        // form, not its value.
        EXPECT_FALSE(StoredValue::isWholeNumber(text, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max()));
    }
    for (const QString& text : MalformedNumbers::hexadecimal()) {
        SCOPED_TRACE(shown(text));
        EXPECT_FALSE(WholeNumber::hexadecimal(text).has_value());
    }

    // Leading zeros must not switch to octal: "0012" gives 12, not 10.
    const struct {
        const char* text;
        qint64 value;
    } decimals[] = {{"0", 0},
                    {"0012", 12},
                    {"-250", -250},
                    {"-0", 0},
                    {"9223372036854775807", std::numeric_limits<qint64>::max()},
                    {"-9223372036854775808", std::numeric_limits<qint64>::min()}};
    for (const auto& d : decimals)
        EXPECT_EQ(WholeNumber::decimal(QString::fromLatin1(d.text)), d.value) << d.text;
    // One past either end of qint64 must give no value rather than wrap or clamp.
    EXPECT_FALSE(WholeNumber::decimal(QStringLiteral("9223372036854775808")).has_value());
    EXPECT_FALSE(WholeNumber::decimal(QStringLiteral("-9223372036854775809")).has_value());

    const struct {
        const char* text;
        quint64 value;
    } hexes[] = {{"0600", 0x600}, {"000d", 0xD}, {"E40A", 0xE40A}, {"FFFFFFFFFFFFFFFF", ~quint64(0)}};
    for (const auto& h : hexes)
        EXPECT_EQ(WholeNumber::hexadecimal(QString::fromLatin1(h.text)), h.value) << h.text;
}

TEST(WholeNumber, KeepsToItsBounds) {
    EXPECT_EQ(WholeNumber::decimal32(QStringLiteral("2147483647")), std::numeric_limits<qint32>::max());
    EXPECT_EQ(WholeNumber::decimal32(QStringLiteral("-2147483648")), std::numeric_limits<qint32>::min());
    EXPECT_FALSE(WholeNumber::decimal32(QStringLiteral("2147483648")).has_value());
    EXPECT_FALSE(WholeNumber::decimal32(QStringLiteral("-2147483649")).has_value());
    // Both bounds are inclusive: with 1 to 10, "10" is read while "11" and "0" are refused.
    EXPECT_EQ(WholeNumber::decimal(QStringLiteral("10"), 1, 10), 10);
    EXPECT_FALSE(WholeNumber::decimal(QStringLiteral("11"), 1, 10).has_value());
    EXPECT_FALSE(WholeNumber::decimal(QStringLiteral("0"), 1, 10).has_value());
    EXPECT_EQ(WholeNumber::hexadecimal(QStringLiteral("FFFF"), 0xFFFF), 0xFFFF);
    EXPECT_FALSE(WholeNumber::hexadecimal(QStringLiteral("10000"), 0xFFFF).has_value());
    // A stored value as the program writes it has at most ten digits.
    EXPECT_TRUE(
        StoredValue::isWholeNumber(QStringLiteral("-2147483648"), std::numeric_limits<qint32>::min(), 0));
    // Eleven digits, yet the value 1 lies within 0 to 10, so only the length can cause the
    // refusal.
    EXPECT_FALSE(StoredValue::isWholeNumber(QStringLiteral("00000000001"), 0, 10));
}

} // namespace
