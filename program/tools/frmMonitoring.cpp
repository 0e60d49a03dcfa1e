/*
 * Polls the values, inputs, outputs and alarms ticked by the user and shows them in two tabs. A
 * single-shot timer runs one pass at a time: tmrMonitor_Timer calls UpdateData, which reads the
 * items flagged in blnMonitor, shows them and yields to the event loop in between; then the next
 * pass is scheduled. Stop, going offline, closing or a dialog can therefore come in the middle of
 * a pass, so the pass tests blnUpdate again before each item it reads, and m_passDepth keeps a
 * second pass from starting inside the first. Load resets the state before the window appears, and
 * Form_Unload ends polling before it announces the close.
 */
#include "tools/frmMonitoring.h"

#include "device/Session.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "project/clsPL2Project.h"
#include "shared/DeviceCodes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

constexpr int kStatusTab = 0;
// Help topics of the two tabs, used for F1 and for the Help button; both follow the tab in front.
constexpr int kHelpStatus = 11;
constexpr int kHelpAlarm = 12;

// Chooses in ShowValue how a raw number is shown: positions and speeds are converted for machine
// units, torque stays a plain number, and lamps take its bits.
enum class ItemKind { Position, Speed, Torque, Lamps };

// One polled item: the check box caption, the word asked of the device and the way its answer is
// shown. The position in kItems is also the index into blnMonitor and, for the first ten, the
// value labels, so moving a row also means changing the fixed numbers in SetUnitsFields, MonitorIO
// and DisplayLEDs. The four items without a caption have their check boxes in the input and output
// frames.
struct MonitoredItem {
    const char* caption;
    ValueCode word;
    ItemKind kind;
};

// Items 0 to 14, in polling order; item 15 is the alarm step.
constexpr MonitoredItem kItems[15] = {
    {"Current Position:", PulseUnits, ItemKind::Position},
    {"Following Error:", PositionError, ItemKind::Position},
    {"Target Position:", ValueCode::Position, ItemKind::Position},
    {"Distance to Target:", Distance, ItemKind::Position},
    {"Registration Position:", RegisteredPosition, ItemKind::Position},
    {"Distance to Registration:", RegisteredDistance, ItemKind::Position},
    {"Current Motor Position:", PositionFeedback, ItemKind::Position},
    {"Motor Speed:", SpeedFeedback, ItemKind::Speed},
    {"Speed Reference:", SpeedReference, ItemKind::Speed},
    {"Torque:", TorqueReference, ItemKind::Torque},
    {"Status Flags:", Status, ItemKind::Lamps},
    {"", Inputs1, ItemKind::Lamps},
    {"", Inputs2, ItemKind::Lamps},
    {"", Outputs1, ItemKind::Lamps},
    {"", Outputs2, ItemKind::Lamps},
};
// Follows the last row of kItems and has no word to read; UpdateData sends it to AlarmStep
// instead.
constexpr int kAlarmItem = 15;

// In lamp order: text k belongs to lamp k, which shows position k of the status word's binary
// list.
constexpr const char* kStatusFlags[7] = {
    "In Position",          "Near",          "Reference Position Complete", "Free Hold", "Program Operation",
    "Current Limit Active", "Main Power On",
};
// Amplifier inputs 1 and 5 exist only with newer option firmware; UpdateSelInputLabels sets them.
constexpr const char* kInputRKTM[8] = {
    "/S-ON, Pin 40", "Unavailable, Pin 41", "P-OT, Pin 42",  "N-OT, Pin 43",
    "/DEC, Pin 44",  "Unavailable, Pin 45", "/RGRT, Pin 46", "Fixed @ 0",
};
constexpr const char* kInputQX410[8] = {
    "/MODE0/1, Pin 3",     "/START-STOP;/HOME, Pin 5", "/PGMRES;/JOGP, Pin 7", "/SEL0;/JOGN, Pin 9",
    "/SEL1;/JOG0, Pin 11", "/SEL2;/JOG1, Pin 13",      "/SEL3;/JOG2, Pin 15",  "/SEL4;/JOG3, Pin 17",
};
constexpr const char* kOutputRKTM[8] = {
    "ALM, Pin 31,32", "/WRN, Pin 25,26", "/BK, Pin 27,28", "/S-RDY, Pin 29,30",
    "AL01, Pin 37",   "AL02, Pin 38",    "AL03, Pin 39",   "Fixed @ 0",
};
constexpr const char* kOutputQX410[8] = {
    "/INPOSITION, Pin 19,20",
    "/POUT0, Pin 21,22",
    "/POUT1, Pin 23,24",
    "/POUT2, Pin 25,26",
    "/POUT3, Pin 27,28",
    "/POUT4, Pin 29,30",
    "Unused",
    "Unused",
};

const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);
// The text of a display that no longer shows the device's present state: dark grey on the window's
// own light background, readable and plainly not the live panel's red or white on black.
const QColor kNotCurrent(90, 90, 90);
const QString kValueNotCurrent = QStringLiteral("Not current: its last read failed.");
const QString kValueHeld = QStringLiteral("Not current: monitoring waits while a dialog is open.");

/// A modal window is up: the user works in it, and what monitoring would send meanwhile would
/// come between that window's own exchanges.
bool modalWindowUp() {
    return QGuiApplication::modalWindow() != nullptr;
}

QString caption(const char* text) {
    return QString::fromLatin1(text);
}

QString indexed(const char* name, int index) {
    return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// Lamp and label arrays per device: "shpInputRKTM_3", "lblOutputQX410_0".
QString indexed(const char* name, int hardware, int bit) {
    return QStringLiteral("%1%2_%3")
        .arg(QLatin1String(name), hardware == 0 ? QStringLiteral("RKTM") : QStringLiteral("QX410"))
        .arg(bit);
}

// A whole number as the locale writes it, for the utility's number formatting.
QString localeNumber(double value) {
    // Gives up to 15 significant digits with the locale's decimal sign and no group separators, so
    // 12345.5 becomes 12345.5 or 12345,5 and not 12,345.5.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

clsPL2Pelta2& device(const Session& session) {
    // A missing device is raised as an error that leaves UpdateData; the pass then counts as not
    // completed, and tmrMonitor_Timer stops monitoring instead of repeating the error.
    clsPL2Pelta2* pelta2 = session.Pelta2();
    if (!pelta2)
        throw RuntimeError(91, QStringLiteral("frmMonitoring"),
                           QStringLiteral("The device object is missing."));
    return *pelta2;
}

// The alarm table; an empty one when start-up could not load it, so every name reads "".
const clsPL2Alarm& alarmTable(const Session& session) {
    // Static, because the caller gets a reference that must stay valid after this function
    // returns.
    static const clsPL2Alarm empty;
    const clsPL2Alarm* alarm = session.Alarm();
    return alarm ? *alarm : empty;
}

QLabel* bigDisplay(const QString& name, const QColor& text, QPalette::ColorRole background, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    QFont font(QStringLiteral("Arial"), 24);
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(true);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    QPalette palette = label->palette();
    // Read before the background is replaced, since the disabled look needs the original light
    // colour.
    const QColor light = palette.color(QPalette::Window);
    palette.setColor(QPalette::Window, palette.color(background));
    palette.setColor(QPalette::WindowText, text);
    // These two follow the general settings, which fill every colour group. With them, disabling
    // the label is enough to turn it to grey on light, as showAlarmCurrent does.
    palette.setColor(QPalette::Disabled, QPalette::Window, light);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kNotCurrent);
    label->setPalette(palette);
    // Room for the widest display ("A.9F", "E40A", "RUN") at the big font.
    label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(QStringLiteral("WWWWW")));
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    // The disabled colour is left out, so a display keeps its grey for a state that is not
    // current, whichever colour it has when enabled.
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// ---- lamp --------------------------------------------------------------------------------------

LampShape::LampShape(QWidget* parent) : QWidget(parent) {
    m_fill = darkColor();
    setFixedSize(sizeHint());
}

QColor LampShape::darkColor() const {
    return palette().color(QPalette::Dark);
}

void LampShape::setFillColor(const QColor& color) {
    // An unchanged colour causes no repaint; a pass sets the lamps of an item even when nothing
    // changed.
    if (m_fill == color)
        return;
    m_fill = color;
    update();
}

QSize LampShape::sizeHint() const {
    return {twips(210), twips(210)};
}

void LampShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(m_fill);
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

// ---- building ----------------------------------------------------------------------------------

frmMonitoring::frmMonitoring(Session& session, clsPL2Project* project, QWidget* parent)
    : QWidget(parent), m_session(session), m_project(project) {
    m_itemCurrent.fill(true);
    WindowHelp::setTopic(*this, kHelpStatus);
    setObjectName(QStringLiteral("frmMonitoring"));
    setWindowTitle(QStringLiteral("Monitoring"));

    m_tmrMonitor = new QTimer(this);
    m_tmrMonitor->setObjectName(QStringLiteral("tmrMonitor"));
    // Single shot: a pass has to end before the next tick is asked for, so slow replies cannot
    // pile up ticks.
    m_tmrMonitor->setSingleShot(true);
    connect(m_tmrMonitor, &QTimer::timeout, this, &frmMonitoring::tmrMonitor_Timer);
    // A modal window blocks the main window and this one while it is up, and unblocks them as it
    // closes: monitoring waits for it.
    qApp->installEventFilter(this);
    // Offline nothing is polled: values and lamps left on screen must not look live, and a pass
    // under way reads nothing more. The status bar keeps the offline text the main window put there.
    // The alarm buttons act on the module at once: offline there is nothing to act on. The alarm
    // on show was read before the link closed and is marked so until the next read.
    connect(&m_session, &Session::onlineChanged, this, [this](bool online) {
        if (!online && blnUpdate)
            showStopped();
        if (!online && !m_lblAlarm->text().isEmpty())
            showAlarmCurrent(false);
        // When the link has closed, blnUpdate is already false here, so the state passed is true
        // and it is the online test in EnableAlarmButtons that disables the buttons.
        EnableAlarmButtons(!blnUpdate);
    });

    m_sstMonitoring = new QTabWidget(this);
    m_sstMonitoring->setObjectName(QStringLiteral("sstMonitoring"));
    auto* status = new QWidget;
    auto* alarm = new QWidget;
    m_sstMonitoring->addTab(status, QStringLiteral("Status"));
    m_sstMonitoring->addTab(alarm, QStringLiteral("Alarm"));
    // F1 opens the page of the tab in front, as the Help button does.
    connect(m_sstMonitoring, &QTabWidget::currentChanged, this,
            [this](int tab) { WindowHelp::setTopic(*this, tab == kStatusTab ? kHelpStatus : kHelpAlarm); });
    buildStatusTab(status);
    buildAlarmTab(alarm);

    m_cmdMonitoring = new QPushButton(QStringLiteral("Begin &Monitor"), this);
    m_cmdMonitoring->setObjectName(QStringLiteral("cmdMonitoring"));
    m_cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    m_cmdHelp = new QPushButton(QStringLiteral("&Help"), this);
    m_cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {m_cmdMonitoring, m_cmdExit, m_cmdHelp}) {
        button->setAutoDefault(false);
        button->setMinimumSize(twips(1455), twips(375));
        buttons->addWidget(button);
    }
    connect(m_cmdMonitoring, &QPushButton::clicked, this, &frmMonitoring::cmdMonitoring_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmMonitoring::cmdExit_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmMonitoring::cmdHelp_Click);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_sstMonitoring);
    layout->addLayout(buttons);
}

frmMonitoring::~frmMonitoring() {
    // No tick may arrive once destruction has begun; the timer itself is a child and is deleted
    // later by the base class.
    m_tmrMonitor->stop();
}

void frmMonitoring::buildStatusTab(QWidget* page) {
    // Motion and status: values with their units, the unit choice, the status flags.
    auto* fraValues = new QGroupBox(QStringLiteral("Motion && Status"), page);
    fraValues->setObjectName(QStringLiteral("fraValues"));
    auto* values = new QGridLayout(fraValues);
    // Grid rows 0 to 9 hold the numeric items; the unit choice follows in row 10, the status flag
    // check box in row 11 and its lamps in row 12.
    for (int i = 0; i < 10; ++i) {
        m_chkOption[i] = new QCheckBox(caption(kItems[i].caption), fraValues);
        m_chkOption[i]->setObjectName(indexed("chkOption", i));
        m_lblValue[i] = new QLabel(QStringLiteral("0"), fraValues);
        m_lblValue[i]->setObjectName(indexed("lblValue", i));
        m_lblValue[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lblValue[i]->setFrameShape(QFrame::Panel);
        m_lblValue[i]->setFrameShadow(QFrame::Sunken);
        m_lblValue[i]->setMinimumWidth(twips(1455));
        m_lblUnits[i] = new QLabel(fraValues);
        m_lblUnits[i]->setObjectName(indexed("lblUnits", i));
        // The widest unit text is fixed; the others are shorter.
        m_lblUnits[i]->setMinimumWidth(
            m_lblUnits[i]->fontMetrics().horizontalAdvance(QStringLiteral("% of rated torque ")));
        values->addWidget(m_chkOption[i], i, 0);
        values->addWidget(m_lblValue[i], i, 1);
        values->addWidget(m_lblUnits[i], i, 2);
    }
    auto* units = new QHBoxLayout;
    m_optUnits[0] = new QRadioButton(QStringLiteral("Reference Units"), fraValues);
    m_optUnits[1] = new QRadioButton(QStringLiteral("Machine Units"), fraValues);
    for (int i = 0; i < 2; ++i) {
        m_optUnits[i]->setObjectName(indexed("optUnits", i));
        units->addWidget(m_optUnits[i]);
        // The clicked signal comes from a click, not from setChecked. The calls to setChecked here
        // and in Form_Load therefore do not refresh the unit labels, and Form_Load does that
        // itself.
        connect(m_optUnits[i], &QRadioButton::clicked, this, [this] {
            ErrorReporter::guarded(QStringLiteral("frmMonitoring.optUnits_Click"),
                                   [this] { SetUnitsFields(); });
        });
    }
    m_optUnits[1]->setChecked(true);
    units->addStretch();
    values->addLayout(units, 10, 0, 1, 3);

    m_chkOption[10] = new QCheckBox(caption(kItems[10].caption), fraValues);
    m_chkOption[10]->setObjectName(indexed("chkOption", 10));
    values->addWidget(m_chkOption[10], 11, 0, 1, 3);
    auto* flags = new QGridLayout;
    for (int k = 0; k < 7; ++k) {
        m_shpStatusFlag[k] = new LampShape(fraValues);
        m_shpStatusFlag[k]->setObjectName(indexed("shpStatusFlag", k));
        m_lblStatusFlag[k] = new QLabel(caption(kStatusFlags[k]), fraValues);
        m_lblStatusFlag[k]->setObjectName(indexed("lblStatusFlag", k));
        // Four flags to a pair of columns: flag 5 gets row 1 and column 2, with its text in column
        // 3.
        const int row = k % 4;
        const int column = (k / 4) * 2;
        flags->addWidget(m_shpStatusFlag[k], row, column);
        flags->addWidget(m_lblStatusFlag[k], row, column + 1);
    }
    flags->setColumnStretch(1, 1);
    flags->setColumnStretch(3, 1);
    values->addLayout(flags, 12, 0, 1, 3);
    values->setRowStretch(13, 1);
    for (int i = 0; i <= 10; ++i) {
        connect(m_chkOption[i], &QCheckBox::clicked, this, [this, i] { chkOption_Click(i); });
    }

    // Inputs and outputs: one column of eight lamps per device.
    const auto ioFrame = [page](const char* name, const char* title, std::array<QCheckBox*, 2>& checks,
                                std::array<std::array<LampShape*, 8>, 2>& lamps,
                                std::array<std::array<QLabel*, 8>, 2>& labels, const char* lampName,
                                const char* labelName, const char* const(&captions)[2][8]) {
        // Fills the caller's arrays by device and bit. Each device takes two grid columns, lamps
        // then captions, under its check box in row 0: QX410 bit 3 lands in row 4, columns 2 and
        // 3.
        auto* frame = new QGroupBox(QString::fromLatin1(title), page);
        frame->setObjectName(QString::fromLatin1(name));
        auto* grid = new QGridLayout(frame);
        for (int hw = 0; hw < 2; ++hw) {
            checks[hw] = new QCheckBox(hw == 0 ? QStringLiteral("RKTM") : QStringLiteral("QX410"), frame);
            grid->addWidget(checks[hw], 0, hw * 2, 1, 2);
            for (int bit = 0; bit < 8; ++bit) {
                lamps[hw][bit] = new LampShape(frame);
                lamps[hw][bit]->setObjectName(indexed(lampName, hw, bit));
                labels[hw][bit] = new QLabel(caption(captions[hw][bit]), frame);
                labels[hw][bit]->setObjectName(indexed(labelName, hw, bit));
                grid->addWidget(lamps[hw][bit], bit + 1, hw * 2);
                grid->addWidget(labels[hw][bit], bit + 1, hw * 2 + 1);
            }
        }
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        return frame;
    };
    const char* const inputCaptions[2][8] = {
        {kInputRKTM[0], kInputRKTM[1], kInputRKTM[2], kInputRKTM[3], kInputRKTM[4], kInputRKTM[5],
         kInputRKTM[6], kInputRKTM[7]},
        {kInputQX410[0], kInputQX410[1], kInputQX410[2], kInputQX410[3], kInputQX410[4], kInputQX410[5],
         kInputQX410[6], kInputQX410[7]},
    };
    const char* const outputCaptions[2][8] = {
        {kOutputRKTM[0], kOutputRKTM[1], kOutputRKTM[2], kOutputRKTM[3], kOutputRKTM[4], kOutputRKTM[5],
         kOutputRKTM[6], kOutputRKTM[7]},
        {kOutputQX410[0], kOutputQX410[1], kOutputQX410[2], kOutputQX410[3], kOutputQX410[4], kOutputQX410[5],
         kOutputQX410[6], kOutputQX410[7]},
    };
    QGroupBox* fraInput = ioFrame("fraInput", "Input Status", m_chkInput, m_shpInput, m_lblInput, "shpInput",
                                  "lblInput", inputCaptions);
    QGroupBox* fraOutput = ioFrame("fraOutput", "Output Status", m_chkOutput, m_shpOutput, m_lblOutput,
                                   "shpOutput", "lblOutput", outputCaptions);
    for (int hw = 0; hw < 2; ++hw) {
        m_chkInput[hw]->setObjectName(indexed("chkInput", hw));
        m_chkOutput[hw]->setObjectName(indexed("chkOutput", hw));
        connect(m_chkInput[hw], &QCheckBox::clicked, this, [this, hw] { chkInput_Click(hw); });
        connect(m_chkOutput[hw], &QCheckBox::clicked, this, [this, hw] { chkOutput_Click(hw); });
    }

    auto* io = new QVBoxLayout;
    io->addWidget(fraInput);
    io->addWidget(fraOutput);
    io->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(fraValues);
    layout->addLayout(io);
}

void frmMonitoring::buildAlarmTab(QWidget* page) {
    auto* frame = new QGroupBox(QStringLiteral("Alarm "), page);
    frame->setObjectName(QStringLiteral("fraAlarm"));

    // Current alarm: panel display, status code, name.
    auto* current = new QGroupBox(QStringLiteral("Current Alarm"), frame);
    current->setObjectName(QStringLiteral("fraCurrentAlarm"));
    auto* currentGrid = new QGridLayout(current);
    m_lblAlarm = bigDisplay(QStringLiteral("lblAlarm"), kRed, QPalette::Shadow, current);
    m_lblStatus = bigDisplay(QStringLiteral("lblStatus"), kWhite, QPalette::WindowText, current);
    currentGrid->addWidget(new QLabel(QStringLiteral("Panel Display:"), current), 0, 0);
    currentGrid->addWidget(new QLabel(QStringLiteral("Status Code:"), current), 0, 1);
    currentGrid->addWidget(m_lblAlarm, 1, 0);
    currentGrid->addWidget(m_lblStatus, 1, 1);
    // Three read-only names: 0 for the current alarm, 1 for the selected history entry, 2 for the
    // last command error. They get their final parent when they are added to a layout.
    for (int i = 0; i < 3; ++i) {
        m_txtAlarm[i] = new QLineEdit(frame);
        m_txtAlarm[i]->setObjectName(indexed("txtAlarm", i));
        m_txtAlarm[i]->setReadOnly(true);
    }
    currentGrid->addWidget(m_txtAlarm[0], 2, 0, 1, 2);
    QPalette nameColours = m_txtAlarm[0]->palette();
    nameColours.setColor(QPalette::Disabled, QPalette::Text, kNotCurrent);
    m_txtAlarm[0]->setPalette(nameColours);
    m_lblAlarmNotCurrent = new QLabel(QStringLiteral("Not current: read before going offline."), current);
    m_lblAlarmNotCurrent->setObjectName(QStringLiteral("lblAlarmNotCurrent"));
    m_lblAlarmNotCurrent->setWordWrap(true);
    // The hidden note keeps its space, so the tab does not shift when going offline shows it.
    QSizePolicy keepRoom = m_lblAlarmNotCurrent->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_lblAlarmNotCurrent->setSizePolicy(keepRoom);
    m_lblAlarmNotCurrent->hide();
    currentGrid->addWidget(m_lblAlarmNotCurrent, 3, 0, 1, 2);

    // Last command error.
    auto* error = new QGroupBox(QStringLiteral("Last Command Error"), frame);
    error->setObjectName(QStringLiteral("fraError"));
    auto* errorGrid = new QGridLayout(error);
    m_lblError = bigDisplay(QStringLiteral("lblError"), kWhite, QPalette::WindowText, error);
    errorGrid->addWidget(new QLabel(QStringLiteral("Last Cmd Error:"), error), 0, 0);
    errorGrid->addWidget(m_lblError, 1, 0);
    errorGrid->addWidget(m_txtAlarm[2], 2, 0);

    // History grid: entry number, status code, panel display and the hidden name column.
    auto* history = new QGroupBox(QStringLiteral("Alarm History"), frame);
    history->setObjectName(QStringLiteral("fraHistory"));
    auto* historyLayout = new QVBoxLayout(history);
    // Starts without rows; GetAlarmHistory adds them as entries arrive and afterwards overwrites
    // them. The fourth column is a hidden store for the names shown in the text box below the
    // grid.
    m_vsFG = new QTableWidget(0, 4, history);
    m_vsFG->setObjectName(QStringLiteral("vsFG"));
    m_vsFG->setHorizontalHeaderLabels(
        {QStringLiteral("Alarm"), QStringLiteral("Status Code"), QStringLiteral("Panel Display"), QString()});
    m_vsFG->verticalHeader()->hide();
    m_vsFG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_vsFG->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_vsFG->setSelectionMode(QAbstractItemView::SingleSelection);
    const QFontMetrics metrics = m_vsFG->horizontalHeader()->fontMetrics();
    const int widths[3] = {510, 1800, 1200};
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        // A column gets the larger of its set width and its heading plus a margin, so a large
        // system font cannot cut the heading off.
        const int fit = metrics.horizontalAdvance(m_vsFG->horizontalHeaderItem(c)->text()) + twips(300);
        const int width = std::max(twips(widths[c]), fit);
        m_vsFG->setColumnWidth(c, width);
        total += width;
    }
    m_vsFG->setColumnHidden(3, true);
    m_vsFG->horizontalHeader()->setStretchLastSection(false);
    m_vsFG->setMinimumWidth(total + m_vsFG->frameWidth() * 2 + twips(300));
    // Tall enough for the heading and ten rows, the number GetAlarmHistory reads.
    m_vsFG->setMinimumHeight(m_vsFG->horizontalHeader()->sizeHint().height() +
                             10 * m_vsFG->verticalHeader()->defaultSectionSize() + m_vsFG->frameWidth() * 2);
    // Two signals are needed: moving with the keyboard changes the current cell without a click,
    // and clicking the cell that is already current does not change it.
    connect(m_vsFG, &QTableWidget::cellClicked, this, [this] { UpdateAlarmHistoryComment(); });
    connect(m_vsFG, &QTableWidget::currentCellChanged, this, [this] { UpdateAlarmHistoryComment(); });
    connect(m_vsFG->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { m_txtAlarm[1]->setText(m_vsFG->horizontalHeaderItem(3)->text()); });
    historyLayout->addWidget(m_vsFG);
    historyLayout->addWidget(m_txtAlarm[1]);

    m_chkAlarm = new QCheckBox(QStringLiteral("Poll for Alarms and Errors"), frame);
    m_chkAlarm->setObjectName(QStringLiteral("chkAlarm"));
    connect(m_chkAlarm, &QCheckBox::clicked, this, [this] { chkAlarm_Click(); });
    // The order gives the index that cmdAlarm_Click switches on.
    const char* captions[3] = {"&System Reset", "&Reset Alarm", "&Clear History"};
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_chkAlarm);
    for (int i = 0; i < 3; ++i) {
        m_cmdAlarm[i] = new QPushButton(caption(captions[i]), frame);
        m_cmdAlarm[i]->setObjectName(indexed("cmdAlarm", i));
        m_cmdAlarm[i]->setAutoDefault(false);
        m_cmdAlarm[i]->setMinimumHeight(twips(375));
        connect(m_cmdAlarm[i], &QPushButton::clicked, this, [this, i] { cmdAlarm_Click(i); });
        buttons->addWidget(m_cmdAlarm[i]);
    }
    buttons->addStretch();

    auto* left = new QVBoxLayout;
    left->addWidget(current);
    left->addWidget(error);
    left->addStretch();
    auto* frameLayout = new QHBoxLayout(frame);
    frameLayout->addLayout(left);
    frameLayout->addWidget(history);
    frameLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(frame);
}

// ---- loading and unloading ----------------------------------------------------------------------

void frmMonitoring::Load() {
    // An open window keeps its values and choices; only a closed one is reset.
    if (m_loaded) {
        BringToFront();
        return;
    }
    // Throws when no project is open. m_loaded is still false then, so the window is neither
    // listed nor docked and a later call tries again.
    Form_Load();
    m_loaded = true;
    WindowList::add(this, QStringLiteral("frmMonitoring"));
    documents().dock(*this, DocumentHost::FrameButtons::Standard, [this] {
        ErrorReporter::guarded(QStringLiteral("frmMonitoring.Form_Activate"), [this] { Form_Activate(); });
    });
    show();
    if (QWidget* frame = documents().frame(*this); frame != this)
        frame->adjustSize();
    documents().show(*this);
}

void frmMonitoring::Unload() {
    if (m_loaded)
        documents().close(*this);
}

DocumentHost& frmMonitoring::documents() const {
    return m_session.Documents();
}

void frmMonitoring::closeEvent(QCloseEvent* event) {
    // Form_Unload clears m_loaded, so a repeated close event does not announce the closing twice.
    if (m_loaded)
        ErrorReporter::guarded(QStringLiteral("frmMonitoring.Form_Unload"), [this] { Form_Unload(); });
    event->accept();
    documents().closed(*this);
}

void frmMonitoring::BringToFront() {
    documents().activate(*this);
}

void frmMonitoring::Form_Load() {
    clsPL2Project* project = m_project;
    // Checked before anything is reset, so a failed load leaves the window's state untouched.
    if (!project)
        throw RuntimeError(91, QStringLiteral("frmMonitoring"), QStringLiteral("No project is open."));

    // Every loading starts afresh.
    m_tmrMonitor->stop();
    blnUpdate = false;
    m_linkFault = false;
    m_cmdMonitoring->setText(QStringLiteral("Begin &Monitor"));
    EnableAlarmButtons(true);
    showAlarmCurrent(true);
    m_sstMonitoring->setCurrentIndex(kStatusTab);
    // Since setChecked raises no clicked signal, the click handlers do not run. The flags in
    // blnMonitor and the enabled state of the labels are therefore reset separately below.
    for (QCheckBox* box : m_chkOption)
        box->setChecked(false);
    for (int hw = 0; hw < 2; ++hw) {
        m_chkInput[hw]->setChecked(false);
        m_chkOutput[hw]->setChecked(false);
    }
    m_chkAlarm->setChecked(false);
    m_optUnits[1]->setChecked(true);
    // Needed for the lamps because showItemCurrent leaves them alone when told that an item is
    // current.
    for (LampShape* lamp : findChildren<LampShape*>())
        lamp->setFillColor(lamp->darkColor());

    ClearMonitoredList();
    blnNotDone = false;
    EnableRKTMInput(false);
    EnableQX410Input(false);
    EnableRKTMOutput(false);
    EnableQX410Output(false);
    EnableStatusFlags(false);
    for (int i = 0; i < 10; ++i) {
        m_lblValue[i]->setText(QStringLiteral("0"));
        m_lblValue[i]->setEnabled(false);
        m_lblUnits[i]->setEnabled(false);
    }
    for (int i = 0; i < kAlarmItem; ++i)
        showItemCurrent(i, true);

    // Units and factors are taken from the project once per loading. ShowValue and SetUnitsFields
    // work with these copies, so SetUnitsFields must run after they are set.
    sUnits = project->DistanceUnits();
    sTimeUnits = project->TimeUnits();
    dblConversionForDistance = project->ConversionForDistance();
    dblConversionForTime = project->ConversionForTime();
    // Without a mechanical system no distance per revolution is known: machine speeds read 0.
    const MechanicalSystemItem* mechanical = project->MechanicalSystem();
    sngFeedConstant = mechanical ? static_cast<float>(mechanical->FeedConstant()) : 0.0f;
    intRes = project->Resolution();

    UpdateSelInputLabels();
    SetUnitsFields();

    // The alarm tab.
    m_lblError->clear();
    m_lblStatus->clear();
    m_lblAlarm->clear();
    // Undoes the red that an earlier error may have left.
    setTextColor(m_lblError, kWhite);
    for (QLineEdit* text : m_txtAlarm)
        text->clear();
    m_vsFG->setRowCount(0);
    // Makes the first alarm step of this loading read the whole history.
    blnNotInitialAlarm = false;
}

void frmMonitoring::Form_Unload() {
    // Cleared first, so that closing code reached again sees the window as unloaded.
    m_loaded = false;
    m_tmrMonitor->stop();
    blnUpdate = false;
    // A pass still on the stack ends at its next check without reading; the exit need not wait.
    blnNotDone = false;
    blnNotInitialAlarm = false;
    WindowList::remove(this);
    // Emitted last, so a receiver already finds polling stopped and the window off the list.
    emit MonitoringClosed();
}

void frmMonitoring::Form_Activate() {
    m_session.UpdateEditIconToolButtons();
}

// ---- choosing items ----------------------------------------------------------------------------

void frmMonitoring::ClearMonitoredList() {
    blnMonitor.fill(false);
}

// Greys or restores captions only, as do the three methods after it and EnableStatusFlags; the
// lamps keep the colour last set.
void frmMonitoring::EnableRKTMInput(bool bState) {
    for (QLabel* label : m_lblInput[0])
        label->setEnabled(bState);
}

void frmMonitoring::EnableQX410Input(bool bState) {
    for (QLabel* label : m_lblInput[1])
        label->setEnabled(bState);
}

void frmMonitoring::EnableRKTMOutput(bool bState) {
    for (QLabel* label : m_lblOutput[0])
        label->setEnabled(bState);
}

void frmMonitoring::EnableQX410Output(bool bState) {
    for (QLabel* label : m_lblOutput[1])
        label->setEnabled(bState);
}

void frmMonitoring::EnableStatusFlags(bool bState) {
    for (QLabel* label : m_lblStatusFlag)
        label->setEnabled(bState);
}

void frmMonitoring::UpdateSelInputLabels() {
    // Asked of the session directly and not through device, which throws: the window must also
    // load when no device object exists, and then shows both pins as unavailable.
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    const bool newFirmware = pelta2 && pelta2->IsOptionVersionNew();
    m_lblInput[0][1]->setText(newFirmware ? QStringLiteral("/SEL5, Pin 41")
                                          : QStringLiteral("Unavailable, Pin 41"));
    m_lblInput[0][5]->setText(newFirmware ? QStringLiteral("/SEL6, Pin 45")
                                          : QStringLiteral("Unavailable, Pin 45"));
}

// Rewrites the unit texts alone; the numbers follow the new choice as ShowValue next runs for each
// item.
void frmMonitoring::SetUnitsFields() {
    const bool machine = m_optUnits[1]->isChecked();
    const QString units = machine ? sUnits : QStringLiteral("reference units");
    // Items 7 and 8 are speeds and are overwritten just below. A machine speed unit joins the
    // distance unit and the first three letters of the time unit: mm and minutes give mm/min.
    for (int i = 0; i <= 8; ++i)
        m_lblUnits[i]->setText(units);
    const QString speed = machine ? sUnits + QLatin1Char('/') + sTimeUnits.left(3) : QStringLiteral("rpm");
    m_lblUnits[7]->setText(speed);
    m_lblUnits[8]->setText(speed);
    m_lblUnits[9]->setText(QStringLiteral("% of rated torque"));
}

void frmMonitoring::chkOption_Click(int index) {
    QString strError;
    if (!MonitorItem(index, m_chkOption[index]->isChecked(), strError))
        MsgBox(strError, vb::vbExclamation);
}

void frmMonitoring::chkInput_Click(int index) {
    QString strError;
    if (!MonitorIO(index, 0, m_chkInput[index]->isChecked(), strError))
        MsgBox(strError, vb::vbExclamation);
}

void frmMonitoring::chkOutput_Click(int index) {
    QString strError;
    if (!MonitorIO(index, 1, m_chkOutput[index]->isChecked(), strError))
        MsgBox(strError, vb::vbExclamation);
}

void frmMonitoring::chkAlarm_Click() {
    // Item 15 has no value labels to enable, so the flag alone is set and the next pass picks it
    // up.
    blnMonitor[kAlarmItem] = m_chkAlarm->isChecked();
}

// Takes items 0 to 10. An index outside an array makes at() throw, and the exception ends as the
// text in strError: the reason, then "Error starting monitoring!" or its stopping form. A box
// ticked during a pass already counts for that pass if its item has not been reached.
bool frmMonitoring::MonitorItem(int index, bool bState, QString& strError) {
    try {
        blnMonitor.at(static_cast<size_t>(index)) = bState;
        if (index == 10) {
            EnableStatusFlags(bState);
        } else {
            m_lblValue.at(static_cast<size_t>(index))->setEnabled(bState);
            m_lblUnits.at(static_cast<size_t>(index))->setEnabled(bState);
        }
        return true;
    } catch (const std::exception& e) {
        strError = QString::fromLocal8Bit(e.what()) + QLatin1Char('\r') + QStringLiteral("Error ") +
                   (bState ? QStringLiteral("starting") : QStringLiteral("stopping")) +
                   QStringLiteral(" monitoring!");
        return false;
    }
}

bool frmMonitoring::MonitorIO(int eHW, int eIO, bool bState, QString& strError) {
    try {
        if (eIO == 0) {
            if (eHW == 0)
                EnableRKTMInput(bState);
            else
                EnableQX410Input(bState);
        } else if (eHW == 0) {
            EnableRKTMOutput(bState);
        } else {
            EnableQX410Output(bState);
        }
        // Items 11 to 14 are RKTM inputs, QX410 inputs, RKTM outputs and QX410 outputs, so QX410
        // outputs give 11 + 1 * 2 + 1 = 14. DisplayLEDs reverses this.
        blnMonitor.at(static_cast<size_t>(11 + eIO * 2 + eHW)) = bState;
        return true;
    } catch (const std::exception& e) {
        strError = QString::fromLocal8Bit(e.what()) + QLatin1Char('\r') + QStringLiteral("Error ") +
                   (bState ? QStringLiteral("starting") : QStringLiteral("stopping")) + QLatin1Char(' ') +
                   (eHW == 0 ? QStringLiteral("RKTM") : QStringLiteral("QX410")) + QLatin1Char(' ') +
                   (eIO == 0 ? QStringLiteral("input") : QStringLiteral("output")) +
                   QStringLiteral(" monitoring!");
        return false;
    }
}

// ---- start, stop and the passes -----------------------------------------------------------------

void frmMonitoring::cmdMonitoring_Click() {
    ErrorReporter::guarded(QStringLiteral("frmMonitoring.cmdMonitoring_Click"), [this] {
        if (m_session.IsOnline()) {
            if (blnUpdate)
                stopMonitoring();
            else
                startMonitoring();
            return;
        }
        m_cmdMonitoring->setText(QStringLiteral("Begin &Monitor"));
        m_session.UpdateStatusText(QStringLiteral("Offline"));
        MsgBox(QStringLiteral("System is offline."), vb::vbInformation);
    });
}

void frmMonitoring::startMonitoring() {
    // Must be set before the timer starts, since a tick that finds it false does nothing.
    blnUpdate = true;
    m_cmdMonitoring->setText(QStringLiteral("Stop &Monitor"));
    EnableAlarmButtons(false);
    m_session.UpdateStatusText(QStringLiteral("Monitoring In Progress"));
    scheduleNextPass();
}

void frmMonitoring::stopMonitoring() {
    showStopped();
    m_session.UpdateStatusText(QStringLiteral("Monitoring Stand By"));
}

void frmMonitoring::showStopped() {
    blnUpdate = false;
    m_tmrMonitor->stop();
    // A pass interrupted here reads nothing more; it no longer counts as running.
    blnNotDone = false;
    m_cmdMonitoring->setText(QStringLiteral("Begin &Monitor"));
    EnableAlarmButtons(true);
}

void frmMonitoring::scheduleNextPass() {
    // With a delay of 0 the tick comes once waiting events have been handled. Starting a running
    // timer restarts it, so several calls still leave one tick pending.
    m_tmrMonitor->start(0);
}

// Runs one pass and decides what comes next. A tick is ignored when monitoring has stopped, put
// off while an older pass is still on the stack, and turned into a hold while a dialog is open.
void frmMonitoring::tmrMonitor_Timer() {
    if (!blnUpdate)
        return;
    if (m_passDepth > 0) {
        // This tick arrived in a running pass's yield; the pass goes on first.
        scheduleNextPass();
        return;
    }
    if (modalWindowUp()) {
        // The window's closing starts the next pass.
        holdForModalWindow();
        return;
    }
    // This tells only whether the pass ended without an exception. UpdateData's own result is not
    // used, as blnUpdate and m_linkFault already say how the pass ended.
    const bool completed = ErrorReporter::guarded(QStringLiteral("frmMonitoring.UpdateData"), [this] {
        // A pass keeps the project in place, but is no transfer: the other windows' commands run
        // in its yields.
        TransferControl::PassGuard pass(m_session.Transfer());
        UpdateData();
    });
    // A command that ended this pass early runs first; it was queued before this next pass.
    const bool commandWaits = m_session.Transfer().takePassEndRequest();
    // Stop, going offline or closing in a yield has already reset the window's state, so nothing
    // more is scheduled or written here.
    if (!blnUpdate)
        return;
    // An unexpected error would repeat on every pass, and a lost link answers nothing more.
    if (!completed || m_linkFault)
        stopMonitoring();
    else if (commandWaits)
        QTimer::singleShot(0, this, [this] {
            // The extra turn of the event loop lets the queued command run before the timer is
            // started, and that command may have stopped monitoring meanwhile.
            if (blnUpdate)
                scheduleNextPass();
        });
    else
        scheduleNextPass();
}

void frmMonitoring::holdForModalWindow() {
    if (!blnUpdate || !m_loaded)
        return;
    // This may run several times for one dialog, as each blocked window gets its own event;
    // repeating it changes nothing. Item 15 is left out because the alarm displays have their own
    // mark, showAlarmCurrent.
    m_heldByModal = true;
    for (int i = 0; i < kAlarmItem; ++i)
        if (blnMonitor[static_cast<size_t>(i)])
            showItemCurrent(i, false, kValueHeld);
}

void frmMonitoring::modalWindowClosed() {
    // The hold is cleared in the same step as it is read, so of several unblock events only the
    // first starts a pass.
    if (!std::exchange(m_heldByModal, false))
        return;
    // A pass held beneath the window goes on by itself; otherwise the next one starts.
    if (blnUpdate && m_passDepth == 0)
        scheduleNextPass();
}

bool frmMonitoring::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the application and sees the events of other objects too. It only
    // watches, and the events go on to their receivers. Both cases also ask modalWindowUp, so when
    // one dialog closes above another the hold stays until the last one is gone.
    if (event->type() == QEvent::WindowBlocked) {
        if (blnUpdate && modalWindowUp())
            holdForModalWindow();
    } else if (event->type() == QEvent::WindowUnblocked) {
        if (m_heldByModal && !modalWindowUp())
            modalWindowClosed();
    }
    return QWidget::eventFilter(watched, event);
}

bool frmMonitoring::UpdateData() {
    // Monitoring runs only online: going offline stops it.
    if (!blnUpdate)
        return false;
    // Counts the passes on the stack. The destructor lowers the count on each way out, including
    // an exception; a count left above 0 would make later ticks put themselves off without end.
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(++d) {}
        ~Depth() { --depth; }
    } depth(m_passDepth);
    // Stays set when an exception leaves the pass, until stopMonitoring clears it through
    // showStopped.
    blnNotDone = true;
    m_linkFault = false;
    for (int i = 0; i < ItemCount; ++i) {
        if (!blnMonitor[static_cast<size_t>(i)])
            continue;
        // Stopped inside this pass (Stop, or the Offline command, runs in its yield): offline the
        // closed line answers nothing, and its errors are not the device's.
        if (!blnUpdate)
            return false;
        // A command waits for the end of this pass (one that closes the project): nothing is
        // being read, so the pass does not count as running.
        if (m_session.Transfer().PassEndRequested()) {
            blnNotDone = false;
            return false;
        }
        if (i == kAlarmItem) {
            AlarmStep();
        } else {
            std::int32_t lngValue = 0;
            // A result other than Success is followed by a read of the device's last error, which
            // can set m_linkFault and so end the pass.
            const ResultCode lngResult = device(m_session).GetPeltaValue(kItems[i].word, lngValue);
            // A value nobody read is not shown as the device's present state.
            showItemCurrent(i, lngResult == Result::Success);
            if (lngResult == Result::Success)
                ShowValue(i, lngValue);
            else
                GetError();
        }
        if (m_linkFault)
            break;
        // Handles waiting events, so clicks, closing and the offline command can run here.
        // Anything tested before this line may have changed after it.
        Yield::DoEvents();
    }
    blnNotDone = false;
    return true;
}

void frmMonitoring::ShowValue(int item, std::int32_t lngValue) {
    const bool machine = m_optUnits[1]->isChecked();
    switch (kItems[item].kind) {
    case ItemKind::Position:
        // Machine units divide the raw count by the distance factor: 5000 with a factor of 1000
        // gives 5, which is then brought to the project's resolution. Reference units show the
        // count unchanged.
        m_lblValue[item]->setText(machine ? Utility::utility()->ChangeIndividualResolution(
                                                localeNumber(lngValue / dblConversionForDistance), intRes)
                                          : QString::number(lngValue));
        break;
    case ItemKind::Speed:
        // The speed is divided by the time factor and multiplied by the feed constant: 3000 with a
        // time factor of 60 and a feed constant of 10 gives 3000 / 60 * 10 = 500.
        m_lblValue[item]->setText(machine ? Utility::utility()->ChangeIndividualResolution(
                                                localeNumber(lngValue / dblConversionForTime *
                                                             static_cast<double>(sngFeedConstant)),
                                                intRes)
                                          : QString::number(lngValue));
        break;
    case ItemKind::Torque:
        m_lblValue[item]->setText(QString::number(lngValue));
        break;
    case ItemKind::Lamps:
        DisplayLEDs(item, lngValue);
        break;
    }
}

void frmMonitoring::DisplayLEDs(int eOption, std::int32_t lngValue) {
    // Sixteen places for the flags the conversion writes; only positions 0 to 6 of the status word
    // and 0 to 7 of the input and output words have lamps.
    QList<bool> blnValue(16, false);
    Utility::utility()->LongToBinArray16(lngValue, blnValue);
    const auto light = [&blnValue](LampShape* lamp, int bit) {
        const bool lit = blnValue.at(bit);
        lamp->setFillColor(lit ? LampShape::litColor() : lamp->darkColor());
    };
    if (eOption == 10) {
        for (int k = 0; k < 7; ++k)
            light(m_shpStatusFlag[k], k);
        return;
    }
    if (eOption < 11 || eOption > 14)
        return;
    // Odd items are RKTM and even ones QX410: item 13 gives (13 - 11) % 2 = 0 and, being above 12,
    // picks the RKTM outputs.
    const int hw = (eOption - 11) % 2;
    auto& lamps = eOption <= 12 ? m_shpInput[hw] : m_shpOutput[hw];
    for (int k = 0; k < 8; ++k)
        light(lamps[k], k);
}

// Marks one of the items 0 to 14 as live or stale. A stale number stays readable but turns grey
// and italic, with the reason as its tool tip; a stale group of lamps loses its pattern to one
// colour.
void frmMonitoring::showItemCurrent(int item, bool current, const QString& why) {
    m_itemCurrent.at(static_cast<size_t>(item)) = current;
    if (item < 10) {
        QLabel* label = m_lblValue[item];
        QFont font = label->font();
        font.setItalic(!current);
        label->setFont(font);
        // An empty palette drops the label's own colours, so it takes those of its parent again,
        // including the usual grey of a disabled label.
        if (current)
            label->setPalette(QPalette());
        else
            setTextColor(label, kNotCurrent);
        label->setToolTip(current ? QString() : why.isEmpty() ? kValueNotCurrent : why);
        return;
    }
    // Lamps: the next read that succeeds lights them again.
    if (current)
        return;
    if (item == 10) {
        for (LampShape* lamp : m_shpStatusFlag)
            lamp->setFillColor(LampShape::notCurrentColor());
        return;
    }
    const int hw = (item - 11) % 2;
    for (LampShape* lamp : item <= 12 ? m_shpInput[hw] : m_shpOutput[hw])
        lamp->setFillColor(LampShape::notCurrentColor());
}

// ---- the alarm tab --------------------------------------------------------------------------------

void frmMonitoring::AlarmStep() {
    // The history is read in full at the first step after loading or after it was cleared; later
    // GetAlarm asks for it only while an alarm or error shows.
    if (!blnNotInitialAlarm) {
        GetAlarmHistory();
        blnNotInitialAlarm = true;
        if (m_linkFault)
            return;
    }
    const ResultCode r = GetAlarm();
    if (m_linkFault)
        return;
    // A positive result means GetAlarm has already shown an error code from the device; otherwise
    // the last command error is read too.
    if (r < 1)
        GetError();
}

void frmMonitoring::linkFault() {
    // Ends the pass after the current item; tmrMonitor_Timer then stops monitoring.
    m_linkFault = true;
}

// A negative result from the device is reported and sets the link fault, yet Success is returned.
// Callers must therefore look at m_linkFault and not only at the result.
ResultCode frmMonitoring::GetAlarm() {
    QString strAlarm;
    const ResultCode lngResult = device(m_session).GetAlarm(strAlarm);
    if (lngResult < 0) {
        m_session.DisplayError(lngResult, QStringLiteral("Cannot retrieve current alarm from hardware!"));
        linkFault();
        return Result::Success;
    }
    const clsPL2Alarm& alarm = alarmTable(m_session);
    showAlarmCurrent(true);
    // Success brings the alarm text itself, from which code and name are looked up. A positive
    // result is an error number instead and is shown as hex, with its display text and name taken
    // from the table.
    if (lngResult == Result::Success) {
        strAlarm = strAlarm.trimmed();
        m_lblAlarm->setText(strAlarm);
        m_lblStatus->setText(alarm.GetAlarmCode(strAlarm));
        m_txtAlarm[0]->setText(alarm.GetAlarmName(strAlarm));
    } else {
        m_lblStatus->setText(Utility::utility()->PadHEX(clsPL2Alarm::hexOf(lngResult)));
        m_lblAlarm->setText(alarm.GetErrorPanelDisplay(QString::number(lngResult)));
        m_txtAlarm[0]->setText(alarm.GetErrorName(clsPL2Alarm::hexOf(lngResult)));
    }
    // While an alarm or error shows, its history is read again on every pass.
    if (strAlarm.startsWith(QLatin1Char('A')) || strAlarm.startsWith(QLatin1Char('E')))
        GetAlarmHistory();
    return lngResult;
}

ResultCode frmMonitoring::GetAlarmHistory() {
    const clsPL2Alarm& alarm = alarmTable(m_session);
    ResultCode lngResult = Result::Success;
    // Entries 0 to 9 are shown with the numbers 1 to 10. Existing rows are overwritten in place,
    // which keeps the user's selection while the list is refreshed pass after pass.
    for (std::int16_t i = 0; i <= 9; ++i) {
        QString strAlarm;
        lngResult = device(m_session).GetAlarmHistory(i, strAlarm);
        if (lngResult < 0) {
            // A failure here leaves the rows read so far updated and the others as they were.
            MsgBox(QStringLiteral("Error getting alarm history!"), vb::vbExclamation);
            linkFault();
            return Result::Success;
        }
        QString code;
        QString display;
        QString name;
        if (lngResult > 0) {
            code = Utility::utility()->PadHEX(clsPL2Alarm::hexOf(lngResult));
            display = alarm.GetErrorPanelDisplay(QString::number(lngResult));
            name = alarm.GetErrorName(clsPL2Alarm::hexOf(lngResult));
        } else {
            display = strAlarm.trimmed();
            code = alarm.GetAlarmCode(display);
            name = alarm.GetAlarmName(display);
        }
        // Grid rows are counted with the heading as row 0. With an empty table historyRows gives 1
        // while entry 0 needs 2, so a row is added; with ten rows it gives 11, and entry 9 needs
        // no new one.
        if (historyRows() < i + 2) {
            const int row = m_vsFG->rowCount();
            m_vsFG->insertRow(row);
            setHistoryText(row + 1, 0, QString::number(i + 1));
            setHistoryText(row + 1, 1, code);
            setHistoryText(row + 1, 2, display);
            setHistoryText(row + 1, 3, name);
        } else {
            setHistoryText(i + 1, 2, display);
            setHistoryText(i + 1, 1, code);
            setHistoryText(i + 1, 3, name);
        }
    }
    UpdateAlarmHistoryComment();
    return lngResult;
}

ResultCode frmMonitoring::GetError() {
    // Monitoring may have stopped during the step before; nothing more is asked then.
    if (!blnUpdate)
        return Result::Success;
    QString strError;
    const ResultCode lngResult = device(m_session).GetError(strError);
    if (lngResult != Result::Success) {
        m_session.DisplayError(lngResult, QStringLiteral("Cannot retrieve current error from hardware!"));
        // Other failures are reported and polling goes on; a negative one ends it. The return
        // value is Success either way.
        if (lngResult < 0)
            linkFault();
        return Result::Success;
    }
    strError = strError.trimmed();
    // In longer texts the first five characters are skipped and up to four are kept: a text of
    // nine characters gives its last four. Texts of up to five characters are used whole.
    if (strError.size() > 5)
        strError = strError.mid(5, 4);
    m_lblError->setText(strError);
    setTextColor(m_lblError, strError.startsWith(QLatin1Char('E')) ? kRed : kWhite);
    m_txtAlarm[2]->setText(alarmTable(m_session).GetErrorName(strError));
    return Result::Success;
}

// The two resets wait until monitoring stops; clearing the history needs only the connection and
// stays available during a pass.
void frmMonitoring::EnableAlarmButtons(bool bState) {
    const bool online = m_session.IsOnline();
    m_cmdAlarm[0]->setEnabled(bState && online);
    m_cmdAlarm[1]->setEnabled(bState && online);
    m_cmdAlarm[2]->setEnabled(online);
}

// Works through the disabled state, for which the displays and the name have their own grey. The
// last command error is not marked.
void frmMonitoring::showAlarmCurrent(bool current) {
    m_lblAlarm->setEnabled(current);
    m_lblStatus->setEnabled(current);
    m_txtAlarm[0]->setEnabled(current);
    m_lblAlarmNotCurrent->setVisible(!current);
}

void frmMonitoring::ClearAlarmHistoryGrid() {
    m_vsFG->setRowCount(0);
}

// The hidden fourth column holds the name. Without a current row the heading's item stands in, and
// a cell without an item gives an empty text.
void frmMonitoring::UpdateAlarmHistoryComment() {
    const int row = m_vsFG->currentRow();
    const QTableWidgetItem* item = row >= 0 ? m_vsFG->item(row, 3) : m_vsFG->horizontalHeaderItem(3);
    m_txtAlarm[1]->setText(item ? item->text() : QString());
}

// Row 0 is the heading and row 1 the first table row, so the table's own index is one less;
// setHistoryText counts the same way but writes table rows only.
QString frmMonitoring::historyText(int row, int column) const {
    const QTableWidgetItem* item =
        row == 0 ? m_vsFG->horizontalHeaderItem(column) : m_vsFG->item(row - 1, column);
    return item ? item->text() : QString();
}

int frmMonitoring::historyRows() const {
    return m_vsFG->rowCount() + 1;
}

void frmMonitoring::setHistoryText(int row, int column, const QString& text) {
    // Cells of a new row have no item yet; the table takes ownership of the one made here.
    QTableWidgetItem* item = m_vsFG->item(row - 1, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_vsFG->setItem(row - 1, column, item);
    }
    item->setText(text);
}

void frmMonitoring::cmdAlarm_Click(int index) {
    ErrorReporter::guarded(QStringLiteral("frmMonitoring.cmdAlarm_Click"), [this, index] {
        clsPL2Pelta2& pelta2 = device(m_session);
        switch (index) {
        case 0:
            if (const ResultCode r = pelta2.ResetHardware(); r != Result::Success)
                m_session.DisplayError(r, QStringLiteral("Error resetting system!"));
            break;
        case 1:
            if (const ResultCode r = pelta2.ResetDefaults(AlarmReset).result; r != Result::Success)
                m_session.DisplayError(r, QStringLiteral("Error resetting current alarm!"));
            break;
        case 2:
            if (const ResultCode r = pelta2.ClearAlarmHistory(); r != Result::Success) {
                m_session.DisplayError(r, QStringLiteral("Error resetting alarm history!"));
            } else {
                // The empty grid and the cleared flag go together: the next alarm step then reads
                // the history again even when no alarm is showing.
                ClearAlarmHistoryGrid();
                blnNotInitialAlarm = false;
            }
            break;
        default:
            break;
        }
    });
}

// ---- other buttons -------------------------------------------------------------------------------

void frmMonitoring::cmdExit_Click() {
    m_session.UpdateStatusText(QStringLiteral("Monitoring Exited"));
    Unload();
}

void frmMonitoring::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmMonitoring.cmdHelp_Click"), [this] {
        const int topic = m_sstMonitoring->currentIndex() == kStatusTab ? kHelpStatus : kHelpAlarm;
        m_cmdHelp->setProperty("helpContextId", topic);
        // The handle given is that of the nearest native window; winId would turn the button
        // itself into one.
        Utility::help()->LaunchQX410HelpFile(topic, static_cast<qint32>(m_cmdHelp->effectiveWinId()));
    });
}
