#pragma once

#include <QRect>
#include <functional>

class QWidget;

/// Where the modeless document windows (tables, index, monitoring, terminal, property groups)
/// live: a frame of the main window's document area, or, without one, a window of their own.
///
/// Every window goes the same way: dock() and show() at loading, activate() to bring it to the
/// front, close() to close it as its close box does. Whichever way it is closed (its frame's
/// close box, the window closed directly by a module switch or the project's close, the owner's
/// Unload), the window's close event ends in closed(), which lets the frame go; the window object
/// stays with its owner.
class DocumentHost {
public:
    /// The frame's caption buttons: the area's usual ones, or only the close box.
    enum class FrameButtons { Standard, CloseOnly };

    virtual ~DocumentHost() = default;

    /// Puts `window` into a new frame (not shown yet) captioned like the window. `activated`
    /// runs whenever the frame becomes the active one later on.
    virtual void dock(QWidget& window, FrameButtons buttons, std::function<void()> activated) = 0;
    /// The frame the user sees: the document-area frame, or the window itself.
    virtual QWidget* frame(const QWidget& window) const = 0;
    /// Shows the window's frame and makes it the active window.
    virtual void show(QWidget& window) = 0;
    /// Brings a shown window to the front.
    virtual void activate(QWidget& window) = 0;
    /// Closes the window as its close box does.
    virtual void close(QWidget& window) = 0;
    /// The window's close event accepted: its frame goes. Called by the window only.
    virtual void closed(QWidget& window) = 0;
    /// The rectangle a window is centred in: the document area's, or the screen's.
    virtual QRect placement(const QWidget& window) const = 0;

    /// The host for a program without a document area (and for tests): each window is a window
    /// of its own.
    static DocumentHost& ownWindows();

protected:
    DocumentHost() = default;
    DocumentHost(const DocumentHost&) = default;
    DocumentHost& operator=(const DocumentHost&) = default;
};
