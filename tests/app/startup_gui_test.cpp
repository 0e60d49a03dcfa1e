#include "app/StartUp.h"
#include "device/Session.h"
#include "device/frmInitialSettings.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "project/MainModule.h"
#include "project/Zadbase.h"
#include "project/frmSplash.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"
#include "support/WithoutCapability.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
bool anyVisible(const char* className) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits(className) && w->isVisible())
            return true;
    return false;
}

/// Ends what the start-up made as the program's end does.
struct StartedWindow {
    Session session;
    std::unique_ptr<frmMain> window;
    ~StartedWindow() {
        window.reset();
        fMainForm = nullptr;
        MessageLayer::setParentWindow(nullptr);
        FileCommands::setProgramFolder(QString());
        Registry::setMachineDefaultsFile(QString());
    }
};
} // namespace

TEST(StartUp, AMissingParameterDatabaseEndsTheStartBeforeAnyWindow) {
    QTemporaryDir empty;
    ScriptedMessages script;
    script.answer(vb::vbOK);
    StartedWindow started;
    FileCommands::setProgramFolder(empty.path());
    EXPECT_FALSE(StartUp::StartNewInstance(QByteArray(), started.session, started.window));
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.texts()[0], QStringLiteral("Error!  ") + empty.path() +
                                     QStringLiteral("/VexInfo.mdb file was not found in its path!"));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
    EXPECT_EQ(started.window, nullptr);
    EXPECT_FALSE(anyVisible("frmSplash"));
    EXPECT_TRUE(script.dialogs().isEmpty());
}

TEST(StartUp, WithoutACommandLineTheOpenDialogComesLastOverAReadyMainWindow) {
    UtilityFixture::install();
    StartedWindow started;
    FileCommands::setProgramFolder(TestEnvironment::programDir());

    // What the user sees when the Open dialog appears.
    struct {
        bool asked = false, mainVisible = false, menusEnabled = false, splash = true, settings = true,
             device = false, startingUp = false;
    } seen;
    ScriptedMessages script;
    script.acceptAll(); // no device on the line: whatever start-up reports about it
    FileDialogs::setHandler([&](const FileDialogs::Request& request) {
        seen.asked = !request.save && request.title == QStringLiteral("Open Project");
        frmMain* w = started.window.get();
        seen.mainVisible = w && fMainForm == w && w->isVisible();
        seen.menusEnabled = w && w->menus().menuItem(QStringLiteral("mnuFile"))->isEnabled();
        seen.splash = anyVisible("frmSplash");
        seen.settings = anyVisible("frmInitialSettings");
        seen.device = w && w->state().Pelta2();
        seen.startingUp = started.session.IsStartingUp();
        return QString();
    });
    EXPECT_TRUE(StartUp::StartNewInstance(QByteArray(), started.session, started.window));
    ScriptedMessages::installGuard();
    ASSERT_NE(started.window, nullptr);
    EXPECT_TRUE(seen.asked);
    EXPECT_TRUE(seen.mainVisible);
    EXPECT_TRUE(seen.menusEnabled);
    EXPECT_FALSE(seen.splash);
    EXPECT_FALSE(seen.settings);
    EXPECT_TRUE(seen.device);
    EXPECT_TRUE(seen.startingUp); // a hand-over arriving now still waits
    EXPECT_FALSE(started.session.IsStartingUp());
    EXPECT_EQ(started.window->state().CurrentProject(), nullptr);
    EXPECT_EQ(started.window->windowTitle(), QStringLiteral("Quindalore"));
}

// A settings folder the user may not write (made by an earlier start as another user, say): the
// utility library cannot be registered there, and the start says so once, naming the file, before
// the Open dialog.
TEST(StartUp, ARegistrationThatCannotBeWrittenIsNamedOnceAtTheStart) {
    UtilityFixture::install();
    // Before the window: its session's database keeps the library until the window ends.
    Zadbase library{TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb")};
    setZadbase(&library);
    struct Restore {
        ~Restore() { setZadbase(nullptr); }
    } restore;
    StartedWindow started;
    FileCommands::setProgramFolder(TestEnvironment::programDir());

    // A fresh install: the library beside the program, no record of it yet.
    Utility::setLibraryBesideExecutable(UtilityFixture::libraryPath());
    ASSERT_TRUE(Utility::unregisterLibrary(UtilityFixture::libraryPath()));
    Utility::releaseShared();
    const QString store = Registry::storeDirectory();
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(store, readOnly));

    ScriptedMessages script;
    script.acceptAll();
    script.choosePath(QString()); // the Open dialog: Cancel
    bool registered = true;
    {
        // An administrator may write into any folder; the user this is about may not.
        const WithoutCapability ordinaryUser(CAP_DAC_OVERRIDE);
        registered = StartUp::RegisterUtilityLibrary();
        EXPECT_TRUE(StartUp::StartNewInstance(QByteArray(), started.session, started.window));
    }
    QFile::setPermissions(store, readOnly | QFileDevice::WriteOwner);
    Utility::setLibraryBesideExecutable(QString());
    ASSERT_TRUE(Utility::registerLibrary(UtilityFixture::libraryPath()));
    Utility::releaseShared();

    EXPECT_FALSE(registered);
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("The utility library could not be registered: the record of the "
                                         "utility library \"") +
                          UtilityFixture::libraryPath() + QStringLiteral("\" could not be written to ") +
                          store + QStringLiteral("/classes.ini.\rProjects cannot be opened without it.")});
    ASSERT_FALSE(script.boxes().isEmpty());
    EXPECT_EQ(script.boxes().front().icon(), vb::vbExclamation);
    EXPECT_EQ(script.dialogs().size(), 1);
}
