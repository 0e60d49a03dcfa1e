#pragma once

#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowState.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class MainWindowSettings;
class ModuleController;
class OnlineController;
class FileController;
class HandOverListener;
class ToolWindowController;
class TransferController;
class QCloseEvent;
class SingleInstance;
class QMdiArea;
class QMenu;
class QShortcut;
class QToolBar;

/// The program's multiple-document frame: menu bar, the two toolbars `barStandard` and
/// `barModules`, the status bar and the menus' enabling rules; the module commands, the stored
/// settings and the link commands are its controllers' (modules(), settings(), online()). It shows
/// the session the composition root hands in and is the session's window (MainWindowState).
///
/// Commands. Every menu item is a QAction whose objectName is its control name ("mnuFileNew"); its
/// command is the member `<name>_Click()`, bound in the menu table (frmMain.cpp, kMenuBar). A toolbar
/// tool is a separate QAction found by its key ("New") and runs the menu command its table names
/// (abMDIForm_ToolClick). A command whose procedure has not been built yet is listed in
/// pendingCommands() (frmMain_Pending.cpp): its item and tool stay disabled whatever the rules
/// say, and its member is an empty placeholder there. Wiring a command: write `<name>_Click()` in
/// your own frmMain_*.cpp, delete its placeholder and its line in the pending list.
///
/// Shortcuts. The menus' enabling rules run when a menu drops down; a shortcut runs the rule of
/// its item's menu first and then fires only when the item and every menu above it are visible
/// and enabled, so a key never reaches a command the menu would not offer.
class frmMain : public QMainWindow, public MainWindowState {
    Q_OBJECT
public:
    /// Shows `session`, which must outlive the window.
    explicit frmMain(Session& session, QWidget* parent = nullptr);
    /// With a session of its own.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- the shell's parts, by the names the program and the tests use ------------------------
    QMdiArea* mdiArea() const { return m_mdiArea; }
    /// Gives the window the placement of a first run (no stored one) whose document area holds a
    /// tool window frame of `room`, as far as the screen allows. Called before MDIForm_Load, whose
    /// stored placement comes before it.
    void setFirstRunRoom(const QSize& room);
    /// A menu item or a submenu's item by control name ("mnuToolsOnline", "mnuToolsUpload");
    /// a top-level menu's own action by its name ("mnuTools"). Null for an unknown name.
    QAction* menuItem(const QString& name) const;
    /// The key of a menu item ("Ctrl+N" for "mnuFileNew"), shown after a tab in its text; empty
    /// for an item without one.
    QKeySequence menuItemShortcut(const QString& name) const;
    /// A menu or submenu by control name ("mnuFile", "mnuToolsIndexer"); null for unknown.
    QMenu* menu(const QString& name) const;
    /// The control names of every menu, item and named separator, in menu order.
    QStringList menuItemNames() const { return m_menuOrder; }
    /// A toolbar tool by key ("New", "TestRun"); null for unknown.
    QAction* tool(const QString& key) const;
    /// "barStandard" or "barModules"; null for unknown.
    QToolBar* bar(const QString& name) const;
    /// The menu command a tool runs ("mnuToolsDownloadNew" for "Download").
    static QString toolCommand(const QString& key);

    /// Commands whose procedure is not built yet; their items and tools stay disabled.
    static const QStringList& pendingCommands();
    static bool isPendingCommand(const QString& name) { return pendingCommands().contains(name); }
    /// Property of a menu item or tool: the state its enabling rule last gave it, which a pending
    /// command's disabled item still records.
    static constexpr const char* kEnabledByRule = "enabledByRule";

    /// Runs a shortcut the way a key press does (owning menu's rule, then the item if reachable).
    /// Returns true when a command ran.
    bool dispatchShortcut(const QKeySequence& keys);

    // ---- status bar ---------------------------------------------------------------------------
    MainStatusBar* sbStatusBar() const { return m_statusBar; }
    /// "System Status: " + status into panel 1.
    void UpdateStatusText(const QString& status) override;

    // ---- stored settings ----------------------------------------------------------------------
    /// The stored window, communication and motor size settings.
    MainWindowSettings& settings() const { return *m_settings; }
    void ReadFromRegistryMotorSize() override;

    // ---- modules and command enabling ----------------------------------------------------------
    /// The Module and View commands, and which menus and module tools are offered.
    ModuleController& modules() const { return *m_modules; }
    void EnableInitialMenuOptions(bool bState) override;

    // ---- online state -------------------------------------------------------------------------
    /// The link commands and the online state shown.
    OnlineController& online() const { return *m_online; }
    void StartPelta2() override;
    void PreOnline() override;
    void PostOnline() override;
    void PostOffline() override;
    QWidget* dialogParent() const override { return const_cast<frmMain*>(this); }
    /// Replaces the open project and connects its events to this window's handlers.
    bool setCurrentProject(std::shared_ptr<clsPL2Project> project) override;

    // ---- the controllers ------------------------------------------------------------------------
    /// Opens, closes and tracks the tool windows.
    ToolWindowController& tools() const { return *m_toolWindows; }

    // ---- project files, hand-over and lifecycle --------------------------------------------------
    /// The File commands, the recent files and the opening and closing of projects.
    FileController& files() const { return *m_files; }
    /// A second start's hand-over.
    HandOverListener& handOver() const { return *m_handOver; }
    /// Opens the named project (the start-up command line); true when it was opened.
    bool CommandLineOpenProject(const QString& strFileName) override;
    /// The Open command, its dialog in the folder of the most recent project.
    void LaunchOpenProjectDialog() override;
    /// Creation and load: recent files, stored settings, reduced menus, offline picture, and the
    /// hand-over listener of `instance` (null: none, as in tests that need no second start).
    void MDIForm_Load(SingleInstance* instance = nullptr);
    /// Restores a minimised window and brings it to the front.
    void RestoreAndActivate();

    // ---- transfers --------------------------------------------------------------------------------
    /// The download, upload and reset commands and the project's transfer events.
    TransferController& transfers() const { return *m_transfers; }
    /// The gain tuning window's Download (TransferController::TuningDownload).
    void TuningDownload() override;

    // ---- edit commands (frmMain_Edit.cpp) -----------------------------------------------------
    std::int32_t ActiveFormType() override;
    void UpdateEditIconToolButtons() override;

public slots:
    // Menus dropping down: the enabling rules.
    void mnuFile_Click();
    void mnuEdit_Click();
    void mnuTools_Click();

    // File (the other File commands are the file controller's)
    void mnuFileExit_Click();
    // Edit
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    // Tools: the windows that are no project child's
    void mnuToolsProductInformation_Click();
    // Window
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    // Help
    void mnuHelpContents_Click();
    void mnuHelpSearchForHelpOn_Click();
    void mnuHelpAbout_Click();

    /// A toolbar tool was clicked: runs the command of the tool's key, as if its menu item had
    /// been chosen; an unknown key does nothing.
    void abMDIForm_ToolClick(const QString& toolName);

protected:
    /// The close request and the unload (frmMain_Lifecycle.cpp).
    void closeEvent(QCloseEvent* event) override;
    void clsPelta2_CommunicationDown() override;

private:
    void buildWindow();
    // Lifecycle (frmMain_Lifecycle.cpp)
    void MDIForm_QueryUnload();
    bool MDIForm_Unload();

    void buildMenus();
    void buildToolbars();
    void buildShortcuts();
    void runMenuCommand(QAction* item, bool checked);
    std::function<void()> commandFor(const QString& name);
    void applyMenuRule(QMenu* topMenu);
    QMenu* topMenuOf(QAction* item) const;
    bool isReachable(QAction* item) const;
    void updateWindowMenu();

    // Enabling with the pending commands held back.
    friend class ModuleController;
    void setItemEnabled(const QString& name, bool enabled);
    void setToolEnabled(const QString& key, bool enabled);
    void setToolChecked(const QString& key, bool checked);
    bool itemChecked(const QString& name) const;

    void connectProjectEvents(clsPL2Project* project);

    ToolWindowController* m_toolWindows = nullptr;
    ModuleController* m_modules = nullptr;
    MainWindowSettings* m_settings = nullptr;
    OnlineController* m_online = nullptr;
    TransferController* m_transfers = nullptr;
    FileController* m_files = nullptr;
    HandOverListener* m_handOver = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    QHash<QString, QAction*> m_items;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, QAction*> m_tools;
    QHash<QString, QToolBar*> m_bars;
    QStringList m_menuOrder;
    QList<QShortcut*> m_shortcuts;
    QHash<QString, QKeySequence> m_itemKeys;
    QList<QAction*> m_windowListActions;
};
