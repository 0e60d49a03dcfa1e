/*
 * Runs the tool-window commands of the main menu: it decides whether a window may open, shows it,
 * and keeps the window's open flag in step with its menu check mark. A command enters through
 * runToolCommand or a click handler, passes the checks against a running transfer, the window
 * already open or a conflicting one, and ends in openToolWindow or one of the modal openers. Flags
 * and menus belong to frmMain, so nothing about open windows is stored here. Errors while showing
 * or unloading a window end in a message box, except that HomePositionOpenModal and bringToFront
 * let theirs reach the caller.
 */
#include "mainwindow/ToolWindowController.h"

#include "device/clsPL2Pelta2.h"
#include "device/clsPL2ProductInfo.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/ToolWindowCommands.h"
#include "shared/WholeNumber.h"

#include <QAction>
#include <algorithm>
#include <cmath>

namespace {
// Empty until setHomePositionMaker is called; while it is empty, unavailable() lists the home
// position command and makeHomePosition gives null.
ToolWindowCommands::HomePositionMaker g_homePositionMaker;

const QChar CR = QLatin1Char('\r');

[[noreturn]] void objectNotSet(const QString& what) {
    throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("The %1 object is missing.").arg(what));
}

// Gives the pointer back unchanged or throws error 91, so a caller can dereference the result in
// the same expression.
template <class T> T* required(T* object, const QString& what) {
    if (!object)
        objectNotSet(what);
    return object;
}

// A name the menu does not hold is skipped without an error. The action is made checkable first
// because one that is not checkable shows no check mark.
void setCheck(frmMain& window, const QString& item, bool checked) {
    if (QAction* action = window.menus().menuItem(item)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void showError(const QString& prefix, const std::exception& e) {
    MsgBox(prefix + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
}

QString kindName(ChildKind kind) {
    return QLatin1String(ChildKinds::row(kind).name);
}

/// The child of `kind` of the open project; an error naming what is missing when there is none.
ProjectChild& child(frmMain& window, ChildKind kind) {
    clsPL2Project* project = required(window.state().CurrentProject(), QStringLiteral("CurrentProject"));
    return *required(project->child(kind), kindName(kind));
}

// A modal dialog: flagged and checked exactly while it is shown, also when showing it failed.
template <class Flag>
void modalOpen(frmMain& window, const QString& procedure, Flag flag, const QString& item,
               const std::function<void()>& showIt) {
    // The flag goes up before the dialog is shown because showIt returns only when the dialog is
    // done; a command that runs meanwhile must find it set, or it would open the window a second
    // time.
    window.state().setOpened(flag, true);
    setCheck(window, item, true);
    try {
        showIt();
    } catch (const std::exception& e) {
        // The error ends here instead of leaving the function, so the two clearing steps below run
        // after a failure too.
        showError(QStringLiteral("Main.%1: ").arg(procedure), e);
    }
    setCheck(window, item, false);
    window.state().setOpened(flag, false);
}
} // namespace

void ToolWindowCommands::setHomePositionMaker(HomePositionMaker maker) {
    g_homePositionMaker = std::move(maker);
}

std::unique_ptr<HomePositionDialog> ToolWindowCommands::makeHomePosition() {
    return g_homePositionMaker ? g_homePositionMaker() : nullptr;
}

bool ToolWindowCommands::hasHomePosition() {
    return static_cast<bool>(g_homePositionMaker);
}

QStringList ToolWindowCommands::unavailable() {
    // The program makes a child of every kind, so only the home position dialog may be missing.
    QStringList names;
    if (!hasHomePosition())
        names << QStringLiteral("mnuToolsHomePosition");
    return names;
}

// The window is also the QObject parent, so Qt deletes the controller along with it.
ToolWindowController::ToolWindowController(frmMain& window) : QObject(&window), m_window(window) {}

void ToolWindowController::openToolWindow(ChildKind kind) {
    const ChildKindRow& row = ChildKinds::row(kind);
    if (row.modal) {
        modalOpen(m_window, kindName(kind) + QStringLiteral("OpenModal"), kind, row.menuItemName(),
                  [this, kind] { child(m_window, kind).Show_(); });
        return;
    }
    // The owner shows the window, then the check mark and the flag follow. A call that fails
    // leaves both as they were; a window that could not be shown stays unflagged, so the command
    // can be tried again.
    try {
        child(m_window, kind).Show_();
        setCheck(m_window, row.menuItemName(), true);
        m_window.state().setOpened(kind, true);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Main.%1Open: ").arg(kindName(kind)), e);
    }
}

// Serves both a request to close and a modeless window that reports its own closing. Unload_ comes
// first: if it throws, the check mark and the flag stay as they were.
void ToolWindowController::closeToolWindow(ChildKind kind) {
    const ChildKindRow& row = ChildKinds::row(kind);
    try {
        child(m_window, kind).Unload_();
        setCheck(m_window, row.menuItemName(), false);
        m_window.state().setOpened(kind, false);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Main.%1Close: ").arg(kindName(kind)), e);
    }
}

void ToolWindowController::clsProject_ChildClosed(ChildKind kind) {
    // A modal window's opener clears its own flag when it returns.
    if (!ChildKinds::row(kind).modal)
        closeToolWindow(kind);
}

void ToolWindowController::bringToFront(ChildKind kind) {
    child(m_window, kind).BringToFront();
}

// The order of the tests matters: servo jog has its own check of the device, modal windows never
// come to the front, and only a modeless window that is not yet open reaches the exclusion tests
// and the warning.
void ToolWindowController::runToolCommand(ChildKind kind) {
    if (kind == ChildKind::ServoJog) {
        mnuToolsServoJog_Click();
        return;
    }
    if (ChildKinds::row(kind).modal) {
        // A modal window would hold the transfer's next command until it closes.
        if (!m_window.state().Opened(kind) && !m_window.transfers().refuseWhileTransferRuns())
            openToolWindow(kind);
        return;
    }
    // Tested before the terminal's warning, so the warning appears once for each opening and not
    // each time the window is brought forward.
    if (m_window.state().Opened(kind)) {
        bringToFront(kind);
        return;
    }
    // Monitoring and the terminal exclude each other; this is one direction, and the terminal
    // branch below tests the other.
    if (kind == ChildKind::Monitoring && m_window.state().Opened(ChildKind::Terminal)) {
        MsgBox(QStringLiteral("Monitoring can take place only if Terminal Emulator is closed."),
               vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (kind == ChildKind::Terminal) {
        if (m_window.state().Opened(ChildKind::Monitoring)) {
            MsgBox(QStringLiteral("Terminal Emulator can only be used when Monitoring is closed."),
                   vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        // The box has only an OK button: it informs, and the terminal opens after it whatever the
        // user does.
        MsgBox(QStringLiteral("Warning!  Careless usage of Terminal Emulator may") + CR +
                   QStringLiteral("result in bodily harm and/or machinery damage!"),
               vb::vbInformation | vb::vbOKOnly);
    }
    openToolWindow(kind);
}

void ToolWindowController::mnuToolsServoJog_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    try {
        bool bIsAlwaysOn = false;
        const std::int32_t lngResult = IsServoAlwaysOn(bIsAlwaysOn);
        // Covers the device's own error codes as well as the -1 for a reply that is no number; in
        // either case the servo's setting is unknown and the window stays closed.
        if (lngResult != 0) {
            MainModule::DisplayError(
                m_window.session(), lngResult,
                QStringLiteral("Cannot determine if servo is 'Always On'!  Cannot perform Test Run!"));
            return;
        }
        if (bIsAlwaysOn) {
            MsgBox(
                QStringLiteral("Cannot perform Test Run while servo is set to 'Always Servo On' at Pn80B!"),
                vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        if (!m_window.state().Opened(ChildKind::ServoJog))
            openToolWindow(ChildKind::ServoJog);
    } catch (const std::exception& e) {
        showError(QStringLiteral("frmMain.mnuToolsServoJog_Click: "), e);
    }
}

void ToolWindowController::ProductInfoOpenModal() {
    // The product information object is looked up inside the callback, so a missing one is
    // reported by modalOpen's error box and the flag is cleared again.
    modalOpen(m_window, QStringLiteral("ProductInfoOpenModal"), ToolWindowFlag::ProductInfo,
              QStringLiteral("mnuToolsProductInformation"),
              [this] { required(m_window.state().ProductInfo(), QStringLiteral("clsProductInfo"))->Show(); });
}

void ToolWindowController::mnuToolsHomePosition_Click() {
    if (m_window.transfers().refuseWhileTransferRuns())
        return;
    if (!m_window.state().Opened(ToolWindowFlag::HomePosition))
        HomePositionOpenModal();
}

// Does the same flag and check mark steps as modalOpen, but passes an error on to the caller after
// undoing them instead of showing it.
void ToolWindowController::HomePositionOpenModal() {
    std::unique_ptr<HomePositionDialog> dialog = ToolWindowCommands::makeHomePosition();
    // Tested before the flag is set, so this throw leaves nothing to undo.
    if (!dialog)
        objectNotSet(QStringLiteral("frmHomePosition"));
    const QString item = QStringLiteral("mnuToolsHomePosition");
    m_window.state().setOpened(ToolWindowFlag::HomePosition, true);
    setCheck(m_window, item, true);
    try {
        dialog->ShowModal();
        clsPL2Project* project =
            required(m_window.state().CurrentProject(), QStringLiteral("CurrentProject"));
        // The two marks are joined with "or": a project already marked for saving stays marked
        // when the dialog changed nothing, and a dialog that reports a change marks a project that
        // was not.
        project->setNeedsSaving(project->NeedsSaving() || dialog->NeedsSaving());
    } catch (...) {
        setCheck(m_window, item, false);
        m_window.state().setOpened(ToolWindowFlag::HomePosition, false);
        throw;
    }
    setCheck(m_window, item, false);
    m_window.state().setOpened(ToolWindowFlag::HomePosition, false);
}

// Writes bIsAlwaysOn only when it returns 0, so the caller sets a starting value and tests the
// result first.
std::int32_t ToolWindowController::IsServoAlwaysOn(bool& bIsAlwaysOn) {
    QString sParmVal;
    const std::int32_t lngResult = required(m_window.state().Pelta2(), QStringLiteral("Pelta2"))
                                       ->GetParameter(QStringLiteral("80B"), sParmVal);
    if (lngResult != 0)
        return lngResult;
    // A reply that is not a number says as little as an empty one.
    const std::optional<qint64> lParmVal = WholeNumber::decimal(sParmVal);
    if (!lParmVal)
        return -1;
    // A reply of "2" gives true; any other number, such as 0 or 1, gives false and still counts as
    // a successful read.
    bIsAlwaysOn = *lParmVal == 2;
    return 0;
}

namespace {
/// The indexer set-up's tool windows an upload brings back, by their place among them: the
/// parameter windows (`tables` false) or the table windows.
QList<ChildKind> indexerWindows(bool tables) {
    QList<ChildKind> kinds;
    // The comparison with `tables` sorts each indexer row into exactly one of the two lists: a
    // tableStore of 0 is kept when `tables` is false, any other value when it is true.
    for (const ChildKindRow& row : ChildKinds::all())
        if (row.reopenModule == IndexerSetup && (row.tableStore != 0) == tables)
            kinds << row.kind;
    // Rows with equal reopenOrder keep their order from ChildKinds::all(): orders 2, 1, 1 come out
    // as the second, the third, then the first.
    std::stable_sort(kinds.begin(), kinds.end(), [](ChildKind a, ChildKind b) {
        return ChildKinds::row(a).reopenOrder < ChildKinds::row(b).reopenOrder;
    });
    return kinds;
}
} // namespace

// Goes through runToolCommand and not openToolWindow, so a window already open comes to the front
// and the checks of a menu command hold here too. A window that fails to open shows its error and
// the loop goes on to the next.
void ToolWindowController::LaunchAllIndexerParameters() {
    for (ChildKind kind : indexerWindows(false))
        runToolCommand(kind);
}

void ToolWindowController::LaunchAllIndexerTables() {
    for (ChildKind kind : indexerWindows(true))
        runToolCommand(kind);
}
