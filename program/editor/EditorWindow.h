#pragma once

#include "shared/ToolWindow.h"

/// The parameter editor's modal window. Loading binds its grid through the editor's
/// LoadFromProject; the editor owns the window object for its whole life and connects to
/// events(): ChangeAccepted (OK, Apply), ChangeCanceled (Cancel) and WindowClosed (every unload).
class EditorWindow : public ModalToolWindow {};
