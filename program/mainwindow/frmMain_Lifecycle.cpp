// The main window's life: load, the close request and the unload.

#include "device/ServoJogState.h"
#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "mainwindow/FileController.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
// The unload waits at most this many one-second pauses for a monitoring pass to end.
constexpr int kMonitoringWaits = 10;
} // namespace

void frmMain::MDIForm_Load(SingleInstance* instance) {
    // Created: the recent files are ready before anything else.
    m_files->LoadRecentFiles();
    // Loaded.
    state().setEcho(1);
    m_settings->ReadFromRegistryCommunicationsSettings();
    ReadFromRegistryMotorSize();
    m_settings->ReadFromRegistryWindowSettings();
    m_modules->DisplayFullMenuBar(false);
    m_modules->DisplayFullModuleToolBar(false);
    m_statusBar->setPanelPicture(1);
    // From here on a second start finds this window and may hand over its command line.
    m_handOver->attach(instance);
}

void frmMain::RestoreAndActivate() {
    // Back to the state before it was minimised: a maximised window comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmMain::MDIForm_QueryUnload() {
    m_handOver->detach();
}

bool frmMain::MDIForm_Unload() {
    bool cancel = false;
    try {
        // The questions come first: a cancelled exit leaves the program as it was, online
        // included. Saving needs no link.
        const bool linkedWithProject = state().Pelta2CommExists() && state().CurrentProject();
        if (!m_files->RemoveActiveProject()) {
            cancel = true;
            return false;
        }
        // A jog stop or servo off a module never acknowledged: sent while the link is up, and
        // what is still owed is told before the program goes.
        session().ServoJog().settleAtExit();
        if (linkedWithProject && state().Pelta2CommExists()) {
            if (MonitoringItem* monitoring = state().CurrentProject()->Monitoring()) {
                for (int i = 0; i < kMonitoringWaits && monitoring->GetMonitoringNotDoneStatus(); ++i)
                    MainModule::PauseInSec(1);
            }
            if (state().Pelta2())
                state().Pelta2()->GoOffline();
        }
        m_settings->WriteToRegistryCommunicationsSettings();
        m_settings->WriteToRegistryMotorSize();
        if (!isMinimized()) {
            m_settings->WriteToRegistryWindowSettings();
            m_settings->WriteToRegistryActiveBarSettings();
        }
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("MDIForm_Unload: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
    }
    return !cancel;
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (m_transfers->refuseWhileTransferRuns() || m_transfers->waitForMonitoringPass([this] { close(); })) {
        event->ignore();
        return;
    }
    MDIForm_QueryUnload();
    // A window that holds changes asks whether they may go; the first one kept open keeps the
    // program running, and the others are not asked.
    for (QMdiSubWindow* frame : m_mdiArea->subWindowList())
        if (!frame->close())
            break;
    const bool closed = m_mdiArea->subWindowList().isEmpty() && MDIForm_Unload();
    if (closed) {
        event->accept();
        return;
    }
    event->ignore();
    // The exit was cancelled before the link was closed: this window goes on as the first
    // instance, online as it was.
    m_handOver->listen();
}
