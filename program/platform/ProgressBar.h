#pragma once

#include <QImage>
#include <QProgressBar>

/// A progress bar whose value moves on while the line is busy, repainted ten times a second.
///
/// The style draws a bar's rounded, shaded shapes across its whole width however little of it is
/// repainted. Between its two ends, though, a plain horizontal bar looks the same in every column
/// left of its filled part's end, the same in every column right of it, and the same around the end
/// wherever the end lies. So the bar keeps two drawings of itself made by the style, one filled
/// nearly to its right end and one empty, and a repaint that stays between the two ends is copied
/// from them: the columns left of the end from the filled one, those right of it from the empty
/// one, and those around the end from around the filled drawing's end. The pixels are the style's
/// own. Anything else (a repaint reaching either end, an end near either end of the bar, a full or
/// empty bar, another style, a vertical, inverted, right-to-left or labelled bar, a scaled screen)
/// is drawn by the style as usual.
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
    /// Paints `area` from the kept drawings, made again when what they depend on changed; false,
    /// and nothing painted, when this bar or this area cannot be painted that way.
    bool paintFromDrawings(const QRect& area);

    struct Drawings {
        // What the drawings depend on.
        QSize size;
        qint64 paletteKey = 0;
        int state = 0;
        const QStyle* style = nullptr;
        /// The column where the filled drawing's filled part ends.
        int filledEnd = 0;
        QImage filled;
        QImage empty;
    };
    Drawings m_drawings;
    bool m_paintedFromDrawings = false;
};
