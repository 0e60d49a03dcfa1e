#include "device/ClassSerialComm.h"

#include "device/SerialCodec.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/SerialPort.h"

#include <QElapsedTimer>
#include <QVarLengthArray>
#include <algorithm>
#include <concepts>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace {
const QStringList& valueCommands() {
    static const QStringList words = {
        QStringLiteral("NFB"),     QStringLiteral("PFB"), QStringLiteral("TREF"), QStringLiteral("NREF"),
        QStringLiteral("PER"),     QStringLiteral("IN1"), QStringLiteral("IN2"),  QStringLiteral("OUT1"),
        QStringLiteral("OUT2"),    QStringLiteral("POS"), QStringLiteral("DST"),  QStringLiteral("RPOS"),
        QStringLiteral("RDST"),    QStringLiteral("STS"), QStringLiteral("PUN"),  QStringLiteral("STIFF"),
        QStringLiteral("INERTIA"),
    };
    return words;
}

const QStringList& readInfoCommands() {
    static const QStringList words = {
        QStringLiteral("ERR"),    QStringLiteral("ALM"),     QStringLiteral("SVTYPE"),
        QStringLiteral("SVVER"),  QStringLiteral("SVYSPEC"), QStringLiteral("MTSIZE"),
        QStringLiteral("MTTYPE"), QStringLiteral("TYPE"),    QStringLiteral("VER"),
        QStringLiteral("YSPEC"),  QStringLiteral("PGTYPE"),  QStringLiteral("PGVER"),
        QStringLiteral("PGTYPE"),
    };
    return words;
}

bool isBitValue(int cmd) {
    return cmd == Inputs1 || cmd == Inputs2 || cmd == Outputs1 || cmd == Outputs2 || cmd == Status;
}

/// Removes leading and trailing blanks (only blanks, as the index table expects).
QStringView trimBlanks(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

/// One command line, built where it is sent: a command is a few short pieces, and building it in
/// place spares an allocation for each of them.
class CommandLine {
public:
    explicit CommandLine(std::int16_t axisNo) { *this << SerialCodec::axisPrefix(axisNo); }

    CommandLine& operator<<(QStringView text) {
        m_text.append(text.data(), text.size());
        return *this;
    }
    CommandLine& operator<<(QChar c) {
        m_text.append(c);
        return *this;
    }
    /// In decimal, as QString::number spells it. A character is never taken for its number.
    template <std::integral Number>
    requires(!std::same_as<Number, bool> && !std::same_as<Number, char> &&
             !std::same_as<Number, char16_t>) CommandLine&
    operator<<(Number number) {
        char16_t digits[24];
        char16_t* first = std::end(digits);
        quint64 rest = number < 0 ? 0 - static_cast<quint64>(number) : static_cast<quint64>(number);
        do {
            *--first = static_cast<char16_t>(u'0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (number < 0)
            *--first = u'-';
        return *this << QStringView(first, std::end(digits));
    }

    operator QStringView() const { return QStringView(m_text.constData(), m_text.size()); }

private:
    QVarLengthArray<QChar, 64> m_text;
};

/// Clears the busy flag on every way out of an exchange.
class BusyGuard {
public:
    explicit BusyGuard(std::int16_t& busy) : m_busy(busy) { m_busy = 1; }
    ~BusyGuard() { m_busy = 0; }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    std::int16_t& m_busy;
};
} // namespace

ClassSerialComm::ClassSerialComm()
    : m_indexTableCommands{QStringLiteral("POST"),  QStringLiteral("SPDT"),  QStringLiteral("RDSTT"),
                           QStringLiteral("RSPDT"), QStringLiteral("POUTT"), QStringLiteral("EVENTT"),
                           QStringLiteral("LOOPT"), QStringLiteral("NEXTT")},
      m_zoneTableCommands{QStringLiteral("ZONENT"), QStringLiteral("ZONEPT")} {}

ClassSerialComm::~ClassSerialComm() = default;

void ClassSerialComm::setBaudRate(std::int32_t baudRate) {
    m_baudRate = baudRate;
    if (m_saxComm &&
        !m_saxComm->setSettings(SerialCodec::framingText(m_baudRate, m_parity, m_dataBits, m_stopBits)))
        ErrorReporter::report(QStringLiteral("ClassSerialComm.baudRate"),
                              QStringLiteral("The port refused the framing %1,%2,%3,%4.")
                                  .arg(m_baudRate)
                                  .arg(m_parity)
                                  .arg(m_dataBits)
                                  .arg(m_stopBits));
}

QString ClassSerialComm::ErrorMessages(std::int16_t iNegativeIndex) const {
    if (iNegativeIndex < -8 || iNegativeIndex > 8)
        return QString();
    return Result::linkText(-std::abs(iNegativeIndex));
}

void ClassSerialComm::setTimeOut(std::int32_t timeOut) {
    m_timeOut = timeOut;
    if (m_saxComm)
        m_saxComm->setTimeout(timeOut);
}

void ClassSerialComm::setupClass(SerialPort* saxCtrl, std::optional<std::int16_t> axisNo,
                                 std::optional<std::int32_t> baudRate, std::optional<bool> echoBack,
                                 std::optional<std::int16_t> comPort, std::optional<std::int32_t> timeOut) {
    m_saxComm = saxCtrl;
    if (axisNo)
        m_axisNo = *axisNo;
    if (baudRate)
        m_baudRate = *baudRate;
    if (echoBack)
        m_echoBack = *echoBack;
    if (comPort)
        m_comPort = *comPort;
    if (timeOut)
        m_timeOut = *timeOut;
    if (!m_saxComm)
        return;
    m_saxComm->setTimeout(m_timeOut);
    setBaudRate(m_baudRate);
}

bool ClassSerialComm::portIsOpen() const {
    return m_saxComm && m_saxComm->portOpen();
}

bool ClassSerialComm::linkLost() const {
    return m_saxComm && m_saxComm->linkState() == SerialPort::LinkState::Lost;
}

bool ClassSerialComm::manualConnect() {
    if (!m_saxComm)
        return false;
    const QString name = m_com + QString::number(m_comPort);
    if (m_saxComm->portOpen()) {
        // Left open by a failed hardware check; the settings window may have chosen another port.
        if (m_saxComm->portName() == name && m_openedComPort == m_comPort) {
            m_saxComm->setSettings(SerialCodec::framingText(m_baudRate, m_parity, m_dataBits, m_stopBits));
            return true;
        }
        m_saxComm->setPortOpen(false);
    }
    m_saxComm->setSettings(SerialCodec::framingText(m_baudRate, m_parity, m_dataBits, m_stopBits));
    m_saxComm->setPortName(name);
    m_saxComm->setTimeout(m_timeOut);
    if (!m_saxComm->setPortOpen(true))
        return false;
    m_openedComPort = m_comPort;
    return m_saxComm->portOpen();
}

void ClassSerialComm::disconnect() {
    if (m_saxComm)
        m_saxComm->setPortOpen(false);
}

void ClassSerialComm::ResetTimeOut() {
    if (m_saxComm && m_saxComm->timeout() != 5000)
        m_saxComm->setTimeout(5000);
}

void ClassSerialComm::dropWaitingInput() {
    // Whatever waits now answers no command of ours: the late answer of a command that timed out,
    // or the lines of an exchange that failed on its echo. Read as this command's echo or reply, it
    // would put every later exchange one line out of step. Only a look at what has come, no wait.
    const int waiting = m_saxComm->inBufferCount();
    if (waiting <= 0)
        return;
    qCDebug(lcSerial) << "dropping" << waiting << "characters no command awaits";
    m_saxComm->discardInput();
}

bool ClassSerialComm::readUntilOwnLine(QString& line, const Awaited& awaited, bool wantEcho) {
    // A line of another command (the answer of one that timed out, which came only after this
    // command went out) holds a key of its own: it is skipped, and the read goes on within the
    // one time-out. Lines already waiting were dropped before the send; this is for what comes
    // after it.
    const int timeOut = m_saxComm->timeout();
    QElapsedTimer clock;
    clock.start();
    int left = timeOut;
    while (m_saxComm->readLineInto(line, left)) {
        const bool echo = SerialCodec::isEchoOf(line, awaited.command, awaited.valueDelimiters);
        if (wantEcho) {
            if (echo)
                return true;
            if (!line.isEmpty()) {
                qCDebug(lcSerial) << "skipping" << line << "where the echo of" << awaited.command
                                  << "is awaited";
                m_skippedLine = true;
            }
        } else if (echo) {
            // The module echoes though the link was told it does not: its reply follows in its
            // own time. Never shown as the answer.
            qCDebug(lcSerial) << "skipping the echo of" << awaited.command << "where its reply is awaited";
            clock.restart();
        } else if (line.isEmpty() ||
                   SerialCodec::isReplyOf(line, awaited.command, awaited.kind, awaited.valueDelimiters)) {
            return true;
        } else {
            qCDebug(lcSerial) << "skipping" << line << "where the reply of" << awaited.command
                              << "is awaited";
        }
        left = static_cast<int>(std::max<qint64>(timeOut - clock.elapsed(), 0));
    }
    line.resize(0);
    return false;
}

void ClassSerialComm::readPastLateAnswer() {
    // Without echo nothing tells the answer this command still owes from the next command's own:
    // a confirmation is any write's. A module that answers late does so within a moment of the
    // time-out (a store or a reset that took a little longer): whatever comes until the line has
    // stood quiet that long is this command's, read past here before the next command goes. Only
    // after a time-out, so an exchange that got its answer never waits for it. A confirmation later
    // still, after the line stood quiet that long, is taken for the next write's answer: no line
    // tells the two apart. Accepted, since the program's own setting is echo on, where the echo
    // names the command each answer follows.
    constexpr int kQuietMs = 300;
    // Bounded, so a line that never stops talking cannot hold the program.
    const int most = m_saxComm->timeout();
    QElapsedTimer clock;
    clock.start();
    QString line;
    for (;;) {
        const qint64 left = most - clock.elapsed();
        if (left <= 0 || !m_saxComm->readLineInto(line, static_cast<int>(std::min<qint64>(kQuietMs, left))))
            return;
        qCDebug(lcSerial) << "reading past" << line << "after the time-out of a command";
    }
}

ResultCode ClassSerialComm::sendForReply(const Awaited& awaited) {
    dropWaitingInput();
    if (!m_saxComm->writeLine(awaited.command))
        return Result::PortNotOpened;
    m_skippedLine = false;
    if (!m_echoBack) {
        if (!readUntilOwnLine(m_replyLine, awaited, false))
            readPastLateAnswer();
        return Result::Success;
    }
    if (!readUntilOwnLine(m_echoLine, awaited, true))
        return m_skippedLine ? Result::ResponseMismatch : Result::NoResponse;
    // The module answers in order. When the line after the one taken for the echo is the echo
    // again, that one was the late reply of an earlier command of the same text (a read of the
    // value this write now writes) and this is the echo; when that late reply never comes, the
    // first line is the echo and the reply follows it.
    while (m_saxComm->readLineInto(m_replyLine) &&
           SerialCodec::isEchoOf(m_replyLine, awaited.command, awaited.valueDelimiters)) {
        qCDebug(lcSerial) << "taking" << m_replyLine << "for the echo of" << awaited.command << "after"
                          << m_echoLine;
        std::swap(m_echoLine, m_replyLine);
    }
    return Result::Success;
}

ResultCode ClassSerialComm::executeReadCommand(QStringView command, QString& response,
                                               QStringView overrideValueDelimeter) {
    const QStringView delimiter =
        overrideValueDelimeter.isEmpty() ? QStringView(u"=") : overrideValueDelimeter;
    if (!portIsOpen())
        return Result::PortNotOpened;
    if (m_busy)
        return Result::Busy;
    BusyGuard busy(m_busy);
    if (const ResultCode sent = sendForReply({command, delimiter, SerialCodec::ReplyKind::Value});
        sent != Result::Success)
        return sent;
    return SerialCodec::judgeReadReply(m_replyLine, delimiter, response);
}

ResultCode ClassSerialComm::executeWriteCommand(QStringView command) {
    if (!portIsOpen())
        return Result::PortNotOpened;
    const QStringView key = SerialCodec::echoKey(command);
    const std::optional<int> longTimeOut = SerialCodec::longCommandTimeout(key);
    if (m_busy)
        return Result::Busy;
    BusyGuard busy(m_busy);
    const TimeOutRestore restore{this};
    if (longTimeOut)
        m_saxComm->setTimeout(*longTimeOut);
    if (const ResultCode sent = sendForReply({command, {}, SerialCodec::ReplyKind::Confirmation});
        sent != Result::Success)
        return sent;
    return SerialCodec::judgeWriteReply(m_replyLine, m_successString);
}

ResultCode ClassSerialComm::writeToSerial(const QString& command, SerialResponse& response) {
    const std::optional<int> longTimeOut = SerialCodec::longCommandTimeout(SerialCodec::echoKey(command));
    if (m_busy)
        return Result::Busy;
    BusyGuard busy(m_busy);
    const TimeOutRestore restore{this};
    if (!portIsOpen())
        return Result::PortNotOpened;
    if (longTimeOut)
        m_saxComm->setTimeout(*longTimeOut);
    // Unjudged, but still the lines of this command: what the module says to a read ("=") and to
    // the alarm and error queries (" ") is its reply, not its echo; and without echo the reply is
    // told from another command's late answer as the other exchanges tell it.
    const ResultCode sent = sendForReply({command, u"= ", SerialCodec::replyKindOf(command)});
    if (sent != Result::Success)
        return sent;
    if (m_echoBack) {
        response[0] = m_echoLine;
        if (m_replyLine.isEmpty())
            return Result::NoResponse;
        response[1] = m_replyLine;
    } else {
        if (m_replyLine.isEmpty())
            return Result::NoResponse;
        response[0] = m_replyLine;
    }
    return Result::Success;
}

QString ClassSerialComm::convertReadInfoResult(std::int32_t, const QString& text) const {
    return text;
}

ResultCode ClassSerialComm::readFields(const QStringList& words, std::int16_t tablerow,
                                       std::span<QString> data) {
    for (qsizetype i = 0; i < words.size(); ++i) {
        const ResultCode result = executeReadCommand(CommandLine(m_axisNo) << words.at(i) << tablerow,
                                                     data[static_cast<size_t>(i)]);
        if (result != Result::Success)
            return result;
    }
    return Result::Success;
}

ResultCode ClassSerialComm::writeFields(const QStringList& words, std::int16_t tablerow,
                                        std::span<const QStringView> values) {
    // Refused before anything is sent, so a bad value never leaves a row half written.
    for (const QStringView value : values) {
        if (SerialCodec::hasControlCharacter(value))
            return Result::InvalidSelector;
    }
    for (qsizetype i = 0; i < words.size(); ++i) {
        const ResultCode result =
            executeWriteCommand(CommandLine(m_axisNo) << words.at(i) << tablerow << QLatin1Char('=')
                                                      << values[static_cast<size_t>(i)]);
        if (result != Result::Success)
            return result;
    }
    return Result::Success;
}

ResultCode ClassSerialComm::readIndexTable(std::int16_t tablerow, IndexTableRow& data) {
    return readFields(m_indexTableCommands, tablerow, std::span<QString>(data).subspan(1));
}

ResultCode ClassSerialComm::writeIndexTable(std::int16_t tablerow, const IndexTableRow& data) {
    // The index table takes its values without surrounding blanks; the zone and jog tables as given.
    std::array<QStringView, 8> trimmed;
    for (size_t i = 0; i < trimmed.size(); ++i)
        trimmed[i] = trimBlanks(data[i + 1]);
    return writeFields(m_indexTableCommands, tablerow, trimmed);
}

ResultCode ClassSerialComm::readZoneTable(std::int16_t tablerow, ZoneTableRow& data) {
    return readFields(m_zoneTableCommands, tablerow, std::span<QString>(data).subspan(1));
}

ResultCode ClassSerialComm::writeZoneTable(std::int16_t tablerow, const ZoneTableRow& data) {
    const std::array<QStringView, 2> limits = {data[1], data[2]};
    return writeFields(m_zoneTableCommands, tablerow, limits);
}

ResultCode ClassSerialComm::readJogTable(std::int16_t tablerow, QString& data) {
    return executeReadCommand(CommandLine(m_axisNo) << m_jogTableCommand << tablerow, data);
}

ResultCode ClassSerialComm::writeJogTable(std::int16_t tablerow, const QString& data) {
    if (SerialCodec::hasControlCharacter(data))
        return Result::InvalidSelector;
    return executeWriteCommand(CommandLine(m_axisNo)
                               << m_jogTableCommand << tablerow << QLatin1Char('=') << data);
}

ResultCode ClassSerialComm::writeHomeOffset(std::int32_t data) {
    return executeWriteCommand(CommandLine(m_axisNo) << m_homeOffsetCommand << data);
}

ResultCode ClassSerialComm::SetInertiaRatio() {
    return executeWriteCommand(CommandLine(m_axisNo) << m_InertiaRatioCommand);
}

ResultCode ClassSerialComm::SetRigidity(std::int16_t iData) {
    return executeWriteCommand(CommandLine(m_axisNo) << m_RigidityCommand << iData);
}

ResultCode ClassSerialComm::peltaJog(std::int32_t Speed, std::int32_t dir) {
    if (dir != 0 && dir != 1)
        return Result::InvalidSelector;
    return executeWriteCommand(CommandLine(m_axisNo)
                               << (dir == 0 ? m_jogForwardCommand : m_jogReverseCommand) << Speed);
}

ResultCode ClassSerialComm::peltaSimpleCommand(std::int32_t cmd) {
    if (cmd < 0 || cmd >= m_numSimpleCommands)
        return Result::InvalidSelector;
    return executeWriteCommand(CommandLine(m_axisNo) << SerialCodec::simpleCommandWords().at(cmd));
}

ResultCode ClassSerialComm::readAlarmHistory(std::int32_t Index, QString& data) {
    return executeReadCommand(CommandLine(m_axisNo) << m_alarmHistoryCommand << Index, data);
}

ResultCode ClassSerialComm::readParameter(const QString& pn, QString& value) {
    if (SerialCodec::hasControlCharacter(pn))
        return Result::InvalidSelector;
    return executeReadCommand(CommandLine(m_axisNo) << m_parameterCommand << pn, value);
}

ResultCode ClassSerialComm::writeParameter(const QString& pn, const QString& value) {
    if (SerialCodec::hasControlCharacter(pn) || SerialCodec::hasControlCharacter(value))
        return Result::InvalidSelector;
    return executeWriteCommand(CommandLine(m_axisNo)
                               << m_parameterCommand << pn << QLatin1Char('=') << value);
}

ResultCode ClassSerialComm::peltaGetValue(std::int32_t cmd, std::int32_t& value, bool emptyIsZero) {
    if (cmd < 0 || cmd >= m_numValueCommands)
        return Result::InvalidSelector;
    QString text;
    const ResultCode result = executeReadCommand(CommandLine(m_axisNo) << valueCommands().at(cmd), text);
    if (isBitValue(cmd)) {
        value = SerialCodec::convertBinaryString(text);
        return result;
    }
    // A failed read gives 0 and its own result.
    value = 0;
    if (result != Result::Success)
        return result;
    if (emptyIsZero && text.isEmpty())
        return result;
    qint32 number = 0;
    if (!SerialCodec::decimalValue(text, number)) {
        qCWarning(lcSerial) << "monitor value" << valueCommands().at(cmd) << "is not a number:" << text;
        return Result::ValueNotFound;
    }
    value = number;
    return result;
}

ResultCode ClassSerialComm::peltaReadInfo(std::int32_t cmd, QString& value) {
    if (cmd < 0 || cmd >= m_numReadInfoCommands)
        return Result::InvalidSelector;
    const QStringView delimiter =
        (cmd == InfoError || cmd == InfoAlarm) ? QStringView(u" ") : QStringView(u"=");
    QString text;
    const ResultCode result =
        executeReadCommand(CommandLine(m_axisNo) << readInfoCommands().at(cmd), text, delimiter);
    value = convertReadInfoResult(cmd, text);
    return result;
}

ResultCode ClassSerialComm::autoConnect(bool& echoBack, std::int32_t& baudRate,
                                        std::optional<std::int16_t> axisNo,
                                        std::optional<std::int16_t> comPort) {
    if (axisNo)
        setAxisNo(*axisNo);
    if (comPort)
        setComPort(*comPort);
    m_echoBack = true;
    if (!manualConnect())
        return Result::PortNotOpened;
    bool found = false;
    for (const std::int32_t baud : m_availableBauds) {
        setBaudRate(baud);
        QString value;
        readParameter(QStringLiteral("800"), value);
        const ResultCode result = readParameter(QStringLiteral("800"), value);
        if (result == Result::Success) {
            found = true;
            break;
        }
        if (result == Result::ResponseMismatch) {
            // The reply came where the echo was expected: the device does not echo.
            m_echoBack = false;
            found = true;
            break;
        }
    }
    if (!found) {
        disconnect();
        return Result::NotEstablished;
    }
    const ResultCode result = writeParameter(QStringLiteral("802"), QStringLiteral("1"));
    if (result != Result::Success) {
        disconnect();
        return result;
    }
    echoBack = m_echoBack;
    baudRate = m_baudRate;
    return Result::Success;
}
