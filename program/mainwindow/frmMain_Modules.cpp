#include "mainwindow/frmMain.h"

#include "mainwindow/ModuleController.h"

void frmMain::EnableInitialMenuOptions(bool bState) {
    m_modules->EnableInitialMenuOptions(bState);
}

// ---- enabling rules ---------------------------------------------------------------------------

void frmMain::mnuTools_Click() {
    const bool online = IsOnline();
    const bool testRun = itemChecked(QStringLiteral("mnuModuleTestRun"));
    const bool indexer = itemChecked(QStringLiteral("mnuModuleIndexer"));
    const bool tuning = itemChecked(QStringLiteral("mnuModuleTuning"));
    const bool monitoring = itemChecked(QStringLiteral("mnuModuleMonitoring"));
    const bool editor = itemChecked(QStringLiteral("mnuModuleEditor"));

    const bool servoJog = testRun && online;
    setItemEnabled(QStringLiteral("mnuToolsServoJog"), servoJog);
    setItemEnabled(QStringLiteral("mnuToolsIndexer"), indexer);
    setItemEnabled(QStringLiteral("mnuToolsTuning"), tuning);
    setItemEnabled(QStringLiteral("mnuToolsInertiaRatio"), tuning && online);
    setItemEnabled(QStringLiteral("mnuToolsMonitoring"), monitoring && online);
    setItemEnabled(QStringLiteral("mnuToolsTerminal"), monitoring && online);
    setItemEnabled(QStringLiteral("mnuToolsProductInformation"), monitoring && online);
    setItemEnabled(QStringLiteral("mnuToolsEditor"), editor);
    // Transfers and Home Position: online in Indexer Setup, Gain Setup & Tuning, Parameter Editor.
    // Servo Jog is read back as just set, so a held-back Servo Jog does not open them in Test Run.
    const bool transfers = !servoJog && online && !monitoring;
    for (const char* name : {"mnuToolsDownload", "mnuToolsDownloadAll", "mnuToolsUpload",
                             "mnuToolsResetFactoryDefaults", "mnuToolsHomePosition"})
        setItemEnabled(QString::fromLatin1(name), transfers);
}
