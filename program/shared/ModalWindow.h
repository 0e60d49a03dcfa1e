#pragma once

#include <functional>

class QDialog;

/// Loads and shows a project item's modal window over the main window. `name` goes into the window
/// list; `formLoad` runs under the error reporter (as `<name>.Form_Load`). When it throws, the window
/// leaves the window list, `loadFailed` resets the window's own flags and the result is false. The
/// main window is the parent only while the window shows (centred over it): the owner, not the main
/// window, deletes the window object.
bool showModalWindow(QDialog& window, const char* name, const std::function<void()>& formLoad,
                     const std::function<void()>& loadFailed);
