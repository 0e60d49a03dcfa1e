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

/// The advance of all but the last of the first `length` letters of `text`, measured on those
/// letters alone: the kerning of each pair is within them. The counts of a transfer's rows share
/// their beginnings from one row to the next, so the last few measured are kept.
qreal prefixAdvance(const QFont& font, const QFontMetricsF& metrics, const QString& text, qsizetype length) {
    struct Measured {
        QFont font;
        QString prefix;
        qreal advance = 0;
    };
    static std::array<Measured, 8> kept;
    static std::size_t next = 0;
    const QStringView prefix = QStringView(text).left(length);
    for (const Measured& m : kept)
        if (m.prefix.size() == length && m.prefix == prefix && m.font == font)
            return m.advance;
    Measured& m = kept[next];
    next = (next + 1) % kept.size();
    m.font = font;
    m.prefix = prefix.toString();
    m.advance = metrics.horizontalAdvance(m.prefix, int(length - 1));
    return m.advance;
}
} // namespace

void TextRepaint::preferPlainText(QWidget* widget) {
    // Only the strategy is set on the widget's font: family and size still follow its parent.
    QFont font;
    font.setStyleStrategy(QFont::PreferNoShaping);
    widget->setFont(font);
}

int TextRepaint::sameUpTo(const QFont& font, const QString& before, const QString& after) {
    if (!drawnLetterByLetter(before) || !drawnLetterByLetter(after))
        return -1;
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype same = 0;
    while (same < shorter && before[same] == after[same])
        ++same;
    if (same < 2)
        return 0;
    // From the start of the last letter the two share: kerning against the first changed letter
    // may move that one left. Every changed letter starts right of there, but its ink may reach
    // further left by its left bearing. A pixel more for a glyph placed between two pixels.
    const QFontMetricsF metrics(font);
    qreal reach = 0;
    for (const QString* text : {&before, &after})
        for (qsizetype i = same; i < text->size(); ++i)
            reach = std::min(reach, metrics.leftBearing(text->at(i)));
    const qreal x = prefixAdvance(font, metrics, after, same) + reach;
    return std::max(0, int(std::floor(x)) - 1);
}

void TextRepaint::updateChanged(QWidget* widget, const QRect& area, const QString& before,
                                const QString& after) {
    if (before == after)
        return;
    const int same =
        widget->layoutDirection() == Qt::LeftToRight ? sameUpTo(widget->font(), before, after) : -1;
    if (same <= 0) {
        widget->update(area);
        return;
    }
    QRect changed = area;
    changed.setLeft(area.left() + same);
    if (changed.isValid())
        widget->update(changed);
}
