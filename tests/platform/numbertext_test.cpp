#include "platform/NumberText.h"

#include <QLocale>
#include <QRandomGenerator>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <vector>

namespace {

TEST(NumberText, FixedDecimalsWithEitherSeparator) {
    struct Case {
        const char* text;
        bool fullStop; // with "." as the separator
        bool comma;    // with "," as the separator
    };
    const Case cases[] = {
        {"1.5", true, false},         {"1,5", false, true},        {"-1.5", true, false},
        {"+0,25", false, true},       {"1.", true, false},         {".5", true, false},
        {",5", false, true},          {" \t1.5\r\n", true, false}, // blanks around the number
        {"\v1,5\f", false, true},     {".", false, false},         {"-.", false, false},
        {"15", false, false},         {"1.5.3", false, false},     {"1,5,3", false, false},
        {"1.5 mm", false, false},     {"--1.5", false, false},     {"1 .5", false, false},
        {"1.5e3", false, false},      {"", false, false},          {"   ", false, false},
        {"\xd9\xa1.5", false, false}, // digits other than 0 to 9 do not count
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(NumberText::isFixedDecimal(text), c.fullStop) << c.text;
        EXPECT_EQ(NumberText::isFixedDecimal(text, QLatin1Char(',')), c.comma) << c.text;
    }
}

/// Restores the default locale a test changed.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_saved); }
    DefaultLocale(const DefaultLocale&) = delete;
    DefaultLocale& operator=(const DefaultLocale&) = delete;

private:
    QLocale m_saved;
};

/// What the locale's own reader makes of a text, as read() is documented: blanks around it
/// dropped, grouping refused, only finite numbers.
bool localeReading(const QString& text, double& value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    const double v = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Plain numbers are read by hand; whatever the text and the locale, the answer must be the
// locale's own, to the last bit (the sign of a zero included).
TEST(NumberText, ReadsAsTheLocaleDoes) {
    QStringList texts;
    for (const char* t : {"0",
                          "-0",
                          "+0",
                          "7",
                          "007",
                          "-007",
                          "+5",
                          "-5",
                          "1.5",
                          "1,5",
                          "-1.5",
                          "-1,5",
                          "+0.25",
                          "+0,25",
                          "1.",
                          "1,",
                          ".5",
                          ",5",
                          "-.5",
                          "00.5",
                          "1.000",
                          "1,000",
                          "1.500",
                          "1,500",
                          "1.234,5",
                          "1,234.5",
                          "1 234,5",
                          "1e5",
                          "1E5",
                          "1.5e-3",
                          "-2,5E+2",
                          "1e309",
                          "-1e309",
                          "1e-400",
                          "inf",
                          "nan",
                          "-",
                          "+",
                          "--5",
                          "+-5",
                          "5-",
                          "1.5.3",
                          "1,5,3",
                          "0x10",
                          " 12.75 ",
                          "\t-3,25\n",
                          "",
                          "   ",
                          "12345678901234567890",
                          "0.1000000000000000055511151231257827",
                          "9007199254740993",
                          "123456789012345678901234567890123456789",
                          "1234567890123456789012345678901234567890.5",
                          "\xd9\xa1\xd9\xa2",
                          "\xe2\x88\x92\x35",
                          "1\xc2\xa0\x30\x30\x30",
                          "12a",
                          "1.5 mm"})
        texts << QString::fromUtf8(t);
    // Long digit strings: the rounding of the last bit must agree.
    QRandomGenerator random(38);
    for (int i = 0; i < 400; ++i) {
        QString digits;
        const int whole = 1 + int(random.bounded(18));
        const int fraction = int(random.bounded(22));
        for (int d = 0; d < whole; ++d)
            digits += QChar(u'0' + random.bounded(10));
        if (fraction > 0) {
            digits += QLatin1Char('.');
            for (int d = 0; d < fraction; ++d)
                digits += QChar(u'0' + random.bounded(10));
        }
        texts << (random.bounded(2) ? QStringLiteral("-") : QString()) + digits;
        QString comma = texts.last();
        texts << comma.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    QLocale strict(QLocale::English, QLocale::UnitedStates);
    strict.setNumberOptions(QLocale::RejectTrailingZeroesAfterDot);
    const QLocale locales[] = {QLocale::c(),
                               QLocale(QLocale::English, QLocale::UnitedStates),
                               QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::French, QLocale::France),
                               QLocale(QLocale::Swedish, QLocale::Sweden),
                               QLocale(QLocale::German, QLocale::Switzerland),
                               QLocale(QLocale::Arabic, QLocale::Egypt),
                               strict};
    for (const QLocale& locale : locales) {
        const DefaultLocale scope(locale);
        for (const QString& text : texts) {
            // What callers put in place of the locale's own reading, for every text.
            const double viaLocale = QLocale().toDouble(text.trimmed());
            const double value = NumberText::localeValue(text);
            EXPECT_EQ(std::memcmp(&value, &viaLocale, sizeof value), 0)
                << locale.name().toStdString() << " \"" << text.toStdString() << "\" " << value
                << " != " << viaLocale;
            double expected = 0;
            double got = 0;
            const bool expectedOk = localeReading(text, expected);
            ASSERT_EQ(NumberText::read(text, got), expectedOk)
                << locale.name().toStdString() << " \"" << text.toStdString() << "\"";
            if (expectedOk) {
                EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
                    << locale.name().toStdString() << " \"" << text.toStdString() << "\" " << got
                    << " != " << expected;
                // Callers put the reading in place of the locale's own, which takes grouping too.
                const double plain = QLocale().toDouble(text.trimmed());
                EXPECT_EQ(std::memcmp(&got, &plain, sizeof got), 0)
                    << locale.name().toStdString() << " \"" << text.toStdString() << "\" " << got
                    << " != " << plain;
            }
        }
    }
}

/// The text form as Qt writes it: 'g' with 15 significant digits, an upper-case exponent and
/// the locale's separator.
QString qtText(double value) {
    if (value == 0.0)
        value = 0.0;
    QString s = QString::number(value, 'g', 15);
    s.replace(QLatin1Char('e'), QLatin1Char('E'));
    const QString separator = QLocale().decimalPoint();
    if (separator != QLatin1String("."))
        s.replace(QLatin1Char('.'), separator);
    return s;
}

// Plain decimals are written by hand; every value must come out as Qt writes it.
TEST(NumberText, WritesAsQtDoes) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  2.5,
                                  1e-4,
                                  -1e-4,
                                  0.00009999999999999999,
                                  0.00012345,
                                  1e-5,
                                  123456789012345.0,
                                  99999999999999.9,
                                  999999999999999.0,
                                  999999999999999.9,
                                  1e15,
                                  1000000000000005.0,
                                  1e16,
                                  1e300,
                                  -1.5e-300,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    QRandomGenerator random(38);
    for (int i = 0; i < 3000; ++i) {
        // Values as the program makes them: decimals of a few places, counts divided by factors,
        // and any bit pattern at all.
        const double decimal =
            double(qint64(random.bounded(2000000000)) - 1000000000) / std::pow(10.0, int(random.bounded(9)));
        values.push_back(decimal);
        values.push_back(NumberText::roundHalfEven(decimal / 3.7, int(random.bounded(6))));
        values.push_back(double(random.bounded(100000000)) / (1.0 + random.bounded(9999)));
        quint64 bits = random.generate64();
        double any = 0;
        std::memcpy(&any, &bits, sizeof any);
        values.push_back(any);
        values.push_back(std::ldexp(random.generateDouble(), int(random.bounded(120)) - 60));
    }
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        const DefaultLocale scope(locale);
        for (double value : values)
            ASSERT_EQ(NumberText::toText(value).toStdString(), qtText(value).toStdString())
                << std::setprecision(17) << value;
    }
}

} // namespace
