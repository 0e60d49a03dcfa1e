#include "platform/Yield.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

namespace {
Yield::Hook g_hook;
std::function<void()> g_progressRefresh;
bool g_paintingWhileWaiting = false;
} // namespace

void Yield::setHook(Hook hook) {
    g_hook = std::move(hook);
}

void Yield::DoEvents() {
    if (g_hook) {
        g_hook();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Yield::Paint() {
    if (g_progressRefresh && !g_paintingWhileWaiting)
        g_progressRefresh();
    // A changed text first asks for a new layout; the repaint it needs is posted after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void Yield::setProgressRefresh(std::function<void()> refresh) {
    g_progressRefresh = std::move(refresh);
}

void Yield::PaintWhileWaiting() {
    if (g_paintingWhileWaiting)
        return;
    if (g_progressRefresh)
        g_progressRefresh();
    g_paintingWhileWaiting = true;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    Paint();
    g_paintingWhileWaiting = false;
}

void Yield::PaintShown(QWidget* window, int milliseconds) {
    if (!window || !window->isVisible())
        return;
    const QDeadlineTimer deadline(milliseconds);
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    Paint();
}
