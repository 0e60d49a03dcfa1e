#include "UtilityClasses.h"

#include "NumberText.h"
#include "platform/MessageBox.h"

#include <cmath>
#include <limits>

namespace {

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
    const QString strDecimal = NumberText::decimalSeparator();
    double value = 0;
    if (!NumberText::read(strData, value)) {
        strError = notNumeric;
        return false;
    }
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
        if (std::fabs(value) > double(std::numeric_limits<float>::max())) {
            strError = FloatRange;
            return false;
        }
        const float single = float(value);
        if (single < -FloatBound || single > FloatBound) {
            strError = FloatRange;
            return false;
        }
        return true;
    });
}

namespace {
template <class Base>
bool positive(const QString& strData, QString& strError, Base base, double lower, const QString& notNumeric,
              const QString& range) {
    double value = 0;
    if (!NumberText::read(strData, value)) {
        strError = notNumeric;
        return false;
    }
    QString discarded;
    if (base(strData, discarded) && value >= lower)
        return true;
    strError = range;
    return false;
}

template <class Base>
bool scaled(const QString& strData, QString& strError, Base positiveFloat, double upper,
            const QString& notNumeric, const QString& range) {
    const bool accepted = positiveFloat(strData, strError);
    double value = 0;
    if (!NumberText::read(strData, value) || !accepted) {
        strError = notNumeric;
        return false;
    }
    if (value > upper) {
        strError = range;
        return false;
    }
    return true;
}
} // namespace

bool clsDataValidation::IsPositiveInteger(const QString& strData, QString& strError) {
    return guarded("IsPositiveInteger", [&] {
        return positive(
            strData, strError, [this](const QString& s, QString& e) { return IsInteger(s, e); }, 1.0,
            PositiveIntegerNotNumeric, PositiveIntegerRange);
    });
}

bool clsDataValidation::IsPositiveFloat(const QString& strData, QString& strError) {
    return guarded("IsPositiveFloat", [&] {
        return positive(
            strData, strError, [this](const QString& s, QString& e) { return IsFloat(s, e); }, 0.0,
            PositiveFloatNotNumeric, PositiveFloatRange);
    });
}

bool clsDataValidation::IsPositiveLong(const QString& strData, QString& strError) {
    return guarded("IsPositiveLong", [&] {
        return positive(
            strData, strError, [this](const QString& s, QString& e) { return IsLong(s, e); }, 1.0,
            PositiveLongNotNumeric, PositiveLongRange);
    });
}

bool clsDataValidation::IsScaledInteger(const QString& strData, QString& strError) {
    return guarded("IsScaledInteger", [&] {
        return scaled(
            strData, strError, [this](const QString& s, QString& e) { return IsPositiveFloat(s, e); }, 327.67,
            ScaledIntegerNotNumeric, ScaledIntegerRange);
    });
}

bool clsDataValidation::IsScaledLong(const QString& strData, QString& strError) {
    return guarded("IsScaledLong", [&] {
        return scaled(
            strData, strError, [this](const QString& s, QString& e) { return IsPositiveFloat(s, e); },
            21474836.47, ScaledLongNotNumeric, ScaledLongRange);
    });
}

const std::vector<Member<_clsDataValidation>>& clsDataValidation::members() const {
    using Method = bool (_clsDataValidation::*)(const QString&, QString&);
    // Every validator takes (strData, strError) and writes the message back into the second argument.
    auto entry = [](const char* name, Method method) {
        return Member<_clsDataValidation>{name, [method](_clsDataValidation& o, QVariantList& a) {
                                              QString error = arg(a, 1).toString();
                                              const bool r = (o.*method)(arg(a, 0).toString(), error);
                                              a[1] = error;
                                              return QVariant(r);
                                          }};
    };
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
