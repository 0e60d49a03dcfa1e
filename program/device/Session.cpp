/*
 * Holds the objects that one run shares and passes calls on to the main window when one is
 * registered. The setters take the object they are given by move, and a replaced one is released
 * unless something else still shares it. The online state is stored and signalled in one place,
 * setIsOnline. Result codes become text through the device object or the alarm table, depending on
 * their sign.
 */
#include "device/Session.h"

#include "device/ServoJogState.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "platform/MessageBox.h"
#include "platform/SerialPort.h"

#include <limits>

Session::Session(QObject* parent)
    : QObject(parent), m_comm(std::make_unique<SerialPort>()), m_servoJog(new ServoJogState(*this)) {}

Session::~Session() {
    m_pelta2.reset();
}

void Session::StartPelta2() {
    m_pelta2 = std::make_unique<clsPL2Pelta2>(*this);
}

void Session::setAlarm(std::unique_ptr<clsPL2Alarm> alarm) {
    m_alarm = std::move(alarm);
}

void Session::setComboList(std::shared_ptr<clsPL2ComboList> comboList) {
    m_comboList = std::move(comboList);
}

void Session::setDatabase(std::shared_ptr<clsPL2Database> database) {
    m_database = std::move(database);
}

void Session::setProcedure(std::shared_ptr<clsPL2Procedure> procedure) {
    m_procedure = std::move(procedure);
}

void Session::setIsOnline(bool online) {
    if (online == m_isOnline)
        return;
    // The state is stored before the signal goes out, so a slot that sets the same state again
    // returns at the test above instead of signalling once more.
    m_isOnline = online;
    emit onlineChanged(online);
}

void Session::PreOnline() {
    if (m_window)
        m_window->PreOnline();
}

void Session::PostOnline() {
    if (m_window)
        m_window->PostOnline();
    else
        setIsOnline(true);
}

void Session::PostOffline() {
    if (m_window)
        m_window->PostOffline();
    else
        setIsOnline(false);
}

void Session::UpdateEditIconToolButtons() {
    if (m_window)
        m_window->UpdateEditIconToolButtons();
}

void Session::TuningDownload() {
    if (m_window)
        m_window->TuningDownload();
}

bool Session::Opened(ChildKind kind) const {
    return m_window && m_window->Opened(kind);
}

QWidget* Session::dialogParent() const {
    return m_window ? m_window->dialogParent() : nullptr;
}

void Session::UpdateStatusText(const QString& status) {
    keepStatusText(status);
    emit statusTextChanged(status);
}

void Session::keepStatusText(const QString& status) {
    m_statusText = QStringLiteral("System Status: ") + status;
}

QString Session::ErrorText(std::int32_t lngResult) const {
    if (lngResult <= 0) {
        // The code is cut to 16 bits below. A value under -32768 would wrap round to some other
        // code and show a wrong text, so it gets none.
        if (lngResult < std::numeric_limits<std::int16_t>::min())
            return QString();
        const auto code = static_cast<std::int16_t>(lngResult);
        if (m_pelta2)
            return m_pelta2->ErrorMessages(code);
        // Before StartPelta2() has run there is no serial layer to ask, so the shared link texts
        // stand in.
        return Result::linkText(code);
    }
    // A positive result is an error code the device reported; the alarm table names it.
    if (m_alarm)
        return m_alarm->GetErrorName(clsPL2Alarm::hexOf(lngResult));
    return QString();
}

void Session::DisplayError(std::int32_t lngResult, const QString& strMsg) const {
    MsgBox(strMsg + QLatin1Char('\r') + ErrorText(lngResult), vb::vbOKOnly | vb::vbExclamation);
}
