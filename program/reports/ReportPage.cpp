#include "reports/ReportPage.h"

#include <QFont>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace {
constexpr int TwipsPerPoint = 20;
// Table texts keep a little space from the rules drawn on their column boundaries.
constexpr int TextInset = 45;
} // namespace

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page, const QSize& pageSize,
                              const QRectF& target) {
    if (pageSize.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / pageSize.width(), target.height() / pageSize.height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    for (const ReportText& t : page.texts) {
        if (t.background.isValid())
            painter.fillRect(t.rect, t.background);
        // Sizes in page units (twips), so the text scales with the page on every device.
        QFont font(t.fontName);
        font.setPixelSize(qRound(t.pointSize * TwipsPerPoint));
        font.setBold(t.bold);
        font.setHintingPreference(QFont::PreferNoHinting);
        painter.setFont(font);
        painter.setPen(Qt::black);
        QRect area = t.rect;
        if (!t.section.isEmpty() && !(t.alignment & Qt::AlignHCenter))
            area.adjust(TextInset, 0, -TextInset, 0);
        int flags = int(t.alignment) | Qt::TextSingleLine;
        if (!t.clip)
            flags |= Qt::TextDontClip;
        painter.drawText(area, flags, t.text);
    }
    for (const ReportLine& l : page.lines) {
        QPen pen(Qt::black);
        pen.setWidthF(l.weight * 10.0);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(l.line);
    }
    painter.restore();
}
