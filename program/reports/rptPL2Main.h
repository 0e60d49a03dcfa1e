#pragma once

#include "reports/ReportPage.h"
#include "reports/SectionReport.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "project/clsPL2Project.h"
class QPrinter;
class QWidget;

/// The project report: a page header with the project file's full path, a page footer with date,
/// time and "Page n of m", and between them one section per chosen report category, in category
/// order, each after the first on a new page.
///
/// One instance serves one run (a preview or a print). Calling order: Project, PrintCount,
/// PrintReportItems (sized by PrintCount), optionally CanPrint, then Preview or PrintReport;
/// afterwards Project(nullptr) and the instance is released. The project is held only during the
/// run: each section copies its rows when the run starts.
class rptPL2Main : public QObject {
    Q_OBJECT
public:
    /// A section-report control of the detail band, by its design name ("srptZone").
    struct Control {
        QString name;
        int top = 0; ///< twips within the detail band
        std::unique_ptr<SectionReport> report;
    };

    explicit rptPL2Main(QObject* parent = nullptr);
    ~rptPL2Main() override;

    /// The project being printed; cleared when the run ends.
    QPointer<clsPL2Project> currProj;

    void setCanPrint(bool value) { blnCanPrint = value; }
    bool CanPrint() const { return blnCanPrint; }
    void setPrintCount(qint16 value) { iPrintCount = value; }
    qint16 PrintCount() const { return iPrintCount; }
    /// Copies the first PrintCount elements of `items` (missing ones count as not chosen).
    void setPrintReportItems(const QList<bool>& items);
    const QList<bool>& PrintReportItems() const { return blnPrint; }
    void setProject(clsPL2Project* project) { currProj = project; }

    /// The detail band's controls: all eleven before the run, the chosen ones after its start.
    const QList<Control*> Controls() const;

    /// Runs the report: places the chosen sections (each reading its rows) and lays out pages of
    /// `pageSize` twips; the project is released when the run ends.
    ReportDocument Run(const QSize& pageSize);
    /// Lays the rows read by the last run out again on pages of another size.
    ReportDocument Layout(const QSize& pageSize);

    /// Runs the report and shows it in the modal "Print Preview" window.
    void Preview(QWidget* parent);
    /// Runs the report and prints it after the printer dialog; cancelling that dialog prints
    /// nothing and is no error. A printer or file that cannot be written throws RuntimeError.
    void PrintReport(QWidget* parent);
    /// Prints laid-out pages after the printer dialog (the preview's print tool).
    void PrintDocument(QWidget* parent);

    /// The page size in twips of the printer object's paper.
    static QSize printerPageSize();
    /// Draws every page of the document on `printer`. Throws RuntimeError when it cannot.
    static void render(const ReportDocument& document, QPrinter& printer);

    /// Replaces the modal preview window (tests); an empty handler restores it.
    using PreviewHandler = std::function<void(rptPL2Main& report, const ReportDocument& document)>;
    static void setPreviewHandler(PreviewHandler handler);
    /// The clock the footers read (tests); an empty one restores the system's.
    static void setClock(std::function<QDateTime()> clock);

    /// Places of the bands, in twips.
    static constexpr int ReportWidth = 9990;
    static constexpr int PageHeaderHeight = 480;
    static constexpr int PageFooterHeight = 540;
    static constexpr int TopMargin = 720;
    static constexpr int BottomMargin = 720;

private:
    void ActiveReport_ReportStart();
    void ActiveReport_ReportEnd();
    bool StartNewPage(qint16 iPrintItem) const;
    void DeleteTheControl(const QString& str);
    ReportText PageHeader_Format(int left) const;
    QList<ReportText> PageFooter_Format(int left, int top, int page, int pages) const;

    bool blnCanPrint = false;
    qint16 iPrintCount = 0;
    QList<bool> blnPrint;
    QList<std::shared_ptr<Control>> m_detail;
    QString m_fileName;
};
