#include "project/WorkingCopyLock.h"

#include "platform/Logging.h"
#include "project/ProjectFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSysInfo>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

/// Where the computer's locks are: a folder every user of the computer reaches, whatever the
/// user's own temporary folder is.
constexpr const char* kComputerLockFolder = "/tmp";

/// The lines a lock names its holder in. The first five are those of the lock files of earlier
/// versions of the program (and of Qt's QLockFile, which they were), so that each reads the other's.
struct Holder {
    qint64 pid = 0;
    QString program;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
    QString user;
    QString workingCopy;
};

/// What a lock's bytes are.
enum class Shape {
    Whole,       ///< names its holder (at least process, program and host name)
    HalfWritten, ///< the start of a lock's lines, as a crash while writing them leaves it
    Foreign,     ///< no lock's lines
};

Shape parse(const QByteArray& bytes, Holder* holder) {
    if (bytes.contains('\0'))
        return Shape::Foreign;
    const QList<QByteArray> lines = bytes.split('\n');
    // The last piece follows the last line's end: empty when the last line is whole.
    const qsizetype whole = lines.size() - 1;
    const QByteArray& first = lines.first();
    for (const char c : first)
        if (c < '0' || c > '9')
            return Shape::Foreign;
    if (whole < 3)
        return Shape::HalfWritten;
    bool ok = false;
    holder->pid = first.toLongLong(&ok);
    if (!ok || holder->pid <= 0)
        return Shape::Foreign;
    holder->program = QString::fromUtf8(lines.at(1));
    holder->host = QString::fromUtf8(lines.at(2));
    if (whole > 3)
        holder->machineId = lines.at(3);
    if (whole > 4)
        holder->bootId = lines.at(4);
    if (whole > 5)
        holder->user = QString::fromUtf8(lines.at(5));
    if (whole > 6)
        holder->workingCopy = QString::fromUtf8(lines.at(6));
    return Shape::Whole;
}

QString userName(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return QString();
    return QString::fromLocal8Bit(found->pw_name);
}

/// The lines of a lock this program holds for `workingCopy`.
QByteArray linesOf(const QString& workingCopy) {
    // The program's name as the system gives it for the process, which earlier versions compare.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' + program.toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
           QSysInfo::bootUniqueId() + '\n' + userName(::geteuid()).toUtf8() + '\n' +
           QFile::encodeName(workingCopy) + '\n';
}

bool thisComputers(const Holder& holder) {
    return holder.host == QSysInfo::machineHostName() && holder.machineId == QSysInfo::machineUniqueId();
}

/// Whether a program holds the lock open as `fd`: its holder keeps it locked for as long as it
/// holds it, and the system gives that up when the holder ends.
enum class Locked { Held, Free, Unknown };
Locked lockedOn(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return Locked::Free;
    }
    return errno == EWOULDBLOCK ? Locked::Held : Locked::Unknown;
}

/// A lock of this computer whose holder this computer shows gone.
bool holderEnded(const Holder& holder, Locked locked) {
    if (!holder.bootId.isEmpty() && holder.bootId != QSysInfo::bootUniqueId())
        return true; // of an earlier boot
    if (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH)
        return true;
    // A process of that number runs, yet none holds the lock: the number is another program's now.
    return locked == Locked::Free;
}

QString ofUser(const QString& user) {
    return user.isEmpty() ? QString() : QStringLiteral(" of user ") + user;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + written, size_t(bytes.size() - written), written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return ::fdatasync(fd) == 0;
}

/// Makes the lock `path` holding `lines`, whole before it appears and locked by this program; its
/// descriptor, or -1 with errno set (EEXIST: there is one).
int makeWhole(const QString& path, const QByteArray& lines) {
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    QByteArray temporary;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        temporary = name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    // Readable by every user whatever the umask: another user's program must be able to tell who
    // holds it.
    ::fchmod(fd, 0644);
    // Locked before it appears under its name, so that nobody finds it unlocked while it is held.
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, lines)) {
        const int error = errno ? errno : ENOSPC;
        ::unlink(temporary.constData());
        ::close(fd);
        errno = error;
        return -1;
    }
    const int linked = ::link(temporary.constData(), name.constData());
    const int error = errno;
    ::unlink(temporary.constData());
    if (linked == 0)
        return fd;
    ::close(fd);
    if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK) {
        errno = error;
        return -1;
    }
    // A file system without links (a memory stick's, some shares): made under its name and written
    // while locked, as earlier versions made theirs; a reader that finds it not yet whole but locked
    // looks again.
    fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    ::fchmod(fd, 0644);
    ::flock(fd, LOCK_EX | LOCK_NB);
    if (!writeAll(fd, lines)) {
        const int writeError = errno ? errno : ENOSPC;
        ::unlink(name.constData());
        ::close(fd);
        errno = writeError;
        return -1;
    }
    return fd;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// Gives up the lock `path` this program holds as `fd`: it goes unless another has taken its place.
void release(const QString& path, int fd) {
    const QByteArray name = QFile::encodeName(path);
    struct stat held {
    }, there{};
    if (::fstat(fd, &held) == 0 && ::lstat(name.constData(), &there) == 0 && sameFile(held, there))
        ::unlink(name.constData());
    ::close(fd);
}

/// What a look at an existing lock found.
struct Found {
    enum State {
        Gone,      ///< no lock there any more: try again
        Writing,   ///< being written by a running program now: look again
        Live,      ///< a running program of this computer holds it
        Elsewhere, ///< another computer's
        Ended,     ///< this computer's, and its holder has ended
        NoHolder,  ///< names no holder (`what`)
    } state = Gone;
    Holder holder;
    QString what;
    struct stat file {};
    /// An Ended lock stays open until it is dealt with: while it is, no new file takes its
    /// number, and a file found under its name with that number is that lock.
    int fd = -1;

    Found() = default;
    Found(Found&& other) noexcept
        : state(other.state), holder(other.holder), what(other.what), file(other.file) {
        std::swap(fd, other.fd);
    }
    Found(const Found&) = delete;
    Found& operator=(const Found&) = delete;
    Found& operator=(Found&&) = delete;
    ~Found() {
        if (fd >= 0)
            ::close(fd);
    }
};

Found look(const QString& path) {
    Found found;
    const QByteArray name = QFile::encodeName(path);
    struct stat there {};
    if (::lstat(name.constData(), &there) != 0) {
        if (errno == ENOENT)
            return found;
        found.state = Found::NoHolder;
        found.what = QStringLiteral("cannot be read by this user");
        return found;
    }
    if (S_ISDIR(there.st_mode) || !S_ISREG(there.st_mode)) {
        found.state = Found::NoHolder;
        found.what = S_ISDIR(there.st_mode) ? QStringLiteral("is a folder") : QStringLiteral("is not a file");
        return found;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) {
            found.state = Found::NoHolder;
            found.what = QStringLiteral("cannot be read by this user");
        }
        return found;
    }
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    while (bytes.size() < 65536 && ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            bytes.append(buffer, n);
    const Locked locked = lockedOn(fd);
    // Looked for under its name again after the look at its lock: a holder removes its lock before
    // it lets go of it, so one let go of meanwhile is gone from there, not left by a program that ended.
    struct stat now {};
    const bool same = ::fstat(fd, &found.file) == 0 && sameFile(found.file, there) &&
                      ::lstat(name.constData(), &now) == 0 && sameFile(now, found.file);
    found.fd = fd;
    if (!same)
        return found; // replaced or removed meanwhile
    switch (parse(bytes, &found.holder)) {
    case Shape::Whole:
        if (found.holder.user.isEmpty())
            found.holder.user = userName(there.st_uid);
        if (!thisComputers(found.holder))
            found.state = Found::Elsewhere;
        else
            found.state = holderEnded(found.holder, locked) ? Found::Ended : Found::Live;
        break;
    case Shape::HalfWritten:
        // No running program leaves a lock half written for longer than it takes to write it.
        found.state = locked == Locked::Free ? Found::Ended : Found::Writing;
        break;
    case Shape::Foreign:
        found.state = Found::NoHolder;
        found.what = QStringLiteral("names no program");
        break;
    }
    return found;
}

enum class Removal { Removed, Busy, CannotRemove };

/// Removes the lock `path` that `found` judged left by a program that has ended, unless another
/// program took it over meanwhile. Programs that take it over at once agree through its ".rmlock",
/// as earlier versions did.
Removal removeEnded(const QString& path, const Found& found, const QByteArray& lines) {
    const QString guardPath = path + QStringLiteral(".rmlock");
    const int guard = makeWhole(guardPath, lines);
    if (guard < 0) {
        if (errno != EEXIST)
            return Removal::CannotRemove;
        // A take-over cut off by a crash left its guard.
        const Found left = look(guardPath);
        struct stat there {};
        if (left.state == Found::Ended && ::lstat(QFile::encodeName(guardPath).constData(), &there) == 0 &&
            sameFile(there, left.file))
            ::unlink(QFile::encodeName(guardPath).constData());
        return Removal::Busy;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat there {};
    Removal removal = Removal::Busy;
    if (::lstat(name.constData(), &there) == 0 && sameFile(there, found.file))
        removal = ::unlink(name.constData()) == 0 ? Removal::Removed
                  : errno == ENOENT               ? Removal::Busy
                                                  : Removal::CannotRemove;
    release(guardPath, guard);
    return removal;
}

QString computerLockPath(const QString& projectFile) {
    // A file Save As has not written yet is marked as it will be once it is there.
    QString file = projectFile;
    if (!QFileInfo::exists(file)) {
        const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
        if (!folder.isEmpty())
            file = folder + QLatin1Char('/') + QFileInfo(file).fileName();
    }
    return QDir(QString::fromLatin1(kComputerLockFolder))
        .filePath(QStringLiteral("quindalore-") + ProjectFile::pathMark(file) + QStringLiteral(".lock"));
}

} // namespace

QString WorkingCopyLock::pathOf(const QString& workingCopy) {
    return workingCopy + QStringLiteral(".lock");
}

QString WorkingCopyLock::computerPathOf(const QString& projectFile) {
    return computerLockPath(projectFile);
}

WorkingCopyLock::WorkingCopyLock(const QString& workingCopy, const QString& projectFile)
    : m_besidePath(pathOf(workingCopy)),
      m_computerPath(projectFile.isEmpty() ? QString() : computerLockPath(projectFile)),
      m_workingCopy(workingCopy), m_path(m_besidePath), m_editedCopy(workingCopy) {}

WorkingCopyLock::~WorkingCopyLock() {
    if (m_besideFd >= 0)
        release(m_besidePath, m_besideFd);
    releaseComputerLock();
}

WorkingCopyLock::Result WorkingCopyLock::take() {
    m_result = takeComputerLock();
    if (m_result != Result::Taken)
        return m_result;
    m_result = takeBesideLock();
    if (m_result != Result::Taken)
        releaseComputerLock();
    return m_result;
}

WorkingCopyLock::Result WorkingCopyLock::takeComputerLock() {
    if (m_computerPath.isEmpty() || m_computerFd >= 0)
        return Result::Taken;
    const QByteArray name = QFile::encodeName(m_computerPath);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            QThread::yieldCurrentThread();
        // Made once and kept by whoever comes: holding it is holding its flock. An existing one is
        // opened without O_CREAT, which a sticky folder refuses for another user's file.
        bool writable = true;
        int fd = ::open(name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                ::fchmod(fd, 0666); // any user's program takes it in turn
        }
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            writable = false;
        }
        struct stat opened {};
        if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
            ::close(fd);
            fd = -1;
            errno = EISDIR;
        }
        if (fd < 0) {
            qCWarning(lcDatabase) << "the computer's lock" << m_computerPath
                                  << "cannot be made:" << qt_error_string(errno);
            return Result::Taken; // the lock beside the working copy still marks it
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat held {
            }, there{};
            if (::fstat(fd, &held) != 0 || ::lstat(name.constData(), &there) != 0 || !sameFile(held, there)) {
                ::close(fd); // removed by the holder that released it meanwhile
                continue;
            }
            if (writable && (::ftruncate(fd, 0) != 0 || !writeAll(fd, linesOf(m_workingCopy))))
                qCWarning(lcDatabase) << "the computer's lock" << m_computerPath << "cannot be written";
            m_computerFd = fd;
            m_computerWritable = writable;
            return Result::Taken;
        }
        if (errno != EWOULDBLOCK) {
            qCWarning(lcDatabase) << "the computer's lock" << m_computerPath
                                  << "cannot be locked:" << qt_error_string(errno);
            ::close(fd);
            return Result::Taken;
        }
        QByteArray bytes(65536, Qt::Uninitialized);
        const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        ::close(fd);
        bytes.truncate(std::max<ssize_t>(n, 0));
        Holder holder;
        // Until its holder has written its lines, they are another's, or none: looked at again.
        if (parse(bytes, &holder) != Shape::Whole || (::kill(pid_t(holder.pid), 0) != 0 && errno == ESRCH))
            continue;
        m_path = m_computerPath;
        m_holder = QStringLiteral("another program on this computer (process %1%2)")
                       .arg(holder.pid)
                       .arg(ofUser(holder.user));
        if (!holder.workingCopy.isEmpty())
            m_editedCopy = holder.workingCopy;
        return Result::InUse;
    }
    m_path = m_computerPath;
    m_holder = QStringLiteral("another program on this computer");
    return Result::InUse;
}

void WorkingCopyLock::releaseComputerLock() {
    if (m_computerFd < 0)
        return;
    const QByteArray name = QFile::encodeName(m_computerPath);
    struct stat held {
    }, there{};
    // Another user's file in a sticky folder stays: emptied, it names no holder that has ended.
    if (::fstat(m_computerFd, &held) == 0 && ::lstat(name.constData(), &there) == 0 &&
        sameFile(held, there) && ::unlink(name.constData()) != 0 && m_computerWritable)
        (void)::ftruncate(m_computerFd, 0);
    ::close(m_computerFd);
    m_computerFd = -1;
}

WorkingCopyLock::Result WorkingCopyLock::takeBesideLock() {
    const QByteArray lines = linesOf(m_workingCopy);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            QThread::yieldCurrentThread();
        const int fd = makeWhole(m_besidePath, lines);
        if (fd >= 0) {
            m_besideFd = fd;
            return Result::Taken;
        }
        if (errno != EEXIST) {
            qCWarning(lcDatabase) << "the lock" << m_besidePath
                                  << "cannot be made:" << qt_error_string(errno);
            m_holder = QStringLiteral("%1 cannot be written").arg(m_besidePath);
            return Result::NotWritten;
        }
        const Found found = look(m_besidePath);
        switch (found.state) {
        case Found::Gone:
        case Found::Writing:
            continue;
        case Found::Live:
            m_holder = QStringLiteral("another program on this computer (process %1%2)")
                           .arg(found.holder.pid)
                           .arg(ofUser(found.holder.user));
            return Result::InUse;
        case Found::Elsewhere:
            m_holder = QStringLiteral("a program on computer %1 (process %2)")
                           .arg(found.holder.host)
                           .arg(found.holder.pid);
            return Result::HeldElsewhere;
        case Found::NoHolder:
            m_holder = found.what;
            return Result::NamesNoHolder;
        case Found::Ended:
            switch (removeEnded(m_besidePath, found, lines)) {
            case Removal::Removed:
                qCInfo(lcDatabase) << "the lock" << m_besidePath << "of a program that has ended taken over";
                continue;
            case Removal::Busy:
                continue;
            case Removal::CannotRemove:
                m_holder = found.holder.pid > 0
                               ? QStringLiteral("a program on this computer that has ended (process %1%2)")
                                     .arg(found.holder.pid)
                                     .arg(ofUser(found.holder.user))
                               : QStringLiteral("a program that has ended");
                return Result::Ended;
            }
        }
    }
    // Taken over by another program at every look, or being written all along.
    m_holder = QStringLiteral("another program");
    return Result::InUse;
}
