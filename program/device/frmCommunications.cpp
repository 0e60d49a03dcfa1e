/*
 * Builds the serial link dialog, remembers the user's picks and opens the link with them. The
 * option and combo handlers merely record a choice in the index members and sAxis;
 * cmdConnect_Click later has ChangeSettingsAndConnect drop a link that is up and run ConnectPass,
 * which applies the picks and checks what hardware answers. The session is told before the attempt
 * through PreOnline and afterwards through PostOnline or PostOffline, depending on the outcome.
 * Get Axes works apart from this: it probes addresses through the device and narrows the axis
 * list. The controls have to exist before Form_Load, which fills them from the stored link
 * settings.
 */
#include "device/frmCommunications.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/ModuleProcedures.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

namespace {
// An axis address is one hex digit, so sixteen entries cover 0 to F. The progress texts spell out
// 16 themselves and have to change together with this count.
constexpr int AxisCount = 16;
constexpr std::int32_t ConnectTimeOut = 500;
constexpr std::int32_t NormalTimeOut = 5000;

// Left, top, width and height are in twips and relative to the widget's parent. The template hands
// back the concrete widget type, so a control can be created, named, placed and stored in one
// expression.
template <typename W> W* place(W* widget, const QString& name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}

/// The hourglass for the length of one probe or connect sequence, restored on every way out.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. That is why the
    // class cannot be copied: a copy would restore a second time.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

/// The short reply time-out while connecting: a wrong port or baud rate must fail fast. The normal
/// time-out comes back however the sequence ends.
class ConnectTimeOutScope {
public:
    explicit ConnectTimeOutScope(clsPL2Pelta2* device) : m_device(device) {
        m_device->SetTimeOut(ConnectTimeOut);
    }
    // Writes the fixed normal value, not one saved on entry, so a different time-out set earlier
    // does not survive a connect attempt.
    ~ConnectTimeOutScope() { m_device->SetTimeOut(NormalTimeOut); }
    ConnectTimeOutScope(const ConnectTimeOutScope&) = delete;
    ConnectTimeOutScope& operator=(const ConnectTimeOutScope&) = delete;

private:
    // Not owned; the device has to outlive the scope because the destructor still calls it.
    clsPL2Pelta2* m_device;
};

// Gives the address as an upper-case hex digit, for example 10 becomes "A" and 15 becomes "F".
// ChangeAxis parses the same form back with base 16.
QString axisDigit(int k) {
    return QString::number(k, 16).toUpper();
}
} // namespace

frmCommunications::frmCommunications(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName("frmCommunications");
    WindowList::add(this, "frmCommunications");
    // Form_Load checks options and reads the combo, so the controls and their signal connections
    // must be in place first. The constructor is the one caller of Form_Load, so the stored
    // settings are read once per dialog object.
    buildControls();
    TextFit::fitWindow(this);
    ErrorReporter::guarded("frmCommunications.Form_Load", [this] { Form_Load(); });
}

void frmCommunications::buildControls() {
    setWindowTitle("Communications");
    setModal(true);
    setFixedSize(twips(8160), twips(4335));

    Frame2 = place(new QGroupBox("Serial Interface Protocol", this), "Frame2", 120, 120, 4455, 3255);
    // The position in this list is the protocol index. GetEcho and DisableUnimplementedOptions
    // rely on it, so reordering or inserting entries means changing both.
    static const char* const protocols[] = {
        "RS422 (RS232)",
        "RS422 + echo back (RS232 + echo back)",
        "RS485 delimiter CR",
        "RS485 delimiter CR + echo back per character",
        "RS485 delimiter CR + echo back per command",
        "RS485 delimiter CRLF",
        "RS485 delimiter CRLF + echo back per character",
        "RS485 delimiter CRLF + echo back per command",
    };
    for (int i = 0; i < 8; ++i) {
        m_optProtocol[i] = place(new QRadioButton(protocols[i], Frame2), QString("optProtocol_%1").arg(i),
                                 120, 330 + i * 360, 4215, 315);
        // Picking another option toggles two buttons, the old one off and the new one on. Only the
        // one going on may record its index, otherwise the result would depend on signal order.
        // Buttons exclude each other within their group box, so protocol, baud rate and port stay
        // independent.
        connect(m_optProtocol[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                optProtocol_Click(i);
            }
        });
    }

    Frame1 = place(new QGroupBox("Baud Rate", this), "Frame1", 4680, 120, 3360, 855);
    static const char* const rates[] = {"9600", "19200", "38400"};
    for (int i = 0; i < 3; ++i) {
        // Options fill two columns row by row: the remainder picks the column, the quotient the
        // row. Index 2 (38400) lands at left 120, top 540, under index 0.
        m_optBaudRate[i] = place(new QRadioButton(rates[i], Frame1), QString("optBaudRate_%1").arg(i),
                                 120 + (i % 2) * 1560, 270 + (i / 2) * 270, 1335, 255);
        connect(m_optBaudRate[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                optBaudRate_Click(i);
            }
        });
    }

    Frame3 = place(new QGroupBox("Port", this), "Frame3", 4680, 1080, 3360, 855);
    for (int i = 0; i < 4; ++i) {
        // The index is zero-based while the caption is one-based: index 3 is COM4, placed at left
        // 1680, top 540.
        m_optComPort[i] =
            place(new QRadioButton(QString("COM%1").arg(i + 1), Frame3), QString("optComPort_%1").arg(i),
                  120 + (i % 2) * 1560, 270 + (i / 2) * 270, 1335, 255);
        connect(m_optComPort[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on) {
                optComPort_Click(i);
            }
        });
    }

    Frame5 = place(new QGroupBox("Axis", this), "Frame5", 4680, 2040, 3360, 1335);
    m_cmbAxes = place(new QComboBox(Frame5), "cmbAxes", 120, 300, 855, 315);
    m_cmbAxes->setEditable(false);
    for (int k = 0; k < AxisCount; ++k) {
        m_cmbAxes->addItem(axisDigit(k));
    }
    // Connected after the list is filled, so the automatic selection of the first item does not
    // reach cmbAxes_Click. Form_Load has to allow for that.
    connect(m_cmbAxes, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Emptying the list reports no choice; only a real choice counts.
        if (index >= 0) {
            cmbAxes_Click();
        }
    });
    m_cmdGetAxes = place(new QPushButton("Get Axes", Frame5), "cmdGetAxes", 1440, 270, 1695, 375);
    m_lblGetAxes = place(new QLabel("0 of 16 Axes Queried", Frame5), "lblGetAxes", 120, 735, 3015, 255);
    m_pgbGetAxes = place(new QProgressBar(Frame5), "pgbGetAxes", 120, 1005, 3015, 195);
    m_pgbGetAxes->setRange(0, AxisCount);
    m_pgbGetAxes->setValue(0);
    m_pgbGetAxes->setTextVisible(false);

    Frame4 = place(new QFrame(this), "Frame4", 120, 3495, 7920, 30);
    Frame4->setFrameShape(QFrame::HLine);
    Frame4->setFrameShadow(QFrame::Sunken);

    m_cmdConnect = place(new QPushButton("Connect", this), "cmdConnect", 120, 3735, 1695, 375);
    m_cmdConnect->setToolTip("Manually establish communications between computer and QX410");
    m_cmdCancel = place(new QPushButton("&Cancel / Exit", this), "cmdCancel", 2040, 3735, 1695, 375);
    m_cmdHelp = place(new QPushButton("&Help", this), "cmdHelp", 6345, 3735, 1695, 375);
    for (QPushButton* button : {m_cmdConnect, m_cmdCancel, m_cmdHelp, m_cmdGetAxes}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them, for example starting a connect unasked.
        button->setAutoDefault(false);
    }

    connect(m_cmdGetAxes, &QPushButton::clicked, this, &frmCommunications::cmdGetAxes_Click);
    connect(m_cmdConnect, &QPushButton::clicked, this, &frmCommunications::cmdConnect_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmCommunications::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmCommunications::cmdHelp_Click);
}

// The listed cases are the positions of the echo back entries in the protocol list. Plain
// protocols 0, 2 and 5, and an index outside the list, give 0.
std::int32_t frmCommunications::GetEcho(int eIndex) {
    switch (eIndex) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
        return 1;
    default:
        return 0;
    }
}

void frmCommunications::Form_Load() {
    helpContextId = 1;
    DisableUnimplementedOptions();
    // Matches the single option left enabled, so GetEcho yields 1 unless another option is checked
    // from code.
    iIndexProtocol = 1;

    // A stored axis that is not one of the sixteen addresses falls back to the first one.
    const QString storedAxis = m_session.Link().Axis.trimmed().toUpper();
    int axisIndex = m_cmbAxes->findText(storedAxis, Qt::MatchFixedString);
    if (storedAxis.isEmpty() || axisIndex < 0) {
        axisIndex = 0;
    }
    // setCurrentIndex emits nothing when the index stays the same. The combo already stands on 0
    // after filling, so for stored axis "0" or the fallback the handler is called directly;
    // without that sAxis would stay empty and ChangeAxis would throw.
    if (m_cmbAxes->currentIndex() == axisIndex) {
        cmbAxes_Click();
    } else {
        m_cmbAxes->setCurrentIndex(axisIndex);
    }

    // Probing axes goes over an open link, so the button follows the online state found at load.
    m_cmdGetAxes->setEnabled(m_session.IsOnline());

    // The stored port is already a zero-based index, while the stored baud rate is a real rate and
    // has to be turned into one. Both members are set before the options are checked, because
    // checking an option runs its handler, which writes the same index back.
    iIndexCOM = m_session.Link().COM;
    iIndexBaudRate = static_cast<std::int16_t>(MainModule::GetBaudRateIndex(m_session.Link().BaudRate));

    m_optProtocol[iIndexProtocol]->setChecked(true);
    // A stored port beyond the four choices stays in force for Connect, with no option shown.
    if (iIndexCOM >= 0 && iIndexCOM < static_cast<int>(m_optComPort.size())) {
        m_optComPort[iIndexCOM]->setChecked(true);
    }
    m_optBaudRate[iIndexBaudRate]->setChecked(true);
}

void frmCommunications::optBaudRate_Click(int index) {
    iIndexBaudRate = static_cast<std::int16_t>(index);
}

void frmCommunications::optComPort_Click(int index) {
    iIndexCOM = static_cast<std::int16_t>(index);
}

void frmCommunications::optProtocol_Click(int index) {
    iIndexProtocol = static_cast<std::int16_t>(index);
}

void frmCommunications::cmbAxes_Click() {
    sAxis = m_cmbAxes->currentText();
}

void frmCommunications::DisableUnimplementedOptions() {
    for (int i = 0; i < static_cast<int>(m_optProtocol.size()); ++i) {
        m_optProtocol[i]->setEnabled(i == 1);
    }
}

// Runs from the end so that a removal does not shift the items still to be removed. While the
// current item moves down the list cmbAxes_Click may run, but the final change to index -1 is
// filtered out, so sAxis keeps an old digit until new items arrive.
void frmCommunications::RemoveAllAxes() {
    for (int i = m_cmbAxes->count() - 1; i >= 0; --i) {
        m_cmbAxes->removeItem(i);
    }
}

void frmCommunications::cmdGetAxes_Click() {
    ErrorReporter::guarded("frmCommunications.cmdGetAxes_Click", [this] {
        QStringList found;
        {
            // The inner block ends the hourglass before a message box can open.
            WaitCursor wait;
            clsPL2Pelta2* device = m_session.Pelta2();
            for (int k = 0; k < AxisCount; ++k) {
                const QString digit = axisDigit(k);
                // An address without an answer is simply left out, and the loop goes on to the
                // next one. The bar and the label count addresses tried, not axes found.
                if (device->GetAxis(digit)) {
                    found.append(digit);
                }
                m_pgbGetAxes->setValue(k + 1);
                m_lblGetAxes->setText(QString("%1 of 16 Axes Queried").arg(k + 1));
            }
            m_lblGetAxes->setText("Query Finished");
        }

        // With nothing found the method leaves before the list is emptied, so all previous choices
        // and sAxis remain usable for a manual pick.
        if (found.isEmpty()) {
            MsgBox("No axes found in system!  Please manually choose a default axis.", vb::vbExclamation);
            return;
        }
        RemoveAllAxes();
        // Filling the empty combo selects its first entry, which runs cmbAxes_Click and puts the
        // lowest axis found into sAxis. If axes 3 and A answered, the list is 3, A and sAxis
        // becomes "3".
        m_cmbAxes->addItems(found);
        m_cmbAxes->setCurrentIndex(0);
        m_pgbGetAxes->setValue(0);
    });
}

// Calls PreOnline first, then matches it with PostOnline or PostOffline according to the outcome.
// Only success closes the dialog; a refusal or a failure leaves it open with the picks intact.
void frmCommunications::cmdConnect_Click() {
    ErrorReporter::guarded("frmCommunications.cmdConnect_Click", [this] {
        m_session.PreOnline();
        QString strError;
        switch (ChangeSettingsAndConnect(strError)) {
        case ConnectOutcome::Connected:
            m_session.PostOnline();
            MsgBox("Settings changed and communications established successfully!", vb::vbInformation);
            accept();
            break;
        case ConnectOutcome::Declined:
            // The user kept the link: nothing was changed, so the online display comes back and the
            // window stays open for another choice.
            m_session.PostOnline();
            break;
        case ConnectOutcome::Failed:
            m_session.PostOffline();
            MsgBox(strError + "\r" + "Please recheck connections and settings before retrying!",
                   vb::vbExclamation);
            break;
        }
    });
}

void frmCommunications::cmdCancel_Click() {
    reject();
}

void frmCommunications::cmdHelp_Click() {
    ErrorReporter::guarded("frmCommunications.cmdHelp_Click", [this] {
        Utility::help()->LaunchQX410HelpFile(helpContextId, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}

bool frmCommunications::ChangeEcho() {
    const std::int32_t echo = GetEcho(iIndexProtocol);
    m_session.Pelta2()->SetEcho(echo == 1);
    m_session.Link().Echo = static_cast<std::int16_t>(echo);
    return true;
}

bool frmCommunications::ChangeCOMPort() {
    // The device takes the port number, the link settings keep the zero-based index: for COM3 the
    // device gets 3 and the session stores 2.
    m_session.Pelta2()->SetCOMPort(static_cast<std::int16_t>(iIndexCOM + 1));
    m_session.Link().COM = iIndexCOM;
    return true;
}

bool frmCommunications::ChangeBaudRate() {
    const std::int32_t rate = MainModule::GetBaudRate(iIndexBaudRate);
    m_session.Pelta2()->SetBaudRate(rate);
    m_session.Link().BaudRate = rate;
    return true;
}

// Parses sAxis as hex, so "A" sends 10 to the device while the session stores the text "A". Empty
// or non-hex text throws before either is written.
bool frmCommunications::ChangeAxis() {
    bool ok = false;
    const int axis = sAxis.toInt(&ok, 16);
    if (!ok) {
        throw RuntimeError(13, "frmCommunications.ChangeAxis", "Type mismatch");
    }
    m_session.Pelta2()->SetAxisNumber(static_cast<std::int16_t>(axis));
    m_session.Link().Axis = sAxis;
    return true;
}

// All four calls run before their results are combined, so a false from one would not skip the
// next. A throw from ChangeAxis, which comes last, leaves echo, port and baud rate already
// applied.
bool frmCommunications::ChangeSettings() {
    const bool echo = ChangeEcho();
    const bool port = ChangeCOMPort();
    const bool rate = ChangeBaudRate();
    const bool axis = ChangeAxis();
    return echo && port && rate && axis;
}

bool frmCommunications::ConnectPass(QString& strError) {
    clsPL2Pelta2* device = m_session.Pelta2();
    ChangeSettings();
    if (!device->GoOnlineManually()) {
        strError = "Error establishing communications with hardware!";
        return false;
    }
    // The link being up does not yet prove that the right hardware answers, so the types are
    // checked before success is reported.
    const ResultCode lngResult = device->IsQX410AndRKTM();
    switch (lngResult) {
    case Result::Success:
        // Clears the text an earlier failed pass may have left behind.
        strError.clear();
        return true;
    case Result::WrongOptionModule:
        strError = "Option type error: Not QX410!";
        break;
    case Result::WrongAmplifier:
        strError = "Servo type error: Not RKTM!";
        break;
    default:
        strError = "Error communicating to indexer!";
        break;
    }
    // The link did open but the check failed, so it is closed again rather than left up with
    // hardware that was not accepted.
    device->GoOffline();
    return false;
}

frmCommunications::ConnectOutcome frmCommunications::ChangeSettingsAndConnect(QString& strError) {
    clsPL2Pelta2* device = m_session.Pelta2();
    if (m_session.IsOnline()) {
        const int answer = MsgBox(QString("Quindalore is currently online!") + "\r" +
                                      "Do you wish to disconnect before change?",
                                  vb::vbOKCancel | vb::vbQuestion);
        // Asked before anything is touched, so Cancel leaves the link and the settings as they
        // were.
        if (answer == vb::vbCancel) {
            return ConnectOutcome::Declined;
        }
        device->GoOffline();
        m_session.PostOffline();
    }

    // The whole pass always runs twice, the second repeating every step on the link the first may
    // have opened. The outcome is that of the last pass, so a link the second pass closed again is
    // never reported as connected.
    bool connected = false;
    {
        // The block restores the cursor first and the time-out second, both before the return, so
        // the caller's message box appears without the hourglass.
        ConnectTimeOutScope timeOut(device);
        WaitCursor wait;
        // If pass one fails and pass two succeeds, the outcome is Connected with strError empty;
        // the other way round it is Failed with the text of pass two.
        for (int pass = 0; pass < 2; ++pass) {
            connected = ConnectPass(strError);
        }
    }
    return connected ? ConnectOutcome::Connected : ConnectOutcome::Failed;
}
