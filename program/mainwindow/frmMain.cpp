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
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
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
};

/// One line of the menu bar: depth 0 is a menu of the bar, 1 an item of that menu, 2 an item of
/// the submenu above it. Unnamed separators carry no name. `command` is the item's procedure, or
/// `transfer`, `module`, `online` or `file` the procedure of the controller that owns it;
/// menus, separators, the recent-file items (bound by number in commandFor) and the tool window
/// and single upload items (bound by their kind in commandFor) have none.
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
    {1, "mnuToolsServoJog", "Servo &Jog", nullptr, Checkable, nullptr},
    {1, "mnuToolsIndexer", "&Indexer Setup", nullptr, Submenu, nullptr},
    {2, "mnuToolsIndexerMechanicalSystem", "Mechanical &System", nullptr, Checkable, nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsIndexerInterface", "I&nterface", nullptr, Checkable, nullptr},
    {2, "mnuToolsIndexerFlexibleIO", "&Flexible I/O", nullptr, Checkable, nullptr},
    {2, "mnuToolsIndexerOverTravel", "&Over Travel", nullptr, Checkable, nullptr},
    {2, "mnuToolsIndexerHoming", "&Homing", nullptr, Checkable, nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsIndexerPosition", "&Index", nullptr, Checkable, nullptr},
    {2, "mnuToolsIndexerJog", "&Jog", nullptr, Checkable, nullptr},
    {2, "mnuToolsIndexerZone", "&Zone", nullptr, Checkable, nullptr},
    {1, "mnuToolsTuning", "&Gain Tuning", nullptr, Checkable, nullptr},
    {1, "mnuToolsInertiaRatio", "Inertia Rati&o Setting", nullptr, Checkable, nullptr},
    {1, "mnuToolsMonitoring", "&Monitoring", nullptr, Checkable, nullptr},
    {1, "mnuToolsTerminal", "&Terminal", nullptr, Checkable, nullptr},
    {1, "mnuToolsProductInformation", "&Product Information", nullptr, Checkable, &frmMain::mnuToolsProductInformation_Click},
    {1, "mnuToolsEditor", "Parameter &Editor", nullptr, Checkable, nullptr},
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
    {2, "mnuToolsUploadParameterTuning", "&Gain Tuning Parameters", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadParameterMechanicalSystem", "Mechanical &System Parameters", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadParameterInterface", "I&nterface Parameters", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadParameterFlexibleIO", "&Flexible I/O Parameters", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadParameterOverTravel", "&Over Travel Parameters", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadParameterHoming", "&Homing Parameters", nullptr, Plain, nullptr},
    {2, nullptr, nullptr, nullptr, Separator, nullptr},
    {2, "mnuToolsUploadTableAll", "All &Tables", nullptr, Plain, nullptr, &TransferController::mnuToolsUploadTableAll_Click},
    {2, "mnuToolsUploadTableIndex", "&Index Table", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadTableJog", "&Jog Table", nullptr, Plain, nullptr},
    {2, "mnuToolsUploadTableZone", "&Zone Table", nullptr, Plain, nullptr},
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

/// One toolbar tool: key, caption, tool tip, the menu command it runs. A null key is a separator.
struct ToolEntry {
    const char* key;
    const char* caption;
    const char* tip;
    const char* command;
    bool checkable;
};

// clang-format off
const ToolEntry kStandardTools[] = {
    {"New", "New Project", "New Project", "mnuFileNew", false},
    {"Open", "Open Project", "Open Project", "mnuFileOpen", false},
    {"Save", "Save Project", "Save Project", "mnuFileSave", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"Print", "Print", "Print", "mnuFilePrint", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"Cut", "Cut", "Cut", "mnuEditCut", false},
    {"Copy", "Copy", "Copy", "mnuEditCopy", false},
    {"Paste", "Paste", "Paste", "mnuEditPaste", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"Undo", "Undo", "Undo", "mnuEditUndo", false},
    {"Redo", "Redo", "Redo", "mnuEditRedo", false},
};

const ToolEntry kModuleTools[] = {
    {"Upload", "Upload All", "Upload Parameters from Servo", "mnuToolsUploadAll", false},
    {"Download", "Download New", "Download Parameters to Servo", "mnuToolsDownloadNew", false},
    {nullptr, nullptr, nullptr, nullptr, false},
    {"TestRun", "Test Run", "Test Run", "mnuModuleTestRun", true},
    {"Indexer", "Indexer Setup", "Indexer Setup", "mnuModuleIndexer", true},
    {"Tuning", "Gain Settings and Tuning", "Gain Settings and Tuning", "mnuModuleTuning", true},
    {"Monitoring", "Monitoring and Troubleshooting", "Monitoring and Troubleshooting", "mnuModuleMonitoring", true},
    {"Editor", "Direct Parameter Editor", "Direct Parameter Editor", "mnuModuleEditor", true},
};

/// The order in which a tool click compares the tool's key.
const char* const kToolClickOrder[] = {"New", "Open", "Save", "Print", "Cut", "Copy", "Paste", "Undo",
                                       "Redo", "Download", "Upload", "TestRun", "Indexer", "Tuning",
                                       "Monitoring", "Editor"};
// clang-format on

/// The standard icon-theme name of each tool's picture.
QIcon toolIcon(const QString& key) {
    static const struct {
        const char* key;
        const char* themeName;
    } names[] = {
        {"New", "document-new"},
        {"Open", "document-open"},
        {"Save", "document-save"},
        {"Print", "document-print"},
        {"Cut", "edit-cut"},
        {"Copy", "edit-copy"},
        {"Paste", "edit-paste"},
        {"Undo", "edit-undo"},
        {"Redo", "edit-redo"},
        {"Upload", "go-up"},
        {"Download", "go-down"},
        {"TestRun", "media-playback-start"},
        {"Indexer", "format-justify-fill"},
        {"Tuning", "preferences-system"},
        {"Monitoring", "utilities-system-monitor"},
        {"Editor", "accessories-text-editor"},
    };
    for (const auto& n : names)
        if (key == QLatin1String(n.key))
            return Pictures::themed(QLatin1String(n.themeName));
    return {};
}

} // namespace

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    buildWindow();
}

frmMain::frmMain(Session& session, QWidget* parent) : QMainWindow(parent), MainWindowState(session) {
    buildWindow();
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
    m_transfers = new TransferController(*this, *this);
    m_modules = new ModuleController(*this, *this);
    m_settings = new MainWindowSettings(*this, *this);
    m_online = new OnlineController(*this, *this);
    m_files = new FileController(*this, *this);
    m_handOver = new HandOverListener(*this, session(), *m_files);
    buildMenus();
    buildToolbars();
    m_statusBar = new MainStatusBar(this);
    setStatusBar(m_statusBar);
    // The shared state keeps the status without its prefix for windows that read it back.
    connect(m_statusBar, &MainStatusBar::statusTextShown, this, [this](const QString& text) {
        static const QString prefix = QStringLiteral("System Status: ");
        MainWindowState::UpdateStatusText(text.startsWith(prefix) ? text.mid(prefix.size()) : text);
    });
    setFirstRunRoom(QSize());
    buildShortcuts();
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
    if (CurrentProject()) {
        QObject::disconnect(CurrentProject(), nullptr, this, nullptr);
        QObject::disconnect(CurrentProject(), nullptr, m_files, nullptr);
    }
    // The area's children go after this window's own part; their last activation change must not
    // reach it.
    QObject::disconnect(m_mdiArea, nullptr, this, nullptr);
    WindowList::setActiveChildProvider({});
    WindowList::remove(this);
}

// ---- building ---------------------------------------------------------------------------------

void frmMain::buildMenus() {
    QMenu* parents[3] = {};
    for (const MenuEntry& e : kMenuBar) {
        const QString name = e.name ? QString::fromLatin1(e.name) : QString();
        QAction* action = nullptr;
        if (e.depth == 0) {
            QMenu* m = menuBar()->addMenu(QString::fromLatin1(e.caption));
            m->setObjectName(name);
            action = m->menuAction();
            parents[1] = m;
            m_menus.insert(name, m);
            connect(m, &QMenu::aboutToShow, this, [this, m] { applyMenuRule(m); });
        } else if (e.flags & Separator) {
            action = parents[e.depth]->addSeparator();
        } else if (e.flags & Submenu) {
            QMenu* m = parents[e.depth]->addMenu(QString::fromLatin1(e.caption));
            m->setObjectName(name);
            action = m->menuAction();
            parents[e.depth + 1] = m;
            m_menus.insert(name, m);
        } else {
            action = parents[e.depth]->addAction(QString::fromLatin1(e.caption));
            if (e.shortcut) {
                // The key is written into the item's text (the menu shows it after the tab) and
                // registered once, by the frame (buildShortcuts). A second registration on the
                // item made the key ambiguous once a menu had been used, and then it did nothing.
                const QKeySequence keys(QString::fromLatin1(e.shortcut));
                action->setText(action->text() + u'\t' + keys.toString(QKeySequence::NativeText));
                m_itemKeys.insert(name, keys);
            }
            if (e.flags & Checkable)
                action->setCheckable(true);
            action->setChecked(e.flags & Checked);
            connect(action, &QAction::triggered, this,
                    [this, action](bool checked) { runMenuCommand(action, checked); });
        }
        if (name.isEmpty())
            continue;
        action->setObjectName(name);
        action->setVisible(!(e.flags & Hidden));
        action->setEnabled(!(e.flags & Disabled) && !isPendingCommand(name));
        m_items.insert(name, action);
        m_menuOrder << name;
    }
    connect(m_menus.value(QStringLiteral("mnuWindow")), &QMenu::aboutToShow, this,
            &frmMain::updateWindowMenu);
}

void frmMain::buildToolbars() {
    const struct {
        const char* name;
        const char* caption;
        const ToolEntry* tools;
        size_t count;
    } bars[] = {{"barStandard", "Standard", kStandardTools, std::size(kStandardTools)},
                {"barModules", "Modules", kModuleTools, std::size(kModuleTools)}};
    for (const auto& b : bars) {
        QToolBar* bar = addToolBar(QString::fromLatin1(b.caption));
        bar->setObjectName(QString::fromLatin1(b.name));
        m_bars.insert(bar->objectName(), bar);
        for (size_t i = 0; i < b.count; ++i) {
            const ToolEntry& t = b.tools[i];
            if (!t.key) {
                bar->addSeparator();
                continue;
            }
            const QString key = QString::fromLatin1(t.key);
            QAction* tool = bar->addAction(toolIcon(key), QString::fromLatin1(t.caption));
            tool->setObjectName(QStringLiteral("tool") + key);
            tool->setToolTip(QString::fromLatin1(t.tip));
            tool->setCheckable(t.checkable);
            tool->setEnabled(!isPendingCommand(QString::fromLatin1(t.command)));
            m_tools.insert(key, tool);
            connect(tool, &QAction::triggered, this, [this, tool, key](bool checked) {
                // The pressed look is the program's to set (module selection), not the click's.
                if (tool->isCheckable())
                    tool->setChecked(!checked);
                abMDIForm_ToolClick(key);
            });
        }
    }
}

void frmMain::buildShortcuts() {
    for (auto it = m_itemKeys.cbegin(); it != m_itemKeys.cend(); ++it) {
        auto* shortcut = new QShortcut(it.value(), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, keys = it.value()] { dispatchShortcut(keys); });
        m_shortcuts << shortcut;
    }
}

// ---- lookups ----------------------------------------------------------------------------------

QAction* frmMain::menuItem(const QString& name) const {
    return m_items.value(name);
}

QKeySequence frmMain::menuItemShortcut(const QString& name) const {
    return m_itemKeys.value(name);
}

QMenu* frmMain::menu(const QString& name) const {
    return m_menus.value(name);
}

QAction* frmMain::tool(const QString& key) const {
    return m_tools.value(key);
}

QToolBar* frmMain::bar(const QString& name) const {
    return m_bars.value(name);
}

QString frmMain::toolCommand(const QString& key) {
    for (const auto* tools :
         {static_cast<const ToolEntry*>(kStandardTools), static_cast<const ToolEntry*>(kModuleTools)}) {
        const size_t count = tools == kStandardTools ? std::size(kStandardTools) : std::size(kModuleTools);
        for (size_t i = 0; i < count; ++i) {
            if (tools[i].key && key == QLatin1String(tools[i].key))
                return QString::fromLatin1(tools[i].command);
        }
    }
    return {};
}

// ---- dispatch ---------------------------------------------------------------------------------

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
    // The Tools items of the project children's windows: one command per kind.
    ChildKind kind{};
    if (ChildKinds::byMenuItem(name, kind))
        return [this, kind] { m_toolWindows->runToolCommand(kind); };
    for (const ChildKindRow& row : ChildKinds::all())
        if (row.uploadMenuItem && name == QLatin1String(row.uploadMenuItem))
            return [this, kind = row.kind] { m_transfers->uploadItem(kind); };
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

void frmMain::runMenuCommand(QAction* item, bool checked) {
    // A check mark is the program's state (module, open window, visible bar); the click itself
    // must not flip it, the command sets it.
    if (item->isCheckable())
        item->setChecked(!checked);
    const QString name = item->objectName();
    if (isPendingCommand(name))
        return;
    const std::function<void()> command = commandFor(name);
    if (command)
        ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(name), command);
}

void frmMain::abMDIForm_ToolClick(const QString& toolName) {
    for (const char* key : kToolClickOrder) {
        if (toolName != QLatin1String(key))
            continue;
        const QString command = toolCommand(toolName);
        if (isPendingCommand(command))
            return;
        if (const std::function<void()> run = commandFor(command))
            ErrorReporter::guarded(QStringLiteral("frmMain.abMDIForm_ToolClick"), run);
        return;
    }
}

QMenu* frmMain::topMenuOf(QAction* item) const {
    for (QMenu* top :
         {menu(QStringLiteral("mnuFile")), menu(QStringLiteral("mnuEdit")), menu(QStringLiteral("mnuView")),
          menu(QStringLiteral("mnuModule")), menu(QStringLiteral("mnuTools")),
          menu(QStringLiteral("mnuWindow")), menu(QStringLiteral("mnuHelp"))}) {
        QList<QMenu*> stack{top};
        while (!stack.isEmpty()) {
            QMenu* m = stack.takeLast();
            const QList<QAction*> actions = m->actions();
            for (QAction* a : actions) {
                if (a == item)
                    return top;
                if (a->menu())
                    stack << a->menu();
            }
        }
    }
    return nullptr;
}

bool frmMain::isReachable(QAction* item) const {
    if (!item->isVisible() || !item->isEnabled())
        return false;
    // Walk up through the submenus to the menu bar: every level must be shown and enabled.
    QAction* current = item;
    for (int guard = 0; guard < 4; ++guard) {
        QMenu* owner = nullptr;
        for (QMenu* m : std::as_const(m_menus)) {
            if (m->actions().contains(current)) {
                owner = m;
                break;
            }
        }
        if (!owner)
            return menuBar()->actions().contains(current);
        QAction* above = owner->menuAction();
        if (!above->isVisible() || !above->isEnabled())
            return false;
        current = above;
    }
    return false;
}

void frmMain::applyMenuRule(QMenu* topMenu) {
    if (!topMenu)
        return;
    const QString name = topMenu->objectName();
    const auto run = [&](void (frmMain::*rule)()) {
        ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(name),
                               [this, rule] { (this->*rule)(); });
    };
    if (name == QLatin1String("mnuFile"))
        run(&frmMain::mnuFile_Click);
    else if (name == QLatin1String("mnuEdit"))
        run(&frmMain::mnuEdit_Click);
    else if (name == QLatin1String("mnuModule"))
        ErrorReporter::guarded(QStringLiteral("frmMain.%1_Click").arg(name),
                               [this] { m_modules->mnuModule_Click(); });
    else if (name == QLatin1String("mnuTools"))
        run(&frmMain::mnuTools_Click);
}

bool frmMain::dispatchShortcut(const QKeySequence& keys) {
    QAction* item = nullptr;
    for (auto it = m_itemKeys.cbegin(); it != m_itemKeys.cend(); ++it) {
        if (it.value() == keys) {
            item = menuItem(it.key());
            break;
        }
    }
    if (!item)
        return false;
    applyMenuRule(topMenuOf(item));
    if (!isReachable(item))
        return false;
    item->trigger();
    return true;
}

// ---- enabling helpers ------------------------------------------------------------------------

void frmMain::setItemEnabled(const QString& name, bool enabled) {
    if (QAction* item = menuItem(name)) {
        item->setProperty(kEnabledByRule, enabled);
        item->setEnabled(enabled && !isPendingCommand(name));
    }
}

void frmMain::setToolEnabled(const QString& key, bool enabled) {
    if (QAction* t = tool(key)) {
        t->setProperty(kEnabledByRule, enabled);
        t->setEnabled(enabled && !isPendingCommand(toolCommand(key)));
    }
}

void frmMain::setToolChecked(const QString& key, bool checked) {
    if (QAction* t = tool(key))
        t->setChecked(checked);
}

bool frmMain::itemChecked(const QString& name) const {
    QAction* item = menuItem(name);
    return item && item->isChecked();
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

void frmMain::updateWindowMenu() {
    QMenu* windowMenu = menu(QStringLiteral("mnuWindow"));
    for (QAction* a : std::as_const(m_windowListActions)) {
        windowMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowListActions.clear();
    const QList<QMdiSubWindow*> windows = m_mdiArea->subWindowList();
    if (windows.isEmpty())
        return;
    m_windowListActions << windowMenu->addSeparator();
    int number = 1;
    for (QMdiSubWindow* w : windows) {
        QAction* a = windowMenu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(w->windowTitle()));
        a->setCheckable(true);
        a->setChecked(w == m_mdiArea->activeSubWindow());
        QPointer<QMdiSubWindow> target = w;
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                m_mdiArea->setActiveSubWindow(target);
        });
        m_windowListActions << a;
    }
}

// ---- Edit: Undo and Redo exist for the toolbar and change nothing -----------------------------

void frmMain::mnuEditUndo_Click() {}

void frmMain::mnuEditRedo_Click() {}

// ---- Tools: product information guard -------------------------------------------------------------

void frmMain::mnuToolsProductInformation_Click() {
    if (Opened(ChildKind::Monitoring) || Opened(ChildKind::Terminal)) {
        MsgBox(QStringLiteral(
                   "Product Information can only be viewed when\rMonitoring and Terminal Emulator are "
                   "closed."),
               vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (!Opened(ToolWindowFlag::ProductInfo))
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
    clsPL2Project* project = CurrentProject();
    setItemEnabled(QStringLiteral("mnuFileSave"), project != nullptr);
    setItemEnabled(QStringLiteral("mnuFileSaveAs"), project != nullptr);
    setItemEnabled(QStringLiteral("mnuFilePrint"), project != nullptr);
    setItemEnabled(QStringLiteral("mnuFileRevert"), project && project->BackupExists());
}
