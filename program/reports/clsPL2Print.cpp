/*
 * Counts the installed printers, then loads and runs the modal print dialog for one project,
 * turning a standard or runtime exception on the way into a message box.
 */
#include "reports/clsPL2Print.h"

#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "reports/ReportPrinter.h"
#include "reports/frmPrint.h"

#include <memory>

void clsPL2Print::Show_PrintProject(clsPL2Project* clsProject, QWidget* parent) {
    try {
        const int numPrinters = ReportPrinter::Count();
        auto frm = std::make_unique<frmPrint>(parent);
        frm->setCanPrint(numPrinters != 0);
        frm->setProj(clsProject);
        // Form_Load reads the printer flag, so it must come after setCanPrint.
        frm->Form_Load();
        frm->exec();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("clsPrint.Show_PrintProject: [%1] %2").arg(e.number()).arg(e.description()));
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("clsPrint.Show_PrintProject: [0] ") + QString::fromLocal8Bit(e.what()));
    }
}
