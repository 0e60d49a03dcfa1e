/*
 * Enlarges a window and its hand-placed controls until their texts fit. A first pass over all
 * descendants finds the largest shortfall in width and in height; a second scales every collected
 * geometry by those two factors, and the window follows. Sizes are read at the time of the call,
 * so texts, fonts and places must be set before it.
 */
#include "platform/TextFit.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QWidget>
#include <cmath>

namespace {

bool placedByLayout(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    // A parent with a layout is not enough: a child placed by hand beside that layout has no index
    // in it and is still stretched.
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

/// The size `w` needs to show its text whole; an empty size for a control without text.
QSize neededSize(const QWidget* w) {
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label keeps its width and asks only for height; the zero width makes ratio()
        // give 1.0.
        if (label->wordWrap())
            return {0, label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text().isEmpty() ? QSize() : button->sizeHint();
    if (const auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title().isEmpty() ? QSize() : box->minimumSizeHint();
    // A container whose controls a layout places needs what its layout needs.
    if (w->layout())
        return w->layout()->minimumSize();
    return {};
}

// Never below 1.0, so nothing shrinks: 90 needed in 60 gives 1.5, 50 in 60 gives 1.0. An empty
// needed size or a control without extent also gives 1.0.
double ratio(int needed, int has) {
    return has > 0 && needed > has ? static_cast<double>(needed) / has : 1.0;
}

} // namespace

void TextFit::fitWindow(QWidget* window) {
    if (!window)
        return;
    QList<QWidget*> placed;
    double across = 1.0;
    double down = 1.0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow() || placedByLayout(w))
            continue;
        placed << w;
        const QSize needed = neededSize(w);
        across = std::max(across, ratio(needed.width(), w->width()));
        down = std::max(down, ratio(needed.height(), w->height()));
    }
    // Exact comparison works because ratio() returns the literal 1.0 when a text fits.
    if (across == 1.0 && down == 1.0)
        return;

    // Edges are stretched, not sizes, so neighbours stay neighbours and every control grows by at
    // least the factor.
    const auto stretch = [](int edge, double factor, bool up) {
        const double v = edge * factor;
        // The small tolerance absorbs floating-point error: 100 * 1.1 comes out just above 110 and
        // would otherwise round up to 111.
        return static_cast<int>(up ? std::ceil(v - 1e-9) : std::floor(v + 1e-9));
    };
    for (QWidget* w : std::as_const(placed)) {
        const QRect g = w->geometry();
        const int left = stretch(g.x(), across, false);
        const int top = stretch(g.y(), down, false);
        // Left edges round down and right edges up, so a shared edge at 15 with factor 1.1 becomes
        // 17 for one control and 16 for the other: they may overlap by a pixel but leave no gap.
        const int right = stretch(g.x() + g.width(), across, true);
        const int bottom = stretch(g.y() + g.height(), down, true);
        w->setGeometry(left, top, right - left, bottom - top);
    }
    const QSize size(stretch(window->width(), across, true), stretch(window->height(), down, true));
    if (window->minimumSize() == window->maximumSize()) {
        // With minimum and maximum equal, resize() alone would have no effect, so both limits move
        // together.
        window->setFixedSize(size);
    } else {
        window->setMinimumSize(stretch(window->minimumWidth(), across, true),
                               stretch(window->minimumHeight(), down, true));
        window->resize(size);
    }
}
