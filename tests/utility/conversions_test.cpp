/*
 * Checks the conversions of the utility class by tables of input and expected output. The
 * Conversions tests run once per locale: the fixture sets the default locale before the body, and
 * each call then reads and writes numbers by it. Input that a method cannot use has two outcomes:
 * some methods raise a RuntimeError to the caller, others show one message box and return zero or
 * an empty text. NumberLocale changes the locale between calls within a single test.
 */
#include "LocaleCases.h"
#include "platform/ErrorReporter.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

using namespace Utility;

// Utility tests under a chosen default locale. Texts go through spell() where a number is meant in
// the user's locale and stay as written where the full stop itself is being tested.
class Conversions : public InLocale<UtilityTest> {
protected:
    _clsUtility* u() { return utility(); }
    ScriptedMessages script; // any unexpected box fails the test
};

INSTANTIATE_TEST_SUITE_P(Locales, Conversions, testing::ValuesIn(kLocales), localeName);

TEST_P(Conversions, FixedDecimalsRoundHalfToEvenAndPad) {
    // Written for the full stop; in the comma locale every full stop of input and result is a comma.
    struct Case {
        const char* in;
        qint16 digits;
        const char* out;
    };
    // Ties go to the even digit: 2.5 gives 2 and 3.5 gives 4. A result that rounds to zero loses
    // its minus sign. In exponent form the digit count only pads: 1.23456E+20 gets two zeros for 7
    // digits but is not cut for 2. Long numbers keep 15 significant digits first, so 16 decimals
    // append two zeros to 1.23456789012346.
    const Case cases[] = {
        {"", 3, ""},
        {"", 0, ""},
        {"1.5", 3, "1.500"},
        {"0.125", 2, "0.12"},
        {"2.5", 0, "2"},
        {"3.5", 0, "4"},
        {"7", 0, "7"},
        {"7.6", 0, "8"},
        {"5", 0, "5"},
        {"5", 3, "5.000"},
        {"2", 1, "2.0"},
        {"-1.25", 1, "-1.2"},
        {"-0.004", 2, "0.00"},
        {" 12.5 ", 1, "12.5"},
        {"1e3", 2, "1000.00"},
        {"1.23456E+20", 7, "1.2345600E+20"},
        {"1.23456E+20", 2, "1.23456E+20"},
        {"123456789012345678", 2, "1.23456789012346E+17"},
        {"123456789012345678", 16, "1.2345678901234600E+17"},
        {"abc", 2, "0.00"}, // not a number: its leading number, none here
        {"12abc", 1, "12.0"},
    };
    for (const Case& c : cases) {
        const QString in = spell(c.in);
        EXPECT_EQ(u()->ChangeIndividualResolution(in, c.digits), spell(c.out))
            << "\"" << in.toStdString() << "\" to " << c.digits;
    }
    EXPECT_EQ(u()->GetDecimalSeparator(), comma() ? QStringLiteral(",") : QStringLiteral("."));
}

TEST_P(Conversions, NegativeDigitCountIsAnInvalidArgument) {
    try {
        u()->ChangeIndividualResolution(spell("1.5"), -1);
        ADD_FAILURE() << "accepted -1 digits";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), ErrorNumber::InvalidArgument);
    }
    // ChangeDataLocale never fails: it hands the text back.
    EXPECT_EQ(u()->ChangeDataLocale(QStringLiteral("1.5"), -1), QStringLiteral("1.5"));
    // Letters are left alone in any case; the text 1.5 above is the stronger case, since the comma
    // locale would otherwise convert it.
    EXPECT_EQ(u()->ChangeDataLocale(QStringLiteral("x"), -1), QStringLiteral("x"));
}

TEST_P(Conversions, StoredValuesReadInTheUsersLocale) {
    struct Case {
        const char* in;
        qint16 digits;
        const char* fullStop; // result in the C locale
        const char* comma;    // result in the comma locale
    };
    // Inputs are not respelled, because stored texts keep their separator whatever the user's
    // locale is. The digit count matters only when a text is converted: 1.23456 stays whole in the
    // C locale and becomes 1,23 in the comma locale. A text that is no number in either spelling,
    // such as 1,5,3, falls back to its leading 1.
    const Case cases[] = {
        {"1.5", 2, "1.5", "1,50"}, // numbers the locale reads stay as they are
        {"1.23456", 2, "1.23456", "1,23"},
        {"-1.5", 2, "-1.5", "-1,50"},   // converted although the hyphen counts as alphabetic
        {"1.500", 3, "1.500", "1,500"}, // never read as 1500 through grouping
        {"15", 2, "15", "15"},
        {"1,5", 2, "1,5", "1,5"}, // a comma number is never cut to its whole part
        {"-0,25", 2, "-0,25", "-0,25"},
        {"1,5,3", 2, "1.00", "1,00"},
        {"abc", 2, "abc", "abc"},
        {"-", 2, "-", "-"},
        {"12.5 mm", 1, "12.5 mm", "12.5 mm"}, // letters: left alone
        {"", 2, "0.00", "0,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(u()->ChangeDataLocale(QString::fromUtf8(c.in), c.digits),
                  QString::fromUtf8(comma() ? c.comma : c.fullStop))
            << "\"" << c.in << "\"";
    }
}

TEST_P(Conversions, AlphabeticMeansALetterAToZOrAHyphen) {
    // One letter or hyphen anywhere is enough, so 1-2 counts as alphabetic. Letters outside A to Z
    // do not count.
    const std::pair<const char*, bool> cases[] = {
        {"abc", true}, {"Z", true},    {"-", true},  {"1-2", true}, {"123", false},
        {"", false},   {"1.5", false}, {"é", false}, {"ß", false},  {"1,5", false}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(u()->IsAlphabetic(QString::fromUtf8(text)), expected) << text;
}

TEST_P(Conversions, SignedAndUnsignedWords) {
    // Negative values get 65536 added once, without a range check: -1 gives 65535 and -70000 gives
    // -4464. Non-negative values pass unchanged.
    const std::pair<qint32, double> toUnsigned[] = {
        {-1, 65535}, {-32768, 32768}, {40000, 40000}, {0, 0}, {-70000, -4464}};
    for (const auto& [in, out] : toUnsigned)
        EXPECT_EQ(u()->LongToUnsigned(in), out) << in;

    // The range is tested before rounding: 65535.9 is accepted, rounds to 65536 and wraps to 0.
    // 32767.5 rounds to the even 32768, which wraps to -32768.
    const std::pair<double, qint32> toSigned[] = {{65535, -1},  {32768, -32768},  {32767, 32767},
                                                  {65535.9, 0}, {0, 0},           {2.5, 2},
                                                  {3.5, 4},     {32767.5, -32768}};
    for (const auto& [in, out] : toSigned)
        EXPECT_EQ(u()->UnsignedToLong(in), out) << in;

    // -0.5 is refused although it would round to 0, because the value is tested before rounding.
    // NaN has to be refused as well.
    for (double bad : {65536.0, -0.5, -1.0, std::nan("")})
        EXPECT_THROW(u()->UnsignedToLong(bad), RuntimeError) << bad;
}

TEST_P(Conversions, BitTexts) {
    // The first character is the sign, not bit 15 of the value. 40000 is 32768 + 7232 and shows
    // only the bits of 7232, while -32768 shows the sign alone.
    const std::pair<qint32, const char*> bin16[] = {{5, "0000000000000101"},      {-1, "1111111111111111"},
                                                    {40000, "0001110001000000"},  {32767, "0111111111111111"},
                                                    {-32768, "1000000000000000"}, {0, "0000000000000000"}};
    for (const auto& [in, out] : bin16)
        EXPECT_EQ(u()->LongToBin(in), QLatin1String(out)) << in;

    EXPECT_EQ(u()->LongToBin32(-2), QString(31, QLatin1Char('1')) + QLatin1Char('0'));
    EXPECT_EQ(u()->LongToBin32(5), QString(29, QLatin1Char('0')) + QStringLiteral("101"));
    EXPECT_EQ(u()->LongToBin32(qint32(0x80000000u)), QLatin1Char('1') + QString(31, QLatin1Char('0')));

    // A blank counts as a zero digit, so \"1 1\" reads as 101. Sixteen ones give 65535, so the
    // text of -1 does not come back as -1. A leading 0 and 31 ones is the largest value that fits.
    const std::pair<QString, qint32> fromBin[] = {
        {QStringLiteral("101"), 5},
        {QStringLiteral("1 1"), 5},
        {QStringLiteral(""), 0},
        {u()->LongToBin(-1), 65535},
        {QLatin1Char('0') + QString(31, QLatin1Char('1')), 2147483647}};
    for (const auto& [in, out] : fromBin)
        EXPECT_EQ(u()->BinToLong(in), out) << in.toStdString();
}

TEST_P(Conversions, BitArrays) {
    // Starts from 16 false elements, so each true element in the result was set by the call.
    auto bits = [&](qint32 value) {
        QList<bool> a(16, false);
        u()->LongToBinArray16(value, a);
        return a;
    };
    EXPECT_EQ(bits(-1), QList<bool>(16, true));
    EXPECT_EQ(u()->BinArray16ToLong(bits(-1)), 65535);
    EXPECT_EQ(bits(32768), QList<bool>(16, false)); // bit 15 of a non-negative value is not used
    EXPECT_EQ(u()->BinArray16ToLong(bits(5)), 5);
    // Reading back is unsigned: the sign of -32768 sits in element 15 and counts as 32768.
    EXPECT_EQ(u()->BinArray16ToLong(bits(-32768)), 32768);

    // Elements beyond index 15 are the caller's.
    QList<bool> longer(20, true);
    u()->LongToBinArray16(0, longer);
    EXPECT_EQ(longer.mid(0, 16), QList<bool>(16, false));
    EXPECT_EQ(longer.mid(16), QList<bool>(4, true));
}

TEST_P(Conversions, HexadecimalTexts) {
    // An empty text passes because it has no wrong character; lower case does not pass.
    const std::pair<const char*, bool> hex[] = {{"1A2F", true}, {"1a2f", false}, {"12G", false}, {"", true},
                                                {"FF", true},   {"-1", false},   {" ", false}};
    for (const auto& [in, out] : hex)
        EXPECT_EQ(u()->IsHEX(QLatin1String(in)), out) << in;

    // Here the empty text fails, unlike in IsHEX, and the two-character 12 passes.
    const std::pair<const char*, bool> hexChar[] = {{"", false},  {"A", true},  {"F", true}, {"a", false},
                                                    {"G", false}, {"12", true}, {"7", true}, {"-", false}};
    for (const auto& [in, out] : hexChar)
        EXPECT_EQ(u()->IsHEXChar(QLatin1String(in)), out) << in;

    // Digits are read as decimal, so 12 gives 12 and not 18; only the single letters stand for 10
    // to 15.
    const std::pair<const char*, qint16> digit[] = {{"A", 10}, {"F", 15}, {"7", 7}, {"12", 12}, {"0", 0}};
    for (const auto& [in, out] : digit)
        EXPECT_EQ(u()->HEXToInt(QLatin1String(in)), out) << in;

    // Fills up to four characters with zeros and never shortens a longer text.
    const std::pair<const char*, const char*> pad[] = {
        {"1F", "001F"}, {"", "0000"}, {"ABCD", "ABCD"}, {"12345", "12345"}};
    for (const auto& [in, out] : pad)
        EXPECT_EQ(u()->PadHEX(QLatin1String(in)), QLatin1String(out)) << in;

    // The first two characters stay and the rest is a decimal number. IN and I1 give 01 and the
    // number less 100, OU gives 02 and the number less 200, in hexadecimal with at least two
    // digits: I1112 is 112 - 100 = 12, hence 010C, and OU456 is 256, hence 02100. A negative
    // difference appears as 16 bits: IN1 is -99, hence FF9D.
    const std::pair<const char*, const char*> io[] = {{"", ""},
                                                      {"IN105", "IN0105"},
                                                      {"OU203", "OU0203"},
                                                      {"I1112", "I1010C"},
                                                      {"IN1", "IN01FF9D"},
                                                      {"OU456", "OU02100"}};
    for (const auto& [in, out] : io)
        EXPECT_EQ(u()->ConvertIOToHEX(QLatin1String(in)), QLatin1String(out)) << in;
}

TEST_P(Conversions, FileTitlesSplitAtEitherSeparator) {
    // The last separator of either kind decides. Without one the result is empty, not the whole
    // text, and the same holds when nothing follows it.
    const std::pair<const char*, const char*> cases[] = {{"C:\\Projects\\axis.qdx", "axis.qdx"},
                                                         {"/home/eng/axis 2.qdx", "axis 2.qdx"},
                                                         {"C:\\Projects/sub\\x.tmp", "x.tmp"},
                                                         {"axis.qdx", ""},
                                                         {"folder/", ""},
                                                         {"", ""}};
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(u()->GetFileTitle(QLatin1String(in)), QLatin1String(out)) << in;
        EXPECT_EQ(u()->GetProjectName(QLatin1String(in)), QLatin1String(out)) << in;
    }
}

TEST_P(Conversions, BadInputGoesToTheErrorReporterAndTheCallGoesOn) {
    // A call with unusable input, the method name expected in the box and the value that the
    // caller still receives.
    struct Case {
        const char* procedure;
        std::function<QVariant()> call;
        QVariant result;
    };
    // The limits are exact: 1 and 31 zeros is 2147483648, one more than qint32 holds, and 40000
    // exceeds the 32767 of qint16. The array has 8 elements where 16 are needed.
    const Case cases[] = {
        {"BinToLong",
         [this] { return QVariant(u()->BinToLong(QLatin1Char('1') + QString(31, QLatin1Char('0')))); },
         QVariant(0)},
        {"HEXToInt", [this] { return QVariant(u()->HEXToInt(QStringLiteral("a"))); }, QVariant(qint16(0))},
        {"HEXToInt", [this] { return QVariant(u()->HEXToInt(QStringLiteral("40000"))); },
         QVariant(qint16(0))},
        {"ConvertIOToHEX", [this] { return QVariant(u()->ConvertIOToHEX(QStringLiteral("IN"))); },
         QVariant(QString())},
        {"ConvertIOToHEX", [this] { return QVariant(u()->ConvertIOToHEX(QStringLiteral("INxy"))); },
         QVariant(QString())},
        {"BinArray16ToLong", [this] { return QVariant(u()->BinArray16ToLong(QList<bool>(8, true))); },
         QVariant(0)},
    };
    for (const Case& c : cases) {
        // Drops the box of the previous case, so that the count of one below belongs to this call
        // alone.
        script.clear();
        script.answer(vb::vbOK);
        EXPECT_EQ(c.call(), c.result) << c.procedure;
        ASSERT_EQ(script.boxes().size(), 1) << c.procedure;
        EXPECT_TRUE(script.boxes()[0].text.contains(QStringLiteral("Utility.clsUtility.") +
                                                    QLatin1String(c.procedure)))
            << script.boxes()[0].text.toStdString();
    }
    QList<bool> shortArray(8, true);
    script.clear();
    script.answer(vb::vbOK);
    // This method has no result to fall back to, so the proof is that the array stays untouched
    // and one box appears.
    u()->LongToBinArray16(0, shortArray);
    EXPECT_EQ(shortArray, QList<bool>(8, true));
    EXPECT_EQ(script.boxes().size(), 1);
}

// Numbers are read and written in the default locale of the moment: a locale set between two calls
// is followed at once, and the system locale reads as it does itself.
class NumberLocale : public UtilityTest {};

TEST_F(NumberLocale, FollowsTheDefaultLocaleFromOneCallToTheNext) {
    // Puts the C locale back on every way out of the test, an exception from a call included.
    struct Restore {
        ~Restore() { QLocale::setDefault(QLocale::c()); }
    } restore;
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale french(QLocale::French, QLocale::France);
    // German comes once after the C locale and once after the system locale, and C comes again
    // after German, so a separator remembered from an earlier call would show.
    for (const QLocale& locale : {QLocale::c(), german, QLocale::c(), french, QLocale::system(), german}) {
        QLocale::setDefault(locale);
        const QString name = locale.name();
        const QString point = locale.decimalPoint();
        EXPECT_EQ(utility()->GetDecimalSeparator(), point.left(1)) << name.toStdString();
        // Read and written in the locale: rounded to one decimal, half to even.
        EXPECT_EQ(
            utility()->ChangeIndividualResolution(QStringLiteral("-2") + point + QStringLiteral("25"), 1),
            QStringLiteral("-2") + point + QLatin1Char('2'))
            << name.toStdString();
        // "1,5" is a number only where the comma is the separator; elsewhere its leading number.
        const bool commaReads = point == QLatin1String(",");
        // Where the comma separates decimals, 1,5 is read whole; under the C locale only the
        // leading 1 counts and the result is 1.0.
        EXPECT_EQ(utility()->ChangeIndividualResolution(QStringLiteral("1,5"), 1),
                  QLatin1Char('1') + point + (commaReads ? QLatin1Char('5') : QLatin1Char('0')))
            << name.toStdString();
    }
}
