#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class Session;

/// The modal dialog in which the user chooses the serial port, baud rate, protocol and axis
/// address, looks for the axes that answer on the line and connects with the chosen settings.
/// The settings go to the device object and to the session's link settings only through Connect.
class frmCommunications : public QDialog {
    Q_OBJECT
public:
    /// The help topic of the window (its page, opened by F1).
    static constexpr int HelpContextId = 1;
    /// Shows and changes the link settings of `session`'s device object.
    explicit frmCommunications(Session& session, QWidget* parent = nullptr);

    QRadioButton* optProtocol(int index) const { return m_optProtocol.at(index); }
    QRadioButton* optBaudRate(int index) const { return m_optBaudRate.at(index); }
    QRadioButton* optComPort(int index) const { return m_optComPort.at(index); }
    QComboBox* cmbAxes() const { return m_cmbAxes; }
    QPushButton* cmdGetAxes() const { return m_cmdGetAxes; }
    QLabel* lblGetAxes() const { return m_lblGetAxes; }
    QProgressBar* pgbGetAxes() const { return m_pgbGetAxes; }
    QPushButton* cmdConnect() const { return m_cmdConnect; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }

    /// Echo mode of a protocol option: 1 when the device echoes each command, else 0.
    static std::int32_t GetEcho(int eIndex);

public slots:
    void cmdGetAxes_Click();
    void cmdConnect_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

private:
    void buildControls();
    void Form_Load();
    void optBaudRate_Click(int index);
    void optComPort_Click(int index);
    void optProtocol_Click(int index);
    void cmbAxes_Click();
    void DisableUnimplementedOptions();
    void RemoveAllAxes();
    bool ChangeEcho();
    bool ChangeCOMPort();
    bool ChangeBaudRate();
    bool ChangeAxis();
    bool ChangeSettings();
    /// One attempt of the connect sequence; false with its failure text in `strError`.
    bool ConnectPass(QString& strError);

    /// How the apply-and-connect sequence ended.
    enum class ConnectOutcome { Connected, Failed, Declined };
    ConnectOutcome ChangeSettingsAndConnect(QString& strError);

    std::int16_t iIndexCOM = 0;
    std::int16_t iIndexBaudRate = 0;
    std::int16_t iIndexProtocol = 0;
    Session& m_session;
    QString sAxis;
    int helpContextId = 0;

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QFrame* Frame4 = nullptr;
    QGroupBox* Frame5 = nullptr;
    std::array<QRadioButton*, 8> m_optProtocol{};
    std::array<QRadioButton*, 3> m_optBaudRate{};
    std::array<QRadioButton*, 4> m_optComPort{};
    QComboBox* m_cmbAxes = nullptr;
    QPushButton* m_cmdGetAxes = nullptr;
    QLabel* m_lblGetAxes = nullptr;
    QProgressBar* m_pgbGetAxes = nullptr;
    QPushButton* m_cmdConnect = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    QPushButton* m_cmdHelp = nullptr;
};
