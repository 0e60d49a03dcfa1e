/*
 * Answers command lines as a simulated motion module would, from parameters, three tables, monitor
 * values and alarm state kept in memory. handleLine takes the lock and lets answerLocked log the
 * line, apply the counters and fault rules and run the command, then trims or postpones the answer
 * if a fault asked for it. Table writes go to m_working, and the store commands copy them to
 * m_stored, from which RES and powerCycle reload. Parameters have a single copy that survives a
 * restart, but axis, echo and baud written with PRM are put to use only then. Setters and getters
 * let a test arrange and inspect the same state under the same mutex.
 */
#include "fakedevice/FakeQx410Engine.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
constexpr int IndexRows = 128;
constexpr int ZoneRows = 32;
constexpr int JogRows = 16;
constexpr int HistoryEntries = 10;
constexpr int RigidityLevels = FakeQx410Engine::RigidityLevels;

// The order is the field order of an index row: the word at position n addresses field n + 1, so
// SPDT at position 1 is field 2. Reordering the list would silently move the data.
const QStringList& indexWords() {
    static const QStringList words = {
        QStringLiteral("POST"),  QStringLiteral("SPDT"),   QStringLiteral("RDSTT"), QStringLiteral("RSPDT"),
        QStringLiteral("POUTT"), QStringLiteral("EVENTT"), QStringLiteral("LOOPT"), QStringLiteral("NEXTT")};
    return words;
}

const QStringList& identityWords() {
    static const QStringList words = {QStringLiteral("TYPE"),   QStringLiteral("VER"),
                                      QStringLiteral("YSPEC"),  QStringLiteral("SVTYPE"),
                                      QStringLiteral("SVVER"),  QStringLiteral("SVYSPEC"),
                                      QStringLiteral("MTTYPE"), QStringLiteral("MTSIZE"),
                                      QStringLiteral("PGTYPE"), QStringLiteral("PGVER")};
    return words;
}

const QStringList& monitorWords() {
    static const QStringList words = {
        QStringLiteral("NFB"),    QStringLiteral("PFB"), QStringLiteral("TREF"), QStringLiteral("NREF"),
        QStringLiteral("PER"),    QStringLiteral("IN1"), QStringLiteral("IN2"),  QStringLiteral("OUT1"),
        QStringLiteral("OUT2"),   QStringLiteral("POS"), QStringLiteral("DST"),  QStringLiteral("RPOS"),
        QStringLiteral("RDST"),   QStringLiteral("STS"), QStringLiteral("PUN"),  QStringLiteral("STIFF"),
        QStringLiteral("INERTIA")};
    return words;
}

/// Words followed by arguments, longest first so that RSPDT is not taken for SPDT.
const QStringList& argumentWords() {
    // Built once, on the first call. The caller takes the first word that the key starts with, so
    // this order decides which word wins; words of equal length keep their listed order.
    static const QStringList words = [] {
        QStringList w = indexWords();
        w << QStringLiteral("PRM") << QStringLiteral("ZONENT") << QStringLiteral("ZONEPT")
          << QStringLiteral("JSPDT") << QStringLiteral("ZSET") << QStringLiteral("STIFF")
          << QStringLiteral("ALM") << QStringLiteral("JOGP") << QStringLiteral("JOGN");
        std::stable_sort(w.begin(), w.end(),
                         [](const QString& a, const QString& b) { return a.size() > b.size(); });
        return w;
    }();
    return words;
}

// Accepts one to four decimal digits, so toInt cannot overflow, and "007" is row 7. Empty text, a
// sign or a letter fails. When only the limit is missed, row has already been overwritten, so use
// it only after a true result.
bool decimalRow(const QString& text, int limit, int& row) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(text).hasMatch())
        return false;
    row = text.toInt();
    return row >= 0 && row < limit;
}

// The level must be 1 to RigidityLevels, since it indexes the table without a check; STIFF tests
// the range first and gainsOfRigidity clamps. Raising RigidityLevels needs new rows here, or the
// added levels would read as zeros.
const FakeQx410Engine::RigidityGains& rigidityGains(int level) {
    // Our own table, not the amplifier's: gains that rise and filter times that fall with the level.
    static const FakeQx410Engine::RigidityGains table[RigidityLevels] = {
        {15, 6000, 15, 250}, {20, 4500, 20, 200}, {30, 3000, 30, 130}, {40, 2000, 40, 100},
        {60, 1500, 60, 70},  {85, 1000, 85, 50},  {120, 800, 120, 30}, {160, 600, 160, 20},
        {200, 500, 200, 15}, {250, 400, 250, 10}};
    return table[level - 1];
}

// Ten digits can exceed an int: "9999999999" passes here. Callers that convert the text must cope
// with toInt returning 0, while those that keep it as text are unaffected.
bool wholeNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,10}$"));
    return number.match(text).hasMatch();
}

int baudOfIndex(int index) {
    switch (index) {
    case 0:
        return 9600;
    case 2:
        return 38400;
    default:
        return 19200;
    }
}

// Inverse of baudOfIndex for 9600, 19200 and 38400. Any other rate gets index 1, so after a
// restart it comes back as 19200.
int indexOfBaud(int baud) {
    return baud == 9600 ? 0 : baud == 38400 ? 2 : 1;
}

/// The value of the last hexadecimal digit of a parameter text, or `fallback`.
int lastDigit(const QString& value, int fallback) {
    // Only the last character counts: "0002" gives 2 and "000F" gives 15, while empty text or a
    // last character that is not hexadecimal gives the fallback.
    if (value.isEmpty())
        return fallback;
    bool ok = false;
    const int digit = value.right(1).toInt(&ok, 16);
    return ok ? digit : fallback;
}

// Puts the axis in the third digit from the right, where applyStoredSettingsLocked reads it:
// "0000" with axis 10 becomes "0A00". Padding to four digits first keeps the position valid for
// short texts. The axis has to fit one hexadecimal digit, as only the first one is written.
QString withAxisDigit(QString pn000, int axis) {
    pn000 = pn000.rightJustified(4, QLatin1Char('0'));
    pn000[pn000.size() - 3] = QString::number(axis, 16).toUpper().at(0);
    return pn000;
}
} // namespace

FakeQx410Engine::FakeQx410Engine(int axis) {
    m_axis = axis;
    m_factory.insert(QStringLiteral("000"), withAxisDigit(QStringLiteral("0000"), axis));
    m_factory.insert(QStringLiteral("800"), QStringLiteral("0001"));
    m_factory.insert(QStringLiteral("801"), QStringLiteral("0001"));
    m_factory.insert(QStringLiteral("802"), QStringLiteral("0000"));
    // Copied once the factory set is complete, so that a new module starts with the values PRMINIT
    // would bring back.
    m_params = m_factory;
    resetTablesLocked(m_working, true, true, true);
    // Both copies start out equal, so a restart before any store command yields factory tables and
    // not empty ones.
    resetTablesLocked(m_stored, true, true, true);
    // The TYPE and SVTYPE texts must stay the same as those setWrongModule and setWrongAmplifier
    // put back when called with false.
    m_identity = {
        {QStringLiteral("TYPE"), QStringLiteral("00000600")},
        {QStringLiteral("VER"), QStringLiteral("00000003")},
        {QStringLiteral("YSPEC"), QStringLiteral("0")},
        {QStringLiteral("SVTYPE"), QStringLiteral("00000002")},
        {QStringLiteral("SVVER"), QStringLiteral("00000005")},
        {QStringLiteral("SVYSPEC"), QStringLiteral("0")},
        {QStringLiteral("MTTYPE"), QStringLiteral("00000102")},
        {QStringLiteral("MTSIZE"), QStringLiteral("20")},
        {QStringLiteral("PGTYPE"), QStringLiteral("00000011")},
        {QStringLiteral("PGVER"), QStringLiteral("00000002")},
    };
    // Every monitor word gets a value first, so none reads back empty; the inserts that follow
    // replace the "0" where the text has another form.
    for (const QString& word : monitorWords())
        m_monitor.insert(word, QStringLiteral("0"));
    for (const char* bits : {"IN1", "IN2", "STS"})
        m_monitor.insert(QLatin1String(bits), QStringLiteral("00000000"));
    m_monitor.insert(QStringLiteral("OUT1"), QStringLiteral("0000"));
    m_monitor.insert(QStringLiteral("OUT2"), QStringLiteral("0000"));
    m_monitor.insert(QStringLiteral("STIFF"), QStringLiteral("4"));
    m_monitor.insert(QStringLiteral("INERTIA"), QStringLiteral("100"));
    m_history.fill(QStringLiteral("A.--"));
}

// Position in the array is the field number. Field 0 has no command word and is reached only
// through the test accessors; fields 1 to 8 follow indexWords.
const std::array<QString, 9>& FakeQx410Engine::factoryStep() {
    // A step that does nothing: no move, the speeds 1.000 at the template's units (60 counts per
    // unit a second at three decimals), no registration distance, every output as the step before
    // left it, an event that ends the step at once, one pass and the end of the program.
    static const std::array<QString, 9> step = {QString(),
                                                QStringLiteral("-"),
                                                QStringLiteral("60"),
                                                QStringLiteral("-"),
                                                QStringLiteral("60"),
                                                QStringLiteral(":::::"),
                                                QStringLiteral("T0"),
                                                QStringLiteral("1"),
                                                QStringLiteral("END")};
    return step;
}

QString FakeQx410Engine::factoryJogSpeed() {
    // 100.000 a second at the template's units.
    return QStringLiteral("6000");
}

// Each flag selects one table, and the others keep their contents. The caller holds m_mutex,
// except in the constructor, where no other thread can know the object yet.
void FakeQx410Engine::resetTablesLocked(Tables& t, bool index, bool zone, bool jog) {
    if (index)
        t.index.assign(IndexRows, factoryStep());
    if (zone) {
        t.zone.assign(ZoneRows, {});
        // The assignment above leaves empty texts, and an untouched limit has to read as "0".
        for (auto& row : t.zone)
            row.fill(QStringLiteral("0"));
    }
    if (jog)
        t.jog.assign(JogRows, factoryJogSpeed());
}

// Takes effect at once and keeps parameter 000 in step, so that the next restart, which reads the
// axis back from there, does not undo it. A PRM write to 000 changes only the parameter until that
// restart.
void FakeQx410Engine::setAxis(int axis) {
    std::lock_guard lock(m_mutex);
    m_axis = axis;
    m_params[QStringLiteral("000")] = withAxisDigit(paramLocked(QStringLiteral("000")), axis);
}
int FakeQx410Engine::axis() const {
    std::lock_guard lock(m_mutex);
    return m_axis;
}
void FakeQx410Engine::setBaud(int baud) {
    std::lock_guard lock(m_mutex);
    m_baud = baud;
    // Builds the text from the index, so 38400 is kept as "0002". Without this line a restart
    // would return to the earlier rate.
    m_params[QStringLiteral("801")] = QStringLiteral("000%1").arg(indexOfBaud(baud));
}
int FakeQx410Engine::baud() const {
    std::lock_guard lock(m_mutex);
    return m_baud;
}
void FakeQx410Engine::setEcho(bool echo) {
    std::lock_guard lock(m_mutex);
    m_echo = echo;
    // applyStoredSettingsLocked takes an odd last digit as echo on, so these two texts give the
    // same setting back after a restart.
    m_params[QStringLiteral("800")] = echo ? QStringLiteral("0001") : QStringLiteral("0000");
}
bool FakeQx410Engine::echo() const {
    std::lock_guard lock(m_mutex);
    return m_echo;
}
void FakeQx410Engine::setReplyShape(ReplyShape shape) {
    std::lock_guard lock(m_mutex);
    m_shape = shape;
}
void FakeQx410Engine::setEchoForm(EchoForm form, QChar otherAddress) {
    std::lock_guard lock(m_mutex);
    m_echoForm = form;
    m_echoAddress = otherAddress;
}

// Needs m_mutex held by the caller. Numbers are stored in upper case, so "81d" and "81D" are the
// same parameter, and one never written reads as "0000".
QString FakeQx410Engine::paramLocked(const QString& pn) const {
    return m_params.value(pn.toUpper(), QStringLiteral("0000"));
}
void FakeQx410Engine::setParameter(const QString& pn, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_params[pn.toUpper()] = value;
}
QString FakeQx410Engine::parameter(const QString& pn) const {
    std::lock_guard lock(m_mutex);
    return paramLocked(pn);
}
// Changes only the factory set; the current parameter keeps its value until PRMINIT copies the set
// over.
void FakeQx410Engine::setFactoryParameter(const QString& pn, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_factory[pn.toUpper()] = value;
}
// Writes the working table only, as a command would, so the value is lost on restart unless
// PGMSTORE follows. A row or field outside the table, including a negative one, makes at() throw
// std::out_of_range.
void FakeQx410Engine::setIndexField(int row, int field, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_working.index.at(static_cast<size_t>(row)).at(static_cast<size_t>(field)) = value;
}
QString FakeQx410Engine::indexField(int row, int field) const {
    std::lock_guard lock(m_mutex);
    return m_working.index.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}
QString FakeQx410Engine::storedIndexField(int row, int field) const {
    std::lock_guard lock(m_mutex);
    return m_stored.index.at(static_cast<size_t>(row)).at(static_cast<size_t>(field));
}
// Limit 1 is what ZONENT reads and writes, limit 2 is ZONEPT; limit 0 has no command word.
void FakeQx410Engine::setZoneLimit(int row, int limit, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_working.zone.at(static_cast<size_t>(row)).at(static_cast<size_t>(limit)) = value;
}
QString FakeQx410Engine::zoneLimit(int row, int limit) const {
    std::lock_guard lock(m_mutex);
    return m_working.zone.at(static_cast<size_t>(row)).at(static_cast<size_t>(limit));
}
QString FakeQx410Engine::storedZoneLimit(int row, int limit) const {
    std::lock_guard lock(m_mutex);
    return m_stored.zone.at(static_cast<size_t>(row)).at(static_cast<size_t>(limit));
}
void FakeQx410Engine::setJogSpeed(int row, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_working.jog.at(static_cast<size_t>(row)) = value;
}
QString FakeQx410Engine::jogSpeed(int row) const {
    std::lock_guard lock(m_mutex);
    return m_working.jog.at(static_cast<size_t>(row));
}
QString FakeQx410Engine::storedJogSpeed(int row) const {
    std::lock_guard lock(m_mutex);
    return m_stored.jog.at(static_cast<size_t>(row));
}
void FakeQx410Engine::setIdentity(const QString& item, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_identity[item] = value;
}
QString FakeQx410Engine::identity(const QString& item) const {
    std::lock_guard lock(m_mutex);
    return m_identity.value(item);
}
void FakeQx410Engine::setMonitorValue(const QString& word, const QString& value) {
    std::lock_guard lock(m_mutex);
    m_monitor[word] = value;
}
void FakeQx410Engine::setAlarm(const QString& display) {
    std::lock_guard lock(m_mutex);
    m_alarm = display;
}
QString FakeQx410Engine::alarm() const {
    std::lock_guard lock(m_mutex);
    return m_alarm;
}
void FakeQx410Engine::setAlarmHistory(int index, const QString& display) {
    std::lock_guard lock(m_mutex);
    m_history.at(static_cast<size_t>(index)) = display;
}
void FakeQx410Engine::setCommandError(const QString& code) {
    std::lock_guard lock(m_mutex);
    m_commandError = code;
}
bool FakeQx410Engine::servoOn() const {
    std::lock_guard lock(m_mutex);
    return m_servoOn;
}
QString FakeQx410Engine::jog() const {
    std::lock_guard lock(m_mutex);
    return m_jog;
}
QString FakeQx410Engine::homeOffset() const {
    std::lock_guard lock(m_mutex);
    return m_homeOffset;
}

// Rules are tried in the order added, and the first live match is the only one used for a line. A
// positive times is the number of lines it affects, a negative one never runs out, and zero makes
// the rule idle.
void FakeQx410Engine::injectFault(const QString& key, const Fault& fault, int times) {
    std::lock_guard lock(m_mutex);
    m_faults.push_back({key, fault, times});
}
void FakeQx410Engine::clearFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
    // For both counters -1 means switched off, whereas 0 means that the very next line is hit.
    m_silenceAfter = -1;
    m_unplugAfter = -1;
}
// With a count of 2, two more lines are handled and from the third on nothing is answered or
// carried out, though lines are still logged. The silence lasts until the counter is set again or
// clearFaults is called.
void FakeQx410Engine::setSilenceAfter(int count) {
    std::lock_guard lock(m_mutex);
    m_silenceAfter = count;
}
// After count further lines, the next one yields at most its echo and then unplugs, without being
// carried out. Unlike the silence counter, this one switches itself off after striking once.
void FakeQx410Engine::setUnplugAfter(int count) {
    std::lock_guard lock(m_mutex);
    m_unplugAfter = count;
}
void FakeQx410Engine::setWrongModule(bool wrong) {
    // No lock here, because setIdentity takes m_mutex itself.
    setIdentity(QStringLiteral("TYPE"), wrong ? QStringLiteral("00000500") : QStringLiteral("00000600"));
}
void FakeQx410Engine::setWrongAmplifier(bool wrong) {
    setIdentity(QStringLiteral("SVTYPE"), wrong ? QStringLiteral("00000001") : QStringLiteral("00000002"));
}
QStringList FakeQx410Engine::receivedLines() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}
void FakeQx410Engine::clearLog() {
    std::lock_guard lock(m_mutex);
    m_log.clear();
}
int FakeQx410Engine::restarts() const {
    std::lock_guard lock(m_mutex);
    return m_restarts;
}

// Same restart as the RES command, but not counted in restarts(), which reports only those ordered
// over the line.
void FakeQx410Engine::powerCycle() {
    std::lock_guard lock(m_mutex);
    startFromStoredLocked();
}

// Drops table edits that were not stored, then applies the axis, echo and baud parameters. The
// parameters, the alarm and its history stay as they are. The caller holds m_mutex.
void FakeQx410Engine::startFromStoredLocked() {
    m_servoOn = false;
    m_jog.clear();
    m_working = m_stored;
    applyStoredSettingsLocked();
}

void FakeQx410Engine::applyStoredSettingsLocked() {
    const QString pn000 = paramLocked(QStringLiteral("000")).rightJustified(4, QLatin1Char('0'));
    bool ok = false;
    // "0A00" gives axis 10. A character that is no hexadecimal digit leaves the previous axis in
    // force.
    const int axis = pn000.mid(pn000.size() - 3, 1).toInt(&ok, 16);
    if (ok)
        m_axis = axis;
    // The protocol choices alternate without and with echo: RS422, RS422 + Echoback, RS485,
    // RS485 + Echoback.
    m_echo = lastDigit(paramLocked(QStringLiteral("800")), 1) % 2 == 1;
    m_baud = baudOfIndex(lastDigit(paramLocked(QStringLiteral("801")), 1));
}

// Repeats the key exactly as it was sent: on axis 1, PRM0 is answered with "1PRM0=" and the value,
// not with the padded number. Only the bare ALM and ERR use a blank; a history entry such as ALM3
// uses the equals sign.
QString FakeQx410Engine::readReply(const QString& key, const QString& value) const {
    const QString axis = QString::number(m_axis, 16).toUpper();
    const bool blankForm = key == QLatin1String("ALM") || key == QLatin1String("ERR");
    const QString delimiter = blankForm ? QStringLiteral(" ") : QStringLiteral("=");
    if (m_shape == ReplyShape::ValueOnly)
        return axis + delimiter + value;
    return axis + key + delimiter + value;
}

QString FakeQx410Engine::echoOf(const QString& line) const {
    switch (m_echoForm) {
    case EchoForm::Whole:
        break;
    case EchoForm::WithoutAddress:
        return line.mid(1);
    case EchoForm::OtherAddress:
        return m_echoAddress + line.mid(1);
    case EchoForm::TrailingBlanks:
        return line + QStringLiteral("  ");
    }
    return line;
}

// Also keeps the code, so that a following ERR command reports it. Reading it with ERR does not
// clear it.
QString FakeQx410Engine::errorReply(const QString& code) {
    m_commandError = code;
    return QString::number(m_axis, 16).toUpper() + code;
}

// The lock covers both steps, because answerLocked leaves notes in m_lostAnswer and m_late that
// must be consumed before another line comes in. Both are reset here, so a fault never spills over
// to the next command.
FakeQx410Engine::Response FakeQx410Engine::handleLine(const QString& line) {
    std::lock_guard lock(m_mutex);
    Response r = answerLocked(line);
    if (m_lostAnswer) {
        // The command was carried out; of its answer only the echo may leave.
        const bool echo = *m_lostAnswer != Fault::NoReply && m_lostAnswerEchoed && !r.lines.isEmpty();
        r.lines = echo ? QStringList{r.lines.first()} : QStringList();
        r.delayBeforeLast = 0;
        r.unplugAfter = *m_lostAnswer == Fault::Unplug;
        m_lostAnswer.reset();
    }
    if (m_late) {
        // Everything after the echo waits.
        const qsizetype echoLines = m_echo && !r.lines.isEmpty() ? 1 : 0;
        // Taken before r.lines is cut down to the echo, otherwise the answer itself would be lost.
        r.late = r.lines.mid(echoLines);
        r.lines = r.lines.mid(0, echoLines);
        r.lateMs = m_late->delayMs;
        // A lateBy of zero or less counts as 1.
        r.lateBy = std::max(m_late->lateBy, 1);
        r.delayBeforeLast = 0;
        m_late.reset();
    }
    return r;
}

FakeQx410Engine::Response FakeQx410Engine::answerLocked(const QString& line) {
    // Logged before any fault or counter is looked at, so receivedLines shows ignored lines too.
    m_log << line;
    Response r;
    if (m_silenceAfter == 0)
        return r;
    if (m_silenceAfter > 0)
        --m_silenceAfter;
    // Fixed before the command runs, so the OK to RES still carries the old address even if the
    // restart changes the axis.
    const QString axis = QString::number(m_axis, 16).toUpper();
    const QString key = line.mid(1);
    if (m_echo)
        r.lines << echoOf(line);
    // Checked after the echo has been added, so the echo is still part of the response when the
    // line is unplugged.
    if (m_unplugAfter == 0) {
        m_unplugAfter = -1;
        r.unplugAfter = true;
        return r;
    }
    if (m_unplugAfter > 0)
        --m_unplugAfter;

    for (FaultRule& rule : m_faults) {
        // Keys are compared without the address. "PRM*" matches every key beginning with PRM, an
        // empty key matches any line, and "PRM100" matches the read but not the write "PRM100=5".
        const bool matches = rule.key.endsWith(QLatin1Char('*')) ? key.startsWith(rule.key.chopped(1))
                                                                 : (rule.key.isEmpty() || rule.key == key);
        // A used-up rule stays in the list but is passed over, which lets a later rule for the
        // same key take its turn.
        if (!matches || rule.times == 0)
            continue;
        if (rule.times > 0)
            --rule.times;
        // The command must still change the state, so only a note is left for handleLine and the
        // loop ends. For other fault kinds carriedOut has no influence.
        if (rule.fault.carriedOut &&
            (rule.fault.kind == Fault::NoReply || rule.fault.kind == Fault::NoAnswer ||
             rule.fault.kind == Fault::Unplug)) {
            m_lostAnswer = rule.fault.kind;
            m_lostAnswerEchoed = m_echo;
            break;
        }
        // Cases that return keep the command from being carried out; cases that break only alter
        // the answer and let the command run on below.
        switch (rule.fault.kind) {
        case Fault::NoReply:
            return Response{};
        case Fault::NoAnswer:
            return r;
        case Fault::WrongEcho:
            // Without echo the list is still empty here, so there is no first line to replace.
            if (m_echo)
                r.lines[0] = axis + QStringLiteral("#");
            break;
        case Fault::Busy:
            r.delayBeforeLast = rule.fault.delayMs;
            break;
        case Fault::Late:
            m_late = rule.fault;
            break;
        case Fault::DeviceError:
            r.lines << errorReply(rule.fault.text);
            return r;
        case Fault::RawReply:
            r.lines << rule.fault.text;
            return r;
        case Fault::Unplug:
            r.unplugAfter = true;
            return r;
        }
        // One rule per line: later matches are neither applied nor counted down.
        break;
    }

    const QString ok = axis + QStringLiteral("OK");
    // Argument-less words first (STIFF and ALM also take arguments).
    if (key == QLatin1String("ALM")) {
        r.lines << readReply(key, m_alarm);
        return r;
    }
    if (key == QLatin1String("ERR")) {
        r.lines << readReply(key, m_commandError);
        return r;
    }
    if (identityWords().contains(key)) {
        r.lines << readReply(key, m_identity.value(key));
        return r;
    }
    if (monitorWords().contains(key)) {
        r.lines << readReply(key, m_monitor.value(key));
        return r;
    }
    if (key == QLatin1String("ARES")) {
        m_alarm = QStringLiteral("INPOS");
    } else if (key == QLatin1String("SVON")) {
        m_servoOn = true;
    } else if (key == QLatin1String("SVOFF")) {
        m_servoOn = false;
    } else if (key == QLatin1String("PRMINIT")) {
        // The factory set holds its own axis digit, so the current axis is written back over it;
        // otherwise the module would change address at the next restart.
        const int keptAxis = m_axis;
        m_params = m_factory;
        m_params[QStringLiteral("000")] = withAxisDigit(paramLocked(QStringLiteral("000")), keptAxis);
    } else if (key == QLatin1String("JSPDINIT")) {
        // Working and stored copies are both reset, or a restart would bring the old speeds back.
        // PGMINIT and ZONEINIT do the same for their tables.
        resetTablesLocked(m_working, false, false, true);
        resetTablesLocked(m_stored, false, false, true);
    } else if (key == QLatin1String("PGMINIT")) {
        resetTablesLocked(m_working, true, false, false);
        resetTablesLocked(m_stored, true, false, false);
    } else if (key == QLatin1String("ZONEINIT")) {
        resetTablesLocked(m_working, false, true, false);
        resetTablesLocked(m_stored, false, true, false);
    } else if (key == QLatin1String("JSPDSTORE")) {
        // Each store command copies just its own table, so unsaved edits in the other two are
        // still lost on restart.
        m_stored.jog = m_working.jog;
    } else if (key == QLatin1String("PGMSTORE")) {
        m_stored.index = m_working.index;
    } else if (key == QLatin1String("ZONESTORE")) {
        m_stored.zone = m_working.zone;
    } else if (key == QLatin1String("ALMTRCCLR")) {
        m_history.fill(QStringLiteral("A.--"));
    } else if (key == QLatin1String("SKIP")) {
        m_jog.clear();
    } else if (key == QLatin1String("ABSPGRES") || key == QLatin1String("ZRN")) {
        // accepted, nothing to model
    } else if (key == QLatin1String("TUNESTORE")) {
        m_params[QStringLiteral("103")] = m_monitor.value(QStringLiteral("INERTIA"));
    } else if (key == QLatin1String("RES")) {
        // The reply leaves at the old settings; then the module restarts from stored memory.
        r.lines << ok;
        // Runs after the answer has been put together, because it may change the axis and echo
        // settings.
        startFromStoredLocked();
        ++m_restarts;
        return r;
    } else {
        QString word;
        for (const QString& w : argumentWords()) {
            if (key.startsWith(w)) {
                word = w;
                break;
            }
        }
        if (word.isEmpty()) {
            r.lines << errorReply(QLatin1String(UnknownCommand));
            return r;
        }
        const QString rest = key.mid(word.size());
        // Splits at the first equals sign: "SPDT5=120" gives word SPDT, target "5" and value
        // "120". Without a sign it is a read and the whole rest is the target; "SPDT5=" writes an
        // empty value.
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        const bool isWrite = eq >= 0;
        const QString target = isWrite ? rest.left(eq) : rest;
        const QString value = isWrite ? rest.mid(eq + 1) : QString();
        auto outOfRange = [this] { return errorReply(QLatin1String(OutOfRange)); };
        int row = 0;
        if (word == QLatin1String("PRM")) {
            // The module takes the parameter number with its leading zeros left out ("PRM0").
            static const QRegularExpression pnForm(QStringLiteral("^[0-9A-Fa-f]{1,3}$"));
            if (!pnForm.match(target).hasMatch()) {
                r.lines << outOfRange();
                return r;
            }
            // Brings every spelling to the form of the stored keys: "0" becomes "000" and "81d"
            // becomes "81D". The value is stored as sent, without a check.
            const QString pn = target.rightJustified(3, QLatin1Char('0')).toUpper();
            if (isWrite)
                m_params[pn] = value;
            r.lines << (isWrite ? ok : readReply(key, paramLocked(pn)));
            return r;
        }
        // Gives -1 for words that do not belong to the index table, which then fall through to the
        // checks below.
        const qsizetype field = indexWords().indexOf(word);
        if (field >= 0) {
            if (!decimalRow(target, IndexRows, row)) {
                r.lines << outOfRange();
                return r;
            }
            // The plain subscript relies on decimalRow having limited the row. Being a reference,
            // the cell lets the same line serve a read and a write.
            QString& cell = m_working.index[static_cast<size_t>(row)][static_cast<size_t>(field + 1)];
            if (isWrite)
                cell = value;
            r.lines << (isWrite ? ok : readReply(key, cell));
            return r;
        }
        if (word == QLatin1String("ZONENT") || word == QLatin1String("ZONEPT")) {
            if (!decimalRow(target, ZoneRows, row)) {
                r.lines << outOfRange();
                return r;
            }
            QString& cell = m_working.zone[static_cast<size_t>(row)][word == QLatin1String("ZONENT") ? 1 : 2];
            if (isWrite)
                cell = value;
            r.lines << (isWrite ? ok : readReply(key, cell));
            return r;
        }
        if (word == QLatin1String("JSPDT")) {
            if (!decimalRow(target, JogRows, row)) {
                r.lines << outOfRange();
                return r;
            }
            QString& cell = m_working.jog[static_cast<size_t>(row)];
            if (isWrite)
                cell = value;
            r.lines << (isWrite ? ok : readReply(key, cell));
            return r;
        }
        // Entries 0 to 9 can only be read; a write such as "ALM3=x" goes on to the next check and
        // is refused as out of range.
        if (word == QLatin1String("ALM") && !isWrite) {
            if (!decimalRow(target, HistoryEntries, row)) {
                r.lines << outOfRange();
                return r;
            }
            r.lines << readReply(key, m_history[static_cast<size_t>(row)]);
            return r;
        }
        // The words left take their number directly, as in "ZSET-500" or "JOGP3", so both an
        // equals sign and anything but a whole number are refused.
        if (isWrite || !wholeNumber(target)) {
            r.lines << outOfRange();
            return r;
        }
        if (word == QLatin1String("ZSET")) {
            // The new home offset is the module's Pn81D from now on.
            m_homeOffset = target;
            m_params[QStringLiteral("81D")] = target;
        } else if (word == QLatin1String("STIFF")) {
            const int level = target.toInt();
            // Also catches a number too large for int, for which toInt returned 0.
            if (level < 1 || level > RigidityLevels) {
                r.lines << outOfRange();
                return r;
            }
            // Stored from the number and not from the text, so "STIFF07" reads back as 7.
            m_monitor[QStringLiteral("STIFF")] = QString::number(level);
            // The amplifier derives its loop gains and torque filter from the level.
            const RigidityGains& gains = rigidityGains(level);
            // Level 4, for example, sets 100 to 40, 101 to 2000, 102 to 40 and 401 to 100, as
            // plain decimal text. Values written earlier with PRM are replaced.
            m_params[QStringLiteral("100")] = QString::number(gains.pn100);
            m_params[QStringLiteral("101")] = QString::number(gains.pn101);
            m_params[QStringLiteral("102")] = QString::number(gains.pn102);
            m_params[QStringLiteral("401")] = QString::number(gains.pn401);
        } else if (word == QLatin1String("JOGP") || word == QLatin1String("JOGN"))
            m_jog = word + target;
        else {
            // A word added to argumentWords without a branch of its own ends up here.
            r.lines << outOfRange();
            return r;
        }
    }
    // Shared acknowledgement of the commands above that did not return an answer of their own.
    r.lines << ok;
    return r;
}

// Gives tests the values STIFF writes, from the same table. Unlike the command it does not refuse
// bad levels: 0 is treated as 1, and anything above the top as the highest level. It needs no
// lock, as the table is constant.
FakeQx410Engine::RigidityGains FakeQx410Engine::gainsOfRigidity(int level) {
    return rigidityGains(std::clamp(level, 1, RigidityLevels));
}
