#include "mainwindow/MainStatusBar.h"
#include "mainwindow/frmMain.h"

#include "platform/MessageBox.h"
#include "platform/WindowList.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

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

const ModuleRow& row(ModuleKind module) {
    const int index = static_cast<int>(module);
    return kModules[index >= 0 && index < 5 ? index : 0];
}
} // namespace

QString frmMain::moduleMenuItem(ModuleKind module) {
    return QString::fromLatin1(row(module).menuItem);
}

QString frmMain::moduleToolKey(ModuleKind module) {
    return QString::fromLatin1(row(module).toolKey);
}

QString frmMain::moduleStatusText(ModuleKind module) {
    return QString::fromLatin1(row(module).statusText);
}

// ---- module commands --------------------------------------------------------------------------

void frmMain::mnuModuleTestRun_Click() {
    selectModule(TestRun);
}

void frmMain::mnuModuleIndexer_Click() {
    selectModule(IndexerSetup);
}

void frmMain::mnuModuleTuning_Click() {
    selectModule(GainSetupTuning);
}

void frmMain::mnuModuleMonitoring_Click() {
    selectModule(MonitoringTroubleshooting);
}

void frmMain::mnuModuleEditor_Click() {
    selectModule(ParameterEditor);
}

void frmMain::selectModule(ModuleKind module) {
    bool cancel = false;
    if (!UnloadModuleTools(module, cancel)) {
        MsgBox(QStringLiteral("Error unloading existing tool windows!"), vb::vbExclamation | vb::vbOKOnly);
        return;
    }
    if (cancel)
        return;
    ClearMode();
    if (QAction* item = menus().menuItem(moduleMenuItem(module)))
        item->setChecked(true);
    menus().setToolChecked(moduleToolKey(module), true);
    m_statusBar->setPanelText(3, moduleStatusText(module));
    setSelectedModule(module);
}

bool frmMain::UnloadModuleTools(ModuleKind eNotThisModule, bool& Cancel) {
    try {
        if (eNotThisModule == SelectedModule())
            return true;
        const QList<WindowList::Entry> loaded = WindowList::loaded();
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
        for (const WindowList::Entry& entry : loaded) {
            if (entry.typeName.compare(QLatin1String("frmMain"), Qt::CaseInsensitive) == 0)
                continue;
            if (QPointer<QWidget> window = entry.window) {
                // A window that refuses to close stays loaded; one that only hides is unloaded.
                if (window->close() && window)
                    WindowList::remove(window);
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

void frmMain::ClearMode() {
    for (const ModuleRow& m : kModules) {
        if (QAction* item = menus().menuItem(QString::fromLatin1(m.menuItem)))
            item->setChecked(false);
    }
    for (const ModuleRow& m : kModules)
        menus().setToolChecked(QString::fromLatin1(m.toolKey), false);
}

// ---- enabling rules ---------------------------------------------------------------------------

void frmMain::mnuTools_Click() {
    MainMenus& m = menus();
    const bool online = IsOnline();
    const auto inModule = [&m](ModuleKind module) { return m.itemChecked(moduleMenuItem(module)); };

    // A kind's window is offered in its module, some only online. The Indexer Setup kinds sit in
    // a submenu, which is offered as a whole.
    const QMenu* tools = m.menu(QStringLiteral("mnuTools"));
    for (const ChildKindRow& row : ChildKinds::all()) {
        if (tools->actions().contains(m.menuItem(row.menuItemName())))
            m.setItemEnabled(row.menuItemName(), inModule(row.menuModule) && (online || !row.menuOnline));
    }
    m.setItemEnabled(QStringLiteral("mnuToolsIndexer"), inModule(IndexerSetup));
    const bool monitoring = inModule(MonitoringTroubleshooting);
    m.setItemEnabled(QStringLiteral("mnuToolsProductInformation"), monitoring && online);
    // Transfers and Home Position: online in Indexer Setup, Gain Setup & Tuning, Parameter Editor.
    // Servo Jog is read back as just set, so a held-back Servo Jog does not open them in Test Run.
    const bool servoJog = m.menuItem(ChildKinds::row(ChildKind::ServoJog).menuItemName())
                              ->property(MainMenus::kEnabledByRule)
                              .toBool();
    const bool transfers = !servoJog && online && !monitoring;
    for (const char* name : {"mnuToolsDownload", "mnuToolsDownloadAll", "mnuToolsUpload",
                             "mnuToolsResetFactoryDefaults", "mnuToolsHomePosition"})
        m.setItemEnabled(QString::fromLatin1(name), transfers);
}

void frmMain::mnuModule_Click() {
    menus().setItemEnabled(QStringLiteral("mnuModuleTestRun"), IsOnline());
    menus().setItemEnabled(QStringLiteral("mnuModuleMonitoring"), IsOnline());
}

void frmMain::DisplayFullMenuBar(bool bState) {
    for (const char* name : {"mnuEdit", "mnuModule", "mnuTools", "mnuWindow"})
        menus().menuItem(QString::fromLatin1(name))->setVisible(bState);
}

void frmMain::EnableInitialMenuOptions(bool bState) {
    for (const char* name : {"mnuFile", "mnuView", "mnuHelp"})
        menus().menuItem(QString::fromLatin1(name))->setEnabled(bState);
    menus().setToolEnabled(QStringLiteral("Open"), bState);
    menus().setToolEnabled(QStringLiteral("New"), bState);
}

void frmMain::DisplayFullModuleToolBar(bool bState) {
    setFileAndModuleTools(bState, bState);
}

void frmMain::DisplayStatusModuleToolBar(bool bState) {
    setFileAndModuleTools(bState, true);
}

// The file and module tools in the order both rules set them; they differ only in whether the
// three setup modules follow the argument (a project change) or stay offered (a link change).
void frmMain::setFileAndModuleTools(bool bState, bool setupModules) {
    const bool project = CurrentProject() != nullptr;
    menus().setToolEnabled(QStringLiteral("Save"), project);
    menus().setToolEnabled(QStringLiteral("Print"), project);
    for (const char* key : {"Download", "Upload", "TestRun", "Monitoring"})
        menus().setToolEnabled(QString::fromLatin1(key), bState && IsOnline());
    for (const char* key : {"Indexer", "Tuning", "Editor"})
        menus().setToolEnabled(QString::fromLatin1(key), setupModules);
}
