/*
 * Turns the cell texts of an index step into dialog choices and back, and device texts into cell
 * texts. The functions keep no state and work on the text alone. Readers such as eventChoiceOf and
 * outputPatternOf fall back to a default on odd input, whereas the is... and ...FromDevice
 * functions report it by returning false. Numbers from the device pass through unsignedWhole for
 * their form and withoutLeadingZeros for their display.
 */
#include "indextable/IndexStepText.h"

namespace IndexStep {

namespace {
/// A whole number without sign; leading zeros allowed. `value` saturates above any limit that
/// matters here, so "000000000000001" is 1 and a long string of nines is simply too large.
bool unsignedWhole(QStringView text, qint64& value) {
    // An empty text is no number, which is how a "T" without a timer gets refused.
    if (text.isEmpty())
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        // Once the value reaches 1,000,000,000 further digits are checked but no longer added. The
        // largest result is 9,999,999,999, well within 64 bits and above each limit it is compared
        // with.
        if (value < 1'000'000'000)
            value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

/// The digits of a whole number as the device sent them, without leading zeros ("0" stays). Taken
/// from the text, not from a parsed value, so a count too long for any limit still shows as sent
/// and the row checks can name it.
QString withoutLeadingZeros(const QString& digits) {
    qsizetype first = 0;
    // Stops before the last digit, so "000" becomes "0" and not an empty text, while "00100"
    // becomes "100".
    while (first + 1 < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

bool isOutputLetter(QChar c) {
    return c == QLatin1Char('A') || c == QLatin1Char('N') || c == QLatin1Char(':') || c == QLatin1Char('Z');
}
} // namespace

bool isLabelLengthValid(const QString& label) {
    return label.trimmed().size() <= MaxLabelLength;
}

QString uploadedLabel(int step) {
    // nextFromDevice builds its references with this same function, so an uploaded Next matches
    // the label of the step it names.
    return QStringLiteral("label") + QString::number(step + 1);
}

PositionChoice positionChoiceOf(const QString& text) {
    if (text.isEmpty())
        return PositionChoice::NoMove;
    switch (text.at(0).unicode()) {
    case 'I':
        return PositionChoice::Relative;
    case 'A':
        return PositionChoice::Absolute;
    case '+':
        return PositionChoice::InfinitePositive;
    case '-':
        // Both "-" and "-INFINITE" begin with the same character, so the length decides between
        // them.
        return text.size() == 1 ? PositionChoice::NoMove : PositionChoice::InfiniteNegative;
    case 'S':
        return PositionChoice::Stop;
    default:
        return PositionChoice::NoMove;
    }
}

QString positionDistanceOf(const QString& text) {
    // Starting at the second character keeps a minus sign, while a plus is dropped. The result is
    // a distance only for a text with a distance prefix; "STOP" would give "OP", so look at the
    // choice first.
    if (text.size() >= 2 && text.at(1) == QLatin1Char('-'))
        return text.mid(1);
    return text.mid(2);
}

bool hasDistancePrefix(const QString& text) {
    const QStringView prefix = QStringView(text).left(2);
    return prefix == QLatin1String("A+") || prefix == QLatin1String("A-") || prefix == QLatin1String("I+") ||
           prefix == QLatin1String("I-");
}

bool passesToDeviceUnchanged(const QString& text) {
    // Two characters are enough to tell these texts from moves with a distance, where the letter
    // comes before the sign.
    const QStringView prefix = QStringView(text).left(2);
    return prefix == QLatin1String("ST") || prefix == QLatin1String("+I") || prefix == QLatin1String("-I") ||
           text == QLatin1String("-");
}

QString pOutText(const OutputPattern& outputs) {
    QString text;
    // Each enumerator's value is its letter, so the cast yields the character to write.
    for (const Output o : outputs)
        text += QLatin1Char(static_cast<char>(o));
    return text;
}

OutputPattern outputPatternOf(const QString& text) {
    OutputPattern outputs;
    for (int i = 0; i < 5; ++i) {
        // A missing position becomes a null character, which is no output letter and so ends up
        // Inactive. Characters after the fifth are ignored; isPOutText is the strict check.
        const QChar c = i < text.size() ? text.at(i) : QChar();
        outputs[i] = isOutputLetter(c) ? static_cast<Output>(c.toLatin1()) : Output::Inactive;
    }
    return outputs;
}

bool isPOutText(const QString& text) {
    if (text.size() != 5)
        return false;
    for (const QChar c : text)
        if (!isOutputLetter(c))
            return false;
    return true;
}

QString eventText(EventChoice choice, const QString& timer) {
    const QString time = timer.trimmed().isEmpty() ? QStringLiteral("0") : timer.trimmed();
    const int n = static_cast<int>(choice);
    QString condition;
    // Previous carries no timer, so it returns before the "T" is appended.
    if (choice == EventChoice::Previous)
        return QStringLiteral(":");
    if (choice == EventChoice::InPosition)
        condition = QStringLiteral("I");
    else if (choice == EventChoice::Near)
        condition = QStringLiteral("N");
    else if (choice == EventChoice::DistributionEnd)
        condition = QStringLiteral("D");
    else if (n >= static_cast<int>(EventChoice::Sel0) && n <= static_cast<int>(EventChoice::Sel6))
        condition = QStringLiteral("SEL") + QString::number(n - static_cast<int>(EventChoice::Sel0));
    return condition + QLatin1Char('T') + time;
}

EventChoice eventChoiceOf(const QString& text) {
    if (text.isEmpty())
        return EventChoice::InPosition;
    switch (text.at(0).unicode()) {
    case 'I':
        return EventChoice::InPosition;
    case 'N':
        return EventChoice::Near;
    case 'D':
        return EventChoice::DistributionEnd;
    case 'S': {
        // In "SEL3T0" the character at index 3 is the digit. A shorter text or a character that is
        // no digit gives -1, and that falls back to Sel0, as do 7 to 9.
        const int digit = text.size() >= 4 ? text.at(3).digitValue() : -1;
        if (digit >= 0 && digit <= 6)
            return static_cast<EventChoice>(static_cast<int>(EventChoice::Sel0) + digit);
        return EventChoice::Sel0;
    }
    case ':':
        return EventChoice::Previous;
    case 'T':
        return EventChoice::TimeOnly;
    default:
        return EventChoice::InPosition;
    }
}

QString eventTimerOf(const QString& text) {
    // No valid condition contains a "T", so the first one marks the start of the timer.
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? QStringLiteral("0") : text.mid(t + 1);
}

bool isEventText(const QString& text) {
    if (text == QLatin1String(":"))
        return true;
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    if (t < 0)
        return false;
    const QStringView condition = QStringView(text).left(t);
    const bool conditionOk = condition.isEmpty() || condition == QLatin1String("I") ||
                             condition == QLatin1String("N") || condition == QLatin1String("D") ||
                             (condition.size() == 4 && condition.startsWith(QLatin1String("SEL")) &&
                              condition.at(3) >= QLatin1Char('0') && condition.at(3) <= QLatin1Char('6'));
    const QStringView timer = QStringView(text).mid(t + 1);
    qint64 value = 0;
    // unsignedWhole must run first: it fills `value` and refuses an empty timer, so at(0) has a
    // character to read. "0" passes by its length, while "00" and "0100" are refused.
    return conditionOk && unsignedWhole(timer, value) && value <= MaxEventTimer &&
           (timer.size() == 1 || timer.at(0) != QLatin1Char('0'));
}

bool needsNewFirmware(const QString& event) {
    return event.contains(QLatin1String("SEL5")) || event.contains(QLatin1String("SEL6"));
}

// Checks only that the timer is a whole number; the condition and the upper limit are not judged,
// which is left to isEventText. On false `cell` is untouched.
bool eventFromDevice(const QString& device, QString& cell) {
    const qsizetype t = device.indexOf(QLatin1Char('T'));
    if (t < 0) {
        cell = device;
        return true;
    }
    qint64 value = 0;
    const QStringView timer = QStringView(device).mid(t + 1);
    if (!unsignedWhole(timer, value))
        return false;
    // A timer without leading zeros is the device's text as it stands.
    cell = timer.size() > 1 && timer.front() == QLatin1Char('0')
               ? device.left(t + 1) + withoutLeadingZeros(timer.toString())
               : device;
    return true;
}

// The parsed value serves only to test the form. MaxLoop is not applied, so a count of 200000 is
// passed on as sent.
bool loopFromDevice(const QString& device, QString& cell) {
    qint64 value = 0;
    if (!unsignedWhole(device, value))
        return false;
    cell = withoutLeadingZeros(device);
    return true;
}

bool nextFromDevice(const QString& device, QString& cell) {
    if (device == endText()) {
        cell = device;
        return true;
    }
    qint64 step = 0;
    // The text has no sign, so only the upper bound needs a test: "127" becomes "label128" and
    // "128" is refused. The bound also makes the cast to int below lossless.
    if (!unsignedWhole(device, step) || step >= Steps)
        return false;
    cell = uploadedLabel(static_cast<int>(step));
    return true;
}

} // namespace IndexStep
