#pragma once

class QWidget;

/// Painting from code that does not return to the event loop for a while: before a step that
/// blocks (the start-up's device probe) and while the program waits on the device.
namespace Painting {
/// Lays out and paints what waits for it (a text or a bar just changed), running no other event:
/// no user input, timer or posted call that could start something under a caller that waits.
void paintPending();
/// Lets the window system show `window` (waiting at most `milliseconds` for it to appear, running
/// no user input), then paints what waits to be painted.
void paintShown(QWidget* window, int milliseconds);
/// While the program waits long on the device: puts on the screen again, from each window's last
/// painting, what the window system uncovered of the program's windows (another window moved away)
/// and nothing else. The window system's request to repaint such a part waits for the event loop,
/// which does not run meanwhile; until then the part would show what covered it. On an X server
/// the program hears those requests on a connection of its own; on a window system that keeps
/// each window's picture itself (a compositor), or without a screen, there is nothing to do.
void showUncovered();

/// The pace of a showing that follows what a transfer changes at every row (the status text, the
/// progress window): once an interval at the most, and made while the program waits for a
/// command's answer rather than between an answer and the next command. A command line and its
/// answer are on the line for several milliseconds, in which laying out and painting cost the
/// transfer nothing; made after the answer, the showing holds up the next command.
class Pace {
public:
    /// A showing was made: a new interval begins.
    void shown() {
        m_waitSeen = false;
        m_due = false;
    }
    /// The interval is up. True when the showing is to be made now: no answer was awaited during
    /// the interval, so no command is coming to make it. False while commands go out one after
    /// another: the showing is due, made when the next answer is awaited (answerAwaited()).
    bool intervalUp() {
        if (!m_waitSeen)
            return true;
        m_waitSeen = false;
        m_due = true;
        return false;
    }
    /// The program begins to wait for a command's answer. True when a showing is due, to be made
    /// now.
    bool answerAwaited() {
        m_waitSeen = true;
        const bool due = m_due;
        m_due = false;
        return due;
    }

private:
    bool m_waitSeen = false;
    bool m_due = false;
};
} // namespace Painting
