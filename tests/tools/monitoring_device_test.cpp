#include "device/AlarmFixture.h"
#include "device/clsPL2Alarm.h"
#include "device/clsPL2Pelta2.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/SerialPort.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "support/OnlineProjectFixture.h"
#include "support/UtilityFixture.h"
#include "tools/clsPL2Monitoring.h"
#include "tools/frmMonitoring.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>
#include <utility>

namespace {

// Alarm table rows: names by id, displays and codes linked to them.
const std::vector<AlarmFixture::NameRow> kNames = {
    {"Overcurrent", 1},
    {"Encoder backup alarm", 2},
    {"Command not understood", 3},
    {"Drive fault", 4},
};
const std::vector<AlarmFixture::DisplayRow> kDisplays = {
    {1, "A.10", 16},
    {2, "A.9F", 159},
    {3, "E.4A", 58378}, // E40A in hexadecimal
    {4, "A.C2", 32},
};

int countOf(const QStringList& lines, const QString& line) {
    return static_cast<int>(lines.count(line));
}

/// The main window online with the fake module, a project of doubles with the real monitoring
/// child open (millimetres, seconds, one decimal, feed constant 5) and the alarm table loaded.
/// Yields do nothing, so a pass runs exactly when the test runs it and no timer fires.
class Monitoring : public OnlineProjectFixture {
protected:
    void SetUp() override {
        UtilityFixture::install();
        Yield::setHook([this] {
            if (duringYield)
                duringYield();
        });
        AlarmFixture::write(za, kNames, kDisplays);
        factory.set(ChildKind::Monitoring,
                    [](clsPL2Project& p) { return std::make_unique<clsPL2Monitoring>(p); });
        auto alarm = std::make_unique<clsPL2Alarm>();
        alarm->DatabasePath(za);
        ASSERT_TRUE(alarm->ReadFromDB());
        w.state().setAlarm(std::move(alarm));
        startOnline = false;
        ASSERT_NO_FATAL_FAILURE(OnlineProjectFixture::SetUp());
        clsPL2Project* p = w.state().CurrentProject();
        p->setDistanceUnits(QStringLiteral("mm"));
        p->setTimeUnits(QStringLiteral("seconds"));
        p->setResolution(1);
        p->GetConversionFactors();
        static_cast<MechanicalSystemDouble*>(p->MechanicalSystem())->feedConstant = 5;
        monitoring = static_cast<clsPL2Monitoring*>(p->Monitoring());
        frm = monitoring->window();
        m_script = std::make_unique<ScriptedMessages>();
    }
    void TearDown() override {
        m_script.reset();
        Yield::setHook({});
        OnlineProjectFixture::TearDown();
    }

    /// Online, Tools > Monitoring, the given boxes checked and monitoring begun.
    void openAndBegin(const std::function<void()>& select) {
        goOnlineFromMenu();
        w.tools().runToolCommand(ChildKind::Monitoring);
        ASSERT_TRUE(frm->isLoaded());
        select();
        frm->cmdMonitoring()->click();
        ASSERT_TRUE(frm->isMonitoring());
        host.engine().clearLog();
    }
    /// Answers and records the boxes of the test; a box nobody expected fails it.
    ScriptedMessages& script() { return *m_script; }

    /// A value of the pass answered only after the next commands went out.
    void valueAnsweredAfterTheNextCommandsWentOut();

    std::function<void()> duringYield;
    clsPL2Monitoring* monitoring = nullptr;
    frmMonitoring* frm = nullptr;
    std::unique_ptr<ScriptedMessages> m_script;
};

TEST_F(Monitoring, OnePassShowsEachSelectedValueInTheChosenUnits) {
    const struct {
        const char* word;
        const char* reply;
        int item;
        const char* machine;   // Machine Units: mm and mm/sec
        const char* reference; // Reference Units: the device's number
    } cases[] = {
        {"PUN", "987", 0, "98.7", "987"},
        {"PER", "-15", 1, "-1.5", "-15"},
        {"POS", "20000", 2, "2000.0", "20000"},
        {"DST", "5", 3, "0.5", "5"},
        {"RPOS", "0", 4, "0.0", "0"},
        {"RDST", "-1", 5, "-0.1", "-1"},
        {"PFB", "123456", 6, "12345.6", "123456"},
        {"NFB", "600", 7, "50.0", "600"}, // 600 rpm / 60 x 5 mm per revolution
        {"NREF", "-30", 8, "-2.5", "-30"},
        {"TREF", "-42", 9, "-42", "-42"}, // torque is never converted
    };
    for (const auto& c : cases)
        host.engine().setMonitorValue(QString::fromLatin1(c.word), QString::fromLatin1(c.reply));
    openAndBegin([this] {
        for (int i = 0; i < 10; ++i)
            frm->chkOption(i)->click();
    });

    EXPECT_TRUE(frm->optUnits(1)->isChecked());
    ASSERT_TRUE(frm->UpdateData());
    for (const auto& c : cases)
        EXPECT_EQ(frm->lblValue(c.item)->text(), QString::fromLatin1(c.machine)) << c.word;
    EXPECT_EQ(frm->lblUnits(0)->text(), QStringLiteral("mm"));
    EXPECT_EQ(frm->lblUnits(7)->text(), QStringLiteral("mm/sec"));
    EXPECT_EQ(frm->lblUnits(9)->text(), QStringLiteral("% of rated torque"));
    EXPECT_EQ(sent().size(), 10) << "one exchange per selected item";

    // The captions change at once, the values at the next pass.
    frm->optUnits(0)->click();
    EXPECT_EQ(frm->lblUnits(0)->text(), QStringLiteral("reference units"));
    EXPECT_EQ(frm->lblUnits(8)->text(), QStringLiteral("rpm"));
    EXPECT_EQ(frm->lblUnits(9)->text(), QStringLiteral("% of rated torque"));
    EXPECT_EQ(frm->lblValue(0)->text(), QStringLiteral("98.7"));
    ASSERT_TRUE(frm->UpdateData());
    for (const auto& c : cases)
        EXPECT_EQ(frm->lblValue(c.item)->text(), QString::fromLatin1(c.reference)) << c.word;
    EXPECT_FALSE(frm->NotDone());
}

TEST_F(Monitoring, LampsFollowTheBitsOfTheirReplyRightmostFirst) {
    host.engine().setMonitorValue(QStringLiteral("IN1"), QStringLiteral("101"));
    host.engine().setMonitorValue(QStringLiteral("IN2"), QStringLiteral("10000000"));
    host.engine().setMonitorValue(QStringLiteral("OUT1"), QStringLiteral("0"));
    host.engine().setMonitorValue(QStringLiteral("OUT2"), QStringLiteral("110"));
    host.engine().setMonitorValue(QStringLiteral("STS"), QStringLiteral("111000001"));
    openAndBegin([this] {
        frm->chkOption(10)->click();
        for (int hw = 0; hw < 2; ++hw) {
            frm->chkInput(hw)->click();
            frm->chkOutput(hw)->click();
        }
    });
    ASSERT_TRUE(frm->UpdateData());

    const auto lit = [](auto lampOf, int count) {
        QString bits;
        for (int k = 0; k < count; ++k)
            bits += lampOf(k)->isLit() ? QLatin1Char('1') : QLatin1Char('0');
        return bits;
    };
    // Written lamp 0 first.
    EXPECT_EQ(lit([this](int k) { return frm->shpInput(0, k); }, 8), QStringLiteral("10100000"));
    EXPECT_EQ(lit([this](int k) { return frm->shpInput(1, k); }, 8), QStringLiteral("00000001"));
    EXPECT_EQ(lit([this](int k) { return frm->shpOutput(0, k); }, 8), QStringLiteral("00000000"));
    EXPECT_EQ(lit([this](int k) { return frm->shpOutput(1, k); }, 8), QStringLiteral("01100000"));
    // Bits 7 and 8 of the status word have no lamp.
    EXPECT_EQ(lit([this](int k) { return frm->shpStatusFlag(k); }, 7), QStringLiteral("1000001"));

    // Unchecking a group greys its labels and leaves its lamps as they were.
    frm->chkInput(0)->click();
    EXPECT_FALSE(frm->lblInput(0, 0)->isEnabled());
    EXPECT_TRUE(frm->lblInput(1, 0)->isEnabled());
    host.engine().setMonitorValue(QStringLiteral("IN1"), QStringLiteral("0"));
    host.engine().clearLog();
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_FALSE(sent().contains(QStringLiteral("0IN1")));
    EXPECT_EQ(lit([this](int k) { return frm->shpInput(0, k); }, 8), QStringLiteral("10100000"));
}

TEST_F(Monitoring, AmplifierInputsOneAndFiveNeedNewerOptionFirmware) {
    const struct {
        bool online;
        const char* version;
        const char* pin41;
        const char* pin45;
    } cases[] = {
        {false, "00000003", "Unavailable, Pin 41", "Unavailable, Pin 45"},
        {true, "00000002", "Unavailable, Pin 41", "Unavailable, Pin 45"},
        {true, "00000003", "/SEL5, Pin 41", "/SEL6, Pin 45"},
        {true, "0000000A", "/SEL5, Pin 41", "/SEL6, Pin 45"}, // read as hexadecimal
    };
    for (const auto& c : cases) {
        if (c.online && !w.state().IsOnline())
            goOnlineFromMenu();
        host.engine().setIdentity(QStringLiteral("VER"), QString::fromLatin1(c.version));
        monitoring->Show_Monitoring();
        EXPECT_EQ(frm->lblInput(0, 1)->text(), QString::fromLatin1(c.pin41)) << c.version << c.online;
        EXPECT_EQ(frm->lblInput(0, 5)->text(), QString::fromLatin1(c.pin45)) << c.version << c.online;
        monitoring->Unload_Monitoring();
    }
}

TEST_F(Monitoring, AlarmTabNamesTheAlarmAndTheCommandErrorAndReadsTheHistory) {
    host.engine().setAlarm(QStringLiteral("A.10"));
    host.engine().setCommandError(QStringLiteral("E40A"));
    host.engine().setAlarmHistory(0, QStringLiteral("A.10"));
    host.engine().setAlarmHistory(1, QStringLiteral("A.9F"));
    openAndBegin([this] { frm->chkAlarm()->click(); });

    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.10"));
    EXPECT_EQ(frm->lblStatus()->text(), QStringLiteral("A.10"));
    EXPECT_EQ(frm->txtAlarm(0)->text(), QStringLiteral("Overcurrent"));
    EXPECT_EQ(frm->lblError()->text(), QStringLiteral("E40A"));
    EXPECT_EQ(frm->lblError()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(frm->txtAlarm(2)->text(), QStringLiteral("Command not understood"));
    ASSERT_EQ(frm->historyRows(), 11);
    EXPECT_EQ(frm->historyText(1, 0), QStringLiteral("1"));
    EXPECT_EQ(frm->historyText(1, 2), QStringLiteral("A.10"));
    EXPECT_EQ(frm->historyText(2, 1), QStringLiteral("9F")) << "A.9F shows its row's code";
    EXPECT_EQ(frm->historyText(2, 3), QStringLiteral("Encoder backup alarm"));
    EXPECT_EQ(frm->historyText(10, 0), QStringLiteral("10"));
    EXPECT_TRUE(frm->vsFG()->isColumnHidden(3));
    // The history is read at the first alarm step and again while an alarm shows.
    EXPECT_EQ(countOf(sent(), QStringLiteral("0ALM0")), 2);
    EXPECT_EQ(countOf(sent(), QStringLiteral("0ERR")), 1);

    // No alarm: "RUN", and the history is not read again.
    host.engine().setAlarm(QStringLiteral("INPOS"));
    host.engine().setCommandError(QStringLiteral("0000"));
    host.engine().clearLog();
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("RUN"));
    EXPECT_EQ(frm->lblStatus()->text(), QStringLiteral("RUN"));
    EXPECT_EQ(frm->lblError()->text(), QStringLiteral("0000"));
    EXPECT_EQ(frm->lblError()->palette().color(QPalette::WindowText), QColor(255, 255, 255));
    EXPECT_EQ(sent(), (QStringList{QStringLiteral("0ALM"), QStringLiteral("0ERR")}));
    EXPECT_EQ(frm->historyRows(), 11) << "rows are updated in place";

    // Selecting a history row shows its name.
    frm->vsFG()->setCurrentCell(1, 0);
    EXPECT_EQ(frm->txtAlarm(1)->text(), QStringLiteral("Encoder backup alarm"));

    // Clear History works while monitoring runs; the next alarm step refills the grid.
    EXPECT_TRUE(frm->cmdAlarm(2)->isEnabled());
    frm->cmdAlarm(2)->click();
    EXPECT_TRUE(sent().contains(QStringLiteral("0ALMTRCCLR")));
    EXPECT_EQ(frm->historyRows(), 1);
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->historyRows(), 11);
    EXPECT_EQ(frm->historyText(1, 2), QStringLiteral("A.--"));
}

TEST_F(Monitoring, ADeviceErrorCodeIsNamedAndMonitoringGoesOn) {
    // "E020" from the device is error code 0xE020, which no row of the table carries.
    host.engine().injectFault(QStringLiteral("ALM"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E020"), 0});
    openAndBegin([this] { frm->chkAlarm()->click(); });
    ScriptedMessages& script = this->script();
    frm->tmrMonitor_Timer();
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(frm->lblStatus()->text(), QStringLiteral("E020"));
    EXPECT_TRUE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Stop &Monitor"));
    EXPECT_FALSE(sent().contains(QStringLiteral("0ERR"))) << "no error read after a device code";

    // A failed value read shows the device's last command error and keeps the old value.
    host.engine().clearFaults();
    host.engine().injectFault(QStringLiteral("PUN"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E41A"), 0});
    frm->chkOption(0)->click();
    frm->tmrMonitor_Timer();
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_EQ(frm->lblValue(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(frm->lblError()->text(), QStringLiteral("E41A"));
    EXPECT_TRUE(frm->isMonitoring());
}

// An empty answer is the value 0. A value whose read failed (no answer, an answer cut short, a
// refusal) is not shown as the device's present state: its last text stays, slanted and grey with
// a tip, and its lamps go hollow, until a read succeeds again.
TEST_F(Monitoring, AnEmptyAnswerReadsAsZeroAndAValueWhoseReadFailedShowsNotCurrent) {
    using Fault = FakeQx410Engine::Fault;
    auto& e = host.engine();
    e.setMonitorValue(QStringLiteral("PUN"), QStringLiteral("987"));
    e.setMonitorValue(QStringLiteral("STS"), QStringLiteral("101"));
    openAndBegin([this] {
        frm->chkOption(0)->click();
        frm->chkOption(10)->click();
    });
    ScriptedMessages& script = this->script();
    QLabel* value = frm->lblValue(0);
    const auto showsCurrent = [&](const char* text) {
        EXPECT_EQ(value->text(), QLatin1String(text));
        EXPECT_TRUE(frm->ItemCurrent(0));
        EXPECT_FALSE(value->font().italic());
        EXPECT_TRUE(value->toolTip().isEmpty());
        EXPECT_TRUE(frm->ItemCurrent(10));
        EXPECT_TRUE(frm->shpStatusFlag(0)->isLit());
        EXPECT_TRUE(frm->shpStatusFlag(2)->isLit());
        EXPECT_EQ(frm->shpStatusFlag(1)->fillColor(), frm->shpStatusFlag(1)->darkColor());
    };
    ASSERT_TRUE(frm->UpdateData());
    showsCurrent("98.7");

    e.setMonitorValue(QStringLiteral("PUN"), QString());
    ASSERT_TRUE(frm->UpdateData());
    showsCurrent("0.0");
    EXPECT_FALSE(sent().contains(QStringLiteral("0ERR"))) << "an empty answer is no failed read";

    const struct {
        const char* name;
        Fault fault;
    } failures[] = {
        {"no answer", {Fault::NoReply, QString(), 0}},
        {"echo without an answer", {Fault::NoAnswer, QString(), 0}},
        {"refused", {Fault::DeviceError, QStringLiteral("E41A"), 0}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        e.setMonitorValue(QStringLiteral("PUN"), QStringLiteral("42"));
        ASSERT_TRUE(frm->UpdateData());
        showsCurrent("4.2");

        e.injectFault(QStringLiteral("PUN"), f.fault, 1);
        e.injectFault(QStringLiteral("STS"), f.fault, 1);
        ASSERT_TRUE(frm->UpdateData());
        EXPECT_EQ(value->text(), QStringLiteral("4.2"));
        EXPECT_FALSE(frm->ItemCurrent(0));
        EXPECT_TRUE(value->font().italic());
        EXPECT_EQ(value->toolTip(), QStringLiteral("Not current: its last read failed."));
        EXPECT_FALSE(frm->ItemCurrent(10));
        for (int k = 0; k < 7; ++k)
            EXPECT_EQ(frm->shpStatusFlag(k)->fillColor(), LampShape::notCurrentColor()) << k;
        EXPECT_TRUE(script.boxes().isEmpty());

        ASSERT_TRUE(frm->UpdateData());
        showsCurrent("4.2");
    }
}

// A value answered after its time-out, when the module has already been sent the next commands of
// the pass: whichever of them the late line comes before (the error query that follows the failed
// value, the next value, the lamps, the alarm), each is shown current from its own answer, the
// alarm read does not fail and monitoring goes on.
TEST_F(Monitoring, AValueAnsweredAfterTheNextCommandsWentOutCostsThatValueOnly) {
    valueAnsweredAfterTheNextCommandsWentOut();
}

// The same without echo: the late line holds another command's key and is no reply of the
// command it comes before.
TEST_F(Monitoring, AValueAnsweredAfterTheNextCommandsWentOutCostsThatValueOnlyWithoutEcho) {
    host.engine().setEcho(false);
    valueAnsweredAfterTheNextCommandsWentOut();
    EXPECT_EQ(w.state().session().Link().Echo, 0);
}

void Monitoring::valueAnsweredAfterTheNextCommandsWentOut() {
    using Fault = FakeQx410Engine::Fault;
    auto& e = host.engine();
    e.setMonitorValue(QStringLiteral("PUN"), QStringLiteral("987"));
    e.setMonitorValue(QStringLiteral("POS"), QStringLiteral("20000"));
    e.setMonitorValue(QStringLiteral("STS"), QStringLiteral("101"));
    openAndBegin([this] {
        frm->chkOption(0)->click();
        frm->chkOption(2)->click();
        frm->chkOption(10)->click();
        frm->chkAlarm()->click();
    });
    ASSERT_TRUE(frm->UpdateData()); // the first alarm step reads the history as well
    const struct {
        const char* landsBefore;
        int lateBy;
    } cases[] = {{"the error query", 1}, {"the next value", 2}, {"the lamps", 3}, {"the alarm", 4}};
    // The late value goes first in each pass and runs on a short time-out; the normal one is put
    // back while its answer is awaited (the wait under way keeps its own end), so that every
    // value after it waits for its answer as long as the program does.
    QObject context;
    const auto normalAfterTheLateValue = [&] {
        const QList<FakeQx410Host::Timing> timings = host.timings();
        if (!timings.isEmpty() && timings.last().line == QLatin1String("0PUN") &&
            (!e.echo() || timings.last().answeredAt > 0))
            w.state().Pelta2()->SetTimeOut(5000);
    };
    SerialPort* port = w.state().session().Comm();
    QObject::connect(port, &SerialPort::aboutToWait, &context, normalAfterTheLateValue);
    QObject::connect(port, &SerialPort::stillWaiting, &context, normalAfterTheLateValue);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.landsBefore);
        e.injectFault(QStringLiteral("PUN"), Fault{Fault::Late, {}, 0, false, c.lateBy}, 1);
        w.state().Pelta2()->SetTimeOut(250);
        host.engine().clearLog();
        ASSERT_TRUE(frm->UpdateData());
        EXPECT_EQ(sent(),
                  (QStringList{QStringLiteral("0PUN"), QStringLiteral("0ERR"), QStringLiteral("0POS"),
                               QStringLiteral("0STS"), QStringLiteral("0ALM"), QStringLiteral("0ERR")}));
        EXPECT_FALSE(frm->ItemCurrent(0));
        EXPECT_TRUE(frm->ItemCurrent(2));
        EXPECT_EQ(frm->lblValue(2)->text(), QStringLiteral("2000.0"));
        EXPECT_TRUE(frm->ItemCurrent(10));
        EXPECT_TRUE(frm->shpStatusFlag(0)->isLit());
        EXPECT_TRUE(frm->shpStatusFlag(2)->isLit());
        EXPECT_EQ(frm->lblError()->text(), QStringLiteral("0000"));
        EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("RUN"));
        EXPECT_TRUE(script().texts().isEmpty());
        EXPECT_TRUE(frm->isMonitoring());

        ASSERT_TRUE(frm->UpdateData());
        EXPECT_TRUE(frm->ItemCurrent(0));
        EXPECT_EQ(frm->lblValue(0)->text(), QStringLiteral("98.7"));
    }
}

// A module whose echo lacks the address character, has another in its place or is followed by
// blanks: the alarm read (whose value follows a blank) and the error query are answered, not
// failed after their time-out.
TEST_F(Monitoring, TheAlarmAndTheCommandErrorAreReadWhateverFormTheEchoTakes) {
    using Form = FakeQx410Engine::EchoForm;
    host.engine().setAlarm(QStringLiteral("A.10"));
    host.engine().setCommandError(QStringLiteral("E40A"));
    openAndBegin([this] { frm->chkAlarm()->click(); });
    ASSERT_TRUE(frm->UpdateData());
    const struct {
        const char* name;
        Form form;
        char other;
    } forms[] = {
        {"followed by blanks", Form::TrailingBlanks, '*'},
        {"without the address", Form::WithoutAddress, '*'},
        {"another address character", Form::OtherAddress, '1'},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        host.engine().setEchoForm(f.form, QLatin1Char(f.other));
        host.engine().setAlarm(QStringLiteral("A.9F"));
        host.engine().setCommandError(QStringLiteral("E41A"));
        ASSERT_TRUE(frm->UpdateData());
        EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.9F"));
        EXPECT_EQ(frm->txtAlarm(0)->text(), QStringLiteral("Encoder backup alarm"));
        EXPECT_EQ(frm->lblError()->text(), QStringLiteral("E41A"));
        EXPECT_TRUE(script().texts().isEmpty());
        EXPECT_TRUE(frm->isMonitoring());
        host.engine().setAlarm(QStringLiteral("A.10"));
        host.engine().setCommandError(QStringLiteral("E40A"));
        ASSERT_TRUE(frm->UpdateData());
        EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.10"));
        EXPECT_EQ(frm->lblError()->text(), QStringLiteral("E40A"));
    }
}

TEST_F(Monitoring, ADeviceErrorCodeOfTheAlarmReadShowsItsTableRow) {
    host.engine().injectFault(QStringLiteral("ALM"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E020"), 0});
    openAndBegin([this] { frm->chkAlarm()->click(); });
    // Replace the table with one whose row carries the code the device reports.
    auto alarm = std::make_unique<clsPL2Alarm>();
    const QString path = dir.filePath(QStringLiteral("codes.mdb"));
    AlarmFixture::write(path, {{"Main circuit fault", 7}}, {{7, "A.C2", 57376}});
    alarm->DatabasePath(path);
    ASSERT_TRUE(alarm->ReadFromDB());
    w.state().setAlarm(std::move(alarm));
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->lblStatus()->text(), QStringLiteral("E020"));
    EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.C2"));
    EXPECT_EQ(frm->txtAlarm(0)->text(), QStringLiteral("Main circuit fault"));
}

TEST_F(Monitoring, ASilentDeviceStopsMonitoringAfterOnePassWithOneMessage) {
    const struct {
        const char* name;
        std::function<void(frmMonitoring*)> select;
        bool historyRead; // a pass with the alarm step already ran
        const char* message;
    } cases[] = {
        {"value", [](frmMonitoring* f) { f->chkOption(0)->click(); }, false,
         "Cannot retrieve current error from hardware!\rNo response error."},
        {"first alarm step", [](frmMonitoring* f) { f->chkAlarm()->click(); }, false,
         "Error getting alarm history!"},
        {"later alarm step", [](frmMonitoring* f) { f->chkAlarm()->click(); }, true,
         "Cannot retrieve current alarm from hardware!\rNo response error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!w.state().IsOnline())
            goOnlineFromMenu();
        monitoring->Show_Monitoring();
        c.select(frm);
        frm->cmdMonitoring()->click();
        if (c.historyRead) {
            ASSERT_TRUE(frm->UpdateData());
        }
        w.state().Pelta2()->SetTimeOut(150);
        host.engine().setSilenceAfter(0);

        ScriptedMessages& script = this->script();
        script.clear();
        script.answer(vb::vbOK);
        frm->tmrMonitor_Timer();
        EXPECT_EQ(script.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(frm->isMonitoring());
        EXPECT_FALSE(frm->NotDone());
        EXPECT_FALSE(w.state().Busy());
        EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Monitoring Stand By"));
        EXPECT_TRUE(frm->cmdAlarm(0)->isEnabled());
        // A tick still queued finds monitoring stopped and reads nothing.
        host.engine().clearLog();
        frm->tmrMonitor_Timer();
        EXPECT_TRUE(sent().isEmpty());

        host.engine().setSilenceAfter(-1);
        w.state().Pelta2()->SetTimeOut(5000);
        monitoring->Unload_Monitoring();
    }
}

TEST_F(Monitoring, BeginAndStopSwitchCaptionStatusAndResetButtons) {
    ScriptedMessages& script = this->script();
    goOnlineFromMenu();
    w.tools().runToolCommand(ChildKind::Monitoring);
    frm->cmdMonitoring()->click();
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Stop &Monitor"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Monitoring In Progress"));
    EXPECT_FALSE(frm->cmdAlarm(0)->isEnabled());
    EXPECT_FALSE(frm->cmdAlarm(1)->isEnabled());
    EXPECT_TRUE(frm->cmdAlarm(2)->isEnabled());

    // A pass holds the main window busy: the project cannot be replaced meanwhile.
    frm->chkOption(0)->click();
    bool busyDuringPass = false;
    duringYield = [&] { busyDuringPass = w.state().Busy(); };
    frm->tmrMonitor_Timer();
    duringYield = nullptr;
    EXPECT_TRUE(busyDuringPass);
    EXPECT_FALSE(w.state().Busy());

    frm->cmdMonitoring()->click();
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Monitoring Stand By"));
    EXPECT_TRUE(frm->cmdAlarm(0)->isEnabled());
    EXPECT_TRUE(frm->cmdAlarm(1)->isEnabled());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(Monitoring, StopDuringAPassEndsItAndItNoLongerCountsAsRunning) {
    openAndBegin([this] {
        frm->chkOption(0)->click();
        frm->chkOption(7)->click();
    });
    bool notDoneDuringPass = false;
    duringYield = [&] {
        notDoneDuringPass = monitoring->GetMonitoringNotDoneStatus();
        duringYield = nullptr;
        frm->cmdMonitoring()->click();
    };
    EXPECT_FALSE(frm->UpdateData());
    EXPECT_TRUE(notDoneDuringPass);
    EXPECT_FALSE(monitoring->GetMonitoringNotDoneStatus());
    EXPECT_EQ(sent(), QStringList{QStringLiteral("0PUN")}) << "the second item is not read";
}

TEST_F(Monitoring, OfflineTheButtonOnlySaysSoAndGoingOfflineShowsMonitoringStopped) {
    ScriptedMessages& script = this->script();
    monitoring->Show_Monitoring();
    script.answer(vb::vbOK);
    frm->cmdMonitoring()->click();
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.texts()[0], QStringLiteral("System is offline."));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbInformation);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
    EXPECT_FALSE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
    // The alarm buttons would act on nothing offline.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frm->cmdAlarm(i)->isEnabled()) << i;

    // Monitoring that runs when the link goes: a pass reads nothing, and the window shows
    // monitoring stopped, as after Stop, so the last values do not look live; the offline status
    // stays.
    monitoring->Unload_Monitoring();
    goOnlineFromMenu();
    host.engine().setMonitorValue(QStringLiteral("PUN"), QStringLiteral("50"));
    monitoring->Show_Monitoring();
    frm->chkOption(0)->click();
    frm->cmdMonitoring()->click();
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Stop &Monitor"));
    EXPECT_FALSE(frm->cmdAlarm(0)->isEnabled());
    w.menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger();
    ASSERT_FALSE(w.state().IsOnline());
    // Shown at once, before any further pass.
    EXPECT_FALSE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
    host.engine().clearLog();
    EXPECT_FALSE(frm->UpdateData());
    frm->tmrMonitor_Timer();
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_FALSE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frm->cmdAlarm(i)->isEnabled()) << i;
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
    EXPECT_EQ(frm->lblValue(0)->text(), QStringLiteral("5.0"));
    EXPECT_EQ(script.boxes().size(), 1) << "no box beyond the first";

    // Online again, one click begins again.
    goOnlineFromMenu();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frm->cmdAlarm(i)->isEnabled()) << i;
    frm->cmdMonitoring()->click();
    EXPECT_TRUE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Stop &Monitor"));
    host.engine().setMonitorValue(QStringLiteral("PUN"), QStringLiteral("70"));
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->lblValue(0)->text(), QStringLiteral("7.0"));

    // Offline chosen inside a pass (in its yield): the rest of the pass reads nothing from the
    // closed line, so no error box, and the window shows monitoring stopped under the offline
    // status.
    frm->chkInput(0)->click();
    bool offlineChosen = false;
    duringYield = [&] {
        if (!std::exchange(offlineChosen, true))
            w.menus().menuItem(QStringLiteral("mnuToolsOffline"))->trigger();
    };
    frm->tmrMonitor_Timer();
    duringYield = nullptr;
    ASSERT_TRUE(offlineChosen);
    EXPECT_EQ(script.boxes().size(), 1) << script.texts().join('|').toStdString();
    EXPECT_FALSE(frm->isMonitoring());
    EXPECT_EQ(frm->cmdMonitoring()->text(), QStringLiteral("Begin &Monitor"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Offline"));
}

// The cable is pulled while monitoring shows an alarm: the alarm stays on show, greyed and marked
// as read before going offline, and the three alarm buttons, which would act on nothing, are
// disabled until the program is online again. The next alarm read shows the alarm current again.
TEST_F(Monitoring, APulledCableMarksTheAlarmNotCurrentAndTheAlarmButtonsFollowTheLink) {
    host.engine().setAlarm(QStringLiteral("A.10"));
    openAndBegin([this] { frm->chkAlarm()->click(); });
    ASSERT_TRUE(frm->UpdateData());
    ASSERT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.10"));
    EXPECT_TRUE(frm->lblAlarm()->isEnabled());
    EXPECT_TRUE(frm->lblAlarmNotCurrent()->isHidden());

    // Pulled during the alarm read of the next pass: that read reports its fault, once.
    host.engine().injectFault(QStringLiteral("ALM"), {FakeQx410Engine::Fault::Unplug, {}, 0}, 1);
    ScriptedMessages& script = this->script();
    script.answer(vb::vbOK);
    frm->tmrMonitor_Timer();
    ASSERT_FALSE(w.state().IsOnline());
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(
        script.texts()[0].startsWith(QStringLiteral("Cannot retrieve current alarm from hardware!\r")));
    EXPECT_FALSE(frm->isMonitoring());

    const auto expectAlarmNotCurrent = [this] {
        EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("A.10"));
        EXPECT_EQ(frm->lblStatus()->text(), QStringLiteral("A.10"));
        EXPECT_EQ(frm->txtAlarm(0)->text(), QStringLiteral("Overcurrent"));
        for (QWidget* display :
             {static_cast<QWidget*>(frm->lblAlarm()), static_cast<QWidget*>(frm->lblStatus()),
              static_cast<QWidget*>(frm->txtAlarm(0))})
            EXPECT_FALSE(display->isEnabled()) << display->objectName().toStdString();
        EXPECT_FALSE(frm->lblAlarmNotCurrent()->isHidden());
        EXPECT_EQ(frm->lblAlarmNotCurrent()->text(),
                  QStringLiteral("Not current: read before going offline."));
    };
    expectAlarmNotCurrent();
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(frm->cmdAlarm(i)->isEnabled()) << i;
    // Begin Monitor offline only says so.
    script.answer(vb::vbOK);
    frm->cmdMonitoring()->click();
    EXPECT_EQ(script.texts().value(1), QStringLiteral("System is offline."));
    EXPECT_FALSE(frm->cmdAlarm(0)->isEnabled());

    // The cable back and online: the buttons act again; the alarm is not read yet.
    host.stop();
    ASSERT_TRUE(host.startAsPort(1));
    goOnlineFromMenu();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frm->cmdAlarm(i)->isEnabled()) << i;
    expectAlarmNotCurrent();

    host.engine().setAlarm(QStringLiteral("INPOS"));
    frm->cmdMonitoring()->click();
    ASSERT_TRUE(frm->UpdateData());
    EXPECT_EQ(frm->lblAlarm()->text(), QStringLiteral("RUN"));
    EXPECT_TRUE(frm->lblAlarm()->isEnabled());
    EXPECT_TRUE(frm->lblStatus()->isEnabled());
    EXPECT_TRUE(frm->txtAlarm(0)->isEnabled());
    EXPECT_TRUE(frm->lblAlarmNotCurrent()->isHidden());
    EXPECT_FALSE(frm->cmdAlarm(0)->isEnabled());
    EXPECT_TRUE(frm->cmdAlarm(2)->isEnabled());
    EXPECT_EQ(script.boxes().size(), 2);
}

TEST_F(Monitoring, ToolsMonitoringOpensOneDocumentWindowAndExitClosesIt) {
    goOnlineFromMenu();
    w.tools().runToolCommand(ChildKind::Monitoring);
    ASSERT_TRUE(w.state().Opened(ChildKind::Monitoring));
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuToolsMonitoring"))->isChecked());
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmMonitoring")), frm);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w.mdiArea()->subWindowList()[0]->widget(), frm);
    EXPECT_EQ(w.mdiArea()->subWindowList()[0]->windowTitle(), QStringLiteral("Monitoring"));
    EXPECT_EQ(w.ActiveFormType(), 7);

    // Asked again: brought to the front, not opened twice.
    w.tools().runToolCommand(ChildKind::Monitoring);
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);

    // Every loading starts afresh.
    frm->chkOption(3)->click();
    frm->optUnits(0)->click();
    frm->sstMonitoring()->setCurrentIndex(1);

    frm->cmdExit()->click();
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Monitoring Exited"));
    EXPECT_FALSE(frm->isLoaded());
    EXPECT_FALSE(w.state().Opened(ChildKind::Monitoring));
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuToolsMonitoring"))->isChecked());
    EXPECT_EQ(WindowList::findByType(QStringLiteral("frmMonitoring")), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());

    w.tools().runToolCommand(ChildKind::Monitoring);
    EXPECT_FALSE(frm->chkOption(3)->isChecked());
    EXPECT_FALSE(frm->lblValue(3)->isEnabled());
    EXPECT_TRUE(frm->optUnits(1)->isChecked());
    EXPECT_EQ(frm->sstMonitoring()->currentIndex(), 0);

    // The frame's close button unloads it the same way.
    w.mdiArea()->subWindowList()[0]->close();
    EXPECT_FALSE(frm->isLoaded());
    EXPECT_FALSE(w.state().Opened(ChildKind::Monitoring));
}

TEST_F(Monitoring, ReleasingTheProjectTakesAnOpenWindowWithIt) {
    goOnlineFromMenu();
    w.tools().runToolCommand(ChildKind::Monitoring);
    frm->chkOption(0)->click();
    frm->cmdMonitoring()->click();
    QPointer<frmMonitoring> window = frm;
    QPointer<QMdiSubWindow> frame = w.mdiArea()->subWindowList().value(0);
    ASSERT_TRUE(frame);

    // Refused while a pass runs: the pass goes on with the project it started with.
    bool replacedDuringPass = true;
    duringYield = [&] {
        duringYield = nullptr;
        replacedDuringPass = w.setCurrentProject(nullptr);
    };
    frm->tmrMonitor_Timer();
    EXPECT_FALSE(replacedDuringPass);
    ASSERT_TRUE(w.state().CurrentProject());

    ASSERT_TRUE(w.setCurrentProject(nullptr));
    EXPECT_FALSE(window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
}

TEST_F(Monitoring, HelpOpensTheTopicOfTheShowingTab) {
    monitoring->Show_Monitoring();
    frm->cmdHelp()->click();
    frm->sstMonitoring()->setCurrentIndex(1);
    frm->cmdHelp()->click();
    ASSERT_EQ(UtilityFixture::openedUrls().size(), 2);
    EXPECT_TRUE(UtilityFixture::openedUrls()[0].path().endsWith(QStringLiteral("/topic11.html")));
    EXPECT_TRUE(UtilityFixture::openedUrls()[1].path().endsWith(QStringLiteral("/topic12.html")));
}

TEST_F(Monitoring, ResetButtonsReportAFailureWithTheCodesText) {
    const struct {
        int button;
        const char* key;
        const char* message;
    } cases[] = {
        {0, "RES", "Error resetting system!"},
        {1, "ARES", "Error resetting current alarm!"},
        {2, "ALMTRCCLR", "Error resetting alarm history!"},
    };
    goOnlineFromMenu();
    monitoring->Show_Monitoring();
    for (const auto& c : cases) {
        host.engine().clearFaults();
        host.engine().injectFault(QString::fromLatin1(c.key),
                                  {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E41A"), 0});
        ScriptedMessages& script = this->script();
        script.clear();
        script.answer(vb::vbOK);
        frm->cmdAlarm(c.button)->click();
        ASSERT_EQ(script.boxes().size(), 1) << c.key;
        EXPECT_TRUE(script.texts()[0].startsWith(QString::fromLatin1(c.message) + QLatin1Char('\r')))
            << c.key;
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    }
    // A failed Clear History keeps the grid.
    host.engine().clearFaults();
    frm->chkAlarm()->click();
    frm->cmdMonitoring()->click();
    ASSERT_TRUE(frm->UpdateData());
    host.engine().injectFault(QStringLiteral("ALMTRCCLR"),
                              {FakeQx410Engine::Fault::DeviceError, QStringLiteral("E41A"), 0});
    ScriptedMessages& script = this->script();
    script.clear();
    script.answer(vb::vbOK);
    frm->cmdAlarm(2)->click();
    EXPECT_EQ(frm->historyRows(), 11);
}

} // namespace
