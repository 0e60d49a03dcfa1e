#pragma once

#include <QRect>
#include <QString>

class QFont;
class QWidget;

/// Texts that change while the line is busy, such as a transfer's row counts, are drawn and
/// repainted here at a fraction of the usual cost.
namespace TextRepaint {

/// Lets `widget` and the children that take its font draw text without the font's shaping where
/// the script needs none (Latin and its like; scripts that join or reorder their letters are
/// still shaped). The letters are the same; shaping them costs many times more than drawing them.
void preferPlainText(QWidget* widget);

/// The width of `text` drawn in one line in `font`, as the font's metrics measure it, when the font
/// draws it letter by letter (see `preferPlainText`): its letters' measurements are kept, so a text
/// of letters measured before costs little. -1 for any other text or font.
qreal plainWidth(const QFont& font, const QString& text);

/// `text` shortened in the middle to `width`, with an ellipsis, exactly as the font's metrics
/// shorten it. A text the font draws letter by letter is measured from its letters' kept
/// measurements, the way the metrics measure it: letters are kept from either end, one from each in
/// turn, while they and the ellipsis fit.
QString elidedInTheMiddle(const QFont& font, const QString& text, int width);

/// The columns, in whole pixels from the text's left, where the drawings of two texts in one line
/// may differ: every column left of `from`, and every column from `to` on, is the same in both.
struct Changed {
    /// -1 when the change may show anywhere: a character of a script that is shaped, a control
    /// character, a mnemonic or a mark that may start rich text.
    int from = -1;
    /// -1 when the drawings may differ up to their ends: what follows the change moved, or the
    /// change is at the end.
    int to = -1;
    /// The letters of the new text a repaint of those columns draws: `count` of them from `first`,
    /// the first placed `x` pixels from the text's left. None when all of it is drawn.
    qsizetype first = 0;
    qsizetype count = 0;
    qreal x = 0;
};

/// For two different texts drawn in one line in `font`: where their drawings differ.
Changed changedColumns(const QFont& font, const QString& before, const QString& after);

/// What a paint of a text drawn left-aligned in one line draws: all of it in its area, or only
/// the letters a repaint of its last change needs, in `rect` moved right by `shift` (under a
/// pixel) and without clipping to `rect`, which the paint's own region does.
struct Drawing {
    QRect rect;
    QString text;
    qreal shift = 0;
    bool letters = false;
};

/// The repaints of one widget's text as it changes.
class Repaint {
public:
    /// Asks `widget` to repaint the part of `area` that changes when its text, drawn left-aligned
    /// in one line from `area`'s left, goes from `before` to `after`: from where the two differ to
    /// where they are the same again (or the right of `area`), or all of `area` when the change
    /// may show anywhere. Keeps which letters that repaint needs drawn.
    void update(QWidget* widget, const QRect& area, const QString& before, const QString& after);
    /// For a paint of `dirty` (the paint's bounding rectangle) of `text` in `area`.
    Drawing drawing(const QRect& dirty, const QRect& area, const QString& text) const;
    /// The strip the last change asked to repaint; none when it asked for the whole area.
    const QRect& strip() const { return m_strip; }

private:
    QString m_text;
    QRect m_area;
    QRect m_strip;
    Changed m_changed;
};

} // namespace TextRepaint
