/*
 * Yields through the installed hook alone when there is one, otherwise by processing Qt's pending
 * events.
 */
#include "platform/Yield.h"

#include <QCoreApplication>

namespace {
Yield::Hook g_hook;
} // namespace

void Yield::setHook(Hook hook) {
    g_hook = std::move(hook);
}

void Yield::DoEvents() {
    if (g_hook) {
        g_hook();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
