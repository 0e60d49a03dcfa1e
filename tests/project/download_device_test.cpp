/*
 * Runs the project's downloads against child doubles and a fake module and compares the exact
 * order of child calls and device commands. A child's Download call sends its data, and a table is
 * followed by a store command of its own, while parameters need the closing reset. The log, filled
 * from both sides through syncDevice, gives the sequence; the dirty flags, the DownloadComplete
 * signal and the return value show what the project believes has reached the module. Most tests
 * run several cases on one project, so each case has to undo its faults before the next begins.
 */
#include "project/ProjectDoubles.h"
#include "support/KindSignals.h"

#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using Fault = FakeQx410Engine::Fault;

/// A project of child doubles with the real device object online with the fake module. The log
/// interleaves the children's calls with the command lines the module received ("dev:<line>"),
/// so one list shows the whole sequence.
class ProjectDownload : public DeviceFixture<> {
protected:
    // The device goes online before the project exists, and the log is emptied last, so calls
    // recorded while the project is built do not count towards a test.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DeviceFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(goOnline());
        // Pulls the waiting device lines into the log ahead of the child call about to be
        // recorded. Without it they would all be added at the end, when sequence() is called, and
        // the interleaving would be lost.
        log.beforeEach = [this] { syncDevice(); };
        project =
            std::make_unique<clsPL2Project>(state.session(), doublesFactory(log), QStringLiteral("unused"));
        c = std::make_unique<Children>(*project);
        log.calls.clear();
    }

    void TearDown() override {
        // The hook reads the engine through the fixture's host, so it is taken off before the base
        // class tears that down.
        log.beforeEach = nullptr;
        DeviceFixture::TearDown();
    }

    // Copies the lines not yet seen: with seenLines at 3 and five lines received, those at index 3
    // and 4 are added and seenLines becomes 5. This relies on the engine's list growing at its end
    // and not being emptied during a test.
    void syncDevice() {
        const QStringList lines = host.engine().receivedLines();
        for (qsizetype i = seenLines; i < lines.size(); ++i)
            log.calls << QStringLiteral("dev:") + lines.at(i);
        seenLines = lines.size();
    }

    /// The whole sequence so far, device lines included.
    QStringList sequence() {
        syncDevice();
        return log.calls;
    }

    void setDirty(std::initializer_list<ProjectItem*> items) {
        for (ProjectItem* item : items)
            item->setIsDirty(true);
    }

    // Gives class names in the order of data(), which is not the order of sending: homing is sent
    // before overtravel, yet OverTravelItem is listed before HomingItem.
    QStringList dirtyNow() const {
        QStringList out;
        for (ProjectItem* item : c->data())
            if (item->IsDirty())
                out << item->metaObject()->className();
        return out;
    }

    // Declared before the project, so it is destroyed after it: the factory given to the project
    // works on this log.
    CallLog log;
    qsizetype seenLines = 0;
    std::unique_ptr<clsPL2Project> project;
    std::unique_ptr<Children> c;
};

// A zone table is complete once stored, so it causes no reset, while a tuning change does. The
// "everything" case fixes the full order, tables first, and shows a single reset however many
// parameter groups were sent.
TEST_F(ProjectDownload, DownloadNewSendsOnlyDirtyItemsInItsFixedOrder) {
    struct Case {
        const char* name;
        std::function<void(Children&)> dirty;
        QStringList expect;
    };
    const Case cases[] = {
        {"nothing dirty: nothing sent, no reset", [](Children&) {}, {}},
        {"only the zone table: sent and stored, no reset",
         [](Children& k) { k.zone->setIsDirty(true); },
         {"Zone.Download(0)", "dev:0ZONESTORE"}},
        {"a parameter group: one reset at the end",
         [](Children& k) { k.tuning->setIsDirty(true); },
         {"Tuning.Download(0)", "dev:0RES"}},
        {"everything",
         [](Children& k) {
             for (ProjectItem* item : k.data())
                 item->setIsDirty(true);
         },
         {"Position.Download(0)", "dev:0PGMSTORE", "Jog.Download(0)", "dev:0JSPDSTORE", "Zone.Download(0)",
          "dev:0ZONESTORE", "Editor.Download(0)", "MechanicalSystem.Download(0)", "Tuning.Download(0)",
          "FlexibleIO.Download(0)", "Homing.Download(0)", "Interface.Download(0)", "OverTravel.Download(0)",
          "dev:0RES"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.dirty(*c);
        // Set even where no item is dirty, so that the check below proves that a download with
        // nothing to send still clears the project's own flag.
        project->setIsDirty(true);
        QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
        // Emptying the calls is enough from the second case on, because sequence() in the case
        // before has already moved seenLines past the older device lines.
        log.calls.clear();
        EXPECT_TRUE(project->Download());
        EXPECT_EQ(sequence(), k.expect);
        EXPECT_EQ(complete.count(), 1);
        EXPECT_FALSE(project->IsDirty());
        EXPECT_EQ(dirtyNow(), QStringList());
    }
}

// The parameters sent take effect only at the reset: when it fails the download fails, and what
// it sent is still to go, the stored table excepted.
TEST_F(ProjectDownload, DownloadNewFailsWhenTheResetFailsAndKeepsItsParametersToGo) {
    // The module still receives the command and then answers it with an error, so the reset
    // appears in the expected sequence although it fails.
    host.engine().injectFault(QStringLiteral("RES"), Fault{Fault::DeviceError, QStringLiteral("E41A")});
    setDirty({c->zone, c->homing, c->overTravel});
    project->setIsDirty(true);
    QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
    EXPECT_FALSE(project->Download());
    EXPECT_EQ(sequence(), (QStringList{"Zone.Download(0)", "dev:0ZONESTORE", "Homing.Download(0)",
                                       "OverTravel.Download(0)", "dev:0RES"}));
    EXPECT_EQ(complete.count(), 0);
    EXPECT_TRUE(project->IsDirty());
    // The zone table is missing here because its store command succeeded before the reset. The two
    // parameter groups were sent as well, but stay dirty.
    EXPECT_EQ(dirtyNow(), (QStringList{"OverTravelItem", "HomingItem"}));
}

TEST_F(ProjectDownload, DownloadNewStopsAtTheFirstFailureKeepingWhatIsNotSent) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QStringList expect;
        QStringList stillDirty;
    };
    // In the first case the index table was stored and loses its flag, the editor failed, and
    // tuning was never reached. In the second the position data was sent but the store was
    // refused, so all three items stay dirty: a table counts as done at the store, not at the
    // sending.
    const Case cases[] = {
        {"the editor fails after the index table was stored",
         [this] { c->editor->downloadResult = false; },
         {"Position.Download(0)", "dev:0PGMSTORE", "Editor.Download(0)"},
         {"EditorItem", "TuningItem"}},
        {"the device refuses to store the index table",
         [this] {
             host.engine().injectFault(QStringLiteral("PGMSTORE"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         {"Position.Download(0)", "dev:0PGMSTORE"},
         {"EditorItem", "TuningItem", "PositionItem"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.fail();
        setDirty({c->position, c->editor, c->tuning});
        project->setIsDirty(true);
        QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
        log.calls.clear();
        EXPECT_FALSE(project->Download());
        EXPECT_EQ(sequence(), k.expect);
        EXPECT_EQ(complete.count(), 0);
        EXPECT_TRUE(project->IsDirty());
        // Both lists are sorted, so the comparison does not depend on the order in which data()
        // returns the children.
        QStringList dirty = dirtyNow();
        dirty.sort();
        QStringList expectDirty = k.stillDirty;
        expectDirty.sort();
        EXPECT_EQ(dirty, expectDirty);
        // A failed download leaves its fault and its flags behind, so both are cleared by hand to
        // give the next case a fresh start.
        host.engine().clearFaults();
        c->editor->downloadResult = true;
        for (ProjectItem* item : c->data())
            item->setIsDirty(false);
    }
}

// The children are called with 1 here and with 0 by Download(). Position and jog are sent although
// they are clean, and tuning and homing get no Download call of their own, yet their flags must be
// cleared after the reset.
TEST_F(ProjectDownload, DownloadAllSendsEverythingThenResetsAndClearsEveryFlag) {
    setDirty({c->tuning, c->zone, c->homing});
    project->setIsDirty(true);
    QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
    EXPECT_TRUE(project->DownloadAll());
    EXPECT_EQ(sequence(), (QStringList{"Position.Download(1)", "dev:0PGMSTORE", "Jog.Download(1)",
                                       "dev:0JSPDSTORE", "Zone.Download(1)", "dev:0ZONESTORE",
                                       "Editor.Download(1)", "MechanicalSystem.Download(1)", "dev:0RES"}));
    EXPECT_EQ(complete.count(), 1);
    EXPECT_FALSE(project->IsDirty());
    EXPECT_EQ(dirtyNow(), QStringList());
}

// A table the module has stored is in step whatever fails after it; every other flag stays, and
// every data set not in the module's stored memory is marked as the module lacking it.
TEST_F(ProjectDownload, DownloadAllStopsAtAFailingStepAndKeepsTheFlagsOfWhatIsNotStored) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        QStringList expect;
        QStringList dirty; ///< of the editor and the zone table, both marked before
    };
    // The ModuleWasReset calls show where the data stopped being stored. When the jog table fails,
    // position is already stored and is left out, while jog, zone, editor and mechanical system
    // are told. When the final reset fails, all three tables are stored, so just the editor and
    // the mechanical system are told.
    const Case cases[] = {
        {"the jog table fails",
         [this] { c->jog->downloadResult = false; },
         {"Position.Download(1)", "dev:0PGMSTORE", "Jog.Download(1)", "Jog.ModuleWasReset",
          "Zone.ModuleWasReset", "Editor.ModuleWasReset", "MechanicalSystem.ModuleWasReset"},
         {"EditorItem", "ZoneItem"}},
        {"the zone table is not stored",
         [this] {
             host.engine().injectFault(QStringLiteral("ZONESTORE"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         {"Position.Download(1)", "dev:0PGMSTORE", "Jog.Download(1)", "dev:0JSPDSTORE", "Zone.Download(1)",
          "dev:0ZONESTORE", "Zone.ModuleWasReset", "Editor.ModuleWasReset",
          "MechanicalSystem.ModuleWasReset"},
         {"EditorItem", "ZoneItem"}},
        // Parameters sent without the reset that applies them: every parameter is still to go.
        {"the mechanical system fails",
         [this] { c->mechanical->downloadResult = false; },
         {"Position.Download(1)", "dev:0PGMSTORE", "Jog.Download(1)", "dev:0JSPDSTORE", "Zone.Download(1)",
          "dev:0ZONESTORE", "Editor.Download(1)", "MechanicalSystem.Download(1)", "Editor.ModuleWasReset",
          "MechanicalSystem.ModuleWasReset"},
         {"EditorItem"}},
        {"the reset fails",
         [this] {
             host.engine().injectFault(QStringLiteral("RES"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         {"Position.Download(1)", "dev:0PGMSTORE", "Jog.Download(1)", "dev:0JSPDSTORE", "Zone.Download(1)",
          "dev:0ZONESTORE", "Editor.Download(1)", "MechanicalSystem.Download(1)", "dev:0RES",
          "Editor.ModuleWasReset", "MechanicalSystem.ModuleWasReset"},
         {"EditorItem"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.fail();
        // The zone table is marked again for each case, because a case that gets past its store
        // command clears the flag.
        setDirty({c->editor, c->zone});
        project->setIsDirty(true);
        QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
        log.calls.clear();
        EXPECT_FALSE(project->DownloadAll());
        EXPECT_EQ(sequence(), k.expect);
        EXPECT_EQ(complete.count(), 0);
        EXPECT_TRUE(project->IsDirty());
        EXPECT_EQ(dirtyNow(), k.dirty);
        host.engine().clearFaults();
        c->jog->downloadResult = true;
        c->mechanical->downloadResult = true;
    }
}

// The double emits a progress signal from within its Download, as a real row loop would. The order
// of the two entries in "seen" proves that the receiver runs during the emit and not after the
// loop.
TEST_F(ProjectDownload, TheMainWindowSeesProgressInsideTheRowLoopAndTheProjectIsBusyMeanwhile) {
    QStringList seen;
    c->zone->onDownload = [&] {
        emit c->zone->transferProgress(ChildKind::Zone, false, 1, 32);
        seen << QStringLiteral("zone loop goes on");
    };
    QObject::connect(
        KindSignals::of(project.get(), ChildKind::Zone), &KindSignals::downloading, [&](qint16 r, qint16 n) {
            // Busy() is put into the text as a number, so "busy 1" means that the state reported
            // itself busy at that moment.
            seen << QStringLiteral("main window %1 of %2, busy %3").arg(r).arg(n).arg(state.Busy());
            // Replacing the project while its download runs is refused.
            EXPECT_FALSE(state.setCurrentProject(nullptr));
        });
    c->zone->setIsDirty(true);
    EXPECT_TRUE(project->Download());
    EXPECT_EQ(seen, (QStringList{"main window 1 of 32, busy 1", "zone loop goes on"}));
    // The busy state must end with the download, or the project could not be replaced afterwards.
    EXPECT_FALSE(state.Busy());
}

// The expected factor is counts * 4 / Pn202 * Pn203 / 1000. With 2048 counts, 4 and 1 that gives
// 2.048; with 8192 counts, 3 and 7 about 76.459. A zero Pn202, which would be the divisor, an
// encoder without a count and any failed read all give -1.
TEST_F(ProjectDownload, ReferenceSpeedFactorFromEncoderAndGearRatio) {
    struct Case {
        const char* name;
        QString pn202, pn203, encoderWord;
        // Names the read that is to fail; when empty, all three reads get an answer.
        QString faultKey;
        float expect;
    };
    const Case cases[] = {
        {"2048 counts, Pn202 4, Pn203 1", "4", "1", "0000000D", {}, 2.048f},
        {"8192 counts, Pn202 3, Pn203 7", "3", "7", "0000000F", {}, 8192.0f * 4 / 3 * 7 / 1000},
        {"Pn202 is 0", "0", "1", "0000000D", {}, -1.0f},
        {"encoder gives no count", "4", "1", "00000000", {}, -1.0f},
        {"Pn202 read fails", "4", "1", "0000000D", "PRM202", -1.0f},
        {"Pn203 read fails", "4", "1", "0000000D", "PRM203", -1.0f},
        {"encoder read fails", "4", "1", "0000000D", "PGTYPE", -1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        host.engine().setParameter(QStringLiteral("202"), k.pn202);
        host.engine().setParameter(QStringLiteral("203"), k.pn203);
        host.engine().setIdentity(QStringLiteral("PGTYPE"), k.encoderWord);
        if (!k.faultKey.isEmpty())
            host.engine().injectFault(k.faultKey, Fault{Fault::DeviceError, QStringLiteral("E41A")});
        EXPECT_FLOAT_EQ(project->GetReferenceSpeedFactor(), k.expect);
        // Without this the failing read of one case would also fail in the next and hide which
        // read that case is about.
        host.engine().clearFaults();
    }
}

} // namespace
