// The Tools menu's tool windows: modeless windows opened once and brought to the front when asked
// again, modal dialogs opened while their flag is clear, the monitoring / terminal exclusion, the
// terminal warning and the servo-jog check of Pn80B.

#include "app/ProjectChildFactory.h"
#include "device/clsPL2Pelta2.h"
#include "device/clsPL2ProductInfo.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "shared/ToolWindowCommands.h"

#include <QAction>
#include <cmath>

namespace {
// One maker for the whole program. It is empty until setHomePositionMaker() fills it, and while it
// is empty the Home Position item counts as unavailable.
ToolWindowCommands::HomePositionMaker g_homePositionMaker;

const QChar CR = QLatin1Char('\r');

// Ends in a throw on every path, so required() can go on to its return knowing that the pointer is
// set.
[[noreturn]] void objectNotSet(const QString& what) {
    throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("The %1 object is missing.").arg(what));
}

// Gives the checked pointer back so that calls can be nested: in
// required(required(project)->Getter()) the project is tested before its getter runs, and the
// getter's result before it is used. `what` serves only the error text.
template <class T> T* required(T* object, const char* what) {
    if (!object)
        objectNotSet(QString::fromLatin1(what));
    return object;
}

// An item the menus do not have is passed over, so the caller's flag still changes without a mark
// to show for it. The action is made checkable first because Qt shows a check mark only on a
// checkable action.
void setCheck(frmMain& window, const QString& item, bool checked) {
    if (QAction* action = window.menuItem(item)) {
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void showError(const QString& prefix, const std::exception& e) {
    MsgBox(prefix + QString::fromLocal8Bit(e.what()), vb::vbOKOnly);
}

// A modeless window opened or closed: the owner shows or unloads it, then the check mark and the
// flag follow. A call that fails leaves both as they were; a window that could not be shown stays
// unflagged, so the command can be tried again.
void modelessStep(frmMain& window, const char* procedure, ToolWindowFlag flag, const QString& item,
                  bool opened, const std::function<void()>& ownerCall) {
    try {
        // This call must stay ahead of the two lines below, since a throw here skips them. When a
        // close fails, the window therefore stays flagged as open, and its menu command goes on
        // bringing it to the front instead of showing it anew.
        ownerCall();
        setCheck(window, item, opened);
        window.setOpened(flag, opened);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Main.%1: ").arg(QLatin1String(procedure)), e);
    }
}

// A modal dialog: flagged and checked exactly while it is shown, also when showing it failed.
void modalOpen(frmMain& window, const char* procedure, ToolWindowFlag flag, const QString& item,
               const std::function<void()>& show) {
    // The flag has to be up before the dialog is shown: the menu commands test it, so a command
    // that arrives while the dialog is on the screen does not open a second one.
    window.setOpened(flag, true);
    setCheck(window, item, true);
    try {
        show();
    } catch (const std::exception& e) {
        showError(QStringLiteral("Main.%1: ").arg(QLatin1String(procedure)), e);
    }
    // A caught failure falls through to here as well, after its message, so the command can be
    // chosen again.
    setCheck(window, item, false);
    window.setOpened(flag, false);
}
} // namespace

// Replaces any earlier maker. Setting an empty one makes the dialog unavailable again.
void ToolWindowCommands::setHomePositionMaker(HomePositionMaker maker) {
    g_homePositionMaker = std::move(maker);
}

// Each call makes a new dialog that the caller owns. The result is null when no maker is set, so
// it must be tested before use.
std::unique_ptr<HomePositionDialog> ToolWindowCommands::makeHomePosition() {
    return g_homePositionMaker ? g_homePositionMaker() : nullptr;
}

// Looks only at whether a maker is set and creates no dialog, which lets unavailable() ask without
// side effects.
bool ToolWindowCommands::hasHomePosition() {
    return static_cast<bool>(g_homePositionMaker);
}

// Lists the menu items whose window has no maker; each maker is only tested, not run. One absent
// maker can take out several items: without `tuning`, both mnuToolsTuning and
// mnuToolsUploadParameterTuning are listed. frmMain::pendingCommands() keeps the first list it
// gets, so makers set after that call do not change it.
QStringList ToolWindowCommands::unavailable() {
    const ProjectChildFactory& f = ProjectChildFactory::standard();
    QStringList names;
    const auto add = [&names](bool present, const char* name) {
        if (!present)
            names << QString::fromLatin1(name);
    };
    add(static_cast<bool>(f.servoJog), "mnuToolsServoJog");
    add(static_cast<bool>(f.mechanicalSystem), "mnuToolsIndexerMechanicalSystem");
    add(static_cast<bool>(f.interfaceGroup), "mnuToolsIndexerInterface");
    add(static_cast<bool>(f.flexibleIO), "mnuToolsIndexerFlexibleIO");
    add(static_cast<bool>(f.overTravel), "mnuToolsIndexerOverTravel");
    add(static_cast<bool>(f.homing), "mnuToolsIndexerHoming");
    add(static_cast<bool>(f.position), "mnuToolsIndexerPosition");
    add(static_cast<bool>(f.jog), "mnuToolsIndexerJog");
    add(static_cast<bool>(f.zone), "mnuToolsIndexerZone");
    add(static_cast<bool>(f.tuning), "mnuToolsTuning");
    add(static_cast<bool>(f.inertiaRatio), "mnuToolsInertiaRatio");
    add(static_cast<bool>(f.monitoring), "mnuToolsMonitoring");
    add(static_cast<bool>(f.terminal), "mnuToolsTerminal");
    add(static_cast<bool>(f.editor), "mnuToolsEditor");
    // This dialog's maker is the variable above, not a member of the factory.
    add(hasHomePosition(), "mnuToolsHomePosition");
    // Single-item uploads need their item; the multi-item uploads pass over absent ones.
    add(static_cast<bool>(f.tuning), "mnuToolsUploadParameterTuning");
    add(static_cast<bool>(f.mechanicalSystem), "mnuToolsUploadParameterMechanicalSystem");
    add(static_cast<bool>(f.interfaceGroup), "mnuToolsUploadParameterInterface");
    add(static_cast<bool>(f.flexibleIO), "mnuToolsUploadParameterFlexibleIO");
    add(static_cast<bool>(f.overTravel), "mnuToolsUploadParameterOverTravel");
    add(static_cast<bool>(f.homing), "mnuToolsUploadParameterHoming");
    // The index table is the position window's, so this upload depends on the same maker as
    // mnuToolsIndexerPosition.
    add(static_cast<bool>(f.position), "mnuToolsUploadTableIndex");
    add(static_cast<bool>(f.jog), "mnuToolsUploadTableJog");
    add(static_cast<bool>(f.zone), "mnuToolsUploadTableZone");
    return names;
}

// ---- modeless openers and closers -------------------------------------------------------------

#define QUINDALORE_MODELESS(Kind, Getter, Item)                                                              \
    void frmMain::Kind##Open() {                                                                             \
        modelessStep(*this, #Kind "Open", ToolWindowFlag::Kind, QStringLiteral(Item), true, [this] {         \
            required(required(CurrentProject(), "CurrentProject")->Getter(), #Getter)->Show_##Kind();        \
        });                                                                                                  \
    }                                                                                                        \
    void frmMain::Kind##Close() {                                                                            \
        modelessStep(*this, #Kind "Close", ToolWindowFlag::Kind, QStringLiteral(Item), false, [this] {       \
            required(required(CurrentProject(), "CurrentProject")->Getter(), #Getter)->Unload_##Kind();      \
        });                                                                                                  \
    }                                                                                                        \
    void frmMain::clsProject_##Kind##Closed() {                                                              \
        Kind##Close();                                                                                       \
    }

// Each line defines three members. For Interface these are InterfaceOpen(), which calls
// Show_Interface() on the project's child, InterfaceClose(), which calls Unload_Interface(), and
// clsProject_InterfaceClosed(), which runs the close step. The first argument must therefore match
// both the ToolWindowFlag name and the child's Show_ and Unload_ names.
QUINDALORE_MODELESS(Interface, Interface, "mnuToolsIndexerInterface")
QUINDALORE_MODELESS(FlexibleIO, FlexibleIO, "mnuToolsIndexerFlexibleIO")
QUINDALORE_MODELESS(OverTravel, OverTravel, "mnuToolsIndexerOverTravel")
QUINDALORE_MODELESS(Homing, Homing, "mnuToolsIndexerHoming")
QUINDALORE_MODELESS(Position, Position, "mnuToolsIndexerPosition")
QUINDALORE_MODELESS(Jog, Jog, "mnuToolsIndexerJog")
QUINDALORE_MODELESS(Zone, Zone, "mnuToolsIndexerZone")
QUINDALORE_MODELESS(Monitoring, Monitoring, "mnuToolsMonitoring")
QUINDALORE_MODELESS(Terminal, Terminal, "mnuToolsTerminal")

#undef QUINDALORE_MODELESS

// ---- modal openers ----------------------------------------------------------------------------

void frmMain::ServoJogOpenModal() {
    // Does not ask for Pn80B itself. mnuToolsServoJog_Click() does that first, so another caller
    // has to make the same check before coming here.
    modalOpen(
        *this, "ServoJogOpenModal", ToolWindowFlag::ServoJog, QStringLiteral("mnuToolsServoJog"), [this] {
            required(required(CurrentProject(), "CurrentProject")->ServoJog(), "ServoJog")->Show_ServoJog();
        });
}

void frmMain::MechanicalSystemOpenModal() {
    // The project and its child are looked up inside the lambda, within modalOpen()'s try block.
    // Looked up before the call, a missing one would throw past the code that shows the message.
    modalOpen(*this, "MechanicalSystemOpenModal", ToolWindowFlag::MechanicalSystem,
              QStringLiteral("mnuToolsIndexerMechanicalSystem"), [this] {
                  required(required(CurrentProject(), "CurrentProject")->MechanicalSystem(),
                           "MechanicalSystem")
                      ->Show_MechanicalSystem();
              });
}

void frmMain::TuningOpenModal() {
    modalOpen(*this, "TuningOpenModal", ToolWindowFlag::Tuning, QStringLiteral("mnuToolsTuning"), [this] {
        required(required(CurrentProject(), "CurrentProject")->Tuning(), "Tuning")->Show_Tuning();
    });
}

void frmMain::InertiaRatioOpenModal() {
    modalOpen(*this, "InertiaRatioOpenModal", ToolWindowFlag::InertiaRatio,
              QStringLiteral("mnuToolsInertiaRatio"), [this] {
                  required(required(CurrentProject(), "CurrentProject")->InertiaRatio(), "InertiaRatio")
                      ->Show_InertiaRatio();
              });
}

void frmMain::ProductInfoOpenModal() {
    // The product information is the window's own object and not a project child, so no open
    // project is needed here.
    modalOpen(*this, "ProductInfoOpenModal", ToolWindowFlag::ProductInfo,
              QStringLiteral("mnuToolsProductInformation"),
              [this] { required(ProductInfo(), "clsProductInfo")->Show(); });
}

void frmMain::EditorOpenModal() {
    modalOpen(*this, "EditorOpenModal", ToolWindowFlag::Editor, QStringLiteral("mnuToolsEditor"), [this] {
        required(required(CurrentProject(), "CurrentProject")->Editor(), "Editor")->Show_Editor();
    });
}

void frmMain::HomePositionOpenModal() {
    // Made before the flag and the check mark are set, so that a missing dialog leaves both
    // untouched.
    std::unique_ptr<HomePositionDialog> dialog = ToolWindowCommands::makeHomePosition();
    if (!dialog)
        objectNotSet(QStringLiteral("frmHomePosition"));
    setOpened(ToolWindowFlag::HomePosition, true);
    setCheck(*this, QStringLiteral("mnuToolsHomePosition"), true);
    try {
        dialog->ShowModal();
        // The project is looked up only once the dialog has returned, and the dialog's changes are
        // added to its own. A project that already needs saving stays so when the dialog changed
        // nothing: true || false gives true.
        clsPL2Project* project = required(CurrentProject(), "CurrentProject");
        project->setNeedsSaving(project->NeedsSaving() || dialog->NeedsSaving());
    } catch (...) {
        // Unlike modalOpen(), this shows no message: it puts the mark and the flag back, whatever
        // was thrown, and leaves the error to the caller.
        setCheck(*this, QStringLiteral("mnuToolsHomePosition"), false);
        setOpened(ToolWindowFlag::HomePosition, false);
        throw;
    }
    setCheck(*this, QStringLiteral("mnuToolsHomePosition"), false);
    setOpened(ToolWindowFlag::HomePosition, false);
}

// ---- menu commands ----------------------------------------------------------------------------

void frmMain::mnuToolsIndexerMechanicalSystem_Click() {
    // While the flag is set the dialog is already on the screen, so the command does nothing. The
    // other modal commands below follow the same rule.
    if (!Opened(ToolWindowFlag::MechanicalSystem))
        MechanicalSystemOpenModal();
}

void frmMain::mnuToolsTuning_Click() {
    if (!Opened(ToolWindowFlag::Tuning))
        TuningOpenModal();
}

void frmMain::mnuToolsInertiaRatio_Click() {
    if (!Opened(ToolWindowFlag::InertiaRatio))
        InertiaRatioOpenModal();
}

void frmMain::mnuToolsEditor_Click() {
    if (!Opened(ToolWindowFlag::Editor))
        EditorOpenModal();
}

void frmMain::mnuToolsHomePosition_Click() {
    if (!Opened(ToolWindowFlag::HomePosition))
        HomePositionOpenModal();
}

// A modeless window can be covered by others, so choosing its command again brings it to the front
// where a modal one would do nothing. The flag alone decides between the two, which is why every
// open and close must keep it current.
#define QUINDALORE_MODELESS_CLICK(Command, Kind, Getter)                                                     \
    void frmMain::Command##_Click() {                                                                        \
        if (!Opened(ToolWindowFlag::Kind))                                                                   \
            Kind##Open();                                                                                    \
        else                                                                                                 \
            required(required(CurrentProject(), "CurrentProject")->Getter(), #Getter)->BringToFront();       \
    }

QUINDALORE_MODELESS_CLICK(mnuToolsIndexerInterface, Interface, Interface)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerFlexibleIO, FlexibleIO, FlexibleIO)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerOverTravel, OverTravel, OverTravel)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerHoming, Homing, Homing)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerPosition, Position, Position)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerJog, Jog, Jog)
QUINDALORE_MODELESS_CLICK(mnuToolsIndexerZone, Zone, Zone)

#undef QUINDALORE_MODELESS_CLICK

void frmMain::mnuToolsMonitoring_Click() {
    // The window's own flag is tested first, so an open Monitoring window comes to the front
    // without the Terminal rule being asked. Only a first opening can be refused.
    if (Opened(ToolWindowFlag::Monitoring)) {
        required(required(CurrentProject(), "CurrentProject")->Monitoring(), "Monitoring")->BringToFront();
    } else if (Opened(ToolWindowFlag::Terminal)) {
        MsgBox(QStringLiteral("Monitoring can take place only if Terminal Emulator is closed."),
               vb::vbExclamation | vb::vbOKOnly);
    } else {
        MonitoringOpen();
    }
}

void frmMain::mnuToolsTerminal_Click() {
    if (Opened(ToolWindowFlag::Terminal)) {
        required(required(CurrentProject(), "CurrentProject")->Terminal(), "Terminal")->BringToFront();
    } else if (Opened(ToolWindowFlag::Monitoring)) {
        MsgBox(QStringLiteral("Terminal Emulator can only be used when Monitoring is closed."),
               vb::vbExclamation | vb::vbOKOnly);
    } else {
        // Shown at each new opening, but not when an open terminal is brought to the front. It
        // offers only OK, so the terminal opens after it in any case.
        MsgBox(QStringLiteral("Warning!  Careless usage of Terminal Emulator may") + CR +
                   QStringLiteral("result in bodily harm and/or machinery damage!"),
               vb::vbInformation | vb::vbOKOnly);
        TerminalOpen();
    }
}

void frmMain::mnuToolsServoJog_Click() {
    try {
        bool bIsAlwaysOn = false;
        // The device is asked at every click, before the flag is looked at, because the setting
        // may have changed since the last time.
        const std::int32_t lngResult = IsServoAlwaysOn(bIsAlwaysOn);
        // Without a clear answer the servo's mode is unknown, and Test Run is refused just as it
        // is for 'Always On'.
        if (lngResult != 0) {
            MainModule::DisplayError(
                session(), lngResult,
                QStringLiteral("Cannot determine if servo is 'Always On'!  Cannot perform Test Run!"));
            return;
        }
        if (bIsAlwaysOn) {
            MsgBox(
                QStringLiteral("Cannot perform Test Run while servo is set to 'Always Servo On' at Pn80B!"),
                vb::vbExclamation | vb::vbOKOnly);
            return;
        }
        if (!Opened(ToolWindowFlag::ServoJog))
            ServoJogOpenModal();
    } catch (const std::exception& e) {
        showError(QStringLiteral("frmMain.mnuToolsServoJog_Click: "), e);
    }
}

// Returns 0 when the answer could be read, else the device's error code, or -1 for a reply that is
// no finite number. `bIsAlwaysOn` is written only when 0 is returned, so callers must look at the
// result first.
std::int32_t frmMain::IsServoAlwaysOn(bool& bIsAlwaysOn) {
    QString sParmVal;
    const std::int32_t lngResult =
        required(Pelta2(), "Pelta2")->GetParameter(QStringLiteral("80B"), sParmVal);
    if (lngResult != 0)
        return lngResult;
    // A reply that is not a number says as little as an empty one.
    bool ok = false;
    const QString text = sParmVal.trimmed();
    // Whole numbers are read directly, other forms as a decimal that is then rounded: "2" gives 2
    // at once, while "2.0" fails here, is read as 2.0 below and rounds to 2. An empty reply fails
    // both ways and gives -1.
    qint64 lParmVal = text.toLongLong(&ok);
    if (!ok) {
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return -1;
        lParmVal = std::llround(value);
    }
    // Only the value 2 means always on; any other number lets Test Run go ahead.
    bIsAlwaysOn = lParmVal == 2;
    return 0;
}

void frmMain::LaunchAllIndexerParameters() {
    // The first four windows are modeless, so each call returns at once. The mechanical system
    // dialog is modal and comes last: placed earlier, it would hold back the windows after it
    // until it was closed.
    mnuToolsIndexerFlexibleIO_Click();
    mnuToolsIndexerHoming_Click();
    mnuToolsIndexerInterface_Click();
    mnuToolsIndexerOverTravel_Click();
    mnuToolsIndexerMechanicalSystem_Click();
}

void frmMain::LaunchAllIndexerTables() {
    // All three are modeless. Those already open are brought to the front instead of being opened
    // again, so this can be called repeatedly.
    mnuToolsIndexerPosition_Click();
    mnuToolsIndexerJog_Click();
    mnuToolsIndexerZone_Click();
}
