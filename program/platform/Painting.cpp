#include "platform/Painting.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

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
