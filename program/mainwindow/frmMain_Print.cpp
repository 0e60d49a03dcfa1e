// File > Print: the print dialog for the open project.

#include "mainwindow/frmMain.h"
#include "reports/clsPL2Print.h"

#include <memory>

void frmMain::mnuFilePrint_Click() {
    if (!CurrentProject())
        return;
    setPrint(std::make_shared<clsPL2Print>());
    Print()->Show_PrintProject(CurrentProject(), this);
    setPrint(nullptr);
}
