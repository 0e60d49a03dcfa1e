#pragma once

#include "device/Session.h"
#include "project/ProjectDoubles.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "project/MainModule.h"
#include "project/ProjectChildFactory.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WorkingCopy.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

/// The program's frame on a project opened from a copy of the shipped template, whose children are
/// doubles except those the test gives the program's own. The frame is shown and active, so keys
/// go through its shortcuts; the message boxes of the opening are cleared from the script.
class ToolsMenuFrame : public ::testing::Test {
protected:
    /// Opens the frame; `programChildren` puts the program's own makers into the factory.
    void openFrame(const std::function<void(ProjectChildFactory&)>& programChildren) {
        UtilityFixture::install();
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        ASSERT_TRUE(WorkingCopy::fromTemplate(axis1));
        // The project only needs the parameter database's working copy to be there.
        ASSERT_TRUE(QFile::copy(TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb"), za));
        factory = doublesFactory(log);
        programChildren(factory);
        FileCommands::setProjectMaker(
            [this](Session& session) { return std::make_shared<clsPL2Project>(session, factory, za); });
        previousFolder = QDir::currentPath();
        w.MDIForm_Load();
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        w.modules().mnuModuleIndexer_Click();
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        script.clear();
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
    }

    /// The user parameter table of the definitions, made for the module as the start-up makes it,
    /// and the choice lists: what the parameter groups read their rows from.
    void useModuleDefinitions() {
        Zadbase library(TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb"), za);
        EXPECT_EQ(library.ZadbOpen(), 0);
        EXPECT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 400, 0x600, 0xFFFF, 0xFFFF, 1), 0);
        EXPECT_EQ(library.ZadbClose(), 0);
        w.state().setParametersTable(QStringLiteral("uparameter_RKTM_QX410"));
        w.state().setNibbleTable(QStringLiteral("nibble_data"));
        auto lists = std::make_shared<clsPL2ComboList>();
        lists->DatabasePath(za);
        EXPECT_TRUE(lists->GetComboLists(QStringLiteral("dec_data")));
        w.state().setComboList(lists);
    }

    /// Chooses an Edit command the way the menu does: its rule runs as it drops down.
    void edit(const char* item) {
        emit w.menus().menu(QStringLiteral("mnuEdit"))->aboutToShow();
        QAction* action = w.menus().menuItem(QLatin1String(item));
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }

    QTemporaryDir dir;
    CallLog log;
    ProjectChildFactory factory;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString previousFolder;
    ScriptedMessages script;
    frmMain w;
};
