// The terminal at a large font on a display of 1280 by 800: the options dialog shows its font
// sample whole.

#include "app/ProgramChildren.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/WindowList.h"
#include "support/ToolsMenuFrame.h"
#include "tools/TerminalScreen.h"
#include "tools/frmTerminal.h"
#include "tools/frmTerminalOptions.h"

#include <QLabel>
#include <QTimer>

namespace {

class TerminalFit : public ToolsMenuFrame {
protected:
    void SetUp() override {
        openFrame([this](ProjectChildFactory& f) {
            f.set(ChildKind::Terminal, ProgramChildren::standard().maker(ChildKind::Terminal));
            useModuleDefinitions();
        });
        w.modules().mnuModuleMonitoring_Click();
    }
    void TearDown() override {
        frmTerminalOptions::setFontChooser({});
        ToolsMenuFrame::TearDown();
    }

    /// Whether the options dialog's font sample shows its whole text (once the dialog has laid
    /// itself out again).
    static bool sampleWhole(frmTerminalOptions& dialog) {
        return QTest::qWaitFor([&] {
            const QLabel* sample = dialog.lblFont();
            return sample->isVisible() && sample->width() >= sample->sizeHint().width() &&
                   sample->contentsRect().width() >= sample->fontMetrics().horizontalAdvance(sample->text());
        });
    }
};

} // namespace

TEST_F(TerminalFit, ATwelvePointBoldFontSampleShowsWhole) {
    script.acceptAll();
    w.tools().runToolCommand(ChildKind::Terminal);
    auto* frm = qobject_cast<frmTerminal*>(WindowList::findByType(QStringLiteral("frmTerminal")));
    ASSERT_NE(frm, nullptr);

    QFont chosen(QStringLiteral("Noto Sans Mono"));
    chosen.setPointSize(12);
    chosen.setBold(true);
    frmTerminalOptions::setFontChooser([&](QFont& font, QWidget*) {
        font = chosen;
        return true;
    });
    bool wholeWhenChosen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = frm->findChild<frmTerminalOptions*>();
        ASSERT_NE(dialog, nullptr);
        dialog->cmdFont_Click();
        wholeWhenChosen = sampleWhole(*dialog);
        dialog->cmdOK_Click();
    });
    frm->menuItem(QStringLiteral("mnuViewOptions"))->trigger();
    EXPECT_TRUE(wholeWhenChosen);
    ASSERT_TRUE(frm->Vt1()->screenFont().bold());

    // Opened again on the screen's font, the sample shows whole from the start.
    bool wholeAtOpening = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = frm->findChild<frmTerminalOptions*>();
        ASSERT_NE(dialog, nullptr);
        wholeAtOpening = sampleWhole(*dialog);
        dialog->cmdCancel_Click();
    });
    frm->menuItem(QStringLiteral("mnuViewOptions"))->trigger();
    EXPECT_TRUE(wholeAtOpening);
}
