#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QSerialPort;

/// The serial port as the device link sees it: framing text, port name, open flag, write a line,
/// read a line before a deadline, count and discard waiting input, reply time-out.
///
/// Lines are written with a CR after them; a received line ends at CR and an LF right after that
/// CR is dropped, so devices ending lines with CR or CRLF both work. Reads are synchronous (a poll
/// against a deadline, taking whatever has come each time), so an exchange never spins the event
/// loop, and a line is taken the moment its end arrives, however long it took.
///
/// The link state is explicit. When the adapter goes away (QSerialPort::ResourceError) or a write
/// fails, the port is closed at once, the loss is logged once, linkState() becomes Lost and
/// linkLost() is emitted; later writes and reads fail at once until the port is opened again.
///
/// Port names are "COMn"; the device path comes from the port path resolver (default
/// /dev/ttyS<n-1>). Any other name (such as an absolute path) is used as it stands.
class SerialPort : public QObject {
    Q_OBJECT
public:
    enum class LinkState { Closed, Open, Lost };

    /// Maps a port number n (1 is the first port) to a device path.
    using PortPathResolver = std::function<QString(int portNumber)>;

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    /// Installs the process-wide resolver; an empty function restores the default /dev/ttyS<n-1>.
    static void setPortPathResolver(PortPathResolver resolver);
    /// The device path of a port name: "COMn" through the resolver, anything else unchanged.
    static QString resolvePortPath(const QString& portName);
    /// The default mapping: /dev/ttyS<n-1>.
    static QString defaultPortPath(int portNumber);

    /// Framing text "baud,parity,databits,stopbits", e.g. "19200,e,7,2" (parity n, e, o, m or s;
    /// 5 to 8 data bits; 1 or 2 stop bits). Returns false and keeps the old framing on a bad text.
    /// While the port is open only the parts that changed are sent to the driver: a pseudo-terminal
    /// refuses data bits and parity on an open port but takes a new baud rate.
    bool setSettings(const QString& settings);
    QString settings() const { return m_settings; }

    void setPortName(const QString& name) { m_portName = name; }
    QString portName() const { return m_portName; }

    /// Opens (true) or closes (false) the port; returns whether the port is now in the wanted
    /// state. A failed open leaves the port closed; errorString() says why.
    bool setPortOpen(bool open);
    bool portOpen() const;

    LinkState linkState() const { return m_state; }
    QString errorString() const { return m_errorString; }

    /// Writes `text` followed by CR and waits until it has left. False (and the link lost) when
    /// the write fails; false without a write when the port is closed.
    bool writeLine(QStringView text);

    /// Reads one line, waiting at most timeout() ms; the empty text when the time passes first,
    /// the port is closed or the link is lost. A partial line stays buffered for the next read.
    QString readLine();
    /// As readLine, into `line` in the storage it already has: false, and `line` empty, when no
    /// line came. For the exchanges, which read a line or two each and judge it where it lies.
    bool readLineInto(QString& line);
    /// As readLineInto, waiting at most `milliseconds` instead of timeout(): for an exchange that
    /// reads on past lines it skips, within one time-out.
    bool readLineInto(QString& line, int milliseconds);

    /// Whether a QSerialPort error `error` (a QSerialPort::SerialPortError) with the text
    /// `errorText` is a lost link, `hungUp` telling whether the line has hung up: a hang-up always
    /// is, a read error or a read that would block on a live line is not.
    static bool isLinkLoss(int error, bool hungUp, const QString& errorText);

    /// Characters received and not yet read.
    int inBufferCount();
    /// Discards everything received and not yet read.
    void discardInput();

    void setTimeout(int milliseconds) { m_timeout = milliseconds; }
    int timeout() const { return m_timeout; }

signals:
    /// The adapter went away or a write failed; the port is already closed.
    void linkLost();
    /// Bytes arrived (also while a synchronous read waits; a handler connected directly runs
    /// inside that wait).
    void readyRead();
    /// A read found no whole line and begins to wait for one. After a command, its answer is on
    /// the line for a few milliseconds at the least: time in which the windows may show what is due
    /// without holding anything up. Emitted inside the read; a handler may paint, but must not use
    /// the port or run the event loop.
    void aboutToWait();
    /// A read has waited `waitedMs` for its line, longer than any usual reply takes (a module
    /// reset takes seconds); repeated every tenth of a second until the line comes or the time
    /// runs out. Emitted inside the wait: a handler may paint, but must not use the port or run
    /// the event loop.
    void stillWaiting(qint64 waitedMs);

private:
    struct Framing {
        int baud = 19200;
        QChar parity = QLatin1Char('e');
        int dataBits = 7;
        int stopBits = 2;
    };
    static bool parseSettings(const QString& text, Framing& out);
    bool applyFraming(const Framing& wanted, bool whole);
    void onError(int error);
    /// True when the open line reports a hang-up (or an error) without waiting.
    bool lineHungUp() const;
    void loseLink(const QString& why);
    void finishLoss();
    bool takeLine(QString& line);
    void pullAvailable();
    /// Takes what the driver holds into the line buffer; true when anything came.
    bool readDriver();
    /// Waits at most `milliseconds` for input and takes what there is; true when anything came.
    bool waitForInput(int milliseconds);

    std::unique_ptr<QSerialPort> m_port;
    QString m_settings = QStringLiteral("19200,e,7,2");
    Framing m_framing;
    Framing m_applied;
    QString m_portName = QStringLiteral("COM1");
    QString m_errorString;
    QByteArray m_buffer;
    /// The line being written, kept to spare an allocation a line.
    QByteArray m_writeBuffer;
    bool m_dropLeadingLf = false;
    bool m_inSyncCall = false;
    bool m_lossPending = false;
    QString m_lossReason;
    int m_timeout = 5000;
    LinkState m_state = LinkState::Closed;
};
