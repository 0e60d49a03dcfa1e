#pragma once

#include "shared/ResultCode.h"

#include <QDialog>
#include <QString>
#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class Session;

/// The modal window that tells the user what hardware is connected: the indexer module's versions,
/// the amplifier's model and versions, the motor model and the encoder's type, resolution and
/// version. Loaded while online it reads every fact from the device object; offline it shows its
/// design texts. The owner keeps one window object from one showing to the next.
class frmProductInfo : public QDialog {
    Q_OBJECT
public:
    /// The help topic of the window (its page, opened by F1).
    static constexpr int HelpContextId = 20;
    /// Reads its facts from `session`'s device object.
    explicit frmProductInfo(Session& session, QWidget* parent = nullptr);

    /// Number of value labels: nine facts and the fixed indexer model (index 9).
    static constexpr int ValueCount = 10;

    /// Puts the design texts back and runs the load: reads and shows the facts when online.
    void Load();
    /// Closes the window (the facts read stay with the object).
    void Unload();

    QLabel* lblValues(int index) const { return m_lblValues.at(index); }
    QPushButton* cmdExit() const { return m_cmdExit; }
    /// The design text of a value label (what it shows before any fact is read).
    static QString designText(int index);

public slots:
    void cmdExit_Click();

private:
    void Form_Load();
    void RetrieveInfo();
    ResultCode GetOptionInfo();
    ResultCode GetServoAndMotorInfo();
    ResultCode GetEncoderInfo();
    void DisplayInfo();

    Session& m_session;
    QString strOptionVer;
    QString strOptionYSpec;
    QString strServoModel;
    QString strServoVer;
    QString strServoYSpec;
    QString strMotorModel;
    QString strEncoderModel;
    QString strEncoderRes;
    QString strEncoderVer;
    bool blnIsOnline = false;

    std::array<QGroupBox*, 4> m_frames{};
    std::array<QLabel*, ValueCount> m_lblValues{};
    QPushButton* m_cmdExit = nullptr;
};
