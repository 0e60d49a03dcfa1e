#pragma once

#include "shared/ChildKind.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class clsPL2Pelta2;
class clsPL2Alarm;
class clsPL2ComboList;
class clsPL2Database;
class clsPL2Project;
class clsPL2Procedure;
class clsPL2ProductInfo;
class clsPL2Print;
class SerialPort;

/// The windows beyond the project children's whose open state the main window tracks (Tools menu
/// check marks); a child's window is tracked by its ChildKind.
enum class ToolWindowFlag : int {
    ProductInfo = kChildKindCount,
    CommunicationsSettings,
    HomePosition,
    Count
};

/// The shared state of the main window: the one place through which every object reaches the
/// device object, the open project, the communication settings, the definition tables and the
/// stop request of a running transfer.
///
/// A plain class (not a QObject) so that the main window can derive from QMainWindow first and
/// from this second. Tests without a window create a MainWindowState alone and point fMainForm
/// at it (see MainModule.h). The procedures that other objects call on the main window are
/// virtual here with a harmless default; the real window overrides them.
///
/// Ownership: the state owns every object it holds. Getters hand out plain pointers that must not
/// outlive the state. Objects owned by other parts of the program are held through shared_ptr so
/// this header only needs their forward declarations; pass a unique_ptr or shared_ptr to the setter.
class MainWindowState {
public:
    MainWindowState();
    virtual ~MainWindowState();

    MainWindowState(const MainWindowState&) = delete;
    MainWindowState& operator=(const MainWindowState&) = delete;

    // ---- objects held by the main window -------------------------------------------------
    /// The alarm and error name table; null until the start-up has loaded it.
    clsPL2Alarm* Alarm() const { return m_alarm.get(); }
    void setAlarm(std::unique_ptr<clsPL2Alarm> alarm);

    clsPL2ComboList* ComboList() const { return m_comboList.get(); }
    void setComboList(std::shared_ptr<clsPL2ComboList> comboList) { m_comboList = std::move(comboList); }

    clsPL2Database* Database() const { return m_database.get(); }
    void setDatabase(std::shared_ptr<clsPL2Database> database) { m_database = std::move(database); }

    clsPL2Print* Print() const { return m_print.get(); }
    void setPrint(std::shared_ptr<clsPL2Print> print) { m_print = std::move(print); }

    clsPL2ProductInfo* ProductInfo() const { return m_productInfo.get(); }
    void setProductInfo(std::shared_ptr<clsPL2ProductInfo> info) { m_productInfo = std::move(info); }

    /// Progress model of the running transfer; null when none runs.
    clsPL2Procedure* Procedure() const { return m_procedure.get(); }
    void setProcedure(std::shared_ptr<clsPL2Procedure> procedure) { m_procedure = std::move(procedure); }

    /// The open project; null while none is open.
    clsPL2Project* CurrentProject() const { return m_project.get(); }
    /// Replaces (or with null releases) the open project. Virtual so the window can connect the new
    /// project's events; an override must call this base. Refused (returns false, nothing changes)
    /// while a transfer or monitoring pass runs (Busy()).
    virtual bool setCurrentProject(std::shared_ptr<clsPL2Project> project);

    /// The device object; null until StartPelta2() has run.
    clsPL2Pelta2* Pelta2() const { return m_pelta2.get(); }
    /// The serial port the device object's link is bound to (created with the state, closed).
    SerialPort* Comm() const { return m_comm.get(); }

    // ---- communication settings -------------------------------------------------------------
    /// Axis address of the device, one hexadecimal digit.
    QString Axis() const { return m_axis; }
    void setAxis(const QString& axis) { m_axis = axis; }
    /// Serial rate in bits per second (9600, 19200 or 38400); 0 until the stored settings are read.
    std::int32_t BaudRate() const { return m_baudRate; }
    void setBaudRate(std::int32_t baudRate) { m_baudRate = baudRate; }
    /// Serial port as a 0-based option: 0 = COM1.
    std::int16_t COM() const { return m_com; }
    void setCOM(std::int16_t com) { m_com = com; }
    /// 1 when the device echoes each command, else 0.
    std::int16_t Echo() const { return m_echo; }
    void setEcho(std::int16_t echo) { m_echo = echo; }
    /// Motor capacity in watts last read from the device (text as stored).
    QString LastMotorSize() const { return m_lastMotorSize; }
    void setLastMotorSize(const QString& size) { m_lastMotorSize = size; }
    /// True while the device object has its serial link open (written by the device object).
    bool Pelta2CommExists() const { return m_pelta2CommExists; }
    void setPelta2CommExists(bool exists) { m_pelta2CommExists = exists; }

    // ---- online state, transfer state -------------------------------------------------------
    /// Online with the device. Written only by the online/offline indicators (PostOnline,
    /// PostOffline and the failed-online path of the window).
    bool IsOnline() const { return m_isOnline; }
    void setIsOnline(bool online) { m_isOnline = online; }

    /// Stop request of the running transfer; read once per row by every download and upload loop.
    bool StopProcedure() const { return m_stopProcedure; }
    void setStopProcedure(bool stop) { m_stopProcedure = stop; }

    /// Overall count of finished items of the running transfer.
    std::int16_t Finished() const { return m_finished; }
    void setFinished(std::int16_t finished) { m_finished = finished; }

    /// Set while a transfer or a monitoring pass runs. While it is set, opening, closing or
    /// replacing the project is refused and nothing the running work uses may be freed.
    bool Busy() const { return m_busyDepth > 0; }
    /// Marks the state busy for the lifetime of the guard (nests).
    class BusyGuard {
    public:
        explicit BusyGuard(MainWindowState& state) : m_state(&state) { ++m_state->m_busyDepth; }
        ~BusyGuard() { --m_state->m_busyDepth; }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        MainWindowState* m_state;
    };
    /// Direct control for tests and for work that spans several event handlers.
    void setBusy(bool busy) { m_busyDepth = busy ? 1 : 0; }

    /// Baud-rate index (0 9600, 1 19200, 2 38400) sent to the device by a running download.
    std::int32_t IndexBaudRate() const { return m_indexBaudRate; }
    void setIndexBaudRate(std::int32_t index) { m_indexBaudRate = index; }
    /// A running download changed the device's baud rate.
    bool BaudRateChanged() const { return m_baudRateChanged; }
    void setBaudRateChanged(bool changed) { m_baudRateChanged = changed; }

    // ---- parameter database -----------------------------------------------------------------
    /// Path of the parameter-definition working copy.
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

    // ---- modules, recent files, window-open flags ---------------------------------------------
    ModuleKind SelectedModule() const { return m_selectedModule; }
    void setSelectedModule(ModuleKind module) { m_selectedModule = module; }

    /// Recent project paths, index 0 the most recent; "" for an empty slot.
    std::array<QString, 5>& RecentFile() { return m_recentFile; }
    const std::array<QString, 5>& RecentFile() const { return m_recentFile; }

    bool Opened(ToolWindowFlag window) const { return m_opened[static_cast<size_t>(window)]; }
    void setOpened(ToolWindowFlag window, bool opened) { m_opened[static_cast<size_t>(window)] = opened; }
    bool Opened(ChildKind kind) const { return m_opened[static_cast<size_t>(kind)]; }
    void setOpened(ChildKind kind, bool opened) { m_opened[static_cast<size_t>(kind)] = opened; }
    bool EditorOpened() const { return Opened(ChildKind::Editor); }
    bool HomingOpened() const { return Opened(ChildKind::Homing); }
    bool JogOpened() const { return Opened(ChildKind::Jog); }
    bool OverTravelOpened() const { return Opened(ChildKind::OverTravel); }
    bool PositionOpened() const { return Opened(ChildKind::Position); }
    bool ZoneOpened() const { return Opened(ChildKind::Zone); }

    // ---- procedures other objects call on the main window --------------------------------------
    /// Creates the device object (and, in the window, the product-information object) and
    /// connects the device object's events to clsPelta2_CommunicationDown/clsPelta2_ResetStatus.
    /// An override must call this base first.
    virtual void StartPelta2();
    /// Shows that a connection is being attempted. Default: nothing.
    virtual void PreOnline() {}
    /// Shows the online state. Default: sets IsOnline.
    virtual void PostOnline() { m_isOnline = true; }
    /// Shows the offline state (does not close the link). Default: clears IsOnline.
    virtual void PostOffline() { m_isOnline = false; }
    /// Writes "System Status: " + status into the status bar. Default: keeps the text (StatusText()).
    virtual void UpdateStatusText(const QString& status);
    QString StatusText() const { return m_statusText; }

    /// Window kind of the active child (edit commands). Default: 0, none.
    virtual std::int32_t ActiveFormType() { return 0; }
    virtual void UpdateEditIconToolButtons() {}
    virtual void EnableInitialMenuOptions(bool /*enable*/) {}
    virtual void BuildDatabase() {}
    virtual void SetDBAndTables() {}
    virtual void GetComboLists() {}
    virtual void GetAlarmDefinitions() {}
    virtual void ReadFromRegistryMotorSize() {}
    virtual bool CommandLineOpenProject(const QString& /*fileName*/) { return false; }
    virtual void LaunchOpenProjectDialog() {}
    virtual void HomingOpen() {}
    virtual void MechanicalSystemOpenModal() {}
    virtual void TuningDownload() {}

protected:
    /// Handler of the device object's CommunicationDown: takes the program offline without a
    /// message (GoOffline, then PostOffline when that succeeded).
    virtual void clsPelta2_CommunicationDown();
    /// Handler of the device object's ResetStatus: "Reset <type> Defaults <status>" as status text.
    virtual void clsPelta2_ResetStatus(const QString& resetType, const QString& status);

private:
    std::array<QString, 5> m_recentFile;
    std::int32_t m_language = 2;
    ModuleKind m_selectedModule = TestRun;
    std::unique_ptr<clsPL2Alarm> m_alarm;
    std::shared_ptr<clsPL2ComboList> m_comboList;
    std::shared_ptr<clsPL2Database> m_database;
    std::shared_ptr<clsPL2Print> m_print;
    std::shared_ptr<clsPL2ProductInfo> m_productInfo;
    std::shared_ptr<clsPL2Procedure> m_procedure;
    bool m_stopProcedure = false;
    std::int16_t m_finished = 0;
    QString m_zaDatabasePath;
    QString m_parametersTable;
    QString m_nibbleTable;
    QString m_decDataTable;
    bool m_isOnline = false;
    bool m_pelta2CommExists = false;
    std::int16_t m_com = 0;
    std::int32_t m_baudRate = 0;
    std::int16_t m_echo = 1;
    QString m_axis;
    QString m_lastMotorSize;
    std::int32_t m_indexBaudRate = 0;
    bool m_baudRateChanged = false;
    std::array<bool, static_cast<size_t>(ToolWindowFlag::Count)> m_opened{};
    int m_busyDepth = 0;
    QString m_statusText;
    std::unique_ptr<SerialPort> m_comm;
    // Declared last so the project goes first at destruction and may still reach the device object.
    std::unique_ptr<clsPL2Pelta2> m_pelta2;
    std::shared_ptr<clsPL2Project> m_project;
};
