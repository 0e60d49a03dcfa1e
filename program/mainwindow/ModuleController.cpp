/*
 * Switches the main window between its five modules and keeps the menus, toolbars and status bar
 * in step. Each module command passes through selectModule, which has UnloadModuleTools close the
 * open tool windows and, unless that fails or the user declines, clears the old marks, sets the
 * new ones and records the choice in the shared MainWindowState. The rules for the file tools and
 * the online module tools read that state too, so the current project and the online flag must be
 * up to date before they run. The View commands stand apart and only flip visibility.
 */
#include "mainwindow/ModuleController.h"

#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/WindowList.h"
#include "shared/ToolWindow.h"

#include <QAction>
#include <QPointer>
#include <QToolBar>

namespace {
struct ModuleRow {
    const char* menuItem;
    const char* toolKey;
    const char* statusText;
};

// Indexed by ModuleKind.
const ModuleRow kModules[] = {
    {"mnuModuleTestRun", "TestRun", "Test Run"},
    {"mnuModuleIndexer", "Indexer", "Indexer Setup"},
    {"mnuModuleTuning", "Tuning", "Gain Setting/Tuning"},
    {"mnuModuleMonitoring", "Monitoring", "Monitoring/Troubleshooting"},
    {"mnuModuleEditor", "Editor", "Parameter Editor"},
};

// Looks a module up by its enum value, which must match the table order. A value outside 0 to 4
// gets the Test Run row instead of reading past the array, and the literal 5 has to grow with the
// table.
const ModuleRow& row(ModuleKind module) {
    const int index = static_cast<int>(module);
    return kModules[index >= 0 && index < 5 ? index : 0];
}

/// Toggles a View item's check mark and shows the object exactly when it is now checked.
void toggleView(QAction* item, QWidget* object) {
    item->setChecked(!item->isChecked());
    object->setVisible(item->isChecked());
}
} // namespace

ModuleController::ModuleController(frmMain& window, MainWindowState& state)
    : QObject(&window), m_window(window), m_state(state) {}

QString ModuleController::moduleMenuItem(ModuleKind module) {
    return QString::fromLatin1(row(module).menuItem);
}

QString ModuleController::moduleToolKey(ModuleKind module) {
    return QString::fromLatin1(row(module).toolKey);
}

QString ModuleController::moduleStatusText(ModuleKind module) {
    return QString::fromLatin1(row(module).statusText);
}

// ---- module commands --------------------------------------------------------------------------

void ModuleController::mnuModuleTestRun_Click() {
    selectModule(TestRun);
}

void ModuleController::mnuModuleIndexer_Click() {
    selectModule(IndexerSetup);
}

void ModuleController::mnuModuleTuning_Click() {
    selectModule(GainSetupTuning);
}

void ModuleController::mnuModuleMonitoring_Click() {
    selectModule(MonitoringTroubleshooting);
}

void ModuleController::mnuModuleEditor_Click() {
    selectModule(ParameterEditor);
}

// UnloadModuleTools compares against the chosen module in the state, so the state is written last.
// On an error or a declined question the method leaves before ClearMode, and the previous module
// keeps its marks. Choosing the current module again closes nothing but still sets its marks
// afresh.
void ModuleController::selectModule(ModuleKind module) {
    bool cancel = false;
    if (!UnloadModuleTools(module, cancel)) {
        MsgBox(QStringLiteral("Error unloading existing tool windows!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (cancel)
        return;
    ClearMode();
    if (QAction* item = m_window.menus().menuItem(moduleMenuItem(module)))
        item->setChecked(true);
    m_window.menus().setToolChecked(moduleToolKey(module), true);
    m_window.sbStatusBar()->setPanelText(3, moduleStatusText(module));
    m_state.setSelectedModule(module);
}

// Cancel is written only when the user declines, so the caller must pass it in as false. Declining
// still returns true, since false is kept for exceptions.
bool ModuleController::UnloadModuleTools(ModuleKind eNotThisModule, bool& Cancel) {
    try {
        if (eNotThisModule == m_state.SelectedModule())
            return true;
        // A local copy, so entries that leave the window list during the closing loop do not
        // disturb the iteration.
        const QList<WindowList::Entry> loaded = WindowList::loaded();
        // The main window counts as an entry, so the question appears from the first tool window
        // on: one entry asks nothing, two do.
        if (loaded.size() > 1) {
            const int answer =
                MsgBox(QStringLiteral("All opened tool windows will be unloaded prior to switching "
                                      "modules.\rUncommitted data will lost.  Do you wish to proceed?"),
                       vb::vbQuestion | vb::vbOKCancel);
            if (answer != vb::vbOK) {
                Cancel = true;
                return true;
            }
        }
        // Each window's own closing runs as usual; its owner clears the open flag and check mark.
        // The question said that uncommitted data will be lost: a window's changes go without a
        // second question, as a confirmed Cancel drops them.
        for (const WindowList::Entry& entry : loaded) {
            if (entry.typeName.compare(QLatin1String("frmMain"), Qt::CaseInsensitive) == 0)
                continue;
            // The QPointer turns null if closing destroys the window, so the second test below
            // lets only a window that closed yet still exists reach remove.
            if (QPointer<QWidget> window = entry.window) {
                // A window that refuses to close stays loaded; one that only hides is unloaded.
                if (ToolWindow::closeDiscarding(*window) && window)
                    WindowList::remove(window);
            }
        }
        return true;
    } catch (...) {
        // Windows closed before the exception stay closed; selectModule shows the message and
        // leaves the chosen module as it was.
        return false;
    }
}

void ModuleController::ClearMode() {
    for (const ModuleRow& m : kModules) {
        if (QAction* item = m_window.menus().menuItem(QString::fromLatin1(m.menuItem)))
            item->setChecked(false);
    }
    for (const ModuleRow& m : kModules)
        m_window.menus().setToolChecked(QString::fromLatin1(m.toolKey), false);
}

// ---- enabling rules ---------------------------------------------------------------------------

void ModuleController::mnuModule_Click() {
    // Only these two items depend on the link; the other three module items are not touched here.
    m_window.menus().setItemEnabled(QStringLiteral("mnuModuleTestRun"), m_state.IsOnline());
    m_window.menus().setItemEnabled(QStringLiteral("mnuModuleMonitoring"), m_state.IsOnline());
}

void ModuleController::DisplayFullMenuBar(bool bState) {
    m_window.menus().setMenusVisible({QStringLiteral("mnuEdit"), QStringLiteral("mnuModule"),
                                      QStringLiteral("mnuTools"), QStringLiteral("mnuWindow")},
                                     bState);
}

void ModuleController::EnableInitialMenuOptions(bool bState) {
    for (const char* name : {"mnuFile", "mnuView", "mnuHelp"})
        m_window.menus().menuItem(QString::fromLatin1(name))->setEnabled(bState);
    m_window.menus().setToolEnabled(QStringLiteral("Open"), bState);
    m_window.menus().setToolEnabled(QStringLiteral("New"), bState);
}

void ModuleController::DisplayFullModuleToolBar(bool bState) {
    setFileAndModuleTools(bState, bState);
}

void ModuleController::DisplayStatusModuleToolBar(bool bState) {
    // When the link drops, false arrives here and disables Download, Upload, TestRun and
    // Monitoring, while Indexer, Tuning and Editor are enabled.
    setFileAndModuleTools(bState, true);
}

// The file and module tools in the order both rules set them; they differ only in whether the
// three setup modules follow the argument (a project change) or stay offered (a link change).
void ModuleController::setFileAndModuleTools(bool bState, bool setupModules) {
    // Save and Print depend on the open project alone, not on either argument, so a project change
    // must be in the state before this runs.
    const bool project = m_state.CurrentProject() != nullptr;
    m_window.menus().setToolEnabled(QStringLiteral("Save"), project);
    m_window.menus().setToolEnabled(QStringLiteral("Print"), project);
    // Both conditions must hold: opening a project while offline passes true but leaves these four
    // disabled, and a later DisplayStatusModuleToolBar(true) enables them once the online flag is
    // set.
    for (const char* key : {"Download", "Upload", "TestRun", "Monitoring"})
        m_window.menus().setToolEnabled(QString::fromLatin1(key), bState && m_state.IsOnline());
    for (const char* key : {"Indexer", "Tuning", "Editor"})
        m_window.menus().setToolEnabled(QString::fromLatin1(key), setupModules);
}

// ---- View -------------------------------------------------------------------------------------

void ModuleController::mnuViewToolbarStandard_Click() {
    toggleView(m_window.menus().menuItem(QStringLiteral("mnuViewToolbarStandard")),
               m_window.menus().bar(QStringLiteral("barStandard")));
}

void ModuleController::mnuViewToolbarModule_Click() {
    toggleView(m_window.menus().menuItem(QStringLiteral("mnuViewToolbarModule")),
               m_window.menus().bar(QStringLiteral("barModules")));
}

void ModuleController::mnuViewStatusBar_Click() {
    toggleView(m_window.menus().menuItem(QStringLiteral("mnuViewStatusBar")), m_window.sbStatusBar());
}
