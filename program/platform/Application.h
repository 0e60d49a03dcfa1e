#pragma once

#include <QApplication>

/// The program's application object: an exception that escapes an event handler is reported
/// through ErrorReporter instead of ending the process.
class QuindaloreApplication : public QApplication {
public:
    QuindaloreApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
