#include "project/ResetJournal.h"

#include "platform/Logging.h"
#include "project/ProjectFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ResetJournal {
namespace {

/// Makes the names in `folder` durable: a note renamed into it is found there after a power loss.
bool syncFolder(const QString& folder, QString* error) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (!synced && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return synced;
}

/// Writes `codes` as the whole note, through a file renamed over it once it is on disk.
bool write(const QString& workingCopy, const QList<int>& codes, QString* error) {
    const QString file = path(workingCopy);
    if (codes.isEmpty()) {
        remove(workingCopy);
        return true;
    }
    QByteArray text;
    for (int code : codes)
        text += QByteArray::number(code) + '\n';
    // QSaveFile writes beside the note and flushes to disk before it renames.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        if (error)
            *error = out.errorString();
        return false;
    }
    return syncFolder(ProjectFile::directory(QFileInfo(file).absoluteFilePath()), error);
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

QList<int> noted(const QString& workingCopy) {
    QList<int> codes;
    QFile file(path(workingCopy));
    if (!file.open(QIODevice::ReadOnly))
        return codes;
    for (const QByteArray& line : file.readAll().split('\n')) {
        bool ok = false;
        const int code = line.trimmed().toInt(&ok);
        if (ok && !codes.contains(code))
            codes << code;
    }
    return codes;
}

void keepOnly(const QString& workingCopy, const QList<int>& codes) {
    QList<int> kept;
    for (int code : noted(workingCopy))
        if (codes.contains(code))
            kept << code;
    if (kept == noted(workingCopy))
        return;
    QString error;
    if (!write(workingCopy, kept, &error))
        qCWarning(lcDatabase) << "the reset note of" << workingCopy << "could not be shortened:" << error;
}

void remove(const QString& workingCopy) {
    const QString file = path(workingCopy);
    if (!QFileInfo::exists(file))
        return;
    if (!QFile::remove(file)) {
        qCWarning(lcDatabase) << "the reset note" << file << "could not be removed";
        return;
    }
    syncFolder(ProjectFile::directory(QFileInfo(file).absoluteFilePath()), nullptr);
}

} // namespace ResetJournal
