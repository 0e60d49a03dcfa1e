/*
 * Passes the motor size read on to the settings controller.
 */
#include "mainwindow/frmMain.h"

#include "mainwindow/MainWindowSettings.h"

void frmMain::ReadFromRegistryMotorSize() {
    m_settings->ReadFromRegistryMotorSize();
}
