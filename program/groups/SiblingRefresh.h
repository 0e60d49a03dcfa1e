#pragma once

#include "groups/PropertiesWindow.h"

/// Redraws a group's window after the other group of the pair (flexible I/O, over-travel) wrote
/// the rows they share into its table. The window takes the values as it takes an upload, but
/// changes the user made in it and has not applied stay pending, so that its OK or Apply still
/// saves them.
inline void refreshForSibling(PropertiesWindow* window) {
    if (!window)
        return;
    const bool pending = window->IsDirty();
    window->PostUpload();
    if (pending)
        window->setIsDirty(true);
}
