#pragma once

#include "editor/frmInertiaRatio.h"
#include "shared/ProjectChildren.h"

#include <QPointer>

class Session;
class clsPL2Project;

/// The project's inertia ratio tool: owns its window, which reads everything it shows from the
/// device while it is open. No table, no flags, no events. A ratio the drive stored into Pn103
/// becomes the project's value of Pn103, as an upload committed would make it, so that no
/// download of the project's old value undoes it.
class clsPL2InertiaRatio : public InertiaRatioItem {
    Q_OBJECT
public:
    /// The window talks to the device through `session`, which must outlive the tool, and so
    /// must `project` (the one that owns the tool; null: a stored ratio is the device's alone).
    explicit clsPL2InertiaRatio(Session& session, clsPL2Project* project = nullptr,
                                QObject* parent = nullptr);
    ~clsPL2InertiaRatio() override;

    /// Loads the window and shows it modally; returns true once it has been closed.
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;

    /// The window object; made at the first call (or showing). Null once the main window has
    /// deleted it at exit.
    frmInertiaRatio* form();

private:
    /// Reads Pn103 back, once the drive stored its ratio, and hands it to the project's gain
    /// tuning group: not read back when the read failed or the reply is no value Pn103 may hold,
    /// not recorded when the project refused it.
    frmInertiaRatio::RatioInProject TakeStoredRatio();

    Session& m_session;
    clsPL2Project* m_project = nullptr;
    // Guarded: the window is a child of the main window, which may delete it first at exit.
    QPointer<frmInertiaRatio> frm;
    bool m_windowMade = false;
};
