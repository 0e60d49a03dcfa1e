#include "tools/frmServoJog.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <limits>

namespace {
const QChar CR = QLatin1Char('\r');
const QString kNonNumeric = QStringLiteral("Non-numeric value entered!  Previous value will be restored.");
const QString kNotPositive =
    QStringLiteral("Speed must be a positive integer value!  Previous value will be restored.");
const QString kOutOfRange =
    QStringLiteral("Speed must be between 1 and %1!  Previous value will be restored.")
        .arg(std::numeric_limits<qint32>::max());
const QString kServoEnable = QStringLiteral("Enable &Servo");
const QString kServoDisable = QStringLiteral("Disable &Servo");
const QString kServoUnknown = QStringLiteral("Servo State Unknown");
// An unknown servo may be on: the button offers the servo off until the module has taken one.
const QString kServoOffAgain = QStringLiteral("Switch &Servo Off");

/// The locale's reading of a typed number: blanks around it, a sign, the decimal separator and an
/// exponent; no digit grouping.
bool readNumber(const QString& text, double& value) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    value = locale.toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

/// A number as a 32-bit whole speed, a half going to the even neighbour; false beyond the range.
bool wholeSpeed(double value, qint32& speed) {
    const double rounded = std::nearbyint(value);
    if (rounded > std::numeric_limits<qint32>::max() || rounded < std::numeric_limits<qint32>::min())
        return false;
    speed = static_cast<qint32>(rounded);
    return true;
}

/// A round arrow for a jog button, turning the way the shaft turns.
QIcon rotationIcon(bool clockwise, const QColor& color) {
    const int size = 48;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const QRectF circle(8, 8, size - 16, size - 16);
    // An open circle from the top round to the right, three quarters long.
    const int start = clockwise ? 90 : 90;
    const int span = clockwise ? -270 : 270;
    p.drawArc(circle, start * 16, span * 16);
    // The arrow head at the arc's end.
    const double endAngle = qDegreesToRadians(double(start + span));
    const QPointF centre = circle.center();
    const double radius = circle.width() / 2;
    const QPointF tip(centre.x() + radius * std::cos(endAngle), centre.y() - radius * std::sin(endAngle));
    // Tangent in the direction of travel.
    const double dir = clockwise ? -1 : 1;
    const QPointF tangent(-std::sin(endAngle) * dir, -std::cos(endAngle) * dir);
    const QPointF normal(tangent.y(), -tangent.x());
    QPainterPath head;
    head.moveTo(tip + tangent * 8);
    head.lineTo(tip + normal * 7);
    head.lineTo(tip - normal * 7);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(head);
    return QIcon(pixmap);
}
} // namespace

// ---- lamp ------------------------------------------------------------------------------------

ServoLamp::ServoLamp(QWidget* parent) : QWidget(parent), m_color(frmServoJog::servoOffColor()) {}

void ServoLamp::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ServoLamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height()) - 4;
    const QRectF lamp((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    p.setPen(QPen(palette().color(QPalette::WindowText), 1));
    p.setBrush(m_color);
    p.drawEllipse(lamp);
}

// ---- window ----------------------------------------------------------------------------------

QColor frmServoJog::servoOffColor() {
    return QApplication::palette().color(QPalette::Dark);
}

frmServoJog::frmServoJog(clsPL2Project& project, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_project(project) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmServoJog"));
    setWindowTitle(QStringLiteral("Servo Jog"));
    setModal(true);

    m_label1 = new QLabel(QStringLiteral("Jog Speed (RPM)"), this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(twips(240), twips(300), twips(1500), twips(255));

    m_txtSpeed = new QLineEdit(this);
    m_txtSpeed->setObjectName(QStringLiteral("txtSpeed"));
    m_txtSpeed->setGeometry(twips(1800), twips(240), twips(1095), twips(345));

    m_updServo = new QWidget(this);
    m_updServo->setObjectName(QStringLiteral("updServo"));
    m_updServo->setGeometry(twips(2895), twips(240), twips(255), twips(345));
    m_updUp = new QToolButton(m_updServo);
    m_updUp->setObjectName(QStringLiteral("updServoUp"));
    m_updUp->setArrowType(Qt::UpArrow);
    m_updUp->setAutoRepeat(true);
    m_updUp->setGeometry(0, 0, twips(255), twips(345) / 2);
    m_updDown = new QToolButton(m_updServo);
    m_updDown->setObjectName(QStringLiteral("updServoDown"));
    m_updDown->setArrowType(Qt::DownArrow);
    m_updDown->setAutoRepeat(true);
    m_updDown->setGeometry(0, twips(345) / 2, twips(255), twips(345) - twips(345) / 2);

    m_cmdServo = new QPushButton(kServoEnable, this);
    m_cmdServo->setObjectName(QStringLiteral("cmdServo"));
    m_cmdServo->setAutoDefault(false);
    m_cmdServo->setGeometry(twips(240), twips(840), twips(1815), twips(375));
    // Under the servo button while the servo's state is unknown; the button then offers the
    // servo off.
    m_lblServoState = new QLabel(kServoUnknown, this);
    m_lblServoState->setObjectName(QStringLiteral("lblServoState"));
    m_lblServoState->setGeometry(twips(240), twips(1275), twips(3495), twips(255));

    m_lamp = new ServoLamp(this);
    m_lamp->setObjectName(QStringLiteral("pcbServo"));
    m_lamp->setToolTip(QStringLiteral("LED is green when servo is enabled"));
    m_lamp->setGeometry(twips(2280), twips(840), twips(375), twips(375));

    const QColor arrow = palette().color(QPalette::ButtonText);
    const char* tips[2] = {"Jog Clockwise", "Jog Counterclockwise"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("cmdJog_%1").arg(i));
        button->setToolTip(QLatin1String(tips[i]));
        // The button shows a picture alone: assistive technology reads its tip as its name.
        button->setAccessibleName(QLatin1String(tips[i]));
        button->setIcon(rotationIcon(i == 0, arrow));
        button->setIconSize(QSize(40, 40));
        button->setAutoDefault(false);
        // Reached with Tab for the space bar, but a click leaves the focus where it is, so that
        // the speed box is checked by the press itself and a refused entry starts nothing.
        button->setFocusPolicy(Qt::TabFocus);
        button->setEnabled(false);
        button->setGeometry(twips(i == 0 ? 480 : 2040), twips(1620), twips(1335), twips(975));
        button->installEventFilter(this);
        m_cmdJog[static_cast<size_t>(i)] = button;
    }

    m_label2 = new QLabel(QStringLiteral("Jog direction is as viewed looking at the motor shaft."), this);
    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setWordWrap(true);
    m_label2->setGeometry(twips(240), twips(2700), twips(3495), twips(435));

    m_cmdExit = new QPushButton(QStringLiteral("E&xit"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    m_cmdExit->setAutoDefault(false);
    m_cmdExit->setGeometry(twips(2400), twips(3240), twips(1335), twips(375));

    setFixedSize(twips(3975), twips(3840));
    TextFit::fitWindow(this);
    setFixedSize(size());
    m_lblServoState->hide();

    m_stopRetry = new QTimer(this);
    m_stopRetry->setObjectName(QStringLiteral("tmrStopRetry"));
    m_stopRetry->setInterval(StopRetryInterval);

    m_txtSpeed->installEventFilter(this);
    connect(m_txtSpeed, &QLineEdit::textChanged, this, [this] {
        ErrorReporter::guarded(QStringLiteral("frmServoJog.txtSpeed_Change"), [this] { txtSpeed_Change(); });
    });
    connect(m_updUp, &QToolButton::clicked, this, &frmServoJog::updServo_UpClick);
    connect(m_updDown, &QToolButton::clicked, this, &frmServoJog::updServo_DownClick);
    connect(m_cmdServo, &QPushButton::clicked, this, &frmServoJog::cmdServo_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmServoJog::cmdExit_Click);
    connect(m_stopRetry, &QTimer::timeout, this, &frmServoJog::retryStop);
    connect(&m_project.session(), &Session::onlineChanged, this, [this](bool online) {
        if (!online)
            goneOffline();
        else if (m_loaded)
            showServoState();
    });
    // The session sends what the module still has to hear at going online; the window shows what
    // it then knows.
    connect(&servoJog(), &ServoJogState::changed, this, [this] {
        if (m_loaded)
            showServoState();
    });
}

frmServoJog::~frmServoJog() {
    m_stopRetry->stop();
    WindowList::remove(this);
}

void frmServoJog::Load() {
    m_loaded = true;
    WindowList::add(this, QStringLiteral("frmServoJog"));
    ErrorReporter::guarded(QStringLiteral("frmServoJog.Form_Load"), [this] { Form_Load(); });
}

void frmServoJog::Unload() {
    done(QDialog::Rejected);
}

void frmServoJog::cmdExit_Click() {
    Unload();
}

void frmServoJog::done(int result) {
    if (m_loaded)
        Form_Unload();
    QDialog::done(result);
}

ServoJogState& frmServoJog::servoJog() const {
    return m_project.session().ServoJog();
}

bool frmServoJog::StopOwed() const {
    return servoJog().stopOwed();
}

bool frmServoJog::ServoStateUnknown() const {
    return servoJog().servo() == ServoState::Unknown;
}

clsPL2Pelta2* frmServoJog::device() const {
    clsPL2Pelta2* pelta2 = m_project.session().Pelta2();
    if (!pelta2)
        throw RuntimeError(91, QStringLiteral("frmServoJog"),
                           QStringLiteral("The device object is missing."));
    return pelta2;
}

void frmServoJog::Form_Load() {
    blnNeedsSaving = false;
    blnMouseUp = true;
    m_heldJog = -1;
    showServoState();

    const ServoJogItem* owner = m_project.ServoJog();
    const QString text = QString::number(owner ? owner->Speed() : lngSpeed);
    if (m_txtSpeed->text() == text)
        txtSpeed_Change();
    else
        m_txtSpeed->setText(text);
    strStartValue = m_txtSpeed->text();
    strBeforeEdit = strStartValue;

    CheckHardwareServoForwardSetting();
    // What the module did not hear at the last going online: known again before it shows.
    if (servoJog().owesModule() && m_project.session().IsOnline())
        servoJog().settle();
    showServoState();
}

void frmServoJog::CheckHardwareServoForwardSetting() {
    try {
        QString value;
        const ResultCode result = device()->GetParameter(QStringLiteral("0"), value);
        if (result != Result::Success) {
            m_project.session().DisplayError(
                result,
                QStringLiteral(
                    "Hardware is not ready, or communication process settings are not set correctly."));
            return;
        }
        const QString last = value.trimmed().right(1);
        if (last == QLatin1String("0"))
            blnCWForward = false;
        else if (last == QLatin1String("1"))
            blnCWForward = true;
    } catch (const std::exception& e) {
        MsgBox(QString::fromLocal8Bit(e.what()), vb::vbExclamation);
    }
}

void frmServoJog::Form_Unload() {
    releaseHeldJog();
    m_stopRetry->stop();
    // Offline nothing reaches the module: what it has not heard is sent at the next going online.
    if (m_project.session().IsOnline()) {
        const ServoState before = servoJog().servo();
        try {
            // A stop the module never heard goes first; one still unheard stays owed, and is told
            // once: not again when the release told it already.
            if (servoJog().stopOwed()) {
                const ResultCode stopped = stopJog();
                if (stopped == Result::Success)
                    servoJog().setStopOwed(false);
                else
                    servoJog().stopUnheard(stopped);
            }
            // One box at a time, in the order things failed: the stop's before the servo off's.
            servoJog().tellStopNow();
            if (before == ServoState::Off) {
                // The servo goes off whatever it was. The window knows this one off: the command is
                // a courtesy, and whatever comes back leaves it off.
                device()->DisableServo();
            } else {
                // A refusal or no answer is told and leaves the servo of unknown state, to be
                // switched off again.
                const ResultCode result = switchServo(false, ServoState::Unknown);
                if (result != Result::Success)
                    m_project.session().DisplayError(result, QStringLiteral("Error setting servo off!"));
            }
        } catch (const std::exception& e) {
            if (before != ServoState::Off)
                servoJog().setServo(ServoState::Unknown);
            MsgBox(QStringLiteral("Error enabling/disabling servo!") + CR + QString::fromLocal8Bit(e.what()),
                   vb::vbExclamation);
        }
    }
    showServoState();

    // A speed typed but never checked (the window closed by its keys while the box had the focus)
    // is kept only when it is one the box accepts; otherwise the last accepted speed is kept, so
    // that the project never stores a speed the window refuses.
    if (m_txtSpeed->text() != strBeforeEdit) {
        double value = 0;
        qint32 speed = 0;
        if (readNumber(m_txtSpeed->text(), value) && wholeSpeed(value, speed) && speed >= 1) {
            strBeforeEdit = QString::number(speed);
            lngSpeed = speed;
        } else if (readNumber(strBeforeEdit, value) && wholeSpeed(value, speed)) {
            lngSpeed = speed;
        }
    }
    double start = 0;
    double accepted = 0;
    const bool numeric = readNumber(strStartValue, start) && readNumber(strBeforeEdit, accepted);
    if (numeric ? start != accepted : strStartValue != strBeforeEdit)
        blnNeedsSaving = true;

    m_loaded = false;
    WindowList::remove(this);
    emit ServoJogClosed();
}

// ---- speed -----------------------------------------------------------------------------------

void frmServoJog::txtSpeed_Change() {
    if (m_settingText)
        return;
    double value = 0;
    if (!readNumber(m_txtSpeed->text(), value)) {
        MsgBox(kNonNumeric, vb::vbExclamation);
        m_settingText = true;
        m_txtSpeed->setText(strBeforeEdit);
        m_settingText = false;
        qint32 speed = 0;
        if (readNumber(strBeforeEdit, value) && wholeSpeed(value, speed))
            lngSpeed = speed;
        return;
    }
    // A number beyond the 32-bit range leaves the working speed; leaving the box refuses it.
    qint32 speed = 0;
    if (wholeSpeed(value, speed))
        lngSpeed = speed;
}

bool frmServoJog::txtSpeed_Validate() {
    const auto refuse = [this](const QString& message) {
        MsgBox(message, vb::vbExclamation);
        m_txtSpeed->setText(strBeforeEdit);
        strBeforeEdit = m_txtSpeed->text();
        return false;
    };
    double value = 0;
    if (!readNumber(m_txtSpeed->text(), value))
        return refuse(kNonNumeric);
    qint32 speed = 0;
    if (!wholeSpeed(value, speed))
        return refuse(value < 0 ? kNotPositive : kOutOfRange);
    lngSpeed = speed;
    m_txtSpeed->setText(QString::number(speed));
    if (speed < 1)
        return refuse(kNotPositive);
    if (ServoJogItem* owner = m_project.ServoJog())
        owner->setSpeed(speed);
    strBeforeEdit = m_txtSpeed->text();
    return true;
}

void frmServoJog::updServo_UpClick() {
    if (lngSpeed == std::numeric_limits<qint32>::max())
        return;
    ++lngSpeed;
    m_txtSpeed->setText(QString::number(lngSpeed));
}

void frmServoJog::updServo_DownClick() {
    if (lngSpeed <= 1)
        return;
    --lngSpeed;
    m_txtSpeed->setText(QString::number(lngSpeed));
}

// ---- servo -----------------------------------------------------------------------------------

void frmServoJog::showServoState() {
    const ServoState servo = servoJog().servo();
    const bool online = m_project.session().IsOnline();
    const bool on = servo == ServoState::On;
    const bool unknown = servo == ServoState::Unknown;
    m_lblServoState->setVisible(unknown);
    // A servo of unknown state may be on: the button offers to switch it off.
    m_cmdServo->setText(unknown ? kServoOffAgain : on ? kServoDisable : kServoEnable);
    m_cmdServo->setAccessibleDescription(unknown ? kServoUnknown : QString());
    m_cmdServo->setEnabled(online && servo != ServoState::Switching);
    m_lamp->setColor(unknown ? servoUnknownColor() : on ? servoOnColor() : servoOffColor());
    // The lamp says by its colour alone what assistive technology reads from its name.
    m_lamp->setAccessibleName(unknown ? kServoUnknown
                              : on    ? QStringLiteral("Servo On")
                                      : QStringLiteral("Servo Off"));
    EnableJogButtons(on && online);
}

ResultCode frmServoJog::switchServo(bool on, ServoState refused) {
    return servoJog().switchServo(*device(), on, refused);
}

void frmServoJog::EnableJogButtons(bool bState) {
    for (QPushButton* button : m_cmdJog)
        button->setEnabled(bState);
}

void frmServoJog::cmdServo_Click() {
    try {
        const ServoState before = servoJog().servo();
        if (before == ServoState::Switching)
            return;
        if (before == ServoState::Off) {
            const QString question =
                QStringList{
                    QStringLiteral("Use extreme caution!"),
                    QStringLiteral("The enable operation will energize the motor and may cause motion "),
                    QStringLiteral("of the motor shaft and any mechanism connected to the motor shaft."),
                    QString(),
                    QStringLiteral("Are you sure you want to enable the servo system?"),
                    QStringLiteral("Click Yes to enable the servo.  Click No to cancel.")}
                    .join(CR);
            // No is the default: only a deliberate Yes energizes the motor.
            if (MsgBox(question, vb::vbYesNo | vb::vbExclamation | vb::vbDefaultButton2) == vb::vbYes) {
                const ResultCode result = switchServo(true, ServoState::Off);
                if (result != Result::Success && servoJog().servo() == ServoState::Unknown) {
                    // Unanswered: the module may have taken it, and the box must not read as off.
                    MsgBox(QStringList{QStringLiteral("Error setting servo on!"),
                                       m_project.session().ErrorText(result),
                                       QStringLiteral("The servo may be on: its state is unknown.")}
                               .join(CR),
                           vb::vbOKOnly | vb::vbExclamation);
                } else if (result != Result::Success) {
                    m_project.session().DisplayError(result, QStringLiteral("Error setting servo on!"));
                }
            }
        } else {
            // Refused, the servo stays as it was: on, or of unknown state; unanswered, it is unknown.
            const ResultCode result = switchServo(false, before);
            if (result != Result::Success)
                m_project.session().DisplayError(result, QStringLiteral("Error setting servo off!"));
        }
        showServoState();
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("Error enabling/disabling servo!") + CR + QString::fromLocal8Bit(e.what()),
               vb::vbExclamation);
    }
}

// ---- jogging ---------------------------------------------------------------------------------

ResultCode frmServoJog::startJog(std::int16_t iIndex, std::int32_t speed) {
    return m_jog.StartJog ? m_jog.StartJog(iIndex, speed) : device()->StartJog(iIndex, speed);
}

ResultCode frmServoJog::stopJog() {
    return m_jog.StopJog ? m_jog.StopJog() : device()->StopJog();
}

void frmServoJog::cmdJog_MouseDown(int index) {
    m_heldJog = index;
    blnMouseUp = false;
    try {
        // A stop the module has not acknowledged belongs to the previous jog; nothing new starts
        // until it is through, and the release of this press sends it again.
        if (servoJog().stopOwed()) {
            servoJog().stopAskedAgain();
            return;
        }
        // Only a checked speed of at least 1 jogs: a text not yet checked is checked now.
        if (m_txtSpeed->text() != strBeforeEdit || lngSpeed < 1) {
            if (!txtSpeed_Validate() || lngSpeed < 1) {
                m_heldJog = -1;
                m_txtSpeed->setFocus();
                return;
            }
        }
        const float factor = m_project.GetReferenceSpeedFactor();
        if (factor < 0) {
            blnMouseUp = true;
            MsgBox(QStringLiteral("Error communicating with hardware!") + CR +
                       QStringLiteral("Check connections then retry!"),
                   vb::vbExclamation);
            return;
        }
        qint32 refSpeed = 0;
        if (!wholeSpeed(double(factor) * double(lngSpeed), refSpeed))
            throw RuntimeError(6, QStringLiteral("frmServoJog"), QStringLiteral("Overflow"));
        lngRefUnitSpeed = refSpeed;
        iCWIndex = static_cast<std::int16_t>(blnCWForward ? index : (index + 1) % 2);
        if (!blnMouseUp) {
            const ResultCode result = startJog(iCWIndex, lngRefUnitSpeed);
            if (result != Result::Success && result != Result::Busy)
                m_project.session().DisplayError(result, QStringLiteral("Error initiating servo jog!"));
        }
    } catch (const std::exception& e) {
        EnableJogButtons(servoJog().servo() == ServoState::On && m_project.session().IsOnline());
        MsgBox(QStringList{QStringLiteral("Error initiating servo jog!"), QString::fromLocal8Bit(e.what()),
                           QString(), ServoJogState::holdAdvice()}
                   .join(CR),
               vb::vbExclamation);
    }
}

void frmServoJog::cmdJog_MouseUp(int) {
    blnMouseUp = true;
    m_heldJog = -1;
    sendStop();
}

void frmServoJog::goneOffline() {
    if (!m_loaded)
        return;
    // The link is closed: no command reaches the module any more. A jog held (or starting), or a
    // stop still waiting for the link, ends here unheard: the module may still be jogging. A servo
    // the window had on, or was switching, may still be on.
    ServoJogState& state = servoJog();
    // A stop already refused or unanswered has been told; one still waiting for a busy link, or
    // the stop of a jog still held, is told now.
    const bool untold = m_heldJog >= 0 || m_stopRetry->isActive();
    const bool jogging = untold || state.stopOwed();
    blnMouseUp = true;
    m_heldJog = -1;
    m_stopRetry->stop();
    if (jogging)
        state.setServo(ServoState::Unknown);
    if (untold)
        state.stopUnheard(Result::PortNotOpened);
    showServoState();
}

void frmServoJog::releaseHeldJog() {
    if (m_heldJog >= 0)
        cmdJog_MouseUp(m_heldJog);
}

void frmServoJog::sendStop() {
    try {
        const ResultCode result = stopJog();
        if (result == Result::Success) {
            servoJog().setStopOwed(false);
        } else if (result == Result::Busy && m_project.session().IsOnline()) {
            // Another exchange holds the link: the stop goes again once it has ended.
            servoJog().setStopOwed(true);
            if (!m_stopRetry->isActive()) {
                m_stopTries = 0;
                m_stopRetry->start();
            }
        } else {
            // Whatever released the button (the release, the focus leaving as the window disables
            // the buttons, the closing), a stop the module did not acknowledge stays owed.
            servoJog().stopUnheard(result);
        }
    } catch (const std::exception& e) {
        servoJog().setStopOwed(true);
        MsgBox(QStringList{QStringLiteral("Error terminating servo jog!"), QString::fromLocal8Bit(e.what()),
                           QString(), ServoJogState::holdAdvice()}
                   .join(CR),
               vb::vbExclamation);
    }
}

void frmServoJog::retryStop() {
    if (!servoJog().stopOwed() || !m_project.session().IsOnline()) {
        m_stopRetry->stop();
        return;
    }
    try {
        const ResultCode result = stopJog();
        if (result == Result::Busy && ++m_stopTries < StopRetryLimit)
            return;
        m_stopRetry->stop();
        // Told once, and still owed: the user is advised to hold the button again.
        if (result == Result::Success)
            servoJog().setStopOwed(false);
        else
            servoJog().stopUnheard(result);
    } catch (const std::exception& e) {
        m_stopRetry->stop();
        MsgBox(QStringList{QStringLiteral("Error terminating servo jog!"), QString::fromLocal8Bit(e.what()),
                           QString(), ServoJogState::holdAdvice()}
                   .join(CR),
               vb::vbExclamation);
    }
}

// ---- events ----------------------------------------------------------------------------------

bool frmServoJog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_txtSpeed && event->type() == QEvent::FocusOut) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only a move to another control of this window checks the entry, not the window losing
        // the focus as a whole.
        if (m_loaded && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            bool accepted = true;
            ErrorReporter::guarded(QStringLiteral("frmServoJog.txtSpeed_Validate"),
                                   [this, &accepted] { accepted = txtSpeed_Validate(); });
            if (!accepted)
                QTimer::singleShot(0, m_txtSpeed, [edit = m_txtSpeed] { edit->setFocus(); });
        }
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        QPushButton* button = m_cmdJog[static_cast<size_t>(i)];
        if (watched != button)
            continue;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (button->isEnabled() && m_heldJog < 0)
                cmdJog_MouseDown(i);
            break;
        case QEvent::MouseButtonRelease:
            if (m_heldJog == i)
                cmdJog_MouseUp(i);
            break;
        case QEvent::KeyPress: {
            // A held key's repeats, and a key already down when the button got the focus, do not
            // get here (HeldKeys); its release does where it went down.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && button->isEnabled() && m_heldJog < 0)
                cmdJog_MouseDown(i);
            break;
        }
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && m_heldJog == i)
                cmdJog_MouseUp(i);
            break;
        }
        case QEvent::FocusOut:
            if (m_heldJog == i)
                cmdJog_MouseUp(i);
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmServoJog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        releaseHeldJog();
    QDialog::changeEvent(event);
}
