/*
 * Draws a laid-out page through any QPainter by scaling the painter until one unit is one twip,
 * then placing texts and lines at their twip positions. textFont measures against the same
 * textArea that paintPage draws into, so the fitted width and the drawn width agree. Lines are
 * drawn after the texts, so a text's background cannot cover a rule.
 */
#include "reports/ReportPage.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace {
constexpr int TwipsPerPoint = 20;

// Debian's fonts-liberation; other systems may keep them elsewhere and are asked by name below.
const char* const kLiberationFolder = "/usr/share/fonts/truetype/liberation";
const char* const kLiberationFiles[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                        "LiberationSans-Italic.ttf", "LiberationSans-BoldItalic.ttf"};

// The lambda runs on the first call and its answer is kept for the whole run. The files must be
// registered before the families are listed, or Liberation Sans could be missed.
QString metricFamily() {
    static const QString family = [] {
        const QString wanted = QStringLiteral("Liberation Sans");
        // A missing file is no error: the family may still be installed where the matcher finds it.
        for (const char* file : kLiberationFiles)
            QFontDatabase::addApplicationFont(
                QDir(QLatin1String(kLiberationFolder)).filePath(QLatin1String(file)));
        if (QFontDatabase::families().contains(wanted))
            return wanted;
        return QStringLiteral("Arial");
    }();
    return family;
}
} // namespace

QString ReportPainter::family(const QString& designName) {
    if (designName.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return metricFamily();
    return designName;
}

QRect ReportPainter::textArea(const ReportText& t) {
    return t.rect.adjusted(t.padding, 0, -t.padding, 0);
}

QFont ReportPainter::textFont(const ReportText& t) {
    // Sizes in page units (twips), so the text scales with the page on every device.
    QFont font(family(t.fontName));
    // 8.25 points become 165 units.
    font.setPixelSize(qRound(t.pointSize * TwipsPerPoint));
    font.setBold(t.bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (!t.clip || t.text.isEmpty())
        return font;
    const qreal room = textArea(t).width();
    // Each pass shrinks in proportion and by at least one unit, then measures again, since glyph
    // widths do not scale exactly. A text 2000 wide at size 160 with room for 1500 goes to 120.
    // After eight passes the last size stands.
    for (int i = 0; i < 8; ++i) {
        const qreal width = QFontMetricsF(font).horizontalAdvance(t.text);
        if (width <= room || font.pixelSize() <= 1)
            break;
        font.setPixelSize(qMax(1, qMin(font.pixelSize() - 1, int(font.pixelSize() * room / width))));
    }
    return font;
}

void ReportPainter::paintPage(QPainter& painter, const ReportPage& page, const QSize& pageSize,
                              const QRectF& target) {
    // An empty size would divide by zero in the scale below.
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
        painter.setFont(textFont(t));
        painter.setPen(Qt::black);
        const QRect area = textArea(t);
        int flags = int(t.alignment) | Qt::TextSingleLine;
        if (!t.clip)
            flags |= Qt::TextDontClip;
        painter.drawText(area, flags, t.text);
    }
    for (const ReportLine& l : page.lines) {
        QPen pen(Qt::black);
        // The width is in twips and scales with the page: weight 1 gives 10, half a point, and
        // weight 3 gives 30.
        pen.setWidthF(l.weight * 10.0);
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        painter.drawLine(l.line);
    }
    painter.restore();
}
