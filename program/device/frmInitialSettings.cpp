/*
 * Lays out a small fixed-size window of caption and value pairs and later fills in the settings in
 * force. The constructor puts sample texts into the value labels; Form_Load replaces three of them
 * with the values handed over through the setters, so the setters have to be called first. A
 * setter called after that changes nothing on screen until Form_Load runs again.
 */
#include "device/frmInitialSettings.h"

#include "platform/TextFit.h"
#include "platform/Twips.h"

#include <QLabel>

namespace {
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width,
                  int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return label;
}
} // namespace

frmInitialSettings::frmInitialSettings(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("frmInitialSettings");
    setWindowTitle("Quindalore");
    setFixedSize(twips(5400), twips(2400));

    lblTop = makeLabel(this, "lblTop", "Communications settings are currently set to the following:", 120,
                       120, 5160, 255);

    // Rows top to bottom: protocol, port, baud rate, axis; the caption and value indexes differ
    // because the protocol line was added above the other three.
    struct Row {
        int settingsIndex;
        int valuesIndex;
        const char* caption;
        const char* design;
    };
    static constexpr Row rows[] = {
        {3, 0, "Protocol:", "RS422 (RS232) + Echo Back"},
        {0, 1, "COM Port:", "port value"},
        {1, 2, "Baud Rate:", "baud rate value"},
        {2, 3, "Axis:", "axis address"},
    };
    // Rows start at 540 and step by 330, giving 540, 870, 1200 and 1530. The last one ends at
    // 1785, clear of the bottom label at 1980.
    int top = 540;
    for (const Row& row : rows) {
        m_lblSettings[row.settingsIndex] = makeLabel(this, QString("lblSettings_%1").arg(row.settingsIndex),
                                                     row.caption, 360, top, 1335, 255);
        m_lblSettings[row.settingsIndex]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_lblValues[row.valuesIndex] =
            makeLabel(this, QString("lblValues_%1").arg(row.valuesIndex), row.design, 1815, top, 3345, 255);
        top += 330;
    }
    lblBottom = makeLabel(this, "lblBottom", "Use the Communications Settings tool to modify settings.", 120,
                          1980, 5160, 255);
    TextFit::fitWindow(this);
}

// Value 0, the protocol, is not written here. The port arrives as a zero-based index, so 0 is
// shown as 1.
void frmInitialSettings::Form_Load() {
    m_lblValues[3]->setText(sAxis);
    m_lblValues[2]->setText(QString::number(lBaud));
    m_lblValues[1]->setText(QString::number(static_cast<int>(iCOM) + 1));
}
