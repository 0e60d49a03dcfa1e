#pragma once

#include "fakedevice/FakeQx410Engine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Serves fake QX410 modules on a pseudo-terminal, from a thread of its own, so that the program's
/// real serial code (running unchanged on the GUI thread, reading synchronously) talks to them
/// through the pty slave.
///
/// Usage in a test:
/// @code
///   FakeQx410Host host;                      // one module, axis 0, 19200 baud, echo on
///   host.engine().setBaud(38400);            // configure before or while serving
///   ASSERT_TRUE(host.start()) << host.errorString().toStdString();
///   host.installAsPort(1);                   // "COM1" now opens host.slavePath()
///   ... ClassSerialComm / clsPL2Pelta2 as in the program ...
///   EXPECT_EQ(host.engine().receivedLines().last(), "0PRM802=1");
/// @endcode
///
/// The line: commands end at CR (a following LF is ignored); replies end with lineEnding() ("\r"
/// by default, "\r\n" to play a CRLF device). A module answers only when the line's axis digit is
/// its address and the baud rate the program set on the line (read with tcgetattr on the master)
/// is its own; otherwise it stays silent, as a device hearing another rate would.
///
/// Multi-drop: addModule() puts further modules at other addresses on the same line;
/// setOtherAddressesAnswer() makes every other address answer at once as another kind of module
/// (TYPE gives `typeWord`, anything else an error code), so an axis probe never waits out a
/// time-out.
///
/// An Unplug fault (or unplug()) closes the pty: the program sees the adapter go away.
///
/// A Late fault's answer is held while the host goes on taking and answering commands: it leaves
/// at its time, or just before the answer of the command it waits for (the next one, or a later
/// one), so that a test can have it arrive after the program sent that command without judging by
/// the clock.
///
/// Wire pacing (off by default): a pty moves bytes at once, a serial line does not. With pacing on,
/// a received line takes 11 bits a character (line end included) at the line's rate before it is
/// handled, and a reply leaves character by character at that rate, each one when it would have
/// arrived over the wire, so that a transfer takes about as long as on the wire and the program
/// meets its replies as a serial port delivers them. The host keeps that time to the microsecond
/// (it watches the clock for the last stretch of each wait, and for the next command after a reply,
/// rather than trusting a wake-up), so a transfer's time beyond the wire is the program's;
/// pacingLateness() says what is left of the peer's own. wireTime() adds up the characters' wire time;
/// longestIdleGap() is the longest time the line stood idle between the end of a reply and the
/// next command.
///
/// Reply bursts (off by default): setReplyBursts() sends each reply a few characters at a time with
/// a pause between, as a relay or a USB adapter delivers what it received every few milliseconds.
/// timings() says when each line was taken and when its answer had left, so a test can see how
/// soon the program sent its next command.
///
/// Delivery ticks (off by default): setDeliveryTicks() hands what the module sends on only at ticks
/// of the monotonic clock that many milliseconds apart, as a USB serial adapter passes on what it
/// received once each latency period: a character (paced or not) leaves at the first tick at or
/// after the time it would otherwise have left, with every other character due by then. Commands
/// reach the module as before.
class FakeQx410Host {
public:
    FakeQx410Host();
    ~FakeQx410Host();
    FakeQx410Host(const FakeQx410Host&) = delete;
    FakeQx410Host& operator=(const FakeQx410Host&) = delete;

    /// Opens the pty and starts serving; false with errorString() when that fails.
    bool start();
    /// Stops serving and closes the pty (also done by the destructor).
    void stop();
    /// The path the program opens: a link to the pty's slave side, of this host alone, removed
    /// when the line closes (stop() or unplug()).
    QString slavePath() const { return m_slavePath; }
    /// The pty's slave side itself, e.g. "/dev/pts/7".
    QString ptyPath() const { return m_ptyPath; }
    QString errorString() const { return m_error; }

    /// Maps "COM<portNumber>" to slavePath() for the program's serial layer until this host is
    /// destroyed.
    void installAsPort(int portNumber = 1);

    /// The first module (axis 0 unless changed).
    FakeQx410Engine& engine() { return *m_modules.front(); }
    /// Adds another QX410 module on the line at `axis`.
    FakeQx410Engine& addModule(int axis);
    void setOtherAddressesAnswer(bool on, const QString& typeWord = QStringLiteral("00000500"));

    void setLineEnding(const QByteArray& ending);
    QByteArray lineEnding() const;

    /// The baud rate the program has set on the line (0 when unknown).
    int lineBaud() const;
    /// Every line that arrived, for any address, answered or not.
    QStringList receivedLines() const;
    /// When a received line was taken and when the last character of its answer was written
    /// (monotonic microseconds; `answeredAt` 0 when nothing was sent back).
    struct Timing {
        QString line;
        qint64 receivedAt = 0;
        qint64 answeredAt = 0;
    };
    /// One entry for each of receivedLines(), in the same order.
    QList<Timing> timings() const;
    /// Sends replies `bytes` characters at a time, `gapMs` apart (0 bytes: whole, the default).
    void setReplyBursts(int bytes, int gapMs);
    /// Hands replies on only at ticks `ms` apart (0: as they come, the default).
    void setDeliveryTicks(int ms) { m_tickMicros = qint64(std::max(ms, 0)) * 1000; }
    /// Sends bytes as they stand (unsolicited output, split or odd line endings).
    bool sendRaw(const QByteArray& bytes);
    /// Closes the line now, as if the adapter were pulled.
    void unplug();
    /// Sends every held Late answer at once, whatever it waits for: a module that answers late at
    /// a moment the test chooses (the program's waiting, say). May be called from any thread.
    void releaseLateAnswers();

    void setWirePacing(bool on) { m_pacing = on; }
    bool wirePacing() const { return m_pacing; }
    /// Microseconds that the received and sent lines took on the wire since the last reset.
    qint64 wireTime() const { return m_wireMicroseconds; }
    /// Microseconds of the longest idle gap since the last reset (paced only).
    qint64 longestIdleGap() const { return m_longestGap; }
    /// Microseconds by which paced characters were taken or sent after their time on the wire,
    /// added up since the last reset: the peer's own share of a transfer's time.
    qint64 pacingLateness() const { return m_lateMicroseconds; }
    void resetWireTime() {
        m_wireMicroseconds = 0;
        m_lateMicroseconds = 0;
        m_longestGap = 0;
        m_idleSince = 0;
    }
    bool unplugged() const { return m_unplugged; }

private:
    void serve();
    void handle(const QString& line);
    void writeLines(const QStringList& lines);
    bool waitOrStop(int milliseconds);
    /// Waits the wire time of `characters` at the line's rate when pacing; true when asked to stop.
    bool paceCharacters(qsizetype characters);
    /// Returns at the monotonic microsecond `due`, sleeping the first part and watching the clock
    /// for the rest, so that the peer is not late by a wake-up; true when asked to stop.
    bool sleepUntil(qint64 due);
    /// Writes `data` one character at a time at the line's rate; true when asked to stop.
    bool writePaced(const QByteArray& data, int baud);
    /// The first delivery tick at or after monotonic microsecond `due` (`due` itself without ticks).
    qint64 deliveryAt(qint64 due) const;
    bool writeAll(const char* data, qsizetype size);
    void closeLine();
    /// Sends the held Late answers that are due by the clock, or, when a command was taken
    /// (`commandTaken`), also those that waited for it; every one of them with `all`.
    void sendLateAnswers(bool commandTaken, bool all = false);
    /// Milliseconds until the next held answer is due, -1 when none is timed.
    int msUntilLateAnswer() const;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<FakeQx410Engine>> m_modules;
    bool m_othersAnswer = false;
    QString m_otherType;
    QByteArray m_lineEnding = "\r";
    QStringList m_log;
    QList<Timing> m_timings;
    int m_burstBytes = 0;
    int m_burstGapMs = 0;

    std::atomic<int> m_master{-1};
    int m_slave = -1;
    int m_wake[2] = {-1, -1};
    /// Written by releaseLateAnswers(), read by the serving thread.
    int m_release[2] = {-1, -1};
    QString m_slavePath;
    QString m_ptyPath;
    QString m_error;
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_unplugged{false};
    std::atomic<bool> m_pacing{false};
    std::atomic<qint64> m_wireMicroseconds{0};
    std::atomic<qint64> m_longestGap{0};
    /// Monotonic microseconds at which the last reply ended (0: no reply since the reset).
    std::atomic<qint64> m_idleSince{0};
    std::atomic<qint64> m_lateMicroseconds{0};
    std::atomic<qint64> m_tickMicros{0};
    /// Paced: until this monotonic microsecond the serving thread watches for the next command
    /// instead of sleeping (0: sleep).
    qint64 m_watchUntil = 0;
    static constexpr qint64 kWatchForCommandMicros = 50000;
    bool m_resolverInstalled = false;
    /// Held Late answers, oldest first; touched by the serving thread only.
    struct LateAnswer {
        qint64 dueAt = 0;     ///< monotonic microseconds, 0 not by time
        int commandsLeft = 1; ///< commands to take before it leaves
        QStringList lines;
    };
    std::vector<LateAnswer> m_late;
};
