#pragma once

class QWidget;

/// Painting from code that does not return to the event loop for a while: before a step that
/// blocks (the start-up's device probe) and while the program waits long on the device.
namespace Painting {
/// Lays out and paints what waits for it (a text or a bar just changed), running no other event:
/// no user input, timer or posted call that could start something under a caller that waits.
void paintPending();
/// Lets the window system show `window` (waiting at most `milliseconds` for it to appear, running
/// no user input), then paints what waits to be painted.
void paintShown(QWidget* window, int milliseconds);
} // namespace Painting
