#include "platform/HeldKeys.h"

#include "platform/KeyState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <utility>

namespace {
const char* const kGuarded = "quindaloreHeldKeysGuarded";

/// The controls a held key goes on acting on, each repeat as a press: they send nothing, and a key
/// held on them is meant to repeat. Every other button of every window takes a key once. A row
/// names a control of a window by both object names, or a kind of control by its class (window
/// null); no control of these is guarded, inside a guarded box neither.
struct Repeating {
    const char* window;
    const char* control;
};
const Repeating kRepeating[] = {
    // Servo Jog's speed arrows: held, they step the speed on.
    {"frmServoJog", "updServoUp"},
    {"frmServoJog", "updServoDown"},
    // Spin boxes step their value, text boxes type.
    {nullptr, "QAbstractSpinBox"},
    {nullptr, "QLineEdit"},
    {nullptr, "QTextEdit"},
    {nullptr, "QPlainTextEdit"},
};

bool repeats(const QWidget* control) {
    for (const Repeating& row : kRepeating) {
        if (!row.window) {
            if (control->inherits(row.control))
                return true;
        } else if (control->objectName() == QLatin1String(row.control)) {
            for (const QWidget* holder = control->parentWidget(); holder; holder = holder->parentWidget())
                if (holder->objectName() == QLatin1String(row.window))
                    return true;
        }
    }
    return false;
}

/// Keys that move the focus or leave, and the modifiers: they click nothing, and a held one goes on
/// doing what it does.
bool passesFreely(int key) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

/// The key on the keyboard: its X key code where the event has one (every modifier alike).
quint32 keyOf(const QKeyEvent& event) {
    return event.nativeScanCode() != 0 ? event.nativeScanCode() : 0x80000000u | quint32(event.key());
}

/// Follows every key down in the program's widgets, and holds back on the guarded controls what a
/// key held from elsewhere or repeated would do there.
class Tracker : public QObject {
public:
    explicit Tracker(QObject* parent) : QObject(parent) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            // A release handed on late (judgePress) was judged as it came.
            return event != m_handedOn && watched->isWidgetType() &&
                   heldBack(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        case QEvent::Shortcut:
            // A button's Alt+letter: the shortcut's key was judged as it came (ShortcutOverride).
            return m_shortcutHeld && watched->isWidgetType() &&
                   HeldKeys::isGuarded(static_cast<QWidget*>(watched));
        case QEvent::WindowActivate:
            // A key let go while another program had the keyboard, or while no window of this one
            // took it (the one it went down in closed), sent the program no release.
            forgetReleased();
            return false;
        default:
            return false;
        }
    }

private:
    struct Held {
        /// Where the key went down; null when it was down before the program saw its press, or
        /// when that control has gone since (a question the key answered): the key stays followed
        /// until it is up all the same.
        QPointer<QWidget> owner;
        bool ownerGuarded = false;
        /// An event of the key, to ask the window system whether it is still down.
        std::unique_ptr<QKeyEvent> sample;
        /// The release last held back as a repeat's, while no press has come since, and where.
        std::unique_ptr<QKeyEvent> heldRelease;
        QPointer<QWidget> heldReleaseAt;
    };

    Held& heldKey(quint32 key, const QKeyEvent& event) {
        Held& held = m_held[key];
        if (!held.sample)
            held.sample.reset(event.clone());
        return held;
    }

    /// Whether a press (or its ShortcutOverride) repeats the key rather than press it again.
    bool pressRepeats(quint32 key, const QKeyEvent& event) {
        // The ShortcutOverride and the press of one key press are judged alike.
        if (m_press && m_pressKey == key && m_pressTime == event.timestamp())
            return m_pressRepeats;
        m_press = true;
        m_pressKey = key;
        m_pressTime = event.timestamp();
        m_pressRepeats = judgePress(key, event);
        return m_pressRepeats;
    }

    bool judgePress(quint32 key, const QKeyEvent& event) {
        const bool native = event.nativeScanCode() != 0;
        const auto found = m_held.find(key);
        if (found == m_held.end()) {
            if (event.isAutoRepeat())
                return true;
            // The press the server made with a repeat's release that was handled after the key
            // went up (the program busy) carries that release's time: the release was taken for
            // the key's own, and this press only repeats it; the key is up by now. A press after
            // the key's own release may carry its time too (both in one step of the server's
            // clock), but finds the key down.
            const auto released = m_releasedAt.find(key);
            return native && released != m_releasedAt.end() && released->second == event.timestamp() &&
                   KeyState::isHeld(event) != true;
        }
        Held& held = found->second;
        const std::unique_ptr<QKeyEvent> release = std::move(held.heldRelease);
        // The server makes a repeat's release and press at one time. A press at another time than
        // the release held back before it comes after the key was let go: that release was the
        // key's own, taken for a repeat's because the key was down again when the program asked
        // (busy, it handled the release late). It goes now where it would have gone, and the press
        // acts.
        if (event.isAutoRepeat() || !release || !native || release->timestamp() == event.timestamp())
            return true;
        const QPointer<QWidget> at = held.heldReleaseAt;
        const bool atOwner = at && at == held.owner;
        m_held.erase(found);
        if (atOwner) {
            const QEvent* const before = std::exchange(m_handedOn, release.get());
            QCoreApplication::sendEvent(at, release.get());
            m_handedOn = before;
        }
        return false;
    }

    /// True when the event is to do nothing at `target`.
    bool heldBack(QWidget* target, QKeyEvent* event) {
        if (passesFreely(event->key()))
            return false;
        const quint32 key = keyOf(*event);
        // An event its first receiver let through goes on to that receiver's parents: judged once.
        if (event == m_last && event->type() == m_lastType && key == m_lastKey &&
            event->timestamp() == m_lastTime && m_lastReceiver && target != m_lastReceiver &&
            target->isAncestorOf(m_lastReceiver))
            return false;
        m_last = event;
        m_lastType = event->type();
        m_lastKey = key;
        m_lastTime = event->timestamp();
        m_lastReceiver = target;

        const bool guarded = HeldKeys::isGuarded(target);
        // A press is a repeat when Qt says so, while the key is known to be down (its press or a
        // repeat's release came, and no release of it since), or when it only repeats a release
        // handled late (pressRepeats).
        const bool repeatedPress = event->type() != QEvent::KeyRelease && pressRepeats(key, *event);
        const auto found = m_held.find(key);
        Held* held = found == m_held.end() ? nullptr : &found->second;
        const bool fromGuarded = held && held->ownerGuarded;

        switch (event->type()) {
        case QEvent::ShortcutOverride:
            m_shortcutHeld = repeatedPress;
            if (repeatedPress && (guarded || fromGuarded)) {
                // Taken as a key for the control, so it makes no shortcut; the press is held back.
                event->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress: {
            m_shortcutHeld = false;
            m_press = false;
            if (repeatedPress)
                return guarded || heldKey(key, *event).ownerGuarded;
            Held& pressed = heldKey(key, *event);
            pressed.owner = target;
            pressed.ownerGuarded = guarded;
            return false;
        }
        case QEvent::KeyRelease: {
            m_shortcutHeld = false;
            m_press = false;
            if (event->nativeScanCode() != 0)
                m_releasedAt[key] = event->timestamp();
            // Where nothing is held back, whether the key is still down does not matter.
            if ((guarded || fromGuarded) && (event->isAutoRepeat() || KeyState::isHeld(*event) == true)) {
                Held& repeating = heldKey(key, *event);
                repeating.heldRelease.reset(event->clone());
                repeating.heldReleaseAt = target;
                return true;
            }
            const bool atOwner = held && held->owner == target;
            m_held.erase(key);
            return !atOwner && (guarded || fromGuarded);
        }
        default:
            return false;
        }
    }

    void forgetReleased() {
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (KeyState::isHeld(*it->second.sample) == true)
                ++it;
            else
                it = m_held.erase(it);
        }
    }

    std::map<quint32, Held> m_held;
    /// The X server's time of each key's last release.
    std::map<quint32, quint64> m_releasedAt;
    bool m_shortcutHeld = false;
    const QEvent* m_handedOn = nullptr;
    /// The press judged last, until its KeyPress or a release.
    bool m_press = false;
    quint32 m_pressKey = 0;
    quint64 m_pressTime = 0;
    bool m_pressRepeats = false;
    const QEvent* m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint32 m_lastKey = 0;
    quint64 m_lastTime = 0;
    QPointer<QWidget> m_lastReceiver;
};

/// Every application object the program makes has the tracker from its start: no window has to
/// ask for it.
void installTracker() {
    static QPointer<Tracker> tracker;
    QCoreApplication* app = QCoreApplication::instance();
    if (tracker || !app)
        return;
    tracker = new Tracker(app);
    app->installEventFilter(tracker);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installTracker)

void HeldKeys::guard(QWidget* control) {
    if (control)
        control->setProperty(kGuarded, true);
}

bool HeldKeys::isGuarded(const QWidget* widget) {
    if (!widget || repeats(widget))
        return false;
    if (qobject_cast<const QAbstractButton*>(widget))
        return true;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kGuarded).toBool())
            return true;
    return false;
}
