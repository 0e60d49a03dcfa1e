#pragma once

#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

/// The device's command language as pure functions on text: building command lines and judging
/// echo and reply lines into a ResultCode. No I/O here; ClassSerialComm runs the lines over the
/// port.
namespace SerialCodec {

/// The axis prefix: the axis number in upper-case hexadecimal, "0" to "F".
QString axisPrefix(int axisNo);

/// The words of the SimpleCommand table, by index (ARES ... RES).
const QStringList& simpleCommandWords();

/// The framing text sent to the port, e.g. "19200,e,7,2".
QString framingText(int baudRate, const QString& parity, int dataBits, int stopBits);

/// The echo key of a command line: the line without its first character (the axis prefix). A view
/// into `command`.
QStringView echoKey(QStringView command);

/// The reply time-out of a long-running command (ABSPGRES, PRMINIT 15000 ms; PGMSTORE, PGMINIT,
/// RES 10000 ms), matched on the whole echo key so a command with arguments never matches.
std::optional<int> longCommandTimeout(QStringView echoKey);

/// True when the text holds a control character (CR, LF, NUL...): such a text would split or
/// corrupt the command line on the wire.
bool hasControlCharacter(QStringView text);

/// True exactly for the ten single characters "0" to "9".
bool IsNumeric(const QString& strChar);

/// Whether `line` is the echo of `command`, judged by its key (the command without its address,
/// so that an echo without the address character, or with another one, still passes). The key
/// counts where it is not the tail of a longer word (preceded by a letter other than the line's
/// first character: the reply of SVVER holds VER, that of RPOS holds POS) nor runs on into a
/// letter or digit (ALM of ALM9=...) nor is followed by one of `valueDelimiters` (the reply of a
/// read of the same command). An echo followed by blanks is still the echo, while a blank followed
/// by a value opens a reply (that of ALM and ERR).
bool isEchoOf(QStringView line, QStringView command, QStringView valueDelimiters = {});

/// What answers a command after its echo: a read's value or a write's confirmation.
enum class ReplyKind { Value, Confirmation };

/// The kind of reply `command` gets: a confirmation for a written value ("="), a command of the
/// SimpleCommand table, TUNESTORE, and ZSET, STIFF, JOGP and JOGN with their argument; a value for
/// every other command (STIFF alone reads the rigidity).
ReplyKind replyKindOf(QStringView command);

/// Whether `line` can be the reply of `command` where no echo marks where its answer begins. A
/// line that holds another command's key is no reply of this one: a value reply is taken by its
/// own key before the first of `valueDelimiters` in it (or by no key at all, from a module that
/// gives the value only), a confirmation by its form ("OK", blanks aside). A device error code
/// answers either kind, and never holds "=".
bool isReplyOf(QStringView line, QStringView command, ReplyKind kind, QStringView valueDelimiters);

/// Judges a read reply. " ERR" anywhere: the code is characters 2 to 5 in hexadecimal. Else, when
/// the reply holds no "A." (an alarm display), an "E" followed by a digit before the first value
/// delimiter (anywhere when there is none) makes the four characters from that "E" the code. Else
/// `value` receives the text after the first delimiter (result 0), or -5 when there is none.
/// An empty reply is -2; a code that is not hexadecimal is -6. `value` is set only on success
/// (an empty value is an empty text, never a null one), reusing its storage.
ResultCode judgeReadReply(QStringView reply, QStringView delimiter, QString& value);

/// Judges a write reply: a device error code as for a read (" ERR" anywhere; an "E" followed by a
/// digit when there is no "A."); otherwise the reply without its first character, blanks trimmed,
/// must equal `successString` (0), else -6. An empty reply is -2.
ResultCode judgeWriteReply(QStringView reply, QStringView successString = u"OK");

/// A device error code: the text read as an unsigned hexadecimal number (1 to 65535). Text that is
/// not hexadecimal, or a code of 0 (which would read as success), gives -6.
ResultCode deviceCode(QStringView hexText);

/// Turns a text of "0" and "1" characters into a number, the last character being bit 0; any
/// other character is skipped and takes no bit. "0101" and "1 0 1" give 5, "" gives 0.
qint32 convertBinaryString(const QString& text);

/// A monitor value: a decimal whole number as WholeNumber reads it. False when the text is not
/// one (the empty text included) or does not fit 32 bits.
bool decimalValue(const QString& text, qint32& value);

} // namespace SerialCodec
