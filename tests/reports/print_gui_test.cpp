/*
 * Drives the print dialog and the preview window over a sample project, then checks what they
 * display, which message boxes appear and what lands in a PDF. No test depends on a real printer:
 * the fixture plugs callbacks into static hooks of ReportPrinter and rptPL2Main, which name the
 * installed printers, answer the printer dialog and receive the finished preview. Those hooks
 * outlive a single test, so they are set before the dialog is loaded and cleared afterwards. Tests
 * that open a modal window queue a zero timer first, because the opening call returns only once
 * that window has closed.
 */
#include "ReportFixture.h"

#include "mainwindow/frmMain.h"
#include "reports/ReportPrinter.h"
#include "reports/clsPL2Print.h"
#include "reports/frmPrint.h"
#include "reports/frmPrintPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ReportFixture;

namespace {

// Compared as a whole with the text of the message box, so the carriage return between the
// sentences counts too.
const QString kNoCategory = QStringLiteral("No print category checked!\rPlease select print option(s).");

/// The print dialog for the sample project, loaded as the print command loads it, with the
/// installed printers and the printer dialog replaced.
class PrintDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ReportPrinter::reset();
        installPrinters(1, QStringLiteral("Office Laser"));
        // Stands in for the preview window. The values are copied out while the report still
        // exists, since it is gone by the time the click handler returns and only the copies can
        // be checked then.
        rptPL2Main::setPreviewHandler([this](rptPL2Main& report, const ReportDocument& doc) {
            ++previews;
            previewed = &report;
            printCount = report.PrintCount();
            items = report.PrintReportItems();
            projectHeld = !report.currProj.isNull();
            titles = titlePages(doc).keys();
        });
    }
    // The preview handler captures this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override {
        rptPL2Main::setPreviewHandler({});
        ReportPrinter::setDialogHandler({});
        ReportPrinter::setInstalledProvider({});
        ReportPrinter::reset();
    }

    // The count and name are captured by value because the provider runs later, when the arguments
    // of this call no longer exist.
    void installPrinters(int count, const QString& name) {
        ReportPrinter::setInstalledProvider([count, name] { return ReportPrinter::Installed{count, name}; });
    }
    /// The printer dialog answers "print" into `pdf`.
    void printInto(const QString& pdf) {
        // The handler sets up the printer it is handed, and its return value is the user's answer:
        // true prints, false cancels.
        ReportPrinter::setDialogHandler([pdf](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return true;
        });
    }
    // Form_Load is called by hand and comes last, so that the dialog already has its project and
    // print flag when it fills its controls.
    std::unique_ptr<frmPrint> load(bool canPrint) {
        auto frm = std::make_unique<frmPrint>();
        frm->setCanPrint(canPrint);
        frm->setProj(&sample.project);
        frm->Form_Load();
        return frm;
    }
    // The eleven flags match the check boxes 0 to 10, so k must lie in that range; only(8) is the
    // index table alone.
    static QList<bool> only(int k) {
        QList<bool> out(11, false);
        out[k] = true;
        return out;
    }

    SampleProject sample;
    ScriptedMessages script;
    int previews = 0;
    // Becomes null by itself when the report is destroyed, which is how a test sees that the
    // report was released.
    QPointer<rptPL2Main> previewed;
    int printCount = 0;
    QList<bool> items;
    // Starts as true so that a false value proves the preview handler ran and found the project
    // already let go.
    bool projectHeld = true;
    QStringList titles;
};

// Gives -1 both for a file that cannot be opened and for one that does not begin as a PDF, so a
// check for more than 0 pages also proves that a PDF was written.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = f.readAll();
    if (!bytes.startsWith("%PDF"))
        return -1;
    // Counts the page objects in the raw bytes; Latin-1 turns each byte into one character, so
    // binary data does no harm. The closing word boundary leaves out the page tree, whose type is
    // "/Pages": a file with three pages and one tree node gives 3.
    return static_cast<int>(
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b"))));
}

} // namespace

TEST_F(PrintDialog, TheLayoutShowsEveryCategoryAndControlWithItsText) {
    auto frm = load(true);
    EXPECT_EQ(frm->windowTitle(), "Print");
    const QStringList captions = {"Communications Settings",
                                  "Mechanical System Settings",
                                  "All Parameters",
                                  "Gain Tuning Parameters",
                                  "Interface Parameters",
                                  "Flexible I/O Parameters",
                                  "Over Travel Parameters",
                                  "Homing Parameters",
                                  "Index Table",
                                  "Jog Table",
                                  "Zone Table"};
    for (int k = 0; k < 11; ++k) {
        EXPECT_EQ(frm->chkPrint(k)->text(), captions[k]);
        EXPECT_FALSE(frm->chkPrint(k)->isChecked());
        // A box narrower than its size hint would cut off its caption.
        EXPECT_GE(frm->chkPrint(k)->width(), frm->chkPrint(k)->sizeHint().width()) << k;
    }
    QStringList entries;
    for (int i = 0; i < frm->cmbPrintQuality()->count(); ++i)
        entries << frm->cmbPrintQuality()->itemText(i);
    // The order matters as well as the words, since the position in the list decides the quality
    // code that is set.
    EXPECT_EQ(entries, (QStringList{"High", "Medium", "Low", "Draft"}));
    EXPECT_EQ(frm->lblPrinterName()->text(), "Office Laser");
    EXPECT_TRUE(frm->cmdPrint()->isDefault());
    EXPECT_FALSE(frm->cmdCancel()->isDefault());
    // Nothing ticked yet: neither Print nor Preview.
    EXPECT_FALSE(frm->cmdPrint()->isEnabled());
    EXPECT_FALSE(frm->cmdPreview()->isEnabled());
}

// The printer dialog always offers a PDF file, so the PDF printer counts as installed: without a
// system printer it is the one shown, Print is offered, and the file is named after the project,
// beside it; with a system printer, that one is shown and chosen.
TEST_F(PrintDialog, ThePdfPrinterCountsAsInstalledAndItsFileIsNamedAfterTheProject) {
    QTemporaryDir folder;
    sample.project.setFileName(folder.filePath("Line 3 Axis.qdx"));
    const struct {
        int systemPrinters;
        const char* systemDefault;
        const char* shown;
        bool toFile;
    } cases[] = {
        {0, "", "Print to File (PDF)", true},
        {1, "Office Laser", "Office Laser", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        // Each case starts with a fresh printer object, so the PDF format and file name of the
        // case before cannot carry over.
        ReportPrinter::reset();
        installPrinters(c.systemPrinters, QLatin1String(c.systemDefault));
        EXPECT_EQ(ReportPrinter::Count(), c.systemPrinters + 1);
        QString file;
        bool pdf = false;
        // Records how the printer was prepared before the dialog opened, because this handler sets
        // neither the format nor the file name itself.
        ReportPrinter::setDialogHandler([&](QPrinter& printer, QWidget*) {
            file = printer.outputFileName();
            pdf = printer.outputFormat() == QPrinter::PdfFormat;
            return c.toFile; // a system printer is not printed on in a test
        });
        // The PDF printer adds one to the count, so with 0 system printers the count is 1 and
        // printing is still allowed.
        auto frm = load(ReportPrinter::Count() != 0);
        EXPECT_EQ(frm->lblPrinterName()->text(), c.shown);
        EXPECT_FALSE(frm->cmbPrintQuality()->isHidden());
        frm->chkPrint(10)->click();
        EXPECT_TRUE(frm->cmdPrint()->isEnabled());
        frm->cmdPrint_Click();
        EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join('|').toStdString();
        // (Whether a system printer's name is one this machine knows is the machine's affair.)
        if (c.toFile) {
            EXPECT_TRUE(pdf);
            // Only the suffix changes: the folder and the spaces in the project's name are kept.
            EXPECT_EQ(file, folder.filePath("Line 3 Axis.pdf"));
            EXPECT_GT(pdfPages(file), 0);
        }
    }
}

TEST_F(PrintDialog, TickingAndUntickingFollowsTheCount) {
    auto frm = load(true);
    frm->chkPrint(2)->click();
    frm->chkPrint(8)->click();
    EXPECT_TRUE(frm->cmdPrint()->isEnabled());
    // Section 8 is still ticked here, so unticking section 2 must leave Print enabled.
    frm->chkPrint(2)->click();
    EXPECT_TRUE(frm->cmdPrint()->isEnabled());
    EXPECT_EQ(frm->Selection(), only(8));
    frm->chkPrint(8)->click();
    EXPECT_FALSE(frm->cmdPrint()->isEnabled());
    EXPECT_FALSE(frm->cmdPreview()->isEnabled());
}

// Return prints what was ticked (the printer dialog comes first); with nothing ticked it does
// nothing, and on the focused Cancel it cancels.
TEST_F(PrintDialog, ReturnPrintsTheTickedSections) {
    const struct {
        const char* what;
        bool tick;
        bool onCancel;
        int printerDialogs;
        bool closed;
    } cases[] = {
        {"a section ticked", true, false, 1, true},
        {"nothing ticked", false, false, 0, false},
        {"Cancel focused", true, true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        ReportPrinter::setDialogHandler([&asked](QPrinter&, QWidget*) {
            ++asked;
            // The printer dialog is cancelled, which also closes the print dialog. The number of
            // times it was asked therefore tells Return on Print (1) from Return on Cancel (0), as
            // both end closed.
            return false;
        });
        auto frm = load(true);
        frm->show();
        QApplication::setActiveWindow(frm.get());
        // Keyboard focus takes effect only in an active window, and the Return key cases depend on
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm.get()));
        QWidget* box = frm->chkPrint(9);
        box->setFocus();
        if (c.tick)
            QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(frm->chkPrint(9)->isChecked(), c.tick);
        QWidget* target = box;
        if (c.onCancel) {
            target = frm->cmdCancel();
            target->setFocus();
        }
        // Return goes to the focused check box, not to Print, so the dialog itself has to pass it
        // on to its default button.
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(asked, c.printerDialogs);
        EXPECT_EQ(frm->Unloaded(), c.closed);
        EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join('|').toStdString();
    }
}

TEST_F(PrintDialog, TheQualityListShowsAndSetsThePrinterObjectsQuality) {
    struct Shown {
        qint32 quality;
        const char* entry;
        qint32 after;
    };
    // The four negative codes are kept as they are. Any other value shows as High and is replaced
    // when the dialog loads: 600 goes in, the list shows High and -4 is read back.
    const Shown shown[] = {{-1, "Draft", -1}, {-2, "Low", -2},   {-3, "Medium", -3},
                           {-4, "High", -4},  {600, "High", -4}, {0, "High", -4}};
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.quality);
        ReportPrinter::setPrintQuality(s.quality);
        auto frm = load(true);
        EXPECT_EQ(frm->cmbPrintQuality()->currentText(), s.entry);
        EXPECT_EQ(ReportPrinter::PrintQuality(), s.after);
    }
    // A fresh printer object reports its resolution, which shows as High.
    ReportPrinter::reset();
    EXPECT_GT(ReportPrinter::PrintQuality(), 0);
    auto frm = load(true);
    EXPECT_EQ(frm->cmbPrintQuality()->currentText(), "High");
    EXPECT_EQ(ReportPrinter::PrintQuality(), -4);

    // The list runs from best to worst while the codes run the other way, so the code is the index
    // minus 4: index 3 gives -1 and index 0 gives -4.
    const QList<std::pair<int, qint32>> chosen = {{3, -1}, {2, -2}, {1, -3}, {0, -4}};
    for (const auto& [index, code] : chosen) {
        frm->cmbPrintQuality()->setCurrentIndex(index);
        // Qt sends activated only for a choice made by the user, so after setCurrentIndex the
        // signal has to be emitted by hand.
        emit frm->cmbPrintQuality()->activated(index);
        EXPECT_EQ(ReportPrinter::PrintQuality(), code);
        EXPECT_EQ(ReportPrinter::printer().resolution(), ReportPrinter::ResolutionFor(code));
    }
}

TEST_F(PrintDialog, PreviewOrPrintWithNothingTickedOnlyExplains) {
    auto frm = load(true);
    // One answer for each of the two boxes. The handlers are called directly below because both
    // buttons are disabled with nothing ticked, and a click on them would do nothing.
    script.answer(vb::vbOK).answer(vb::vbOK);
    frm->cmdPreview_Click();
    frm->cmdPrint_Click();
    ASSERT_EQ(script.boxes().size(), 2);
    for (const MessageRecord& box : script.boxes()) {
        EXPECT_EQ(box.text, kNoCategory);
        EXPECT_EQ(box.title, "Quindalore");
        EXPECT_EQ(box.buttons(), vb::vbOKOnly);
        EXPECT_EQ(box.icon(), vb::vbExclamation);
    }
    EXPECT_EQ(previews, 0);
    EXPECT_FALSE(frm->Unloaded());
}

TEST_F(PrintDialog, APreviewRunsAFreshReportOfTheChosenSectionsAndClosesTheDialog) {
    auto frm = load(true);
    frm->chkPrint(10)->click();
    frm->cmdPreview_Click();
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(printCount, 11);
    EXPECT_EQ(items, only(10));
    // Section 10 is the zone table, and no other section's title may print.
    EXPECT_EQ(titles, QStringList{"rptPL2Zone"});
    // The run has let go of the project, the report is released and the dialog is gone.
    EXPECT_FALSE(projectHeld);
    EXPECT_TRUE(previewed.isNull());
    EXPECT_TRUE(frm->Unloaded());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(PrintDialog, PrintingWritesEveryPageIntoThePdfChosenInThePrinterDialog) {
    QTemporaryDir out;
    const QString pdf = out.filePath("axis.pdf");
    printInto(pdf);
    auto frm = load(true);
    for (int k = 0; k < 11; ++k)
        frm->chkPrint(k)->click();
    frm->cmdPrint_Click();
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join('|').toStdString();
    EXPECT_TRUE(frm->Unloaded());
    // The expected count comes from a second layout on the printer's own page size, not on the
    // Letter default, because the page height decides where the rows break.
    const int expected = static_cast<int>(
        run(sample.project, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, rptPL2Main::printerPageSize()).pages.size());
    EXPECT_EQ(pdfPages(pdf), expected);
}

TEST_F(PrintDialog, APrintThatFailsIsShownAndTheDialogStaysWithItsChoices) {
    QTemporaryDir out;
    // The folders in this path are never created, so the output file cannot be opened.
    printInto(out.filePath("missing/folder/axis.pdf"));
    auto frm = load(true);
    frm->chkPrint(0)->click();
    script.answer(vb::vbOK);
    frm->cmdPrint_Click();
    ASSERT_EQ(script.boxes().size(), 1);
    // Only the start is compared, as the rest of the text depends on the temporary path.
    EXPECT_TRUE(script.boxes()[0].text.startsWith("frmPrint.PrintInformation: The file "));
    EXPECT_EQ(script.boxes()[0].icon(), 0);
    EXPECT_FALSE(frm->Unloaded());
    EXPECT_EQ(frm->Selection(), only(0));
    EXPECT_TRUE(frm->cmdPrint()->isEnabled());
}

TEST_F(PrintDialog, CancellingThePrinterDialogPrintsNothingAndCloses) {
    int asked = 0;
    ReportPrinter::setDialogHandler([&asked](QPrinter&, QWidget*) {
        ++asked;
        return false;
    });
    auto frm = load(true);
    frm->chkPrint(9)->click();
    frm->cmdPrint_Click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(script.boxes().isEmpty());
    // Cancelling closes the dialog without a message, whereas a failed print keeps it open with
    // its choices.
    EXPECT_TRUE(frm->Unloaded());
}

TEST_F(PrintDialog, ThePreviewWindowPagesAndPrintsToAFileWithoutAPrinter) {
    // Removes the fixture's handler so that the real preview window opens.
    rptPL2Main::setPreviewHandler({});
    installPrinters(0, QString());
    QTemporaryDir out;
    const QString pdf = out.filePath("preview.pdf");
    printInto(pdf);
    // Loaded as unable to print, yet the preview window must still offer its print tool, since
    // that can write a PDF.
    auto frm = load(false);
    frm->chkPrint(8)->click();
    QString caption, firstLabel, secondLabel;
    QSize size;
    bool printOffered = false;
    // Runs inside the preview's modal loop, once the window is up. It copies what it reads into
    // the outer variables, because the window is closed before they are checked, and closing it is
    // what lets cmdPreview_Click return.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<frmPrintPreview*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        caption = preview->windowTitle();
        size = preview->size();
        firstLabel = preview->findChild<QLabel*>("lblPage")->text();
        preview->findChild<QAction*>("toolNextPage")->trigger();
        secondLabel = preview->findChild<QLabel*>("lblPage")->text();
        printOffered = preview->printTool()->isEnabled();
        preview->printTool()->trigger();
        preview->findChild<QAction*>("toolClose")->trigger();
    });
    frm->cmdPreview_Click();
    EXPECT_EQ(caption, "Print Preview");
    EXPECT_EQ(size, QSize(1016, 741));
    EXPECT_TRUE(firstLabel.startsWith("Page 1 of "));
    EXPECT_TRUE(secondLabel.startsWith("Page 2 of "));
    EXPECT_TRUE(printOffered);
    // The index table reaches row 128 and needs more than one page, so this shows that the whole
    // report was printed and not just the page on view.
    EXPECT_GT(pdfPages(pdf), 1);
    EXPECT_TRUE(frm->Unloaded());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(PrintDialog, FilePrintOpensTheDialogForTheOpenProject) {
    installPrinters(0, QString());
    CallLog log; // outlives the window, which releases the project's children
    frmMain w;
    w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), doublesFactory(log), sample.t.za));
    w.EnableInitialMenuOptions(true);
    w.mnuFile_Click();
    ASSERT_TRUE(w.menus().menuItem("mnuFilePrint")->isEnabled());
    QString objectName, printer;
    bool printObject = false;
    QTimer::singleShot(0, [&] {
        auto* frm = qobject_cast<frmPrint*>(QApplication::activeModalWidget());
        ASSERT_NE(frm, nullptr);
        objectName = frm->windowTitle();
        printer = frm->lblPrinterName()->text();
        // The window's state holds a print object only while the dialog is open, so it is read
        // here and must be null again after the shortcut returns.
        printObject = w.state().Print() != nullptr;
        // Ends the modal loop, without which the shortcut call below would not return.
        frm->cmdCancel()->click();
    });
    EXPECT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+P"))));
    EXPECT_EQ(objectName, "Print");
    EXPECT_EQ(printer, "Print to File (PDF)");
    EXPECT_TRUE(printObject);
    EXPECT_EQ(w.state().Print(), nullptr);
}
