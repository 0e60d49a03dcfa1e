#include "platform/ProgressBar.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <vector>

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
        m_drawings.reset();
    QProgressBar::changeEvent(event);
}

std::shared_ptr<ProgressBar::Drawings> ProgressBar::drawingsFor(const QStyle* barStyle, int state) {
    // Bars alike (the two of a progress window, and those of the windows after it) share their
    // drawings: each new window would otherwise have the style draw them again.
    static std::vector<std::shared_ptr<Drawings>> shared;
    constexpr std::size_t kKept = 4;
    const qint64 paletteKey = palette().cacheKey();
    const auto alike = [&](const Drawings& d) {
        return d.style && d.style == barStyle && d.size == size() && d.paletteKey == paletteKey &&
               d.state == state;
    };
    if (m_drawings && alike(*m_drawings))
        return m_drawings;
    // A style deleted since leaves its drawings behind.
    std::erase_if(shared, [](const std::shared_ptr<Drawings>& d) { return !d->style; });
    for (const std::shared_ptr<Drawings>& d : shared)
        if (alike(*d))
            return d;
    auto made = std::make_shared<Drawings>();
    made->size = size();
    made->paletteKey = paletteKey;
    made->state = state;
    made->style = const_cast<QStyle*>(barStyle);
    if (shared.size() == kKept)
        shared.erase(shared.begin());
    shared.push_back(made);
    return made;
}

QImage ProgressBar::drawnFilledTo(int contentsWidth, int filled) const {
    // The style draws a bar filled to the same column for any range: the range is that of the
    // columns here.
    QStyleOptionProgressBar drawn;
    initStyleOption(&drawn);
    drawn.minimum = 0;
    drawn.maximum = contentsWidth;
    drawn.progress = filled;
    return drawnBy(this, drawn);
}

bool ProgressBar::paintFromDrawings(const QRect& area) {
    // Only the style whose drawing is known to look alike along the bar, and only a plain bar.
    const QStyle* barStyle = style();
    if (barStyle->name() != QLatin1String("fusion") || isTextVisible() || orientation() != Qt::Horizontal ||
        invertedAppearance() || layoutDirection() != Qt::LeftToRight || devicePixelRatio() != 1)
        return false;
    if (minimum() >= maximum())
        return false;
    // What the style is given for such a bar, but its text, which it does not draw.
    QStyleOptionProgressBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.minimum = minimum();
    option.maximum = maximum();
    option.progress = value();
    const QRect contents = barStyle->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    if (contents.width() <= 0)
        return false;
    const int left = contents.left() + kEndColumns;
    const int right = contents.right() - kEndColumns;
    const int filled = filledWidth(option, contents.width());
    const int end = contents.left() + filled;
    // The rounded corners are drawn half transparent, and the window's background shows through
    // them a little differently under a copy: the columns of either end are the style's to draw.
    if (area.left() < left || area.right() > right)
        return false;

    m_drawings = drawingsFor(barStyle, int(option.state));
    Drawings& kept = *m_drawings;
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
    if (end - kEndReach < left || end + kEndReach > right) {
        // An end near either end of the bar, an empty or a full bar: the style's drawing of a bar
        // filled exactly so far, made once.
        auto near = kept.nearAnEnd.find(filled);
        if (near == kept.nearAnEnd.end())
            near = kept.nearAnEnd.emplace(filled, drawnFilledTo(contents.width(), filled)).first;
        copy(near->second, area.left(), area.right() + 1, 0);
        return true;
    }
    if (kept.filled.isNull()) {
        // Filled as far as an end can lie and still have the bar's middle around it.
        const int farthest = right - kEndReach - contents.left();
        kept.filledEnd = contents.left() + farthest;
        kept.filled = drawnFilledTo(contents.width(), farthest);
        kept.empty = drawnFilledTo(contents.width(), 0);
    }
    // Left of the end as the bar filled past it, right of it as the empty bar, and around it as
    // around the filled drawing's end.
    copy(kept.filled, area.left(), end - kEndReach, 0);
    copy(kept.filled, end - kEndReach, end + kEndReach + 1, end - kept.filledEnd);
    copy(kept.empty, end + kEndReach + 1, area.right() + 1, 0);
    return true;
}
