#include "support/AnotherUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <sys/stat.h>
#include <unistd.h>

namespace AnotherUser {

bool available() {
    if (::geteuid() != 0)
        return false;
    // The tests make their files in the temporary folder: the user must be able to reach it, which
    // a root folder of mode 700 (some containers have one) prevents for everyone but root; and the
    // user must be able to run the test program from where it was built.
    static const bool reachable = [] {
        const QString script = QStringLiteral(R"(test -w "$1" && test -x "$1" && test -x "$2")");
        const PartProcess::Ending ending =
            PartProcess::runProgram(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), script, QStringLiteral("sh"), QDir::tempPath(),
                                     QCoreApplication::applicationFilePath()},
                                    QProcessEnvironment::systemEnvironment(), PartProcess::Identity::TheUser);
        return !ending.killed && ending.code == 0;
    }();
    return reachable;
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
