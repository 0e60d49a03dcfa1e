// The locks that mark a project open, as File > Open meets them: programs of two users of one
// computer see each other wherever their working copies lie; a lock whose holder this computer
// shows gone, or that a crash left half written, is taken over whoever left it, and where the
// folder keeps it, the box names it; a lock that names no holder is named for what it is; and a lock
// is this computer's only when its host name and its machine id both are.

#include "FileCommandsFixture.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "project/ProjectFile.h"
#include "project/WorkingCopyLock.h"
#include "support/AnotherUser.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/// The lines of a lock as the program writes them: process, program, host name, machine id, boot
/// id, user and working copy.
QByteArray lockLines(qint64 pid, const QString& host, const QByteArray& machine, const QByteArray& boot,
                     const QString& user = QStringLiteral("hft2")) {
    return QByteArray::number(pid) + "\nquindalore\n" + host.toUtf8() + '\n' + machine + '\n' + boot + '\n' +
           user.toUtf8() + "\n/elsewhere/Axis1.tmp\n";
}
/// This computer's lines of a lock held by process `pid`.
QByteArray thisComputers(qint64 pid, const QByteArray& boot = QSysInfo::bootUniqueId()) {
    return lockLines(pid, QSysInfo::machineHostName(), QSysInfo::machineUniqueId(), boot);
}

/// The number of a process that has ended: none runs under it.
qint64 endedProcess() {
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    qint64 pid = max.open(QIODevice::ReadOnly) ? max.readAll().trimmed().toLongLong() : 32768;
    while (--pid > 1 && !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
    }
    return pid;
}

/// The process the lock `path` names.
qint64 holderOf(const QString& path) {
    return readAll(path).split('\n').first().toLongLong();
}

/// Boxes' texts as a reader compares them.
std::string shown(const QStringList& texts) {
    return texts.join(QStringLiteral("\n--\n")).toStdString();
}
std::string shown(const QString& text) {
    return text.toStdString();
}

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

const QString kCannotBeOpened = QStringLiteral("\rProject 'Axis1.qdx' cannot be opened.");

/// The main window after start-up, with projects made of test doubles and two project files in
/// "Work".
class ProjectLocks : public FileCommandsFixture {
protected:
    /// File > Open of `path`, every box accepted: the boxes shown.
    QStringList open(const QString& path) {
        ScriptedMessages script;
        script.acceptAll();
        script.choosePath(path);
        w.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
        return script.texts();
    }
    /// The path of the working copy of the open project; empty when none is open.
    QString openCopy() {
        clsPL2Project* p = w.state().CurrentProject();
        return p ? p->ProjectDatabasePath() : QString();
    }
    /// As a part: File > Open of `args[0]`; the boxes, "opened" or "refused", and the process the
    /// lock beside the project's working copy `args[1]` names after it, "|"-joined.
    QByteArray openAndTell(const QStringList& args) {
        const QStringList texts = open(args.value(0));
        const bool opened = !openCopy().isEmpty();
        const qint64 holder = holderOf(args.value(1));
        return (texts + QStringList{opened ? QStringLiteral("opened") : QStringLiteral("refused"),
                                    holder == ::getpid() ? QStringLiteral("lock mine")
                                                         : QStringLiteral("lock of %1").arg(holder)})
            .join(u'|')
            .toUtf8();
    }

    QString lock = WorkingCopyLock::pathOf(work + QStringLiteral("/Axis1.tmp"));
};

constexpr const char* kNeedsAdministrator =
    "Files of other owners and acting as another user need an administrator, and a temporary folder that "
    "user can reach.";

// Two users of one computer open one project: the second is refused, naming the first and the
// working copy it edits, whether the folder takes no new file for either (both working copies in
// the users' own data folders) or only the second may not write it (the first's copy beside the
// project). Once the first has closed the project, the second opens it.
TEST_F(ProjectLocks, TwoUsersOfOneComputerSeeEachOtherWhereverTheirWorkingCopiesLie) {
    const AnotherUser::Part asTheUser([this](const QStringList& args) { return openAndTell(args); });
    if (AnotherUser::inPartProcess())
        return;
    if (!AnotherUser::available())
        GTEST_SKIP() << kNeedsAdministrator;
    ASSERT_TRUE(AnotherUser::give(dir.path(), 0, 0, 0755));
    // The team may write the project, but no member may add a file beside it.
    ASSERT_TRUE(AnotherUser::give(work, 0, AnotherUser::kTeam, 0555));
    ASSERT_TRUE(AnotherUser::give(axis1, 0, AnotherUser::kTeam, 0664));
    for (const bool firstInOwnFolder : {true, false}) {
        SCOPED_TRACE(firstInOwnFolder ? "the folder takes no new file for either user"
                                      : "the first user may add files to the folder");
        // An administrator may write any folder: the first user's is refused as the second's is.
        if (firstInOwnFolder)
            ProjectFile::setFolderCheck([this](const QString& f) { return !ProjectFile::samePath(f, work); });
        else
            ProjectFile::setFolderCheck({});
        ASSERT_EQ(shown(open(axis1)), "");
        const QString firstCopy = openCopy();
        ASSERT_EQ(ProjectFile::directory(firstCopy) != work, firstInOwnFolder) << firstCopy.toStdString();

        const std::optional<QByteArray> second = asTheUser.run({axis1, lock});
        ASSERT_TRUE(second);
        EXPECT_EQ(
            shown(QString::fromUtf8(*second).split(u'|').mid(0, 2)),
            shown(QStringList{QStringLiteral("Project Axis1 is open in another program on this computer "
                                             "(process %1 of user root), which edits it in %2.")
                                      .arg(::getpid())
                                      .arg(firstCopy) +
                                  kCannotBeOpened,
                              QStringLiteral("refused")}));
        EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));

        // The first closes it (opening another project): the second opens it now.
        ASSERT_EQ(shown(open(axis2)), "");
        const std::optional<QByteArray> after = asTheUser.run({axis1, lock});
        ASSERT_TRUE(after);
        EXPECT_EQ(shown(QString::fromUtf8(*after)), "opened|lock of 0");
    }
}

// A colleague's program that ended with the project open left its lock, 0644: the next user takes
// it over where the folder lets the lock be removed (a folder the team may write), and where it
// cannot be (a sticky folder keeps another user's file), is told that the program has ended and
// which lock to remove.
TEST_F(ProjectLocks, ALockOfAnotherUsersProgramThatEndedIsTakenOverWhereTheFolderLetsItGo) {
    const AnotherUser::Part asTheUser([this](const QStringList& args) { return openAndTell(args); });
    if (AnotherUser::inPartProcess())
        return;
    if (!AnotherUser::available())
        GTEST_SKIP() << kNeedsAdministrator;
    ASSERT_TRUE(AnotherUser::give(dir.path(), 0, 0, 0755));
    ASSERT_TRUE(AnotherUser::give(axis1, 0, AnotherUser::kTeam, 0664));
    const qint64 ended = endedProcess();
    const QByteArray left = thisComputers(ended);
    struct Case {
        const char* folder;
        mode_t mode;
        QString seen;
    };
    const Case cases[] = {
        {"a folder the team may write", 0775, QStringLiteral("opened|lock mine")},
        {"a sticky folder every user may write", 01777,
         QStringLiteral("Project Axis1 was open in a program on this computer that has ended (process %1 of "
                        "user hft2), and this user cannot remove its lock.  Remove %2.")
                 .arg(ended)
                 .arg(lock) +
             kCannotBeOpened + QStringLiteral("|refused|lock of %1").arg(ended)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(AnotherUser::give(work, 0, AnotherUser::kTeam, c.mode));
        QFile::remove(lock);
        writeFile(lock, left);
        ASSERT_TRUE(AnotherUser::give(lock, AnotherUser::kColleague, AnotherUser::kTeam, 0644));
        const std::optional<QByteArray> seen = asTheUser.run({axis1, lock});
        ASSERT_TRUE(seen);
        EXPECT_EQ(shown(QString::fromUtf8(*seen)), shown(c.seen));
        if (c.mode & S_ISVTX) {
            EXPECT_EQ(readAll(lock), left);
        } else {
            EXPECT_FALSE(QFileInfo::exists(lock)); // the user's program released it at its end
        }
    }
}

// A lock that names no program that holds it: one that no running program could have left (a
// crash before or while its lines were written) is taken over; any other is named for what it is,
// with its path, and stays.
TEST_F(ProjectLocks, ALockThatNamesNoHolderIsNamedForWhatItIsOrTakenOverWhenACrashLeftIt) {
    const AnotherUser::Part asTheUser([this](const QStringList& args) { return openAndTell(args); });
    if (AnotherUser::inPartProcess())
        return;
    const auto namesNoHolder = [this](const char* what) {
        return QStringLiteral(
                   "The lock %1 of project Axis1 %2: whether a program has the project open cannot "
                   "be told.  If no program has it open, remove %1.")
                   .arg(lock, QLatin1String(what)) +
               kCannotBeOpened;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool folder;
        QStringList boxes; ///< none: taken over
    };
    const Case cases[] = {
        {"empty, as a crash before its lines leaves it", QByteArray(), false, {}},
        {"half written", QByteArray("4321\nquindal"), false, {}},
        {"bytes that are no lock's",
         QByteArray("\x8f\x01zq\xff\x00 7", 8),
         false,
         {namesNoHolder("names no program")}},
        {"a folder in its place", QByteArray(), true, {namesNoHolder("is a folder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(lock).removeRecursively();
        QFile::remove(lock);
        if (c.folder)
            ASSERT_TRUE(QDir().mkpath(lock + QStringLiteral("/inside")));
        else
            writeFile(lock, c.bytes);
        EXPECT_EQ(shown(open(axis1)), shown(c.boxes));
        if (c.boxes.isEmpty()) {
            EXPECT_EQ(holderOf(lock), ::getpid());
            ASSERT_EQ(shown(open(axis2)), "");
        } else if (c.folder) {
            EXPECT_TRUE(QFileInfo::exists(lock + QStringLiteral("/inside")));
        } else {
            EXPECT_EQ(readAll(lock), c.bytes);
        }
    }

    // Another user's lock that this user cannot read.
    if (!AnotherUser::available())
        GTEST_SKIP() << kNeedsAdministrator;
    QDir(lock).removeRecursively();
    ASSERT_TRUE(AnotherUser::give(dir.path(), 0, 0, 0755));
    ASSERT_TRUE(AnotherUser::give(work, 0, AnotherUser::kTeam, 0775));
    ASSERT_TRUE(AnotherUser::give(axis1, 0, AnotherUser::kTeam, 0664));
    const QByteArray unread = thisComputers(::getpid());
    writeFile(lock, unread);
    ASSERT_TRUE(AnotherUser::give(lock, AnotherUser::kColleague, AnotherUser::kTeam, 0600));
    const std::optional<QByteArray> seen = asTheUser.run({axis1, lock});
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown(QString::fromUtf8(*seen)),
              shown(namesNoHolder("cannot be read by this user") + QStringLiteral("|refused|lock of 0")));
    EXPECT_EQ(readAll(lock), unread);
}

// A lock is this computer's only when both its host name and its machine id are this computer's:
// one of a computer made from this computer's disk image (the same machine id, another host name
// and boot), or of another machine of this host name, is never taken, and the box names it. One of
// this computer whose process has ended, or of an earlier boot, or whose number another program
// runs under now, is taken over, readable by every user whatever the umask, and so is one whose
// take-over a crash cut off.
TEST_F(ProjectLocks, OnlyALockOfThisHostAndThisMachineIsThisComputers) {
    const qint64 ended = endedProcess();
    const QString workingCopy = work + QStringLiteral("/Axis1.tmp");
    const auto elsewhere = [&](const QString& host) {
        return QStringList{
            QStringLiteral("Project Axis1 is open in a program on computer %1 (process %2), which "
                           "edits it in %3.  If no program there has it open any more, remove %4.")
                .arg(host)
                .arg(ended)
                .arg(workingCopy, lock) +
            kCannotBeOpened};
    };
    const QByteArray otherMachine = QByteArray("0123456789abcdef0123456789abcdef");
    ASSERT_NE(QSysInfo::machineUniqueId(), otherMachine);
    const QByteArray otherBoot = QByteArray("01234567-89ab-cdef-0123-456789abcdef");
    struct Case {
        const char* name;
        QByteArray lines;
        QStringList boxes; ///< none: taken over
    };
    const Case cases[] = {
        {"a computer made from this computer's disk image",
         lockLines(ended, QStringLiteral("clone7"), QSysInfo::machineUniqueId(), otherBoot),
         elsewhere(QStringLiteral("clone7"))},
        {"another machine of this host name",
         lockLines(ended, QSysInfo::machineHostName(), otherMachine, QSysInfo::bootUniqueId()),
         elsewhere(QSysInfo::machineHostName())},
        {"this computer, a process that has ended", thisComputers(ended), {}},
        {"this computer, an earlier boot", thisComputers(1, otherBoot), {}},
        {"this computer, a number another program runs under now", thisComputers(1), {}},
        {"an earlier version on this computer, a process that has ended",
         QByteArray::number(ended) + "\nquindalore\n" + QSysInfo::machineHostName().toUtf8() + '\n' +
             QSysInfo::machineUniqueId() + '\n' + QSysInfo::bootUniqueId() + '\n',
         {}},
    };
    const mode_t umaskBefore = ::umask(077);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(lock, c.lines);
        EXPECT_EQ(shown(open(axis1)), shown(c.boxes));
        if (c.boxes.isEmpty()) {
            EXPECT_EQ(holderOf(lock), ::getpid());
            EXPECT_EQ(modeOf(lock), mode_t(0644));
            ASSERT_EQ(shown(open(axis2)), "");
            EXPECT_FALSE(QFileInfo::exists(lock));
        } else {
            EXPECT_EQ(readAll(lock), c.lines);
        }
    }
    ::umask(umaskBefore);

    // A take-over cut off by a crash left its guard beside the lock it was taking over: both go.
    const QString guard = lock + QStringLiteral(".rmlock");
    writeFile(lock, thisComputers(ended));
    writeFile(guard, thisComputers(ended));
    EXPECT_EQ(shown(open(axis1)), "");
    EXPECT_EQ(holderOf(lock), ::getpid());
    EXPECT_FALSE(QFileInfo::exists(guard));
}

} // namespace
