/*
 * Sets the program's name, version and icon at start, and wraps event delivery so that an
 * exception from a handler is passed to the error reporter and the event loop goes on.
 */
#include "platform/Application.h"

#include "platform/ErrorReporter.h"
#include "platform/Pictures.h"

QuindaloreApplication::QuindaloreApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Quindalore"));
    setOrganizationName(QStringLiteral("BORVENA Electric Corp."));
    setApplicationVersion(QStringLiteral(QUINDALORE_VERSION));
    Pictures::useThemeFallback();
    setWindowIcon(Pictures::programIcon());
}

bool QuindaloreApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Name the receiver only on the rare error path; building it per event would cost every event.
        const QString where = receiver ? QString::fromLatin1(receiver->metaObject()->className()) +
                                             QLatin1Char('.') + receiver->objectName()
                                       : QStringLiteral("event loop");
        // The bare throw raises the current exception again, so guarded has to be called inside
        // this catch block.
        ErrorReporter::guarded(where, [] { throw; });
    }
    // The failed event counts as not handled.
    return false;
}
