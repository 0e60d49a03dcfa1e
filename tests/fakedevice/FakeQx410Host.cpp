#include "fakedevice/FakeQx410Host.h"

#include "platform/SerialPort.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {
qint64 monotonicMicros() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

int baudOfSpeed(speed_t speed) {
    switch (speed) {
    case B1200:
        return 1200;
    case B2400:
        return 2400;
    case B4800:
        return 4800;
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    default:
        return 0;
    }
}

QString systemError(const char* what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

/// Numbers the per-host links within this process.
std::atomic<int> nextLink{0};

} // namespace

FakeQx410Host::FakeQx410Host() {
    m_modules.push_back(std::make_unique<FakeQx410Engine>(0));
}

FakeQx410Host::~FakeQx410Host() {
    stop();
    if (m_resolverInstalled)
        SerialPort::setPortPathResolver({});
}

FakeQx410Engine& FakeQx410Host::addModule(int axis) {
    std::lock_guard lock(m_mutex);
    m_modules.push_back(std::make_unique<FakeQx410Engine>(axis));
    return *m_modules.back();
}

void FakeQx410Host::setOtherAddressesAnswer(bool on, const QString& typeWord) {
    std::lock_guard lock(m_mutex);
    m_othersAnswer = on;
    m_otherType = typeWord;
}

void FakeQx410Host::setLineEnding(const QByteArray& ending) {
    std::lock_guard lock(m_mutex);
    m_lineEnding = ending;
}

QByteArray FakeQx410Host::lineEnding() const {
    std::lock_guard lock(m_mutex);
    return m_lineEnding;
}

QStringList FakeQx410Host::receivedLines() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

QList<FakeQx410Host::Timing> FakeQx410Host::timings() const {
    std::lock_guard lock(m_mutex);
    return m_timings;
}

void FakeQx410Host::setReplyBursts(int bytes, int gapMs) {
    std::lock_guard lock(m_mutex);
    m_burstBytes = std::max(bytes, 0);
    m_burstGapMs = std::max(gapMs, 0);
}

bool FakeQx410Host::start() {
    if (m_thread.joinable())
        return true;
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        m_error = systemError("posix_openpt");
        closeLine();
        return false;
    }
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0) {
        m_error = systemError("ptsname_r");
        closeLine();
        return false;
    }
    m_ptyPath = QString::fromLocal8Bit(name);
    // The program opens a link of this host's own instead of /dev/pts/N. The kernel hands a
    // closed pseudo-terminal's number to the next one at once, often another test's: a port
    // still open there would hold the serial lock of that name, and a test reopening its
    // unplugged line would open the other test's device. The serial lock is named after the
    // path opened, and the link goes with the line.
    m_slavePath = QStringLiteral("%1/quindalore-line-%2-%3")
                      .arg(QDir::tempPath())
                      .arg(::getpid())
                      .arg(nextLink.fetch_add(1));
    const QByteArray link = QFile::encodeName(m_slavePath);
    ::unlink(link.constData());
    if (::symlink(name, link.constData()) != 0) {
        m_error = systemError("symlink");
        m_slavePath.clear();
        closeLine();
        return false;
    }
    // Holding the slave open keeps the master from reporting a hang-up while the program has the
    // port closed; raw mode so nothing is echoed or translated before the program opens it.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        m_error = systemError("open slave");
        closeLine();
        return false;
    }
    termios t{};
    ::tcgetattr(m_slave, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B19200);
    ::cfsetospeed(&t, B19200);
    ::tcsetattr(m_slave, TCSANOW, &t);
    if (::pipe2(m_wake, O_CLOEXEC) != 0 || ::pipe2(m_release, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_error = systemError("pipe2");
        closeLine();
        return false;
    }
    m_stopping = false;
    m_unplugged = false;
    m_thread = std::thread([this] { serve(); });
    return true;
}

void FakeQx410Host::stop() {
    if (m_thread.joinable()) {
        m_stopping = true;
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    closeLine();
    for (int* pipe : {m_wake, m_release}) {
        for (int i = 0; i < 2; ++i) {
            if (pipe[i] >= 0)
                ::close(pipe[i]);
            pipe[i] = -1;
        }
    }
}

void FakeQx410Host::releaseLateAnswers() {
    const char release = 1;
    if (m_release[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(m_release[1], &release, 1);
    }
}

void FakeQx410Host::closeLine() {
    if (!m_slavePath.isEmpty())
        ::unlink(QFile::encodeName(m_slavePath).constData());
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = -1;
    m_slave = -1;
}

void FakeQx410Host::installAsPort(int portNumber) {
    const QString path = m_slavePath;
    SerialPort::setPortPathResolver([path, portNumber](int n) { return n == portNumber ? path : QString(); });
    m_resolverInstalled = true;
}

int FakeQx410Host::lineBaud() const {
    const int master = m_master;
    if (master < 0)
        return 0;
    termios t{};
    // On Linux the master reports the settings the program made on the slave.
    if (::tcgetattr(master, &t) != 0)
        return 0;
    return baudOfSpeed(::cfgetospeed(&t));
}

bool FakeQx410Host::sendRaw(const QByteArray& bytes) {
    const int master = m_master;
    return master >= 0 &&
           ::write(master, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
}

void FakeQx410Host::unplug() {
    if (!m_thread.joinable()) {
        closeLine();
        m_unplugged = true;
        return;
    }
    // Let the serving thread close the line between two of its own reads.
    m_stopping = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &wake, 1);
    m_thread.join();
    closeLine();
    m_unplugged = true;
}

bool FakeQx410Host::waitOrStop(int milliseconds) {
    pollfd fd{m_wake[0], POLLIN, 0};
    return ::poll(&fd, 1, milliseconds) > 0;
}

bool FakeQx410Host::sleepUntil(qint64 due) {
    // A sleeping thread wakes a good 100 us late here, more than a third of a character at 38400
    // baud, and a peer's lateness would be counted against the program: sleep to short of the due
    // time, then watch the clock.
    constexpr qint64 kWatchMicros = 400;
    qint64 now = monotonicMicros();
    if (due - now > kWatchMicros) {
        const qint64 wait = due - kWatchMicros - now;
        timespec pause{static_cast<time_t>(wait / 1000000), static_cast<long>((wait % 1000000) * 1000)};
        pollfd fd{m_wake[0], POLLIN, 0};
        if (::ppoll(&fd, 1, &pause, nullptr) > 0)
            return true;
    }
    while (monotonicMicros() < due) {
        if (m_stopping)
            return true;
    }
    return false;
}

bool FakeQx410Host::paceCharacters(qsizetype characters) {
    if (!m_pacing)
        return false;
    const int baud = lineBaud();
    if (baud <= 0)
        return false;
    // 11 bits a character: start bit, 7 data bits, parity and two stop bits.
    const qint64 micros = qint64(characters) * 11 * 1000000 / baud;
    m_wireMicroseconds += micros;
    const qint64 due = monotonicMicros() + micros;
    if (sleepUntil(due))
        return true;
    m_lateMicroseconds += monotonicMicros() - due;
    return false;
}

bool FakeQx410Host::writeAll(const char* data, qsizetype size) {
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_master, data + done, static_cast<size_t>(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += n;
    }
    return true;
}

qint64 FakeQx410Host::deliveryAt(qint64 due) const {
    const qint64 tick = m_tickMicros;
    return tick > 0 ? (due + tick - 1) / tick * tick : due;
}

bool FakeQx410Host::writePaced(const QByteArray& data, int baud) {
    // Each character leaves when its last bit would have arrived: character k at k + 1 character
    // times after the start, against the clock, so that late wake-ups do not add up. With delivery
    // ticks it waits for the next tick, and leaves with the others that have arrived by then.
    const qint64 start = monotonicMicros();
    const auto arrived = [&](qsizetype i) { return start + qint64(i + 1) * 11 * 1000000 / baud; };
    qint64 due = start;
    for (qsizetype i = 0; i < data.size();) {
        due = deliveryAt(arrived(i));
        qsizetype end = i + 1;
        while (end < data.size() && arrived(end) <= due)
            ++end;
        if (sleepUntil(due))
            return true;
        if (!writeAll(data.constData() + i, end - i))
            return false;
        i = end;
    }
    // Only the last character's delay holds up the line: earlier ones are made up against the clock.
    m_lateMicroseconds += monotonicMicros() - due;
    return false;
}

void FakeQx410Host::writeLines(const QStringList& lines) {
    const QByteArray ending = lineEnding();
    QByteArray data;
    for (const QString& line : lines)
        data += line.toLatin1() + ending;
    const int baud = m_pacing ? lineBaud() : 0;
    if (baud > 0) {
        for (const QString& line : lines)
            m_wireMicroseconds += qint64(line.size() + ending.size()) * 11 * 1000000 / baud;
        if (writePaced(data, baud))
            return;
        m_idleSince = monotonicMicros();
        // The next command is watched for rather than slept on for a while, so that it is taken
        // when it comes and not a wake-up later.
        m_watchUntil = m_idleSince + kWatchForCommandMicros;
        return;
    }
    int burst = 0;
    int gapMs = 0;
    {
        std::lock_guard lock(m_mutex);
        burst = m_burstBytes;
        gapMs = m_burstGapMs;
    }
    if (m_tickMicros > 0) {
        if (!sleepUntil(deliveryAt(monotonicMicros())))
            writeAll(data.constData(), data.size());
        return;
    }
    if (burst <= 0) {
        writeAll(data.constData(), data.size());
        return;
    }
    for (qsizetype at = 0; at < data.size(); at += burst) {
        if (at > 0 && waitOrStop(gapMs))
            return;
        if (!writeAll(data.constData() + at, std::min<qsizetype>(burst, data.size() - at)))
            return;
    }
}

int FakeQx410Host::msUntilLateAnswer() const {
    qint64 first = 0;
    for (const LateAnswer& late : m_late) {
        if (late.dueAt > 0 && (first == 0 || late.dueAt < first))
            first = late.dueAt;
    }
    if (first == 0)
        return -1;
    return static_cast<int>(std::max<qint64>((first - monotonicMicros() + 999) / 1000, 0));
}

void FakeQx410Host::sendLateAnswers(bool commandTaken, bool all) {
    const qint64 now = monotonicMicros();
    for (auto it = m_late.begin(); it != m_late.end();) {
        if (commandTaken)
            --it->commandsLeft;
        if (!all && it->commandsLeft > 0 && (it->dueAt == 0 || it->dueAt > now)) {
            ++it;
            continue;
        }
        const QStringList lines = it->lines;
        it = m_late.erase(it);
        writeLines(lines);
    }
}

void FakeQx410Host::serve() {
    QByteArray pending;
    char buffer[512];
    while (!m_stopping && !m_unplugged) {
        pollfd fds[3] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}, {m_release[0], POLLIN, 0}};
        const bool watching = m_pacing && m_watchUntil > 0 && monotonicMicros() < m_watchUntil;
        if (::poll(fds, 3, watching ? 0 : msUntilLateAnswer()) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        bool released = false;
        char drained[16];
        while (::read(m_release[0], drained, sizeof drained) > 0)
            released = true;
        sendLateAnswers(false, released);
        if ((fds[0].revents & POLLIN) == 0) {
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
                waitOrStop(10); // nobody on the slave side: do not spin
            continue;
        }
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            waitOrStop(10);
            continue;
        }
        if (pending.isEmpty() && m_idleSince > 0) {
            const qint64 gap = monotonicMicros() - m_idleSince;
            if (gap > m_longestGap)
                m_longestGap = gap;
            m_idleSince = 0;
        }
        pending.append(buffer, n);
        for (;;) {
            qsizetype end = -1;
            for (qsizetype i = 0; i < pending.size(); ++i) {
                if (pending[i] == '\r' || pending[i] == '\n') {
                    end = i;
                    break;
                }
            }
            if (end < 0)
                break;
            const QString line = QString::fromLatin1(pending.constData(), end);
            pending.remove(0, end + 1);
            if (!line.isEmpty() && paceCharacters(line.size() + 1))
                return;
            if (!line.isEmpty())
                handle(line);
            if (m_unplugged || m_stopping)
                return;
        }
    }
}

void FakeQx410Host::handle(const QString& line) {
    FakeQx410Engine* module = nullptr;
    bool othersAnswer = false;
    QString otherType;
    bool ok = false;
    const int address = line.left(1).toInt(&ok, 16);
    {
        std::lock_guard lock(m_mutex);
        m_log << line;
        m_timings.append(Timing{line, monotonicMicros(), 0});
        if (ok) {
            for (const auto& m : m_modules) {
                if (m->axis() == address) {
                    module = m.get();
                    break;
                }
            }
        }
        othersAnswer = m_othersAnswer;
        otherType = m_otherType;
    }
    if (!ok)
        return;
    // The module finishes what it held before it answers the line it took now.
    sendLateAnswers(true);
    const int baud = lineBaud();
    if (!module) {
        if (!othersAnswer)
            return;
        QStringList lines;
        if (m_modules.front()->echo())
            lines << line;
        const QString axis = line.left(1).toUpper();
        lines << (line.mid(1) == QLatin1String("TYPE")
                      ? axis + QStringLiteral("TYPE=") + otherType
                      : axis + QLatin1String(FakeQx410Engine::UnknownCommand));
        writeLines(lines);
        std::lock_guard lock(m_mutex);
        m_timings.last().answeredAt = monotonicMicros();
        return;
    }
    if (baud != module->baud())
        return; // the module hears only noise at another rate
    FakeQx410Engine::Response response = module->handleLine(line);
    if (response.delayBeforeLast > 0 && !response.lines.isEmpty()) {
        const QString last = response.lines.takeLast();
        writeLines(response.lines);
        if (waitOrStop(response.delayBeforeLast)) // stop requested
            return;
        writeLines({last});
    } else {
        writeLines(response.lines);
    }
    if (!response.lines.isEmpty()) {
        std::lock_guard lock(m_mutex);
        m_timings.last().answeredAt = monotonicMicros();
    }
    if (!response.late.isEmpty())
        m_late.push_back({response.lateMs > 0 ? monotonicMicros() + qint64(response.lateMs) * 1000 : 0,
                          response.lateBy, response.late});
    if (response.unplugAfter) {
        // Give the program the echo before the line goes dead, as a cable pulled mid-reply would.
        ::tcdrain(m_master);
        m_unplugged = true;
        closeLine();
    }
}
