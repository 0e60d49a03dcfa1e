#include "mainwindow/DocumentArea.h"

#include "device/Session.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

DocumentArea::DocumentArea(QMdiArea& area, Session& session)
    : QObject(&area), m_area(&area), m_session(&session) {
    // The area would hand a maximized window's state on to every window activated after it: a
    // property group, which cannot be maximized, would show as a panel without its title and
    // without a way back. Only the window the user maximized is maximized.
    area.setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area.installEventFilter(this);
    session.setDocuments(this);
}

DocumentArea::~DocumentArea() {
    if (m_session && &m_session->Documents() == this)
        m_session->setDocuments(nullptr);
}

QMdiSubWindow* DocumentArea::frameOf(const QWidget& window) {
    auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    return frame && frame->widget() == &window ? frame : nullptr;
}

void DocumentArea::dock(QWidget& window, FrameButtons buttons, std::function<void()> activated) {
    if (!m_area) {
        DocumentHost::ownWindows().dock(window, buttons, std::move(activated));
        return;
    }
    const Qt::WindowFlags flags = buttons == FrameButtons::CloseOnly
                                      ? Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                      : Qt::WindowFlags();
    auto* frame = new QMdiSubWindow(nullptr, flags);
    // Closing takes the frame out of the area at once: no empty frame is left behind.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setWidget(&window);
    frame->setWindowTitle(window.windowTitle());
    m_area->addSubWindow(frame);
    // The owner may end the window object while it shows; its frame goes with it.
    QObject::connect(&window, &QObject::destroyed, frame, [frame] { frame->deleteLater(); });
    // A frame whose window has gone may still be activated while the area rearranges.
    QObject::connect(
        m_area, &QMdiArea::subWindowActivated, frame,
        [frame, shown = QPointer<QWidget>(&window), activated = std::move(activated)](QMdiSubWindow* active) {
            if (active == frame && shown && activated)
                activated();
        });
}

QWidget* DocumentArea::frame(const QWidget& window) const {
    if (QMdiSubWindow* frame = frameOf(window))
        return frame;
    return const_cast<QWidget*>(&window);
}

void DocumentArea::show(QWidget& window) {
    QMdiSubWindow* frame = frameOf(window);
    if (!frame) {
        DocumentHost::ownWindows().show(window);
        return;
    }
    frame->show();
    if (QMdiArea* area = frame->mdiArea())
        area->setActiveSubWindow(frame);
}

void DocumentArea::activate(QWidget& window) {
    QMdiSubWindow* frame = frameOf(window);
    if (!frame) {
        DocumentHost::ownWindows().activate(window);
        return;
    }
    QMdiArea* area = frame->mdiArea();
    if (area)
        area->setActiveSubWindow(frame);
    frame->raise();
    // While the main window is not active (a box of the same command has just closed and the
    // window system has not given the focus back yet), the area puts the window it last had active
    // in front again when the main window comes back: this one is put in front once more then.
    m_front = area && !area->window()->isActiveWindow() ? frame : nullptr;
}

bool DocumentArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_area && event->type() == QEvent::WindowActivate && m_front) {
        // After the area's own handling of the activation.
        QTimer::singleShot(0, this, [this] {
            QMdiSubWindow* front = m_front;
            m_front = nullptr;
            if (!front || !m_area || front->mdiArea() != m_area || !front->widget())
                return;
            m_area->setActiveSubWindow(front);
            front->raise();
        });
    }
    return QObject::eventFilter(watched, event);
}

void DocumentArea::close(QWidget& window) {
    // The frame's close closes the window first; the window's close event then calls closed().
    frame(window)->close();
}

void DocumentArea::closed(QWidget& window) {
    QMdiSubWindow* frame = frameOf(window);
    if (!frame)
        return;
    if (m_front == frame)
        m_front = nullptr;
    frame->setWidget(nullptr);
    window.setParent(nullptr);
    // Closed through its frame, the frame is closing already; closed on its own (a module switch
    // or the project's close closes the windows, not their frames), the window takes it along.
    if (frame->isHidden())
        frame->deleteLater();
    else
        frame->close();
}

QRect DocumentArea::placement(const QWidget& window) const {
    if (QMdiSubWindow* frame = frameOf(window); frame && frame->mdiArea())
        return frame->mdiArea()->viewport()->rect();
    return DocumentHost::ownWindows().placement(window);
}
