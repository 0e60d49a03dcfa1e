#pragma once

#include "device/ClassSerialComm.h"
#include "shared/ResultCode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

class Session;

/// The device object: the one interface through which the program talks to the connected axis
/// (a QX410 option module on an RKTM amplifier). It owns the serial link, connects with the
/// session's link settings, checks the hardware pair, and offers each device
/// command as one operation returning a ResultCode.
///
/// Link loss: when the serial layer reports that the link went away (device hung up, adapter
/// unplugged, write failed), CommunicationDown is raised once, whichever operation met the loss
/// (table transfers, raw exchanges and connection attempts included) and before that operation
/// returns the link's code; afterwards every exchange returns -1 until a connection operation
/// reopens the port.
///
/// Unexpected errors (RuntimeError from the link) of the operations that talk to the device for
/// their caller (reads of identity and alarms, parameters, simple commands, resets, jogging) raise
/// CommunicationDown and are passed on; accessors, setters and the model-text builders report
/// them through ErrorReporter and return their default.
class clsPL2Pelta2 : public QObject {
    Q_OBJECT
public:
    /// `session` holds the port, the link settings the object connects with and writes CommExists,
    /// BaudRate, Echo and LastMotorSize into, the online state and the alarm table; it must
    /// outlive the object. The link starts with its defaults (axis 0, port 1, 19200 baud, echo on,
    /// 5000 ms), the port closed.
    explicit clsPL2Pelta2(Session& session, QObject* parent = nullptr);
    ~clsPL2Pelta2() override;

    // ---- accessors -------------------------------------------------------------------------
    QString OptionType() const { return strOptionType; }
    ClassSerialComm* SerialComm() const { return clsSerialComm.get(); }
    /// Amplifier model text built when going online, e.g. "RKTM-02AE".
    QString ServoModel() const { return strServoModel; }
    /// Amplifier type text after a successful hardware check ("RKTM-ccvE").
    QString ServoType() const { return strServoType; }

    // ---- simple commands ---------------------------------------------------------------------
    ResultCode ClearAlarmHistory();
    ResultCode DisableServo();
    ResultCode EnableServo();
    ResultCode ResetAbsoluteEncoder();
    ResultCode ResetHardware();
    /// 7, 8 or 9 (jog, index, zone table store); any other value sends nothing and returns 0.
    ResultCode SaveTablesToMemory(std::int32_t eItem);
    /// What the module may have lost to a reset command.
    enum class ResetOutcome {
        Untouched, ///< the module refused the command (a device error code), or it never left
        Unknown,   ///< its answer went astray (time-out, wrong echo, link lost) or an error ended it
        Cleared,   ///< the module took the command
    };
    /// The answer of ResetDefaults: the device's result and what the module may have lost. A reset
    /// of the parameters counts as Cleared once the module took "PRMINIT", whatever the hardware
    /// reset and the reconnection after it give.
    struct ResetAnswer {
        ResultCode result = Result::Success;
        ResetOutcome outcome = ResetOutcome::Untouched;
    };
    /// Resets a group to factory values: 0 current alarm, 4 jog, 5 index, 6 zone table, 3 all
    /// parameters (then hardware reset and reconnection from 9600 baud). Raises ResetStatus
    /// "Start" and then "Complete" or "Failed"; any other item does nothing and answers 0,
    /// Untouched.
    ResetAnswer ResetDefaults(std::int32_t eItem);

    /// The link text of a code 0..-8.
    QString ErrorMessages(std::int16_t iNegativeIndex) const;

    // ---- values --------------------------------------------------------------------------------
    ResultCode GetParameter(const QString& sParmNo, QString& sParmVal);
    ResultCode SetParameter(const QString& sParmNo, const QString& sParmVal);
    /// The monitor value of ValueCode `cmd`; an empty answer reads as 0, any other reply that is
    /// not a number gives -5.
    ResultCode GetPeltaValue(std::int32_t cmd, std::int32_t& lngData);
    /// Inertia ratio; `lngValue` set only on success.
    ResultCode GetInertiaRatio(std::int32_t& lngValue);
    ResultCode SetInertiaRatio();
    /// Rigidity; `iValue` set only on success.
    ResultCode GetRigidity(std::int16_t& iValue);
    ResultCode SetRigidity(std::int16_t iValue);
    ResultCode SetHomeOffset(std::int32_t lngOffset);

    // ---- tables (forwarded unchanged to the link) -----------------------------------------------
    ResultCode readIndexTable(std::int16_t iRow, IndexTableRow& strIndex);
    ResultCode writeIndexTable(std::int16_t iRow, const IndexTableRow& strIndex);
    ResultCode readJogTable(std::int16_t iRow, QString& strJogSpeed);
    ResultCode writeJogTable(std::int16_t iRow, const QString& strJogSpeed);
    ResultCode readZoneTable(std::int16_t iRow, ZoneTableRow& strZone);
    ResultCode writeZoneTable(std::int16_t iRow, const ZoneTableRow& strZone);

    // ---- connection ------------------------------------------------------------------------------
    /// Connects with the main window's Axis, COM, BaudRate and Echo: baud and echo probe, hardware
    /// pair check, model text. 0 online; -1 after a failed hardware check (with a message unless
    /// `blnHideError`; the port stays open); otherwise the link's code.
    ResultCode GoOnline(bool blnHideError);
    /// Opens the port with the link's current settings (no probe, no check); true when it opened.
    bool GoOnlineManually();
    /// Closes the port; always true.
    bool GoOffline();

    void SetAxisNumber(std::int16_t intAxis);
    void SetBaudRate(std::int32_t lngBaud);
    /// The link's setup with the main window's port and all five values.
    void SetComm(std::int16_t iAxisNo, std::int32_t lBaudRate, bool bEchoBack, std::int16_t iComPort,
                 std::int32_t lTimeOut);
    /// `intCOM` is the port number (1 = COM1).
    void SetCOMPort(std::int16_t intCOM);
    void SetEcho(bool blnEcho);
    void SetTimeOut(std::int32_t lngTimeOut);

    /// Raw exchange for the terminal: the text as typed (the caller supplies the axis prefix); on 0
    /// `strReturn` gets the reply line. The reply is not judged.
    ResultCode SendToSerial(const QString& strCmd, QString& strReturn);

    // ---- jogging ---------------------------------------------------------------------------------
    /// Jogs in direction `iIndex` (0 forward "JOGP", else reverse "JOGN") with a short reply time-out.
    ResultCode StartJog(std::int16_t iIndex, std::int32_t lngSpeed);
    ResultCode StopJog();

    // ---- identity ---------------------------------------------------------------------------------
    ResultCode GetOptionType(QString& strValue);
    ResultCode GetOptionVersion(QString& strValue);
    ResultCode GetOptionYSpec(QString& strValue);
    ResultCode GetServoType(QString& strValue);
    ResultCode GetServoVersion(QString& strValue);
    ResultCode GetServoYSpec(QString& strValue);
    ResultCode GetMotorType(QString& strValue);
    /// Motor capacity in watts (the device's value times 10).
    ResultCode GetMotorSize(QString& strValue);
    ResultCode GetEncoderInfo(QString& strValue);
    ResultCode GetEncoderVersion(QString& strValue);
    /// Counts per revolution; 0 for some encoder words (callers that divide by it check for 0).
    ResultCode GetEncoderResolution(std::int32_t& lngCount);
    ResultCode GetEncoderResolutionBits(QString& strResBits);
    ResultCode GetEncoderType(QString& strType);
    /// Motor model text "KVJ" + W + "H-" + YY + X + V.
    ResultCode GetMotorModel(QString& strModel);
    /// Motor capacity at start-up over a silent connection that is closed again; falls back to the
    /// main window's LastMotorSize. Always true.
    bool GetMotorSizeWhileOffline(QString& strMotorSize);
    /// 0 for a QX410 on an RKTM, -900 wrong option module, -999 wrong amplifier, or a link code.
    ResultCode IsQX410AndRKTM();
    /// True when online and the option firmware version is 3 or more; never fails.
    bool IsOptionVersionNew();
    /// True when the link is up (online, or a silent connection with the program shown offline:
    /// Pelta2CommExists) and the option firmware version is 3 or more; false without a link or
    /// when the version cannot be read. Every call asks the device again. Transfers use it to
    /// decide whether the module has the parameters that only new firmware holds.
    bool IsOptionVersionNewOnLink();
    /// Probes one axis address on the line; true when a QX410 answers there.
    bool GetAxis(const QString& strThisAxis);

    // ---- alarms and errors ---------------------------------------------------------------------------
    /// The current alarm display; "INPOS" comes back as "RUN".
    ResultCode GetAlarm(QString& strAlarm);
    ResultCode GetAlarmHistory(std::int16_t Index, QString& strAlarm);
    /// The reply line of the error query (characters 6 to 9: the command error code in hexadecimal).
    ResultCode GetError(QString& strError);
    /// A carriage return and the alarm name, then the error name on its own line; empty for neither.
    QString GetAlarmAndError();

    // ---- model texts (pure) ---------------------------------------------------------------------------
    static QString GetMotorW(const QString& strMotorType);
    static QString GetMotorX(const QString& strMotorType);
    static QString GetServoX(const QString& strMotorType);
    static QString GetMotorV(const QString& strEncoderInfo);
    static QString GetMotorYY(const QString& strMotorSize);
    static QString GetServoYY(const QString& strMotorSize);
    static QString GetServoTypeModelString(const QString& strTypeCode);
    /// Reset item name: 0 "Current Alarm", 3 "All Parameters", 4 "Jog Table", 5 "Index Table",
    /// 6 "Zone Table", else "".
    static QString GetResetType(std::int16_t iResetType);
    /// Encoder facts of an information word (hexadecimal text); throw RuntimeError 13 when the word
    /// is not hexadecimal.
    static std::int32_t EncoderResolutionOf(const QString& strEncoderInfo);
    static QString EncoderResolutionBitsOf(const QString& strEncoderInfo);
    static QString EncoderTypeOf(const QString& strEncoderInfo);

signals:
    /// The link went away, or an exchange failed unexpectedly; the owner takes the program offline.
    void CommunicationDown();
    /// Progress of ResetDefaults: item name and "Start", "Complete" or "Failed".
    void ResetStatus(const QString& strResetType, const QString& strStatus);

private:
    ResultCode GetServoModel(QString& strModel);
    ResultCode readIdentityText(const char* procedure, int infoCode, QString& strValue, bool lastFourOnly);
    template <typename T, typename Convert>
    ResultCode readIdentityFact(const char* procedure, int infoCode, T& out, Convert convert);
    ResultCode reconnect(std::int32_t startBaud);
    /// The link's settings for a search of the device from `baud`: the main window's axis (read
    /// for `procedure`), port and echo, and the short time-out of a search.
    struct LinkSearch {
        std::int16_t axis;
        std::int16_t comPort;
        bool echo;
    };
    LinkSearch prepareSearch(const char* procedure, std::int32_t baud);
    /// Runs `work` with the short time-out of a probe, then restores the normal one.
    template <typename F> ResultCode probing(F&& work);
    /// Reads the motor type and size, and with `withEncoder` the encoder word, into the object.
    ResultCode readMotorFacts(bool withEncoder);
    QString replyLine(const QString& firstLine, const QString& secondLine) const;
    bool optionVersionIsNew();

    template <typename F> ResultCode raising(const char* procedure, F&& work);

    Session& m_session;
    std::unique_ptr<ClassSerialComm> clsSerialComm;
    QString strOptionType;
    QString strServoModel;
    QString strServoType;
    QString strMotorType;
    QString strMotorSize;
    QString strEncoderInfo;
};
