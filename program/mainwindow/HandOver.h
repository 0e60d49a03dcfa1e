#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class FileController;
class Session;
class SingleInstance;
class QTimer;
class frmMain;

/// The receiving side of a second start's hand-over: from the bytes it sent to the project name.
namespace HandOver {

/// The bytes as text in the local encoding; a zero byte stays a character of the text.
QString Decode(const QByteArray& bytes);

/// Leading and trailing blanks removed (the space character only; tabs and zero characters stay),
/// then one pair of enclosing double quotes. Several names or options stay one name.
QString ParseCommand(const QString& sCommand);

/// True when the parsed name holds no file name at all: nothing but blanks, zero characters and
/// one pair of quotes (a second start without a command line sends one zero byte). Such a
/// hand-over only brings the window to the front; it never closes the open project.
bool NamesNoFile(const QString& strFileName);

} // namespace HandOver

/// The main window's listener for a second start: it answers whether the window is visible,
/// brings the window to the front, and opens the project a second start names.
///
/// A named project is never opened inside the delivery: it is kept and opened from the event loop
/// once no start-up, command, transfer or modal window runs, so the open cannot cut into work that
/// yields to the event loop. A monitoring pass is asked to end at its next value and the open
/// follows it. Only the last hand-over kept is opened.
class HandOverListener : public QObject {
    Q_OBJECT
public:
    /// `session` tells whether the start-up, a transfer or a monitoring pass runs; `files` opens
    /// the named project. All three outlive the listener.
    HandOverListener(frmMain& window, Session& session, FileController& files);

    /// Takes the hand-overs of `instance` from now on (null: none, as in tests that need no second
    /// start) and starts listening.
    void attach(SingleInstance* instance);
    /// Listens again after a cancelled exit, unless another start has become the first instance
    /// meanwhile.
    void listen();
    /// The window was asked to close: stops listening and releases the single-instance lock.
    void detach();

    /// A second start handed its command line over; opened once nothing holds it back.
    void HandOverReceived(const QByteArray& commandLine);
    /// The start-up sequence has ended; a hand-over kept meanwhile is opened now.
    void StartUpFinished();

private:
    void processPendingHandOver();
    bool handOverMustWait() const;

    frmMain& m_window;
    Session& m_session;
    FileController& m_files;
    SingleInstance* m_singleInstance = nullptr;
    QTimer* m_handOverRetry = nullptr;
    QByteArray m_pendingHandOver;
    bool m_handOverPending = false;
};
