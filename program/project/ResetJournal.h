#pragma once

#include "project/DriveNotes.h"

#include <QList>
#include <QString>

/// The factory resets the module took (or may have taken) while a project was open, noted beside
/// the project's working copy before each reset is sent. The working copy holds the marks of what
/// a reset cleared, but the next open makes it again from the project file: until the project is
/// saved (or a download has put back what the reset cleared), a program that ends without
/// releasing its project (a crash, a kill, a power loss) would leave a file that calls the module
/// in step. The open reads the note and marks the cleared data sets again.
namespace ResetJournal {

/// Where the resets of the project whose working copy is `workingCopy` are noted: the working
/// copy's name followed by ".resets".
QString path(const QString& workingCopy);

/// Adds the reset command `code` (a SimpleCommand) to the note and writes it to disk whole, the
/// folder's entry included, before it returns. False, the note as it was, when the system refuses
/// any part of it; `error` then says why.
bool note(const QString& workingCopy, int code, QString* error = nullptr);

/// The reset commands noted, in the order noted, each once; none without a note. A line that
/// names no reset command, or names one again, is left out.
QList<int> noted(const QString& workingCopy);

/// The reset commands noted (as noted() gives them), and whether the note held anything else: a
/// line that names no reset command, a repeated one, a note larger than any the program writes.
DriveNotes::Read<int> read(const QString& workingCopy);

/// Writes `codes` as the whole note (none: removes it); logs a refusal.
void rewrite(const QString& workingCopy, const QList<int>& codes);

/// Keeps only `codes` of the note; removes it when none is left.
void keepOnly(const QString& workingCopy, const QList<int>& codes);

/// Removes the note.
void remove(const QString& workingCopy);

} // namespace ResetJournal
