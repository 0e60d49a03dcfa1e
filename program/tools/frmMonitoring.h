#pragma once

#include "shared/ResultCode.h"

#include <QColor>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class DocumentHost;
class Session;
class clsPL2Project;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimer;

/// A round signal lamp of the monitoring window: lit green or dark in the colour of button shadows.
class LampShape : public QWidget {
    Q_OBJECT
public:
    explicit LampShape(QWidget* parent = nullptr);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    /// The fill of a lit lamp (green).
    static QColor litColor() { return QColor(0, 255, 0); }
    /// The fill of a dark lamp, and of every lamp when the window opens.
    QColor darkColor() const;
    bool isLit() const { return m_fill == litColor(); }
    /// The fill of a lamp whose last read failed: none, a hollow circle.
    static QColor notCurrentColor() { return QColor(Qt::transparent); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
};

/// The monitoring window: while online it polls the values, status flags and I/O signals the user
/// selects and shows them (Status tab), and the current alarm, the last command error and the
/// alarm history (Alarm tab). It shows through the session's document host.
///
/// Polling runs in passes. A pass reads every selected item once, yielding to the event loop after
/// each read so that the window's own buttons and the other windows stay usable; the next pass is
/// started by a zero-interval timer. A pass marks the session busy, so the project cannot be
/// replaced under it. When the link fails on an alarm, history or error read, the fault is shown
/// once and monitoring stops after that pass. Going offline stops monitoring at once, as Stop does
/// (a pass under way reads nothing more), and leaves the status bar to the main window. Offline the
/// alarm buttons are disabled, and the alarm on show is marked not current until it is read again.
///
/// The owner (clsPL2Monitoring) keeps one window object from one loading to the next; every
/// loading starts afresh: nothing selected, "Machine Units", units and factors read from the
/// project again.
class frmMonitoring : public QWidget {
    Q_OBJECT
public:
    /// Without a project the window can be built (and measured) but not loaded.
    explicit frmMonitoring(Session& session, clsPL2Project* project = nullptr, QWidget* parent = nullptr);
    ~frmMonitoring() override;

    /// Number of polled items: 0-9 values, 10 status flags, 11/12 inputs, 13/14 outputs, 15 alarms.
    static constexpr int ItemCount = 16;

    /// Loads the window (reads the project's units and factors, asks the device which amplifier
    /// input captions apply) and shows it in the main window's document area. Throws when there is
    /// no open project; the window then stays unloaded.
    void Load();
    /// Unloads the window: monitoring ends and MonitoringClosed is raised. Nothing when not loaded.
    void Unload();
    bool isLoaded() const { return m_loaded; }
    void BringToFront();

    /// A pass has started and not completed (and was not ended by a stop or the unload).
    bool NotDone() const { return blnNotDone; }
    /// Monitoring runs (between Begin and Stop).
    bool isMonitoring() const { return blnUpdate; }

    /// One pass: reads each selected item once and shows it. False when monitoring does not run
    /// (nothing read; offline it never does) or was stopped during the pass.
    bool UpdateData();

    // ---- controls, by their designer names ---------------------------------------------------
    QTabWidget* sstMonitoring() const { return m_sstMonitoring; }
    QCheckBox* chkOption(int index) const { return m_chkOption.at(index); }
    QLabel* lblValue(int index) const { return m_lblValue.at(index); }
    QLabel* lblUnits(int index) const { return m_lblUnits.at(index); }
    QRadioButton* optUnits(int index) const { return m_optUnits.at(index); }
    QLabel* lblStatusFlag(int index) const { return m_lblStatusFlag.at(index); }
    LampShape* shpStatusFlag(int index) const { return m_shpStatusFlag.at(index); }
    /// `hardware` 0 the amplifier (RKTM), 1 the option module (QX410).
    QCheckBox* chkInput(int hardware) const { return m_chkInput.at(hardware); }
    QCheckBox* chkOutput(int hardware) const { return m_chkOutput.at(hardware); }
    QLabel* lblInput(int hardware, int bit) const { return m_lblInput.at(hardware).at(bit); }
    QLabel* lblOutput(int hardware, int bit) const { return m_lblOutput.at(hardware).at(bit); }
    LampShape* shpInput(int hardware, int bit) const { return m_shpInput.at(hardware).at(bit); }
    LampShape* shpOutput(int hardware, int bit) const { return m_shpOutput.at(hardware).at(bit); }
    QCheckBox* chkAlarm() const { return m_chkAlarm; }
    QLabel* lblAlarm() const { return m_lblAlarm; }
    QLabel* lblStatus() const { return m_lblStatus; }
    QLabel* lblError() const { return m_lblError; }
    /// False from a failed read of item `item` (0 to 14) until its next read: its value shows
    /// greyed and slanted with the tip "Not current: its last read failed.", its lamps hollow.
    /// Also false for every monitored item while a modal window holds monitoring (tip "Not current:
    /// monitoring waits while a dialog is open."), until the pass after it reads the item again.
    bool ItemCurrent(int item) const { return m_itemCurrent.at(static_cast<size_t>(item)); }
    /// Shown under the current alarm while it was read before the link closed.
    QLabel* lblAlarmNotCurrent() const { return m_lblAlarmNotCurrent; }
    /// 0 current alarm name, 1 name of the history entry in the grid's current row, 2 error name.
    QLineEdit* txtAlarm(int index) const { return m_txtAlarm.at(index); }
    QTableWidget* vsFG() const { return m_vsFG; }
    /// 0 System Reset, 1 Reset Alarm, 2 Clear History.
    QPushButton* cmdAlarm(int index) const { return m_cmdAlarm.at(index); }
    QPushButton* cmdMonitoring() const { return m_cmdMonitoring; }
    QPushButton* cmdExit() const { return m_cmdExit; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

    /// The alarm history grid's text at (row, column) counted as the grid shows it: row 0 is the
    /// header, rows 1 to 10 the history entries.
    QString historyText(int row, int column) const;
    /// Rows of the history grid, the header row included.
    int historyRows() const;

signals:
    void MonitoringClosed();

public slots:
    void cmdMonitoring_Click();
    void cmdExit_Click();
    void cmdHelp_Click();
    void cmdAlarm_Click(int index);
    /// Runs the next pass and chains the one after it (the pass timer's handler).
    void tmrMonitor_Timer();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildStatusTab(QWidget* page);
    void buildAlarmTab(QWidget* page);

    void Form_Load();
    void Form_Unload();
    void Form_Activate();

    void ClearMonitoredList();
    void EnableRKTMInput(bool bState);
    void EnableQX410Input(bool bState);
    void EnableRKTMOutput(bool bState);
    void EnableQX410Output(bool bState);
    void EnableStatusFlags(bool bState);
    void UpdateSelInputLabels();
    void SetUnitsFields();
    void chkOption_Click(int index);
    void chkInput_Click(int index);
    void chkOutput_Click(int index);
    void chkAlarm_Click();
    bool MonitorItem(int index, bool bState, QString& strError);
    bool MonitorIO(int eHW, int eIO, bool bState, QString& strError);

    void startMonitoring();
    void stopMonitoring();
    void showStopped();
    void scheduleNextPass();
    void ShowValue(int item, std::int32_t lngValue);
    void DisplayLEDs(int eOption, std::int32_t lngValue);
    /// Marks the display of item `item` as the device's present state or as not current, the tip
    /// saying why.
    void showItemCurrent(int item, bool current, const QString& why = {});
    /// A modal window is up (a dialog, a message box): no pass runs until it closes, and what is
    /// on show is marked not current. The pass on the stack, if any, waits beneath the window.
    void holdForModalWindow();
    /// The modal window closed: the next pass goes.
    void modalWindowClosed();
    bool eventFilter(QObject* watched, QEvent* event) override;

    void AlarmStep();
    ResultCode GetAlarm();
    ResultCode GetAlarmHistory();
    ResultCode GetError();
    void linkFault();
    /// System Reset and Reset Alarm as `bState` says, and Clear History, only while online.
    void EnableAlarmButtons(bool bState);
    /// Shows the current alarm's displays as the device's present state, or greyed and marked as
    /// read before the link closed.
    void showAlarmCurrent(bool current);
    void ClearAlarmHistoryGrid();
    void UpdateAlarmHistoryComment();
    void setHistoryText(int row, int column, const QString& text);

    // Read at load; a pass makes no project calls.
    QString sUnits;
    QString sTimeUnits;
    double dblConversionForDistance = 1;
    double dblConversionForTime = 1;
    float sngFeedConstant = 0;
    std::array<bool, ItemCount> blnMonitor{};
    std::array<bool, ItemCount> m_itemCurrent{};
    bool blnNotInitialAlarm = false;
    bool blnNotDone = false;
    bool blnUpdate = false;
    std::int16_t intRes = 0;

    bool m_loaded = false;
    /// Passes on the stack (a timer tick arriving in a pass's yield waits for the next tick).
    int m_passDepth = 0;
    /// A link fault was shown during this pass: no further message, monitoring stops after it.
    bool m_linkFault = false;
    /// A modal window holds monitoring: no pass starts until it has closed.
    bool m_heldByModal = false;
    QTimer* m_tmrMonitor = nullptr;
    DocumentHost& documents() const;

    Session& m_session;
    clsPL2Project* m_project;

    QTabWidget* m_sstMonitoring = nullptr;
    std::array<QCheckBox*, 11> m_chkOption{};
    std::array<QLabel*, 10> m_lblValue{};
    std::array<QLabel*, 10> m_lblUnits{};
    std::array<QRadioButton*, 2> m_optUnits{};
    std::array<QLabel*, 7> m_lblStatusFlag{};
    std::array<LampShape*, 7> m_shpStatusFlag{};
    std::array<QCheckBox*, 2> m_chkInput{};
    std::array<QCheckBox*, 2> m_chkOutput{};
    std::array<std::array<QLabel*, 8>, 2> m_lblInput{};
    std::array<std::array<QLabel*, 8>, 2> m_lblOutput{};
    std::array<std::array<LampShape*, 8>, 2> m_shpInput{};
    std::array<std::array<LampShape*, 8>, 2> m_shpOutput{};
    QCheckBox* m_chkAlarm = nullptr;
    QLabel* m_lblAlarm = nullptr;
    QLabel* m_lblStatus = nullptr;
    QLabel* m_lblError = nullptr;
    QLabel* m_lblAlarmNotCurrent = nullptr;
    std::array<QLineEdit*, 3> m_txtAlarm{};
    QTableWidget* m_vsFG = nullptr;
    std::array<QPushButton*, 3> m_cmdAlarm{};
    QPushButton* m_cmdMonitoring = nullptr;
    QPushButton* m_cmdExit = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
