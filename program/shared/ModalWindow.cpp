/*
 * Frames a modal dialog as a tool window and runs one showing of it, from listing and loading to
 * the return of exec. A failed load is undone here, while a shown window has to leave the window
 * list by its own closing code.
 */
#include "shared/ModalWindow.h"

#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {
class NormalStateKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window && event->type() == QEvent::WindowStateChange &&
            (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))) {
            // Put back once the window manager has finished its own change.
            QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
                // Clears only these three state bits and leaves others, such as the active state,
                // alone.
                if (w)
                    w->setWindowState(w->windowState() &
                                      ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
            });
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

void makeToolWindow(QWidget* window) {
    // setWindowFlags replaces the whole set, so a fixed-size hint given earlier is carried over
    // explicitly.
    window->setWindowFlags(ToolWindowFlags | (window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
    window->installEventFilter(new NormalStateKeeper(window));
}

bool showModalWindow(QDialog& window, const char* name, QWidget* over, const std::function<void()>& formLoad,
                     const std::function<void()>& loadFailed) {
    WindowList::add(&window, name);
    if (!ErrorReporter::guarded(QString::fromLatin1(name) + QStringLiteral(".Form_Load"), formLoad)) {
        loadFailed();
        WindowList::remove(&window);
        return false;
    }
    const bool adopt = over && !window.parentWidget();
    // The flags are passed along because setParent without them would turn the dialog into an
    // embedded child widget.
    if (adopt)
        window.setParent(over, window.windowFlags());
    window.exec();
    if (adopt)
        window.setParent(nullptr, window.windowFlags());
    // True says the window was loaded and has closed again, not which button closed it.
    return true;
}
