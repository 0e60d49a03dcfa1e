// Downloads, the progress and status display that every transfer feeds, and the factory resets.
//
// Every transfer runs on the user-interface thread and yields to the message loop after each row,
// so the progress window's timer and Stop button, and the main window's other commands, run
// nested inside it. The commands share one frame: a second transfer is refused while one runs,
// the Stop request is cleared once the user has confirmed, one progress model is held in
// the session's procedure for the length of the command and released on every way out.

#include "mainwindow/TransferController.h"
#include "device/clsPL2Pelta2.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ToolWindowController.h"
#include "mainwindow/frmMain.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/DeviceCodes.h"
#include "shared/TransferFrame.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {
const QChar CR = QLatin1Char('\r');
const QString kTransferInProgress = QStringLiteral("A transfer is in progress!  Stop the transfer first.");
const QString kResetNotRecorded = QStringLiteral("Reset Defaults Not Recorded in Project");

/// Every text a transfer shows in the progress window's labels, with its counts at the largest
/// the row events can carry.
QStringList progressLabelTexts() {
    const QString most = QString::number(std::numeric_limits<qint16>::max());
    const QString counts = most + QStringLiteral(" of ") + most;
    QStringList texts;
    for (const char* direction : {"Downloading ", "Uploading "}) {
        for (const ChildKindRow& kind : ChildKinds::all())
            if (kind.transfers())
                texts << QLatin1String(direction) + QLatin1String(kind.progressText) + counts +
                             QLatin1String(kind.unitWord);
        texts << QLatin1String(direction) + QStringLiteral("Item ") + counts + QStringLiteral(" Total");
    }
    return texts;
}

/// The row of a kind that transfers; an error for one that does not.
const ChildKindRow& transferKind(ChildKind kind) {
    const ChildKindRow& row = ChildKinds::row(kind);
    if (!row.transfers())
        throw RuntimeError(5, QStringLiteral("frmMain"),
                           QStringLiteral("Invalid procedure call or argument"));
    return row;
}

using TransferFrame::add16;
using TransferFrame::errorDescription;

/// The question before every reset; true when the user answers Yes. A reset erases the module's
/// data, so Return must not start one: No is the default.
bool resetConfirmed(const QString& first, const QString& second) {
    return MsgBox(first + CR + second + CR + CR +
                      QStringLiteral("Do you want to revert to factory default now?"),
                  vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2) == vb::vbYes;
}

/// The notice before a reset of parameters; true when the user goes on. Cancel is reported.
bool servoOffNotice(const QString& first) {
    if (MsgBox(first + CR + QStringLiteral("If servo is on, servo will be turned off.") + CR + CR +
                   QStringLiteral("Do you wish to proceed?"),
               vb::vbOKCancel | vb::vbQuestion) == vb::vbOK)
        return true;
    MsgBox(QStringLiteral("Reset to factory defaults aborted!"), vb::vbOKOnly | vb::vbExclamation);
    return false;
}

/// A reset of parameters needs the servo off: the notice, then the device turns it off. False when
/// the user cancels or the device fails (its error shown).
bool servoTurnedOff(MainWindowState& state, const QString& notice) {
    if (!servoOffNotice(notice))
        return false;
    state.setStopProcedure(false);
    const qint32 lngResult = state.Pelta2() ? state.Pelta2()->DisableServo() : Result::PortNotOpened;
    if (lngResult == Result::Success)
        return true;
    MainModule::DisplayError(state.session(), lngResult, QStringLiteral("Error turning servo off!"));
    return false;
}
} // namespace

TransferController::TransferController(frmMain& window, MainWindowState& state)
    : QObject(&window), m_window(window), m_state(state) {}

bool TransferController::refuseWhileTransferRuns() {
    if (!m_state.Procedure() && !m_state.session().Transfer().TransferRuns())
        return false;
    // Said inside the transfer's yield: a modal box would hold every row for as long as it is up.
    MsgBoxModeless(kTransferInProgress, vb::vbExclamation);
    // Once the transfer has ended the box would say what no longer holds.
    if (!m_refusalUp) {
        m_refusalUp = new QTimer(this);
        m_refusalUp->setInterval(100);
        connect(m_refusalUp, &QTimer::timeout, this, [this] {
            if (m_state.Procedure() || m_state.session().Transfer().TransferRuns())
                return;
            m_refusalUp->stop();
            MessageLayer::closeModeless(kTransferInProgress);
        });
    }
    m_refusalUp->start();
    return true;
}

void TransferController::closeRefusal() {
    // The command's own boxes still follow under its busy mark; the refusal is not to stand beside
    // them as though the transfer still ran.
    if (m_refusalUp)
        m_refusalUp->stop();
    MessageLayer::closeModeless(kTransferInProgress);
}

bool TransferController::waitForMonitoringPass(const std::function<void()>& command) {
    TransferControl& control = m_state.session().Transfer();
    if (!control.OnlyPassRuns())
        return false;
    // The pass ends at its next item and the command runs once it has returned, before the next
    // pass: the monitoring window, which the command may close with the project, is no longer
    // inside its pass then.
    control.requestPassEnd();
    QTimer::singleShot(0, this, command);
    return true;
}

// ---- events of the project ---------------------------------------------------------------------

void TransferController::connectProjectEvents(clsPL2Project* project) {
    const auto handler = [](ChildKind kind, const char* event) -> QString {
        return QStringLiteral("frmMain.clsProject_") + QLatin1String(ChildKinds::row(kind).name) +
               QLatin1String(event);
    };
    connect(project, &clsPL2Project::childTransferring, this,
            [this, handler](ChildKind kind, bool upload, qint16 row, qint16 total) {
                ErrorReporter::guarded([&] { return handler(kind, upload ? "Uploading" : "Downloading"); },
                                       [&] { clsProject_ItemTransferring(kind, upload, row, total); });
            });
    connect(project, &clsPL2Project::childStatus, this,
            [this, handler](ChildKind kind, const QString& status) {
                ErrorReporter::guarded([&] { return handler(kind, "Status"); },
                                       [&] { clsProject_ItemStatus(kind, status); });
            });
    connect(project, &clsPL2Project::DownloadComplete, this,
            &TransferController::clsProject_DownloadComplete);
    connect(project, &clsPL2Project::UploadComplete, this, &TransferController::clsProject_UploadComplete);
    connect(project, &clsPL2Project::InvalidatedResolutionUpdate, this,
            &TransferController::clsProject_InvalidatedResolutionUpdate);
    connect(project, &clsPL2Project::MechanicalSystemCheckSumFailed, this,
            &TransferController::clsProject_MechanicalSystemCheckSumFailed);
    connect(project, &clsPL2Project::MechanicalSystemNoCheckSum, this,
            &TransferController::clsProject_MechanicalSystemNoCheckSum);
    connect(project, &clsPL2Project::MechanicalSystemZeroSystem, this,
            &TransferController::clsProject_MechanicalSystemZeroSystem);
    connect(project, &clsPL2Project::RigidityChanged, this, &TransferController::clsProject_RigidityChanged);
    connect(project, &clsPL2Project::BaudRateChanged, this, &TransferController::clsProject_BaudRateChanged);
}

void TransferController::clsProject_ItemTransferring(ChildKind item, bool blnUpload, qint16 iCurrentRow,
                                                     qint16 iTotalRows) {
    const ChildKindRow& kind = transferKind(item);
    const QString strStatus = QLatin1String(blnUpload ? "Uploading " : "Downloading ") +
                              QLatin1String(kind.progressText) + QString::number(iCurrentRow) +
                              QStringLiteral(" of ") + QString::number(iTotalRows) +
                              QLatin1String(kind.unitWord);
    m_state.UpdateStatusText(strStatus);
    // Rows arrive only inside a transfer that holds a model; one that comes without (a child
    // transferring on its own) shows in the status bar and counts nowhere.
    clsPL2Procedure* model = m_state.Procedure();
    if (!model)
        return;
    model->setCurrentFinished(iCurrentRow);
    model->setCurrentSteps(iTotalRows);
    model->setCurrent(strStatus);
    // The overall count stops at the top of its 16-bit range instead of wrapping to negative.
    if (Finished() < std::numeric_limits<qint16>::max())
        setFinished(static_cast<qint16>(Finished() + 1));
    model->setFinished(Finished());
    model->setTotal(QLatin1String(blnUpload ? "Uploading Item " : "Downloading Item ") +
                    QString::number(Finished()) + QStringLiteral(" of ") + QString::number(model->Steps()) +
                    QStringLiteral(" Total"));
}

void TransferController::clsProject_ItemStatus(ChildKind item, const QString& strStatus) {
    m_state.UpdateStatusText(QLatin1String(transferKind(item).statusLabel) + strStatus);
}

void TransferController::clsProject_DownloadComplete() {
    m_state.UpdateStatusText(rigidityPendingLine().isEmpty()
                                 ? QStringLiteral("Download Complete")
                                 : QStringLiteral("Download Complete, Rigidity Pending"));
}

QString TransferController::rigidityPendingLine() const {
    // A download that sent the level ends with it no longer pending, unless the gains the module
    // derived from it could not be read back or the working copy refused them: the project still
    // holds its old gains, which the next download sends before the level again.
    const clsPL2Project* project = m_state.CurrentProject();
    const TuningItem* tuning = project ? project->Tuning() : nullptr;
    if (!tuning || !tuning->ChangedRigidity())
        return {};
    // Taken, but its gains never came back: the module runs on gains the project does not show.
    if (m_gainsNotReadBack && *m_gainsNotReadBack == tuning->GetRigidity())
        return CR +
               QStringLiteral("The controller took rigidity setting %1, but its new gain tuning values "
                              "could not be read back: the values shown are not the controller's.")
                   .arg(*m_gainsNotReadBack) +
               CR + QStringLiteral("Upload Gain Tuning Parameters to take them into the project.");
    return CR + QStringLiteral("Rigidity setting %1 is still to be sent: Download New sends it.")
                    .arg(tuning->GetRigidity());
}

QString TransferController::rowsKeptByModule() const {
    // A jog speed or a zone the engineer emptied: no value of the table does nothing, so the
    // module runs on with what it holds for the row, and the user is told at every download.
    const clsPL2Project* project = m_state.CurrentProject();
    const QStringList rows = project ? project->KeptByModule() : QStringList();
    if (rows.isEmpty())
        return {};
    // Three or more rows in a run of one table read "Zone 0 to 31".
    QStringList names;
    for (qsizetype i = 0; i < rows.size();) {
        const qsizetype space = rows[i].lastIndexOf(QLatin1Char(' '));
        const QString table = rows[i].left(space);
        const int first = rows[i].mid(space + 1).toInt();
        int last = first;
        qsizetype next = i + 1;
        while (next < rows.size() && rows[next] == table + QLatin1Char(' ') + QString::number(last + 1)) {
            ++last;
            ++next;
        }
        if (last - first >= 2) {
            names << QStringLiteral("%1 %2 to %3").arg(table).arg(first).arg(last);
        } else {
            for (qsizetype k = i; k < next; ++k)
                names << rows[k];
        }
        i = next;
    }
    const bool one = rows.size() == 1;
    const QString lastName = names.takeLast();
    const QString list =
        names.isEmpty() ? lastName : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + lastName;
    return CR +
           QStringLiteral("The controller may still hold %1, which %2 empty in the project: an empty row "
                          "cannot be sent.")
               .arg(list, one ? QStringLiteral("is") : QStringLiteral("are"));
}

void TransferController::clsProject_UploadComplete() {
    m_state.UpdateStatusText(QStringLiteral("Upload Complete"));
}

void TransferController::clsProject_InvalidatedResolutionUpdate(const QString& strList) {
    MsgBox(QStringLiteral("Warning!  Data invalidation occurred while updating project data after resolution "
                          "change!") +
               CR + QStringLiteral("Limit values have replaced invalid data!") + CR + CR +
               QStringLiteral("Check the following data sets: ") + strList,
           vb::vbOKOnly | vb::vbExclamation);
}

void TransferController::clsProject_MechanicalSystemCheckSumFailed() {
    clsProject_ItemStatus(ChildKind::MechanicalSystem, QStringLiteral("Upload CheckSum Failed"));
    MsgBox(QStringLiteral("The mechanical system data used to calculate the electronic gear ratio was not "
                          "available and could not be uploaded.") +
               CR + QStringLiteral("Please check the data in the mechanical system window."),
           vb::vbOKOnly | vb::vbInformation);
}

void TransferController::clsProject_MechanicalSystemNoCheckSum() {
    clsProject_ItemStatus(ChildKind::MechanicalSystem, QStringLiteral("Upload Failed"));
    // A module that never held a record (a fresh one) says nothing of its motor: the gear ratio the
    // project keeps was made for the project's encoder, and a download would send it as it is.
    QString kept;
    if (const clsPL2Project* project = m_state.CurrentProject()) {
        const EditorItem* editor = project->Editor();
        const auto* mechanical = dynamic_cast<const clsPL2MechanicalSystem*>(project->MechanicalSystem());
        if (editor && mechanical)
            kept = CR +
                   QStringLiteral("The project keeps the encoder count %1 and the gear ratio %2/%3 "
                                  "(Pn202/Pn203).")
                       .arg(QString::number(mechanical->EncoderCount()),
                            editor->GetParameterValue(QStringLiteral("Pn202")),
                            editor->GetParameterValue(QStringLiteral("Pn203"))) +
                   CR +
                   QStringLiteral("Check them in Mechanical System (Get Encoder Count) before "
                                  "downloading.");
    }
    MsgBox(QStringLiteral("There is no mechanical system data stored in the controller!") + CR +
               QStringLiteral("Previous mechanical system project values have been restored.") + kept,
           vb::vbOKOnly | vb::vbInformation);
}

void TransferController::clsProject_MechanicalSystemZeroSystem() {
    clsProject_ItemStatus(ChildKind::MechanicalSystem, QStringLiteral("Upload Failed"));
    MsgBox(QStringLiteral("Improper mechanical system data!") + CR +
               QStringLiteral("One or more mechanical system data (N1, N2, or measure value) stored in the "
                              "controller is zero!") +
               CR + QStringLiteral("Previous mechanical system project values have been restored."),
           vb::vbOKOnly | vb::vbInformation);
}

void TransferController::clsProject_RigidityChanged() {
    const bool take = MsgBox(QStringLiteral("Rigidity setting changed successfully.") + CR +
                                 QStringLiteral("Do you wish to update Gain Tuning parameter values?"),
                             vb::vbYesNo | vb::vbInformation) == vb::vbYes;
    // Every level a download sends comes here: what the last one left is all the ending tells.
    m_gainsNotReadBack.reset();
    clsPL2Project* project = m_state.CurrentProject();
    TuningItem* tuning = project ? project->Tuning() : nullptr;
    if (!tuning)
        return;
    if (!take) {
        // The project keeps its own gains; the level was sent and is no longer to go.
        Commit(*project, [tuning] { tuning->setChangedRigidity(false); });
        return;
    }
    // Both commands that download the tuning group hold a model; one is made only for a change
    // reported outside them.
    const bool ownModel = m_state.Procedure() == nullptr;
    if (ownModel)
        m_state.setProcedure(std::make_shared<clsPL2Procedure>(m_state.session()));
    m_state.Procedure()->setSteps(tuning->RowsInArray());
    Yield::DoEvents();
    if (tuning->Upload()) {
        // The gains the device derived are the project's now, in every window; the module holds
        // them, so no download is to send them back over it. Refused by the working copy, they
        // are not, and the level stays to be sent again.
        Commit(*project, [tuning] { tuning->CommitRigidityGains(); });
    } else {
        m_gainsNotReadBack = tuning->GetRigidity();
        clsProject_ItemStatus(ChildKind::Tuning, QStringLiteral("Upload parameters failed"));
    }
    Yield::DoEvents();
    if (ownModel) {
        m_state.setProcedure(nullptr);
        setFinished(0);
    }
}

void TransferController::SettleTakenRigidity(clsPL2Project& project) {
    TuningItem* tuning = project.Tuning();
    if (!tuning || !m_gainsNotReadBack || !tuning->ChangedRigidity() ||
        *m_gainsNotReadBack != tuning->GetRigidity())
        return;
    m_gainsNotReadBack.reset();
    Commit(project, [tuning] { tuning->setChangedRigidity(false); });
}

void TransferController::clsProject_BaudRateChanged(qint32 lngValue) {
    m_baudRateChanged = true;
    m_indexBaudRate = lngValue;
}

// ---- the transfer frame -------------------------------------------------------------------------

bool TransferController::SilentConnect(const QString& strFailed) {
    if (m_state.IsOnline())
        return true;
    ResultCode result = Result::PortNotOpened;
    if (m_state.Pelta2()) {
        WaitCursor wait;
        // The device object reports a wrong module or amplifier itself; the online display stays
        // Offline whatever the outcome.
        result = m_state.Pelta2()->GoOnline(false);
    }
    if (result == Result::Success)
        return true;
    MsgBox(QStringLiteral("Cannot go online!  ") + strFailed + CR + CR +
               QStringLiteral("Hardware is not ready, or communication") + CR +
               QStringLiteral("process settings are not set correctly."),
           vb::vbOKOnly | vb::vbExclamation);
    return false;
}

clsPL2Procedure* TransferController::NewProcedure(qint16 iSteps) {
    setFinished(0);
    m_state.setProcedure(std::make_shared<clsPL2Procedure>(m_state.session()));
    m_state.Procedure()->setSteps(iSteps);
    return m_state.Procedure();
}

void TransferController::ShowProcedure(const QString& strCaption, bool blnShowCurrent) {
    Yield::DoEvents();
    if (clsPL2Procedure* model = m_state.Procedure()) {
        model->setLabelTexts(progressLabelTexts());
        model->Show_Procedure(strCaption, blnShowCurrent);
    }
    Yield::DoEvents();
}

void TransferController::UnloadProcedureDialog() {
    if (clsPL2Procedure* model = m_state.Procedure()) {
        model->Unload_Procedure();
        m_state.setProcedure(nullptr);
        setFinished(0);
    }
    closeRefusal();
}

TransferController::TransferEnding TransferController::EndTransfer(bool blnSucceeded) {
    UnloadProcedureDialog();
    if (blnSucceeded)
        return TransferEnding::Complete;
    if (m_state.StopProcedure()) {
        m_state.setStopProcedure(false);
        return TransferEnding::Terminated;
    }
    return TransferEnding::Failed;
}

void TransferController::AskRigidityChange() {
    TuningItem* tuning = m_state.CurrentProject() ? m_state.CurrentProject()->Tuning() : nullptr;
    if (!tuning || !tuning->ChangedRigidity())
        return;
    const int answer = MsgBox(
        QStringLiteral("Rigidity setting will be changed to ") + QString::number(tuning->GetRigidity()) +
            QStringLiteral(".") + CR +
            QStringLiteral("(Note: Parameters 100, 101, 102, and 401 will be changed based on rigidity.)") +
            CR + QStringLiteral("Do you wish to change rigidity setting?"),
        vb::vbOKCancel | vb::vbQuestion);
    if (answer != vb::vbOK)
        tuning->setChangedRigidity(false);
}

void TransferController::ChangePCBaudRate(qint32 lngIndex) {
    static const qint32 rates[] = {9600, 19200, 38400};
    if (lngIndex < 0 || lngIndex > 2) {
        qCWarning(lcTransfer) << "Baud-rate index" << lngIndex << "written to the device is not a known rate";
        return;
    }
    const qint32 rate = rates[lngIndex];
    if (rate == m_state.BaudRate() || !m_state.Pelta2())
        return;
    m_state.setBaudRate(rate);
    m_state.Pelta2()->GoOffline();
    m_state.PostOffline();
    ResultCode result = Result::Success;
    {
        WaitCursor wait;
        result = m_state.Pelta2()->GoOnline(false);
    }
    if (result == Result::Success) {
        m_state.PostOnline();
        MsgBox(QStringLiteral("Communications baud rate has been modified."),
               vb::vbOKOnly | vb::vbInformation);
    } else {
        MainModule::DisplayError(m_state.session(), result,
                                 QStringLiteral("Error modifying communications baud rate!"));
    }
}

void TransferController::FollowBaudRateChange() {
    if (!BaudRateChanged())
        return;
    ChangePCBaudRate(IndexBaudRate());
    m_baudRateChanged = false;
}

qint16 TransferController::GetNumberOfNewDownloads() {
    clsPL2Project* project = m_state.CurrentProject();
    if (!project)
        return 0;
    // The items that hold rows of their own: the tables, the editor (whose rows the parameter
    // groups share) and the mechanical system.
    QList<ChildKind> kinds = tableKinds();
    kinds << ChildKind::Editor << ChildKind::MechanicalSystem;
    qint16 total = 0;
    for (ChildKind kind : std::as_const(kinds))
        if (auto* item = dynamic_cast<ProjectItem*>(project->child(kind)))
            total = add16(total, item->GetNumberOfNewRows());
    return total;
}

QList<ChildKind> TransferController::tableKinds() {
    QList<const ChildKindRow*> rows;
    for (const ChildKindRow& row : ChildKinds::all())
        if (row.uploadKey && row.reopenKeys &&
            QString::fromLatin1(row.reopenKeys).split(QLatin1Char('|')).contains(QLatin1String("All Tables")))
            rows << &row;
    std::stable_sort(rows.begin(), rows.end(), [](const ChildKindRow* a, const ChildKindRow* b) {
        return a->reopenOrder < b->reopenOrder;
    });
    QList<ChildKind> kinds;
    for (const ChildKindRow* row : std::as_const(rows))
        kinds << row->kind;
    return kinds;
}

// ---- downloads --------------------------------------------------------------------------------

void TransferController::RunDownloadCommand(bool available, const QString& strCaption,
                                            const std::function<void()>& command) {
    if (!available || refuseWhileTransferRuns())
        return;
    MainWindowState::BusyGuard busy(m_state);
    try {
        if (SilentConnect(QStringLiteral("Download failed!")))
            command();
    } catch (const std::exception& e) {
        UnloadProcedureDialog();
        MsgBox(strCaption + QStringLiteral(" failed!") + CR + errorDescription(e),
               vb::vbOKOnly | vb::vbExclamation);
    }
}

void TransferController::mnuToolsDownloadAll_Click() {
    clsPL2Project* project = m_state.CurrentProject();
    RunDownloadCommand(project != nullptr, QStringLiteral("Download All"), [this, project] {
        if (MsgBox(QStringLiteral("All parameter and table data will be downloaded to the controller.") + CR +
                       QStringLiteral("Do you wish to proceed?"),
                   vb::vbOKCancel | vb::vbQuestion) != vb::vbOK)
            return;
        AskRigidityChange();
        RunDownload(
            QStringLiteral("Download All"),
            [project] {
                // 176 table rows: 128 index steps, 16 jog speeds, 32 zones.
                const qint16 steps = add16(project->Editor() ? project->Editor()->RowsInArray() : 0, 176);
                return add16(
                    steps, project->MechanicalSystem() ? project->MechanicalSystem()->NumMechSystemPns() : 0);
            },
            [project] { return project->DownloadAll(); });
    });
}

void TransferController::RunDownload(const QString& strCaption, const std::function<qint16()>& steps,
                                     const std::function<bool()>& work) {
    m_state.setStopProcedure(false);
    NewProcedure(0);
    m_state.Procedure()->setSteps(steps());
    ShowProcedure(strCaption, true);
    bool ok = false;
    bool resetUnanswered = false;
    {
        WaitCursor wait;
        // Heard only while this download runs, also when it ends in an error.
        struct Listening {
            QMetaObject::Connection connection;
            ~Listening() { QObject::disconnect(connection); }
        } unanswered;
        if (clsPL2Project* project = m_state.CurrentProject())
            unanswered.connection = connect(project, &clsPL2Project::ControllerResetUnanswered, this,
                                            [&resetUnanswered] { resetUnanswered = true; });
        ok = work();
    }
    switch (EndTransfer(ok)) {
    case TransferEnding::Complete: {
        FollowBaudRateChange();
        // Never "complete" alone when rows that were to go did not: they are named, and stay
        // marked for Download New.
        const clsPL2Project* project = m_state.CurrentProject();
        const QStringList notSent = project ? project->NotSent() : QStringList();
        const QString level = rigidityPendingLine() + rowsKeptByModule();
        if (notSent.isEmpty() && level.isEmpty())
            MsgBox(strCaption + QStringLiteral(" complete!"), vb::vbOKOnly | vb::vbInformation);
        else if (notSent.isEmpty())
            MsgBox(strCaption + QStringLiteral(" complete!") + level, vb::vbOKOnly | vb::vbExclamation);
        else
            MsgBox(strCaption + QStringLiteral(" complete, except ") + notSent.join(QStringLiteral(", ")) +
                       QLatin1Char('!') + level,
                   vb::vbOKOnly | vb::vbExclamation);
        break;
    }
    case TransferEnding::Terminated:
        MsgBox(strCaption + QStringLiteral(" terminated!"), vb::vbOKOnly | vb::vbExclamation);
        break;
    case TransferEnding::Failed:
        StatusFollowsFailedDownload();
        MsgBox(downloadErrorText() +
                   (resetUnanswered
                        ? CR + QStringLiteral("Every row and store went through; the reset of the "
                                              "controller did not answer in time.")
                        : QString()),
               vb::vbOKOnly | vb::vbExclamation);
        break;
    }
}

QString TransferController::downloadErrorText() const {
    QString text = QStringLiteral("Error downloading data to controller!");
    const clsPL2Project* project = m_state.CurrentProject();
    if (!project || project->DownloadRefusal().row.isEmpty())
        return text;
    const RefusedRow& refusal = project->DownloadRefusal();
    // The row by number and name, as the stop box before a value that may not be sent names it.
    QString row = refusal.row;
    if (const EditorItem* editor = project->Editor()) {
        const BlockMatrix rows = editor->GetBlockMatrix();
        for (int r = 1; r <= rows.Rows(); ++r)
            if (rows.value(ParameterColumn::Pn, r) == refusal.row) {
                const QString name = rows.value(ParameterColumn::Description, r).trimmed();
                if (!name.isEmpty())
                    row += QLatin1Char(' ') + name;
                break;
            }
    }
    const QString reason = MainModule::ErrorText(m_state.session(), refusal.code).trimmed();
    return text + CR + QStringLiteral("The controller refused ") + row +
           (reason.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + reason);
}

void TransferController::StatusFollowsFailedDownload() {
    // Every item may have sent its rows while a step after them failed (a table's store, the
    // device reset at the end): the status bar must not call complete what the command reports
    // as an error. An item's own failure, or Offline after a lost link, is left standing.
    if (m_window.sbStatusBar()->panelText(1).endsWith(QLatin1String(" Complete")))
        m_state.UpdateStatusText(QStringLiteral("Download Failed"));
}

void TransferController::mnuToolsDownloadNew_Click() {
    clsPL2Project* project = m_state.CurrentProject();
    RunDownloadCommand(project != nullptr, QStringLiteral("Download New"), [this, project] {
        const QString strList = project->WhatIsDirty();
        if (strList.isEmpty()) {
            MsgBox(QStringLiteral("No new changes have been committed!") + CR +
                       QStringLiteral("New items must be changed and committed before download!"),
                   vb::vbOKOnly | vb::vbExclamation);
            return;
        }
        if (MsgBox(QStringLiteral("The following items have been modified:") + CR + strList + CR + CR +
                       QStringLiteral("New data will be downloaded to the controller.") + CR +
                       QStringLiteral("Do you wish to proceed?"),
                   vb::vbOKCancel | vb::vbQuestion) != vb::vbOK)
            return;
        // The tuning group is listed as "Gain and Tuning parameters".
        if (strList.contains(QStringLiteral("Tuning"), Qt::CaseSensitive))
            AskRigidityChange();
        RunDownload(
            QStringLiteral("Download New"), [this] { return GetNumberOfNewDownloads(); },
            [project] { return project->Download(); });
    });
}

void TransferController::TuningDownload() {
    clsPL2Project* project = m_state.CurrentProject();
    TuningItem* tuning = project ? project->Tuning() : nullptr;
    RunDownloadCommand(
        tuning != nullptr, QStringLiteral("Download Tuning Parameters"), [this, project, tuning] {
            AskRigidityChange();
            m_state.setStopProcedure(false);
            // No window: the tuning window stays in front, the status bar follows the rows.
            NewProcedure(0);
            m_state.Procedure()->setSteps(add16(tuning->RowsInArray(), 2));
            Yield::DoEvents();
            bool ok = false;
            {
                WaitCursor wait;
                ok = project->DownloadItem(ChildKind::Tuning);
            }
            m_state.setProcedure(nullptr);
            setFinished(0);
            closeRefusal();
            if (ok) {
                const QString level = rigidityPendingLine();
                MsgBox(QStringLiteral("Download Tuning Parameters complete!") + level,
                       vb::vbOKOnly | (level.isEmpty() ? vb::vbInformation : vb::vbExclamation));
            } else {
                StatusFollowsFailedDownload();
                MsgBox(downloadErrorText(), vb::vbOKOnly | vb::vbExclamation);
            }
        });
}

// ---- factory resets -----------------------------------------------------------------------------

struct TransferController::ResetsDone {
    QList<qint32> noted;    ///< the parts this command added to the project's reset note
    QList<qint32> sent;     ///< the parts the module took or may have taken
    QStringList cleared;    ///< the parts the module took, by their reset names
    QString unanswered;     ///< the part whose answer went astray: the module may have taken it
    QStringList unrecorded; ///< the parts whose marks the project's working copy refused

    /// The lines that follow a failed reset's error box: what the module has lost all the same.
    QString text() const {
        QString lines;
        if (!cleared.isEmpty())
            lines += CR + QStringLiteral("Reset to factory defaults before the error: ") +
                     cleared.join(QStringLiteral(", ")) + QLatin1Char('.');
        if (!unanswered.isEmpty())
            lines += CR + unanswered +
                     (cleared.isEmpty() ? QStringLiteral(" may have been reset.")
                                        : QStringLiteral(" may have been reset as well."));
        return lines + unrecordedText();
    }
    /// The lines that say the project could not record what the module lost; empty when it did.
    QString unrecordedText() const {
        if (unrecorded.isEmpty())
            return QString();
        return CR + QStringLiteral("The project could not record what the reset cleared: ") +
               unrecorded.join(QStringLiteral(", ")) + QLatin1Char('.') + CR +
               QStringLiteral("Download New sends it while the project is open; save the project once it "
                              "can be written.");
    }
};

void TransferController::OfferServoOn() {
    // The servo would come on with factory gains, whatever its state before the reset: only a
    // deliberate Yes turns it on, never Return.
    if (MsgBox(QStringLiteral("Do you wish to turn servo back on?"),
               vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2) != vb::vbYes)
        return;
    const ResultCode result = m_state.Pelta2() ? m_state.Pelta2()->EnableServo() : Result::PortNotOpened;
    if (result != Result::Success)
        MainModule::DisplayError(m_state.session(), result, QStringLiteral("Error turning servo back on!"));
}

ResultCode TransferController::ResetPart(qint32 lngCode, ResetsDone& done) {
    clsPL2Pelta2* pelta2 = m_state.Pelta2();
    if (!pelta2)
        return Result::PortNotOpened;
    // Only a refusal, or a command that never left, leaves the module's data known to be as it
    // was: after a lost answer the module may hold factory data, and an unneeded mark only sends
    // the data again.
    const auto record = [&](clsPL2Pelta2::ResetOutcome outcome) {
        if (outcome == clsPL2Pelta2::ResetOutcome::Untouched)
            return;
        done.sent << lngCode;
        const QString name = clsPL2Pelta2::GetResetType(static_cast<qint16>(lngCode));
        if (outcome == clsPL2Pelta2::ResetOutcome::Cleared)
            done.cleared << name;
        else
            done.unanswered = name;
        // The status says so from the first box of a refused write on, not "Complete".
        DatabaseErrorWatch refusal([this] { m_state.UpdateStatusText(kResetNotRecorded); });
        if (!MarkClearedForDownload(lngCode))
            done.unrecorded << name;
    };
    clsPL2Pelta2::ResetAnswer answer;
    try {
        answer = pelta2->ResetDefaults(lngCode);
    } catch (...) {
        record(clsPL2Pelta2::ResetOutcome::Unknown);
        throw;
    }
    record(answer.outcome);
    return answer.result;
}

void TransferController::ReportResetNotRecorded(const ResetsDone& done) {
    if (done.unrecorded.isEmpty())
        return;
    // The module took the reset; "Complete" would say the project knows it too.
    m_state.UpdateStatusText(kResetNotRecorded);
    MsgBox(QStringLiteral("The controller was reset to factory defaults: ") +
               done.cleared.join(QStringLiteral(", ")) + QLatin1Char('.') + done.unrecordedText(),
           vb::vbOKOnly | vb::vbExclamation);
}

TransferController::TransferEnding TransferController::ResetParts(const QString& strCaption,
                                                                  const QList<qint32>& codes,
                                                                  qint32& lngResult, ResetsDone& done) {
    lngResult = Result::Success;
    const auto parts = static_cast<qint16>(codes.size());
    try {
        NewProcedure(parts)->setCurrentSteps(parts);
        m_state.Procedure()->Show_Procedure(strCaption, false);
        Yield::DoEvents();
        WaitCursor wait;
        for (qint16 k = 1; k <= parts; ++k) {
            const qint32 code = codes.at(k - 1);
            // A part already sent always finishes; Stop is read only between parts.
            if (m_state.StopProcedure()) {
                m_state.UpdateStatusText(QStringLiteral("Reset ") +
                                         clsPL2Pelta2::GetResetType(static_cast<qint16>(code)) +
                                         QStringLiteral(" Terminated"));
                wait.restore();
                UnloadProcedureDialog();
                m_state.setStopProcedure(false);
                return TransferEnding::Terminated;
            }
            lngResult = ResetPart(code, done);
            if (lngResult != Result::Success) {
                wait.restore();
                UnloadProcedureDialog();
                return TransferEnding::Failed;
            }
            if (clsPL2Procedure* model = m_state.Procedure())
                model->setCurrentFinished(k);
            if (k < parts)
                Yield::DoEvents();
        }
        wait.restore();
        UnloadProcedureDialog();
        return TransferEnding::Complete;
    } catch (...) {
        // The error is reported at the command's boundary; the next transfer must not find the
        // model of this one.
        UnloadProcedureDialog();
        throw;
    }
}

void TransferController::mnuToolsResetDefaultsAll_Click() {
    if (refuseWhileTransferRuns())
        return;
    MainWindowState::BusyGuard busy(m_state);
    if (!resetConfirmed(
            QStringLiteral("Caution!  All tables and parameters will be reset to factory defaults."),
            QStringLiteral("Table and parameter entries in the device should be uploaded and saved to a "
                           "file first.")) ||
        !servoTurnedOff(m_state,
                        QStringLiteral("Reset to all factory defaults require servo to be in off state!")))
        return;
    ResetsDone done;
    if (!ResetsNoted({IndexTableInit, JogTableInit, ZoneTableInit, ParameterInit}, done))
        return;
    qint32 lngResult = Result::Success;
    const TransferEnding ending =
        ResetParts(QStringLiteral("Reset All Defaults"),
                   {IndexTableInit, JogTableInit, ZoneTableInit, ParameterInit}, lngResult, done);
    ForgetResetsNotSent(done);
    switch (ending) {
    case TransferEnding::Complete:
        ReportResetNotRecorded(done);
        OfferServoOn();
        break;
    case TransferEnding::Terminated:
        MsgBox(QStringLiteral("Reset All Defaults terminated!") + done.unrecordedText(),
               vb::vbOKOnly | vb::vbInformation);
        break;
    case TransferEnding::Failed:
        // The error box of DisplayError, followed by what the module lost all the same.
        MsgBox(QStringLiteral("Error resetting hardware to factory default values!") + CR +
                   MainModule::ErrorText(m_state.session(), lngResult) + done.text(),
               vb::vbOKOnly | vb::vbExclamation);
        break;
    }
}

void TransferController::mnuToolsResetParametersAll_Click() {
    if (refuseWhileTransferRuns())
        return;
    MainWindowState::BusyGuard busy(m_state);
    if (!resetConfirmed(QStringLiteral("Caution!  All parameters will be reset to factory defaults."),
                        QStringLiteral("Parameters in the device should be uploaded and saved to a file "
                                       "first.")) ||
        !servoTurnedOff(
            m_state, QStringLiteral("Reset to factory default parameters require servo to be in off state!")))
        return;
    ResetsDone done;
    if (!ResetsNoted({ParameterInit}, done))
        return;
    qint32 lngResult = Result::Success;
    {
        WaitCursor wait;
        lngResult = ResetPart(ParameterInit, done);
    }
    ForgetResetsNotSent(done);
    if (lngResult != Result::Success) {
        MsgBox(QStringLiteral("Error resetting parameters to factory default values!") + done.text(),
               vb::vbOKOnly | vb::vbExclamation);
        return;
    }
    ReportResetNotRecorded(done);
    OfferServoOn();
}

void TransferController::mnuToolsResetTablesAll_Click() {
    if (refuseWhileTransferRuns())
        return;
    MainWindowState::BusyGuard busy(m_state);
    if (!resetConfirmed(QStringLiteral("Caution!  All tables will be reset to factory defaults."),
                        QStringLiteral("Table entries in the device should be uploaded and saved to a file "
                                       "first.")))
        return;
    ResetsDone done;
    if (!ResetsNoted({IndexTableInit, JogTableInit, ZoneTableInit}, done))
        return;
    m_state.setStopProcedure(false);
    qint32 lngResult = Result::Success;
    const TransferEnding ending = ResetParts(QStringLiteral("Reset All Tables"),
                                             {IndexTableInit, JogTableInit, ZoneTableInit}, lngResult, done);
    ForgetResetsNotSent(done);
    switch (ending) {
    case TransferEnding::Complete:
        ReportResetNotRecorded(done);
        break;
    case TransferEnding::Terminated:
        MsgBox(QStringLiteral("Reset All Table Defaults terminated!") + done.unrecordedText(),
               vb::vbOKOnly | vb::vbInformation);
        break;
    case TransferEnding::Failed:
        MsgBox(QStringLiteral("Error resetting tables to factory default values!") + done.text(),
               vb::vbOKOnly | vb::vbExclamation);
        break;
    }
}

void TransferController::ResetOneTable(qint32 lngCode, const QString& strTable) {
    if (refuseWhileTransferRuns())
        return;
    MainWindowState::BusyGuard busy(m_state);
    if (!resetConfirmed(QStringLiteral("Caution!  %1 table will be reset to factory defaults.").arg(strTable),
                        QStringLiteral("%1 table entries in the device should be uploaded and saved to a "
                                       "file first.")
                            .arg(strTable)))
        return;
    ResetsDone done;
    if (!ResetsNoted({lngCode}, done))
        return;
    m_state.setStopProcedure(false);
    ResultCode lngResult = Result::PortNotOpened;
    {
        WaitCursor wait;
        lngResult = ResetPart(lngCode, done);
    }
    ForgetResetsNotSent(done);
    // Success shows no box, unless the project could not record it: the status bar keeps the
    // device object's "Complete".
    if (lngResult != Result::Success)
        MsgBox(QStringLiteral("Error resetting %1 table to factory default values!").arg(strTable.toLower()) +
                   done.text(),
               vb::vbOKOnly | vb::vbExclamation);
    else
        ReportResetNotRecorded(done);
}

bool TransferController::ResetsNoted(const QList<qint32>& codes, ResetsDone& done) {
    clsPL2Project* project = m_state.CurrentProject();
    QString error;
    if (!project || project->NoteResets(codes, done.noted, error))
        return true;
    MsgBox(QStringLiteral("The controller was not reset: project ") + project->Title() +
               QStringLiteral(" could not note the reset before it is sent.") + CR + error,
           vb::vbOKOnly | vb::vbExclamation);
    return false;
}

void TransferController::ForgetResetsNotSent(const ResetsDone& done) {
    QList<qint32> notSent;
    for (qint32 code : done.noted)
        if (!done.sent.contains(code))
            notSent << code;
    if (clsPL2Project* project = m_state.CurrentProject(); project && !notSent.isEmpty())
        project->ForgetResets(notSent);
}

bool TransferController::MarkClearedForDownload(qint32 lngCode) {
    clsPL2Project* project = m_state.CurrentProject();
    return !project || project->ModuleWasReset(lngCode);
}

void TransferController::mnuToolsResetTableIndex_Click() {
    ResetOneTable(IndexTableInit, QStringLiteral("Index"));
}

void TransferController::mnuToolsResetTableJog_Click() {
    ResetOneTable(JogTableInit, QStringLiteral("Jog"));
}

void TransferController::mnuToolsResetTableZone_Click() {
    ResetOneTable(ZoneTableInit, QStringLiteral("Zone"));
}
