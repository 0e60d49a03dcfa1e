#pragma once

#include "mainwindow/MainMenus.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowState.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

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

/// The program's multiple-document frame: menu bar, the two toolbars `barStandard` and
/// `barModules`, the status bar and the menus' enabling rules; the module commands, the stored
/// settings and the link commands are its controllers' (modules(), settings(), online()). It shows
/// the session the composition root hands in; its state (the open project, the module, recent
/// files and window-open flags) is state(), which the session knows as its window and which passes
/// the session's calls on to this window.
///
/// Commands. Every menu item's command is the member `<name>_Click()` of its control name (of the
/// window or of the controller that owns it), bound in the menu table (frmMain.cpp, kMenuBar); the
/// items of a child kind take their name and caption from the kind table and run the kind's
/// command. The menus, toolbars and keys built from the tables are menus() (MainMenus), which also
/// holds back the commands not built yet and runs a menu's enabling rule before a key of its items.
class frmMain : public QMainWindow {
    Q_OBJECT
public:
    /// Shows `session`, which must outlive the window.
    explicit frmMain(Session& session, QWidget* parent = nullptr);
    /// With a session of its own.
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    /// The window's state and the session it shows.
    MainWindowState& state() const;
    Session& session() const;

    // ---- the shell's parts, by the names the program and the tests use ------------------------
    QMdiArea* mdiArea() const { return m_mdiArea; }
    /// Gives the window the placement of a first run (no stored one) whose document area holds a
    /// tool window frame of `room`, as far as the screen allows. Called before MDIForm_Load, whose
    /// stored placement comes before it.
    void setFirstRunRoom(const QSize& room);
    /// The menu bar, the toolbars and the keys of the items.
    MainMenus& menus() const { return *m_menus; }

    // ---- status bar ---------------------------------------------------------------------------
    MainStatusBar* sbStatusBar() const { return m_statusBar; }
    /// "System Status: " + status into panel 1.
    void UpdateStatusText(const QString& status);

    // ---- stored settings ----------------------------------------------------------------------
    /// The stored window, communication and motor size settings.
    MainWindowSettings& settings() const { return *m_settings; }
    void ReadFromRegistryMotorSize();

    // ---- modules and command enabling ----------------------------------------------------------
    /// The Module and View commands, and which menus and module tools are offered.
    ModuleController& modules() const { return *m_modules; }
    void EnableInitialMenuOptions(bool bState);

    // ---- online state -------------------------------------------------------------------------
    /// The link commands and the online state shown.
    OnlineController& online() const { return *m_online; }
    void StartPelta2();
    void PreOnline();
    void PostOnline();
    void PostOffline();
    /// Replaces the open project and connects its events to this window's handlers.
    bool setCurrentProject(std::shared_ptr<clsPL2Project> project);

    // ---- the controllers ------------------------------------------------------------------------
    /// Opens, closes and tracks the tool windows.
    ToolWindowController& tools() const { return *m_toolWindows; }

    // ---- project files, hand-over and lifecycle --------------------------------------------------
    /// The File commands, the recent files and the opening and closing of projects.
    FileController& files() const { return *m_files; }
    /// A second start's hand-over.
    HandOverListener& handOver() const { return *m_handOver; }
    /// Opens the named project (the start-up command line); true when it was opened.
    bool CommandLineOpenProject(const QString& strFileName);
    /// The Open command, its dialog in the folder of the most recent project.
    void LaunchOpenProjectDialog();
    /// Creation and load: recent files, stored settings, reduced menus, offline picture, and the
    /// hand-over listener of `instance` (null: none, as in tests that need no second start).
    void MDIForm_Load(SingleInstance* instance = nullptr);
    /// Restores a minimised window and brings it to the front.
    void RestoreAndActivate();

    // ---- transfers --------------------------------------------------------------------------------
    /// The download, upload and reset commands and the project's transfer events.
    TransferController& transfers() const { return *m_transfers; }
    /// The gain tuning window's Download (TransferController::TuningDownload).
    void TuningDownload();

    // ---- edit commands (frmMain_Edit.cpp) -----------------------------------------------------
    std::int32_t ActiveFormType();
    void UpdateEditIconToolButtons();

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

protected:
    /// The close request and the unload (frmMain_Lifecycle.cpp).
    void closeEvent(QCloseEvent* event) override;

private:
    /// The state as the session sees it: passes the calls a window answers on to this one.
    class WindowState;
    std::unique_ptr<WindowState> m_state;
    void clsPelta2_CommunicationDown();

    void buildWindow();
    /// While a command's answer comes: what is due to be shown, on the screen.
    void showWhileAnswerComes();
    /// While the program waits long on the device: the windows as they stand, on the screen.
    void paintWhileWaiting();
    // Lifecycle (frmMain_Lifecycle.cpp)
    void MDIForm_QueryUnload();
    bool MDIForm_Unload();

    void buildMenus();
    std::function<void()> commandFor(const QString& name);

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
    MainMenus* m_menus = nullptr;
};
