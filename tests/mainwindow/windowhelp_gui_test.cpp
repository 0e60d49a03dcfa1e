// Help for every window: F1 in a window, a dialog or a document window in the main window's area,
// opens the same page as the window's Help button, a page the program ships; F1 elsewhere in the
// main window still opens the contents.

#include "app/ProgramChildren.h"
#include "device/frmCommunications.h"
#include "device/frmProductInfo.h"
#include "editor/frmInertiaRatio.h"
#include "groups/frmHomePosition.h"
#include "indextable/frmDialogPOut.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/WindowList.h"
#include "reports/frmPrint.h"
#include "support/ToolsMenuFrame.h"
#include "tables/frmZone.h"
#include "tools/frmMonitoring.h"
#include "tools/frmServoJog.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>

namespace {

/// The frame on a project whose zone table, monitoring and interface group are the program's own.
class WindowHelpTest : public ToolsMenuFrame {
protected:
    void SetUp() override {
        ZoneWindows::setMaker(frmZone::maker());
        openFrame([this](ProjectChildFactory& f) {
            const ProjectChildFactory& program = ProgramChildren::standard();
            for (ChildKind kind : {ChildKind::Zone, ChildKind::Monitoring, ChildKind::Interface})
                f.set(kind, program.maker(kind));
            useModuleDefinitions();
        });
        script.acceptAll();
    }
    void TearDown() override {
        ZoneWindows::setMaker({});
        ToolsMenuFrame::TearDown();
    }

    /// The page the last help request opened ("" when none), checked to be a page the program ships.
    static QString lastPage() {
        const QList<QUrl>& opened = UtilityFixture::openedUrls();
        if (opened.isEmpty())
            return QString();
        const QFileInfo page(opened.last().toLocalFile());
        EXPECT_TRUE(page.isFile()) << qPrintable(page.filePath());
        return page.fileName();
    }
    /// F1 on `widget`, as the user presses it there.
    static QString pageOfF1(QWidget* widget) {
        UtilityFixture::install();
        QTest::keyClick(widget, Qt::Key_F1);
        return lastPage();
    }
    static QString pageOfHelpButton(QPushButton* help) {
        UtilityFixture::install();
        help->click();
        return lastPage();
    }
};

TEST_F(WindowHelpTest, EveryDialogOpensItsOwnPageByF1AndByItsHelpButton) {
    clsPL2Project& project = *w.state().CurrentProject();
    const struct {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* page;
        std::function<QPushButton*(QWidget*)> help; // the Help button, where the window has one
    } windows[] = {
        {"Communications", [&] { return std::make_unique<frmCommunications>(w.session()); }, "topic1.html",
         [](QWidget* f) { return static_cast<frmCommunications*>(f)->cmdHelp(); }},
        {"Output pattern", [] { return std::make_unique<frmDialogPOut>(); }, "topic7.html", {}},
        {"Servo Jog", [&] { return std::make_unique<frmServoJog>(project); }, "topic14.html", {}},
        {"Print", [] { return std::make_unique<frmPrint>(); }, "topic19.html",
         [](QWidget* f) { return static_cast<frmPrint*>(f)->cmdHelp(); }},
        {"Product Information",
         [&] { return std::make_unique<frmProductInfo>(w.session()); },
         "topic20.html",
         {}},
        {"Inertia Ratio Setting", [&] { return std::make_unique<frmInertiaRatio>(w.session()); },
         "topic21.html", [](QWidget* f) { return static_cast<frmInertiaRatio*>(f)->cmdHelp(); }},
        {"Home Position",
         [&] { return std::make_unique<frmHomePosition>(w.session(), &project); },
         "topic22.html",
         {}},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.window);
        std::unique_ptr<QWidget> shown = window.make();
        EXPECT_EQ(pageOfF1(shown.get()), window.page);
        for (QWidget* child : shown->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus) {
                EXPECT_EQ(pageOfF1(child), window.page) << qPrintable(child->objectName());
                break;
            }
        if (window.help) {
            EXPECT_EQ(pageOfHelpButton(window.help(shown.get())), window.page);
        }
    }
}

// A document window sits in the main window, whose F1 opens the contents: inside the document
// window, F1 opens the window's own page; the monitoring window's follows its tab.
TEST_F(WindowHelpTest, F1InADocumentWindowOpensItsPageAndElsewhereTheContents) {
    const struct {
        ChildKind kind;
        const char* type;
        const char* page;
    } windows[] = {
        {ChildKind::Zone, "frmZone", "topic9.html"},
        {ChildKind::Interface, "frmProperties", "topic3.html"},
        {ChildKind::Monitoring, "frmMonitoring", "topic11.html"},
    };
    for (const auto& window : windows) {
        SCOPED_TRACE(window.type);
        w.tools().runToolCommand(window.kind);
        QWidget* shown = WindowList::findByType(QLatin1String(window.type));
        ASSERT_NE(shown, nullptr);
        QWidget* focus = shown->focusWidget() ? shown->focusWidget() : shown;
        EXPECT_EQ(pageOfF1(focus), window.page);
    }
    auto* monitoring = static_cast<frmMonitoring*>(WindowList::findByType(QStringLiteral("frmMonitoring")));
    monitoring->sstMonitoring()->setCurrentIndex(1);
    EXPECT_EQ(pageOfF1(monitoring->sstMonitoring()), "topic12.html");
    EXPECT_EQ(pageOfHelpButton(monitoring->cmdHelp()), "topic12.html");

    // Outside the document windows F1 is the main window's Help > Contents.
    EXPECT_EQ(pageOfF1(w.mdiArea()), "index.html");
    for (QMdiSubWindow* frame : w.mdiArea()->subWindowList())
        frame->close();
}

} // namespace
