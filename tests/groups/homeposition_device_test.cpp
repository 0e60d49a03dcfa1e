/*
 * Checks the home position dialog against the fake module and a project of doubles. The fixture
 * goes online and stores an offset in the homing double; load opens a dialog and clears both logs,
 * so a test sees only what the dialog does afterwards, and enter types an offset and triggers its
 * check. Message boxes are answered by a ScriptedMessages object set up before the action. The
 * tests follow an offset from the entry through check, confirmation and the ZSET line to the
 * read-back and the stored text, and cover the encoder reset and the report of unsaved changes.
 */
#include "../project/ProjectDoubles.h"

#include "groups/frmHomePosition.h"
#include "project/MainModule.h"
#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

/// A main-window state that keeps the status texts it was given.
class StatusState : public MainWindowState {
public:
    QStringList statusTexts;
    void UpdateStatusText(const QString& status) override {
        statusTexts << status;
        // Passed on to the base, so the state behaves as it would without the recording.
        MainWindowState::UpdateStatusText(status);
    }
};

/// The fake module online and a project of doubles in millimetres with two decimals (a distance
/// factor of 100), the homing double holding the stored offset "12.50".
class HomePosition : public DeviceFixture<StatusState> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        UtilityFixture::install();
        goOnline();
        auto p = std::make_shared<clsPL2Project>(state.session(), doublesFactory(log),
                                                 QStringLiteral("unused.mdb"));
        p->setDistanceUnits(QStringLiteral("mm"));
        p->setTimeUnits(QStringLiteral("seconds"));
        p->setResolution(2);
        // Works out the factors from the units and the resolution, so it has to follow the three
        // setters: two decimals give 10 x 10 = 100 counts per millimetre.
        p->GetConversionFactors();
        ASSERT_TRUE(state.setCurrentProject(p));
        // Both pointers are borrowed. Once SetUp returns, the state's current project is what
        // keeps them alive, until TearDown sets it to null.
        project = p.get();
        homing = static_cast<HomingDouble*>(project->Homing());
        homing->homingOffset = QStringLiteral("12.50");
        log.calls.clear();
    }
    void TearDown() override {
        // Lets the project go while the log its doubles write to and the state's session still
        // exist.
        state.setCurrentProject(nullptr);
        DeviceFixture::TearDown();
    }

    /// A dialog loaded as the main window's command loads it, answering no box.
    std::unique_ptr<frmHomePosition> load() {
        auto dialog = std::make_unique<frmHomePosition>(state.session(), project);
        // Holds no answers, so loading is expected to bring up no box; it ends with this function,
        // and each test then sets up its own script.
        ScriptedMessages none;
        dialog->Load();
        EXPECT_TRUE(dialog->isLoaded());
        log.calls.clear();
        // Load itself asks the module for the encoder type and Pn002. Those lines are dropped here
        // so that a test can compare sent() with exactly what a button causes.
        host.engine().clearLog();
        return dialog;
    }
    /// Types `text` and moves the focus on to another control.
    static void enter(frmHomePosition& dialog, const QString& text) {
        dialog.txtOffset()->setText(text);
        // setText alone does not start the check. The event is delivered directly, so the check
        // and any message box are over when enter returns, without the dialog having to be on
        // screen.
        QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(dialog.txtOffset(), &focusOut);
    }
    QStringList homingCalls() const { return log.only(QStringLiteral("Homing.")); }

    CallLog log;
    clsPL2Project* project = nullptr;
    HomingDouble* homing = nullptr;
};

const QString kNotNumeric =
    QStringLiteral("Entered value is not a float number!\rOffset value must be numeric!");

} // namespace

TEST_F(HomePosition, OpensWithTheStoredOffsetAndEnablesResetOnlyForAnAbsoluteEncoderThatAllowsIt) {
    // The encoder word is hexadecimal: 00000100 is 256, and 256 / 256 = 1 means absolute, while
    // 00000200 gives 2 and does not. Of the last four digits of Pn002 the second from the left
    // decides: 0100 has a 1 there and blocks the reset, 1011 has a 0 and allows it.
    struct Case {
        const char* encoderWord;
        const char* pn002; // nullptr: the read fails
        bool enabled;
    } cases[] = {
        {"00000200", "0000", false}, // incremental
        {"00000011", "0000", false}, // 17 / 256 rounds to 0: incremental
        {"00000100", "0000", true},   {"00000100", "1011", true},
        {"00000100", "0100", false},  {"00000100", "00011011", true}, // the last four digits count
        {"00000100", nullptr, false},
    };
    for (const Case& c : cases) {
        // Takes away a fault left by an earlier pass, so that each case meets only its own.
        host.engine().clearFaults();
        host.engine().setIdentity(QStringLiteral("PGTYPE"), QLatin1String(c.encoderWord));
        if (c.pn002)
            host.engine().setParameter(QStringLiteral("002"), QLatin1String(c.pn002));
        else
            host.engine().injectFault(QStringLiteral("PRM002"),
                                      {FakeQx410Engine::Fault::DeviceError, "E40A", 0});
        auto dialog = load();
        EXPECT_EQ(dialog->cmdAbsReset()->isEnabled(), c.enabled)
            << c.encoderWord << " " << (c.pn002 ? c.pn002 : "-");
        EXPECT_EQ(dialog->txtOffset()->text(), QStringLiteral("12.50"));
        EXPECT_EQ(dialog->lblUnits()->text(), QStringLiteral("mm"));
    }
}

TEST_F(HomePosition, AnEntryIsCheckedForANumberAndTheDeviceRange) {
    // An accepted entry is rewritten with two decimals, and a refused one gives way to the stored
    // 12.50. 1E+30 is a valid number, so it gets the range message; an empty box counts as not
    // numeric. The limit of 999999.99 is 99999999 in counts.
    struct Case {
        const char* typed;
        const char* shown;
        const char* message;
    } cases[] = {
        {"12.5", "12.50", nullptr},
        {"999999.99", "999999.99", nullptr},
        {"-999999.99", "-999999.99", nullptr},
        {"1000000", "12.50",
         "Offset value out of range!\rValue must be in the range from -999999.99 and 999999.99!"},
        {"-1000000", "12.50",
         "Offset value out of range!\rValue must be in the range from -999999.99 and 999999.99!"},
        {"1E+30", "12.50",
         "Offset value out of range!\rValue must be in the range from -999999.99 and 999999.99!"},
        {"", "12.50", "Entered value is not a float number!\rOffset value must be numeric!"},
        {"1a", "12.50", "Entered value is not a float number!\rOffset value must be numeric!"},
    };
    for (const Case& c : cases) {
        auto dialog = load();
        ScriptedMessages script;
        // An answer is scripted only where a box is expected; the comparison of texts below then
        // also proves that valid entries raise none.
        if (c.message)
            script.answer(vb::vbOK);
        enter(*dialog, QLatin1String(c.typed));
        EXPECT_EQ(dialog->txtOffset()->text(), QLatin1String(c.shown)) << c.typed;
        EXPECT_EQ(script.texts(), c.message ? QStringList{QLatin1String(c.message)} : QStringList())
            << c.typed;
        if (c.message) {
            EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        }
    }
    EXPECT_TRUE(sent().filter(QStringLiteral("ZSET")).isEmpty());
}

TEST_F(HomePosition, UpdateSendsTheOffsetInCountsThenHasTheGroupReadItBackAndStoreTheText) {
    auto dialog = load();
    ScriptedMessages script;
    script.answer(vb::vbYes);
    enter(*dialog, QStringLiteral("12.5"));
    dialog->cmdUpdate()->click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(
        script.texts()[0],
        QStringLiteral("Caution!  This action will set the home offset position!\rDo you wish to proceed?"));
    EXPECT_EQ(script.boxes()[0].buttons(), vb::vbYesNo);
    // No is the default: Return sets nothing.
    EXPECT_EQ(script.boxes()[0].defaultButton(), vb::vbNo);
    // 12.5 x 100 = 1250 goes to the module as a whole number, and the -3 further down goes as
    // -300.
    EXPECT_TRUE(sent().contains(QStringLiteral("0ZSET1250")));
    // The module keeps the offset as Pn81D, where the group reads it back.
    EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("1250"));
    // The read-back comes before the store, and the store gets the formatted text 12.50 and not
    // the counts.
    EXPECT_EQ(homingCalls(), (QStringList{QStringLiteral("Homing.UploadHomingOffset"),
                                          QStringLiteral("Homing.SetHomingOffset(12.50)")}));
    EXPECT_EQ(state.statusTexts, (QStringList{QStringLiteral("Home Offset Position Updating"),
                                              QStringLiteral("Home Offset Position Update Complete")}));
    // A successful update closes the dialog; a No or a refusal by the module leaves it open.
    EXPECT_FALSE(dialog->isLoaded());
    // 12.50 again: no change to save.
    EXPECT_FALSE(dialog->NeedsSaving());

    // A new value, accepted and sent: the project needs saving.
    dialog = load();
    ScriptedMessages second;
    second.answer(vb::vbYes);
    enter(*dialog, QStringLiteral("-3"));
    dialog->cmdUpdate()->click();
    EXPECT_TRUE(sent().contains(QStringLiteral("0ZSET-300")));
    EXPECT_TRUE(dialog->NeedsSaving());
}

TEST_F(HomePosition, UpdateChecksTheEntryAsksAndLeavesEverythingAsItWasOnARefusal) {
    auto dialog = load();
    {
        // An entry typed without leaving the box is checked by Update itself.
        ScriptedMessages script;
        script.answer(vb::vbOK);
        // No focus event follows and click() does not move the focus, so the check seen here is
        // the one made by Update. The single box shows that a refused entry ends the update before
        // the question is asked.
        dialog->txtOffset()->setText(QStringLiteral("abc"));
        dialog->cmdUpdate()->click();
        EXPECT_EQ(script.texts(), QStringList{kNotNumeric});
        EXPECT_EQ(dialog->txtOffset()->text(), QStringLiteral("12.50"));
    }
    {
        ScriptedMessages script;
        script.answer(vb::vbNo);
        dialog->cmdUpdate()->click();
        EXPECT_TRUE(dialog->isLoaded());
    }
    EXPECT_TRUE(sent().filter(QStringLiteral("ZSET")).isEmpty());
    {
        host.engine().injectFault(QStringLiteral("ZSET*"), {FakeQx410Engine::Fault::DeviceError, "E41A", 0},
                                  1);
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK);
        dialog->cmdUpdate()->click();
        EXPECT_EQ(script.texts().value(1), QStringLiteral("Error setting home offset position!"));
        EXPECT_TRUE(dialog->isLoaded());
        // Earlier attempts in this test never got past their box and set no status. After the
        // refusal there is no "Complete" text, and the group neither reads the offset back nor
        // stores it.
        EXPECT_EQ(state.statusTexts, QStringList{QStringLiteral("Home Offset Position Updating")});
        EXPECT_TRUE(homingCalls().isEmpty());
    }
}

TEST_F(HomePosition, AbsoluteEncoderResetClearsThePositionThenRestartsTheDevice) {
    // Has to be set before load, because the dialog decides while loading whether the reset button
    // is enabled.
    host.engine().setIdentity(QStringLiteral("PGTYPE"), QStringLiteral("00000100"));
    auto dialog = load();
    ASSERT_TRUE(dialog->cmdAbsReset()->isEnabled());
    {
        ScriptedMessages script;
        script.answer(vb::vbNo);
        dialog->cmdAbsReset()->click();
        EXPECT_EQ(script.texts(),
                  QStringList{QStringLiteral(
                      "Caution!  This action will clear the absolute encoder position!\rDo you "
                      "wish to proceed?")});
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbQuestion);
        EXPECT_EQ(script.boxes()[0].defaultButton(), vb::vbNo);
        EXPECT_TRUE(sent().isEmpty());
    }
    {
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK);
        dialog->cmdAbsReset()->click();
        // The order matters: the position is cleared first and the device restarted after it, and
        // the success box follows both.
        EXPECT_EQ(sent(), (QStringList{QStringLiteral("0ABSPGRES"), QStringLiteral("0RES")}));
        EXPECT_EQ(script.texts().value(1), QStringLiteral("Successful encoder reset!"));
        EXPECT_EQ(script.boxes().value(1).icon(), vb::vbInformation);
    }
    {
        // The successful reset above left its 0RES in the log, which would spoil the check that a
        // failed reset does not restart the device.
        host.engine().clearLog();
        host.engine().injectFault(QStringLiteral("ABSPGRES"),
                                  {FakeQx410Engine::Fault::DeviceError, "E40A", 0}, 1);
        ScriptedMessages script;
        script.answer(vb::vbYes).answer(vb::vbOK);
        dialog->cmdAbsReset()->click();
        EXPECT_TRUE(
            script.texts().value(1).startsWith(QStringLiteral("Error resetting absolute encoder!\r")));
        EXPECT_FALSE(sent().contains(QStringLiteral("0RES")));
        EXPECT_TRUE(dialog->isLoaded());
    }
}

TEST_F(HomePosition, LeavingReportsAChangeOnlyForAnAcceptedDifferentNumber) {
    // The comparison is by number, not by text: 5 against a stored 5.00 is no change. An empty
    // stored offset left alone is none either, but typing 2 over it is.
    struct Case {
        const char* stored;
        const char* typed; // nullptr: nothing typed
        bool needsSaving;
    } cases[] = {
        {"12.50", "13", true},
        {"5.00", "5", false},
        {"12.50", nullptr, false},
        {"", nullptr, false},
        {"", "2", true},
        // A refused entry is no change.
        {"12.50", "abc", false},
    };
    for (const Case& c : cases) {
        // Set ahead of load, since the dialog takes the stored offset when it loads.
        homing->homingOffset = QLatin1String(c.stored);
        auto dialog = load();
        ScriptedMessages script;
        // Only the "abc" case brings up a box; it is accepted, and the entry goes back to the
        // stored text.
        script.acceptAll();
        if (c.typed)
            enter(*dialog, QLatin1String(c.typed));
        dialog->cmdCancel()->click();
        EXPECT_FALSE(dialog->isLoaded());
        // Asked after the dialog has closed, when the object still holds its answer. Leaving by
        // Cancel reports the change as well: 13 against 12.50 gives true.
        EXPECT_EQ(dialog->NeedsSaving(), c.needsSaving) << c.stored << " " << (c.typed ? c.typed : "-");
    }
    EXPECT_TRUE(sent().filter(QStringLiteral("ZSET")).isEmpty());
    EXPECT_FALSE(homingCalls().contains(QStringLiteral("Homing.SetHomingOffset"), Qt::CaseInsensitive));
}
