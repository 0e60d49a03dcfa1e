/*
 * Checks the version shown by the splash window and the About box, the pause in Show and the click
 * that opens the home page. The fixture registers the utility library, points the registry at the
 * machine defaults beside the program and removes the program's key. A test then writes a value or
 * swaps the defaults file before it builds a window.
 */
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "project/frmAbout.h"
#include "project/frmSplash.h"
#include "support/TestEnvironment.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace {
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        const QString library =
            TestEnvironment::programDir() + QStringLiteral("/") + Utility::libraryFileName();
        ASSERT_TRUE(Utility::registerLibrary(library, &error)) << error.toStdString();
        // The machine values as the build installs them beside the program.
        Registry::setMachineDefaultsFile(TestEnvironment::programDir() + QStringLiteral("/") +
                                         Registry::machineDefaultsFileName());
        // A written CurrentVersion wins over the machine default, so one left by an earlier test
        // would change what the next one sees.
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
    }
    void TearDown() override { Registry::setMachineDefaultsFile(QString()); }
};
} // namespace

TEST_F(SplashTest, BothWindowsShowTheInstalledVersion) {
    Registry::write(Registry::LocalMachine, Registry::programKey(), QStringLiteral("CurrentVersion"),
                    QStringLiteral("1.2"));
    clsPL2Splash splash;
    EXPECT_EQ(splash.window()->lblVersion()->text(), QStringLiteral("Version 1.2"));
    EXPECT_TRUE(splash.window()->lblStartupMessage()->text().isEmpty());
    splash.ShowSystemUpdateMessage();
    EXPECT_EQ(splash.window()->lblStartupMessage()->text(),
              QStringLiteral("Performing Initial System Update..."));

    frmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Borvena Quindalore"));
    EXPECT_EQ(about.lblVersion()->text(), QStringLiteral("Quindalore 1.2"));
}

TEST_F(SplashTest, BuildsVersionComesFromTheMachineDefaultsAndAMissingValueShowsNone) {
    // The build's machine defaults carry the version an installer would have written.
    EXPECT_EQ(frmSplash::GetProgramVersion(), QStringLiteral(QUINDALORE_VERSION));

    QTemporaryDir empty;
    // The file does not exist and the key was removed, so no version is found and the captions end
    // after their fixed part and its blank.
    Registry::setMachineDefaultsFile(empty.filePath(QStringLiteral("none.ini")));
    clsPL2Splash splash;
    EXPECT_EQ(splash.window()->lblVersion()->text(), QStringLiteral("Version "));
    frmAbout about;
    EXPECT_EQ(about.lblVersion()->text(), QStringLiteral("Quindalore "));
}

TEST_F(SplashTest, ShowPausesWithMessagesProcessedAndUnloadHides) {
    clsPL2Splash splash;
    bool ranDuringPause = false;
    // A zero timer fires when events are processed, so the flag proves that Show runs them while
    // it pauses.
    QTimer::singleShot(0, [&] { ranDuringPause = true; });
    splash.Show(0.2f);
    EXPECT_TRUE(splash.window()->isVisible());
    EXPECT_TRUE(ranDuringPause);
    splash.Unload_Splash();
    EXPECT_FALSE(splash.window()->isVisible());
}

TEST_F(SplashTest, AboutClosesWithOK) {
    frmAbout about;
    // exec() blocks until the box closes, so the click is queued first and delivered by the loop
    // inside exec().
    QTimer::singleShot(0, about.cmdOK(), &QPushButton::click);
    EXPECT_EQ(about.exec(), QDialog::Accepted);
}

// The address the About box shows is the one its click opens.
TEST_F(SplashTest, AboutOpensTheAddressItShows) {
    QList<QUrl> opened;
    Utility::Desktop::setBrowserProbe([] { return true; });
    Utility::Desktop::setOpenHook([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    frmAbout about;
    about.show();
    QTest::mouseClick(about.lblHomePage(), Qt::LeftButton);
    // The hook refers to the local list opened, so it must be gone before the test returns. Both
    // are reset ahead of the ASSERT, which may leave early.
    Utility::Desktop::setOpenHook({});
    Utility::Desktop::setBrowserProbe({});
    ASSERT_EQ(opened.size(), 1);
    // Strips the label's markup, as "<b>x</b>" becomes "x"; what remains must equal the host
    // alone, without scheme or path.
    const QString shown = about.lblHomePage()->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    EXPECT_EQ(opened.first().host(), shown);
}
