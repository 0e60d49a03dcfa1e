#include "tools/clsPL2Monitoring.h"

#include "project/clsPL2Project.h"
#include "tools/frmMonitoring.h"

clsPL2Monitoring::clsPL2Monitoring(clsPL2Project& project, QObject* parent)
    : MonitoringItem(parent), m_project(project) {}

clsPL2Monitoring::~clsPL2Monitoring() {
    if (frm) {
        // Released with the project: the window goes without telling anyone.
        frm->disconnect(this);
        delete frm.data();
    }
}

bool clsPL2Monitoring::Show_() {
    window()->Load();
    return true;
}

void clsPL2Monitoring::Unload_() {
    if (frm)
        frm->Unload();
}

void clsPL2Monitoring::BringToFront() {
    if (frm)
        frm->BringToFront();
}

bool clsPL2Monitoring::GetMonitoringNotDoneStatus() const {
    return frm && frm->NotDone();
}

frmMonitoring* clsPL2Monitoring::window() {
    // Most projects are never monitored: the window is built when it is first wanted.
    if (!frm) {
        frm = new frmMonitoring(m_project.session(), &m_project);
        connect(frm, &frmMonitoring::MonitoringClosed, this, [this] { raiseClosed(); });
    }
    return frm;
}
