#include "mainwindow/StatusTextPanel.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <limits>

StatusTextPanel::StatusTextPanel(QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusTextPanel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    update(insideFrame());
}

QRect StatusTextPanel::insideFrame() const {
    const int frame = frameWidth();
    return rect().marginsRemoved(QMargins(frame, frame, frame, frame));
}

void StatusTextPanel::setRestingToolTip(const QString& tip) {
    m_restingTip = tip;
}

QString StatusTextPanel::shownText() const {
    return fontMetrics().elidedText(m_text, Qt::ElideMiddle, contentsRect().width());
}

QString StatusTextPanel::currentToolTip() const {
    // Only a panel on screen shows a shortened text; a hidden one has no width of its own yet.
    return isVisible() && isShortened() ? m_text : m_restingTip;
}

QSize StatusTextPanel::sizeHint() const {
    // The hint never follows the text: the bar's layout gives the panel its width.
    const QMargins margins = contentsMargins();
    return {minimumWidth(), fontMetrics().height() + margins.top() + margins.bottom() + 2 * frameWidth()};
}

QSize StatusTextPanel::minimumSizeHint() const {
    return sizeHint();
}

bool StatusTextPanel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QString tip = currentToolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QFrame::event(event);
}

void StatusTextPanel::paintEvent(QPaintEvent* event) {
    // A new text repaints only inside the frame, which then needs no drawing.
    if (!insideFrame().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = contentsRect();
    // A plain text that fits, as a transfer's row texts do, is laid out once for both the
    // measuring and the drawing; a longer one is shortened, and one with a line break or a tab
    // is drawn as the painter lays such texts out.
    const bool plain =
        std::none_of(m_text.cbegin(), m_text.cend(), [](QChar c) { return c.unicode() < 0x20; });
    if (!plain) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    QTextLayout layout(m_text, font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<int>::max() / 256);
    layout.endLayout();
    if (!line.isValid() || line.naturalTextWidth() > area.width() || layout.lineCount() != 1) {
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
        return;
    }
    const qreal top = area.top() + (area.height() - line.height()) / 2;
    layout.draw(&painter, QPointF(area.left(), top));
}
