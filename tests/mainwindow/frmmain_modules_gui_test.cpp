/*
 * Drives the main window directly, with no device connected, and checks which menus, tools, check
 * marks and status panels follow from the project, the chosen module and the online state. A Frame
 * holds one frmMain; openProject and closeProject bring it into a situation, and PostOnline and
 * PostOffline set the link state by hand. The rules for the items of a menu run when it drops
 * down, so the tests emit aboutToShow before they read item states. A pending command stays
 * disabled whatever its rule gives, so the rule's result and the enabled state are compared
 * separately. The later tests cover module switching, the question asked before tool windows
 * close, and keyboard shortcuts.
 */
#include "app/ProgramChildren.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/frmMain.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// The frame in a given situation, driven directly: a project set (or not), a module chosen,
/// online or offline shown.
struct Frame {
    // The window lives and dies with its Frame, so a test, or a row of the situation table, starts
    // with a new one.
    frmMain w;

    void openProject() {
        // A failed ASSERT leaves only this helper; the test that called it runs on.
        ASSERT_TRUE(
            w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), ProgramChildren::standard())));
        w.modules().DisplayFullMenuBar(true);
        w.modules().DisplayFullModuleToolBar(true);
        // Leaves Indexer Setup selected, so a test that needs another module must choose it after
        // this call.
        w.modules().mnuModuleIndexer_Click();
    }
    // Takes back the project and the full menus but chooses no module, so the selected module
    // outlives the project.
    void closeProject() {
        ASSERT_TRUE(w.setCurrentProject(nullptr));
        w.modules().DisplayFullMenuBar(false);
        w.modules().DisplayFullModuleToolBar(false);
    }
};

/// Enabled as the rule says, or held back while the command is not built yet.
bool expectedEnabled(const QString& item, bool byRule) {
    // For a pending command the result is false even when byRule is true; for the others it is
    // byRule itself. The tables can therefore list the rules alone and stay valid when a command
    // stops being pending.
    return byRule && !MainMenus::isPendingCommand(item);
}

/// The state the enabling rule gave an item or tool, also when a pending command holds it back.
bool enabledByRule(const QAction* action) {
    // An action without the property reads as false, because an invalid QVariant converts to
    // false.
    return action->property(MainMenus::kEnabledByRule).toBool();
}

// The full set checked in every case of the table. An item added here must also go into the
// enabled list of the cases whose rule enables it, or those cases fail.
const char* const kToolsItems[] = {
    "mnuToolsServoJog",           "mnuToolsIndexer",    "mnuToolsTuning",
    "mnuToolsInertiaRatio",       "mnuToolsMonitoring", "mnuToolsTerminal",
    "mnuToolsProductInformation", "mnuToolsEditor",     "mnuToolsDownload",
    "mnuToolsDownloadAll",        "mnuToolsUpload",     "mnuToolsResetFactoryDefaults",
    "mnuToolsHomePosition"};

// One module in one link state. The test walks kToolsItems and looks each name up in enabled, so a
// name that stands only in enabled is never checked.
struct ToolsCase {
    ModuleKind module;
    bool online;
    QStringList enabled; // Tools items enabled by the rules; every other item of kToolsItems disabled
};

// clang-format off
const ToolsCase kToolsCases[] = {
    {TestRun, false, {}},
    {TestRun, true, {"mnuToolsServoJog"}},
    {IndexerSetup, false, {"mnuToolsIndexer"}},
    {IndexerSetup, true, {"mnuToolsIndexer", "mnuToolsDownload", "mnuToolsDownloadAll", "mnuToolsUpload",
                          "mnuToolsResetFactoryDefaults", "mnuToolsHomePosition"}},
    {GainSetupTuning, false, {"mnuToolsTuning"}},
    {GainSetupTuning, true, {"mnuToolsTuning", "mnuToolsInertiaRatio", "mnuToolsDownload", "mnuToolsDownloadAll",
                             "mnuToolsUpload", "mnuToolsResetFactoryDefaults", "mnuToolsHomePosition"}},
    {MonitoringTroubleshooting, false, {}},
    {MonitoringTroubleshooting, true, {"mnuToolsMonitoring", "mnuToolsTerminal", "mnuToolsProductInformation"}},
    {ParameterEditor, false, {"mnuToolsEditor"}},
    {ParameterEditor, true, {"mnuToolsEditor", "mnuToolsDownload", "mnuToolsDownloadAll", "mnuToolsUpload",
                             "mnuToolsResetFactoryDefaults", "mnuToolsHomePosition"}},
};
// clang-format on

void showOnline(frmMain& w, bool online) {
    // No device is involved: the frame is simply told the outcome, which is enough for rules that
    // depend on the online state.
    if (online)
        w.PostOnline();
    else
        w.PostOffline();
}

} // namespace

// One frame serves all cases in turn, so a case also shows that nothing is left enabled from the
// one before. After Indexer Setup online, for example, the Gain Tuning offline case expects
// mnuToolsTuning alone, with mnuToolsDownload off again.
TEST(FrameEnabling, ToolsItemsFollowModuleAndOnlineState) {
    Frame f;
    f.openProject();
    for (const ToolsCase& c : kToolsCases) {
        SCOPED_TRACE(
            QStringLiteral("module %1 %2").arg(c.module).arg(c.online ? "online" : "offline").toStdString());
        showOnline(f.w, true); // Test Run and Monitoring can only be chosen online
        f.w.menus().menuItem(ModuleController::moduleMenuItem(c.module))->trigger();
        // Stops here if the choice did not take, since the expected list belongs to c.module.
        ASSERT_EQ(f.w.state().SelectedModule(), c.module);
        // Set only after the choice. For Test Run offline the module is chosen online and then
        // loses the link: it stays selected, but no item of kToolsItems may be enabled.
        showOnline(f.w, c.online);
        // The rules run when the menu drops down.
        emit f.w.menus().menu(QStringLiteral("mnuTools"))->aboutToShow();
        for (const char* name : kToolsItems) {
            const QString item = QString::fromLatin1(name);
            // Read from the property so that a wrong rule shows up even for a pending command,
            // whose isEnabled is false either way.
            EXPECT_EQ(enabledByRule(f.w.menus().menuItem(item)), c.enabled.contains(item)) << name;
            EXPECT_EQ(f.w.menus().menuItem(item)->isEnabled(),
                      expectedEnabled(item, c.enabled.contains(item)))
                << name;
        }
        // No rule touches these.
        for (const char* name : {"mnuToolsCommunicationsSettings", "mnuToolsOnline", "mnuToolsOffline"})
            EXPECT_TRUE(f.w.menus().menuItem(QString::fromLatin1(name))->isEnabled()) << name;
    }
}

TEST(FrameEnabling, ModuleItemsNeedTheLinkOnlyForTestRunAndMonitoring) {
    Frame f;
    f.openProject();
    // The loop variable is also the expected value for Test Run and Monitoring: disabled in the
    // first pass, enabled in the second. The other three modules must be enabled in both.
    for (bool online : {false, true}) {
        showOnline(f.w, online);
        // Emitted after the link state changes, so the rules work with the new state.
        emit f.w.menus().menu(QStringLiteral("mnuModule"))->aboutToShow();
        EXPECT_EQ(f.w.menus().menuItem(QStringLiteral("mnuModuleTestRun"))->isEnabled(), online);
        EXPECT_EQ(f.w.menus().menuItem(QStringLiteral("mnuModuleMonitoring"))->isEnabled(), online);
        for (const char* name : {"mnuModuleIndexer", "mnuModuleTuning", "mnuModuleEditor"})
            EXPECT_TRUE(f.w.menus().menuItem(QString::fromLatin1(name))->isEnabled()) << name;
    }
}

// Each row builds a new frame and replays the calls that lead to its situation, then compares
// menus by visibility and enabling, and tools by rule and enabling.
TEST(FrameEnabling, MenusAndToolsFollowProjectAndOnlineState) {
    struct Row {
        const char* situation;
        bool startUp;
        bool project;
        bool online;
        bool fullMenus;
        bool savePrint;
        bool setupTools; // Indexer, Tuning, Editor
        bool linkTools;  // Download, Upload, TestRun, Monitoring
    };
    // The first three flags choose which calls are made, the last four say what must follow. The
    // row "project offline" turns the initial options on and opens a project without PostOnline;
    // it expects full menus, Save, Print and the setup tools, but no link tools.
    const Row rows[] = {
        {"start-up running", true, false, false, false, false, false, false},
        {"no project", false, false, false, false, false, false, false},
        {"project offline", false, true, false, true, true, true, false},
        {"project online", false, true, true, true, true, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.situation);
        Frame f;
        // The window's load, then the start-up's calls.
        f.w.modules().DisplayFullMenuBar(false);
        f.w.modules().DisplayFullModuleToolBar(false);
        // Runs in every row; only the start-up row stays in this state, with File, View and Help
        // visible but disabled.
        f.w.EnableInitialMenuOptions(false);
        if (!r.startUp)
            f.w.EnableInitialMenuOptions(true);
        if (r.project)
            f.openProject();
        // The one row with online set also has a project, so PostOnline comes after openProject.
        if (r.online)
            f.w.PostOnline();

        for (const char* name : {"mnuFile", "mnuView", "mnuHelp"}) {
            EXPECT_TRUE(f.w.menus().menuItem(QString::fromLatin1(name))->isVisible()) << name;
            EXPECT_EQ(f.w.menus().menuItem(QString::fromLatin1(name))->isEnabled(), !r.startUp) << name;
        }
        // Without a project these four are hidden, unlike File, View and Help, which stay visible
        // and are only disabled during start-up.
        for (const char* name : {"mnuEdit", "mnuModule", "mnuTools", "mnuWindow"})
            EXPECT_EQ(f.w.menus().menuItem(QString::fromLatin1(name))->isVisible(), r.fullMenus) << name;
        // Checks the rule's result for the tool and returns the enabled state to expect.
        // toolCommand turns the tool key into the command name that isPendingCommand takes, so a
        // tool is held back together with its menu command.
        const auto toolExpect = [&f](const char* key, bool byRule) {
            EXPECT_EQ(enabledByRule(f.w.menus().tool(QString::fromLatin1(key))), byRule) << key;
            return expectedEnabled(f.w.menus().toolCommand(QString::fromLatin1(key)), byRule);
        };
        for (const char* key : {"New", "Open"})
            EXPECT_EQ(f.w.menus().tool(QString::fromLatin1(key))->isEnabled(), toolExpect(key, !r.startUp))
                << key;
        for (const char* key : {"Save", "Print"})
            EXPECT_EQ(f.w.menus().tool(QString::fromLatin1(key))->isEnabled(), toolExpect(key, r.savePrint))
                << key;
        for (const char* key : {"Indexer", "Tuning", "Editor"})
            EXPECT_EQ(f.w.menus().tool(QString::fromLatin1(key))->isEnabled(), toolExpect(key, r.setupTools))
                << key;
        for (const char* key : {"Download", "Upload", "TestRun", "Monitoring"})
            EXPECT_EQ(f.w.menus().tool(QString::fromLatin1(key))->isEnabled(), toolExpect(key, r.linkTools))
                << key;
        // Disabled in all four situations, so the table has no column for them.
        for (const char* key : {"Undo", "Redo"})
            EXPECT_FALSE(f.w.menus().tool(QString::fromLatin1(key))->isEnabled()) << key;
    }
}

TEST(FrameEnabling, GoingOfflineKeepsTheModuleAndDisablesItsOnlineCommandsAtTheNextDropDown) {
    Frame f;
    f.openProject();
    f.w.PostOnline();
    f.w.modules().mnuModuleTestRun_Click();
    emit f.w.menus().menu(QStringLiteral("mnuTools"))->aboutToShow();
    EXPECT_EQ(f.w.menus().menuItem(QStringLiteral("mnuToolsServoJog"))->isEnabled(),
              expectedEnabled(QStringLiteral("mnuToolsServoJog"), true));
    f.w.PostOffline();
    // Losing the link does not change the selection, although Test Run cannot be chosen from the
    // Module menu while offline.
    EXPECT_EQ(f.w.state().SelectedModule(), TestRun);
    EXPECT_TRUE(f.w.menus().menuItem(QStringLiteral("mnuModuleTestRun"))->isChecked());
    // Runs the Tools rules again. Test Run is still selected but the link is gone, so Servo Jog
    // must now be disabled, pending or not.
    emit f.w.menus().menu(QStringLiteral("mnuTools"))->aboutToShow();
    EXPECT_FALSE(f.w.menus().menuItem(QStringLiteral("mnuToolsServoJog"))->isEnabled());
    EXPECT_FALSE(f.w.menus().tool(QStringLiteral("TestRun"))->isEnabled());

    // Closing the project hides the menus and keeps the module and panel 3.
    f.closeProject();
    EXPECT_FALSE(f.w.menus().menuItem(QStringLiteral("mnuTools"))->isVisible());
    EXPECT_EQ(f.w.state().SelectedModule(), TestRun);
    EXPECT_EQ(f.w.sbStatusBar()->panelText(3), QStringLiteral("Test Run"));
    // This tool needs a project but no link, so it is closing the project, not going offline, that
    // disables it.
    EXPECT_FALSE(f.w.menus().tool(QStringLiteral("Indexer"))->isEnabled());
}

TEST(FrameModules, EachModuleChecksItsItemAndToolAndNamesItselfInPanelThree) {
    Frame f;
    EXPECT_EQ(f.w.state().SelectedModule(), TestRun); // created: Test Run, nothing checked
    // Both loops take the five ModuleKind values to run from 0 to 4; a further module would need
    // both limits raised.
    for (int m = 0; m < 5; ++m)
        EXPECT_FALSE(f.w.menus().menuItem(ModuleController::moduleMenuItem(ModuleKind(m)))->isChecked());
    f.openProject();
    // The selection has moved from the initial Test Run to the module that openProject chooses.
    EXPECT_EQ(f.w.state().SelectedModule(), IndexerSetup);

    const struct {
        ModuleKind module;
        const char* panel;
    } cases[] = {{TestRun, "Test Run"},
                 {IndexerSetup, "Indexer Setup"},
                 {GainSetupTuning, "Gain Setting/Tuning"},
                 {MonitoringTroubleshooting, "Monitoring/Troubleshooting"},
                 {ParameterEditor, "Parameter Editor"},
                 {ParameterEditor, "Parameter Editor"}}; // the selected one again: same marks
    for (const auto& c : cases) {
        ScriptedMessages script; // only the main window is loaded: no question
        // The link is down here, but this test never lets the Module menu drop down, so triggering
        // Test Run or Monitoring still selects it.
        f.w.menus().menuItem(ModuleController::moduleMenuItem(c.module))->trigger();
        EXPECT_EQ(f.w.state().SelectedModule(), c.module);
        EXPECT_EQ(f.w.sbStatusBar()->panelText(3), QString::fromLatin1(c.panel));
        for (int m = 0; m < 5; ++m) {
            // True for one value of m, so besides the chosen module's marks this checks that the
            // other four items and tools are unchecked.
            const bool selected = m == c.module;
            EXPECT_EQ(f.w.menus().menuItem(ModuleController::moduleMenuItem(ModuleKind(m)))->isChecked(),
                      selected)
                << c.panel;
            EXPECT_EQ(f.w.menus().tool(ModuleController::moduleToolKey(ModuleKind(m)))->isChecked(), selected)
                << c.panel;
        }
    }
}

// Three attempts on the same open tool window: a switch that is cancelled, the selected module
// chosen again, and a switch that is confirmed. The first two must leave the window open, or the
// third has nothing to close.
TEST(FrameModules, SwitchingAsksBeforeClosingOtherWindowsAndCancelKeepsEverything) {
    Frame f;
    f.openProject();
    // Has no parent and is not deleted by the test: WA_DeleteOnClose ties its life to being
    // closed, which the last block relies on.
    auto* tool = new QWidget;
    tool->setAttribute(Qt::WA_DeleteOnClose);
    tool->setWindowTitle(QStringLiteral("Index Table"));
    // Puts the window on the list under a type name, which findByType uses at the end to see
    // whether it is gone.
    WindowList::add(tool, QStringLiteral("frmPosition"));
    // Becomes null when the widget is destroyed, so the test can ask about it later without a
    // dangling pointer.
    QPointer<QWidget> guard = tool;
    tool->show();
    const QString question =
        QStringLiteral("All opened tool windows will be unloaded prior to switching modules.\r"
                       "Uncommitted data will lost.  Do you wish to proceed?");
    {
        ScriptedMessages script;
        // The answer must be in place before the click, because the question is asked and answered
        // before the click returns.
        script.answer(vb::vbCancel);
        f.w.modules().mnuModuleEditor_Click();
        ASSERT_EQ(script.texts(), QStringList{question});
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbQuestion);
        EXPECT_EQ(script.boxes()[0].buttons(), vb::vbOKCancel);
        EXPECT_EQ(f.w.state().SelectedModule(), IndexerSetup);
        EXPECT_TRUE(f.w.menus().menuItem(QStringLiteral("mnuModuleIndexer"))->isChecked());
        EXPECT_EQ(f.w.sbStatusBar()->panelText(3), QStringLiteral("Indexer Setup"));
        // An ASSERT, because the next line dereferences the pointer.
        ASSERT_TRUE(guard);
        EXPECT_TRUE(guard->isVisible());
    }
    {
        // The selected module again: nothing is asked, nothing is closed.
        ScriptedMessages script;
        f.w.modules().mnuModuleIndexer_Click();
        EXPECT_TRUE(script.boxes().isEmpty());
        EXPECT_TRUE(guard && guard->isVisible());
    }
    {
        ScriptedMessages script;
        script.answer(vb::vbOK);
        f.w.modules().mnuModuleEditor_Click();
        EXPECT_EQ(script.texts(), QStringList{question});
        EXPECT_EQ(f.w.state().SelectedModule(), ParameterEditor);
        // Closing a WA_DeleteOnClose widget only schedules its deletion. No event loop runs here,
        // so the pending delete is delivered by hand; without it guard would still be set.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard);
        EXPECT_EQ(WindowList::findByType(QStringLiteral("frmPosition")), nullptr);
    }
}

TEST(FrameShortcuts, AShortcutSeesTheStatesItsMenuWouldShow) {
    Frame f;
    f.w.StartPelta2();
    f.w.modules().DisplayFullMenuBar(false);
    f.w.modules().DisplayFullModuleToolBar(false);
    f.w.EnableInitialMenuOptions(true);
    f.w.show();
    f.w.activateWindow();
    // Shortcuts work only in an active window. Without this wait a lost key press would look just
    // like the expected result that nothing happens.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.w));
    {
        // No project: Tools is hidden, so F6 and Shift+F6 do nothing at all.
        ScriptedMessages script;
        QTest::keyClick(&f.w, Qt::Key_F6);
        QTest::keyClick(&f.w, Qt::Key_F6, Qt::ShiftModifier);
        // Asks the dispatcher directly as well: false means that no command took the key, whatever
        // became of the simulated key presses.
        EXPECT_FALSE(f.w.menus().dispatchShortcut(QKeySequence(Qt::Key_F6)));
        EXPECT_TRUE(script.boxes().isEmpty());
        EXPECT_EQ(f.w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
        EXPECT_EQ(f.w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    }
    f.openProject();
    {
        // With the menu shown the key reaches the command: offline already.
        ScriptedMessages script;
        script.answer(vb::vbOK);
        // The box proves that the key arrived, and since the frame is offline already the command
        // ends there, without a device.
        QTest::keyClick(&f.w, Qt::Key_F6, Qt::ShiftModifier);
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("System is already offline!")});
    }
    {
        // Set by hand so that F6 meets the "already online" case instead of starting a real
        // attempt.
        f.w.PostOnline();
        ScriptedMessages script;
        script.answer(vb::vbOK);
        QTest::keyClick(&f.w, Qt::Key_F6);
        EXPECT_EQ(script.texts(), QStringList{QStringLiteral("System is already online!")});
    }
    {
        // A disabled menu: the key does nothing.
        f.w.EnableInitialMenuOptions(false);
        // The initial options cover File, View and Help, so with them off F1 must find no usable
        // command.
        EXPECT_FALSE(f.w.menus().dispatchShortcut(QKeySequence(QStringLiteral("F1"))));
        f.w.EnableInitialMenuOptions(true);
    }
}
