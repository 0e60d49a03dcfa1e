#pragma once

// Input as the window system delivers it: key and mouse events that the X server itself makes
// (XTest), sent to the windows of a test run on an X server of its own, with or without a window
// manager. The test's own process stays on the offscreen platform; it starts the X server (and the
// window manager), and runs the test again in a process of its own whose windows are on it.
//
//     TEST_P(Suite, Name) {
//         if (!XInput::onXServer()) {
//             if (const auto why = XInput::runOnOwnXServer(GetParam()))
//                 GTEST_SKIP() << *why;
//             return;
//         }
//         XInput input; ... input.pressKey(XK_space) ...
//     }

#include <QPoint>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

class QWidget;
struct xcb_connection_t;

class XInput {
public:
    /// Who manages the windows on the X server.
    enum class Manager { None, Openbox };

    /// In the test's own process: the current test again in a process of its own, its windows on an
    /// X server of its own that `manager` manages, waited for however long a busy machine makes it
    /// take. Empty when it ran (its failures are this test's) and when it could not run there (a
    /// server or window manager that could not be had, a test that went without its checks on the
    /// server: failures of this test); the reason only on a machine where Xvfb or openbox is not
    /// installed, where the test may go without.
    static std::optional<std::string> runOnOwnXServer(Manager manager);
    /// True in the process that runOnOwnXServer() started.
    static bool onXServer();
    /// In that process: the manager the windows have.
    static Manager manager();
    /// A name for a test case of `manager`.
    static std::string nameOf(Manager manager);

    // Key symbols the tests use (X11/keysymdef.h).
    static constexpr std::uint32_t kSpace = 0x0020;
    static constexpr std::uint32_t kTab = 0xff09;
    static constexpr std::uint32_t kEscape = 0xff1b;

    /// A connection of the test's own to the X server of $DISPLAY.
    XInput();
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    /// Empty when the server makes input for the test; else why it does not.
    QString whyNot() const { return m_whyNot; }

    /// The key of `keysym` pressed or let go, as the keyboard does it.
    void pressKey(std::uint32_t keysym);
    void releaseKey(std::uint32_t keysym);
    void tapKey(std::uint32_t keysym);
    /// The pointer moved to `local` of `widget`.
    void moveTo(const QWidget* widget, const QPoint& local);
    void moveTo(const QPoint& global);
    void pressButton(int button = 1);
    void releaseButton(int button = 1);
    /// A click of the left button at `local` of `widget`.
    void click(const QWidget* widget, const QPoint& local);

    /// Returns once the program has taken every event made so far off the X server and handed it
    /// to its windows: a mark sent to `window` after them comes back to the program, which
    /// then delivers what came before it. False when it did not come back.
    bool delivered(const QWidget* window);
    /// How many presses of the key of `keysym` the program has taken off the X server, the
    /// server's own repeats of a held key among them.
    int pressesTaken(std::uint32_t keysym);
    /// With the key of `keysym` held: keeps the program from handling anything until the X server
    /// has repeated the key (a release and a press) to one of its windows, then has it take the X
    /// server's events but no input, as a program busy with other work does. Qt marks a repeat only
    /// when it sees the press as it handles the release: this one reaches the windows unmarked, as a
    /// release and a new press. False when the server did not repeat the key.
    /// The program then handles it from the event loop, once the caller has returned there.
    bool repeatWhileBusy(std::uint32_t keysym);
    /// True once the program has handled everything the server sent it up to the last mark.
    bool caughtUp() const;
    /// Makes `window` the active one, as a click at `local` of it does where it is not; true once
    /// it is.
    bool activate(QWidget* window, const QPoint& local);
    /// Waits until the window manager has put `window` in a frame of its own and shows it there.
    bool managed(const QWidget* window);
    /// The centre of the close button of `window`'s frame, on the screen; null when the window has
    /// no frame with one.
    QPoint closeBoxOf(const QWidget* window);

private:
    std::uint8_t keycodeOf(std::uint32_t keysym);
    void fake(std::uint8_t type, std::uint8_t detail, const QPoint& at = {});
    void sync();
    /// Sends a mark to `window` after the input made so far; the number the program will see.
    std::uint32_t sendMark(const QWidget* window);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    QString m_whyNot;
    std::uint32_t m_markAtom = 0;
    std::uint32_t m_marks = 0;
};
