#pragma once

#include <QColor>
#include <QFont>
#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;
class QRectF;

/// One positioned text of a report page. Places are in twips from the page's top left corner.
struct ReportText {
    QString name;    ///< the control that printed it ("Label2", "Field3", "txtPageNumber", ...)
    QString section; ///< the section report it belongs to ("rptPL2Index"); empty for the page bands
    QRect rect;
    QString text;
    QString fontName = QStringLiteral("Arial");
    double pointSize = 8;
    bool bold = false;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background; ///< invalid: no background
    bool clip = true;  ///< false: a text longer than its place runs on past it
    int padding = 0;   ///< twips kept free at both ends of the place (off the rules of a table)
};

/// One ruled line of a report page; the weight is the designer's (1 thin, 2 medium, 3 heavy).
struct ReportLine {
    QLine line;
    int weight = 1;
};

struct ReportPage {
    QList<ReportText> texts;
    QList<ReportLine> lines;
};

/// A laid-out report: pages of positioned texts and lines, drawn the same way on screen, on a
/// printer and into a PDF file.
struct ReportDocument {
    QSize pageSize; ///< twips
    QList<ReportPage> pages;
};

namespace ReportPainter {
/// The font family a design font name prints in. The places of the report were drawn for "Arial",
/// so it prints in Liberation Sans (the same widths), loaded from the system's font files
/// whatever fonts the desktop prefers; without those files the name goes to the font matcher.
QString family(const QString& designName);
/// The place `t` draws its text in, in twips: its place less its padding.
QRect textArea(const ReportText& t);
/// The font `t` is drawn in, its size in twips (as pixels): its design size, or smaller where the
/// text would not fit its place otherwise (a text is shrunk, never cut). Texts that run on past
/// their place keep their size.
QFont textFont(const ReportText& t);
/// Draws `page` scaled into `target` (device coordinates of the painter), which stands for the
/// whole sheet of `pageSize` twips.
void paintPage(QPainter& painter, const ReportPage& page, const QSize& pageSize, const QRectF& target);
} // namespace ReportPainter
