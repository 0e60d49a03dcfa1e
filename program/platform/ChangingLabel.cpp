#include "platform/ChangingLabel.h"

#include "platform/WithoutRepaint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

void ChangingLabel::setChangingText(const QString& text) {
    if (this->text() == text)
        return;
    const QString before = this->text();
    withoutRepaint(this, [&] { setText(text); });
    // Only a label that draws its text from its left edge knows where each letter goes.
    const bool fromLeftEdge = (alignment() & Qt::AlignLeft) && frameWidth() == 0 && margin() == 0 &&
                              indent() <= 0 &&
                              (textFormat() == Qt::PlainText || textFormat() == Qt::AutoText);
    if (fromLeftEdge)
        m_repaint.update(this, contentsRect(), before, text);
    else
        update();
}

void ChangingLabel::paintEvent(QPaintEvent* event) {
    const TextRepaint::Drawing drawing = m_repaint.drawing(event->rect(), contentsRect(), text());
    if (!drawing.letters) {
        QLabel::paintEvent(event);
        return;
    }
    // As the label draws a plain text of one line, for the letters the repaint needs.
    QPainter painter(this);
    painter.translate(drawing.shift, 0);
    QStyleOption option;
    option.initFrom(this);
    const int flags =
        QStyle::visualAlignment(Qt::LeftToRight, alignment()) | Qt::TextForceLeftToRight | Qt::TextDontClip;
    style()->drawItemText(&painter, drawing.rect, flags, option.palette, isEnabled(), drawing.text,
                          foregroundRole());
}
