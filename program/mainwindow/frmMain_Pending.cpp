// Commands of the main window whose procedures are not built yet. Their menu items and tools stay
// disabled (frmMain::setItemEnabled / setToolEnabled hold them back), so none of them can be chosen
// and none pretends to work. The members below are empty placeholders so that the command table
// links; wiring a command means: write its procedure in your own frmMain_*.cpp, delete its
// placeholder here and its name from the list.

#include "mainwindow/ToolWindowCommands.h"
#include "mainwindow/frmMain.h"

const QStringList& frmMain::pendingCommands() {
    static const QStringList names = {
        // Downloads, uploads and factory resets
        QStringLiteral("mnuToolsUploadAll"),
        QStringLiteral("mnuToolsUploadParameterAll"),
        QStringLiteral("mnuToolsUploadParameterTuning"),
        QStringLiteral("mnuToolsUploadParameterMechanicalSystem"),
        QStringLiteral("mnuToolsUploadParameterInterface"),
        QStringLiteral("mnuToolsUploadParameterFlexibleIO"),
        QStringLiteral("mnuToolsUploadParameterOverTravel"),
        QStringLiteral("mnuToolsUploadParameterHoming"),
        QStringLiteral("mnuToolsUploadTableAll"),
        QStringLiteral("mnuToolsUploadTableIndex"),
        QStringLiteral("mnuToolsUploadTableJog"),
        QStringLiteral("mnuToolsUploadTableZone"),
    };
    // Tool windows whose project child or dialog is not part of the program yet.
    static const QStringList all = names + ToolWindowCommands::unavailable();
    return all;
}

void frmMain::mnuToolsUploadAll_Click() {}
void frmMain::mnuToolsUploadParameterAll_Click() {}
void frmMain::mnuToolsUploadParameterTuning_Click() {}
void frmMain::mnuToolsUploadParameterMechanicalSystem_Click() {}
void frmMain::mnuToolsUploadParameterInterface_Click() {}
void frmMain::mnuToolsUploadParameterFlexibleIO_Click() {}
void frmMain::mnuToolsUploadParameterOverTravel_Click() {}
void frmMain::mnuToolsUploadParameterHoming_Click() {}
void frmMain::mnuToolsUploadTableAll_Click() {}
void frmMain::mnuToolsUploadTableIndex_Click() {}
void frmMain::mnuToolsUploadTableJog_Click() {}
void frmMain::mnuToolsUploadTableZone_Click() {}
