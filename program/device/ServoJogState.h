#pragma once

#include "shared/ResultCode.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <vector>

class Session;
class clsPL2Pelta2;

/// The servo as the servo jog window last knew it. Unknown: the module may have it on, and nothing
/// it said tells: a servo on or off went unanswered (no answer in time, or an answer that is no
/// reply of it), the link went while the servo was on or being switched, or the module refused to
/// switch it off at the window's closing. An unknown servo is owed a servo off.
enum class ServoState { Off, Switching, On, Unknown };

/// A port and an axis address: which module a servo jog talked to.
struct JogLink {
    /// Port number, 1 for COM1.
    std::int16_t port = 0;
    std::int16_t axis = 0;
    bool operator==(const JogLink&) const = default;
    /// "COM1, axis 0".
    QString text() const;
};

/// What the modules have heard of the servo jog, kept by the session: a jog the module never heard
/// stopped and a servo of unknown state outlive the jog window and the project, and go out at the
/// next going online on the same port and axis, whether or not the window is shown.
///
/// A stop the module has not acknowledged, for whatever reason (the link lost or closed, no answer,
/// busy, refused), stays owed. What is owed belongs to the port and axis it was incurred on: going
/// online on another one sends none of it there (the user is told, the debt is kept), and the
/// window starts afresh on that module.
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

    /// The servo of the module in use (the last one online).
    ServoState servo() const { return m_servo; }
    void setServo(ServoState state);
    /// A stop the module in use has not acknowledged.
    bool stopOwed() const { return m_stopOwed; }
    void setStopOwed(bool owed);
    /// The module in use still has to hear a stop or a servo off.
    bool owesModule() const { return m_stopOwed || m_servo == ServoState::Unknown; }
    /// Some module, the one in use or another, still has to hear a stop or a servo off.
    bool owesAnyModule() const { return owesModule() || !m_elsewhere.empty(); }

    /// Switches the servo on or off through `pelta2`, marked as being switched meanwhile, and keeps
    /// what the answer tells (afterSwitch); going offline during the exchange, or the exchange
    /// throwing, leaves it Unknown.
    ResultCode switchServo(clsPL2Pelta2& pelta2, bool on, ServoState kept);
    /// The servo after a servo on (`on`) or off that gave `result`: as asked when the module took
    /// it; `kept` when the module refused it with an error code, or when it never left (the port
    /// closed, the link busy); Unknown when no answer came, or one that is no reply of it (the
    /// module may have carried it out). A refused servo on keeps the servo off.
    static ServoState afterSwitch(bool on, ResultCode result, ServoState kept);

    /// The stop the module was sent got no acknowledgement (`result`): it stays owed, and one box
    /// says so with the advice to hold the button, shown from the event loop (so after the main
    /// window shows a link it lost) once no other box is open, unless the stop has gone through by
    /// then. A stop is told once: a failure of a stop already told, or whose box waits, adds no
    /// box, until the user asks for it again (stopAskedAgain).
    void stopUnheard(ResultCode result);
    /// The user asks for the owed stop again (a press and its release): its failure is told again.
    void stopAskedAgain() { m_stopTold = false; }
    /// Shows the stop's box now, when one waits for the event loop and no other box is open: a box
    /// the caller shows next then follows it instead of opening under it.
    void tellStopNow();

    /// Online, sends what the module in use is owed: the stop, then the servo off of an unknown
    /// servo; each failure is shown unless `tell` is false. True when nothing is owed to it
    /// afterwards. Offline it sends nothing.
    bool settle(bool tell = true);

    /// At the program's exit: online, sends what is owed first; then says which modules may still
    /// be jogging or have their servo on. Nothing is asked.
    void settleAtExit();

    /// "Hold jog button down for a few seconds before releasing to stop, if jog is still running."
    static QString holdAdvice();

signals:
    /// The servo state or the owed stop changed.
    void changed();

private:
    struct Debt {
        JogLink link;
        bool stop = false;
        bool servoOff = false;
    };

    void onlineChanged(bool online);
    /// The port and axis the device object talks to.
    JogLink linkInUse() const;
    /// Makes `link` the module in use: what the previous one is owed is kept aside, what the new
    /// one was owed before comes back.
    void followLink(const JogLink& link);
    /// Tells the user what the modules other than the one in use are still owed.
    void tellOwedElsewhere() const;
    static QString owedText(const Debt& debt);
    void showStopBox();

    Session& m_session;
    ServoState m_servo = ServoState::Off;
    bool m_stopOwed = false;
    JogLink m_link;
    /// What the modules on other ports or axes are owed.
    std::vector<Debt> m_elsewhere;
    bool m_settling = false;
    bool m_stopBoxPending = false;
    /// The owed stop has been told (its box shown or waiting).
    bool m_stopTold = false;
    ResultCode m_stopBoxResult = 0;
};
