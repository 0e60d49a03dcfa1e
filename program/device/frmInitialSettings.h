#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>

class QLabel;

/// The small modeless window that tells the user, while the program starts, which communication
/// settings are in force. It reads nothing itself: the owner writes the three values before it
/// loads, and they go into the value labels at load.
class frmInitialSettings : public QWidget {
    Q_OBJECT
public:
    explicit frmInitialSettings(QWidget* parent = nullptr);

    /// Write-only values, taken into the labels by Form_Load.
    void setAxis(const QString& value) { sAxis = value; }
    void setBaud(std::int32_t value) { lBaud = value; }
    void setCOM(std::int16_t value) { iCOM = value; }

    /// Shows the values written before; the protocol line stays its fixed text.
    void Form_Load();

    QLabel* lblSettings(int index) const { return m_lblSettings.at(index); }
    QLabel* lblValues(int index) const { return m_lblValues.at(index); }

private:
    QString sAxis;
    std::int32_t lBaud = 0;
    std::int16_t iCOM = 0;

    QLabel* lblTop = nullptr;
    QLabel* lblBottom = nullptr;
    std::array<QLabel*, 4> m_lblSettings{};
    std::array<QLabel*, 4> m_lblValues{};
};
