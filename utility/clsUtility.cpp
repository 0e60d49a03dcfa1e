/*
 * Converts between numbers, texts, bit patterns and hexadecimal, with number texts read by the
 * rules of the locale. Number formatting runs from ChangeDataLocale, which decides whether a text
 * needs changing, to ChangeIndividualResolution, which rounds it and fills up the decimals. The
 * bit and hexadecimal methods treat values as 16-bit unless named otherwise. Failures take two
 * routes: some methods report an error and return a neutral value, others throw RuntimeError. The
 * methods keep no state of their own, and a closing table makes them callable by name.
 */
#include "UtilityClasses.h"

#include "platform/NumberText.h"

#include <cmath>

namespace {

const QString InvalidArgument = QStringLiteral("Invalid procedure call or argument");

// A text read as a 16-bit integer: the locale's number reading, rounded half to even.
// 0 on success, else the error number (13 not a number, 6 out of range).
long toInteger16(const QString& text, qint16& out) {
    double value = 0;
    if (!NumberText::read(text, value))
        return Utility::ErrorNumber::TypeMismatch;
    // Under the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. The range is tested after
    // rounding, so 32767.4 fits while 32767.5 becomes 32768 and overflows; the cast below needs a
    // value in range.
    const double rounded = std::nearbyint(value);
    if (rounded < -32768.0 || rounded > 32767.0)
        return Utility::ErrorNumber::Overflow;
    out = qint16(rounded);
    return 0;
}

// Numbers without a case of their own fall back to the invalid argument text.
QString errorText(long number) {
    switch (number) {
    case Utility::ErrorNumber::Overflow:
        return QStringLiteral("Overflow");
    case Utility::ErrorNumber::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case Utility::ErrorNumber::TypeMismatch:
        return QStringLiteral("Type mismatch");
    default:
        return InvalidArgument;
    }
}

void report(const char* procedure, long number) {
    Utility::reportError("clsUtility", procedure, number, errorText(number));
}

} // namespace

namespace Utility {

// One matching character anywhere is enough, so "12-3" and "5mm" give true, while "123" and an
// empty text give false.
bool clsUtility::IsAlphabetic(const QString& strData) {
    // Only the hyphen and the letters A to Z count; accented letters do not.
    for (QChar c : strData) {
        const char16_t u = c.unicode();
        if (u == u'-' || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return true;
    }
    return false;
}

// The order of the tests matters: the separator cases come first because the locale's own reading
// could accept such a text with another value. With a comma as separator and two digits, "1.5" is
// read as 1.5 and comes back as "1,50".
QString clsUtility::ChangeDataLocale(const QString& strData, qint16 intDigits) {
    try {
        // Values are stored with "." as separator. Where the locale's separator is not ".", the
        // locale would read "1.500" as 1500 (grouping) or "-1.5" not at all: take such a text as
        // the number it is written as before asking the locale.
        const bool fullStopLocale = GetDecimalSeparator() == QLatin1String(".");
        if (!fullStopLocale && NumberText::isFixedDecimal(strData))
            return ChangeIndividualResolution(NumberText::toText(NumberText::fixedReading(strData)),
                                              intDigits);
        // The other way round, the leading-number reading would turn "1,5" into 1.00 and lose the
        // fraction: such a text is handed back as it is, so the user sees it and can correct it.
        if (fullStopLocale && NumberText::isFixedDecimal(strData, QLatin1Char(',')))
            return strData;
        // Either way the text stays as it is; the letters are told at a glance, the number only by
        // the locale's reading.
        if (IsAlphabetic(strData) || NumberText::isNumeric(strData))
            return strData;
        // What remains has no letter or hyphen and is not a number to the locale, so its leading
        // number is used.
        return ChangeIndividualResolution(NumberText::toText(NumberText::fixedReading(strData)), intDigits);
    } catch (...) {
        // Any exception, including the one for a negative digit count, ends in the unchanged text.
        // Callers of ChangeIndividualResolution itself do get that exception.
        return strData;
    }
}

// Rounds to intDigits decimals and pads with zeros to exactly that many. An empty text returns
// before the digit check, so it never throws.
QString clsUtility::ChangeIndividualResolution(const QString& strOld, qint16 intDigits) {
    QString strTemp = strOld;
    if (strTemp.isEmpty())
        return QString();
    if (intDigits < 0)
        throw RuntimeError(ErrorNumber::InvalidArgument, QStringLiteral("Utility"), InvalidArgument);

    double value = 0;
    if (!NumberText::read(strTemp, value)) {
        // A text the locale cannot read: its leading number in fixed notation (0 when none).
        value = NumberText::fixedReading(strTemp);
        if (!std::isfinite(value))
            return strOld;
    }
    strTemp = NumberText::toText(NumberText::roundHalfEven(value, intDigits));

    // An exponent is set aside so that the zeros go behind the decimals and not behind the
    // exponent; it is put back at the end.
    QString strExponent;
    const qsizetype iInStr = strTemp.toLower().indexOf(QLatin1Char('e'));
    if (iInStr >= 0) {
        strExponent = strTemp.mid(iInStr);
        strTemp.truncate(iInStr);
    }

    const QString strDecimal = GetDecimalSeparator();
    const qsizetype separator = strTemp.indexOf(strDecimal);
    // Counts the decimals already there. With two digits, "12" has none and gets the separator and
    // "00", while "1.5" has one and gets a single "0". With zero digits no separator is added.
    qsizetype iSigDig = 0;
    if (separator < 0) {
        if (intDigits > 0)
            strTemp += strDecimal;
    } else {
        iSigDig = strTemp.size() - separator - strDecimal.size();
    }
    if (intDigits > iSigDig)
        strTemp += QString(intDigits - iSigDig, QLatin1Char('0'));
    return strTemp + strExponent;
}

// Maps a negative 16-bit value to its unsigned counterpart: -1 gives 65535 and -32768 gives 32768.
// Values from zero up pass unchanged.
double clsUtility::LongToUnsigned(qint32 lValue) {
    return lValue < 0 ? double(lValue + 65536) : double(lValue);
}

qint32 clsUtility::UnsignedToLong(double dValue) {
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(dValue >= 0.0 && dValue < 65536.0))
        throw RuntimeError(vkpUtilInvalidUnsignedValue, QStringLiteral("UTILITY::UnsignedToLong"),
                           QStringLiteral("Invalid unsigned value."));
    // The upper half moves down by 65536: 32768 becomes -32768 and 65535 becomes -1, the reverse
    // of LongToUnsigned.
    return qint32(std::nearbyint(dValue <= 32767.0 ? dValue : dValue - 65536.0));
}

// Index 0 is the lowest bit and index 15 the sign, so 5 sets elements 0 and 2, and -1 sets all
// sixteen. The list must already have 16 elements, as it is not enlarged; further elements stay as
// they are.
void clsUtility::LongToBinArray16(qint32 lngValue, QList<bool>& blnValue) {
    if (blnValue.size() < 16) {
        report("LongToBinArray16", ErrorNumber::SubscriptOutOfRange);
        return;
    }
    blnValue[15] = lngValue < 0;
    for (int i = 14; i >= 0; --i)
        blnValue[i] = (lngValue >> i) & 1;
}

// Sixteen characters, highest first: the sign, then bits 14 to 0. 5 gives "0000000000000101".
QString clsUtility::LongToBin(qint32 intValue) {
    QString s = intValue < 0 ? QStringLiteral("1") : QStringLiteral("0");
    for (int i = 14; i >= 0; --i)
        s += ((intValue >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Same layout with 32 characters; here the sign is the top bit of the type, so the whole value is
// represented.
QString clsUtility::LongToBin32(qint32 intValue) {
    QString s = intValue < 0 ? QStringLiteral("1") : QStringLiteral("0");
    for (int i = 30; i >= 0; --i)
        s += ((intValue >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// The last character is the lowest bit: "101" gives 4 + 1 = 5. Any character other than "1" counts
// as zero, and an empty text gives 0.
qint32 clsUtility::BinToLong(const QString& strValue) {
    const qsizetype n = strValue.size();
    qint64 sum = 0;
    for (qsizetype i = 1; i <= n; ++i) {
        if (strValue.at(i - 1) != QLatin1Char('1'))
            continue;
        // A "1" with 31 or more characters behind it would not fit a positive qint32. Leading
        // zeros do no harm at any length, and the sum stays at or below 2147483647.
        if (n - i >= 31) {
            report("BinToLong", ErrorNumber::Overflow);
            return 0;
        }
        sum += qint64(1) << (n - i);
    }
    return qint32(sum);
}

// The result is unsigned, 0 to 65535, since bit 15 adds 32768. Sixteen true elements, as
// LongToBinArray16 makes from -1, give 65535; UnsignedToLong turns that back into -1.
qint32 clsUtility::BinArray16ToLong(const QList<bool>& blnValue) {
    if (blnValue.size() < 16) {
        report("BinArray16ToLong", ErrorNumber::SubscriptOutOfRange);
        return 0;
    }
    qint32 sum = 0;
    for (int i = 0; i < 16; ++i) {
        if (blnValue[i])
            sum += 1 << i;
    }
    return sum;
}

QString clsUtility::UNDEFINEVARIABLEWARNING() {
    return QStringLiteral("At least one of the variables in this expression is undefined.");
}

// Keeps the first two characters, adds "01" or "02", then the number less its offset in
// hexadecimal. "I:115" gives 115 - 100 = 15 and so "I:010F"; "O:210" gives "O:020A". Only a
// capital "I" selects the first branch.
QString clsUtility::ConvertIOToHEX(const QString& strAddress) {
    if (strAddress.isEmpty())
        return QString();
    QString strPad = strAddress.left(2);
    int iOffset = 0;
    if (strAddress.at(0) == QLatin1Char('I')) {
        strPad += QStringLiteral("01");
        iOffset = 100;
    } else {
        strPad += QStringLiteral("02");
        iOffset = 200;
    }
    qint16 number = 0;
    long error = toInteger16(strAddress.mid(2), number);
    const int difference = number - iOffset;
    // Only the lower bound needs a test, because subtracting a positive offset cannot pass the
    // upper one.
    if (error == 0 && difference < -32768)
        error = ErrorNumber::Overflow;
    if (error != 0) {
        report("ConvertIOToHEX", error);
        return QString();
    }
    // The cast to quint16 gives a negative difference its 16-bit pattern, so -1 is written as
    // "FFFF".
    QString strHexValue = QString::number(quint16(qint16(difference)), 16).toUpper();
    if (strHexValue.size() < 2)
        strHexValue.prepend(QLatin1Char('0'));
    return strPad + strHexValue;
}

// Takes what follows the last separator of either kind. A text without a separator, or one ending
// in it, gives an empty result.
QString clsUtility::GetFileTitle(const QString& strFileName) {
    const qsizetype last =
        std::max(strFileName.lastIndexOf(QLatin1Char('\\')), strFileName.lastIndexOf(QLatin1Char('/')));
    return last < 0 ? QString() : strFileName.mid(last + 1);
}

// Works on a folder path, so the last folder is the name: "C:\Jobs\Mill" gives "Mill".
QString clsUtility::GetProjectName(const QString& strWorkingDirectory) {
    return GetFileTitle(strWorkingDirectory);
}

// Tests character by character, so a sign or separator inside the text is judged alone. An empty
// text gives true.
bool clsUtility::IsHEX(const QString& strValue) {
    for (QChar c : strValue) {
        if (!IsHEXChar(QString(c)))
            return false;
    }
    return true;
}

// The letter range covers capitals only; everything else is left to the locale's number test.
bool clsUtility::IsHEXChar(const QString& strText) {
    if (strText.size() == 1 && strText.at(0) >= QLatin1Char('A') && strText.at(0) <= QLatin1Char('F'))
        return true;
    return NumberText::isNumeric(strText);
}

qint16 clsUtility::HEXToInt(const QString& strDigit) {
    // For "C" this is 67 - 65 + 10 = 12. Other texts are read as decimal numbers below, and one
    // that cannot be read is reported and gives 0.
    if (strDigit.size() == 1 && strDigit.at(0) >= QLatin1Char('A') && strDigit.at(0) <= QLatin1Char('F'))
        return qint16(strDigit.at(0).unicode() - u'A' + 10);
    qint16 value = 0;
    if (const long error = toInteger16(strDigit, value)) {
        report("HEXToInt", error);
        return 0;
    }
    return value;
}

// Fills up to four characters, so "1F" becomes "001F"; longer texts are not cut.
QString clsUtility::PadHEX(const QString& strValue) {
    return strValue.size() >= 4 ? strValue : QString(4 - strValue.size(), QLatin1Char('0')) + strValue;
}

QString clsUtility::GetDecimalSeparator() {
    return NumberText::decimalSeparator();
}

const std::vector<Member<_clsUtility>>& clsUtility::members() const {
    using U = _clsUtility;
    static const std::vector<Member<U>> table = {
        {"IsAlphabetic",
         [](U& o, QVariantList& a) { return QVariant(o.IsAlphabetic(arg(a, 0).toString())); }},
        {"ChangeDataLocale",
         [](U& o, QVariantList& a) {
             return QVariant(o.ChangeDataLocale(arg(a, 0).toString(), qint16(arg(a, 1).toInt())));
         }},
        {"ChangeIndividualResolution",
         [](U& o, QVariantList& a) {
             return QVariant(o.ChangeIndividualResolution(arg(a, 0).toString(), qint16(arg(a, 1).toInt())));
         }},
        {"LongToUnsigned",
         [](U& o, QVariantList& a) { return QVariant(o.LongToUnsigned(arg(a, 0).toInt())); }},
        {"UnsignedToLong",
         [](U& o, QVariantList& a) { return QVariant(o.UnsignedToLong(arg(a, 0).toDouble())); }},
        {"LongToBinArray16",
         [](U& o, QVariantList& a) {
             // The method changes a list in place, so it works on a copy that is then stored back
             // in the arguments. A variant that cannot be converted gives an empty list, which the
             // size check reports.
             auto bits = qvariant_cast<QList<bool>>(arg(a, 1));
             o.LongToBinArray16(arg(a, 0).toInt(), bits);
             a[1] = QVariant::fromValue(bits);
             return QVariant();
         }},
        {"LongToBin", [](U& o, QVariantList& a) { return QVariant(o.LongToBin(arg(a, 0).toInt())); }},
        {"LongToBin32", [](U& o, QVariantList& a) { return QVariant(o.LongToBin32(arg(a, 0).toInt())); }},
        {"BinToLong", [](U& o, QVariantList& a) { return QVariant(o.BinToLong(arg(a, 0).toString())); }},
        {"BinArray16ToLong",
         [](U& o, QVariantList& a) {
             return QVariant(o.BinArray16ToLong(qvariant_cast<QList<bool>>(arg(a, 0))));
         }},
        {"UNDEFINEVARIABLEWARNING",
         [](U& o, QVariantList&) { return QVariant(o.UNDEFINEVARIABLEWARNING()); }},
        {"ConvertIOToHEX",
         [](U& o, QVariantList& a) { return QVariant(o.ConvertIOToHEX(arg(a, 0).toString())); }},
        {"GetFileTitle",
         [](U& o, QVariantList& a) { return QVariant(o.GetFileTitle(arg(a, 0).toString())); }},
        {"GetProjectName",
         [](U& o, QVariantList& a) { return QVariant(o.GetProjectName(arg(a, 0).toString())); }},
        {"IsHEX", [](U& o, QVariantList& a) { return QVariant(o.IsHEX(arg(a, 0).toString())); }},
        {"IsHEXChar", [](U& o, QVariantList& a) { return QVariant(o.IsHEXChar(arg(a, 0).toString())); }},
        {"HEXToInt", [](U& o, QVariantList& a) { return QVariant(o.HEXToInt(arg(a, 0).toString())); }},
        {"PadHEX", [](U& o, QVariantList& a) { return QVariant(o.PadHEX(arg(a, 0).toString())); }},
        {"GetDecimalSeparator", [](U& o, QVariantList&) { return QVariant(o.GetDecimalSeparator()); }},
    };
    return table;
}

} // namespace Utility
