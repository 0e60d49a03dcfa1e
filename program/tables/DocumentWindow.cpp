/*
 * Shows a form in a frame of the main window's document area or, without that area, as a top-level
 * window. showWindow loads the form once, frames and activates it; unloadWindow closes the frame,
 * which leads through closeEvent to Form_Unload. releaseFrame then clears m_loaded and detaches
 * the object, so it can be shown again in a new frame.
 */
#include "tables/DocumentWindow.h"

#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

DocumentWindow::DocumentWindow(const QString& typeName, QWidget* parent)
    : QWidget(parent), m_typeName(typeName) {
    setObjectName(typeName);
}

DocumentWindow::~DocumentWindow() {
    WindowList::remove(this);
    if (m_subWindow) {
        // The owner ends the window object while it is still shown: its frame goes with it.
        QMdiSubWindow* sub = m_subWindow;
        setParent(nullptr);
        sub->deleteLater();
    }
}

QWidget* DocumentWindow::frame() const {
    return m_subWindow ? static_cast<QWidget*>(m_subWindow.data()) : const_cast<DocumentWindow*>(this);
}

bool DocumentWindow::showWindow() {
    if (m_loaded) {
        bringWindowToFront();
        return true;
    }
    // Set before Form_Load, so a showWindow call made during loading does not load twice; a failed
    // load takes back both flag and list entry.
    m_loaded = true;
    WindowList::add(this, m_typeName);
    if (!ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Load"), [this] { Form_Load(); })) {
        m_loaded = false;
        WindowList::remove(this);
        return false;
    }
    auto* main = dynamic_cast<frmMain*>(fMainForm);
    QMdiArea* area = main ? main->mdiArea() : nullptr;
    if (area) {
        auto* sub = new QMdiSubWindow;
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWidget(this);
        sub->setWindowTitle(windowTitle());
        area->addSubWindow(sub);
        sub->adjustSize();
        m_subWindow = sub;
        // The connection outlives each frame, so it is made once per area; connecting at every
        // showing would multiply the Form_Activate calls.
        if (m_mdiArea != area) {
            m_mdiArea = area;
            connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* activated) {
                if (activated && activated == m_subWindow && m_loaded)
                    ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Activate"),
                                           [this] { Form_Activate(); });
            });
        }
    }
    layoutControls();
    frame()->show();
    if (area)
        area->setActiveSubWindow(m_subWindow);
    else
        activateWindow();
    // Activating the frame above may already have run Form_Activate through the signal, so it must
    // tolerate a repeat. Its failure does not undo the showing.
    ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Activate"), [this] { Form_Activate(); });
    if (QWidget* focus = initialFocus())
        focus->setFocus();
    return true;
}

void DocumentWindow::unloadWindow() {
    if (m_loaded)
        frame()->close();
}

void DocumentWindow::bringWindowToFront() {
    if (!m_loaded)
        return;
    if (m_subWindow && m_subWindow->mdiArea())
        m_subWindow->mdiArea()->setActiveSubWindow(m_subWindow);
    frame()->raise();
    if (!m_subWindow)
        activateWindow();
}

void DocumentWindow::releaseFrame() {
    m_loaded = false;
    WindowList::remove(this);
    if (m_subWindow) {
        // The frame goes (it deletes itself once closed); the window object stays with its owner.
        QMdiSubWindow* sub = m_subWindow;
        m_subWindow = nullptr;
        // Detach before closing: the frame deletes itself on close and would take a child widget
        // with it.
        sub->setWidget(nullptr);
        setParent(nullptr);
        if (!sub->isHidden())
            sub->close();
    } else {
        hide();
    }
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    // The frame's close box and Unload end here; nothing is asked, whatever is pending.
    if (m_loaded)
        Form_Unload();
    event->accept();
}

bool DocumentWindow::event(QEvent* event) {
    // Framed windows get this from subWindowActivated instead.
    if (event->type() == QEvent::WindowActivate && m_loaded && !m_subWindow)
        ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Activate"), [this] { Form_Activate(); });
    return QWidget::event(event);
}
