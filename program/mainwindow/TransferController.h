#pragma once

#include "shared/ChildKind.h"
#include "shared/ResultCode.h"
#include "shared/StoredValue.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class MainWindowState;
class QTimer;
class clsPL2Procedure;
class clsPL2Project;
class frmMain;

/// The Tools menu's Download, Upload and Reset to Factory Defaults commands, the gain tuning
/// window's download, and the project's transfer events that feed the progress window and the
/// status bar.
///
/// Every transfer runs on the user-interface thread and yields to the message loop after each row,
/// so the progress window's timer and Stop button, and the main window's other commands, run
/// nested inside it. The commands share one frame: a second transfer is refused while one runs
/// (refuseWhileTransferRuns), the session is busy while one runs, the Stop request is cleared once
/// the user confirmed, one progress model is held as the session's procedure for the length of the
/// command (NewProcedure, ShowProcedure) and released on every way out (EndTransfer, which tells
/// the three endings apart).
class TransferController : public QObject {
    Q_OBJECT
public:
    /// `state` is the window's state (the open project, the session); both outlive the controller.
    TransferController(frmMain& window, MainWindowState& state);

    /// Connects the transfer events of a newly opened project.
    void connectProjectEvents(clsPL2Project* project);
    /// While a transfer runs, commands that would close the project or the program, open a modal
    /// window or start a second transfer, are refused with a message that holds nothing (the
    /// transfer goes on while it is up); true when refused. A monitoring pass is not a transfer:
    /// the other windows' commands run nested in its yields.
    bool refuseWhileTransferRuns();
    /// While a monitoring pass (and no transfer) is on the stack: ends the pass at its next item
    /// and runs `command` from the event loop once it has returned; true when the command waits.
    /// For commands that close or replace the project, which the pass still uses.
    bool waitForMonitoringPass(const std::function<void()>& command);

    /// The gain tuning window's Download: the tuning group's changed rows and a pending rigidity
    /// change, with a progress model but no progress window.
    void TuningDownload();
    /// Download New's step count: the changed rows of the three tables, the editor and the
    /// mechanical system; an error (overflow) when the sum leaves 16 bits.
    qint16 GetNumberOfNewDownloads();
    /// After an upload command: reopens the uploaded items' tool windows that the selected module
    /// works with. `strUploadType` is the command's key ("All", "Tuning Parameters", "Zone Table",
    /// ...), compared exactly; a key or module without a rule opens nothing, and a window whose
    /// project child does not exist is left out.
    void LaunchUploadedToolWindows(const QString& strUploadType);
    /// The Upload command of one item, the one whose Upload menu item the kind table names.
    void uploadItem(ChildKind kind);
    /// The tables (the kinds All Tables uploads), in the order their commits and counts run.
    static QList<ChildKind> tableKinds();

    /// Overall count of finished items of the running transfer.
    qint16 Finished() const { return m_finished; }
    void setFinished(qint16 finished) { m_finished = finished; }
    /// A running download changed the device's baud rate to `IndexBaudRate()` (0 9600, 1 19200,
    /// 2 38400); the link follows once the download has succeeded.
    bool BaudRateChanged() const { return m_baudRateChanged; }
    qint32 IndexBaudRate() const { return m_indexBaudRate; }

    // The project's transfer events.
    /// A child's Downloading or Uploading event: the status text and, while a transfer holds a
    /// progress model, the model's item and overall counters and texts.
    void clsProject_ItemTransferring(ChildKind item, bool blnUpload, qint16 iCurrentRow, qint16 iTotalRows);
    /// A child's Status event: the item's label and `strStatus` as status text.
    void clsProject_ItemStatus(ChildKind item, const QString& strStatus);
    void clsProject_DownloadComplete();
    void clsProject_UploadComplete();
    void clsProject_InvalidatedResolutionUpdate(const QString& strList);
    void clsProject_MechanicalSystemCheckSumFailed();
    void clsProject_MechanicalSystemNoCheckSum();
    void clsProject_MechanicalSystemZeroSystem();
    /// A tuning download had its rigidity change accepted: offers to read the tuning parameters
    /// back into the running transfer's progress model; the values read become the project's.
    void clsProject_RigidityChanged();
    void clsProject_BaudRateChanged(qint32 lngValue);

    /// What an upload command runs: its item or items, texts and commit calls.
    struct SingleUpload;
    struct MultiUpload;

public slots:
    void mnuToolsDownloadAll_Click();
    void mnuToolsDownloadNew_Click();
    void mnuToolsUploadAll_Click();
    void mnuToolsUploadParameterAll_Click();
    void mnuToolsUploadTableAll_Click();
    void mnuToolsResetDefaultsAll_Click();
    void mnuToolsResetParametersAll_Click();
    void mnuToolsResetTablesAll_Click();
    void mnuToolsResetTableIndex_Click();
    void mnuToolsResetTableJog_Click();
    void mnuToolsResetTableZone_Click();

private:
    enum class TransferEnding { Complete, Terminated, Failed };
    /// Connects the device while offline without changing the online display; on failure shows
    /// "Cannot go online!  <strFailed>" and returns false.
    bool SilentConnect(const QString& strFailed);
    /// A new progress model with `iSteps` steps as the session's procedure; Finished = 0.
    clsPL2Procedure* NewProcedure(qint16 iSteps);
    /// Yields, shows the progress window with its caption and one or two bars, yields again.
    void ShowProcedure(const QString& strCaption, bool blnShowCurrent);
    /// Closes the progress window and releases the model; Finished = 0. The refusal box of a
    /// command given meanwhile closes with it.
    void UnloadProcedureDialog();
    /// Closes the refusal box, once the rows of the transfer it named have gone and before the
    /// command's last box.
    void closeRefusal();
    /// Unloads the model; a failed transfer while the Stop request is set is Terminated, and the
    /// request is cleared.
    TransferEnding EndTransfer(bool blnSucceeded);
    /// The rigidity question, asked while the tuning group has a pending rigidity change.
    void AskRigidityChange();
    void ChangePCBaudRate(qint32 lngIndex);
    /// The baud switch after a successful Download All or Download New.
    void FollowBaudRateChange();
    /// The frame of the three download commands: nothing unless `available` and no transfer runs;
    /// then, with the main window busy, `command` once the link is opened without a word, and an
    /// error it throws closes the progress window and is shown as "<caption> failed!".
    void RunDownloadCommand(bool available, const QString& strCaption, const std::function<void()>& command);
    /// Download All and Download New once confirmed: the two-bar progress window under
    /// `strCaption` with the steps `steps` counts, `work` under the hourglass, and the ending's
    /// message ("<caption> complete!", "<caption> terminated!" or the download error).
    void RunDownload(const QString& strCaption, const std::function<qint16()>& steps,
                     const std::function<bool()>& work);
    /// The line a download's ending adds while a rigidity level is still to be sent: the module
    /// took it and its gains could not be read back, or the working copy refused them; empty
    /// otherwise.
    QString rigidityPendingLine() const;
    /// The line a download's ending adds for the table rows the module keeps though the project
    /// holds them empty; empty otherwise.
    QString rowsKeptByModule() const;
    /// The error box of a failed download: the row the module refused, when one was, by number
    /// and name with the module's reason.
    QString downloadErrorText() const;
    /// After a failed download: a status text that still says complete becomes "Download Failed".
    void StatusFollowsFailedDownload();
    /// What the parts of a reset command have done to the module so far.
    struct ResetsDone;
    /// One part of a reset: the device object's reset `lngCode` and, unless the module refused it
    /// or the command never left, the marks in the open project of what it may have cleared there
    /// (MarkClearedForDownload), recorded in `done`.
    ResultCode ResetPart(qint32 lngCode, ResetsDone& done);
    /// The multi-part resets: `codes` in order with the one-bar progress window and Stop between
    /// parts. Returns the ending; `lngResult` holds the failing part's result, `done` what was
    /// reset.
    TransferEnding ResetParts(const QString& strCaption, const QList<qint32>& codes, qint32& lngResult,
                              ResetsDone& done);
    /// "Do you wish to turn servo back on?" and the servo-on command.
    void OfferServoOn();
    /// After the reset `lngCode` may have cleared data in the module: it is marked in the open
    /// project as not downloaded, so that Download New offers and sends it. False when the
    /// project's working copy refused the marks (they hold in memory).
    bool MarkClearedForDownload(qint32 lngCode);
    /// A reset that ended well and that the project could not record: the status says so instead
    /// of "Complete", and a box says what the controller lost and the project did not record.
    void ReportResetNotRecorded(const ResetsDone& done);
    /// The open project notes the resets `codes` before the first is sent, so that a program that
    /// ends before the next save still marks what they cleared at the next open; `done` keeps the
    /// ones the note did not hold. False, with a box saying why the controller was not reset, when
    /// the note cannot be written.
    bool ResetsNoted(const QList<qint32>& codes, ResetsDone& done);
    /// The resets this command noted that never reached the module (not sent, refused, or left
    /// after a failed or stopped part) leave the note: nothing of them is to be marked at an open.
    void ForgetResetsNotSent(const ResetsDone& done);
    /// Index Table, Jog Table and Zone Table: the question and one reset (`strTable` "Index", ...).
    void ResetOneTable(qint32 lngCode, const QString& strTable);
    /// The upload commands: one item, or several in a fixed order. `committing`, when given, is
    /// false until the commit calls begin: an error before them says that nothing was committed.
    void RunUpload(const QString& strUploadType, const QString& handlerLine,
                   const std::function<bool(clsPL2Project&)>& run, const bool* committing = nullptr);
    void RunMultiUpload(const MultiUpload& upload);
    /// The upload itself, inside the command's busy guard; true when it ended with the commit
    /// question, after which the uploaded items' windows reopen.
    bool SingleUploadRun(const SingleUpload& upload, clsPL2Project& project);
    bool MultiUploadRun(const MultiUpload& upload, clsPL2Project& project, bool& committing);
    /// The commit of a multi-item upload, part by part until the working copy refuses a write;
    /// then the parts not written show the project's values and one box says what was committed.
    void CommitStages(const MultiUpload& upload, clsPL2Project& project, bool mechanicalRead);
    /// The gains of the rigidity level the module took, which could not be read back then, are
    /// the project's now (a committed upload brought them): the module holds the level, which is
    /// no longer to go.
    void SettleTakenRigidity(clsPL2Project& project);
    /// LaunchUploadedToolWindows once the upload has ended; an error there is the command's,
    /// reported with `handlerLine`.
    void ReopenUploadedToolWindows(const QString& strUploadType, const QString& handlerLine);
    /// "... successfully uploaded ...", the values the upload read outside their range (which the
    /// project keeps its own values for, marked for download) and "Commit uploaded data to
    /// project?"; true on Yes.
    bool AskCommit(const QString& strSuccess, const QList<UntakenValue>& outOfRange = {});
    /// The commit calls of an upload (or of a rigidity change); the project then needs saving
    /// when they, or changes before them, wrote into its working copy.
    void Commit(clsPL2Project& project, const std::function<void()>& calls);
    /// An upload's commit calls as Commit, and then the data sets the upload did not bring follow
    /// a change of the conversion factors the commit took (`brought`, asked after the calls, names
    /// those it brought; none: no unit was taken), as one change of the working copy. `calls`
    /// returns false when the working copy refused a write before any was made. False when the
    /// working copy refused it: nothing of the commit holds, and the items still hold what was
    /// uploaded for the caller to discard.
    bool CommitUpload(clsPL2Project& project, const std::function<bool()>& calls,
                      const std::function<std::optional<QList<ChildKind>>()>& brought);

    frmMain& m_window;
    MainWindowState& m_state;
    qint16 m_finished = 0;
    /// Closes the refusal box once the transfer it named has ended.
    QTimer* m_refusalUp = nullptr;
    /// The rigidity level the module took at the last rigidity follow-up whose gains could not be
    /// read back; none when they were, or the user kept the project's own.
    std::optional<qint16> m_gainsNotReadBack;
    qint32 m_indexBaudRate = 0;
    bool m_baudRateChanged = false;
};
