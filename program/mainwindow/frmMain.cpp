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
#include "platform/Pictures.h"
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

constexpr unsigned kindsIn(MenuGroup group) {
    return KindGroup | static_cast<unsigned>(group) << kGroupShift;
}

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
    const char* name;
    const char* caption;
    const char* shortcut;
    unsigned flags;
    void (frmMain::*command)();
    void (TransferController::*transfer)() = nullptr;
    void (ModuleController::*module)() = nullptr;
    void (OnlineController::*online)() = nullptr;
    void (FileController::*file)() = nullptr;
};

using G = MenuGroup;

// clang-format off
const MenuEntry kMenuBar[] = {
    {0, "mnuFile", "&File", nullptr, Submenu, nullptr},
    {1, "mnuFileNew", "&New Project...", "Ctrl+N", Plain, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFileNew_Click},
    {1, "mnuFileOpen", "&Open Project...", "Ctrl+O", Plain, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFileOpen_Click},
    {1, nullptr, nullptr, nullptr, Separator, nullptr},
    {1, "mnuFileSave", "&Save Project", "Ctrl+S", Plain, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFileSave_Click},
    {1, "mnuFileSaveAs", "Save Project &As...", nullptr, Plain, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFileSaveAs_Click},
    {1, "mnuFileRevert", "&Revert", nullptr, Hidden, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFileRevert_Click},
    {1, nullptr, nullptr, nullptr, Separator, nullptr},
    {1, "mnuFilePageSetup", "Page Set&up...", nullptr, Hidden, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFilePageSetup_Click},
    {1, "mnuFilePrint", "&Print...", "Ctrl+P", Plain, nullptr, nullptr, nullptr, nullptr, &FileController::mnuFilePrint_Click},
    {1, nullptr, nullptr, nullptr, Separator, nullptr},
    {1, "mnuFileMRU1", "&1", nullptr, Hidden, nullptr},
    {1, "mnuFileMRU2", "&2", nullptr, Hidden, nullptr},
    {1, "mnuFileMRU3", "&3", nullptr, Hidden, nullptr},
    {1, "mnuFileMRU4", "&4", nullptr, Hidden, nullptr},
    {1, "mnuFileMRU5", "&5", nullptr, Hidden, nullptr},
    {1, "mnuFileBar5", nullptr, nullptr, Separator | Hidden, nullptr},
    {1, "mnuFileExit", "E&xit", nullptr, Plain, &frmMain::mnuFileExit_Click},

    {0, "mnuEdit", "&Edit", nullptr, Submenu, nullptr},
    {1, "mnuEditUndo", "&Undo", "Ctrl+Z", Hidden | Disabled, &frmMain::mnuEditUndo_Click},
    {1, "mnuEditRedo", "&Redo", "Ctrl+Y", Hidden | Disabled, &frmMain::mnuEditRedo_Click},
    {1, "mnuEditBar0", nullptr, nullptr, Separator | Hidden, nullptr},
    {1, "mnuEditCut", "Cu&t", "Ctrl+X", Plain, &frmMain::mnuEditCut_Click},
    {1, "mnuEditCopy", "&Copy", "Ctrl+C", Plain, &frmMain::mnuEditCopy_Click},
    {1, "mnuEditPaste", "&Paste", "Ctrl+V", Plain, &frmMain::mnuEditPaste_Click},

    {0, "mnuView", "&View", nullptr, Submenu, nullptr},
    {1, "mnuViewToolbar", "&Toolbar", nullptr, Submenu, nullptr},
    {2, "mnuViewToolbarStandard", "&Standard", nullptr, Checkable | Checked, nullptr, nullptr, &ModuleController::mnuViewToolbarStandard_Click},
    {2, "mnuViewToolbarModule", "&Module", nullptr, Checkable | Checked, nullptr, nullptr, &ModuleController::mnuViewToolbarModule_Click},
    {1, "mnuViewStatusBar", "&Status Bar", nullptr, Checkable | Checked, nullptr, nullptr, &ModuleController::mnuViewStatusBar_Click},

    {0, "mnuModule", "&Module", nullptr, Submenu, nullptr},
    {1, "mnuModuleTestRun", "&Test Run", nullptr, Checkable, nullptr, nullptr, &ModuleController::mnuModuleTestRun_Click},
    {1, "mnuModuleIndexer", "&Indexer Setup", nullptr, Checkable, nullptr, nullptr, &ModuleController::mnuModuleIndexer_Click},
    {1, "mnuModuleTuning", "&Gain Setup && Tuning", nullptr, Checkable, nullptr, nullptr, &ModuleController::mnuModuleTuning_Click},
    {1, "mnuModuleMonitoring", "&Monitoring && Troubleshooting", nullptr, Checkable, nullptr, nullptr, &ModuleController::mnuModuleMonitoring_Click},
    {1, "mnuModuleEditor", "Parameter &Editor", nullptr, Checkable, nullptr, nullptr, &ModuleController::mnuModuleEditor_Click},

    {0, "mnuTools", "&Tools", nullptr, Submenu, nullptr},
    {1, nullptr, nullptr, nullptr, Checkable | kindsIn(G::ToolsFirst), nullptr},
    {1, "mnuToolsIndexer", "&Indexer Setup", nullptr, Submenu, nullptr},
    {2, nullptr, nullptr, nullptr, Checkable | kindsIn(G::IndexerSystem), nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, nullptr, nullptr, nullptr, Checkable | kindsIn(G::IndexerParameters), nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, nullptr, nullptr, nullptr, Checkable | kindsIn(G::IndexerTables), nullptr},
    {1, nullptr, nullptr, nullptr, Checkable | kindsIn(G::ToolsMore), nullptr},
    {1, "mnuToolsProductInformation", "&Product Information", nullptr, Checkable, &frmMain::mnuToolsProductInformation_Click},
    {1, nullptr, nullptr, nullptr, Checkable | kindsIn(G::ToolsLast), nullptr},
    {1, nullptr, nullptr, nullptr, Separator, nullptr},
    {1, "mnuToolsCommunicationsSettings", "Communications &Settings", nullptr, Checkable, nullptr, nullptr, nullptr, &OnlineController::mnuToolsCommunicationsSettings_Click},
    {1, "mnuToolsOnline", "O&nline", "F6", Plain, nullptr, nullptr, nullptr, &OnlineController::mnuToolsOnline_Click},
    {1, "mnuToolsOffline", "O&ffline", "Shift+F6", Plain, nullptr, nullptr, nullptr, &OnlineController::mnuToolsOffline_Click},
    {1, "mnuToolsDownload", "&Download", nullptr, Submenu, nullptr},
    {2, "mnuToolsDownloadAll", "Download &All", nullptr, Plain, nullptr, &TransferController::mnuToolsDownloadAll_Click},
    {2, "mnuToolsDownloadNew", "Download &New", nullptr, Plain, nullptr, &TransferController::mnuToolsDownloadNew_Click},
    {1, "mnuToolsUpload", "&Upload", nullptr, Submenu, nullptr},
    {2, "mnuToolsUploadAll", "&Upload All", nullptr, Plain, nullptr, &TransferController::mnuToolsUploadAll_Click},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsUploadParameterAll", "All &Parameters", nullptr, Plain, nullptr, &TransferController::mnuToolsUploadParameterAll_Click},
    {2, nullptr, nullptr, nullptr, kindsIn(G::UploadParameters), nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsUploadTableAll", "All &Tables", nullptr, Plain, nullptr, &TransferController::mnuToolsUploadTableAll_Click},
    {2, nullptr, nullptr, nullptr, kindsIn(G::UploadTables), nullptr},
    {1, "mnuToolsResetFactoryDefaults", "&Reset to Factory Defaults", nullptr, Submenu, nullptr},
    {2, "mnuToolsResetDefaultsAll", "&All Defaults", nullptr, Plain, nullptr, &TransferController::mnuToolsResetDefaultsAll_Click},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsResetParametersAll", "All &Parameters", nullptr, Plain, nullptr, &TransferController::mnuToolsResetParametersAll_Click},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsResetTablesAll", "All &Tables", nullptr, Plain, nullptr, &TransferController::mnuToolsResetTablesAll_Click},
    {2, "mnuToolsResetTableIndex", "&Index Table", nullptr, Plain, nullptr, &TransferController::mnuToolsResetTableIndex_Click},
    {2, "mnuToolsResetTableJog", "&Jog Table", nullptr, Plain, nullptr, &TransferController::mnuToolsResetTableJog_Click},
    {2, "mnuToolsResetTableZone", "&Zone Table", nullptr, Plain, nullptr, &TransferController::mnuToolsResetTableZone_Click},
    {1, "mnuToolsHomePosition", "&Home Position", nullptr, Checkable, nullptr},

    {0, "mnuWindow", "&Window", nullptr, Submenu, nullptr},
    {1, "mnuWindowCascade", "&Cascade", nullptr, Plain, &frmMain::mnuWindowCascade_Click},
    {1, "mnuWindowTileHorizontal", "Tile &Horizontally", nullptr, Plain, &frmMain::mnuWindowTileHorizontal_Click},
    {1, "mnuWindowTileVertical", "Tile &Vertically", nullptr, Plain, &frmMain::mnuWindowTileVertical_Click},

    {0, "mnuHelp", "&Help", nullptr, Submenu, nullptr},
    {1, "mnuHelpContents", "&Contents", "F1", Plain, &frmMain::mnuHelpContents_Click},
    {1, "mnuHelpSearchForHelpOn", "&Search For Help On...", nullptr, Plain, &frmMain::mnuHelpSearchForHelpOn_Click},
    {1, nullptr, nullptr, nullptr, Separator, nullptr},
    {1, "mnuHelpAbout", "&About...", nullptr, Plain, &frmMain::mnuHelpAbout_Click},
};
// clang-format on

/// The enabling rule each menu of the bar runs when it drops down, and before a key of its items.
const struct MenuRule {
    const char* menu;
    void (frmMain::*rule)();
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
    MainMenus::Bar bar{QString::fromLatin1(name), QString::fromLatin1(caption), {}};
    for (const ToolEntry& t : tools) {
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

class frmMain::WindowState final : public MainWindowState {
public:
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
    frmMain& m_window;
};

frmMain::frmMain(QWidget* parent) : QMainWindow(parent), m_state(std::make_unique<WindowState>(*this)) {
    buildWindow();
}

frmMain::frmMain(Session& session, QWidget* parent)
    : QMainWindow(parent), m_state(std::make_unique<WindowState>(*this, session)) {
    buildWindow();
}

MainWindowState& frmMain::state() const {
    return *m_state;
}

Session& frmMain::session() const {
    return m_state->session();
}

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
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    // The session keeps the status shown for windows that read it back.
    connect(m_statusBar, &MainStatusBar::statusShown, this,
            [this](const QString& status) { m_state->MainWindowState::UpdateStatusText(status); });
    setFirstRunRoom(QSize());
    new ChildAccessKeys(this);
    WindowList::add(this, QStringLiteral("frmMain"));
    QPointer<QMdiArea> area = m_mdiArea;
    WindowList::setActiveChildProvider([area]() -> QWidget* {
        if (!area || !area->activeSubWindow())
            return nullptr;
        return area->activeSubWindow()->widget();
    });
    // Cut, Copy and Paste follow the active child window; with none (at start, or after the last
    // one closed) they are off.
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, [this] { UpdateEditIconToolButtons(); });
    UpdateEditIconToolButtons();
}

void frmMain::setFirstRunRoom(const QSize& room) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QSize wanted = available.size() * 3 / 4;
    if (room.isValid()) {
        // What the frame takes around the document area: menus, bars and the status bar.
        resize(wanted);
        layout()->invalidate();
        layout()->activate();
        const QSize chrome = size() - m_mdiArea->size();
        wanted = wanted.expandedTo(room + chrome);
    }
    // The window manager's title bar and borders come on top of the window's own size.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 2;
    const QSize decorations(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    wanted = wanted.boundedTo(available.size() - decorations);
    QRect created(QPoint(), wanted);
    created.moveCenter(available.center());
    created.moveTop(std::max(available.top() + decorations.height() - border, created.top()));
    setGeometry(created);
}

frmMain::~frmMain() {
    // The shared state releases the project after this window's own part is gone: no event of it
    // may reach a handler here any more.
    if (state().CurrentProject()) {
        QObject::disconnect(state().CurrentProject(), nullptr, this, nullptr);
        QObject::disconnect(state().CurrentProject(), nullptr, m_files, nullptr);
    }
    // The area's children go after this window's own part; their last activation change must not
    // reach it.
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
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
        entry.visible = !(e.flags & Hidden);
        entry.enabled = !(e.flags & Disabled);
        entry.checkable = e.flags & Checkable;
        entry.checked = e.flags & Checked;
        if (!(e.flags & KindGroup)) {
            entry.name = QString::fromLatin1(e.name);
            entry.caption = QString::fromLatin1(e.caption);
            entry.command = commandFor(entry.name);
            entries << entry;
            continue;
        }
        const MenuGroup group = groupOf(e.flags);
        for (ChildKind kind : ChildKinds::inMenuGroup(group)) {
            const ChildKindRow& row = ChildKinds::row(kind);
            if (row.uploadGroup == group) {
                entry.name = QLatin1String(row.uploadMenuItem);
                entry.caption = QLatin1String(row.uploadCaption);
                entry.command = [this, kind] { m_transfers->uploadItem(kind); };
            } else {
                entry.name = QLatin1String(row.menuItem);
                entry.caption = QLatin1String(row.menuCaption);
                entry.command = [this, kind] { m_toolWindows->runToolCommand(kind); };
            }
            entries << entry;
        }
    }
    const QList<MainMenus::Bar> bars{toolBar("barStandard", "Standard", kStandardTools),
                                     toolBar("barModules", "Modules", kModuleTools)};
    m_menus = new MainMenus(*this, *m_mdiArea, entries, bars, [this](const QString& menu) {
        for (const MenuRule& r : kMenuRules) {
            if (menu != QLatin1String(r.menu))
                continue;
            if (r.rule)
                ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(menu),
                                       [this, rule = r.rule] { (this->*rule)(); });
            else
                ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(menu),
                                       [this, rule = r.moduleRule] { (m_modules->*rule)(); });
        }
    });
}

std::function<void()> frmMain::commandFor(const QString& name) {
    for (const MenuEntry& e : kMenuBar) {
        if (!e.name || name != QLatin1String(e.name))
            continue;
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
    if (name == QLatin1String("mnuToolsHomePosition"))
        return [this] { m_toolWindows->mnuToolsHomePosition_Click(); };
    if (name.startsWith(QLatin1String("mnuFileMRU"))) {
        bool ok = false;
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
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* w : area->subWindowList()) {
        if (w->isVisible() && !w->isMinimized())
            shown << w;
    }
    if (shown.isEmpty())
        return;
    const QRect bounds = area->viewport()->rect();
    const int count = static_cast<int>(shown.size());
    const int height = stacking == Qt::Vertical ? bounds.height() / count : bounds.height();
    const int width = stacking == Qt::Vertical ? bounds.width() : bounds.width() / count;
    for (int i = 0; i < count; ++i) {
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

void frmMain::mnuHelpAbout_Click() {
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

void frmMain::mnuFileExit_Click() {
    close();
}

void frmMain::mnuFile_Click() {
    clsPL2Project* project = state().CurrentProject();
    m_menus->setItemEnabled(QStringLiteral("mnuFileSave"), project != nullptr);
    m_menus->setItemEnabled(QStringLiteral("mnuFileSaveAs"), project != nullptr);
    m_menus->setItemEnabled(QStringLiteral("mnuFilePrint"), project != nullptr);
    m_menus->setItemEnabled(QStringLiteral("mnuFileRevert"), project && project->BackupExists());
}
