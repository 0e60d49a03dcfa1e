// The upload commands: read the device's settings into the project's items in memory, then ask
// whether to commit them into the project's working copy, and reopen the uploaded items' tool
// windows for the selected module.
//
// They share the download frame (frmMain_Transfers.cpp): refused while another transfer runs,
// busy while they run, the Stop request cleared once the user confirmed, one progress model for
// the length of the command, released before any report.

#include "mainwindow/ToolWindowController.h"
#include "mainwindow/frmMain.h"
#include "mechanical/MechanicalSystemRecord.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "project/clsPL2Procedure.h"
#include "project/clsPL2Project.h"
#include "shared/TransferFrame.h"

#include <functional>

namespace {
// Separates the lines of one message box text.
const QChar CR = QLatin1Char('\r');
const QString kContinue = QStringLiteral("Do you wish to continue?");
// Second line of a two-line confirmation. It finishes the sentence of the line before it, so that
// line has to end without punctuation.
const char* const kConverted = "converted to units associated to the mechanical system definition!";

using TransferFrame::add16;
using TransferFrame::errorDescription;
using P = clsPL2Project;

// Does not return. The error ends the running command, and the message names the item that was
// asked for.
[[noreturn]] void itemMissing(const QString& what) {
    throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("The %1 object is missing.").arg(what));
}

// Hands the pointer back unchanged or throws, so a result can be dereferenced on the spot. It is
// for items a command cannot do without; optional items are tested for null instead.
template <class T> T* required(T* item, const QString& what) {
    if (!item)
        itemMissing(what);
    return item;
}

void report(const QString& text) {
    MsgBox(text, vb::vbOKOnly | vb::vbExclamation);
}

// An absent group counts as no rows, which lets the multi-item commands add up their steps without
// first checking which items exist.
qint16 rowsOf(const ParameterGroup* group) {
    return group ? group->RowsInArray() : 0;
}

// A project without an editor is passed over here, while the uploaded item itself goes through
// required() in the commits that follow.
void commitEditor(P& p, bool bState) {
    if (EditorItem* editor = p.Editor())
        editor->CommitUploadedData(bState);
}

/// The parameter editor's commit with True after a multi-item upload; when the mechanical system
/// could not be read, its record and the gear ratio stay as the project holds them.
void commitEditorAfterMechanical(P& p, bool mechanicalRead) {
    EditorItem* editor = p.Editor();
    if (!editor)
        return;
    // With a complete read nothing has to be held back, so the plain commit is enough.
    if (mechanicalRead) {
        editor->CommitUploadedData(true);
        return;
    }
    // The list comes to ten names: these two and the eight of RecordPns(). The editor is told to
    // keep them because the values that belong with them were not read from the device.
    QStringList kept = {QStringLiteral("Pn202"), QStringLiteral("Pn203")};
    kept += MechanicalSystemRecord::RecordPns();
    editor->CommitUploadedDataKeeping(kept);
}
} // namespace

/// One of the nine single-item upload commands.
struct frmMain::SingleUpload {
    // First line of the report when the command ends in an exception; the error's description
    // follows on the next line.
    QString handlerLine;
    QStringList confirmation; ///< the lines before "Do you wish to continue?"
    // Looks the item up in the project. A null result ends the command before anything is
    // connected or asked.
    std::function<ProjectItem*(P&)> item;
    // Evaluated once the user has confirmed; the result is the length of the progress model.
    std::function<qint16(P&)> steps;
    QString title;
    QString success;
    // Runs when the user agrees to commit. On No the item's DiscardUploadedData() is called in its
    // place.
    std::function<void(P&)> commit;
    QString failure;
    // Reported when the transfer was stopped, where `failure` is reported when it went wrong.
    QString termination;
    // Compared with the entries of ChildKindRow::reopenKeys to find the windows to reopen, so the
    // text has to match an entry there exactly.
    QString key;
};

/// One step of a multi-item upload.
struct UploadStep {
    // May return null, in which case the step is passed over.
    std::function<ProjectItem*(P&)> item;
    // Empty for the mechanical step, whose failure is put to the user as a question instead.
    QStringList failure; ///< reported lines when it fails
    const char* termination = "";
    // Makes a failure survivable: the user may go on with the remaining steps. A failure of a step
    // without it ends the command.
    bool mechanical = false; ///< the first step of Upload All and All Parameters
};

/// One of the three multi-item upload commands.
struct frmMain::MultiUpload {
    // The char pointers in this struct and in UploadStep are not owned, so they have to point at
    // string literals or other text that outlives the run.
    const char* handlerLine = "";
    QStringList confirmation;
    /// The step count, in 16-bit arithmetic (an overflow is the command's error).
    std::function<qint16(P&)> steps;
    const char* title = "";
    // Run from first to last. The failure lines of later steps name what was read before them, so
    // a change of order needs a change of those texts.
    QList<UploadStep> stepList;
    const char* success = "";
    /// The commit calls; `mechanicalRead` is false when the user went on past a failed
    /// mechanical-system step.
    std::function<void(P&, bool mechanicalRead)> commit;
    const char* key = "";
};

namespace {

// Built on the first call and handed out by reference afterwards.
const QString& mechanicalFailure() {
    static const QString text =
        QStringLiteral("Could not upload Mechanical System Parameters from controller!");
    return text;
}

// The failure list stays empty because MultiUploadRun() shows mechanicalFailure() in its question;
// the closing true sets `mechanical`.
UploadStep mechanicalStep() {
    return {[](P& p) -> ProjectItem* { return p.MechanicalSystem(); },
            {},
            "Upload Mechanical System Parameters terminated!",
            true};
}

// The second failure line speaks of the step before it, so this step belongs directly after
// mechanicalStep().
UploadStep editorStep() {
    return {[](P& p) -> ProjectItem* { return p.Editor(); },
            {QStringLiteral("Could not upload Hardware Parameters from controller!"),
             QStringLiteral("Only Mechanical System Parameters were uploaded!")},
            "Upload Hardware Parameters terminated!"};
}

// Builds a step whose failure ends the command, since `mechanical` keeps its default of false.
// `before` is the line naming what was read earlier.
UploadStep tableStep(ProjectItem* (*item)(P&), const char* failure, const char* before,
                     const char* termination) {
    QStringList lines = {QLatin1String(failure)};
    // The first table of Upload All Tables has nothing before it and passes nullptr, which leaves
    // a one-line report.
    if (before)
        lines << QLatin1String(before);
    return {item, lines, termination};
}

// This and the next two are named functions so that the multi-item steps and the single table
// uploads can pass the same address. Each returns the item as its base type.
ProjectItem* jogOf(P& p) {
    return p.Jog();
}
ProjectItem* zoneOf(P& p) {
    return p.Zone();
}
ProjectItem* positionOf(P& p) {
    return p.Position();
}

/// The commit calls of Upload All and All Parameters before the tables.
void commitAllParameters(P& p, bool mechanicalRead) {
    // The casts give the list one element type; a null item stays null and is skipped. These five
    // groups are committed with False ahead of the editor, the reverse of a single group upload,
    // where the editor gets False and the group True.
    for (ProjectItem* group :
         {static_cast<ProjectItem*>(p.Tuning()), static_cast<ProjectItem*>(p.FlexibleIO()),
          static_cast<ProjectItem*>(p.Homing()), static_cast<ProjectItem*>(p.Interface()),
          static_cast<ProjectItem*>(p.OverTravel())})
        if (group)
            group->CommitUploadedData(false);
    // Both this call and the next depend on the flag: after a failed mechanical step the editor
    // keeps the project's record and the mechanical system is not committed at all.
    commitEditorAfterMechanical(p, mechanicalRead);
    if (mechanicalRead && p.MechanicalSystem())
        p.MechanicalSystem()->CommitUploadedData(true);
}

// Commits in the order index, jog, zone, although the steps read jog, zone, index. A table the
// project lacks is skipped.
void commitTables(P& p) {
    for (ProjectItem* table : {static_cast<ProjectItem*>(p.Position()), static_cast<ProjectItem*>(p.Jog()),
                               static_cast<ProjectItem*>(p.Zone())})
        if (table)
            table->CommitUploadedData(true);
}

// Rows of the index, jog and zone tables, 176 together. The single table commands pass the same
// three numbers, so a change of a table's size has to be made in both places.
qint16 tableRows() {
    return 128 + 16 + 32;
}

// `first` must end without punctuation, because kConverted continues its sentence.
QStringList converted(const char* first) {
    return {QLatin1String(first), QLatin1String(kConverted)};
}

/// A property group's single upload: its confirmation, its rows and the editor's commit with False.
frmMain::SingleUpload groupUpload(const char* name, ParameterGroup* (*item)(P&), bool inUserUnits) {
    const QString n = QLatin1String(name);
    const QString existing = QStringLiteral("Existing %1 data will be overwritten with hardware data").arg(n);
    frmMain::SingleUpload u;
    u.handlerLine = QStringLiteral("Upload %1 Parameters failed!").arg(n);
    u.title = QStringLiteral("Upload %1 Parameters").arg(n);
    u.success = QStringLiteral("%1 parameters successfully uploaded from controller.").arg(n);
    u.failure = QStringLiteral("Could not upload %1 parameters from controller!").arg(n);
    u.termination = QStringLiteral("Upload %1 Parameters terminated!").arg(n);
    u.key = QStringLiteral("%1 Parameters").arg(n);
    // With user units the sentence runs on into kConverted; without them it ends here with its own
    // exclamation mark.
    u.confirmation = inUserUnits ? QStringList{existing, QLatin1String(kConverted)}
                                 : QStringList{existing + QLatin1Char('!')};
    // The function pointer is captured by value, so the three callbacks stay valid after
    // groupUpload() has returned. Callers can pass a lambda only if it captures nothing.
    u.item = [item](P& p) -> ProjectItem* { return item(p); };
    u.steps = [item](P& p) { return rowsOf(item(p)); };
    // The editor is committed first and with False, then the group with True.
    u.commit = [item](P& p) {
        commitEditor(p, false);
        required(item(p), "item")->CommitUploadedData(true);
    };
    return u;
}

} // namespace

// ---- the commands -------------------------------------------------------------------------------

void frmMain::mnuToolsUploadAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All failed!";
    u.confirmation = {QStringLiteral("All existing table data and parameter data will be overwritten with "
                                     "hardware data"),
                      QLatin1String(kConverted),
                      QStringLiteral("Electronic gear ratio parameters may not match definition!")};
    // Adds in 16 bits, one sum at a time: an editor of 300 rows gives 300 + 176 = 476, and 10
    // mechanical parameters bring it to 486. Absent items add 0.
    u.steps = [](P& p) {
        qint16 steps = add16(rowsOf(p.Editor()), tableRows());
        return add16(steps, p.MechanicalSystem() ? p.MechanicalSystem()->NumMechSystemPns() : 0);
    };
    u.title = "Upload All Data";
    // The mechanical system comes first and is the one step the user can go on without. After that
    // each failure text lists exactly the kinds of data the steps ahead of it read.
    u.stepList = {mechanicalStep(), editorStep(),
                  tableStep(&jogOf, "Could not upload Jog Table from controller!",
                            "Only Parameters were uploaded!", "Upload Jog Table terminated!"),
                  tableStep(&zoneOf, "Could not upload Zone Table from controller!",
                            "Only Parameters plus Jog Table were uploaded!", "Upload Zone Table terminated!"),
                  tableStep(&positionOf, "Could not upload Index Table from controller!",
                            "Only Parameters plus Jog and Zone Tables were uploaded!",
                            "Upload Index Table terminated!")};
    u.success = "All tables and parameters successfully uploaded from controller.";
    // Parameters are committed before the tables.
    u.commit = [](P& p, bool mechanicalRead) {
        commitAllParameters(p, mechanicalRead);
        commitTables(p);
    };
    u.key = "All";
    RunMultiUpload(u);
}

void frmMain::mnuToolsUploadParameterAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All Parameters failed!";
    u.confirmation = {QStringLiteral("All existing parameter data will be overwritten with hardware data"),
                      QLatin1String(kConverted),
                      QStringLiteral("Electronic gear ratio parameters may not match definition!")};
    // As for Upload All, but without the 176 table rows.
    u.steps = [](P& p) {
        return add16(rowsOf(p.Editor()), p.MechanicalSystem() ? p.MechanicalSystem()->NumMechSystemPns() : 0);
    };
    u.title = "Upload All Parameters";
    u.stepList = {mechanicalStep(), editorStep()};
    u.success = "All parameters successfully uploaded from controller.";
    // The function already has the signature of `commit`, so it is stored directly.
    u.commit = commitAllParameters;
    u.key = "All Parameters";
    RunMultiUpload(u);
}

void frmMain::mnuToolsUploadTableAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All Tables failed!";
    u.confirmation = {QStringLiteral("All existing table data will be overwritten with hardware data"),
                      QLatin1String(kConverted)};
    // A fixed 176, whether or not each table exists in the project.
    u.steps = [](P&) { return tableRows(); };
    u.title = "Upload All Tables";
    // There is no mechanical step in this list, so the first table that fails ends the command.
    u.stepList = {tableStep(&jogOf, "Could not upload Jog Table from controller!", nullptr,
                            "Upload Jog Table terminated!"),
                  tableStep(&zoneOf, "Could not upload Zone Table from controller!",
                            "Only Jog Table was uploaded!", "Upload Zone Table terminated!"),
                  tableStep(&positionOf, "Could not upload Index Table from controller!",
                            "Only Jog and Zone Tables were uploaded!", "Upload Index Table terminated!")};
    u.success = "All tables successfully uploaded from controller.";
    // The flag is ignored: without a mechanical step it cannot become false.
    u.commit = [](P& p, bool) { commitTables(p); };
    u.key = "All Tables";
    RunMultiUpload(u);
}

void frmMain::mnuToolsUploadParameterTuning_Click() {
    // Written out in full because its failure and termination texts do not follow the pattern of
    // groupUpload(). The order of the commits is the same as there.
    SingleUpload u;
    u.handlerLine = "Upload Tuning Parameters failed!";
    u.confirmation = {QStringLiteral("Existing Tuning data will be overwritten with hardware data!")};
    u.item = [](P& p) -> ProjectItem* { return p.Tuning(); };
    u.steps = [](P& p) { return rowsOf(p.Tuning()); };
    u.title = "Upload Tuning Parameters";
    u.success = "Tuning parameters successfully uploaded from controller.";
    u.commit = [](P& p) {
        commitEditor(p, false);
        required(p.Tuning(), "Tuning")->CommitUploadedData(true);
    };
    u.failure = "Error uploading Tuning parameters from controller!";
    u.termination = "Upload Tuning Parameters was terminated!";
    u.key = "Tuning Parameters";
    RunSingleUpload(u);
}

void frmMain::mnuToolsUploadParameterMechanicalSystem_Click() {
    SingleUpload u;
    u.handlerLine = "Upload Mechanical System Parameters failed!";
    u.confirmation = converted("Existing Mechanical System data will be overwritten with hardware data");
    u.item = [](P& p) -> ProjectItem* { return p.MechanicalSystem(); };
    // Takes NumPns(), whereas the multi-item commands count the mechanical system with
    // NumMechSystemPns().
    u.steps = [](P& p) { return required(p.MechanicalSystem(), "MechanicalSystem")->NumPns(); };
    u.title = "Upload Mechanical System Parameters";
    u.success = "Mechanical System parameters successfully uploaded from controller.";
    u.commit = [](P& p) {
        // The editor gets True here, unlike in the group uploads, which pass False.
        commitEditor(p, true);
        required(p.MechanicalSystem(), "MechanicalSystem")->CommitUploadedData(true);
    };
    u.failure = "Could not upload Mechanical System parameters from controller!";
    u.termination = "Upload Mechanical System Parameters terminated!";
    u.key = "Mechanical System Parameters";
    RunSingleUpload(u);
}

void frmMain::mnuToolsUploadParameterInterface_Click() {
    // The last argument false selects the one-line confirmation, without the remark on converted
    // units.
    RunSingleUpload(groupUpload(
        "Interface", [](P& p) -> ParameterGroup* { return p.Interface(); }, false));
}

void frmMain::mnuToolsUploadParameterFlexibleIO_Click() {
    RunSingleUpload(groupUpload(
        "Flexible I/O", [](P& p) -> ParameterGroup* { return p.FlexibleIO(); }, false));
}

void frmMain::mnuToolsUploadParameterOverTravel_Click() {
    // The last argument true adds the remark on converted units to the confirmation, as for
    // Homing.
    RunSingleUpload(groupUpload(
        "Over Travel", [](P& p) -> ParameterGroup* { return p.OverTravel(); }, true));
}

void frmMain::mnuToolsUploadParameterHoming_Click() {
    RunSingleUpload(groupUpload(
        "Homing", [](P& p) -> ParameterGroup* { return p.Homing(); }, true));
}

namespace {
/// A table's single upload (the index, jog or zone table).
frmMain::SingleUpload tableUpload(const char* name, ProjectItem* (*item)(P&), qint16 rows) {
    // `name` goes into the texts and also into the reopening key: "Jog" gives "Jog Table".
    const QString n = QLatin1String(name);
    frmMain::SingleUpload u;
    u.confirmation = {QStringLiteral("Existing %1 table data will be overwritten with hardware data").arg(n),
                      QLatin1String(kConverted)};
    u.item = item;
    u.steps = [rows](P&) { return rows; };
    // Only the table is committed; the parameter editor takes no part, unlike in the parameter
    // uploads.
    u.commit = [item](P& p) { required(item(p), "table")->CommitUploadedData(true); };
    u.handlerLine = QStringLiteral("Upload %1 Table failed!").arg(n);
    u.title = QStringLiteral("Upload %1 Table").arg(n);
    u.success = QStringLiteral("%1 table successfully uploaded from controller.").arg(n);
    u.failure = QStringLiteral("Could not upload %1 table from controller!").arg(n);
    u.termination = QStringLiteral("Upload %1 table terminated!").arg(n);
    u.key = QStringLiteral("%1 Table").arg(n);
    return u;
}
} // namespace

void frmMain::mnuToolsUploadTableIndex_Click() {
    // The row count sets the length of the progress display and has to agree with tableRows().
    RunSingleUpload(tableUpload("Index", &positionOf, 128));
}

void frmMain::mnuToolsUploadTableJog_Click() {
    RunSingleUpload(tableUpload("Jog", &jogOf, 16));
}

void frmMain::mnuToolsUploadTableZone_Click() {
    RunSingleUpload(tableUpload("Zone", &zoneOf, 32));
}

// ---- the two frames -----------------------------------------------------------------------------

bool frmMain::AskCommit(const QString& strSuccess) {
    // Returns the user's answer and leaves committing or discarding to the caller.
    if (MsgBox(strSuccess + CR + QStringLiteral("Commit uploaded data to project?"),
               vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return false;
    // Set before the caller commits, so the project counts as changed even if the commit then
    // throws.
    CurrentProject()->setNeedsSaving(true);
    return true;
}

void frmMain::RunSingleUpload(const SingleUpload& u) {
    // Checks that an upload may start, runs it and turns an exception into a report. With no
    // project the command does nothing.
    clsPL2Project* project = CurrentProject();
    if (!project || refuseWhileTransferRuns())
        return;
    // Declared outside the try block so that the answer outlives the busy guard.
    bool reopen = false;
    try {
        // The guard ends with the try block, so the busy state is over before an error is reported
        // and before windows are reopened.
        BusyGuard busy(*this);
        reopen = SingleUploadRun(u, *project);
    } catch (const std::exception& e) {
        // An exception can come while the progress window is still up; it is taken down before the
        // message box appears.
        UnloadProcedureDialog();
        report(u.handlerLine + CR + errorDescription(e));
        return;
    }
    if (reopen)
        ReopenUploadedToolWindows(u.key, u.handlerLine);
}

bool frmMain::SingleUploadRun(const SingleUpload& u, clsPL2Project& project) {
    // Looked up first, so a missing item is reported before the link is opened or the user is
    // asked.
    ProjectItem* item = required(u.item(project), u.key);
    // Offline, the link is opened without changing the online display, as the downloads do.
    if (!SilentConnect(QStringLiteral("Upload failed!")))
        return false;
    // A No leaves the Stop request and the progress model as they were.
    if (MsgBox(u.confirmation.join(CR) + CR + kContinue, vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return false;
    setStopProcedure(false);
    // The count is computed before the model is made, and the model has to exist before the window
    // is shown.
    NewProcedure(u.steps(project));
    ShowProcedure(u.title, false);
    bool ok = false;
    {
        // The block limits the wait cursor to the transfer, so it is gone before the questions and
        // reports below.
        WaitCursor wait;
        ok = item->Upload();
    }
    // Upload() returns only success or not; EndTransfer() separates a stop by the user from a
    // failure.
    switch (EndTransfer(ok)) {
    case TransferEnding::Complete:
        // The uploaded data is either committed or dropped, so none of it is left pending. The
        // windows reopen after both answers.
        if (AskCommit(u.success))
            u.commit(project);
        else
            item->DiscardUploadedData();
        return true;
    case TransferEnding::Terminated:
        report(u.termination);
        break;
    case TransferEnding::Failed:
        report(u.failure);
        break;
    }
    return false;
}

void frmMain::RunMultiUpload(const MultiUpload& u) {
    // The same frame as RunSingleUpload(), with the texts converted from char pointers.
    clsPL2Project* project = CurrentProject();
    if (!project || refuseWhileTransferRuns())
        return;
    bool reopen = false;
    try {
        BusyGuard busy(*this);
        reopen = MultiUploadRun(u, *project);
    } catch (const std::exception& e) {
        UnloadProcedureDialog();
        report(QLatin1String(u.handlerLine) + CR + errorDescription(e));
        return;
    }
    if (reopen)
        ReopenUploadedToolWindows(QLatin1String(u.key), QLatin1String(u.handlerLine));
}

bool frmMain::MultiUploadRun(const MultiUpload& u, clsPL2Project& project) {
    // No item is required beforehand, unlike in the single run: the loop copes with absent ones.
    if (!SilentConnect(QStringLiteral("Upload failed!")))
        return false;
    if (MsgBox(u.confirmation.join(CR) + CR + kContinue, vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return false;
    setStopProcedure(false);
    NewProcedure(0);
    // The model already exists when the count is computed. If the 16-bit sum overflows, the
    // exception reaches RunMultiUpload(), which unloads the model.
    Procedure()->setSteps(u.steps(project));
    ShowProcedure(QLatin1String(u.title), true);
    // Lives until the function returns, so it has to be restored by hand ahead of each message
    // box.
    WaitCursor wait;
    bool mechanicalRead = true;
    for (const UploadStep& step : u.stepList) {
        // Items the program does not make are passed over, as the project's downloads do.
        ProjectItem* item = step.item(project);
        // An absent item counts as done, just like a successful upload; everything below handles a
        // step that failed.
        if (!item || item->Upload())
            continue;
        wait.restore();
        if (step.mechanical) {
            // A stopped upload also returns false. Without this test the user would be asked
            // whether to continue a transfer they had just stopped.
            if (StopProcedure()) {
                UnloadProcedureDialog();
                setStopProcedure(false);
                report(QLatin1String(step.termination));
                return false;
            }
            // The progress window stays up while the user decides.
            if (MsgBox(mechanicalFailure() + CR + QStringLiteral("Do you wish to continue with upload?"),
                       vb::vbYesNo | vb::vbQuestion) != vb::vbYes) {
                // No further report is needed, because the question already named the failure.
                UnloadProcedureDialog();
                return false;
            }
            // Passed on to the commit, which then leaves the mechanical record as the project
            // holds it.
            mechanicalRead = false;
            continue;
        }
        // The step is known to have failed, so false is passed and the result only tells a stop
        // from an error.
        if (EndTransfer(false) == TransferEnding::Terminated)
            report(QLatin1String(step.termination));
        else
            report(step.failure.join(CR));
        return false;
    }
    wait.restore();
    // The progress window closes before the commit question is asked.
    UnloadProcedureDialog();
    if (AskCommit(QLatin1String(u.success))) {
        u.commit(project, mechanicalRead);
    } else {
        // The items are looked up again through the steps, and the list covers the mechanical
        // system even if its upload failed.
        for (const UploadStep& step : u.stepList)
            if (ProjectItem* item = step.item(project))
                item->DiscardUploadedData();
    }
    // True after a No as well: the upload itself was completed.
    return true;
}

// The windows open once the upload has ended: the editor, tuning and mechanical windows are
// modal, and opened inside the upload every transfer started from them would be refused as one
// already in progress.
void frmMain::ReopenUploadedToolWindows(const QString& strUploadType, const QString& handlerLine) {
    // This runs outside the try block of the run functions, so it catches its own exceptions. The
    // upload has ended by then and its outcome stays as it is.
    try {
        LaunchUploadedToolWindows(strUploadType);
    } catch (const std::exception& e) {
        report(handlerLine + CR + errorDescription(e));
    }
}

// ---- reopening the uploaded items' windows --------------------------------------------------------

void frmMain::LaunchUploadedToolWindows(const QString& strUploadType) {
    clsPL2Project* project = CurrentProject();
    if (!project)
        return;
    // The windows the selected module works with whose kind the key brings back, in their
    // order; a window whose project child does not exist has no opener to call.
    std::vector<const ChildKindRow*> kinds;
    // The list keeps the addresses of rows, so the table behind all() has to outlive this
    // function.
    for (const ChildKindRow& row : ChildKinds::all()) {
        if (row.reopenModule != SelectedModule() || !row.reopenKeys)
            continue;
        // Compares whole entries between the bars. With a plain substring search the key "All"
        // would also match an entry such as "All Tables".
        if (QString::fromLatin1(row.reopenKeys).split(QLatin1Char('|')).contains(strUploadType) &&
            project->child(row.kind))
            kinds.push_back(&row);
    }
    // Stable, so rows with equal reopenOrder stay in the order of ChildKinds::all().
    std::stable_sort(kinds.begin(), kinds.end(), [](const ChildKindRow* a, const ChildKindRow* b) {
        return a->reopenOrder < b->reopenOrder;
    });
    for (const ChildKindRow* row : kinds)
        m_toolWindows->runToolCommand(row->kind);
}
