/*
 * Creates the application object before any widget, then runs an empty main window.
 */
#include "platform/Application.h"

#include <QMainWindow>

int main(int argc, char** argv) {
    QuindaloreApplication app(argc, argv);
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Quindalore"));
    frame.show();
    return app.exec();
}
