#pragma once

#include <QString>
#include <functional>

class QPrinter;
class QWidget;

/// The program's printer object: one QPrinter for the whole run, set up for the system's default
/// printer, whose print quality the print dialog reads and sets. The quality belongs to this
/// object only; the system's printer settings are never changed.
///
/// Print quality uses the designer's codes: -1 draft, -2 low, -3 medium, -4 high; a positive
/// value is a resolution in dots per inch (what a fresh printer object reports).
namespace ReportPrinter {

/// The facts of the system's printers; tests replace them.
struct Installed {
    int count = 0;
    QString defaultName;
};
using InstalledProvider = std::function<Installed()>;
/// Replaces the look-up of the system's printers (tests); an empty provider restores it.
void setInstalledProvider(InstalledProvider provider);

/// The printer that writes a PDF file, which the printer dialog always offers: it counts as
/// installed, so a machine without a printer can still print the project into a file.
QString PdfPrinterName();
/// How many printers are installed: the system's and the PDF printer.
int Count();
/// The device name of the default printer: the system's default, or the PDF printer when the
/// system has none.
QString DeviceName();
/// Where the printer object writes a PDF unless the user names another file in the printer
/// dialog; only set while it prints into a file, so a system printer stays chosen.
void suggestPdfFile(const QString& path);

/// The printer object (created on first use).
QPrinter& printer();
qint32 PrintQuality();
/// Keeps the quality and sets the printer object's resolution to match it.
void setPrintQuality(qint32 quality);
/// Dots per inch printed at a quality code.
int ResolutionFor(qint32 quality);

/// Shows the printer dialog for the printer object; true when the user chose to print. Tests
/// replace the dialog (an empty handler restores it).
using DialogHandler = std::function<bool(QPrinter& printer, QWidget* parent)>;
void setDialogHandler(DialogHandler handler);
bool ExecPrintDialog(QWidget* parent);

/// Forgets the printer object, so the next use starts fresh (tests).
void reset();

} // namespace ReportPrinter
