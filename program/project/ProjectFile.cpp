#include "project/ProjectFile.h"

#include "platform/Database.h"

#include "platform/Logging.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace ProjectFile {
namespace {

/// The file's error in the system's words. A full disk is named as the system names it
/// ("No space left on device"), whatever text the file layer kept for it.
QString systemError(const QFileDevice& file) {
    if (file.error() == QFileDevice::ResourceError)
        return QString::fromLocal8Bit(std::strerror(ENOSPC));
    return file.errorString();
}

/// The name of group `gid`, or its number when it has none.
QString groupName(gid_t gid) {
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

/// The access control list `list` (the system's form: a version, then the tag, permissions and id
/// of each entry, sorted by tag and id; empty for a file without one, whose list `mode` gives)
/// with `owner` named and given the owner's bits of `mode`, and a mask that lets them count. The
/// mask grows by those bits only, and every other entry it limits keeps the rights it had; a list
/// without one gets the group's bits and those.
QByteArray withOwnerEntry(const QByteArray& list, uid_t owner, mode_t mode) {
    enum : quint16 { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    constexpr quint32 noId = 0xffffffff;
    struct Entry {
        quint16 tag;
        quint16 perm;
        quint32 id;
    };
    std::vector<Entry> entries;
    for (qsizetype at = 4; at + 8 <= list.size(); at += 8) {
        const char* e = list.constData() + at;
        entries.push_back({qFromLittleEndian<quint16>(e), qFromLittleEndian<quint16>(e + 2),
                           qFromLittleEndian<quint32>(e + 4)});
    }
    if (entries.empty())
        entries = {{UserObj, quint16((mode >> 6) & 7), noId},
                   {GroupObj, quint16((mode >> 3) & 7), noId},
                   {Other, quint16(mode & 7), noId}};
    const auto bits = quint16((mode >> 6) & 7);
    const auto find = [&](quint16 tag, quint32 id) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const Entry& e) { return e.tag == tag && (tag != User || e.id == id); });
    };
    if (auto mask = find(Mask, noId); mask != entries.end()) {
        // A mask that grows would let every entry it limits have more: each keeps what the mask
        // let it have.
        for (Entry& e : entries) {
            if (e.tag == User || e.tag == GroupObj || e.tag == Group)
                e.perm &= mask->perm;
        }
        mask->perm |= bits;
    } else {
        const auto group = find(GroupObj, noId);
        entries.push_back({Mask, quint16((group != entries.end() ? group->perm : 0) | bits), noId});
    }
    if (auto named = find(User, owner); named != entries.end())
        named->perm |= bits;
    else
        entries.push_back({User, bits, quint32(owner)});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag != b.tag ? a.tag < b.tag : a.id < b.id; });
    QByteArray result(4 + 8 * qsizetype(entries.size()), Qt::Uninitialized);
    qToLittleEndian<quint32>(2, result.data());
    char* out = result.data() + 4;
    for (const Entry& e : entries) {
        qToLittleEndian<quint16>(e.tag, out);
        qToLittleEndian<quint16>(e.perm, out + 2);
        qToLittleEndian<quint32>(e.id, out + 4);
        out += 8;
    }
    return result;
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
    /// The file being written, opened unbuffered.
    QFile& file() { return m_file; }
    /// Why the copy failed to open or to commit.
    QString errorString() const { return m_error.isEmpty() ? systemError(m_file) : m_error; }
    void cancelWriting() {
        if (m_opened && !m_committed) {
            m_file.close();
            m_file.remove();
            m_opened = false;
        }
    }

    bool commit(bool toDisk) {
        keepAttributes();
        if (toDisk && ::fsync(m_file.handle()) != 0) {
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

    /// What the copy could not keep of the file it replaced that others who share the file lose:
    /// its group. Empty when everything that matters was kept.
    QString notice() const { return m_notice; }

private:
    /// Gives the copy the group, permission bits and access control list of the file it replaces,
    /// before the rename puts it in place, so that the replaced file never shows other ones. The
    /// owner stays the writer's unless an administrator writes; the owner who cannot be kept is
    /// named in the access list with the rights the owner had, so that a colleague's save never
    /// locks the owner out of the file. A group the writer is not in is refused by the system and
    /// the copy keeps the writer's; the user is told. Keeping the bits is a courtesy: a file system
    /// that refuses them (some network and FUSE ones) gets the copy with its own.
    void keepAttributes() {
        const QByteArray to = QFile::encodeName(m_to);
        struct stat status {};
        if (::stat(to.constData(), &status) != 0)
            return; // a new file: the system's defaults
        const int fd = m_file.handle();
        if (::fchown(fd, status.st_uid, status.st_gid) != 0 && ::fchown(fd, uid_t(-1), status.st_gid) != 0) {
            qCInfo(lcDatabase) << "group of" << m_to << "not kept:" << std::strerror(errno);
            struct stat copy {};
            if (::fstat(fd, &copy) == 0 && copy.st_gid != status.st_gid)
                m_notice = QStringLiteral("The group %1 of project file %2 could not be kept: the file now "
                                          "belongs to the group %3.")
                               .arg(groupName(status.st_gid), fileTitle(m_to), groupName(copy.st_gid));
        }
        // The permission bits alone: a set-user or set-group mark would pass to another owner.
        if (::fchmod(fd, status.st_mode & 0777) != 0)
            qCWarning(lcDatabase) << "permission bits of" << m_to << "not kept:" << std::strerror(errno);
        constexpr const char* aclName = "system.posix_acl_access";
        QByteArray entries;
        const ssize_t size = ::getxattr(to.constData(), aclName, nullptr, 0);
        if (size > 0) {
            entries.resize(size);
            const ssize_t got = ::getxattr(to.constData(), aclName, entries.data(), entries.size());
            entries.resize(got > 0 ? got : 0);
            if (got <= 0)
                qCWarning(lcDatabase)
                    << "access control list of" << m_to << "not read:" << std::strerror(errno);
        }
        struct stat copy {};
        if (::fstat(fd, &copy) == 0 && copy.st_uid != status.st_uid)
            entries = withOwnerEntry(entries, status.st_uid, status.st_mode);
        if (!entries.isEmpty() &&
            ::fsetxattr(fd, aclName, entries.constData(), std::size_t(entries.size()), 0) != 0)
            qCWarning(lcDatabase) << "access control list of" << m_to << "not kept:" << std::strerror(errno);
    }

    QString m_to;
    QFile m_file;
    QString m_error;
    QString m_notice;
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

/// `title` cut to at most `bytes` bytes as the system spells file names, whole characters only.
QString cutToBytes(QString title, qsizetype bytes) {
    while (QFile::encodeName(title).size() > bytes) {
        title.chop(1);
        if (!title.isEmpty() && title.back().isHighSurrogate())
            title.chop(1);
    }
    return title;
}

} // namespace

void setProgressHook(ProgressHook h) {
    hook() = std::move(h);
}

QString nameBeside(const QString& file, const QString& ending, qsizetype replaced) {
    const qsizetype at = lastSeparator(file);
    const QString folder = file.left(at + 1);
    QString stem = file.mid(at + 1);
    stem.chop(std::min(replaced, stem.size()));
    const QString name = stem + ending;
    const QByteArray spelled = QFile::encodeName(name);
    if (spelled.size() + kRoomBeside <= kFileNameMax)
        return folder + name;
    // The mark keeps the short name one of its own for each long one; the start only helps a reader.
    QString mark =
        QLatin1Char('~') +
        QString::fromLatin1(QCryptographicHash::hash(spelled, QCryptographicHash::Sha1).toHex().left(16));
    if (!ending.isEmpty() && ending.front().isLetterOrNumber())
        mark += QLatin1Char('.');
    const qsizetype room = kFileNameMax - kRoomBeside - QFile::encodeName(mark + ending).size();
    return folder + cutToBytes(stem, std::max<qsizetype>(0, room)) + mark + ending;
}

QString partialCopyPath(const QString& to) {
    return nameBeside(to, QStringLiteral(".saving"));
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
/// What copyBlocks did: the bytes it copied of the `total` the source held when it began, or
/// which side failed and the system's reason, taken when it failed (removing a partial file
/// afterwards would reset its error text to an unknown one).
struct Blocks {
    enum Failure { None, Reading, Writing };
    qint64 copied = 0;
    qint64 total = 0;
    Failure failed = None;
    QString reason;
};

/// Copies `source` from where it stands to `target` (opened unbuffered) from where it stands, in
/// blocks; the progress hook hears of each block when `reportProgress`. A nearly full disk takes
/// the part of a block that fits and reports no error: the rest is written again, and that write
/// is refused with the system's reason ("No space left on device").
Blocks copyBlocks(QFile& source, QFile& target, bool reportProgress) {
    Blocks result;
    result.total = source.size();
    constexpr qint64 blockSize = 64 * 1024;
    while (!source.atEnd()) {
        const QByteArray block = source.read(blockSize);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            result.failed = Blocks::Reading;
            result.reason = source.errorString();
            return result;
        }
        for (qint64 written = 0; written < block.size();) {
            const qint64 n = target.write(block.constData() + written, block.size() - written);
            if (n <= 0) {
                result.failed = Blocks::Writing;
                result.reason = systemError(target);
                return result;
            }
            written += n;
        }
        result.copied += block.size();
        if (reportProgress && hook())
            hook()(result.copied, result.total);
    }
    return result;
}

bool copy(const QString& from, const QString& to, QString* error, bool toDisk, QString* notice = nullptr) {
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

    const Blocks blocks = copyBlocks(source, target.file(), true);
    if (blocks.failed != Blocks::None || blocks.copied != blocks.total)
        target.cancelWriting();
    if (blocks.failed == Blocks::Reading)
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, blocks.reason));
    if (blocks.failed == Blocks::Writing)
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, blocks.reason));
    if (blocks.copied != blocks.total)
        return fail(QStringLiteral("Cannot read %1: the file changed while it was copied").arg(from));
    if (!target.commit(toDisk))
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    if (notice)
        *notice = target.notice();
    return true;
}

/// Writes the whole of `source` over the start of `target` and cuts `target` to that length, to
/// disk. False with the system's reason in `reason`.
bool overwrite(QFile& source, QFile& target, QString* reason, bool reportProgress) {
    if (!source.seek(0) || !target.seek(0)) {
        *reason = systemError(target);
        return false;
    }
    const Blocks blocks = copyBlocks(source, target, reportProgress);
    if (blocks.failed != Blocks::None) {
        *reason = blocks.reason;
        return false;
    }
    if (!target.resize(blocks.copied) || ::fsync(target.handle()) != 0) {
        *reason = target.error() != QFileDevice::NoError ? systemError(target)
                                                         : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}
} // namespace

namespace {
/// Makes the names in `folder` durable: a file renamed into it, or removed from it, is found so
/// after a power loss.
void syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        qCWarning(lcDatabase) << "folder" << folder << "not written to disk:" << std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
}

/// The most of a file's title that the names of its kept copy take, in bytes. They add a mark (17)
/// and a suffix: ".kept", ".writing", each with ".saving" while written (nameBeside), or the date
/// of a copy set aside, found or kept (at most 30); any title's stay within the 255 bytes a file
/// name may have.
constexpr qsizetype kKeptTitleMax = 200;

/// The record of what an in-place write of a file writes, beside the file's kept copy: which file
/// (its device and inode), the size of the new content and a digest of each of its pages. From it
/// and the kept copy, what the file holds after a write cut off at any point can be told from
/// what another writer put there since.
QString writeRecordPath(const QString& kept) {
    return kept.chopped(5) + QStringLiteral(".writing");
}

constexpr qint64 kPageSize = 4096;
const QByteArray kRecordHeader = QByteArrayLiteral("in-place write 1");

QByteArray pageDigest(const QByteArray& page) {
    return QCryptographicHash::hash(page, QCryptographicHash::Sha256).left(12);
}

struct WriteRecord {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    QList<QByteArray> pages;

    QByteArray text() const {
        QByteArray out = kRecordHeader + '\n' + QByteArray::number(device) + ' ' + QByteArray::number(inode) +
                         ' ' + QByteArray::number(size) + '\n';
        for (const QByteArray& page : pages)
            out += page.toHex() + '\n';
        return out;
    }
    static std::optional<WriteRecord> read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QList<QByteArray> lines = file.readAll().split('\n');
        if (lines.size() < 3 || lines[0] != kRecordHeader)
            return std::nullopt;
        const QList<QByteArray> fields = lines[1].split(' ');
        WriteRecord record;
        bool ok[3] = {};
        if (fields.size() == 3) {
            record.device = fields[0].toULongLong(&ok[0]);
            record.inode = fields[1].toULongLong(&ok[1]);
            record.size = fields[2].toLongLong(&ok[2]);
        }
        if (!ok[0] || !ok[1] || !ok[2] || record.size < 0)
            return std::nullopt;
        for (qsizetype i = 2; i < lines.size() && !lines[i].isEmpty(); ++i)
            record.pages << QByteArray::fromHex(lines[i]);
        // Counted without a sum: a size near the largest number would overflow one.
        if (record.pages.size() != record.size / kPageSize + (record.size % kPageSize != 0 ? 1 : 0))
            return std::nullopt;
        return record;
    }
};

/// Records, durably, what writing `from` over `target` in place will write (WriteRecord).
bool recordWrite(const QString& from, const QString& target, const QString& recordPath, QString* reason) {
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    WriteRecord record;
    record.device = status.st_dev;
    record.inode = status.st_ino;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    for (QByteArray page = source.read(kPageSize); !page.isEmpty(); page = source.read(kPageSize)) {
        record.size += page.size();
        record.pages << pageDigest(page);
    }
    if (source.error() != QFileDevice::NoError) {
        *reason = source.errorString();
        return false;
    }
    PartialCopy out(recordPath);
    const QByteArray text = record.text();
    if (!out.open() || out.file().write(text) != text.size() || !out.commit(true)) {
        *reason = out.errorString();
        return false;
    }
    return true;
}

/// What the file holds beside the content kept for it and the record of the write under way.
enum class Left {
    Old,        ///< the kept content: the write changed nothing
    New,        ///< the whole new content: the write came to its end
    Part,       ///< new content over part of the old: the write was cut off
    Another,    ///< something else: another writer saved the file since
    Unrecorded, ///< not the kept content, and the record that would tell the rest cannot be read
};

Left whatTheWriteLeft(const QString& target, const QString& kept, const QString& recordPath) {
    const std::optional<WriteRecord> record = WriteRecord::read(recordPath);
    QFile file(target), old(kept);
    if (!file.open(QIODevice::ReadOnly) || !old.open(QIODevice::ReadOnly))
        return Left::Another;
    if (!record) {
        // Without the record only the old content can be told: anything else may be this
        // write's half or another writer's whole save.
        if (file.size() != old.size())
            return Left::Unrecorded;
        while (!file.atEnd()) {
            const QByteArray page = file.read(kPageSize);
            if (page.isEmpty() || page != old.read(page.size()))
                return Left::Unrecorded;
        }
        return Left::Old;
    }
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0 ||
        quint64(status.st_dev) != record->device || quint64(status.st_ino) != record->inode)
        return Left::Another;
    const qint64 length = file.size(), oldSize = old.size(), newSize = record->size;
    // The write writes from the start and cuts the file to the new length at its end: until then the
    // file is at least as long as the old content, and at most as long as the longer of the two.
    if (length != newSize && (length < oldSize || length > std::max(oldSize, newSize)))
        return Left::Another;
    bool allOld = length == oldSize, allNew = length == newSize;
    // A write cut off leaves each page new or old (a kill stops it between pages, a power loss may
    // keep any of the pages written), never anything else.
    for (qint64 start = 0; start < length; start += kPageSize) {
        const qint64 end = std::min(start + kPageSize, length);
        const QByteArray page = file.read(end - start);
        const QByteArray oldPage = old.read(std::max<qint64>(0, std::min(end, oldSize) - start));
        if (page.size() != end - start)
            return Left::Another;
        const bool asOld = end <= oldSize && page == oldPage;
        // The new content's part of the page, whole, and the old content past the new end.
        const qint64 newEnd = std::min(end, newSize);
        const qint64 newPageEnd = std::min(start + kPageSize, newSize);
        const qsizetype index = qsizetype(start / kPageSize);
        bool asNew = newEnd == newPageEnd && end <= std::max(oldSize, newSize);
        if (asNew && start < newSize)
            asNew = pageDigest(page.left(newEnd - start)) == record->pages.value(index);
        if (asNew && end > newEnd) {
            const qsizetype pastNew = qsizetype(std::max(newEnd, start) - start);
            asNew = end <= oldSize && page.mid(pastNew) == oldPage.mid(pastNew);
        }
        if (!asOld && !asNew)
            return Left::Another;
        allOld = allOld && asOld;
        allNew = allNew && asNew;
    }
    if (allNew)
        return Left::New;
    return allOld ? Left::Old : Left::Part;
}

/// Removes the kept copy of `target` and the record of its write, durably.
void dropKeptCopy(const QString& target) {
    const QString kept = keptCopyPath(target);
    QFile::remove(kept);
    QFile::remove(writeRecordPath(kept));
    syncFolder(userWorkingFolder());
}
} // namespace

QString resolved(const QString& path) {
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    return target.isEmpty() ? path : target;
}

bool copyReplacing(const QString& from, const QString& to, QString* error, QString* notice) {
    if (notice)
        notice->clear();
    const QString target = resolved(to);
    if (!copy(from, target, error, true, notice))
        return false;
    // The file is whole: the content an in-place write of it once kept is older than this one. The
    // new name reaches the disk before the kept copy leaves it: after a power loss the kept copy
    // must not come back beside this file, nor go while the replaced file could come back.
    if (QFileInfo::exists(keptCopyPath(target))) {
        syncFolder(directory(target));
        dropKeptCopy(target);
        qCInfo(lcDatabase) << "kept copy of" << target << "removed after the file was replaced whole";
    }
    return true;
}

bool makeWorkingCopy(const QString& from, const QString& to, QString* error) {
    return copy(from, to, error, false);
}

namespace {
/// The full path of `file`, links followed (as it is, cleaned, for a file that is not there).
QString fullPath(const QString& file) {
    const QString path = QFileInfo(file).canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(QFileInfo(file).absoluteFilePath()) : path;
}
} // namespace

QString pathMark(const QString& file) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(fullPath(file)), QCryptographicHash::Sha1)
            .toHex()
            .left(16));
}

QString keptCopyPath(const QString& file) {
    // The mark keeps the name one of its own for each file; the title only helps a reader.
    return QDir(userWorkingFolder())
        .filePath(cutToBytes(fileTitle(fullPath(file)), kKeptTitleMax) + QLatin1Char('.') + pathMark(file) +
                  QStringLiteral(".kept"));
}

QString userWorkingCopyPath(const QString& file) {
    return nameBeside(QDir(userWorkingFolder()).filePath(fileTitle(file)),
                      pathMark(file) + QStringLiteral(".tmp"), 3);
}

QString formerUserWorkingCopyPath(const QString& file) {
    return nameBeside(QDir(userWorkingFolder()).filePath(fileTitle(file)), QStringLiteral("tmp"), 3);
}

QString writeRecordPathOf(const QString& file) {
    return writeRecordPath(keptCopyPath(file));
}

KeptCopy restoreKeptCopy(const QString& file, QString* error, bool overAnotherSave) {
    const QString kept = keptCopyPath(file);
    const QString record = writeRecordPath(kept);
    // Killed while the record or the copy was being made, the file itself was not touched yet.
    removePartialCopy(kept);
    removePartialCopy(record);
    if (!QFileInfo::exists(kept)) {
        QFile::remove(record);
        return KeptCopy::None;
    }
    const QString target = resolved(file);
    switch (whatTheWriteLeft(target, kept, record)) {
    case Left::Old:
    case Left::New:
        // Cut off before its first page or after its last: the file is whole.
        dropKeptCopy(target);
        qCInfo(lcDatabase) << "the write of" << file << "left it whole; its kept copy removed";
        return KeptCopy::None;
    case Left::Another:
        if (!overAnotherSave)
            return KeptCopy::SavedSince;
        break;
    case Left::Unrecorded:
        if (!overAnotherSave)
            return KeptCopy::RecordDamaged;
        break;
    case Left::Part:
        break;
    }
    QFile old(kept);
    QFile written(target);
    QString reason;
    if (!old.open(QIODevice::ReadOnly))
        reason = old.errorString();
    else if (!written.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
        reason = systemError(written);
    if (!reason.isEmpty() || !overwrite(old, written, &reason, false)) {
        qCWarning(lcDatabase) << "the old content of" << file << "could not be put back from" << kept
                              << reason;
        if (error)
            *error = reason;
        return KeptCopy::NotRestored;
    }
    old.close();
    dropKeptCopy(target);
    qCInfo(lcDatabase) << "the old content of" << file << "put back from" << kept;
    return KeptCopy::Restored;
}

namespace {
/// A name of its own in the user's working folder for a content of `file` kept as a project file:
/// the kept copy's name with `tag` and the time.
QString asidePath(const QString& file, const QString& tag) {
    const QString stamp = keptCopyPath(file).chopped(5) + tag + QLatin1Char('.') +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    // A content set aside earlier in the same second keeps its own name.
    QString aside = stamp + QStringLiteral(".qdx");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = stamp + QStringLiteral("-%1.qdx").arg(n);
    return aside;
}
} // namespace

QString setFoundAside(const QString& file, QString* error) {
    const QString aside = asidePath(file, QStringLiteral(".found"));
    QString reason;
    if (!copy(resolved(file), aside, &reason, true)) {
        if (error)
            *error = reason;
        return QString();
    }
    syncFolder(userWorkingFolder());
    qCInfo(lcDatabase) << "the content found in" << file << "kept in" << aside;
    return aside;
}

QString setKeptCopyAside(const QString& file, QString* error) {
    const QString kept = keptCopyPath(file);
    const QString aside = asidePath(file, QString());
    if (::rename(QFile::encodeName(kept).constData(), QFile::encodeName(aside).constData()) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }
    QFile::remove(writeRecordPath(kept));
    syncFolder(userWorkingFolder());
    qCInfo(lcDatabase) << "the content kept for" << file << "set aside in" << aside;
    return aside;
}

bool copyInPlace(const QString& from, const QString& to, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString target = resolved(to);
    // A kept copy left behind holds the last whole content of a file whose write did not finish.
    // One that the file was saved over since is older than the file: it goes out of the way.
    QString keptError;
    switch (restoreKeptCopy(target, &keptError)) {
    case KeptCopy::NotRestored:
        return fail(
            QStringLiteral("Cannot put back the project as it was before its last save: %1").arg(keptError));
    case KeptCopy::SavedSince:
    case KeptCopy::RecordDamaged:
        if (setKeptCopyAside(target, &keptError).isEmpty())
            return fail(
                QStringLiteral("Cannot keep the saved project while it is written: %1").arg(keptError));
        break;
    case KeptCopy::None:
    case KeptCopy::Restored:
        break;
    }
    // What the write will leave is recorded, and the old content kept whole in the user's own
    // folder, before the file is touched; both names are on disk before the first block is
    // written, so a power loss cannot take them.
    const QString kept = keptCopyPath(target);
    if (!recordWrite(from, target, writeRecordPath(kept), &keptError) ||
        !copy(target, kept, &keptError, true)) {
        QFile::remove(writeRecordPath(kept));
        return fail(QStringLiteral("Cannot keep the saved project while it is written: %1").arg(keptError));
    }
    syncFolder(userWorkingFolder());
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        dropKeptCopy(target);
        return fail(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    }
    QFile file(target);
    QString reason;
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        dropKeptCopy(target);
        return fail(QStringLiteral("Cannot write %1: %2").arg(to, file.errorString()));
    }
    if (overwrite(source, file, &reason, true)) {
        file.close();
        dropKeptCopy(target);
        return true;
    }
    // The old content goes back in place, where the file had room for it before.
    QFile old(kept);
    QString restoreReason;
    if (old.open(QIODevice::ReadOnly) && overwrite(old, file, &restoreReason, false)) {
        old.close();
        dropKeptCopy(target);
    } else {
        qCWarning(lcDatabase) << "the old content of" << target << "could not be put back; it is kept in"
                              << kept << restoreReason;
    }
    return fail(QStringLiteral("Cannot write %1: %2").arg(to, reason));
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

QString closedFolderOn(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat status {};
    if (::stat(QFile::encodeName(absolute).constData(), &status) == 0 || errno != EACCES)
        return QString();
    // Asked with the effective identity, as the open itself is checked.
    for (qsizetype at = absolute.indexOf(QLatin1Char('/'), 1); at > 0;
         at = absolute.indexOf(QLatin1Char('/'), at + 1)) {
        const QString folder = absolute.left(at);
        if (::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), X_OK, AT_EACCESS) != 0 &&
            errno == EACCES)
            return folder;
    }
    return QString();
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
