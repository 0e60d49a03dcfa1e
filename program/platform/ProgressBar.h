#pragma once

#include <QImage>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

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
/// columns of either end themselves are the style's to draw, over what the window painted under
/// them: a repaint that holds them (the whole bar, when it is emptied for the next item) is drawn
/// by the style, and the columns of an end it drew are kept with the pixels they were drawn over.
/// A later repaint is copied, the middle from the drawings and those columns from what the style
/// drew, when that end looks the same and lies over the same pixels. Bars alike share their
/// drawings. The pixels are the style's own. Any other bar (another style, a vertical, inverted,
/// right-to-left, labelled or busy bar, a scaled screen) is drawn by the style as usual.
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
    /// What the style is given for a plain bar (but its text, which it does not draw), where it
    /// draws the filled part, and how many columns of it are filled.
    struct Plain {
        QStyleOptionProgressBar option;
        QRect contents;
        int filled = 0;
        /// The first and last columns of the bar's middle, between the columns of either end.
        int left = 0;
        int right = 0;
        /// The column where the filled part ends.
        int end = 0;
        /// Where the filled drawing's filled part ends: as far as an end can lie and still have the
        /// bar's middle around it.
        int filledEnd = 0;
        /// Whether the bar's end lies so near either end that its shading reaches that end's columns.
        bool nearLeft = false;
        bool nearRight = false;
    };
    /// False when this bar is not a plain one, and only the style can draw it.
    bool plainBar(Plain& plain) const;
    /// Paints `area` from the kept drawings, made when first needed; false, and nothing painted,
    /// when the area holds columns of either end.
    bool paintFromDrawings(const QRect& area, const Plain& plain);
    /// Paints `event`'s area, which holds columns of either end, from the drawings and from what
    /// the style drew before at those columns; else has the style paint it, and keeps what it
    /// drew there. False when the style painted it.
    bool paintAsBefore(QPaintEvent* event, const Plain& plain);

    struct Drawings {
        // What the drawings depend on.
        QSize size;
        qint64 paletteKey = 0;
        int state = 0;
        QPointer<QStyle> style;
        QImage filled;
        QImage empty;
        /// Whole drawings of the bar filled so far that its end lies among either end's columns,
        /// by filled width: a handful of them.
        std::map<int, QImage> nearAnEnd;
        /// The style's paints of columns of either end, with the pixels they were painted over:
        /// the latest few. An end looks the same while the bar's own end lies beyond its reach,
        /// else for the same filled columns; and whether the bar has begun (a bar just begun may
        /// fill no column yet and still look begun) and is complete.
        struct EndPainted {
            std::tuple<bool, int, bool, bool> look; // right end, filled (-1: beyond reach), begun, complete
            QRect area;
            QImage under;
            QImage painted;
        };
        std::vector<EndPainted> endsPainted;
    };
    /// The drawings of a bar of this style, state, size and palette, shared by the bars alike.
    std::shared_ptr<Drawings> drawingsFor(const QStyle* barStyle, int state);
    /// The style's drawing of this bar filled `filled` columns of its contents' `contentsWidth`.
    QImage drawnFilledTo(int contentsWidth, int filled) const;

    std::shared_ptr<Drawings> m_drawings;
    bool m_paintedFromDrawings = false;
};
