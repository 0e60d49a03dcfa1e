#pragma once

#include <QString>
#include <QWidget>

class DocumentHost;
class Session;

/// A modeless table window of the session's document host. It loads into a frame of the document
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
    DocumentWindow(const QString& typeName, Session& session, QWidget* parent);

    Session& session() const { return m_session; }

    /// Loads the window; a loaded window comes to the front. False when loading failed.
    bool showWindow();
    void unloadWindow();
    void bringWindowToFront();
    /// Marks the window unloaded, takes it off the window list and lets its frame go.
    void releaseFrame();

    virtual void Form_Load() = 0;
    virtual void Form_Activate() = 0;
    /// A close the window did not ask for: true lets it go on, false keeps the window open.
    virtual bool Form_QueryUnload() { return true; }
    virtual void Form_Unload() = 0;
    /// Places the controls for the window's current size.
    virtual void layoutControls() = 0;
    /// The control that takes the focus once the window shows.
    virtual QWidget* initialFocus() const = 0;

    void closeEvent(QCloseEvent* event) override;

private:
    DocumentHost& documents() const;

    QString m_typeName;
    Session& m_session;
    bool m_loaded = false;
    /// unloadWindow is closing the window.
    bool m_unloading = false;
};
