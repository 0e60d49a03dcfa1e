/*
 * Brings the program's windows up and requires that clippedTexts finds nothing in them; what it
 * does find is printed in the failure message. Standalone windows come from a table of makers, the
 * status bar is checked in a shown frmMain, and the indexer windows are opened by menu commands on
 * a copied project, inside the MDI area. Each check lets pending events run before it measures.
 * The project test also installs static makers and may move the current folder, so it empties the
 * makers and puts the folder back at its end.
 */
#include "../project/ProjectDoubles.h"
#include "device/Session.h"

#include "app/ProgramChildren.h"
#include "device/frmCommunications.h"
#include "device/frmInitialSettings.h"
#include "device/frmProductInfo.h"
#include "editor/frmInertiaRatio.h"
#include "groups/frmHomePosition.h"
#include "indextable/clsPL2Position.h"
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPOut.h"
#include "indextable/frmDialogPosition.h"
#include "indextable/frmPosition.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "project/MainModule.h"
#include "project/frmAbout.h"
#include "project/frmDialogStop.h"
#include "project/frmSplash.h"
#include "reports/frmPrint.h"
#include "support/DetachedSession.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WindowTexts.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"
#include "tools/frmMonitoring.h"
#include "tools/frmServoJog.h"
#include "tools/frmTerminal.h"
#include "tools/frmTerminalOptions.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One row of the table: the window is built when its turn comes, and its name goes into the trace
// so that a failure tells which window it belongs to.
struct WindowCase {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
};

} // namespace

TEST(TextsFit, EveryLabelButtonAndOptionShowsItsWholeText) {
    frmMain main;
    ScriptedMessages script;
    script.acceptAll();
    // A project without children: the servo jog window is made for one but only shown here.
    clsPL2Project project(detachedSession(), ProjectChildFactory(), QString());
    // The frmServoJog maker holds project by reference. That works because each window is
    // destroyed at the end of its own pass through the loop, while project lives until the test
    // returns.
    const WindowCase windows[] = {
        {"frmCommunications", [] { return std::make_unique<frmCommunications>(detachedSession()); }},
        {"frmInitialSettings",
         [] {
             auto w = std::make_unique<frmInitialSettings>();
             // Axis, baud rate and port are set before Form_Load is called by hand, so the load
             // already finds values to work with.
             w->setAxis(QStringLiteral("F"));
             w->setBaud(38400);
             w->setCOM(3);
             w->Form_Load();
             // A unique_ptr cannot be copied, so ownership is moved into the base pointer;
             // deleting through it works because QWidget's destructor is virtual.
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"frmProductInfo", [] { return std::make_unique<frmProductInfo>(detachedSession()); }},
        {"frmDialogStop",
         [] {
             auto w = std::make_unique<frmDialogStop>(detachedSession());
             // Set before load(), so that the option is already in force when the dialog fills
             // itself.
             w->setShowCurrent(true);
             w->load();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"frmAbout", [] { return std::make_unique<frmAbout>(); }},
        {"frmSplash", [] { return std::make_unique<frmSplash>(); }},
        {"frmInertiaRatio", [] { return std::make_unique<frmInertiaRatio>(detachedSession()); }},
        {"frmServoJog", [&project] { return std::make_unique<frmServoJog>(project); }},
        {"frmHomePosition", [] { return std::make_unique<frmHomePosition>(detachedSession(), nullptr); }},
        {"frmDialogPosition", [] { return std::make_unique<frmDialogPosition>(nullptr); }},
        {"frmDialogEvent", [] { return std::make_unique<frmDialogEvent>(nullptr); }},
        {"frmDialogPOut", [] { return std::make_unique<frmDialogPOut>(); }},
        {"frmPrint",
         [] {
             auto w = std::make_unique<frmPrint>();
             w->setCanPrint(true);
             w->Form_Load();
             return std::unique_ptr<QWidget>(std::move(w));
         }},
        {"frmMonitoring", [] { return std::make_unique<frmMonitoring>(detachedSession()); }},
        {"frmTerminal", [] { return std::make_unique<frmTerminal>(nullptr); }},
        {"frmTerminalOptions",
         [] {
             // The options dialog is the terminal window's own; the test keeps the terminal.
             static frmTerminal terminal(nullptr);
             return std::make_unique<frmTerminalOptions>(&terminal);
         }},
    };
    for (const WindowCase& c : windows) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> window = c.make();
        window->show();
        // Showing a window posts layout and resize events. They have to run first, or the texts
        // would be measured against sizes that are not final.
        QApplication::processEvents();
        const QStringList clipped = clippedTexts(window.get());
        // An expectation, not an assertion: one window with clipped texts does not keep the rest
        // of the table from being checked.
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
        window->hide();
    }
}

TEST(TextsFit, TheStatusPanelShowsTheWholeStatusAtTheDefaultSize) {
    frmMain w;
    w.show();
    for (const char* status : {"Project 'Axis1' open", "Polling to Go Online...", "Offline"}) {
        SCOPED_TRACE(status);
        w.UpdateStatusText(QString::fromLatin1(status));
        auto* panel = w.statusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
        ASSERT_NE(panel, nullptr);
        const QString whole = QStringLiteral("System Status: ") + QString::fromLatin1(status);
        // The panel may take a while to show a new status, so the test polls for up to 2000 ms. It
        // must stop on a timeout, since measuring would otherwise judge the previous text. For
        // "Offline" the awaited text is "System Status: Offline".
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->shownText() == whole; }, 2000));
        QApplication::processEvents();
        const QStringList clipped = clippedTexts(w.statusBar());
        EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
        // The panel's full text is compared apart from shownText(), so both have to agree with the
        // whole status.
        EXPECT_EQ(panel->text(), whole);
    }
}

TEST(TextsFit, TheIndexerWindowsOfAnOpenProjectShowTheirWholeTexts) {
    UtilityFixture::install();
    // Settings kept under the program's key by an earlier run must not influence this one.
    Registry::removeKey(Registry::CurrentUser, Registry::programKey());
    QTemporaryDir dir;
    const QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    const QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    // The test works on copies in a temporary folder, so opening the project leaves the originals
    // in the program folder alone.
    ASSERT_TRUE(QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), axis1));
    // QFile::copy carries the permissions over, so a read-only original would give a read-only
    // project; the owner gets write access explicitly.
    QFile::setPermissions(axis1, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_TRUE(QFile::copy(TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb"), za));
    PositionWindows::setMaker(frmPosition::maker());
    ZoneWindows::setMaker(frmZone::maker());
    JogWindows::setMaker(frmJog::maker());
    CallLog log;
    ProjectChildFactory factory = doublesFactory(log);
    // The factory starts out full of doubles. The six kinds whose windows are measured are then
    // replaced by the program's standard makers, while the other kinds stay doubles.
    factory.set(ChildKind::Position, ProgramChildren::standard().maker(ChildKind::Position));
    factory.set(ChildKind::Zone, ProgramChildren::standard().maker(ChildKind::Zone));
    factory.set(ChildKind::Jog, ProgramChildren::standard().maker(ChildKind::Jog));
    factory.set(ChildKind::Interface, ProgramChildren::standard().maker(ChildKind::Interface));
    factory.set(ChildKind::FlexibleIO, ProgramChildren::standard().maker(ChildKind::FlexibleIO));
    factory.set(ChildKind::OverTravel, ProgramChildren::standard().maker(ChildKind::OverTravel));
    // This maker refers to factory and za by reference, so it has to be emptied before those
    // locals go out of scope.
    FileCommands::setProjectMaker(
        [&](Session& session) { return std::make_shared<clsPL2Project>(session, factory, za); });
    const QString previousFolder = QDir::currentPath();
    ScriptedMessages script;
    script.acceptAll();
    {
        // The inner block destroys the main window, and with it the windows inside, before the
        // makers are emptied below.
        frmMain w;
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        w.modules().mnuModuleIndexer_Click();
        w.show();
        // Windows opened in earlier rounds stay open; the newest one is expected to be the active
        // subwindow when it is measured.
        for (const char* item :
             {"mnuToolsIndexerPosition", "mnuToolsIndexerZone", "mnuToolsIndexerJog",
              "mnuToolsIndexerInterface", "mnuToolsIndexerFlexibleIO", "mnuToolsIndexerOverTravel"}) {
            SCOPED_TRACE(item);
            QAction* command = w.menus().menuItem(QString::fromLatin1(item));
            ASSERT_NE(command, nullptr);
            ASSERT_TRUE(command->isEnabled());
            command->trigger();
            QApplication::processEvents();
            QMdiSubWindow* sub = w.mdiArea()->activeSubWindow();
            ASSERT_NE(sub, nullptr);
            const QStringList clipped = clippedTexts(sub);
            EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
        }
        // Six commands must give six subwindows. Without this count, a command that opened nothing
        // would go unnoticed, because the window before it would still be active and be measured
        // twice.
        EXPECT_EQ(w.mdiArea()->subWindowList().size(), 6);
    }
    PositionWindows::setMaker({});
    ZoneWindows::setMaker({});
    JogWindows::setMaker({});
    FileCommands::setProjectMaker({});
    // Put back before dir goes out of scope and removes the temporary folder.
    QDir::setCurrent(previousFolder);
}
