#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

/// The last value sent to the drive, by any path, of each parameter the project must not lose
/// while it is open (the home offset of the Home Position dialog, the inertia ratio the drive
/// stores into Pn103, either of them sent by a download), noted beside the project's working copy
/// before the command is sent. The working copy records the value, but the next open makes it
/// again from the project file: until the project is saved, a program that ends without releasing
/// its project (a crash, a kill, a power loss) would leave a file whose older value a download
/// would put back. The open reads the note and takes the values the file does not hold again,
/// marked for download; a value its parameter cannot hold is damage. Save and Save As remove the
/// note once the file they write holds its values; Save As first moves it with the working copy, so
/// a program that ends between the two leaves it beside the new file, which is the one it notes for.
///
/// Every note beside a working copy (this one and the reset note, ResetJournal) is written whole
/// or not at all: a write the system refuses, however late it says so, leaves the note as it was
/// and says why.
namespace DriveNotes {

/// A parameter the drive took, or may have taken: `pn` ("Pn81D"), with the device value the
/// command set, or none when the drive chose it and the project has not read it back.
struct Value {
    QString pn;
    std::optional<qint32> counts;
    bool operator==(const Value&) const = default;
};

/// What a note read at the open means: the values (or codes) it names, and whether anything of
/// it could mean nothing (a line of no known form, a note larger than any the program writes).
template <class Item> struct Read {
    QList<Item> items;
    bool damaged = false;
};

/// The parameters a value note may name: a line naming any other is damage.
const QStringList& notedParameters();

/// Where the values of the project whose working copy is `workingCopy` are noted: the working
/// copy's name followed by ".values".
QString path(const QString& workingCopy);

/// Notes `value`, in place of what the note held for its parameter, and writes the note to disk
/// whole, the folder's entry included, before it returns. False, the note as it was, when the
/// system refuses; `error` then says why. `before` gets what the note held for the parameter.
bool note(const QString& workingCopy, const Value& value, std::optional<Value>* before, QString* error);

/// Puts back what the note held for `pn` before the last note of it (`before`, none: nothing).
void restore(const QString& workingCopy, const QString& pn, const std::optional<Value>& before);

/// The values noted, each parameter once; none without a note.
Read<Value> noted(const QString& workingCopy);

/// Writes `values` as the whole note (none: removes it); logs a refusal.
void rewrite(const QString& workingCopy, const QList<Value>& values);

/// Removes the note.
void remove(const QString& workingCopy);

/// The largest note the program reads: the part beyond it is damage, never read.
constexpr qint64 kLargestNote = 4096;

/// Writes `text` as the whole of `file`, through a file beside it renamed over it once every byte
/// is on disk, and makes the folder's entry durable; removes `file` for an empty `text`. False,
/// `file` as it was, when the system refuses any step; `error` then says why.
bool writeWhole(const QString& file, const QByteArray& text, QString* error);

/// The lines of `file` (none without it) from its first kLargestNote bytes; `cut` tells whether
/// the file held more.
QList<QByteArray> readLines(const QString& file, bool* cut);

/// Removes `file` and makes its folder's entry durable; logs a refusal.
void removeFile(const QString& file);

/// Moves the note `from` to `to`, in place of a note there, durably (as writeWhole writes one, when
/// the two lie on different disks). False, the notes as they were, when the system refuses; `error`
/// then says why.
bool moveFile(const QString& from, const QString& to, QString* error);

} // namespace DriveNotes
