// The pictures of the five system types, drawn once at the size of the system box.

#include "mechanical/frmMechanicalSystem.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

// In pixels. Apart from the feeder's strip, the shapes below use literal coordinates laid out for
// 147 x 91, so another size needs them redrawn too.
constexpr int Width = 147;
constexpr int Height = 91;

const QColor Metal(150, 155, 165);
const QColor Motor(70, 90, 130);
const QColor Load(210, 160, 60);
const QColor Line(40, 40, 40);

/// The servo motor every picture drives from: a body with its shaft to the right.
void drawMotor(QPainter& p, int x, int y) {
    // Sets its own pen and brush and leaves the brush at Metal, so a caller sets its brush again
    // before it draws on. The whole motor spans 36 pixels from x: 28 of body and 8 of shaft.
    p.setPen(Line);
    p.setBrush(Motor);
    p.drawRect(x, y, 28, 22);
    p.setBrush(Metal);
    p.drawRect(x + 28, y + 9, 8, 4);
}

void drawLeadscrew(QPainter& p) {
    drawMotor(p, 4, 50);
    p.setPen(QPen(Line, 1));
    p.setBrush(Metal);
    // Starts where the shaft of the motor at x = 4 ends: 4 + 28 + 8 = 40.
    p.drawRect(40, 58, 100, 6);
    for (int x = 42; x < 140; x += 6)
        p.drawLine(x, 58, x + 4, 64);
    p.setBrush(Load);
    p.drawRect(78, 40, 34, 32);
    p.drawText(QRect(78, 12, 34, 20), Qt::AlignCenter, QStringLiteral("\u2194"));
}

void drawBeltDrive(QPainter& p) {
    p.setPen(Line);
    p.setBrush(Metal);
    p.drawEllipse(QPoint(24, 60), 14, 14);
    p.drawEllipse(QPoint(123, 60), 14, 14);
    // The two runs of the belt touch the pulleys at top and bottom: 60 - 14 = 46 and 60 + 14 = 74.
    p.drawLine(24, 46, 123, 46);
    p.drawLine(24, 74, 123, 74);
    p.setBrush(Motor);
    p.drawEllipse(QPoint(24, 60), 5, 5);
    p.setBrush(Load);
    // Its lower edge, 28 + 18 = 46, rests on the upper run of the belt.
    p.drawRect(58, 28, 32, 18);
}

void drawFeeder(QPainter& p) {
    p.setPen(Line);
    p.setBrush(Load);
    // The strip from 42 to 48 just fills the gap between the rollers: 30 + 12 = 42 and 60 - 12 =
    // 48.
    p.drawRect(0, 42, Width, 6);
    p.setBrush(Metal);
    p.drawEllipse(QPoint(74, 30), 12, 12);
    p.drawEllipse(QPoint(74, 60), 12, 12);
    p.setBrush(Motor);
    p.drawEllipse(QPoint(74, 60), 4, 4);
    drawMotor(p, 100, 64);
}

void drawRotaryTable(QPainter& p) {
    p.setPen(Line);
    p.setBrush(Metal);
    p.drawRect(38, 42, 72, 24);
    p.setBrush(Load);
    p.drawEllipse(QRect(30, 22, 88, 34));
    // A radius mark from the centre of the ellipse: 30 + 88 / 2 = 74 and 22 + 34 / 2 = 39.
    p.drawLine(74, 39, 100, 30);
    drawMotor(p, 4, 60);
}

void drawOther(QPainter& p) {
    drawMotor(p, 4, 36);
    p.setPen(Line);
    p.setBrush(Load);
    p.drawRect(58, 22, 64, 48);
    QFont font = p.font();
    font.setPointSize(20);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(58, 22, 64, 48), Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

QPixmap frmMechanicalSystem::systemPicture(const QString& key) {
    static QHash<QString, QPixmap> cache;
    if (const auto it = cache.constFind(key); it != cache.cend())
        return it.value();
    QPixmap picture(Width, Height);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    // A key that matches none of these names leaves the picture plain white, and that blank is
    // cached under the key as well.
    if (key == QLatin1String("Leadscrew"))
        drawLeadscrew(p);
    else if (key == QLatin1String("BeltDrive"))
        drawBeltDrive(p);
    else if (key == QLatin1String("Feeder"))
        drawFeeder(p);
    else if (key == QLatin1String("RotaryTable"))
        drawRotaryTable(p);
    else if (key == QLatin1String("OtherSystem"))
        drawOther(p);
    // The painter has to let go of the pixmap before it is copied into the cache and returned.
    p.end();
    cache.insert(key, picture);
    return picture;
}
