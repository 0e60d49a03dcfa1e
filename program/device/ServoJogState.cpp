#include "device/ServoJogState.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"

#include <QScopeGuard>
#include <QStringList>
#include <QTimer>
#include <algorithm>

namespace {
const QChar CR = QLatin1Char('\r');
} // namespace

QString JogLink::text() const {
    return QStringLiteral("COM%1, axis %2").arg(port).arg(QString::number(axis, 16).toUpper());
}

ServoJogState::ServoJogState(Session& session) : QObject(&session), m_session(session) {
    connect(&m_session, &Session::onlineChanged, this, &ServoJogState::onlineChanged);
}

QString ServoJogState::holdAdvice() {
    return QStringLiteral(
        "Hold jog button down for a few seconds before releasing to stop, if jog is still running.");
}

void ServoJogState::setServo(ServoState state) {
    if (state == m_servo)
        return;
    m_servo = state;
    emit changed();
}

void ServoJogState::setStopOwed(bool owed) {
    if (!owed)
        m_stopTold = false;
    if (owed == m_stopOwed)
        return;
    m_stopOwed = owed;
    emit changed();
}

ServoState ServoJogState::afterSwitch(bool on, ResultCode result, ServoState kept) {
    if (result == Result::Success)
        return on ? ServoState::On : ServoState::Off;
    // Never sent: the module heard nothing, and a line broken off before its end is no command.
    const bool notSent =
        result == Result::PortNotOpened || result == Result::Busy || result == Result::InvalidSelector;
    if (notSent || Result::isDeviceError(result))
        return on ? ServoState::Off : kept;
    // No answer, or none the command can be judged by: the module may have switched it all the same
    // (an answer that comes after the time-out).
    return ServoState::Unknown;
}

ResultCode ServoJogState::switchServo(clsPL2Pelta2& pelta2, bool on, ServoState kept) {
    setServo(ServoState::Switching);
    // However the exchange ends, an error included, the servo is not left being switched.
    const auto unknown = qScopeGuard([this] {
        if (m_servo == ServoState::Switching)
            setServo(ServoState::Unknown);
    });
    const ResultCode result = on ? pelta2.EnableServo() : pelta2.DisableServo();
    // Going offline during the exchange has made it Unknown already.
    if (m_servo == ServoState::Switching)
        setServo(afterSwitch(on, result, kept));
    return result;
}

void ServoJogState::stopUnheard(ResultCode result) {
    setStopOwed(true);
    if (m_stopTold)
        return;
    m_stopTold = true;
    m_stopBoxPending = true;
    m_stopBoxResult = result;
    // Not from inside the handler that met the failure: a lost link is shown closed first. Nor over
    // a box that is open, whose own loop may be the one that runs this.
    MessageLayer::whenNoBoxOpen(this, [this] {
        if (m_stopBoxPending)
            showStopBox();
    });
}

void ServoJogState::tellStopNow() {
    if (m_stopBoxPending && MessageLayer::openCount() == 0)
        showStopBox();
}

void ServoJogState::showStopBox() {
    m_stopBoxPending = false;
    if (!m_stopOwed)
        return;
    MsgBox(QStringList{QStringLiteral("Error terminating servo jog!"), m_session.ErrorText(m_stopBoxResult),
                       QString(), holdAdvice()}
               .join(CR),
           vb::vbExclamation);
}

JogLink ServoJogState::linkInUse() const {
    const clsPL2Pelta2* pelta2 = m_session.Pelta2();
    if (!pelta2 || !pelta2->SerialComm())
        return m_link;
    return JogLink{pelta2->SerialComm()->comPort(), pelta2->SerialComm()->axisNo()};
}

void ServoJogState::followLink(const JogLink& link) {
    if (link == m_link)
        return;
    if (owesModule())
        m_elsewhere.push_back(Debt{m_link, m_stopOwed, m_servo == ServoState::Unknown});
    Debt back{link};
    const auto kept = std::find_if(m_elsewhere.begin(), m_elsewhere.end(),
                                   [&link](const Debt& debt) { return debt.link == link; });
    if (kept != m_elsewhere.end()) {
        back = *kept;
        m_elsewhere.erase(kept);
    }
    m_link = link;
    m_stopOwed = back.stop;
    // A debt kept aside was told when it was incurred.
    m_stopTold = back.stop;
    // The window has switched nothing on at this module yet, unless it was owed a servo off.
    m_servo = back.servoOff ? ServoState::Unknown : ServoState::Off;
    emit changed();
}

void ServoJogState::onlineChanged(bool online) {
    if (!online) {
        // Nothing reaches the module any more: a servo it had on may stay on.
        if (m_servo == ServoState::On || m_servo == ServoState::Switching)
            setServo(ServoState::Unknown);
        return;
    }
    followLink(linkInUse());
    if (!owesAnyModule())
        return;
    // Once the main window shows the link open, and not inside the exchange that opened it.
    QTimer::singleShot(0, this, [this] {
        if (!m_session.IsOnline())
            return;
        ErrorReporter::guarded(QStringLiteral("clsServoJog.Settle"), [this] {
            if (owesModule())
                settle();
            if (!m_elsewhere.empty() && m_session.IsOnline())
                tellOwedElsewhere();
        });
    });
}

bool ServoJogState::settle(bool tell) {
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    if (m_settling || !pelta2 || !m_session.IsOnline() || linkInUse() != m_link)
        return !owesModule();
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    if (m_stopOwed) {
        const ResultCode result = pelta2->StopJog();
        if (result == Result::Success) {
            setStopOwed(false);
        } else if (tell) {
            m_stopTold = true;
            m_session.DisplayError(result, QStringLiteral("Error terminating servo jog!"));
        }
    }
    if (m_servo == ServoState::Unknown && m_session.IsOnline()) {
        const ResultCode result = switchServo(*pelta2, false, ServoState::Unknown);
        if (result != Result::Success && tell)
            m_session.DisplayError(result, QStringLiteral("Error setting servo off!"));
    }
    return !owesModule();
}

QString ServoJogState::owedText(const Debt& debt) {
    const QString what = debt.stop && debt.servoOff ? QStringLiteral("the servo jog's stop and the servo off")
                         : debt.stop                ? QStringLiteral("the servo jog's stop")
                                                    : QStringLiteral("the servo off");
    return QStringLiteral("The module on %1 has not acknowledged %2.").arg(debt.link.text(), what) + CR +
           (debt.stop ? QStringLiteral("It may still be jogging with its servo on.")
                      : QStringLiteral("Its servo may still be on."));
}

void ServoJogState::tellOwedElsewhere() const {
    QStringList texts;
    for (const Debt& debt : m_elsewhere)
        texts << owedText(debt) + CR +
                     QStringLiteral("Nothing was sent to %1; go online on %2 to send it.")
                         .arg(m_link.text(), debt.link.text());
    MsgBox(texts.join(QStringLiteral("\r\r")), vb::vbExclamation | vb::vbOKOnly);
}

void ServoJogState::settleAtExit() {
    if (owesModule() && m_session.IsOnline())
        ErrorReporter::guarded(QStringLiteral("clsServoJog.Settle"), [this] { settle(false); });
    std::vector<Debt> debts;
    if (owesModule())
        debts.push_back(Debt{m_link, m_stopOwed, m_servo == ServoState::Unknown});
    debts.insert(debts.end(), m_elsewhere.begin(), m_elsewhere.end());
    if (debts.empty())
        return;
    QStringList texts;
    for (const Debt& debt : debts)
        texts << owedText(debt);
    MsgBox(texts.join(QStringLiteral("\r\r")), vb::vbExclamation | vb::vbOKOnly);
}
