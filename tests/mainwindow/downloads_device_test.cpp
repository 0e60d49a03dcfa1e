// Download All and Download New from the main window against the fake module, on a project made
// from the shipped template with the program's own editor, mechanical system and tables.

#include "mechanical/TemplateProject.h"
#include "support/KindSignals.h"

#include "app/ProgramChildren.h"
#include "editor/TransferFixture.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/SerialPort.h"
#include "platform/Yield.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/OnlineProjectFixture.h"
#include "support/PaintLog.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace {

using MechanicalFixture::TemplateProject;

QStringList stepOf(int n) {
    return {QString(),
            QStringLiteral("A+%1.000").arg(n),
            QStringLiteral("10.000"),
            QStringLiteral("-"),
            QStringLiteral("1.000"),
            QStringLiteral("NNNNN"),
            QStringLiteral("IT%1").arg(n),
            QStringLiteral("1"),
            QStringLiteral("END")};
}

/// Made before the window and gone after it: the template's folder holds the project the window
/// releases.
struct TemplateFolder {
    std::unique_ptr<TemplateProject> fx;
};

/// The frame online with the fake module, a template project open whose editor, mechanical
/// system, tuning group and three tables are the program's own. The module and the program start
/// at `baud`; the template's serial setting (Pn801) is 19200 baud, the line's default.
class DownloadsOnTheDevice : protected TemplateFolder, public FrameFixture {
protected:
    explicit DownloadsOnTheDevice(int baud = 19200) : FrameFixture(baud, true) {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        ProjectChildFactory f = doublesFactory(log);
        const ProjectChildFactory& program = ProgramChildren::standard();
        f.set(ChildKind::Editor, program.maker(ChildKind::Editor));
        f.set(ChildKind::MechanicalSystem, program.maker(ChildKind::MechanicalSystem));
        f.set(ChildKind::Position, program.maker(ChildKind::Position));
        f.set(ChildKind::Jog, program.maker(ChildKind::Jog));
        f.set(ChildKind::Zone, program.maker(ChildKind::Zone));
        f.set(ChildKind::Tuning, [this](clsPL2Project& p) {
            auto tuning = std::make_unique<clsPL2Tuning>(p, [this](clsPL2Tuning&) {
                auto window = std::make_unique<FakeTuningWindow>();
                tuningWindow = window.get();
                return std::unique_ptr<TuningWindow>(std::move(window));
            });
            // The group makes its window on first use; the test holds it from the start.
            tuning->Window();
            return tuning;
        });
        fx = std::make_unique<TemplateProject>(true, &w.state(), &f);
        ASSERT_TRUE(w.setCurrentProject(std::shared_ptr<clsPL2Project>(std::move(fx->project))));
        ASSERT_NO_FATAL_FAILURE(goOnline());
    }

    clsPL2Project& project() { return *w.state().CurrentProject(); }
    BlockMatrix& index() { return *project().Position()->LoadFromProject(); }

    /// Index steps `from`..`to` complete and marked, saved, the table dirty.
    void changeSteps(int from, int to) {
        for (int row = from; row <= to; ++row) {
            const QStringList step = stepOf(row);
            for (int i = 0; i < step.size(); ++i)
                index().setCell(IndexColumn::Label + i, row, step.at(i));
            index().setCell(IndexColumn::Dirty, row, QStringLiteral("1"));
        }
        ASSERT_TRUE(project().Position()->SaveToDB());
        project().Position()->setIsDirty(true);
    }
    void changeJogAndZone() {
        BlockMatrix& jog = *project().Jog()->LoadFromProject();
        jog.setCell(JogColumn::Speed, 1, QStringLiteral("10.000"));
        jog.setCell(JogColumn::Dirty, 1, QStringLiteral("1"));
        BlockMatrix& zone = *project().Zone()->LoadFromProject();
        zone.setCell(ZoneColumn::Lower, 1, QStringLiteral("1.000"));
        zone.setCell(ZoneColumn::Upper, 1, QStringLiteral("2.000"));
        zone.setCell(ZoneColumn::Dirty, 1, QStringLiteral("1"));
        ASSERT_TRUE(project().Jog()->SaveToDB());
        ASSERT_TRUE(project().Zone()->SaveToDB());
    }
    /// Position of the first line sent that starts with `start`; -1 when none.
    qsizetype firstLine(const QStringList& lines, const QString& start) const {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(start))
                return i;
        return -1;
    }

    FakeTuningWindow* tuningWindow = nullptr;
};

/// The module and the program at 9600 baud, so the template's 19200 is a change of rate.
class DownloadsAt9600 : public DownloadsOnTheDevice {
protected:
    DownloadsAt9600() : DownloadsOnTheDevice(9600) {}
};

TEST_F(DownloadsAt9600, DownloadAllSendsEverythingInOrderAndFollowsTheNewRate) {
    ASSERT_NO_FATAL_FAILURE(changeSteps(1, 3));
    ASSERT_NO_FATAL_FAILURE(changeJogAndZone());
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().mid(1),
              (QStringList{QStringLiteral("Communications baud rate has been modified."),
                           QStringLiteral("Download All complete!")}));
    const QStringList lines = sent();
    // tables each with its store, the editor's parameters, the mechanical record, the restart
    const QStringList order = {"0POST0=",    "0PGMSTORE", "0JSPDT0=", "0JSPDSTORE", "0ZONENT0=",
                               "0ZONESTORE", "0PRM000=",  "0PRM829=", "0RES"};
    qsizetype previous = -1;
    for (const QString& start : order) {
        SCOPED_TRACE(start.toStdString());
        const qsizetype at = firstLine(lines, start);
        EXPECT_GT(at, previous);
        previous = at;
    }
    EXPECT_EQ(lines.count(QStringLiteral("0RES")), 1);
    EXPECT_EQ(host.engine().storedIndexField(2, 1), QStringLiteral("A+3000"));
    EXPECT_EQ(w.state().BaudRate(), 19200);
    EXPECT_EQ(host.lineBaud(), 19200);
    EXPECT_TRUE(w.state().IsOnline());
    EXPECT_EQ(project().WhatIsDirty(), QString());
    EXPECT_EQ(w.state().Procedure(), nullptr);
}

TEST_F(DownloadsOnTheDevice, DownloadAllStartedOfflineConnectsSilentlyAndStaysOffline) {
    w.state().Pelta2()->GoOffline();
    w.PostOffline();
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    EXPECT_EQ(sent().count(QStringLiteral("0RES")), 1);
    EXPECT_FALSE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Download Complete"));
    // The module restarted with the project's serial settings, which the link still speaks.
    QString rate;
    EXPECT_EQ(w.state().Pelta2()->GetParameter(QStringLiteral("801"), rate), Result::Success);
}

// The device reset that ends Download All is refused after every item reported its rows
// complete: the status bar follows the command's error instead of the last item's completion.
// A table's store refused after the table's rows ends the same way.
TEST_F(DownloadsOnTheDevice, AStepAfterTheRowsThatFailsLeavesNoCompleteStatus) {
    using Fault = FakeQx410Engine::Fault;
    for (const char* command : {"RES", "ZONESTORE"}) {
        SCOPED_TRACE(command);
        host.engine().clearFaults();
        host.engine().injectFault(QLatin1String(command),
                                  Fault{Fault::DeviceError, QStringLiteral("E40A"), 0});
        ScriptedMessages script;
        script.answer(vb::vbOK).answer(vb::vbOK);
        w.transfers().mnuToolsDownloadAll_Click();
        EXPECT_EQ(script.texts().last(), QStringLiteral("Error downloading data to controller!"));
        EXPECT_EQ(sent().count(QStringLiteral("0") + QLatin1String(command)), 1);
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Download Failed"));
        host.engine().clearLog();
    }
    // An item's own failure stays named.
    host.engine().clearFaults();
    host.engine().injectFault(QStringLiteral("PRM100*"),
                              Fault{Fault::DeviceError, QStringLiteral("E41A"), 0});
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_TRUE(script.texts().last().startsWith(
        QStringLiteral("Error downloading data to controller!\rThe controller refused Pn100 ")))
        << script.texts().last().toStdString();
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: All Parameters Download Failed"));
}

// The module never stores the index table: every step keeps its mark, the one it took as well.
TEST_F(DownloadsOnTheDevice, StopInTheMiddleEndsTerminatedAndLeavesEveryRowMarked) {
    ASSERT_NO_FATAL_FAILURE(changeSteps(1, 5));
    QObject::connect(KindSignals::of(&project(), ChildKind::Position), &KindSignals::downloading, &w,
                     [this](qint16 row, qint16) {
                         if (row == 2 && w.state().Procedure())
                             w.state().Procedure()->window()->cmdStop()->click();
                     });
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All terminated!"));
    EXPECT_FALSE(w.state().StopProcedure());
    EXPECT_EQ(firstLine(sent(), QStringLiteral("0POST0=")), 0); // step 1 went out
    for (int row = 1; row <= 5; ++row)
        EXPECT_EQ(index().value(IndexColumn::Dirty, row), QStringLiteral("1")) << row;
    EXPECT_EQ(firstLine(sent(), QStringLiteral("0POST2=")), -1); // step 3
    EXPECT_EQ(firstLine(sent(), QStringLiteral("0PGMSTORE")), -1);
    EXPECT_EQ(firstLine(sent(), QStringLiteral("0RES")), -1);
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Index Table Download Terminated"));
    EXPECT_FALSE(project().WhatIsDirty().isEmpty());
}

TEST_F(DownloadsOnTheDevice, DownloadNewWithOneChangedStepSendsItAndTheStoreOnly) {
    ASSERT_NO_FATAL_FAILURE(changeSteps(5, 5));
    ASSERT_EQ(project().WhatIsDirty(), QStringLiteral("Index Position table"));
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadNew_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download New complete!"));
    const QStringList lines = sent();
    ASSERT_FALSE(lines.isEmpty());
    // step 5 is the module's step 4: its fields, then the store
    EXPECT_EQ(lines.first(), QStringLiteral("0POST4=A+5000"));
    EXPECT_EQ(lines.last(), QStringLiteral("0PGMSTORE"));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^0[A-Z]+T?4="))).size(), lines.size() - 1);
    EXPECT_FALSE(lines.contains(QStringLiteral("0RES")));
    EXPECT_EQ(host.engine().storedIndexField(4, 1), QStringLiteral("A+5000"));
}

TEST_F(DownloadsOnTheDevice, AnAcceptedRigidityChangeOffersTheTuningUpload) {
    ASSERT_NE(tuningWindow, nullptr);
    tuningWindow->rigidity = 8;
    project().Tuning()->setChangedRigidity(true);
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbYes).answer(vb::vbOK);
    w.TuningDownload();
    EXPECT_EQ(script.texts(),
              (QStringList{
                  QStringLiteral("Rigidity setting will be changed to 8.\r(Note: Parameters 100, 101, 102, "
                                 "and 401 will be changed based on rigidity.)\rDo you wish to change "
                                 "rigidity setting?"),
                  QStringLiteral("Rigidity setting changed successfully.\rDo you wish to update Gain "
                                 "Tuning parameter values?"),
                  QStringLiteral("Download Tuning Parameters complete!")}));
    const QStringList lines = sent();
    const qsizetype level = lines.indexOf(QStringLiteral("0STIFF8"));
    ASSERT_GE(level, 0) << lines.join(u' ').toStdString();
    // the follow-up reads the tuning parameters back after the level was accepted
    EXPECT_GE(lines.indexOf(QStringLiteral("0PRM100"), level), 0) << lines.join(u' ').toStdString();
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Tuning Parameters Upload Complete"));
    EXPECT_FALSE(project().Tuning()->ChangedRigidity());
    EXPECT_EQ(w.state().Procedure(), nullptr);
}
// What assistive technology (a screen reader, an automation tool) reads of the status text and of
// the progress window's counts, during the transfer and after it: what the window shows.
TEST_F(DownloadsOnTheDevice, TheStatusTextAndTheCountsAreReadableByAssistiveTechnology) {
    const auto readName = [](QWidget* widget) {
        QAccessibleInterface* accessible = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    auto* status = w.sbStatusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return readName(status) == QLatin1String("System Status: Online"); }, 2000))
        << readName(status).toStdString();
    QStringList during;
    QObject::connect(KindSignals::of(&project(), ChildKind::Position), &KindSignals::downloading, &w,
                     [&](qint16 row, qint16) {
                         if (row != 5 || !w.state().Procedure())
                             return;
                         clsPL2Procedure* model = w.state().Procedure();
                         model->window()->UpdateProgress();
                         during << readName(status) << status->shownText()
                                << readName(model->window()->lblCurrent())
                                << readName(model->window()->lblTotal())
                                << QStringLiteral("Downloading Item 5 of %1 Total").arg(model->Steps());
                     });
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    w.transfers().mnuToolsDownloadAll_Click();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    ASSERT_EQ(during.size(), 5);
    EXPECT_EQ(during.at(0), during.at(1));
    EXPECT_EQ(during.at(2), QStringLiteral("Downloading Index Table Row 5 of 128 Rows"));
    EXPECT_EQ(during.at(3), during.at(4));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return readName(status) == QLatin1String("System Status: Download Complete"); }, 2000))
        << readName(status).toStdString();
}

// The status text and the progress window's texts are set at every row; the screen shows them at
// most ten times a second, in the order they were set, and ends on the last one.
TEST_F(DownloadsOnTheDevice, TheStatusAndTheProgressReachTheScreenAtMostTenTimesASecond) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* status = w.sbStatusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->shownText() == w.sbStatusBar()->panelText(1); }, 2000));
    // Answers handed on every few milliseconds, as through an adapter: a transfer of a second or so.
    host.setDeliveryTicks(12);
    QStringList set{w.sbStatusBar()->panelText(1)};
    QObject::connect(w.sbStatusBar(), &MainStatusBar::statusShown, &w,
                     [&](const QString& text) { set << QStringLiteral("System Status: ") + text; });
    PaintLog shown(
        status, [status] { return status->shownText(); }, true);
    std::unique_ptr<PaintLog> item;
    Yield::setHook([&] {
        if (!item && w.state().Procedure()) {
            QLabel* label = w.state().Procedure()->window()->lblCurrent();
            item = std::make_unique<PaintLog>(
                label, [label] { return label->text(); }, true);
        }
        QCoreApplication::processEvents();
    });
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    QElapsedTimer clock;
    clock.start();
    w.transfers().mnuToolsDownloadAll_Click();
    const qint64 tenths = clock.elapsed() / 100;
    Yield::setHook({});
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return shown.painted.value(shown.painted.size() - 1) == set.last(); }, 2000))
        << shown.painted.join(u'\n').toStdString();

    EXPECT_GT(set.size(), 200);
    EXPECT_LE(shown.painted.size(), tenths + 3) << shown.painted.join(u'\n').toStdString();
    ASSERT_TRUE(item);
    EXPECT_GT(item->painted.size(), 1);
    EXPECT_LE(item->painted.size(), tenths + 2) << item->painted.join(u'\n').toStdString();
    // What the status panel showed are texts set, in the order they were set.
    qsizetype at = 0;
    for (const QString& text : shown.painted) {
        at = set.indexOf(text, at);
        ASSERT_GE(at, 0) << text.toStdString();
    }
}

// A showing made between an answer and the next command holds the line up for as long as it takes;
// made while a command's answer is on the line, it costs the transfer nothing. The status text and
// the progress window are shown while answers come, never in the yield after a row while commands
// go out; only after a tenth of a second without a command (the machine busy elsewhere) may the
// yield show what waits.
TEST_F(DownloadsOnTheDevice, TheStatusAndTheProgressAreShownWhileAnAnswerComes) {
    // Wide enough for each status text to show whole, so that each showing paints.
    w.resize(1600, 600);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* status = w.sbStatusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status->shownText() == w.sbStatusBar()->panelText(1); }, 2000));
    QCoreApplication::processEvents(); // the window painted as it stands before the transfer
    host.setDeliveryTicks(12);
    // Each paint during the transfer is noted with where it was made and what it showed. Where:
    // "wait" outside the yield after a row (while the program waits on the module), "yield" in it
    // while commands go out, "quiet" in it when the program has awaited no answer for most of a
    // tenth of a second. The program's own waits are the clock: on a loaded machine the module may
    // take a line well after it was sent. A paint that shows what was already shown (the window
    // system asking for the unchanged panel again) is not a showing and may come anywhere.
    bool running = false;
    bool yielding = false;
    QElapsedTimer sinceWait;
    QObject waits;
    QObject::connect(w.session().Comm(), &SerialPort::aboutToWait, &waits, [&] { sinceWait.start(); });
    const auto where = [&] {
        if (!running)
            return QStringLiteral("after");
        if (!yielding)
            return QStringLiteral("wait");
        const bool quiet = !sinceWait.isValid() || sinceWait.elapsed() >= 80;
        return quiet ? QStringLiteral("quiet") : QStringLiteral("yield");
    };
    const auto noted = [&](QWidget* widget) {
        return [&, widget] {
            QString shown;
            if (widget == status)
                shown = status->shownText();
            else if (const auto* label = qobject_cast<const QLabel*>(widget))
                shown = label->text();
            else if (const auto* bar = qobject_cast<const QProgressBar*>(widget))
                shown = QStringLiteral("%1 of %2").arg(bar->value()).arg(bar->maximum());
            return where() + u'\t' + shown;
        };
    };
    // Where each paint was made that showed something other than the paint before it, or, for the
    // first, than what the widget showed before the transfer (none for a window that appears).
    const auto showings = [](const QStringList& painted, std::optional<QString> before = std::nullopt) {
        QStringList made;
        for (const QString& paint : painted) {
            const QString shown = paint.section(u'\t', 1);
            if (!before || shown != *before)
                made << paint.section(u'\t', 0, 0);
            before = shown;
        }
        return made;
    };
    // What the panel shows as the transfer begins; painted again in the first yield (the window
    // system still drawing the window), it is no showing of the transfer's.
    const QString shownBefore = status->shownText();
    PaintLog text(status, noted(status));
    std::map<QString, std::unique_ptr<PaintLog>> progress;
    Yield::setHook([&] {
        if (progress.empty() && w.state().Procedure()) {
            const frmDialogStop* window = w.state().Procedure()->window();
            for (QWidget* shown : std::initializer_list<QWidget*>{window->lblCurrent(), window->pgbCurrent(),
                                                                  window->lblTotal(), window->pgbTotal()})
                progress[shown->objectName()] = std::make_unique<PaintLog>(shown, noted(shown));
        }
        yielding = true;
        QCoreApplication::processEvents();
        yielding = false;
    });
    ScriptedMessages script;
    script.answer(vb::vbOK).answer(vb::vbOK);
    running = true;
    w.transfers().mnuToolsDownloadAll_Click();
    running = false;
    Yield::setHook({});
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));

    const QStringList statusShowings = showings(text.painted, shownBefore);
    EXPECT_EQ(statusShowings.count(QStringLiteral("yield")), 0) << text.painted.join(u'|').toStdString();
    EXPECT_GE(statusShowings.count(QStringLiteral("wait")), 3) << text.painted.join(u'|').toStdString();
    // The progress window paints whole as it appears, in the first yield; from then on, while
    // answers come.
    ASSERT_EQ(progress.size(), 4u);
    for (const auto& [name, log] : progress) {
        SCOPED_TRACE(name.toStdString());
        const QStringList made = showings(log->painted);
        EXPECT_EQ(made.indexOf(QStringLiteral("yield"), 1), -1) << log->painted.join(u'|').toStdString();
        EXPECT_GE(made.count(QStringLiteral("wait")), 3) << log->painted.join(u'|').toStdString();
    }
}

} // namespace
