#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <mutex>
#include <optional>
#include <vector>

/// A QX410 indexer module on an RKTM amplifier, without any transport: it takes one received
/// command line and says which lines to send back. FakeQx410Host serves it on a pseudo-terminal.
///
/// Device memory: parameters (up to three hexadecimal digits, leading zeros may be left out, any
/// number is accepted, an unset one reads "0000"; "ZSET<n>" stores the home offset n as Pn81D), the index
/// table (rows 0-127, fields POST..NEXTT), zone table (0-31, ZONENT and ZONEPT), jog table (0-15, JSPDT),
/// identity items, monitor values, the current alarm display and the alarm history (0-9), the last command
/// error (ERR).
///
/// Link settings live in parameters as on the device and take effect at RES (restart):
/// - Pn000: the second digit from the left is the axis address (hexadecimal);
/// - Pn800: the protocol, its last digit 0 RS422, 1 RS422 + echo, 2 RS485, 3 RS485 + echo (the
///   program's choice list): odd echoes, even does not;
/// - Pn801: the last digit is the baud-rate index, 0 9600, 1 19200, 2 38400.
/// setAxis/setBaud/setEcho change both the running setting and the stored parameter. The axis
/// digit is the module's address and survives PRMINIT.
///
/// Tables are edited in working memory; JSPDSTORE/PGMSTORE/ZONESTORE keep them, RES reloads what
/// was kept (so an unstored edit is gone after a restart), the INIT commands put the factory rows
/// into both. The factory rows are what the program takes from a fresh module: every index step
/// one that does nothing (factoryStep), every jog speed factoryJogSpeed, every zone 0 to 0.
///
/// Reply shapes (echo on: the command line itself first):
/// - read:  "<axis><command>=<value>" ("<axis>ALM <display>" and "<axis>ERR <code>" for the
///          current alarm and the command error), or with ReplyShape::ValueOnly "<axis>=<value>"
///          ("<axis> <value>") for a device whose reply does not repeat the command;
/// - write: "<axis>OK";
/// - error: "<axis><code>", code four hexadecimal digits beginning "E" and a digit, e.g. "E40A".
///
/// Rigidity: "STIFF<n>" accepts levels 1 to RigidityLevels (any other answers OutOfRange); an
/// accepted level rewrites Pn100, Pn101, Pn102 and Pn401 from gainsOfRigidity(n), as the amplifier
/// recomputes its gains, and is read back by "STIFF".
///
/// All public functions are thread-safe: the host calls handleLine from its own thread.
class FakeQx410Engine {
public:
    enum class ReplyShape { RepeatsCommand, ValueOnly };
    /// How the module echoes a command line (echo on).
    enum class EchoForm {
        Whole,          ///< the line as received
        WithoutAddress, ///< the line without its address character
        OtherAddress,   ///< the line with another character in place of its address
        TrailingBlanks, ///< the line followed by blanks
    };

    /// A scripted fault for commands whose key (the line without the axis digit) matches.
    struct Fault {
        enum Kind {
            NoReply,     ///< nothing at all comes back
            NoAnswer,    ///< the echo comes (when on) but no reply
            WrongEcho,   ///< the echo line does not repeat the command
            Busy,        ///< the reply comes only after delayMs
            DeviceError, ///< the reply is "<axis>" + text (a code such as "E40A")
            RawReply,    ///< the reply is text exactly
            Unplug,      ///< the echo (when on) is sent, then the line goes dead
            /// The echo (when on) comes at once; the answer is held back and leaves after delayMs
            /// (0: never by itself), or just before the answer of the lateBy-th command the module
            /// takes after it, whichever comes first: a module that answers after the time-out
            /// while the program has already sent its next commands.
            Late,
        };
        Kind kind = NoReply;
        QString text;
        int delayMs = 0;
        /// NoReply, NoAnswer and Unplug only: the module carries the command out before its answer
        /// goes astray, as one does that resets and then loses the line.
        bool carriedOut = false;
        /// Late only: how many commands later the held answer leaves (1: before the next one's).
        int lateBy = 1;
    };

    /// What to send for one received line.
    struct Response {
        QStringList lines;        ///< lines to send, without line ending
        int delayBeforeLast = 0;  ///< ms to wait before sending the last line
        bool unplugAfter = false; ///< close the line after sending `lines`
        /// Lines of a Late answer: sent after lateMs (0: not by time), or before the answer of the
        /// lateBy-th line the module takes after this one.
        QStringList late;
        int lateMs = 0;
        int lateBy = 1;
    };

    // Codes the module answers with.
    static constexpr const char* UnknownCommand = "E40A";
    static constexpr const char* OutOfRange = "E41A";

    static constexpr int RigidityLevels = 10;
    /// What an accepted rigidity level writes into Pn100, Pn101, Pn102 and Pn401 (decimal).
    struct RigidityGains {
        int pn100;
        int pn101;
        int pn102;
        int pn401;
    };
    /// The gains of level 1..RigidityLevels.
    static RigidityGains gainsOfRigidity(int level);

    explicit FakeQx410Engine(int axis = 0);

    // --- link settings (running and stored) ---
    void setAxis(int axis);
    int axis() const;
    void setBaud(int baud); ///< 9600, 19200 or 38400
    int baud() const;
    void setEcho(bool echo);
    bool echo() const;
    void setReplyShape(ReplyShape shape);
    /// OtherAddress puts `otherAddress` in place of the address character.
    void setEchoForm(EchoForm form, QChar otherAddress = QLatin1Char('*'));

    // --- device memory ---
    /// An index step as the factory leaves it, fields 1..8 (POST..NEXTT; field 0 unused).
    static const std::array<QString, 9>& factoryStep();
    /// A jog speed as the factory leaves it, in counts.
    static QString factoryJogSpeed();
    void setParameter(const QString& pn, const QString& value);
    QString parameter(const QString& pn) const;
    void setFactoryParameter(const QString& pn, const QString& value);
    void setIndexField(int row, int field, const QString& value); ///< field 1..8
    QString indexField(int row, int field) const;
    void setZoneLimit(int row, int limit, const QString& value); ///< limit 1..2
    QString zoneLimit(int row, int limit) const;
    void setJogSpeed(int row, const QString& value);
    QString jogSpeed(int row) const;
    /// Stored (kept over RES) copies of the tables.
    QString storedIndexField(int row, int field) const;
    QString storedZoneLimit(int row, int limit) const;
    QString storedJogSpeed(int row) const;
    /// Identity items: TYPE, VER, YSPEC, SVTYPE, SVVER, SVYSPEC, MTTYPE, MTSIZE, PGTYPE, PGVER.
    void setIdentity(const QString& item, const QString& value);
    QString identity(const QString& item) const;
    /// Monitor values by command word (NFB, IN1, STIFF, INERTIA, ...).
    void setMonitorValue(const QString& word, const QString& value);
    void setAlarm(const QString& display);
    QString alarm() const;
    void setAlarmHistory(int index, const QString& display);
    void setCommandError(const QString& code);
    bool servoOn() const;
    QString jog() const; ///< "" stopped, else "JOGP<speed>" or "JOGN<speed>"
    QString homeOffset() const;

    // --- named failure modes ---
    /// Faults for keys equal to `key`, or starting with it when it ends in "*" ("" or "*": every
    /// command). `times` < 0: for ever.
    void injectFault(const QString& key, const Fault& fault, int times = -1);
    void clearFaults();
    /// After `count` more commands the module answers nothing any more (-1 off).
    void setSilenceAfter(int count);
    /// The (count+1)-th command from now gets its echo, then the line goes dead (-1 off).
    void setUnplugAfter(int count);
    void setWrongModule(bool wrong);    ///< TYPE reads "00000500"
    void setWrongAmplifier(bool wrong); ///< SVTYPE reads "00000001"

    // --- what the module saw ---
    QStringList receivedLines() const; ///< every line handed to this module
    void clearLog();
    int restarts() const; ///< how often RES restarted the module

    /// Switches the module off and on: the line settings, servo and jog as after RES, and the
    /// working tables loaded again from stored memory (so what was not stored is gone). Faults
    /// and the log stay; the restart is not counted in restarts().
    void powerCycle();

    /// Answers one received line (without its line ending).
    Response handleLine(const QString& line);

private:
    struct Tables {
        std::vector<std::array<QString, 9>> index;
        std::vector<std::array<QString, 3>> zone;
        std::vector<QString> jog;
    };
    QString paramLocked(const QString& pn) const;
    void applyStoredSettingsLocked();
    /// What every start does: the working tables from stored memory, the stored line settings.
    void startFromStoredLocked();
    void resetTablesLocked(Tables& t, bool index, bool zone, bool jog);
    Response answerLocked(const QString& line);
    QString readReply(const QString& key, const QString& value) const;
    QString errorReply(const QString& code);
    QString echoOf(const QString& line) const;

    mutable std::mutex m_mutex;
    int m_axis = 0;
    int m_baud = 19200;
    bool m_echo = true;
    ReplyShape m_shape = ReplyShape::RepeatsCommand;
    EchoForm m_echoForm = EchoForm::Whole;
    QChar m_echoAddress = QLatin1Char('*');
    QMap<QString, QString> m_params;
    QMap<QString, QString> m_factory;
    Tables m_working;
    Tables m_stored;
    QMap<QString, QString> m_identity;
    QMap<QString, QString> m_monitor;
    QString m_alarm = QStringLiteral("INPOS");
    std::array<QString, 10> m_history;
    QString m_commandError = QStringLiteral("0000");
    bool m_servoOn = false;
    QString m_jog;
    QString m_homeOffset = QStringLiteral("0");

    struct FaultRule {
        QString key;
        Fault fault;
        int times;
    };
    std::vector<FaultRule> m_faults;
    /// A fault of a command carried out, applied to its answer once it is made; and whether the
    /// command was echoed.
    std::optional<Fault::Kind> m_lostAnswer;
    bool m_lostAnswerEchoed = false;
    /// The delay of a Late fault met by the command being answered.
    std::optional<Fault> m_late;
    int m_silenceAfter = -1;
    int m_unplugAfter = -1;
    QStringList m_log;
    int m_restarts = 0;
};
