/*
 * Carries a document window through load, docking, showing and close, with the host supplying the
 * frame. The loaded flag steers each path: it turns a second show into an activation and decides
 * whether a close runs the form's own procedures. Form_Load must succeed before a frame is made.
 */
#include "shared/DocumentWindow.h"

#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"
#include "shared/DocumentHost.h"

#include <QCloseEvent>
#include <utility>

DocumentWindow::DocumentWindow(const QString& typeName, Host documents, QWidget* parent)
    : QWidget(parent), m_typeName(typeName), m_documents(std::move(documents)) {
    setObjectName(typeName);
}

DocumentWindow::~DocumentWindow() {
    WindowList::remove(this);
}

DocumentHost& DocumentWindow::documents() const {
    return m_documents();
}

QWidget* DocumentWindow::frame() const {
    return documents().frame(*this);
}

bool DocumentWindow::showWindow() {
    if (m_loaded) {
        bringWindowToFront();
        return true;
    }
    if (!loadWindow([this] {
            return ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Load"), [this] { Form_Load(); });
        }))
        return false;
    dockWindow(DocumentHost::FrameButtons::Standard);
    // A separate frame is fitted first, because layoutControls places the controls for the size
    // the window then has.
    if (QWidget* f = frame(); f != this)
        f->adjustSize();
    layoutControls();
    documents().show(*this);
    ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Activate"), [this] { Form_Activate(); });
    if (QWidget* focus = initialFocus())
        focus->setFocus();
    return true;
}

bool DocumentWindow::loadWindow(const std::function<bool()>& formLoad) {
    if (m_loaded)
        return true;
    // Set before formLoad runs, so a showWindow call made during loading only brings the window
    // forward instead of loading it twice.
    m_loaded = true;
    WindowList::add(this, m_typeName);
    if (formLoad())
        return true;
    m_loaded = false;
    WindowList::remove(this);
    return false;
}

void DocumentWindow::dockWindow(DocumentHost::FrameButtons buttons) {
    documents().dock(*this, buttons, [this] {
        // The handler can outlast an unload, so a late activation must not run Form_Activate on an
        // unloaded window.
        if (m_loaded)
            ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_Activate"),
                                   [this] { Form_Activate(); });
    });
}

void DocumentWindow::unloadWindow() {
    if (!m_loaded)
        return;
    // Putting back the earlier value keeps a nested call from clearing the flag while the outer
    // close still runs.
    const bool unloading = std::exchange(m_unloading, true);
    documents().close(*this);
    m_unloading = unloading;
}

void DocumentWindow::bringWindowToFront() {
    if (m_loaded)
        documents().activate(*this);
}

void DocumentWindow::markUnloaded() {
    m_loaded = false;
    WindowList::remove(this);
}

void DocumentWindow::releaseFrame() {
    markUnloaded();
    documents().closed(*this);
}

void DocumentWindow::closeEvent(QCloseEvent* event) {
    if (m_loaded && !m_unloading) {
        // Starts as true, so a Form_QueryUnload that fails before answering does not hold the
        // window open.
        bool goOn = true;
        ErrorReporter::guarded(m_typeName + QStringLiteral(".Form_QueryUnload"),
                               [this, &goOn] { goOn = Form_QueryUnload(); });
        if (!goOn) {
            event->ignore();
            return;
        }
    }
    // The loaded flag is not cleared here: unless Form_Unload calls markUnloaded or releaseFrame,
    // the next showWindow only activates the window.
    if (m_loaded)
        Form_Unload();
    event->accept();
    documents().closed(*this);
}
