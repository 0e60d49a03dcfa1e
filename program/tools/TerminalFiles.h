#pragma once

#include <QString>
#include <QStringList>

/// The terminal's log and script files: plain text in an 8-bit code page (Latin-1), one entry per
/// line, each line ended by CR LF, no header.
namespace TerminalFiles {

/// Writes `entries` to `path`, replacing the file only once everything was written (through a
/// temporary file beside it). False with `error` describing why.
bool writeLines(const QString& path, const QStringList& entries, QString& error);

/// Reads the entries of a script file: lines end at CR, LF or CR LF, each is trimmed of blanks
/// and empty ones are skipped; letter case stays. False with `error`, `entries` untouched.
bool readScript(const QString& path, QStringList& entries, QString& error);

/// The text without control characters (what a script entry sends, what a paste shows).
QString withoutControlCharacters(const QString& text);

} // namespace TerminalFiles
