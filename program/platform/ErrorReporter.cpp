/*
 * Runs event handlers inside a catch-all and turns whatever escapes into one stderr line and one
 * critical box. Both guarded forms share a single try block.
 */
#include "platform/ErrorReporter.h"

#include "platform/MessageBox.h"

#include <cstdio>

void ErrorReporter::report(const QString& procedure, const QString& description) {
    const QString text =
        QStringLiteral("An unexpected error occurred in %1:\n%2").arg(procedure, description);
    // Logged and flushed before the box, since MsgBox can wait for an answer.
    std::fprintf(stderr, "Quindalore: unexpected error in %s: %s\n", qPrintable(procedure),
                 qPrintable(description));
    std::fflush(stderr);
    MsgBox(text, vb::vbCritical);
}

bool ErrorReporter::guarded(const QString& procedure, const std::function<void()>& handler) {
    return guarded([&procedure] { return procedure; }, handler);
}

bool ErrorReporter::guarded(const std::function<QString()>& procedure, const std::function<void()>& handler) {
    // RuntimeError derives from std::exception, so it must be caught first to keep its number and
    // source.
    try {
        handler();
        return true;
    } catch (const RuntimeError& e) {
        // For example "No current record (clsX.Load, error 3021)".
        report(procedure(),
               QStringLiteral("%1 (%2, error %3)").arg(e.description(), e.source()).arg(e.number()));
    } catch (const std::exception& e) {
        report(procedure(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        report(procedure(), QStringLiteral("Unknown error."));
    }
    return false;
}
