#pragma once

#include <QtCore/qnamespace.h>
#include <functional>

class QDialog;
class QWidget;

/// The frame of a modal tool window: a small caption with a close box and no minimise or maximise
/// box (window managers that keep those boxes for dialogs leave them off a tool window).
inline constexpr Qt::WindowFlags ToolWindowFlags =
    Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

/// Gives `window` the tool-window frame and keeps it in its normal state: a window manager that
/// still offers minimise or maximise on it (some keep those boxes on every window) gets the window
/// back as it was, so a modal window never vanishes behind its blocked owner nor turns into a strip.
void makeToolWindow(QWidget* window);

/// Loads and shows a project item's modal window over the main window. `name` goes into the window
/// list; `formLoad` runs under the error reporter (as `<name>.Form_Load`). When it throws, the window
/// leaves the window list, `loadFailed` resets the window's own flags and the result is false. The
/// main window is the parent only while the window shows (centred over it): the owner, not the main
/// window, deletes the window object.
bool showModalWindow(QDialog& window, const char* name, const std::function<void()>& formLoad,
                     const std::function<void()>& loadFailed);
