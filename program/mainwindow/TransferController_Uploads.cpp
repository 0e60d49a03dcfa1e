// The upload commands: read the device's settings into the project's items in memory, then ask
// whether to commit them into the project's working copy, and reopen the uploaded items' tool
// windows for the selected module.
//
// They share the download frame (frmMain_Transfers.cpp): refused while another transfer runs,
// busy while they run, the Stop request cleared once the user confirmed, one progress model for
// the length of the command, released before any report.

#include "mainwindow/ToolWindowController.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "mechanical/MechanicalSystemRecord.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/WaitCursor.h"
#include "project/clsPL2Procedure.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"
#include "shared/RowTransfer.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/ToolWindow.h"
#include "shared/TransferFrame.h"

#include <QScopeGuard>
#include <algorithm>
#include <functional>
#include <vector>

namespace {
const QChar CR = QLatin1Char('\r');
const QString kContinue = QStringLiteral("Do you wish to continue?");
/// The last line of a multi-item upload's failure box: the lines before it name what was read,
/// and none of that reached the project.
const QString kNothingCommitted = QStringLiteral("Nothing was committed to the project.");
const char* const kConverted = "converted to units associated to the mechanical system definition!";

using TransferFrame::add16;
using TransferFrame::errorDescription;
using P = clsPL2Project;

[[noreturn]] void itemMissing(const QString& what) {
    throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("The %1 object is missing.").arg(what));
}

template <class T> T* required(T* item, const QString& what) {
    if (!item)
        itemMissing(what);
    return item;
}

void report(const QString& text) {
    MsgBox(text, vb::vbOKOnly | vb::vbExclamation);
}

qint16 rowsOf(const ParameterGroup* group) {
    return group ? group->RowsInArray() : 0;
}

/// The parameter editor's commit; false when the working copy refused it (the editor has shown
/// why and shows what the project holds again).
bool commitEditor(P& p, bool bState) {
    EditorItem* editor = p.Editor();
    return !editor || editor->CommitUploadedData(bState);
}

/// The parameter editor's commit after the mechanical system's own upload: the rows it shares with
/// the mechanical system hold what the module holds and are written; the others keep what the
/// project stored, and their counts follow a change of units afterwards, marked for download.
/// False when the working copy refused it, as commitEditor.
bool commitEditorWithMechanical(P& p) {
    EditorItem* editor = p.Editor();
    if (!editor)
        return true;
    QStringList brought = MechanicalSystemRecord::EditorPns();
    brought += MechanicalSystemRecord::RecordPns();
    QStringList kept;
    const BlockMatrix rows = editor->GetBlockMatrix();
    for (int row = 1; row <= rows.Rows(); ++row)
        if (const QString pn = rows.cell(ParameterColumn::Pn, row); !pn.isEmpty() && !brought.contains(pn))
            kept << pn;
    return editor->CommitUploadedDataKeeping(kept);
}

/// The parameter editor's commit with True after a multi-item upload; when the mechanical system
/// could not be read, its record and the gear ratio stay as the project holds them. False when
/// the working copy refused it.
bool commitEditorAfterMechanical(P& p, bool mechanicalRead) {
    EditorItem* editor = p.Editor();
    if (!editor)
        return true;
    if (mechanicalRead)
        return editor->CommitUploadedData(true);
    QStringList kept = {QStringLiteral("Pn202"), QStringLiteral("Pn203")};
    kept += MechanicalSystemRecord::RecordPns();
    return editor->CommitUploadedDataKeeping(kept);
}

/// The mechanical system could not be read (the module holds no usable record, or the read
/// failed): the project keeps its record, which the module does not hold, so Download New is to
/// send it as after a factory reset.
void markMechanicalRecordKept(P& p) {
    if (MechanicalSystemItem* mechanical = p.MechanicalSystem())
        mechanical->ModuleWasReset();
}

/// The values the items read outside their range, each parameter once (the first item's).
QList<UntakenValue> outOfRangeOf(const QList<ProjectItem*>& items) {
    QList<UntakenValue> values;
    QStringList pns;
    for (const ProjectItem* item : items) {
        if (!item)
            continue;
        for (const UntakenValue& value : item->OutOfRangeValues()) {
            if (pns.contains(value.pn))
                continue;
            pns << value.pn;
            values << value;
        }
    }
    return values;
}
} // namespace

/// One of the nine single-item upload commands.
struct TransferController::SingleUpload {
    QString handlerLine;
    QStringList confirmation; ///< the lines before "Do you wish to continue?"
    std::function<ProjectItem*(P&)> item;
    std::function<qint16(P&)> steps;
    QString title;
    QString success;
    /// The commit calls; false when the working copy refused them and nothing was committed.
    std::function<bool(P&)> commit;
    QString failure;
    QString termination;
    QString key;
};

/// What one part of a multi-item commit did.
struct StageOutcome {
    bool written = false; ///< the part's data reached the working copy
    bool refused = false; ///< the working copy refused a write (its box has been shown)
};

/// One part of a multi-item commit, in the order of the commit calls: the parameters, then each
/// table. The first refused write ends the commit; the parts after it keep the project's values.
struct CommitStage {
    QString name; ///< as the box names what was committed: "Parameters", "Index Table"
    std::function<StageOutcome(P&, bool mechanicalRead)> commit;
    /// Takes the project's values back into the part's items, uploaded but never written.
    std::function<void(P&, bool mechanicalRead)> discard;
    /// The data sets of a table's part, which keep the project's values when it is not written.
    QList<ChildKind> kinds;
};

/// One step of a multi-item upload.
struct UploadStep {
    std::function<ProjectItem*(P&)> item;
    QStringList failure; ///< reported lines when it fails
    const char* termination = "";
    bool mechanical = false; ///< the first step of Upload All and All Parameters
};

/// One of the three multi-item upload commands.
struct TransferController::MultiUpload {
    const char* handlerLine = "";
    QStringList confirmation;
    /// The step count, in 16-bit arithmetic (an overflow is the command's error).
    std::function<qint16(P&)> steps;
    const char* title = "";
    QList<UploadStep> stepList;
    const char* success = "";
    /// The commit calls by part; `mechanicalRead` is false when the user went on past a failed
    /// mechanical-system step.
    QList<CommitStage> commit;
    const char* key = "";
};

namespace {

const QString& mechanicalFailure() {
    static const QString text =
        QStringLiteral("Could not upload Mechanical System Parameters from controller!");
    return text;
}

UploadStep mechanicalStep() {
    return {[](P& p) -> ProjectItem* { return p.MechanicalSystem(); },
            {},
            "Upload Mechanical System Parameters terminated!",
            true};
}

UploadStep editorStep() {
    return {[](P& p) -> ProjectItem* { return p.Editor(); },
            {QStringLiteral("Could not upload Hardware Parameters from controller!"),
             QStringLiteral("Only Mechanical System Parameters were uploaded!")},
            "Upload Hardware Parameters terminated!"};
}

UploadStep tableStep(ProjectItem* (*item)(P&), const char* failure, const char* before,
                     const char* termination) {
    QStringList lines = {QLatin1String(failure)};
    if (before)
        lines << QLatin1String(before);
    return {item, lines, termination};
}

ProjectItem* jogOf(P& p) {
    return p.Jog();
}
ProjectItem* zoneOf(P& p) {
    return p.Zone();
}
ProjectItem* positionOf(P& p) {
    return p.Position();
}

/// The item of `kind` the project holds; null when it holds none.
ProjectItem* itemOf(P& p, ChildKind kind) {
    return dynamic_cast<ProjectItem*>(p.child(kind));
}

bool uploadedWith(const ChildKindRow& row, const char* key) {
    return row.reopenKeys &&
           QString::fromLatin1(row.reopenKeys).split(QLatin1Char('|')).contains(QLatin1String(key));
}

/// The parameter groups with an upload of their own that Upload All and All Parameters read
/// through the editor.
QList<ProjectItem*> parameterGroups(P& p) {
    QList<ProjectItem*> groups;
    for (const ChildKindRow& row : ChildKinds::all()) {
        if (!row.uploadKey || !uploadedWith(row, "All Parameters") || row.kind == ChildKind::MechanicalSystem)
            continue;
        if (ProjectItem* group = itemOf(p, row.kind))
            groups << group;
    }
    return groups;
}

/// The commit calls of Upload All and All Parameters before the tables: the parameter groups with
/// an upload of their own, then the editor and the mechanical system. The mechanical system's
/// values are in the editor's table as well: once that is written the parameters are committed,
/// also when the mechanical system's own write is refused after it.
CommitStage parametersStage() {
    CommitStage stage;
    stage.name = QStringLiteral("Parameters");
    stage.commit = [](P& p, bool mechanicalRead) {
        for (ProjectItem* group : parameterGroups(p))
            group->CommitUploadedData(false);
        // Refused, the commit holds nothing; the caller leaves the record to be sent.
        if (!commitEditorAfterMechanical(p, mechanicalRead))
            return StageOutcome{false, true};
        if (mechanicalRead && p.MechanicalSystem())
            return StageOutcome{true, !p.MechanicalSystem()->CommitUploadedData(true)};
        markMechanicalRecordKept(p);
        return StageOutcome{true, false};
    };
    stage.discard = [](P& p, bool mechanicalRead) {
        for (ProjectItem* group : parameterGroups(p))
            group->DiscardUploadedData();
        // A mechanical system not read holds the project's record already.
        if (mechanicalRead && p.MechanicalSystem())
            p.MechanicalSystem()->DiscardUploadedData();
        if (p.Editor())
            p.Editor()->DiscardUploadedData();
        // A group's discard hands the project's shared rows to its sibling's window as an upload
        // would; nothing of this upload waits for a commit any more.
        for (ProjectItem* group : parameterGroups(p))
            if (ToolWindow* window = group->madeWindow())
                window->PostUploadCommitted();
    };
    return stage;
}

QList<CommitStage> tableStages() {
    QList<CommitStage> stages;
    for (ChildKind kind : TransferController::tableKinds()) {
        CommitStage stage;
        stage.name = QLatin1String(ChildKinds::row(kind).statusLabel).trimmed();
        stage.kinds = {kind};
        stage.commit = [kind](P& p, bool) {
            ProjectItem* table = itemOf(p, kind);
            if (!table)
                return StageOutcome{false, false};
            const bool written = table->CommitUploadedData(true);
            return StageOutcome{written, !written};
        };
        stage.discard = [kind](P& p, bool) {
            if (ProjectItem* table = itemOf(p, kind))
                table->DiscardUploadedData();
        };
        stages << stage;
    }
    return stages;
}

/// The line after a refused multi-item commit: what reached the project before the refusal.
QString committedLine(const QStringList& written) {
    if (written.isEmpty())
        return kNothingCommitted;
    QString names = written.constLast();
    if (written.size() > 1)
        names = QStringList(written.begin(), written.end() - 1).join(QStringLiteral(", ")) +
                QStringLiteral(" and ") + names;
    const bool plural = written.size() > 1 || names == QLatin1String("Parameters");
    return QStringLiteral("Only %1 %2 committed to the project.")
        .arg(names, plural ? QStringLiteral("were") : QStringLiteral("was"));
}

qint16 tableRows() {
    return 128 + 16 + 32;
}

/// The rows a table upload reads: 128 index steps, 16 jog speeds, 32 zones.
qint16 tableRowCount(ChildKind kind) {
    switch (kind) {
    case ChildKind::Position:
        return 128;
    case ChildKind::Jog:
        return 16;
    default:
        return 32;
    }
}

/// The single upload of the item `row` names: a table, the mechanical system (its data in the
/// units of the definition, the editor's commit with True) or a parameter group (the editor's
/// commit with False; the groups whose values are in user units say the data are converted).
TransferController::SingleUpload singleUpload(const ChildKindRow& row) {
    const ChildKind kind = row.kind;
    const QString key = QLatin1String(row.uploadKey);
    const bool table = uploadedWith(row, "All Tables");
    const QString noun = table ? QStringLiteral("table") : QStringLiteral("parameters");
    const QString n = key.left(key.lastIndexOf(QLatin1Char(' ')));
    TransferController::SingleUpload u;
    u.handlerLine = QStringLiteral("Upload %1 failed!").arg(key);
    u.title = QStringLiteral("Upload %1").arg(key);
    u.success = QStringLiteral("%1 %2 successfully uploaded from controller.").arg(n, noun);
    u.failure = QStringLiteral("Could not upload %1 %2 from controller!").arg(n, noun);
    u.termination = table ? QStringLiteral("Upload %1 table terminated!").arg(n)
                          : QStringLiteral("Upload %1 terminated!").arg(key);
    u.key = key;
    u.item = [kind](P& p) { return itemOf(p, kind); };
    if (table) {
        u.confirmation = {
            QStringLiteral("Existing %1 table data will be overwritten with hardware data").arg(n),
            QLatin1String(kConverted)};
        u.steps = [kind](P&) { return tableRowCount(kind); };
        u.commit = [kind](P& p) { return required(itemOf(p, kind), "table")->CommitUploadedData(true); };
        return u;
    }
    const QString existing = QStringLiteral("Existing %1 data will be overwritten with hardware data").arg(n);
    const bool inUserUnits =
        kind == ChildKind::MechanicalSystem || kind == ChildKind::OverTravel || kind == ChildKind::Homing;
    u.confirmation = inUserUnits ? QStringList{existing, QLatin1String(kConverted)}
                                 : QStringList{existing + QLatin1Char('!')};
    if (kind == ChildKind::Tuning) {
        u.failure = QStringLiteral("Error uploading Tuning parameters from controller!");
        u.termination = QStringLiteral("Upload Tuning Parameters was terminated!");
    }
    const bool mechanical = kind == ChildKind::MechanicalSystem;
    u.steps = [kind, mechanical](P& p) -> qint16 {
        if (mechanical)
            return required(p.MechanicalSystem(), "MechanicalSystem")->NumPns();
        return rowsOf(dynamic_cast<ParameterGroup*>(itemOf(p, kind)));
    };
    u.commit = [kind, mechanical, n](P& p) {
        // The mechanical system's values are in the editor's table as well: when the working copy
        // refuses the editor's, the mechanical system keeps the project's values too, and says so.
        if (!(mechanical ? commitEditorWithMechanical(p) : commitEditor(p, false))) {
            if (ProjectItem* item = itemOf(p, kind))
                item->DiscardUploadedData();
            return false;
        }
        ProjectItem* item = required(itemOf(p, kind), n);
        // Refused after the editor's, it names itself; the editor's values were committed.
        return item->CommitUploadedData(true) || mechanical;
    };
    return u;
}

} // namespace

// ---- the commands -------------------------------------------------------------------------------

void TransferController::mnuToolsUploadAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All failed!";
    u.confirmation = {QStringLiteral("All existing table data and parameter data will be overwritten with "
                                     "hardware data"),
                      QLatin1String(kConverted),
                      QStringLiteral("Electronic gear ratio parameters may not match definition!")};
    u.steps = [](P& p) {
        qint16 steps = add16(rowsOf(p.Editor()), tableRows());
        return add16(steps, p.MechanicalSystem() ? p.MechanicalSystem()->NumMechSystemPns() : 0);
    };
    u.title = "Upload All Data";
    u.stepList = {mechanicalStep(), editorStep(),
                  tableStep(&jogOf, "Could not upload Jog Table from controller!",
                            "Only Parameters were uploaded!", "Upload Jog Table terminated!"),
                  tableStep(&zoneOf, "Could not upload Zone Table from controller!",
                            "Only Parameters plus Jog Table were uploaded!", "Upload Zone Table terminated!"),
                  tableStep(&positionOf, "Could not upload Index Table from controller!",
                            "Only Parameters plus Jog and Zone Tables were uploaded!",
                            "Upload Index Table terminated!")};
    u.success = "All tables and parameters successfully uploaded from controller.";
    u.commit = QList<CommitStage>{parametersStage()} + tableStages();
    u.key = "All";
    RunMultiUpload(u);
}

void TransferController::mnuToolsUploadParameterAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All Parameters failed!";
    u.confirmation = {QStringLiteral("All existing parameter data will be overwritten with hardware data"),
                      QLatin1String(kConverted),
                      QStringLiteral("Electronic gear ratio parameters may not match definition!")};
    u.steps = [](P& p) {
        return add16(rowsOf(p.Editor()), p.MechanicalSystem() ? p.MechanicalSystem()->NumMechSystemPns() : 0);
    };
    u.title = "Upload All Parameters";
    u.stepList = {mechanicalStep(), editorStep()};
    u.success = "All parameters successfully uploaded from controller.";
    u.commit = {parametersStage()};
    u.key = "All Parameters";
    RunMultiUpload(u);
}

void TransferController::mnuToolsUploadTableAll_Click() {
    MultiUpload u;
    u.handlerLine = "Upload All Tables failed!";
    u.confirmation = {QStringLiteral("All existing table data will be overwritten with hardware data"),
                      QLatin1String(kConverted)};
    u.steps = [](P&) { return tableRows(); };
    u.title = "Upload All Tables";
    u.stepList = {tableStep(&jogOf, "Could not upload Jog Table from controller!", nullptr,
                            "Upload Jog Table terminated!"),
                  tableStep(&zoneOf, "Could not upload Zone Table from controller!",
                            "Only Jog Table was uploaded!", "Upload Zone Table terminated!"),
                  tableStep(&positionOf, "Could not upload Index Table from controller!",
                            "Only Jog and Zone Tables were uploaded!", "Upload Index Table terminated!")};
    u.success = "All tables successfully uploaded from controller.";
    u.commit = tableStages();
    u.key = "All Tables";
    RunMultiUpload(u);
}

void TransferController::uploadItem(ChildKind kind) {
    const ChildKindRow& row = ChildKinds::row(kind);
    if (!row.uploadKey)
        return;
    const SingleUpload u = singleUpload(row);
    RunUpload(u.key, u.handlerLine,
              [this, &u](clsPL2Project& project) { return SingleUploadRun(u, project); });
}

// ---- the two frames -----------------------------------------------------------------------------

bool TransferController::AskCommit(const QString& strSuccess, const QList<UntakenValue>& outOfRange) {
    QString text = strSuccess + CR;
    if (!outOfRange.isEmpty())
        text += StoredValue::untakenLines(outOfRange) + CR;
    return MsgBox(text + QStringLiteral("Commit uploaded data to project?"), vb::vbYesNo | vb::vbQuestion) ==
           vb::vbYes;
}

void TransferController::Commit(clsPL2Project& project, const std::function<void()>& calls) {
    // What the commits wrote needs saving, also when a later one ends in an error; a commit the
    // working copy refused wrote nothing, and left its item's flag as it was.
    const auto follow = qScopeGuard([&project] {
        if (project.ProjectNeedsSaving())
            project.setNeedsSaving(true);
    });
    calls();
}

bool TransferController::CommitUpload(clsPL2Project& project, const std::function<bool()>& calls,
                                      const std::function<std::optional<QList<ChildKind>>()>& brought) {
    // An upload that brought the module's units leaves the counts of what it did not bring to
    // follow them, in the same change: a data set the working copy refuses them would keep the
    // counts of the old units beside values shown in the new. A refused commit has given the
    // project its own units back, and nothing follows.
    return project.WriteAsOne([&] {
        // Refused before anything was written, the change is given up without a commit: the
        // engine may have ended its transaction at the refusal (a full disk), and a commit would
        // only add a box that says so beside the data set's own.
        bool wrote = false;
        Commit(project, [&] { wrote = calls(); });
        if (!wrote)
            return false;
        const std::optional<QList<ChildKind>> kinds = brought();
        return !kinds || project.CarryFactorChange(*kinds);
    });
}

void TransferController::RunUpload(const QString& strUploadType, const QString& handlerLine,
                                   const std::function<bool(clsPL2Project&)>& run, const bool* committing) {
    clsPL2Project* project = m_state.CurrentProject();
    if (!project || refuseWhileTransferRuns())
        return;
    bool reopen = false;
    try {
        MainWindowState::BusyGuard busy(m_state);
        reopen = run(*project);
    } catch (const std::exception& e) {
        UnloadProcedureDialog();
        QString text = handlerLine + CR + errorDescription(e);
        if (committing && !*committing)
            text += CR + kNothingCommitted;
        report(text);
        return;
    }
    if (reopen)
        ReopenUploadedToolWindows(strUploadType, handlerLine);
}

bool TransferController::SingleUploadRun(const SingleUpload& u, clsPL2Project& project) {
    ProjectItem* item = required(u.item(project), u.key);
    // Offline, the link is opened without changing the online display, as the downloads do.
    if (!SilentConnect(QStringLiteral("Upload failed!")))
        return false;
    if (MsgBox(u.confirmation.join(CR) + CR + kContinue, vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return false;
    m_state.setStopProcedure(false);
    NewProcedure(u.steps(project));
    ShowProcedure(u.title, false);
    bool ok = false;
    {
        WaitCursor wait;
        ok = item->Upload();
    }
    switch (EndTransfer(ok)) {
    case TransferEnding::Complete:
        if (AskCommit(u.success, item->OutOfRangeValues())) {
            // The status names the item the command uploaded, whichever write was refused, from
            // the refusal's first box on.
            const auto refusedStatus = [this, item] {
                clsProject_ItemStatus(
                    item->kind(), RowTransfer::statusText(RowTransfer::Upload, RowTransfer::Ending::Failed));
            };
            bool committed = true;
            {
                DatabaseErrorWatch refusal(refusedStatus);
                if (!CommitUpload(
                        project,
                        [&] {
                            committed = u.commit(project);
                            return committed;
                        },
                        [item] { return QList<ChildKind>{item->kind()}; })) {
                    // Nothing of the commit holds: the item shows the project's values again.
                    committed = false;
                    item->DiscardUploadedData();
                }
            }
            if (committed && item->kind() == ChildKind::Tuning)
                SettleTakenRigidity(project);
            if (!committed) {
                refusedStatus();
                report(kNothingCommitted);
            }
        } else {
            item->DiscardUploadedData();
        }
        return true;
    case TransferEnding::Terminated:
        report(u.termination);
        break;
    case TransferEnding::Failed:
        report(u.failure);
        break;
    }
    // The rows read before the fault are no project's values: every window shows the project's.
    item->DiscardUploadedData();
    return false;
}

namespace {
/// The data sets the steps read from the module: the parameter groups come with the editor's
/// upload, which reads every parameter.
QList<ChildKind> broughtBy(const QList<UploadStep>& steps, P& project) {
    QList<ChildKind> kinds;
    for (const UploadStep& step : steps)
        if (const ProjectItem* item = step.item(project))
            kinds << item->kind();
    if (kinds.contains(ChildKind::Editor))
        for (const ChildKindRow& row : ChildKinds::all())
            if (uploadedWith(row, "All Parameters"))
                kinds << row.kind;
    return kinds;
}

/// After a step that failed or was stopped: the items read up to it, that step's included, show
/// what the project holds again, so that nothing uncommitted passes for the project's values.
void discardUpTo(const QList<UploadStep>& steps, qsizetype failed, P& project) {
    for (qsizetype i = 0; i <= failed && i < steps.size(); ++i)
        if (ProjectItem* item = steps.at(i).item(project))
            item->DiscardUploadedData();
}
} // namespace

void TransferController::RunMultiUpload(const MultiUpload& u) {
    bool committing = false;
    RunUpload(
        QLatin1String(u.key), QLatin1String(u.handlerLine),
        [this, &u, &committing](clsPL2Project& project) { return MultiUploadRun(u, project, committing); },
        &committing);
}

bool TransferController::MultiUploadRun(const MultiUpload& u, clsPL2Project& project, bool& committing) {
    if (!SilentConnect(QStringLiteral("Upload failed!")))
        return false;
    if (MsgBox(u.confirmation.join(CR) + CR + kContinue, vb::vbYesNo | vb::vbQuestion) != vb::vbYes)
        return false;
    m_state.setStopProcedure(false);
    NewProcedure(0);
    m_state.Procedure()->setSteps(u.steps(project));
    ShowProcedure(QLatin1String(u.title), true);
    WaitCursor wait;
    bool mechanicalRead = true;
    for (qsizetype at = 0; at < u.stepList.size(); ++at) {
        const UploadStep& step = u.stepList.at(at);
        // Items the program does not make are passed over, as the project's downloads do.
        ProjectItem* item = step.item(project);
        if (!item || item->Upload())
            continue;
        wait.restore();
        if (step.mechanical) {
            if (m_state.StopProcedure()) {
                UnloadProcedureDialog();
                m_state.setStopProcedure(false);
                report(QLatin1String(step.termination));
                discardUpTo(u.stepList, at, project);
                return false;
            }
            // The progress window stays up while the user decides.
            if (MsgBox(mechanicalFailure() + CR + QStringLiteral("Do you wish to continue with upload?"),
                       vb::vbYesNo | vb::vbQuestion) != vb::vbYes) {
                UnloadProcedureDialog();
                discardUpTo(u.stepList, at, project);
                return false;
            }
            mechanicalRead = false;
            continue;
        }
        if (EndTransfer(false) == TransferEnding::Terminated)
            report(QLatin1String(step.termination));
        else
            report(step.failure.join(CR) + CR + kNothingCommitted);
        discardUpTo(u.stepList, at, project);
        return false;
    }
    wait.restore();
    UnloadProcedureDialog();
    QList<ProjectItem*> read;
    for (const UploadStep& step : u.stepList)
        read << step.item(project);
    if (AskCommit(QLatin1String(u.success), outOfRangeOf(read))) {
        committing = true;
        CommitStages(u, project, mechanicalRead);
    } else {
        for (const UploadStep& step : u.stepList)
            if (ProjectItem* item = step.item(project))
                item->DiscardUploadedData();
    }
    return true;
}

void TransferController::CommitStages(const MultiUpload& u, clsPL2Project& project, bool mechanicalRead) {
    // The status names the command, not the last item refused, from the refusal's first box on.
    const QString title = QLatin1String(u.title);
    const QString refusedStatus = title.mid(title.indexOf(QLatin1Char(' ')) + 1) + QLatin1Char(' ') +
                                  RowTransfer::statusText(RowTransfer::Upload, RowTransfer::Ending::Failed);
    QStringList written;
    qsizetype refusedAt = -1;
    bool held = true;
    {
        DatabaseErrorWatch refusal([this, &refusedStatus] { m_state.UpdateStatusText(refusedStatus); });
        const auto calls = [&] {
            for (qsizetype at = 0; at < u.commit.size() && refusedAt < 0; ++at) {
                const StageOutcome outcome = u.commit.at(at).commit(project, mechanicalRead);
                if (outcome.written)
                    written << u.commit.at(at).name;
                if (outcome.refused)
                    refusedAt = at;
            }
            return refusedAt < 0 || !written.isEmpty();
        };
        // The units the parameters brought: what was not written keeps the project's values, whose
        // counts follow them as those of a data set the upload did not bring.
        const auto brought = [&]() -> std::optional<QList<ChildKind>> {
            if (u.commit.isEmpty() || !written.contains(u.commit.constFirst().name))
                return std::nullopt;
            QList<ChildKind> kinds = broughtBy(u.stepList, project);
            for (const CommitStage& stage : u.commit)
                if (!written.contains(stage.name))
                    for (ChildKind kind : stage.kinds)
                        kinds.removeAll(kind);
            return kinds;
        };
        held = CommitUpload(project, calls, brought);
    }
    if (!held) {
        // Nothing of the commit holds: every part shows the project's values again. A module
        // without a usable record does not hold the project's whatever the working copy took: its
        // marks are owed in memory, not written to the working copy that has just refused the
        // commit (its refusal has been named once), and Save writes them.
        for (const CommitStage& stage : u.commit)
            stage.discard(project, mechanicalRead);
        if (!mechanicalRead && !u.commit.isEmpty() &&
            u.commit.constFirst().name == QLatin1String("Parameters"))
            if (MechanicalSystemItem* mechanical = project.MechanicalSystem())
                Commit(project, [mechanical] { TableRecords::resetMarksOwed(*mechanical); });
        m_state.UpdateStatusText(refusedStatus);
        report(kNothingCommitted);
        return;
    }
    if (written.contains(QStringLiteral("Parameters")))
        SettleTakenRigidity(project);
    if (refusedAt < 0)
        return;
    // A part refused took the project's values back itself (the parameter groups' with it); the
    // parts after it were never written.
    if (written.isEmpty() || written.constLast() != u.commit.at(refusedAt).name)
        u.commit.at(refusedAt).discard(project, mechanicalRead);
    for (qsizetype at = refusedAt + 1; at < u.commit.size(); ++at)
        u.commit.at(at).discard(project, mechanicalRead);
    m_state.UpdateStatusText(refusedStatus);
    report(committedLine(written));
}

// The windows open once the upload has ended: the editor, tuning and mechanical windows are
// modal, and opened inside the upload every transfer started from them would be refused as one
// already in progress.
void TransferController::ReopenUploadedToolWindows(const QString& strUploadType, const QString& handlerLine) {
    try {
        LaunchUploadedToolWindows(strUploadType);
    } catch (const std::exception& e) {
        report(handlerLine + CR + errorDescription(e));
    }
}

// ---- reopening the uploaded items' windows --------------------------------------------------------

void TransferController::LaunchUploadedToolWindows(const QString& strUploadType) {
    clsPL2Project* project = m_state.CurrentProject();
    if (!project)
        return;
    // The windows the selected module works with whose kind the key brings back, in their
    // order; a window whose project child does not exist has no opener to call.
    std::vector<const ChildKindRow*> kinds;
    for (const ChildKindRow& row : ChildKinds::all()) {
        if (row.reopenModule != m_state.SelectedModule() || !row.reopenKeys)
            continue;
        if (QString::fromLatin1(row.reopenKeys).split(QLatin1Char('|')).contains(strUploadType) &&
            project->child(row.kind))
            kinds.push_back(&row);
    }
    std::stable_sort(kinds.begin(), kinds.end(), [](const ChildKindRow* a, const ChildKindRow* b) {
        return a->reopenOrder < b->reopenOrder;
    });
    for (const ChildKindRow* row : kinds)
        m_window.tools().runToolCommand(row->kind);
}
