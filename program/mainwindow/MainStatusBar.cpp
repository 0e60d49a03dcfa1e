/*
 * Builds the six-panel status bar and keeps its contents current. Panel numbers in the public
 * calls start at 1 and the array at 0, so panel p is m_panels[p - 1]; slot 0 stays null because
 * panel 1 is the separate m_statusText. Status text goes there behind a fixed prefix, a one-second
 * timer rewrites date and time, and the connection lamp is painted on request.
 */
#include "mainwindow/MainStatusBar.h"

#include "mainwindow/StatusTextPanel.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>

namespace {
const QString kStatusPrefix = QStringLiteral("System Status: ");
constexpr int kPictureSize = 20;
constexpr int kModelPanelWidth = 180; // panels 2 and 3 share one width
constexpr int kStatusMinimumWidth = 220;
} // namespace

QString MainStatusBar::onlinePictureKey(int index) {
    switch (index) {
    case 1:
        return QStringLiteral("Offline");
    case 2:
        return QStringLiteral("Online");
    case 3:
        return QStringLiteral("Polling");
    default:
        return {};
    }
}

QPixmap MainStatusBar::onlinePicture(int index) {
    // A lamp: grey when offline, green when online, amber while a connection is attempted.
    QColor colour;
    switch (index) {
    case 1:
        colour = QColor(0x80, 0x80, 0x80);
        break;
    case 2:
        colour = QColor(0x20, 0xa0, 0x30);
        break;
    case 3:
        colour = QColor(0xe0, 0xa0, 0x10);
        break;
    default:
        return {};
    }
    // The circle spans 2.5 to 17.5 on both axes, so its centre is (10, 10), where the clock hands
    // start; the margin leaves room for the 1.5 wide outline.
    QPixmap pixmap(kPictureSize, kPictureSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(160), 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(2.5, 2.5, 15, 15));
    if (index == 3) {
        // Polling: two hands of a clock.
        painter.setPen(QPen(Qt::white, 1.8));
        painter.drawLine(QPointF(10, 10), QPointF(10, 5.5));
        painter.drawLine(QPointF(10, 10), QPointF(13.5, 10));
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 110));
        painter.drawEllipse(QRectF(6, 5, 5, 4));
    }
    return pixmap;
}

MainStatusBar::MainStatusBar(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("sbStatusBar"));
    setSizeGripEnabled(true);
    m_statusText = new StatusTextPanel(this);
    QFrame* panels[6] = {m_statusText};
    for (int i = 1; i < 6; ++i)
        panels[i] = m_panels[i] = new QLabel(this);
    for (int i = 0; i < 6; ++i) {
        panels[i]->setObjectName(QStringLiteral("sbStatusBarPanel%1").arg(i + 1));
        panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panels[i]->setContentsMargins(3, 0, 3, 0);
    }
    // Panel 1 takes the width the others leave, never less than its minimum; a longer text is
    // shortened in the panel rather than widening the window.
    // Its minimum holds the usual short states whole.
    const QMargins margins = m_statusText->contentsMargins();
    // The margins and frame set in the loop above count here, so this must follow it. If text,
    // margins and frame come to 200 pixels the minimum is 220; at 250 it is 254 with the 4 spare
    // pixels.
    m_statusText->setMinimumWidth(std::max(
        kStatusMinimumWidth, m_statusText->fontMetrics().horizontalAdvance(
                                 kStatusPrefix + QStringLiteral("Polling to Go Online...")) +
                                 margins.left() + margins.right() + 2 * m_statusText->frameWidth() + 4));
    m_panels[1]->setFixedWidth(kModelPanelWidth);
    m_panels[2]->setFixedWidth(kModelPanelWidth);
    m_panels[5]->setFixedSize(kPictureSize + 8, kPictureSize + 4);
    m_panels[5]->setAlignment(Qt::AlignCenter);
    // Only panel 1 has a stretch factor, so it alone takes the spare width; the order of adding is
    // the order on screen.
    addPermanentWidget(m_statusText, 1);
    for (int i = 1; i < 6; ++i)
        addPermanentWidget(panels[i]);

    // Set directly rather than through setStatus, so statusShown is not emitted for the starting
    // state.
    m_statusText->setWholeText(kStatusPrefix + QStringLiteral("Offline"));
    setPanelPicture(1);
    updateDateTime();
    // Date and time follow the system clock on their own.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &MainStatusBar::updateDateTime);
    m_clock->start();
}

void MainStatusBar::showCurrent() {
    m_statusText->showLatest();
    updateDateTime();
}

void MainStatusBar::showDueWhileWaiting() {
    m_statusText->showDueWhileWaiting();
}

void MainStatusBar::updateDateTime() {
    // One reading serves both panels, so date and time cannot disagree when midnight passes
    // between the two lines.
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    m_panels[3]->setText(locale.toString(now.date(), QLocale::ShortFormat));
    m_panels[4]->setText(locale.toString(now.time(), QLocale::ShortFormat));
}

// Panel 6 holds a picture, so it gives empty like an unknown number. Panel 1 answers with the
// whole text, even while the screen shows it shortened.
QString MainStatusBar::panelText(int panel) const {
    if (panel < 1 || panel > 5)
        return {};
    return panel == 1 ? m_statusText->wholeText() : m_panels[panel - 1]->text();
}

QString MainStatusBar::panelToolTip(int panel) const {
    if (panel < 1 || panel > 6)
        return {};
    return panel == 1 ? m_statusText->toolTip() : m_panels[panel - 1]->toolTip();
}

// Panels 4 and 5 are accepted, but the next clock tick overwrites them.
void MainStatusBar::setPanelText(int panel, const QString& text) {
    if (panel < 2 || panel > 5)
        return;
    m_panels[panel - 1]->setText(text);
}

void MainStatusBar::setStatus(const QString& status) {
    m_statusText->setWholeText(kStatusPrefix + status);
    emit statusShown(status);
}

// An index outside 1 to 3 has an empty key and leaves both the stored key and the picture as they
// were, so the two stay matched.
void MainStatusBar::setPanelPicture(int index) {
    const QString key = onlinePictureKey(index);
    if (key.isEmpty())
        return;
    m_pictureKey = key;
    m_panels[5]->setPixmap(onlinePicture(index));
}
