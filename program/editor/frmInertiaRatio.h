#pragma once

#include <QDialog>
#include <functional>

class QFrame;
class Session;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

/// "Inertia Ratio Setting": shows the load inertia ratio the drive has identified and the one
/// stored in Pn103, read from the device every 2 s while the window is open (a reading due while a
/// message box is up waits for it to close), and stores the
/// identified value into Pn103 on request; its owner then takes the stored value into the project.
/// When the owner cannot, the user is told to upload Gain Tuning before a download sends the old
/// value back.
class frmInertiaRatio : public QDialog {
    Q_OBJECT
public:
    /// Reads and sets through `session`'s device object; `session` must outlive the window.
    explicit frmInertiaRatio(Session& session, QWidget* parent = nullptr);
    ~frmInertiaRatio() override;

    /// Puts the design texts back, registers the window as loaded and starts the poll timer.
    void Load();
    /// Stops the timer (no further device command is sent) and closes the window.
    void Unload();
    /// True from Load until the window closes.
    bool isLoaded() const { return m_loaded; }

    QLabel* lblIdentified() const { return m_lblIdentified; }
    QLabel* lblActual() const { return m_lblActual; }
    QPushButton* cmdSet() const { return m_cmdSet; }
    QPushButton* cmdExit() const { return m_cmdExit; }
    QPushButton* cmdHelp() const { return m_cmdHelp; }
    QTimer* tmrTimer() const { return m_tmrTimer; }

    /// What became of a ratio the drive stored, in the project that keeps it.
    enum class RatioInProject {
        Taken,       ///< the project holds it as the drive does
        NotReadBack, ///< the drive's Pn103 could not be read, or holds no value it may hold
        NotRecorded, ///< read, but the project's working copy refused it (its box has said why)
    };
    /// Takes a ratio the drive stored into the project; without a keeper the ratio is the drive's
    /// alone.
    void setProjectKeeper(std::function<RatioInProject()> keeper) { m_keeper = std::move(keeper); }
    /// Before Set is sent: notes in the project that the drive is about to store a ratio of its
    /// own, so that an open after a crash says so; false, with the reason in its argument, when it
    /// cannot, and Set is then not sent. After a Set the drive refused or never received,
    /// `notSet` puts the note back.
    void setNoter(std::function<bool(QString&)> noteSet, std::function<void()> notSet) {
        m_noteSet = std::move(noteSet);
        m_notSet = std::move(notSet);
    }

    static constexpr int PollInterval = 2000;
    static constexpr int HelpContextId = 21;

public slots:
    /// One poll: the identified ratio, then Pn103. A failed read stops polling, reports and closes.
    /// While a message box is open the poll waits, and runs once the last one has closed.
    void tmrTimer_Timer();
    void cmdSet_Click();
    void cmdExit_Click();
    void cmdHelp_Click();

protected:
    void done(int result) override;

private:
    void Form_Load();
    void Form_Unload();
    void PollFailed();

    Session& m_session;
    std::function<RatioInProject()> m_keeper;
    std::function<bool(QString&)> m_noteSet;
    std::function<void()> m_notSet;
    bool m_loaded = false;
    QGroupBox* m_fraIdentified = nullptr;
    QGroupBox* m_fraActual = nullptr;
    QLabel* m_lblIdentified = nullptr;
    QLabel* m_lblActual = nullptr;
    QPushButton* m_cmdSet = nullptr;
    QFrame* m_separator = nullptr;
    QWidget* m_pcbButtons = nullptr;
    QPushButton* m_cmdExit = nullptr;
    QPushButton* m_cmdHelp = nullptr;
    QTimer* m_tmrTimer = nullptr;
};
