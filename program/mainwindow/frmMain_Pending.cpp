// Commands of the main window that cannot be carried out in this program: the tool windows whose
// project child or dialog the program does not make. Their menu items and tools stay disabled
// (frmMain::setItemEnabled / setToolEnabled hold them back), so none of them can be chosen and none
// pretends to work.

#include "mainwindow/frmMain.h"
#include "shared/ToolWindowCommands.h"

const QStringList& frmMain::pendingCommands() {
    static const QStringList all = ToolWindowCommands::unavailable();
    return all;
}
