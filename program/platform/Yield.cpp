#include "platform/Yield.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

namespace {
constexpr qint64 kProgressInterval = 100;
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
    // The progress window follows its model as its own timer would, ten times a second: a row
    // every few milliseconds is more than the eye can follow and each redraw costs more than the
    // row's own work.
    static QElapsedTimer lastRefresh;
    if (g_progressRefresh && !g_paintingWhileWaiting &&
        (!lastRefresh.isValid() || lastRefresh.elapsed() >= kProgressInterval)) {
        g_progressRefresh();
        lastRefresh.start();
    }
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
    // Only the layout and paint requests: any other posted event could start something that a
    // caller waiting on the device does not expect (a window closed under its modal loop).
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
