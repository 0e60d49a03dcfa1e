#pragma once

#include "device/SerialCodec.h"
#include "shared/DeviceCodes.h"
#include "shared/ResultCode.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

class SerialPort;

/// The fields of one index table step, indexes 1 to 8 (POST, SPDT, RDSTT, RSPDT, POUTT, EVENTT,
/// LOOPT, NEXTT); index 0 is not used.
using IndexTableRow = std::array<QString, 9>;
/// The lower (1) and upper (2) limit of one zone; index 0 is not used.
using ZoneTableRow = std::array<QString, 3>;
/// The lines of a raw exchange: with echo 0 is the echo and 1 the reply, without echo 0 is the
/// reply and 1 stays as the caller supplied it.
using SerialResponse = std::array<QString, 2>;

/// The serial link to the indexer: link settings, opening and closing, baud rate and echo search,
/// and the read, write and raw exchanges every device command rests on. The only code that talks
/// to the port. Every operation returns a ResultCode (0 success, -1..-8 link results, a positive
/// device error code); nothing throws past this class.
///
/// Every exchange drops what is waiting on the line before it sends its command, and skips, while
/// it awaits its echo (or, without echo, its reply), any line that is not its own: an answer that
/// came after its command's time-out, before or after the next command went out, costs that
/// command alone. Without echo an exchange that timed out also reads past what comes for it until
/// the line is quiet for a moment, since nothing tells its late confirmation from the next
/// write's.
///
/// The busy flag guards against an exchange started from an event handler while another one
/// waits for its reply: such an exchange returns -8 at once and writes nothing.
class ClassSerialComm {
public:
    ClassSerialComm();
    ~ClassSerialComm();
    ClassSerialComm(const ClassSerialComm&) = delete;
    ClassSerialComm& operator=(const ClassSerialComm&) = delete;

    /// Device address 0 to 15; changes only the member.
    std::int16_t axisNo() const { return m_axisNo; }
    void setAxisNo(std::int16_t axisNo) { m_axisNo = axisNo; }

    /// Writing sends the framing text to the port at once (also while it is open).
    std::int32_t baudRate() const { return m_baudRate; }
    void setBaudRate(std::int32_t baudRate);

    bool echoBack() const { return m_echoBack; }
    void setEchoBack(bool echoBack) { m_echoBack = echoBack; }

    /// Port number (1 is "COM1"); takes effect at the next manualConnect.
    std::int16_t comPort() const { return m_comPort; }
    void setComPort(std::int16_t comPort) { m_comPort = comPort; }

    /// The link text of 0..-8 (by absolute value; -8..8 accepted); empty otherwise.
    QString ErrorMessages(std::int16_t iNegativeIndex) const;

    /// Reply time-out in ms; writing also sets the port's time-out.
    std::int32_t timeOut() const { return m_timeOut; }
    void setTimeOut(std::int32_t timeOut);

    /// Binds the port and applies the settings; each given optional replaces its member. The port
    /// is not opened here.
    void setupClass(SerialPort* saxCtrl, std::optional<std::int16_t> axisNo = {},
                    std::optional<std::int32_t> baudRate = {}, std::optional<bool> echoBack = {},
                    std::optional<std::int16_t> comPort = {}, std::optional<std::int32_t> timeOut = {});

    /// Opens "COM<comPort>" with the current framing. An open port on another port number is
    /// closed and the new one opened; on the same port it stays open. False when it cannot open.
    bool manualConnect();
    void disconnect();

    /// True after the adapter went away or a write failed (the port is then closed); cleared by the
    /// next successful open.
    bool linkLost() const;
    /// The bound port (for the device object to follow SerialPort::linkLost).
    SerialPort* port() const { return m_saxComm; }

    ResultCode readIndexTable(std::int16_t tablerow, IndexTableRow& data);
    ResultCode writeIndexTable(std::int16_t tablerow, const IndexTableRow& data);
    ResultCode readZoneTable(std::int16_t tablerow, ZoneTableRow& data);
    ResultCode writeZoneTable(std::int16_t tablerow, const ZoneTableRow& data);
    ResultCode readJogTable(std::int16_t tablerow, QString& data);
    ResultCode writeJogTable(std::int16_t tablerow, const QString& data);
    ResultCode writeHomeOffset(std::int32_t data);
    ResultCode SetInertiaRatio();
    ResultCode SetRigidity(std::int16_t iData);
    /// dir 0 forward (JOGP), 1 reverse (JOGN); anything else -4 with nothing sent.
    ResultCode peltaJog(std::int32_t Speed, std::int32_t dir);
    /// cmd a SimpleCommand 0..14; anything else -4 with nothing sent.
    ResultCode peltaSimpleCommand(std::int32_t cmd);
    ResultCode readAlarmHistory(std::int32_t Index, QString& data);
    ResultCode readParameter(const QString& pn, QString& value);
    ResultCode writeParameter(const QString& pn, const QString& value);
    /// cmd a ValueCode 0..16 (else -4, value untouched). value is 0 after a failed read; a reply
    /// that is not a number gives -5 and 0, and so does an empty one unless `emptyIsZero`, when it
    /// reads as 0.
    ResultCode peltaGetValue(std::int32_t cmd, std::int32_t& value, bool emptyIsZero = false);
    /// cmd an InfoCode 0..12 (else -4, value untouched); value is set in every other case (empty
    /// after a failed read).
    ResultCode peltaReadInfo(std::int32_t cmd, QString& value);

    /// Opens the port and finds the device's baud rate (9600, 19200, 38400) and echo mode; on
    /// success writes parameter 802 = 1 and returns the found values in the two in/out arguments.
    /// -1 when the port does not open, -7 when no rate answered (port closed).
    ResultCode autoConnect(bool& echoBack, std::int32_t& baudRate, std::optional<std::int16_t> axisNo = {},
                           std::optional<std::int16_t> comPort = {});

    /// The raw exchange: writes `command` as given, reads one line (two with echo), judges nothing.
    ResultCode writeToSerial(const QString& command, SerialResponse& response);

    QString getDLLVersion() const { return QStringLiteral("2.00.00"); }

private:
    ResultCode executeReadCommand(QStringView command, QString& response,
                                  QStringView overrideValueDelimeter = {});
    ResultCode executeWriteCommand(QStringView command);
    /// One table row, field by field in the order of `words` (data[i] for words[i]); the first
    /// exchange that fails ends the row with its code, fields already done stay done.
    ResultCode readFields(const QStringList& words, std::int16_t tablerow, std::span<QString> data);
    ResultCode writeFields(const QStringList& words, std::int16_t tablerow,
                           std::span<const QStringView> values);
    /// What the running exchange awaits: its command line, the delimiters that follow its key in
    /// its own reply (a read's, which is therefore never its echo), and the kind of that reply.
    struct Awaited {
        QStringView command;
        QStringView valueDelimiters;
        SerialCodec::ReplyKind kind;
    };
    /// Sends the command on a line cleared of what waited, then awaits its echo when the module
    /// echoes, and reads the reply line into m_replyLine for the caller to judge (empty when none
    /// came). While the echo is awaited, a line that is not the command's echo is another
    /// command's late answer and is skipped until the time-out; without echo, so is a line that
    /// is not the command's reply, and when none came the exchange reads past what still comes
    /// for it. Success, or why there is no reply to judge (-2 nothing came, -3 only other lines).
    ResultCode sendForReply(const Awaited& awaited);
    /// Reads lines within one time-out until one is the echo (`wantEcho`) or the reply of the
    /// awaited command; false, `line` empty, when none came. Sets m_skippedLine when a line of
    /// another command was skipped while the echo was awaited.
    bool readUntilOwnLine(QString& line, const Awaited& awaited, bool wantEcho);
    /// After an exchange without echo that got no answer within its time-out: reads past what
    /// the module still sends for it, until the line has been quiet for a moment.
    void readPastLateAnswer();
    /// Puts the standard time-out back when an exchange that may have lengthened it ends.
    struct TimeOutRestore {
        ClassSerialComm* self;
        ~TimeOutRestore() { self->ResetTimeOut(); }
    };
    /// Discards what has arrived since the last exchange, before a command is sent.
    void dropWaitingInput();
    void ResetTimeOut();
    bool portIsOpen() const;
    QString convertReadInfoResult(std::int32_t cmd, const QString& text) const;

    std::int16_t m_busy = 0;
    /// The echo and reply lines of the running exchange (only ever one: see the busy flag), kept
    /// so that each exchange reads into the storage of the last.
    QString m_echoLine;
    QString m_replyLine;
    bool m_skippedLine = false;
    SerialPort* m_saxComm = nullptr;
    std::int16_t m_axisNo = 0;
    std::int32_t m_baudRate = 19200;
    bool m_echoBack = true;
    QString m_parity = QStringLiteral("e");
    std::int16_t m_dataBits = 7;
    std::int16_t m_stopBits = 2;
    std::int16_t m_comPort = 1;
    std::int32_t m_timeOut = 5000;
    QString m_successString = QStringLiteral("OK");
    std::int16_t m_openedComPort = 0;

    const QString m_RigidityCommand = QStringLiteral("STIFF");
    const QString m_InertiaRatioCommand = QStringLiteral("TUNESTORE");
    const QStringList m_indexTableCommands; ///< 8 words, index 0 holds field 1
    const QStringList m_zoneTableCommands;  ///< 2 words, index 0 holds limit 1
    const QString m_jogTableCommand = QStringLiteral("JSPDT");
    const QString m_homeOffsetCommand = QStringLiteral("ZSET");
    const QString m_alarmHistoryCommand = QStringLiteral("ALM");
    const QString m_parameterCommand = QStringLiteral("PRM");
    const QString m_jogForwardCommand = QStringLiteral("JOGP");
    const QString m_jogReverseCommand = QStringLiteral("JOGN");
    static constexpr std::int16_t m_numSimpleCommands = 15;
    static constexpr std::int16_t m_numValueCommands = 17;
    static constexpr std::int16_t m_numReadInfoCommands = 13;
    static constexpr std::array<std::int32_t, 3> m_availableBauds = {9600, 19200, 38400};
    const QString m_com = QStringLiteral("COM");
};
