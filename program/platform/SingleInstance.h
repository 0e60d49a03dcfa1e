#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

/// Keeps the program to one running instance per user and lets a second start hand its command
/// line to the first.
///
/// The first instance holds a lock file in the user's runtime folder for its whole run
/// (WeAreAlone ... EndApp) and, while its main window accepts hand-overs, listens on a local
/// socket in the same folder that only the same user can reach (listen ... stopListening). A
/// second start finds the first through that socket: it asks whether the main window is visible,
/// then sends either the command line or only a request to come to the front.
///
/// Wire format, one request per connection, each line ended by "\n":
///   "STATE"            -> "VISIBLE" or "HIDDEN"
///   "OPEN <base64>"    -> "OK"   (the command line bytes exactly as the second start got them)
///   "ACTIVATE"         -> "OK"
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    /// The folder of the lock file and the socket: the user's private runtime folder, or
    /// privateFolder() where there is none.
    static QString runtimeFolder();
    /// "run" in the per-user data folder, made and kept accessible to its owner alone (0700):
    /// never a folder all users share, where another user could take the lock or the socket first.
    static QString privateFolder();
    static QString lockFilePath();
    static QString serverName();

    /// Takes the lock; true when this process now holds it (it is the first instance).
    bool WeAreAlone();
    /// Releases the lock; from then on a new start runs as a first instance.
    void EndApp();
    bool holdsLock() const;

    /// Starts accepting hand-overs. False (and logged) when the socket cannot be set up.
    bool listen();
    void stopListening();
    bool isListening() const;

    /// Tells STATE requests whether the main window is visible (default: not visible).
    void setVisibilityProbe(std::function<bool()> probe) { m_visible = std::move(probe); }

    // ---- the second start's side ----
    enum class Peer { None, Visible, Hidden };
    /// Looks for a running first instance that listens; None when there is none.
    static Peer findRunning(int timeoutMs = 5000);
    /// Looks again and again, up to `timeoutMs` in all, for the instance that holds the lock to
    /// take hand-overs: one started at the same moment holds it a little before it listens. None
    /// when it never did.
    static Peer waitForRunning(int timeoutMs);
    /// Hands the command line bytes over (the first instance also comes to the front). False when
    /// nothing acknowledged them within the time-out.
    static bool sendCommandLine(const QByteArray& commandLine, int timeoutMs = 5000);
    /// Only asks the first instance to restore and activate its main window.
    static bool sendActivate(int timeoutMs = 5000);

signals:
    /// A second start asked the main window to be restored and brought to the front.
    void activateRequested();
    /// A second start handed over its command line (raw bytes, nothing trimmed).
    void commandLineReceived(const QByteArray& commandLine);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    std::function<bool()> m_visible;
};
