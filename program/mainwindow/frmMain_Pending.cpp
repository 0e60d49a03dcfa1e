// Commands of the main window whose procedures are not built yet. Their menu items and tools stay
// disabled (frmMain::setItemEnabled / setToolEnabled hold them back), so none of them can be chosen
// and none pretends to work. The members below are empty placeholders so that the command table
// links; wiring a command means: write its procedure in your own frmMain_*.cpp, delete its
// placeholder here and its name from the list.

#include "mainwindow/frmMain.h"

const QStringList& frmMain::pendingCommands() {
    static const QStringList names = {
        // File commands and recent files
        QStringLiteral("mnuFileNew"),
        QStringLiteral("mnuFileOpen"),
        QStringLiteral("mnuFileSave"),
        QStringLiteral("mnuFileSaveAs"),
        QStringLiteral("mnuFileRevert"),
        QStringLiteral("mnuFilePageSetup"),
        QStringLiteral("mnuFilePrint"),
        QStringLiteral("mnuFileMRU1"),
        QStringLiteral("mnuFileMRU2"),
        QStringLiteral("mnuFileMRU3"),
        QStringLiteral("mnuFileMRU4"),
        QStringLiteral("mnuFileMRU5"),
        QStringLiteral("mnuFileExit"),
        // Edit commands
        QStringLiteral("mnuEditCut"),
        QStringLiteral("mnuEditCopy"),
        QStringLiteral("mnuEditPaste"),
        // Tool windows (Product Information: its guard is built, the window opening is not)
        QStringLiteral("mnuToolsServoJog"),
        QStringLiteral("mnuToolsIndexerMechanicalSystem"),
        QStringLiteral("mnuToolsIndexerInterface"),
        QStringLiteral("mnuToolsIndexerFlexibleIO"),
        QStringLiteral("mnuToolsIndexerOverTravel"),
        QStringLiteral("mnuToolsIndexerHoming"),
        QStringLiteral("mnuToolsIndexerPosition"),
        QStringLiteral("mnuToolsIndexerJog"),
        QStringLiteral("mnuToolsIndexerZone"),
        QStringLiteral("mnuToolsTuning"),
        QStringLiteral("mnuToolsInertiaRatio"),
        QStringLiteral("mnuToolsMonitoring"),
        QStringLiteral("mnuToolsTerminal"),
        QStringLiteral("mnuToolsProductInformation"),
        QStringLiteral("mnuToolsEditor"),
        QStringLiteral("mnuToolsHomePosition"),
        // Downloads, uploads and factory resets
        QStringLiteral("mnuToolsDownloadAll"),
        QStringLiteral("mnuToolsDownloadNew"),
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
        QStringLiteral("mnuToolsResetDefaultsAll"),
        QStringLiteral("mnuToolsResetParametersAll"),
        QStringLiteral("mnuToolsResetTablesAll"),
        QStringLiteral("mnuToolsResetTableIndex"),
        QStringLiteral("mnuToolsResetTableJog"),
        QStringLiteral("mnuToolsResetTableZone"),
        // Help > About
        QStringLiteral("mnuHelpAbout"),
    };
    return names;
}

// Menu rules of the File and Edit menus (they only enable items that are held back above).
void frmMain::mnuFile_Click() {}
void frmMain::mnuEdit_Click() {}

void frmMain::mnuFileNew_Click() {}
void frmMain::mnuFileOpen_Click() {}
void frmMain::mnuFileSave_Click() {}
void frmMain::mnuFileSaveAs_Click() {}
void frmMain::mnuFileRevert_Click() {}
void frmMain::mnuFilePageSetup_Click() {}
void frmMain::mnuFilePrint_Click() {}
void frmMain::mnuFileMRU_Click(int) {}
void frmMain::mnuFileExit_Click() {}

void frmMain::mnuEditCut_Click() {}
void frmMain::mnuEditCopy_Click() {}
void frmMain::mnuEditPaste_Click() {}

void frmMain::mnuToolsServoJog_Click() {}
void frmMain::mnuToolsIndexerMechanicalSystem_Click() {}
void frmMain::mnuToolsIndexerInterface_Click() {}
void frmMain::mnuToolsIndexerFlexibleIO_Click() {}
void frmMain::mnuToolsIndexerOverTravel_Click() {}
void frmMain::mnuToolsIndexerHoming_Click() {}
void frmMain::mnuToolsIndexerPosition_Click() {}
void frmMain::mnuToolsIndexerJog_Click() {}
void frmMain::mnuToolsIndexerZone_Click() {}
void frmMain::mnuToolsTuning_Click() {}
void frmMain::mnuToolsInertiaRatio_Click() {}
void frmMain::mnuToolsMonitoring_Click() {}
void frmMain::mnuToolsTerminal_Click() {}
void frmMain::mnuToolsEditor_Click() {}
void frmMain::mnuToolsHomePosition_Click() {}
void frmMain::ProductInfoOpenModal() {}

void frmMain::mnuToolsDownloadAll_Click() {}
void frmMain::mnuToolsDownloadNew_Click() {}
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
void frmMain::mnuToolsResetDefaultsAll_Click() {}
void frmMain::mnuToolsResetParametersAll_Click() {}
void frmMain::mnuToolsResetTablesAll_Click() {}
void frmMain::mnuToolsResetTableIndex_Click() {}
void frmMain::mnuToolsResetTableJog_Click() {}
void frmMain::mnuToolsResetTableZone_Click() {}

void frmMain::mnuHelpAbout_Click() {}
