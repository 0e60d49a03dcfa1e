/*
 * Checks how a measure and a whole mechanical record are turned into sixteen-digit texts.
 * Float_To_Dec and Dec_To_Float must be exact inverses, bit for bit, and the checksum must react
 * to each input it is given. Some results are compared with literal texts because stored data
 * depends on them, so a change that alters those texts breaks existing records.
 */
#include "mechanical/qx410_utils.h"

#include <QRegularExpression>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace qx410_utils;

namespace {
bool isSixteenDigits(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{16}$"));
    return digits.match(text).hasMatch();
}
} // namespace

TEST(Qx410Utils, MeasureTextIsTheBitPatternInTwoWordHalves) {
    // Pinned: these texts are what projects and devices keep in Pn82F and Pn830.
    const struct {
        // Each half is a 16-bit word of the float written as eight decimal digits, the high word
        // first. For 0.1 the bits 3DCC and CCCD become 15820 and 52429.
        float measure;
        const char* text;
    } cases[] = {
        {10.0f, "0001667200000000"},                              // 0x41200000
        {1.0f, "0001625600000000"},                               // 0x3F800000
        {0.0f, "0000000000000000"},  {-2.5f, "0004918400000000"}, // 0xC0200000
        {0.1f, "0001582000052429"},                               // 0x3DCCCCCD
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Float_To_Dec(c.measure), QString::fromLatin1(c.text)) << c.measure;
    }
}

TEST(Qx410Utils, EveryFloatSurvivesTheRoundTrip) {
    const float values[] = {0.0f,
                            -0.0f,
                            360.0f,
                            0.1f,
                            -123.456f,
                            6.2831855f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
    // The list covers signed zero, the smallest and largest magnitudes, infinity and NaN, since
    // the text must carry any bit pattern.
    for (const float v : values) {
        const QString text = Float_To_Dec(v);
        ASSERT_TRUE(isSixteenDigits(text)) << text.toStdString();
        // Each half is a device parameter value.
        EXPECT_LE(text.left(8).toLongLong(), 99999999);
        EXPECT_LE(text.mid(8).toLongLong(), 99999999);
        bool ok = false;
        const float back = Dec_To_Float(text, &ok);
        EXPECT_TRUE(ok);
        // Compares bits because NaN is not equal to itself, and -0.0 equals 0.0 as a float.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v)) << text.toStdString();
    }
}

TEST(Qx410Utils, MalformedMeasureTextsDecodeToZeroAndSaySo) {
    // In order: empty, one digit short, one too many, a letter, 65536 in the high half, 65536 in
    // the low half, and a leading blank. A word ends at 65535, and Qt's number parsing alone would
    // skip the blank.
    const char* texts[] = {"",
                           "000166720000000",
                           "00016672000000000",
                           "0001667200000A00",
                           "0006553600000000",
                           "0000000000065536",
                           " 001667200000000"};
    for (const char* t : texts) {
        // Starts as true, so the decoder has to clear it.
        bool ok = true;
        EXPECT_EQ(Dec_To_Float(QString::fromLatin1(t), &ok), 0.0f) << t;
        EXPECT_FALSE(ok) << t;
    }
}

TEST(Qx410Utils, ChecksumIsPinnedDeterministicAndCoversEveryInput) {
    const QString base = Mech_System_Checksum(1, 1, 3, 10.0f, QStringLiteral("0001"));
    // Pinned: N1 1, N2 1, resolution 3, measure 10, code 0001 (the template's record).
    EXPECT_EQ(base, QStringLiteral("4094728591885550"));
    EXPECT_EQ(Mech_System_Checksum(1, 1, 3, 10.0f, QStringLiteral("0001")), base);
    ASSERT_TRUE(isSixteenDigits(base));

    // Each variant changes one input. 10.000001f is the next float after 10, and the code 001
    // differs from 0001 only in its length.
    const QString variants[] = {
        Mech_System_Checksum(2, 1, 3, 10.0f, QStringLiteral("0001")),
        Mech_System_Checksum(1, 2, 3, 10.0f, QStringLiteral("0001")),
        Mech_System_Checksum(1, 1, 4, 10.0f, QStringLiteral("0001")),
        Mech_System_Checksum(1, 1, 3, 10.000001f, QStringLiteral("0001")),
        Mech_System_Checksum(1, 1, 3, 10.0f, QStringLiteral("1001")),
        Mech_System_Checksum(1, 1, 3, 10.0f, QStringLiteral("001")),
        Mech_System_Checksum(-1, 1, 3, 10.0f, QStringLiteral("0001")),
    };
    for (const QString& v : variants) {
        EXPECT_TRUE(isSixteenDigits(v));
        EXPECT_NE(v, base);
    }
}

TEST(Qx410Utils, OnlyTheAllZeroRecordHasTheZeroChecksum) {
    EXPECT_EQ(Mech_System_Checksum(0, 0, 0, 0.0f, QStringLiteral("0000")),
              QStringLiteral("0000000000000000"));
    // Records that look empty but are not: each keeps a checksum that is not all zeros.
    const QString nearZero[] = {
        Mech_System_Checksum(0, 0, 0, -0.0f, QStringLiteral("0000")),
        Mech_System_Checksum(0, 0, 0, 0.0f, QStringLiteral("0001")),
        Mech_System_Checksum(0, 0, 0, 0.0f, QString()),
        Mech_System_Checksum(0, 0, 1, 0.0f, QStringLiteral("0000")),
    };
    for (const QString& c : nearZero) {
        // Neither half can be negative, so the sum is 0 only when both halves are.
        EXPECT_NE(c.left(8).toLongLong() + c.mid(8).toLongLong(), 0) << c.toStdString();
    }
}
