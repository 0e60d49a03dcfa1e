#include "platform/TextRepaint.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QRect>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// Latin with its extensions, and the ellipsis of a shortened text, are drawn letter by letter:
// each glyph placed by its advance and the font's kerning alone. Below a space are the control
// characters (a tab moves what follows), and so are those from delete to before the no-break space
// (one of them cuts a text's measurement short); '&' may be a mnemonic and '<' may start rich text.
bool drawnLetterByLetter(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 0x20 && u < 0x2B0 && !(u >= 0x7F && u < 0xA0) && u != u'&' && u != u'<') || u == 0x2026;
    });
}

/// How many letters `a` and `b` begin with alike, and how many they end with alike after those.
std::pair<qsizetype, qsizetype> sameEnds(const QString& a, const QString& b) {
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype begin = 0;
    while (begin < shorter && a[begin] == b[begin])
        ++begin;
    qsizetype end = 0;
    while (end < shorter - begin && a[a.size() - 1 - end] == b[b.size() - 1 - end])
        ++end;
    return {begin, end};
}

bool drawnOneByOne(const QFont& font) {
    return font.styleStrategy() & QFont::PreferNoShaping;
}

/// What a font drawn letter by letter measures for each letter, kept while the font is in use. Such
/// a text is as wide as its letters' advances, each with its kerning against the letter after it:
/// so each letter is measured once, and each pair of letters once, however many texts they are in.
class LetterMetrics {
public:
    /// The kept measurements of `font`.
    static LetterMetrics& of(const QFont& font) {
        static std::array<LetterMetrics, 4> kept;
        static std::size_t next = 0;
        for (LetterMetrics& m : kept)
            if (m.m_font && *m.m_font == font)
                return m;
        LetterMetrics& m = kept[next];
        next = (next + 1) % kept.size();
        m.reset(font);
        return m;
    }

    /// The advance of the first `count` of `letters`, as they are placed among them.
    qreal advance(QStringView letters, qsizetype count) {
        qreal sum = 0;
        for (qsizetype i = 0; i < count; ++i)
            sum +=
                i + 1 < letters.size() ? pairAdvance(letters[i], letters[i + 1]) : letter(letters[i]).alone;
        return sum;
    }
    /// What the metrics put in place of the letters a text shortened leaves out (the font's
    /// ellipsis, else three full stops, else nothing), at its advance; none when it is something
    /// else, and only the metrics can shorten a text.
    struct Ellipsis {
        QString text;
        qreal width = 0;
    };
    const std::optional<Ellipsis>& ellipsis() {
        if (!m_ellipsisKnown) {
            m_ellipsisKnown = true;
            // The metrics' own shortening of a row of letters shows which it is.
            const QString row(40, QLatin1Char('x'));
            const QString shortened = QFontMetrics(*m_font).elidedText(
                row, Qt::ElideRight, int(10 * m_metrics->horizontalAdvance(row) / 40));
            qsizetype kept = 0;
            while (kept < shortened.size() && shortened[kept] == QLatin1Char('x'))
                ++kept;
            const QString mark = shortened.mid(kept);
            if (kept > 0 && kept < row.size()) {
                if (mark == QString(QChar(0x2026)))
                    m_ellipsis = Ellipsis{mark, m_metrics->horizontalAdvance(QChar(0x2026))};
                else if (mark == QLatin1String("..."))
                    m_ellipsis = Ellipsis{mark, 3 * m_metrics->horizontalAdvance(QLatin1Char('.'))};
                else if (mark.isEmpty())
                    m_ellipsis = Ellipsis{};
            }
        }
        return m_ellipsis;
    }
    qreal leftBearing(QChar c) { return letter(c).leftBearing; }
    qreal rightBearing(QChar c) { return letter(c).rightBearing; }
    /// The letter's advance as the font's metrics give it for a letter.
    qreal letterAdvance(QChar c) { return letter(c).advance; }

private:
    struct Letter {
        qreal alone = 0;
        qreal advance = 0;
        qreal leftBearing = 0;
        qreal rightBearing = 0;
    };

    void reset(const QFont& font) {
        m_font = font;
        m_metrics.emplace(font);
        m_pairs.clear();
        m_letters.clear();
        m_ellipsis.reset();
        m_ellipsisKnown = false;
    }
    // A text may bring letters without end; the measurements of a handful of texts are kept.
    static constexpr qsizetype kKept = 4096;

    const Letter& letter(QChar c) {
        auto found = m_letters.constFind(c.unicode());
        if (found != m_letters.constEnd())
            return *found;
        if (m_letters.size() >= kKept)
            m_letters.clear();
        const QString alone(c);
        return *m_letters.insert(c.unicode(),
                                 {m_metrics->horizontalAdvance(alone), m_metrics->horizontalAdvance(c),
                                  m_metrics->leftBearing(c), m_metrics->rightBearing(c)});
    }
    qreal pairAdvance(QChar a, QChar b) {
        const quint32 key = (quint32(a.unicode()) << 16) | b.unicode();
        auto found = m_pairs.constFind(key);
        if (found != m_pairs.constEnd())
            return *found;
        if (m_pairs.size() >= kKept)
            m_pairs.clear();
        const QChar pair[] = {a, b};
        return *m_pairs.insert(key, m_metrics->horizontalAdvance(QString(pair, 2), 1));
    }

    std::optional<QFont> m_font;
    std::optional<QFontMetricsF> m_metrics;
    QHash<quint32, qreal> m_pairs;
    QHash<char16_t, Letter> m_letters;
    std::optional<Ellipsis> m_ellipsis;
    bool m_ellipsisKnown = false;
};

/// The advance of all but the last of `letters`, measured on those letters alone: the kerning of
/// each pair is within them. A font that shapes its letters is measured on the whole of them; a
/// transfer's counts share their beginnings from one row to the next, and each text's letters
/// around its count were measured when it was the new text, so the last few measured are kept.
qreal advanceBeforeLast(const QFont& font, const QFontMetricsF& metrics, QStringView letters) {
    if (drawnOneByOne(font))
        return LetterMetrics::of(font).advance(letters, letters.size() - 1);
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

qreal TextRepaint::plainWidth(const QFont& font, const QString& text) {
    if (!drawnOneByOne(font) || !drawnLetterByLetter(text))
        return -1;
    return LetterMetrics::of(font).advance(text, text.size());
}

QString TextRepaint::elidedInTheMiddle(const QFont& font, const QString& text, int width) {
    const qreal whole = plainWidth(font, text);
    if (whole < 0)
        return QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width);
    const qsizetype length = text.size();
    if (length <= 1 || whole <= width)
        return text;
    LetterMetrics& letters = LetterMetrics::of(font);
    const std::optional<LetterMetrics::Ellipsis>& ellipsis = letters.ellipsis();
    if (!ellipsis)
        return QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width);
    const qreal available = width - ellipsis->width;
    if (available < 0)
        return {};
    // A letter from the left and one from the right in turn, while both sides and the ellipsis
    // fit: the last pair measured is left out.
    qsizetype left = 0;
    qsizetype right = length;
    qreal leftWidth = 0;
    qreal rightWidth = 0;
    for (;;) {
        leftWidth += letters.advance(QStringView(text).mid(left), 1);
        rightWidth += letters.advance(QStringView(text).mid(right - 1), 1);
        if (left + 1 >= length || right - 1 <= 0 || leftWidth + rightWidth >= available)
            break;
        ++left;
        --right;
    }
    return text.left(left) + ellipsis->text + text.mid(right);
}

TextRepaint::Changed TextRepaint::changedColumns(const QFont& font, const QString& before,
                                                 const QString& after) {
    Changed changed;
    if (!drawnLetterByLetter(before) || !drawnLetterByLetter(after))
        return changed;
    const auto [same, sameAtEnd] = sameEnds(before, after);
    const QFontMetricsF metrics(font);
    LetterMetrics& letters = LetterMetrics::of(font);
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
    const bool oneByOne = drawnOneByOne(font);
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
            leftReach = std::min(leftReach, letters.leftBearing(text->at(i)));
            if (endStays)
                rightReach = std::max(rightReach, -letters.rightBearing(text->at(i)));
        }
    }
    // A pixel more on either side for a glyph placed between two pixels.
    changed.from = same < 2 ? 0 : std::max(0, int(std::floor(start + leftReach)) - 1);
    if (endStays) {
        // Kerning against the first letter of the end may pull that letter under the last changed
        // one, never by more than its own room.
        const qreal right = endAt + letters.letterAdvance(after[after.size() - sameAtEnd]) + rightReach;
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
        if (at + letters.letterAdvance(c) - letters.rightBearing(c) + 1 <= changed.from)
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
            if (at + letters.leftBearing(after[end]) - 1 >= changed.to)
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
