// Projects that cannot be written where they lie: a file marked read-only or of another owner, a
// folder on read-only media, and a disk that fills while a project file or working copy is written.

#include "project/ProjectFileFixture.h"

#include "mainwindow/MainWindowState.h"
#include "project/ProjectFile.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

/// The project file fixture, with the real folder check back after each test.
struct Fixture : ProjectFileFixture {
    ~Fixture() { ProjectFile::setFolderCheck({}); }

    /// The working copy holds something the project file does not, waiting to be saved.
    void edit(clsPL2Project& p) {
        writeFile(p.ProjectDatabasePath(), projectFileBytes("edited"));
        p.setNeedsSaving(true);
    }
};

const QString kReadOnlyFile =
    QStringLiteral("Project file Axis1.qdx is read-only!  Cannot save project Axis1!");

TEST(ReadOnlyProject, AFileMarkedReadOnlyIsNotReplacedAndSaveAsStillSaves) {
    Fixture fx;
    auto p = fx.open();
    fx.edit(*p);
    // Marked read-only; an administrator could still write it, so only the mark can refuse.
    ASSERT_TRUE(QFile::setPermissions(fx.file, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ReadOther));
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_FALSE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{kReadOnlyFile});
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_TRUE(ProjectFile::isMarkedReadOnly(fx.file));
    EXPECT_TRUE(p->NeedsSaving());
    // Save As onto the same file is the same Save.
    messages.clear();
    messages.acceptAll();
    EXPECT_FALSE(p->SaveAs(fx.file));
    EXPECT_EQ(messages.texts(), QStringList{kReadOnlyFile});

    const QString other = fx.work + QStringLiteral("/Axis2.qdx");
    EXPECT_TRUE(p->SaveAs(other));
    EXPECT_EQ(readAll(other), projectFileBytes("edited"));
    EXPECT_TRUE(p->SaveRefusal().isEmpty());
}

/// A group the running user is not in.
gid_t aGroupNotOurs() {
    std::vector<gid_t> ours(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    ours.resize(static_cast<std::size_t>(std::max(::getgroups(int(ours.size()), ours.data()), 0)));
    ours.push_back(::getegid());
    gid_t group = 54321;
    while (std::find(ours.begin(), ours.end(), group) != ours.end())
        ++group;
    return group;
}

// Whether Save may replace the file is decided by the write bit of the class the user falls in:
// the owner's bit for the owner, else the group's for a member, else everyone else's. An
// administrator, whom the system lets write anything, is held to the same bits.
TEST(ReadOnlyProject, TheWriteBitOfTheUsersOwnClassDecides) {
    const uid_t me = ::geteuid();
    const uid_t someoneElse = me == 54321 ? 54322 : 54321;
    const gid_t myGroup = ::getegid();
    const gid_t otherGroup = aGroupNotOurs();
    const struct {
        const char* what;
        bool mine;
        bool myGroup;
        mode_t mode;
        bool readOnly;
    } cases[] = {
        {"my file, writable by me", true, true, 0644, false},
        {"my file, marked read-only", true, true, 0444, true},
        {"my file, writable by the group and others only", true, true, 0466, true},
        {"another's file, 644", false, false, 0644, true},
        {"another's file, writable by everyone", false, false, 0666, false},
        {"another's file, writable by my group", false, true, 0664, false},
        {"another's file in my group, writable by others only", false, true, 0646, true},
        {"another's file, writable by another group", false, false, 0664, true},
    };
    Fixture fx;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = QFile::encodeName(fx.file);
        ASSERT_EQ(::chmod(path.constData(), 0644), 0);
        if (::chown(path.constData(), c.mine ? me : someoneElse, c.myGroup ? myGroup : otherGroup) != 0)
            GTEST_SKIP() << "Giving a file to another owner or group needs an administrator: "
                         << std::strerror(errno);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        EXPECT_EQ(ProjectFile::isMarkedReadOnly(fx.file), c.readOnly);
    }
    EXPECT_FALSE(ProjectFile::isMarkedReadOnly(fx.work + QStringLiteral("/missing.qdx")));
}

// A file of another owner is refused by Save; Save As refuses an existing file it may not write,
// by the same message, and writes nothing.
TEST(ReadOnlyProject, SaveAndSaveAsRefuseAFileTheUserMayNotWrite) {
    Fixture fx;
    auto p = fx.open();
    fx.edit(*p);
    const QByteArray path = QFile::encodeName(fx.file);
    if (::chown(path.constData(), ::geteuid() == 54321 ? 54322 : 54321, aGroupNotOurs()) != 0)
        GTEST_SKIP() << "Giving a file to another owner needs an administrator: " << std::strerror(errno);
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_FALSE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{kReadOnlyFile});
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_TRUE(p->NeedsSaving());

    // Save As from another project onto it, and onto a file of one's own marked read-only.
    const QString other = fx.work + QStringLiteral("/Axis2.qdx");
    const QString markedOther = fx.work + QStringLiteral("/Axis3.qdx");
    writeFile(markedOther, "axis three");
    ASSERT_TRUE(QFile::setPermissions(markedOther, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                       QFileDevice::ReadOther));
    ASSERT_TRUE(p->SaveAs(other));
    for (const QString& target : {fx.file, markedOther}) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = readAll(target);
        messages.clear();
        messages.acceptAll();
        EXPECT_EQ(p->SaveAsRefusal(target), QStringLiteral("Project file ") + ProjectFile::fileTitle(target) +
                                                QStringLiteral(" is read-only!  Cannot save project Axis2!"));
        EXPECT_FALSE(p->SaveAs(target));
        EXPECT_EQ(messages.texts(), QStringList{p->SaveAsRefusal(target)});
        EXPECT_EQ(readAll(target), before);
        EXPECT_EQ(p->FileName(), other);
        EXPECT_TRUE(QFileInfo::exists(fx.work + QStringLiteral("/Axis2.tmp")));
    }
}

TEST(ReadOnlyProject, AProjectOnReadOnlyMediaOpensWithItsWorkingCopyInTheUsersFolder) {
    Fixture fx;
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    auto p = fx.open();
    const QString copy = p->ProjectDatabasePath();
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(ProjectFile::userWorkingFolder()).absoluteFilePath());
    EXPECT_EQ(readAll(copy), fx.original);
    EXPECT_FALSE(QFileInfo::exists(fx.work + QStringLiteral("/Axis1.tmp")));
    EXPECT_EQ(p->WorkingDirectory(), fx.work);

    fx.edit(*p);
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_FALSE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Folder ") + fx.work +
                                            QStringLiteral(" is read-only!  Cannot save project Axis1!")});
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_TRUE(p->NeedsSaving());

    // Saved elsewhere, the project is edited beside its new file; the old copy goes.
    const QString saved = fx.dir.filePath(QStringLiteral("Axis1.qdx"));
    EXPECT_TRUE(p->SaveAs(saved));
    EXPECT_EQ(readAll(saved), projectFileBytes("edited"));
    EXPECT_EQ(p->ProjectDatabasePath(), fx.dir.filePath(QStringLiteral("Axis1.tmp")));
    EXPECT_FALSE(QFileInfo::exists(copy));
    p.reset();
    EXPECT_FALSE(QFileInfo::exists(fx.dir.filePath(QStringLiteral("Axis1.tmp"))));
}

TEST(ReadOnlyProject, TheRealFolderCheckMakesAFile) {
    QTemporaryDir dir;
    EXPECT_TRUE(ProjectFile::canCreateFilesIn(dir.path()));
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(ProjectFile::canCreateFilesIn(dir.filePath(QStringLiteral("missing"))));
}

/// From the first block on, the copy being written goes to a full device: the descriptor open on
/// `partial` is pointed at /dev/full, which refuses every write with ENOSPC.
void fillTheDiskAfterTheFirstBlock(const QString& partial) {
    ProjectFile::setProgressHook([partial](qint64, qint64) {
        const QByteArray wanted = QFileInfo(partial).absoluteFilePath().toLocal8Bit();
        for (int fd = 3; fd < 1024; ++fd) {
            char target[4096];
            const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                         target, sizeof target);
            if (n <= 0 || QByteArray(target, n) != wanted)
                continue;
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            ::dup2(full, fd);
            ::close(full);
        }
    });
}

/// While it lives, no file of this process may grow past `bytes`, as no file may on a disk with
/// that much room left: the write that crosses the limit takes the part that fits and returns
/// short without an error, and the next one is refused (EFBIG; its signal ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool set() const { return m_set; }

private:
    rlimit m_before{};
    void (*m_signal)(int) = SIG_DFL;
    bool m_set = false;
};

// However the disk fills, the copy fails with the system's reason and the file it was to replace
// stays as it was: no room left after the first block, or room for only part of a block, which
// the system takes without an error (here a file size limit, "File too large"; on a nearly full
// disk "No space left on device"), so the reason is asked of it by writing the rest.
TEST(ReadOnlyProject, ADiskThatFillsIsNamedAtSaveAndAtOpen) {
    ASSERT_EQ(QString::fromLocal8Bit(std::strerror(ENOSPC)), QStringLiteral("No space left on device"));
    using Copy = std::function<bool()>;
    const struct {
        const char* what;
        int reason;
        std::function<bool(const QString& to, const Copy& copy)> copyWhileFull;
    } ways[] = {
        {"no room after the first block", ENOSPC,
         [](const QString& to, const Copy& copy) {
             fillTheDiskAfterTheFirstBlock(ProjectFile::partialCopyPath(to));
             const bool copied = copy();
             ProjectFile::setProgressHook({});
             return copied;
         }},
        {"room for the first block and part of the second", EFBIG,
         [](const QString&, const Copy& copy) {
             const FileSizeLimit limit(100 * 1024);
             EXPECT_TRUE(limit.set());
             return copy();
         }},
    };
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from.qdx"));
    writeFile(from, QByteArray(300 * 1024, 'x'));
    for (const auto& way : ways) {
        for (const bool save : {true, false}) {
            SCOPED_TRACE(std::string(way.what) + (save ? ", save" : ", open"));
            const QString to = dir.filePath(save ? QStringLiteral("to.qdx") : QStringLiteral("to.tmp"));
            writeFile(to, "before");
            QString error;
            const bool copied = way.copyWhileFull(to, [&] {
                return save ? ProjectFile::copyReplacing(from, to, &error)
                            : ProjectFile::makeWorkingCopy(from, to, &error);
            });
            EXPECT_FALSE(copied);
            EXPECT_EQ(error, QStringLiteral("Cannot write ") + to + QStringLiteral(": ") +
                                 QString::fromLocal8Bit(std::strerror(way.reason)))
                << error.toStdString();
            EXPECT_EQ(readAll(to), QByteArray("before"));
            EXPECT_FALSE(QFileInfo::exists(ProjectFile::partialCopyPath(to)));
        }
    }
}

} // namespace
