/*
 * Exercises the single-instance lock, the hand-over of a project between two processes and the
 * helpers that read command lines. The test executable is started again as its own second start:
 * startSecondStart passes the answer, the command line and the wait time in environment variables,
 * and the initializer of g_secondStart picks them up, calls StartUp::HandleExistingInstance and
 * exits. The child prints its boxes as encoded lines, which resultOf turns back into text.
 * Meanwhile the parent has to keep its event loop turning, because its own SingleInstance serves
 * the socket. Two tests start the real program offscreen and judge it by the .tmp working copies
 * that appear beside the projects.
 */
#include "app/StartUp.h"
#include "mainwindow/HandOver.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// This test program doubles as the second start: with QUINDALORE_TEST_SECOND_START set to the
// answer for the question ("OK" or "Cancel") it runs the second start's part with its arguments
// as the command line, prints every box it was asked to show and ends before the tests run.
namespace {
const int g_secondStart = [] {
    const QByteArray answer = qgetenv("QUINDALORE_TEST_SECOND_START");
    // An unset and an empty variable look the same here, so the ordinary test run stores 0 and
    // goes on, while a second start needs a non-empty answer.
    if (answer.isEmpty())
        return 0;
    int argc = 1;
    // QCoreApplication keeps referring to argc and argv, so all three are locals that live as long
    // as app, and name is a writable array rather than a literal.
    char name[] = "second-start";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // Has to be in place before HandleExistingInstance is called, since nobody could click a real
    // box. An answer other than "OK" counts as Cancel.
    MessageLayer::setHandler([answer](const MessageRecord& box) {
        // Percent encoding keeps a box on one output line: the carriage return in the question
        // becomes %0D and a line feed would become %0A, so the reader can split at '\n'.
        std::printf("BOX %d %s\n", box.style, box.text.toUtf8().toPercentEncoding().constData());
        std::fflush(stdout);
        return answer == "OK" ? vb::vbOK : vb::vbCancel;
    });
    const QByteArray commandLine = qgetenv("QUINDALORE_TEST_COMMAND_LINE");
    const QByteArray waitMs = qgetenv("QUINDALORE_TEST_WAIT_MS");
    // Without a wait time the program's own default applies; text that is not a number would give
    // 0.
    StartUp::HandleExistingInstance(commandLine,
                                    waitMs.isEmpty() ? StartUp::kHandOverWaitMs : waitMs.toInt());
    // Exits from inside the initializer, so main is not reached and the child runs no tests.
    // std::exit does not unwind the stack, so app is not destroyed on the way out.
    std::exit(0);
}();

// What a finished second start left behind: one "style text" string per box in the order shown,
// and the exit code, which is -1 until resultOf fills it in.
struct SecondStart {
    QStringList boxes;
    int exitCode = -1;
};

// Starts the second start; it waits at most `waitMs` for a first instance that takes hand-overs
// and says on its error channel when it begins to wait.
void startSecondStart(QProcess& process, const QByteArray& answer, const QByteArray& commandLine,
                      int waitMs) {
    // The child keeps the parent's environment and gets four variables on top; Qt derives the
    // user's folders from variables such as HOME.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUINDALORE_TEST_SECOND_START"), QString::fromLatin1(answer));
    env.insert(QStringLiteral("QUINDALORE_TEST_COMMAND_LINE"), QString::fromLocal8Bit(commandLine));
    env.insert(QStringLiteral("QUINDALORE_TEST_WAIT_MS"), QString::number(waitMs));
    // Turns on the info messages of this category, because the test of the waiting start looks for
    // one of them on standard error.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quindalore.app.info=true"));
    process.setProcessEnvironment(env);
    process.start(QCoreApplication::applicationFilePath(), {});
}

// Call it after the process has finished, as the exit code means nothing before. Reading takes the
// output out of the process object, so a second call would find no boxes. For "BOX 3 A%0DB" mid(4)
// leaves "3 A%0DB", which decodes to "3 A", a carriage return and "B". The empty piece after the
// last '\n' fails the "BOX " test and is dropped.
SecondStart resultOf(QProcess& process) {
    SecondStart result;
    result.exitCode = process.exitCode();
    for (const QByteArray& line : process.readAllStandardOutput().split('\n'))
        if (line.startsWith("BOX "))
            result.boxes << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(4)));
    return result;
}

// Runs the second start to its end while this process keeps serving the hand-over socket.
SecondStart runSecondStart(const QByteArray& answer, const QByteArray& commandLine, int waitMs = 15000) {
    QProcess process;
    // Connected before the start so that the end of a quick child cannot be missed.
    QSignalSpy finished(&process, &QProcess::finished);
    startSecondStart(process, answer, commandLine, waitMs);
    // This wait runs the event loop, which lets a FirstInstance in this process answer the child;
    // a blocking waitForFinished would leave the child without an answer. The default wait of
    // 15000 ms is shorter than these 30000 ms, so a child that finds no listener can give up
    // before the test does.
    EXPECT_TRUE(finished.wait(30000));
    return resultOf(process);
}

// Has the form the child prints: the style as a decimal number, a blank, then the text with its
// carriage return restored.
const QString kQuestion = QString::number(vb::vbOKCancel | vb::vbQuestion) +
                          QStringLiteral(" Quindalore is already running!\rDo you wish to close any existing "
                                         "opened project and open the selected project?");

// A running first instance that holds the lock and listens. Members are built in the order
// declared, so guard must stay ahead of the spies that connect to it. The probe captures this, so
// the object has to stay where it was built.
struct FirstInstance {
    SingleInstance guard;
    bool visible = true;
    QSignalSpy commands{&guard, &SingleInstance::commandLineReceived};
    QSignalSpy activations{&guard, &SingleInstance::activateRequested};
    FirstInstance() {
        EXPECT_TRUE(guard.WeAreAlone());
        // Set before listen(), so that the first second start already gets the value of visible.
        // The member is read at each call, which lets a test change it between two starts.
        guard.setVisibilityProbe([this] { return visible; });
        EXPECT_TRUE(guard.listen());
    }
};
} // namespace

TEST(SingleInstance, WithoutARuntimeFolderTheLockLivesInAFolderOfTheUserAlone) {
    const QString folder = SingleInstance::privateFolder();
    EXPECT_TRUE(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)));
    // Canonical paths resolve links, so a temporary folder reached through a link would still be
    // recognised.
    EXPECT_NE(QDir(folder).canonicalPath(), QDir(QDir::tempPath()).canonicalPath());
    ASSERT_TRUE(QFileInfo(folder).isDir());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(QFileInfo(folder).permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ExeOwner));
    // One bit left for the group or others is enough to fail here, whereas testFlags above wants
    // all three owner bits set.
    EXPECT_FALSE(QFileInfo(folder).permissions() & others);
    // A folder that was opened to others is closed again.
    QFile::setPermissions(folder,
                          QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    // Called for its side effect on the existing folder; the returned path is not needed.
    SingleInstance::privateFolder();
    EXPECT_FALSE(QFileInfo(folder).permissions() & others);
}

TEST(SingleInstance, LockIsHeldForTheRunAndFreeAfterEndApp) {
    SingleInstance first;
    ASSERT_TRUE(first.WeAreAlone());
    SingleInstance second;
    EXPECT_FALSE(second.WeAreAlone());
    // A first instance that released its lock while its window is still up: a new start is first.
    first.EndApp();
    // The same object was refused before and gets the lock now, so WeAreAlone tries again at each
    // call instead of repeating an earlier answer. The same holds for first, which is refused once
    // second has the lock.
    EXPECT_TRUE(second.WeAreAlone());
    EXPECT_FALSE(first.WeAreAlone());
}

TEST(SingleInstance, SecondStartHandsItsCommandLineOverOnOK) {
    FirstInstance first;
    // The blank inside the quotes shows that the line travels as a whole and is not split into
    // arguments.
    const QByteArray commandLine = "\"/home/me/My Projects/Axis1.qdx\"";
    const SecondStart second = runSecondStart("OK", commandLine);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.boxes, QStringList{kQuestion});
    ASSERT_EQ(first.commands.size(), 1);
    // Delivered exactly as the second start got it; the receiver strips the quotes.
    const QByteArray received = first.commands.at(0).at(0).toByteArray();
    EXPECT_EQ(received, commandLine);
    EXPECT_EQ(HandOver::ParseCommand(HandOver::Decode(received)),
              QStringLiteral("/home/me/My Projects/Axis1.qdx"));
    // OK brings the window to the front as well, once, in addition to the command line.
    EXPECT_EQ(first.activations.size(), 1);
}

// The activation does not depend on the answer: it is counted once here, as after OK, but no
// command line arrives.
TEST(SingleInstance, CancelOnlyBringsTheRunningWindowToTheFront) {
    FirstInstance first;
    const SecondStart second = runSecondStart("Cancel", "/home/me/Axis2.qdx");
    EXPECT_EQ(second.boxes, QStringList{kQuestion});
    EXPECT_EQ(first.commands.size(), 0);
    EXPECT_EQ(first.activations.size(), 1);
}

TEST(SingleInstance, NoCommandLineAsksOnlyWhenTheRunningWindowIsHidden) {
    FirstInstance first;
    // With a visible window and nothing to open there is nothing to ask, so the child's prepared
    // "OK" goes unused.
    SecondStart second = runSecondStart("OK", "");
    EXPECT_TRUE(second.boxes.isEmpty());
    EXPECT_EQ(first.commands.size(), 0);
    EXPECT_EQ(first.activations.size(), 1);

    // The spies add up over both starts: from here commands goes from 0 to 1 and activations from
    // 1 to 2.
    first.visible = false;
    second = runSecondStart("OK", "");
    EXPECT_EQ(second.boxes, QStringList{kQuestion});
    ASSERT_EQ(first.commands.size(), 1);
    const QByteArray received = first.commands.at(0).at(0).toByteArray();
    // An empty command line is delivered as a single NUL byte, which NamesNoFile must take for "no
    // file".
    EXPECT_EQ(received, QByteArray(1, '\0'));
    EXPECT_TRUE(HandOver::NamesNoFile(HandOver::ParseCommand(HandOver::Decode(received))));
    EXPECT_EQ(first.activations.size(), 2);
}

TEST(SingleInstance, SecondStartEndsSilentlyWhenNoInstanceListensInTime) {
    SingleInstance first;
    ASSERT_TRUE(first.WeAreAlone()); // holds the lock and never attaches its listener
    // The short wait of 300 ms runs out without a listener; the child then ends with code 0 and
    // asks nothing.
    const SecondStart second = runSecondStart("OK", "/home/me/Axis1.qdx", 300);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.boxes.isEmpty());
}

// Two copies started at the same moment: the one that lost the lock waits for the winner to take
// hand-overs and hands its project over.
TEST(SingleInstance, ASecondStartWaitsForTheFirstToTakeHandOvers) {
    // FirstInstance cannot be used here because its constructor already calls listen().
    SingleInstance first;
    ASSERT_TRUE(first.WeAreAlone()); // holds the lock but has not attached its listener yet
    QSignalSpy commands(&first, &SingleInstance::commandLineReceived);
    QProcess process;
    QSignalSpy finished(&process, &QProcess::finished);
    // The child may wait 60000 ms, twice the time allowed for its notice below, so it should still
    // be waiting when listen() is called.
    startSecondStart(process, "OK", "/home/me/Axis1.qdx", 60000);
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Output arrives in pieces, so it is gathered and the notice is searched for in the
            // whole. A child that has already ended stops the wait early; the assertion after it
            // tells the two outcomes apart and prints what was said.
            said += process.readAllStandardError();
            return said.contains("takes no hand-over yet; waiting") ||
                   process.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_TRUE(said.contains("takes no hand-over yet; waiting")) << said.constData();
    // The lock is held since the beginning; probe and listener are added only after the child has
    // said that it waits.
    first.setVisibilityProbe([] { return true; });
    ASSERT_TRUE(first.listen());
    EXPECT_TRUE(finished.wait(30000));
    const SecondStart second = resultOf(process);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.boxes, QStringList{kQuestion});
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands.at(0).at(0).toByteArray(), QByteArray("/home/me/Axis1.qdx"));
}

TEST(SingleInstance, StoppedListenerTakesNoHandOver) {
    FirstInstance first;
    first.guard.stopListening();
    EXPECT_FALSE(first.guard.isListening());
    EXPECT_EQ(SingleInstance::findRunning(2000), SingleInstance::Peer::None);
    // Listening again (an exit cancelled at the save question) takes hand-overs again.
    ASSERT_TRUE(first.guard.listen());
    // The window counts as visible and no file is named, so the hand-over consists of one
    // activation.
    runSecondStart("OK", "");
    EXPECT_EQ(first.activations.size(), 1);
}

TEST(SingleInstance, SocketIsPrivateToTheUser) {
    FirstInstance first;
    // The server name is used as a path, so it has to name the socket file itself. For a file that
    // does not exist no permission is reported, and the check for WriteOwner would fail.
    const QFile::Permissions perms = QFile::permissions(SingleInstance::serverName());
    EXPECT_TRUE(perms & QFile::WriteOwner);
    EXPECT_FALSE(perms & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadGroup | QFile::ReadOther));
}

TEST(HandOver, ParseCommandTrimsBlanksAndOnePairOfQuotes) {
    // Outer blanks go first, then one pair of quotes, and nothing is trimmed after that: the third
    // case loses its outer blanks and the quotes but keeps the blanks inside them. A tab is no
    // blank here, a quote without its partner stays, and text after a blank remains part of the
    // name.
    struct Case {
        const char* sent;
        const char* name;
    } cases[] = {
        {"\"C:\\My Projects\\Axis1.qdx\"", "C:\\My Projects\\Axis1.qdx"},
        {"   /w/Axis1.qdx  ", "/w/Axis1.qdx"},
        {"  \" /w/My Axis.qdx \"  ", " /w/My Axis.qdx "},
        {"\"/w/Axis1.qdx", "\"/w/Axis1.qdx"},
        {"/w/Axis1.qdx\"", "/w/Axis1.qdx\""},
        {"\"", "\""},
        {"\"\"", ""},
        {"\t/w/a.qdx", "\t/w/a.qdx"},
        {"/w/a.qdx -x /w/b.qdx", "/w/a.qdx -x /w/b.qdx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandOver::ParseCommand(QString::fromUtf8(c.sent)), QString::fromUtf8(c.name)) << c.sent;
}

TEST(HandOver, OnlyANameWithoutAFileIsTreatedAsActivation) {
    EXPECT_TRUE(HandOver::NamesNoFile(QString()));
    EXPECT_TRUE(HandOver::NamesNoFile(QString(QChar(u'\0'))));
    EXPECT_TRUE(HandOver::NamesNoFile(QStringLiteral("\" \"")));
    EXPECT_TRUE(HandOver::NamesNoFile(QStringLiteral("\"\"")));
    // A lone quote is not a pair, so it stays and counts as a name; quotes around nothing or
    // around a blank do not.
    EXPECT_FALSE(HandOver::NamesNoFile(QStringLiteral("\"")));
    EXPECT_FALSE(HandOver::NamesNoFile(QStringLiteral("/w/Axis1.qdx")));
}

TEST(StartUp, CommandLineQuotesAndRequiredFiles) {
    EXPECT_EQ(StartUp::StripEnclosingQuotes(QStringLiteral("\"/w/My Axis.qdx\"")),
              QStringLiteral("/w/My Axis.qdx"));
    EXPECT_EQ(StartUp::StripEnclosingQuotes(QStringLiteral("\"/w/a.qdx")), QStringLiteral("\"/w/a.qdx"));
    EXPECT_EQ(StartUp::StripEnclosingQuotes(QStringLiteral("\"")), QStringLiteral("\""));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VexInfo.mdb"));
    QString error;
    EXPECT_FALSE(StartUp::CheckRequiredFiles(path, error));
    EXPECT_EQ(error, path + QStringLiteral(" file was not found in its path!"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The check thus passes on a file without content.
    QFile(path).open(QIODevice::WriteOnly);
    // Cleared so that the last expectation shows that success writes no message.
    error.clear();
    EXPECT_TRUE(StartUp::CheckRequiredFiles(path, error));
    EXPECT_TRUE(error.isEmpty());
    // A hidden file is not found.
    const QString hidden = dir.filePath(QStringLiteral(".VexInfo.mdb"));
    QFile(hidden).open(QIODevice::WriteOnly);
    EXPECT_FALSE(StartUp::CheckRequiredFiles(hidden, error));
}

namespace {
// Lets the other process work until `done` holds or the time is up (events keep being processed).
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it gets a last look after the final pause,
    // and a condition that already holds succeeds even with a timeout of 0.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}
} // namespace

TEST(SingleInstance, TheRunningProgramOpensTheProjectASecondStartHandsOver) {
    QTemporaryDir dir;
    const QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    const QString axis2 = dir.filePath(QStringLiteral("My Axis 2.qdx"));
    const QString templatePath = TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw");
    ASSERT_TRUE(QFile::copy(templatePath, axis1));
    ASSERT_TRUE(QFile::copy(templatePath, axis2));

    // The program itself, started with a project, no device on the line.
    QProcess first;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(TestEnvironment::programDir() + QStringLiteral("/Quindalore"), {axis1});
    ASSERT_TRUE(first.waitForStarted(10000));
    // A working copy bears the project's name with .tmp in place of .qdx; from outside the process
    // it is the sign that the project is open.
    const QString workingCopy1 = dir.filePath(QStringLiteral("Axis1.tmp"));
    const QString workingCopy2 = dir.filePath(QStringLiteral("My Axis 2.tmp"));
    // The second start must not come earlier, or the hand-over could meet a program that is still
    // opening its first project.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(workingCopy1); }, 60000))
        << "the first project was not opened";

    const SecondStart second = runSecondStart("OK", "\"" + axis2.toLocal8Bit() + "\"");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(second.boxes, QStringList{kQuestion});
    // Both halves are polled together, since the switch takes time: the new copy must be there and
    // the old one gone.
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(workingCopy2) && !QFile::exists(workingCopy1); }, 30000))
        << "the handed-over project was not opened in place of the first";
    // Killing avoids any question at exit, and waiting afterwards lets the process end before its
    // folder is removed.
    first.kill();
    first.waitForFinished(10000);
}

TEST(StartUp, ARelativeProjectNameIsTakenFromTheFolderItWasGivenIn) {
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // Read back after the change instead of using dir.path(), because the system may report a
    // folder reached through a link under another path.
    const QByteArray folder = QDir::current().absolutePath().toLocal8Bit();
    // Relative names get the folder in front, lose quotes and outer blanks and have ".." resolved,
    // although no folder sub exists. Absolute names and lines that name nothing come back byte for
    // byte, quotes and blanks included.
    const struct {
        QByteArray commandLine;
        QByteArray expected;
    } cases[] = {
        {"Axis1.qdx", folder + "/Axis1.qdx"},
        {"\"My Axis.qdx\"", folder + "/My Axis.qdx"},
        {"  sub/../Axis1.qdx ", folder + "/Axis1.qdx"},
        {"/w/Axis1.qdx", "/w/Axis1.qdx"},
        {"\"/w/My Axis.qdx\"", "\"/w/My Axis.qdx\""},
        {"", ""},
        {"   ", "   "},
        {"\"\"", "\"\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StartUp::WithAbsolutePath(c.commandLine), c.expected) << c.commandLine.constData();
    // The current folder belongs to the whole process; left as it is, later tests would run in a
    // folder that has been deleted.
    QDir::setCurrent(before);
}

TEST(StartUp, TheProgramOpensAProjectNamedRelativeToTheFolderItWasStartedIn) {
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Axis1.qdx"));
    ASSERT_TRUE(QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), project));

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Sets the folder for the child alone; the bare name "Axis1.qdx" can be found there and not in
    // the folder of the test.
    program.setWorkingDirectory(dir.path());
    program.start(TestEnvironment::programDir() + QStringLiteral("/Quindalore"),
                  {QStringLiteral("Axis1.qdx")});
    ASSERT_TRUE(program.waitForStarted(10000));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(dir.filePath(QStringLiteral("Axis1.tmp"))); }, 60000))
        << "the project was not opened";
    program.kill();
    program.waitForFinished(10000);
}
