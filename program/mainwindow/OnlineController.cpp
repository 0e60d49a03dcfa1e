/*
 * Takes the device link up and down on command and shows the result in the main window. An online
 * attempt runs PreOnline, the device's GoOnline and then PostOnline or FailedOnline, the latter
 * offering the communication settings window. A requested or reported end of the link goes through
 * GoOffline and PostOffline. The online flag and the device object live in the shared
 * MainWindowState, and the module tools read that flag, so it is set before they are refreshed.
 */
#include "mainwindow/OnlineController.h"

#include "device/clsPL2Pelta2.h"
#include "device/clsPL2ProductInfo.h"
#include "device/frmCommunications.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"

#include <QAction>
#include <QPointer>
#include <QScopeGuard>

OnlineController::OnlineController(frmMain& window, MainWindowState& state)
    : QObject(&window), m_window(window), m_state(state) {}

void OnlineController::StartPelta2() {
    m_state.MainWindowState::StartPelta2();
    m_state.setProductInfo(std::make_shared<clsPL2ProductInfo>(m_state.session(), &m_window));
}

void OnlineController::mnuToolsOnline_Click() {
    if (m_state.IsOnline()) {
        MsgBox(QStringLiteral("System is already online!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    clsPL2Pelta2* pelta2 = m_state.Pelta2();
    if (!pelta2)
        return;
    ResultCode result = 0;
    {
        // The enclosing block ends the wait cursor's life before PostOnline or FailedOnline runs,
        // so it is gone when the failure message asks for an answer.
        WaitCursor wait;
        PreOnline();
        result = pelta2->GoOnline(false);
    }
    if (result == Result::Success)
        PostOnline();
    else
        FailedOnline();
}

void OnlineController::mnuToolsOffline_Click() {
    if (!m_state.IsOnline()) {
        MsgBox(QStringLiteral("System is already offline!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (!m_state.Pelta2())
        return;
    m_state.Pelta2()->GoOffline();
    PostOffline();
}

void OnlineController::mnuToolsCommunicationsSettings_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    // The open flag keeps the command from opening a second settings window;
    // CommunicationsSettingsOpen sets and clears it.
    if (!m_state.Opened(ToolWindowFlag::CommunicationsSettings))
        CommunicationsSettingsOpen();
}

void OnlineController::PreOnline() {
    MainStatusBar* status = m_window.sbStatusBar();
    status->setPanelPicture(3);
    status->setStatus(QStringLiteral("Polling to Go Online..."));
}

void OnlineController::PostOnline() {
    // Set first because DisplayStatusModuleToolBar combines its argument with IsOnline: with the
    // flag still false, passing true would leave the online tools disabled.
    m_state.setIsOnline(true);
    MainStatusBar* status = m_window.sbStatusBar();
    status->setPanelText(2, m_state.Pelta2() ? m_state.Pelta2()->ServoModel() : QString());
    status->setPanelPicture(2);
    status->setStatus(QStringLiteral("Online"));
    m_window.modules().DisplayStatusModuleToolBar(true);
}

void OnlineController::PostOffline() {
    m_state.setIsOnline(false);
    MainStatusBar* status = m_window.sbStatusBar();
    status->setPanelText(2, QString());
    status->setPanelPicture(1);
    status->setStatus(QStringLiteral("Offline"));
    m_window.modules().DisplayStatusModuleToolBar(false);
}

void OnlineController::FailedOnline() {
    // A failed hardware check leaves the port open; close it without a word so that nothing talks
    // to the line behind an offline display (the communications window opens it again itself).
    if (m_state.Pelta2())
        m_state.Pelta2()->GoOffline();
    m_state.setIsOnline(false);
    MainStatusBar* status = m_window.sbStatusBar();
    status->setPanelPicture(1);
    status->setStatus(QStringLiteral("Offline"));
    const int answer = MsgBox(QStringLiteral("Error autoconnecting with hardware!\nDo you wish to establish "
                                             "communications manually?"),
                              vb::vbExclamation | vb::vbYesNo);
    // No leads to the hint about connections; any other answer opens the settings window.
    if (answer == vb::vbNo)
        MsgBox(QStringLiteral("Error communicating with hardware!  Check connections and setup!"),
               vb::vbExclamation | vb::vbOKOnly);
    else
        CommunicationsSettingsOpen();
}

void OnlineController::CommunicationsSettingsOpen() {
    auto* window = new frmCommunications(m_state.session(), &m_window);
    // Tracks the window, which is also given the main window as parent: if it is destroyed while
    // shown, the pointer turns null and the delete in the scope guard does nothing.
    const QPointer<frmCommunications> guard = window;
    const auto setOpen = [this](bool open) {
        m_state.setOpened(ToolWindowFlag::CommunicationsSettings, open);
        if (QAction* item = m_window.menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings")))
            item->setChecked(open);
    };
    // Set only once the window has been constructed, so a constructor that throws leaves the flag
    // clear.
    setOpen(true);
    // However the window ends, an error included, the flag and the check mark come back: a flag
    // left set would keep the command from ever opening the window again.
    const auto closed = qScopeGuard([&] {
        setOpen(false);
        delete guard.data();
    });
    if (m_showModal)
        m_showModal(*window);
    else
        window->exec();
}

void OnlineController::setCommunicationsModal(std::function<void(frmCommunications&)> show) {
    m_showModal = std::move(show);
}

void OnlineController::clsProject_CommunicationDown() {
    ErrorReporter::guarded(QStringLiteral("frmMain.clsProject_CommunicationDown"), [this] {
        // PostOffline follows even without a device object or when GoOffline returns false, unlike
        // in the device's own report below.
        if (m_state.Pelta2())
            m_state.Pelta2()->GoOffline();
        PostOffline();
    });
}

void OnlineController::clsPelta2_CommunicationDown() {
    ErrorReporter::guarded(QStringLiteral("frmMain.clsPelta2_CommunicationDown"), [this] {
        // GoOffline must return true here; with no device object or a false result, the online
        // flag and the display are left as they are.
        if (m_state.Pelta2() && m_state.Pelta2()->GoOffline())
            PostOffline();
    });
}
