#pragma once

#include <QByteArray>
#include <QString>

/// The receiving side of a second start's hand-over: from the bytes it sent to the project name.
namespace HandOver {

/// The bytes as text in the local encoding; a zero byte stays a character of the text.
QString Decode(const QByteArray& bytes);

/// Leading and trailing blanks removed (the space character only; tabs and zero characters stay),
/// then one pair of enclosing double quotes. Several names or options stay one name.
QString ParseCommand(const QString& sCommand);

/// True when the parsed name holds no file name at all: nothing but blanks, zero characters and
/// one pair of quotes (a second start without a command line sends one zero byte). Such a
/// hand-over only brings the window to the front; it never closes the open project.
bool NamesNoFile(const QString& strFileName);

} // namespace HandOver
