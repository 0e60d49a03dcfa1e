// The home offset against the fake module: the Home Position dialog opens on the offset the axis
// has, Pn81D as the homing group holds it, whichever way it reached the project (an upload, the
// homing window, the parameter editor, the dialog itself), and its caution question leaves the
// offset alone unless the user says Yes.

#include "device/clsPL2Pelta2.h"
#include "e2e/ProgramFixture.h"
#include "editor/frmInertiaRatio.h"
#include "editor/frmTuning.h"
#include "groups/frmHomePosition.h"
#include "groups/frmProperties.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"
#include "mechanical/frmMechanicalSystem.h"
#include "mechanical/qx410_utils.h"
#include "platform/Database.h"
#include "platform/SerialPort.h"
#include "project/DriveNotes.h"
#include "project/ProjectFile.h"
#include "shared/ToolWindowCommands.h"
#include "support/PartProcess.h"
#include "support/WorkingCopy.h"

#include <csignal>
#include <memory>
#include <optional>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class HomeOffset : public RunningProgram {
protected:
    void SetUp() override {
        // The program's own dialog, as its start-up sets it.
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        goOnline();
        w->modules().mnuModuleIndexer_Click();
        script.clear();
    }
    void TearDown() override {
        RunningProgram::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
    }

    /// Tools > Home Position; `steps` run while it shows, then it is cancelled if still open.
    void withDialog(const std::function<void(frmHomePosition&)>& steps) {
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = windowOf<frmHomePosition>("frmHomePosition");
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return;
            steps(*dialog);
            ran = true;
            if (dialog->isVisible())
                dialog->cmdCancel()->click();
        });
        trigger("mnuToolsHomePosition");
        EXPECT_TRUE(ran);
    }
    /// The offset the dialog opens on.
    QString dialogShows() {
        QString shown;
        withDialog([&](frmHomePosition& dialog) { shown = dialog.txtOffset()->text(); });
        return shown;
    }
    /// The shown Pn81D of the homing group and of the parameter editor, "|"-joined.
    QString offset() const {
        return shownWithEditor(*w->state().CurrentProject()->Homing(), QStringLiteral("Pn81D"));
    }
    QStringList homeOffsetCommands() { return host.engine().receivedLines().filter(QStringLiteral("ZSET")); }
    /// What Update left: the boxes shown after the question, and whether the dialog stayed open.
    struct Updated {
        QStringList texts;
        bool stays = false;
    };
    /// Home Position, `typed` as the offset, Update and Yes.
    Updated updateOffsetAndSee(const QString& typed) {
        Updated updated;
        withDialog([&](frmHomePosition& dialog) {
            dialog.txtOffset()->setText(typed);
            script.clear();
            script.answer(vb::vbYes);
            script.acceptAll();
            dialog.cmdUpdate()->click();
            updated.texts = script.texts().mid(1);
            updated.stays = dialog.isVisible();
        });
        script.clear();
        return updated;
    }
    /// Home Position, `typed` as the offset, Update and Yes; the boxes shown after the question.
    QStringList updateOffset(const QString& typed) { return updateOffsetAndSee(typed).texts; }
    /// The inertia ratio window: Set stores the identified ratio, then Exit.
    void storeInertiaRatio() {
        w->modules().mnuModuleTuning_Click();
        bool stored = false;
        QTimer::singleShot(0, [&] {
            auto* frm = windowOf<frmInertiaRatio>("frmInertiaRatio");
            EXPECT_NE(frm, nullptr);
            if (!frm)
                return;
            frm->cmdSet()->click();
            frm->cmdExit()->click();
            stored = true;
        });
        trigger("mnuToolsInertiaRatio");
        EXPECT_TRUE(stored);
        w->modules().mnuModuleIndexer_Click();
    }
    /// The device value of `pn` in the project file `file`.
    static QString savedParameter(const QString& file, const QString& pn) {
        QString saved;
        Database db = Database::open(file);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn)
                saved = rs.text(QStringLiteral("ControllerValue"));
        db.Close();
        return saved;
    }
    /// File > Open of `file`, every box accepted; the boxes the open showed.
    QStringList open(const QString& file) {
        script.clear();
        script.acceptAll();
        script.choosePath(file);
        trigger("mnuFileOpen");
        EXPECT_NE(w->state().CurrentProject(), nullptr);
        EXPECT_EQ(w->state().CurrentProject()->FileName(), file);
        return shownSinceLastLook();
    }
    /// The module holds the project's mechanical system with `resolution` as its programming
    /// resolution, under a checksum that matches it.
    void moduleHoldsMechanicalSystemOf(int resolution) {
        const auto held = [this](const char* pn) {
            return storedParameter(QLatin1String(pn), "ControllerValue");
        };
        const QString code = held("Pn82E");
        const float measure = qx410_utils::Dec_To_Float(held("Pn82F") + held("Pn830"));
        const QString checksum = qx410_utils::Mech_System_Checksum(
            qint16(held("Pn82B").toInt()), qint16(held("Pn82C").toInt()), qint16(resolution), measure, code);
        FakeQx410Engine& module = host.engine();
        module.setParameter(QStringLiteral("829"), checksum.left(8));
        module.setParameter(QStringLiteral("82A"), checksum.mid(8, 8));
        module.setParameter(QStringLiteral("82B"), held("Pn82B"));
        module.setParameter(QStringLiteral("82C"), held("Pn82C"));
        module.setParameter(QStringLiteral("82D"), QString::number(resolution));
        module.setParameter(QStringLiteral("82E"), code);
        module.setParameter(QStringLiteral("82F"), held("Pn82F"));
        module.setParameter(QStringLiteral("830"), held("Pn830"));
    }
    /// The homing window shown, with `text` typed as Pn81D and not yet applied; null when the
    /// window did not show or its cell did not take the text.
    frmProperties* homingWindowWithOffsetTyped(const QString& text) {
        trigger("mnuToolsIndexerHoming");
        frmProperties* homing = propertiesWindow(QStringLiteral("Homing Routine Configuration"));
        if (!homing ||
            !homing->vsFG()->enterText(gridRowOf(homing->vsFG(), QStringLiteral("Pn81D")), 3, text))
            return nullptr;
        return homing;
    }
};

TEST_F(HomeOffset, TheDialogShowsTheUploadedOffsetAndReturnLeavesItAlone) {
    host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("12500"));
    script.acceptAll();
    trigger("mnuToolsUploadAll");
    ASSERT_EQ(offset(), QStringLiteral("12.500|12.500"));
    host.engine().clearLog();
    script.clear();

    withDialog([&](frmHomePosition& dialog) {
        EXPECT_EQ(dialog.txtOffset()->text(), QStringLiteral("12.500"));
        // Update, and Return on the caution question: its default is No.
        script.acceptAll();
        dialog.cmdUpdate()->click();
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.texts().front(), QStringLiteral("Caution!  This action will set the home offset "
                                                         "position!\rDo you wish to proceed?"));
        EXPECT_EQ(script.boxes().front().defaultButton(), vb::vbNo);
        EXPECT_TRUE(dialog.isVisible());
    });
    EXPECT_TRUE(homeOffsetCommands().isEmpty());
    EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("12500"));
    EXPECT_EQ(offset(), QStringLiteral("12.500|12.500"));
}

// An offset typed in the homing window is not the project's until it is applied: the dialog opens
// on what the project holds, and on the typed value once the window's OK took it.
TEST_F(HomeOffset, TheDialogShowsTheProjectsOffsetNotOneTypedAndNotApplied) {
    frmProperties* homing = homingWindowWithOffsetTyped(QStringLiteral("3"));
    ASSERT_NE(homing, nullptr);
    EXPECT_EQ(dialogShows(), QStringLiteral("0.000"));
    homing->cmdOK()->click();
    EXPECT_EQ(dialogShows(), QStringLiteral("3.000"));
}

TEST_F(HomeOffset, EveryWayTheOffsetChangesShowsInTheDialog) {
    // The homing window's Apply.
    frmProperties* homing = homingWindowWithOffsetTyped(QStringLiteral("3"));
    ASSERT_NE(homing, nullptr);
    homing->cmdOK()->click();
    EXPECT_EQ(dialogShows(), QStringLiteral("3.000"));

    // The parameter editor's row.
    const int editorRow = editorRowOf(QStringLiteral("Pn81D"));
    ASSERT_GT(editorRow, 0);
    w->modules().mnuModuleEditor_Click();
    ASSERT_TRUE(editInEditor(editorRow, QStringLiteral("7")));
    w->modules().mnuModuleIndexer_Click();
    EXPECT_EQ(offset(), QStringLiteral("7.000|7.000"));
    EXPECT_EQ(dialogShows(), QStringLiteral("7.000"));

    // The dialog's own Update: the module takes the offset, the project reads it back, and the
    // dialog opens on it next time; Download New then sends what the module holds.
    withDialog([&](frmHomePosition& dialog) {
        dialog.txtOffset()->setText(QStringLiteral("20"));
        script.clear();
        script.answer(vb::vbYes);
        dialog.cmdUpdate()->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("20000"));
    EXPECT_EQ(offset(), QStringLiteral("20.000|20.000"));
    EXPECT_EQ(dialogShows(), QStringLiteral("20.000"));
    host.engine().clearLog();
    EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("20000"));

    // An upload of the homing parameters alone.
    host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("-4250"));
    script.clear();
    script.acceptAll();
    trigger("mnuToolsUploadParameterHoming");
    EXPECT_EQ(dialogShows(), QStringLiteral("-4.250"));
}

// The drive takes the new offset while the project cannot record it: the working copy refuses it
// (a full disk), or the drive's answer does not come in time after it carried the command out. The
// box says what happened, the status does not stay at "Updating", the project holds the offset the
// drive holds, and both downloads send that one, not the one before it.
TEST_F(HomeOffset, AnOffsetTheProjectCouldNotRecordIsKeptAndSentByBothDownloads) {
    using Fault = FakeQx410Engine::Fault;
    struct Case {
        const char* name;
        bool fullDisk;
        bool lateAnswer;
        const char* firstLine; ///< of the box after the caution question
        const char* status;
        bool dialogStays;
    };
    const Case cases[] = {
        {"working copy full", true, false, "The drive took the home offset position.",
         "System Status: Home Offset Not Recorded in Project", false},
        {"answer too late", false, true, "Error setting home offset position!",
         "System Status: Home Offset Position Update Failed", true},
        {"answer too late, working copy full", true, true, "Error setting home offset position!",
         "System Status: Home Offset Position Update Failed", true},
    };
    const QString offsets[] = {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7")};
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString typed = offsets[k++];
        const QString counts = typed + QStringLiteral("000");
        clsPL2Project& project = *w->state().CurrentProject();
        std::unique_ptr<WorkingCopy::FullTable> full;
        if (c.fullDisk)
            full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblParameters");
        if (c.lateAnswer) {
            host.engine().injectFault(QStringLiteral("ZSET*"), Fault{Fault::NoAnswer, {}, 0, true}, 1);
            w->state().Pelta2()->SetTimeOut(150);
        }
        const Updated updated = updateOffsetAndSee(typed);
        // The answer that never came is waited for a short while only; later ones as usual.
        w->state().Pelta2()->SetTimeOut(5000);
        ASSERT_EQ(updated.texts.size(), 1) << updated.texts.join(u'|').toStdString();
        const QString& box = updated.texts.at(0);
        EXPECT_TRUE(box.startsWith(QLatin1String(c.firstLine))) << box.toStdString();
        EXPECT_EQ(box.contains(QStringLiteral("The project could not record it:")), c.fullDisk)
            << box.toStdString();
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QLatin1String(c.status));
        EXPECT_EQ(updated.stays, c.dialogStays);
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), counts);
        const QString shown = typed + QStringLiteral(".000");
        EXPECT_EQ(offset(), shown + u'|' + shown);
        EXPECT_EQ(dialogShows(), shown);
        EXPECT_TRUE(project.WhatIsDirty().contains(QStringLiteral("Homing parameters")));

        // Download New sends it, the working copy still refusing or not.
        keepEchoThroughRestart();
        host.engine().clearLog();
        EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
        EXPECT_EQ(parameterWrites({"81D"}), QStringList{QStringLiteral("0PRM81D=") + counts});

        // With room again, Download All does not put the offset before it back, and Save keeps it.
        full.reset();
        host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("0"));
        keepEchoThroughRestart();
        host.engine().clearLog();
        EXPECT_TRUE(download("mnuToolsDownloadAll").contains(QStringLiteral("Download All complete!")));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), counts);
        trigger("mnuFileSave");
        EXPECT_FALSE(project.ProjectNeedsSaving());
        EXPECT_EQ(storedParameter(QStringLiteral("Pn81D"), "ControllerValue"), counts);
        script.clear();
    }
}

// An offset the drive took and the working copy refused, beside a homing row applied before it and
// not yet downloaded: Download New leaves the drive on the offset the project shows, not on the
// older one the record still holds; Save As to a disk with room writes it into the new file; and a
// newer offset applied in the homing window once there is room is the one Save keeps.
TEST_F(HomeOffset, AnOwedOffsetGivesWayOnlyToANewerOneAndGoesWithSaveAs) {
    clsPL2Project& project = *w->state().CurrentProject();
    frmProperties* homing = homingWindowWithOffsetTyped(QStringLiteral("3"));
    ASSERT_NE(homing, nullptr);
    homing->cmdOK()->click();
    ASSERT_EQ(storedParameter(QStringLiteral("Pn81D"), "ControllerValue"), QStringLiteral("3000"));

    auto full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblParameters");
    withDialog([&](frmHomePosition& dialog) {
        dialog.txtOffset()->setText(QStringLiteral("5"));
        script.clear();
        script.answer(vb::vbYes);
        script.acceptAll();
        dialog.cmdUpdate()->click();
    });
    ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));
    ASSERT_EQ(offset(), QStringLiteral("5.000|5.000"));

    keepEchoThroughRestart();
    host.engine().clearLog();
    EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
    EXPECT_EQ(parameterWrites({"81D"}), QStringList{QStringLiteral("0PRM81D=5000")});
    EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));

    QTemporaryDir elsewhere;
    const QString saved = elsewhere.filePath(QStringLiteral("Axis2.qdx"));
    ProjectFile::setProgressHook([&saved](qint64 copied, qint64 total) {
        if (copied == total)
            WorkingCopy::FullTable::makeRoom(ProjectFile::partialCopyPath(saved), "tblParameters");
    });
    script.clear();
    script.acceptAll();
    script.choosePath(saved);
    trigger("mnuFileSaveAs");
    ProjectFile::setProgressHook({});
    EXPECT_EQ(project.FileName(), saved) << script.texts().join(u'|').toStdString();
    QString savedOffset;
    {
        Database db = Database::open(saved);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == QLatin1String("Pn81D"))
                savedOffset = rs.text(QStringLiteral("ControllerValue"));
        db.Close();
    }
    EXPECT_EQ(savedOffset, QStringLiteral("5000"));

    full->movedTo(project.ProjectDatabasePath());
    full.reset();
    homing = homingWindowWithOffsetTyped(QStringLiteral("9"));
    ASSERT_NE(homing, nullptr);
    homing->cmdOK()->click();
    trigger("mnuFileSave");
    EXPECT_FALSE(project.ProjectNeedsSaving());
    EXPECT_EQ(storedParameter(QStringLiteral("Pn81D"), "ControllerValue"), QStringLiteral("9000"));
    EXPECT_EQ(offset(), QStringLiteral("9.000|9.000"));
}

// A kill (a crash, a power loss) after a command that the drive carried out outside a download and
// before the next save: the working copy that held the value is made again from the file at the
// next open, and the open takes the value the drive may hold, marked, and says so; Download New
// sends it, Download All does not put the file's older one back, and Save ends the note. The
// program that is killed runs in a process of its own on the test's module line.
TEST_F(HomeOffset, WhatTheDriveTookOutlivesAKillBeforeSave) {
    const PartProcess::Part killedAfterTheCommand([this](const QStringList& args) {
        script.clear();
        script.acceptAll();
        trigger("mnuToolsOffline");
        script.choosePath(args.at(0));
        trigger("mnuFileOpen");
        const QString line = args.at(1);
        SerialPort::setPortPathResolver([line](int n) { return n == 1 ? line : QString(); });
        trigger("mnuToolsOnline");
        w->modules().mnuModuleIndexer_Click();
        if (args.at(2) == QLatin1String("ratio")) {
            storeInertiaRatio();
        } else {
            // An answer that never comes is waited for a short while only.
            w->state().Pelta2()->SetTimeOut(300);
            updateOffset(QStringLiteral("5"));
        }
        ::kill(::getpid(), SIGKILL);
        return QByteArray();
    });
    if (PartProcess::inPartProcess())
        return;

    using Fault = FakeQx410Engine::Fault;
    struct Case {
        const char* name;
        const char* command; ///< "offset" or "ratio"
        bool lateAnswer;     ///< the drive's answer to the command goes astray
        const char* taken;   ///< what the open names
        const char* pn;
        const char* sent; ///< what Download New writes
    };
    const Case cases[] = {
        {"home offset", "offset", false, "Pn81D = 5.000", "81D", "5000"},
        {"home offset, answer too late", "offset", true, "Pn81D = 5.000", "81D", "5000"},
        {"inertia ratio", "ratio", false, "Pn103 = 250", "103", "250"},
    };
    host.engine().setMonitorValue(QStringLiteral("INERTIA"), QStringLiteral("250"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Axis%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(newOpenProject(title));
        clsPL2Project* project = w->state().CurrentProject();
        trigger("mnuFileSave");
        const QString file = project->FileName();
        // The line is the killed program's while it runs, and the project its own.
        trigger("mnuToolsOffline");
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Other%1").arg(n)));
        if (c.lateAnswer)
            host.engine().injectFault(QStringLiteral("ZSET*"), Fault{Fault::NoAnswer, {}, 0, true}, 1);
        const PartProcess::Ending ending =
            killedAfterTheCommand.runToItsEnd({file, host.slavePath(), QLatin1String(c.command)});
        ASSERT_TRUE(ending.killed) << ending.output.toStdString();
        ASSERT_EQ(host.engine().parameter(QLatin1String(c.pn)), QLatin1String(c.sent))
            << ending.output.toStdString();
        host.engine().clearFaults();
        // The killed program's settings stay on the line it held; the module answers on a fresh one.
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);

        const QStringList texts = open(file);
        project = w->state().CurrentProject();
        EXPECT_TRUE(texts.contains(QStringLiteral("The drive took values while project ") + title +
                                   QStringLiteral(" was open, and the project was not saved after it: ") +
                                   QLatin1String(c.taken) +
                                   QStringLiteral(".\rThe project holds them now, marked for download.")))
            << texts.join(u'|').toStdString();
        if (QLatin1String(c.pn) == QLatin1String("81D")) {
            EXPECT_EQ(offset(), QStringLiteral("5.000|5.000"));
            EXPECT_EQ(dialogShows(), QStringLiteral("5.000"));
        }
        goOnline();
        keepEchoThroughRestart();
        EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
        EXPECT_EQ(parameterWrites({c.pn}),
                  QStringList{QStringLiteral("0PRM") + QLatin1String(c.pn) + u'=' + QLatin1String(c.sent)});
        host.engine().setParameter(QLatin1String(c.pn), QStringLiteral("0"));
        keepEchoThroughRestart();
        EXPECT_TRUE(download("mnuToolsDownloadAll").contains(QStringLiteral("Download All complete!")));
        EXPECT_EQ(host.engine().parameter(QLatin1String(c.pn)), QLatin1String(c.sent));

        // Saved, the file holds it and the next open has nothing to take.
        trigger("mnuFileSave");
        EXPECT_FALSE(QFileInfo::exists(DriveNotes::path(project->ProjectDatabasePath())));
        EXPECT_EQ(savedParameter(file, QLatin1String("Pn") + QLatin1String(c.pn)), QLatin1String(c.sent));
        EXPECT_EQ(open(file), QStringList());
    }
}

// The offset the drive took cannot be noted (the disk is full where the note goes): the offset is
// not sent, and the box says why.
TEST_F(HomeOffset, AnOffsetThatCannotBeNotedIsNotSent) {
    clsPL2Project& project = *w->state().CurrentProject();
    QStringList texts;
    {
        const WorkingCopy::FullFiles full;
        texts = updateOffset(QStringLiteral("5"));
    }
    EXPECT_TRUE(homeOffsetCommands().isEmpty());
    ASSERT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral(
        "The home offset position was not set: project Axis1 could not note it before it is sent.\r")))
        << texts.front().toStdString();
    EXPECT_EQ(offset(), QStringLiteral("0.000|0.000"));
    EXPECT_FALSE(QFileInfo::exists(DriveNotes::path(project.ProjectDatabasePath())));
    // With room, it is noted and sent.
    EXPECT_TRUE(updateOffset(QStringLiteral("5")).isEmpty());
    EXPECT_EQ(homeOffsetCommands(), QStringList{QStringLiteral("0ZSET5000")});
    EXPECT_TRUE(QFileInfo::exists(DriveNotes::path(project.ProjectDatabasePath())));
}

// An owed offset (the drive took it while the working copy refused it) and a newer one written
// once there is room again: by the parameter editor, or a resolution change that expresses the
// offset shown in other counts. Download New sends only the newer one, the drive holds what every
// window shows, and Save writes that. While the disk is still full, Save names what it could not
// write.
TEST_F(HomeOffset, AnOwedOffsetIsNeverSentAfterANewerOne) {
    struct Case {
        const char* name;
        const char* writer;
        const char* applied; ///< in the parameter editor before the drive takes 5, or none
        const char* typed;   ///< in the parameter editor once there is room
        bool saved;          ///< File > Save before Download New
        const char* shown;
        const char* sent;
    };
    const Case cases[] = {
        {"the parameter editor", "editor", nullptr, "7", false, "7.000", "7000"},
        // The record then holds, value and mark, what it held before the drive took 5.
        {"the parameter editor, the record's value before", "editor", "3", "3", true, "3.000", "3000"},
        {"a resolution change from 3 to 2", "resolution", nullptr, nullptr, false, "5.00", "500"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(
            newOpenProject(QStringLiteral("Axis_%1_").arg(k++) + QLatin1String(c.writer)));
        clsPL2Project& project = *w->state().CurrentProject();
        goOnline();
        w->modules().mnuModuleIndexer_Click();
        if (c.applied) {
            w->modules().mnuModuleEditor_Click();
            ASSERT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn81D")), QLatin1String(c.applied)));
            w->modules().mnuModuleIndexer_Click();
            ASSERT_EQ(storedParameter(QStringLiteral("Pn81D"), "ControllerValue"),
                      QLatin1String(c.applied) + QStringLiteral("000"));
        }
        auto full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblParameters");
        updateOffset(QStringLiteral("5"));
        ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));
        ASSERT_TRUE(project.Homing()->OwesValues());
        script.clear();
        script.acceptAll();
        trigger("mnuFileSave");
        EXPECT_TRUE(shownSinceLastLook().contains(QStringLiteral(
            "The project was not saved.  The home offset the drive took could not be written.")));

        full.reset();
        if (QLatin1String(c.writer) == QLatin1String("editor")) {
            w->modules().mnuModuleEditor_Click();
            ASSERT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn81D")), QLatin1String(c.typed)));
            w->modules().mnuModuleIndexer_Click();
        } else {
            script.acceptAll();
            inMechanicalSystem([&](frmMechanicalSystem& frm) {
                EXPECT_TRUE(
                    frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82D")), 3, QStringLiteral("2")));
                frm.cmdOK()->click();
            });
            ASSERT_EQ(project.Resolution(), 2);
        }
        const QString shown = QLatin1String(c.shown);
        EXPECT_EQ(offset(), shown + u'|' + shown);
        if (c.saved) {
            trigger("mnuFileSave");
            EXPECT_FALSE(project.ProjectNeedsSaving());
            EXPECT_EQ(storedParameter(QStringLiteral("Pn81D"), "ControllerValue"), QLatin1String(c.sent));
            EXPECT_EQ(offset(), shown + u'|' + shown);
        }
        keepEchoThroughRestart();
        host.engine().clearLog();
        EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
        EXPECT_EQ(parameterWrites({"81D"}), QStringList{QStringLiteral("0PRM81D=") + QLatin1String(c.sent)});
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QLatin1String(c.sent));
        EXPECT_EQ(offset(), shown + u'|' + shown);
        EXPECT_EQ(dialogShows(), shown);
        trigger("mnuFileSave");
        EXPECT_FALSE(project.ProjectNeedsSaving());
        EXPECT_EQ(savedParameter(project.FileName(), QStringLiteral("Pn81D")), QLatin1String(c.sent));
        trigger("mnuToolsOffline");
    }
}

// The drive takes 5 while the project cannot record it at once (the working copy full, or the
// drive's answer late), and then the user walks one of the paths around that offset: a Pn81D
// applied before it and not yet downloaded, another row applied in the parameter editor, an upload
// of the homing parameters declined or refused at its commit, a resolution change refused at its
// commit and cancelled, the homing window opened and cancelled, an upload of the module's
// mechanical system refused at its commit or taken in another resolution. The offset stays the project's:
// every window shows it, Download New and Download All leave the drive holding it, and Save and the
// next open keep it.
TEST_F(HomeOffset, AnOwedOffsetOutlivesEveryPathAroundIt) {
    using Fault = FakeQx410Engine::Fault;
    enum class Before { Nothing, Editor, Homing, HomingThenEditor };
    enum class Path {
        None,
        RoomAgain,
        UploadDeclined,
        UploadRefused,
        ResolutionRefused,
        ResolutionRefusedAfterHoming,
        HomingCancelled,
        SystemRefused,
        SystemTaken
    };
    struct Case {
        const char* name;
        Before before; ///< where Pn81D = 3 was applied before the drive took 5
        bool fullDisk; ///< else the drive's answer to ZSET comes late
        Path path;
        int moduleResolution = 3;     ///< of the mechanical system the module holds for an upload of it
        const char* shown = "5.000";  ///< by the homing window and the parameter editor
        const char* dialog = "5.000"; ///< by Home Position, at the module's resolution
        const char* sent = "5000";
    };
    const Case cases[] = {
        {"applied in the editor before", Before::Editor, true, Path::None},
        {"applied in the homing window, another editor row changed", Before::HomingThenEditor, true,
         Path::RoomAgain},
        {"homing upload declined", Before::Homing, true, Path::UploadDeclined},
        {"homing upload refused at its commit", Before::Homing, true, Path::UploadRefused},
        {"resolution change refused, then Cancel", Before::Nothing, true, Path::ResolutionRefused},
        {"resolution change refused after the homing rows, then Cancel", Before::Nothing, true,
         Path::ResolutionRefusedAfterHoming},
        {"answer late, homing window cancelled", Before::Nothing, false, Path::HomingCancelled},
        {"mechanical system upload refused at its commit", Before::Nothing, true, Path::SystemRefused},
        {"mechanical system of resolution 2 refused at its commit", Before::Nothing, true,
         Path::SystemRefused, 2},
        // The offset keeps the distance the user gave it, its counts in the module's resolution, as
        // every value the upload did not bring does; Home Position shows it at that resolution.
        {"mechanical system of resolution 2 taken with room again", Before::Nothing, true, Path::SystemTaken,
         2, "5.000", "5.00", "500"},
        {"answer late, mechanical system of resolution 2 taken", Before::Nothing, false, Path::SystemTaken, 2,
         "5.000", "5.00", "500"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Owed%1").arg(++k)));
        clsPL2Project& project = *w->state().CurrentProject();
        const QString file = project.FileName();
        goOnline();
        w->modules().mnuModuleIndexer_Click();
        if (c.before == Before::Editor) {
            w->modules().mnuModuleEditor_Click();
            ASSERT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn81D")), QStringLiteral("3")));
            w->modules().mnuModuleIndexer_Click();
        } else if (c.before != Before::Nothing) {
            frmProperties* homing = homingWindowWithOffsetTyped(QStringLiteral("3"));
            ASSERT_NE(homing, nullptr);
            homing->cmdOK()->click();
        }
        if (c.before == Before::HomingThenEditor) {
            w->modules().mnuModuleEditor_Click();
            ASSERT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn828")), QStringLiteral("2")));
            w->modules().mnuModuleIndexer_Click();
        }
        std::unique_ptr<WorkingCopy::FullTable> full;
        if (c.fullDisk)
            full = std::make_unique<WorkingCopy::FullTable>(project.ProjectDatabasePath(), "tblParameters");
        else {
            host.engine().injectFault(QStringLiteral("ZSET*"), Fault{Fault::NoAnswer, {}, 0, true}, 1);
            w->state().Pelta2()->SetTimeOut(150);
        }
        updateOffset(QStringLiteral("5"));
        w->state().Pelta2()->SetTimeOut(5000);
        ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));
        ASSERT_EQ(offset(), QStringLiteral("5.000|5.000"));
        // The drive is to hold the project's offset whatever it holds now.
        host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("1"));

        switch (c.path) {
        case Path::None:
            break;
        case Path::RoomAgain:
            full.reset();
            break;
        case Path::UploadDeclined:
        case Path::UploadRefused:
            if (c.path == Path::UploadDeclined)
                full.reset();
            host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("5000"));
            script.clear();
            script.answer(vb::vbYes).answer(c.path == Path::UploadDeclined ? vb::vbNo : vb::vbYes);
            script.acceptAll();
            trigger("mnuToolsUploadParameterHoming");
            host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("1"));
            break;
        case Path::ResolutionRefused:
        case Path::ResolutionRefusedAfterHoming: {
            // Refused at the over travel limits, which the change writes after the homing rows (and
            // their owed offset in the new resolution) within the same change.
            std::optional<WorkingCopy::FullTable> limits;
            if (c.path == Path::ResolutionRefusedAfterHoming) {
                full.reset();
                limits.emplace(project.ProjectDatabasePath(), "tblParameters",
                               QStringLiteral("NEW.pn = 'Pn81B'"));
            }
            script.clear();
            script.acceptAll();
            inMechanicalSystem([&](frmMechanicalSystem& frm) {
                EXPECT_TRUE(
                    frm.vsFG()->enterText(frm.rowOf(QStringLiteral("Pn82D")), 3, QStringLiteral("2")));
                frm.cmdOK()->click();
                if (frm.isVisible())
                    frm.cmdCancel()->click();
            });
            EXPECT_EQ(project.Resolution(), 3);
            // The change never held: nothing says the values were updated.
            EXPECT_TRUE(script.texts().filter(QStringLiteral("All values have been updated")).isEmpty())
                << script.texts().join(u'|').toStdString();
            if (c.path == Path::ResolutionRefusedAfterHoming) {
                EXPECT_EQ(script.texts().filter(QStringLiteral("clsPL2OverTravel.ChangeResolution: ")).size(),
                          1)
                    << script.texts().join(u'|').toStdString();
            }
            break;
        }
        case Path::HomingCancelled: {
            trigger("mnuToolsIndexerHoming");
            frmProperties* homing = propertiesWindow(QStringLiteral("Homing Routine Configuration"));
            ASSERT_NE(homing, nullptr);
            script.clear();
            script.acceptAll();
            homing->cmdCancel()->click();
            break;
        }
        case Path::SystemRefused:
        case Path::SystemTaken: {
            if (c.path == Path::SystemTaken)
                full.reset();
            moduleHoldsMechanicalSystemOf(c.moduleResolution);
            script.clear();
            script.answer(vb::vbYes).answer(vb::vbYes);
            script.acceptAll();
            // A window the upload shows is closed as soon as it shows.
            QTimer poll;
            poll.setInterval(10);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (auto* frm = shownWindow<frmMechanicalSystem>())
                    frm->close();
            });
            poll.start();
            trigger("mnuToolsUploadParameterMechanicalSystem");
            poll.stop();
            EXPECT_EQ(project.Resolution(), c.path == Path::SystemTaken ? c.moduleResolution : 3)
                << script.texts().join(u'|').toStdString();
            host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("1"));
            break;
        }
        }
        const QString shown = QLatin1String(c.shown);
        const QString dialog = QLatin1String(c.dialog);
        const QString sent = QLatin1String(c.sent);
        EXPECT_EQ(offset(), shown + u'|' + shown);
        EXPECT_EQ(dialogShows(), dialog);

        keepEchoThroughRestart();
        host.engine().clearLog();
        const QStringList texts = download("mnuToolsDownloadNew");
        EXPECT_TRUE(texts.contains(QStringLiteral("Download New complete!")))
            << texts.join(u'|').toStdString();
        EXPECT_EQ(parameterWrites({"81D"}).value(0), QStringLiteral("0PRM81D=") + sent);
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), sent);

        full.reset();
        host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("1"));
        keepEchoThroughRestart();
        EXPECT_TRUE(download("mnuToolsDownloadAll").contains(QStringLiteral("Download All complete!")));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), sent);
        script.clear();
        script.acceptAll();
        trigger("mnuFileSave");
        EXPECT_FALSE(project.ProjectNeedsSaving());
        EXPECT_EQ(savedParameter(file, QStringLiteral("Pn81D")), sent);
        trigger("mnuToolsOffline");
        open(file);
        EXPECT_EQ(offset(), shown + u'|' + shown);
        EXPECT_EQ(dialogShows(), dialog);
    }
}

// What the note beside the working copy holds after each download that sent a home offset: a kill
// before Save, and the next open takes the last offset sent, whichever download sent it, and
// Download New and Download All leave the drive holding it.
TEST_F(HomeOffset, TheNoteHoldsTheLastOffsetSentByAnyDownload) {
    const PartProcess::Part killedAfterTheDownload([this](const QStringList& args) {
        script.clear();
        script.acceptAll();
        trigger("mnuToolsOffline");
        script.choosePath(args.at(0));
        trigger("mnuFileOpen");
        const QString line = args.at(1);
        SerialPort::setPortPathResolver([line](int n) { return n == 1 ? line : QString(); });
        trigger("mnuToolsOnline");
        w->modules().mnuModuleIndexer_Click();
        updateOffset(QStringLiteral("5"));
        if (args.at(2) == QLatin1String("newer")) {
            w->modules().mnuModuleEditor_Click();
            editInEditor(editorRowOf(QStringLiteral("Pn81D")), QStringLiteral("7"));
            w->modules().mnuModuleIndexer_Click();
        }
        keepEchoThroughRestart();
        download(args.at(3) == QLatin1String("all") ? "mnuToolsDownloadAll" : "mnuToolsDownloadNew");
        ::kill(::getpid(), SIGKILL);
        return QByteArray();
    });
    if (PartProcess::inPartProcess())
        return;

    struct Case {
        const char* name;
        const char* change; ///< "newer": 7 applied in the editor after the drive took 5
        const char* download;
        const char* taken;
        const char* sent;
    };
    const Case cases[] = {
        {"Download All", "", "all", "Pn81D = 5.000", "5000"},
        {"a newer offset by Download New", "newer", "new", "Pn81D = 7.000", "7000"},
        {"a newer offset by Download All", "newer", "all", "Pn81D = 7.000", "7000"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Noted%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(newOpenProject(title));
        clsPL2Project* project = w->state().CurrentProject();
        trigger("mnuFileSave");
        const QString file = project->FileName();
        trigger("mnuToolsOffline");
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Elsewhere%1").arg(n)));
        const PartProcess::Ending ending = killedAfterTheDownload.runToItsEnd(
            {file, host.slavePath(), QLatin1String(c.change), QLatin1String(c.download)});
        ASSERT_TRUE(ending.killed) << ending.output.toStdString();
        ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QLatin1String(c.sent))
            << ending.output.toStdString();
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);

        const QStringList texts = open(file);
        project = w->state().CurrentProject();
        EXPECT_TRUE(texts.contains(QStringLiteral("The drive took values while project ") + title +
                                   QStringLiteral(" was open, and the project was not saved after it: ") +
                                   QLatin1String(c.taken) +
                                   QStringLiteral(".\rThe project holds them now, marked for download.")))
            << texts.join(u'|').toStdString();
        goOnline();
        host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("0"));
        keepEchoThroughRestart();
        EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QLatin1String(c.sent));
        host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("0"));
        keepEchoThroughRestart();
        EXPECT_TRUE(download("mnuToolsDownloadAll").contains(QStringLiteral("Download All complete!")));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("81D")), QLatin1String(c.sent));
        trigger("mnuFileSave");
        EXPECT_FALSE(QFileInfo::exists(DriveNotes::path(project->ProjectDatabasePath())));
        EXPECT_EQ(savedParameter(file, QStringLiteral("Pn81D")), QLatin1String(c.sent));
        trigger("mnuToolsOffline");
    }
}

// A value note naming a value its parameter cannot hold was not written by the program: the open
// names the note as damaged and takes nothing of it, and Download All goes through.
TEST_F(HomeOffset, ANotedValueItsParameterCannotHoldIsDamage) {
    clsPL2Project* project = w->state().CurrentProject();
    trigger("mnuFileSave");
    const QString file = project->FileName();
    const QString note = DriveNotes::path(project->ProjectDatabasePath());
    trigger("mnuToolsOffline");
    ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Other")));
    {
        QFile out(note);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("Pn103=2147483647\n");
    }
    const QStringList texts = open(file);
    ASSERT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.front().startsWith(QStringLiteral("The note of the values the drive took while project "
                                                        "Axis1 was open is damaged: ") +
                                         note + QStringLiteral("\rPn103 = 2147483647 is outside")))
        << texts.front().toStdString();
    EXPECT_TRUE(open(file).isEmpty());
    goOnline();
    keepEchoThroughRestart();
    EXPECT_TRUE(download("mnuToolsDownloadAll").contains(QStringLiteral("Download All complete!")));
}

// A download whose write of a noted value (the home offset, the inertia ratio) the drive refuses
// leaves the drive holding what it held: the note says so after a kill before Save. The next open
// takes the value the drive took before the download, or nothing where it took none. A write whose
// answer went astray may have been carried out: the note keeps it.
TEST_F(HomeOffset, ARefusedWriteOfANotedValueLeavesTheNoteAsItWas) {
    const PartProcess::Part killedAfterTheRefusal([this](const QStringList& args) {
        script.clear();
        script.acceptAll();
        trigger("mnuToolsOffline");
        script.choosePath(args.at(0));
        trigger("mnuFileOpen");
        const QString line = args.at(1);
        SerialPort::setPortPathResolver([line](int n) { return n == 1 ? line : QString(); });
        trigger("mnuToolsOnline");
        w->modules().mnuModuleIndexer_Click();
        const QString path = args.at(2);
        const bool offset = args.at(3) == QLatin1String("81D");
        if (args.at(4) == QLatin1String("taken before"))
            offset ? void(updateOffset(QStringLiteral("5"))) : storeInertiaRatio();
        // An answer that never comes is waited for a short while only.
        if (args.at(5) == QLatin1String("lost"))
            w->state().Pelta2()->SetTimeOut(300);
        if (path == QLatin1String("editor") || path == QLatin1String("all")) {
            w->modules().mnuModuleEditor_Click();
            editInEditor(editorRowOf(QLatin1String("Pn") + args.at(3)), QStringLiteral("7"));
            download(path == QLatin1String("all") ? "mnuToolsDownloadAll" : "mnuToolsDownloadNew");
        } else if (path == QLatin1String("homing")) {
            if (frmProperties* homing = homingWindowWithOffsetTyped(QStringLiteral("7")))
                homing->cmdOK()->click();
            download("mnuToolsDownloadNew");
        } else if (path == QLatin1String("tuning")) {
            w->modules().mnuModuleTuning_Click();
            QTimer::singleShot(0, [this] {
                auto* frm = windowOf<frmTuning>("frmTuning");
                if (!frm)
                    return;
                frm->vsFG()->enterText(gridRowOf(frm->vsFG(), QStringLiteral("Pn103")),
                                       frmTuning::ValueColumn, QStringLiteral("300"));
                frm->cmdDownload()->click();
                ::kill(::getpid(), SIGKILL);
            });
            trigger("mnuToolsTuning");
        }
        ::kill(::getpid(), SIGKILL);
        return QByteArray();
    });
    if (PartProcess::inPartProcess())
        return;

    using Fault = FakeQx410Engine::Fault;
    struct Case {
        const char* name;
        const char* path; ///< where the value is changed, and the download that sends it ("all":
                          ///< the parameter editor, Download All)
        const char* pn;
        const char* before; ///< "taken before": the drive took a value outside a download first
        const char* taken;  ///< what the open names; none: no value is taken
        /// The drive carries the write out and its answer goes astray: it may hold the value, and
        /// the note keeps it.
        bool lost = false;
    };
    const Case cases[] = {
        {"home offset, parameter editor, Download New", "editor", "81D", "taken before", "Pn81D = 5.000"},
        {"home offset, homing window, Download New", "homing", "81D", "", nullptr},
        {"home offset, homing window, Download New, taken before", "homing", "81D", "taken before",
         "Pn81D = 5.000"},
        {"home offset, parameter editor, Download New, answer lost", "editor", "81D", "taken before",
         "Pn81D = 7.000", true},
        {"inertia ratio, gain tuning window's Download", "tuning", "103", "taken before", "Pn103 = 250"},
        {"inertia ratio, parameter editor, Download New", "editor", "103", "", nullptr},
        {"inertia ratio, parameter editor, Download All", "all", "103", "taken before", "Pn103 = 250"},
    };
    host.engine().setMonitorValue(QStringLiteral("INERTIA"), QStringLiteral("250"));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Refused%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(newOpenProject(title));
        clsPL2Project* project = w->state().CurrentProject();
        trigger("mnuFileSave");
        const QString file = project->FileName();
        trigger("mnuToolsOffline");
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Aside%1").arg(n)));
        const QString write = QStringLiteral("PRM") + QLatin1String(c.pn) + QStringLiteral("=*");
        if (c.lost)
            host.engine().injectFault(write, Fault{Fault::NoAnswer, {}, 0, true}, 1);
        else
            host.engine().injectFault(write,
                                      Fault{Fault::DeviceError, QLatin1String(FakeQx410Engine::OutOfRange)});
        host.engine().clearLog();
        const PartProcess::Ending ending = killedAfterTheRefusal.runToItsEnd(
            {file, host.slavePath(), QLatin1String(c.path), QLatin1String(c.pn), QLatin1String(c.before),
             c.lost ? QStringLiteral("lost") : QString()});
        ASSERT_TRUE(ending.killed) << ending.output.toStdString();
        host.engine().clearFaults();
        // The download reached the write.
        ASSERT_FALSE(parameterWrites({c.pn}).isEmpty()) << ending.output.toStdString();
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);

        const QStringList texts = open(file);
        const QStringList tookValues = texts.filter(QStringLiteral("The drive took values"));
        if (c.taken)
            EXPECT_EQ(tookValues,
                      QStringList{QStringLiteral("The drive took values while project ") + title +
                                  QStringLiteral(" was open, and the project was not saved after it: ") +
                                  QLatin1String(c.taken) +
                                  QStringLiteral(".\rThe project holds them now, marked for download.")})
                << texts.join(u'|').toStdString();
        else
            EXPECT_EQ(tookValues, QStringList()) << texts.join(u'|').toStdString();
        trigger("mnuToolsOffline");
    }
}

} // namespace
