#include "platform/TextRepaint.h"

#include <QFontMetricsF>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>

namespace {
// Latin with its extensions, and the ellipsis of a shortened text, are drawn letter by letter:
// each glyph placed by its advance and the font's kerning alone. Below a space are the control
// characters (a tab moves what follows); '&' may be a mnemonic and '<' may start rich text.
bool drawnLetterByLetter(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x2B0 && u != u'&' && u != u'<') || u == 0x2026;
    });
}

/// The advance of all but the last of `letters`, measured on those letters alone: the kerning of
/// each pair is within them. A transfer's counts share their beginnings from one row to the next,
/// and each text's letters around its count were measured when it was the new text, so the last
/// few measured are kept.
qreal advanceBeforeLast(const QFont& font, const QFontMetricsF& metrics, QStringView letters) {
    struct Measured {
        QFont font;
        QString letters;
        qreal advance = 0;
    };
    static std::array<Measured, 48> kept;
    static std::size_t next = 0;
    for (const Measured& m : kept)
        if (m.letters.size() == letters.size() && m.letters == letters && m.font == font)
            return m.advance;
    Measured& m = kept[next];
    next = (next + 1) % kept.size();
    m.font = font;
    m.letters = letters.toString();
    m.advance = metrics.horizontalAdvance(m.letters, int(letters.size() - 1));
    return m.advance;
}
} // namespace

void TextRepaint::preferPlainText(QWidget* widget) {
    // Only the strategy is set on the widget's font: family and size still follow its parent.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    widget->setFont(font);
}

TextRepaint::Changed TextRepaint::changedColumns(const QFont& font, const QString& before,
                                                 const QString& after) {
    Changed changed;
    if (!drawnLetterByLetter(before) || !drawnLetterByLetter(after))
        return changed;
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    // The letters both end with, after those they begin with.
    qsizetype sameAtEnd = 0;
    while (sameAtEnd < shorter - same &&
           before[before.size() - 1 - sameAtEnd] == after[after.size() - 1 - sameAtEnd])
        ++sameAtEnd;
    const QFontMetricsF metrics(font);
    // From the start of the last letter the two share: kerning against the first changed letter
    // may move that one left.
    const qsizetype lastShared = std::max<qsizetype>(same - 1, 0);
    const qreal start = same < 2 ? 0 : advanceBeforeLast(font, metrics, QStringView(after).left(same));
    // The letters both end with stay where they were when the changed letters take the same room in
    // both, with the kerning against the first letter after them: a count that keeps its number of
    // digits. Measured from the last shared letter on the letters up to the first of the end, which
    // hold every kerning pair that decides it. A longer change is a new text, not worth measuring.
    // Only letters the font draws one by one are placed by their advances and kerning alone;
    // shaping may join letters on either side of the change into one glyph.
    const bool oneByOne = font.styleStrategy() & QFont::PreferNoShaping;
    constexpr qsizetype kShortChange = 4;
    bool endStays = false;
    qreal endAt = 0;
    if (oneByOne && sameAtEnd > 0 && before.size() - sameAtEnd - same <= kShortChange &&
        after.size() - sameAtEnd - same <= kShortChange) {
        const auto toEnd = [&](const QString& text) {
            const qsizetype endStart = text.size() - sameAtEnd;
            return advanceBeforeLast(font, metrics,
                                     QStringView(text).mid(lastShared, endStart - lastShared + 1));
        };
        const qreal advance = toEnd(after);
        endStays = advance == toEnd(before);
        endAt = start + advance;
    }
    // Every changed letter starts right of the last shared one's start, but its ink may reach
    // further left by its left bearing, and past its room on the right by its right bearing.
    qreal leftReach = 0;
    qreal rightReach = 0;
    for (const QString* text : {&before, &after}) {
        const qsizetype end = endStays ? text->size() - sameAtEnd : text->size();
        for (qsizetype i = same; i < end; ++i) {
            leftReach = std::min(leftReach, metrics.leftBearing(text->at(i)));
            if (endStays)
                rightReach = std::max(rightReach, -metrics.rightBearing(text->at(i)));
        }
    }
    // A pixel more on either side for a glyph placed between two pixels.
    changed.from = same < 2 ? 0 : std::max(0, int(std::floor(start + leftReach)) - 1);
    if (endStays) {
        // Kerning against the first letter of the end may pull that letter under the last changed
        // one, never by more than its own room.
        const qreal right = endAt + metrics.horizontalAdvance(after[after.size() - sameAtEnd]) + rightReach;
        changed.to = int(std::ceil(right)) + 1;
    }
    // The letters of the new text whose ink may reach those columns: from the last shared one (or
    // one before it whose ink leans into them) to the first of the end (or one after it whose ink
    // leans back into them), each placed as in the whole text. A letter's ink is taken to reach a
    // pixel further, for a glyph placed between two pixels.
    if (!oneByOne)
        return changed;
    constexpr int kLeaning = 3;
    qsizetype first = lastShared;
    qreal x = start;
    for (int looked = 0; first > 0; ++looked) {
        const qsizetype k = first - 1;
        const qreal at = advanceBeforeLast(font, metrics, QStringView(after).left(k + 1));
        const QChar c = after[k];
        if (at + metrics.horizontalAdvance(c) - metrics.rightBearing(c) + 1 <= changed.from)
            break;
        if (looked == kLeaning)
            return changed;
        first = k;
        x = at;
    }
    qsizetype end = after.size();
    if (changed.to >= 0) {
        end = after.size() - sameAtEnd + 1;
        for (int looked = 0; end < after.size(); ++looked) {
            const qreal at =
                start +
                advanceBeforeLast(font, metrics, QStringView(after).mid(lastShared, end - lastShared + 1));
            if (at + metrics.leftBearing(after[end]) - 1 >= changed.to)
                break;
            if (looked == kLeaning)
                return changed;
            ++end;
        }
    }
    changed.first = first;
    changed.count = end - first;
    changed.x = x;
    return changed;
}

void TextRepaint::Repaint::update(QWidget* widget, const QRect& area, const QString& before,
                                  const QString& after) {
    if (before == after)
        return;
    m_changed = widget->layoutDirection() == Qt::LeftToRight ? changedColumns(widget->font(), before, after)
                                                             : Changed{};
    m_text = after;
    m_area = area;
    m_strip = QRect();
    if (m_changed.from < 0) {
        widget->update(area);
        return;
    }
    m_strip = area;
    m_strip.setLeft(area.left() + m_changed.from);
    if (m_changed.to >= 0)
        m_strip.setRight(std::min(area.right(), area.left() + m_changed.to - 1));
    if (m_strip.isValid())
        widget->update(m_strip);
}

TextRepaint::Drawing TextRepaint::Repaint::drawing(const QRect& dirty, const QRect& area,
                                                   const QString& text) const {
    // Only a paint within the strip the last change asked for, of the text it left: any other
    // (an uncovered window, two changes before one paint) draws the whole text.
    if (m_changed.count <= 0 || !m_strip.isValid() || area != m_area || !m_strip.contains(dirty) ||
        text != m_text)
        return {area, text};
    const int whole = int(std::floor(m_changed.x));
    QRect rect = area;
    rect.setLeft(area.left() + whole);
    return {rect, text.mid(m_changed.first, m_changed.count), m_changed.x - whole, true};
}
