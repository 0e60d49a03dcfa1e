/*
 * Builds the program's main window around an MDI area and ties its menus, toolbars, status bar and
 * serial-port signals to the controllers that do the work. Static tables describe the menu bar,
 * the enabling rules and the tools; buildMenus turns them into entries whose commands commandFor
 * binds to a method of the window or of a controller. Controllers call back through WindowState,
 * which forwards the shared-state interface to the window. Construction order matters: the state
 * must exist before buildWindow runs, and the controllers before the objects that take references
 * to them. The destructor cuts connections first, because the project and the area's children
 * outlive the window's own part.
 */
#include "mainwindow/frmMain.h"

#include "mainwindow/FileController.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/OnlineController.h"
#include "mainwindow/ToolWindowController.h"
#include "mainwindow/TransferController.h"

#include "mainwindow/ChildAccessKeys.h"
#include "mainwindow/DocumentArea.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/MainStatusBar.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Painting.h"
#include "platform/Pictures.h"
#include "platform/SerialPort.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "project/frmAbout.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

// Bits that can be combined in MenuEntry::flags. The single-bit flags must stay below kGroupShift,
// because everything from that bit up is read back as a MenuGroup number.
enum EntryFlag : unsigned {
    Plain = 0,
    Separator = 1u << 0,
    Submenu = 1u << 1,
    Hidden = 1u << 2,
    Disabled = 1u << 3,
    Checked = 1u << 4,
    Checkable = 1u << 5,
    /// The items of the child kinds that the kind table places in a menu group, one item per kind
    /// in the group's order, each with the line's other flags; the group is kept in the bits from
    /// kGroupShift on.
    KindGroup = 1u << 6,
};

constexpr unsigned kGroupShift = 8;

// Packs a group into the flags; the shift binds tighter than the or. A group with the value 3
// gives 64 | 768 = 832, and adding Checkable gives 864.
constexpr unsigned kindsIn(MenuGroup group) {
    return KindGroup | static_cast<unsigned>(group) << kGroupShift;
}

// The shift drops the low eight bits, so the other flags don't disturb the result: 864 >> 8 is 3
// again. The result means something only when KindGroup is set; without it a plain line would
// yield group 0.
MenuGroup groupOf(unsigned flags) {
    return static_cast<MenuGroup>(flags >> kGroupShift);
}

/// One line of the menu bar: depth 0 is a menu of the bar, 1 an item of that menu, 2 an item of
/// the submenu above it. Unnamed separators carry no name, nor do the lines of kinds (KindGroup).
/// `command` is the item's procedure, or `transfer` the transfer controller's; menus, separators,
/// the recent-file items (bound by number in commandFor) and the items of a kind (bound by their
/// kind in buildMenus) have neither.
struct MenuEntry {
    int depth;
    const char* name = nullptr;
    const char* caption = nullptr;
    const char* shortcut = nullptr;
    unsigned flags = Plain;
    // Pointers to members of different classes have different types, so each target class has its
    // own column. A line should fill at most one of them: commandFor tests them in the order
    // command, transfer, module, online, file and takes the first that is set.
    void (frmMain::*command)() = nullptr;
    void (TransferController::*transfer)() = nullptr;
    void (ModuleController::*module)() = nullptr;
    void (OnlineController::*online)() = nullptr;
    void (FileController::*file)() = nullptr;
};

using G = MenuGroup;

// clang-format off
const MenuEntry kMenuBar[] = {
    {.depth = 0, .name = "mnuFile", .caption = "&File", .flags = Submenu},
    {.depth = 1, .name = "mnuFileNew", .caption = "&New Project...", .shortcut = "Ctrl+N", .file = &FileController::mnuFileNew_Click},
    {.depth = 1, .name = "mnuFileOpen", .caption = "&Open Project...", .shortcut = "Ctrl+O", .file = &FileController::mnuFileOpen_Click},
    {.depth = 1, .flags = Separator},
    {.depth = 1, .name = "mnuFileSave", .caption = "&Save Project", .shortcut = "Ctrl+S", .file = &FileController::mnuFileSave_Click},
    {.depth = 1, .name = "mnuFileSaveAs", .caption = "Save Project &As...", .file = &FileController::mnuFileSaveAs_Click},
    {.depth = 1, .name = "mnuFileRevert", .caption = "&Revert", .flags = Hidden, .file = &FileController::mnuFileRevert_Click},
    {.depth = 1, .flags = Separator},
    {.depth = 1, .name = "mnuFilePageSetup", .caption = "Page Set&up...", .flags = Hidden, .file = &FileController::mnuFilePageSetup_Click},
    {.depth = 1, .name = "mnuFilePrint", .caption = "&Print...", .shortcut = "Ctrl+P", .file = &FileController::mnuFilePrint_Click},
    {.depth = 1, .flags = Separator},
    {.depth = 1, .name = "mnuFileMRU1", .caption = "&1", .flags = Hidden},
    {.depth = 1, .name = "mnuFileMRU2", .caption = "&2", .flags = Hidden},
    {.depth = 1, .name = "mnuFileMRU3", .caption = "&3", .flags = Hidden},
    {.depth = 1, .name = "mnuFileMRU4", .caption = "&4", .flags = Hidden},
    {.depth = 1, .name = "mnuFileMRU5", .caption = "&5", .flags = Hidden},
    {.depth = 1, .name = "mnuFileBar5", .flags = Separator | Hidden},
    {.depth = 1, .name = "mnuFileExit", .caption = "E&xit", .command = &frmMain::mnuFileExit_Click},

    {.depth = 0, .name = "mnuEdit", .caption = "&Edit", .flags = Submenu},
    {.depth = 1, .name = "mnuEditUndo", .caption = "&Undo", .shortcut = "Ctrl+Z", .flags = Hidden | Disabled, .command = &frmMain::mnuEditUndo_Click},
    {.depth = 1, .name = "mnuEditRedo", .caption = "&Redo", .shortcut = "Ctrl+Y", .flags = Hidden | Disabled, .command = &frmMain::mnuEditRedo_Click},
    {.depth = 1, .name = "mnuEditBar0", .flags = Separator | Hidden},
    {.depth = 1, .name = "mnuEditCut", .caption = "Cu&t", .shortcut = "Ctrl+X", .command = &frmMain::mnuEditCut_Click},
    {.depth = 1, .name = "mnuEditCopy", .caption = "&Copy", .shortcut = "Ctrl+C", .command = &frmMain::mnuEditCopy_Click},
    {.depth = 1, .name = "mnuEditPaste", .caption = "&Paste", .shortcut = "Ctrl+V", .command = &frmMain::mnuEditPaste_Click},

    {.depth = 0, .name = "mnuView", .caption = "&View", .flags = Submenu},
    {.depth = 1, .name = "mnuViewToolbar", .caption = "&Toolbar", .flags = Submenu},
    {.depth = 2, .name = "mnuViewToolbarStandard", .caption = "&Standard", .flags = Checkable | Checked, .module = &ModuleController::mnuViewToolbarStandard_Click},
    {.depth = 2, .name = "mnuViewToolbarModule", .caption = "&Module", .flags = Checkable | Checked, .module = &ModuleController::mnuViewToolbarModule_Click},
    {.depth = 1, .name = "mnuViewStatusBar", .caption = "&Status Bar", .flags = Checkable | Checked, .module = &ModuleController::mnuViewStatusBar_Click},

    {.depth = 0, .name = "mnuModule", .caption = "&Module", .flags = Submenu},
    {.depth = 1, .name = "mnuModuleTestRun", .caption = "&Test Run", .flags = Checkable, .module = &ModuleController::mnuModuleTestRun_Click},
    {.depth = 1, .name = "mnuModuleIndexer", .caption = "&Indexer Setup", .flags = Checkable, .module = &ModuleController::mnuModuleIndexer_Click},
    {.depth = 1, .name = "mnuModuleTuning", .caption = "&Gain Setup && Tuning", .flags = Checkable, .module = &ModuleController::mnuModuleTuning_Click},
    {.depth = 1, .name = "mnuModuleMonitoring", .caption = "&Monitoring && Troubleshooting", .flags = Checkable, .module = &ModuleController::mnuModuleMonitoring_Click},
    {.depth = 1, .name = "mnuModuleEditor", .caption = "Parameter &Editor", .flags = Checkable, .module = &ModuleController::mnuModuleEditor_Click},

    {.depth = 0, .name = "mnuTools", .caption = "&Tools", .flags = Submenu},
    {.depth = 1, .flags = Checkable | kindsIn(G::ToolsFirst)},
    {.depth = 1, .name = "mnuToolsIndexer", .caption = "&Indexer Setup", .flags = Submenu},
    {.depth = 2, .flags = Checkable | kindsIn(G::IndexerSystem)},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .flags = Checkable | kindsIn(G::IndexerParameters)},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .flags = Checkable | kindsIn(G::IndexerTables)},
    {.depth = 1, .flags = Checkable | kindsIn(G::ToolsMore)},
    {.depth = 1, .name = "mnuToolsProductInformation", .caption = "&Product Information", .flags = Checkable, .command = &frmMain::mnuToolsProductInformation_Click},
    {.depth = 1, .flags = Checkable | kindsIn(G::ToolsLast)},
    {.depth = 1, .flags = Separator},
    {.depth = 1, .name = "mnuToolsCommunicationsSettings", .caption = "Communications &Settings", .flags = Checkable, .online = &OnlineController::mnuToolsCommunicationsSettings_Click},
    {.depth = 1, .name = "mnuToolsOnline", .caption = "O&nline", .shortcut = "F6", .online = &OnlineController::mnuToolsOnline_Click},
    {.depth = 1, .name = "mnuToolsOffline", .caption = "O&ffline", .shortcut = "Shift+F6", .online = &OnlineController::mnuToolsOffline_Click},
    {.depth = 1, .name = "mnuToolsDownload", .caption = "&Download", .flags = Submenu},
    {.depth = 2, .name = "mnuToolsDownloadAll", .caption = "Download &All", .transfer = &TransferController::mnuToolsDownloadAll_Click},
    {.depth = 2, .name = "mnuToolsDownloadNew", .caption = "Download &New", .transfer = &TransferController::mnuToolsDownloadNew_Click},
    {.depth = 1, .name = "mnuToolsUpload", .caption = "&Upload", .flags = Submenu},
    {.depth = 2, .name = "mnuToolsUploadAll", .caption = "&Upload All", .transfer = &TransferController::mnuToolsUploadAll_Click},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .name = "mnuToolsUploadParameterAll", .caption = "All &Parameters", .transfer = &TransferController::mnuToolsUploadParameterAll_Click},
    {.depth = 2, .flags = kindsIn(G::UploadParameters)},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .name = "mnuToolsUploadTableAll", .caption = "All &Tables", .transfer = &TransferController::mnuToolsUploadTableAll_Click},
    {.depth = 2, .flags = kindsIn(G::UploadTables)},
    {.depth = 1, .name = "mnuToolsResetFactoryDefaults", .caption = "&Reset to Factory Defaults", .flags = Submenu},
    {.depth = 2, .name = "mnuToolsResetDefaultsAll", .caption = "&All Defaults", .transfer = &TransferController::mnuToolsResetDefaultsAll_Click},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .name = "mnuToolsResetParametersAll", .caption = "All &Parameters", .transfer = &TransferController::mnuToolsResetParametersAll_Click},
    {.depth = 2, .flags = Separator},
    {.depth = 2, .name = "mnuToolsResetTablesAll", .caption = "All &Tables", .transfer = &TransferController::mnuToolsResetTablesAll_Click},
    {.depth = 2, .name = "mnuToolsResetTableIndex", .caption = "&Index Table", .transfer = &TransferController::mnuToolsResetTableIndex_Click},
    {.depth = 2, .name = "mnuToolsResetTableJog", .caption = "&Jog Table", .transfer = &TransferController::mnuToolsResetTableJog_Click},
    {.depth = 2, .name = "mnuToolsResetTableZone", .caption = "&Zone Table", .transfer = &TransferController::mnuToolsResetTableZone_Click},
    {.depth = 1, .name = "mnuToolsHomePosition", .caption = "&Home Position", .flags = Checkable},

    {.depth = 0, .name = "mnuWindow", .caption = "&Window", .flags = Submenu},
    {.depth = 1, .name = "mnuWindowCascade", .caption = "&Cascade", .command = &frmMain::mnuWindowCascade_Click},
    {.depth = 1, .name = "mnuWindowTileHorizontal", .caption = "Tile &Horizontally", .command = &frmMain::mnuWindowTileHorizontal_Click},
    {.depth = 1, .name = "mnuWindowTileVertical", .caption = "Tile &Vertically", .command = &frmMain::mnuWindowTileVertical_Click},

    {.depth = 0, .name = "mnuHelp", .caption = "&Help", .flags = Submenu},
    {.depth = 1, .name = "mnuHelpContents", .caption = "&Contents", .shortcut = "F1", .command = &frmMain::mnuHelpContents_Click},
    {.depth = 1, .name = "mnuHelpSearchForHelpOn", .caption = "&Search For Help On...", .command = &frmMain::mnuHelpSearchForHelpOn_Click},
    {.depth = 1, .flags = Separator},
    {.depth = 1, .name = "mnuHelpAbout", .caption = "&About...", .command = &frmMain::mnuHelpAbout_Click},
};
// clang-format on

/// The enabling rule each menu of the bar runs when it drops down, and before a key of its items.
const struct MenuRule {
    const char* menu;
    void (frmMain::*rule)();
    // Used when rule is null, so each row has to set one of the two; the callback in buildMenus
    // calls this pointer without testing it.
    void (ModuleController::*moduleRule)() = nullptr;
} kMenuRules[] = {{"mnuFile", &frmMain::mnuFile_Click},
                  {"mnuEdit", &frmMain::mnuEdit_Click},
                  {"mnuModule", nullptr, &ModuleController::mnuModule_Click},
                  {"mnuTools", &frmMain::mnuTools_Click}};

/// One toolbar tool: key, caption, tool tip, the menu command it runs and the standard icon-theme
/// name of its picture. A null key is a separator.
struct ToolEntry {
    const char* key;
    const char* caption;
    const char* tip;
    // Refers to a MenuEntry by its name in kMenuBar. Renaming a menu item therefore means changing
    // this string too; the compiler won't notice a mismatch.
    const char* command;
    const char* icon;
    bool checkable;
};

// clang-format off
const ToolEntry kStandardTools[] = {
    {"New", "New Project", "New Project", "mnuFileNew", "document-new", false},
    {"Open", "Open Project", "Open Project", "mnuFileOpen", "document-open", false},
    {"Save", "Save Project", "Save Project", "mnuFileSave", "document-save", false},
    {nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"Print", "Print", "Print", "mnuFilePrint", "document-print", false},
    {nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"Cut", "Cut", "Cut", "mnuEditCut", "edit-cut", false},
    {"Copy", "Copy", "Copy", "mnuEditCopy", "edit-copy", false},
    {"Paste", "Paste", "Paste", "mnuEditPaste", "edit-paste", false},
    {nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"Undo", "Undo", "Undo", "mnuEditUndo", "edit-undo", false},
    {"Redo", "Redo", "Redo", "mnuEditRedo", "edit-redo", false},
};

// The five checkable tools run menu items that are themselves Checkable, while Upload and Download
// run plain commands and have no checked state.
const ToolEntry kModuleTools[] = {
    {"Upload", "Upload All", "Upload Parameters from Servo", "mnuToolsUploadAll", "go-up", false},
    {"Download", "Download New", "Download Parameters to Servo", "mnuToolsDownloadNew", "go-down", false},
    {nullptr, nullptr, nullptr, nullptr, nullptr, false},
    {"TestRun", "Test Run", "Test Run", "mnuModuleTestRun", "media-playback-start", true},
    {"Indexer", "Indexer Setup", "Indexer Setup", "mnuModuleIndexer", "format-justify-fill", true},
    {"Tuning", "Gain Settings and Tuning", "Gain Settings and Tuning", "mnuModuleTuning", "preferences-system", true},
    {"Monitoring", "Monitoring and Troubleshooting", "Monitoring and Troubleshooting", "mnuModuleMonitoring", "utilities-system-monitor", true},
    {"Editor", "Direct Parameter Editor", "Direct Parameter Editor", "mnuModuleEditor", "accessories-text-editor", true},
};
// clang-format on

template <size_t N>
MainMenus::Bar toolBar(const char* name, const char* caption, const ToolEntry (&tools)[N]) {
    // The table is taken as a reference to an array, so its length N is deduced and needs no end
    // marker. A null key is a separator in the middle of the table and doesn't end it.
    MainMenus::Bar bar{QString::fromLatin1(name), QString::fromLatin1(caption), {}};
    for (const ToolEntry& t : tools) {
        // A separator is passed on as a default-constructed Tool. kStandardTools thus yields
        // twelve tools, three of them separators.
        if (!t.key) {
            bar.tools.append(MainMenus::Tool{});
            continue;
        }
        bar.tools.append({QString::fromLatin1(t.key), QString::fromLatin1(t.caption),
                          QString::fromLatin1(t.tip), QString::fromLatin1(t.command),
                          Pictures::themed(QLatin1String(t.icon)), t.checkable});
    }
    return bar;
}

} // namespace

// Adapter between the controllers, which know only MainWindowState, and the window. The overrides
// hand the call to the window method of the same name; dialogParent gives the window itself as the
// parent for dialogs. As a nested class it may call members of frmMain that aren't public.
class frmMain::WindowState final : public MainWindowState {
public:
    // Runs from the window's initializer list, when the window is only partly constructed. It may
    // keep the reference but must not call anything on the window yet.
    WindowState(frmMain& window, Session& session) : MainWindowState(session), m_window(window) {}
    explicit WindowState(frmMain& window) : m_window(window) {}

    void UpdateStatusText(const QString& status) override { m_window.UpdateStatusText(status); }
    void ReadFromRegistryMotorSize() override { m_window.ReadFromRegistryMotorSize(); }
    void EnableInitialMenuOptions(bool enable) override { m_window.EnableInitialMenuOptions(enable); }
    void StartPelta2() override { m_window.StartPelta2(); }
    void PreOnline() override { m_window.PreOnline(); }
    void PostOnline() override { m_window.PostOnline(); }
    void PostOffline() override { m_window.PostOffline(); }
    QWidget* dialogParent() const override { return &m_window; }
    // The shared pointer is moved on, so the parameter is empty afterwards and no extra reference
    // to the project is held here.
    bool setCurrentProject(std::shared_ptr<clsPL2Project> project) override {
        return m_window.setCurrentProject(std::move(project));
    }
    bool CommandLineOpenProject(const QString& fileName) override {
        return m_window.CommandLineOpenProject(fileName);
    }
    void LaunchOpenProjectDialog() override { m_window.LaunchOpenProjectDialog(); }
    void TuningDownload() override { m_window.TuningDownload(); }
    std::int32_t ActiveFormType() override { return m_window.ActiveFormType(); }
    void UpdateEditIconToolButtons() override { m_window.UpdateEditIconToolButtons(); }

protected:
    void clsPelta2_CommunicationDown() override { m_window.clsPelta2_CommunicationDown(); }

private:
    // Not owned. The window owns this object through m_state, so the reference stays valid for as
    // long as the object exists.
    frmMain& m_window;
};

// m_state is created in the initializer list because buildWindow already needs it: the controllers
// take *m_state, and session() reads through it.
frmMain::frmMain(QWidget* parent) : QMainWindow(parent), m_state(std::make_unique<WindowState>(*this)) {
    buildWindow();
}

// Same construction, but on a session supplied by the caller, which the state is given as a
// reference.
frmMain::frmMain(Session& session, QWidget* parent)
    : QMainWindow(parent), m_state(std::make_unique<WindowState>(*this, session)) {
    buildWindow();
}

// A const method can return a modifiable reference because the constness of the window doesn't
// extend to what the unique_ptr points to.
MainWindowState& frmMain::state() const {
    return *m_state;
}

Session& frmMain::session() const {
    return m_state->session();
}

// Connected to the port's aboutToWait signal. Unlike paintWhileWaiting it shows the status that is
// due rather than the current one, and it leaves out the repainting of uncovered areas.
void frmMain::showWhileAnswerComes() {
    // The command just sent and its answer keep the line busy for several milliseconds: the status
    // due to be shown is shown and painted meanwhile, not after the answer, when the next command
    // would wait for it. Nothing but painting runs here, as below.
    if (m_statusBar)
        m_statusBar->showDueWhileWaiting();
    Painting::paintPending();
}

// Connected to the port's stillWaiting signal, so it runs inside the wait of whoever is talking to
// the device. Don't process general events here: a click or a close handled at this point would
// re-enter code that is still in the middle of an exchange.
void frmMain::paintWhileWaiting() {
    // Nothing but painting runs here: any other event could start something that the caller
    // waiting on the device does not expect (a window closed under its modal loop).
    if (m_statusBar)
        m_statusBar->showCurrent();
    // What changed is painted and put on the screen, and what the window system uncovered meanwhile;
    // nothing else, so that a remote screen gets nothing while nothing changes.
    Painting::paintPending();
    Painting::showUncovered();
}

// Called once by either constructor. The steps depend on each other: the icon theme fallback is
// set before buildMenus fetches the tool pictures, the MDI area exists before DocumentArea and the
// menus take a reference to it, and the file controller exists before HandOverListener receives
// it. The edit buttons are updated last, when the menus are in place.
void frmMain::buildWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quindalore"));
    // Every window of the program, the document windows included, shows the program's icon.
    Pictures::useThemeFallback();
    QApplication::setWindowIcon(Pictures::programIcon());
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    // A tool window larger than the area stays reachable.
    m_mdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdiArea);
    new DocumentArea(*m_mdiArea, session());
    m_toolWindows = new ToolWindowController(*this);
    m_transfers = new TransferController(*this, *m_state);
    m_modules = new ModuleController(*this, *m_state);
    m_settings = new MainWindowSettings(*this, *m_state);
    m_online = new OnlineController(*this, *m_state);
    m_files = new FileController(*this, *m_state);
    m_handOver = new HandOverListener(*this, session(), *m_files);
    buildMenus();
    // The statusShown handler below calls UpdateStatusText qualified with MainWindowState. That
    // bypasses the override in WindowState, which would send the text back to the window instead
    // of storing it through the base class.
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    // The session keeps the status shown for windows that read it back.
    connect(m_statusBar, &MainStatusBar::statusShown, this,
            [this](const QString& status) { m_state->MainWindowState::UpdateStatusText(status); });
    // Both connections name this window as the receiver, so Qt drops them when the window is
    // destroyed, even if the port lives on.
    connect(session().Comm(), &SerialPort::aboutToWait, this, &frmMain::showWhileAnswerComes);
    connect(session().Comm(), &SerialPort::stillWaiting, this, &frmMain::paintWhileWaiting);
    // A default QSize is invalid, so no room is asked for and the window starts at three quarters
    // of the screen.
    setFirstRunRoom(QSize());
    new ChildAccessKeys(this);
    WindowList::add(this, QStringLiteral("frmMain"));
    // The provider below is stored outside the window and could be asked after the area is gone.
    // QPointer turns null when the area is deleted, where a raw pointer would dangle.
    QPointer<QMdiArea> area = m_mdiArea;
    // Gives the widget inside the active subwindow, not the QMdiSubWindow frame around it, and
    // null when no child is active.
    WindowList::setActiveChildProvider([area]() -> QWidget* {
        if (!area || !area->activeSubWindow())
            return nullptr;
        return area->activeSubWindow()->widget();
    });
    // Cut, Copy and Paste follow the active child window; with none (at start, or after the last
    // one closed) they are off.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateEditIconToolButtons(); });
    // No activation has been signalled yet at this point, so the buttons get their starting state
    // from this explicit call.
    UpdateEditIconToolButtons();
}

// Sizes and centres the window so that the document area can hold room, as far as the screen
// allows. On an available area of 1920 x 1040 the start value is 1440 x 780; if room is 1500 x 700
// and menus and bars take 4 x 100, the wish grows to 1504 x 800. An invalid room skips that
// growth, and without a screen the geometry is left as it was.
void frmMain::setFirstRunRoom(const QSize& room) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize wanted = available.size() * 3 / 4;
    if (room.isValid()) {
        // What the frame takes around the document area: menus, bars and the status bar.
        resize(wanted);
        // Forces the layout to be worked out now. Otherwise the area could still have its size
        // from before the resize, and the difference taken below would be wrong.
        layout()->invalidate();
        layout()->activate();
        const QSize chrome = size() - m_mdiArea->size();
        // Takes the larger value for width and height separately, so a small room never shrinks
        // the window below the three quarters.
        wanted = wanted.expandedTo(room + chrome);
    }
    // The window manager's title bar and borders come on top of the window's own size.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2;
    const QSize decorations(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    // The limit is applied after the growth and so wins over it: a room larger than the screen is
    // cut, and the area's scroll bars reach the rest.
    wanted = wanted.boundedTo(available.size() - decorations);
    QRect created(QPoint(), wanted);
    created.moveCenter(available.center());
    // setGeometry takes the rectangle without the frame, so the top has to leave space for the
    // title bar. With a border of 2 and a title bar of 24, decorations are 4 x 28. A window cut to
    // 1012 high on a 1040 high screen would be centred at 14; it is moved to 26, its lower edge
    // with the border then ending exactly at 1040.
    created.moveTop(std::max(available.top() + decorations.height() - border, created.top()));
    setGeometry(created);
}

frmMain::~frmMain() {
    // The shared state releases the project after this window's own part is gone: no event of it
    // may reach a handler here any more.
    if (state().CurrentProject()) {
        // The null signal and slot act as wildcards: every connection from the project to this one
        // receiver is cut, while those to other receivers stay. The file controller is a receiver
        // of its own and needs its own call.
        QObject::disconnect(state().CurrentProject(), nullptr, this, nullptr);
        QObject::disconnect(state().CurrentProject(), nullptr, m_files, nullptr);
    }
    // The area's children go after this window's own part; their last activation change must not
    // reach it.
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
    // Clears the provider before the window leaves the list, so that nobody asks for the active
    // child of a window being taken down.
    WindowList::setActiveChildProvider({});
    WindowList::remove(this);
}

// ---- building ---------------------------------------------------------------------------------

void frmMain::buildMenus() {
    QList<MainMenus::Entry> entries;
    for (const MenuEntry& e : kMenuBar) {
        MainMenus::Entry entry;
        entry.depth = e.depth;
        if (e.shortcut)
            entry.keys = QKeySequence(QString::fromLatin1(e.shortcut));
        entry.separator = e.flags & Separator;
        entry.submenu = e.flags & Submenu;
        // Hidden and Disabled are stored negatively, so a line without flags comes out visible and
        // enabled.
        entry.visible = !(e.flags & Hidden);
        entry.enabled = !(e.flags & Disabled);
        entry.checkable = e.flags & Checkable;
        entry.checked = e.flags & Checked;
        if (!(e.flags & KindGroup)) {
            // Unnamed separators have a null name, which becomes an empty string; commandFor
            // matches nothing for it and returns an empty function.
            entry.name = QString::fromLatin1(e.name);
            entry.caption = QString::fromLatin1(e.caption);
            entry.command = commandFor(entry.name);
            entries << entry;
            continue;
        }
        const MenuGroup group = groupOf(e.flags);
        // The same entry is reused for each kind: the flags set above stay, while name, caption
        // and command are overwritten before the entry is copied into the list. A group without
        // kinds adds nothing.
        for (ChildKind kind : ChildKinds::inMenuGroup(group)) {
            const ChildKindRow& row = ChildKinds::row(kind);
            // A kind can have an upload item as well as a tool item. When the line's group is the
            // row's upload group, the upload texts and command apply; otherwise the item is the
            // one that runs the tool command.
            if (row.uploadGroup == group) {
                entry.name = QLatin1String(row.uploadMenuItem);
                entry.caption = QLatin1String(row.uploadCaption);
                entry.command = [this, kind] { m_transfers->uploadItem(kind); };
            } else {
                entry.name = QLatin1String(row.menuItem);
                entry.caption = QLatin1String(row.menuCaption);
                // kind is captured by value because the loop variable is gone when the item is
                // clicked. The controller is reached through this and read only at that moment.
                entry.command = [this, kind] { m_toolWindows->runToolCommand(kind); };
            }
            entries << entry;
        }
    }
    const QList<MainMenus::Bar> bars{toolBar("barStandard", "Standard", kStandardTools),
                                     toolBar("barModules", "Modules", kModuleTools)};
    // The callback receives the name of a menu and looks for its rule. View, Window and Help have
    // no row in kMenuRules, so nothing runs for them.
    m_menus = new MainMenus(*this, *m_mdiArea, entries, bars, [this](const QString& menu) {
        for (const MenuRule& r : kMenuRules) {
            if (menu != QLatin1String(r.menu))
                continue;
            // Either branch runs its rule through ErrorReporter::guarded under a name made from
            // the menu, for example frmMain.mnuModule_Click, even though that rule belongs to the
            // module controller.
            if (r.rule)
                ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(menu),
                                       [this, rule = r.rule] { (this->*rule)(); });
            else
                ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(menu),
                                       [this, rule = r.moduleRule] { (m_modules->*rule)(); });
        }
    });
}

// Finds the action for a menu item by name: first the handler columns of kMenuBar, then the items
// bound by name below. Menus, separators and unknown names get an empty function, so a caller has
// to test the result before calling it.
std::function<void()> frmMain::commandFor(const QString& name) {
    for (const MenuEntry& e : kMenuBar) {
        if (!e.name || name != QLatin1String(e.name))
            continue;
        // The member pointer is copied into the lambda, so the lambda doesn't depend on the table
        // line that the loop is visiting.
        if (e.command)
            return [this, handler = e.command] { (this->*handler)(); };
        if (e.transfer)
            return [this, handler = e.transfer] { (m_transfers->*handler)(); };
        if (e.module)
            return [this, handler = e.module] { (m_modules->*handler)(); };
        if (e.online)
            return [this, handler = e.online] { (m_online->*handler)(); };
        if (e.file)
            return [this, handler = e.file] { (m_files->*handler)(); };
    }
    // The table has no column for ToolWindowController, so this item's line carries no handler and
    // is bound here. Its name must match the one in kMenuBar.
    if (name == QLatin1String("mnuToolsHomePosition"))
        return [this] { m_toolWindows->mnuToolsHomePosition_Click(); };
    if (name.startsWith(QLatin1String("mnuFileMRU"))) {
        bool ok = false;
        // The prefix is ten characters long, so mnuFileMRU3 leaves "3" and the item opens with
        // index 3. Numbering thus starts at 1, and a name without a valid number after the prefix
        // gets no command.
        const int index = name.mid(10).toInt(&ok);
        if (ok)
            return [this, index] { m_files->mnuFileMRU_Click(index); };
    }
    return {};
}

// ---- Window -----------------------------------------------------------------------------------

void frmMain::mnuWindowCascade_Click() {
    m_mdiArea->cascadeSubWindows();
}

namespace {
/// Tiles the shown child windows: Qt::Vertical stacks them one above the other, each as wide as the
/// area (Tile Horizontally); Qt::Horizontal puts them side by side, each as high as the area.
void tileSubWindows(QMdiArea* area, Qt::Orientation stacking) {
    // Collected first because the size of each tile depends on how many windows take part. Hidden
    // and minimized ones are left where they are.
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (w->isVisible() && !w->isMinimized())
            shown << w;
    }
    // Besides having nothing to do, an empty list must stop here because the count is a divisor
    // below.
    if (shown.isEmpty())
        return;
    const QRect bounds = area->viewport()->rect();
    const int count = static_cast<int>(shown.size());
    // Integer division, so a few pixels may stay free at the far edge. Three windows stacked in an
    // area 700 high get 233 each, at 0, 233 and 466, and the last ends at 699.
    const int height = stacking == Qt::Vertical ? bounds.height() / count : bounds.height();
    const int width = stacking == Qt::Vertical ? bounds.width() : bounds.width() / count;
    for (int i = 0; i < count; ++i) {
        // Takes a maximized window back to its normal state first, so that the geometry set next
        // applies to it as a tile.
        shown[i]->showNormal();
        if (stacking == Qt::Vertical)
            shown[i]->setGeometry(0, i * height, width, height);
        else
            shown[i]->setGeometry(i * width, 0, width, height);
    }
}
} // namespace

void frmMain::mnuWindowTileHorizontal_Click() {
    tileSubWindows(m_mdiArea, Qt::Vertical);
}

void frmMain::mnuWindowTileVertical_Click() {
    tileSubWindows(m_mdiArea, Qt::Horizontal);
}

// ---- Edit: Undo and Redo exist for the toolbar and change nothing -----------------------------

void frmMain::mnuEditUndo_Click() {}

void frmMain::mnuEditRedo_Click() {}

// ---- Tools: product information guard ---------------------------------------------------------

void frmMain::mnuToolsProductInformation_Click() {
    if (m_transfers->refuseWhileTransferRuns())
        return;
    if (state().Opened(ChildKind::Monitoring) || state().Opened(ChildKind::Terminal)) {
        MsgBox(QStringLiteral(
                   "Product Information can only be viewed when\rMonitoring and Terminal Emulator are "
                   "closed."),
               vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (!state().Opened(ToolWindowFlag::ProductInfo))
        m_toolWindows->ProductInfoOpenModal();
}

// ---- Help -------------------------------------------------------------------------------------

void frmMain::mnuHelpContents_Click() {
    Utility::help()->LaunchQX410HelpFile(0, 0);
}

void frmMain::mnuHelpSearchForHelpOn_Click() {
    Utility::help()->SearchHelpFile();
}

// The about object is a local and is destroyed when this method returns, so nothing may keep a
// pointer to it.
void frmMain::mnuHelpAbout_Click() {
    if (m_transfers->refuseWhileTransferRuns())
        return;
    clsPL2About about;
    about.Show(this);
}

// ---- File: the enabling rule (the commands are the file controller's) -------------------------

bool frmMain::CommandLineOpenProject(const QString& strFileName) {
    return m_files->CommandLineOpenProject(strFileName);
}

void frmMain::LaunchOpenProjectDialog() {
    m_files->LaunchOpenProjectDialog();
}

// Goes through the normal close event instead of quitting outright, so whatever handles that event
// can still refuse.
void frmMain::mnuFileExit_Click() {
    close();
}

// The rule for mnuFile in kMenuRules. The state is worked out afresh on each run, so nothing has
// to update these items when a project is opened or closed. New, Open and Exit aren't touched.
void frmMain::mnuFile_Click() {
    clsPL2Project* project = state().CurrentProject();
    m_menus->setItemEnabled(QStringLiteral("mnuFileSave"), project != nullptr);
    m_menus->setItemEnabled(QStringLiteral("mnuFileSaveAs"), project != nullptr);
    m_menus->setItemEnabled(QStringLiteral("mnuFilePrint"), project != nullptr);
    // The null test comes first and short-circuits, so BackupExists is asked only when there is a
    // project.
    m_menus->setItemEnabled(QStringLiteral("mnuFileRevert"), project && project->BackupExists());
}
