#pragma once

// The main window against the fake QX410: DeviceFixture with the window itself as the state, and
// on it the window online on a project of child doubles opened from its file as the user opens one.
// Header only, as DeviceFixture.

#include "device/Session.h"
#include "project/ProjectDoubles.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SingleInstance;

/// What a window test hands the window and must outlive it. As the first base of a fixture it is
/// made before the window and goes after it: the doubles log their release while the window goes,
/// and the project the window releases removes its working copy from the folder.
struct WindowSurroundings {
    QTemporaryDir dir;
    CallLog log;
};

/// DeviceFixture with the main window as the state, reached as `w`: the fake module on COM1,
/// the window's device object bound to it, offline until goOnline(). A fixture with more that must
/// outlive the window lists a base of its own before this one.
///
/// @code
///   class Downloads : public FrameFixture {
///   protected:
///       Downloads() : FrameFixture(9600, true) {}
///   };
/// @endcode
class FrameFixture : protected WindowSurroundings, public DeviceFixture<frmMain> {
protected:
    using DeviceFixture<frmMain>::DeviceFixture;

    frmMain& w = state;
};

/// The main window online on a project of child doubles, reached the way the program reaches it:
/// loaded as at start-up (the communication settings read from an empty machine registry), the
/// project Axis1.qdx opened by name through the file commands, and Tools > Online.
///
/// A fixture gives a child of its own in `factory`, writes the parameter database `za` or sets the
/// module up before it calls SetUp(); SetUp() reads `showWindow`, `startOnline` and
/// `singleInstance`.
class OnlineProjectFixture : public FrameFixture {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        // The project only needs the parameter database's working copy to be there.
        if (!QFile::exists(za)) {
            ASSERT_TRUE(QFile(za).open(QIODevice::WriteOnly));
        }
        QFile project(axis1);
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write(projectFileBytes("axis one"));
        project.close();
        FileCommands::setProjectMaker(
            [this](Session& session) { return std::make_shared<clsPL2Project>(session, factory, za); });
        previousFolder = QDir::currentPath();
        w.MDIForm_Load(singleInstance);
        w.EnableInitialMenuOptions(true);
        if (showWindow)
            w.show();
        {
            ScriptedMessages quiet;
            ASSERT_TRUE(w.CommandLineOpenProject(axis1));
        }
        if (startOnline) {
            ASSERT_NO_FATAL_FAILURE(goOnlineFromMenu());
        }
    }
    void TearDown() override {
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
        FrameFixture::TearDown();
    }

    /// Online as the user goes: Tools > Online, which finds the module's rate itself.
    void goOnlineFromMenu() {
        w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
        ASSERT_TRUE(w.state().IsOnline());
    }

    bool showWindow = false;                  ///< shown on screen before the project opens
    bool startOnline = true;                  ///< online at the end of SetUp()
    SingleInstance* singleInstance = nullptr; ///< handed to the window's load, as the start-up does
    ProjectChildFactory factory = doublesFactory(log);
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString previousFolder;
};
