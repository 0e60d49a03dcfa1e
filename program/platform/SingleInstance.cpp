/*
 * Decides by a lock file which process is the first instance, and carries one-line requests from a
 * later start to it over a local socket. The asking side is static and blocking: findRunning,
 * sendCommandLine and sendActivate go through exchange(), which opens a connection for a single
 * request and reply. The answering side runs on signals: onNewConnection wires up each socket, and
 * onReadyRead gathers bytes until a line is whole, replies, then emits. WeAreAlone must have
 * returned true before listen is called, since listen clears away a socket file in its path on the
 * strength of that lock.
 */
#include "platform/SingleInstance.h"

#include "platform/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <utility>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
// A request line longer than this is not a command line; the connection is dropped.
constexpr qsizetype kMaxRequest = 64 * 1024;

// Only a process of the same user may hand over; the socket's folder and mode already keep
// others out, the peer's credentials make sure of it.
bool peerIsSameUser(QLocalSocket* socket) {
#ifdef Q_OS_LINUX
    ucred cred{};
    socklen_t len = sizeof(cred);
    // The kernel records these credentials when the peer connects, so they do not depend on
    // anything the peer sends. A failed query counts as another user.
    if (getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == getuid();
#else
    Q_UNUSED(socket);
    return true;
#endif
}

// One request and its one-line answer, all within the time-out; the empty text when none came.
QByteArray exchange(const QByteArray& request, int timeoutMs) {
    // One deadline covers connecting, writing and reading: if connecting takes 2000 of 5000 ms,
    // the other two share the remaining 3000.
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(SingleInstance::serverName());
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return {};
    socket.write(request);
    socket.write("\n");
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return {};
    QByteArray reply;
    // The reply may arrive in pieces, so reading goes on until the newline. A peer that hangs up
    // first ends the wait and gives the empty text, which callers take as no answer.
    while (!reply.contains('\n')) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0 || !socket.waitForReadyRead(static_cast<int>(left)))
            return {};
        reply += socket.readAll();
    }
    socket.disconnectFromServer();
    return reply.left(reply.indexOf('\n'));
}
} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
    // The server closes while the lock is still held; otherwise a new start could take the lock
    // and set up its own socket at the same path while this one is being torn down.
    stopListening();
    EndApp();
}

QString SingleInstance::runtimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? privateFolder() : folder;
}

QString SingleInstance::privateFolder() {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                               .filePath(QStringLiteral("run"));
    QDir().mkpath(folder);
    // Set on each call and not only on creation, so a folder that already existed with wider
    // access is narrowed too.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QString SingleInstance::lockFilePath() {
    return QDir(runtimeFolder()).filePath(QStringLiteral("Quindalore.lock"));
}

QString SingleInstance::serverName() {
    return QDir(runtimeFolder()).filePath(QStringLiteral("Quindalore.socket"));
}

bool SingleInstance::WeAreAlone() {
    if (m_lock && m_lock->isLocked())
        return true;
    m_lock = std::make_unique<QLockFile>(lockFilePath());
    // Only a lock whose process has ended is stale; a long run never loses its lock to age.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return true;
    qCInfo(lcApp) << "another instance holds" << lockFilePath();
    // The lock object goes as well, so m_lock is set only while this process holds the lock, and a
    // later call tries afresh.
    m_lock.reset();
    return false;
}

void SingleInstance::EndApp() {
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}

bool SingleInstance::holdsLock() const {
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::listen() {
    if (m_server)
        return true;
    auto* server = new QLocalServer(this);
    // Must come before listen(): the option is applied when the socket is created.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName())) {
        // The socket file of an instance that ended without cleaning up; we hold the lock, so no
        // live instance can be listening on it.
        QLocalServer::removeServer(serverName());
        if (!server->listen(serverName())) {
            qCWarning(lcApp) << "cannot accept hand-overs on" << serverName() << server->errorString();
            // m_server is still null here, so a later call can try again.
            delete server;
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
    return true;
}

void SingleInstance::stopListening() {
    if (!m_server)
        return;
    m_server->close();
    // Accepted sockets are children of the server, so connections still open are deleted with it.
    delete m_server;
    m_server = nullptr;
}

bool SingleInstance::isListening() const {
    return m_server && m_server->isListening();
}

void SingleInstance::onNewConnection() {
    // m_server is checked again each round because onReadyRead can emit a signal whose handler
    // calls stopListening.
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!peerIsSameUser(socket)) {
            qCWarning(lcApp) << "hand-over from another user refused";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void SingleInstance::onReadyRead(QLocalSocket* socket) {
    // An unfinished request is kept in a property of its own socket, so connections cannot mix:
    // "ACTI" followed by "VATE\n" is handled as "ACTIVATE".
    QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf('\n');
    if (end < 0) {
        if (buffer.size() > kMaxRequest) {
            socket->abort();
            return;
        }
        socket->setProperty("request", buffer);
        return;
    }
    const QByteArray line = buffer.left(end);
    socket->setProperty("request", QByteArray());
    if (line == "STATE") {
        const bool visible = m_visible && m_visible();
        socket->write(visible ? "VISIBLE\n" : "HIDDEN\n");
        socket->flush();
        return;
    }
    if (line == "ACTIVATE") {
        // The reply is flushed before the signal, because a directly connected handler may run for
        // long while the other side's time-out counts down.
        socket->write("OK\n");
        socket->flush();
        emit activateRequested();
        return;
    }
    if (line.startsWith("OPEN ")) {
        const auto decoded =
            QByteArray::fromBase64Encoding(line.mid(5), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            // Closing without "OK" makes sendCommandLine return false on the other side.
            socket->abort();
            return;
        }
        socket->write("OK\n");
        socket->flush();
        const QByteArray commandLine = *decoded;
        emit activateRequested();
        emit commandLineReceived(commandLine);
        return;
    }
    qCWarning(lcApp) << "unknown hand-over request dropped";
    socket->abort();
}

SingleInstance::Peer SingleInstance::findRunning(int timeoutMs) {
    const QByteArray reply = exchange("STATE", timeoutMs);
    // Anything but the two known words, including the empty text of a failed exchange, counts as
    // no instance.
    if (reply == "VISIBLE")
        return Peer::Visible;
    if (reply == "HIDDEN")
        return Peer::Hidden;
    return Peer::None;
}

SingleInstance::Peer SingleInstance::waitForRunning(int timeoutMs) {
    constexpr int kLookAgainMs = 100;
    QDeadlineTimer deadline(timeoutMs);
    bool said = false;
    for (;;) {
        // At least 1 ms is passed, so a deadline that ran out during the pause still gets a last
        // look.
        const Peer peer = findRunning(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)));
        if (peer != Peer::None || deadline.hasExpired())
            return peer;
        if (!std::exchange(said, true))
            qCInfo(lcApp) << "another instance holds the lock but takes no hand-over yet; waiting";
        // The pause never outlasts the deadline: with 250 ms and looks that fail at once, the
        // pauses are about 100, 100 and 50 ms.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(kLookAgainMs, deadline.remainingTime())));
    }
}

bool SingleInstance::sendCommandLine(const QByteArray& commandLine, int timeoutMs) {
    // Base64 holds no newline, so a command line containing one still travels as a single request
    // line.
    return exchange("OPEN " + commandLine.toBase64(), timeoutMs) == "OK";
}

bool SingleInstance::sendActivate(int timeoutMs) {
    return exchange("ACTIVATE", timeoutMs) == "OK";
}
