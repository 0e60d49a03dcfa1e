/*
 * Prepares the command line, checks that the servo database is there, and deals with an instance
 * already running. HandleExistingInstance first asks what kind of peer runs, then hands it the
 * command line or only activates it.
 */
#include "project/StartUp.h"

#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"

#include <QFileInfo>

namespace {
SingleInstance* g_instance = nullptr;
bool g_startingUp = false;
} // namespace

QByteArray StartUp::CommandLine(int argc, char** argv) {
    QByteArrayList parts;
    // Starts at 1 to leave out the program name. Joining with spaces loses the borders between
    // arguments: "a" and "b c" become "a b c".
    for (int i = 1; i < argc; ++i)
        parts << QByteArray(argv[i]);
    return parts.join(' ');
}

QString StartUp::StripEnclosingQuotes(const QString& text) {
    // A lone quote is both front and back, so the size test leaves it as it is. One pair is
    // removed, not nested ones.
    if (text.size() >= 2 && text.front() == QLatin1Char('"') && text.back() == QLatin1Char('"'))
        return text.mid(1, text.size() - 2);
    return text;
}

bool StartUp::CheckRequiredFiles(const QString& servoDatabasePath, QString& strErrorFile) {
    const QFileInfo info(servoDatabasePath);
    // A folder or a hidden file counts as missing too.
    if (!info.exists() || !info.isFile() || info.isHidden()) {
        strErrorFile = servoDatabasePath + QStringLiteral(" file was not found in its path!");
        return false;
    }
    return true;
}

void StartUp::HandleExistingInstance(const QByteArray& commandLine) {
    const SingleInstance::Peer peer = SingleInstance::findRunning();
    if (peer == SingleInstance::Peer::None) {
        qCInfo(lcApp) << "another instance holds the lock but takes no hand-over; ending";
        return;
    }
    if (!commandLine.isEmpty() || peer == SingleInstance::Peer::Hidden) {
        const int answer = MsgBox(QStringLiteral("Quindalore is already running!\r"
                                                 "Do you wish to close any existing opened project "
                                                 "and open the selected project?"),
                                  vb::vbOKCancel | vb::vbQuestion);
        if (answer == vb::vbOK) {
            // An empty command line travels as one zero byte, as the running instance expects.
            if (!SingleInstance::sendCommandLine(commandLine.isEmpty() ? QByteArray(1, '\0') : commandLine))
                qCInfo(lcApp) << "the running instance did not acknowledge the hand-over in time";
            return; // the running instance comes to the front with the hand-over
        }
    }
    // Reached when there was nothing to ask or the user cancelled: the peer is activated and its
    // project is not replaced.
    SingleInstance::sendActivate();
}

SingleInstance* StartUp::Instance() {
    return g_instance;
}

bool StartUp::IsStartingUp() {
    return g_startingUp;
}
