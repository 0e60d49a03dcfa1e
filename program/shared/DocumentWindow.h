#pragma once

#include "shared/DocumentHost.h"

#include <QString>
#include <QWidget>
#include <functional>

/// A modeless window of the session's document host. It loads into a frame of the document
/// area, or shows as a window of its own when there is none; loading runs Form_Load, every activation of
/// the window Form_Activate, and closing it Form_Unload. A close that the window's own code asks for
/// (unloadWindow) goes at once; any other (the frame's close box, the document area's close, the
/// project's close, the exit) first asks Form_QueryUnload, which may keep the window open. The
/// window object lives as long as its owner: unloading takes down only the frame, and a window
/// object ended while shown takes its frame with it.
class DocumentWindow : public QWidget {
    Q_OBJECT
public:
    ~DocumentWindow() override;

    bool isLoaded() const { return m_loaded; }
    /// The window as the user sees it: its document-area frame, or the window itself.
    QWidget* frame() const;
    /// The type name the window is listed under (also the prefix of its error contexts).
    const QString& typeName() const { return m_typeName; }

protected:
    /// The document host the window docks into, asked at each use (the session's may change).
    using Host = std::function<DocumentHost&()>;
    DocumentWindow(const QString& typeName, Host documents, QWidget* parent);

    /// Loads the window; a loaded window comes to the front. False when loading failed.
    bool showWindow();
    /// Marks the window loaded and lists it, then runs `formLoad`; when that fails the window is
    /// unloaded and unlisted again. A loaded window stays as it is. False when loading failed.
    bool loadWindow(const std::function<bool()>& formLoad);
    /// Docks the loaded window with `buttons`, its activations running Form_Activate.
    void dockWindow(DocumentHost::FrameButtons buttons);
    void unloadWindow();
    void bringWindowToFront();
    /// Marks the window unloaded and takes it off the window list.
    void markUnloaded();
    /// Marks the window unloaded, takes it off the window list and lets its frame go.
    void releaseFrame();
    DocumentHost& documents() const;

    virtual void Form_Load() = 0;
    virtual void Form_Activate() = 0;
    /// A close the window did not ask for: true lets it go on, false keeps the window open.
    virtual bool Form_QueryUnload() { return true; }
    virtual void Form_Unload() = 0;
    /// Places the controls for the window's current size.
    virtual void layoutControls() = 0;
    /// The control that takes the focus once the window shows (none: the frame keeps it).
    virtual QWidget* initialFocus() const { return nullptr; }

    void closeEvent(QCloseEvent* event) override;

private:
    QString m_typeName;
    Host m_documents;
    bool m_loaded = false;
    /// unloadWindow is closing the window.
    bool m_unloading = false;
};
