/*
 * Keeps reset codes in a text file, one decimal number a line, with no copy in memory between
 * calls: a change reads the file, alters the list and writes it whole through DriveNotes. Parsing
 * happens in read alone, so noted, note and keepOnly see the filtered list, and a write after a
 * damaged read drops the lines it left out.
 */
#include "project/ResetJournal.h"

#include "platform/Logging.h"
#include "project/DriveNotes.h"
#include "shared/ChildKind.h"

#include <QFileInfo>

namespace ResetJournal {
namespace {

/// Writes `codes` as the whole note (DriveNotes::writeWhole): a note the disk did not take whole
/// is never left in place of the one before.
bool write(const QString& workingCopy, const QList<int>& codes, QString* error) {
    QByteArray text;
    for (int code : codes)
        text += QByteArray::number(code) + '\n';
    return DriveNotes::writeWhole(path(workingCopy), text, error);
}

/// A code a factory reset of some data set sends.
bool isResetCode(int code) {
    // Zero marks a data set without a reset; without that test a line "0" would pass as a code.
    for (const ChildKindRow& row : ChildKinds::all())
        if (row.moduleReset != 0 && row.moduleReset == code)
            return true;
    return false;
}

} // namespace

QString path(const QString& workingCopy) {
    return workingCopy + QStringLiteral(".resets");
}

bool note(const QString& workingCopy, int code, QString* error) {
    QList<int> codes = noted(workingCopy);
    if (codes.contains(code) && QFileInfo::exists(path(workingCopy)))
        return true;
    codes << code;
    return write(workingCopy, codes, error);
}

DriveNotes::Read<int> read(const QString& workingCopy) {
    DriveNotes::Read<int> read;
    for (const QByteArray& line : DriveNotes::readLines(path(workingCopy), &read.damaged)) {
        bool ok = false;
        const int code = line.toInt(&ok);
        // A bad line costs only itself: a valid code, its repeat and a word give the one code,
        // with `damaged` set.
        if (!ok || !isResetCode(code) || read.items.contains(code)) {
            read.damaged = true;
            continue;
        }
        read.items << code;
    }
    return read;
}

QList<int> noted(const QString& workingCopy) {
    return read(workingCopy).items;
}

void rewrite(const QString& workingCopy, const QList<int>& codes) {
    QString error;
    if (!write(workingCopy, codes, &error))
        qCWarning(lcDatabase) << "the reset note of" << workingCopy << "could not be written:" << error;
}

void keepOnly(const QString& workingCopy, const QList<int>& codes) {
    const QList<int> before = noted(workingCopy);
    QList<int> kept;
    // Walking the old list keeps its order, and a code in `codes` that was not noted is not added.
    for (int code : before)
        if (codes.contains(code))
            kept << code;
    if (kept != before)
        rewrite(workingCopy, kept);
}

void remove(const QString& workingCopy) {
    DriveNotes::removeFile(path(workingCopy));
}

} // namespace ResetJournal
