/*
 * Runs the servo jog command against a fake device and checks when its window may open. The
 * command depends on the device's parameter 80B: one value lets the window show, another is
 * refused with a warning, and a failed or unusable reply is reported instead. The window is a
 * double that only counts how often it is shown, and the message boxes are answered by a script
 * that has to be prepared before the command runs.
 */
#include "mainwindow/ToolWindowController.h"
#include "support/OnlineProjectFixture.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

class ServoJogWindow : public ServoJogDouble {
public:
    using ServoJogDouble::ServoJogDouble;
    int shown = 0;
    // Reports success without putting anything on screen; the count is the only trace that the
    // command got this far.
    bool Show_() override {
        ++shown;
        return true;
    }
};

/// The main window online with the fake module on a pty and a project of doubles open.
class ServoJogCommand : public OnlineProjectFixture {
protected:
    void SetUp() override {
        // The maker is registered before the base set-up runs, so that it is already in place for
        // the project opened there.
        factory.set(ChildKind::ServoJog, [this](clsPL2Project&) {
            auto jog = std::make_unique<ServoJogWindow>(log, QStringLiteral("ServoJog"));
            // Ownership leaves with the returned pointer; the fixture keeps a plain pointer to
            // read the count, valid only while the new owner keeps the window.
            servoJog = jog.get();
            return jog;
        });
        OnlineProjectFixture::SetUp();
    }

    ServoJogWindow* servoJog = nullptr;
};

const QString kUndetermined =
    QStringLiteral("Cannot determine if servo is 'Always On'!  Cannot perform Test Run!");
} // namespace

TEST_F(ServoJogCommand, OpensUnlessTheServoIsAlwaysOn) {
    ScriptedMessages script;
    host.engine().setParameter(QStringLiteral("80B"), QStringLiteral("0001"));
    w.tools().runToolCommand(ChildKind::ServoJog);
    EXPECT_EQ(servoJog->shown, 1);
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_FALSE(w.state().Opened(ChildKind::ServoJog));

    // The parameter changes while the window's object and the connection stay the same, so the
    // refusal shows that the command goes by the present value.
    host.engine().setParameter(QStringLiteral("80B"), QStringLiteral("0002"));
    script.answer(vb::vbOK);
    w.tools().runToolCommand(ChildKind::ServoJog);
    // Still the one showing from the first command; the refused one added none.
    EXPECT_EQ(servoJog->shown, 1);
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral(
                  "Cannot perform Test Run while servo is set to 'Always Servo On' at Pn80B!")});
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
}

TEST_F(ServoJogCommand, AnUnreadableSettingIsReportedAndNothingOpens) {
    struct Case {
        const char* name;
        FakeQx410Engine::Fault fault;
        // Null where only the start of the message is checked.
        const char* reason; // the result code's text after the message
    } cases[] = {
        {"no reply", {FakeQx410Engine::Fault::NoReply, {}, 0}, "No response error."},
        {"empty value", {FakeQx410Engine::Fault::RawReply, QStringLiteral("0PRM80B="), 0}, nullptr},
        {"not a number", {FakeQx410Engine::Fault::RawReply, QStringLiteral("0PRM80B=ZZ"), 0}, nullptr},
    };
    for (const Case& c : cases) {
        // Removes the fault of the case before, so that only this case's fault acts on the
        // request.
        host.engine().clearFaults();
        host.engine().injectFault(QStringLiteral("PRM80B"), c.fault);
        ScriptedMessages script;
        script.answer(vb::vbOK);
        w.tools().runToolCommand(ChildKind::ServoJog);
        // Stops here on a wrong count, because the lines below index the first box.
        ASSERT_EQ(script.boxes().size(), 1) << c.name;
        EXPECT_TRUE(script.texts()[0].startsWith(kUndetermined + QLatin1Char('\r'))) << c.name;
        if (c.reason) {
            EXPECT_TRUE(script.texts()[0].endsWith(QString::fromLatin1(c.reason)))
                << script.texts()[0].toStdString();
        }
        // The count runs on across the cases, so zero here also covers those before.
        EXPECT_EQ(servoJog->shown, 0) << c.name;
        EXPECT_FALSE(w.state().Opened(ChildKind::ServoJog));
    }
}
