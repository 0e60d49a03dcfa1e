/*
 * Checks text typed as a number and explains a refusal through strError. IsInteger and IsLong
 * share isWhole, and IsFloat does its own range check. The positive validators wrap these three
 * with a lower bound, and the scaled ones wrap IsPositiveFloat with an upper bound, so
 * IsScaledInteger runs through IsPositiveFloat and IsFloat. Each level runs inside guarded, which
 * turns a RuntimeError into a message box and a refusal.
 */
#include "UtilityClasses.h"

#include "platform/MessageBox.h"
#include "platform/NumberText.h"

#include <cmath>
#include <limits>

namespace {

// These texts go back to the caller through strError; the validators do not display them. The
// limits are written out here and again as numbers in the checks, so a changed limit has to be
// changed in both places.
const QString IntegerNotNumeric = QStringLiteral("Entered value is not an integer number!");
const QString IntegerRange = QStringLiteral("Expecting an integer in the range of [-32768 To 32767].");
const QString LongNotNumeric = QStringLiteral("Entered value is not a long number!");
const QString LongRange = QStringLiteral("Expecting a number in the range of [-2147483648 To 2147483647].");
const QString FloatNotNumeric = QStringLiteral("Entered value is not a float number!");
const QString FloatRange =
    QStringLiteral("Expecting a real number in the range of [-3.402823E+38 To 3.402823E+38].");
const QString PositiveIntegerNotNumeric = QStringLiteral("Entered value is not a positive integer number!");
const QString PositiveIntegerRange =
    QStringLiteral("Expecting a positive integer in the range of [1 To 32767].");
const QString PositiveFloatNotNumeric = QStringLiteral("Entered value is not a positive float number!");
const QString PositiveFloatRange =
    QStringLiteral("Expecting a positive real number in the range of [>0.0 To 3.402823E+38].");
const QString PositiveLongNotNumeric = QStringLiteral("Entered value is not a positive long number!");
const QString PositiveLongRange =
    QStringLiteral("Expecting a postion long in the range of [1 To 2147483647].");
const QString ScaledIntegerNotNumeric = QStringLiteral("Entered value is not a scaled integer number!");
const QString ScaledIntegerRange =
    QStringLiteral("Expecting a positive real number in the range of [0.0 To 327.67].");
const QString ScaledLongNotNumeric = QStringLiteral("Entered value is not a scaled long number!");
const QString ScaledLongRange =
    QStringLiteral("Expecting a positive real number in the range of [0.0 To 21474836.47].");

// The single nearest to 3.402823E+38, a little below the largest finite single.
constexpr float FloatBound = 3.402823E+38f;

// A validator's own handling of an unexpected error: one box, then refusal.
template <class Body> bool guarded(const char* name, Body body) {
    // Only RuntimeError is caught; other exceptions pass through to the caller. Validators nest,
    // so an error inside a base validator is shown under the base's name, and the outer one merely
    // sees false.
    try {
        return body();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("DataValidation.%1: [%2] %3")
                   .arg(QLatin1String(name))
                   .arg(e.number())
                   .arg(e.description()),
               vb::vbOKOnly, QStringLiteral("Utility"));
        return false;
    }
}

// Whole numbers: numeric, no decimal separator, within the bounds. An exponent form that is not a
// whole number ("1E-3") is refused like a fraction.
bool isWhole(const QString& strData, QString& strError, double LowerLimit, double UpperLimit,
             const QString& notNumeric, const QString& range) {
    // The separator is the one the locale uses, matching what NumberText::read accepts.
    const QString strDecimal = NumberText::decimalSeparator();
    double value = 0;
    if (!NumberText::read(strData, value)) {
        strError = notNumeric;
        return false;
    }
    // The separator test looks at the text, not the value, so "5." and "5.0" are refused although
    // they are whole. "1E3" has no separator and passes as 1000, while "40000" fails the upper
    // limit of IsInteger.
    if (strData.contains(strDecimal) || value < LowerLimit || value > UpperLimit ||
        value != std::floor(value)) {
        strError = range;
        return false;
    }
    return true;
}

} // namespace

namespace Utility {

bool clsDataValidation::IsInteger(const QString& strData, QString& strError) {
    return guarded("IsInteger", [&] {
        return isWhole(strData, strError, -32768.0, 32767.0, IntegerNotNumeric, IntegerRange);
    });
}

bool clsDataValidation::IsLong(const QString& strData, QString& strError) {
    return guarded("IsLong", [&] {
        return isWhole(strData, strError, -2147483648.0, 2147483647.0, LongNotNumeric, LongRange);
    });
}

bool clsDataValidation::IsFloat(const QString& strData, QString& strError) {
    return guarded("IsFloat", [&] {
        double value = 0;
        if (!NumberText::read(strData, value)) {
            strError = FloatNotNumeric;
            return false;
        }
        // This has to come before the conversion below: turning a double beyond the range of float
        // into a float is undefined behaviour.
        if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
            strError = FloatRange;
            return false;
        }
        const float single = float(value);
        // The second check catches the narrow band between FloatBound and the largest single:
        // 3.4028233E+38 passes the first check and is refused here.
        if (single < -FloatBound || single > FloatBound) {
            strError = FloatRange;
            return false;
        }
        return true;
    });
}

namespace {
using Validator = bool (Utility::_clsDataValidation::*)(const QString&, QString&);

// A validator built on another of the same instance: its own name (for the error box), bound and
// messages.
struct Derived {
    const char* name;
    // Points to an interface method, so the call is still virtual and runs the override of the
    // object passed as self.
    Validator base;
    // The lowest accepted value in positive, the highest accepted one in scaled.
    double bound;
    // A reference, not a copy: it has to name a string that outlives the call, as the constants at
    // the top do.
    const QString& notNumeric;
    const QString& range;
};

// Numeric, accepted by the base validator (whose message is discarded) and at least the bound.
bool positive(Utility::_clsDataValidation& self, const Derived& v, const QString& strData,
              QString& strError) {
    return guarded(v.name, [&] {
        double value = 0;
        // Reading first separates the two messages: "abc" gives notNumeric, while a number the
        // base refuses gives range. For IsPositiveInteger that covers "0", "1.5" and "40000".
        if (!NumberText::read(strData, value)) {
            strError = v.notNumeric;
            return false;
        }
        QString discarded;
        // The bound itself is accepted, so "1" passes IsPositiveInteger and "0" passes
        // IsPositiveFloat. The scaled validators depend on the latter for their range starting at
        // 0.0.
        if ((self.*v.base)(strData, discarded) && value >= v.bound)
            return true;
        strError = v.range;
        return false;
    });
}

// Accepted by the base validator, which writes its own message first, and at most the bound.
bool scaled(Utility::_clsDataValidation& self, const Derived& v, const QString& strData, QString& strError) {
    return guarded(v.name, [&] {
        // strError goes straight to the base here, and a refusal below overwrites whatever it
        // wrote.
        const bool accepted = (self.*v.base)(strData, strError);
        double value = 0;
        // A refusal by the base also ends in notNumeric: "-5" reads as a number but fails
        // IsPositiveFloat. The range message is left for values above the bound, such as "400" in
        // IsScaledInteger.
        if (!NumberText::read(strData, value) || !accepted) {
            strError = v.notNumeric;
            return false;
        }
        if (value > v.bound) {
            strError = v.range;
            return false;
        }
        return true;
    });
}
} // namespace

bool clsDataValidation::IsPositiveInteger(const QString& strData, QString& strError) {
    return positive(*this,
                    {"IsPositiveInteger", &_clsDataValidation::IsInteger, 1.0, PositiveIntegerNotNumeric,
                     PositiveIntegerRange},
                    strData, strError);
}

bool clsDataValidation::IsPositiveFloat(const QString& strData, QString& strError) {
    return positive(
        *this,
        {"IsPositiveFloat", &_clsDataValidation::IsFloat, 0.0, PositiveFloatNotNumeric, PositiveFloatRange},
        strData, strError);
}

bool clsDataValidation::IsPositiveLong(const QString& strData, QString& strError) {
    return positive(
        *this,
        {"IsPositiveLong", &_clsDataValidation::IsLong, 1.0, PositiveLongNotNumeric, PositiveLongRange},
        strData, strError);
}

bool clsDataValidation::IsScaledInteger(const QString& strData, QString& strError) {
    return scaled(*this,
                  {"IsScaledInteger", &_clsDataValidation::IsPositiveFloat, 327.67, ScaledIntegerNotNumeric,
                   ScaledIntegerRange},
                  strData, strError);
}

bool clsDataValidation::IsScaledLong(const QString& strData, QString& strError) {
    return scaled(*this,
                  {"IsScaledLong", &_clsDataValidation::IsPositiveFloat, 21474836.47, ScaledLongNotNumeric,
                   ScaledLongRange},
                  strData, strError);
}

const std::vector<Member<_clsDataValidation>>& clsDataValidation::members() const {
    // Every validator takes (strData, strError) and writes the message back into the second argument.
    auto entry = [](const char* name, Validator method) {
        // The method pointer is captured by value because the stored function outlives this call
        // of entry.
        return Member<_clsDataValidation>{name, [method](_clsDataValidation& o, QVariantList& a) {
                                              // Asking for index 1 first grows a short list to two
                                              // elements, so both the read of argument 0 and the
                                              // write to a[1] are in range.
                                              QString error = arg(a, 1).toString();
                                              const bool r = (o.*method)(arg(a, 0).toString(), error);
                                              // Written back on success too; the element then
                                              // holds the caller's earlier content as a string.
                                              a[1] = error;
                                              return QVariant(r);
                                          }};
    };
    // The position gives the identifier and slot: IsInteger is 0x60030000 in slot 1, IsScaledLong
    // 0x60030007 in slot 8. New entries belong at the end, or the existing numbers shift.
    static const std::vector<Member<_clsDataValidation>> table = {
        entry("IsInteger", &_clsDataValidation::IsInteger),
        entry("IsFloat", &_clsDataValidation::IsFloat),
        entry("IsLong", &_clsDataValidation::IsLong),
        entry("IsPositiveInteger", &_clsDataValidation::IsPositiveInteger),
        entry("IsPositiveFloat", &_clsDataValidation::IsPositiveFloat),
        entry("IsPositiveLong", &_clsDataValidation::IsPositiveLong),
        entry("IsScaledInteger", &_clsDataValidation::IsScaledInteger),
        entry("IsScaledLong", &_clsDataValidation::IsScaledLong),
    };
    return table;
}

} // namespace Utility
