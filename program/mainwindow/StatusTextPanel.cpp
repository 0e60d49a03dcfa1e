#include "mainwindow/StatusTextPanel.h"

#include "platform/TextRepaint.h"
#include "platform/Yield.h"

#include <QHelpEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

StatusTextPanel::StatusTextPanel(QWidget* parent) : QFrame(parent) {
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    TextRepaint::preferPlainText(this);
    // It fills its own background, so a new row's text is repainted by painting the panel alone,
    // not the main window from the top down over it.
    setAutoFillBackground(true);
}

void StatusTextPanel::setText(const QString& text) {
    if (text == m_text)
        return;
    if (!m_changeWaiting)
        m_painted = shownText();
    m_text = text;
    m_shownAt = -1;
    // A transfer sets a text for every row: those are painted as often as its progress window.
    m_changeWaiting = true;
    Yield::RepaintWithProgress(this, [this] { repaintChange(); });
}

void StatusTextPanel::repaintChange() {
    if (!m_changeWaiting)
        return;
    m_changeWaiting = false;
    // Only where the text is drawn: the frame and the margins around the text stay as they are.
    // A row's text differs from the last one in its count, and only from there on is it painted
    // again.
    m_repaint.update(this, contentsRect(), m_painted, shownText());
}

void StatusTextPanel::setRestingToolTip(const QString& tip) {
    m_restingTip = tip;
}

QString StatusTextPanel::shownText() const {
    const int width = contentsRect().width();
    if (width != m_shownAt) {
        m_shown = TextRepaint::elidedInTheMiddle(font(), m_text, width);
        m_shownAt = width;
    }
    return m_shown;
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
    // What changes the text's width without changing the panel's.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ScreenChangeInternal)
        m_shownAt = -1;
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
    // A new text repaints only where the text goes, and the frame then needs no drawing.
    if (!contentsRect().contains(event->rect()))
        QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // After a new row's text, only the letters of its count.
    const TextRepaint::Drawing drawing = m_repaint.drawing(event->rect(), contentsRect(), shownText());
    if (drawing.letters)
        painter.translate(drawing.shift, 0);
    painter.drawText(drawing.rect,
                     Qt::AlignLeft | Qt::AlignVCenter | (drawing.letters ? Qt::TextDontClip : 0),
                     drawing.text);
}
