// A held key on the buttons (every button, no call needed) and message boxes: its repeats, marked or
// not, and a key already down when the control got it click nothing there; a press after the key
// was let go does, however late the program handled the release before it. The window system's
// word on whether the key is down is scripted (KeyState).

#include "platform/HeldKeys.h"
#include "platform/KeyState.h"
#include "platform/MessageBox.h"
#include "support/ScriptedMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class HeldKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        KeyState::setProbe([this](const QKeyEvent&) { return std::optional<bool>(held); });
        edit = new QLineEdit(&window);
        sends = new QPushButton(QStringLiteral("Sends"), &window);
        sends->move(0, 40);
        QObject::connect(sends, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { KeyState::setProbe({}); }

    /// A key event of the space bar (X key code 65) at `target`, at the X server's `time`.
    void space(QWidget* target, QEvent::Type type, ulong time, bool marked = false) {
        QKeyEvent key(type, Qt::Key_Space, Qt::NoModifier, 65, 0, 0, QStringLiteral(" "), marked);
        key.setTimestamp(time);
        QCoreApplication::sendEvent(target, &key);
    }
    /// The same of the Return key (X key code 36).
    void enter(QWidget* target, QEvent::Type type, ulong time) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, 36, 0, 0, QStringLiteral("\r"));
        key.setTimestamp(time);
        QCoreApplication::sendEvent(target, &key);
    }

    bool held = true;
    int clicks = 0;
    QWidget window;
    QLineEdit* edit = nullptr;
    QPushButton* sends = nullptr;
};

} // namespace

// The server repeats a held key as a release and a press, marked repeated by Qt or not: the button
// clicks once, at the key's release, however its repeats came.
TEST_F(HeldKeysTest, TheRepeatsOfAKeyClickNothingAndItsReleaseClicksOnce) {
    sends->setFocus();
    space(sends, QEvent::KeyPress, 100);
    ulong time = 200;
    for (const bool marked : {false, true, false}) {
        space(sends, QEvent::KeyRelease, time, marked);
        space(sends, QEvent::KeyPress, time, marked);
        time += 40;
        EXPECT_EQ(clicks, 0) << marked;
        EXPECT_TRUE(sends->isDown()) << marked;
    }
    held = false;
    space(sends, QEvent::KeyRelease, time);
    EXPECT_EQ(clicks, 1);
    // The last repeat's release handled once the key was up (the program busy) is the key's
    // release; the press the server made with it repeats the key and presses nothing.
    held = true;
    space(sends, QEvent::KeyPress, 1000);
    held = false;
    space(sends, QEvent::KeyRelease, 1100);
    EXPECT_EQ(clicks, 2);
    space(sends, QEvent::KeyPress, 1100);
    EXPECT_FALSE(sends->isDown());
    space(sends, QEvent::KeyRelease, 1200);
    EXPECT_EQ(clicks, 2);
    // Let go and pressed again, it clicks.
    space(sends, QEvent::KeyPress, 1300);
    space(sends, QEvent::KeyRelease, 1400);
    EXPECT_EQ(clicks, 3);
}

// The focus moves to the button while the key is down (it went down in the text box): neither its
// repeats nor its release click the button, and the text box goes on taking the key it holds.
TEST_F(HeldKeysTest, AKeyAlreadyDownWhenTheButtonGotTheFocusClicksNothing) {
    edit->setFocus();
    space(edit, QEvent::KeyPress, 100);
    space(edit, QEvent::KeyRelease, 140);
    space(edit, QEvent::KeyPress, 140);
    EXPECT_EQ(edit->text(), QStringLiteral("  "));
    sends->setFocus();
    space(sends, QEvent::KeyRelease, 180);
    space(sends, QEvent::KeyPress, 180);
    EXPECT_FALSE(sends->isDown());
    held = false;
    space(sends, QEvent::KeyRelease, 220);
    EXPECT_EQ(clicks, 0);
    space(sends, QEvent::KeyPress, 300);
    space(sends, QEvent::KeyRelease, 340);
    EXPECT_EQ(clicks, 1);
}

// A question comes while keys are down: the space bar presses none of its buttons, and Y, held with
// Alt or without since before, answers nothing by its repeats nor its release; a fresh Y answers Yes.
TEST_F(HeldKeysTest, AQuestionTakesNoKeyHeldWhenItCameButAFreshOne) {
    ScriptedMessages script;
    script.showForReal();
    edit->setFocus();
    space(edit, QEvent::KeyPress, 100);
    QTest::keyPress(edit, Qt::Key_Y, Qt::AltModifier);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto no = qScopeGuard([box] {
            if (box->isVisible())
                box->button(QMessageBox::No)->click();
        });
        int answered = 0;
        QObject::connect(box, &QMessageBox::buttonClicked, [&answered] { ++answered; });
        ASSERT_TRUE(QTest::qWaitFor(
            [box] { return QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget()); }));
        QWidget* focused = QApplication::focusWidget();
        QAbstractButton* yes = box->button(QMessageBox::Yes);

        space(focused, QEvent::KeyRelease, 140);
        space(focused, QEvent::KeyPress, 140);
        EXPECT_FALSE(static_cast<QAbstractButton*>(focused)->isDown());
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::AltModifier), Qt::KeyboardModifiers()}) {
            QTest::keyRelease(focused, Qt::Key_Y, modifiers);
            QTest::keyPress(focused, Qt::Key_Y, modifiers);
            EXPECT_FALSE(yes->isDown()) << modifiers;
        }
        held = false;
        space(focused, QEvent::KeyRelease, 180);
        QTest::keyRelease(focused, Qt::Key_Y);
        EXPECT_EQ(answered, 0);
        EXPECT_TRUE(box->isVisible());
        ran = true;
        // Let go and pressed again, Y answers Yes.
        QTest::keyClick(focused, Qt::Key_Y);
        EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isVisible(); })) << "Y answers";
    });
    const int answer = MsgBox(QStringLiteral("Sure?"), vb::vbYesNo | vb::vbDefaultButton2);
    EXPECT_TRUE(ran);
    EXPECT_EQ(answer, vb::vbYes);
    ASSERT_EQ(script.boxes().size(), 1);
}

// The program handled a release late. Taken for the key's own (the key was up when it asked), the
// press the server made with it at the same time repeats the key (the first test); a fresh press
// in the same step of the server's clock finds the key down and acts. Taken for a repeat's (the
// key was down again when it asked), the release turns out the key's own when a press comes at
// another time: the button clicks for it, and the fresh press acts.
TEST_F(HeldKeysTest, AFreshPressActsHoweverLateTheProgramHandledTheReleaseBeforeIt) {
    sends->setFocus();
    space(sends, QEvent::KeyPress, 100);
    held = false;
    space(sends, QEvent::KeyRelease, 200);
    EXPECT_EQ(clicks, 1);
    held = true;
    space(sends, QEvent::KeyPress, 200);
    EXPECT_TRUE(sends->isDown()) << "the fresh press at the release's time";
    held = false;
    space(sends, QEvent::KeyRelease, 300);
    EXPECT_EQ(clicks, 2);

    space(sends, QEvent::KeyPress, 400);
    held = true;
    space(sends, QEvent::KeyRelease, 500);
    EXPECT_EQ(clicks, 2) << "down again when asked: taken for a repeat's";
    space(sends, QEvent::KeyPress, 560);
    EXPECT_EQ(clicks, 3) << "the release clicks once a press at another time shows it was the key's own";
    EXPECT_TRUE(sends->isDown()) << "and the fresh press acts";
    space(sends, QEvent::KeyRelease, 600);
    space(sends, QEvent::KeyPress, 600);
    held = false;
    space(sends, QEvent::KeyRelease, 700);
    EXPECT_EQ(clicks, 4);
}

// Return answers a question (OK, its default) as it goes down, and the box is gone: the key stays
// followed. Its repeats and its release act nowhere else (the text box gets no Return, the button
// no click); a fresh press does. A release the program never heard (let go while no window of it
// had the keyboard) is forgotten when a window of the program is activated with the key up.
TEST_F(HeldKeysTest, TheKeyThatAnsweredAQuestionActsNowhereElseUntilItIsUp) {
    ScriptedMessages script;
    script.showForReal();
    int returns = 0;
    QObject::connect(edit, &QLineEdit::returnPressed, [&returns] { ++returns; });
    for (const bool releaseHeard : {true, false}) {
        SCOPED_TRACE(releaseHeard);
        held = true;
        returns = 0;
        clicks = 0;
        const ulong start = releaseHeard ? 1000 : 2000;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(QTest::qWaitFor([box] {
                return QApplication::focusWidget() && box->isAncestorOf(QApplication::focusWidget());
            }));
            enter(QApplication::focusWidget(), QEvent::KeyPress, start);
        });
        EXPECT_EQ(MsgBox(QStringLiteral("Proceed?"), vb::vbOKCancel), vb::vbOK);
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        edit->setFocus();
        enter(edit, QEvent::KeyRelease, start + 500);
        enter(edit, QEvent::KeyPress, start + 500);
        sends->setFocus();
        enter(sends, QEvent::KeyRelease, start + 540);
        enter(sends, QEvent::KeyPress, start + 540);
        space(sends, QEvent::KeyPress, start + 560);
        held = false;
        space(sends, QEvent::KeyRelease, start + 580);
        EXPECT_EQ(clicks, 1) << "another key acts";
        edit->setFocus();
        if (releaseHeard) {
            enter(edit, QEvent::KeyRelease, start + 600);
        } else {
            QApplication::setActiveWindow(nullptr);
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            edit->setFocus();
        }
        EXPECT_EQ(returns, 0);
        enter(edit, QEvent::KeyPress, start + 700);
        EXPECT_EQ(returns, 1) << "pressed again, it acts";
        enter(edit, QEvent::KeyRelease, start + 740);
    }
}
