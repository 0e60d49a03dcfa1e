/*
 * Checks index table entries as they are typed and again as a whole, completing or renaming cells
 * in place in the table. A typed cell goes through ValidateEdit, which trims it and hands it to
 * the check for its column. The whole-table checks build on one another: AreRowsComplete fills in
 * missing move data and collects the labels of complete steps in m_labels, where AreNextsValid
 * then looks references up. That set only grows until resetLabels, so a run that must forget old
 * labels starts there. Limits are held in device counts and divided by a factor before they meet
 * user values.
 */
#include "indextable/IndexRowRules.h"

#include "indextable/IndexStepText.h"
#include "platform/NumberText.h"
#include "platform/UtilityBinding.h"

#include <QHash>

namespace {
const QChar CR = QLatin1Char('\r');

QString endText() {
    return IndexStep::endText();
}

/// A number already accepted by a validator or by isUnsignedDecimal, read in the current locale.
double readNumber(const QString& text) {
    // No failure is reported from here, so a caller has to check the text first.
    double value = 0;
    NumberText::read(text, value);
    return value;
}

/// An unsigned decimal number in the current locale: digits with at most one decimal separator.
bool isUnsignedDecimal(const QString& text) {
    const QChar separator = NumberText::decimalSeparator().at(0);
    bool digit = false;
    bool separatorSeen = false;
    for (const QChar c : text) {
        // isDigit() accepts decimal digits of any script; the bound of 128 narrows that to 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            digit = true;
        } else if (c == separator && !separatorSeen) {
            separatorSeen = true;
        } else {
            return false;
        }
    }
    // A lone separator gets through the loop but holds no digit, so it is refused here, while "5"
    // with a separator before or after it passes.
    return digit;
}
} // namespace

IndexRowRules::IndexRowRules(BlockMatrix* table) : m_table(table) {
    resetLabels();
}

QString IndexRowRules::cell(int col, int row) const {
    // Without a table each cell reads as empty, so callers need a null test only where they ask
    // for the row count.
    return m_table ? m_table->value(col + 1, row) : QString();
}

void IndexRowRules::setCell(int col, int row, const QString& text) {
    if (m_table)
        m_table->setCell(col + 1, row, text);
}

// ---- typed cells ------------------------------------------------------------------------------

bool IndexRowRules::ValidateEdit(int row, int col, QString& text, QString& message, Restore* restore) const {
    // The trimmed text goes back to the caller even when the entry is refused below.
    text = text.trimmed();
    message.clear();
    // KeepText is the default answer; only a range failure in checkNumber changes it to Previous.
    if (restore)
        *restore = Restore::KeepText;
    // Clearing a cell is accepted at this point; AreRowsComplete later decides whether the step
    // may stay incomplete.
    if (text.isEmpty())
        return true;
    switch (col) {
    case Label:
        if (text.size() > IndexStep::MaxLabelLength) {
            message = QStringLiteral("Label cannot exceed 16 characters in length!");
            return false;
        }
        for (int r = 1; m_table && r <= m_table->Rows(); ++r) {
            // The row's own label is skipped, so entering the same label again is no duplicate.
            // The comparison is case-sensitive.
            if (r != row && cell(Label, r) == text) {
                message = QStringLiteral("Label is already defined!  Please change label to an unique name!");
                return false;
            }
        }
        return true;
    case Position:
        return checkPositionText(text, message);
    case Speed:
        return checkNumber(text, message, col, "Speed value must be numeric!", restore);
    case RDST:
        // The bare "-" is what AutoFillNoDistance writes for a missing distance. It is no number,
        // so it has to pass before checkNumber sees it.
        if (text == QLatin1String("-"))
            return true;
        return checkNumber(text, message, col, "Registration Distance value must be numeric!", restore);
    case RSPD:
        return checkNumber(text, message, col, "Registration Speed value must be numeric!", restore);
    case POut:
        return checkPOutText(text, message);
    case Event:
        return checkEventText(text, message);
    case Loop: {
        QString error;
        if (!Utility::dataValidation()->IsPositiveLong(text, error)) {
            message = error + CR + QStringLiteral("Loop value must be a positive integer!");
            return false;
        }
        // A 64-bit count keeps a number beyond the int range intact for the comparison with
        // MaxLoop: 99999 passes, 100000 is refused.
        const qint64 count = static_cast<qint64>(readNumber(text));
        if (count > IndexStep::MaxLoop) {
            message = text + QStringLiteral(" exceeds maximum allowable value!") + CR +
                      QStringLiteral("Maximum loop count is ") + QString::number(IndexStep::MaxLoop) +
                      QLatin1Char('!');
            return false;
        }
        text = QString::number(count);
        return true;
    }
    case Next:
        // The text is not empty here, so a step without a label cannot match itself. Whether the
        // named step exists is left to AreNextsValid, which allows a Next to be typed before its
        // target is labelled.
        if (text == cell(Label, row)) {
            message = QStringLiteral("Next position definition cannot be self!") + CR +
                      QStringLiteral("Choose different step.");
            return false;
        }
        return true;
    default:
        return true;
    }
}

// Runs in three stages: numeric form, range, rewriting. A text that is not numeric stays in the
// cell for correction, while a number out of range asks for the previous value through `restore`,
// when the caller passed one.
bool IndexRowRules::checkNumber(QString& text, QString& message, int col, const char* numericMessage,
                                Restore* restore) const {
    QString error;
    if (!Utility::dataValidation()->IsFloat(text, error)) {
        message = error + CR + QLatin1String(numericMessage);
        return false;
    }
    if (!WithinAllowableRange(text, error, col)) {
        message = error + CR + QStringLiteral("Previous value has been restored!");
        if (restore)
            *restore = Restore::Previous;
        return false;
    }
    // Rewriting comes last, so the range is judged on the number as typed and not on its form at
    // the project's decimals. A refused text is left as it was.
    text = Utility::utility()->ChangeIndividualResolution(text, m_units.resolution);
    return true;
}

// Brings the count limits into user units instead of converting the value. With a speed factor of
// 1000 the lowest speed is 1 / 1000 = 0.001 and the highest 99999999 / 1000 = 99999.999. Any
// column other than RDST is measured as a speed, and the order of the bounds relies on a positive
// factor.
bool IndexRowRules::WithinAllowableRange(const QString& value, QString& error, int col) const {
    const bool distance = col == RDST;
    const double factor = distance ? m_units.distanceFactor : m_units.speedFactor;
    const double lower = (distance ? m_units.minimumPosition : m_units.minimumSpeed) / factor;
    const double upper = m_units.maximum / factor;
    const double number = readNumber(value);
    if (number >= lower && number <= upper) {
        error.clear();
        return true;
    }
    error = rangeMessage(value, lower, upper, m_units.resolution);
    return false;
}

QString IndexRowRules::rangeMessage(const QString& value, double lower, double upper, qint16 digits) {
    auto* utility = Utility::utility();
    // The value is quoted as given; only the two limits are formatted to `digits` decimals.
    return value + QStringLiteral(" is out of range!") + CR +
           QStringLiteral("Value must be within the range from ") +
           utility->ChangeIndividualResolution(NumberText::generalText(lower), digits) +
           QStringLiteral(" and ") +
           utility->ChangeIndividualResolution(NumberText::generalText(upper), digits) + QLatin1Char('!');
}

bool IndexRowRules::checkPositionText(QString& text, QString& message) const {
    static const QStringList whole = {QStringLiteral("+INFINITE"), QStringLiteral("-INFINITE"),
                                      QStringLiteral("-"), QStringLiteral("STOP")};
    if (whole.contains(text))
        return true;
    // A text shorter than three characters leaves an empty distance, which isUnsignedDecimal
    // refuses, so "A+" alone is invalid. A second sign, as in "I--5", fails there too.
    const QString distance = text.mid(2);
    if (IndexStep::hasDistancePrefix(text) && isUnsignedDecimal(distance)) {
        const double factor = m_units.distanceFactor;
        const double lower = m_units.minimumPosition / factor;
        const double upper = m_units.maximum / factor;
        // The second character is the sign of the distance: "I-3" is checked as "-3" and "A+7" as
        // "7". The range therefore covers negative distances although the digits were tested
        // without a sign.
        const QString signedDistance = text.at(1) == QLatin1Char('-') ? text.mid(1) : distance;
        const double number = readNumber(signedDistance);
        if (number < lower || number > upper) {
            message = rangeMessage(signedDistance, lower, upper, m_units.resolution);
            return false;
        }
        // Letter and sign are kept as typed, and only the unsigned part is reformatted.
        text = text.left(2) + Utility::utility()->ChangeIndividualResolution(distance, m_units.resolution);
        return true;
    }
    message = QStringLiteral("Invalid position entry!") + CR +
              QStringLiteral("Expected I+ or I- (relative move) or A+ or A- (absolute move) followed by a "
                             "distance, or +INFINITE, -INFINITE, - (no move) or STOP.");
    return false;
}

bool IndexRowRules::checkPOutText(const QString& text, QString& message) {
    if (IndexStep::isPOutText(text))
        return true;
    message = QStringLiteral("Invalid output pattern entry!") + CR +
              QStringLiteral("Expected five characters from POut4 to POut0, each A (Active), N (Inactive), "
                             ": (Previous) or Z (Zone).");
    return false;
}

bool IndexRowRules::checkEventText(QString& text, QString& message) {
    // A timer typed with leading zeros is taken as the number it is, as the device's own are.
    QString normal;
    // eventFromDevice lets a text without "T" through and does not judge the condition or the
    // limit, so isEventText has to check the result. For "IT00100" the first gives "IT100", which
    // the second accepts. The separate `normal` keeps the typed text intact on a refusal.
    if (IndexStep::eventFromDevice(text, normal) && IndexStep::isEventText(normal)) {
        text = normal;
        return true;
    }
    message = QStringLiteral("Invalid event entry!") + CR +
              QStringLiteral("Expected I, N, D, SEL0 to SEL6 or nothing, then T and a time of 0 to 99999 "
                             "msec (for example IT100, SEL3T0, T500), or : alone.");
    return false;
}

// ---- completeness -----------------------------------------------------------------------------

bool IndexRowRules::IsRowComplete(int row) const {
    // Relies on Position to Next being consecutive column numbers. Label lies outside the loop, so
    // a step without a label can be complete.
    for (int col = Position; col <= Next; ++col)
        if (cell(col, row).isEmpty())
            return false;
    return true;
}

bool IndexRowRules::IsRowCompleteMinus(int row) const {
    for (const int col : {POut, Event, Loop, Next})
        if (cell(col, row).isEmpty())
            return false;
    return true;
}

// Fills only empty cells, so move data already entered survives. With three digits the speeds
// become 1 with three decimals.
void IndexRowRules::AutoFillNoDistance(int row, qint16 digits) {
    const QString one = Utility::utility()->ChangeIndividualResolution(QStringLiteral("1.0"), digits);
    if (cell(Position, row).isEmpty())
        setCell(Position, row, QStringLiteral("-"));
    if (cell(Speed, row).isEmpty())
        setCell(Speed, row, one);
    if (cell(RDST, row).isEmpty())
        setCell(RDST, row, QStringLiteral("-"));
    if (cell(RSPD, row).isEmpty())
        setCell(RSPD, row, one);
}

void IndexRowRules::resetLabels() {
    // "END" is a member from the start, so a Next that ends the program passes the lookup without
    // any step carrying that label.
    m_labels = QStringList{endText()};
}

void IndexRowRules::registerLabel(const QString& label) {
    if (!label.isEmpty() && !m_labels.contains(label))
        m_labels << label;
}

// Works from the top row down and changes the table as it goes: steps completed before a refusal
// stay filled in and registered. An incomplete step without a label is passed over without a
// message unless only its move data is missing.
bool IndexRowRules::AreRowsComplete(QString& message, qint16 autoFillDigits) {
    for (int row = 1; m_table && row <= m_table->Rows(); ++row) {
        const QString label = cell(Label, row);
        if (IsRowComplete(row)) {
            registerLabel(label);
        } else if (IsRowCompleteMinus(row)) {
            AutoFillNoDistance(row, autoFillDigits);
            registerLabel(label);
        } else if (!label.isEmpty()) {
            message = QStringLiteral("Definition in step ") + QString::number(row - 1) +
                      QStringLiteral(" is incomplete!") + CR + QStringLiteral("Please edit definition.");
            return false;
        }
    }
    return true;
}

bool IndexRowRules::AreLabelsUnique(QString& message) const {
    QHash<QString, int> firstRow;
    for (int row = 1; m_table && row <= m_table->Rows(); ++row) {
        const QString label = cell(Label, row);
        if (label.isEmpty())
            continue;
        const auto found = firstRow.constFind(label);
        // The first row with a label stays the reference for later ones. The same label in rows 2
        // and 5 is reported as step 4 repeating step 1, since a step number is the row less one.
        if (found == firstRow.cend()) {
            firstRow.insert(label, row);
            continue;
        }
        message = QStringLiteral("Label '") + label + QStringLiteral("' of step ") +
                  QString::number(row - 1) + QStringLiteral(" is already defined in step ") +
                  QString::number(*found - 1) + QLatin1Char('!') + CR +
                  QStringLiteral("Please change label to an unique name!");
        return false;
    }
    return true;
}

bool IndexRowRules::AreNextsValid(QString& message) const {
    for (int row = 1; m_table && row <= m_table->Rows(); ++row) {
        const QString next = cell(Next, row);
        if (next.isEmpty())
            continue;
        bool valid = InLabelCollection(next);
        // The set may still hold a label that has since been renamed or cleared, so membership
        // alone is not enough and the table is searched for a step that carries it now. "END"
        // needs no such step.
        if (valid && next != endText()) {
            valid = false;
            for (int r = 1; r <= m_table->Rows() && !valid; ++r)
                valid = cell(Label, r) == next;
        }
        if (!valid) {
            message = QStringLiteral("Next block '") + next + QStringLiteral("' for definition 'Step ") +
                      QString::number(row - 1) + QStringLiteral("' is undefined!") + CR +
                      QStringLiteral("Please edit definition.");
            return false;
        }
    }
    return true;
}

// The list comes from the table and not from m_labels, so it also offers labels of steps that are
// still incomplete.
QStringList IndexRowRules::GetNewNextComboList(int row) {
    QStringList list{endText()};
    for (int r = 1; m_table && r <= m_table->Rows(); ++r) {
        const QString label = cell(Label, r);
        if (!label.isEmpty())
            list << label;
    }
    if (IsRowComplete(row))
        registerLabel(cell(Label, row));
    return list;
}

QList<int> IndexRowRules::ChangeExistingLabelReferences(int row, const QString& oldLabel) {
    QList<int> changed;
    // An empty old label would match every empty Next and write the new label into each of them.
    if (oldLabel.isEmpty())
        return changed;
    // The new label is read from the table, so the caller must store it in the row before calling
    // this.
    const QString newLabel = cell(Label, row);
    for (int r = 1; m_table && r <= m_table->Rows(); ++r) {
        if (cell(Next, r) == oldLabel) {
            setCell(Next, r, newLabel);
            changed << r;
        }
    }
    return changed;
}

// Builds the text that positionDistanceOf takes apart again. A negative distance brings its own
// sign and any other gets a "+": choice 0 makes "I+7.25" from "7.25" and "I-3.000" from "-3.000".
// An empty distance leaves the letter alone, which checkPositionText refuses. The numbers match
// PositionChoice.
QString IndexRowRules::UpdateCellPosition(int choice, const QString& distance, const QString& previous) {
    const auto withDistance = [&distance](const char* letter) {
        QString text = QLatin1String(letter);
        if (!distance.isEmpty())
            text += distance.startsWith(QLatin1Char('-')) ? distance : QLatin1Char('+') + distance;
        return text;
    };
    switch (choice) {
    case 0:
        return withDistance("I");
    case 1:
        return withDistance("A");
    case 2:
        return QStringLiteral("+INFINITE");
    case 3:
        return QStringLiteral("-INFINITE");
    case 4:
        return QStringLiteral("-");
    case 5:
        return QStringLiteral("STOP");
    default:
        return previous;
    }
}
