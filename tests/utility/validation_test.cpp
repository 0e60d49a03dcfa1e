/*
 * Checks the number validators of the data validation object against one table of texts, once for
 * each locale in kLocales. A case names a validator, a text and an outcome; validate() calls the
 * matching method, and the same enum value picks the message expected in error. The texts are
 * written with a point and go through spell() first, so one table serves all the locales. A second
 * test feeds in the other locale's separator and expects a refusal.
 */
#include "LocaleCases.h"
#include "platform/UtilityBinding.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <gtest/gtest.h>

using namespace Utility;

namespace {

// The values double as indexes into kMessages, so both must keep the same order: PositiveInteger
// is 3 and picks the fourth entry. A new validator also needs its case in validate().
enum Validator {
    Integer,
    Float,
    Long,
    PositiveInteger,
    PositiveFloat,
    PositiveLong,
    ScaledInteger,
    ScaledLong
};
// NotNumeric and Range are both refusals; they differ in which of the two messages must come back.
enum Outcome { Ok, NotNumeric, Range };

struct Messages {
    const char* notNumeric;
    const char* range;
};
// Compared as whole strings, so a change of wording in a validator has to be repeated here.
const Messages kMessages[] = {
    {"Entered value is not an integer number!", "Expecting an integer in the range of [-32768 To 32767]."},
    {"Entered value is not a float number!",
     "Expecting a real number in the range of [-3.402823E+38 To 3.402823E+38]."},
    {"Entered value is not a long number!",
     "Expecting a number in the range of [-2147483648 To 2147483647]."},
    {"Entered value is not a positive integer number!",
     "Expecting a positive integer in the range of [1 To 32767]."},
    {"Entered value is not a positive float number!",
     "Expecting a positive real number in the range of [>0.0 To 3.402823E+38]."},
    {"Entered value is not a positive long number!",
     "Expecting a postion long in the range of [1 To 2147483647]."},
    {"Entered value is not a scaled integer number!",
     "Expecting a positive real number in the range of [0.0 To 327.67]."},
    {"Entered value is not a scaled long number!",
     "Expecting a positive real number in the range of [0.0 To 21474836.47]."},
};

// Many cases come in pairs, the last value accepted and the first refused: a scaled integer takes
// 327.67, which is 32767 hundredths, and refuses 327.68. A negative scaled number counts as not
// numeric, while the positive float validator answers -0.001 with its range message.
struct Case {
    Validator validator;
    const char* text; // written with "." as separator
    Outcome outcome;
};

// Every validator's main paths, its bounds and the texts that trip the number reading.
const Case kCases[] = {
    {Integer, "", NotNumeric},
    {Integer, "abc", NotNumeric},
    {Integer, "12abc", NotNumeric},
    {Integer, "-32768", Ok},
    {Integer, "32767", Ok},
    {Integer, "-32769", Range},
    {Integer, "32768", Range},
    {Integer, "1.0", Range}, // the separator alone refuses it
    {Integer, "1.5", Range},
    {Integer, "1E3", Ok},
    {Integer, "1E-3", Range}, // an exponent form that is no whole number
    {Integer, " +12 ", Ok},
    {Long, "-2147483648", Ok},
    {Long, "2147483647", Ok},
    {Long, "2147483648", Range},
    {Long, "-2147483649", Range},
    {Long, "2.5", Range},
    {Long, "x", NotNumeric},
    {Float, "", NotNumeric},
    {Float, "1.5", Ok},
    {Float, "-0.001", Ok},
    {Float, "3.402823E+38", Ok},
    {Float, "-3.402823E+38", Ok},
    {Float, "3.4028235E+38", Range}, // the largest single lies above the bound
    {Float, "3.5E+38", Range},
    {Float, "1E+39", Range},
    {Float, "-1E+300", Range},
    {Float, "1E+400", NotNumeric}, // beyond a double: the reading refuses it
    {PositiveInteger, "1", Ok},
    {PositiveInteger, "32767", Ok},
    {PositiveInteger, "0", Range},
    {PositiveInteger, "1.5", Range},
    {PositiveInteger, "32768", Range},
    {PositiveInteger, "abc", NotNumeric},
    {PositiveInteger, "", NotNumeric},
    {PositiveFloat, "0", Ok},
    {PositiveFloat, "0.001", Ok},
    {PositiveFloat, "-0.001", Range},
    {PositiveFloat, "1E+39", Range},
    {PositiveFloat, "abc", NotNumeric},
    {PositiveLong, "1", Ok},
    {PositiveLong, "0", Range},
    {PositiveLong, "2147483648", Range},
    {PositiveLong, "", NotNumeric},
    {ScaledInteger, "0", Ok},
    {ScaledInteger, "327.67", Ok},
    {ScaledInteger, "1.234", Ok},
    {ScaledInteger, "327.68", Range},
    {ScaledInteger, "-1", NotNumeric},
    {ScaledInteger, "abc", NotNumeric},
    {ScaledLong, "21474836.47", Ok},
    {ScaledLong, "21474836.48", Range},
    {ScaledLong, "-0.5", NotNumeric},
};

// Lets the table choose a method by value. The method writes straight into the caller's error, so
// the test sees whether it was touched.
bool validate(_clsDataValidation* v, Validator which, const QString& text, QString& error) {
    switch (which) {
    case Integer:
        return v->IsInteger(text, error);
    case Float:
        return v->IsFloat(text, error);
    case Long:
        return v->IsLong(text, error);
    case PositiveInteger:
        return v->IsPositiveInteger(text, error);
    case PositiveFloat:
        return v->IsPositiveFloat(text, error);
    case PositiveLong:
        return v->IsPositiveLong(text, error);
    case ScaledInteger:
        return v->IsScaledInteger(text, error);
    case ScaledLong:
        return v->IsScaledLong(text, error);
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when an
    // enumerator has no case.
    return false;
}

} // namespace

// Takes its locale as a test parameter, so its tests are TEST_P and run only through the
// instantiation below.
class DataValidation : public InLocale<UtilityTest> {
protected:
    ScriptedMessages script; // validators never show a box for these texts
};

INSTANTIATE_TEST_SUITE_P(Locales, DataValidation, testing::ValuesIn(kLocales), localeName);

TEST_P(DataValidation, EachValidatorAcceptsItsSetAndNamesTheFault) {
    for (const Case& c : kCases) {
        const QString text = spell(c.text);
        // A text that is in neither message column: an accepted case must leave it as it is, and a
        // refused one must replace it.
        QString error = QStringLiteral("caller's text");
        const bool accepted = validate(dataValidation(), c.validator, text, error);
        const Messages& m = kMessages[c.validator];
        // All cases share the same EXPECT lines, so the trace has to say which one failed. The
        // std::string comes second because two plain character pointers cannot be added.
        SCOPED_TRACE(m.notNumeric + std::string(" \"") + text.toStdString() + "\"");
        EXPECT_EQ(accepted, c.outcome == Ok);
        const QString expected = c.outcome == Ok           ? QStringLiteral("caller's text")
                                 : c.outcome == NotNumeric ? QString::fromUtf8(m.notNumeric)
                                                           : QString::fromUtf8(m.range);
        EXPECT_EQ(error, expected);
    }
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_P(DataValidation, TheOtherLocalesSeparatorIsNoNumber) {
    // "1,5" in the C locale and "1.5" in the comma locale: neither is read as a number, and the
    // comma locale's group separator never turns "1.500" into 1500.
    const QString foreign = comma() ? QStringLiteral("1.5") : QStringLiteral("1,5");
    QString error;
    EXPECT_FALSE(dataValidation()->IsFloat(foreign, error));
    EXPECT_EQ(error, QStringLiteral("Entered value is not a float number!"));
    // error still holds the float message at this point, so the check after the call also proves
    // that IsLong put its own there.
    EXPECT_FALSE(
        dataValidation()->IsLong(comma() ? QStringLiteral("1.500") : QStringLiteral("1,500"), error));
    EXPECT_EQ(error, QStringLiteral("Entered value is not a long number!"));
    // The same number with the locale's own separator passes, so the separator alone caused the
    // refusal of the float above. The call also shows that the error argument may be left out.
    EXPECT_TRUE(dataValidation()->IsFloat(spell("1.5")));
}
