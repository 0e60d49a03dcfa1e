#pragma once

#include <QString>
#include <QWidget>

class QLabel;

/// The start-up picture with the installed version, shown while the program prepares itself.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    explicit frmSplash(QWidget* parent = nullptr);

    /// The installed version ("CurrentVersion" of the machine values); empty when it cannot be read.
    static QString GetProgramVersion();

    QLabel* lblVersion() const { return m_lblVersion; }
    QLabel* lblStartupMessage() const { return m_lblStartupMessage; }

private:
    QLabel* m_image = nullptr;
    QLabel* m_lblVersion = nullptr;
    QLabel* m_lblStartupMessage = nullptr;
};

/// Creates, shows and unloads the splash window.
class clsPL2Splash {
public:
    clsPL2Splash();
    ~clsPL2Splash();
    clsPL2Splash(const clsPL2Splash&) = delete;
    clsPL2Splash& operator=(const clsPL2Splash&) = delete;

    /// Shows the splash modeless, paints it at once, then waits `intPauseTimeInSec` seconds while
    /// window messages go on being processed (0 returns at once).
    void Show(float intPauseTimeInSec);
    void ShowSystemUpdateMessage();
    void Unload_Splash();

    frmSplash* window() const { return m_fSplash; }

private:
    frmSplash* m_fSplash = nullptr;
};
