#include "mainwindow/MainWindowState.h"

#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "platform/SerialPort.h"

MainWindowState::MainWindowState() : m_comm(std::make_unique<SerialPort>()) {}

MainWindowState::~MainWindowState() {
    // The project may still reach the device object while it is released.
    m_project.reset();
    m_pelta2.reset();
}

void MainWindowState::setAlarm(std::unique_ptr<clsPL2Alarm> alarm) {
    m_alarm = std::move(alarm);
}

bool MainWindowState::setCurrentProject(std::shared_ptr<clsPL2Project> project) {
    if (Busy())
        return false;
    m_project = std::move(project);
    return true;
}

void MainWindowState::StartPelta2() {
    m_pelta2 = std::make_unique<clsPL2Pelta2>(this);
    QObject::connect(m_pelta2.get(), &clsPL2Pelta2::CommunicationDown, m_pelta2.get(),
                     [this] { clsPelta2_CommunicationDown(); });
    QObject::connect(
        m_pelta2.get(), &clsPL2Pelta2::ResetStatus, m_pelta2.get(),
        [this](const QString& type, const QString& status) { clsPelta2_ResetStatus(type, status); });
}

void MainWindowState::UpdateStatusText(const QString& status) {
    m_statusText = QStringLiteral("System Status: ") + status;
}

void MainWindowState::clsPelta2_CommunicationDown() {
    if (m_pelta2 && m_pelta2->GoOffline())
        PostOffline();
}

void MainWindowState::clsPelta2_ResetStatus(const QString& resetType, const QString& status) {
    UpdateStatusText(QStringLiteral("Reset ") + resetType + QStringLiteral(" Defaults ") + status);
}
