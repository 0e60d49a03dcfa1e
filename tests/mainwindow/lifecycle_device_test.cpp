#include "../project/ProjectDoubles.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "project/MainModule.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

/// The first instance online with the fake module on a pty and a project of doubles open.
class ExitOnline : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        ASSERT_TRUE(host.startAsPort(1));
        QFile(za).open(QIODevice::WriteOnly);
        QFile project(axis1);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(projectFileBytes("axis one"));
        project.close();
        FileCommands::setProjectMaker(
            [this] { return std::make_shared<clsPL2Project>(doublesFactory(log), za); });
        previousFolder = QDir::currentPath();
        w.MDIForm_Load(&instance);
        w.StartPelta2();
        w.EnableInitialMenuOptions(true);
        w.show();
        ScriptedMessages quiet;
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        w.menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
        ASSERT_TRUE(w.IsOnline());
        ASSERT_TRUE(w.Pelta2CommExists());
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
    }

    FakeDeviceLine host;
    QTemporaryDir dir;
    CallLog log;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString previousFolder;
    SingleInstance instance;
    frmMain w;
    ScopedMainForm scoped{&w};
};

} // namespace

TEST_F(ExitOnline, TheLinkClosesBeforeTheSaveQuestionAndACancelShowsOffline) {
    w.CurrentProject()->setNeedsSaving(true);
    bool linkOpenAtQuestion = true;
    MessageLayer::setHandler([&](const MessageRecord&) {
        linkOpenAtQuestion = w.Pelta2CommExists();
        return int(vb::vbCancel);
    });
    EXPECT_FALSE(w.close());
    ScriptedMessages::installGuard();
    EXPECT_FALSE(linkOpenAtQuestion);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.IsOnline());
    EXPECT_EQ(w.panelText(1), QStringLiteral("System Status: Offline"));
    EXPECT_EQ(w.panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_TRUE(instance.isListening());
}

TEST_F(ExitOnline, ExitWithoutChangesClosesTheLinkAndEnds) {
    ScriptedMessages script;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.Pelta2CommExists());
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_FALSE(instance.holdsLock());
}
