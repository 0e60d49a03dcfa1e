#pragma once

#include <QString>
#include <exception>
#include <functional>

/// The last line of defence at the event-handler boundary: an error that no procedure handled is
/// shown in one box naming the procedure, written to stderr, and the program keeps running.
namespace ErrorReporter {
/// Shows and logs one unexpected error raised in `procedure` (e.g. "frmMain.mnuFileOpen_Click").
void report(const QString& procedure, const QString& description);

/// Runs `handler`; an exception leaving it is reported for `procedure` and swallowed.
/// Returns false when an error was reported.
bool guarded(const QString& procedure, const std::function<void()>& handler);
/// As above, for a handler that runs at every row of a transfer: `procedure` makes the name only
/// when there is an error to report.
bool guarded(const std::function<QString()>& procedure, const std::function<void()>& handler);
} // namespace ErrorReporter

/// A run-time error in the style of the original procedures: a number, a source and a text.
class RuntimeError : public std::exception {
public:
    RuntimeError(long number, QString source, QString description)
        : m_number(number), m_source(std::move(source)), m_description(std::move(description)),
          m_what(m_description.toLocal8Bit()) {}
    long number() const { return m_number; }
    const QString& source() const { return m_source; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    long m_number;
    QString m_source;
    QString m_description;
    QByteArray m_what;
};
