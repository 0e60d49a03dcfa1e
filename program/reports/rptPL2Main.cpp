/*
 * Turns the ticked categories into pages and paints them on a printer. Run creates a section for
 * each ticked slot, lets it copy its rows and then drops the project pointer. Layout works from
 * those copies alone, so it can be repeated for another sheet without the project. Its result is a
 * document in twips, which Preview shows and render scales to the device. Project, print count and
 * print items must be set, in that order for the last two, before a run.
 */
#include "reports/rptPL2Main.h"

#include "device/Session.h"
#include "platform/ErrorReporter.h"
#include "project/clsPL2Project.h"
#include "reports/ReportPrinter.h"
#include "reports/frmPrintPreview.h"

#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace {
// Shared by all reports in the process. While it is set, Preview hands the document to it and
// opens no window.
rptPL2Main::PreviewHandler g_previewHandler;
std::function<QDateTime()> g_clock;

// Has to match frmPrint::CategoryCount, since both count the same category indexes.
constexpr int SlotCount = 11;
constexpr int SlotLeft = 90;
// The detail band's section controls stand in category order, one below the other.
constexpr int SlotTop = 90;
constexpr int SlotSpacing = 450;

/// The design name of the section control of category `slot` ("srptIndex").
QString slotControl(int slot) {
    // Slot 0 has no kind, so the failed lookup is what gives it the communication settings' name.
    ChildKind kind{};
    if (!ChildKinds::byReportCategory(slot, kind))
        return QStringLiteral("srptCommunications");
    return QStringLiteral("srpt") + QLatin1String(ChildKinds::row(kind).reportName);
}

// Section design places, in twips within the section.
constexpr int GroupHeaderHeight = 735;
// Measured from the section's top. A section starting at y = 90 has its title there, its headings
// from 540 to 810 and its first row at 90 + 735 = 825.
constexpr int HeadingTop = 450;
constexpr int HeadingHeight = 270;
// A row takes 285 twips but its rules span 270, which leaves 15 between one row's bottom rule and
// the next row.
constexpr int DetailHeight = 285;
constexpr int RowHeight = 270;
constexpr int RuleLeft = 90;
constexpr int RuleRight = 9360;
const QColor kHeadingBackground(224, 224, 224);
// Table texts keep a little space from the rules drawn on their column boundaries.
constexpr int TableTextPadding = 45;
// "Page n" ends where "of m" starts; each keeps half a blank's width from that boundary.
constexpr int PageNumberPadding = 25;

QDateTime now() {
    return g_clock ? g_clock() : QDateTime::currentDateTime();
}

/// Lays the sections out page by page.
class PageWriter {
public:
    PageWriter(ReportDocument& doc, int left, int detailTop, int detailBottom)
        : m_doc(doc), m_left(left), m_detailTop(detailTop), m_detailBottom(detailBottom) {}

    // Must be called before anything is drawn, because texts and rules go to the document's last
    // page.
    void newPage() {
        m_doc.pages.append(ReportPage());
        y = m_detailTop;
    }
    // Tells whether a block of this height still ends at or above the bottom limit; false while
    // there is no page.
    bool fits(int height) const { return !m_doc.pages.isEmpty() && y + height <= m_detailBottom; }

    void groupHeader(const SectionReport& s) {
        text(s, QStringLiteral("Label2"), QRect(90, y, 9270, 360), s.Title(), 14.25, true, Qt::AlignCenter);
        headings(s, y + HeadingTop);
        y += GroupHeaderHeight;
    }

    /// The column headings alone, as a following page of the section repeats them.
    void repeatedHeadings(const SectionReport& s) {
        headings(s, y);
        // Moves on by 735 - 450 = 285, so the first row keeps the same distance from the headings
        // as under a full group header.
        y += GroupHeaderHeight - HeadingTop;
    }

    void detail(const SectionReport& s, const QStringList& cells) {
        const QList<ReportColumn>& columns = s.Columns();
        for (int c = 0; c < columns.size(); ++c) {
            const ReportColumn& col = columns[c];
            // cells.value(c) gives an empty text when the row has fewer cells than the section has
            // columns.
            ReportText t =
                make(s, col.field, QRect(col.left, y, col.width, RowHeight), cells.value(c),
                     SectionReport::FieldPointSize(col.field), false, Qt::AlignLeft | Qt::AlignVCenter);
            t.fontName = s.FieldFont(col.field);
            page().texts << t;
        }
        // Only the bottom rule is drawn across; a row's upper edge is left to the headings or the
        // row before it.
        line(RuleLeft, y + RowHeight, RuleRight, y + RowHeight, 1);
        line(RuleLeft, y, RuleLeft, y + RowHeight, 1);
        line(RuleRight, y, RuleRight, y + RowHeight, 1);
        // Boundaries are compared in section coordinates; line adds the page offset afterwards.
        for (int x : innerBoundaries(s))
            line(x, y, x, y + RowHeight, s.MediumDetailBoundaries().contains(x) ? 2 : 1);
        y += DetailHeight;
    }

    int y = 0;

private:
    ReportPage& page() { return m_doc.pages.last(); }

    // A boundary is the left edge of a column. The column starting at RuleLeft is left out because
    // the outer rule is drawn separately.
    static QList<int> innerBoundaries(const SectionReport& s) {
        QList<int> xs;
        for (const ReportColumn& c : s.Columns())
            if (c.left != RuleLeft)
                xs << c.left;
        return xs;
    }

    // The frame is drawn with weight 3 and the inner boundaries with 2. top is a page position, so
    // the same code serves a section's start and its following pages.
    void headings(const SectionReport& s, int top) {
        for (const ReportColumn& c : s.Columns()) {
            ReportText t = make(s, c.label, QRect(c.left, top, c.width, HeadingHeight), c.caption, 8.25, true,
                                Qt::AlignCenter);
            t.background = kHeadingBackground;
            page().texts << t;
        }
        line(RuleLeft, top, RuleRight, top, 3);
        line(RuleLeft, top + HeadingHeight, RuleRight, top + HeadingHeight, 3);
        line(RuleLeft, top, RuleLeft, top + HeadingHeight, 3);
        line(RuleRight, top, RuleRight, top + HeadingHeight, 3);
        for (int x : innerBoundaries(s))
            line(x, top, x, top + HeadingHeight, 2);
    }

    ReportText make(const SectionReport& s, const QString& name, const QRect& r, const QString& text,
                    double size, bool bold, Qt::Alignment align) const {
        ReportText t;
        t.name = name;
        t.section = s.Name();
        // Only x is shifted, because y is already a page position. With m_left 360, a column at 90
        // lands at 360 + 90 + 90 = 540.
        t.rect = r.translated(m_left + SlotLeft, 0);
        t.text = text;
        t.pointSize = size;
        t.bold = bold;
        t.alignment = align;
        t.padding = TableTextPadding;
        return t;
    }
    void text(const SectionReport& s, const QString& name, const QRect& r, const QString& text, double size,
              bool bold, Qt::Alignment align) {
        page().texts << make(s, name, r, text, size, bold, align);
    }
    void line(int x1, int y1, int x2, int y2, int weight) {
        // The same shift as for texts in make; the two must stay equal or the rules leave their
        // columns.
        const int dx = m_left + SlotLeft;
        page().lines << ReportLine{QLine(x1 + dx, y1, x2 + dx, y2), weight};
    }

    ReportDocument& m_doc;
    int m_left;
    int m_detailTop;
    int m_detailBottom;
};
} // namespace

rptPL2Main::rptPL2Main(QObject* parent) : QObject(parent) {
    // Every slot gets a control at first, and the start of a run removes the unticked ones. They
    // are not created again, so a changed selection needs a new report object.
    for (int slot = 0; slot < SlotCount; ++slot) {
        auto control = std::make_shared<Control>();
        control->name = slotControl(slot);
        control->top = SlotTop + slot * SlotSpacing;
        m_detail << control;
    }
}

rptPL2Main::~rptPL2Main() = default;

// The copy is exactly iPrintCount long, so the count has to be set first. Entries missing from
// items count as not ticked.
void rptPL2Main::setPrintReportItems(const QList<bool>& items) {
    blnPrint.clear();
    for (int k = 0; k < iPrintCount; ++k)
        blnPrint << items.value(k, false);
}

const QList<rptPL2Main::Control*> rptPL2Main::Controls() const {
    QList<Control*> out;
    for (const auto& c : m_detail)
        out << c.get();
    return out;
}

void rptPL2Main::ActiveReport_ReportStart() {
    bool bNoNewPage = false;
    const int iTop = 90;
    for (int k = 0; k < SlotCount; ++k) {
        const QString name = slotControl(k);
        if (blnPrint.value(k, false)) {
            for (const auto& c : m_detail) {
                if (c->name != name)
                    continue;
                c->report = makeSectionReport(k);
                // Only the first ticked slot passes this test. It loses its page break and moves
                // up to the top place, whatever its slot number: with 2 and 5 ticked, slot 2 is
                // changed and slot 5 keeps its new page.
                if (!bNoNewPage && StartNewPage(static_cast<qint16>(k))) {
                    c->report->setNewPage(false);
                    c->top = iTop;
                    bNoNewPage = true;
                }
            }
        } else {
            // Removing entries is harmless to the outer loop, which counts slots and looks
            // controls up by name instead of position.
            DeleteTheControl(name);
        }
    }
}

// Counts the ticked categories up to and including this one. With 2 and 5 ticked it counts 1 for
// slot 2, which gives true, and 2 for slot 5, which gives false.
bool rptPL2Main::StartNewPage(qint16 iPrintItem) const {
    int iCount = 0;
    for (int k = 0; k <= iPrintItem; ++k)
        if (blnPrint.value(k, false))
            ++iCount;
    return iCount <= 1;
}

void rptPL2Main::DeleteTheControl(const QString& str) {
    for (int delIndex = 0; delIndex < m_detail.size(); ++delIndex) {
        if (m_detail[delIndex]->name == str) {
            m_detail.removeAt(delIndex);
            // Stops at once, because the removal has shifted the following indexes.
            return;
        }
    }
}

void rptPL2Main::ActiveReport_ReportEnd() {
    currProj = nullptr;
}

ReportDocument rptPL2Main::Run(const QSize& pageSize) {
    if (!currProj)
        throw RuntimeError(91, QStringLiteral("rptPL2Main"), QStringLiteral("The report has no project."));
    // Creates the sections, so it must come before the loop that lets them read their rows.
    ActiveReport_ReportStart();
    ReportContext context;
    context.project = currProj.data();
    // Kept as a copy because the page header and the PDF name still need it after the project
    // pointer is cleared.
    m_fileName = currProj ? currProj->FileName() : QString();
    const Session& session = currProj->session();
    context.language = session.Language();
    context.echo = session.Link().Echo;
    context.baudRate = session.Link().BaudRate;
    context.com = session.Link().COM;
    context.axis = session.Link().Axis;
    for (const auto& c : m_detail)
        if (c->report)
            c->report->ActiveReport_ReportStart(context);
    // From here on the sections' own rows are used; the project must not be released before each
    // of them has read.
    ActiveReport_ReportEnd();
    return Layout(pageSize);
}

ReportText rptPL2Main::PageHeader_Format(int left) const {
    ReportText t;
    t.name = QStringLiteral("projectName");
    t.rect = QRect(left + 90, TopMargin + 90, 6390, 270);
    t.text = m_fileName;
    t.clip = false;
    return t;
}

QList<ReportText> rptPL2Main::PageFooter_Format(int left, int top, int page, int pages) const {
    const QDateTime at = now();
    const QLocale locale = QLocale::system();
    struct Field {
        const char* name;
        int left;
        int width;
        Qt::Alignment align;
        QString text;
    };
    const Field fields[] = {
        {"dateText", 90, 2250, Qt::AlignLeft, locale.toString(at.date(), QLocale::LongFormat)},
        {"timeText", 2430, 1080, Qt::AlignLeft, locale.toString(at.time(), QLocale::LongFormat)},
        {"txtPageNumber", 8550, 630, Qt::AlignRight, QStringLiteral("Page %1").arg(page)},
        {"txtPageCount", 9180, 450, Qt::AlignLeft, QStringLiteral("of %1").arg(pages)},
    };
    QList<ReportText> out;
    for (const Field& f : fields) {
        ReportText t;
        t.name = QLatin1String(f.name);
        t.rect = QRect(left + f.left, top + 90, f.width, 270);
        t.text = f.text;
        t.alignment = f.align | Qt::AlignVCenter;
        t.clip = false;
        // Picks out the two page number fields, whose boxes meet at 8550 + 630 = 9180.
        if (t.name.startsWith(QLatin1String("txtPage")))
            t.padding = PageNumberPadding;
        out << t;
    }
    return out;
}

ReportDocument rptPL2Main::Layout(const QSize& pageSize) {
    ReportDocument doc;
    doc.pageSize = pageSize;
    // Centres the report on the sheet, but starts no further left than 360 twips, a quarter of an
    // inch.
    const int left = qMax(360, (pageSize.width() - ReportWidth) / 2);
    const int detailTop = TopMargin + PageHeaderHeight;
    const int footerTop = pageSize.height() - BottomMargin - PageFooterHeight;
    // A page too short for a heading and one row still gets them, one row a page.
    const int detailBottom = qMax(footerTop, detailTop + 90 + GroupHeaderHeight + DetailHeight);
    PageWriter writer(doc, left, detailTop, detailBottom);

    for (const auto& c : m_detail) {
        SectionReport* s = c->report.get();
        if (!s)
            continue;
        // The first section needs a page even though its own page break was cleared.
        if (doc.pages.isEmpty() || s->NewPage()) {
            writer.newPage();
            // newPage puts y at the top of the detail band; this moves it down to the section's
            // place, which only on the first page comes from the control.
            writer.y = detailTop + (doc.pages.size() == 1 ? c->top : 90);
        }
        writer.groupHeader(*s);
        // An earlier layout leaves the section past its last row, and without this a second one
        // would print headings only.
        s->rewind();
        QStringList cells;
        while (s->Detail_Format(cells)) {
            // Tested before drawing, so a row is not split. With the limit 1200 below detailTop,
            // the first row ends at 825 + 285 = 1110 and fits; the second would end at 1395 and
            // goes to a new page, at 90 + 285 = 375 below the repeated headings.
            if (!writer.fits(DetailHeight)) {
                writer.newPage();
                writer.y = detailTop + 90;
                writer.repeatedHeadings(*s);
            }
            writer.detail(*s, cells);
        }
    }
    // With no section to print, the document is still one page with header and footer.
    if (doc.pages.isEmpty())
        doc.pages.append(ReportPage());

    // Headers and footers are added last, because "of m" needs the final number of pages.
    const int pages = static_cast<int>(doc.pages.size());
    for (int p = 0; p < pages; ++p) {
        doc.pages[p].texts.prepend(PageHeader_Format(left));
        doc.pages[p].texts << PageFooter_Format(left, footerTop, p + 1, pages);
    }
    return doc;
}

QSize rptPL2Main::printerPageSize() {
    // A point is 20 twips: a sheet of 595 by 842 points becomes 11900 by 16840.
    const QRectF points = ReportPrinter::printer().pageLayout().fullRectPoints();
    return QSize(qRound(points.width() * 20), qRound(points.height() * 20));
}

void rptPL2Main::render(const ReportDocument& document, QPrinter& printer) {
    // The document's positions count from the paper's corner and include its margins, so the
    // printer's own margins must not shift them. Set before painting begins.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString target = printer.outputFileName().isEmpty()
                                   ? QStringLiteral("The printer ") + printer.printerName()
                                   : QStringLiteral("The file ") + printer.outputFileName();
        throw RuntimeError(482, QStringLiteral("rptPL2Main"),
                           target + QStringLiteral(" cannot be printed to."));
    }
    // The paper in device pixels; paintPage gets it with the page size in twips, so the layout
    // does not depend on the printer's resolution.
    const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
    for (int p = 0; p < document.pages.size(); ++p) {
        // Beginning to paint opens the first page, so a new one is asked for only from the second
        // on.
        if (p > 0 && !printer.newPage()) {
            painter.end();
            throw RuntimeError(482, QStringLiteral("rptPL2Main"),
                               QStringLiteral("The printer refused a new page."));
        }
        ReportPainter::paintPage(painter, document.pages[p], document.pageSize,
                                 QRectF(0, 0, sheet.width(), sheet.height()));
    }
    // The job is completed here, so a failure at this late point is reported as well.
    if (!painter.end())
        throw RuntimeError(482, QStringLiteral("rptPL2Main"),
                           QStringLiteral("The printout could not be finished."));
}

void rptPL2Main::Preview(QWidget* parent) {
    const ReportDocument doc = Run(printerPageSize());
    if (g_previewHandler) {
        g_previewHandler(*this, doc);
        return;
    }
    frmPrintPreview preview(*this, doc, parent);
    preview.exec();
}

void rptPL2Main::PrintReport(QWidget* parent) {
    // The returned document is not used. The run is needed to read the rows, and PrintDocument
    // lays them out for the sheet actually chosen.
    Run(printerPageSize());
    PrintDocument(parent);
}

void rptPL2Main::PrintDocument(QWidget* parent) {
    // A PDF is named after the project and kept beside it, where the user looks for it.
    if (!m_fileName.isEmpty()) {
        // The last suffix alone is replaced: a project "line.v2.prj" suggests "line.v2.pdf" in the
        // same folder.
        const QFileInfo project(m_fileName);
        ReportPrinter::suggestPdfFile(project.absolutePath() + QLatin1Char('/') + project.completeBaseName() +
                                      QStringLiteral(".pdf"));
    }
    // Leaving the dialog without accepting prints nothing and raises no error.
    if (!ReportPrinter::ExecPrintDialog(parent))
        return;
    // The sheet chosen in the printer dialog decides where the pages break.
    render(Layout(printerPageSize()), ReportPrinter::printer());
}

// An empty handler brings the preview window back.
void rptPL2Main::setPreviewHandler(PreviewHandler handler) {
    g_previewHandler = std::move(handler);
}

// Sets the time printed in the footers; an empty function returns to the system clock.
void rptPL2Main::setClock(std::function<QDateTime()> clock) {
    g_clock = std::move(clock);
}
