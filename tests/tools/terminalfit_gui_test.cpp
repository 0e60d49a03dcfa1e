// The terminal at a large font on a display of 1280 by 800: the options dialog shows its font
// sample whole, the window stays inside the main window's document area and the line being typed
// stays in sight.

#include "app/ProgramChildren.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/WindowList.h"
#include "support/ToolsMenuFrame.h"
#include "tools/TerminalScreen.h"
#include "tools/frmTerminal.h"
#include "tools/frmTerminalOptions.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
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

    /// The terminal's window, opened from the Tools menu, and its frame in the document area.
    void openTerminal() {
        script.acceptAll();
        w.tools().runToolCommand(ChildKind::Terminal);
        frm = qobject_cast<frmTerminal*>(WindowList::findByType(QStringLiteral("frmTerminal")));
        ASSERT_NE(frm, nullptr);
        frame = qobject_cast<QMdiSubWindow*>(frm->parentWidget());
        ASSERT_NE(frame, nullptr);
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

    /// From the screen's font as it stands, larger sizes until the screen is taller than the main
    /// window's document area. Noto Sans Mono at 12 points bold is already; a machine without it
    /// draws the terminal in a smaller monospace font.
    void growTallerThanTheArea() {
        const int areaHeight = w.mdiArea()->viewport()->height();
        QFont font = frm->Vt1()->screenFont();
        while (frm->Vt1()->height() <= areaHeight && font.pointSize() < 48) {
            font.setPointSize(font.pointSize() + 1);
            frm->Vt1()->setScreenFont(font);
        }
        ASSERT_GT(frm->Vt1()->height(), areaHeight) << font.toString().toStdString();
    }

    frmTerminal* frm = nullptr;
    QMdiSubWindow* frame = nullptr;
};

} // namespace

TEST_F(TerminalFit, ATwelvePointBoldScreenFitsTheDocumentAreaAndItsSampleShowsWhole) {
    ASSERT_NO_FATAL_FAILURE(openTerminal());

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

    // The screen is taller than the area; the window is not.
    ASSERT_NO_FATAL_FAILURE(growTallerThanTheArea());
    const QRect area = w.mdiArea()->viewport()->rect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(frame->geometry()); }))
        << frame->geometry().height() << " high at " << frame->geometry().top() << " in " << area.height();

    // Empty lines down to the screen's last rows: the cursor stays in sight.
    auto* view = frm->findChild<QScrollArea*>();
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < TerminalScreen::Rows && frm->Vt1()->cursorRow() < TerminalScreen::Rows - 1; ++i)
        QTest::keyClick(frm->Vt1(), Qt::Key_Return);
    EXPECT_GE(frm->Vt1()->cursorRow(), TerminalScreen::Rows - 1);
    QTest::keyClicks(frm->Vt1(), QStringLiteral("1PRM8"));
    const QRect cursor = frm->Vt1()->cursorRect().translated(frm->Vt1()->pos());
    EXPECT_TRUE(view->viewport()->rect().contains(cursor))
        << "cursor at row " << frm->Vt1()->cursorRow() << ", " << cursor.bottom() << " in "
        << view->viewport()->height();
}

// Where the area has room for it, the window shows the whole screen, status line included, with no
// scroll bar: at the font the terminal opens with, and again after a large font was put back.
TEST_F(TerminalFit, WhereTheAreaHasRoomTheWholeScreenShowsWithoutScrollBars) {
    ASSERT_NO_FATAL_FAILURE(openTerminal());
    auto* view = frm->findChild<QScrollArea*>();
    ASSERT_NE(view, nullptr);
    const QRect area = w.mdiArea()->viewport()->rect();
    const auto wholeScreenShown = [&] {
        const QRect screen = frm->Vt1()->geometry();
        return frame->isVisible() && area.contains(frame->geometry()) &&
               view->viewport()->rect().contains(screen) && !view->verticalScrollBar()->isVisible() &&
               !view->horizontalScrollBar()->isVisible();
    };
    const auto describe = [&] {
        return QStringLiteral("screen %1x%2 at %3,%4 in a view of %5x%6, window %7x%8")
            .arg(frm->Vt1()->width())
            .arg(frm->Vt1()->height())
            .arg(frm->Vt1()->x())
            .arg(frm->Vt1()->y())
            .arg(view->viewport()->width())
            .arg(view->viewport()->height())
            .arg(frame->width())
            .arg(frame->height())
            .toStdString();
    };
    const QFont opening = frm->Vt1()->screenFont();
    EXPECT_TRUE(QTest::qWaitFor(wholeScreenShown)) << describe();

    const auto choose = [&](const QFont& font) {
        frmTerminalOptions::setFontChooser([font](QFont& chosen, QWidget*) {
            chosen = font;
            return true;
        });
        QTimer::singleShot(0, [&] {
            auto* dialog = frm->findChild<frmTerminalOptions*>();
            ASSERT_NE(dialog, nullptr);
            dialog->cmdFont_Click();
            dialog->cmdOK_Click();
        });
        frm->menuItem(QStringLiteral("mnuViewOptions"))->trigger();
    };
    QFont large(QStringLiteral("Noto Sans Mono"));
    large.setPointSize(12);
    large.setBold(true);
    choose(large);
    ASSERT_NO_FATAL_FAILURE(growTallerThanTheArea());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->verticalScrollBar()->isVisible(); })) << describe();
    choose(opening);
    EXPECT_TRUE(QTest::qWaitFor(wholeScreenShown)) << describe();
}
