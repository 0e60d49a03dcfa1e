#include "support/PartProcess.h"

#include "support/AnotherUser.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace PartProcess {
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
    const gid_t groups[] = {AnotherUser::kOwnGroup, AnotherUser::kTeam};
    if (::syscall(SYS_setgroups, 2, groups) != 0 ||
        ::syscall(SYS_setresgid, AnotherUser::kOwnGroup, AnotherUser::kOwnGroup, AnotherUser::kOwnGroup) !=
            0 ||
        ::syscall(SYS_setresuid, AnotherUser::kUser, AnotherUser::kUser, AnotherUser::kUser) != 0)
        ::_exit(125);
}

} // namespace

QString sharedHomeVariable() {
    return QStringLiteral("QUINDALORE_TEST_HOME");
}

Ending runProgram(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, Identity identity) {
    // Only another user's needs a change in the child: the test's runs the program as it is.
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    if (identity == Identity::TheUser)
        child.setChildProcessModifier(becomeTheUser);
    child.start(program, arguments);
    Ending ending;
    if (!child.waitForStarted() || !child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        ending.killed = true;
        ending.output = child.readAll();
        return ending;
    }
    ending.output = child.readAll();
    ending.killed = child.exitStatus() != QProcess::NormalExit;
    ending.code = child.exitCode(); // the signal's number, for a process a signal ended
    return ending;
}

bool inPartProcess() {
    return qEnvironmentVariableIsSet(kPartVariable);
}

Part::Part(const Work& work, Identity identity) : m_number(nextPartNumber()), m_identity(identity) {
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

Ending Part::runToItsEnd(const QStringList& args) const {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kPartVariable), QString::number(m_number));
    environment.insert(
        QString::fromLatin1(kArgsVariable),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact)));
    if (m_identity == Identity::TheTest)
        environment.insert(sharedHomeVariable(), QFileInfo(TestEnvironment::dataDir()).path());
    else
        environment.remove(sharedHomeVariable());
    Ending ending = runProgram(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))},
        environment, m_identity);
    const qsizetype mark = ending.output.lastIndexOf(kAnswerMark);
    if (mark >= 0) {
        const qsizetype start = mark + kAnswerMark.size();
        const qsizetype end = ending.output.indexOf('\n', start);
        ending.answer = QByteArray::fromBase64(ending.output.mid(start, end < 0 ? -1 : end - start));
    }
    return ending;
}

std::optional<QByteArray> Part::run(const QStringList& args) const {
    const Ending ending = runToItsEnd(args);
    if (ending.killed || ending.code != 0 || !ending.answer) {
        ADD_FAILURE() << "the part run in a process of its own "
                      << (!ending.killed && ending.code == 125 ? "could not take its ids" : "failed")
                      << " (exit code " << ending.code << "):\n"
                      << ending.output.toStdString();
        return std::nullopt;
    }
    return ending.answer;
}

} // namespace PartProcess
