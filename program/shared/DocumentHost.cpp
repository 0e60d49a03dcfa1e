/*
 * Serves document windows that stand as windows of their own: showing, raising and closing act on
 * the window itself, and closing leaves no separate frame to take down. Docking only hooks
 * activation, through an event filter that the window owns, and a single host object is shared by
 * callers.
 */
#include "shared/DocumentHost.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

/// Runs a window's activation handler when the window itself becomes the active one.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget& window, std::function<void()> activated)
        : QObject(&window), m_activated(std::move(activated)) {
        setObjectName(QStringLiteral("documentActivation"));
        window.installEventFilter(this);
    }
    void setHandler(std::function<void()> activated) { m_activated = std::move(activated); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate && watched == parent() && m_activated)
            m_activated();
        // Returning false passes the event on, so the window still handles its own activation.
        return false;
    }

private:
    std::function<void()> m_activated;
};

class OwnWindows final : public DocumentHost {
public:
    void dock(QWidget& window, FrameButtons, std::function<void()> activated) override {
        auto* watch = window.findChild<ActivationWatch*>(QStringLiteral("documentActivation"),
                                                         Qt::FindDirectChildrenOnly);
        // Docking a window again replaces the handler of the watch found by name; a second filter
        // would run two handlers for one activation.
        if (watch)
            watch->setHandler(std::move(activated));
        else
            new ActivationWatch(window, std::move(activated));
    }
    QWidget* frame(const QWidget& window) const override { return const_cast<QWidget*>(&window); }
    void show(QWidget& window) override {
        window.show();
        window.activateWindow();
    }
    void activate(QWidget& window) override {
        window.raise();
        window.activateWindow();
    }
    void close(QWidget& window) override { window.close(); }
    void closed(QWidget&) override {}
    QRect placement(const QWidget& window) const override {
        QScreen* screen = window.screen();
        // Without a screen the rectangle is empty, so a caller centring in it must allow for that.
        return screen ? screen->availableGeometry() : QRect();
    }
};

} // namespace

DocumentHost& DocumentHost::ownWindows() {
    static OwnWindows host;
    return host;
}
