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
    static std::array<Measured, 16> kept;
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
    constexpr qsizetype kShortChange = 4;
    bool endStays = false;
    qreal endAt = 0;
    if (sameAtEnd > 0 && before.size() - sameAtEnd - same <= kShortChange &&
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
    return changed;
}

void TextRepaint::updateChanged(QWidget* widget, const QRect& area, const QString& before,
                                const QString& after) {
    if (before == after)
        return;
    const Changed changed = widget->layoutDirection() == Qt::LeftToRight
                                ? changedColumns(widget->font(), before, after)
                                : Changed{};
    if (changed.from < 0) {
        widget->update(area);
        return;
    }
    QRect strip = area;
    strip.setLeft(area.left() + changed.from);
    if (changed.to >= 0)
        strip.setRight(std::min(area.right(), area.left() + changed.to - 1));
    if (strip.isValid())
        widget->update(strip);
}
