#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class Session;
class SingleInstance;
class frmMain;

/// The program's one main window, set by the start-up when it is made and cleared at the exit.
/// Nothing in the program reads it back: every part is handed what it needs (the session, its
/// project, its owner). Tests of the start-up find the window through it.
extern frmMain* fMainForm;

/// Program entry and start-up: the single-instance decision, the start-up sequence of the first
/// instance and the hand-over of a second start.
namespace StartUp {

/// The process command line as one text: the arguments after the program name joined by one
/// blank (a second start hands it over exactly like this, nothing trimmed).
QByteArray CommandLine(int argc, char** argv);

/// One pair of enclosing double quotes removed when the text is at least two characters long and
/// both its first and its last character are a double quote.
QString StripEnclosingQuotes(const QString& text);

/// How long a second start waits at most for the instance holding the lock to take hand-overs.
inline constexpr int kHandOverWaitMs = 15000;

/// The command line with a project named by a relative path made absolute against this process's
/// current folder (quotes and blanks around the name go with it): the running instance that opens
/// it works in another folder, and an open moves the current folder to the project's. An empty
/// or absolute name is returned unchanged.
QByteArray WithAbsolutePath(const QByteArray& commandLine);

/// True when the servo parameter database is present as an ordinary, visible file; otherwise
/// false with the problem in `strErrorFile`.
bool CheckRequiredFiles(const QString& servoDatabasePath, QString& strErrorFile);

/// Registers the utility library beside the program when no valid record binds it yet (a fresh
/// install). When none can be made, says once why and where (the settings folder may not be
/// written, say): without the library no project opens. True when a valid record exists.
bool RegisterUtilityLibrary();

/// The second start's part: finds the running instance, asks whether its project is to be
/// replaced (when this start names a file or the running window is not visible), hands the
/// command line over on OK and has the running window brought to the front. A running instance
/// that does not take hand-overs yet (it started at the same moment) is waited for up to
/// `waitMs`; silent when none answers by then.
void HandleExistingInstance(const QByteArray& commandLine, int waitMs = kHandOverWaitMs);

/// The first instance's start-up, each step only after the previous one returned; ends by opening
/// the project the command line names or by offering the Open dialog. `mainWindow` holds the main
/// window, which shows `session`, once it is made. False when the program must end at once (a
/// required file is missing).
bool StartNewInstance(const QByteArray& commandLine, Session& session, std::unique_ptr<frmMain>& mainWindow);

/// The process entry: returns the exit code. The first instance runs the start-up sequence and
/// the event loop; a second start hands over and ends.
int Main(int argc, char** argv);

/// Marks `session`'s start-up phase (Session::IsStartingUp) for its lifetime; the start-up
/// sequence holds one, and so may a test.
class StartingUpScope {
public:
    explicit StartingUpScope(Session& session);
    ~StartingUpScope();
    StartingUpScope(const StartingUpScope&) = delete;
    StartingUpScope& operator=(const StartingUpScope&) = delete;

private:
    Session& m_session;
    bool m_previous;
};

} // namespace StartUp
