#include "platform/ProgressBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

namespace {
// Columns at either end of the contents that look unlike their neighbours: the rounded corners
// and the shading inside them.
constexpr int kEndColumns = 4;
// Columns either side of the filled part's end that look unlike the filled or the empty part:
// the end's shadow and edge lines and the shading beside them.
constexpr int kEndReach = 4;

// The filled width of the contents as the style computes it.
int filledWidth(const QStyleOptionProgressBar& option, int contentsWidth) {
    const qint64 progress = std::max(option.progress, option.minimum);
    const qint64 steps = std::max<qint64>(1, qint64(option.maximum) - option.minimum);
    return int((progress - option.minimum) * contentsWidth / steps);
}

QImage drawnBy(const QWidget* bar, const QStyleOptionProgressBar& option) {
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    bar->style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, bar);
    return image;
}
} // namespace

void ProgressBar::paintEvent(QPaintEvent* event) {
    m_paintedFromDrawings = paintFromDrawings(event->rect());
    if (!m_paintedFromDrawings)
        QProgressBar::paintEvent(event);
}

void ProgressBar::changeEvent(QEvent* event) {
    // A new style may lie where the old one did.
    if (event->type() == QEvent::StyleChange)
        m_drawings = {};
    QProgressBar::changeEvent(event);
}

bool ProgressBar::paintFromDrawings(const QRect& area) {
    // Only the style whose drawing is known to look alike along the bar, and only a plain bar.
    const QStyle* barStyle = style();
    if (barStyle->name() != QLatin1String("fusion") || isTextVisible() || orientation() != Qt::Horizontal ||
        invertedAppearance() || layoutDirection() != Qt::LeftToRight || devicePixelRatio() != 1)
        return false;
    if (minimum() >= maximum() || value() <= minimum() || value() >= maximum())
        return false;
    // What the style is given for such a bar, but its text, which it does not draw.
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.minimum = minimum();
    option.maximum = maximum();
    option.progress = value();
    const QRect contents = barStyle->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const int left = contents.left() + kEndColumns;
    const int right = contents.right() - kEndColumns;
    const int end = contents.left() + filledWidth(option, contents.width());
    if (end - kEndReach < left || end + kEndReach > right || area.left() < left || area.right() > right)
        return false;

    Drawings& kept = m_drawings;
    const qint64 paletteKey = option.palette.cacheKey();
    if (kept.size != size() || kept.paletteKey != paletteKey || kept.state != int(option.state) ||
        kept.style != barStyle) {
        kept.size = size();
        kept.paletteKey = paletteKey;
        kept.state = int(option.state);
        kept.style = barStyle;
        // Filled as far as an end can lie and still have the bar's middle around it.
        QStyleOptionProgressBar drawn;
        initStyleOption(&drawn);
        drawn.minimum = 0;
        drawn.maximum = contents.width();
        drawn.progress = right - kEndReach - contents.left();
        kept.filledEnd = contents.left() + drawn.progress;
        kept.filled = drawnBy(this, drawn);
        drawn.progress = 0;
        kept.empty = drawnBy(this, drawn);
    }

    QPainter painter(this);
    // Columns [from, to) of `image`, moved right by `shift`, within the area.
    const auto copy = [&](const QImage& image, int from, int to, int shift) {
        from = std::max(from, area.left());
        to = std::min(to, area.right() + 1);
        if (to <= from)
            return;
        const QRect target(from, area.top(), to - from, area.height());
        painter.drawImage(target.topLeft(), image, target.translated(-shift, 0));
    };
    copy(kept.filled, area.left(), end - kEndReach, 0);
    copy(kept.filled, end - kEndReach, end + kEndReach + 1, end - kept.filledEnd);
    copy(kept.empty, end + kEndReach + 1, area.right() + 1, 0);
    return true;
}
