#include "platform/ProgressBar.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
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
    Plain plain;
    if (!plainBar(plain)) {
        m_paintedFromDrawings = false;
        QProgressBar::paintEvent(event);
        return;
    }
    m_drawings = drawingsFor(style(), int(plain.option.state));
    m_paintedFromDrawings = paintFromDrawings(event->rect(), plain) || paintAsBefore(event, plain);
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

bool ProgressBar::plainBar(Plain& plain) const {
    // Only the style whose drawing is known to look alike along the bar, and only a plain bar.
    const QStyle* barStyle = style();
    if (barStyle->name() != QLatin1String("fusion") || isTextVisible() || orientation() != Qt::Horizontal ||
        invertedAppearance() || layoutDirection() != Qt::LeftToRight || devicePixelRatio() != 1)
        return false;
    if (minimum() >= maximum())
        return false;
    QStyleOptionProgressBar& option = plain.option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.minimum = minimum();
    option.maximum = maximum();
    option.progress = value();
    plain.contents = barStyle->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    if (plain.contents.width() <= 0)
        return false;
    plain.filled = filledWidth(option, plain.contents.width());
    plain.left = plain.contents.left() + kEndColumns;
    plain.right = plain.contents.right() - kEndColumns;
    plain.end = plain.contents.left() + plain.filled;
    plain.filledEnd = plain.right - kEndReach;
    plain.nearLeft = plain.end - kEndReach < plain.left;
    plain.nearRight = plain.end + kEndReach > plain.right;
    return true;
}

bool ProgressBar::paintFromDrawings(const QRect& area, const Plain& plain) {
    const QRect& contents = plain.contents;
    const int left = plain.left;
    const int right = plain.right;
    const int filled = plain.filled;
    const int end = plain.end;
    const int filledEnd = plain.filledEnd;
    // The rounded corners are drawn half transparent, and the window's background shows through
    // them a little differently under a copy: the columns of either end are the style's to draw.
    if (area.left() < left || area.right() > right)
        return false;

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
    // Columns of the bar filled past them as in the filled drawing, and columns right of the end as
    // in the empty one.
    const bool filledAlike = area.right() < std::min(end, filledEnd) - kEndReach;
    const bool emptyAlike = area.left() > end + kEndReach;
    if ((plain.nearLeft || plain.nearRight) && !filledAlike && !emptyAlike) {
        // Around an end near either end of the bar, an empty or a full bar: the style's drawing
        // of a bar filled exactly so far, made once.
        auto near = kept.nearAnEnd.find(filled);
        if (near == kept.nearAnEnd.end())
            near = kept.nearAnEnd.emplace(filled, drawnFilledTo(contents.width(), filled)).first;
        copy(near->second, area.left(), area.right() + 1, 0);
        return true;
    }
    if (kept.filled.isNull()) {
        kept.filled = drawnFilledTo(contents.width(), filledEnd - contents.left());
        kept.empty = drawnFilledTo(contents.width(), 0);
    }
    // Left of the end as the bar filled past it, right of it as the empty bar, and around it (an
    // end that lies in the middle) as around the filled drawing's end.
    copy(kept.filled, area.left(), end - kEndReach, 0);
    copy(kept.filled, end - kEndReach, end + kEndReach + 1, end - filledEnd);
    copy(kept.empty, end + kEndReach + 1, area.right() + 1, 0);
    return true;
}

bool ProgressBar::paintAsBefore(QPaintEvent* event, const Plain& plain) {
    // The window paints what lies under the bar first, into the image the bar then paints into:
    // the image, and where the bar's top left lies on it.
    const auto target = [this]() -> std::optional<std::pair<QImage*, QPoint>> {
        QPainter painter(this);
        QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
        const QTransform toDevice = painter.deviceTransform();
        if (!device || device->devType() != QInternal::Image || toDevice.type() > QTransform::TxTranslate ||
            toDevice.dx() != std::floor(toDevice.dx()) || toDevice.dy() != std::floor(toDevice.dy()))
            return std::nullopt;
        return std::pair{static_cast<QImage*>(device), QPoint(int(toDevice.dx()), int(toDevice.dy()))};
    };
    const QRect area = event->rect();
    const auto before = event->region().rectCount() == 1 ? target() : std::nullopt;
    const auto onImage = [&](const QRect& columns) { return columns.translated(before->second); };
    if (!before || !before->first->rect().contains(onImage(area))) {
        QProgressBar::paintEvent(event);
        return false;
    }

    // The columns of the area within either end, and how that end looks.
    const int left = plain.left;
    const int right = plain.right;
    const int end = plain.end;
    const bool begun = plain.option.progress > plain.option.minimum;
    const bool complete = plain.option.progress >= plain.option.maximum;
    struct End {
        QRect columns;
        std::tuple<bool, int, bool, bool> look;
        QImage under;
        /// What the style drew there before, over the same pixels, for an end that looked the same.
        const Drawings::EndPainted* earlier = nullptr;
    };
    // The bar's own end near either end is taken in with it, with the columns it reaches.
    const int leftLast = plain.nearLeft ? std::max(left - 1, end + kEndReach) : left - 1;
    // Near the right end, the columns the filled drawing does not hold filled (it is filled to
    // `kEndReach` columns short of the right end's) are taken in too.
    const int rightFirst = plain.nearRight ? std::min(end, plain.filledEnd) - kEndReach : right + 1;
    if (leftLast >= rightFirst) {
        QProgressBar::paintEvent(event);
        return false;
    }
    std::vector<End> ends;
    const QRect leftEnd = area & QRect(QPoint(area.left(), area.top()), QPoint(leftLast, area.bottom()));
    const QRect rightEnd = area & QRect(QPoint(rightFirst, area.top()), QPoint(area.right(), area.bottom()));
    if (!leftEnd.isEmpty())
        ends.push_back({leftEnd, {false, plain.nearLeft ? plain.filled : -1, begun, complete}, {}});
    if (!rightEnd.isEmpty())
        ends.push_back({rightEnd, {true, plain.nearRight ? plain.filled : -1, begun, complete}, {}});
    std::vector<Drawings::EndPainted>& kept = m_drawings->endsPainted;
    for (End& e : ends) {
        e.under = before->first->copy(onImage(e.columns));
        const auto same = std::find_if(kept.cbegin(), kept.cend(), [&](const Drawings::EndPainted& k) {
            return k.look == e.look && k.area == e.columns && k.under.format() == e.under.format() &&
                   k.under == e.under;
        });
        if (same != kept.cend())
            e.earlier = &*same;
    }
    if (std::all_of(ends.cbegin(), ends.cend(), [](const End& e) { return e.earlier; })) {
        const QRect middle =
            area & QRect(QPoint(leftLast + 1, area.top()), QPoint(rightFirst - 1, area.bottom()));
        if (middle.isEmpty() || paintFromDrawings(middle, plain)) {
            QPainter painter(this);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const End& e : ends)
                painter.drawImage(e.columns.topLeft(), e.earlier->painted);
            return true;
        }
    }

    QProgressBar::paintEvent(event);
    const auto after = target();
    if (!after || *after != *before)
        return false;
    constexpr std::size_t kKept = 16;
    for (End& e : ends) {
        if (e.earlier)
            continue;
        if (kept.size() == kKept)
            kept.erase(kept.begin());
        kept.push_back({e.look, e.columns, std::move(e.under), after->first->copy(onImage(e.columns))});
    }
    return false;
}
