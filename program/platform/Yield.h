#pragma once

#include <QtGlobal>
#include <functional>

class QWidget;

/// The one place the program yields to the event loop during long operations (after each row of a
/// transfer, each monitoring pass). Tests may replace the hook to count or script yields.
namespace Yield {
using Hook = std::function<void()>;
void setHook(Hook hook); ///< an empty hook restores the default (processEvents)
void DoEvents();
/// Paints what waits to be painted (a status text, a progress label or bar just set) without
/// running any other event. Called before the program sends a command and blocks on its answer,
/// so the user sees what it is waiting for.
void Paint();
/// Called right after a command went out: brings the open progress window up to date from its
/// model (at most ten times a second, as its timer does) and paints it. The device answers only
/// once the command has crossed the line, so the painting takes none of the line's time.
void PaintWhileSending();
/// True while commands go out one after another (the last one less than half a progress interval
/// ago): the next one brings the progress window up to date as it crosses the line.
bool sendingCommands();
/// Before a step the device takes long over (a reset, a table store): brings the progress window
/// up to date whatever the time since its last refresh and paints what waits to be painted, so
/// that what stays on the screen while the program waits is the state before that step.
void PaintBeforeLongStep();
/// While the program waits on the device for a long time (a module reset takes seconds): brings
/// the progress window up to date and paints what waits to be painted, running nothing else (no
/// user input, timer, socket notifier or other posted event). `waitedMs` is how long this wait has
/// lasted: once it is longer than any usual reply, every shown window is also put on the screen
/// again in whole a few times a second (the window system may have uncovered part of it, and its
/// request to repaint that part is not read while the program waits), with the clock brought to
/// the time first. Does nothing inside itself.
void PaintWhileWaiting(qint64 waitedMs);
/// The main window's date and time, set from the wall clock: their own timer does not run while
/// the program waits on the device. Empty: none.
void setClockRefresh(std::function<void()> refresh);
/// The open progress window's refresh from its model (one at a time); empty when none is open.
void setProgressRefresh(std::function<void()> refresh);
/// The progress window brought itself up to date from its own timer: the refreshes made while the
/// program waits on the device count their interval from then.
void progressRefreshed();
/// Lets the window system show `window` (waiting at most `milliseconds` for it to appear, running
/// no user input), then paints it: for a window shown just before a long blocking step.
void PaintShown(QWidget* window, int milliseconds);
} // namespace Yield
