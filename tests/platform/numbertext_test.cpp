#include "platform/NumberText.h"

#include <gtest/gtest.h>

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

} // namespace
