/*
 * Collects the report categories to print and hands them to an rptPL2Main run. The caller sets the
 * project and the printer flag, then calls Form_Load, which sizes blnPrint and must therefore run
 * before a box can be clicked. A click on a box updates blnPrint and its count, and these with the
 * printer flag decide which buttons are enabled. Print and Preview both end in runReport, which
 * builds a new report for the run; closing the window then drops the project pointer.
 */
#include "reports/frmPrint.h"

#include "platform/ErrorReporter.h"
#include "platform/MessageBox.h"
#include "platform/TextFit.h"
#include "platform/Twips.h"
#include "platform/UtilityBinding.h"
#include "platform/WindowHelp.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"
#include "reports/ReportPrinter.h"
#include "reports/rptPL2Main.h"
#include "shared/ChildKind.h"
#include "shared/ModalWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace {

// The list's entries, top to bottom, with the printer's quality codes.
struct Quality {
    const char* entry;
    qint32 code;
};
constexpr Quality kQualities[] = {{"High", -4}, {"Medium", -3}, {"Low", -2}, {"Draft", -1}};

// Takes positions and sizes in twips and converts them to pixels. It returns the widget with its
// own type, so that creating, naming and placing fit in one expression.
template <typename W> W* place(W* widget, const QString& name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}
} // namespace

QString frmPrint::categoryCaption(int index) {
    // The communication settings come first; each other category is a kind's report section.
    if (index == 0)
        return QStringLiteral("Communications Settings");
    // The lookup fills this only when it succeeds. An index of CategoryCount or more, such as 11,
    // or one without a kind gives an empty caption.
    ChildKind kind{};
    if (index >= CategoryCount || !ChildKinds::byReportCategory(index, kind))
        return QString();
    return QLatin1String(ChildKinds::row(kind).reportTitle);
}

frmPrint::frmPrint(QWidget* parent) : QDialog(parent) {
    WindowHelp::setTopic(*this, HelpContextId);
    setObjectName(QStringLiteral("frmPrint"));
    WindowList::add(this, QStringLiteral("frmPrint"));
    buildControls();
    TextFit::fitWindow(this);
}

frmPrint::~frmPrint() = default;

void frmPrint::buildControls() {
    setWindowTitle(QStringLiteral("Print"));
    setModal(true);
    makeToolWindow(this);
    // Added to the flags already set, so that the earlier window settings are kept.
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(twips(7110), twips(4155));

    place(new QLabel(QStringLiteral("Printer:"), this), QStringLiteral("Label1"), 240, 180, 615, 255);
    m_lblPrinterName = place(new QLabel(this), QStringLiteral("lblPrinterName"), 960, 180, 2775, 255);

    m_frame = place(new QGroupBox(QStringLiteral("Report Options"), this), QStringLiteral("Frame1"), 120, 600,
                    5655, 3015);
    place(new QLabel(QStringLiteral("Parameters"), m_frame), QStringLiteral("Label2"), 3000, 360, 1215, 255);
    place(new QLabel(QStringLiteral("Tables"), m_frame), QStringLiteral("Label3"), 240, 1440, 1215, 255);
    // Boxes 0 and 1 stand on the left, 2 to 7 in the right-hand column and 8 up indented under
    // "Tables", 360 twips apart within a group. Box 4 gets top 720 + 2 * 360 = 1440, box 10 gets
    // 1800 + 2 * 360 = 2520.
    for (int k = 0; k < CategoryCount; ++k) {
        int left = 240, top = 0, width = 2175;
        if (k == 0) {
            top = 480;
            width = 2295;
        } else if (k == 1) {
            top = 840;
            width = 2415;
        } else if (k <= 7) {
            left = 3360;
            top = 720 + (k - 2) * 360;
        } else {
            left = 600;
            top = 1800 + (k - 8) * 360;
        }
        auto* box = place(new QCheckBox(categoryCaption(k), m_frame), QStringLiteral("chkPrint_%1").arg(k),
                          left, top, width, 255);
        // The index is captured by value because k changes with the loop. The signal is clicked,
        // so ticking a box with setChecked from code does not update blnPrint.
        connect(box, &QCheckBox::clicked, this, [this, k] { chkPrint_Click(k); });
        m_chkPrint << box;
    }

    m_lblQualityLabel = place(new QLabel(QStringLiteral("Print Quality:"), this),
                              QStringLiteral("lblQualityLabel"), 240, 3780, 975, 255);
    m_cmbPrintQuality = place(new QComboBox(this), QStringLiteral("cmbPrintQuality"), 1200, 3720, 1200, 315);
    // Entries are added in table order, so an index into kQualities is also the list's index;
    // Form_Load relies on this.
    for (const Quality& q : kQualities)
        m_cmbPrintQuality->addItem(QLatin1String(q.entry));
    // activated is sent for a user's choice only, so selecting an entry in Form_Load does not
    // write the quality back to the printer.
    connect(m_cmbPrintQuality, &QComboBox::activated, this, [this] { cmbPrintQuality_Click(); });

    m_cmdPrint = place(new QPushButton(QStringLiteral("&Print"), this), QStringLiteral("cmdPrint"), 5880, 120,
                       1095, 330);
    m_cmdPreview = place(new QPushButton(QStringLiteral("Pre&view"), this), QStringLiteral("cmdPreview"),
                         5880, 480, 1095, 330);
    m_cmdCancel = place(new QPushButton(QStringLiteral("&Cancel"), this), QStringLiteral("cmdCancel"), 5880,
                        840, 1095, 330);
    m_cmdHelp = place(new QPushButton(QStringLiteral("&Help"), this), QStringLiteral("cmdHelp"), 5880, 3720,
                      1095, 330);
    // Return runs the print the user ticked sections for; Cancel takes it only when focused.
    for (QPushButton* b : {m_cmdPreview, m_cmdHelp})
        b->setAutoDefault(false);
    m_cmdPrint->setDefault(true);
    connect(m_cmdPrint, &QPushButton::clicked, this, &frmPrint::cmdPrint_Click);
    connect(m_cmdPreview, &QPushButton::clicked, this, &frmPrint::cmdPreview_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmPrint::cmdCancel_Click);
    connect(m_cmdHelp, &QPushButton::clicked, this, &frmPrint::cmdHelp_Click);
}

void frmPrint::Form_Load() {
    iPrintBoxesChecked = 0;
    // The list needs one entry per category from here on, because chkPrint_Click assigns by index
    // and does not grow it.
    blnPrint = QList<bool>(CategoryCount, false);
    try {
        m_cmbPrintQuality->setVisible(blnCanPrint);
        m_lblQualityLabel->setVisible(blnCanPrint);
        m_cmdPrint->setEnabled(blnCanPrint);
        if (blnCanPrint) {
            m_lblPrinterName->setVisible(true);
            m_lblPrinterName->setText(ReportPrinter::DeviceName());
            const qint32 quality = ReportPrinter::PrintQuality();
            // Stays -1 when the printer's quality is none of the four codes, for example 600. High
            // is then shown and written back, so the list and the printer agree.
            int shown = -1;
            for (int k = 0; k < int(std::size(kQualities)); ++k)
                if (kQualities[k].code == quality)
                    shown = k;
            if (shown < 0) {
                shown = 0;
                ReportPrinter::setPrintQuality(-4);
            }
            m_cmbPrintQuality->setCurrentIndex(shown);
        } else {
            // Without a printer the printer object is not asked for its name or quality.
            m_lblPrinterName->setText(QStringLiteral("None"));
        }
        // Runs after the count was reset to 0, so both buttons start disabled, even where Print
        // was enabled above.
        EnablePrintAndPreview();
    } catch (const RuntimeError& e) {
        MsgBox(QStringLiteral("frmPrint.Form_Load: [%1] %2").arg(e.number()).arg(e.description()));
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("frmPrint.Form_Load: [0] ") + QString::fromLocal8Bit(e.what()));
    }
}

void frmPrint::chkPrint_Click(int Index) {
    if (Index < 0 || Index >= CategoryCount)
        return;
    blnPrint[Index] = m_chkPrint[Index]->isChecked();
    // Counted again from the list instead of stepped up or down, so repeated clicks cannot make
    // the count drift from the ticks.
    iPrintBoxesChecked = static_cast<qint16>(blnPrint.count(true));
    EnablePrintAndPreview();
}

// Preview needs only a ticked category; Print needs a printer as well. Has to be called after each
// change of the count.
void frmPrint::EnablePrintAndPreview() {
    if (iPrintBoxesChecked < 1) {
        m_cmdPrint->setEnabled(false);
        m_cmdPreview->setEnabled(false);
    } else {
        m_cmdPreview->setEnabled(true);
        m_cmdPrint->setEnabled(blnCanPrint);
    }
}

void frmPrint::cmbPrintQuality_Click() {
    const QString entry = m_cmbPrintQuality->currentText();
    // Matched by text. An entry that is not in the table leaves the printer's quality as it was.
    for (const Quality& q : kQualities)
        if (entry == QLatin1String(q.entry))
            ReportPrinter::setPrintQuality(q.code);
}

void frmPrint::cmdHelp_Click() {
    ErrorReporter::guarded(QStringLiteral("frmPrint.cmdHelp_Click"),
                           [] { Utility::help()->LaunchQX410HelpFile(HelpContextId, 0); });
}

void frmPrint::cmdCancel_Click() {
    close();
}

void frmPrint::cmdPreview_Click() {
    PreviewInformation();
}

void frmPrint::cmdPrint_Click() {
    PrintInformation();
}

// Returns true after telling the user, and the caller must then stop. The buttons are disabled at
// a count of 0, but PrintInformation is public and can be reached without them.
bool frmPrint::noCategoryChecked() {
    if (iPrintBoxesChecked != 0)
        return false;
    MsgBox(QStringLiteral("No print category checked!") + QLatin1Char('\r') +
               QStringLiteral("Please select print option(s)."),
           vb::vbOKOnly | vb::vbExclamation);
    return true;
}

void frmPrint::PreviewInformation() {
    if (noCategoryChecked())
        return;
    if (runReport(true))
        close();
}

void frmPrint::PrintInformation() {
    if (noCategoryChecked())
        return;
    // A printer dialog that reports no acceptance is not an error: runReport returns true and the
    // window closes as after a print.
    if (runReport(false))
        close();
}

// The report object lives for one run, because starting it removes the controls of unticked
// categories for good. Exceptions end here as a message and false, which keeps the window open for
// another try.
bool frmPrint::runReport(bool preview) {
    auto report = std::make_unique<rptPL2Main>();
    try {
        report->setProject(clsProj);
        // The count goes first: setPrintReportItems copies exactly that many entries.
        report->setPrintCount(CategoryCount);
        report->setPrintReportItems(blnPrint);
        if (preview) {
            report->setCanPrint(blnCanPrint);
            report->Preview(this);
        } else {
            report->PrintReport(this);
        }
    } catch (const RuntimeError& e) {
        // The project is detached on both failure paths as well as after success, before the
        // message box is shown.
        report->setProject(nullptr);
        MsgBox(QStringLiteral("frmPrint.PrintInformation: ") + e.description(), vb::vbOKOnly);
        return false;
    } catch (const std::exception& e) {
        report->setProject(nullptr);
        MsgBox(QStringLiteral("frmPrint.PrintInformation: ") + QString::fromLocal8Bit(e.what()),
               vb::vbOKOnly);
        return false;
    }
    report->setProject(nullptr);
    return true;
}

// The unload step also runs when the window's close box is used, since it hangs on the close event
// and not on the Cancel button.
void frmPrint::closeEvent(QCloseEvent* event) {
    Form_Unload();
    QDialog::closeEvent(event);
}

void frmPrint::Form_Unload() {
    // Only the dialog's pointer is cleared; the project itself is not deleted.
    clsProj = nullptr;
    m_unloaded = true;
    WindowList::remove(this);
}
