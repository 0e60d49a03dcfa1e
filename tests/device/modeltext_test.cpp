/*
 * Checks the static helpers of clsPL2Pelta2 that turn raw device words into model letters, sizes
 * and names. No device or state is needed: tables of inputs and expected texts run through each
 * helper. Unknown input mostly gives an empty text or "UNKNOWN", while an encoder word that is no
 * hex number throws.
 */
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"

#include <gtest/gtest.h>

namespace {

TEST(ModelText, CapacityGivesMotorAndAmplifierSize) {
    // Sizes are looked up by the exact text, so "0750" finds nothing although "750" does. Motor
    // and amplifier differ where no amplifier of the motor's size is listed: 850 gives motor
    // "08.5" and the next larger amplifier "10".
    const struct {
        const char* watts;
        const char* motor;
        const char* amplifier;
    } cases[] = {
        {"30", "A3", "A3"},    {"50", "A5", "A5"},   {"100", "01", "01"},     {"200", "02", "02"},
        {"400", "04", "04"},   {"500", "05", "05"},  {"750", "07.5", "07.5"}, {"800", "08", "08"},
        {"850", "08.5", "10"}, {"900", "09", "10"},  {"1000", "10", "10"},    {"1300", "13", "15"},
        {"1500", "15", "15"},  {"2000", "20", "20"}, {"3000", "30", "30"},    {"4400", "44", "50"},
        {"5000", "50", "50"},  {"5500", "55", "60"}, {"7500", "75", "75"},    {"11000", "1B", "1B"},
        {"15000", "1F", "1F"}, {"60", "", ""},       {"0750", "", ""},        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clsPL2Pelta2::GetMotorYY(c.watts), QString(c.motor)) << c.watts;
        EXPECT_EQ(clsPL2Pelta2::GetServoYY(c.watts), QString(c.amplifier)) << c.watts;
    }
}

TEST(ModelText, TypeAndEncoderWordsGiveTheirLetters) {
    const struct {
        const char* word;
        const char* w;
        // The last two digits of the word select the letter w, the two before them the letter x:
        // "00000103" gives "G" from 03 and "A" from 01. The two are looked up separately.
        const char* x;
    } types[] = {
        {"00000000", "A", "B"}, {"00000101", "P", "A"}, {"00000202", "S", "D"},
        {"00000103", "G", "A"}, {"00000006", "U", "B"}, {"00000305", "", ""},
    };
    for (const auto& t : types) {
        EXPECT_EQ(clsPL2Pelta2::GetMotorW(t.word), QString(t.w)) << t.word;
        EXPECT_EQ(clsPL2Pelta2::GetMotorX(t.word), QString(t.x)) << t.word;
        EXPECT_EQ(clsPL2Pelta2::GetServoX(t.word), QString(t.x)) << t.word;
    }
    // Words of four and of eight digits are both accepted; a word without an entry, such as
    // "0012", gives an empty letter.
    const struct {
        const char* word;
        const char* v;
    } encoders[] = {{"0000", "A"}, {"000D", "A"}, {"00000011", "C"},
                    {"0110", "1"}, {"0111", "2"}, {"0012", ""}};
    for (const auto& e : encoders)
        EXPECT_EQ(clsPL2Pelta2::GetMotorV(e.word), QString(e.v)) << e.word;
}

TEST(ModelText, EncoderWordGivesResolutionBitsAndType) {
    // The low byte is the number of bits and the counts are 2^bits / 4: 0x11 is 17, and 131072 / 4
    // = 32768. The word divided by 256 and rounded gives the type: 0x0111 / 256 is about 1.07, so
    // 1, "Absolute". At 128 bits the counts are 0 instead of an overflow.
    const struct {
        const char* word;
        std::int32_t counts;
        const char* bits;
        const char* type;
    } cases[] = {
        {"0011", 32768, "17-Bit", "Incremental"},
        {"0111", 32768, "17-Bit", "Absolute"},
        {"00000014", 262144, "20-Bit", "Incremental"},
        {"0000", 0, "0-Bit", "Incremental"}, // 2^0 / 4 rounds to 0: callers guard their divisions
        {"0001", 0, "1-Bit", "Incremental"}, // 0.5 rounds to the even 0
        {"0002", 1, "2-Bit", "Incremental"},
        {"0180", 0, "128-Bit", "Incremental"}, // type: 384 / 256 = 1.5 rounds to the even 2
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clsPL2Pelta2::EncoderResolutionOf(c.word), c.counts) << c.word;
        EXPECT_EQ(clsPL2Pelta2::EncoderResolutionBitsOf(c.word), QString(c.bits)) << c.word;
        EXPECT_EQ(clsPL2Pelta2::EncoderTypeOf(c.word), QString(c.type)) << c.word;
    }
    EXPECT_THROW(clsPL2Pelta2::EncoderResolutionOf("00G1"), RuntimeError);
}

TEST(ModelText, AmplifierTypeAndResetNames) {
    EXPECT_EQ(clsPL2Pelta2::GetServoTypeModelString("02"), "RKTM-ccvE");
    EXPECT_EQ(clsPL2Pelta2::GetServoTypeModelString("01"), "UNKNOWN");
    // Text that is no number is simply unknown here; nothing is thrown, unlike with the encoder
    // words above.
    EXPECT_EQ(clsPL2Pelta2::GetServoTypeModelString("x2"), "UNKNOWN");
    // The position in the array is the reset item's number; items without a name, and a negative
    // one, give an empty text.
    const char* names[] = {"Current Alarm", "",           "", "All Parameters", "Jog Table",
                           "Index Table",   "Zone Table", ""};
    for (std::int16_t i = 0; i < 8; ++i)
        EXPECT_EQ(clsPL2Pelta2::GetResetType(i), QString(names[i])) << i;
    EXPECT_EQ(clsPL2Pelta2::GetResetType(-1), "");
}

} // namespace
