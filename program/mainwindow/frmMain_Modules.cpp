#include "mainwindow/frmMain.h"

#include "mainwindow/ModuleController.h"

#include <QAction>
#include <QMenu>

void frmMain::EnableInitialMenuOptions(bool bState) {
    m_modules->EnableInitialMenuOptions(bState);
}

// ---- enabling rules ---------------------------------------------------------------------------

void frmMain::mnuTools_Click() {
    MainMenus& m = menus();
    const bool online = state().IsOnline();
    const auto inModule = [&m](ModuleKind module) {
        return m.itemChecked(ModuleController::moduleMenuItem(module));
    };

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
