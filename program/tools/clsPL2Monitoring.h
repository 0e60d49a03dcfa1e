#pragma once

#include "shared/ProjectChildren.h"

#include <QPointer>

class clsPL2Project;
class frmMonitoring;

/// Owner of the monitoring window: the project holds one for as long as it is open. The window
/// object is made when it is first shown (or asked for) and kept from one loading to the next; the
/// main window shows, raises and unloads it through the owner, and learns from MonitoringClosed
/// that it went.
class clsPL2Monitoring : public MonitoringItem {
    Q_OBJECT
public:
    explicit clsPL2Monitoring(clsPL2Project& project, QObject* parent = nullptr);
    ~clsPL2Monitoring() override;

    /// Loads the window and shows it modeless; returns at once.
    bool Show_() override;
    void Unload_() override;
    void BringToFront() override;
    /// A monitoring pass has started and not completed.
    bool GetMonitoringNotDoneStatus() const override;

    /// The window object (loaded or not); made at the first call.
    frmMonitoring* window();

private:
    clsPL2Project& m_project;
    QPointer<frmMonitoring> frm;
};
