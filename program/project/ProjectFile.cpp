#include "project/ProjectFile.h"

#include "platform/Database.h"

#include "platform/Logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace ProjectFile {
namespace {

/// The file's error in the system's words. A full disk is named as the system names it
/// ("No space left on device"), whatever text the file layer kept for it.
QString systemError(const QFileDevice& file) {
    if (file.error() == QFileDevice::ResourceError)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return file.errorString();
}

/// A file written under partialCopyPath(to) and put in place of `to` by commit(): flushed (to
/// disk when asked), given `to`'s permissions and renamed over it in one step. Destroyed without
/// commit(), it removes what it wrote.
class PartialCopy {
public:
    explicit PartialCopy(QString to) : m_to(std::move(to)), m_file(partialCopyPath(m_to)) {}
    ~PartialCopy() { cancelWriting(); }
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    bool open() {
        // Unbuffered, each block reaches the system as it is written: a block the disk cannot
        // take fails at once, with the system's reason, and nothing is left to fail at close.
        m_opened = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        return m_opened;
    }
    qint64 write(const QByteArray& block) {
        // A nearly full disk takes the part of a block that fits and reports no error; writing
        // the rest is refused with the system's reason ("No space left on device").
        qint64 written = 0;
        while (written < block.size()) {
            const qint64 n = m_file.write(block.constData() + written, block.size() - written);
            if (n <= 0) {
                m_error = systemError(m_file);
                break;
            }
            written += n;
        }
        return written;
    }
    /// Why the copy failed, taken when it failed: removing the partial file afterwards would
    /// reset the file's own error text to an unknown one.
    QString errorString() const { return m_error.isEmpty() ? systemError(m_file) : m_error; }
    void cancelWriting() {
        if (m_opened && !m_committed) {
            m_file.close();
            m_file.remove();
            m_opened = false;
        }
    }

    bool commit(bool toDisk) {
        if (!keepAttributes() || (toDisk && ::fsync(m_file.handle()) != 0)) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_file.close();
        if (::rename(QFile::encodeName(m_file.fileName()).constData(), QFile::encodeName(m_to).constData()) !=
            0) {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        m_committed = true;
        return true;
    }

private:
    /// Gives the copy the group, permission bits and access control list of the file it replaces,
    /// before the rename puts it in place, so that the replaced file never shows other ones. The
    /// owner stays the writer's unless an administrator writes; a group the writer is not in is
    /// refused by the system and the copy keeps the writer's. False (errno set) when the bits
    /// cannot be set.
    bool keepAttributes() {
        const QByteArray to = QFile::encodeName(m_to);
        struct stat status {};
        if (::stat(to.constData(), &status) != 0)
            return true; // a new file: the system's defaults
        const int fd = m_file.handle();
        if (::fchown(fd, status.st_uid, status.st_gid) != 0 && ::fchown(fd, uid_t(-1), status.st_gid) != 0)
            qCInfo(lcDatabase) << "group of" << m_to << "not kept:" << std::strerror(errno);
        // The permission bits alone: a set-user or set-group mark would pass to another owner.
        if (::fchmod(fd, status.st_mode & 0777) != 0)
            return false;
        constexpr const char* acl = "system.posix_acl_access";
        const ssize_t size = ::getxattr(to.constData(), acl, nullptr, 0);
        if (size > 0) {
            QByteArray entries(size, Qt::Uninitialized);
            const ssize_t got = ::getxattr(to.constData(), acl, entries.data(), entries.size());
            if (got <= 0 || ::fsetxattr(fd, acl, entries.constData(), std::size_t(got), 0) != 0)
                qCWarning(lcDatabase)
                    << "access control list of" << m_to << "not kept:" << std::strerror(errno);
        }
        return true;
    }

    QString m_to;
    QFile m_file;
    QString m_error;
    bool m_opened = false;
    bool m_committed = false;
};

ProgressHook& hook() {
    static ProgressHook h;
    return h;
}

qsizetype lastSeparator(const QString& path) {
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}
} // namespace

void setProgressHook(ProgressHook h) {
    hook() = std::move(h);
}

QString partialCopyPath(const QString& to) {
    return to + QStringLiteral(".saving");
}

void removePartialCopy(const QString& to) {
    const QString partial = partialCopyPath(to);
    if (QFileInfo::exists(partial) && QFile::remove(partial))
        qCInfo(lcDatabase) << "unfinished copy removed:" << partial;
}

QStringList journalPaths(const QString& path) {
    return {path + QStringLiteral("-journal"), path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
}

bool removeJournals(const QString& path, QString* error) {
    for (const QString& journal : journalPaths(path)) {
        QFile file(journal);
        if (!file.exists())
            continue;
        if (!file.remove()) {
            if (error)
                *error = QStringLiteral("Cannot remove %1: %2").arg(journal, file.errorString());
            return false;
        }
        qCInfo(lcDatabase) << "journal of an earlier run removed:" << journal;
    }
    return true;
}

namespace {
bool copy(const QString& from, const QString& to, QString* error, bool toDisk) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    removePartialCopy(to);
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    // The copy is made under a name of its own beside `to` and renamed over it when whole. A copy
    // cut off by a kill keeps that name, so the next copy to `to` finds it and starts afresh.
    PartialCopy target(to);
    if (!target.open())
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));

    const qint64 total = source.size();
    qint64 copied = 0;
    constexpr qint64 blockSize = 64 * 1024;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        }
        if (target.write(block) != block.size()) {
            target.cancelWriting();
            return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
        }
        copied += block.size();
        if (hook())
            hook()(copied, total);
    }
    if (copied != total) {
        target.cancelWriting();
        return fail(QStringLiteral("Cannot read %1: the file changed while it was copied").arg(from));
    }
    if (!target.commit(toDisk))
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    return true;
}
} // namespace

bool copyReplacing(const QString& from, const QString& to, QString* error) {
    return copy(from, to, error, true);
}

bool makeWorkingCopy(const QString& from, const QString& to, QString* error) {
    return copy(from, to, error, false);
}

bool holdsProjectTables(const QString& path, bool forWriting) {
    // The header is looked at first, so no database layer ever opens a file of another kind.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(16) != QByteArray("SQLite format 3", 16))
        return false;
    file.close();
    try {
        const Database db = Database::open(path, !forWriting);
        for (const char* table : {"tblParameters", "tblPosition", "tblZone", "tblJog", "tblMisc"}) {
            if (!db.hasTable(QString::fromLatin1(table)))
                return false;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

FileAccess replaceAccess(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0) {
        if (errno == ENOENT)
            return FileAccess::Writable;
        // A file the user cannot even look at (a folder on its path closed to the user) is
        // answered by the system's write check below.
    } else if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        // The system lets an administrator write a file that grants writing to nobody; the mark
        // is the user's word that it stays as it is.
        return FileAccess::MarkedReadOnly;
    }
    // Asked with the effective identity, as the write itself would be checked: the owner's, the
    // group's and the others' bits, access control lists and an administrator's rights.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
        return FileAccess::Writable;
    switch (errno) {
    case EACCES:
        return FileAccess::NotPermitted;
    case ENOENT:
        return FileAccess::Writable;
    default: // read-only media (EROFS), a file marked immutable (EPERM)
        return FileAccess::MarkedReadOnly;
    }
}

namespace {
std::function<bool(const QString&)>& folderCheck() {
    static std::function<bool(const QString&)> check;
    return check;
}
} // namespace

void setFolderCheck(std::function<bool(const QString& folder)> check) {
    folderCheck() = std::move(check);
}

bool canCreateFilesIn(const QString& folder) {
    if (folderCheck())
        return folderCheck()(folder);
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".quindalore-XXXXXX")));
    return probe.open();
}

QString userWorkingFolder() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                               .filePath(QStringLiteral("projects"));
    QDir().mkpath(folder);
    return folder;
}

QString fileTitle(const QString& path) {
    return path.mid(lastSeparator(path) + 1);
}

QString directory(const QString& path) {
    const qsizetype at = lastSeparator(path);
    return at < 0 ? QString() : path.left(at);
}

bool samePath(const QString& a, const QString& b) {
    QString left = a, right = b;
    left.replace(QLatin1Char('\\'), QLatin1Char('/'));
    right.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(left).absoluteFilePath() == QFileInfo(right).absoluteFilePath();
}

} // namespace ProjectFile
