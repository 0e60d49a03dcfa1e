#include "platform/Painting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

#ifdef QUINDALORE_WITH_XCB
#include <QApplication>
#include <QBackingStore>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>
#endif

void Painting::paintPending() {
    // A changed text first asks for a new layout; the repaint it needs is posted after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void Painting::paintShown(QWidget* window, int milliseconds) {
    if (!window || !window->isVisible())
        return;
    const QDeadlineTimer deadline(milliseconds);
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    paintPending();
}

#ifdef QUINDALORE_WITH_XCB
namespace {

/// The shown windows whose last painting can be put on the screen again.
QWidgetList shownWindows() {
    QWidgetList shown;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || window->isMinimized() || window->windowType() == Qt::Desktop)
            continue;
        const QWindow* handle = window->windowHandle();
        if (handle && window->backingStore() && handle->isExposed())
            shown << window;
    }
    return shown;
}

/// A connection of the program's own to the X server, on which the server tells of the program's
/// windows what it uncovered, as it tells Qt's connection. Qt reads its own only in the event loop;
/// this one is read while the program waits on the device, and emptied unread in the event loop,
/// where Qt repaints what was uncovered itself.
class ExposeWatch : public QObject {
public:
    /// The watch of the program's X server; null on another window system or without a connection.
    static ExposeWatch* instance() {
        static bool tried = false;
        static QPointer<ExposeWatch> watch;
        if (tried)
            return watch;
        tried = true;
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return nullptr;
        // The display Qt chose from the environment.
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            return nullptr;
        }
        watch = new ExposeWatch(connection, QCoreApplication::instance());
        return watch;
    }

    /// Puts on the screen what the server uncovered of the shown windows since the last call.
    void showUncovered() {
        if (xcb_connection_has_error(m_connection))
            return;
        const QWidgetList windows = shownWindows();
        std::vector<Watched> watched;
        std::vector<std::pair<QWidget*, QRegion>> uncovered;
        for (QWidget* window : windows) {
            QWindow* handle = window->windowHandle();
            const Watched now{handle, xcb_window_t(handle->winId())};
            const bool known = std::any_of(m_watched.begin(), m_watched.end(), [&](const Watched& w) {
                return w.window == now.window && w.id == now.id;
            });
            if (!known) {
                const uint32_t mask = XCB_EVENT_MASK_EXPOSURE;
                xcb_change_window_attributes(m_connection, now.id, XCB_CW_EVENT_MASK, &mask);
                // What was uncovered before the watch began is not known: the whole window, once.
                uncovered.emplace_back(window, QRegion(window->rect()));
            } else {
                uncovered.emplace_back(window, QRegion());
            }
            watched.push_back(now);
        }
        m_watched = std::move(watched);
        xcb_flush(m_connection);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_EXPOSE) {
                const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
                for (auto& [window, region] : uncovered) {
                    if (window->windowHandle()->winId() != expose->window)
                        continue;
                    const qreal ratio = window->devicePixelRatioF();
                    region += QRectF(expose->x / ratio, expose->y / ratio, expose->width / ratio,
                                     expose->height / ratio)
                                  .toAlignedRect();
                }
            }
            std::free(event);
        }
        for (const auto& [window, region] : uncovered)
            if (!region.isEmpty())
                window->backingStore()->flush(region, window->windowHandle());
    }

private:
    struct Watched {
        QPointer<QWindow> window;
        xcb_window_t id = 0;
    };

    ExposeWatch(xcb_connection_t* connection, QObject* parent) : QObject(parent), m_connection(connection) {
        auto* notifier =
            new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
                std::free(event);
            if (xcb_connection_has_error(m_connection))
                notifier->setEnabled(false);
        });
    }
    ~ExposeWatch() override { xcb_disconnect(m_connection); }

    xcb_connection_t* m_connection;
    std::vector<Watched> m_watched;
};

} // namespace
#endif

void Painting::showUncovered() {
#ifdef QUINDALORE_WITH_XCB
    if (ExposeWatch* watch = ExposeWatch::instance())
        watch->showUncovered();
#endif
}
