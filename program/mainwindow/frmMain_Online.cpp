/*
 * Forwards the link calls and the tuning download to the controllers that carry them out, wires a
 * newly set project's events to those controllers, and routes status text to the status bar once
 * it exists.
 */
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/frmMain.h"

#include "mainwindow/OnlineController.h"
#include "mainwindow/ToolWindowController.h"
#include "mainwindow/TransferController.h"
#include "project/clsPL2Project.h"

void frmMain::StartPelta2() {
    m_online->StartPelta2();
}

void frmMain::PreOnline() {
    m_online->PreOnline();
}

void frmMain::PostOnline() {
    m_online->PostOnline();
}

void frmMain::PostOffline() {
    m_online->PostOffline();
}

bool frmMain::setCurrentProject(std::shared_ptr<clsPL2Project> project) {
    clsPL2Project* previous = state().CurrentProject();
    // The qualified call runs the base class's own code; a plain one could be passed back to this
    // window and come round here again.
    if (!state().MainWindowState::setCurrentProject(std::move(project)))
        return false;
    // Setting the same project twice must not connect twice, or its handlers would run twice per
    // signal.
    if (state().CurrentProject() && state().CurrentProject() != previous)
        connectProjectEvents(state().CurrentProject());
    return true;
}

void frmMain::connectProjectEvents(clsPL2Project* project) {
    connect(project, &clsPL2Project::CommunicationDown, m_online,
            &OnlineController::clsProject_CommunicationDown);
    m_transfers->connectProjectEvents(project);
    connect(project, &clsPL2Project::childClosed, m_toolWindows,
            &ToolWindowController::clsProject_ChildClosed);
}

void frmMain::UpdateStatusText(const QString& status) {
    // The state may pass a status on before the bar is built; it keeps the text meanwhile.
    if (!m_statusBar) {
        state().MainWindowState::UpdateStatusText(status);
        return;
    }
    m_statusBar->setStatus(status);
}

void frmMain::TuningDownload() {
    m_transfers->TuningDownload();
}

void frmMain::clsPelta2_CommunicationDown() {
    m_online->clsPelta2_CommunicationDown();
}
