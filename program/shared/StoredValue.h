#pragma once

#include "platform/ErrorReporter.h"

#include <QList>
#include <QString>
#include <optional>

/// A value read from the project file that breaks the rule a typed value of its place meets: a
/// file edited by hand or damaged, never one the program wrote. Such a value is named once when
/// the project opens and never sent; a download that meets it stops before it.
struct StoredValueFault {
    QString table; ///< "tblPosition"
    QString row;   ///< the record as a user finds it: "step 3", "Pn100", "testrunspeed"
    QString field; ///< "ControllerPosition"
    QString value; ///< the stored text as it stands

    /// tblPosition, step 3, field ControllerPosition: "A+1e309" (a long value cut short).
    QString describe() const;
};

namespace StoredValue {

/// What refuseToSend throws: a download that stopped before a row, nothing of the row sent. The row
/// transfer reports it as a failed download before the item shows its message.
class Refused : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

/// The value as a message shows it: whole up to 40 characters, else its start and its length.
QString shown(const QString& value);

/// The one message of an open that read faults, each named on a line of its own.
QString openMessage(const QList<StoredValueFault>& faults);

/// The message of a download that met `fault`: nothing of the row was sent.
QString downloadMessage(const StoredValueFault& fault);

/// Stops a download before a row that holds `fault`: throws the download message as Refused,
/// which the item's download reports in its own box and answers with failure. Does nothing
/// without a fault. The transfer loops call it before each row is sent.
void refuseToSend(const std::optional<StoredValueFault>& fault);

/// A whole number as the program writes it: an optional "-", then 1 to 10 ASCII digits, within
/// [minimum, maximum]. Anything else (blanks, "+", exponents, "0x", other digit forms) is not.
bool isWholeNumber(const QString& text, qint64 minimum, qint64 maximum);

} // namespace StoredValue
