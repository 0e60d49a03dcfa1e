#pragma once

#include "mainwindow/MainMenus.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowState.h"

#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>

class ToolWindowController;
class TransferController;
class frmCommunications;
class QCloseEvent;
class SingleInstance;
class QMdiArea;
class QTimer;

/// The program's multiple-document frame: menu bar, the two toolbars `barStandard` and
/// `barModules`, the status bar, the modules and command enabling, the stored window and
/// communication settings, and the online state. It shows the session the composition root hands
/// in and is the session's window (MainWindowState).
///
/// Commands. Every menu item's command is the member `<name>_Click()` of its control name, bound in
/// the menu table (frmMain.cpp, kMenuBar); the items of a child kind take their name and caption
/// from the kind table and run the kind's command. The menus, toolbars and keys built from the
/// tables are menus() (MainMenus), which also holds back the commands not built yet.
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
    /// The menu bar, the toolbars and the keys of the items.
    MainMenus& menus() const { return *m_menus; }

    // ---- status bar ---------------------------------------------------------------------------
    MainStatusBar* sbStatusBar() const { return m_statusBar; }
    /// "System Status: " + status into panel 1.
    void UpdateStatusText(const QString& status) override;

    // ---- stored settings ----------------------------------------------------------------------
    bool ReadFromRegistryCommunicationsSettings();
    void ReadFromRegistryMotorSize() override;
    bool ReadFromRegistryWindowSettings();
    bool WriteToRegistryCommunicationsSettings();
    bool WriteToRegistryMotorSize();
    bool WriteToRegistryWindowSettings();
    bool WriteToRegistryActiveBarSettings();

    // ---- modules and command enabling ----------------------------------------------------------
    void EnableInitialMenuOptions(bool bState) override;
    void DisplayFullMenuBar(bool bState);
    void DisplayFullModuleToolBar(bool bState);
    void DisplayStatusModuleToolBar(bool bState);
    /// Module menu caption, tool key and status text of a ModuleKind.
    static QString moduleMenuItem(ModuleKind module);
    static QString moduleToolKey(ModuleKind module);
    static QString moduleStatusText(ModuleKind module);

    // ---- online state -------------------------------------------------------------------------
    void StartPelta2() override;
    void PreOnline() override;
    void PostOnline() override;
    void PostOffline() override;
    QWidget* dialogParent() const override { return const_cast<frmMain*>(this); }
    /// Replaces the open project and connects its events to this window's handlers.
    bool setCurrentProject(std::shared_ptr<clsPL2Project> project) override;
    /// Shows the communication settings window modally; its Tools item is checked meanwhile.
    void CommunicationsSettingsOpen();

    // ---- the controllers ------------------------------------------------------------------------
    /// Opens, closes and tracks the tool windows.
    ToolWindowController& tools() const { return *m_toolWindows; }

    // ---- project file commands, recent files, hand-over and lifecycle ---------------------------
    // (frmMain_File.cpp, frmMain_Lifecycle.cpp)
    /// Opens the named project (the start-up command line, a second start's hand-over); true when
    /// it was opened.
    bool CommandLineOpenProject(const QString& strFileName) override;
    /// The Open command, its dialog in the folder of the most recent project.
    void LaunchOpenProjectDialog() override;
    /// Creation and load: recent files, stored settings, reduced menus, offline picture, and the
    /// hand-over listener of `instance` (null: none, as in tests that need no second start).
    void MDIForm_Load(SingleInstance* instance = nullptr);
    /// A second start handed its command line over; opened once no command or transfer runs.
    void HandOverReceived(const QByteArray& commandLine);
    /// Restores a minimised window and brings it to the front.
    void RestoreAndActivate();
    /// The start-up sequence has ended; a hand-over kept meanwhile is opened now.
    void StartUpFinished();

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
    void mnuModule_Click();
    void mnuTools_Click();

    // File
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileSave_Click();
    void mnuFileSaveAs_Click();
    void mnuFileRevert_Click();
    void mnuFilePageSetup_Click();
    void mnuFilePrint_Click();
    void mnuFileMRU_Click(int index);
    void mnuFileExit_Click();
    // Edit
    void mnuEditUndo_Click();
    void mnuEditRedo_Click();
    void mnuEditCut_Click();
    void mnuEditCopy_Click();
    void mnuEditPaste_Click();
    // View
    void mnuViewToolbarStandard_Click();
    void mnuViewToolbarModule_Click();
    void mnuViewStatusBar_Click();
    // Module
    void mnuModuleTestRun_Click();
    void mnuModuleIndexer_Click();
    void mnuModuleTuning_Click();
    void mnuModuleMonitoring_Click();
    void mnuModuleEditor_Click();
    // Tools: the windows that are no project child's
    void mnuToolsProductInformation_Click();
    // Tools: the link (the transfers are the transfer controller's)
    void mnuToolsCommunicationsSettings_Click();
    void mnuToolsOnline_Click();
    void mnuToolsOffline_Click();
    // Window
    void mnuWindowCascade_Click();
    void mnuWindowTileHorizontal_Click();
    void mnuWindowTileVertical_Click();
    // Help
    void mnuHelpContents_Click();
    void mnuHelpSearchForHelpOn_Click();
    void mnuHelpAbout_Click();

    /// The project reports a lost link (the terminal's periodic check): offline without a message.
    void clsProject_CommunicationDown();

protected:
    /// The close request and the unload (frmMain_Lifecycle.cpp).
    void closeEvent(QCloseEvent* event) override;
    void clsPelta2_CommunicationDown() override;
    /// Shows the communication settings window modally and returns when it has closed.
    virtual void showCommunicationsModal(frmCommunications& window);

private:
    void buildWindow();
    // File commands and recent files (frmMain_File.cpp)
    bool FileInput(const QString& fname);
    bool RemoveActiveProject();
    /// Closes the open project before another file opens into its place: the reopen question when
    /// `path` is its own file, the close and the closed status text. False when it stays open.
    bool closeBeforeOpening(const QString& path, bool restoreFolderOnCancel);
    void clsProject_ProjectOpened();
    void clsProject_ProjectSavedAs();
    void clsProject_ProjectClosed();
    /// A new project object held as the open project, its file and tool window events connected.
    clsPL2Project* replaceProject();
    void LoadRecentFiles();
    void AddRecentFile(const QString& fname);
    void RemoveRecentFile(qint16 index);
    void UpdateRecentFileMenu();

    // Hand-over and lifecycle (frmMain_Lifecycle.cpp)
    void processPendingHandOver();
    bool handOverMustWait() const;
    void attachHandOver();
    void MDIForm_QueryUnload();
    bool MDIForm_Unload();
    SingleInstance* m_singleInstance = nullptr;
    QTimer* m_handOverRetry = nullptr;
    QByteArray m_pendingHandOver;
    bool m_handOverPending = false;
    QString m_dialogInitDir;
    QString dialogFolder() const;

    void buildMenus();
    std::function<void()> commandFor(const QString& name);

    // Modules
    void selectModule(ModuleKind module);
    bool UnloadModuleTools(ModuleKind eNotThisModule, bool& Cancel);
    void ClearMode();
    void setFileAndModuleTools(bool bState, bool setupModules);

    // Online state
    void FailedOnline();
    bool RefreshFlexibleIOWindows();
    void connectProjectEvents(clsPL2Project* project);

    ToolWindowController* m_toolWindows = nullptr;
    TransferController* m_transfers = nullptr;
    QMdiArea* m_mdiArea = nullptr;
    MainStatusBar* m_statusBar = nullptr;
    MainMenus* m_menus = nullptr;
};
