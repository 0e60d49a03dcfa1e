#pragma once

#include "device/ServoJogState.h"
#include "shared/ResultCode.h"

#include <QColor>
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class clsPL2Pelta2;
class clsPL2Project;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

/// The round lamp beside the servo button: green while the window has the servo on.
class ServoLamp : public QWidget {
    Q_OBJECT
public:
    explicit ServoLamp(QWidget* parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

/// "Servo Jog": switches the servo of the connected axis on and off and turns the motor while one
/// of the two jog buttons is held, at the speed in RPM typed in the window.
///
/// Hold-to-jog: pressing a jog button (any mouse button, or the space bar on a focused button)
/// starts the jog; releasing it, the button or the window losing the focus, and closing the
/// window stop it. The buttons that send a command to the module take no held key (HeldKeys): a
/// key's repeats start, stop and click nothing, nor does a held key act on the control the focus
/// moves to, until it has been let go and pressed again. A stop that meets the link
/// busy with another exchange is sent again once that exchange has ended. A stop the module has not
/// acknowledged (busy to the end, no answer, refused, the link gone), whatever released the button,
/// stays owed and is told once with the advice to hold the button: while it is owed a press starts
/// nothing and its release sends the stop again.
///
/// Going offline (the Offline command or a lost line) while a jog is held or its stop still waits
/// reports the stop as failed: the module never heard it. A servo the window had on is then of
/// unknown state, as is one whose servo on or off went unanswered (the module may have taken it;
/// one it refused with an error code stays as it was): the text "Servo State Unknown" shows under
/// the servo button, the lamp shows hollow (assistive technology reads the lamp's state from its
/// name), and nothing jogs. The device has no command that reads the servo state; what the module
/// still has to hear (the stop, the servo off) is kept by the session (ServoJogState), which sends
/// it at the next going online whether or not the window is shown, again at the next loading when
/// that failed, at closing and at the program's exit. While the servo is of unknown state and the
/// link is up, the servo button reads "Switch Servo Off" and sends the servo off, without the
/// question, until the module takes one. A servo off the module refuses or leaves unanswered at
/// closing is shown and leaves the servo of unknown state; the servo off sent at closing to a
/// servo the window knows off leaves it off, whatever comes back.
class frmServoJog : public QDialog {
    Q_OBJECT
public:
    /// The help topic of the window (its page, opened by F1).
    static constexpr int HelpContextId = 14;
    /// The two jog commands of the device object; a test may answer them itself.
    struct JogCommands {
        std::function<ResultCode(std::int16_t iIndex, std::int32_t lngSpeed)> StartJog;
        std::function<ResultCode()> StopJog;
    };

    /// Shows and keeps `project`'s jog speed and talks to the device through its session; the
    /// project must outlive the window.
    explicit frmServoJog(clsPL2Project& project, QWidget* parent = nullptr);
    ~frmServoJog() override;

    /// Replaces the jog commands; empty members fall back to the device object's.
    void setJogCommands(JogCommands commands) { m_jog = std::move(commands); }

    /// The accepted speed differs from the one shown at loading.
    bool NeedsSaving() const { return blnNeedsSaving; }
    /// Working speed in RPM (follows the text box).
    qint32 Speed() const { return lngSpeed; }
    void setSpeed(qint32 value) { lngSpeed = value; }

    /// Loads the window: servo shown off, the project's speed in the box, the jog direction read
    /// from Pn000.
    void Load();
    /// Closes the window (the same way as Exit).
    void Unload();
    bool isLoaded() const { return m_loaded; }

    QLineEdit* txtSpeed() const { return m_txtSpeed; }
    QToolButton* updServoUp() const { return m_updUp; }
    QToolButton* updServoDown() const { return m_updDown; }
    QPushButton* cmdServo() const { return m_cmdServo; }
    /// "Servo State Unknown", shown under cmdServo while the servo's state is unknown.
    QLabel* lblServoState() const { return m_lblServoState; }
    ServoLamp* shpServo() const { return m_lamp; }
    QPushButton* cmdJog(int index) const { return m_cmdJog[static_cast<size_t>(index)]; }
    QPushButton* cmdExit() const { return m_cmdExit; }
    /// A stop the module has not acknowledged (busy, no answer, refused, the link gone).
    bool StopOwed() const;
    /// The window does not know the servo's state until the module has accepted a servo off.
    bool ServoStateUnknown() const;

    /// Lamp colours: servo on, the button shadow of the servo off, and none (a hollow lamp) while
    /// the servo's state is unknown.
    static QColor servoOnColor() { return QColor(0, 200, 0); }
    static QColor servoOffColor();
    static QColor servoUnknownColor() { return QColor(Qt::transparent); }

    /// How often, and how far apart, a stop that met a busy link is tried again before it is
    /// reported as failed.
    static constexpr int StopRetryInterval = 50;
    static constexpr int StopRetryLimit = 100;

public slots:
    void cmdServo_Click();
    void cmdExit_Click();
    void updServo_UpClick();
    void updServo_DownClick();
    /// Starts a jog in the direction of button `index` (0 clockwise, 1 counterclockwise).
    void cmdJog_MouseDown(int index);
    /// Stops the jog.
    void cmdJog_MouseUp(int index);

signals:
    void ServoJogClosed();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// The session's device object; throws when there is none.
    clsPL2Pelta2* device() const;
    void Form_Load();
    void Form_Unload();
    void txtSpeed_Change();
    /// The box is about to lose the focus; false keeps it there.
    bool txtSpeed_Validate();
    void CheckHardwareServoForwardSetting();
    void EnableJogButtons(bool bState);
    ServoJogState& servoJog() const;
    /// Shows the servo as the window knows it and enables the controls that may act now: offline
    /// nothing acts on the module; an unknown servo state offers only the servo off.
    void showServoState();
    /// Switches the servo on or off through the device object, marked as under way meanwhile; a
    /// refusal leaves the servo `refused`.
    ResultCode switchServo(bool on, ServoState refused);
    void releaseHeldJog();
    /// The session went offline while the window is loaded.
    void goneOffline();
    void sendStop();
    void retryStop();
    ResultCode startJog(std::int16_t iIndex, std::int32_t lngSpeed);
    ResultCode stopJog();

    QLabel* m_label1 = nullptr;
    QLineEdit* m_txtSpeed = nullptr;
    QWidget* m_updServo = nullptr;
    QToolButton* m_updUp = nullptr;
    QToolButton* m_updDown = nullptr;
    QPushButton* m_cmdServo = nullptr;
    QLabel* m_lblServoState = nullptr;
    ServoLamp* m_lamp = nullptr;
    std::array<QPushButton*, 2> m_cmdJog{};
    QLabel* m_label2 = nullptr;
    QPushButton* m_cmdExit = nullptr;
    QTimer* m_stopRetry = nullptr;

    clsPL2Project& m_project;
    JogCommands m_jog;
    bool m_loaded = false;
    bool m_settingText = false;
    /// Index of the jog button held down, -1 for none.
    int m_heldJog = -1;
    int m_stopTries = 0;

    QString strBeforeEdit;
    QString strStartValue;
    bool blnNeedsSaving = false;
    bool blnCWForward = false;
    bool blnMouseUp = true;
    std::int16_t iCWIndex = 0;
    std::int32_t lngRefUnitSpeed = 0;
    std::int32_t lngSpeed = 0;
};
