/*
 * Runs downloads and uploads of the mechanical system record between a template project and a fake
 * module, with a double in place of the window. A download takes its rows from the project
 * database, sends them and clears their flags; an upload reads the record and the shared
 * parameters, decodes them into the table and passes units and factors to the project. Progress
 * and outcome signals are collected as texts in one list, so a test can check both their order and
 * the last one. Failed or rejected uploads are checked against a copy of the table taken
 * beforehand.
 */
#include "mechanical/TemplateProject.h"
#include "support/KindSignals.h"

#include "support/DeviceFixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace Rec = MechanicalSystemRecord;
using namespace MechanicalFixture;
using Fault = FakeQx410Engine::Fault;

namespace {

// The order matters, since expected writes are built from it: two checksum halves, N1, N2,
// resolution, the code of units, system and encoder, then two halves of the measure. Dropping "Pn"
// with right(3) gives the module's parameter number.
const QStringList kRecord = {"Pn829", "Pn82A", "Pn82B", "Pn82C", "Pn82D", "Pn82E", "Pn82F", "Pn830"};

/// The shipped template's project with the real mechanical system, online with the fake module.
class MechanicalTransfer : public DeviceFixture<> {
protected:
    // The project gets the fixture's state object, so a stop set there by a test reaches a running
    // transfer. The signals are connected after the project is built, because the model belongs to
    // it.
    void SetUp() override {
        DeviceFixture::SetUp();
        goOnline();
        fx = std::make_unique<TemplateProject>(true, &state);
        mech = fx->mech;
        QObject::connect(KindSignals::of(mech), &KindSignals::status,
                         [this](const QString& s) { events << s; });
        QObject::connect(KindSignals::of(mech), &KindSignals::downloading, [this](qint16 r, qint16 t) {
            events << QStringLiteral("down %1/%2").arg(r).arg(t);
        });
        QObject::connect(KindSignals::of(mech), &KindSignals::uploading,
                         [this](qint16 r, qint16 t) { events << QStringLiteral("up %1/%2").arg(r).arg(t); });
        QObject::connect(mech, &MechanicalSystemItem::MechanicalSystemCheckSumFailed,
                         [this] { events << QStringLiteral("CheckSumFailed"); });
        QObject::connect(mech, &MechanicalSystemItem::MechanicalSystemNoCheckSum,
                         [this] { events << QStringLiteral("NoCheckSum"); });
        QObject::connect(mech, &MechanicalSystemItem::MechanicalSystemZeroSystem,
                         [this] { events << QStringLiteral("ZeroSystem"); });
    }
    // The project goes first, because it holds a pointer to the state of the base fixture.
    void TearDown() override {
        fx.reset();
        DeviceFixture::TearDown();
    }

    /// The record the template holds, written into the module as a download would.
    void deviceHoldsTheTemplate() {
        // The module gets the controller value, not the user's value: raw counts and codes as they
        // travel on the line.
        for (const QString& pn : kRecord)
            host.engine().setParameter(pn.right(3), fx->stored(pn).controllerValue);
        // Seven parameters outside the record that an upload reads too. At 3 decimals and seconds,
        // 821 = 10 stands for 10 / 1000 = 0.01 and 81E = 60000 for 60000 / 60 = 1000.
        host.engine().setParameter("202", "8192");
        host.engine().setParameter("203", "10000");
        host.engine().setParameter("81E", "60000");
        host.engine().setParameter("81F", "600");
        host.engine().setParameter("820", "600");
        host.engine().setParameter("821", "10");
        host.engine().setParameter("822", "100");
    }

    /// Writes a consistent record into the module.
    void deviceHolds(const QString& code, float measure, qint16 n1, qint16 n2, qint16 resolution,
                     const QString& checksum = {}) {
        // The measure becomes a digit string that is split after eight characters, the first part
        // for 82F and the rest for 830; the checksum is split the same way over 829 and 82A.
        const QString halves = qx410_utils::Float_To_Dec(measure);
        // Left out, the checksum is computed from the same five values and so matches; a given one
        // is written as it is, which lets a test build a mismatch.
        const QString sum = checksum.isEmpty()
                                ? qx410_utils::Mech_System_Checksum(n1, n2, resolution, measure, code)
                                : checksum;
        host.engine().setParameter("829", sum.left(8));
        host.engine().setParameter("82A", sum.mid(8));
        host.engine().setParameter("82B", QString::number(n1));
        host.engine().setParameter("82C", QString::number(n2));
        host.engine().setParameter("82D", QString::number(resolution));
        host.engine().setParameter("82E", code);
        host.engine().setParameter("82F", halves.left(8));
        host.engine().setParameter("830", halves.mid(8));
    }

    // Only writes carry an equals sign, so this filters reads out of the lines sent.
    QStringList writes() {
        QStringList out;
        for (const QString& line : sent())
            if (line.contains(QLatin1Char('=')))
                out << line;
        return out;
    }

    std::unique_ptr<TemplateProject> fx;
    clsPL2MechanicalSystem* mech = nullptr;
    // Status texts, progress counts and the checksum and zero-system signals, in the order they
    // were raised.
    QStringList events;
};

TEST_F(MechanicalTransfer, DownloadAllSendsTheEightRecordRowsInStoredOrder) {
    // Just two rows are flagged, to show that a full download ignores the flags and sends all
    // eight.
    for (const char* pn : {"Pn82B", "Pn82E"})
        fx->store(pn, "Dirty", "1");
    EXPECT_TRUE(mech->Download(true));
    QStringList expect;
    for (const QString& pn : kRecord)
        expect << QStringLiteral("0PRM%1=%2").arg(pn.right(3), fx->stored(pn).controllerValue);
    EXPECT_EQ(writes(), expect);
    EXPECT_EQ(events, (QStringList{"down 1/8", "down 2/8", "down 3/8", "down 4/8", "down 5/8", "down 6/8",
                                   "down 7/8", "down 8/8", "Download Complete"}));
    // A full download clears the flag of every record row, flagged before or not.
    for (const QString& pn : kRecord)
        EXPECT_EQ(fx->stored(pn).dirty, QStringLiteral("0")) << pn.toStdString();
    EXPECT_EQ(host.engine().parameter("82E"), QStringLiteral("0001"));
}

TEST_F(MechanicalTransfer, DownloadOfChangedDataSendsOnlyFlaggedRecordRows) {
    // Nothing flagged: the table is walked, nothing is sent, and it completes.
    EXPECT_EQ(mech->GetNumberOfNewRows(), 0);
    // Having nothing to send counts as success and still reports completion, but gives no progress
    // event.
    EXPECT_TRUE(mech->Download(false));
    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(events, QStringList{"Download Complete"});

    events.clear();
    // Flagged in reverse on purpose: the rows still go out in stored order, 82C before 830, and
    // progress counts the two flagged rows rather than eight.
    fx->store("Pn830", "Dirty", "1");
    fx->store("Pn82C", "Dirty", "1");
    fx->store("Pn202", "Dirty", "1"); // the editor's row: not this item's to send
    EXPECT_EQ(mech->GetNumberOfNewRows(), 2);
    EXPECT_TRUE(mech->Download(false));
    EXPECT_EQ(writes(),
              (QStringList{"0PRM82C=1", QStringLiteral("0PRM830=") + fx->stored("Pn830").controllerValue}));
    EXPECT_EQ(events, (QStringList{"down 1/2", "down 2/2", "Download Complete"}));
    EXPECT_EQ(mech->GetNumberOfNewRows(), 0);
    EXPECT_EQ(fx->stored("Pn202").dirty, QStringLiteral("1"));
}

TEST_F(MechanicalTransfer, ARejectedWriteOrStopEndsTheDownloadKeepingUnsentFlags) {
    for (const QString& pn : kRecord)
        fx->store(pn, "Dirty", "1");
    // The fault hits the fourth row once. Pn829, Pn82A and Pn82B are already sent and cleared, so
    // 8 - 3 = 5 rows stay flagged, the rejected one among them.
    host.engine().injectFault(QStringLiteral("PRM82C=1"), Fault{Fault::DeviceError, QStringLiteral("E41A")},
                              1);
    EXPECT_FALSE(mech->Download(false));
    EXPECT_EQ(events.last(), QStringLiteral("Download Failed"));
    EXPECT_EQ(fx->stored("Pn82B").dirty, QStringLiteral("0"));
    EXPECT_EQ(fx->stored("Pn82C").dirty, QStringLiteral("1"));
    EXPECT_EQ(fx->stored("Pn830").dirty, QStringLiteral("1"));
    EXPECT_EQ(mech->GetNumberOfNewRows(), 5);

    // Stop pressed while the third of the remaining rows is announced: that row still goes out,
    // the next one is not sent.
    events.clear();
    // The second run counts from 1 over the five rows left, so row 3 is Pn82E. It is announced,
    // sent and cleared, which leaves Pn82F and Pn830.
    QObject::connect(KindSignals::of(mech), &KindSignals::downloading, [this](qint16 row, qint16) {
        if (row == 3)
            state.setStopProcedure(true);
    });
    EXPECT_FALSE(mech->Download(false));
    EXPECT_EQ(events.last(), QStringLiteral("Download Terminated"));
    EXPECT_EQ(mech->GetNumberOfNewRows(), 2);
    state.setStopProcedure(false);
}

TEST_F(MechanicalTransfer, ADatabaseErrorEndsTheDownloadWithItsMessage) {
    ScriptedMessages boxes;
    // The answer has to be queued before the download, which raises the message box while it runs.
    boxes.answer(vb::vbOK);
    // With the database file gone the rows can't be read, so the download fails before anything is
    // sent and reports through a message box instead of a status event.
    QFile::remove(fx->project->ProjectDatabasePath());
    EXPECT_FALSE(mech->Download(true));
    ASSERT_EQ(boxes.boxes().size(), 1);
    EXPECT_TRUE(boxes.boxes().first().text.startsWith(QStringLiteral("clsMechanicalSystem.Download: ")))
        << boxes.boxes().first().text.toStdString();
    EXPECT_EQ(writes(), QStringList());
    EXPECT_EQ(events, QStringList());
}

TEST_F(MechanicalTransfer, AnUploadReadsFifteenParametersAndCountsTheEightRecordRows) {
    deviceHoldsTheTemplate();
    const BlockMatrix before = fx->table();
    EXPECT_TRUE(mech->Upload());
    // Eight record rows and seven shared parameters are read, but the progress events count the
    // record alone.
    EXPECT_EQ(sent().size(), 15);
    EXPECT_EQ(events, (QStringList{"up 1/8", "up 2/8", "up 3/8", "up 4/8", "up 5/8", "up 6/8", "up 7/8",
                                   "up 8/8", "Upload Complete"}));
    // The same record reads back to the same table; every flag is cleared; the window is told.
    BlockMatrix after = fx->table();
    EXPECT_EQ(dirtyPns(after), QStringList());
    // User-unit values come back unformatted (the window shows them with the resolution).
    const QStringList userUnits = {"Pn81E", "Pn81F", "Pn820", "Pn821", "Pn822"};
    // Rows of the table count from 1, so the last one is Rows() itself.
    for (int r = 1; r <= after.Rows(); ++r) {
        const QString pn = after.cell(ParameterColumn::Pn, r);
        const QString was = before.cell(ParameterColumn::Value, r);
        const QString now = after.cell(ParameterColumn::Value, r);
        // These five are compared as numbers, because the same value may come back with other
        // decimals than the template's text.
        if (userUnits.contains(pn))
            EXPECT_DOUBLE_EQ(now.toDouble(), was.toDouble()) << pn.toStdString();
        else
            EXPECT_EQ(now, was) << pn.toStdString();
    }
    EXPECT_EQ(fx->window->calls.last(), QStringLiteral("PostUpload"));
    // An uploaded record stays uncommitted until CommitUploadedData is called.
    EXPECT_TRUE(fx->window->NotCommitted());
}

TEST_F(MechanicalTransfer, TheRecordRoundTripsThroughTheDevice) {
    // Written as the window writes it: inch, minutes, belt drive, 16-bit encoder, pitch diameter
    // 1.25, N1:N2 = 3:7, two decimals.
    BlockMatrix& m = fx->table();
    qint32 count = 0;
    qint16 committed = 0;
    Rec::SystemChange change;
    // A unit change takes two steps, as the code digit in Pn82E and the readable text in its
    // sub-row are set separately.
    Rec::UpdateMachineUnitsBit(m, "inch");
    setValue(m, "Pn82E.0", "inch");
    Rec::UpdateTimeUnitsBit(m, "minutes");
    setValue(m, "Pn82E.1", "minutes");
    Rec::UpdateSystem(m, clsPL2MechanicalSystem::TangentialBeltDrive, committed, true, change);
    Rec::UpdateEncoder(m, 1, count);
    setValue(m, "Pn82F.0", "1.25");
    setValue(m, "Pn82B", "3");
    setValue(m, "Pn82C", "7");
    setValue(m, "Pn82D", "2");
    // Must come after the edits above, because the checksum covers N1, N2, resolution, measure and
    // code; computed earlier, it would fail the check on upload.
    Rec::UpdateCheckSum(m);
    // Without the dirty flag accept() saves nothing, and the download, which reads the database,
    // would send the old record.
    fx->window->setIsDirty(true);
    fx->window->setResolution(2);
    fx->window->setDistanceUnits("inch");
    fx->window->setTimeUnits("minutes");
    fx->window->accept();
    ASSERT_TRUE(mech->Download(true));

    // Another system in the project, then the device's record comes up again.
    fx->store("Pn82E", "ControllerValue", "0001");
    ASSERT_TRUE(mech->ReadFromDB());
    mech->UpdateProjectMechanicalSystemValues();
    events.clear();
    ASSERT_TRUE(mech->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("Upload Complete"));
    const BlockMatrix& up = fx->table();
    // Sub-row 0 is the last digit and sub-row 3 the first: 2 for inch, 1 for minutes, 1 for the
    // belt drive, 1 for the encoder.
    EXPECT_EQ(valueOf(up, "Pn82E"), QStringLiteral("1112"));
    EXPECT_EQ(valueOf(up, "Pn82E.0"), QStringLiteral("inch"));
    EXPECT_EQ(valueOf(up, "Pn82E.1"), QStringLiteral("minutes"));
    EXPECT_EQ(valueOf(up, "Pn82E.2"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(up, "Pn82E.3"), QStringLiteral("1"));
    EXPECT_EQ(valueOf(up, "Pn82F.0"), QStringLiteral("1.25"));
    EXPECT_EQ(mech->EncoderCount(), 16384);
    EXPECT_EQ(mech->SelectedSystem(), clsPL2MechanicalSystem::TangentialBeltDrive);
    EXPECT_EQ(mech->N1(), 3);
    EXPECT_EQ(mech->N2(), 7);
    EXPECT_EQ(mech->Resolution(), 2);
    // An exact float comparison holds here, because 1.25 has an exact binary form.
    EXPECT_EQ(mech->D_Length(), 1.25f);
    EXPECT_EQ(fx->project->Resolution(), 2);
    EXPECT_EQ(fx->project->SpeedUnits(), QStringLiteral("in/min"));
}

TEST_F(MechanicalTransfer, NewUnitsConvertTheSharedParametersWithTheUploadedFactors) {
    deviceHoldsTheTemplate();
    // Only the record changes; the raw counts of the shared parameters stay, so their user values
    // must come out different.
    deviceHolds("0002", 10, 1, 1, 4); // inch, seconds, four decimals
    ASSERT_TRUE(mech->Upload());
    const BlockMatrix& m = fx->table();
    // Factors of 4 decimals and seconds: distance 10000, speed 600, acceleration 0.6.
    EXPECT_EQ(valueOf(m, "Pn821"), QStringLiteral("0.001"));
    // Raw 60000 over the speed factor 600 gives 100.
    EXPECT_EQ(valueOf(m, "Pn81E"), QStringLiteral("100"));
    // Raw 600 over the acceleration factor 0.6 gives 1000.
    EXPECT_EQ(valueOf(m, "Pn81F"), QStringLiteral("1000"));
    const int speedRow = Rec::FindRow(m, "Pn81E");
    EXPECT_EQ(m.cell(ParameterColumn::Units, speedRow), QStringLiteral("in/sec"));
    EXPECT_EQ(m.cell(ParameterColumn::Units, Rec::FindRow(m, "Pn820")), QStringLiteral("in/sec^2"));
    EXPECT_EQ(m.cell(ParameterColumn::Units, Rec::FindRow(m, "Pn822")), QStringLiteral("inch"));
    EXPECT_DOUBLE_EQ(fx->project->ConversionForDistance(), 10000);
}

TEST_F(MechanicalTransfer, RejectedRecordsRestoreTheTableTheMembersAndTheProjectsUnits) {
    struct Case {
        const char* name;
        std::function<void()> device;
        const char* event;
    };
    // The cases also fix the order of the checks. A blank record has N2 = 0 as well, yet it
    // reports the absent checksum; a zero measure with a wrong checksum reports the zero system,
    // not the mismatch.
    const Case cases[] = {
        // The fake answers "0000" for parameters never written: a blank device.
        {"blank device", [] {}, "NoCheckSum"},
        {"matching checksum with N2 = 0", [this] { deviceHolds("0001", 10, 1, 0, 3); }, "ZeroSystem"},
        {"zero measure without a checksum", [this] { deviceHolds("0001", 0, 1, 1, 3, "1234567812345678"); },
         "ZeroSystem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wipes the record of the case before, so the blank device is really blank and no row is
        // left over.
        for (const QString& pn : kRecord)
            host.engine().setParameter(pn.right(3), "0000");
        c.device();
        const BlockMatrix before = fx->table();
        events.clear();
        // Made anew for each case, so its count starts at zero.
        QSignalSpy units(mech, &MechanicalSystemItem::MechanicalSystemUnitsChanged);
        EXPECT_FALSE(mech->Upload());
        EXPECT_EQ(events.last(), QLatin1String(c.event));
        EXPECT_FALSE(events.contains("Upload Complete"));
        EXPECT_EQ(fx->table(), before);
        EXPECT_EQ(mech->Resolution(), 3);
        EXPECT_EQ(mech->EncoderCount(), 2048);
        EXPECT_EQ(mech->DistanceUnits(), QStringLiteral("mm"));
        EXPECT_DOUBLE_EQ(mech->FeedConstant(), 10);
        EXPECT_EQ(fx->project->Resolution(), 3);
        // Three decimals and seconds: 1000 x 60 / 1000 = 60.
        EXPECT_DOUBLE_EQ(fx->project->ConversionForSpeed(), 60);
        EXPECT_EQ(units.count(), 2); // the uploaded units, then the restored ones
        EXPECT_TRUE(fx->window->calls.filter("PostUpload").isEmpty());
    }
}

TEST_F(MechanicalTransfer, ARecordChangedWithoutItsChecksumIsKeptForTheUserToDecide) {
    deviceHoldsTheTemplate();
    // N1 goes from 1 to 2 while the old checksum stays. Unlike a zero system this is not rolled
    // back: Upload returns true and table and members keep the new value, but the window is not
    // told and no completion is reported.
    host.engine().setParameter("82B", "2");
    EXPECT_TRUE(mech->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("CheckSumFailed"));
    EXPECT_FALSE(events.contains("Upload Complete"));
    EXPECT_EQ(valueOf(fx->table(), "Pn82B"), QStringLiteral("2"));
    EXPECT_EQ(mech->N1(), 2);
    EXPECT_TRUE(fx->window->calls.filter("PostUpload").isEmpty());
}

TEST_F(MechanicalTransfer, DeviceTextsWithoutLeadingZerosDecodeAsWritten) {
    deviceHoldsTheTemplate();
    // A module that drops leading zeros: "0001" reads "1", "00016672" reads "16672".
    for (const char* pn : {"829", "82A", "82E", "82F", "830"}) {
        QString text = host.engine().parameter(pn);
        // At least one character is kept, so "0000" becomes "0" and not an empty text.
        while (text.size() > 1 && text.startsWith('0'))
            text.remove(0, 1);
        host.engine().setParameter(pn, text);
    }
    EXPECT_TRUE(mech->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("Upload Complete"));
    // The upload pads the text back to four digits; without that, the digits of "1" could not be
    // matched to their sub-rows.
    EXPECT_EQ(valueOf(fx->table(), "Pn82E"), QStringLiteral("0001"));
    EXPECT_EQ(valueOf(fx->table(), "Pn82F.0"), QStringLiteral("10"));
    EXPECT_EQ(valueOf(fx->table(), "Pn829") + valueOf(fx->table(), "Pn82A"), checksumOfRecord(fx->table()));
}

TEST_F(MechanicalTransfer, AnUndecodableRecordFailsTheUploadAndRestores) {
    // Three bad texts sit in record rows. The last is in a shared parameter, which shows that a
    // fault outside the record also undoes the whole upload.
    const struct {
        const char* pn;
        const char* text;
    } cases[] = {{"82B", "abc"}, {"82D", "1.2.3"}, {"82E", "00x1"}, {"821", "ten"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Rewrites record and shared parameters each time, so the bad text of the previous case is
        // gone.
        deviceHoldsTheTemplate();
        host.engine().setParameter(c.pn, c.text);
        const BlockMatrix before = fx->table();
        events.clear();
        EXPECT_FALSE(mech->Upload());
        EXPECT_EQ(events.last(), QStringLiteral("Upload Failed"));
        EXPECT_EQ(fx->table(), before);
        EXPECT_EQ(mech->Resolution(), 3);
        EXPECT_EQ(fx->project->Resolution(), 3);
    }
}

TEST_F(MechanicalTransfer, AFailedReadOrStopLeavesTheTableAsItWas) {
    deviceHoldsTheTemplate();
    const BlockMatrix before = fx->table();
    // The read of N2 fails once, after three rows have been read; the equality check below shows
    // that none of them stays in the table.
    host.engine().injectFault(QStringLiteral("PRM82C"), Fault{Fault::DeviceError, QStringLiteral("E40A")}, 1);
    EXPECT_FALSE(mech->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("Upload Failed"));
    EXPECT_EQ(fx->table(), before);

    events.clear();
    // The stop arrives in the middle of the record. It has its own status text but restores the
    // table just as a failure does.
    QObject::connect(KindSignals::of(mech), &KindSignals::uploading, [this](qint16 row, qint16) {
        if (row == 5)
            state.setStopProcedure(true);
    });
    EXPECT_FALSE(mech->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("Upload Terminated"));
    EXPECT_EQ(fx->table(), before);
    state.setStopProcedure(false);
}

TEST_F(MechanicalTransfer, CommittingSavesTheUploadIntoTheProject) {
    deviceHoldsTheTemplate();
    // Differs from the template's 10, so the saved record can be told from the old one: 20 / 1000
    // = 0.02.
    host.engine().setParameter("821", "20");
    ASSERT_TRUE(mech->Upload());
    // Marks the model as changed; the commit is expected to save it and spend the flag, leaving
    // the project file to be saved.
    mech->setIsDirty(true);
    mech->CommitUploadedData(true);
    EXPECT_EQ(fx->window->calls.last(), QStringLiteral("PostUploadCommitted"));
    EXPECT_FALSE(fx->window->NotCommitted());
    EXPECT_TRUE(mech->NeedsSaving());
    EXPECT_FALSE(mech->IsDirty());
    const StoredRecord pn821 = fx->stored("Pn821");
    EXPECT_EQ(pn821.value, QStringLiteral("0.02"));
    EXPECT_EQ(pn821.controllerValue, QStringLiteral("20"));
}

} // namespace
