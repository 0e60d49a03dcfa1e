#pragma once

#include "platform/ErrorReporter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

/// A value read from the project file that breaks the rule a typed value of its place meets: a
/// file edited by hand or damaged, never one the program wrote. Such a value is named once when
/// the project opens and never sent; a download that meets it stops before it.
struct StoredValueFault {
    StoredValueFault() = default;
    StoredValueFault(QString table_, QString row_, QString field_, QString value_, QString name_ = {})
        : table(std::move(table_)), row(std::move(row_)), field(std::move(field_)), value(std::move(value_)),
          name(std::move(name_)) {}

    QString table; ///< "tblPosition"
    QString row;   ///< the record as a user finds it: "step 3", "Pn100", "testrunspeed"
    QString field; ///< "ControllerPosition"
    QString value; ///< the stored text as it stands
    QString name;  ///< the parameter's name, for a row that is a parameter ("2nd Speed Loop Gain")

    /// tblPosition, step 3, field ControllerPosition: "A+1e309" (a long value cut short).
    QString describe() const;
    /// The value as a download's stop box names it, the parameter by number and name:
    /// Pn104 2nd Speed Loop Gain holds "0" (tblParameters, field value)
    QString named() const;
};

/// A value read from the module that a download would refuse to send: outside its parameter's
/// range (the check a typed or stored value of the parameter meets), empty where a value belongs,
/// a hexadecimal reply that is not four digits,
/// or a table value that breaks its cell's rule. The upload keeps the project's own value in its
/// place, marked for download, and the commit question names it.
struct UntakenValue {
    QString pn;    ///< "Pn104", or a table row: "step 1", "Jog 3"
    QString name;  ///< "2nd Speed Loop Gain", or a table row's field: "Position"
    QString read;  ///< the value as read, in the form the user sees ("0", "0.000", a choice's number)
    QString range; ///< "1..2000", in the same form; empty where no range says what was wrong
    QString kept;  ///< the project's value as shown; empty when the project holds none
    /// Whether the kept value is marked for download: not for a parameter no download sends, nor
    /// for a table row the project holds nothing of.
    bool marked = true;

    /// Pn104 2nd Speed Loop Gain: 0 is outside 1..2000, the project keeps 40
    /// Pn000 Function Selection Basic Switches: an empty value is not valid, the project keeps 0010
    /// step 1 Position: 0 is not valid, the project holds no value for it
    QString describe() const;
};

/// A stored value that a download refuses and that no window lets the user change: the open
/// gives the parameter its default in the project, marked for download, and names it.
struct DefaultTaken {
    StoredValueFault fault; ///< the value as the file holds it
    QString value;          ///< the default the project took, as shown
};

namespace StoredValue {

/// The message of a download that met `fault`: nothing of the row was sent. `sent` names what
/// went to the controller before it ("Index Table (stored in the controller)"), `notSent` what
/// did not after the row itself; without them the box says that nothing was sent and names the
/// row alone.
QString downloadMessage(const StoredValueFault& fault, const QStringList& sent = {},
                        const QStringList& notSent = {});

/// What refuseToSend throws: a download that stopped before a row, nothing of the row sent. It
/// carries the fault and what of the data set went before the row and what did not; the data
/// set's download passes it on to its caller, which knows the data sets around it and shows the
/// stop box (message). Its description is the box of a data set downloaded alone.
class Refused : public RuntimeError {
public:
    /// `sent`: what of the data set went before the row ("Index Table before step 2");
    /// `notSent`: the row and what followed it in the data set.
    explicit Refused(StoredValueFault fault, QStringList sent = {}, QStringList notSent = {})
        : RuntimeError(13, QStringLiteral("StoredValue"), downloadMessage(fault, sent, notSent)),
          m_fault(std::move(fault)), m_sent(std::move(sent)), m_notSent(std::move(notSent)) {}
    const StoredValueFault& fault() const { return m_fault; }
    const QStringList& sent() const { return m_sent; }
    const QStringList& notSent() const { return m_notSent; }
    /// The stop box of a download of several data sets: `before` went to the controller before
    /// this data set, `after` were to follow it.
    QString message(const QStringList& before, const QStringList& after) const {
        return downloadMessage(m_fault, before + m_sent, m_notSent + after);
    }

private:
    StoredValueFault m_fault;
    QStringList m_sent;
    QStringList m_notSent;
};

/// The value as a message shows it: whole up to 40 characters, else its start and its length.
QString shown(const QString& value);

/// The one message of an open that read faults, each named on a line of its own, and the values
/// the open replaced by their parameter's default.
QString openMessage(const QList<StoredValueFault>& faults, const QList<DefaultTaken>& defaults = {});

/// The lines the commit question of an upload adds for the values it did not take: a heading, then
/// each value on a line of its own (at most twenty, then how many more). Empty for no value.
QString untakenLines(const QList<UntakenValue>& values);

/// Stops a download before a row that holds `fault`: throws Refused, which the row loop fills in
/// with what of the data set went before it. Does nothing without a fault. The transfer loops
/// call it before each row is sent.
void refuseToSend(const std::optional<StoredValueFault>& fault);

/// A whole number as the program writes it: an optional "-", then 1 to 10 ASCII digits, within
/// [minimum, maximum]. Anything else (blanks, "+", exponents, "0x", other digit forms) is not.
bool isWholeNumber(const QString& text, qint64 minimum, qint64 maximum);

} // namespace StoredValue
