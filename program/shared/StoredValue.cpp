/*
 * Builds the message texts for stored or uploaded values that break their rules, and stops a
 * download by exception when it meets one. The describe and named methods word a single value;
 * openMessage and untakenLines gather such lines under a heading, and downloadMessage words the
 * stop box, which is also the description a Refused carries. Nothing is kept between calls.
 */
#include "shared/StoredValue.h"

#include "platform/ErrorReporter.h"
#include "shared/WholeNumber.h"

#include <algorithm>

namespace {
constexpr qsizetype kShownLength = 40;
constexpr int kNamedAtMost = 20;
const QChar CR = QLatin1Char('\r');
} // namespace

QString StoredValueFault::describe() const {
    return table + QStringLiteral(", ") + row + QStringLiteral(", field ") + field + QStringLiteral(": \"") +
           StoredValue::shown(value) + QLatin1Char('"');
}

QString StoredValueFault::named() const {
    QString text = row;
    // A row that is no parameter has no name, or only blanks, and then gets no stray space.
    if (!name.trimmed().isEmpty())
        text += QLatin1Char(' ') + name.trimmed();
    return text + QStringLiteral(" holds \"") + StoredValue::shown(value) + QStringLiteral("\" (") + table +
           QStringLiteral(", field ") + field + QLatin1Char(')');
}

QString UntakenValue::describe() const {
    QString text = pn;
    if (!name.trimmed().isEmpty())
        text += QLatin1Char(' ') + name.trimmed();
    text += QStringLiteral(": ");
    // The empty value is tested first because it may have a range too; otherwise the line would
    // read " is outside 1..2000" with nothing before it.
    if (read.isEmpty())
        text += QStringLiteral("an empty value is not valid");
    else if (range.isEmpty())
        text += StoredValue::shown(read) + QStringLiteral(" is not valid");
    else
        text += StoredValue::shown(read) + QStringLiteral(" is outside ") + range;
    return text + (kept.isEmpty() ? QStringLiteral(", the project holds no value for it")
                                  : QStringLiteral(", the project keeps ") + StoredValue::shown(kept));
}

namespace StoredValue {

QString shown(const QString& value) {
    if (value.size() <= kShownLength)
        return value;
    // arg works on the literal alone, before the joining, so a "%1" inside the value stays as it
    // is. A value of 41 characters gives its first 40 and then "... (41 characters)".
    return value.left(kShownLength) + QStringLiteral("... (%1 characters)").arg(value.size());
}

QString openMessage(const QList<StoredValueFault>& faults, const QList<DefaultTaken>& defaults) {
    QStringList parts;
    if (!faults.isEmpty()) {
        QString text = QStringLiteral("The project file holds values that are not valid:");
        // With 23 faults, 20 get a line and the tail says "and 3 more."; with exactly 20 there is
        // no tail.
        for (qsizetype i = 0; i < faults.size() && i < kNamedAtMost; ++i)
            text += CR + faults[i].describe();
        if (faults.size() > kNamedAtMost)
            text += CR + QStringLiteral("and %1 more.").arg(faults.size() - kNamedAtMost);
        parts << text + CR + CR +
                     QStringLiteral(
                         "They are not sent to the controller until they are corrected in their windows.");
    }
    if (!defaults.isEmpty()) {
        QString text = QStringLiteral("The project file holds values that are not valid and that no window "
                                      "can correct; the project takes their defaults:");
        for (qsizetype i = 0; i < defaults.size() && i < kNamedAtMost; ++i)
            text += CR + defaults[i].fault.named() + QStringLiteral(", default ") + shown(defaults[i].value);
        if (defaults.size() > kNamedAtMost)
            text += CR + QStringLiteral("and %1 more.").arg(defaults.size() - kNamedAtMost);
        parts << text + CR + CR +
                     QStringLiteral("The defaults are marked for download; save the project to keep them.");
    }
    // A single part comes out without a separator, and two empty lists give an empty text.
    return parts.join(QString(CR) + CR);
}

QString untakenLines(const QList<UntakenValue>& values) {
    // Without this return an empty list would yield a bare heading, since all_of is true for no
    // elements.
    if (values.isEmpty())
        return QString();
    // Values outside a range are named as such; a table value or an empty one by what a download
    // would do with it.
    const bool ranges = std::all_of(values.begin(), values.end(), [](const UntakenValue& v) {
        // One value that is empty or has no range switches the heading for the whole list.
        return !v.read.isEmpty() && !v.range.isEmpty();
    });
    QString text = ranges
                       ? QStringLiteral("Values outside their parameter's range were not taken; committing "
                                        "keeps the project's values and marks them for download:")
                       : QStringLiteral("Values a download would refuse were not taken; committing keeps "
                                        "the project's values and marks them for download:");
    for (qsizetype i = 0; i < values.size() && i < kNamedAtMost; ++i)
        text += CR + values[i].describe();
    if (values.size() > kNamedAtMost)
        text += CR + QStringLiteral("and %1 more.").arg(values.size() - kNamedAtMost);
    return text;
}

QString downloadMessage(const StoredValueFault& fault, const QStringList& sent, const QStringList& notSent) {
    QString text = QStringLiteral("Download stopped before an invalid value was sent:") + CR + fault.named() +
                   QLatin1Char('.') + CR;
    // The closing full stop belongs to the second branch only, as + binds tighter than the
    // conditional; the first text brings its own.
    text += sent.isEmpty() ? QStringLiteral("Nothing was sent to the controller.")
                           : QStringLiteral("Sent to the controller: ") + sent.join(QStringLiteral("; ")) +
                                 QLatin1Char('.');
    QStringList rest = notSent;
    if (rest.isEmpty())
        rest << fault.row;
    return text + CR + QStringLiteral("Not sent: ") + rest.join(QStringLiteral("; ")) + QLatin1Char('.');
}

// The exception starts with empty lists, so its description says that nothing was sent and names
// the row alone.
void refuseToSend(const std::optional<StoredValueFault>& fault) {
    if (fault)
        throw Refused(*fault);
}

bool isWholeNumber(const QString& text, qint64 minimum, qint64 maximum) {
    // The sign is not counted, so "-1234567890" passes with 10 digits. Leading zeros are:
    // "00000000001" has 11 and is refused, though its value is 1.
    const qsizetype digits = text.size() - (text.startsWith(QLatin1Char('-')) ? 1 : 0);
    return digits <= 10 && WholeNumber::decimal(text, minimum, maximum).has_value();
}

} // namespace StoredValue
