/*
 * Turns requests for the servo device into exchanges on the serial layer, and the replies into
 * values, model names and result codes. Small wrappers share the common work: one signals
 * CommunicationDown when an exception passes, one shortens the time-out for a single exchange, and
 * one converts a reply and hands it out only on success. Going online searches for the link,
 * checks the option and amplifier types and then reads the servo model, in that order. The
 * time-out and the link settings live in the serial object, so they carry over from one call to
 * the next.
 */
#include "device/clsPL2Pelta2.h"

#include "device/Session.h"

#include "device/clsPL2Alarm.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"
#include "platform/Yield.h"
#include "shared/WholeNumber.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {
// Used while searching for a device and for jog commands, where a silent line has to be noticed
// quickly. The normal time-out is set again afterwards.
constexpr std::int32_t kProbeTimeOut = 500;
constexpr std::int32_t kNormalTimeOut = 5000;

RuntimeError typeMismatch(const char* procedure) {
    return RuntimeError(13, QStringLiteral("clsPL2Pelta2.") + QLatin1String(procedure),
                        QStringLiteral("Type mismatch"));
}

/// A device word read as a hexadecimal number; anything else is a type mismatch.
qint64 hexValue(const QString& text, const char* procedure) {
    // The upper bound keeps the number within qint64, so the cast below can't turn a large word
    // into a negative value.
    const std::optional<quint64> value =
        WholeNumber::hexadecimal(text, quint64(std::numeric_limits<qint64>::max()));
    if (!value)
        throw typeMismatch(procedure);
    return qint64(*value);
}

/// A device value read as a decimal whole number; anything else is a type mismatch.
qint32 decimalValue(const QString& text, const char* procedure) {
    const std::optional<qint32> value = WholeNumber::decimal32(text);
    if (!value)
        throw typeMismatch(procedure);
    return *value;
}

/// A number written the way the device values read back: no exponent, no trailing zeros.
QString plainNumber(double value) {
    // With 7.5 the text goes from "7.500000" to "7.5", and with 2 from "2.000000" over "2." to
    // "2". Zeros are cut only from a text with a decimal point, since those of a whole number such
    // as 100 count.
    QString text = QString::number(value, 'f', 6);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

/// A special version: "Standard" for 0, else "Y" and the number.
QString ySpecText(const QString& value) {
    // A reply of "12" gives "Y12". Text that is no decimal number throws, and the callers pass
    // this function to readIdentityFact, so the error goes through raising.
    const qint32 number = decimalValue(value, "GetYSpec");
    return number == 0 ? QStringLiteral("Standard") : QStringLiteral("Y") + QString::number(number);
}

QString lastFour(const QString& text) {
    return text.isEmpty() ? text : text.right(4);
}

QString motorXTable(const QString& strMotorType) {
    // The fifth and sixth characters select the letter: "00000102" holds "01" there and gives "A",
    // while GetMotorW reads the last two characters of the same word. A shorter text or an
    // unlisted pair gives an empty text.
    const QString source = strMotorType.mid(4, 2);
    if (source == QLatin1String("00"))
        return QStringLiteral("B");
    if (source == QLatin1String("01"))
        return QStringLiteral("A");
    if (source == QLatin1String("02"))
        return QStringLiteral("D");
    return QString();
}
} // namespace

clsPL2Pelta2::clsPL2Pelta2(Session& session, QObject* parent)
    : QObject(parent), m_session(session), clsSerialComm(std::make_unique<ClassSerialComm>()) {
    SerialPort* port = m_session.Comm();
    // The port belongs to the session and the serial object only works through it, so this object
    // has to be gone before the session releases the port.
    clsSerialComm->setupClass(port);
    // The one place a lost link is reported, whichever operation (or none, for a hang-up noticed
    // between exchanges) met it: the serial layer has closed the port and is about to return its
    // failure, so the owner goes offline before any caller sees it, and a later Online reconnects.
    if (port)
        connect(port, &SerialPort::linkLost, this, &clsPL2Pelta2::CommunicationDown);
}

clsPL2Pelta2::~clsPL2Pelta2() = default;

// The operations that talk to the device on their caller's behalf report an unexpected error
// through CommunicationDown, so the owner can go offline before the caller sees it.
template <typename F> ResultCode clsPL2Pelta2::raising(const char* /*procedure*/, F&& work) {
    // A result code that tells of a failure passes through without a signal; only an exception
    // emits CommunicationDown. The exception is then thrown on unchanged, so callers still have to
    // handle it.
    try {
        return work();
    } catch (...) {
        emit CommunicationDown();
        throw;
    }
}

template <typename F> ResultCode clsPL2Pelta2::probing(F&& work) {
    // The time-out belongs to the serial object and not to the single call, so it has to be set
    // back for the next exchange. It goes back to the normal value, not to one chosen earlier with
    // SetTimeOut.
    clsSerialComm->setTimeOut(kProbeTimeOut);
    const ResultCode result = work();
    clsSerialComm->setTimeOut(kNormalTimeOut);
    return result;
}

QString clsPL2Pelta2::replyLine(const QString& firstLine, const QString& secondLine) const {
    // A device that echoes sends the command back as its first line, which moves the reply to the
    // second.
    return clsSerialComm->echoBack() ? secondLine : firstLine;
}

// ---- simple commands ------------------------------------------------------------------------

ResultCode clsPL2Pelta2::ClearAlarmHistory() {
    return raising("ClearAlarmHistory", [&] { return clsSerialComm->peltaSimpleCommand(AlarmHistoryClear); });
}

ResultCode clsPL2Pelta2::DisableServo() {
    return raising("DisableServo", [&] { return clsSerialComm->peltaSimpleCommand(ServoOff); });
}

ResultCode clsPL2Pelta2::EnableServo() {
    return raising("EnableServo", [&] { return clsSerialComm->peltaSimpleCommand(ServoOn); });
}

ResultCode clsPL2Pelta2::ResetAbsoluteEncoder() {
    return raising("ResetAbsoluteEncoder",
                   [&] { return clsSerialComm->peltaSimpleCommand(AbsoluteEncoderReset); });
}

ResultCode clsPL2Pelta2::ResetHardware() {
    return raising("ResetHardware", [&] { return clsSerialComm->peltaSimpleCommand(HardwareReset); });
}

ResultCode clsPL2Pelta2::SaveTablesToMemory(std::int32_t eItem) {
    return raising("SaveTablesToMemory", [&]() -> ResultCode {
        // The item itself is sent as the command code, so this test keeps other commands from
        // going out through here. For another item nothing is sent and the call counts as a
        // success.
        if (eItem != JogTableStore && eItem != IndexTableStore && eItem != ZoneTableStore)
            return Result::Success;
        return clsSerialComm->peltaSimpleCommand(eItem);
    });
}

QString clsPL2Pelta2::GetResetType(std::int16_t iResetType) {
    // ResetDefaults passes its command code in here, so the case numbers have to agree with the
    // reset codes of the serial layer. The name goes out with both ResetStatus signals.
    switch (iResetType) {
    case 0:
        return QStringLiteral("Current Alarm");
    case 3:
        return QStringLiteral("All Parameters");
    case 4:
        return QStringLiteral("Jog Table");
    case 5:
        return QStringLiteral("Index Table");
    case 6:
        return QStringLiteral("Zone Table");
    default:
        return QString();
    }
}

clsPL2Pelta2::LinkSearch clsPL2Pelta2::prepareSearch(const char* procedure, std::int32_t baud) {
    // The axis is converted first, so an axis text that is not hexadecimal throws before a setting
    // of the serial object has changed. The stored port counts from 0 and the serial layer from 1:
    // a COM of 0 becomes port 1. The short time-out set below stays on after the return, and
    // GoOnline and reconnect set the normal one when their search is over.
    const LinkSearch link{static_cast<std::int16_t>(hexValue(m_session.Link().Axis, procedure)),
                          static_cast<std::int16_t>(m_session.Link().COM + 1), m_session.Link().Echo != 0};
    clsSerialComm->setAxisNo(link.axis);
    clsSerialComm->setComPort(link.comPort);
    clsSerialComm->setBaudRate(baud);
    clsSerialComm->setEchoBack(link.echo);
    clsSerialComm->setTimeOut(kProbeTimeOut);
    return link;
}

ResultCode clsPL2Pelta2::reconnect(std::int32_t startBaud) {
    // The open link is closed before the settings change, because the search below begins at
    // another rate than the link may have been using.
    clsSerialComm->disconnect();
    LinkSearch link = prepareSearch("ResetDefaults", startBaud);
    std::int32_t baud = startBaud;
    const ResultCode result = clsSerialComm->autoConnect(link.echo, baud, link.axis, link.comPort);
    // The device may come back at another rate after the reset; keep what the search found, also
    // when it found nothing, so the next connection starts from there.
    m_session.Link().BaudRate = baud;
    clsSerialComm->setTimeOut(kNormalTimeOut);
    return result;
}

namespace {
/// What the module may have lost to a reset command that gave `result`. Only a device error code
/// says that the module did not act on it, and a command that never left (the port closed or the
/// line gone before the command was written, another exchange running) did not reach it; a reply
/// lost on the way says nothing either way.
clsPL2Pelta2::ResetOutcome outcomeOf(ResultCode result) {
    if (result == Result::Success)
        return clsPL2Pelta2::ResetOutcome::Cleared;
    if (Result::isDeviceError(result) || result == Result::PortNotOpened || result == Result::Busy)
        return clsPL2Pelta2::ResetOutcome::Untouched;
    return clsPL2Pelta2::ResetOutcome::Unknown;
}
} // namespace

clsPL2Pelta2::ResetAnswer clsPL2Pelta2::ResetDefaults(std::int32_t eItem) {
    ResetAnswer answer;
    // An item outside these five returns the answer as it was created, with no command sent and no
    // status signalled.
    if (eItem != AlarmReset && eItem != ParameterInit && eItem != JogTableInit && eItem != IndexTableInit &&
        eItem != ZoneTableInit)
        return answer;
    try {
        const QString name = GetResetType(static_cast<std::int16_t>(eItem));
        emit ResetStatus(name, QStringLiteral("Start"));
        if (eItem == ParameterInit) {
            answer.result = clsSerialComm->peltaSimpleCommand(ParameterInit);
            // The outcome is taken from the initialisation alone, before the later steps overwrite
            // the result. If the parameters were cleared but the module is not found again after
            // its restart, the answer holds Cleared together with a failed result, and the status
            // says "Failed".
            answer.outcome = outcomeOf(answer.result);
            if (answer.result == Result::Success)
                answer.result = clsSerialComm->peltaSimpleCommand(HardwareReset);
            // The reset restarts the module with its factory rate; find it again from 9600 baud.
            if (answer.result == Result::Success)
                answer.result = reconnect(9600);
        } else {
            answer.result = clsSerialComm->peltaSimpleCommand(eItem);
            answer.outcome = outcomeOf(answer.result);
        }
        // For the parameters this comes after the new search for the module, so "Complete" also
        // means that the link is up again.
        emit ResetStatus(name, answer.result == Result::Success ? QStringLiteral("Complete")
                                                                : QStringLiteral("Failed"));
        return answer;
    } catch (...) {
        emit CommunicationDown();
        throw;
    }
}

QString clsPL2Pelta2::ErrorMessages(std::int16_t iNegativeIndex) const {
    return clsSerialComm->ErrorMessages(iNegativeIndex);
}

// ---- values ----------------------------------------------------------------------------------

ResultCode clsPL2Pelta2::GetParameter(const QString& sParmNo, QString& sParmVal) {
    return raising("GetParameter", [&] { return clsSerialComm->readParameter(sParmNo, sParmVal); });
}

ResultCode clsPL2Pelta2::SetParameter(const QString& sParmNo, const QString& sParmVal) {
    return raising("SetParameter", [&] { return clsSerialComm->writeParameter(sParmNo, sParmVal); });
}

ResultCode clsPL2Pelta2::GetPeltaValue(std::int32_t cmd, std::int32_t& lngData) {
    // A monitor word the module answers with nothing reads as 0.
    return clsSerialComm->peltaGetValue(cmd, lngData, true);
}

ResultCode clsPL2Pelta2::GetInertiaRatio(std::int32_t& lngValue) {
    // The reply is read into a local value, so the caller's variable keeps its content when the
    // exchange fails. GetRigidity works the same way and narrows the value to 16 bits only after a
    // success.
    std::int32_t value = 0;
    const ResultCode result = clsSerialComm->peltaGetValue(InertiaRatio, value);
    if (result == Result::Success)
        lngValue = value;
    return result;
}

ResultCode clsPL2Pelta2::SetInertiaRatio() {
    return clsSerialComm->SetInertiaRatio();
}

ResultCode clsPL2Pelta2::GetRigidity(std::int16_t& iValue) {
    std::int32_t value = 0;
    const ResultCode result = clsSerialComm->peltaGetValue(Rigidity, value);
    if (result == Result::Success)
        iValue = static_cast<std::int16_t>(value);
    return result;
}

ResultCode clsPL2Pelta2::SetRigidity(std::int16_t iValue) {
    return clsSerialComm->SetRigidity(iValue);
}

ResultCode clsPL2Pelta2::SetHomeOffset(std::int32_t lngOffset) {
    return clsSerialComm->writeHomeOffset(lngOffset);
}

// ---- tables ----------------------------------------------------------------------------------

ResultCode clsPL2Pelta2::readIndexTable(std::int16_t iRow, IndexTableRow& strIndex) {
    // The table calls hand the row number and the row through as they are; no range is checked at
    // this level.
    return clsSerialComm->readIndexTable(iRow, strIndex);
}

ResultCode clsPL2Pelta2::writeIndexTable(std::int16_t iRow, const IndexTableRow& strIndex) {
    return clsSerialComm->writeIndexTable(iRow, strIndex);
}

ResultCode clsPL2Pelta2::readJogTable(std::int16_t iRow, QString& strJogSpeed) {
    return clsSerialComm->readJogTable(iRow, strJogSpeed);
}

ResultCode clsPL2Pelta2::writeJogTable(std::int16_t iRow, const QString& strJogSpeed) {
    return clsSerialComm->writeJogTable(iRow, strJogSpeed);
}

ResultCode clsPL2Pelta2::readZoneTable(std::int16_t iRow, ZoneTableRow& strZone) {
    return clsSerialComm->readZoneTable(iRow, strZone);
}

ResultCode clsPL2Pelta2::writeZoneTable(std::int16_t iRow, const ZoneTableRow& strZone) {
    return clsSerialComm->writeZoneTable(iRow, strZone);
}

// ---- connection --------------------------------------------------------------------------------

ResultCode clsPL2Pelta2::GoOnline(bool blnHideError) {
    // The search starts from the stored rate and puts what it found into this local value and into
    // link. Both reach the session only after the type check, so a failed search or a wrong device
    // leaves the stored rate and echo setting as they were.
    std::int32_t baud = m_session.Link().BaudRate;
    LinkSearch link = prepareSearch("GoOnline", baud);

    ResultCode result = clsSerialComm->autoConnect(link.echo, baud, link.axis, link.comPort);
    if (result == Result::Success) {
        // The types can only be read over the link that the search has just opened, and these
        // reads still run with the short time-out.
        const ResultCode check = IsQX410AndRKTM();
        QString message;
        if (check == Result::Success) {
            m_session.Link().CommExists = true;
            m_session.Link().BaudRate = baud;
            m_session.Link().Echo = link.echo ? 1 : 0;
        } else if (check == Result::WrongOptionModule) {
            message = QStringLiteral("Option type error: Not QX410!");
        } else if (check == Result::WrongAmplifier) {
            message = QStringLiteral("Servo type error: Not RKTM!");
        } else {
            message = QStringLiteral("Unable to determine if hardware is a QX410+RKTM set!\n"
                                     "Check hardware and communications before proceeding.");
        }
        if (check != Result::Success) {
            // Each failed check is returned as PortNotOpened, so a caller can't tell a wrong
            // device from a missing link by the code. The difference shows only in the message
            // box, which blnHideError suppresses.
            result = Result::PortNotOpened;
            if (!blnHideError)
                MsgBox(message, vb::vbOKOnly | vb::vbExclamation);
        }
    }
    // Reading the model belongs to going online: if it fails, the whole call fails, although the
    // link settings above have been stored by then.
    if (result == Result::Success)
        result = GetServoModel(strServoModel);
    clsSerialComm->setTimeOut(kNormalTimeOut);
    return result;
}

bool clsPL2Pelta2::GoOnlineManually() {
    // Unlike GoOnline, this path makes no check of the option or amplifier type. The return value
    // tells only whether the port opened; the result of the model read is not passed on, and after
    // a failed read strServoModel keeps its earlier text.
    const bool opened = clsSerialComm->manualConnect();
    if (opened) {
        GetServoModel(strServoModel);
        // A link lost while reading the model has already been taken offline by the owner.
        m_session.Link().CommExists = m_session.Comm()->portOpen();
    }
    return opened;
}

bool clsPL2Pelta2::GoOffline() {
    clsSerialComm->disconnect();
    // Only the mark for the open link is cleared here. The session's online state is separate and
    // has to be changed by the caller.
    m_session.Link().CommExists = false;
    return true;
}

void clsPL2Pelta2::SetAxisNumber(std::int16_t intAxis) {
    // This setter and the ones below change the serial object and not the session's link settings.
    // The next GoOnline loads the session's values over them in prepareSearch.
    clsSerialComm->setAxisNo(intAxis);
}

void clsPL2Pelta2::SetBaudRate(std::int32_t lngBaud) {
    clsSerialComm->setBaudRate(lngBaud);
}

void clsPL2Pelta2::SetComm(std::int16_t iAxisNo, std::int32_t lBaudRate, bool bEchoBack,
                           std::int16_t iComPort, std::int32_t lTimeOut) {
    clsSerialComm->setupClass(m_session.Comm(), iAxisNo, lBaudRate, bEchoBack, iComPort, lTimeOut);
}

void clsPL2Pelta2::SetCOMPort(std::int16_t intCOM) {
    clsSerialComm->setComPort(intCOM);
}

void clsPL2Pelta2::SetEcho(bool blnEcho) {
    clsSerialComm->setEchoBack(blnEcho);
}

void clsPL2Pelta2::SetTimeOut(std::int32_t lngTimeOut) {
    // The value holds until the next jog command, search or parameter reset that reconnects, each
    // of which ends by setting the normal time-out.
    clsSerialComm->setTimeOut(lngTimeOut);
}

ResultCode clsPL2Pelta2::SendToSerial(const QString& strCmd, QString& strReturn) {
    SerialResponse response;
    const ResultCode result = clsSerialComm->writeToSerial(strCmd, response);
    // After a failed exchange the caller's text stays as it was. On success the echo setting
    // decides which line is the reply.
    if (result == Result::Success)
        strReturn = replyLine(response[0], response[1]);
    return result;
}

// ---- jogging ---------------------------------------------------------------------------------

ResultCode clsPL2Pelta2::StartJog(std::int16_t iIndex, std::int32_t lngSpeed) {
    return raising("StartJog", [&] {
        // A jog must not hold the window for a full reply time-out when the device is silent.
        return probing([&] {
            // The serial layer is given 0 or 1 only, so an index of 2 or -1 counts as 1.
            const ResultCode result = clsSerialComm->peltaJog(lngSpeed, iIndex != 0 ? 1 : 0);
            // Waiting events, such as the release of a jog button, are handled before this call
            // returns. A handler may therefore call back into this object while StartJog is still
            // running.
            Yield::DoEvents();
            return result;
        });
    });
}

ResultCode clsPL2Pelta2::StopJog() {
    return raising("StopJog",
                   [&] { return probing([&] { return clsSerialComm->peltaSimpleCommand(JogStop); }); });
}

// ---- identity ----------------------------------------------------------------------------------

// The reads that hand the caller's text to the link leave it empty after a failed exchange.
ResultCode clsPL2Pelta2::readIdentityText(const char* procedure, int infoCode, QString& strValue,
                                          bool lastFourOnly) {
    return raising(procedure, [&] {
        const ResultCode result = clsSerialComm->peltaReadInfo(infoCode, strValue);
        // This also runs after a failed exchange, when the text is empty, and lastFour leaves an
        // empty text empty.
        if (lastFourOnly)
            strValue = lastFour(strValue);
        return result;
    });
}

// The reads whose value is converted change the caller's argument only on success.
template <typename T, typename Convert>
ResultCode clsPL2Pelta2::readIdentityFact(const char* procedure, int infoCode, T& out, Convert convert) {
    return raising(procedure, [&] {
        QString value;
        const ResultCode result = clsSerialComm->peltaReadInfo(infoCode, value);
        // The converters throw on text they can't read. As they run inside raising, such a reply
        // emits CommunicationDown even though the exchange itself succeeded.
        if (result == Result::Success)
            out = convert(value);
        return result;
    });
}

ResultCode clsPL2Pelta2::GetOptionType(QString& strValue) {
    return readIdentityText("GetOptionType", InfoOptionType, strValue, false);
}

ResultCode clsPL2Pelta2::GetOptionVersion(QString& strValue) {
    return readIdentityText("GetOptionVersion", InfoOptionVersion, strValue, true);
}

ResultCode clsPL2Pelta2::GetOptionYSpec(QString& strValue) {
    return readIdentityFact("GetOptionYSpec", InfoOptionYSpec, strValue, ySpecText);
}

ResultCode clsPL2Pelta2::GetServoType(QString& strValue) {
    return readIdentityText("GetServoType", InfoServoType, strValue, false);
}

ResultCode clsPL2Pelta2::GetServoVersion(QString& strValue) {
    return readIdentityText("GetServoVersion", InfoServoVersion, strValue, true);
}

ResultCode clsPL2Pelta2::GetServoYSpec(QString& strValue) {
    return readIdentityFact("GetServoYSpec", InfoServoYSpec, strValue, ySpecText);
}

ResultCode clsPL2Pelta2::GetMotorType(QString& strValue) {
    return readIdentityText("GetMotorType", InfoMotorType, strValue, false);
}

ResultCode clsPL2Pelta2::GetMotorSize(QString& strValue) {
    return readIdentityFact("GetMotorSize", InfoMotorSize, strValue, [](const QString& value) {
        // The device counts in steps of ten watts, so a reply of "75" becomes "750". The number is
        // widened to 64 bits before the multiplication, which could overflow 32 bits.
        return QString::number(qint64(decimalValue(value, "GetMotorSize")) * 10);
    });
}

ResultCode clsPL2Pelta2::GetEncoderInfo(QString& strValue) {
    return readIdentityText("GetEncoderInfo", InfoEncoderType, strValue, false);
}

ResultCode clsPL2Pelta2::GetEncoderVersion(QString& strValue) {
    return readIdentityText("GetEncoderVersion", InfoEncoderVersion, strValue, true);
}

std::int32_t clsPL2Pelta2::EncoderResolutionOf(const QString& strEncoderInfo) {
    const qint64 word = hexValue(strEncoderInfo, "GetEncoderResolution");
    // The lowest five bits of the word hold the number of bits. Both 0011 and 0111 hexadecimal
    // give 17, and two to the 17th over four is 32768. The largest power, 31, gives two to the
    // 29th, which still fits the 32-bit result.
    const int power = static_cast<int>(((word % 32) + 32) % 32);
    // Two to the power over four, to the nearest whole number with halves to the even neighbour:
    // the words for 0 and 1 bits give 0.
    return static_cast<std::int32_t>(std::nearbyint(std::ldexp(1.0, power) / 4.0));
}

QString clsPL2Pelta2::EncoderResolutionBitsOf(const QString& strEncoderInfo) {
    // Only the last two hexadecimal digits count here: "0111" is cut to "11" and gives "17-Bit".
    return QString::number(hexValue(strEncoderInfo.right(2), "GetEncoderResolutionBits")) +
           QStringLiteral("-Bit");
}

QString clsPL2Pelta2::EncoderTypeOf(const QString& strEncoderInfo) {
    const qint64 word = hexValue(strEncoderInfo, "GetEncoderType");
    // For a low byte below 80 hexadecimal the rounded quotient is the rest of the word above it,
    // and whether that is odd decides the type. 0111 is 273, which over 256 rounds to 1 and is
    // absolute; 0011 is 17, which rounds to 0 and is incremental.
    const auto rounded = static_cast<qint64>(std::nearbyint(static_cast<double>(word) / 256.0));
    return rounded % 2 == 0 ? QStringLiteral("Incremental") : QStringLiteral("Absolute");
}

ResultCode clsPL2Pelta2::GetEncoderResolution(std::int32_t& lngCount) {
    // Resolution, bit count and type are three readings of the same information word. Each of the
    // three methods fetches it with an exchange of its own.
    return readIdentityFact("GetEncoderResolution", InfoEncoderType, lngCount, EncoderResolutionOf);
}

ResultCode clsPL2Pelta2::GetEncoderResolutionBits(QString& strResBits) {
    return readIdentityFact("GetEncoderResolutionBits", InfoEncoderType, strResBits, EncoderResolutionBitsOf);
}

ResultCode clsPL2Pelta2::GetEncoderType(QString& strType) {
    return readIdentityFact("GetEncoderType", InfoEncoderType, strType, EncoderTypeOf);
}

// ---- model texts ---------------------------------------------------------------------------------

QString clsPL2Pelta2::GetMotorW(const QString& strMotorType) {
    // The last two characters select the letter, so "00000102" gives "S". An unlisted pair gives
    // an empty text, and the model name is then built without this letter.
    const QString source = strMotorType.right(2);
    if (source == QLatin1String("00"))
        return QStringLiteral("A");
    if (source == QLatin1String("01"))
        return QStringLiteral("P");
    if (source == QLatin1String("02"))
        return QStringLiteral("S");
    if (source == QLatin1String("03"))
        return QStringLiteral("G");
    if (source == QLatin1String("06"))
        return QStringLiteral("U");
    return QString();
}

QString clsPL2Pelta2::GetMotorX(const QString& strMotorType) {
    return motorXTable(strMotorType);
}

QString clsPL2Pelta2::GetServoX(const QString& strMotorType) {
    return motorXTable(strMotorType);
}

QString clsPL2Pelta2::GetMotorV(const QString& strEncoderInfo) {
    // The last four characters are compared as text and not as a number, so the digits have to be
    // complete and in upper case: "000D" is found, "D" and "000d" are not.
    const QString source = strEncoderInfo.right(4);
    if (source == QLatin1String("0000") || source == QLatin1String("000D"))
        return QStringLiteral("A");
    if (source == QLatin1String("0011"))
        return QStringLiteral("C");
    if (source == QLatin1String("0110"))
        return QStringLiteral("1");
    if (source == QLatin1String("0111"))
        return QStringLiteral("2");
    return QString();
}

QString clsPL2Pelta2::GetMotorYY(const QString& strMotorSize) {
    const QString& s = strMotorSize;
    // The sizes are compared as text in the form GetMotorSize gives them, in watts and without
    // leading zeros. "30" gives "A3" and "50" gives "A5".
    if (s == QLatin1String("30") || s == QLatin1String("50"))
        return QStringLiteral("A") + QString::number(s.toInt() / 10);
    static const QStringList hundreds = {QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("400"),
                                         QStringLiteral("500"), QStringLiteral("750"), QStringLiteral("800"),
                                         QStringLiteral("850"), QStringLiteral("900")};
    // Hundreds of watts follow a leading zero: "200" is divided to 2 and gives "02".
    if (hundreds.contains(s))
        return QStringLiteral("0") + plainNumber(s.toInt() / 100.0);
    static const QStringList leadingTwo = {
        QStringLiteral("1000"), QStringLiteral("1500"), QStringLiteral("2000"),
        QStringLiteral("3000"), QStringLiteral("5000"), QStringLiteral("7500"),
        QStringLiteral("1300"), QStringLiteral("4400"), QStringLiteral("5500")};
    if (leadingTwo.contains(s))
        return s.left(2);
    // The thousands are written as one hexadecimal digit after a 1, which keeps the code at two
    // characters: "11000" gives 11, hence "1B", and "15000" gives "1F".
    if (s == QLatin1String("11000") || s == QLatin1String("15000"))
        return QStringLiteral("1") + QString::number(s.left(2).toInt(), 16).toUpper();
    return QString();
}

QString clsPL2Pelta2::GetServoYY(const QString& strMotorSize) {
    const QString& s = strMotorSize;
    // Amplifiers come in fewer sizes than motors: these motors run on the next amplifier up.
    if (s == QLatin1String("850") || s == QLatin1String("900"))
        return QStringLiteral("10");
    if (s == QLatin1String("1300"))
        return QStringLiteral("15");
    if (s == QLatin1String("4400"))
        return QStringLiteral("50");
    if (s == QLatin1String("5500"))
        return QStringLiteral("60");
    // The other sizes use the motor's code, so a size added to GetMotorYY also changes the
    // amplifier names unless it is caught above.
    return GetMotorYY(s);
}

QString clsPL2Pelta2::GetServoTypeModelString(const QString& strTypeCode) {
    // Text that is no number gives an empty optional, which does not equal 2, and so ends as
    // "UNKNOWN" without an error.
    return WholeNumber::decimal(strTypeCode) == 2 ? QStringLiteral("RKTM-ccvE") : QStringLiteral("UNKNOWN");
}

ResultCode clsPL2Pelta2::readMotorFacts(bool withEncoder) {
    // The facts are kept in members, from which the model names are then built. Reading stops at
    // the first failure, so after one the members may mix new and earlier values, and the callers
    // build no name from them.
    ResultCode result = GetMotorType(strMotorType);
    if (result == Result::Success)
        result = GetMotorSize(strMotorSize);
    if (result == Result::Success && withEncoder)
        result = GetEncoderInfo(strEncoderInfo);
    return result;
}

ResultCode clsPL2Pelta2::GetServoModel(QString& strModel) {
    try {
        const ResultCode result = readMotorFacts(false);
        if (result != Result::Success)
            return result;
        // A size of "400" and a motor type of "00000102" give "04" and "A", hence "RKTM-04AE". The
        // caller's text is written only here, after both reads have succeeded.
        strModel = QStringLiteral("RKTM-") + GetServoYY(strMotorSize) + GetServoX(strMotorType) +
                   QStringLiteral("E");
        return Result::Success;
    } catch (const RuntimeError& e) {
        // The error of a malformed reply has passed through raising by now, so CommunicationDown
        // has been emitted before the code below is returned.
        ErrorReporter::report(QStringLiteral("clsPL2Pelta2.GetServoModel"), e.description());
        // A reply that is not a number is no model text: never report it as success.
        return Result::ValueNotFound;
    }
}

ResultCode clsPL2Pelta2::GetMotorModel(QString& strModel) {
    try {
        const ResultCode result = readMotorFacts(true);
        if (result != Result::Success)
            return result;
        // With the type "00000102", the size "400" and the encoder word "0011" the parts are "S",
        // "04", "A" and "C", which gives "KVJSH-04AC".
        strModel = QStringLiteral("KVJ") + GetMotorW(strMotorType) + QStringLiteral("H-") +
                   GetMotorYY(strMotorSize) + GetMotorX(strMotorType) + GetMotorV(strEncoderInfo);
        return Result::Success;
    } catch (const RuntimeError& e) {
        ErrorReporter::report(QStringLiteral("clsPL2Pelta2.GetMotorModel"), e.description());
        return Result::ValueNotFound;
    }
}

bool clsPL2Pelta2::GetMotorSizeWhileOffline(QString& strMotorSize) {
    // Runs once at start-up before the parameter database exists: it must not fail, whatever the
    // line does; the last stored capacity stands in for a device that does not answer.
    try {
        // The flag keeps GoOnline from opening a message box during start-up. The parameter
        // strMotorSize hides the member of the same name, which GoOnline fills through
        // GetServoModel, so the size is read once more for the caller.
        if (GoOnline(true) != Result::Success) {
            strMotorSize = m_session.Link().LastMotorSize;
        } else if (GetMotorSize(strMotorSize) != Result::Success) {
            strMotorSize = m_session.Link().LastMotorSize;
        } else {
            // A size read from the device replaces the stored one and becomes the value used when
            // a later call gets no answer.
            m_session.Link().LastMotorSize = strMotorSize;
        }
    } catch (const RuntimeError& e) {
        ErrorReporter::report(QStringLiteral("clsPL2Pelta2.GetMotorSizeWhileOffline"), e.description());
        strMotorSize = m_session.Link().LastMotorSize;
    }
    // The link was opened only for this reading and is closed again whether or not the device
    // answered.
    GoOffline();
    return true;
}

ResultCode clsPL2Pelta2::IsQX410AndRKTM() {
    ResultCode result = GetOptionType(strOptionType);
    // A failed exchange goes back with its own code, so GoOnline can tell a device that did not
    // answer from one of the wrong type.
    if (result != Result::Success)
        return result;
    if (strOptionType.right(4) != QLatin1String("0600"))
        return Result::WrongOptionModule;
    QString servoType;
    result = GetServoType(servoType);
    if (result != Result::Success)
        return result;
    if (servoType.right(2) != QLatin1String("02"))
        return Result::WrongAmplifier;
    // Set only when both checks have passed; a refused device leaves the text of the last accepted
    // one.
    strServoType = GetServoTypeModelString(servoType.right(2));
    return Result::Success;
}

bool clsPL2Pelta2::IsOptionVersionNew() {
    // Offline the second call is not made, so nothing is sent. IsOptionVersionNewOnLink needs only
    // the open link and can be used before the session is marked online.
    return m_session.IsOnline() && IsOptionVersionNewOnLink();
}

bool clsPL2Pelta2::IsOptionVersionNewOnLink() {
    if (!m_session.Link().CommExists)
        return false;
    return optionVersionIsNew();
}

bool clsPL2Pelta2::optionVersionIsNew() {
    try {
        QString version;
        // The text holds the last four characters of the version, read below as a hexadecimal
        // number: "0003" counts as new and "0002" does not. A failed read, unreadable text or an
        // exception all count as not new.
        if (GetOptionVersion(version) != Result::Success)
            return false;
        const std::optional<quint64> number = WholeNumber::hexadecimal(version);
        return number && *number >= 3;
    } catch (...) {
        return false;
    }
}

bool clsPL2Pelta2::GetAxis(const QString& strThisAxis) {
    bool found = false;
    raising("GetAxis", [&] {
        SerialResponse response;
        // The axis asked for stands at the front of the command itself, so other axes can be tried
        // without changing the axis set in the serial object.
        const ResultCode result =
            clsSerialComm->writeToSerial(strThisAxis + QStringLiteral("TYPE"), response);
        Yield::DoEvents();
        // Characters 11 to 14 of the reply have to be the option code that IsQX410AndRKTM also
        // asks for. A shorter reply does not match and counts as not found.
        found = result == Result::Success &&
                replyLine(response[0], response[1]).mid(10, 4) == QLatin1String("0600");
        return result;
    });
    return found;
}

// ---- alarms and errors --------------------------------------------------------------------------------

ResultCode clsPL2Pelta2::GetAlarm(QString& strAlarm) {
    return raising("GetAlarm", [&] {
        const ResultCode result = clsSerialComm->peltaReadInfo(InfoAlarm, strAlarm);
        // The text is replaced only after a successful read, so callers meet "RUN" where the
        // device answers "INPOS".
        if (result == Result::Success && strAlarm == QLatin1String("INPOS"))
            strAlarm = QStringLiteral("RUN");
        return result;
    });
}

ResultCode clsPL2Pelta2::GetAlarmHistory(std::int16_t Index, QString& strAlarm) {
    return raising("GetAlarmHistory", [&] { return clsSerialComm->readAlarmHistory(Index, strAlarm); });
}

ResultCode clsPL2Pelta2::GetError(QString& strError) {
    // The axis prefix comes from the main window's setting, not from the link.
    return SendToSerial(m_session.Link().Axis + QStringLiteral("ERR"), strError);
}

QString clsPL2Pelta2::GetAlarmAndError() {
    // Without the alarm table both names stay empty, though the device is still asked twice. A
    // failed alarm read does not keep the error from being read.
    const clsPL2Alarm* alarm = m_session.Alarm();
    QString alarmName;
    QString errorName;
    QString display;
    if (GetAlarm(display) == Result::Success && alarm)
        alarmName = alarm->GetAlarmName(display);
    QString errorLine;
    // The four characters from the sixth on are taken as the error code and looked up in the form
    // GetErrorName compares with. A shorter line yields an empty or partial code.
    if (GetError(errorLine) == Result::Success && alarm)
        errorName = alarm->GetErrorName(errorLine.mid(5, 4));
    QString text = alarmName;
    if (!errorName.isEmpty())
        text = text.isEmpty() ? errorName : text + QLatin1Char('\r') + errorName;
    // The text starts with a carriage return so that a caller can append it to a line of its own.
    // With both names it holds return, alarm, return, error; with one name, return and that name;
    // with none it is empty.
    return text.isEmpty() ? QString() : QLatin1Char('\r') + text;
}
