#pragma once

#include "device/Session.h"
#include "shared/ChildKind.h"
#include "shared/SessionWindow.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class clsPL2Project;
class clsPL2ProductInfo;
class clsPL2Print;

/// The windows beyond the project children's whose open state the main window tracks (Tools menu
/// check marks); a child's window is tracked by its ChildKind.
enum class ToolWindowFlag : int {
    ProductInfo = kChildKindCount,
    CommunicationsSettings,
    HomePosition,
    Count
};

/// The state of the main window: the open project, the module, recent files and window-open
/// flags, and the session it shows (device object, link settings, definitions, online state,
/// stop request), whose getters it forwards for the window's own files.
///
/// A plain class (not a QObject): the main window holds one as a member (frmMain::state()), tests
/// make one alone. It registers itself as the session's window for its lifetime; the calls the
/// session passes on are virtual here with a harmless default, and the main window's state passes
/// them on to the window.
///
/// Ownership: the state owns every object it holds (a session of its own when none is handed in).
/// Getters hand out plain pointers that must not outlive the state. Objects owned by other parts
/// of the program are held through shared_ptr so this header only needs their forward
/// declarations; pass a unique_ptr or shared_ptr to the setter.
class MainWindowState : public SessionWindow {
public:
    /// Shows `session`, which must outlive the state.
    explicit MainWindowState(Session& session);
    /// Makes and owns a session of its own.
    MainWindowState();
    ~MainWindowState() override;

    MainWindowState(const MainWindowState&) = delete;
    MainWindowState& operator=(const MainWindowState&) = delete;

    Session& session() const { return *m_session; }

    // ---- objects held by the main window -------------------------------------------------
    /// The alarm and error name table; null until the start-up has loaded it.
    clsPL2Alarm* Alarm() const { return m_session->Alarm(); }
    void setAlarm(std::unique_ptr<clsPL2Alarm> alarm);

    clsPL2ComboList* ComboList() const { return m_session->ComboList(); }
    void setComboList(std::shared_ptr<clsPL2ComboList> comboList) {
        m_session->setComboList(std::move(comboList));
    }

    clsPL2Database* Database() const { return m_session->Database(); }
    void setDatabase(std::shared_ptr<clsPL2Database> database) {
        m_session->setDatabase(std::move(database));
    }
    clsPL2Print* Print() const { return m_print.get(); }
    void setPrint(std::shared_ptr<clsPL2Print> print) { m_print = std::move(print); }

    clsPL2ProductInfo* ProductInfo() const { return m_productInfo.get(); }
    void setProductInfo(std::shared_ptr<clsPL2ProductInfo> info) { m_productInfo = std::move(info); }

    /// Progress model of the running transfer; null when none runs.
    clsPL2Procedure* Procedure() const { return m_session->Procedure(); }
    void setProcedure(std::shared_ptr<clsPL2Procedure> procedure) {
        m_session->setProcedure(std::move(procedure));
    }

    /// The open project; null while none is open.
    clsPL2Project* CurrentProject() const { return m_project.get(); }
    /// Replaces (or with null releases) the open project. Virtual so the window can connect the new
    /// project's events; an override must call this base. Refused (returns false, nothing changes)
    /// while a transfer or monitoring pass runs (Busy()).
    virtual bool setCurrentProject(std::shared_ptr<clsPL2Project> project);

    /// The device object; null until StartPelta2() has run.
    clsPL2Pelta2* Pelta2() const { return m_session->Pelta2(); }
    /// The serial port the device object's link is bound to (created with the session, closed).
    SerialPort* Comm() const { return m_session->Comm(); }

    // ---- communication settings (the session's link settings) ---------------------------------
    QString Axis() const { return m_session->Link().Axis; }
    void setAxis(const QString& axis) { m_session->Link().Axis = axis; }
    std::int32_t BaudRate() const { return m_session->Link().BaudRate; }
    void setBaudRate(std::int32_t baudRate) { m_session->Link().BaudRate = baudRate; }
    std::int16_t COM() const { return m_session->Link().COM; }
    void setCOM(std::int16_t com) { m_session->Link().COM = com; }
    std::int16_t Echo() const { return m_session->Link().Echo; }
    void setEcho(std::int16_t echo) { m_session->Link().Echo = echo; }
    QString LastMotorSize() const { return m_session->Link().LastMotorSize; }
    void setLastMotorSize(const QString& size) { m_session->Link().LastMotorSize = size; }
    bool Pelta2CommExists() const { return m_session->Link().CommExists; }
    void setPelta2CommExists(bool exists) { m_session->Link().CommExists = exists; }

    // ---- online state, transfer state -------------------------------------------------------
    /// Online with the device. Written only by the online/offline indicators (PostOnline,
    /// PostOffline and the failed-online path of the window).
    bool IsOnline() const { return m_session->IsOnline(); }
    void setIsOnline(bool online) { m_session->setIsOnline(online); }

    /// Stop request of the running transfer; read once per row by every download and upload loop.
    bool StopProcedure() const { return m_session->Transfer().StopProcedure(); }
    void setStopProcedure(bool stop) { m_session->Transfer().setStopProcedure(stop); }

    /// Set while a transfer or a monitoring pass runs (the session's busy mark).
    bool Busy() const { return m_session->Transfer().Busy(); }
    /// Marks the session busy for the lifetime of the guard (nests).
    class BusyGuard : public TransferControl::BusyGuard {
    public:
        explicit BusyGuard(MainWindowState& state) : TransferControl::BusyGuard(state.session().Transfer()) {}
    };
    /// Direct control for tests and for work that spans several event handlers.
    void setBusy(bool busy) { m_session->Transfer().setBusy(busy); }

    // ---- parameter database (the session's) ----------------------------------------------------
    QString ZADatabasePath() const { return m_session->ZADatabasePath(); }
    void setZADatabasePath(const QString& path) { m_session->setZADatabasePath(path); }
    QString ParametersTable() const { return m_session->ParametersTable(); }
    void setParametersTable(const QString& name) { m_session->setParametersTable(name); }
    QString NibbleTable() const { return m_session->NibbleTable(); }
    void setNibbleTable(const QString& name) { m_session->setNibbleTable(name); }
    QString DecDataTable() const { return m_session->DecDataTable(); }
    void setDecDataTable(const QString& name) { m_session->setDecDataTable(name); }
    std::int32_t Language() const { return m_session->Language(); }

    // ---- modules, recent files, window-open flags ---------------------------------------------
    ModuleKind SelectedModule() const { return m_selectedModule; }
    void setSelectedModule(ModuleKind module) { m_selectedModule = module; }

    /// Recent project paths, index 0 the most recent; "" for an empty slot.
    std::array<QString, 5>& RecentFile() { return m_recentFile; }
    const std::array<QString, 5>& RecentFile() const { return m_recentFile; }

    bool Opened(ToolWindowFlag window) const { return m_opened[static_cast<size_t>(window)]; }
    void setOpened(ToolWindowFlag window, bool opened) { m_opened[static_cast<size_t>(window)] = opened; }
    bool Opened(ChildKind kind) const override { return m_opened[static_cast<size_t>(kind)]; }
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
    void PreOnline() override {}
    /// Shows the online state. Default: sets IsOnline.
    void PostOnline() override { setIsOnline(true); }
    /// Shows the offline state (does not close the link). Default: clears IsOnline.
    void PostOffline() override { setIsOnline(false); }
    /// Writes "System Status: " + status into the status bar (also what the session's status sink
    /// brings). Default: keeps the text (StatusText()).
    virtual void UpdateStatusText(const QString& status);
    QString StatusText() const { return m_session->StatusText(); }

    /// Window kind of the active child (edit commands). Default: 0, none.
    virtual std::int32_t ActiveFormType() { return 0; }
    void UpdateEditIconToolButtons() override {}
    virtual void EnableInitialMenuOptions(bool /*enable*/) {}
    virtual void ReadFromRegistryMotorSize() {}
    virtual bool CommandLineOpenProject(const QString& /*fileName*/) { return false; }
    virtual void LaunchOpenProjectDialog() {}
    void TuningDownload() override {}
    /// Default: none (the state alone is no window).
    QWidget* dialogParent() const override { return nullptr; }

protected:
    /// Handler of the device object's CommunicationDown: takes the program offline without a
    /// message (GoOffline, then PostOffline when that succeeded).
    virtual void clsPelta2_CommunicationDown();
    /// Handler of the device object's ResetStatus: "Reset <type> Defaults <status>" as status text.
    virtual void clsPelta2_ResetStatus(const QString& resetType, const QString& status);

private:
    std::unique_ptr<Session> m_ownSession;
    Session* m_session;
    QMetaObject::Connection m_statusSink;
    std::array<QMetaObject::Connection, 2> m_deviceEvents;
    std::array<QString, 5> m_recentFile;
    ModuleKind m_selectedModule = TestRun;
    std::shared_ptr<clsPL2Print> m_print;
    std::shared_ptr<clsPL2ProductInfo> m_productInfo;
    std::array<bool, static_cast<size_t>(ToolWindowFlag::Count)> m_opened{};
    // Declared last so the project goes first at destruction and may still reach the device object.
    std::shared_ptr<clsPL2Project> m_project;
};
