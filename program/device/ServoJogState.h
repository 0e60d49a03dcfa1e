#pragma once

#include "shared/ResultCode.h"

#include <QObject>

class Session;

/// The servo as the servo jog window last knew it. Unknown: the link went while the servo was on
/// or being switched, or the module refused to switch it off at the window's closing; the module
/// may still have it on.
enum class ServoState { Off, Switching, On, Unknown };

/// What the module has heard of the servo jog, kept by the session: a jog the module never heard
/// stopped and a servo of unknown state outlive the jog window and the project, and go out at the
/// next going online whether or not the window is shown.
///
/// Going offline turns a servo that was on, or being switched, into Unknown. Going online sends
/// what is owed once the online state has been shown (not inside the exchange that opened the
/// link): the stop first, then the servo off; a failure is shown with "Error terminating servo
/// jog!" or "Error setting servo off!" and the code's text, and what failed stays owed.
class ServoJogState : public QObject {
    Q_OBJECT
public:
    /// Follows `session`'s online state; the session must outlive it.
    explicit ServoJogState(Session& session);

    ServoState servo() const { return m_servo; }
    void setServo(ServoState state);
    /// A stop the module has not heard: the link was busy or went while a jog ran.
    bool stopOwed() const { return m_stopOwed; }
    void setStopOwed(bool owed);
    /// The module still has to hear a stop or a servo off.
    bool owesModule() const { return m_stopOwed || m_servo == ServoState::Unknown; }

    /// Online, sends what is owed: the stop, then the servo off of an unknown servo; each failure
    /// is shown. True when nothing is owed afterwards. Offline it sends nothing.
    bool settle();

signals:
    /// The servo state or the owed stop changed.
    void changed();

private:
    void onlineChanged(bool online);

    Session& m_session;
    ServoState m_servo = ServoState::Off;
    bool m_stopOwed = false;
    bool m_settling = false;
};
