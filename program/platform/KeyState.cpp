/*
 * Answers from the installed probe if there is one, otherwise from the X server's current key
 * bitmap; without XCB the answer is empty.
 */
#include "platform/KeyState.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <cstdlib>

#ifdef QUINDALORE_WITH_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {
KeyState::Probe g_probe;

std::optional<bool> askWindowSystem(const QKeyEvent& event) {
#ifdef QUINDALORE_WITH_XCB
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // On X the native scan code is the key code; a synthesized event has none.
    const quint32 code = event.nativeScanCode();
    // The keymap has 32 bytes, one bit per key code, so a code above 255 would read past it.
    if (!connection || code == 0 || code > 255)
        return std::nullopt;
    // Waits for a server round trip; the reply is malloc'd and must be freed here.
    xcb_query_keymap_reply_t* reply =
        xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr);
    if (!reply)
        return std::nullopt;
    // Key code 38 is byte 4, bit 6.
    const bool held = (reply->keys[code / 8] >> (code % 8)) & 1;
    std::free(reply);
    return held;
#else
    Q_UNUSED(event);
    return std::nullopt;
#endif
}
} // namespace

void KeyState::setProbe(Probe probe) {
    g_probe = std::move(probe);
}

std::optional<bool> KeyState::isHeld(const QKeyEvent& event) {
    return g_probe ? g_probe(event) : askWindowSystem(event);
}
