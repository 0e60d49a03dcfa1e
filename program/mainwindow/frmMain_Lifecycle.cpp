// The main window's life: load, the second start's hand-over, the close request and the unload.

#include "device/clsPL2Pelta2.h"
#include "mainwindow/FileController.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/SingleInstance.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QTimer>

namespace {
// How often a kept hand-over looks again whether the command that holds it back has returned.
constexpr int kHandOverRetryMs = 250;
// The unload waits at most this many one-second pauses for a monitoring pass to end.
constexpr int kMonitoringWaits = 10;
} // namespace

void frmMain::MDIForm_Load(SingleInstance* instance) {
    // Created: the recent files are ready before anything else.
    m_files->LoadRecentFiles();
    // Loaded.
    setEcho(1);
    ReadFromRegistryCommunicationsSettings();
    ReadFromRegistryMotorSize();
    ReadFromRegistryWindowSettings();
    DisplayFullMenuBar(false);
    DisplayFullModuleToolBar(false);
    m_statusBar->setPanelPicture(1);
    // From here on a second start finds this window and may hand over its command line.
    m_singleInstance = instance;
    if (m_singleInstance) {
        m_singleInstance->setVisibilityProbe([this] { return isVisible(); });
        connect(m_singleInstance, &SingleInstance::activateRequested, this, &frmMain::RestoreAndActivate,
                Qt::UniqueConnection);
        connect(m_singleInstance, &SingleInstance::commandLineReceived, this, &frmMain::HandOverReceived,
                Qt::UniqueConnection);
        attachHandOver();
    }
}

void frmMain::attachHandOver() {
    if (!m_singleInstance)
        return;
    if (!m_singleInstance->WeAreAlone()) {
        // Another start became the first instance while this window was closing; it now takes the
        // hand-overs and this one keeps running without them.
        qCWarning(lcApp) << "another instance took over; this window takes no hand-overs";
        return;
    }
    m_singleInstance->listen();
}

void frmMain::RestoreAndActivate() {
    // Back to the state before it was minimised: a maximised window comes back maximised.
    if (isMinimized())
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void frmMain::HandOverReceived(const QByteArray& commandLine) {
    ErrorReporter::guarded(QStringLiteral("frmMain.ParseCommand"), [&] {
        const QString name = HandOver::ParseCommand(HandOver::Decode(commandLine));
        if (HandOver::NamesNoFile(name))
            return; // only the activation, which has come with it
        m_pendingHandOver = commandLine;
        m_handOverPending = true;
        // Opened from the event loop, never inside the command or transfer that is running now.
        QTimer::singleShot(0, this, &frmMain::processPendingHandOver);
    });
}

bool frmMain::handOverMustWait() const {
    return session().IsStartingUp() || Procedure() || Busy() || QApplication::activeModalWidget();
}

void frmMain::processPendingHandOver() {
    if (!m_handOverPending)
        return;
    if (handOverMustWait()) {
        if (!m_handOverRetry) {
            m_handOverRetry = new QTimer(this);
            m_handOverRetry->setSingleShot(true);
            m_handOverRetry->setInterval(kHandOverRetryMs);
            connect(m_handOverRetry, &QTimer::timeout, this, &frmMain::processPendingHandOver);
        }
        m_handOverRetry->start();
        return;
    }
    m_handOverPending = false;
    const QString name = HandOver::ParseCommand(HandOver::Decode(std::exchange(m_pendingHandOver, {})));
    ErrorReporter::guarded(QStringLiteral("frmMain.ParseCommand"),
                           [&] { m_files->CommandLineOpenProject(name); });
}

void frmMain::StartUpFinished() {
    processPendingHandOver();
}

void frmMain::MDIForm_QueryUnload() {
    if (m_singleInstance) {
        m_singleInstance->stopListening();
        m_singleInstance->EndApp();
    }
}

bool frmMain::MDIForm_Unload() {
    bool cancel = false;
    try {
        if (Pelta2CommExists() && CurrentProject()) {
            if (MonitoringItem* monitoring = CurrentProject()->Monitoring()) {
                for (int i = 0; i < kMonitoringWaits && monitoring->GetMonitoringNotDoneStatus(); ++i)
                    MainModule::PauseInSec(1);
            }
            if (Pelta2())
                Pelta2()->GoOffline();
        }
        if (!m_files->RemoveActiveProject()) {
            cancel = true;
            return false;
        }
        WriteToRegistryCommunicationsSettings();
        WriteToRegistryMotorSize();
        if (!isMinimized()) {
            WriteToRegistryWindowSettings();
            WriteToRegistryActiveBarSettings();
        }
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("MDIForm_Unload: ") + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
    }
    return !cancel;
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (m_transfers->refuseWhileTransferRuns()) {
        event->ignore();
        return;
    }
    MDIForm_QueryUnload();
    const bool wasLinked = Pelta2CommExists();
    m_mdiArea->closeAllSubWindows();
    const bool closed = m_mdiArea->subWindowList().isEmpty() && MDIForm_Unload();
    if (closed) {
        event->accept();
        return;
    }
    event->ignore();
    // The exit was cancelled: this window goes on as the first instance, and a link the unload
    // closed shows as offline.
    attachHandOver();
    if (wasLinked && !Pelta2CommExists())
        PostOffline();
}
