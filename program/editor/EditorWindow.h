#pragma once

#include "shared/ToolWindow.h"

#include <QString>

/// What the parameter editor needs of its window beyond the ToolWindow contract. The window
/// class derives from a QWidget and from this; the editor owns the window object for its whole
/// life and connects to events(): ChangeAccepted (OK, Apply), ChangeCanceled (Cancel) and
/// WindowClosed (every unload).
class EditorWindow : public ToolWindow {
public:
    /// Loads the window (it binds its grid through the editor's LoadFromProject) and shows it
    /// modally, returning when it has closed. False when it could not be loaded or shown.
    virtual bool ShowModal() = 0;
    /// Unloads the visible window; the object and its flags stay.
    virtual void Unload() = 0;
    /// Puts a loaded window in front of the others.
    virtual void BringToFront() = 0;
};
