/*
 * Holds one QPrinter, created on first use, and the quality code that belongs to it. Whether it
 * prints to a device or into a PDF is decided at creation from the same installed() facts that
 * Count and DeviceName use. Functions that need the printer go through printer(), so callers have
 * no set-up order to keep.
 */
#include "reports/ReportPrinter.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace {
ReportPrinter::InstalledProvider g_installed;
ReportPrinter::DialogHandler g_dialog;
std::unique_ptr<QPrinter> g_printer;
qint32 g_quality = 0;

ReportPrinter::Installed systemPrinters() {
    ReportPrinter::Installed facts;
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    facts.count = static_cast<int>(printers.size());
    // The system may name no default although printers exist; the first one then stands in, so
    // DeviceName has a name to give.
    QString name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty() && !printers.isEmpty())
        name = printers.first().printerName();
    facts.defaultName = name;
    return facts;
}

ReportPrinter::Installed installed() {
    return g_installed ? g_installed() : systemPrinters();
}
} // namespace

void ReportPrinter::setInstalledProvider(InstalledProvider provider) {
    g_installed = std::move(provider);
}

QString ReportPrinter::PdfPrinterName() {
    return QStringLiteral("Print to File (PDF)");
}

int ReportPrinter::Count() {
    return installed().count + 1;
}

QString ReportPrinter::DeviceName() {
    const Installed facts = installed();
    return facts.count > 0 ? facts.defaultName : PdfPrinterName();
}

void ReportPrinter::suggestPdfFile(const QString& path) {
    if (!path.isEmpty() && printer().outputFormat() == QPrinter::PdfFormat)
        printer().setOutputFileName(path);
}

QPrinter& ReportPrinter::printer() {
    // The static guard registers the clean-up once, even when reset() leads to a second printer
    // being created.
    if (!g_printer) {
        // Released with the application, while the print system is still there.
        static const bool cleanup = [] {
            qAddPostRoutine(&ReportPrinter::reset);
            return true;
        }();
        Q_UNUSED(cleanup);
        g_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (installed().count > 0)
            g_printer->setPrinterName(DeviceName());
        else
            g_printer->setOutputFormat(QPrinter::PdfFormat);
        g_quality = g_printer->resolution();
    }
    return *g_printer;
}

qint32 ReportPrinter::PrintQuality() {
    // Called for its side effect: creating the printer fills g_quality, which is 0 until then.
    printer();
    return g_quality;
}

int ReportPrinter::ResolutionFor(qint32 quality) {
    switch (quality) {
    case -1:
        return 150;
    case -2:
        return 300;
    case -3:
        return 600;
    case -4:
        return 1200;
    default:
        // Zero and unknown negative codes, such as -7, fall back to 600.
        return quality > 0 ? quality : 600;
    }
}

void ReportPrinter::setPrintQuality(qint32 quality) {
    printer().setResolution(ResolutionFor(quality));
    // Stored after printer() has run, because creating the printer overwrites it. The code itself
    // is kept: -4 reads back as -4 while the printer is set to 1200.
    g_quality = quality;
}

void ReportPrinter::setDialogHandler(DialogHandler handler) {
    g_dialog = std::move(handler);
}

bool ReportPrinter::ExecPrintDialog(QWidget* parent) {
    if (g_dialog)
        return g_dialog(printer(), parent);
    QPrintDialog dialog(&printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}

void ReportPrinter::reset() {
    g_printer.reset();
    g_quality = 0;
}
