#pragma once

#include <QObject>

class MainWindowState;
class QWidget;

/// The main window's stored settings: the communication settings and the last motor size (for
/// every user of the machine), and the window's placement (the user's own). A value that is
/// missing or damaged leaves the current one in place.
class MainWindowSettings : public QObject {
    Q_OBJECT
public:
    /// `window` is the window whose placement is stored; `state` holds the link settings and the
    /// motor size. Both outlive the object, which `window` owns.
    MainWindowSettings(QWidget& window, MainWindowState& state);

    bool ReadFromRegistryCommunicationsSettings();
    void ReadFromRegistryMotorSize();
    bool ReadFromRegistryWindowSettings();
    bool WriteToRegistryCommunicationsSettings();
    bool WriteToRegistryMotorSize();
    bool WriteToRegistryWindowSettings();
    bool WriteToRegistryActiveBarSettings();

private:
    QWidget& m_window;
    MainWindowState& m_state;
};
