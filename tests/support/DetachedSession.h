#pragma once

#include "device/Session.h"

/// The session of a test that has no main window and talks to no device: no device object,
/// offline, no definitions read. One per test program; the tests leave it as they found it.
inline Session& detachedSession() {
    // Never released: it would outlive the application object at exit.
    static Session* const session = new Session;
    return *session;
}
