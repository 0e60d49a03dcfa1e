/*
 * Shows the start-up window with the settings in force and reads its labels back. Each test goes
 * through clsPL2InitialSettings: Show_Settings() fills and shows the form, form() gives access to
 * it, and Unload_Settings() takes it off the screen and out of the window list. The last test adds
 * a main window and checks where the form is placed in relation to it.
 */
#include "device/clsPL2InitialSettings.h"
#include "device/frmInitialSettings.h"
#include "platform/WindowList.h"

#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <gtest/gtest.h>

namespace {
// The port text is the stored index plus one, so com 3 is expected as "4".
struct SettingsCase {
    const char* axis;
    std::int32_t baud;
    std::int16_t com;
    const char* port;
};
} // namespace

// The port is shown as the number the user knows (index + 1); the protocol line never follows the
// stored echo mode because only one protocol is offered.
TEST(InitialSettings, ShowsTheSettingsInForce) {
    const SettingsCase cases[] = {
        {"0", 9600, 0, "1"},
        {"F", 38400, 3, "4"},
        {"A", 19200, 1, "2"},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.port);
        clsPL2InitialSettings settings;
        EXPECT_TRUE(settings.Show_Settings(c.axis, c.baud, c.com));
        // The pointer is used again after Unload_Settings(), so the test relies on unloading to
        // hide the form and not to destroy it.
        frmInitialSettings* frm = settings.form();
        EXPECT_TRUE(frm->isVisible());
        EXPECT_FALSE(frm->isModal());
        EXPECT_EQ(frm->windowTitle(), "Quindalore");
        EXPECT_EQ(frm->lblValues(0)->text(), "RS422 (RS232) + Echo Back");
        EXPECT_EQ(frm->lblValues(1)->text(), c.port);
        EXPECT_EQ(frm->lblValues(2)->text(), QString::number(c.baud));
        EXPECT_EQ(frm->lblValues(3)->text(), c.axis);
        EXPECT_EQ(WindowList::findByType("frmInitialSettings"), frm);

        settings.Unload_Settings();
        EXPECT_FALSE(frm->isVisible());
        // The list must no longer find the form once it is unloaded, or the next round could meet
        // the old one.
        EXPECT_EQ(WindowList::findByType("frmInitialSettings"), nullptr);
    }
}

TEST(InitialSettings, CaptionsStandBesideTheirValues) {
    clsPL2InitialSettings settings;
    settings.Show_Settings("1", 9600, 0);
    frmInitialSettings* frm = settings.form();
    // Rows from top to bottom. The two label arrays are numbered differently: caption 3 belongs to
    // value 0, and captions 0 to 2 belong to the value one higher.
    const struct {
        int settings;
        int values;
        const char* caption;
    } rows[] = {{3, 0, "Protocol:"}, {0, 1, "COM Port:"}, {1, 2, "Baud Rate:"}, {2, 3, "Axis:"}};
    // Starts below zero so that a first row at y = 0 still passes the strict comparison.
    int previousTop = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        QLabel* caption = frm->lblSettings(row.settings);
        QLabel* value = frm->lblValues(row.values);
        EXPECT_EQ(caption->text(), row.caption);
        EXPECT_EQ(caption->objectName(), QString("lblSettings_%1").arg(row.settings));
        EXPECT_EQ(value->objectName(), QString("lblValues_%1").arg(row.values));
        EXPECT_EQ(caption->y(), value->y());
        EXPECT_LT(caption->x(), value->x());
        EXPECT_GT(caption->y(), previousTop);
        previousTop = caption->y();
    }
    EXPECT_EQ(frm->findChild<QLabel*>("lblTop")->text(),
              "Communications settings are currently set to the following:");
    EXPECT_EQ(frm->findChild<QLabel*>("lblBottom")->text(),
              "Use the Communications Settings tool to modify settings.");
    settings.Unload_Settings();
}

// At start-up the window belongs to the main window: it shows centred over it and above it, and
// whole on the screen when the main window reaches past an edge.
TEST(InitialSettings, ShowsCentredOverTheMainWindowAndWholeOnTheScreen) {
    QWidget main;
    const QRect available = main.screen()->availableGeometry();
    const struct {
        const char* what;
        // The third rectangle starts about 100 by 80 pixels before the corner and is 600 by 400 in
        // size, so most of it lies off the screen.
        QRect mainWindow;
    } cases[] = {
        {"in the middle of the screen", QRect(available.center() - QPoint(300, 200), QSize(600, 400))},
        {"at the top left", QRect(available.topLeft() + QPoint(20, 30), QSize(500, 350))},
        {"past the bottom right edge", QRect(available.bottomRight() - QPoint(100, 80), QSize(600, 400))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main.setGeometry(c.mainWindow);
        // Shown before the form, because a widget has a window handle to be the form's parent only
        // once its native window exists.
        main.show();
        clsPL2InitialSettings settings(&main);
        settings.Show_Settings("0", 9600, 0);
        frmInitialSettings* frm = settings.form();
        ASSERT_NE(frm->windowHandle(), nullptr);
        EXPECT_EQ(frm->windowHandle()->transientParent(), main.windowHandle());
        EXPECT_TRUE(available.contains(frm->frameGeometry()))
            << frm->frameGeometry().x() << "," << frm->frameGeometry().y();
        // When part of the main window is cut off, the form has to move to stay on the screen, so
        // centring is checked only for a main window that is wholly visible.
        const QRect visibleMain = main.frameGeometry() & available;
        if (visibleMain == main.frameGeometry()) {
            // Manhattan length adds both distances: 10 pixels across and 30 down just pass.
            EXPECT_LE((frm->geometry().center() - main.geometry().center()).manhattanLength(), 40);
        }
        settings.Unload_Settings();
    }
}
