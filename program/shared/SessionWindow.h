#pragma once

#include "shared/ChildKind.h"

class QWidget;

/// What the rest of the program asks of the main window, through the session: the online and
/// offline indicators, the edit commands, the tuning download and the window-open flags. The main
/// window implements it and registers itself with the session; without one the session keeps the
/// online state itself and answers that no window is open.
class SessionWindow {
public:
    virtual ~SessionWindow() = default;

    /// Shows that a connection is being attempted.
    virtual void PreOnline() = 0;
    /// Shows the online state and marks the session online.
    virtual void PostOnline() = 0;
    /// Shows the offline state and marks the session offline (does not close the link).
    virtual void PostOffline() = 0;
    /// The active document window or its selection changed: the edit commands follow it.
    virtual void UpdateEditIconToolButtons() = 0;
    /// Sends the tuning child's values to the device as the Tools command does.
    virtual void TuningDownload() = 0;
    /// The child kind's tool window is open.
    virtual bool Opened(ChildKind kind) const = 0;
    /// The window a modal tool window shows over (centred on it, and blocked while it shows);
    /// null when the main window is not a widget.
    virtual QWidget* dialogParent() const = 0;

protected:
    SessionWindow() = default;
    SessionWindow(const SessionWindow&) = default;
    SessionWindow& operator=(const SessionWindow&) = default;
};
