#include "platform/NumberText.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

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

// The reading takes what a user types in the locale of the moment: blanks around the number, a
// sign, the locale's separator, an exponent; never digit grouping, nothing that is not finite.
// localeValue is the locale's plain reading, grouping included, 0 for no number (and, past the
// range of a double, not a finite number).
TEST(NumberText, ReadsInTheLocaleWithoutGrouping) {
    constexpr double kInfinite = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        bool read;
        double value;       // what read() gives when it reads
        double localeValue; // what localeValue() gives; kInfinite: not a finite number
    };
    const Case inC[] = {
        {"1.5", true, 1.5, 1.5},
        {" -12.75\t", true, -12.75, -12.75},
        {"+0.25", true, 0.25, 0.25},
        {"1e3", true, 1000, 1000},
        {"1,500", false, 0, 1500},
        {"1,5", false, 0, 0},
        {"", false, 0, 0},
        {"   ", false, 0, 0},
        {"1e309", false, 0, kInfinite},
        {"inf", false, 0, kInfinite},
        {"nan", false, 0, kInfinite},
        {"12a", false, 0, 0},
        {"1.5 mm", false, 0, 0},
        {"--5", false, 0, 0},
    };
    const Case inGerman[] = {
        {"1,5", true, 1.5, 1.5}, {"-2,5E+2", true, -250, -250}, {"1.500", false, 0, 1500},
        {"1.5", false, 0, 0},    {"1,500", true, 1.5, 1.5},
    };
    const auto check = [](const QLocale& locale, const auto& cases) {
        const DefaultLocale scope(locale);
        for (const Case& c : cases) {
            double value = -99;
            EXPECT_EQ(NumberText::read(QString::fromUtf8(c.text), value), c.read)
                << locale.name().toStdString() << " \"" << c.text << "\"";
            EXPECT_EQ(value, c.read ? c.value : -99)
                << locale.name().toStdString() << " \"" << c.text << "\"";
            const double atLocale = NumberText::localeValue(QString::fromUtf8(c.text));
            if (c.localeValue == kInfinite)
                EXPECT_FALSE(std::isfinite(atLocale))
                    << locale.name().toStdString() << " \"" << c.text << "\"";
            else
                EXPECT_EQ(atLocale, c.localeValue) << locale.name().toStdString() << " \"" << c.text << "\"";
            EXPECT_EQ(NumberText::isNumeric(QString::fromUtf8(c.text)), c.read) << c.text;
        }
    };
    check(QLocale::c(), inC);
    check(QLocale(QLocale::German, QLocale::Germany), inGerman);
}

// The text form: at most 15 significant digits, an upper-case exponent for very large or small
// magnitudes, the locale's separator, no grouping and no negative zero.
TEST(NumberText, WritesTheTextFormInTheLocale) {
    const struct {
        double value;
        const char* c;
        const char* german;
    } cases[] = {
        {0.0, "0", "0"},
        {-0.0, "0", "0"},
        {1.5, "1.5", "1,5"},
        {-1234567.25, "-1234567.25", "-1234567,25"},
        {1.0 / 3.0, "0.333333333333333", "0,333333333333333"},
        {1.5e20, "1.5E+20", "1,5E+20"},
        {1e-5, "1E-05", "1E-05"},
    };
    for (const auto& c : cases) {
        {
            const DefaultLocale scope(QLocale::c());
            EXPECT_EQ(NumberText::toText(c.value).toStdString(), c.c);
            EXPECT_EQ(NumberText::decimalSeparator(), QStringLiteral("."));
        }
        const DefaultLocale scope(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(NumberText::toText(c.value).toStdString(), c.german);
        EXPECT_EQ(NumberText::decimalSeparator(), QStringLiteral(","));
    }
    const DefaultLocale scope(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NumberText::generalText(1234567.5), QStringLiteral("1234567,5"));
}

} // namespace
