/*
 * Draws small pictures with QPainter on a grid of 24 by 24 units and turns them into icons of
 * several pixel sizes. A table maps standard icon names to drawing functions, which share a few
 * colours and helpers for pens, pages, text lines and arrows. A themed icon comes from the
 * desktop's icon theme, with the table's picture handed over as the substitute. The theme set-up
 * changes Qt's global search paths and theme names, so it has to run before the first themed icon
 * is asked for. Pixmaps need the application object to exist already.
 */
#include "platform/Pictures.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QStandardPaths>
#include <functional>

namespace {
const QColor kInk(0x3c, 0x44, 0x4c);
const QColor kPaper(0xfb, 0xfb, 0xf8);
const QColor kBlue(0x35, 0x6d, 0xa8);
const QColor kGreen(0x3b, 0x8a, 0x4e);
const QColor kAmber(0xc8, 0x8a, 0x1c);
const QColor kRed(0xb0, 0x3a, 0x2e);

using Drawing = std::function<void(QPainter&)>;

// The width is in grid units and grows with the painter's scale: the default 1.2 gives a line of
// 0.8 pixels in a 16 pixel icon and 3.2 pixels in a 64 pixel one.
QPen ink(qreal width = 1.2, const QColor& colour = kInk) {
    QPen pen(colour, width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// Leaves its own pen and paper brush set on the painter, so a caller that draws on sets its own
// afterwards. The fold takes 4 units, so `r` must be larger than that both ways.
void sheet(QPainter& p, const QRectF& r) {
    // A page with its top right corner folded.
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 4, r.top());
    page.lineTo(r.right(), r.top() + 4);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawPath(page);
    // The two inner edges of the fold; a polyline is not filled. For a page whose right is 19 and
    // top 2.5 it runs through (15, 2.5), (15, 6.5) and (19, 6.5).
    p.drawPolyline(
        QPolygonF{{r.right() - 4, r.top()}, {r.right() - 4, r.top() + 4}, {r.right(), r.top() + 4}});
}

// Rows start at `top` and lie `step` apart: a top of 7 with 4 rows gives y = 7, 10, 13 and 16. The
// blue pen stays set afterwards.
void lines(QPainter& p, qreal left, qreal right, qreal top, int count, qreal step = 3) {
    p.setPen(ink(1.0, kBlue));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(left, top + i * step), QPointF(right, top + i * step));
}

void arrow(QPainter& p, bool up, const QColor& colour) {
    const qreal tip = up ? 3 : 21;
    const qreal base = up ? 12 : 12;
    // The tip comes first, then around the head and shaft. Upwards the tip is at y = 3 and the
    // shaft ends at 21; downwards the two change places, while the head's base stays at 12.
    QPolygonF head{{12, tip},  {4, base}, {9, base}, {9, up ? 21.0 : 3.0}, {15, up ? 21.0 : 3.0},
                   {15, base}, {20, base}};
    p.setPen(ink(1.2, colour.darker(150)));
    p.setBrush(colour);
    p.drawPolygon(head);
}

void turn(QPainter& p, bool back) {
    // A curved arrow: back (undo) turns to the left, forward (redo) to the right.
    p.save();
    // Mirrors the drawing within the grid: x becomes 24 - x, so the arrow's tip at (2, 5) lands at
    // (22, 5). The translation has to come before the scaling, else the picture falls outside the
    // grid. The save and restore around it keep the flip from whatever the caller draws next.
    if (!back) {
        p.translate(24, 0);
        p.scale(-1, 1);
    }
    QPainterPath path;
    path.moveTo(6, 10);
    path.cubicTo(10, 4, 21, 5, 20, 13);
    path.cubicTo(19.5, 18, 15, 20, 11, 19);
    p.setPen(ink(2.2, kBlue));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(ink(1.0, kBlue.darker(130)));
    p.setBrush(kBlue);
    p.drawPolygon(QPolygonF{{2, 5}, {10, 12}, {3, 14}});
    p.restore();
}

// Built at the first call and kept until the program ends, so the reference and iterators into it
// stay valid. Within a drawing the order matters: later shapes cover earlier ones.
const QHash<QString, Drawing>& drawings() {
    static const QHash<QString, Drawing> table = {
        {QStringLiteral("document-new"),
         [](QPainter& p) {
             sheet(p, QRectF(5, 2.5, 14, 19));
             p.setPen(ink(1.6, kAmber));
             p.drawLine(QPointF(16, 14), QPointF(16, 21));
             p.drawLine(QPointF(12.5, 17.5), QPointF(19.5, 17.5));
         }},
        {QStringLiteral("document-open"),
         [](QPainter& p) {
             p.setPen(ink());
             p.setBrush(kAmber.lighter(130));
             p.drawPolygon(QPolygonF{{2, 5}, {9, 5}, {11, 7}, {20, 7}, {20, 19}, {2, 19}});
             p.setBrush(kAmber);
             // The front, drawn over the lower part of the back so that only the back's top and
             // left edges still show.
             p.drawPolygon(QPolygonF{{2, 19}, {5.5, 10}, {22.5, 10}, {20, 19}});
         }},
        {QStringLiteral("document-save"),
         [](QPainter& p) {
             p.setPen(ink());
             p.setBrush(kBlue);
             p.drawPolygon(QPolygonF{{3, 3}, {18, 3}, {21, 6}, {21, 21}, {3, 21}});
             p.setBrush(kPaper);
             p.drawRect(QRectF(6, 3, 11, 7));
             p.drawRect(QRectF(6, 13, 12, 8));
             p.setBrush(kInk);
             p.drawRect(QRectF(13, 4.5, 2.5, 4));
         }},
        {QStringLiteral("document-print"),
         [](QPainter& p) {
             p.setPen(ink());
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 3, 10, 7));
             p.setBrush(QColor(0x9a, 0xa3, 0xad));
             p.drawRoundedRect(QRectF(2.5, 9, 19, 9), 1.5, 1.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 15, 10, 6.5));
             lines(p, 9, 15, 17.5, 2, 2.2);
             // Without this the light would get the blue outline that lines() left set.
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             p.drawEllipse(QPointF(18.5, 11.5), 1, 1);
         }},
        {QStringLiteral("edit-cut"),
         [](QPainter& p) {
             p.setPen(ink(1.6));
             p.drawLine(QPointF(7, 3), QPointF(15.5, 15));
             p.drawLine(QPointF(17, 3), QPointF(8.5, 15));
             p.setPen(ink(1.8, kRed));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(7, 18), 3.2, 3.2);
             p.drawEllipse(QPointF(17, 18), 3.2, 3.2);
         }},
        {QStringLiteral("edit-copy"),
         [](QPainter& p) {
             sheet(p, QRectF(3, 2.5, 11, 14));
             lines(p, 5, 11, 7, 3);
             // The second page covers the right ends of the first one's lower text lines, so it
             // has to come after them.
             sheet(p, QRectF(10, 7.5, 11, 14));
             lines(p, 12, 18, 12, 3);
         }},
        {QStringLiteral("edit-paste"),
         [](QPainter& p) {
             p.setPen(ink());
             p.setBrush(kAmber);
             p.drawRoundedRect(QRectF(3, 4, 14, 17), 1.5, 1.5);
             p.setBrush(QColor(0x9a, 0xa3, 0xad));
             p.drawRoundedRect(QRectF(7, 2.5, 6, 3.5), 1, 1);
             sheet(p, QRectF(10, 9, 11, 12.5));
             lines(p, 12, 18, 13, 3);
         }},
        {QStringLiteral("edit-undo"), [](QPainter& p) { turn(p, true); }},
        {QStringLiteral("edit-redo"), [](QPainter& p) { turn(p, false); }},
        {QStringLiteral("go-up"), [](QPainter& p) { arrow(p, true, kGreen); }},
        {QStringLiteral("go-down"), [](QPainter& p) { arrow(p, false, kBlue); }},
        {QStringLiteral("media-playback-start"),
         [](QPainter& p) {
             p.setPen(ink(1.2, kGreen.darker(150)));
             p.setBrush(kGreen);
             p.drawPolygon(QPolygonF{{6, 3.5}, {20, 12}, {6, 20.5}});
         }},
        {QStringLiteral("format-justify-fill"),
         [](QPainter& p) {
             // A table of steps.
             p.setPen(ink());
             p.setBrush(kPaper);
             p.drawRect(QRectF(2.5, 3.5, 19, 17));
             p.setBrush(kBlue.lighter(160));
             p.drawRect(QRectF(2.5, 3.5, 19, 4));
             p.setPen(ink(1.0));
             for (qreal y : {11.5, 15.5})
                 p.drawLine(QPointF(2.5, y), QPointF(21.5, y));
             p.drawLine(QPointF(8, 3.5), QPointF(8, 20.5));
         }},
        {QStringLiteral("preferences-system"),
         [](QPainter& p) {
             // Three sliders.
             p.setPen(ink(1.4));
             for (qreal x : {6.0, 12.0, 18.0})
                 p.drawLine(QPointF(x, 3), QPointF(x, 21));
             p.setPen(ink(1.0, kAmber.darker(150)));
             p.setBrush(kAmber);
             // The height of each knob's middle, in the order of the x positions below, which must
             // be as many. The first knob, at 14, spans y = 12.2 to 15.8.
             const qreal knobs[] = {14, 7, 16};
             int i = 0;
             for (qreal x : {6.0, 12.0, 18.0})
                 p.drawRoundedRect(QRectF(x - 3, knobs[i++] - 1.8, 6, 3.6), 1, 1);
         }},
        {QStringLiteral("utilities-system-monitor"),
         [](QPainter& p) {
             p.setPen(ink());
             p.setBrush(QColor(0x26, 0x2c, 0x33));
             p.drawRoundedRect(QRectF(2.5, 3.5, 19, 15), 1.5, 1.5);
             p.setPen(ink(1.5, QColor(0x6c, 0xd0, 0x7c)));
             p.drawPolyline(QPolygonF{{4.5, 13}, {8, 13}, {10, 7}, {13, 16}, {15, 10}, {19.5, 10}});
             p.setPen(ink());
             p.drawLine(QPointF(8, 21), QPointF(16, 21));
         }},
        {QStringLiteral("accessories-text-editor"),
         [](QPainter& p) {
             sheet(p, QRectF(3, 2.5, 14, 19));
             lines(p, 5.5, 13.5, 7, 4);
             p.setPen(ink(1.0, kAmber.darker(160)));
             p.setBrush(kAmber);
             p.drawPolygon(QPolygonF{{21, 7}, {23, 9}, {14, 18}, {11.5, 19}, {12, 16}});
         }},
    };
    return table;
}

QIcon drawn(const Drawing& draw) {
    QIcon icon;
    // Each size is drawn afresh from the shapes instead of being scaled from one pixmap, so the
    // edges stay sharp.
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        // A new pixmap's contents are undefined until filled; the transparent ground also lets the
        // toolbar show around the shapes.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 24 unit grid onto the pixmap: at 48 pixels each unit is 2 pixels.
        painter.scale(side / 24.0, side / 24.0);
        draw(painter);
        // Finishes the painting before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void programPicture(QPainter& p) {
    // A servo motor seen from its shaft end: a housing with a flange, the shaft and an arrow of
    // its turning.
    p.setPen(ink(1.0, QColor(0x1d, 0x3b, 0x5c)));
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    p.setBrush(QColor(0xdd, 0xe4, 0xea));
    p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
    p.setBrush(kInk);
    p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
    p.setPen(ink(1.6, kAmber));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: the arc starts
    // just left of the top and runs 230 degrees round the left side to the lower right. The arrow
    // head drawn next sits at its start.
    p.drawArc(QRectF(6.5, 6.5, 11, 11), 100 * 16, 230 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kAmber);
    p.drawPolygon(QPolygonF{{14.8, 5.2}, {10.2, 4.8}, {12.6, 8.6}});
}
} // namespace

// Drawn at the first call only; later calls return copies that share the same pixmaps.
QIcon Pictures::programIcon() {
    static const QIcon icon = drawn(programPicture);
    return icon;
}

// Nothing is cached here: each call for a known name draws all six sizes again.
QIcon Pictures::builtIn(const QString& name) {
    const auto it = drawings().constFind(name);
    return it == drawings().constEnd() ? QIcon() : drawn(*it);
}

// The program's own picture is drawn before the theme is searched, since it is passed as an
// argument, so a call costs that drawing even when the theme has the name.
QIcon Pictures::themed(const QString& name) {
    return QIcon::fromTheme(name, builtIn(name));
}

void Pictures::useThemeFallback() {
    // The icon folders of the desktop's data folders, also where the platform names none.
    QStringList paths = QIcon::themeSearchPaths();
    // Added behind the paths Qt already has, which therefore keep precedence. A data folder
    // /usr/share gives /usr/share/icons, taken only if that folder exists and is not listed yet.
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString icons = QDir(data).filePath(QStringLiteral("icons"));
        if (!paths.contains(icons) && QFileInfo(icons).isDir())
            paths << icons;
    }
    QIcon::setThemeSearchPaths(paths);
    // Qt looks in no theme at all while none is named, not even in the fallback.
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    // A fallback other than hicolor is kept. With no theme named at all, the result is hicolor as
    // the theme and Adwaita as its fallback.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}
