// A held key on the guarded controls (a button that sends, a message box): its repeats, marked or
// not, and a key already down when the control got it click nothing there; a press after the key
// was let go does. The window system's word on whether the key is down is scripted (KeyState).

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
        HeldKeys::guard(sends);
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
