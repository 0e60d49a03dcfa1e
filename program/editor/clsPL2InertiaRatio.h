#pragma once

#include "editor/frmInertiaRatio.h"
#include "shared/ProjectChildren.h"

#include <QPointer>

class Session;

/// The project's inertia ratio tool: owns its window, which reads everything it shows from the
/// device while it is open. No table, no flags, no events.
class clsPL2InertiaRatio : public InertiaRatioItem {
    Q_OBJECT
public:
    /// The window talks to the device through `session`, which must outlive the tool.
    explicit clsPL2InertiaRatio(Session& session, QObject* parent = nullptr);
    ~clsPL2InertiaRatio() override;

    /// Loads the window and shows it modally; returns true once it has been closed.
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;

    /// The window object; made at the first call (or showing). Null once the main window has
    /// deleted it at exit.
    frmInertiaRatio* form();

private:
    Session& m_session;
    // Guarded: the window is a child of the main window, which may delete it first at exit.
    QPointer<frmInertiaRatio> frm;
    bool m_windowMade = false;
};
