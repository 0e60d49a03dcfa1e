#include "device/ServoJogState.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"

#include <QScopeGuard>
#include <QTimer>

ServoJogState::ServoJogState(Session& session) : QObject(&session), m_session(session) {
    connect(&m_session, &Session::onlineChanged, this, &ServoJogState::onlineChanged);
}

void ServoJogState::setServo(ServoState state) {
    if (state == m_servo)
        return;
    m_servo = state;
    emit changed();
}

void ServoJogState::setStopOwed(bool owed) {
    if (owed == m_stopOwed)
        return;
    m_stopOwed = owed;
    emit changed();
}

void ServoJogState::onlineChanged(bool online) {
    if (!online) {
        // Nothing reaches the module any more: a servo it had on may stay on.
        if (m_servo == ServoState::On || m_servo == ServoState::Switching)
            setServo(ServoState::Unknown);
        return;
    }
    if (!owesModule())
        return;
    // Once the main window shows the link open, and not inside the exchange that opened it.
    QTimer::singleShot(0, this, [this] {
        if (m_session.IsOnline() && owesModule())
            settle();
    });
}

bool ServoJogState::settle() {
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    if (m_settling || !pelta2 || !m_session.IsOnline())
        return !owesModule();
    m_settling = true;
    const auto done = qScopeGuard([this] { m_settling = false; });
    if (m_stopOwed) {
        const ResultCode result = pelta2->StopJog();
        if (result == Result::Success)
            setStopOwed(false);
        else
            m_session.DisplayError(result, QStringLiteral("Error terminating servo jog!"));
    }
    if (m_servo == ServoState::Unknown && m_session.IsOnline()) {
        setServo(ServoState::Switching);
        const ResultCode result = pelta2->DisableServo();
        // Going offline during the exchange has made it Unknown already.
        if (m_servo == ServoState::Switching)
            setServo(result == Result::Success ? ServoState::Off : ServoState::Unknown);
        if (result != Result::Success)
            m_session.DisplayError(result, QStringLiteral("Error setting servo off!"));
    }
    return !owesModule();
}
