// The factory resets against the fake module: what a reset cleared in the module is what the
// project then marks as not downloaded, so that Download New puts it back.

#include "device/clsPL2Pelta2.h"
#include "e2e/ProgramFixture.h"
#include "editor/frmTuning.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"
#include "platform/SerialPort.h"
#include "project/DriveNotes.h"
#include "project/ProjectFile.h"
#include "project/ResetJournal.h"
#include "support/WorkingCopy.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

/// Set in the process a test starts to run the program that is then killed: the menu command of
/// the reset it runs, and the module's line and the project file it runs on.
constexpr const char* kKilledReset = "QUINDALORE_TEST_KILLED_RESET";
constexpr const char* kKilledLine = "QUINDALORE_TEST_KILLED_LINE";
constexpr const char* kKilledProject = "QUINDALORE_TEST_KILLED_PROJECT";
/// The line that process prints once the reset has run.
constexpr const char* kResetRan = "quindalore-test-reset-ran";

class FactoryReset : public RunningProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RunningProgram::SetUp());
        // A module whose factory line is the one the program uses, so that a reset of the
        // parameters does not move it to another rate.
        host.engine().setFactoryParameter(QStringLiteral("801"), QStringLiteral("0000"));
    }
    /// Download New or All from the menu.
    QStringList download(const char* menu) {
        keepEchoThroughRestart();
        host.engine().clearLog();
        trigger(menu);
        return shownSinceLastLook();
    }
    /// What the module holds of each data set: an index step, a jog speed, a zone, a parameter
    /// the project changed and the mechanical system's resolution.
    QStringList moduleHolds() {
        const FakeQx410Engine& e = host.engine();
        return {e.storedIndexField(5, 1), e.storedJogSpeed(5), e.storedZoneLimit(5, 2),
                e.parameter(QStringLiteral("100")), e.parameter(QStringLiteral("82D"))};
    }
    /// What a module holds at its factory defaults, in moduleHolds() order.
    static QStringList factoryHolds() {
        return {FakeQx410Engine::factoryStep()[1], FakeQx410Engine::factoryJogSpeed(), "0", "0000", "0000"};
    }
    /// What a module that held `configured` holds after a reset that cleared the data sets `lost`
    /// marks, in moduleHolds() order.
    static QStringList afterReset(const QStringList& configured, const QList<bool>& lost) {
        QStringList holds = configured;
        for (int i = 0; i < lost.size(); ++i)
            if (lost.at(i))
                holds[i] = factoryHolds().at(i);
        return holds;
    }
    /// A new project with filled tables and Pn100 = 55, all of it in the module.
    clsPL2Project& configuredModule() {
        script.acceptAll();
        newProject(QStringLiteral("Axis1"));
        clsPL2Project& project = *w->state().CurrentProject();
        fillTables(project);
        w->modules().mnuModuleEditor_Click();
        EXPECT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn100")), QStringLiteral("55")));
        goOnline();
        EXPECT_EQ(download("mnuToolsDownloadAll").last(), QStringLiteral("Download All complete!"));
        return project;
    }
    /// The reset `menu`, Yes to its question and, for a reset that clears the parameters (`lost`
    /// in moduleHolds() order), OK to its servo notice; the boxes shown.
    QStringList reset(const char* menu, const QList<bool>& lost) {
        script.answer(vb::vbYes);
        if (lost.at(3))
            script.answer(vb::vbOK);
        trigger(menu);
        return shownSinceLastLook();
    }
    /// Download New after a reset that cleared the data sets `lost` marks, listed as `dirty`: it
    /// offers and sends what the reset cleared and no table the reset left, and the module holds
    /// `configured` again.
    void expectDownloadNewPutsBack(const QStringList& configured, const char* dirty,
                                   const QList<bool>& lost) {
        const QStringList sent = download("mnuToolsDownloadNew");
        ASSERT_FALSE(sent.isEmpty());
        EXPECT_TRUE(sent.first().contains(QLatin1String(dirty))) << sent.first().toStdString();
        EXPECT_EQ(sent.last(), QStringLiteral("Download New complete!")) << sent.join(u'|').toStdString();
        EXPECT_EQ(moduleHolds(), configured);
        const QStringList lines = host.engine().receivedLines();
        EXPECT_EQ(lines.contains(QStringLiteral("0PGMSTORE")), lost.at(0));
        EXPECT_EQ(lines.contains(QStringLiteral("0JSPDSTORE")), lost.at(1));
        EXPECT_EQ(lines.contains(QStringLiteral("0ZONESTORE")), lost.at(2));
        EXPECT_EQ(lines.contains(QStringLiteral("0PRM100=55")), lost.at(3));
        EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QString());
    }
};

TEST_F(FactoryReset, WhatAResetClearedIsOfferedBackByDownloadNew) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    const QStringList configured = moduleHolds();
    for (int i = 0; i < configured.size(); ++i)
        ASSERT_NE(configured.at(i), factoryHolds().at(i)) << i;

    struct Case {
        const char* menu;
        const char* dirty; ///< what Download New then lists
        QList<bool> lost;  ///< what the module lost, in moduleHolds() order
    };
    const Case cases[] = {
        {"mnuToolsResetTableIndex", "Index Position table", {true, false, false, false, false}},
        {"mnuToolsResetTableJog", "Jog table", {false, true, false, false, false}},
        {"mnuToolsResetTableZone", "Zone table", {false, false, true, false, false}},
        {"mnuToolsResetTablesAll",
         "Index Position table, Jog table, Zone table",
         {true, true, true, false, false}},
        {"mnuToolsResetParametersAll",
         "Mechanical System, All parameters",
         {false, false, false, true, true}},
        {"mnuToolsResetDefaultsAll",
         "Mechanical System, All parameters, Index Position table, Jog table, Zone table",
         {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        trigger("mnuFileSave");
        ASSERT_EQ(project.WhatIsDirty(), QString());
        ASSERT_FALSE(project.ProjectNeedsSaving());

        // Yes to the question (its default is No), OK to the servo notice of a parameter reset.
        reset(c.menu, c.lost);
        EXPECT_EQ(moduleHolds(), afterReset(configured, c.lost));
        EXPECT_EQ(project.WhatIsDirty(), QLatin1String(c.dirty));
        // The marks are in the working copy: the project file needs them too.
        EXPECT_TRUE(project.ProjectNeedsSaving());

        // Only what the reset cleared went: a table that stayed is not sent again.
        ASSERT_NO_FATAL_FAILURE(expectDownloadNewPutsBack(configured, c.dirty, c.lost));
    }
}

// A part the module refuses cleared nothing there: only the parts reset before it are offered
// back, and the error box names them.
TEST_F(FactoryReset, ARefusedPartMarksOnlyWhatWasResetBeforeItAndTheBoxNamesThat) {
    const QString refusedCode = QLatin1Char('\r') + MainModule::ErrorText(w->state().session(), 0xE41A);
    struct Case {
        const char* menu;
        const char* refused; ///< the reset command the module refuses
        QString box;
        const char* dirty;
        /// What the note beside the working copy holds after it: what an open after a crash marks.
        const char* noted;
    };
    const Case cases[] = {
        {"mnuToolsResetTableIndex", "PGMINIT", "Error resetting index table to factory default values!", "",
         ""},
        {"mnuToolsResetTablesAll", "JSPDINIT",
         "Error resetting tables to factory default values!\r"
         "Reset to factory defaults before the error: Index Table.",
         "Index Position table", "Index Table"},
        {"mnuToolsResetDefaultsAll", "ZONEINIT",
         "Error resetting hardware to factory default values!" + refusedCode +
             "\rReset to factory defaults before the error: Index Table, Jog Table.",
         "Index Position table, Jog table", "Index Table, Jog Table"},
        {"mnuToolsResetParametersAll", "PRMINIT", "Error resetting parameters to factory default values!", "",
         ""},
        // The module took the reset of its parameters and refused only the restart after it.
        {"mnuToolsResetParametersAll", "RES",
         "Error resetting parameters to factory default values!\r"
         "Reset to factory defaults before the error: All Parameters.",
         "Mechanical System, All parameters", "All Parameters"},
    };
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    clsPL2Project& project = *w->state().CurrentProject();
    ASSERT_NO_FATAL_FAILURE(fillTables(project));
    goOnline();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu + std::string(" refusing ") + c.refused);
        EXPECT_EQ(download("mnuToolsDownloadAll").last(), QStringLiteral("Download All complete!"));
        trigger("mnuFileSave");
        ASSERT_EQ(project.WhatIsDirty(), QString());
        host.engine().injectFault(QLatin1String(c.refused), {FakeQx410Engine::Fault::DeviceError,
                                                             QLatin1String(FakeQx410Engine::OutOfRange)});
        script.answer(vb::vbYes);
        trigger(c.menu);
        host.engine().clearFaults();
        EXPECT_EQ(shownSinceLastLook().last(), c.box);
        EXPECT_EQ(project.WhatIsDirty(), QLatin1String(c.dirty));
        EXPECT_EQ(project.ProjectNeedsSaving(), *c.dirty != '\0');
        QStringList noted;
        for (int code : ResetJournal::noted(project.ProjectDatabasePath()))
            noted << clsPL2Pelta2::GetResetType(static_cast<qint16>(code));
        EXPECT_EQ(noted.join(QStringLiteral(", ")), QLatin1String(c.noted));
    }
}

// A reset whose answer never came may have cleared the module all the same: what it may have
// cleared is offered back as what a confirmed reset cleared, and the box says so. The module
// here carries each command out before its answer goes astray.
TEST_F(FactoryReset, AResetWhoseAnswerWentAstrayMarksWhatItMayHaveCleared) {
    using Fault = FakeQx410Engine::Fault;
    struct Case {
        const char* name;
        const char* menu;
        const char* command; ///< the reset command whose answer goes astray
        Fault fault;
        QString box;
        const char* dirty;
        QList<bool> lost; ///< what the module lost, in moduleHolds() order
    };
    const Case cases[] = {
        {"reply lost",
         "mnuToolsResetTableJog",
         "JSPDINIT",
         Fault{Fault::NoAnswer, {}, 0, true},
         "Error resetting jog table to factory default values!\rJog Table may have been reset.",
         "Jog table",
         {false, true, false, false, false}},
        {"time-out",
         "mnuToolsResetTableZone",
         "ZONEINIT",
         Fault{Fault::NoReply, {}, 0, true},
         "Error resetting zone table to factory default values!\rZone Table may have been reset.",
         "Zone table",
         {false, false, true, false, false}},
        {"link dropped",
         "mnuToolsResetTableIndex",
         "PGMINIT",
         Fault{Fault::Unplug, {}, 0, true},
         "Error resetting index table to factory default values!\rIndex Table may have been reset.",
         "Index Position table",
         {true, false, false, false, false}},
        {"wrong echo, part way",
         "mnuToolsResetTablesAll",
         "JSPDINIT",
         Fault{Fault::WrongEcho, {}, 0},
         "Error resetting tables to factory default values!\r"
         "Reset to factory defaults before the error: Index Table.\r"
         "Jog Table may have been reset as well.",
         "Index Position table, Jog table",
         {true, true, false, false, false}},
        {"link dropped, parameters",
         "mnuToolsResetParametersAll",
         "PRMINIT",
         Fault{Fault::Unplug, {}, 0, true},
         "Error resetting parameters to factory default values!\rAll Parameters may have been reset.",
         "Mechanical System, All parameters",
         {false, false, false, true, true}},
    };
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    const QStringList configured = moduleHolds();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trigger("mnuFileSave");
        ASSERT_EQ(project.WhatIsDirty(), QString());
        host.engine().injectFault(QLatin1String(c.command), c.fault, 1);
        // An answer that never comes is waited for a short while only.
        w->state().Pelta2()->SetTimeOut(150);
        const QStringList texts = reset(c.menu, c.lost);
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), c.box);
        EXPECT_EQ(moduleHolds(), afterReset(configured, c.lost));
        EXPECT_EQ(project.WhatIsDirty(), QLatin1String(c.dirty));
        EXPECT_TRUE(project.ProjectNeedsSaving());

        if (host.unplugged()) {
            host.stop();
            ASSERT_TRUE(host.start()) << host.errorString().toStdString();
            host.installAsPort(1);
        }
        if (!w->state().IsOnline())
            goOnline();
        ASSERT_NO_FATAL_FAILURE(expectDownloadNewPutsBack(configured, c.dirty, c.lost));
    }
}

// A working copy that refuses the marks (a full disk) loses none of them: they hold in memory,
// the user is told that the module was reset and the project could not record it, the status
// does not call the reset complete, and once the disk has room Save keeps them and Download New
// sends what the reset cleared.
TEST_F(FactoryReset, MarksTheWorkingCopyRefusesAreKeptAndSentByDownloadNew) {
    struct Case {
        const char* menu;
        std::vector<const char*> full; ///< the working copy's tables that refuse writes
        const char* dirty;
        const char* unrecorded; ///< the parts the box names as not recorded
        QList<bool> lost;       ///< what the module lost, in moduleHolds() order
    };
    const Case cases[] = {
        {"mnuToolsResetTableIndex",
         {"tblPosition"},
         "Index Position table",
         "Index Table",
         {true, false, false, false, false}},
        {"mnuToolsResetTableJog", {"tblJog"}, "Jog table", "Jog Table", {false, true, false, false, false}},
        {"mnuToolsResetTableZone",
         {"tblZone"},
         "Zone table",
         "Zone Table",
         {false, false, true, false, false}},
        {"mnuToolsResetTablesAll",
         {"tblPosition", "tblJog", "tblZone"},
         "Index Position table, Jog table, Zone table",
         "Index Table, Jog Table, Zone Table",
         {true, true, true, false, false}},
        {"mnuToolsResetParametersAll",
         {"tblParameters"},
         "Mechanical System, All parameters",
         "All Parameters",
         {false, false, false, true, true}},
        {"mnuToolsResetDefaultsAll",
         {"tblPosition", "tblJog", "tblZone", "tblParameters"},
         "Mechanical System, All parameters, Index Position table, Jog table, Zone table",
         "Index Table, Jog Table, Zone Table, All Parameters",
         {true, true, true, true, true}},
    };
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    const QStringList configured = moduleHolds();
    const QString file = project.FileName();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        trigger("mnuFileSave");
        ASSERT_EQ(project.WhatIsDirty(), QString());
        ASSERT_FALSE(project.ProjectNeedsSaving());
        std::vector<std::unique_ptr<WorkingCopy::FullTable>> full;
        for (const char* table : c.full)
            full.push_back(std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), table));

        // The status while each box of the refusal is up, the first database box included.
        QStringList statusAtRefusal;
        script.whenShown([&](const MessageRecord& box) {
            if (box.text.contains(QStringLiteral("database or disk is full")) ||
                box.text.startsWith(QStringLiteral("The controller was reset")))
                statusAtRefusal << w->sbStatusBar()->panelText(1);
        });
        const QStringList texts = reset(c.menu, c.lost);
        script.whenShown({});
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("database or disk is full")))
            << texts.join(u'|').toStdString();
        ASSERT_FALSE(statusAtRefusal.isEmpty());
        for (const QString& status : statusAtRefusal)
            EXPECT_EQ(status, QStringLiteral("System Status: Reset Defaults Not Recorded in Project"));
        const QString box = QStringLiteral("The controller was reset to factory defaults: ") +
                            QLatin1String(c.unrecorded) +
                            QStringLiteral(".\rThe project could not record what the reset cleared: ") +
                            QLatin1String(c.unrecorded) +
                            QStringLiteral(".\rDownload New sends it while the project is open; save the "
                                           "project once it can be written.");
        EXPECT_TRUE(texts.contains(box)) << texts.join(u'|').toStdString();
        EXPECT_EQ(w->sbStatusBar()->panelText(1),
                  QStringLiteral("System Status: Reset Defaults Not Recorded in Project"));
        EXPECT_EQ(moduleHolds(), afterReset(configured, c.lost));
        EXPECT_EQ(project.WhatIsDirty(), QLatin1String(c.dirty));
        EXPECT_TRUE(project.ProjectNeedsSaving());

        // Save cannot keep them while the disk is full, and says so.
        trigger("mnuFileSave");
        EXPECT_TRUE(shownSinceLastLook().join(u'|').contains(QStringLiteral("The project was not saved.")));
        EXPECT_TRUE(project.ProjectNeedsSaving());

        // Room again: Save writes the marks into the file, and Download New sends what the reset
        // cleared.
        full.clear();
        trigger("mnuFileSave");
        EXPECT_FALSE(project.ProjectNeedsSaving());
        EXPECT_EQ(WorkingCopy::stored(file, "tblPosition", "Index", 5, "Dirty") == QLatin1String("1"),
                  c.lost.at(0));
        EXPECT_EQ(WorkingCopy::stored(file, "tblJog", "ID", 6, "Dirty") == QLatin1String("1"), c.lost.at(1));
        EXPECT_EQ(WorkingCopy::stored(file, "tblZone", "ID", 6, "Dirty") == QLatin1String("1"), c.lost.at(2));
        ASSERT_NO_FATAL_FAILURE(expectDownloadNewPutsBack(configured, c.dirty, c.lost));
    }
}

// While the disk stays full, Download New still sends everything a reset cleared: the marks held
// in memory make it send each row of the table.
TEST_F(FactoryReset, DownloadNewSendsWhatTheResetClearedWhileTheWorkingCopyStillRefuses) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    const QStringList configured = moduleHolds();
    {
        WorkingCopy::FullTable full(project.ProjectDatabasePath(), "tblJog");
        script.answer(vb::vbYes);
        trigger("mnuToolsResetTableJog");
        shownSinceLastLook();
        EXPECT_EQ(project.WhatIsDirty(), QStringLiteral("Jog table"));
        EXPECT_NE(moduleHolds(), configured);
        download("mnuToolsDownloadNew");
        // Each jog speed went and the table was stored; only the marks could not be cleared.
        EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0JSPDSTORE")));
        EXPECT_EQ(moduleHolds(), configured);
    }
}

// A download whose every row and store went through and whose reset of the controller answered
// too late says so after its error.
TEST_F(FactoryReset, ADownloadWhoseResetAnswersTooLateSaysThatEverythingElseWentThrough) {
    using Fault = FakeQx410Engine::Fault;
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    const QString failed = QStringLiteral("Error downloading data to controller!");
    const QString late = failed + QStringLiteral("\rEvery row and store went through; the reset of the "
                                                 "controller did not answer in time.");
    struct Case {
        const char* name;
        Fault fault;
        QString box;
    };
    const Case cases[] = {
        {"no answer in time", Fault{Fault::NoAnswer, {}, 0, true}, late},
        {"refused", Fault{Fault::DeviceError, QLatin1String(FakeQx410Engine::OutOfRange)}, failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().injectFault(QStringLiteral("RES"), c.fault, 1);
        EXPECT_EQ(download("mnuToolsDownloadAll").last(), c.box);
        host.engine().clearFaults();
        const QStringList lines = host.engine().receivedLines();
        EXPECT_TRUE(lines.contains(QStringLiteral("0ZONESTORE")));
        EXPECT_EQ(lines.last(), QStringLiteral("0RES"));
        // The parameters take effect only with an answered reset: they are still to go.
        EXPECT_TRUE(project.WhatIsDirty().contains(QStringLiteral("All parameters")));
    }
}

// A reset part whose command never went (the line hung up after the part before it was
// answered) is not named as one that may have been reset.
TEST_F(FactoryReset, APartWhoseCommandNeverWentIsNotNamedAsPerhapsReset) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    QMetaObject::Connection hangUp = QObject::connect(
        w->state().Pelta2(), &clsPL2Pelta2::ResetStatus, [this](const QString& name, const QString& state) {
            if (name == QLatin1String("Index Table") && state == QLatin1String("Complete"))
                host.unplug();
        });
    script.answer(vb::vbYes);
    trigger("mnuToolsResetTablesAll");
    QObject::disconnect(hangUp);
    const QStringList texts = shownSinceLastLook();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), QStringLiteral("Error resetting tables to factory default values!\r"
                                           "Reset to factory defaults before the error: Index Table."));
    EXPECT_FALSE(host.engine().receivedLines().contains(QStringLiteral("0JSPDINIT")));
    EXPECT_EQ(project.WhatIsDirty(), QStringLiteral("Index Position table"));
}

// A kill (a crash, a power loss) between a reset and the next save: the working copy that held the
// marks is made again from the file at the next open, and the open still marks what the reset
// cleared, so that Download New puts it back. The program that is killed runs in a process of its
// own, the test program started again for this test alone, on the same module line.
TEST_F(FactoryReset, WhatAResetClearedIsStillOfferedBackAfterTheProgramIsKilledBeforeSaving) {
    if (qEnvironmentVariableIsSet(kKilledReset)) {
        // The killed program: the project opened, online on the test's module, the reset run.
        script.acceptAll();
        script.choosePath(qEnvironmentVariable(kKilledProject));
        trigger("mnuFileOpen");
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        const QString line = qEnvironmentVariable(kKilledLine);
        SerialPort::setPortPathResolver([line](int n) { return n == 1 ? line : QString(); });
        trigger("mnuToolsOnline");
        ASSERT_TRUE(w->state().IsOnline());
        // Yes to the question (its default is No), the other boxes accepted.
        script.answer(vb::vbYes);
        trigger(qPrintable(qEnvironmentVariable(kKilledReset)));
        std::printf("\n%s\n", kResetRan);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    struct Case {
        const char* menu;
        const char* dirty;
        QList<bool> lost; ///< what the module lost, in moduleHolds() order
    };
    const Case cases[] = {
        {"mnuToolsResetTableJog", "Jog table", {false, true, false, false, false}},
        {"mnuToolsResetDefaultsAll",
         "Mechanical System, All parameters, Index Position table, Jog table, Zone table",
         {true, true, true, true, true}},
    };
    clsPL2Project* project = &configuredModule();
    ASSERT_FALSE(HasFailure());
    const QStringList configured = moduleHolds();
    const QString file = project->FileName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        trigger("mnuFileSave");
        ASSERT_EQ(project->WhatIsDirty(), QString());
        // The line is the killed program's while it runs, and the project its own.
        trigger("mnuToolsOffline");
        newProject(QStringLiteral("Other_") + QLatin1String(c.menu));

        QProcess killed;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kKilledReset), QLatin1String(c.menu));
        environment.insert(QLatin1String(kKilledLine), host.slavePath());
        environment.insert(QLatin1String(kKilledProject), file);
        killed.setProcessEnvironment(environment);
        killed.setProcessChannelMode(QProcess::MergedChannels);
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        killed.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        ASSERT_TRUE(killed.waitForStarted());
        QByteArray output;
        while (!output.contains(kResetRan) && killed.state() == QProcess::Running &&
               killed.waitForReadyRead(120000))
            output += killed.readAll();
        killed.kill();
        killed.waitForFinished();
        output += killed.readAll();
        ASSERT_TRUE(output.contains(kResetRan)) << output.toStdString();
        EXPECT_EQ(moduleHolds(), afterReset(configured, c.lost));
        // The killed program's settings stay on the line it held; the module answers on a fresh one.
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);

        // Opened again: the reset is offered back, and Download New puts back what it cleared.
        script.clear();
        script.acceptAll();
        script.choosePath(file);
        trigger("mnuFileOpen");
        project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->FileName(), file);
        EXPECT_TRUE(shownSinceLastLook().join(u'|').contains(
            QStringLiteral("The controller was reset to factory defaults while project Axis1 was open")));
        EXPECT_EQ(project->WhatIsDirty(), QLatin1String(c.dirty));
        goOnline();
        ASSERT_NO_FATAL_FAILURE(expectDownloadNewPutsBack(configured, c.dirty, c.lost));
    }
}

// Save As to another folder while the working copy refuses the marks of a reset: the new file is
// written, and the marks are written into it, so that the project saved elsewhere sends what the
// reset cleared.
TEST_F(FactoryReset, SaveAsElsewhereKeepsTheMarksTheWorkingCopyRefuses) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    const QStringList configured = moduleHolds();
    const QList<bool> lost = {false, true, false, false, false};
    auto full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblJog");
    reset("mnuToolsResetTableJog", lost);
    ASSERT_EQ(project.WhatIsDirty(), QStringLiteral("Jog table"));

    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("Axis2.qdx"));
    // The other disk has room: once the copy there is whole, its table takes writes.
    ProjectFile::setProgressHook([&saved](qint64 copied, qint64 total) {
        if (copied == total)
            WorkingCopy::FullTable::makeRoom(ProjectFile::partialCopyPath(saved), "tblJog");
    });
    script.choosePath(saved);
    trigger("mnuFileSaveAs");
    ProjectFile::setProgressHook({});
    const QStringList texts = shownSinceLastLook();
    EXPECT_FALSE(texts.join(u'|').contains(QStringLiteral("The project was not saved.")))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(project.FileName(), saved);
    EXPECT_EQ(WorkingCopy::stored(saved, "tblJog", "ID", 6, "Dirty"), QStringLiteral("1"));
    EXPECT_EQ(WorkingCopy::stored(saved, "tblJog", "ID", 16, "Dirty"), QStringLiteral("1"));
    // The working copy moved beside it, onto the disk with room.
    full->movedTo(project.ProjectDatabasePath());
    full.reset();
    ASSERT_NO_FATAL_FAILURE(expectDownloadNewPutsBack(configured, "Jog table", lost));
}

// The gain tuning window's own Download after a reset of the parameters whose marks the working
// copy refused: the gains the reset cleared go, as Download New sends them.
TEST_F(FactoryReset, GainTuningsDownloadSendsTheGainsAResetClearedWhileTheWorkingCopyRefuses) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    const QString configured = host.engine().parameter(QStringLiteral("100"));
    WorkingCopy::FullTable full(project.ProjectDatabasePath(), "tblParameters");
    reset("mnuToolsResetParametersAll", {false, false, false, true, true});
    ASSERT_NE(host.engine().parameter(QStringLiteral("100")), configured);

    keepEchoThroughRestart();
    host.engine().clearLog();
    w->modules().mnuModuleTuning_Click();
    bool pressed = false;
    QTimer::singleShot(0, [&] {
        auto* frm = qobject_cast<frmTuning*>(WindowList::findByType(QStringLiteral("frmTuning")));
        ASSERT_NE(frm, nullptr);
        ASSERT_TRUE(frm->cmdDownload()->isEnabled());
        frm->cmdDownload()->click(); // the question answered OK, the report too
        frm->cmdOK()->click();
        pressed = true;
    });
    trigger("mnuToolsTuning");
    ASSERT_TRUE(pressed);
    // The gains went; only their marks could not be cleared in the full working copy.
    EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0PRM100=") + configured));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), configured);
}

// A disk too full to take the note whole: the reset is not sent, the box says why, and a note
// written before keeps every reset it held.
TEST_F(FactoryReset, ANoteTheDiskDoesNotTakeWholeStopsTheReset) {
    clsPL2Project& project = configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    const QStringList configured = moduleHolds();
    const QList<bool> indexLost = {true, false, false, false, false};
    reset("mnuToolsResetTableIndex", indexLost);
    ASSERT_EQ(ResetJournal::noted(project.ProjectDatabasePath()), QList<int>{IndexTableInit});
    host.engine().clearLog();
    QStringList texts;
    {
        const WorkingCopy::FullFiles full;
        texts = reset("mnuToolsResetTableJog", {false, true, false, false, false});
    }
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral(
        "The controller was not reset: project Axis1 could not note the reset before it is sent.\r")))
        << texts.join(u'|').toStdString();
    EXPECT_FALSE(host.engine().receivedLines().contains(QStringLiteral("0JSPDINIT")));
    EXPECT_EQ(moduleHolds(), afterReset(configured, indexLost));
    EXPECT_EQ(ResetJournal::noted(project.ProjectDatabasePath()), QList<int>{IndexTableInit});
    EXPECT_EQ(project.WhatIsDirty(), QStringLiteral("Index Position table"));
}

// A note beside the working copy that is damaged (a code no reset sends, a line of no known form,
// one larger than any the program writes) is named at the open; what it cannot mean marks nothing
// and names nothing, and what it means is taken as from a whole note.
TEST_F(FactoryReset, ADamagedNoteIsNamedAndWhatItCannotMeanIsIgnored) {
    const QByteArray many = QByteArray("4\n").repeated(650000);
    struct Case {
        const char* name;
        const char* note; ///< "resets" or "values"
        QByteArray text;
        const char* dirty;
        const char* taken; ///< the start of the box of what the note took; none: no such box
    };
    const Case cases[] = {
        {"the code of no reset", "resets", "0\n", "", nullptr},
        {"a code beyond every reset", "resets", "99\n", "", nullptr},
        {"a negative code", "resets", "-1\n", "", nullptr},
        {"a code that a short number would take for a reset", "resets", "65540\n", "", nullptr},
        {"a reset and a line of no form", "resets", "4\nPGMINIT\n", "Jog table",
         "The controller was reset to factory defaults while project Axis1 was open"},
        {"a reset repeated for more than a megabyte", "resets", many, "Jog table",
         "The controller was reset to factory defaults while project Axis1 was open"},
        {"an offset that is no number", "values", "Pn81D=abc\n", "", nullptr},
        {"a parameter the note never names", "values", "Pn999=5\n", "", nullptr},
        {"an offset beyond 32 bits and a good one", "values", "Pn81D=99999999999\nPn103=250\n",
         "Gain and Tuning parameters", "The drive took values while project Axis1 was open"},
    };
    configuredModule();
    ASSERT_FALSE(HasFailure());
    trigger("mnuFileSave");
    trigger("mnuToolsOffline");
    const QString file = w->state().CurrentProject()->FileName();
    const QString workingCopy = w->state().CurrentProject()->ProjectDatabasePath();
    const QString configured = file + QStringLiteral(".configured");
    ASSERT_TRUE(QFile::copy(file, configured));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the project as it was configured, with its note beside it.
        newProject(QStringLiteral("Other%1").arg(++n));
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(configured, file));
        const bool resets = QLatin1String(c.note) == QLatin1String("resets");
        const QString note = resets ? ResetJournal::path(workingCopy) : DriveNotes::path(workingCopy);
        {
            QFile out(note);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(c.text), c.text.size());
        }
        script.clear();
        script.acceptAll();
        script.choosePath(file);
        trigger("mnuFileOpen");
        clsPL2Project* project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        const QStringList texts = shownSinceLastLook();
        const QString damaged = resets ? QStringLiteral("The note of the factory resets sent while project "
                                                        "Axis1 was open is damaged: ")
                                       : QStringLiteral("The note of the values the drive took while project "
                                                        "Axis1 was open is damaged: ");
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.first(), damaged + note +
                                     (resets ? QStringLiteral("\rWhat in it names no reset was ignored.")
                                             : QStringLiteral("\rWhat in it names no value was ignored.")));
        EXPECT_EQ(texts.size(), c.taken ? 2 : 1) << texts.join(u'|').toStdString();
        if (c.taken && texts.size() == 2) {
            EXPECT_TRUE(texts.at(1).startsWith(QLatin1String(c.taken))) << texts.at(1).toStdString();
        }
        EXPECT_EQ(project->WhatIsDirty(), QLatin1String(c.dirty));
        // Named once: the note keeps only what it means.
        if (!c.taken) {
            EXPECT_FALSE(QFileInfo::exists(note));
        } else if (resets) {
            EXPECT_EQ(ResetJournal::read(workingCopy).items, QList<int>{JogTableInit});
            EXPECT_FALSE(ResetJournal::read(workingCopy).damaged);
        } else {
            EXPECT_FALSE(DriveNotes::noted(workingCopy).damaged);
        }
    }
}

} // namespace
