// Commands of the main window whose procedures are not built yet. Their menu items and tools stay
// disabled (frmMain::setItemEnabled / setToolEnabled hold them back), so none of them can be chosen
// and none pretends to work. The members below are empty placeholders so that the command table
// links; wiring a command means: write its procedure in your own frmMain_*.cpp, delete its
// placeholder here and its name from the list.

#include "mainwindow/ToolWindowCommands.h"
#include "mainwindow/frmMain.h"

const QStringList& frmMain::pendingCommands() {
    static const QStringList names = {};
    // Tool windows whose project child or dialog is not part of the program yet.
    static const QStringList all = names + ToolWindowCommands::unavailable();
    return all;
}
