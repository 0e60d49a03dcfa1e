/*
 * Runs the main window's tool and edit commands against a project whose children are doubles that
 * log calls instead of opening windows. A tool command reaches the double's Show_, which writes an
 * entry such as "Jog.Show" to the shared log; tests compare that log with the Opened flag and the
 * menu's check mark. Emitting a child's closed signal plays the user closing the window. For edit
 * commands the type name of the active child selects the table double, and its canCopy and
 * canPaste fields decide what is allowed. The fixture opens the project first, because the tests
 * cast its children to these double types.
 */
#include "../project/ProjectDoubles.h"
#include "device/Session.h"
#include "mainwindow/ToolWindowController.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "shared/ToolWindowCommands.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

/// A child double whose window calls are logged; `onShow` runs inside Show_ (a modal dialog's
/// lifetime), `failShow` makes Show_ fail as a window that cannot load.
template <class Base> class Windowed : public Base {
public:
    using Base::Base;
    // Empty unless a test sets it. Show_ checks for that, since calling an empty std::function
    // throws.
    std::function<void()> onShow;
    bool failShow = false;
    bool Show_() override {
        // Logged before the failure check, so a window that cannot load still leaves its Show
        // entry. The this-> is needed because the members come from a base that depends on the
        // template parameter.
        this->m_log.add(this->m_name + QStringLiteral(".Show"));
        if (failShow)
            throw std::runtime_error("window cannot be loaded");
        if (onShow)
            onShow();
        return true;
    }
    // Records the request and nothing more: no closed signal comes from here, so tests emit that
    // signal themselves.
    void Unload_() override { this->m_log.add(this->m_name + QStringLiteral(".Unload")); }
    void BringToFront() override { this->m_log.add(this->m_name + QStringLiteral(".BringToFront")); }
};

/// A table double whose clipboard permissions a test sets.
template <class Base> class Clipboard : public Windowed<Base> {
public:
    using Windowed<Base>::Windowed;
    // Both permissions start out false, so a table allows nothing until a test says so. There is
    // no separate permission for cutting; the tests expect Cut to follow canCopy.
    bool canCopy = false;
    bool canPaste = false;
    bool CanCopy() const override { return canCopy; }
    bool CanPaste() const override { return canPaste; }
    void CopyContentsIntoBuffer() override { this->m_log.add(this->m_name + QStringLiteral(".Copy")); }
    void CutContentsIntoBuffer() override { this->m_log.add(this->m_name + QStringLiteral(".Cut")); }
    void PasteContentsIntoBuffer() override { this->m_log.add(this->m_name + QStringLiteral(".Paste")); }
};

using FlexibleIOW = Windowed<FlexibleIODouble>;
using HomingW = Windowed<HomingDouble>;
using InterfaceW = Windowed<InterfaceDouble>;
using OverTravelW = Windowed<OverTravelDouble>;
using MechanicalW = Windowed<MechanicalSystemDouble>;
using EditorW = Windowed<EditorDouble>;
using TuningW = Windowed<TuningDouble>;
using InertiaW = Windowed<InertiaRatioDouble>;
using MonitoringW = Windowed<MonitoringDouble>;
using TerminalW = Windowed<TerminalDouble>;
using PositionW = Clipboard<PositionDouble>;
using JogW = Clipboard<JogDouble>;
using ZoneW = Clipboard<ZoneDouble>;

// Returns a maker that builds the double T and hands it out as the project's item type I. The log
// is held by reference and the name as a bare pointer, so the log must outlive the maker and the
// name should be a literal. With JogW, JogItem and "Jog", the double's entries read "Jog.Show",
// "Jog.Copy" and so on.
template <class T, class I>
std::function<std::unique_ptr<I>(clsPL2Project&)> make(CallLog& log, const char* name) {
    return [&log, name](clsPL2Project&) -> std::unique_ptr<I> {
        return std::make_unique<T>(log, QLatin1String(name));
    };
}

// Stands in for the home position dialog: ShowModal runs the given callback where a real dialog
// would wait for the user, then returns at once, and NeedsSaving gives the answer fixed at
// construction.
class HomePositionDouble : public HomePositionDialog {
public:
    explicit HomePositionDouble(bool changed, std::function<void()> during)
        : m_changed(changed), m_during(std::move(during)) {}
    // Called without a check, so the callback must not be empty; a test with nothing to do passes
    // an empty lambda body instead.
    void ShowModal() override { m_during(); }
    bool NeedsSaving() const override { return m_changed; }

private:
    bool m_changed;
    std::function<void()> m_during;
};

/// The main window with a project of window-logging doubles open in the Indexer Setup module.
class ToolWindowsTest : public ::testing::Test {
protected:
    // The order matters: the files must exist and the project maker must be installed before
    // CommandLineOpenProject runs, and the window is loaded before it is asked to open anything.
    void SetUp() override {
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        // Nothing is written to this file; opening it for writing is enough to create it at the
        // path handed to the project.
        QFile za(zaPath);
        ASSERT_TRUE(za.open(QIODevice::WriteOnly));
        QFile project(axis1);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(projectFileBytes("axis one"));
        // Closed explicitly so that the bytes are on disk when the project is opened further down;
        // the destructor would not run until SetUp ends.
        project.close();
        // Starts from the plain doubles and replaces the kinds below with window-logging ones. The
        // casts in the tests, such as the one to JogW, hold only as long as these types match.
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::FlexibleIO, make<FlexibleIOW, FlexibleIOItem>(log, "FlexibleIO"));
        f.set(ChildKind::Homing, make<HomingW, HomingItem>(log, "Homing"));
        f.set(ChildKind::Interface, make<InterfaceW, InterfaceItem>(log, "Interface"));
        f.set(ChildKind::OverTravel, make<OverTravelW, OverTravelItem>(log, "OverTravel"));
        f.set(ChildKind::MechanicalSystem, make<MechanicalW, MechanicalSystemItem>(log, "MechanicalSystem"));
        f.set(ChildKind::Editor, make<EditorW, EditorItem>(log, "Editor"));
        f.set(ChildKind::Tuning, make<TuningW, TuningItem>(log, "Tuning"));
        f.set(ChildKind::InertiaRatio, make<InertiaW, InertiaRatioItem>(log, "InertiaRatio"));
        f.set(ChildKind::Monitoring, make<MonitoringW, MonitoringItem>(log, "Monitoring"));
        f.set(ChildKind::Terminal, make<TerminalW, TerminalItem>(log, "Terminal"));
        f.set(ChildKind::Position, make<PositionW, PositionItem>(log, "Position"));
        f.set(ChildKind::Jog, make<JogW, JogItem>(log, "Jog"));
        f.set(ChildKind::Zone, make<ZoneW, ZoneItem>(log, "Zone"));
        factory = f;
        // The lambda captures the fixture and reads factory and zaPath when a project is made, so
        // it must not stay installed after the fixture is gone.
        FileCommands::setProjectMaker(
            [this](Session& session) { return std::make_shared<clsPL2Project>(session, factory, zaPath); });
        previousFolder = QDir::currentPath();
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        // Covers message boxes during the opening and ends with SetUp, so each test creates its
        // own script with its own answers.
        ScriptedMessages quiet;
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        // Opening the project may log calls of its own; they are dropped so that a test sees just
        // what its commands cause.
        log.calls.clear();
    }
    // Runs while the fixture's members, the main window among them, still exist. The makers are
    // emptied here because they hold references to the fixture or to a test's locals.
    void TearDown() override {
        FileCommands::setProjectMaker({});
        ToolWindowCommands::setHomePositionMaker({});
        QDir::setCurrent(previousFolder);
    }

    // The item name must exist in the menus, because the result of menuItem is used without a null
    // check.
    bool checked(const char* item) { return w.menus().menuItem(QString::fromLatin1(item))->isChecked(); }
    // Keeps the logged order but drops entries other than showing, unloading and bringing to
    // front. A log of "Jog.Show", "Jog.Copy", "Jog.Unload" gives "Jog.Show", "Jog.Unload".
    QStringList windowCalls() {
        QStringList out;
        for (const QString& c : log.calls)
            if (c.endsWith(QStringLiteral(".Show")) || c.endsWith(QStringLiteral(".Unload")) ||
                c.endsWith(QStringLiteral(".BringToFront")))
                out << c;
        return out;
    }

    // Declaration order counts: dir comes before the two paths built from it, and log and factory
    // come before the main window, so that the window is destroyed first, while what its project
    // was made with still exists.
    QTemporaryDir dir;
    CallLog log;
    ProjectChildFactory factory;
    QString zaPath = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString previousFolder;
    frmMain w;
};

} // namespace

TEST_F(ToolWindowsTest, ModelessWindowOpensOnceAndClosesThroughItsOwner) {
    ScriptedMessages script;
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    EXPECT_TRUE(w.state().Opened(ChildKind::FlexibleIO));
    EXPECT_TRUE(checked("mnuToolsIndexerFlexibleIO"));
    // A second command for an open window must bring it to the front, not show it again, which is
    // why the log holds one Show.
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    EXPECT_EQ(windowCalls(),
              (QStringList{QStringLiteral("FlexibleIO.Show"), QStringLiteral("FlexibleIO.BringToFront")}));
    EXPECT_TRUE(checked("mnuToolsIndexerFlexibleIO"));

    // The user closes the window: window -> child -> project -> main window.
    emit w.state().CurrentProject()->FlexibleIO()->closed(ChildKind::FlexibleIO);
    EXPECT_FALSE(w.state().Opened(ChildKind::FlexibleIO));
    EXPECT_FALSE(checked("mnuToolsIndexerFlexibleIO"));
    EXPECT_EQ(windowCalls().last(), QStringLiteral("FlexibleIO.Unload"));
    // Opening again works only if closing really reset the flag; otherwise the last entry would be
    // another BringToFront.
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    EXPECT_EQ(windowCalls().last(), QStringLiteral("FlexibleIO.Show"));
}

TEST_F(ToolWindowsTest, EveryModelessKindFollowsItsClosedEvent) {
    ScriptedMessages script;
    script.acceptAll(); // the terminal warning
    struct Case {
        ChildKind flag;
        const char* item;
        // Emits the closed signal of the child in question. Each child has its own accessor, so
        // the signal cannot be reached from the kind alone.
        std::function<void()> close;
    };
    clsPL2Project* p = w.state().CurrentProject();
    const Case cases[] = {
        {ChildKind::Interface, "mnuToolsIndexerInterface",
         [p] { emit p->Interface()->closed(ChildKind::Interface); }},
        {ChildKind::OverTravel, "mnuToolsIndexerOverTravel",
         [p] { emit p->OverTravel()->closed(ChildKind::OverTravel); }},
        {ChildKind::Homing, "mnuToolsIndexerHoming", [p] { emit p->Homing()->closed(ChildKind::Homing); }},
        {ChildKind::Position, "mnuToolsIndexerPosition",
         [p] { emit p->Position()->closed(ChildKind::Position); }},
        {ChildKind::Jog, "mnuToolsIndexerJog", [p] { emit p->Jog()->closed(ChildKind::Jog); }},
        {ChildKind::Zone, "mnuToolsIndexerZone", [p] { emit p->Zone()->closed(ChildKind::Zone); }},
        {ChildKind::Monitoring, "mnuToolsMonitoring",
         [p] { emit p->Monitoring()->closed(ChildKind::Monitoring); }},
        {ChildKind::Terminal, "mnuToolsTerminal", [p] { emit p->Terminal()->closed(ChildKind::Terminal); }},
    };
    // Each window is closed before the next opens. The last two rows depend on it, because
    // Monitoring and Terminal refuse to run side by side.
    for (const Case& c : cases) {
        w.tools().runToolCommand(c.flag);
        EXPECT_TRUE(w.state().Opened(c.flag)) << c.item;
        EXPECT_TRUE(checked(c.item)) << c.item;
        c.close();
        EXPECT_FALSE(w.state().Opened(c.flag)) << c.item;
        EXPECT_FALSE(checked(c.item)) << c.item;
    }
}

TEST_F(ToolWindowsTest, MonitoringAndTerminalExcludeEachOther) {
    ScriptedMessages script;
    const QString warning = QStringLiteral(
        "Warning!  Careless usage of Terminal Emulator may\rresult in bodily harm and/or machinery damage!");
    // Two answers for two boxes: the warning when the terminal opens, and the refusal when
    // monitoring is asked for while it is open.
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::Terminal);
    EXPECT_EQ(script.texts(), QStringList{warning});
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
    w.tools().runToolCommand(ChildKind::Monitoring);
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Monitoring can take place only if Terminal Emulator is closed."));
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_FALSE(w.state().Opened(ChildKind::Monitoring));

    // Asked again while open: to the front, no second warning.
    w.tools().runToolCommand(ChildKind::Terminal);
    // Still the two boxes from before, so bringing the open terminal to the front asked nothing.
    EXPECT_EQ(script.boxes().size(), 2);
    EXPECT_EQ(windowCalls().last(), QStringLiteral("Terminal.BringToFront"));

    // With the terminal closed, monitoring opens without a message; the roles are then reversed,
    // and the terminal's refusal uses the answer queued next.
    emit w.state().CurrentProject()->Terminal()->closed(ChildKind::Terminal);
    w.tools().runToolCommand(ChildKind::Monitoring);
    EXPECT_TRUE(w.state().Opened(ChildKind::Monitoring));
    script.answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::Terminal);
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Terminal Emulator can only be used when Monitoring is closed."));
    EXPECT_FALSE(w.state().Opened(ChildKind::Terminal));

    // The warning comes every time the terminal is opened anew.
    emit w.state().CurrentProject()->Monitoring()->closed(ChildKind::Monitoring);
    script.answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::Terminal);
    EXPECT_EQ(script.texts().last(), warning);
    EXPECT_TRUE(w.state().Opened(ChildKind::Terminal));
}

TEST_F(ToolWindowsTest, ModalDialogIsFlaggedExactlyWhileShown) {
    ScriptedMessages script;
    struct Case {
        ChildKind flag;
        const char* item;
        // Installs a callback as the onShow of the matching double. The item pointer has to be
        // cast to the type that SetUp's factory created for that kind.
        std::function<void(std::function<void()>)> hook;
    };
    clsPL2Project* p = w.state().CurrentProject();
    const Case cases[] = {
        {ChildKind::MechanicalSystem, "mnuToolsIndexerMechanicalSystem",
         [p](std::function<void()> f) { static_cast<MechanicalW*>(p->MechanicalSystem())->onShow = f; }},
        {ChildKind::Tuning, "mnuToolsTuning",
         [p](std::function<void()> f) { static_cast<TuningW*>(p->Tuning())->onShow = f; }},
        {ChildKind::InertiaRatio, "mnuToolsInertiaRatio",
         [p](std::function<void()> f) { static_cast<InertiaW*>(p->InertiaRatio())->onShow = f; }},
        {ChildKind::Editor, "mnuToolsEditor",
         [p](std::function<void()> f) { static_cast<EditorW*>(p->Editor())->onShow = f; }},
    };
    for (const Case& c : cases) {
        bool flagWhileShown = false, checkWhileShown = false;
        int nestedShows = 0;
        // The callback runs inside Show_, the one moment when the flag and the check mark can be
        // seen set. It refers to this round's locals, so the dialog must not be shown again after
        // its round.
        c.hook([&] {
            flagWhileShown = w.state().Opened(c.flag);
            checkWhileShown = checked(c.item);
            // The command again while the dialog is up opens nothing.
            const qsizetype before = log.calls.size();
            // Any new log entry counts here, not just a Show, so even bringing the dialog to the
            // front would make the number differ from 0.
            w.tools().runToolCommand(c.flag);
            nestedShows = static_cast<int>(log.calls.size() - before);
        });
        w.tools().runToolCommand(c.flag);
        EXPECT_TRUE(flagWhileShown) << c.item;
        EXPECT_TRUE(checkWhileShown) << c.item;
        EXPECT_EQ(nestedShows, 0) << c.item;
        // By now runToolCommand has returned, which for a modal dialog means it is closed; the
        // flag and the check mark must be gone without any closed signal.
        EXPECT_FALSE(w.state().Opened(c.flag)) << c.item;
        EXPECT_FALSE(checked(c.item)) << c.item;
    }
}

TEST_F(ToolWindowsTest, AWindowThatFailsToOpenLeavesItsCommandUsable) {
    ScriptedMessages script;
    // One modal and one modeless window are made to fail, because the two are opened by different
    // routines, as the names in the expected messages show.
    static_cast<MechanicalW*>(w.state().CurrentProject()->MechanicalSystem())->failShow = true;
    static_cast<FlexibleIOW*>(w.state().CurrentProject()->FlexibleIO())->failShow = true;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::MechanicalSystem);
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    EXPECT_EQ(script.texts(),
              (QStringList{QStringLiteral("Main.MechanicalSystemOpenModal: window cannot be loaded"),
                           QStringLiteral("Main.FlexibleIOOpen: window cannot be loaded")}));
    EXPECT_EQ(script.boxes()[0].icon(), 0);
    // A flag left set after the failure would make the program take the window for open, and the
    // command could not open it later.
    EXPECT_FALSE(w.state().Opened(ChildKind::MechanicalSystem));
    EXPECT_FALSE(checked("mnuToolsIndexerMechanicalSystem"));
    EXPECT_FALSE(w.state().Opened(ChildKind::FlexibleIO));
    EXPECT_FALSE(checked("mnuToolsIndexerFlexibleIO"));

    // With the cause removed, the same command must open the window, which shows that the failure
    // left nothing behind.
    static_cast<FlexibleIOW*>(w.state().CurrentProject()->FlexibleIO())->failShow = false;
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    EXPECT_TRUE(w.state().Opened(ChildKind::FlexibleIO));
}

TEST_F(ToolWindowsTest, LaunchAllOpensTheGroupsInOrderAndTheMechanicalSystemLast) {
    ScriptedMessages script;
    // Homing is opened beforehand so that the launch meets a window that is already up; the log is
    // then cleared to keep this Show out of the comparison.
    w.tools().runToolCommand(ChildKind::Homing);
    log.calls.clear();
    w.tools().LaunchAllIndexerParameters();
    // Homing keeps its place in the order but is brought to the front. The mechanical system comes
    // last because it is modal: shown earlier, it would hold back the windows after it until the
    // user closed it.
    EXPECT_EQ(windowCalls(),
              (QStringList{QStringLiteral("FlexibleIO.Show"), QStringLiteral("Homing.BringToFront"),
                           QStringLiteral("Interface.Show"), QStringLiteral("OverTravel.Show"),
                           QStringLiteral("MechanicalSystem.Show")}));
    log.calls.clear();
    w.tools().LaunchAllIndexerTables();
    EXPECT_EQ(windowCalls(), (QStringList{QStringLiteral("Position.Show"), QStringLiteral("Jog.Show"),
                                          QStringLiteral("Zone.Show")}));
}

TEST_F(ToolWindowsTest, HomePositionChangesAddToTheProjectsSaveFlag) {
    ScriptedMessages script;
    // Runs once with a dialog that changed nothing and once with one that did. The save flag is
    // reset each time, so its final value can come from the dialog alone.
    for (const bool changed : {false, true}) {
        w.state().CurrentProject()->setNeedsSaving(false);
        bool flagWhileShown = false;
        ToolWindowCommands::setHomePositionMaker([&] {
            // The callback looks at the flag and the check mark while the dialog is up. It also
            // proves that the double was used at all, since flagWhileShown would otherwise stay
            // false.
            return std::make_unique<HomePositionDouble>(changed, [&] {
                flagWhileShown =
                    w.state().Opened(ToolWindowFlag::HomePosition) && checked("mnuToolsHomePosition");
            });
        });
        w.tools().mnuToolsHomePosition_Click();
        EXPECT_TRUE(flagWhileShown);
        EXPECT_FALSE(w.state().Opened(ToolWindowFlag::HomePosition));
        // Starting from false, the project's flag must end equal to the dialog's answer: false
        // stays false, true becomes true.
        EXPECT_EQ(w.state().CurrentProject()->NeedsSaving(), changed);
    }
    // Nothing it did not change clears a flag that was set.
    w.state().CurrentProject()->setNeedsSaving(true);
    ToolWindowCommands::setHomePositionMaker(
        [] { return std::make_unique<HomePositionDouble>(false, [] {}); });
    w.tools().mnuToolsHomePosition_Click();
    // The flag was true and the dialog reports no change; the two are combined, not assigned, so
    // the result remains true.
    EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
}

// ---- Edit commands ------------------------------------------------------------------------------

namespace {
/// Makes a window of a given type name the main window's active child.
struct ActiveChild {
    QWidget window;
    explicit ActiveChild(const QString& type) {
        // The widget is never shown; registering it under a type name and naming it the active
        // child is enough for the commands under test.
        WindowList::add(&window, type);
        // The provider keeps a pointer to this object, so the object must stay where it was
        // created for as long as the provider is installed.
        WindowList::setActiveChildProvider([this] { return &window; });
    }
    // The destructor body runs before the window member is destroyed, so the provider is gone
    // before its pointer would dangle. Tests use a block to limit how long the child counts as
    // active.
    ~ActiveChild() { WindowList::setActiveChildProvider({}); }
};
} // namespace

TEST_F(ToolWindowsTest, ActiveFormTypeNamesTheTableAndToolWindows) {
    EXPECT_EQ(w.ActiveFormType(), 0);
    // Names that take no part give 0, the same as having no child at all. The lower-case
    // "frmposition" also expects 0, so the comparison must respect case.
    const std::pair<const char*, int> kinds[] = {
        {"frmPosition", 3},   {"frmJog", 4},      {"frmZone", 5},   {"frmProperties", 6},
        {"frmMonitoring", 7}, {"frmTerminal", 8}, {"frmEditor", 0}, {"frmposition", 0}};
    for (const auto& [type, kind] : kinds) {
        // Lives for one round, so each type name is judged with a fresh active child.
        ActiveChild child(QString::fromLatin1(type));
        EXPECT_EQ(w.ActiveFormType(), kind) << type;
    }
}

TEST_F(ToolWindowsTest, EditCommandsReachATableWindowInTheMainWindowsArea) {
    // A real child of the frame: the frame itself is a loaded window around it.
    auto* table = new QWidget;
    WindowList::add(table, QStringLiteral("frmJog"));
    // No provider is installed here; the active window has to be found through the real MDI area.
    // addSubWindow also takes ownership of the widget, so the test does not delete it.
    QMdiSubWindow* sub = w.mdiArea()->addSubWindow(table);
    sub->show();
    w.mdiArea()->setActiveSubWindow(sub);
    EXPECT_EQ(w.ActiveFormType(), 4);
    // Copying alone is allowed, so the Copy tool must come on while Paste stays off, and the cut
    // further down must get through on the same permission.
    static_cast<JogW*>(w.state().CurrentProject()->Jog())->canCopy = true;
    w.UpdateEditIconToolButtons();
    EXPECT_TRUE(w.menus().tool(QStringLiteral("Copy"))->isEnabled());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Paste"))->isEnabled());
    w.mnuEditCut_Click();
    EXPECT_EQ(log.only(QStringLiteral(".Cut")), QStringList{QStringLiteral("Jog.Cut")});
}

TEST_F(ToolWindowsTest, EditCommandsFollowTheActiveTablesPermissions) {
    clsPL2Project* p = w.state().CurrentProject();
    auto* position = static_cast<PositionW*>(p->Position());
    auto* zone = static_cast<ZoneW*>(p->Zone());
    // mnuEdit_Click has to run first, because it brings the items up to date as dropping the menu
    // down would. The list holds Cut, Copy and Paste in that order.
    const auto menuState = [this] {
        w.mnuEdit_Click();
        return QList<bool>{w.menus().menuItem(QStringLiteral("mnuEditCut"))->isEnabled(),
                           w.menus().menuItem(QStringLiteral("mnuEditCopy"))->isEnabled(),
                           w.menus().menuItem(QStringLiteral("mnuEditPaste"))->isEnabled()};
    };
    // The same three states for the toolbar, which is refreshed by a different call; comparing
    // both with one expected list keeps menu and tools in step.
    const auto toolState = [this] {
        w.UpdateEditIconToolButtons();
        return QList<bool>{w.menus().tool(QStringLiteral("Cut"))->isEnabled(),
                           w.menus().tool(QStringLiteral("Copy"))->isEnabled(),
                           w.menus().tool(QStringLiteral("Paste"))->isEnabled()};
    };
    const QList<bool> none{false, false, false};

    // No child window, or one that takes no part: all three disabled, commands do nothing.
    EXPECT_EQ(menuState(), none);
    EXPECT_EQ(toolState(), none);
    {
        ActiveChild properties(QStringLiteral("frmProperties"));
        // The position table would allow everything, but it is not the active window, so its
        // permissions must not count. The copy below must leave no log entry, which the list at
        // the end confirms.
        position->canCopy = position->canPaste = true;
        EXPECT_EQ(menuState(), none);
        EXPECT_EQ(toolState(), none);
        w.mnuEditCopy_Click();
    }

    {
        ActiveChild index(QStringLiteral("frmPosition"));
        position->canCopy = true;
        position->canPaste = false;
        // canCopy switches on both Cut and Copy, canPaste just Paste: with true and false the list
        // is true, true, false.
        EXPECT_EQ(menuState(), (QList<bool>{true, true, false}));
        EXPECT_EQ(toolState(), (QList<bool>{true, true, false}));
        w.mnuEditCopy_Click();
        w.mnuEditPaste_Click(); // not allowed yet: ignored
        position->canPaste = true;
        EXPECT_EQ(toolState(), (QList<bool>{true, true, true}));
        w.mnuEditPaste_Click();
        w.mnuEditCut_Click();
    }
    {
        ActiveChild zones(QStringLiteral("frmZone"));
        zone->canCopy = false;
        zone->canPaste = false;
        EXPECT_EQ(menuState(), none);
        // Ctrl+V in the zone table before anything was copied does nothing.
        EXPECT_FALSE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+V"))));
        w.mnuEditPaste_Click();
        zone->canCopy = true;
        // The edit items were last refreshed when copying was forbidden. The shortcut must still
        // work, so it has to go by the table's permission at this moment and not by a stale item
        // state.
        EXPECT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+C"))));
    }
    // The entries are grouped by command, not by time, so "Position.Cut" leads although the cut
    // came last in its block. The missing entries matter as much: no copy from the properties
    // window, no "Zone.Paste", and a single "Position.Paste" although it was asked for twice.
    EXPECT_EQ(log.only(QStringLiteral(".Cut")) + log.only(QStringLiteral(".Copy")) +
                  log.only(QStringLiteral(".Paste")),
              (QStringList{QStringLiteral("Position.Cut"), QStringLiteral("Position.Copy"),
                           QStringLiteral("Zone.Copy"), QStringLiteral("Position.Paste")}));
}

// The Undo and Redo tools are as their Edit items are, which nothing enables: they do not look as
// if they did something, after a paste from the menu or the tool nor after every menu dropped down.
TEST_F(ToolWindowsTest, TheUndoAndRedoToolsAreEnabledExactlyWhenTheirEditItemsAre) {
    // Compares each tool with its menu item instead of a fixed value, and the text passed in tells
    // which step a failure followed.
    const auto sameAsItems = [this](const char* after) {
        for (const auto& [tool, item] : {std::pair{"Undo", "mnuEditUndo"}, std::pair{"Redo", "mnuEditRedo"}})
            EXPECT_EQ(w.menus().tool(QLatin1String(tool))->isEnabled(),
                      w.menus().menuItem(QLatin1String(item))->isEnabled())
                << tool << " after " << after;
    };
    sameAsItems("opening the project");
    ActiveChild zones(QStringLiteral("frmZone"));
    auto* zone = static_cast<ZoneW*>(w.state().CurrentProject()->Zone());
    zone->canCopy = zone->canPaste = true;
    w.UpdateEditIconToolButtons();
    // The menu is not really opened, so its signal is emitted by hand to let the items update.
    // Without that, Paste could still be disabled, and triggering a disabled action does nothing.
    emit w.menus().menu(QStringLiteral("mnuEdit"))->aboutToShow();
    w.menus().menuItem(QStringLiteral("mnuEditPaste"))->trigger();
    sameAsItems("Edit > Paste");
    w.menus().tool(QStringLiteral("Paste"))->trigger();
    sameAsItems("the Paste tool");
    // Names that belong to plain items and not to a menu give a null pointer and are skipped.
    for (const QString& name : w.menus().menuItemNames())
        if (QMenu* menu = w.menus().menu(name))
            emit menu->aboutToShow();
    sameAsItems("every menu dropped down");
    // One paste came from the menu item and one from the tool. This proves that both triggers took
    // effect, so the comparisons after them were made after real pastes.
    EXPECT_EQ(log.only(QStringLiteral("Zone.Paste")), (QStringList{"Zone.Paste", "Zone.Paste"}));
    // The comparison above would also hold if tool and item were both enabled, so the disabled
    // state is checked on its own.
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Undo"))->isEnabled());
    EXPECT_FALSE(w.menus().tool(QStringLiteral("Redo"))->isEnabled());
}

TEST_F(ToolWindowsTest, UndoAndRedoChangeNothing) {
    ActiveChild index(QStringLiteral("frmPosition"));
    auto* position = static_cast<PositionW*>(w.state().CurrentProject()->Position());
    // With an active table that allows everything, no missing permission can be the reason that
    // nothing happens.
    position->canCopy = position->canPaste = true;
    w.mnuEditUndo_Click();
    w.mnuEditRedo_Click();
    // SetUp emptied the log, so any logged call on any of the project's doubles would show up
    // here.
    EXPECT_TRUE(log.calls.isEmpty());
}
