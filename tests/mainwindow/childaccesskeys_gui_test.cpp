/*
 * Sends Alt+letter keys to a shown main window whose document area holds one child reusing the
 * menu bar's letters, and checks which side answers. SetUp builds the child, activates it and
 * leaves the focus in its line edit, the state from which the tests start. A test then presses
 * keys at the focused widget or at the frame and reads the outcome from click signals, focus, the
 * current tab or an open menu. Activation, focus and clicks arrive through the event loop, so most
 * results are awaited for up to two seconds.
 */
#include "mainwindow/ModuleController.h"
#include "mainwindow/frmMain.h"
#include "project/MainModule.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

/// The frame on screen with one child window in its document area whose captions take letters
/// the menu bar uses too ("&Module", "&Help", "&Edit", "&Window", its own menu "&View"), and one ("&Tools")
/// used twice inside the child itself.
class ChildKeys : public ::testing::Test {
protected:
    void SetUp() override {
        w.modules().DisplayFullMenuBar(true);
        auto* child = new QWidget;
        auto* layout = new QVBoxLayout(child);
        auto* menus = new QMenuBar;
        childView = menus->addMenu(QStringLiteral("&View"));
        childView->addAction(QStringLiteral("&Font..."));
        layout->setMenuBar(menus);
        monitor = new QPushButton(QStringLiteral("Begin &Monitor"));
        help = new QPushButton(QStringLiteral("&Help"));
        editLabel = new QLabel(QStringLiteral("&Edit value"));
        edit = new QLineEdit;
        // A label's letter moves the focus to its buddy, so Alt+E shows as focus in the line edit.
        editLabel->setBuddy(edit);
        tabs = new QTabWidget;
        // This plain tab comes first and starts as the current one, so Alt+W has to change the
        // index from 0 to 1.
        tabs->addTab(new QWidget, QStringLiteral("Status"));
        tabs->addTab(new QWidget, QStringLiteral("&Window"));
        toolsA = new QPushButton(QStringLiteral("&Tools A"));
        toolsB = new QPushButton(QStringLiteral("&Tools B"));
        for (QWidget* c :
             std::initializer_list<QWidget*>{monitor, help, editLabel, edit, tabs, toolsA, toolsB})
            layout->addWidget(c);
        sub = w.mdiArea()->addSubWindow(child);
        w.resize(800, 600);
        w.show();
        sub->show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.mdiArea()->setActiveSubWindow(sub);
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return edit->hasFocus(); }, 2000));
    }

    // Waits for the named menu to open and hides it again, since an open popup would take the keys
    // that follow. An unknown name gives false, the same as a menu that stays closed.
    bool menuDropsDown(const char* name) {
        QMenu* m = w.menus().menu(QString::fromLatin1(name));
        if (!m || !QTest::qWaitFor([m] { return m->isVisible(); }, 2000))
            return false;
        m->hide();
        return true;
    }

    frmMain w;
    ScriptedMessages script;
    // These pointers own nothing: the widgets belong to the tree under the frame and go with it.
    QMdiSubWindow* sub = nullptr;
    QPushButton* monitor = nullptr;
    QPushButton* help = nullptr;
    QLabel* editLabel = nullptr;
    QLineEdit* edit = nullptr;
    QTabWidget* tabs = nullptr;
    QMenu* childView = nullptr;
    QPushButton* toolsA = nullptr;
    QPushButton* toolsB = nullptr;
};

} // namespace

TEST_F(ChildKeys, TheFocusedChildsOwnControlTakesALetterTheMenuBarAlsoUses) {
    for (QPushButton* button : {monitor, help}) {
        SCOPED_TRACE(button->text().toStdString());
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        // Pressed twice: the window system would alternate between the two owners.
        for (int press = 0; press < 2; ++press) {
            // The key comes from the caption, "Begin &Monitor" giving Alt+M. The focus widget is
            // looked up at each press because the first click moves the focus to the button.
            QTest::keyClick(QApplication::focusWidget(), QKeySequence::mnemonic(button->text())[0].key(),
                            Qt::AltModifier);
            // A button's letter plays an animated click, which emits the signal only after a short
            // delay.
            ASSERT_TRUE(clicked.wait(2000)) << "press " << press;
        }
        EXPECT_EQ(clicked.size(), 2);
        EXPECT_TRUE(button->hasFocus());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }

    // The focus is on the Help button after the loop, so finding it in the line edit proves that
    // it moved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
    EXPECT_TRUE(edit->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return childView->isVisible(); }, 2000));
    EXPECT_FALSE(w.menus().menu(QStringLiteral("mnuView"))->isVisible());
    childView->hide();
}

TEST_F(ChildKeys, TheMenuBarKeepsItsLettersOutsideTheChildAndThoseTheChildDoesNotUse) {
    // The focus outside any child: the menu bar answers the shared letters.
    w.mdiArea()->setActiveSubWindow(nullptr);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    QApplication::processEvents();
    // A hidden menu would not answer its letter, so the key press below needs this one visible.
    ASSERT_TRUE(w.menus().menu(QStringLiteral("mnuModule"))->menuAction()->isVisible());
    QSignalSpy clicked(monitor, &QAbstractButton::clicked);
    QTest::keyClick(&w, Qt::Key_M, Qt::AltModifier);
    EXPECT_TRUE(menuDropsDown("mnuModule"));
    EXPECT_TRUE(clicked.isEmpty());
}

TEST_F(ChildKeys, ALetterOnlyTheMenuBarUsesStillDropsItsMenuDownFromTheChild) {
    // The child's own F belongs to "&Font..." inside its closed View menu, and an entry's letter
    // counts only while its menu is open.
    QTest::keyClick(edit, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(menuDropsDown("mnuFile"));
}

TEST_F(ChildKeys, ALetterTwoControlsOfTheChildShareIsLeftToTheWindowSystem) {
    QSignalSpy a(toolsA, &QAbstractButton::clicked);
    QSignalSpy b(toolsB, &QAbstractButton::clicked);
    QTest::keyClick(edit, Qt::Key_T, Qt::AltModifier);
    QApplication::processEvents();
    // Claimed three times over, the key moves the focus in turn and clicks nothing.
    EXPECT_TRUE(a.isEmpty());
    EXPECT_TRUE(b.isEmpty());
}
