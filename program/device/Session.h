#pragma once

#include "shared/DocumentHost.h"
#include "shared/ResultCode.h"
#include "shared/SessionWindow.h"
#include "shared/TransferControl.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

class clsPL2Alarm;
class clsPL2ComboList;
class clsPL2Database;
class clsPL2Pelta2;
class clsPL2Procedure;
class SerialPort;
class ServoJogState;
class QWidget;

/// The communication settings the device object connects with, as stored between runs and as
/// the last connection found them.
struct LinkSettings {
    /// Axis address of the device, one hexadecimal digit.
    QString Axis;
    /// Serial port as a 0-based option: 0 = COM1.
    std::int16_t COM = 0;
    /// Serial rate in bits per second (9600, 19200 or 38400); 0 until the stored settings are read.
    std::int32_t BaudRate = 0;
    /// 1 when the device echoes each command, else 0.
    std::int16_t Echo = 1;
    /// True while the device object has its serial link open.
    bool CommExists = false;
    /// Motor capacity in watts last read from the device (text as stored).
    QString LastMotorSize;
};

/// What one run of the program shares between its parts: the device object with its link
/// settings, the definition tables read at start-up (alarm names, choice lists, parameter
/// database), the online state, the status sink and the stop request and busy mark of the
/// running transfer.
///
/// The composition root creates it before the main window and hands it down by reference: the
/// main window and each project get it at construction, a project's children through their
/// project, windows through their owner. Tests build one alone.
///
/// Ownership: the session owns every object it holds; getters hand out plain pointers that must
/// not outlive it. Whatever may still reach the device object (the open project) goes first.
class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // ---- device --------------------------------------------------------------------------
    /// Creates the device object, bound to the serial port and to the link settings.
    void StartPelta2();
    /// The device object; null until StartPelta2() has run.
    clsPL2Pelta2* Pelta2() const { return m_pelta2.get(); }
    /// The serial port the device object's link is bound to (created with the session, closed).
    SerialPort* Comm() const { return m_comm.get(); }
    LinkSettings& Link() { return m_link; }
    const LinkSettings& Link() const { return m_link; }

    // ---- definitions read at start-up ----------------------------------------------------
    /// The alarm and error name table; null until the start-up has loaded it.
    clsPL2Alarm* Alarm() const { return m_alarm.get(); }
    void setAlarm(std::unique_ptr<clsPL2Alarm> alarm);
    clsPL2ComboList* ComboList() const { return m_comboList.get(); }
    void setComboList(std::shared_ptr<clsPL2ComboList> comboList);
    clsPL2Database* Database() const { return m_database.get(); }
    void setDatabase(std::shared_ptr<clsPL2Database> database);

    /// Path of the parameter-definition working copy and the names of its three tables.
    QString ZADatabasePath() const { return m_zaDatabasePath; }
    void setZADatabasePath(const QString& path) { m_zaDatabasePath = path; }
    QString ParametersTable() const { return m_parametersTable; }
    void setParametersTable(const QString& name) { m_parametersTable = name; }
    QString NibbleTable() const { return m_nibbleTable; }
    void setNibbleTable(const QString& name) { m_nibbleTable = name; }
    QString DecDataTable() const { return m_decDataTable; }
    void setDecDataTable(const QString& name) { m_decDataTable = name; }
    /// Language code handed to the parameter database library and the reports; always 2.
    std::int32_t Language() const { return m_language; }

    // ---- online state, transfers ---------------------------------------------------------
    /// Online with the device. Written only by the online/offline indicators (PostOnline,
    /// PostOffline and the failed-online path of the window); a change is told by onlineChanged.
    bool IsOnline() const { return m_isOnline; }
    void setIsOnline(bool online);

    /// What the module has heard of the servo jog (the owed stop, the servo's state); kept for the
    /// whole run, so that closing the jog window or the project does not forget it.
    ServoJogState& ServoJog() const { return *m_servoJog; }

    TransferControl& Transfer() { return m_transfer; }
    const TransferControl& Transfer() const { return m_transfer; }

    /// Progress model of the running transfer; null when none runs.
    clsPL2Procedure* Procedure() const { return m_procedure.get(); }
    void setProcedure(std::shared_ptr<clsPL2Procedure> procedure);

    // ---- the main window -----------------------------------------------------------------
    /// The window the calls below go to; null for none. The window clears it when it goes.
    void setWindow(SessionWindow* window) { m_window = window; }
    SessionWindow* Window() const { return m_window; }
    /// Where the document windows show; the main window registers its document area and clears
    /// it when it goes. Without one every document window is a window of its own.
    void setDocuments(DocumentHost* host) { m_documents = host; }
    DocumentHost& Documents() const { return m_documents ? *m_documents : DocumentHost::ownWindows(); }

    void PreOnline();
    /// Without a window only the online state changes.
    void PostOnline();
    void PostOffline();
    void UpdateEditIconToolButtons();
    void TuningDownload();
    /// False without a window.
    bool Opened(ChildKind kind) const;
    /// The window modal tool windows show over; null without a window.
    QWidget* dialogParent() const;

    // ---- start-up ------------------------------------------------------------------------
    /// True from the start of the start-up sequence until it has opened the project or offered the
    /// Open dialog; a hand-over that arrives meanwhile waits.
    bool IsStartingUp() const { return m_startingUp; }
    void setStartingUp(bool startingUp) { m_startingUp = startingUp; }

    /// Writes "System Status: " + status as the status text and tells the status sink.
    void UpdateStatusText(const QString& status);
    /// Keeps the text without telling the sink (the window's own status line wrote it).
    void keepStatusText(const QString& status);
    QString StatusText() const { return m_statusText; }

    // ---- result texts --------------------------------------------------------------------
    /// The text a failed device operation is shown with: the link's texts for 0 and below, the
    /// alarm table's name of the code written in upper-case hexadecimal for a device error code.
    QString ErrorText(std::int32_t lngResult) const;
    /// One box for a failed device operation: the caller's text, a carriage return and the code's
    /// text, exclamation icon, OK, the program's title.
    void DisplayError(std::int32_t lngResult, const QString& strMsg) const;

signals:
    /// The status sink: a new status word for the main window's status line.
    void statusTextChanged(const QString& status);
    /// The online state changed (only a real change: setting the state it has is silent).
    /// IsOnline() already gives the new state. The windows that use the link follow it: the
    /// monitoring, servo jog and terminal windows stop using it offline, the flexible I/O window
    /// shows the rows the module has.
    void onlineChanged(bool online);

private:
    LinkSettings m_link;
    std::unique_ptr<SerialPort> m_comm;
    std::unique_ptr<clsPL2Alarm> m_alarm;
    std::shared_ptr<clsPL2ComboList> m_comboList;
    std::shared_ptr<clsPL2Database> m_database;
    std::shared_ptr<clsPL2Procedure> m_procedure;
    QString m_zaDatabasePath;
    QString m_parametersTable;
    QString m_nibbleTable;
    QString m_decDataTable;
    std::int32_t m_language = 2;
    bool m_isOnline = false;
    TransferControl m_transfer;
    SessionWindow* m_window = nullptr;
    DocumentHost* m_documents = nullptr;
    QString m_statusText;
    bool m_startingUp = false;
    ServoJogState* m_servoJog = nullptr;
    // Declared last: the device object goes first and may still use the port and the tables.
    std::unique_ptr<clsPL2Pelta2> m_pelta2;
};
