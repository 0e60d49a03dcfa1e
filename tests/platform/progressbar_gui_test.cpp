// A bar repainted from its kept drawings must show exactly what the style draws, wherever its end
// lies and whatever part of it is repainted.

#include "platform/ProgressBar.h"
#include "platform/WithoutRepaint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Bars {
    explicit Bars(QStyle* style, QSize size, int maximum) {
        for (QProgressBar* bar : {static_cast<QProgressBar*>(&kept), &plain}) {
            bar->setStyle(style);
            bar->setTextVisible(false);
            bar->setRange(0, maximum);
            bar->resize(size);
        }
    }
    void setValue(int value) {
        kept.setValue(value);
        plain.setValue(value);
    }
    ProgressBar kept;
    QProgressBar plain;
};

QImage rendered(QWidget& bar, const QRect& area) {
    QImage image(bar.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(10, 200, 30));
    bar.render(&image, QPoint(), QRegion(area));
    return image;
}

// The repaint a bar gets as its value moves on: the strip from the old end of the filled part to
// the new one, with a few columns more either side.
QRect stripBetween(const QProgressBar& bar, int before, int after) {
    const int span = bar.maximum() - bar.minimum();
    const int width = bar.contentsRect().width();
    const int from = bar.contentsRect().left() + std::min(before, after) * width / span - 8;
    const int to = bar.contentsRect().left() + std::max(before, after) * width / span + 8;
    return QRect(from, 0, to - from + 1, bar.height());
}

std::unique_ptr<QStyle> fusion() {
    std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    EXPECT_TRUE(style);
    return style;
}

} // namespace

TEST(ProgressBar, EveryStepLooksAsTheStyleDrawsIt) {
    const auto style = fusion();
    ASSERT_TRUE(style);
    struct Case {
        QSize size;
        int maximum;
    };
    // Bars as wide as the progress window's and others, with fewer steps than pixels, as many and
    // many more.
    const Case cases[] = {{{297, 13}, 128}, {{297, 13}, 7}, {{297, 13}, 1000},
                          {{120, 20}, 120}, {{400, 24}, 3}, {{400, 24}, 401}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << "x" << c.size.height() << " of " << c.maximum);
        Bars bars(style.get(), c.size, c.maximum);
        const QRect middle(bars.kept.contentsRect().left() + 8, 0, bars.kept.contentsRect().width() - 16,
                           c.size.height());
        int fromDrawings = 0;
        for (int value = 0; value <= c.maximum; ++value) {
            bars.setValue(value);
            const QRect strip = stripBetween(bars.plain, std::max(value - 1, 0), value);
            for (const QRect& area : {strip, middle, bars.plain.rect()}) {
                const QImage expected = rendered(bars.plain, area);
                const QImage actual = rendered(bars.kept, area);
                if (actual != expected) {
                    ADD_FAILURE() << "value " << value << ", area from " << area.left() << " to "
                                  << area.right();
                    return;
                }
                fromDrawings += bars.kept.paintedFromDrawings();
            }
        }
        // Most steps of a long bar are copied, their strip and the bar's middle alike.
        if (c.size.width() >= 297 && c.maximum >= 100) {
            EXPECT_GT(fromDrawings, c.maximum * 3 / 2);
        }
    }
}

TEST(ProgressBar, TheKeptDrawingsFollowThePaletteStateAndSize) {
    const auto style = fusion();
    ASSERT_TRUE(style);
    Bars bars(style.get(), QSize(297, 13), 128);
    const auto check = [&](const char* what) {
        SCOPED_TRACE(what);
        bars.setValue(64);
        const QRect strip = stripBetween(bars.plain, 63, 64);
        const QImage actual = rendered(bars.kept, strip);
        EXPECT_TRUE(bars.kept.paintedFromDrawings());
        EXPECT_EQ(actual, rendered(bars.plain, strip));
    };
    check("as made");
    QPalette red = bars.plain.palette();
    red.setColor(QPalette::Highlight, Qt::red);
    bars.kept.setPalette(red);
    bars.plain.setPalette(red);
    check("another highlight");
    bars.kept.setEnabled(false);
    bars.plain.setEnabled(false);
    check("disabled");
    bars.kept.resize(200, 20);
    bars.plain.resize(200, 20);
    check("another size");

    // Bars alike share their drawings; a bar of another palette has its own, and so has a bar of a
    // style made after another was deleted.
    const auto looksAsDrawn = [](Bars& b, int value) {
        b.setValue(value);
        const QRect middle(40, 0, 120, 20);
        EXPECT_EQ(rendered(b.kept, middle), rendered(b.plain, middle)) << value;
        EXPECT_TRUE(b.kept.paintedFromDrawings()) << value;
    };
    Bars alike(style.get(), QSize(200, 20), 128);
    alike.kept.setPalette(red);
    alike.plain.setPalette(red);
    alike.kept.setEnabled(false);
    alike.plain.setEnabled(false);
    for (int value : {64, 0, 1, 127, 128})
        looksAsDrawn(alike, value);
    Bars other(style.get(), QSize(200, 20), 128);
    for (int value : {64, 0, 128})
        looksAsDrawn(other, value);
    for (const Qt::GlobalColor highlight : {Qt::blue, Qt::green, Qt::blue}) {
        const auto next = fusion();
        ASSERT_TRUE(next);
        Bars later(next.get(), QSize(200, 20), 128);
        QPalette own = later.plain.palette();
        own.setColor(QPalette::Highlight, highlight);
        later.kept.setPalette(own);
        later.plain.setPalette(own);
        looksAsDrawn(later, 100);
    }
}

// An empty and a full bar, and a bar whose end lies near either of its ends, are copied too: from
// the style's drawing of the bar filled exactly so far.
TEST(ProgressBar, EndsNearTheEdgesAreCopiedFromTheirOwnDrawings) {
    const auto style = fusion();
    ASSERT_TRUE(style);
    Bars bars(style.get(), QSize(297, 13), 128);
    // The bar's middle, and the columns next to either end's own.
    const QRect areas[] = {{20, 0, 257, 13}, {4, 0, 30, 13}, {263, 0, 30, 13}};
    for (int value : {0, 1, 2, 3, 125, 126, 127, 128, 1, 0}) {
        bars.setValue(value);
        for (const QRect& area : areas) {
            EXPECT_EQ(rendered(bars.kept, area), rendered(bars.plain, area)) << value;
            EXPECT_TRUE(bars.kept.paintedFromDrawings()) << value;
        }
    }
}

// A bar emptied for its next item, or repainted whole for any other reason, is drawn by the style
// the first time; the next time it looks the same over the same pixels of its window, it is copied
// from that.
TEST(ProgressBar, AWholeBarIsCopiedFromTheStylesLastPaintOverTheSamePixels) {
    const auto style = fusion();
    ASSERT_TRUE(style);
    // A window that paints its own background, in a colour of its choice.
    struct Window : QWidget {
        QColor colour{10, 200, 30};
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
    } window;
    window.resize(320, 60);
    ProgressBar kept(&window);
    QProgressBar plain(&window);
    for (QProgressBar* bar : {static_cast<QProgressBar*>(&kept), &plain}) {
        bar->setStyle(style.get());
        bar->setTextVisible(false);
        bar->setRange(0, 1000);
    }
    kept.setGeometry(10, 10, 297, 13);
    plain.setGeometry(10, 35, 297, 13);
    // Shown half full.
    kept.setValue(500);
    plain.setValue(500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&](const QWidget& bar) {
        return window.screen()
            ->grabWindow(window.winId(), bar.x(), bar.y(), bar.width(), bar.height())
            .toImage();
    };
    // Emptied, begun (no column filled yet, and still unlike an empty bar) and complete; and
    // again.
    struct Step {
        int value;
        bool copied;
    };
    const auto check = [&](std::initializer_list<Step> steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.value);
            // As the progress window changes them: each repainted whole at its new value, once.
            for (QProgressBar* bar : {static_cast<QProgressBar*>(&kept), &plain}) {
                withoutRepaint(bar, [&] { bar->setValue(step.value); });
                bar->repaint();
            }
            EXPECT_EQ(shown(kept), shown(plain));
            EXPECT_EQ(kept.paintedFromDrawings(), step.copied);
        }
    };
    check({{0, false}, {1, false}, {1000, false}, {0, true}, {1, true}, {1000, true}});
    // Over other pixels the style draws it again, once.
    window.colour = QColor(128, 128, 128);
    window.update();
    QApplication::processEvents();
    EXPECT_EQ(shown(kept), shown(plain));
    check({{0, false}, {1000, true}, {0, true}});
}

TEST(ProgressBar, AnyOtherBarIsDrawnByTheStyle) {
    const auto style = fusion();
    ASSERT_TRUE(style);
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    struct Case {
        const char* what;
        std::function<void(QProgressBar&)> set;
    };
    const Case cases[] = {
        {"labelled", [](QProgressBar& bar) { bar.setTextVisible(true); }},
        {"inverted", [](QProgressBar& bar) { bar.setInvertedAppearance(true); }},
        {"right to left", [](QProgressBar& bar) { bar.setLayoutDirection(Qt::RightToLeft); }},
        {"vertical",
         [](QProgressBar& bar) {
             bar.setOrientation(Qt::Vertical);
             bar.resize(13, 297);
         }},
        {"another style", [&](QProgressBar& bar) { bar.setStyle(windows.get()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bars bars(style.get(), QSize(297, 13), 128);
        bars.setValue(64);
        c.set(bars.kept);
        c.set(bars.plain);
        const QRect strip = stripBetween(bars.plain, 63, 64);
        const QImage actual = rendered(bars.kept, strip);
        EXPECT_FALSE(bars.kept.paintedFromDrawings());
        EXPECT_EQ(actual, rendered(bars.plain, strip));
    }
}
