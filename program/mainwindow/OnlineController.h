#pragma once

#include <QObject>
#include <functional>

class MainWindowState;
class frmCommunications;
class frmMain;

/// The Tools menu's link commands (Online, Offline, Communications Settings) and what the window
/// shows of the link: the status panels and the module tools that follow the online state, the
/// offer to set up the link by hand after a failed connection, and going offline when the device
/// object or the project reports the link lost.
class OnlineController : public QObject {
    Q_OBJECT
public:
    /// `window` shows the state and parents the communication settings window; `state` holds the
    /// device object and the online state. Both outlive the controller, which `window` owns.
    OnlineController(frmMain& window, MainWindowState& state);

    void mnuToolsOnline_Click();
    void mnuToolsOffline_Click();
    void mnuToolsCommunicationsSettings_Click();

    /// Makes the device object and the product-information object.
    void StartPelta2();
    /// The window's side of connecting: "Polling to Go Online...", then online or offline shown.
    void PreOnline();
    void PostOnline();
    void PostOffline();

    /// Shows the communication settings window modally; its Tools item is checked meanwhile.
    void CommunicationsSettingsOpen();
    /// How the communication settings window is shown: `exec()` unless replaced (tests replace it
    /// with one that closes or fails the window). An empty function restores `exec()`.
    void setCommunicationsModal(std::function<void(frmCommunications&)> show);

    /// The project reports a lost link (the terminal's periodic check): offline without a message.
    void clsProject_CommunicationDown();
    /// The device object reports a lost link: offline without a message once the port closed.
    void clsPelta2_CommunicationDown();

private:
    void FailedOnline();

    frmMain& m_window;
    MainWindowState& m_state;
    std::function<void(frmCommunications&)> m_showModal;
};
