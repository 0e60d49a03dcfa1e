#include "support/AnotherUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace AnotherUser {

bool available() {
    if (::geteuid() != 0)
        return false;
    // The tests make their files in the temporary folder: the user must be able to reach it, which
    // a root folder of mode 700 (some containers have one) prevents for everyone but root.
    static const bool reachable = [] {
        const QByteArray temp = QFile::encodeName(QDir::tempPath());
        const std::optional<QByteArray> answer =
            run([&temp] { return QByteArray(::access(temp.constData(), W_OK | X_OK) == 0 ? "1" : "0"); });
        return answer == QByteArray("1");
    }();
    return reachable;
}

std::optional<QByteArray> run(const std::function<QByteArray()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        const gid_t groups[] = {kOwnGroup, kTeam};
        if (::setgroups(2, groups) != 0 || ::setresgid(kOwnGroup, kOwnGroup, kOwnGroup) != 0 ||
            ::setresuid(kUser, kUser, kUser) != 0)
            ::_exit(2);
        const QByteArray result = work();
        qsizetype written = 0;
        while (written < result.size()) {
            const ssize_t n = ::write(pipeEnds[1], result.constData() + written, result.size() - written);
            if (n <= 0)
                ::_exit(3);
            written += n;
        }
        // No destructor of the parent's objects runs here: the temporary folders stay the parent's.
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    QByteArray result;
    char block[4096];
    for (ssize_t n; (n = ::read(pipeEnds[0], block, sizeof block)) > 0;)
        result.append(block, n);
    ::close(pipeEnds[0]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

bool give(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, group) == 0 && ::chmod(name.constData(), mode) == 0;
}

bool setAcl(const QString& path, const QString& entries) {
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entries, path});
    return setfacl.waitForFinished() && setfacl.exitStatus() == QProcess::NormalExit &&
           setfacl.exitCode() == 0;
}

QString acl(const QString& path) {
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"),
                  {QStringLiteral("--omit-header"), QStringLiteral("--numeric"), path});
    if (!getfacl.waitForFinished() || getfacl.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(getfacl.readAllStandardOutput());
}

} // namespace AnotherUser
