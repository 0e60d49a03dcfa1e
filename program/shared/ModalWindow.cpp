#include "shared/ModalWindow.h"

#include "mainwindow/MainWindowState.h"
#include "mainwindow/WindowList.h"
#include "platform/ErrorReporter.h"
#include "project/MainModule.h"

#include <QDialog>

bool showModalWindow(QDialog& window, const char* name, const std::function<void()>& formLoad,
                     const std::function<void()>& loadFailed) {
    WindowList::add(&window, name);
    if (!ErrorReporter::guarded(QString::fromLatin1(name) + QStringLiteral(".Form_Load"), formLoad)) {
        loadFailed();
        WindowList::remove(&window);
        return false;
    }
    QWidget* mainWindow = dynamic_cast<QWidget*>(fMainForm);
    const bool adopt = mainWindow && !window.parentWidget();
    if (adopt)
        window.setParent(mainWindow, window.windowFlags());
    window.exec();
    if (adopt)
        window.setParent(nullptr, window.windowFlags());
    return true;
}
