// Projects that cannot be written where they lie: a file marked read-only or one the user may not
// write, a folder on read-only media, and a disk that fills while a project file or working copy is
// written; and what a save keeps of the file it replaces.

#include "project/ProjectFileFixture.h"

#include "mainwindow/MainWindowState.h"
#include "project/ProjectFile.h"
#include "support/AnotherUser.h"
#include "support/PartProcess.h"
#include "support/ScriptedMessages.h"
#include "support/WithoutCapability.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <linux/capability.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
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

    /// What a part run as the user needs to open this project, followed by `more`.
    QStringList paths(const QStringList& more = {}) const { return QStringList{za, work, file} + more; }
    /// In a part run as the user: turns to the files of the test that started it (paths()).
    void adopt(const QStringList& paths) {
        za = paths.value(0);
        work = paths.value(1);
        file = paths.value(2);
        workingCopy = work + QStringLiteral("/Axis1.tmp");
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

/// Why a test that makes files of other owners and acts as another user is skipped.
constexpr const char* kNeedsAdministrator =
    "Files of other owners and acting as another user need an administrator, and a temporary folder that "
    "user can reach.";

// A part run as the user is a process of its own, the user's from its start: nothing of the test's
// process goes with it, neither what the test set in its memory nor a lock the test holds while the
// part runs (a copy of the test's process would wait for that lock for ever).
TEST(ActingAsAnotherUser, APartRunsInAProcessOfItsOwnUnderTheUsersIds) {
    static std::mutex held;
    static int setByTheTest = 0;
    const Part part([](const QStringList& args) {
        const std::lock_guard<std::mutex> lock(held);
        gid_t groups[16];
        const int count = ::getgroups(16, groups);
        QList<gid_t> sorted(groups, groups + std::max(count, 0));
        std::sort(sorted.begin(), sorted.end());
        QStringList ids{QString::number(::getuid()), QString::number(::geteuid()),
                        QString::number(::getgid()), QString::number(::getegid())};
        for (const gid_t group : sorted)
            ids << QString::number(group);
        return (ids.join(u',') + QStringLiteral(" %1 ").arg(setByTheTest) + args.join(u'|')).toLocal8Bit();
    });
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << "Acting as another user needs an administrator, and a temporary folder that user can "
                        "reach.";
    setByTheTest = 1;
    const std::lock_guard<std::mutex> lock(held);
    EXPECT_EQ(
        part.run({QStringLiteral("one argument"), QStringLiteral("\"another\" one")}),
        std::optional<QByteArray>("54322,54322,54332,54332,54330,54332 0 one argument|\"another\" one"));
}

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
    // As the user: the answer for each file, one digit each.
    const Part accessOf([](const QStringList& paths) {
        QByteArray out;
        for (const QString& path : paths)
            out += char('0' + int(ProjectFile::replaceAccess(path)));
        return out;
    });
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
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
    QStringList paths;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        paths << path(i);
    const std::optional<QByteArray> answers = accessOf.run(paths);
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
    const std::optional<QByteArray> hiddenAnswer = accessOf.run({hidden});
    ASSERT_TRUE(hiddenAnswer.has_value());
    EXPECT_EQ(FileAccess(hiddenAnswer->at(0) - '0'), FileAccess::NotPermitted);
}

// Save refuses a file the user may not write, in words that do not call it read-only when its
// owner may write it; Save As refuses an existing file of either kind, and writes nothing.
TEST(ReadOnlyProject, SaveAndSaveAsRefuseAFileTheUserMayNotWrite) {
    // As the user: Save, Save As to a new file, then Save As onto each file refused; what each said.
    const Part saveAsTheUser([](const QStringList& args) {
        Fixture fx;
        fx.adopt(args);
        auto p = fx.open();
        fx.edit(*p);
        const QString other = args.value(3), marked = args.value(4);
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
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
    Fixture fx;
    // The user's folder, holding a colleague's project and one of the user's own marked read-only.
    const QString marked = fx.work + QStringLiteral("/Axis3.qdx");
    writeFile(marked, "axis three");
    ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
    ASSERT_TRUE(give(fx.work, kUser, kOwnGroup, 0755));
    ASSERT_TRUE(give(fx.file, kColleague, kTeam, 0644));
    ASSERT_TRUE(give(marked, kUser, kOwnGroup, 0444));
    const QString other = fx.work + QStringLiteral("/Axis2.qdx");

    const std::optional<QByteArray> seen = saveAsTheUser.run(fx.paths({other, marked}));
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

/// As the user: opens the project of the test (Fixture::paths()), edits and saves it; "saved" and
/// the texts of the boxes shown, or "not saved" and those texts.
QByteArray saveEdited(const QStringList& args) {
    Fixture fx;
    fx.adopt(args);
    auto p = fx.open();
    fx.edit(*p);
    ScriptedMessages messages;
    messages.acceptAll();
    const bool saved = p->Save();
    return QByteArray(saved ? "saved" : "not saved") + messages.texts().join(u'|').toLocal8Bit();
}

/// As the user: writes new content over the project file of the test in place, as a program that
/// takes no lock of this computer's does (one on another computer reaching the folder, an earlier
/// version); "written" once it is.
QByteArray writeOverAsAnotherProgram(const QStringList& args) {
    Fixture fx;
    fx.adopt(args);
    QFile file(fx.file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(projectFileBytes("edited")) != projectFileBytes("edited").size() || !file.flush())
        return "not written: " + file.errorString().toLocal8Bit();
    return "written";
}

Identity identityOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// A project shared by a team: a colleague's file, writable by the team, in the team's folder. Saved
// by a member it stays the team's file, with its bits and access list: only its owner becomes the
// member who saved it, since no one but an administrator can give a file away, and the colleague
// who owned it keeps the rights he had through the access list, also where only the list let the
// member write it; every other entry keeps the rights it had, also where the list's mask limited
// them. A group the user is not in cannot be kept either: the save goes on and says so. An
// administrator who saves keeps the owner too.
TEST(ReadOnlyProject, SaveKeepsTheGroupBitsAndAccessListOfTheFileItReplaces) {
    const Part saveAsTheUser(saveEdited);
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
    const QString groupNotKept = QStringLiteral("The group 54333 of project file Axis1.qdx could not be "
                                                "kept: the file now belongs to the group 54332.");
    const struct {
        const char* what;
        bool byTheUser;
        Identity before;
        const char* acl;
        Identity after;
        const char* aclAfter;
        QString said;
    } cases[] = {
        {"a member of the team saves the colleague's file",
         true,
         {kColleague, kTeam, 0664},
         "",
         {kUser, kTeam, 0664},
         "user::rw-\nuser:54321:rw-\ngroup::rw-\nmask::rw-\nother::r--\n\n",
         QStringLiteral("saved")},
        {"... one that lets another colleague write through its access list",
         true,
         {kColleague, kTeam, 0660},
         "u:54323:rw",
         {kUser, kTeam, 0660},
         "user::rw-\nuser:54321:rw-\nuser:54323:rw-\ngroup::rw-\nmask::rw-\nother::---\n\n",
         QStringLiteral("saved")},
        {"the colleague's own file, which lets the user alone write it through its access list",
         true,
         {kColleague, kOtherGroup, 0600},
         "u:54322:rw",
         {kUser, kOwnGroup, 0660},
         "user::rw-\nuser:54321:rw-\nuser:54322:rw-\ngroup::---\nmask::rw-\nother::---\n\n",
         QStringLiteral("saved") + groupNotKept},
        {"the user saves a file of another group, writable by everyone",
         true,
         {kColleague, kOtherGroup, 0666},
         "",
         {kUser, kOwnGroup, 0666},
         "user::rw-\nuser:54321:rw-\ngroup::rw-\nmask::rw-\nother::rw-\n\n",
         QStringLiteral("saved") + groupNotKept},
        {"... one whose access list's mask limits a named user, the file's group and a named group",
         true,
         {kColleague, kOtherGroup, 0666},
         "u:54323:rw,g:54334:rw,m::r",
         {kUser, kOwnGroup, 0666},
         "user::rw-\nuser:54321:rw-\nuser:54323:r--\ngroup::r--\ngroup:54334:r--\nmask::rw-\nother::rw-\n\n",
         QStringLiteral("saved") + groupNotKept},
        {"an administrator saves the user's file",
         false,
         {kUser, kOwnGroup, 0640},
         "",
         {kUser, kOwnGroup, 0640},
         "user::rw-\ngroup::r--\nother::---\n\n",
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
        ASSERT_TRUE(give(fx.work, kColleague, kTeam, 0775));
        ASSERT_TRUE(give(fx.file, c.before.owner, c.before.group, c.before.mode));
        if (*c.acl) {
            ASSERT_TRUE(setAcl(fx.file, QString::fromLatin1(c.acl))) << "setfacl is needed (package acl)";
        }
        if (c.byTheUser) {
            EXPECT_EQ(saveAsTheUser.run(fx.paths()), std::optional<QByteArray>(c.said.toLocal8Bit()));
        } else {
            auto p = fx.open();
            fx.edit(*p);
            EXPECT_TRUE(p->Save());
        }
        EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
        const Identity after = identityOf(fx.file);
        EXPECT_EQ(after.owner, c.after.owner);
        EXPECT_EQ(after.group, c.after.group);
        EXPECT_EQ(after.mode, c.after.mode);
        EXPECT_EQ(acl(fx.file).toStdString(), c.aclAfter);
        EXPECT_FALSE(QFileInfo::exists(ProjectFile::partialCopyPath(fx.file)));
    }
}

ino_t inodeOf(const QString& path) {
    struct stat status {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    return status.st_ino;
}

/// The files left in the user's working folder whose names end in ".kept".
QStringList keptCopies() {
    return QDir(ProjectFile::userWorkingFolder()).entryList({QStringLiteral("*.kept")}, QDir::Files);
}

// A folder that takes no new file (read-only media, or one the user may not write): the working
// copy lies in the user's own folder, and a project file that may be written is written in place.
TEST(ReadOnlyProject, AProjectInAFolderThatTakesNoFileIsEditedInTheUsersFolderAndSavedInPlace) {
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
    const ino_t before = inodeOf(fx.file);
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
    EXPECT_EQ(inodeOf(fx.file), before);
    EXPECT_FALSE(p->NeedsSaving());
    EXPECT_EQ(keptCopies(), QStringList());

    // Saved elsewhere, the project is edited beside its new file; the old copy goes.
    const QString saved = fx.dir.filePath(QStringLiteral("Axis1.qdx"));
    EXPECT_TRUE(p->SaveAs(saved));
    EXPECT_EQ(readAll(saved), projectFileBytes("edited"));
    EXPECT_EQ(p->ProjectDatabasePath(), fx.dir.filePath(QStringLiteral("Axis1.tmp")));
    EXPECT_FALSE(QFileInfo::exists(copy));
    p.reset();
    EXPECT_FALSE(QFileInfo::exists(fx.dir.filePath(QStringLiteral("Axis1.tmp"))));
}

// The same as the user, on a real folder: the colleague's file, writable by the team, in a folder
// only an administrator may write. Saved in place, it keeps its owner, group, bits and inode.
TEST(ReadOnlyProject, AFileTheUserMayWriteInAFolderTheUserMayNotIsSavedInPlace) {
    const Part saveAsTheUser([](const QStringList& args) {
        return saveEdited(args) + "|" + keptCopies().join(u',').toLocal8Bit();
    });
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
    Fixture fx;
    ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
    ASSERT_TRUE(give(fx.work, 0, 0, 0755));
    ASSERT_TRUE(give(fx.file, kColleague, kTeam, 0664));
    const ino_t before = inodeOf(fx.file);
    EXPECT_EQ(saveAsTheUser.run(fx.paths()), std::optional<QByteArray>("saved|"));
    EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
    EXPECT_EQ(inodeOf(fx.file), before);
    const Identity after = identityOf(fx.file);
    EXPECT_EQ(after.owner, kColleague);
    EXPECT_EQ(after.group, kTeam);
    EXPECT_EQ(after.mode, mode_t(0664));
    EXPECT_EQ(QDir(fx.work).entryList(QDir::Files), QStringList{QStringLiteral("Axis1.qdx")});
}

// A project opened through a symbolic link is saved to the file the link leads to: the link stays,
// and whether the file may be written, and where the new file is made, is the target's answer.
TEST(ReadOnlyProject, AProjectOpenedThroughALinkIsSavedToTheFileTheLinkLeadsTo) {
    const Part saveAsTheUser(saveEdited);
    if (inPartProcess())
        return;
    // The link and its target in folders of their own; every part of the path is the root's.
    Fixture fx;
    const QString links = fx.dir.filePath(QStringLiteral("Links"));
    ASSERT_TRUE(QDir().mkpath(links));
    const QString link = links + QStringLiteral("/Axis1.qdx");
    ASSERT_TRUE(QFile::link(fx.file, link));
    const QStringList throughTheLink{fx.za, links, link};
    const auto expectSavedThroughTheLink = [&](const QByteArray& content) {
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), fx.file);
        EXPECT_EQ(readAll(fx.file), content);
        EXPECT_EQ(QDir(links).entryList(QDir::Files | QDir::System),
                  QStringList{QStringLiteral("Axis1.qdx")});
    };
    EXPECT_EQ(saveEdited(throughTheLink), QByteArray("saved"));
    expectSavedThroughTheLink(projectFileBytes("edited"));

    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
    // The user's own file in the user's folder, through a link in a folder the user may not write.
    writeFile(fx.file, fx.original);
    ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
    ASSERT_TRUE(give(links, 0, 0, 0755));
    ASSERT_TRUE(give(fx.work, kUser, kOwnGroup, 0755));
    ASSERT_TRUE(give(fx.file, kUser, kOwnGroup, 0644));
    EXPECT_EQ(saveAsTheUser.run(throughTheLink), std::optional<QByteArray>("saved"));
    expectSavedThroughTheLink(projectFileBytes("edited"));
    EXPECT_EQ(identityOf(fx.file).owner, kUser);
}

// Keeping the permission bits of the file replaced is a courtesy: a file system that refuses them
// (some network and FUSE ones do) still gets the project. Here the system refuses them as it does to
// anyone but the owner: an administrator without the right to change any file's bits gives the new
// copy to the old owner first, and may then no longer set its bits.
TEST(ReadOnlyProject, PermissionBitsTheFileSystemRefusesDoNotStopTheSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Giving a file to another owner needs an administrator.";
    Fixture fx;
    auto p = fx.open();
    fx.edit(*p);
    ASSERT_TRUE(give(fx.file, kColleague, kTeam, 0640));
    ScriptedMessages messages;
    messages.acceptAll();
    {
        const WithoutCapability noOwnersRight(CAP_FOWNER);
        ASSERT_TRUE(noOwnersRight.dropped());
        EXPECT_TRUE(p->Save());
    }
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
    EXPECT_EQ(identityOf(fx.file).owner, kColleague);
    EXPECT_FALSE(p->NeedsSaving());
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::partialCopyPath(fx.file)));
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

// A full disk at Save and at Save As is no error of the program: the box says that the project was
// not saved and the system's reason, and the file it was to replace stays as it was.
TEST(ReadOnlyProject, AFullDiskAtSaveAndSaveAsSaysThatTheProjectWasNotSavedAndWhy) {
    Fixture fx;
    auto p = fx.open();
    // Larger than one block, so that the disk fills while the copy is written, before it is whole.
    writeFile(p->ProjectDatabasePath(), QByteArray(200 * 1024, 'e'));
    p->setNeedsSaving(true);
    const QString other = fx.work + QStringLiteral("/Axis2.qdx");
    writeFile(other, "axis two");
    for (const QString& to : {fx.file, other}) {
        SCOPED_TRACE(to.toStdString());
        const QByteArray before = readAll(to);
        ScriptedMessages messages;
        messages.acceptAll();
        fillTheDiskAfterTheFirstBlock(ProjectFile::partialCopyPath(to));
        EXPECT_FALSE(to == fx.file ? p->Save() : p->SaveAs(to));
        ProjectFile::setProgressHook({});
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The project was not saved.  Cannot write ") +
                                                to + QStringLiteral(": No space left on device")});
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes().last().icon(), vb::vbCritical);
        EXPECT_EQ(readAll(to), before);
        EXPECT_TRUE(p->NeedsSaving());
        EXPECT_EQ(p->FileName(), fx.file);
    }
}

/// A file system of `bytes` bytes of its own (tmpfs), mounted while it lives; only an administrator
/// may mount one.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes) {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        m_mounted = ::geteuid() == 0 && m_dir.isValid() &&
                    ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0,
                            options.constData()) == 0;
    }
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A file written in place on a disk that fills before the new content is whole: its old content
// goes back, and the box says that the project was not saved and why.
TEST(ReadOnlyProject, AFileWrittenInPlaceOnADiskThatFillsKeepsItsOldContent) {
    const SmallDisk disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "A small file system of its own needs an administrator who may mount one.";
    Fixture fx;
    const QString file = disk.path() + QStringLiteral("/Axis1.qdx");
    writeFile(file, fx.original);
    ASSERT_LT(fx.original.size(), 64 * 1024);
    fx.adopt({fx.za, disk.path(), file});
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, disk.path()); });
    auto p = fx.open();
    writeFile(p->ProjectDatabasePath(), QByteArray(200 * 1024, 'e'));
    p->setNeedsSaving(true);
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_FALSE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("The project was not saved.  Cannot write ") +
                                            file + QStringLiteral(": No space left on device")});
    EXPECT_EQ(readAll(file), fx.original);
    EXPECT_EQ(keptCopies(), QStringList());
    EXPECT_TRUE(p->NeedsSaving());
}

const QString kRestored = QStringLiteral("The last save of project Axis1 was interrupted.  The project as it "
                                         "was before that save has been restored.");

/// A new content of the project, large enough to be written in several blocks.
QByteArray largeEdit() {
    return projectFileBytes(QByteArray("new version of the project\n").repeated(20000));
}

/// Saves the project file `file` in place with the content `edited`, in a process of its own
/// (`killedSave`, running saveKilledHalfWay) that is killed half way through writing it, as a kill
/// or a power loss would cut it off. True when it was so killed.
bool killedWhileWriting(const PartProcess::Part& killedSave, Fixture& fx, const QString& file,
                        const QByteArray& edited) {
    const QString elsewhere = fx.dir.filePath(QStringLiteral("killed"));
    const QString editedFile = fx.dir.filePath(QStringLiteral("edited"));
    QDir().mkpath(elsewhere);
    writeFile(editedFile, edited);
    const PartProcess::Ending ending =
        killedSave.runToItsEnd({fx.za, file, elsewhere, editedFile, QStringLiteral("in place")});
    EXPECT_TRUE(ending.killed) << ending.output.toStdString();
    return ending.killed && ending.code == SIGKILL;
}

/// Opens the project file `file` of the fixture's kind; its error in `error`.
std::unique_ptr<clsPL2Project> openFile(Fixture& fx, const QString& file, QString* error = nullptr) {
    auto p = fx.make();
    p->setWorkingDirectory(ProjectFile::directory(file));
    QString text;
    const bool opened = p->OpenProject(file, ProjectFile::fileTitle(file), text);
    if (error)
        *error = text;
    return opened ? std::move(p) : nullptr;
}

// A save in place killed half way leaves the project file part new, part old. The next open puts
// the content it had before that save back and says so; a second save killed before that open
// keeps the first save's content, not the damaged file.
TEST(ReadOnlyProject, ASaveInPlaceCutOffIsUndoneAtTheNextOpen) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    Fixture fx;
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    const QByteArray edited = largeEdit();
    ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, edited));
    const QByteArray damaged = readAll(fx.file);
    EXPECT_TRUE(damaged.startsWith(edited.left(64 * 1024)));
    EXPECT_NE(damaged, edited);
    EXPECT_EQ(keptCopies().size(), 1);
    ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, edited));
    EXPECT_EQ(keptCopies().size(), 1);

    ScriptedMessages messages;
    messages.acceptAll();
    auto p = fx.open();
    EXPECT_EQ(messages.texts(), QStringList{kRestored});
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_EQ(readAll(p->ProjectDatabasePath()), fx.original);
    EXPECT_EQ(keptCopies(), QStringList());

    // Saved to its end, the file keeps what was saved and the next open says nothing.
    writeFile(p->ProjectDatabasePath(), edited);
    p->setNeedsSaving(true);
    EXPECT_TRUE(p->Save());
    p.reset();
    messages.clear();
    p = fx.open();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), edited);
}

// A project of a long name (its working copy and the partial copy of a save still within the 255
// bytes a file name may have) is saved in place too, and a save of it cut off is undone: the name
// its old content is kept under stays within the system's limit.
TEST(ReadOnlyProject, AProjectOfALongNameIsSavedInPlaceAndItsCutOffSaveUndone) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    Fixture fx;
    const QString title = QString(236, u'x') + QStringLiteral(".qdx");
    const QString file = fx.work + QLatin1Char('/') + title;
    ASSERT_TRUE(QFile::rename(fx.file, file));
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    const QByteArray edited = largeEdit();
    ASSERT_TRUE(killedWhileWriting(killedSave, fx, file, edited));
    EXPECT_NE(readAll(file), fx.original);
    ScriptedMessages messages;
    messages.acceptAll();
    auto p = openFile(fx, file);
    ASSERT_TRUE(p);
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The last save of project ") + title.chopped(4) +
                          QStringLiteral(" was interrupted.  The project as it was before that save has been "
                                         "restored.")});
    EXPECT_EQ(readAll(file), fx.original);

    writeFile(p->ProjectDatabasePath(), edited);
    p->setNeedsSaving(true);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(readAll(file), edited);
    EXPECT_EQ(keptCopies(), QStringList());
}

// After a save in place is cut off, the file may be saved again, whole, before this user opens
// the project: by a colleague whose program replaces the file, or by one that writes it in place.
// The content kept from before the cut-off save does not go back over that save unasked: the
// user is asked. No opens the colleague's save and keeps the old content aside as a project file
// of its own; Yes puts the old content back.
TEST(ReadOnlyProject, AFileSavedAgainAfterACutOffSaveIsNotUndoneUnasked) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    const QByteArray colleagues = projectFileBytes("the colleague's work");
    const QString question = QStringLiteral(
        "The last save of project Axis1 was interrupted, and the project file has been saved again since, by "
        "another user or program.  Put the project as it was before the interrupted save back in place of "
        "that save?");
    const struct {
        const char* name;
        bool replacedWhole;
        int answer;
    } cases[] = {
        {"replaced whole, the colleague's save kept", true, vb::vbNo},
        {"written in place, the colleague's save kept", false, vb::vbNo},
        {"replaced whole, the old content put back", true, vb::vbYes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        ProjectFile::setFolderCheck(
            [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
        ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, largeEdit()));
        ASSERT_EQ(keptCopies().size(), 1);
        if (c.replacedWhole) {
            const QString theirs = fx.work + QStringLiteral("/Axis1.qdx.colleague");
            writeFile(theirs, colleagues);
            ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(fx.file).constData()),
                      0);
        } else {
            QFile f(fx.file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(colleagues), colleagues.size());
        }
        const QStringList before = QDir(ProjectFile::userWorkingFolder()).entryList(QDir::Files);

        ScriptedMessages messages;
        messages.answer(c.answer).acceptAll();
        auto p = fx.open();
        const QStringList set = QDir(ProjectFile::userWorkingFolder()).entryList(QDir::Files);
        QStringList aside;
        std::copy_if(set.begin(), set.end(), std::back_inserter(aside),
                     [&](const QString& name) { return !before.contains(name) && name.endsWith(".qdx"); });
        EXPECT_EQ(keptCopies(), QStringList());
        if (c.answer == vb::vbNo) {
            ASSERT_EQ(aside.size(), 1);
            const QString asidePath = QDir(ProjectFile::userWorkingFolder()).filePath(aside.front());
            EXPECT_EQ(
                messages.texts(),
                (QStringList{question, QStringLiteral("The project as it was before the interrupted save "
                                                      "is kept in ") +
                                           asidePath + QStringLiteral(".")}));
            EXPECT_EQ(readAll(fx.file), colleagues);
            EXPECT_EQ(readAll(p->ProjectDatabasePath()), colleagues);
            EXPECT_EQ(readAll(asidePath), fx.original);
            QFile::remove(asidePath);
        } else {
            EXPECT_EQ(messages.texts(), (QStringList{question, kRestored}));
            EXPECT_EQ(aside, QStringList());
            EXPECT_EQ(readAll(fx.file), fx.original);
        }
        // Answered once: the next open asks nothing.
        p.reset();
        messages.clear();
        p = fx.open();
        EXPECT_EQ(messages.texts(), QStringList());
    }
}

// Cut off after its last block, before the content kept for it went, a save in place has left the
// file whole: the next open reads it as saved and says nothing.
TEST(ReadOnlyProject, ASaveInPlaceCutOffAfterItsLastBlockKeepsWhatItSaved) {
    Fixture fx;
    const QString kept = ProjectFile::keptCopyPath(fx.file);
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    auto p = fx.open();
    const QByteArray edited = largeEdit();
    writeFile(p->ProjectDatabasePath(), edited);
    p->setNeedsSaving(true);
    // The write's last block: what is kept for the file is copied aside before it is cut off.
    const QString stillKept = fx.dir.filePath(QStringLiteral("kept"));
    ProjectFile::setProgressHook([&](qint64 copied, qint64 total) {
        if (total == edited.size() && copied == total) {
            QFile::copy(kept, stillKept);
            QFile::copy(kept.chopped(5) + QStringLiteral(".writing"), stillKept + QStringLiteral(".writing"));
        }
    });
    EXPECT_TRUE(p->Save());
    ProjectFile::setProgressHook({});
    p.reset();
    ASSERT_TRUE(QFile::rename(stillKept, kept));
    ASSERT_TRUE(
        QFile::rename(stillKept + QStringLiteral(".writing"), kept.chopped(5) + QStringLiteral(".writing")));
    ScriptedMessages messages;
    p = fx.open();
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), edited);
    EXPECT_EQ(keptCopies(), QStringList());
}

// Projects of one title in two folders each keep their own content while they are written in
// place: opening one never puts the other's back, nor takes what is kept for the other.
TEST(ReadOnlyProject, ProjectsOfOneTitleInTwoFoldersKeepTheirOwnContentWhileWritten) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    Fixture fx;
    const QString other = fx.dir.filePath(QStringLiteral("Other"));
    const QString otherFile = other + QStringLiteral("/Axis1.qdx");
    const QByteArray otherOriginal = projectFileBytes("the other axis one");
    ASSERT_TRUE(QDir().mkpath(other));
    writeFile(otherFile, otherOriginal);
    ProjectFile::setFolderCheck([&](const QString& folder) {
        return !ProjectFile::samePath(folder, fx.work) && !ProjectFile::samePath(folder, other);
    });
    ScriptedMessages messages;
    messages.acceptAll();

    ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, largeEdit()));
    auto p = openFile(fx, otherFile);
    ASSERT_TRUE(p);
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(otherFile), otherOriginal);
    EXPECT_EQ(keptCopies().size(), 1);
    p.reset();
    ASSERT_TRUE(killedWhileWriting(killedSave, fx, otherFile, largeEdit()));
    EXPECT_EQ(keptCopies().size(), 2);

    // Opened through a link, a file finds the content kept for it.
    const QString link = fx.dir.filePath(QStringLiteral("Axis1.qdx"));
    ASSERT_TRUE(QFile::link(fx.file, link));
    for (const auto& [path, original] : {std::pair{link, fx.original}, std::pair{otherFile, otherOriginal}}) {
        SCOPED_TRACE(path.toStdString());
        messages.clear();
        p = openFile(fx, path);
        ASSERT_TRUE(p);
        EXPECT_EQ(messages.texts(), QStringList{kRestored});
        EXPECT_EQ(readAll(path), original);
        p.reset();
    }
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_EQ(keptCopies(), QStringList());
}

// A kept content that cannot be put back (the file may no longer be written) stops the open: the
// half-written file is not read as the project, and the kept copy stays until it can go back.
TEST(ReadOnlyProject, AKeptContentThatCannotBePutBackStopsTheOpenAndStays) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    Fixture fx;
    const QString kept = ProjectFile::keptCopyPath(fx.file);
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, largeEdit()));
    ProjectFile::setFolderCheck({});
    const QByteArray damaged = readAll(fx.file);
    ASSERT_TRUE(QFile::setPermissions(fx.file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QString error;
    {
        const WithoutCapability ordinaryUser(CAP_DAC_OVERRIDE);
        EXPECT_FALSE(openFile(fx, fx.file, &error));
    }
    EXPECT_EQ(error,
              QStringLiteral("The last save of project Axis1 was interrupted, and the project as it was "
                             "before that save cannot be put back: Permission denied.  It is kept in ") +
                  kept + QStringLiteral("."));
    EXPECT_EQ(readAll(fx.file), damaged);
    EXPECT_EQ(readAll(kept), fx.original);
    EXPECT_FALSE(QFileInfo::exists(fx.workingCopy));

    ASSERT_TRUE(QFile::setPermissions(fx.file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_TRUE(openFile(fx, fx.file));
    EXPECT_EQ(messages.texts(), QStringList{kRestored});
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_FALSE(QFileInfo::exists(kept));
}

// A file saved whole over one whose save in place was cut off is newer than the content kept for
// it: that content goes, and the next open keeps what was saved.
TEST(ReadOnlyProject, AFileSavedWholeDropsTheContentKeptForIt) {
    Fixture fx;
    const QString kept = ProjectFile::keptCopyPath(fx.file);
    writeFile(kept, fx.original);
    writeFile(fx.file, projectFileBytes("edited").left(1000));
    const QString second = fx.dir.filePath(QStringLiteral("Axis2.qdx"));
    writeFile(second, projectFileBytes("axis two"));
    auto p = fx.make();
    p->setWorkingDirectory(fx.dir.path());
    QString error;
    ASSERT_TRUE(p->OpenProject(second, QStringLiteral("Axis2.qdx"), error)) << error.toStdString();
    ScriptedMessages messages;
    messages.acceptAll();
    EXPECT_TRUE(p->SaveAs(fx.file));
    p.reset();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(openFile(fx, fx.file));
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), projectFileBytes("axis two"));
}

// The record of a save in place that was cut off may be damaged (a size no file has, text that is
// no record) or gone: whether the file holds that save's half or another user's whole save cannot
// be told. The open names the record, puts the old content back and keeps what the file held as a
// project file of its own: nothing is lost, and the project opens.
TEST(ReadOnlyProject, ADamagedRecordOfACutOffSaveIsNamedAndTheOpenLosesNothing) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    const struct {
        const char* name;
        std::optional<QByteArray> record;
    } cases[] = {
        {"a size near the largest number", QByteArray("in-place write 1\n2049 12 9223372036854775807\n")},
        {"the largest number of whole pages", QByteArray("in-place write 1\n2049 12 9223372036854771712\n")},
        {"text that is no record", QByteArray("in-place write 1\n\x01\x02 not a record\n")},
        {"no record", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        ProjectFile::setFolderCheck(
            [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
        ASSERT_TRUE(killedWhileWriting(killedSave, fx, fx.file, largeEdit()));
        const QByteArray damaged = readAll(fx.file);
        ASSERT_NE(damaged, fx.original);
        const QString record = ProjectFile::writeRecordPathOf(fx.file);
        ASSERT_TRUE(QFileInfo::exists(record));
        if (c.record)
            writeFile(record, *c.record);
        else
            QFile::remove(record);

        // Every question answered as it stands: the open ends with the project as it was.
        ScriptedMessages messages;
        messages.acceptAll();
        auto p = fx.open();
        ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(u'|').toStdString();
        const QString text = messages.texts().front();
        const QString said =
            QStringLiteral("The last save of project Axis1 was interrupted, and its record ") + record +
            QStringLiteral(" cannot be read: whether the project file has been saved again "
                           "since cannot be told.  The project as it was before that save "
                           "has been restored; the project file as it was found is kept in ");
        ASSERT_TRUE(text.startsWith(said)) << text.toStdString();
        const QString aside = text.mid(said.size()).chopped(1);
        EXPECT_EQ(readAll(aside), damaged);
        EXPECT_EQ(readAll(fx.file), fx.original);
        EXPECT_EQ(readAll(p->ProjectDatabasePath()), fx.original);
        EXPECT_EQ(keptCopies(), QStringList());
        EXPECT_FALSE(QFileInfo::exists(record));
        QFile::remove(aside);

        p.reset();
        messages.clear();
        p = fx.open();
        EXPECT_EQ(messages.texts(), QStringList());
    }
}

const QString kSavedSince = QStringLiteral(
    "Project Axis1 has been saved by another user or program since it was opened or last saved here.  "
    "Replace that save with the project as it is here?");

/// Another program's save of `file` with `bytes`, as no lock of this program sees it (from another
/// computer on the same share, or a program that takes none): written over the file in place, or
/// made beside it and renamed over it.
void savedElsewhere(const QString& file, const QByteArray& bytes, bool inPlace) {
    if (inPlace) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(bytes), bytes.size());
        ASSERT_TRUE(f.resize(bytes.size()));
        return;
    }
    const QString theirs = file + QStringLiteral(".theirs");
    writeFile(theirs, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(file).constData()), 0);
}

// A project file saved by another user or program since this program opened it is not written over
// unasked, whether Save replaces the file or writes it in place, and also when that save has the
// size and time of the file it replaced. No keeps their save, and this project's changes, still to
// be saved; Yes writes. Saved by this program, the file is what it knows: the next Save asks nothing.
TEST(ReadOnlyProject, ASaveOverAFileSavedElsewhereSinceAsksFirstAndLosesNothing) {
    const QByteArray theirs = projectFileBytes("the colleague's work");
    const struct {
        const char* name;
        bool saveInPlace;  ///< the project's folder takes no new file
        bool theirInPlace; ///< the other program wrote the file in place
        bool sameTime;     ///< their save has the size and modification time of the file it replaced
    } cases[] = {
        {"written in place over a save in place", true, true, false},
        {"written in place over a file replaced whole", true, false, false},
        {"replaced over a file replaced whole", false, false, false},
        {"replaced over a save in place of the same size and time", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        if (c.saveInPlace)
            ProjectFile::setFolderCheck(
                [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
        auto p = fx.open();
        fx.edit(*p);
        const QDateTime modified = QFileInfo(fx.file).lastModified();
        ASSERT_EQ(theirs.size(), fx.original.size());
        savedElsewhere(fx.file, theirs, c.theirInPlace);
        if (c.sameTime) {
            QFile f(fx.file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }

        ScriptedMessages messages;
        messages.answer(vb::vbNo);
        EXPECT_FALSE(p->Save());
        EXPECT_EQ(messages.texts(), QStringList{kSavedSince});
        ASSERT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(messages.boxes()[0].buttons(), vb::vbYesNo);
        EXPECT_EQ(messages.boxes()[0].defaultButton(), vb::vbNo);
        EXPECT_EQ(readAll(fx.file), theirs);
        EXPECT_TRUE(p->NeedsSaving());
        EXPECT_EQ(readAll(p->ProjectDatabasePath()), projectFileBytes("edited"));
        EXPECT_EQ(keptCopies(), QStringList());

        // Asked again at the next Save: the file is still not what this program knows.
        messages.clear();
        messages.answer(vb::vbYes);
        EXPECT_TRUE(p->Save());
        EXPECT_EQ(messages.texts(), QStringList{kSavedSince});
        EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
        EXPECT_FALSE(p->NeedsSaving());

        // Its own save is what it knows.
        messages.clear();
        writeFile(p->ProjectDatabasePath(), projectFileBytes("edited again"));
        p->setNeedsSaving(true);
        EXPECT_TRUE(p->Save());
        EXPECT_EQ(messages.texts(), QStringList());
        EXPECT_EQ(readAll(fx.file), projectFileBytes("edited again"));
        EXPECT_EQ(keptCopies(), QStringList());
    }
}

// What this program wrote itself is what it knows of the file: a file saved as another name and
// then saved again, a file whose save in place this program cut off part way (put back and written
// unasked, as the open puts back one cut off by a kill), and a file removed since, which is written
// anew: no save of anyone is there to lose.
TEST(ReadOnlyProject, WhatThisProgramWroteItselfIsSavedOverUnasked) {
    Fixture fx;
    ProjectFile::setFolderCheck(
        [&](const QString& folder) { return !ProjectFile::samePath(folder, fx.work); });
    ScriptedMessages messages;
    auto p = fx.open();

    // Cut off part way: here by the test, as a failed write whose old content could not go back.
    const QByteArray edited = largeEdit();
    writeFile(p->ProjectDatabasePath(), edited);
    p->setNeedsSaving(true);
    ProjectFile::setProgressHook([&](qint64 copied, qint64 total) {
        if (total == edited.size() && copied * 2 >= total && copied < total)
            throw std::runtime_error("cut off");
    });
    EXPECT_THROW(p->Save(), std::runtime_error);
    ProjectFile::setProgressHook({});
    ASSERT_NE(readAll(fx.file), fx.original);
    ASSERT_EQ(keptCopies().size(), 1);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(fx.file), edited);
    EXPECT_EQ(keptCopies(), QStringList());

    // Saved as another name, then saved again there.
    const QString other = fx.dir.filePath(QStringLiteral("Axis2.qdx"));
    EXPECT_TRUE(p->SaveAs(other));
    fx.edit(*p);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(other), projectFileBytes("edited"));

    // Removed since: written anew.
    ASSERT_TRUE(QFile::remove(other));
    writeFile(p->ProjectDatabasePath(), projectFileBytes("edited again"));
    p->setNeedsSaving(true);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList());
    EXPECT_EQ(readAll(other), projectFileBytes("edited again"));
}

// A project file that cannot be read any more cannot tell whether it was saved since: the user is
// asked, with the file named, and No leaves it and the project's changes as they are.
TEST(ReadOnlyProject, AProjectFileThatCannotBeReadIsNotWrittenOverUnasked) {
    Fixture fx;
    auto p = fx.open();
    fx.edit(*p);
    ASSERT_TRUE(QFile::setPermissions(fx.file, QFileDevice::WriteOwner));
    ScriptedMessages messages;
    messages.answer(vb::vbNo);
    {
        // As an administrator the system lets the test read any file.
        const WithoutCapability noOverride(CAP_DAC_OVERRIDE);
        const WithoutCapability noSearch(CAP_DAC_READ_SEARCH);
        EXPECT_FALSE(p->Save());
        messages.answer(vb::vbYes);
        EXPECT_TRUE(p->Save());
    }
    const QString question =
        QStringLiteral("Project file ") + fx.file +
        QStringLiteral(" cannot be read, so whether another user or program has saved it "
                       "since it was opened or last saved here cannot be told.  Replace it "
                       "with the project as it is here?");
    EXPECT_EQ(messages.texts(), (QStringList{question, question}));
    ASSERT_TRUE(QFile::setPermissions(fx.file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
    EXPECT_FALSE(p->NeedsSaving());
}

// Two users on a project in a team's folder that takes no new file: while this user's program has it
// open, a colleague's program that takes no lock of this computer's (one on another computer
// reaching the folder, an earlier version) writes the file in place. The later Save does not undo
// the earlier one unasked: No keeps the colleague's save and this user's changes.
TEST(ReadOnlyProject, TheLaterSaveOfTwoUsersDoesNotUndoTheEarlierUnasked) {
    const Part saveAsTheUser(writeOverAsAnotherProgram);
    if (inPartProcess())
        return;
    if (!available())
        GTEST_SKIP() << kNeedsAdministrator;
    Fixture fx;
    ASSERT_TRUE(give(fx.dir.path(), 0, 0, 0755));
    ASSERT_TRUE(give(fx.work, 0, kTeam, 0555));
    ASSERT_TRUE(give(fx.file, 0, kTeam, 0664));
    // This user: the file's owner, with no administrator's right to make a file in the folder.
    std::optional<WithoutCapability> ordinaryUser(std::in_place, CAP_DAC_OVERRIDE);
    ASSERT_TRUE(ordinaryUser->dropped());
    auto p = fx.open();
    EXPECT_EQ(QFileInfo(p->ProjectDatabasePath()).absolutePath(),
              QFileInfo(ProjectFile::userWorkingFolder()).absoluteFilePath());
    writeFile(p->ProjectDatabasePath(), projectFileBytes("this user's work"));
    p->setNeedsSaving(true);
    ordinaryUser.reset();

    // The colleague's program writes it, in place.
    EXPECT_EQ(saveAsTheUser.run(fx.paths()), std::optional<QByteArray>("written"));
    ASSERT_EQ(readAll(fx.file), projectFileBytes("edited"));

    ordinaryUser.emplace(CAP_DAC_OVERRIDE);
    ScriptedMessages messages;
    messages.answer(vb::vbNo);
    EXPECT_FALSE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{kSavedSince});
    EXPECT_EQ(readAll(fx.file), projectFileBytes("edited"));
    EXPECT_TRUE(p->NeedsSaving());
    EXPECT_EQ(readAll(p->ProjectDatabasePath()), projectFileBytes("this user's work"));

    messages.clear();
    messages.answer(vb::vbYes);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(messages.texts(), QStringList{kSavedSince});
    EXPECT_EQ(readAll(fx.file), projectFileBytes("this user's work"));
    p.reset();
    ordinaryUser.reset();
    const Identity after = identityOf(fx.file);
    EXPECT_EQ(after.owner, uid_t(0));
    EXPECT_EQ(after.group, kTeam);
    EXPECT_EQ(after.mode, mode_t(0664));
}

// A project in a folder the user may not enter is not missing: the open says which folder cannot
// be read. A file missing from a folder the user may enter is still not found.
TEST(ReadOnlyProject, AProjectInAFolderTheUserMayNotEnterIsNamedAsSuch) {
    Fixture fx;
    const QString closed = fx.dir.filePath(QStringLiteral("Closed"));
    const QString inner = closed + QStringLiteral("/Inner");
    ASSERT_TRUE(QDir().mkpath(inner));
    const QString file = inner + QStringLiteral("/Axis1.qdx");
    writeFile(file, fx.original);
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions()));
    const QString missing = fx.work + QStringLiteral("/Missing.qdx");
    QString inClosed, notThere;
    {
        // As an administrator the system lets the test enter any folder.
        const WithoutCapability noOverride(CAP_DAC_OVERRIDE);
        const WithoutCapability noSearch(CAP_DAC_READ_SEARCH);
        EXPECT_FALSE(openFile(fx, file, &inClosed));
        EXPECT_FALSE(openFile(fx, missing, &notThere));
    }
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
    EXPECT_EQ(inClosed, QStringLiteral("The folder ") + closed +
                            QStringLiteral(" cannot be read!  Project file Axis1.qdx cannot be reached at ") +
                            file + QStringLiteral("!"));
    EXPECT_EQ(notThere,
              QStringLiteral("Project file Missing.qdx cannot be found at ") + missing + QStringLiteral("!"));
    EXPECT_EQ(readAll(file), fx.original);
}

} // namespace
