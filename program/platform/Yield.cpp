#include "platform/Yield.h"

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>

namespace {
constexpr qint64 kProgressInterval = 100;
// A usual reply comes within a few tens of milliseconds; a wait longer than this is a step the
// device takes long over, and the windows are shown again in whole from then on, four times a
// second: soon enough for an uncovered window, rarely enough to cost little.
constexpr qint64 kShowWholeAfter = 300;
constexpr qint64 kShowWholeInterval = 250;
Yield::Hook g_hook;
std::function<void()> g_progressRefresh;
std::function<void()> g_clockRefresh;
QElapsedTimer g_lastRefresh;
QElapsedTimer g_lastCommand;
QElapsedTimer g_lastShownWhole;
bool g_paintingWhileWaiting = false;

/// True when the progress window was brought up to date.
bool refreshProgress(bool whateverTheRate) {
    if (!g_progressRefresh || g_paintingWhileWaiting)
        return false;
    // The progress window follows its model as its own timer would, ten times a second: a row
    // every few milliseconds is more than the eye can follow and each redraw costs more than the
    // row's own work.
    if (!whateverTheRate && g_lastRefresh.isValid() && g_lastRefresh.elapsed() < kProgressInterval)
        return false;
    g_progressRefresh();
    g_lastRefresh.start();
    return true;
}

void paintPending() {
    // A changed text first asks for a new layout; the repaint it needs is posted after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

void showWindowsWhole() {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // What the window system would ask for after uncovering part of a window (an expose), which
    // is not read while the program waits: the window's last painting, which the pending paints
    // above have brought up to date, put on the screen again. Repainting the widgets instead
    // would cost more and still leave out the opaque ones, whose painting Qt keeps.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || window->isMinimized() || window->windowType() == Qt::Desktop)
            continue;
        QWindow* handle = window->windowHandle();
        QBackingStore* store = window->backingStore();
        if (handle && store && handle->isExposed())
            store->flush(QRegion(window->rect()), handle);
    }
}

/// Set for the length of one paint step.
class PaintingWhileWaiting {
public:
    PaintingWhileWaiting() { g_paintingWhileWaiting = true; }
    ~PaintingWhileWaiting() { g_paintingWhileWaiting = false; }
    PaintingWhileWaiting(const PaintingWhileWaiting&) = delete;
    PaintingWhileWaiting& operator=(const PaintingWhileWaiting&) = delete;
};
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
    paintPending();
}

void Yield::PaintWhileSending() {
    g_lastCommand.start();
    if (refreshProgress(false))
        paintPending();
}

bool Yield::sendingCommands() {
    // Commands go out every few milliseconds at the slowest rate a transfer uses; half an interval
    // without one is a pause (a message, a long step, the end of the transfer).
    return g_lastCommand.isValid() && g_lastCommand.elapsed() < kProgressInterval / 2;
}

void Yield::PaintBeforeLongStep() {
    refreshProgress(true);
    paintPending();
}

void Yield::setProgressRefresh(std::function<void()> refresh) {
    g_progressRefresh = std::move(refresh);
    // A window just opened is brought up to date at the first chance.
    g_lastRefresh.invalidate();
}

void Yield::progressRefreshed() {
    g_lastRefresh.start();
}

void Yield::setClockRefresh(std::function<void()> refresh) {
    g_clockRefresh = std::move(refresh);
}

void Yield::PaintWhileWaiting(qint64 waitedMs) {
    if (g_paintingWhileWaiting)
        return;
    refreshProgress(true);
    const PaintingWhileWaiting painting;
    const bool showWhole = waitedMs >= kShowWholeAfter &&
                           (!g_lastShownWhole.isValid() || g_lastShownWhole.elapsed() >= kShowWholeInterval);
    if (showWhole && g_clockRefresh)
        g_clockRefresh();
    // Only the layout and paint requests: any other posted event could start something that a
    // caller waiting on the device does not expect (a window closed under its modal loop).
    paintPending();
    if (showWhole) {
        showWindowsWhole();
        g_lastShownWhole.start();
    }
}

void Yield::PaintShown(QWidget* window, int milliseconds) {
    if (!window || !window->isVisible())
        return;
    const QDeadlineTimer deadline(milliseconds);
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    Paint();
}
