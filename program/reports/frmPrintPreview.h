#pragma once

#include "reports/ReportPage.h"

#include <QDialog>

class QAction;
class QLabel;
class QScrollArea;
class rptPL2Main;

/// The modal "Print Preview" window of a report run: one page at a time, the width of the
/// window, with page paging and the print tool (printer dialog first, so a PDF file can be
/// chosen even where no printer is installed).
class frmPrintPreview : public QDialog {
    Q_OBJECT
public:
    frmPrintPreview(rptPL2Main& report, ReportDocument document, QWidget* parent = nullptr);

    /// The page shown, counted from 0.
    int CurrentPage() const { return m_page; }
    void showPage(int page);
    QAction* printTool() const { return m_print; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PageView;
    void printClicked();
    void updatePaging();

    rptPL2Main& m_report;
    ReportDocument m_document;
    int m_page = 0;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_pageLabel = nullptr;
    QAction* m_print = nullptr;
    QAction* m_previous = nullptr;
    QAction* m_next = nullptr;
};
