// A text that changed in place is repainted only where its drawing differs: whatever lies left of
// the first column repainted, and right of the last, must look the same in both drawings, at any
// font, kerning and glyph overhang.

#include "platform/TextRepaint.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QImage drawn(const QFont& font, const QString& text, int width) {
    QImage image(width, QFontMetricsF(font).height() * 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

/// The leftmost column where the two images differ, or their width when none does.
int firstDifferingColumn(const QImage& a, const QImage& b) {
    for (int x = 0; x < a.width(); ++x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
    return a.width();
}

/// The rightmost column where the two images differ, or -1 when none does.
int lastDifferingColumn(const QImage& a, const QImage& b) {
    for (int x = a.width() - 1; x >= 0; --x)
        for (int y = 0; y < a.height(); ++y)
            if (a.pixel(x, y) != b.pixel(x, y))
                return x;
    return -1;
}

struct Case {
    const char* before;
    const char* after;
};

// Counts as a transfer shows them, and neighbours that kern or whose ink leans over the next
// letter's place, before, inside and after the change: "AV", "To", "f", "j", italic.
const Case cases[] = {
    {"Downloading Index Table Row 9 of 128 Rows", "Downloading Index Table Row 10 of 128 Rows"},
    {"Downloading Index Table Row 127 of 128 Rows", "Downloading Index Table Row 128 of 128 Rows"},
    {"Downloading Item 11 of 40 Total", "Downloading Item 7 of 40 Total"},
    {"Downloading Item 57 of 190 Total", "Downloading Item 58 of 190 Total"},
    {"7 of 16 Rows", "8 of 16 Rows"},
    {"Uploading AVAV", "Uploading AVAT"},
    {"Table To", "Table Ta"},
    {"Item TA end", "Item VA end"},
    {"Item AT end", "Item AV end"},
    {"Row 7A", "Row 1A"},
    {"Row TA end", "Row YA end"}, // as wide as each other, one pulls the "A" under it
    {"Step f1", "Step fj"},
    {"Step fffff", "Step ffffj"},
    {"Step af ly", "Step aj ly"},
    {"Table ffj", "Table fjj"},
    {"Step 1j", "Step 1jjj"},
    {"Short", "Shorter text after it"},
    {"A longer text before the short one", "A lo"},
    {"Downloa\u2026ow 3 of 128 Rows", "Downloa\u2026ow 4 of 128 Rows"},
};

/// The default font drawn letter by letter as the transfer's texts are, in italic, large and with
/// its letters spaced, and the default font shaped.
QList<QFont> fonts() {
    QFont plain;
    plain.setStyleStrategy(QFont::PreferNoShaping);
    QFont italic = plain;
    italic.setItalic(true);
    QFont large = plain;
    large.setPointSize(20);
    QFont spaced = plain;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return {plain, italic, large, spaced, QFont()};
}

QFont plainFont() {
    return fonts().constFirst();
}

/// Runs `check` on every pair of the table in every font, with the width of an image that holds
/// either text.
template <class Check> void forEveryCase(Check check) {
    for (const QFont& font : fonts()) {
        for (const Case& c : cases) {
            const QString before = QString::fromUtf8(c.before);
            const QString after = QString::fromUtf8(c.after);
            SCOPED_TRACE(::testing::Message()
                         << font.toString().toStdString() << ": " << c.before << " -> " << c.after);
            check(font, before, after, int(QFontMetricsF(font).horizontalAdvance(before + after)) + 40);
        }
    }
}

} // namespace

TEST(TextRepaint, NothingOutsideTheChangedColumnsChanges) {
    forEveryCase([](const QFont& font, const QString& before, const QString& after, int width) {
        const TextRepaint::Changed changed = TextRepaint::changedColumns(font, before, after);
        ASSERT_GE(changed.from, 0);
        const QImage a = drawn(font, before, width);
        const QImage b = drawn(font, after, width);
        EXPECT_LE(changed.from, firstDifferingColumn(a, b));
        if (changed.to >= 0) {
            EXPECT_GT(changed.to, changed.from);
            EXPECT_GT(changed.to, lastDifferingColumn(a, b));
        }
    });
    // Where the texts share a long beginning, only its end is painted again; where they also share
    // their end, only the count.
    const QString row127 = QStringLiteral("Downloading Index Table Row 127 of 128 Rows");
    const TextRepaint::Changed count = TextRepaint::changedColumns(
        plainFont(), row127, QStringLiteral("Downloading Index Table Row 128 of 128 Rows"));
    const QFontMetricsF metrics{plainFont()};
    EXPECT_GT(count.from, metrics.horizontalAdvance(row127) / 2);
    EXPECT_GE(count.to, 0);
    EXPECT_LT(count.to, metrics.horizontalAdvance(QStringLiteral("Downloading Index Table Row 127 of")));
    // A count that gains a digit moves what follows it.
    EXPECT_EQ(TextRepaint::changedColumns(plainFont(), QStringLiteral("Row 9 of 128 Rows"),
                                          QStringLiteral("Row 10 of 128 Rows"))
                  .to,
              -1);
}

TEST(TextRepaint, AChangeThatMayShowAnywhereRepaintsTheWhole) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"Row 1", "Row 2\tof 3"},             // a tab moves what follows
        {"&Download 1", "&Download 2"},       // a mnemonic
        {"<b>Row</b> 1", "<b>Row</b> 2"},     // rich text
        {"Zeile 1 \u05d0", "Zeile 2 \u05d0"}, // a right-to-left script
        {"\u0915\u093f 1", "\u0915\u093f 2"}, // a script whose letters are shaped together
        {"Row 1 e\u0301", "Row 2 e\u0301"},   // a combining accent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(
            TextRepaint::changedColumns(QFont(), QString::fromUtf8(c.before), QString::fromUtf8(c.after))
                .from,
            -1);
    }
}

TEST(TextRepaint, ACountMeasuredInOneFontIsMeasuredAgainInAnother) {
    // The same rows counted in a large font and then in a small one: the small one's beginning is
    // shorter, and nothing left of the point may differ in its own drawing.
    QFont large;
    large.setPointSize(24);
    const QString before = QStringLiteral("Uploading Zone Table Row 41 of 64 Rows");
    const QString after = QStringLiteral("Uploading Zone Table Row 42 of 64 Rows");
    const int inLarge = TextRepaint::changedColumns(large, before, after).from;
    const QFont small;
    const int inSmall = TextRepaint::changedColumns(small, before, after).from;
    EXPECT_LT(inSmall, inLarge);
    const int width = int(QFontMetricsF(small).horizontalAdvance(before)) + 40;
    EXPECT_LE(inSmall, firstDifferingColumn(drawn(small, before, width), drawn(small, after, width)));
}

TEST(TextRepaint, ARepaintDrawsOnlyTheLettersItNeedsAndShowsWhatTheWholeTextDraws) {
    int drawnInPart = 0;
    forEveryCase([&](const QFont& font, const QString& before, const QString& after, int width) {
        QImage shown = drawn(font, before, width);
        QWidget widget;
        widget.setFont(font);
        TextRepaint::Repaint repaint;
        repaint.update(&widget, shown.rect(), before, after);
        const QRect strip = repaint.strip();
        ASSERT_TRUE(strip.isValid());
        const TextRepaint::Drawing drawing = repaint.drawing(strip, shown.rect(), after);
        {
            // What a widget's paint of the strip does.
            QPainter painter(&shown);
            painter.setClipRect(strip);
            painter.fillRect(strip, Qt::white);
            painter.setFont(font);
            painter.setPen(Qt::black);
            if (drawing.letters)
                painter.translate(drawing.shift, 0);
            painter.drawText(drawing.rect,
                             Qt::AlignLeft | Qt::AlignVCenter | (drawing.letters ? Qt::TextDontClip : 0),
                             drawing.text);
        }
        EXPECT_EQ(shown, drawn(font, after, width));
        if (drawing.letters)
            ++drawnInPart;
    });
    EXPECT_GE(drawnInPart, 40);
    // A count's repaint draws a few letters around it, and a paint beyond its strip, or of another
    // text, draws the whole text.
    QWidget widget;
    widget.setFont(plainFont());
    const QRect area(0, 0, 400, 20);
    TextRepaint::Repaint repaint;
    const QString after = QStringLiteral("Downloading Index Table Row 128 of 128 Rows");
    repaint.update(&widget, area, QStringLiteral("Downloading Index Table Row 127 of 128 Rows"), after);
    EXPECT_TRUE(repaint.drawing(repaint.strip(), area, after).letters);
    EXPECT_LE(repaint.drawing(repaint.strip(), area, after).text.size(), 6);
    EXPECT_FALSE(repaint.drawing(repaint.strip().adjusted(-1, 0, 0, 0), area, after).letters);
    EXPECT_FALSE(repaint.drawing(repaint.strip(), area, after + QLatin1Char('.')).letters);
    EXPECT_EQ(repaint.drawing(area, area, after).text, after);
}

TEST(TextRepaint, APlainWidthIsWhatTheFontMeasures) {
    // Each text twice, and the fonts one after another, so that letters measured in one text, and
    // in another font, are measured again only where they must be.
    for (int round = 0; round < 2; ++round) {
        for (const QFont& font : fonts()) {
            const bool oneByOne = font.styleStrategy() & QFont::PreferNoShaping;
            for (const Case& c : cases) {
                for (const char* text : {c.before, c.after}) {
                    SCOPED_TRACE(::testing::Message() << font.toString().toStdString() << ": " << text);
                    const QString letters = QString::fromUtf8(text);
                    EXPECT_EQ(TextRepaint::plainWidth(font, letters),
                              oneByOne ? QFontMetricsF(font).horizontalAdvance(letters) : -1);
                }
            }
        }
    }
    // Only a text the font draws letter by letter, and all of it.
    for (const char* text : {"Row 1\tof 3", "Row \xc2\x9c 1", "&Row 1", "Zeile 1 \u05d0", "Row 1 e\u0301"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextRepaint::plainWidth(plainFont(), QString::fromUtf8(text)), -1);
    }
}

/// `text` shortened in the middle as the font's metrics shorten it.
void expectShortenedAlike(const QFont& font, const QString& text, int width) {
    SCOPED_TRACE(::testing::Message()
                 << font.toString().toStdString() << " at " << width << ": " << text.toStdString());
    EXPECT_EQ(TextRepaint::elidedInTheMiddle(font, text, width).toStdString(),
              QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width).toStdString());
}

/// The same, and so with a narrower and a wider letter in place of the last one the shortening
/// measured at either end (beside the ellipsis).
void expectShortenedAsTheFontShortens(const QFont& font, const QString& text, int width) {
    expectShortenedAlike(font, text, width);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width);
    if (shown == text)
        return;
    qsizetype left = 0;
    while (left < shown.size() && left < text.size() && shown[left] == text[left])
        ++left;
    qsizetype right = 0;
    while (right < shown.size() - left && right < text.size() - left &&
           shown[shown.size() - 1 - right] == text[text.size() - 1 - right])
        ++right;
    for (const qsizetype at : {left, text.size() - 1 - right}) {
        for (const QChar letter : {QLatin1Char('i'), QLatin1Char('W')}) {
            QString other = text;
            other[at] = letter;
            expectShortenedAlike(font, other, width);
        }
    }
}

TEST(TextRepaint, ATextIsShortenedInTheMiddleAsTheFontShortensIt) {
    // Rows counted in the middle of a text, at its end and at its beginning, at widths that leave
    // out more or less of them, down to none and to no room even for the ellipsis.
    QStringList texts;
    for (int row = 1; row <= 130; row += 9)
        texts << QStringLiteral("System Status: Downloading Index Table Row %1 of 128 Rows").arg(row);
    for (int row = 95; row <= 130; row += 7)
        texts << QStringLiteral("System Status: Uploading rows of the Index Table, %1").arg(row);
    for (int row = 95; row <= 130; row += 7)
        texts << QStringLiteral("%1 rows of the Index Table uploaded").arg(row);
    texts << QStringLiteral("W") << QStringLiteral("Online") << QStringLiteral("AVATAR To ffj Ta.")
          << QStringLiteral("System Status: Polling to Go Online...");
    for (const QFont& font : fonts())
        for (const int width : {0, 5, 12, 60, 150, 231, 300})
            for (const QString& text : texts)
                expectShortenedAsTheFontShortens(font, text, width);
    // Every font here drawn letter by letter, those without an ellipsis of their own too.
    for (const QString& family : QFontDatabase::families()) {
        QFont font(family);
        font.setStyleStrategy(QFont::PreferNoShaping);
        for (const int width : {40, 150, 231})
            expectShortenedAsTheFontShortens(font, texts.constFirst(), width);
    }
    // Letters of one width, spaced by a few 64ths of a pixel, at every width up to the text's: at
    // some, the letters kept and the ellipsis fill the width exactly.
    QFont fixed = plainFont();
    fixed.setFamily(QStringLiteral("Monospace"));
    fixed.setFixedPitch(true);
    for (const int spacing : {0, 9, 36, 64}) {
        fixed.setLetterSpacing(QFont::AbsoluteSpacing, spacing / 64.0);
        for (int width = 0; width <= QFontMetrics(fixed).horizontalAdvance(texts.constFirst()); ++width)
            expectShortenedAlike(fixed, texts.constFirst(), width);
    }
}
