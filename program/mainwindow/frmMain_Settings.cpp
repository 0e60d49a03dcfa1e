#include "mainwindow/frmMain.h"

#include "mainwindow/MainWindowSettings.h"

void frmMain::ReadFromRegistryMotorSize() {
    m_settings->ReadFromRegistryMotorSize();
}

bool frmMain::ReadFromRegistryCommunicationsSettings() {
    return m_settings->ReadFromRegistryCommunicationsSettings();
}

bool frmMain::ReadFromRegistryWindowSettings() {
    return m_settings->ReadFromRegistryWindowSettings();
}

bool frmMain::WriteToRegistryCommunicationsSettings() {
    return m_settings->WriteToRegistryCommunicationsSettings();
}

bool frmMain::WriteToRegistryMotorSize() {
    return m_settings->WriteToRegistryMotorSize();
}

bool frmMain::WriteToRegistryWindowSettings() {
    return m_settings->WriteToRegistryWindowSettings();
}

bool frmMain::WriteToRegistryActiveBarSettings() {
    return m_settings->WriteToRegistryActiveBarSettings();
}
