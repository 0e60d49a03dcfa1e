#include "platform/HeldKeys.h"

#include "platform/KeyState.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

namespace {
const char* const kGuarded = "quindaloreHeldKeysGuarded";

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
            return watched->isWidgetType() &&
                   heldBack(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event));
        case QEvent::Shortcut:
            // A button's Alt+letter: the shortcut's key was judged as it came (ShortcutOverride).
            return m_shortcutHeld && watched->isWidgetType() &&
                   HeldKeys::isGuarded(static_cast<QWidget*>(watched));
        case QEvent::WindowActivate:
            // A key let go while another program had the keyboard sent the program no release.
            forgetReleased();
            return false;
        default:
            return false;
        }
    }

private:
    struct Held {
        /// Where the key went down; null when it was down before the program saw its press.
        QPointer<QWidget> owner;
        /// The key went down on a control that has gone since: whatever its window closed on, the
        /// key is not followed further.
        bool ownerGone() const { return pressedOnControl && !owner; }
        bool pressedOnControl = false;
        bool ownerGuarded = false;
        /// An event of the key, to ask the window system whether it is still down.
        std::unique_ptr<QKeyEvent> sample;
    };

    Held& heldKey(quint32 key, const QKeyEvent& event) {
        Held& held = m_held[key];
        if (!held.sample)
            held.sample.reset(event.clone());
        return held;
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
        if (const auto gone = m_held.find(key); gone != m_held.end() && gone->second.ownerGone())
            m_held.erase(gone);
        const auto found = m_held.find(key);
        Held* held = found == m_held.end() ? nullptr : &found->second;
        const bool fromGuarded = held && held->ownerGuarded;
        // A press is a repeat when Qt says so, while the key is known to be down (its press or a
        // repeat's release came, and no release of it since), or when the X server gave it the time
        // of the key's last release: it makes a repeat's two at once, and a release handled after
        // the key went up is taken for the key's own.
        const auto released = m_releasedAt.find(key);
        const bool pairedWithRelease = event->nativeScanCode() != 0 && released != m_releasedAt.end() &&
                                       released->second == event->timestamp();
        const bool repeatedPress = event->isAutoRepeat() || held || pairedWithRelease;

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
            if (repeatedPress)
                return guarded || heldKey(key, *event).ownerGuarded;
            Held& pressed = heldKey(key, *event);
            pressed.owner = target;
            pressed.pressedOnControl = true;
            pressed.ownerGuarded = guarded;
            return false;
        }
        case QEvent::KeyRelease: {
            m_shortcutHeld = false;
            if (event->nativeScanCode() != 0)
                m_releasedAt[key] = event->timestamp();
            // Where nothing is held back, whether the key is still down does not matter.
            if ((guarded || fromGuarded) && (event->isAutoRepeat() || KeyState::isHeld(*event) == true)) {
                heldKey(key, *event);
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
    const QEvent* m_last = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    quint32 m_lastKey = 0;
    quint64 m_lastTime = 0;
    QPointer<QWidget> m_lastReceiver;
};

void installTracker() {
    static QPointer<Tracker> tracker;
    if (tracker || !qApp)
        return;
    tracker = new Tracker(qApp);
    qApp->installEventFilter(tracker);
}
} // namespace

void HeldKeys::guard(QWidget* control) {
    if (!control)
        return;
    installTracker();
    control->setProperty(kGuarded, true);
}

bool HeldKeys::isGuarded(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kGuarded).toBool())
            return true;
    return false;
}
