/*
 * Turns a float into decimal text and back through its bit pattern, and computes a checksum over
 * the fields of a record. Both kinds of text are built by eightDigits from two halves, so each is
 * 16 characters long.
 */
#include "mechanical/qx410_utils.h"

#include <bit>
#include <cstdint>

namespace qx410_utils {
namespace {
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::uint64_t kHalf = 100000000ull;

void feed(std::uint64_t& hash, std::uint8_t byte) {
    // The byte goes in before the multiplication, as FNV-1a has it; the other order gives
    // different checksums.
    hash ^= byte;
    hash *= kFnvPrime;
}

void feedWord(std::uint64_t& hash, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        feed(hash, static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

QString eightDigits(std::uint64_t value) {
    return QStringLiteral("%1").arg(value, 8, 10, QLatin1Char('0'));
}
} // namespace

QString Float_To_Dec(float measure) {
    // The bits are copied, not converted: 1.0 is 0x3F800000, its high word 0x3F80 is 16256, and
    // the text is "0001625600000000".
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(measure);
    return eightDigits(bits >> 16) + eightDigits(bits & 0xFFFFu);
}

float Dec_To_Float(const QString& text, bool* ok) {
    if (ok) {
        *ok = false;
    }
    if (text.size() != 16) {
        return 0.0f;
    }
    for (const QChar c : text) {
        // Tested by hand because toULongLong would also take a sign or blanks.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return 0.0f;
        }
    }
    const std::uint64_t high = text.left(8).toULongLong();
    const std::uint64_t low = text.mid(8).toULongLong();
    if (high > 0xFFFFu || low > 0xFFFFu) {
        return 0.0f;
    }
    if (ok) {
        *ok = true;
    }
    return std::bit_cast<float>(static_cast<std::uint32_t>((high << 16) | low));
}

QString Mech_System_Checksum(qint16 n1, qint16 n2, qint16 resolution, float measure,
                             const QString& typeCode) {
    const std::uint32_t measureBits = std::bit_cast<std::uint32_t>(measure);
    // Comparing the bits keeps -0.0, whose sign bit is set, from passing as the empty record.
    if (n1 == 0 && n2 == 0 && resolution == 0 && measureBits == 0 && typeCode == QLatin1String("0000")) {
        return QStringLiteral("0000000000000000");
    }
    std::uint64_t hash = kFnvOffset;
    // Through the unsigned 16-bit type, -1 is fed as 0xFFFF.
    feedWord(hash, static_cast<std::uint16_t>(n1), 2);
    feedWord(hash, static_cast<std::uint16_t>(n2), 2);
    feedWord(hash, static_cast<std::uint16_t>(resolution), 2);
    feedWord(hash, measureBits, 4);
    const QByteArray code = typeCode.toLatin1();
    for (const char c : code) {
        feed(hash, static_cast<std::uint8_t>(c));
    }
    std::uint64_t value = hash % (kHalf * kHalf);
    if (value == 0) {
        value = 1;
    }
    return eightDigits(value / kHalf) + eightDigits(value % kHalf);
}

} // namespace qx410_utils
