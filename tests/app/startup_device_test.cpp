/*
 * Runs the program's start against a fake device and checks what a user could see while it goes
 * on: which windows were painted before the first line reached the device, where the settings
 * window lies and whether the menus are held back. The fixture puts the fake host on the line
 * before a case calls StartNewInstance. The cases observe from inside that call, through an event
 * filter for paints or through the yield hook, and keep what they saw in local variables that are
 * checked after it returns. TearDown takes the hooks and global settings back, since they would
 * outlive the case.
 */
#include "app/StartUp.h"
#include "device/Session.h"
#include "fakedevice/FakeQx410Host.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/frmMain.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/UtilityBinding.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/Zadbase.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Visibility is tested as well as the name, because Qt keeps a hidden top-level widget in this
// list.
bool splashShown() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("frmSplash") && w->isVisible())
            return true;
    }
    return false;
}

/// Calls `seen` for every paint of a widget with the top-level window it is in.
class PaintWatch : public QObject {
public:
    // A filter on the application object sees the events of widgets that do not exist yet, so a
    // case can watch windows the start has still to create.
    explicit PaintWatch(std::function<void(QWidget* window)> seen) : m_seen(std::move(seen)) {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

protected:
    // The isWidgetType test is what makes the cast valid; window() then turns a child's paint into
    // its top-level window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_seen(static_cast<QWidget*>(watched)->window());
        // False passes the event on to its widget, so watching does not stop the painting.
        return false;
    }

private:
    std::function<void(QWidget*)> m_seen;
};

/// The program's start with the fake device on the line as COM1, ended as the program's end does.
class StartWithDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
        UtilityFixture::install();
        FileCommands::setProgramFolder(TestEnvironment::programDir());
        setZadbase(&library);
        script.acceptAll();
        // An empty path is Cancel, so the Open dialog at the end of the start opens no project.
        FileDialogs::setHandler([](const FileDialogs::Request&) { return QString(); });
    }
    // The yield hook goes first because it may refer to locals of a case that has already
    // returned. The window is ended while the session, also a member here, still exists.
    void TearDown() override {
        Yield::setHook({});
        setZadbase(nullptr);
        FileDialogs::setHandler({});
        window.reset();
        fMainForm = nullptr;
        MessageLayer::setParentWindow(nullptr);
        FileCommands::setProgramFolder(QString());
        Registry::setMachineDefaultsFile(QString());
    }

    FakeQx410Host host;
    Zadbase library{TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb")};
    ScriptedMessages script;
    Session session;
    std::unique_ptr<frmMain> window;
};

} // namespace

// A name enters the set only while the host has received no line. The check that lines did arrive
// keeps the two expectations from holding merely because the device was never asked.
TEST_F(StartWithDevice, TheWindowsArePaintedBeforeTheDeviceIsFirstAsked) {
    QSet<QString> paintedBeforeFirstLine;
    PaintWatch watch([&](QWidget* shown) {
        if (host.receivedLines().isEmpty())
            paintedBeforeFirstLine << shown->objectName();
    });
    ASSERT_TRUE(StartUp::StartNewInstance(QByteArray(), session, window));
    ASSERT_FALSE(host.receivedLines().isEmpty()); // the start-up did ask the device
    EXPECT_TRUE(paintedBeforeFirstLine.contains(QStringLiteral("frmMain")));
    EXPECT_TRUE(paintedBeforeFirstLine.contains(QStringLiteral("frmInitialSettings")));
}

// The settings in force show in a window of the main window's, over it and whole on the screen
// (centred over it where the screen allows).
TEST_F(StartWithDevice, TheSettingsInForceShowOverTheMainWindow) {
    bool painted = false, owned = false, over = false, whole = false;
    // Only the first paint of the settings window counts, and its place is read during that paint,
    // while the window is on show.
    PaintWatch watch([&](QWidget* shown) {
        if (painted || shown->objectName() != QLatin1String("frmInitialSettings") || !fMainForm)
            return;
        painted = true;
        owned =
            shown->windowHandle() && shown->windowHandle()->transientParent() == fMainForm->windowHandle();
        // Only the centre has to lie within the main window's frame, which leaves room for a shift
        // that keeps the whole window on the screen.
        over = fMainForm->frameGeometry().contains(shown->geometry().center());
        whole = shown->screen() && shown->screen()->availableGeometry().contains(shown->geometry());
    });
    ASSERT_TRUE(StartUp::StartNewInstance(QByteArray(), session, window));
    EXPECT_TRUE(painted);
    EXPECT_TRUE(owned);
    EXPECT_TRUE(over);
    EXPECT_TRUE(whole);
}

// The yield count guards the empty list: without at least two yields under the splash, no offered
// menu would prove nothing. The same three menus must be enabled once the start has returned.
TEST_F(StartWithDevice, FileViewAndHelpWaitUntilTheStartIsOver) {
    // Every yield of the start-up while its splash shows (from building the database on) notes
    // what the menus offer.
    QStringList offered;
    int yields = 0;
    Yield::setHook([&] {
        if (!fMainForm || !splashShown())
            return;
        ++yields;
        auto* w = fMainForm;
        for (const char* name : {"mnuFile", "mnuView", "mnuHelp"}) {
            if (w->menus().menuItem(QString::fromLatin1(name))->isEnabled())
                offered << QString::fromLatin1(name);
        }
    });
    ASSERT_TRUE(StartUp::StartNewInstance(QByteArray(), session, window));
    EXPECT_GE(yields, 2);
    EXPECT_TRUE(offered.isEmpty()) << offered.join(u' ').toStdString();
    for (const char* name : {"mnuFile", "mnuView", "mnuHelp"})
        EXPECT_TRUE(window->menus().menuItem(QString::fromLatin1(name))->isEnabled()) << name;
}
