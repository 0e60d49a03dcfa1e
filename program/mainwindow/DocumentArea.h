#pragma once

#include "shared/DocumentHost.h"

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class Session;

/// The main window's document area as the document windows' host: each window gets a frame of
/// the area, which goes when the window closes (the window object stays with its owner) or when
/// the window object is destroyed while shown.
///
/// It lives as a child of the area and is the session's host for as long as it lives.
class DocumentArea final : public QObject, public DocumentHost {
public:
    DocumentArea(QMdiArea& area, Session& session);
    ~DocumentArea() override;

    void dock(QWidget& window, FrameButtons buttons, std::function<void()> activated) override;
    QWidget* frame(const QWidget& window) const override;
    void show(QWidget& window) override;
    void activate(QWidget& window) override;
    void close(QWidget& window) override;
    void closed(QWidget& window) override;
    QRect placement(const QWidget& window) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QMdiSubWindow* frameOf(const QWidget& window);

    QPointer<QMdiArea> m_area;
    /// The frame brought to the front while the main window was not active: the window system's
    /// activation of the main window, which comes later, puts it in front again.
    QPointer<QMdiSubWindow> m_front;
    // The session may go first (a main window made with a session of its own).
    QPointer<Session> m_session;
};
