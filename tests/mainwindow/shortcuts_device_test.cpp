#include "app/ProgramChildren.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "project/MainModule.h"
#include "project/clsPL2Project.h"
#include "support/OnlineProjectFixture.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

/// The frame shown on screen with a project open and the fake device as COM1, so keys go through
/// the real shortcut handling of the window system.
class FrameKeys : public FrameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        w.settings().ReadFromRegistryCommunicationsSettings();
        w.modules().DisplayFullMenuBar(false);
        w.modules().DisplayFullModuleToolBar(false);
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(
            w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), ProgramChildren::standard())));
        w.modules().DisplayFullMenuBar(true);
        w.modules().DisplayFullModuleToolBar(true);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    /// Drops a top-level menu down with the mouse and closes it again with Escape.
    void useMenuWithMouse(const char* name) {
        QMenu* m = w.menus().menu(QString::fromLatin1(name));
        ASSERT_NE(m, nullptr);
        const QRect place = w.menuBar()->actionGeometry(m->menuAction());
        QTest::mouseClick(w.menuBar(), Qt::LeftButton, {}, place.center());
        ASSERT_TRUE(QTest::qWaitFor([m] { return m->isVisible(); }, 2000));
        QTest::keyClick(m, Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([m] { return !m->isVisible(); }, 2000));
        if (QApplication::activePopupWidget())
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        QApplication::setActiveWindow(&w);
    }
};

} // namespace

TEST_F(FrameKeys, KeysStillWorkAfterAMenuWasUsedWithTheMouse) {
    ScriptedMessages script;
    useMenuWithMouse("mnuTools");
    useMenuWithMouse("mnuFile");

    QTest::keyClick(&w, Qt::Key_F6);
    EXPECT_TRUE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Online"));

    useMenuWithMouse("mnuTools");
    QTest::keyClick(&w, Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_FALSE(w.state().IsOnline());

    // Ctrl+N starts File > New: its dialog is asked for (and cancelled here).
    script.choosePath(QString());
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(script.dialogs().size(), 1);
    EXPECT_EQ(script.dialogs()[0].title, QStringLiteral("New Project"));
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();
}

TEST_F(FrameKeys, EachKeyIsRegisteredOnceAndItsMenuTextStillShowsIt) {
    for (const char* name : {"mnuFileNew", "mnuToolsOnline", "mnuToolsOffline"}) {
        SCOPED_TRACE(name);
        QAction* item = w.menus().menuItem(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        // No second registration on the item that could make its key ambiguous.
        EXPECT_TRUE(item->shortcut().isEmpty());
        const QKeySequence keys = w.menus().menuItemShortcut(QString::fromLatin1(name));
        ASSERT_FALSE(keys.isEmpty());
        EXPECT_TRUE(item->text().endsWith(u'\t' + keys.toString(QKeySequence::NativeText)));
    }
}
