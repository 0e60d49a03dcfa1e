#include "mainwindow/MainWindowSettings.h"

#include "mainwindow/MainWindowState.h"

#include "platform/Logging.h"
#include "platform/Registry.h"
#include "platform/Twips.h"

#include <QWidget>
#include <limits>

namespace {
/// A stored number: true with `value` when the text is a whole number that fits the field's width.
/// A damaged or out-of-range text leaves the caller's default in place.
template <typename T> bool readNumber(qint32 root, const QString& valueName, T& value) {
    QString text;
    if (!Registry::read(root, Registry::programKey(), valueName, text))
        return false;
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok || number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
        qCWarning(lcRegistry) << "stored value" << valueName << "is not a number:" << text;
        return false;
    }
    value = static_cast<T>(number);
    return true;
}

void writeValue(qint32 root, const QString& valueName, const QString& data) {
    // A failed write is not reported and does not stop the writes after it.
    Registry::write(root, Registry::programKey(), valueName, data);
}
} // namespace

MainWindowSettings::MainWindowSettings(QWidget& window, MainWindowState& state)
    : QObject(&window), m_window(window), m_state(state) {}

bool MainWindowSettings::ReadFromRegistryCommunicationsSettings() {
    m_state.setAxis(Registry::readOr(Registry::LocalMachine, Registry::programKey(), QStringLiteral("Axis"),
                                     QStringLiteral("0")));
    std::int16_t port = 0;
    readNumber(Registry::LocalMachine, QStringLiteral("Port"), port);
    m_state.setCOM(port);
    std::int32_t rate = 9600;
    readNumber(Registry::LocalMachine, QStringLiteral("Rate"), rate);
    m_state.setBaudRate(rate);
    return true;
}

void MainWindowSettings::ReadFromRegistryMotorSize() {
    // The stored text passes through a number, so "030" comes back as "30".
    std::int32_t size = 30;
    readNumber(Registry::LocalMachine, QStringLiteral("LastMotorSize"), size);
    m_state.setLastMotorSize(QString::number(size));
}

bool MainWindowSettings::ReadFromRegistryWindowSettings() {
    // Stored in twips; applied as stored, without comparing with the screen.
    QRect bounds = m_window.geometry();
    std::int32_t value = 0;
    if (readNumber(Registry::CurrentUser, QStringLiteral("MainLeft"), value))
        bounds.moveLeft(twips(value));
    if (readNumber(Registry::CurrentUser, QStringLiteral("MainTop"), value))
        bounds.moveTop(twips(value));
    if (readNumber(Registry::CurrentUser, QStringLiteral("MainHeight"), value))
        bounds.setHeight(twips(value));
    if (readNumber(Registry::CurrentUser, QStringLiteral("MainWidth"), value))
        bounds.setWidth(twips(value));
    m_window.setGeometry(bounds);
    return true;
}

bool MainWindowSettings::WriteToRegistryCommunicationsSettings() {
    writeValue(Registry::LocalMachine, QStringLiteral("Axis"), m_state.Axis());
    writeValue(Registry::LocalMachine, QStringLiteral("Port"), QString::number(m_state.COM()));
    writeValue(Registry::LocalMachine, QStringLiteral("Rate"), QString::number(m_state.BaudRate()));
    return true;
}

bool MainWindowSettings::WriteToRegistryMotorSize() {
    writeValue(Registry::LocalMachine, QStringLiteral("LastMotorSize"), m_state.LastMotorSize());
    return true;
}

bool MainWindowSettings::WriteToRegistryWindowSettings() {
    const QRect bounds = m_window.geometry();
    writeValue(Registry::CurrentUser, QStringLiteral("MainLeft"), QString::number(bounds.left() * 15));
    writeValue(Registry::CurrentUser, QStringLiteral("MainTop"), QString::number(bounds.top() * 15));
    writeValue(Registry::CurrentUser, QStringLiteral("MainHeight"), QString::number(bounds.height() * 15));
    writeValue(Registry::CurrentUser, QStringLiteral("MainWidth"), QString::number(bounds.width() * 15));
    return true;
}

bool MainWindowSettings::WriteToRegistryActiveBarSettings() {
    // Bars and the status bar come back visible at every start: nothing is stored.
    return true;
}
