// The rigidity level against the fake module: the gains a level change gives the module become the
// project's when the user takes them, and a level chosen offline is a change of the project that the
// downloads send and the project file keeps. The inertia ratio the module stores is the project's
// alike.

#include "e2e/ProgramFixture.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"

#include "editor/frmInertiaRatio.h"
#include "editor/frmTuning.h"
#include "platform/WindowList.h"
#include "support/WorkingCopy.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

const QString kLevelQuestion =
    QStringLiteral("Rigidity setting will be changed to 7.\r(Note: Parameters 100, 101, 102, and 401 will be "
                   "changed based on rigidity.)\rDo you wish to change rigidity setting?");
const QString kGainsQuestion = QStringLiteral(
    "Rigidity setting changed successfully.\rDo you wish to update Gain Tuning parameter values?");
const QString kNothingNew = QStringLiteral(
    "No new changes have been committed!\rNew items must be changed and committed before download!");
const QString kGainsNotStored =
    QStringLiteral("The disk holding the project is full!\rThe gain tuning values of the new rigidity "
                   "setting were not stored in the project.");
const QString kLevelStillToGo =
    QStringLiteral("\rRigidity setting 7 is still to be sent: Download New sends it.");

class Rigidity : public RunningProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(RunningProgram::SetUp());
        // A module holds a notch frequency in its range (a parameter never set reads 0 here).
        host.engine().setParameter(QStringLiteral("409"), QStringLiteral("2000"));
    }
    static frmTuning* tuningWindow() {
        return qobject_cast<frmTuning*>(WindowList::findByType(QStringLiteral("frmTuning")));
    }
    clsPL2Project& project() const { return *w->state().CurrentProject(); }

    /// The gain tuning window shown; `work` runs in it once it shows, then OK closes it.
    void inTuningWindow(const std::function<void(frmTuning&)>& work) {
        w->modules().mnuModuleTuning_Click();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            frmTuning* frm = tuningWindow();
            ASSERT_NE(frm, nullptr);
            work(*frm);
            if (tuningWindow())
                frm->cmdOK()->click();
            shown = true;
        });
        trigger("mnuToolsTuning");
        ASSERT_TRUE(shown);
    }
    /// "High Rigidity [7/10]" chosen in the window.
    static void chooseLevel7(frmTuning& frm) {
        frm.cmbRigidity()->setCurrentIndex(6);
        emit frm.cmbRigidity()->activated(6);
    }
    static bool type(frmTuning& frm, const QString& pn, const QString& text) {
        const int row = gridRowOf(frm.vsFG(), pn);
        return row > 0 && frm.vsFG()->enterText(row, frmTuning::ValueColumn, text);
    }
    /// "value|Dirty" of the record of `pn` in the working copy.
    QString record(const QString& pn) const {
        return storedParameter(pn) + u'|' + storedParameter(pn, "Dirty");
    }
    /// The "pending rigidity" value of a project file, or "<none>" without the record.
    static QString storedLevel(const QString& file) {
        Database db = Database::open(file, true);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")).toLower() == QLatin1String("pending rigidity"))
                return rs.text(QStringLiteral("value"));
        return QStringLiteral("<none>");
    }
    /// The gain writes and rigidity levels among the lines the module received.
    QStringList gainsAndLevels() {
        QStringList lines;
        for (const QString& line : host.engine().receivedLines())
            if ((line.startsWith(QLatin1String("0STIFF")) && line.size() > 6) ||
                line.startsWith(QLatin1String("0PRM100=")) || line.startsWith(QLatin1String("0PRM101=")) ||
                line.startsWith(QLatin1String("0PRM102=")) || line.startsWith(QLatin1String("0PRM401=")))
                lines << line;
        return lines;
    }
    /// The inertia ratio window: "---->" stores the identified ratio, then Exit.
    void storeInertiaRatio() {
        bool stored = false;
        QTimer::singleShot(0, [&] {
            auto* frm = windowOf<frmInertiaRatio>("frmInertiaRatio");
            ASSERT_NE(frm, nullptr);
            frm->cmdSet()->click();
            frm->cmdExit()->click();
            stored = true;
        });
        trigger("mnuToolsInertiaRatio");
        ASSERT_TRUE(stored);
    }
    /// Download All from the menu.
    void downloadAll() {
        keepEchoThroughRestart();
        trigger("mnuToolsDownloadAll");
    }
    /// Download All on a fresh module log: it ends complete.
    void expectDownloadAllCompletes() {
        host.engine().clearLog();
        downloadAll();
        const QStringList texts = shownSinceLastLook();
        EXPECT_EQ(texts.last(), QStringLiteral("Download All complete!")) << texts.join(u'|').toStdString();
    }
    /// Another project, then `file` opened again.
    void reopen(const QString& file) {
        newProject(QStringLiteral("Other%1").arg(++m_others));
        script.choosePath(file);
        trigger("mnuFileOpen");
        ASSERT_EQ(project().FileName(), file);
    }

private:
    int m_others = 0;
};

// Yes to "update Gain Tuning parameter values?" makes the module's new gains the project's: every
// window shows them, they are saved with the project and no download writes the old ones back.
TEST_F(Rigidity, TheGainsOfAnAcceptedLevelBecomeTheProjects) {
    const FakeQx410Engine::RigidityGains level7 = FakeQx410Engine::gainsOfRigidity(7);
    const QStringList newGains = {
        QStringLiteral("0PRM100=%1").arg(level7.pn100), QStringLiteral("0PRM101=%1").arg(level7.pn101),
        QStringLiteral("0PRM102=%1").arg(level7.pn102), QStringLiteral("0PRM401=%1").arg(level7.pn401)};
    script.acceptAll();
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    trigger("mnuFileSave");
    goOnline();
    // A gain of the user's, then level 7 and the window's Download: the level goes after it.
    inTuningWindow([&](frmTuning& frm) {
        ASSERT_TRUE(type(frm, QStringLiteral("Pn100"), QStringLiteral("45")));
        chooseLevel7(frm);
        frm.cmdDownload()->click();
    });
    ASSERT_TRUE(shownSinceLastLook().contains(kGainsQuestion)); // answered Yes
    EXPECT_EQ(gainsAndLevels(), (QStringList{QStringLiteral("0PRM100=45"), QStringLiteral("0STIFF7")}));

    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn100")), QString::number(level7.pn100));
    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn401")), QString::number(level7.pn401));
    EXPECT_EQ(record(QStringLiteral("Pn100")), QStringLiteral("%1|0").arg(level7.pn100));
    EXPECT_EQ(record(QStringLiteral("Pn101")), QStringLiteral("%1|0").arg(level7.pn101));
    EXPECT_TRUE(project().ProjectNeedsSaving());
    EXPECT_TRUE(project().NeedsSaving());
    // In step with the module: nothing to download.
    trigger("mnuToolsDownloadNew");
    EXPECT_EQ(shownSinceLastLook(), QStringList{kNothingNew});

    expectDownloadAllCompletes();
    EXPECT_EQ(gainsAndLevels(), newGains);

    // Saved and opened again, the project holds them.
    trigger("mnuFileSave");
    ASSERT_NO_FATAL_FAILURE(reopen(file));
    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn102")), QString::number(level7.pn102));
    EXPECT_EQ(project().Tuning()->GetBlockMatrix().cell(ParameterColumn::Value, 1),
              QString::number(level7.pn100));
    EXPECT_EQ(project().WhatIsDirty(), QString());
}

// A level chosen offline: Download All sends it after the parameters, with the offer of the gains,
// or drops it on Cancel; Download New offers and sends it alone; the project file keeps it through
// a save and an opening until it is sent or dropped.
TEST_F(Rigidity, ALevelChosenOfflineIsAChangeTheDownloadsSendAndTheFileKeeps) {
    struct Case {
        const char* name;
        bool reopened;    ///< saved and opened again before going online
        const char* menu; ///< the download
        bool cancel;      ///< Cancel at the level question
        QStringList levels;
    };
    const Case cases[] = {
        {"Download All", false, "mnuToolsDownloadAll", false, {"0STIFF7"}},
        {"Download All, the level dropped", false, "mnuToolsDownloadAll", true, {}},
        {"Download New alone", false, "mnuToolsDownloadNew", false, {"0STIFF7"}},
        {"Download New after a save and an opening", true, "mnuToolsDownloadNew", false, {"0STIFF7"}},
        {"Download All after a save and an opening", true, "mnuToolsDownloadAll", false, {"0STIFF7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        script.acceptAll();
        const QString file =
            newProject(QString::fromLatin1(c.name).replace(u' ', u'_').remove(u',')) + QStringLiteral(".qdx");
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        if (w->state().IsOnline())
            trigger("mnuToolsOffline");
        // A project made from the template has no level kept, and nothing to send.
        EXPECT_FALSE(project().Tuning()->ChangedRigidity());
        EXPECT_EQ(project().WhatIsDirty(), QString());

        ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7)); // "will be changed during download": OK
        EXPECT_EQ(project().WhatIsDirty(), QStringLiteral("Gain and Tuning parameters"));
        EXPECT_TRUE(project().ProjectNeedsSaving());
        if (c.reopened) {
            trigger("mnuFileSave");
            EXPECT_EQ(storedLevel(file), QStringLiteral("7"));
            ASSERT_NO_FATAL_FAILURE(reopen(file));
            EXPECT_TRUE(project().Tuning()->ChangedRigidity());
            EXPECT_EQ(project().Tuning()->GetRigidity(), 7);
            EXPECT_EQ(project().WhatIsDirty(), QStringLiteral("Gain and Tuning parameters"));
            EXPECT_FALSE(project().ProjectNeedsSaving());
        }

        goOnline();
        shownSinceLastLook();
        if (c.cancel)
            script.answer(vb::vbOK).answer(vb::vbCancel);
        if (QLatin1String(c.menu) == QLatin1String("mnuToolsDownloadAll"))
            downloadAll();
        else
            trigger(c.menu);
        const QStringList texts = shownSinceLastLook();
        EXPECT_TRUE(texts.contains(kLevelQuestion)) << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.contains(kGainsQuestion), !c.levels.isEmpty()) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.last().endsWith(QStringLiteral(" complete!"))) << texts.join(u'|').toStdString();
        QStringList levels;
        const QStringList lines = host.engine().receivedLines();
        for (const QString& line : lines)
            if (line.startsWith(QLatin1String("0STIFF")) && line.size() > 6)
                levels << line;
        EXPECT_EQ(levels, c.levels);
        if (!levels.isEmpty()) {
            // After every parameter, before the reset; the gains are read back after it.
            const qsizetype at = lines.indexOf(levels.first());
            EXPECT_LT(lines.lastIndexOf(QRegularExpression(QStringLiteral("^0PRM[0-9A-F]{3}="))), at);
            EXPECT_GT(lines.indexOf(QStringLiteral("0PRM100"), at), at);
            if (QLatin1String(c.menu) == QLatin1String("mnuToolsDownloadAll")) {
                EXPECT_GT(lines.lastIndexOf(QStringLiteral("0RES")), at);
            }
            EXPECT_EQ(host.engine().parameter(QStringLiteral("100")),
                      QString::number(FakeQx410Engine::gainsOfRigidity(7).pn100));
        }

        // Sent or dropped, the level is no longer to go, and the file kept will not send it again.
        EXPECT_FALSE(project().Tuning()->ChangedRigidity());
        trigger("mnuToolsDownloadNew");
        EXPECT_EQ(shownSinceLastLook(), QStringList{kNothingNew});
        EXPECT_TRUE(project().ProjectNeedsSaving());
        trigger("mnuFileSave");
        EXPECT_NE(storedLevel(file), QStringLiteral("7"));
        ASSERT_NO_FATAL_FAILURE(reopen(file));
        EXPECT_FALSE(project().Tuning()->ChangedRigidity());
        EXPECT_EQ(project().WhatIsDirty(), QString());
    }
}

// A level the module refuses fails Download All before its reset and stays to be sent.
TEST_F(Rigidity, ALevelTheModuleRefusesFailsDownloadAllAndStaysPending) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
    goOnline();
    shownSinceLastLook();
    host.engine().injectFault(QStringLiteral("STIFF7"), {FakeQx410Engine::Fault::DeviceError,
                                                         QLatin1String(FakeQx410Engine::OutOfRange)});
    downloadAll();
    const QStringList texts = shownSinceLastLook();
    EXPECT_EQ(texts.last(), QStringLiteral("Error downloading data to controller!"))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(w->sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Tuning Parameters Download Failed"));
    EXPECT_FALSE(host.engine().receivedLines().contains(QStringLiteral("0RES")));
    EXPECT_TRUE(project().Tuning()->ChangedRigidity());
    EXPECT_EQ(project().Tuning()->GetRigidity(), 7);
    EXPECT_TRUE(project().WhatIsDirty().contains(QStringLiteral("Gain and Tuning parameters")));
}

// A full disk at Yes to "update Gain Tuning parameter values?": the project keeps its old gains and
// the level stays to be sent, so the next download sends it after them and the module keeps the
// level's gains; the status bar tells the failure and Save has nothing to claim.
TEST_F(Rigidity, GainsTheWorkingCopyRefusesLeaveTheLevelPending) {
    const FakeQx410Engine::RigidityGains level7 = FakeQx410Engine::gainsOfRigidity(7);
    script.acceptAll();
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
    trigger("mnuFileSave");
    goOnline();
    shownSinceLastLook();
    const QString oldPn100 = project().Editor()->GetParameterValue(QStringLiteral("Pn100"));
    ASSERT_NE(oldPn100, QString::number(level7.pn100));
    const QString oldRecord = record(QStringLiteral("Pn100"));

    // The working copy fills up once the gains are offered; the status is read as the handler
    // yields after the refused commit.
    std::optional<WorkingCopy::FullTable> full;
    QString statusAfterCommit;
    Yield::setHook([&] {
        const QStringList texts = script.texts();
        if (!full && texts.contains(kGainsQuestion))
            full.emplace(project().ProjectDatabasePath(), "tblParameters");
        else if (full && statusAfterCommit.isEmpty() && texts.last() == kGainsNotStored)
            statusAfterCommit = w->sbStatusBar()->panelText(1);
        QCoreApplication::processEvents();
    });
    {
        const auto restore = qScopeGuard([&] {
            Yield::setHook({});
            full.reset();
        });
        trigger("mnuToolsDownloadNew");
    }
    const QStringList texts = shownSinceLastLook();
    // The question, the full disk in the user's words, and an ending that says the level is to go.
    ASSERT_GE(texts.size(), 3) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.mid(texts.size() - 3),
              (QStringList{kGainsQuestion, kGainsNotStored,
                           QStringLiteral("Download New complete!") + kLevelStillToGo}))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(statusAfterCommit, QStringLiteral("System Status: Tuning Parameters Upload Failed"));
    EXPECT_EQ(w->sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Download Complete, Rigidity Pending"));

    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn100")), oldPn100);
    EXPECT_EQ(record(QStringLiteral("Pn100")), oldRecord);
    EXPECT_TRUE(project().Tuning()->ChangedRigidity());
    EXPECT_EQ(project().Tuning()->GetRigidity(), 7);
    EXPECT_TRUE(project().WhatIsDirty().contains(QStringLiteral("Gain and Tuning parameters")));
    // Nothing was written: nothing to save, and the file still holds the level.
    EXPECT_FALSE(project().NeedsSaving());
    trigger("mnuFileSave");
    EXPECT_FALSE(w->sbStatusBar()->panelText(1).contains(QStringLiteral("saved")));
    EXPECT_EQ(storedLevel(file), QStringLiteral("7"));

    // Download All sends the level again after the old gains; taken now, they are the project's.
    expectDownloadAllCompletes();
    const QStringList lines = gainsAndLevels();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral("0STIFF7")) << lines.join(u'|').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), QString::number(level7.pn100));
    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn100")), QString::number(level7.pn100));
    EXPECT_EQ(record(QStringLiteral("Pn100")), QStringLiteral("%1|0").arg(level7.pn100));
    EXPECT_FALSE(project().Tuning()->ChangedRigidity());
    trigger("mnuToolsDownloadNew");
    EXPECT_EQ(shownSinceLastLook(), QStringList{kNothingNew});
}

// The same full disk during Download All: every row and the reset went through, and the ending says
// so, with the level that is still to go; the next Download New sends it and ends plainly.
TEST_F(Rigidity, DownloadAllWhoseGainsTheWorkingCopyRefusesEndsWithTheLevelStillToGo) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
    goOnline();
    shownSinceLastLook();
    std::optional<WorkingCopy::FullTable> full;
    Yield::setHook([&] {
        if (!full && script.texts().contains(kGainsQuestion))
            full.emplace(project().ProjectDatabasePath(), "tblParameters");
        QCoreApplication::processEvents();
    });
    {
        const auto restore = qScopeGuard([&] {
            Yield::setHook({});
            full.reset();
        });
        downloadAll();
    }
    // (The line follows the template's serial rate after the reset, and says so before the end.)
    const QStringList texts = shownSinceLastLook();
    const qsizetype asked = texts.indexOf(kGainsQuestion);
    ASSERT_GE(asked, 0) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.value(asked + 1), kGainsNotStored) << texts.join(u'|').toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Download All complete!") + kLevelStillToGo)
        << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().receivedLines().count(QStringLiteral("0RES")), 1);
    EXPECT_TRUE(project().Tuning()->ChangedRigidity());

    // Taken this time, the level is sent and the ending is plain again.
    host.engine().clearLog();
    const QStringList again = download("mnuToolsDownloadNew");
    EXPECT_EQ(again.last(), QStringLiteral("Download New complete!")) << again.join(u'|').toStdString();
    EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0STIFF7")));
    EXPECT_FALSE(project().Tuning()->ChangedRigidity());
}

// The module took the level and the gains it derived from it could not be read back: silent from
// the read of Pn103 on, or refusing that read. The ending says so and what to do, nothing else is
// shown after the question, and the level still goes after the project's gains at the next download.
TEST_F(Rigidity, ALevelWhoseGainsCannotBeReadBackSaysTheGainsShownAreNotTheModules) {
    const QString notReadBack = QStringLiteral(
        "\rThe controller took rigidity setting 7, but its new gain tuning values could not be "
        "read back: the values shown are not the controller's.\rUpload Gain Tuning Parameters "
        "to take them into the project.");
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    // The gains are read in the group's row order: the module answers the reads before Pn103's.
    const BlockMatrix rows = project().Tuning()->GetBlockMatrix();
    int beforePn103 = -1;
    for (int row = 1; row <= rows.Rows(); ++row)
        if (rows.cell(ParameterColumn::Pn, row) == QLatin1String("Pn103"))
            beforePn103 = row - 1;
    ASSERT_GT(beforePn103, 0);

    const struct {
        const char* name;
        bool silent;     ///< else the module refuses the read of Pn103
        bool fromWindow; ///< the tuning window's Download, else Download New
        const char* ending;
    } cases[] = {
        {"silent, the window's Download", true, true, "Download Tuning Parameters complete!"},
        {"refused, Download New", false, false, "Download New complete!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!w->state().IsOnline()) {
            ASSERT_NO_FATAL_FAILURE(goOnline());
        }
        shownSinceLastLook();
        if (!c.silent)
            host.engine().injectFault(
                QStringLiteral("PRM103"),
                {FakeQx410Engine::Fault::DeviceError, QLatin1String(FakeQx410Engine::UnknownCommand)}, 1);
        // Yes to the question, and the module then answers the reads before Pn103's only.
        script.whenShown([&](const MessageRecord& box) {
            if (c.silent && box.text == kGainsQuestion)
                host.engine().setSilenceAfter(beforePn103);
        });
        if (c.fromWindow) {
            ASSERT_NO_FATAL_FAILURE(inTuningWindow([](frmTuning& frm) {
                chooseLevel7(frm);
                frm.cmdDownload()->click();
            }));
        } else {
            ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
            trigger("mnuToolsDownloadNew");
        }
        script.whenShown({});
        host.engine().setSilenceAfter(-1);
        host.engine().clearFaults();
        EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0STIFF7")));

        const QList<MessageRecord> boxes = script.boxes();
        qsizetype asked = -1;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            if (boxes[i].text == kGainsQuestion)
                asked = i;
        ASSERT_GE(asked, 0) << script.texts().join(u'|').toStdString();
        ASSERT_GT(boxes.size(), asked + 1) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes[asked + 1].text, QLatin1String(c.ending) + notReadBack)
            << script.texts().join(u'|').toStdString();
        EXPECT_EQ(boxes[asked + 1].icon(), vb::vbExclamation);
        EXPECT_TRUE(project().Tuning()->ChangedRigidity());
        EXPECT_EQ(project().Tuning()->GetRigidity(), 7);
    }
}

// The box's advice followed: an upload of the gains, committed, makes them the project's, and the
// module holds the level it took, so Download New neither asks about it nor sends it again. An
// upload the user does not commit leaves the level to be sent.
TEST_F(Rigidity, AnUploadOfTheGainsOfALevelTakenSettlesTheLevel) {
    const struct {
        const char* name;
        const char* upload;
        bool commit;
    } cases[] = {
        {"Upload Gain Tuning Parameters committed", "mnuToolsUploadParameterTuning", true},
        {"Upload All Parameters committed", "mnuToolsUploadParameterAll", true},
        {"Upload Gain Tuning Parameters not committed", "mnuToolsUploadParameterTuning", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        script.acceptAll();
        newProject(QStringLiteral("Settled%1").arg(++n));
        if (!w->state().IsOnline()) {
            ASSERT_NO_FATAL_FAILURE(goOnline());
        }
        // The module takes level 7 and refuses the read of Pn103 among its new gains.
        host.engine().injectFault(
            QStringLiteral("PRM103"),
            {FakeQx410Engine::Fault::DeviceError, QLatin1String(FakeQx410Engine::UnknownCommand)}, 1);
        ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
        keepEchoThroughRestart();
        trigger("mnuToolsDownloadNew");
        host.engine().clearFaults();
        ASSERT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0STIFF7")));
        ASSERT_TRUE(project().Tuning()->ChangedRigidity());

        script.clear();
        script.answer(vb::vbYes).answer(c.commit ? vb::vbYes : vb::vbNo);
        script.acceptAll();
        w->modules().mnuModuleTuning_Click();
        triggerClosingParameterWindows(c.upload);
        const QStringList uploaded = script.texts();
        ASSERT_TRUE(uploaded.filter(QStringLiteral("Commit uploaded data to project?")).size() == 1)
            << uploaded.join(u'|').toStdString();
        EXPECT_EQ(project().Tuning()->ChangedRigidity(), !c.commit);

        // Another gain changed in the window, so that Download New has the tuning group to send.
        ASSERT_NO_FATAL_FAILURE(inTuningWindow([](frmTuning& frm) {
            const int row = gridRowOf(frm.vsFG(), QStringLiteral("Pn101"));
            ASSERT_GT(row, 0);
            const qint64 held = frm.vsFG()->cellText(row, frmTuning::ValueColumn).toLongLong();
            EXPECT_TRUE(type(frm, QStringLiteral("Pn101"), QString::number(held + 1)));
        }));
        keepEchoThroughRestart();
        host.engine().clearLog();
        script.clear();
        script.acceptAll();
        trigger("mnuToolsDownloadNew");
        const QStringList texts = script.texts();
        EXPECT_EQ(texts.contains(kLevelQuestion), !c.commit) << texts.join(u'|').toStdString();
        EXPECT_EQ(host.engine().receivedLines().contains(QStringLiteral("0STIFF7")), !c.commit);
        EXPECT_FALSE(parameterWrites({"101"}).isEmpty());
        EXPECT_TRUE(texts.contains(QStringLiteral("Download New complete!")))
            << texts.join(u'|').toStdString();
        EXPECT_FALSE(project().Tuning()->ChangedRigidity());
    }
}

// A reading of the inertia ratio window that falls due while one of its boxes is up waits for the
// box to close: with the module silent from Set on, the failed reading's box follows Set's and
// never opens over it.
TEST_F(Rigidity, AnInertiaRatioReadingDueWhileABoxIsUpWaitsForIt) {
    const QString unconfirmed =
        QStringLiteral("The drive did not confirm the request: the Inertia Ratio may have been set!\rUpload "
                       "Gain Tuning before downloading.");
    const QString readingFailed =
        QStringLiteral("Cannot identify or read inertia ratio!\rCheck communications and retry!");
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    goOnline();
    shownSinceLastLook();

    qsizetype shownWhenDue = -1;
    script.whenShown([&](const MessageRecord& box) {
        auto* frm = windowOf<frmInertiaRatio>("frmInertiaRatio");
        if (box.text != unconfirmed || !frm)
            return;
        // The window's timer comes round while this box is up.
        QSignalSpy due(frm->tmrTimer(), &QTimer::timeout);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !due.isEmpty(); }, 60000));
        shownWhenDue = script.boxes().size();
    });
    bool set = false;
    QTimer::singleShot(0, [&] {
        auto* frm = windowOf<frmInertiaRatio>("frmInertiaRatio");
        ASSERT_NE(frm, nullptr);
        host.engine().setSilenceAfter(0);
        frm->cmdSet()->click();
        set = true;
    });
    trigger("mnuToolsInertiaRatio");
    script.whenShown({});
    host.engine().setSilenceAfter(-1);

    ASSERT_TRUE(set);
    EXPECT_EQ(shownWhenDue, 1);
    EXPECT_EQ(script.mostOpenAtOnce(), 1);
    EXPECT_EQ(script.texts(), (QStringList{unconfirmed, readingFailed}));
    EXPECT_EQ(windowOf<frmInertiaRatio>("frmInertiaRatio"), nullptr);
}

// "---->" in the inertia ratio window: the ratio the module stored into Pn103 is the project's, in
// every window, in step with the module and to be saved, so Download All does not send the old one.
TEST_F(Rigidity, TheInertiaRatioTheModuleStoresBecomesTheProjects) {
    host.engine().setMonitorValue(QStringLiteral("INERTIA"), QStringLiteral("250"));
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    trigger("mnuFileSave");
    ASSERT_NE(project().Editor()->GetParameterValue(QStringLiteral("Pn103")), QStringLiteral("250"));
    goOnline();
    shownSinceLastLook();

    ASSERT_NO_FATAL_FAILURE(storeInertiaRatio());
    EXPECT_EQ(shownSinceLastLook(), QStringList{QStringLiteral("Inertia Ratio was set successfully!")});
    EXPECT_EQ(host.engine().parameter(QStringLiteral("103")), QStringLiteral("250"));

    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn103")), QStringLiteral("250"));
    EXPECT_EQ(record(QStringLiteral("Pn103")), QStringLiteral("250|0"));
    EXPECT_TRUE(project().NeedsSaving());
    ASSERT_NO_FATAL_FAILURE(inTuningWindow([](frmTuning& frm) {
        EXPECT_EQ(
            frm.vsFG()->cellText(gridRowOf(frm.vsFG(), QStringLiteral("Pn103")), frmTuning::ValueColumn),
            QStringLiteral("250"));
    }));
    // Not marked: nothing new to send.
    trigger("mnuToolsDownloadNew");
    EXPECT_EQ(shownSinceLastLook(), QStringList{kNothingNew});

    expectDownloadAllCompletes();
    const QStringList lines = host.engine().receivedLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("0PRM103=250"))) << lines.join(u' ').toStdString();
    EXPECT_FALSE(lines.contains(QRegularExpression(QStringLiteral("^0PRM103=(?!250$)"))))
        << lines.join(u' ').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("103")), QStringLiteral("250"));
}

// The ratio stored but not read back: the read after the store times out, is refused, is no whole
// number, or is a value Pn103 may not hold. The box says that the drive stored it and the project
// could not read it back, and the project keeps its own Pn103, unmarked as before.
TEST_F(Rigidity, AStoredInertiaRatioNotReadBackIsSaidAndLeavesTheProjectAsItWas) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    trigger("mnuFileSave");
    goOnline();
    shownSinceLastLook();
    const QString held = project().Editor()->GetParameterValue(QStringLiteral("Pn103"));
    const QString heldRecord = record(QStringLiteral("Pn103"));
    ASSERT_FALSE(held.isEmpty());
    ASSERT_NE(held, QStringLiteral("250"));
    const QString beyondRule = QStringLiteral("99999");
    ASSERT_TRUE(project().OutOfRange(QStringLiteral("Pn103"), beyondRule, beyondRule).has_value());

    using Fault = FakeQx410Engine::Fault;
    const struct {
        const char* name;
        QString identified;
        std::optional<Fault> fault;
    } cases[] = {
        {"no answer", QStringLiteral("250"), Fault{Fault::NoReply, QString(), 0}},
        {"device error", QStringLiteral("250"),
         Fault{Fault::DeviceError, QLatin1String(FakeQx410Engine::UnknownCommand), 0}},
        {"cut by a NUL", QStringLiteral("250"),
         Fault{Fault::RawReply, QStringLiteral("0PRM103=25") + QChar(0) + QStringLiteral("0"), 0}},
        {"outside Pn103's range", beyondRule, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().setMonitorValue(QStringLiteral("INERTIA"), c.identified);
        host.engine().clearFaults();
        if (c.fault)
            host.engine().injectFault(QStringLiteral("PRM103"), *c.fault, 1);
        ASSERT_NO_FATAL_FAILURE(storeInertiaRatio());
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_EQ(script.boxes()[0].text,
                  QStringLiteral("The drive stored the Inertia Ratio, but the project could "
                                 "not read it back!\rUpload Gain Tuning before downloading."));
        EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
        shownSinceLastLook();
        EXPECT_EQ(host.engine().parameter(QStringLiteral("103")), c.identified);
        EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn103")), held);
        EXPECT_EQ(record(QStringLiteral("Pn103")), heldRecord);
        EXPECT_FALSE(project().NeedsSaving());
        if (!w->state().IsOnline())
            goOnline();
    }
}

// The inertia ratio's boxes say what happened: a ratio the drive stored that the working copy
// refuses was read back and not recorded; a store whose answer never came may have been made.
// Either way the project keeps its own Pn103.
TEST_F(Rigidity, TheInertiaRatioBoxesSayWhatHappened) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    trigger("mnuFileSave");
    goOnline();
    shownSinceLastLook();
    const QString held = project().Editor()->GetParameterValue(QStringLiteral("Pn103"));
    ASSERT_NE(held, QStringLiteral("250"));
    host.engine().setMonitorValue(QStringLiteral("INERTIA"), QStringLiteral("250"));

    {
        WorkingCopy::FullTable full(project().ProjectDatabasePath(), "tblParameters");
        ASSERT_NO_FATAL_FAILURE(storeInertiaRatio());
    }
    QStringList shown = shownSinceLastLook();
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("disk is full"))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("The drive stored the Inertia Ratio, but the project could not "
                                       "record it!\rUpload Gain Tuning before downloading."));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("103")), QStringLiteral("250"));
    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn103")), held);

    using Fault = FakeQx410Engine::Fault;
    Fault lost{Fault::NoReply, QString(), 0};
    lost.carriedOut = true;
    host.engine().setMonitorValue(QStringLiteral("INERTIA"), QStringLiteral("260"));
    host.engine().injectFault(QStringLiteral("TUNESTORE"), lost, 1);
    ASSERT_NO_FATAL_FAILURE(storeInertiaRatio());
    shown = shownSinceLastLook();
    EXPECT_TRUE(
        shown.contains(QStringLiteral("The drive did not confirm the request: the Inertia Ratio may have "
                                      "been set!\rUpload Gain Tuning before downloading.")))
        << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Inertia Ratio failed to set!")));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("103")), QStringLiteral("260"));
    EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn103")), held);
}

// A level the program never writes is named when the project opens and is not sent.
TEST_F(Rigidity, AStoredLevelNoWindowOffersIsNamedAndNotSent) {
    script.acceptAll();
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    ASSERT_NO_FATAL_FAILURE(inTuningWindow(chooseLevel7));
    trigger("mnuFileSave");
    {
        Database db = Database::open(file);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")) == QLatin1String("pending rigidity")) {
                rs.Edit();
                rs.setField(QStringLiteral("value"), QStringLiteral("11"));
                rs.Update();
            }
    }
    shownSinceLastLook();
    ASSERT_NO_FATAL_FAILURE(reopen(file));
    const QStringList texts = shownSinceLastLook();
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("tblMisc, pending rigidity, field value: \"11\"")))
        << texts.join(u'|').toStdString();
    EXPECT_FALSE(project().Tuning()->ChangedRigidity());
    EXPECT_EQ(project().WhatIsDirty(), QString());
}

} // namespace
