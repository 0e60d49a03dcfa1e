// The property-grid windows inside the main window: opened from the Tools menu as modeless MDI
// children, found by type and caption, active child of type 6, closed through their owners.

#include "device/Session.h"
#include "groups/GroupFixture.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/ToolWindowController.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/WindowList.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

namespace {

// Opens a real project in a real main window, with test groups for three of its children. The
// windows are created by the tool commands and are looked up through their MDI frames, not taken
// from the groups directly.
class PropertiesInMainWindow : public ::testing::Test, public GroupHelpers {
protected:
    frmMain w;
    // The path can use dir because the GroupHelpers base is constructed before the members of this
    // class.
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    // Taken before a project is opened, so TearDown() can put the working folder back for the
    // tests that follow.
    QString previousFolder = QDir::currentPath();

    MainWindowState& mainState() override { return w.state(); }

    void SetUp() override {
        UtilityFixture::install();
        // Starts without the program's stored settings of the current user, so an earlier run
        // cannot influence this one.
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        writeDatabases();
        ASSERT_TRUE(QFile::copy(work, axis1));
        // The other children come from the doubles; homing, interface and flexible IO are replaced
        // by groups that open a properties window.
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::Homing,
              [](clsPL2Project& p) { return std::make_unique<TestHoming>(p, homingIdentity()); });
        f.set(ChildKind::Interface,
              [](clsPL2Project& p) { return std::make_unique<TestInterface>(p, interfaceIdentity()); });
        f.set(ChildKind::FlexibleIO,
              [](clsPL2Project& p) { return std::make_unique<TestFlexibleIO>(p, flexibleIdentity()); });
        // The maker is kept outside this object and captures it, so it has to be set before the
        // project is opened and taken back in TearDown(). Left in place, it would call into a
        // destroyed fixture.
        FileCommands::setProjectMaker(
            [this, f](Session& session) { return std::make_shared<clsPL2Project>(session, f, za); });
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        w.state().setParametersTable(QStringLiteral("uparameter"));
        // The choice lists are read from the definition database and given to the state before the
        // project is opened, so they are there when its groups are read.
        auto comboList = std::make_shared<clsPL2ComboList>();
        comboList->DatabasePath(za);
        comboList->GetComboLists(QStringLiteral("decdata"));
        w.state().setComboList(comboList);
        // Boxes raised while opening are accepted automatically. This is switched off again and
        // the list cleared, so a test sees just the boxes it causes itself.
        messages.acceptAll();
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        messages.acceptAll(false);
        messages.clear();
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
        // The project and its windows go while the main window still exists.
        w.setCurrentProject(nullptr);
    }

    // Compares the title of the widget inside the frame, not of the frame. A frame whose content
    // is already gone is passed over, and the result is null if no title matches exactly.
    QMdiSubWindow* subWindowOf(const QString& caption) {
        for (QMdiSubWindow* sub : w.mdiArea()->subWindowList())
            if (sub->widget() && sub->widget()->windowTitle() == caption)
                return sub;
        return nullptr;
    }
};

TEST_F(PropertiesInMainWindow, ToolsMenuOpensModelessChildrenFoundByTypeAndCaption) {
    w.show();
    // Both commands return with their windows open, which a modal window would not allow. The one
    // opened last becomes the active child.
    w.tools().runToolCommand(ChildKind::Interface);
    w.tools().runToolCommand(ChildKind::Homing);
    QMdiSubWindow* homing = subWindowOf("Homing Routine Configuration");
    QMdiSubWindow* interface = subWindowOf("Interface Configuration");
    ASSERT_NE(homing, nullptr);
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(WindowList::typeName(homing->widget()), "frmProperties");
    EXPECT_TRUE(MainModule::IsToolWindowOpened("Homing"));
    EXPECT_TRUE(MainModule::IsToolWindowOpened("Interface"));
    EXPECT_FALSE(MainModule::IsToolWindowOpened("OverTravel"));
    EXPECT_TRUE(w.state().HomingOpened());
    EXPECT_EQ(w.mdiArea()->activeSubWindow(), homing);
    // The number stands for the properties window as a kind, so the caption is what tells the
    // homing window from the interface window.
    EXPECT_EQ(w.ActiveFormType(), 6);
    // The frame keeps the window's fixed width.
    EXPECT_EQ(homing->widget()->width(), homing->widget()->minimumWidth());
    EXPECT_EQ(homing->widget()->minimumWidth(), homing->widget()->maximumWidth());

    // The unit refresh of the project reaches the homing window by its caption.
    static_cast<MechanicalSystemDouble*>(w.state().CurrentProject()->MechanicalSystem())->distance = "inch";
    w.state().CurrentProject()->UpdateMechanicalSystemValues(true);
    const BlockMatrix table = w.state().CurrentProject()->Homing()->GetBlockMatrix();
    EXPECT_EQ(table.cell(PC::Description, GroupHelpers::row(*w.state().CurrentProject()->Homing(), "Pn81D")),
              "Home Offset (inch)");

    // Runs only when the variable names a folder. It waits for the windows to be painted and takes
    // a picture of the screen with ImageMagick's import; no check depends on it.
    if (!qEnvironmentVariableIsEmpty("QUINDALORE_SCREENSHOT_DIR")) {
        w.resize(1100, 800);
        QTest::qWait(300);
        QProcess::execute("import", {"-window", "root",
                                     qEnvironmentVariable("QUINDALORE_SCREENSHOT_DIR") + "/properties.png"});
    }

    // The close box: the window goes, its owner reports it, the main window clears its flag.
    homing->close();
    // Widgets released with deleteLater() are destroyed when their event is handled, and no event
    // loop runs here. Without this call the frame could still be in the list and be found by its
    // caption.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(MainModule::IsToolWindowOpened("Homing"));
    EXPECT_FALSE(w.state().HomingOpened());
    EXPECT_EQ(subWindowOf("Homing Routine Configuration"), nullptr);

    // Opened again, it binds the same table anew.
    w.tools().runToolCommand(ChildKind::Homing);
    ASSERT_NE(subWindowOf("Homing Routine Configuration"), nullptr);
    EXPECT_TRUE(w.state().HomingOpened());
}

TEST_F(PropertiesInMainWindow, ReleasingTheProjectTakesTheOpenWindowsAndTheirFramesWithIt) {
    w.tools().runToolCommand(ChildKind::Interface);
    w.tools().runToolCommand(ChildKind::FlexibleIO);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 2);

    // The windows are not closed first. Releasing the project has to remove them together with
    // their frames; a frame left behind would show content whose group no longer exists.
    ASSERT_TRUE(w.setCurrentProject(nullptr));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(MainModule::IsToolWindowOpened("Interface"));
    EXPECT_FALSE(MainModule::IsToolWindowOpened("FlexibleIO"));
    EXPECT_EQ(WindowList::findByType("frmProperties"), nullptr);
}

} // namespace
