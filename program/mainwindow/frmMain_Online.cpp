#include "groups/PropertiesWindow.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/frmMain.h"

#include "device/clsPL2Pelta2.h"
#include "device/clsPL2ProductInfo.h"
#include "device/frmCommunications.h"
#include "mainwindow/ToolWindowController.h"
#include "mainwindow/TransferController.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"

#include <QAction>
#include <QApplication>
#include <QMetaObject>
#include <QScopeGuard>

void frmMain::StartPelta2() {
    MainWindowState::StartPelta2();
    setProductInfo(std::make_shared<clsPL2ProductInfo>(session(), this));
}

void frmMain::mnuToolsOnline_Click() {
    if (IsOnline()) {
        MsgBox(QStringLiteral("System is already online!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (!Pelta2())
        return;
    ResultCode result = 0;
    {
        WaitCursor wait;
        PreOnline();
        result = Pelta2()->GoOnline(false);
    }
    if (result == Result::Success)
        PostOnline();
    else
        FailedOnline();
}

void frmMain::mnuToolsOffline_Click() {
    if (!IsOnline()) {
        MsgBox(QStringLiteral("System is already offline!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (!Pelta2())
        return;
    Pelta2()->GoOffline();
    PostOffline();
}

void frmMain::PreOnline() {
    m_statusBar->setPanelPicture(3);
    m_statusBar->setPanelText(1, QStringLiteral("System Status: Polling to Go Online..."));
}

void frmMain::PostOnline() {
    setIsOnline(true);
    m_statusBar->setPanelText(2, Pelta2() ? Pelta2()->ServoModel() : QString());
    m_statusBar->setPanelPicture(2);
    m_statusBar->setPanelText(1, QStringLiteral("System Status: Online"));
    DisplayStatusModuleToolBar(true);
    RefreshFlexibleIOWindows();
}

void frmMain::PostOffline() {
    setIsOnline(false);
    m_statusBar->setPanelText(2, QString());
    m_statusBar->setPanelPicture(1);
    m_statusBar->setPanelText(1, QStringLiteral("System Status: Offline"));
    DisplayStatusModuleToolBar(false);
    RefreshFlexibleIOWindows();
}

void frmMain::FailedOnline() {
    // A failed hardware check leaves the port open; close it without a word so that nothing talks
    // to the line behind an offline display (the communications window opens it again itself).
    if (Pelta2())
        Pelta2()->GoOffline();
    setIsOnline(false);
    m_statusBar->setPanelPicture(1);
    m_statusBar->setPanelText(1, QStringLiteral("System Status: Offline"));
    const int answer = MsgBox(QStringLiteral("Error autoconnecting with hardware!\nDo you wish to establish "
                                             "communications manually?"),
                              vb::vbExclamation | vb::vbYesNo);
    if (answer == vb::vbNo)
        MsgBox(QStringLiteral("Error communicating with hardware!  Check connections and setup!"),
               vb::vbExclamation | vb::vbOKOnly);
    else
        CommunicationsSettingsOpen();
}

bool frmMain::RefreshFlexibleIOWindows() {
    try {
        const QList<WindowList::Entry> loaded = WindowList::loaded();
        for (const WindowList::Entry& entry : loaded) {
            if (!entry.window || entry.caption() != QLatin1String("Flexible I/O Configuration"))
                continue;
            if (auto* window = dynamic_cast<PropertiesWindow*>(entry.window.data()))
                window->UpdateFlexibleIOGrid();
        }
        return true;
    } catch (...) {
        return false;
    }
}

void frmMain::CommunicationsSettingsOpen() {
    auto* window = new frmCommunications(session(), this);
    const QPointer<frmCommunications> guard = window;
    const auto setOpen = [this](bool open) {
        setOpened(ToolWindowFlag::CommunicationsSettings, open);
        if (QAction* item = menus().menuItem(QStringLiteral("mnuToolsCommunicationsSettings")))
            item->setChecked(open);
    };
    setOpen(true);
    // However the window ends, an error included, the flag and the check mark come back: a flag
    // left set would keep the command from ever opening the window again.
    const auto closed = qScopeGuard([&] {
        setOpen(false);
        delete guard.data();
    });
    showCommunicationsModal(*window);
}

void frmMain::showCommunicationsModal(frmCommunications& window) {
    window.exec();
}

bool frmMain::setCurrentProject(std::shared_ptr<clsPL2Project> project) {
    clsPL2Project* previous = CurrentProject();
    if (!MainWindowState::setCurrentProject(std::move(project)))
        return false;
    if (CurrentProject() && CurrentProject() != previous)
        connectProjectEvents(CurrentProject());
    return true;
}

void frmMain::connectProjectEvents(clsPL2Project* project) {
    connect(project, &clsPL2Project::CommunicationDown, this, &frmMain::clsProject_CommunicationDown);
    m_transfers->connectProjectEvents(project);
    connect(project, &clsPL2Project::childClosed, m_toolWindows,
            &ToolWindowController::clsProject_ChildClosed);
}

void frmMain::UpdateStatusText(const QString& status) {
    m_statusBar->setPanelText(1, QStringLiteral("System Status: ") + status);
}

void frmMain::TuningDownload() {
    m_transfers->TuningDownload();
}

void frmMain::clsProject_CommunicationDown() {
    ErrorReporter::guarded(QStringLiteral("frmMain.clsProject_CommunicationDown"), [this] {
        if (Pelta2())
            Pelta2()->GoOffline();
        PostOffline();
    });
}

void frmMain::clsPelta2_CommunicationDown() {
    ErrorReporter::guarded(QStringLiteral("frmMain.clsPelta2_CommunicationDown"),
                           [this] { MainWindowState::clsPelta2_CommunicationDown(); });
}
