#pragma once

#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <map>
#include <memory>

/// A progress bar whose value moves on while the line is busy, repainted ten times a second.
///
/// The style draws a bar's rounded, shaded shapes across its whole width however little of it is
/// repainted. Between its two ends, though, a plain horizontal bar looks the same in every column
/// left of its filled part's end, the same in every column right of it, and the same around the end
/// wherever the end lies. So the bar keeps two drawings of itself made by the style, one filled
/// nearly to its right end and one empty, and a repaint is copied from them: the columns left of
/// the end from the filled one, those right of it from the empty one, and those around the end from
/// around the filled drawing's end. An end near either end of the bar, and an empty or a full bar,
/// is copied from the style's drawing of the bar filled exactly that far, made the first time. The
/// columns of either end themselves are the style's to draw. Bars alike share their drawings. The
/// pixels are the style's own. Any other bar (another style, a vertical, inverted, right-to-left,
/// labelled or busy bar, a scaled screen) is drawn by the style as usual.
class ProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

    /// Whether the last paint was copied from the kept drawings rather than drawn by the style.
    bool paintedFromDrawings() const { return m_paintedFromDrawings; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    /// Paints `area` from the kept drawings, made when first needed; false, and nothing painted,
    /// when this bar cannot be painted that way.
    bool paintFromDrawings(const QRect& area);

    struct Drawings {
        // What the drawings depend on.
        QSize size;
        qint64 paletteKey = 0;
        int state = 0;
        QPointer<QStyle> style;
        /// The column where the filled drawing's filled part ends.
        int filledEnd = 0;
        QImage filled;
        QImage empty;
        /// Whole drawings of the bar filled so far that its end lies among either end's columns,
        /// by filled width: a handful of them.
        std::map<int, QImage> nearAnEnd;
    };
    /// The drawings of a bar of this style, state, size and palette, shared by the bars alike.
    std::shared_ptr<Drawings> drawingsFor(const QStyle* barStyle, int state);
    /// The style's drawing of this bar filled `filled` columns of its contents' `contentsWidth`.
    QImage drawnFilledTo(int contentsWidth, int filled) const;

    std::shared_ptr<Drawings> m_drawings;
    bool m_paintedFromDrawings = false;
};
