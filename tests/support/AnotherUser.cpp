#include "support/AnotherUser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace AnotherUser {
namespace {

/// Set in a process started for a part: the part's number and its arguments (a JSON array).
constexpr const char* kPartVariable = "QUINDALORE_TEST_PART";
constexpr const char* kArgsVariable = "QUINDALORE_TEST_PART_ARGS";
/// Starts the line on which a part's process hands back the part's answer (in base 64), among the
/// test program's own output.
const QByteArray kAnswerMark = QByteArrayLiteral("quindalore-test-part-answer:");

/// The number of the next part declared in the current test.
int nextPartNumber() {
    static const ::testing::TestInfo* test = nullptr;
    static int next = 0;
    const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
    if (now != test) {
        test = now;
        next = 0;
    }
    return next++;
}

/// Takes the user's identity in a child process before it runs its program. Only the system
/// calls themselves: the child of a threaded process may run nothing that takes a lock, and the
/// library's wrappers would pass the change on to every thread they know of, which in a child that
/// shares its parent's memory are the parent's.
void becomeTheUser() {
    const gid_t groups[] = {kOwnGroup, kTeam};
    if (::syscall(SYS_setgroups, 2, groups) != 0 ||
        ::syscall(SYS_setresgid, kOwnGroup, kOwnGroup, kOwnGroup) != 0 ||
        ::syscall(SYS_setresuid, kUser, kUser, kUser) != 0)
        ::_exit(125);
}

/// Runs `program` with `arguments` as the user; its exit code and merged output. The exit code
/// is -1 when the program did not start, crashed or did not end.
std::pair<int, QByteArray> runAsTheUser(const QString& program, const QStringList& arguments,
                                        const QProcessEnvironment& environment) {
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setChildProcessModifier(becomeTheUser);
    child.start(program, arguments);
    if (!child.waitForStarted() || !child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return {-1, child.readAll()};
    }
    const QByteArray output = child.readAll();
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, output};
}

} // namespace

bool available() {
    if (::geteuid() != 0)
        return false;
    // The tests make their files in the temporary folder: the user must be able to reach it, which
    // a root folder of mode 700 (some containers have one) prevents for everyone but root; and the
    // user must be able to run the test program from where it was built.
    static const bool reachable = [] {
        const QString script = QStringLiteral(R"(test -w "$1" && test -x "$1" && test -x "$2")");
        return runAsTheUser(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), script, QStringLiteral("sh"), QDir::tempPath(),
                             QCoreApplication::applicationFilePath()},
                            QProcessEnvironment::systemEnvironment())
                   .first == 0;
    }();
    return reachable;
}

bool inPartProcess() {
    return qEnvironmentVariableIsSet(kPartVariable);
}

Part::Part(const Work& work) : m_number(nextPartNumber()) {
    if (!inPartProcess() || qEnvironmentVariableIntValue(kPartVariable) != m_number)
        return;
    QStringList args;
    for (const QJsonValue& arg : QJsonDocument::fromJson(qgetenv(kArgsVariable)).array())
        args << arg.toString();
    const QByteArray answer = work(args);
    std::fflush(stdout);
    std::printf("\n%s%s\n", kAnswerMark.constData(), answer.toBase64().constData());
    std::fflush(stdout);
}

std::optional<QByteArray> Part::run(const QStringList& args) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPartVariable), QString::number(m_number));
    environment.insert(
        QString::fromLatin1(kArgsVariable),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact)));
    const auto [exitCode, output] = runAsTheUser(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))},
        environment);
    const qsizetype mark = output.lastIndexOf(kAnswerMark);
    if (exitCode != 0 || mark < 0) {
        ADD_FAILURE() << "the part run as the user "
                      << (exitCode == 125 ? "could not take its ids" : "failed") << " (exit code " << exitCode
                      << "):\n"
                      << output.toStdString();
        return std::nullopt;
    }
    const qsizetype start = mark + kAnswerMark.size();
    const qsizetype end = output.indexOf('\n', start);
    return QByteArray::fromBase64(output.mid(start, end < 0 ? -1 : end - start));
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
