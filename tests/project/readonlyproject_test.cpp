// Projects that cannot be written where they lie: a file marked read-only or one the user may not
// write, a folder on read-only media, and a disk that fills while a project file or working copy is
// written; and what a save keeps of the file it replaces.

#include "project/ProjectFileFixture.h"

#include "mainwindow/MainWindowState.h"
#include "project/ProjectFile.h"
#include "support/AnotherUser.h"
#include "support/ScriptedMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    EXPECT_EQ(ProjectFile::replaceAccess(fx.file), ProjectFile::FileAccess::MarkedReadOnly);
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

using ProjectFile::FileAccess;
using namespace AnotherUser;

/// Makes the file `path` of `owner` and `group` with permission bits `mode` and the access
/// control entries `entries` (setfacl's form; none when empty); false when the system refuses.
bool makeFile(const QString& path, uid_t owner, gid_t group, mode_t mode, const char* entries) {
    writeFile(path, "project");
    if (!give(path, owner, group, mode))
        return false;
    if (*entries && !setAcl(path, QString::fromLatin1(entries))) {
        ADD_FAILURE() << "setfacl is needed (scripts/setup.sh installs the package acl)";
        return false;
    }
    return true;
}

// Whether a file may be replaced is the system's answer for the user who saves: the owner's,
// group's or others' bits as they apply, an access control list that allows or refuses this
// user, an administrator's rights. A file that grants writing to nobody stays read-only, also for
// an administrator.
TEST(ReadOnlyProject, TheSystemDecidesWhetherTheUserMayReplaceAFile) {
    if (!available())
        GTEST_SKIP()
            << "Files of other owners and acting as another user need an administrator, and a temporary "
               "folder that user can reach.";
    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* acl;
        FileAccess forUser;
    } cases[] = {
        {"mine, 644", kUser, kOwnGroup, 0644, "", FileAccess::Writable},
        {"mine, marked read-only", kUser, kOwnGroup, 0444, "", FileAccess::MarkedReadOnly},
        {"mine, writable by the group and others only", kUser, kOwnGroup, 0466, "", FileAccess::NotPermitted},
        {"a colleague's, 644", kColleague, kTeam, 0644, "", FileAccess::NotPermitted},
        {"a colleague's, writable by everyone", kColleague, kOtherGroup, 0666, "", FileAccess::Writable},
        {"a colleague's, writable by our team", kColleague, kTeam, 0664, "", FileAccess::Writable},
        {"a colleague's in our team, writable by others only", kColleague, kTeam, 0646, "",
         FileAccess::NotPermitted},
        {"a colleague's, writable by another group", kColleague, kOtherGroup, 0664, "",
         FileAccess::NotPermitted},
        {"a colleague's, 644, writable by me through its access list", kColleague, kOtherGroup, 0644,
         "u:54322:rw", FileAccess::Writable},
        {"a colleague's, 644, writable by our team through its access list", kColleague, kOtherGroup, 0644,
         "g:54330:rw", FileAccess::Writable},
        {"writable by everyone but me through its access list", kColleague, kOtherGroup, 0666, "u:54322:r",
         FileAccess::NotPermitted},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(give(dir.path(), 0, 0, 0755));
    const auto path = [&](std::size_t i) { return dir.filePath(QStringLiteral("case%1.qdx").arg(i)); };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(makeFile(path(i), cases[i].owner, cases[i].group, cases[i].mode, cases[i].acl));
    const std::optional<QByteArray> answers = run([&] {
        QByteArray out;
        for (std::size_t i = 0; i < std::size(cases); ++i)
            out += char('0' + int(ProjectFile::replaceAccess(path(i))));
        return out;
    });
    ASSERT_TRUE(answers.has_value());
    ASSERT_EQ(answers->size(), qsizetype(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(FileAccess(answers->at(qsizetype(i)) - '0'), cases[i].forUser);
    }

    // The administrator may replace any of them, the user's own 644 file included, except one
    // marked read-only.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::string("administrator, ") + cases[i].what);
        EXPECT_EQ(ProjectFile::replaceAccess(path(i)),
                  cases[i].mode == 0444 ? FileAccess::MarkedReadOnly : FileAccess::Writable);
    }
    EXPECT_EQ(ProjectFile::replaceAccess(dir.filePath(QStringLiteral("missing.qdx"))), FileAccess::Writable);

    // The user's own file, in a folder closed to the user: not to be replaced, and not called
    // read-only, although the user cannot even look at it.
    const QString closed = dir.filePath(QStringLiteral("closed"));
    ASSERT_TRUE(QDir().mkdir(closed));
    ASSERT_TRUE(give(closed, 0, 0, 0700));
    const QString hidden = closed + QStringLiteral("/Axis1.qdx");
    ASSERT_TRUE(makeFile(hidden, kUser, kOwnGroup, 0644, ""));
    const std::optional<QByteArray> hiddenAnswer =
        run([&] { return QByteArray(1, char('0' + int(ProjectFile::replaceAccess(hidden)))); });
    ASSERT_TRUE(hiddenAnswer.has_value());
    EXPECT_EQ(FileAccess(hiddenAnswer->at(0) - '0'), FileAccess::NotPermitted);
}

// Save refuses a file the user may not write, in words that do not call it read-only when its
// owner may write it; Save As refuses an existing file of either kind, and writes nothing.
TEST(ReadOnlyProject, SaveAndSaveAsRefuseAFileTheUserMayNotWrite) {
    if (!available())
        GTEST_SKIP()
            << "Files of other owners and acting as another user need an administrator, and a temporary "
               "folder that user can reach.";
    Fixture fx;
    auto p = fx.open();
    fx.edit(*p);
    // The user's folder, holding a colleague's project and one of the user's own marked read-only.
    const QString marked = fx.work + QStringLiteral("/Axis3.qdx");
    writeFile(marked, "axis three");
    ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
    ASSERT_TRUE(give(fx.work, kUser, kOwnGroup, 0755));
    ASSERT_TRUE(give(fx.file, kColleague, kTeam, 0644));
    ASSERT_TRUE(give(marked, kUser, kOwnGroup, 0444));
    const QString other = fx.work + QStringLiteral("/Axis2.qdx");

    const std::optional<QByteArray> seen = run([&] {
        ScriptedMessages messages;
        messages.acceptAll();
        QStringList lines;
        lines << (p->Save() ? QStringLiteral("saved") : QStringLiteral("refused")) << messages.texts();
        lines << (p->SaveAs(other) ? QStringLiteral("saved as") : QStringLiteral("not saved as"));
        for (const QString& target : {fx.file, marked}) {
            messages.clear();
            messages.acceptAll();
            lines << p->SaveAsRefusal(target)
                  << (p->SaveAs(target) ? QStringLiteral("saved as") : QStringLiteral("refused"))
                  << messages.texts();
        }
        lines << p->FileName();
        return lines.join(u'\n').toLocal8Bit();
    });
    ASSERT_TRUE(seen.has_value());
    const QString axis1Refusal =
        QStringLiteral("You may not write project file Axis1.qdx!  Cannot save project Axis2!");
    const QString axis3Refusal =
        QStringLiteral("Project file Axis3.qdx is read-only!  Cannot save project Axis2!");
    EXPECT_EQ(
        QString::fromLocal8Bit(*seen).split(u'\n'),
        (QStringList{QStringLiteral("refused"),
                     QStringLiteral("You may not write project file Axis1.qdx!  Cannot save project Axis1!"),
                     QStringLiteral("saved as"), axis1Refusal, QStringLiteral("refused"), axis1Refusal,
                     axis3Refusal, QStringLiteral("refused"), axis3Refusal, other}));
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_EQ(readAll(marked), QByteArray("axis three"));
    EXPECT_EQ(readAll(other), projectFileBytes("edited"));
}

struct Identity {
    uid_t owner;
    gid_t group;
    mode_t mode;
};

Identity identityOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// A project shared by a team: a colleague's file, writable by the team, in the team's folder. Saved
// by a member it stays the team's file, with its bits and access list: only its owner becomes the
// member who saved it, since no one but an administrator can give a file away. A group the user is
// not in cannot be kept either; the save goes on. An administrator who saves keeps the owner too.
TEST(ReadOnlyProject, SaveKeepsTheGroupBitsAndAccessListOfTheFileItReplaces) {
    if (!available())
        GTEST_SKIP()
            << "Files of other owners and acting as another user need an administrator, and a temporary "
               "folder that user can reach.";
    const struct {
        const char* what;
        bool byTheUser;
        Identity before;
        const char* acl;
        Identity after;
    } cases[] = {
        {"a member of the team saves the colleague's file",
         true,
         {kColleague, kTeam, 0664},
         "",
         {kUser, kTeam, 0664}},
        {"... one that lets another colleague write through its access list",
         true,
         {kColleague, kTeam, 0660},
         "u:54323:rw",
         {kUser, kTeam, 0660}},
        {"the user saves a file of another group, writable by everyone",
         true,
         {kColleague, kOtherGroup, 0666},
         "",
         {kUser, kOwnGroup, 0666}},
        {"an administrator saves the user's file",
         false,
         {kUser, kOwnGroup, 0640},
         "",
         {kUser, kOwnGroup, 0640}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        auto p = fx.open();
        fx.edit(*p);
        ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
        ASSERT_TRUE(give(fx.work, kColleague, kTeam, 0775));
        ASSERT_TRUE(give(fx.file, c.before.owner, c.before.group, c.before.mode));
        if (*c.acl) {
            ASSERT_TRUE(setAcl(fx.file, QString::fromLatin1(c.acl))) << "setfacl is needed (package acl)";
        }
        const QString aclBefore = acl(fx.file);
        if (c.byTheUser) {
            const std::optional<QByteArray> saved = run([&] {
                ScriptedMessages messages;
                messages.acceptAll();
                return QByteArray(p->Save() ? "saved" : "not saved") +
                       messages.texts().join(u'|').toLocal8Bit();
            });
            EXPECT_EQ(saved, std::optional<QByteArray>("saved"));
        } else {
            EXPECT_TRUE(p->Save());
        }
        EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
        const Identity after = identityOf(fx.file);
        EXPECT_EQ(after.owner, c.after.owner);
        EXPECT_EQ(after.group, c.after.group);
        EXPECT_EQ(after.mode, c.after.mode);
        if (*c.acl) {
            EXPECT_EQ(acl(fx.file).toStdString(), aclBefore.toStdString());
        }
        EXPECT_FALSE(QFileInfo::exists(ProjectFile::partialCopyPath(fx.file)));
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
