#pragma once

#include "shared/ChildKind.h"

#include <QObject>
#include <QString>

class MainWindowState;
class frmMain;

/// The Module menu and the module toolbar: choosing one of the five modules (its menu check mark,
/// pressed tool and status panel), closing the tool windows of the module left, and which menus
/// and module tools a project and the link offer. Also the View menu, which shows or hides the two
/// toolbars and the status bar. The chosen module is the window state's (SelectedModule).
class ModuleController : public QObject {
    Q_OBJECT
public:
    /// `window` holds the menus, tools and status bar; `state` the chosen module, the open project
    /// and the online state. Both outlive the controller.
    ModuleController(frmMain& window, MainWindowState& state);

    /// Module menu caption, tool key and status text of a ModuleKind.
    static QString moduleMenuItem(ModuleKind module);
    static QString moduleToolKey(ModuleKind module);
    static QString moduleStatusText(ModuleKind module);

    // The Module menu's commands and its rule when it drops down.
    void mnuModuleTestRun_Click();
    void mnuModuleIndexer_Click();
    void mnuModuleTuning_Click();
    void mnuModuleMonitoring_Click();
    void mnuModuleEditor_Click();
    void mnuModule_Click();

    // The View menu.
    void mnuViewToolbarStandard_Click();
    void mnuViewToolbarModule_Click();
    void mnuViewStatusBar_Click();

    /// Edit, Module, Tools and Window are shown only with a project open.
    void DisplayFullMenuBar(bool bState);
    /// File, View and Help and the New and Open tools: off while the start-up runs.
    void EnableInitialMenuOptions(bool bState);
    /// A project opened or closed: the file tools, the online module tools and the setup modules.
    void DisplayFullModuleToolBar(bool bState);
    /// The link came up or went down: the file tools and the online module tools; the setup
    /// modules stay offered.
    void DisplayStatusModuleToolBar(bool bState);

private:
    /// Closes every tool window before another module is chosen, after asking when more than the
    /// main window is loaded. True when done, with `Cancel` set when the user declined; false on
    /// an error. Nothing is closed when `eNotThisModule` is the chosen module already.
    bool UnloadModuleTools(ModuleKind eNotThisModule, bool& Cancel);
    /// Clears every module's check mark and pressed tool.
    void ClearMode();
    void selectModule(ModuleKind module);
    void setFileAndModuleTools(bool bState, bool setupModules);

    frmMain& m_window;
    MainWindowState& m_state;
};
