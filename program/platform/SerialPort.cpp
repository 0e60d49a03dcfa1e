#include "platform/SerialPort.h"

#include "platform/Logging.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <time.h>
#include <unistd.h>

namespace {
qint64 monotonicMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

/// Milliseconds from microseconds, rounded up as QDeadlineTimer::remainingTime rounds: a wait is
/// never cut short.
qint64 millisecondsUp(qint64 micros) {
    return micros <= 0 ? micros / 1000 : (micros + 999) / 1000;
}

/// `count` Latin-1 characters into `line`, in the storage it already has when there is room: a
/// line read at every exchange then costs no allocation.
void setLatin1(QString& line, const char* data, qsizetype count) {
    line.resize(count);
    if (count == 0) {
        if (line.isNull())
            line = QStringLiteral("");
        return;
    }
    QChar* out = line.data();
    for (qsizetype i = 0; i < count; ++i)
        out[i] = QChar(static_cast<uchar>(data[i]));
}

SerialPort::PortPathResolver& resolverSlot() {
    static SerialPort::PortPathResolver resolver;
    return resolver;
}

QSerialPort::Parity parityOf(QChar letter) {
    switch (letter.toLower().toLatin1()) {
    case 'e':
        return QSerialPort::EvenParity;
    case 'o':
        return QSerialPort::OddParity;
    case 'm':
        return QSerialPort::MarkParity;
    case 's':
        return QSerialPort::SpaceParity;
    default:
        return QSerialPort::NoParity;
    }
}
} // namespace

SerialPort::SerialPort(QObject* parent) : QObject(parent), m_port(std::make_unique<QSerialPort>()) {
    connect(m_port.get(), &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError error) { onError(static_cast<int>(error)); });
    connect(m_port.get(), &QSerialPort::readyRead, this, &SerialPort::readyRead);
}

SerialPort::~SerialPort() {
    if (m_port->isOpen())
        m_port->close();
}

void SerialPort::setPortPathResolver(PortPathResolver resolver) {
    resolverSlot() = std::move(resolver);
}

QString SerialPort::defaultPortPath(int portNumber) {
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

QString SerialPort::resolvePortPath(const QString& portName) {
    static const QRegularExpression comName(QStringLiteral("^COM([0-9]{1,3})$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comName.match(portName);
    if (!match.hasMatch())
        return portName;
    const int number = match.captured(1).toInt();
    if (const PortPathResolver& resolver = resolverSlot()) {
        const QString path = resolver(number);
        if (!path.isEmpty())
            return path;
    }
    return defaultPortPath(number);
}

bool SerialPort::parseSettings(const QString& text, Framing& out) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    bool okBaud = false, okData = false, okStop = false;
    Framing f;
    f.baud = parts[0].trimmed().toInt(&okBaud);
    const QString parity = parts[1].trimmed().toLower();
    f.dataBits = parts[2].trimmed().toInt(&okData);
    f.stopBits = parts[3].trimmed().toInt(&okStop);
    if (!okBaud || f.baud <= 0 || !okData || f.dataBits < 5 || f.dataBits > 8 || !okStop ||
        (f.stopBits != 1 && f.stopBits != 2))
        return false;
    if (parity.size() != 1 || !QStringLiteral("neoms").contains(parity))
        return false;
    f.parity = parity.at(0);
    out = f;
    return true;
}

bool SerialPort::setSettings(const QString& settings) {
    Framing wanted;
    if (!parseSettings(settings, wanted)) {
        qCWarning(lcSerial) << "refused framing" << settings;
        return false;
    }
    m_settings = settings;
    m_framing = wanted;
    if (!m_port->isOpen())
        return true;
    return applyFraming(wanted, false);
}

bool SerialPort::applyFraming(const Framing& wanted, bool whole) {
    bool ok = true;
    // A pseudo-terminal keeps 8 data bits and no parity whatever is asked, and setting either on
    // an open port fails; so after opening only what changed is sent (in practice the baud rate).
    if (whole || wanted.baud != m_applied.baud)
        ok = m_port->setBaudRate(wanted.baud) && ok;
    if (whole || wanted.dataBits != m_applied.dataBits)
        ok = m_port->setDataBits(static_cast<QSerialPort::DataBits>(wanted.dataBits)) && ok;
    if (whole || wanted.parity != m_applied.parity)
        ok = m_port->setParity(parityOf(wanted.parity)) && ok;
    if (whole || wanted.stopBits != m_applied.stopBits)
        ok = m_port->setStopBits(wanted.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) && ok;
    if (whole)
        m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!ok && m_state == LinkState::Open && lineHungUp()) {
        // Not a framing the port refuses: the line is gone. The framing applies at the next open.
        m_port->clearError();
        loseLink(QStringLiteral("the device hung up"));
        return true;
    }
    if (!ok) {
        m_errorString = m_port->errorString();
        qCWarning(lcSerial) << "framing" << m_settings << "not applied:" << m_errorString;
        m_port->clearError();
    }
    if (m_port->isOpen())
        m_applied = wanted;
    return ok;
}

bool SerialPort::setPortOpen(bool open) {
    if (!open) {
        if (m_port->isOpen())
            m_port->close();
        m_buffer.clear();
        m_dropLeadingLf = false;
        m_lossPending = false;
        if (m_state == LinkState::Open)
            m_state = LinkState::Closed;
        return true;
    }
    if (m_port->isOpen())
        return true;
    const QString path = resolvePortPath(m_portName);
    m_port->setPortName(path);
    m_port->clearError();
    // Settings made on a closed QSerialPort are applied by open() itself.
    applyFraming(m_framing, true);
    if (!m_port->open(QIODevice::ReadWrite)) {
        m_errorString = m_port->errorString();
        qCWarning(lcSerial) << "cannot open" << m_portName << "at" << path << ":" << m_errorString;
        m_port->clearError();
        return false;
    }
    m_applied = m_framing;
    m_buffer.clear();
    m_dropLeadingLf = false;
    m_lossPending = false;
    m_errorString.clear();
    m_state = LinkState::Open;
    qCDebug(lcSerial) << "opened" << m_portName << "at" << path << m_settings;
    return true;
}

bool SerialPort::portOpen() const {
    return m_port->isOpen() && m_state == LinkState::Open;
}

bool SerialPort::isLinkLoss(int error, bool hungUp, const QString& errorText) {
    if (error != QSerialPort::ReadError && error != QSerialPort::ResourceError)
        return false;
    if (hungUp)
        return true;
    // A hung-up port reads end-of-file, which QSerialPort reports as a read error, or as a
    // resource error carrying whatever errno an earlier read left, and then again at every turn of
    // the event loop; a read that would block on a live port is reported the same way. Neither is
    // a lost link by itself; a resource error of any other cause (the adapter went away) is.
    return error == QSerialPort::ResourceError &&
           errorText != QString::fromLocal8Bit(std::strerror(EAGAIN)) &&
           errorText != QString::fromLocal8Bit(std::strerror(EWOULDBLOCK));
}

bool SerialPort::lineHungUp() const {
    pollfd fd{static_cast<int>(m_port->handle()), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialPort::onError(int error) {
    if (m_state != LinkState::Open)
        return;
    const bool hungUp = lineHungUp();
    if (!isLinkLoss(error, hungUp, m_port->errorString()))
        return;
    // Closing from inside QSerialPort's own notification is not safe; the synchronous calls
    // finish the loss when their wait returns, otherwise it is finished from the event loop.
    if (m_lossPending)
        return;
    m_lossPending = true;
    m_lossReason = hungUp ? QStringLiteral("the device hung up") : m_port->errorString();
    if (!m_inSyncCall)
        QMetaObject::invokeMethod(
            this, [this] { finishLoss(); }, Qt::QueuedConnection);
}

void SerialPort::finishLoss() {
    if (m_lossPending)
        loseLink(m_lossReason);
}

void SerialPort::loseLink(const QString& why) {
    m_lossPending = false;
    if (m_state != LinkState::Open)
        return;
    m_state = LinkState::Lost;
    m_errorString = why;
    qCWarning(lcSerial) << "link lost on" << m_portName << ":" << why;
    m_port->close();
    m_port->clearError();
    m_buffer.clear();
    m_dropLeadingLf = false;
    emit linkLost();
}

bool SerialPort::writeLine(QStringView text) {
    if (m_lossPending)
        loseLink(m_lossReason);
    if (!portOpen())
        return false;
    qCDebug(lcSerial) << "->" << text;
    // Straight to the driver, as the reads take from it: a line is a few dozen characters, which a
    // terminal takes whole, so the write rarely has to wait for room.
    m_writeBuffer.resize(text.size() + 1);
    char* out = m_writeBuffer.data();
    for (const QChar c : text) // as QString::toLatin1 has it: '?' for what Latin-1 lacks
        *out++ = c.unicode() < 0x100 ? static_cast<char>(c.unicode()) : '?';
    *out = '\r';
    const int fd = static_cast<int>(m_port->handle());
    // Set when the driver first has no room; a line rarely has to wait for it.
    std::optional<QDeadlineTimer> deadline;
    qsizetype done = 0;
    int failure = 0;
    while (done < m_writeBuffer.size()) {
        const ssize_t n = ::write(fd, m_writeBuffer.constData() + done, size_t(m_writeBuffer.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            failure = errno;
            break;
        }
        if (!deadline)
            deadline.emplace(std::max(m_timeout, 1000));
        pollfd pfd{fd, POLLOUT, 0};
        const qint64 remaining = deadline->remainingTime();
        if (remaining <= 0 || ::poll(&pfd, 1, static_cast<int>(remaining)) <= 0) {
            failure = ETIMEDOUT;
            break;
        }
        if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            failure = EIO;
            break;
        }
    }
    if (failure == 0)
        return true;
    loseLink(lineHungUp()
                 ? QStringLiteral("the device hung up")
                 : QStringLiteral("write failed: ") + QString::fromLocal8Bit(std::strerror(failure)));
    return false;
}

void SerialPort::pullAvailable() {
    if (m_port->isOpen() && m_port->bytesAvailable() > 0)
        m_buffer.append(m_port->readAll());
}

bool SerialPort::readDriver() {
    // What QSerialPort read from the event loop came first; then straight from the driver, without
    // a second poll inside QSerialPort.
    const qsizetype before = m_buffer.size();
    pullAvailable();
    const int fd = static_cast<int>(m_port->handle());
    constexpr qsizetype kChunk = 512;
    for (;;) {
        // Into the buffer itself, which keeps its room from line to line.
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + kChunk);
        const ssize_t n = ::read(fd, m_buffer.data() + at, size_t(kChunk));
        m_buffer.resize(at + std::max<ssize_t>(n, 0));
        if (n == kChunk || (n < 0 && errno == EINTR))
            continue;
        break; // all there is now; a hang-up shows in the poll's events
    }
    if (m_buffer.size() == before)
        return false;
    emit readyRead();
    return true;
}

bool SerialPort::takeLine(QString& line) {
    if (m_dropLeadingLf && !m_buffer.isEmpty()) {
        if (m_buffer.startsWith('\n'))
            m_buffer.remove(0, 1);
        m_dropLeadingLf = false;
    }
    const char* data = m_buffer.constData();
    const auto* end = static_cast<const char*>(std::memchr(data, '\r', size_t(m_buffer.size())));
    if (!end)
        return false;
    const qsizetype cr = end - data;
    setLatin1(line, data, cr);
    if (cr + 1 == m_buffer.size())
        m_buffer.resize(0); // keeps its room for the next line
    else
        m_buffer.remove(0, cr + 1);
    // A CRLF device: the LF may not have arrived yet, so remember to drop it.
    if (m_buffer.startsWith('\n'))
        m_buffer.remove(0, 1);
    else if (m_buffer.isEmpty())
        m_dropLeadingLf = true;
    qCDebug(lcSerial) << "<-" << line;
    return true;
}

bool SerialPort::waitForInput(int milliseconds) {
    // Polled here rather than in QSerialPort::waitForReadyRead: on a hang-up (adapter pulled,
    // pty closed) the port stays readable with nothing to read, which QSerialPort reports as a
    // plain read error or not at all, so a wait would spin until its deadline on a dead port.
    pollfd pfd{static_cast<int>(m_port->handle()), POLLIN, 0};
    if (::poll(&pfd, 1, milliseconds) <= 0)
        return false;
    bool arrived = false;
    if (pfd.revents & POLLIN)
        arrived = readDriver();
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        if (!m_lossPending)
            m_lossReason = QStringLiteral("the device hung up");
        m_lossPending = true;
    }
    // Clearing builds a message and emits a signal: only when there is an error to clear.
    if (!m_lossPending && m_port->error() != QSerialPort::NoError)
        m_port->clearError();
    return arrived;
}

QString SerialPort::readLine() {
    QString line;
    if (!readLineInto(line))
        return QString();
    return line;
}

bool SerialPort::readLineInto(QString& line) {
    return readLineInto(line, m_timeout);
}

bool SerialPort::readLineInto(QString& line, int milliseconds) {
    pullAvailable();
    if (m_lossPending) {
        const bool complete = takeLine(line);
        loseLink(m_lossReason);
        if (!complete)
            line.resize(0);
        return complete;
    }
    if (takeLine(line))
        return true;
    line.resize(0);
    if (!portOpen())
        return false;
    // One clock for the whole read: the time-out and the time waited.
    const qint64 started = monotonicMicros();
    const qint64 deadline = started + qint64(milliseconds) * 1000;
    // A reply that takes long (a module reset) is awaited in slices, each followed by word of the
    // wait; a usual reply never waits long enough for that.
    constexpr qint64 kLongWait = 100;
    qint64 nextWord = started + kLongWait * 1000;
    m_inSyncCall = true;
    if (milliseconds > 0)
        emit aboutToWait();
    while (!m_lossPending && m_port->isOpen()) {
        qint64 now = monotonicMicros();
        if (milliseconds <= 0 || now >= deadline)
            break;
        if (now >= nextWord) {
            emit stillWaiting((now - started) / 1000);
            if (!m_port->isOpen())
                break;
            now = monotonicMicros();
            nextWord = now + kLongWait * 1000;
        }
        const qint64 remaining = std::min(millisecondsUp(deadline - now), millisecondsUp(nextWord - now) + 1);
        // Whatever has come is taken at once, however much of the line it is.
        if (!waitForInput(static_cast<int>(std::max<qint64>(remaining, 0))))
            continue;
        if (takeLine(line)) {
            m_inSyncCall = false;
            return true;
        }
    }
    m_inSyncCall = false;
    if (m_lossPending)
        loseLink(m_lossReason);
    return false;
}

int SerialPort::inBufferCount() {
    if (portOpen()) {
        // What the driver holds, without waiting.
        m_inSyncCall = true;
        waitForInput(0);
        m_inSyncCall = false;
        if (m_lossPending) {
            loseLink(m_lossReason);
            return static_cast<int>(m_buffer.size());
        }
        pullAvailable();
    }
    return static_cast<int>(m_buffer.size());
}

void SerialPort::discardInput() {
    if (portOpen()) {
        inBufferCount();
        if (portOpen()) {
            m_port->clear(QSerialPort::Input);
            m_port->readAll();
        }
    }
    m_buffer.clear();
    m_dropLeadingLf = false;
}
