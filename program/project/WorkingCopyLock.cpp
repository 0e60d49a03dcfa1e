#include "project/WorkingCopyLock.h"

#include "platform/Logging.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>

QString WorkingCopyLock::pathOf(const QString& workingCopy) {
    return workingCopy + QStringLiteral(".lock");
}

WorkingCopyLock::WorkingCopyLock(const QString& workingCopy)
    : m_path(pathOf(workingCopy)), m_lock(std::make_unique<QLockFile>(m_path)) {
    // Held for as long as a project is open: its age says nothing about whether its holder still
    // runs. Only the holder's process, on this computer, is asked.
    m_lock->setStaleLockTime(0);
}

WorkingCopyLock::~WorkingCopyLock() = default;

WorkingCopyLock::Result WorkingCopyLock::take() {
    // A lock removed by its holder between the attempt and the look at it is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (m_lock->tryLock(0))
            return Result::Taken;
        if (m_lock->error() != QLockFile::LockFailedError) {
            m_holder = QStringLiteral("%1 cannot be written").arg(m_path);
            qCWarning(lcDatabase) << "the lock" << m_path << "cannot be made:" << m_lock->error();
            return Result::NotWritten;
        }
        qint64 pid = 0;
        QString host, application;
        if (!m_lock->getLockInfo(&pid, &host, &application))
            continue;
        if (host.isEmpty() || host == QSysInfo::machineHostName()) {
            const QString owner = QFileInfo(m_path).owner();
            m_holder = owner.isEmpty()
                           ? QStringLiteral("another program on this computer (process %1)").arg(pid)
                           : QStringLiteral("another program on this computer (process %1 of user %2)")
                                 .arg(pid)
                                 .arg(owner);
            return Result::InUse;
        }
        m_holder = QStringLiteral("a program on computer %1 (process %2)").arg(host).arg(pid);
        return Result::HeldElsewhere;
    }
    m_holder = QStringLiteral("another program");
    return Result::InUse;
}
