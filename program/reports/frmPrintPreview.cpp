/*
 * Shows a finished report document one page at a time. The window keeps its own document and the
 * page view refers to it, while showPage changes the page, the scroll position and the paging
 * state together. Printing does not send the pages on view: it calls back into the report, which
 * lays its sections out again for the sheet chosen in the printer dialog. The report must
 * therefore outlive the window.
 */
#include "reports/frmPrintPreview.h"

#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/Twips.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "reports/frmPrint.h"
#include "reports/rptPL2Main.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

/// Paints one page as a white sheet on the grey of the window, as wide as the view allows.
class frmPrintPreview::PageView : public QWidget {
public:
    // Keeps a reference to the document, so it has to be given the window's member and not a
    // temporary.
    PageView(const ReportDocument& doc, QWidget* parent) : QWidget(parent), m_doc(doc) {}
    void setPage(int page) {
        m_page = page;
        update();
    }
    // Derives the height from the sheet's proportions. With width 1024 the sheet is 1024 - 2 * 12
    // = 1000 wide; at 12240 by 15840 it is 1294 high and the view 1318. That size also stands in
    // for an empty page size, which would otherwise divide by zero.
    void fitTo(int width) {
        const QSize sheet = m_doc.pageSize.isEmpty() ? QSize(12240, 15840) : m_doc.pageSize;
        const int w = qMax(200, width);
        const int sheetWidth = w - 2 * Border;
        resize(w, sheetWidth * sheet.height() / sheet.width() + 2 * Border);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(128, 128, 128));
        const QRectF sheet(Border, Border, width() - 2 * Border, height() - 2 * Border);
        painter.fillRect(sheet, Qt::white);
        // A page index outside the document leaves a blank white sheet.
        if (m_page >= 0 && m_page < m_doc.pages.size())
            ReportPainter::paintPage(painter, m_doc.pages[m_page], m_doc.pageSize, sheet);
    }

private:
    static constexpr int Border = 12;
    const ReportDocument& m_doc;
    int m_page = 0;
};

frmPrintPreview::frmPrintPreview(rptPL2Main& report, ReportDocument document, QWidget* parent)
    : QDialog(parent), m_report(report), m_document(std::move(document)) {
    WindowHelp::setTopic(*this, frmPrint::HelpContextId);
    setObjectName(QStringLiteral("frmPrintPreview"));
    WindowList::add(this, QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setModal(true);
    resize(twips(15240), twips(11115));

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPreview"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_print = bar->addAction(QStringLiteral("&Print..."), this, &frmPrintPreview::printClicked);
    m_print->setObjectName(QStringLiteral("toolPrint"));
    bar->addSeparator();
    m_previous = bar->addAction(QStringLiteral("P&revious Page"), this, [this] { showPage(m_page - 1); });
    m_previous->setObjectName(QStringLiteral("toolPreviousPage"));
    m_previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_next = bar->addAction(QStringLiteral("&Next Page"), this, [this] { showPage(m_page + 1); });
    m_next->setObjectName(QStringLiteral("toolNextPage"));
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_pageLabel->setContentsMargins(12, 0, 12, 0);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    QAction* close = bar->addAction(QStringLiteral("&Close"), this, &QDialog::accept);
    close->setObjectName(QStringLiteral("toolClose"));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrPages"));
    // The view sets its own size in fitTo; letting the scroll area stretch it would lose the
    // sheet's proportions.
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view = new PageView(m_document, m_scroll);
    m_scroll->setWidget(m_view);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);
    // The viewport is watched, not the window, because its width also changes when the scroll bar
    // appears or goes.
    m_scroll->viewport()->installEventFilter(this);
    // The viewport has no final width before the window is shown, so the first fit is worked out
    // from the design width less the scroll bar.
    m_view->fitTo(twips(15240) - m_scroll->verticalScrollBar()->sizeHint().width() - 4);
    updatePaging();
}

// Requests outside the document are ignored, so the paging actions can pass m_page - 1 or m_page +
// 1 unchecked. A new page starts at its top.
void frmPrintPreview::showPage(int page) {
    if (page < 0 || page >= m_document.pages.size())
        return;
    m_page = page;
    m_view->setPage(page);
    m_scroll->verticalScrollBar()->setValue(0);
    updatePaging();
}

bool frmPrintPreview::eventFilter(QObject* watched, QEvent* event) {
    // The page follows the width of the view it is shown in.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_view->fitTo(m_scroll->viewport()->width());
    return QDialog::eventFilter(watched, event);
}

void frmPrintPreview::updatePaging() {
    const int pages = static_cast<int>(m_document.pages.size());
    // Pages count from 0 inside and from 1 on the label: m_page 0 of 3 reads "Page 1 of 3", with
    // Previous off and Next on.
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_page + 1).arg(pages));
    m_previous->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < pages);
}

void frmPrintPreview::printClicked() {
    // Errors are caught here so that they do not pass into Qt's event handling; the preview stays
    // open after a failed print.
    try {
        m_report.PrintDocument(this);
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("frmPrint.PrintInformation: ") + e.description(), vb::vbOKOnly);
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("frmPrint.PrintInformation: ") + QString::fromLocal8Bit(e.what()),
               vb::vbOKOnly);
    }
}
