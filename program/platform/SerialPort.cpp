#include "platform/SerialPort.h"

#include "platform/Logging.h"
#include "platform/Yield.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSerialPort>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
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

/// The timer slack the thread waiting on the line gets while the port is open. The default of
/// 50 us is added to every timed wait for the answer's last character; a wait timed to the
/// character should end when it is due.
constexpr unsigned long kLineTimerSlackNs = 1000;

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
    restoreTimerSlack();
}

void SerialPort::lowerTimerSlack() {
    if (m_savedTimerSlack >= 0)
        return;
    const int current = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    if (current >= 0 && ::prctl(PR_SET_TIMERSLACK, kLineTimerSlackNs, 0, 0, 0) == 0)
        m_savedTimerSlack = current;
}

void SerialPort::restoreTimerSlack() {
    if (m_savedTimerSlack < 0)
        return;
    ::prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(m_savedTimerSlack), 0, 0, 0);
    m_savedTimerSlack = -1;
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
        m_clockValid = false;
        if (m_state == LinkState::Open)
            m_state = LinkState::Closed;
        restoreTimerSlack();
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
    // Another device, or the same at another rate, may answer after another delay.
    m_writtenAt = 0;
    m_drainedAt = 0;
    m_receivedSinceWrite = 0;
    m_clockValid = false;
    m_answerDelayKnown = false;
    lowerTimerSlack();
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
    m_clockValid = false;
    restoreTimerSlack();
    emit linkLost();
}

bool SerialPort::writeLine(QStringView text) {
    if (m_lossPending)
        loseLink(m_lossReason);
    if (!portOpen())
        return false;
    // Every exchange starts here and blocks until its reply: what the program just said it is
    // doing must be on the screen first.
    Yield::Paint();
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
    if (failure == 0) {
        // The answer is timed from here: the line carries the command, then the answer's
        // characters one after another, later by the delay the last answers had.
        m_writtenAt = monotonicMicros();
        m_drainedAt = 0;
        m_writtenCharacters = m_writeBuffer.size();
        m_receivedSinceWrite = 0;
        m_clockCount = 0;
        m_clockAt = m_writtenAt + characterMicroseconds(m_writtenCharacters) + m_answerDelay;
        m_clockValid = m_answerDelayKnown;
        Yield::PaintWhileSending();
        return true;
    }
    loseLink(lineHungUp()
                 ? QStringLiteral("the device hung up")
                 : QStringLiteral("write failed: ") + QString::fromLocal8Bit(std::strerror(failure)));
    return false;
}

void SerialPort::pullAvailable() {
    if (m_port->isOpen() && m_port->bytesAvailable() > 0) {
        const qsizetype before = m_buffer.size();
        m_buffer.append(m_port->readAll());
        m_receivedSinceWrite += m_buffer.size() - before;
    }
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
        if (n > 0) {
            m_receivedSinceWrite += n;
            if (n < kChunk) {
                m_drainedAt = monotonicMicros();
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            m_drainedAt = monotonicMicros();
        break; // nothing more now; a hang-up shows in the poll's events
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

qint64 SerialPort::characterMicroseconds(qint64 characters) const {
    // Start bit, data bits, parity bit when there is one, stop bits.
    const int bits =
        1 + m_framing.dataBits + (m_framing.parity == QLatin1Char('n') ? 0 : 1) + m_framing.stopBits;
    return characters * bits * 1000000 / std::max(m_framing.baud, 1);
}

void SerialPort::timeFromArrival(int characters) {
    const qint64 now = monotonicMicros();
    // Woken by the character that completed what was awaited: it tells how late the answer came.
    // A delay found shorter is taken at once, a longer one a little at a time, so that one slow
    // answer (a module busy for seconds) does not make the next ones wait past their end.
    if (m_writtenAt != 0 && m_receivedSinceWrite > 0 && characters > 0 &&
        m_receivedSinceWrite - m_clockCountAtWait >= characters) {
        const qint64 delay =
            now - m_writtenAt - characterMicroseconds(m_writtenCharacters + m_receivedSinceWrite);
        if (!m_answerDelayKnown || delay < m_answerDelay)
            m_answerDelay = delay;
        else
            m_answerDelay += std::min((delay - m_answerDelay) / 4, characterMicroseconds(1) / 4);
        m_answerDelayKnown = true;
    }
    m_clockAt = now;
    m_clockCount = m_receivedSinceWrite;
    m_clockValid = true;
}

bool SerialPort::takeAfterSleep() {
    // Straight from the driver: a hung-up line has nothing to give, and the poll that follows
    // when nothing came reports the hang-up.
    const bool arrived = readDriver();
    if (m_port->error() != QSerialPort::NoError)
        m_port->clearError();
    return arrived;
}

bool SerialPort::waitForInput(int milliseconds, int characters) {
    // Polled here rather than in QSerialPort::waitForReadyRead: on a hang-up (adapter pulled,
    // pty closed) the port stays readable with nothing to read, which QSerialPort reports as a
    // plain read error or not at all, so a wait would spin until its deadline on a dead port.
    const int fd = static_cast<int>(m_port->handle());
    m_clockCountAtWait = m_receivedSinceWrite;
    if (characters > 1 && milliseconds > 0 && m_clockValid) {
        // The characters awaited come one after another at the line's rate: the wait sleeps
        // until just before the last of them is due and then wakes for it as it comes. A
        // terminal wakes a waiting poll at every character whatever minimum count is set, and
        // each wake-up costs more than the line's own work; sleeping past the last character
        // would leave the line idle instead.
        const qint64 guard = characterMicroseconds(1) / 2;
        const qint64 now = monotonicMicros();
        const qint64 due =
            m_clockAt + characterMicroseconds(m_receivedSinceWrite + characters - m_clockCount) - guard;
        const qint64 until = std::min(due, now + qint64(milliseconds) * 1000);
        if (until > now) {
            const timespec at{static_cast<time_t>(until / 1000000),
                              static_cast<long>(until % 1000000) * 1000};
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
            }
            const bool fromWrite = m_clockCount == 0 && m_writtenAt != 0;
            if (takeAfterSleep()) {
                // All of it came before the wake-up: the answers come sooner than timed.
                if (fromWrite && until == due && m_receivedSinceWrite - m_clockCountAtWait >= characters)
                    m_answerDelay -= guard;
                return true;
            }
            // Nothing came by the time it was due: the rest is timed from its next character.
            m_clockValid = false;
            milliseconds =
                static_cast<int>(std::max<qint64>(0, milliseconds - (monotonicMicros() - now) / 1000));
        }
    }
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, milliseconds);
    if (ready <= 0)
        return false;
    bool arrived = false;
    if (pfd.revents & POLLIN) {
        arrived = readDriver();
        if (arrived && milliseconds > 0)
            timeFromArrival(characters);
    }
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

QString SerialPort::readLine(int expectedLength, int followingLength) {
    QString line;
    if (!readLineInto(line, expectedLength, followingLength))
        return QString();
    return line;
}

bool SerialPort::readLineInto(QString& line, int expectedLength, int followingLength) {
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
    // One clock for the whole read: the time-out, the start of painting and the time waited.
    const qint64 started = monotonicMicros();
    const qint64 deadline = started + qint64(m_timeout) * 1000;
    // A reply that takes long (a module reset) is awaited in slices, the windows repainted
    // between them; a usual reply never waits long enough for that.
    constexpr qint64 kPaintAfter = 100;
    constexpr qint64 kPaintEvery = 50;
    const qint64 paintFrom = started + kPaintAfter * 1000;
    m_inSyncCall = true;
    while (!m_lossPending) {
        const qint64 now = monotonicMicros();
        if (m_timeout <= 0 || now >= deadline)
            break;
        qint64 remaining = millisecondsUp(deadline - now);
        if (now >= paintFrom) {
            Yield::PaintWhileWaiting((now - started) / 1000);
            if (!m_port->isOpen())
                break;
            remaining = std::min(millisecondsUp(deadline - monotonicMicros()), kPaintEvery);
        } else {
            remaining = std::min(remaining, millisecondsUp(paintFrom - now) + 1);
        }
        // What is still to come of a line of known length is awaited as one, with what follows
        // it.
        const int missing = expectedLength - static_cast<int>(m_buffer.size());
        const int awaited = missing > 0 ? missing + std::max(followingLength, 0) : 1;
        if (!waitForInput(static_cast<int>(std::max<qint64>(remaining, 0)), awaited))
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
        // Fetch what the driver holds without waiting. When a read found it empty less than a
        // character's time ago, as at the end of every exchange, the driver is not asked again:
        // all it could hold by now is a character that was already on its way then, which a look
        // now could as well find or miss.
        if (m_drainedAt == 0 || monotonicMicros() - m_drainedAt >= characterMicroseconds(1)) {
            m_inSyncCall = true;
            waitForInput(0);
            m_inSyncCall = false;
        }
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
