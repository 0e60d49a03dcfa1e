#pragma once

#include <QPixmap>
#include <QStatusBar>
#include <QString>

class QLabel;
class QTimer;
class StatusTextPanel;

/// The main window's status bar "sbStatusBar": panel 1 the system status, 2 the servo model, 3 the
/// module, 4 the date, 5 the time and 6 the connection picture. Date and time follow the clock on
/// their own.
class MainStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit MainStatusBar(QWidget* parent);

    /// Text of panel 1 to 5.
    QString panelText(int panel) const;
    QString panelToolTip(int panel) const;
    /// Sets panel 2 to 5; panel 1 holds the status (setStatus).
    void setPanelText(int panel, const QString& text);
    /// Panel 1 shows "System Status: " followed by `status` (panelText(1) at once, the screen
    /// within a tenth of a second).
    void setStatus(const QString& status);
    /// Shows the latest status and the time now: their timers do not run while the program waits
    /// on the device.
    void showCurrent();
    /// The program begins to wait for a command's answer: shows the latest status when its showing
    /// is due (it waits to be painted).
    void showDueWhileWaiting();
    /// Key of the picture in panel 6: "Offline", "Online" or "Polling".
    QString panelPictureKey() const { return m_pictureKey; }
    /// Shows picture `index` of imlOnline in panel 6 (1 Offline, 2 Online, 3 Polling).
    void setPanelPicture(int index);
    /// imlOnline: the 20 by 20 connection pictures, 1 to 3.
    static QPixmap onlinePicture(int index);
    static QString onlinePictureKey(int index);

signals:
    /// Panel 1 now shows `status` after its prefix.
    void statusShown(const QString& status);

private:
    void updateDateTime();

    StatusTextPanel* m_statusText = nullptr;
    QLabel* m_panels[6] = {}; ///< panels 2 to 6; panel 1 is m_statusText
    QTimer* m_clock = nullptr;
    QString m_pictureKey;
};
