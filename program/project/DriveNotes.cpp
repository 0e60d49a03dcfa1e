/*
 * Keeps small text notes beside a working copy, one "name=counts" line per parameter. note() and
 * restore() read the present values through noted(), change the list and hand it to write(), which
 * turns it into text for writeWhole(). That function writes a temporary file, syncs it, renames it
 * over the note and syncs the folder, in that order, so a reader finds the old text or the new,
 * not a mixture. An empty list ends as no file at all.
 */
#include "project/DriveNotes.h"

#include "platform/Logging.h"
#include "project/ProjectFile.h"
#include "shared/WholeNumber.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace DriveNotes {
namespace {

QString systemError(int number) {
    return QString::fromLocal8Bit(std::strerror(number));
}

/// Makes the names in `folder` durable: a note renamed into it is found there after a power loss.
bool syncFolder(const QString& folder, QString* error) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is read before close() below, which could overwrite it.
    if (!synced && error)
        *error = systemError(errno);
    if (fd >= 0)
        ::close(fd);
    return synced;
}

QString folderOf(const QString& file) {
    return ProjectFile::directory(QFileInfo(file).absoluteFilePath());
}

/// Every byte of `text` to `fd`, on disk: a full disk may refuse a write, its flush or its close.
bool writeSynced(int fd, const QByteArray& text, QString* error) {
    // write() may take only part of the text: if it takes 12 of 20 bytes, the next call starts at
    // byte 12 with 8 left.
    qint64 done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so it is reported as a full disk; going round again could
        // loop forever.
        if (n <= 0) {
            *error = systemError(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        *error = systemError(errno);
        return false;
    }
    return true;
}

// A value of 250 for Pn103 gives "Pn103=250"; one without counts gives "Pn103=", which noted()
// reads back as a known parameter with no value.
QByteArray lineOf(const Value& value) {
    return value.pn.toLatin1() + '=' + (value.counts ? QByteArray::number(*value.counts) : QByteArray()) +
           '\n';
}

void write(const QString& workingCopy, const QList<Value>& values, QString* error) {
    QByteArray text;
    for (const Value& value : values)
        text += lineOf(value);
    QString why;
    if (!writeWhole(path(workingCopy), text, &why)) {
        qCWarning(lcDatabase) << "the value note of" << workingCopy << "could not be written:" << why;
        if (error)
            *error = why;
    }
}

} // namespace

// noted() checks names against this list, so a parameter missing here would be written by note()
// but read back as damage.
const QStringList& notedParameters() {
    static const QStringList pns = {QStringLiteral("Pn81D"), QStringLiteral("Pn103")};
    return pns;
}

QString path(const QString& workingCopy) {
    return workingCopy + QStringLiteral(".values");
}

bool writeWhole(const QString& file, const QByteArray& text, QString* error) {
    QString why;
    // A removal that fails is only logged by removeFile(); the result is still true.
    if (text.isEmpty()) {
        removeFile(file);
        return true;
    }
    // The temporary file lies in the same folder because rename() replaces a file in one step only
    // within one file system. One left by an interrupted run is truncated and reused.
    const QString temporary = file + QLatin1Char('~');
    const QByteArray name = QFile::encodeName(temporary);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool written = fd >= 0;
    if (!written)
        why = systemError(errno);
    else
        written = writeSynced(fd, text, &why);
    // close() runs whatever happened before, but its error counts only if the write succeeded, so
    // the first reason is the one reported.
    if (fd >= 0 && ::close(fd) != 0 && written) {
        why = systemError(errno);
        written = false;
    }
    if (written && ::rename(name.constData(), QFile::encodeName(file).constData()) != 0) {
        why = systemError(errno);
        written = false;
    }
    if (!written) {
        if (fd >= 0)
            ::unlink(name.constData());
        if (error)
            *error = why;
        return false;
    }
    return syncFolder(folderOf(file), error);
}

QList<QByteArray> readLines(const QString& file, bool* cut) {
    *cut = false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // One byte more than the largest note tells a larger one without reading it.
    QByteArray text = in.read(kLargestNote + 1);
    if (text.size() > kLargestNote) {
        *cut = true;
        text.truncate(kLargestNote);
    }
    // Blank lines are dropped, so the newline that ends the last line adds no empty entry.
    QList<QByteArray> lines;
    for (const QByteArray& line : text.split('\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    // A note cut short ends in the middle of a line, which means nothing.
    if (*cut && !lines.isEmpty() && !text.endsWith('\n'))
        lines.removeLast();
    return lines;
}

void removeFile(const QString& file) {
    if (!QFileInfo::exists(file))
        return;
    if (!QFile::remove(file)) {
        qCWarning(lcDatabase) << "the note" << file << "could not be removed";
        return;
    }
    // A removal, like a rename, changes the folder, so without this sync the note could reappear
    // after a power loss.
    syncFolder(folderOf(file), nullptr);
}

bool moveFile(const QString& from, const QString& to, QString* error) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        syncFolder(folderOf(to), nullptr);
        syncFolder(folderOf(from), nullptr);
        return true;
    }
    // EXDEV means the two paths lie on different file systems, where rename() cannot work; only
    // then is the content copied instead.
    if (errno != EXDEV) {
        if (error)
            *error = systemError(errno);
        return false;
    }
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    if (!writeWhole(to, in.readAll(), error))
        return false;
    // The source goes only after writeWhole() has succeeded, so an interruption between the two
    // leaves two notes rather than none.
    removeFile(from);
    return true;
}

Read<Value> noted(const QString& workingCopy) {
    Read<Value> read;
    for (const QByteArray& line : readLines(path(workingCopy), &read.damaged)) {
        // A line without '=' gives -1 and one that starts with it gives 0; both fail the `equals >
        // 0` test and count as damage.
        const qsizetype equals = line.indexOf('=');
        const QString pn = QString::fromLatin1(line.left(equals));
        const QByteArray counts = equals < 0 ? QByteArray() : line.mid(equals + 1);
        Value value{pn, std::nullopt};
        bool known = equals > 0 && notedParameters().contains(pn);
        if (known && !counts.isEmpty()) {
            value.counts = WholeNumber::decimal32(QString::fromLatin1(counts));
            known = value.counts.has_value();
        }
        // The first line for a parameter wins: after "Pn103=250", a "Pn103=300" is dropped and
        // marks the note damaged.
        bool repeated = false;
        for (const Value& earlier : std::as_const(read.items))
            repeated = repeated || earlier.pn == pn;
        if (!known || repeated) {
            read.damaged = true;
            continue;
        }
        read.items << value;
    }
    return read;
}

// Takes the old value out of the list and appends the new one, so the note keeps one line per
// parameter. `before` is filled ahead of the write, and therefore also when the write fails.
bool note(const QString& workingCopy, const Value& value, std::optional<Value>* before, QString* error) {
    QList<Value> values = noted(workingCopy).items;
    std::optional<Value> held;
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values.at(i).pn == value.pn) {
            held = values.takeAt(i);
            break;
        }
    if (before)
        *before = held;
    // An unchanged value costs no disk write.
    if (held == value && QFileInfo::exists(path(workingCopy)))
        return true;
    values << value;
    QString why;
    write(workingCopy, values, &why);
    if (!why.isEmpty() && error)
        *error = why;
    // write() returns nothing; an empty reason is the sign that it succeeded.
    return why.isEmpty();
}

// Drops the line of `pn` and appends `before` if there is one. With none, and no other parameter
// noted, the list is empty and the file is removed.
void restore(const QString& workingCopy, const QString& pn, const std::optional<Value>& before) {
    QList<Value> values = noted(workingCopy).items;
    QList<Value> kept;
    for (const Value& value : std::as_const(values))
        if (value.pn != pn)
            kept << value;
    if (before)
        kept << *before;
    // The comparison includes the order: putting back an unchanged Pn81D that stood ahead of Pn103
    // moves it to the end, and the note is written again.
    if (kept != values)
        write(workingCopy, kept, nullptr);
}

void rewrite(const QString& workingCopy, const QList<Value>& values) {
    write(workingCopy, values, nullptr);
}

void remove(const QString& workingCopy) {
    removeFile(path(workingCopy));
}

} // namespace DriveNotes
