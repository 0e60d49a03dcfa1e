/*
 * Ties the main window's state to a session: it registers as the session's window, routes status
 * words and device events to its virtual handlers, and undoes both at destruction. The connections
 * are stored because their context objects are the session and the device object, not this plain
 * class, so Qt would not drop them when the state dies.
 */
#include "mainwindow/MainWindowState.h"

#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "platform/SerialPort.h"

MainWindowState::MainWindowState(Session& session) : m_session(&session) {
    m_session->setWindow(this);
    // The status words of the other parts of the program end in the window's status line.
    m_statusSink = QObject::connect(m_session, &Session::statusTextChanged, m_session,
                                    [this](const QString& status) { UpdateStatusText(status); });
}

// m_ownSession is declared before m_session in the class, so the session exists when the plain
// pointer is taken from it.
MainWindowState::MainWindowState()
    : m_ownSession(std::make_unique<Session>()), m_session(m_ownSession.get()) {
    m_session->setWindow(this);
    m_statusSink = QObject::connect(m_session, &Session::statusTextChanged, m_session,
                                    [this](const QString& status) { UpdateStatusText(status); });
}

MainWindowState::~MainWindowState() {
    QObject::disconnect(m_statusSink);
    // The entries are still empty when StartPelta2 never ran; disconnecting an empty connection
    // does nothing.
    for (const QMetaObject::Connection& c : m_deviceEvents)
        QObject::disconnect(c);
    // If another window has registered since, its registration is left alone.
    if (m_session->Window() == this)
        m_session->setWindow(nullptr);
    // The project may still reach the device object while it is released.
    m_project.reset();
}

bool MainWindowState::setCurrentProject(std::shared_ptr<clsPL2Project> project) {
    // Closing with null is refused while busy too.
    if (Busy())
        return false;
    m_project = std::move(project);
    return true;
}

void MainWindowState::StartPelta2() {
    m_session->StartPelta2();
    clsPL2Pelta2* pelta2 = m_session->Pelta2();
    m_deviceEvents[0] = QObject::connect(pelta2, &clsPL2Pelta2::CommunicationDown, pelta2,
                                         [this] { clsPelta2_CommunicationDown(); });
    m_deviceEvents[1] = QObject::connect(
        pelta2, &clsPL2Pelta2::ResetStatus, pelta2,
        [this](const QString& type, const QString& status) { clsPelta2_ResetStatus(type, status); });
}

void MainWindowState::UpdateStatusText(const QString& status) {
    m_session->keepStatusText(status);
}

void MainWindowState::clsPelta2_CommunicationDown() {
    // When GoOffline fails, the online state stays as it was.
    if (Pelta2() && Pelta2()->GoOffline())
        PostOffline();
}

void MainWindowState::clsPelta2_ResetStatus(const QString& resetType, const QString& status) {
    UpdateStatusText(QStringLiteral("Reset ") + resetType + QStringLiteral(" Defaults ") + status);
}

void MainWindowState::setAlarm(std::unique_ptr<clsPL2Alarm> alarm) {
    m_session->setAlarm(std::move(alarm));
}
