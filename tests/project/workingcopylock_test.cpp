// The lock beside a working copy, taken over by programs that find it at once.

#include "project/WorkingCopyLock.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// The number of a process that has ended: none runs under it.
qint64 endedProcess() {
    QFile max(QStringLiteral("/proc/sys/kernel/pid_max"));
    qint64 pid = max.open(QIODevice::ReadOnly) ? max.readAll().trimmed().toLongLong() : 32768;
    while (--pid > 1 && !(::kill(pid_t(pid), 0) != 0 && errno == ESRCH)) {
    }
    return pid;
}

} // namespace

// Programs that find the lock of a program that has ended and take it over at the same moment:
// exactly one holds it, and every other is told that a running program of this computer does.
TEST(WorkingCopyLock, OfProgramsTakingOverOneEndedLockAtOnceExactlyOneHoldsIt) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("Axis1.tmp"));
    const QString lock = WorkingCopyLock::pathOf(copy);
    const QByteArray left = QByteArray::number(endedProcess()) + "\nquindalore\n" +
                            QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n' +
                            QSysInfo::bootUniqueId() + "\nhft2\n" + QFile::encodeName(copy) + '\n';
    constexpr int kPrograms = 8;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        {
            QFile f(lock);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(left);
        }
        std::vector<std::unique_ptr<WorkingCopyLock>> locks;
        for (int i = 0; i < kPrograms; ++i)
            locks.push_back(std::make_unique<WorkingCopyLock>(copy));
        std::vector<WorkingCopyLock::Result> results(kPrograms, WorkingCopyLock::Result::NotWritten);
        std::atomic<int> waiting{kPrograms};
        std::vector<std::thread> threads;
        for (int i = 0; i < kPrograms; ++i)
            threads.emplace_back([&, i] {
                // All start together.
                --waiting;
                while (waiting.load() > 0) {
                }
                results[std::size_t(i)] = locks[std::size_t(i)]->take();
            });
        for (std::thread& t : threads)
            t.join();
        int taken = 0;
        for (int i = 0; i < kPrograms; ++i) {
            if (results[std::size_t(i)] == WorkingCopyLock::Result::Taken) {
                ++taken;
                continue;
            }
            EXPECT_EQ(results[std::size_t(i)], WorkingCopyLock::Result::InUse);
            EXPECT_TRUE(locks[std::size_t(i)]->holder().startsWith(QStringLiteral("another program")))
                << locks[std::size_t(i)]->holder().toStdString();
        }
        EXPECT_EQ(taken, 1);
        EXPECT_EQ(QFile(lock).open(QIODevice::ReadOnly) ? 1 : 0, 1);
        EXPECT_FALSE(QFileInfo::exists(lock + QStringLiteral(".rmlock")));
        locks.clear();
        EXPECT_FALSE(QFileInfo::exists(lock));
    }
}
