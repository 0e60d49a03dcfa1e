/*
 * Runs whole transfers of the zone and jog tables against a fake module, comparing the commands
 * sent, the events raised, the cells in memory and the records of the working copy. A download
 * reads the records and sends their counts; the marks come off only in a separate step after it.
 * An upload goes the other way and fills only the cells, until a commit writes them to the
 * records. Cells and records can therefore differ at each step, and the tests look at both.
 * Records go by device row, from 0, and cells by a row from 1: device row 2 is cell row 3.
 */
#include "support/KindSignals.h"
#include "tables/TableFixture.h"

#include "support/DeviceFixture.h"
#include "support/ScriptedMessages.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
// A std::string compares with the plain literals of the checks and is printed as readable text
// when one fails.
std::string s(const QString& text) {
    return text.toStdString();
}
using Fault = FakeQx410Engine::Fault;
} // namespace

/// The zone and jog tables of an open project against the fake module, online; every event of
/// both tables is logged as "<event> <arguments>".
class CellTableTransfer : public DeviceFixture<> {
protected:
    // The signals are connected last, so whatever going online raises stays out of `events`. Both
    // tables write to the one list, so a test also sees the order of events between them.
    void SetUp() override {
        DeviceFixture::SetUp();
        goOnline();
        QObject::connect(KindSignals::of(t.zone), &KindSignals::status,
                         [this](const QString& st) { events << "ZoneStatus " + st; });
        QObject::connect(KindSignals::of(t.zone), &KindSignals::downloading, [this](qint16 i, qint16 n) {
            events << QStringLiteral("ZoneDownloading %1/%2").arg(i).arg(n);
        });
        QObject::connect(KindSignals::of(t.zone), &KindSignals::uploading, [this](qint16 i, qint16 n) {
            events << QStringLiteral("ZoneUploading %1/%2").arg(i).arg(n);
        });
        QObject::connect(KindSignals::of(t.jog), &KindSignals::status,
                         [this](const QString& st) { events << "JogStatus " + st; });
        QObject::connect(KindSignals::of(t.jog), &KindSignals::downloading, [this](qint16 i, qint16 n) {
            events << QStringLiteral("JogDownloading %1/%2").arg(i).arg(n);
        });
        QObject::connect(KindSignals::of(t.jog), &KindSignals::uploading, [this](qint16 i, qint16 n) {
            events << QStringLiteral("JogUploading %1/%2").arg(i).arg(n);
        });
    }

    /// Stores zones 0..count-1 as complete and marked: lower -(r+1) mm, upper r+1 mm (resolution 3).
    void storeMarkedZones(int count) {
        // Texts and counts have to agree at 1000 counts per unit: r = 2 gives -3.000 and 3.000
        // with -3000 and 3000.
        for (int r = 0; r < count; ++r) {
            const QString mm = QString::number(r + 1);
            const QString counts = QString::number((r + 1) * 1000);
            t.store("tblZone", r,
                    {{"LowerLimit", QString(QLatin1Char('-') + mm + QStringLiteral(".000"))},
                     {"UpperLimit", QString(mm + QStringLiteral(".000"))},
                     {"ControllerLowerLimit", QString(QLatin1Char('-') + counts)},
                     {"ControllerUpperLimit", counts},
                     {"Dirty", QStringLiteral("1")}});
        }
        // Brings the cells in line with the records just written behind the table's back; the
        // tests compare the marks of both.
        t.zone->ReadFromDB();
    }

    // Declared before `t` and so destroyed after it: the handlers that write here are connected to
    // the tables of `t`.
    QStringList events;
    ScriptedMessages messages;
    TableProject t{state.session()};
};

// Three zones are marked (device rows 0, 2 and 5), but only two are complete. That gives three
// progress events and four commands, a lower and an upper limit for each complete zone. Zone 3 is
// complete but unmarked and is passed over.
TEST_F(CellTableTransfer, ZoneDownloadSendsTheMarkedCompleteZonesAndClearsTheirMarks) {
    t.storeZone(0, "1.500", "2.250", "1500", "2250", "1");
    t.storeZone(2, "-12.346", "0.000", "-12346", "0", "1");
    t.storeZone(3, "1.000", "2.000", "1000", "2000", "0");
    // Marked, with one limit missing: announced and counted, never sent.
    t.store("tblZone", 5,
            {{"LowerLimit", QStringLiteral("3.000")},
             {"ControllerLowerLimit", QStringLiteral("3000")},
             {"Dirty", QStringLiteral("1")}});
    t.zone->ReadFromDB();
    ASSERT_EQ(t.zone->GetNumberOfNewRows(), 3);

    EXPECT_TRUE(t.zone->Download(false));
    EXPECT_EQ(sent(), (QStringList{"0ZONENT0=1500", "0ZONEPT0=2250", "0ZONENT2=-12346", "0ZONEPT2=0"}));
    EXPECT_EQ(events, (QStringList{"ZoneDownloading 1/3", "ZoneDownloading 2/3", "ZoneDownloading 3/3",
                                   "ZoneStatus Download Complete"}));
    // The second argument picks the limit: 1 is the lower one (ZONENT), 2 the upper one (ZONEPT).
    EXPECT_EQ(host.engine().zoneLimit(2, 1), QStringLiteral("-12346"));
    // In the module's working memory only: the marks go once it has stored the table.
    EXPECT_EQ(t.zone->GetNumberOfNewRows(), 3);
    // Takes the marks off the rows that were sent, in the records and in the cells alike. Zone 5
    // was announced but not sent, so its mark stays and the count drops from 3 to 1.
    EXPECT_TRUE(t.zone->TableStored());
    for (int deviceRow : {0, 2}) {
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "Dirty")), "0") << deviceRow;
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, deviceRow + 1)), "0") << deviceRow;
    }
    EXPECT_EQ(s(t.stored("tblZone", 5, "Dirty")), "1");
    EXPECT_EQ(t.zone->GetNumberOfNewRows(), 1);
    // The project clears the item flags, not the download.
    EXPECT_FALSE(t.zone->IsDirty());
    // Leaving out an incomplete zone is no error: the user is not shown a message for it.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// With no row to send, a download still succeeds and reports completion, without a progress event
// before it.
TEST_F(CellTableTransfer, NothingMarkedSendsNothing) {
    EXPECT_TRUE(t.zone->Download(false));
    EXPECT_TRUE(t.jog->Download(false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(events, (QStringList{"ZoneStatus Download Complete", "JogStatus Download Complete"}));
}

// All three zones carry the mark "0", so it is the argument `true` that sends them. Empty rows are
// announced too: 32 progress events and the final status make 33.
TEST_F(CellTableTransfer, DownloadAllGoesThroughEveryRowAndSendsTheCompleteOnes) {
    t.storeZone(4, "1.000", "2.000", "1000", "2000", "0");
    t.storeZone(10, "3.000", "4.000", "3000", "4000", "0");
    t.storeZone(31, "5.000", "6.000", "5000", "6000", "0");
    t.zone->ReadFromDB();
    EXPECT_TRUE(t.zone->Download(true));
    EXPECT_EQ(sent(), (QStringList{"0ZONENT4=1000", "0ZONEPT4=2000", "0ZONENT10=3000", "0ZONEPT10=4000",
                                   "0ZONENT31=5000", "0ZONEPT31=6000"}));
    ASSERT_EQ(events.size(), 33);
    EXPECT_EQ(events.first(), QStringLiteral("ZoneDownloading 1/32"));
    EXPECT_EQ(events.at(31), QStringLiteral("ZoneDownloading 32/32"));
    EXPECT_TRUE(t.zone->TableStored());
    int inStep = 0;
    for (int row = 1; row <= 32; ++row)
        inStep += t.zoneCell(ZoneColumn::Dirty, row) == QLatin1String("0");
    // Only the three rows that were sent end in step. Cell row 11 is device row 10, which was
    // sent; cell row 12 is device row 11, which is empty and ends up marked.
    EXPECT_EQ(inStep, 3);
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 11)), "0");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 12)), "1");
}

// The module does not store a table whose download failed: the rows it took keep their marks.
TEST_F(CellTableTransfer, ARefusedRowStopsTheDownloadWithEveryRowStillMarked) {
    storeMarkedZones(6);
    // Refuses the lower limit of device row 4, whatever its value, after four zones have gone out
    // whole.
    host.engine().injectFault(QStringLiteral("ZONENT4=*"), Fault{Fault::DeviceError, QStringLiteral("E41A")});
    EXPECT_FALSE(t.zone->Download(false));
    EXPECT_EQ(events.last(), QStringLiteral("ZoneStatus Download Failed"));
    // Zones 0 to 3 take two commands each, and the refused one is the ninth. Neither the upper
    // limit of zone 4 nor anything of zone 5 follows it.
    EXPECT_EQ(sent().size(), 9);
    for (int deviceRow = 0; deviceRow < 6; ++deviceRow) {
        const char* mark = "1";
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "Dirty")), mark) << deviceRow;
        EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, deviceRow + 1)), mark) << deviceRow;
    }
}

// A stop is reported as "Terminated", apart from "Failed". The flag is set once and ends both
// transfers, so the download does not reset it for the next one.
TEST_F(CellTableTransfer, StopBeforeTheFirstRowSendsNothing) {
    storeMarkedZones(2);
    state.setStopProcedure(true);
    EXPECT_FALSE(t.zone->Download(false));
    EXPECT_FALSE(t.jog->Upload());
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(events, (QStringList{"ZoneStatus Download Terminated", "JogStatus Upload Terminated"}));
    EXPECT_EQ(t.zone->GetNumberOfNewRows(), 2);
}

TEST_F(CellTableTransfer, ARowSavedAgainWhileOnItsWayKeepsItsMark) {
    storeMarkedZones(2);
    // The handler runs inside Download(), between the reading of the row and the sending of its
    // commands. It acts on the first announcement only, so the second zone stays as it was.
    QObject::connect(KindSignals::of(t.zone), &KindSignals::downloading, [this](qint16 i, qint16) {
        if (i != 1)
            return;
        // The window's Apply while the first zone is announced: a new upper limit is saved.
        t.setZoneCell(ZoneColumn::Upper, 1, QStringLiteral("7.000"));
        t.zone->SaveToDB();
    });
    EXPECT_TRUE(t.zone->Download(false));
    EXPECT_TRUE(t.zone->TableStored());
    // The first zone went out as it was read; the saved change is still to be sent.
    EXPECT_EQ(sent().mid(0, 2), (QStringList{"0ZONENT0=-1000", "0ZONEPT0=1000"}));
    // The record now holds 7000 counts while the module got 1000. Had TableStored() cleared this
    // mark, the new limit would not go out with the next download of marked rows. The second zone
    // shows that untouched rows are still cleared.
    EXPECT_EQ(s(t.stored("tblZone", 0, "ControllerUpperLimit")), "7000");
    EXPECT_EQ(s(t.stored("tblZone", 0, "Dirty")), "1");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 1)), "1");
    EXPECT_EQ(s(t.stored("tblZone", 1, "Dirty")), "0");
}

// At 60 counts per unit, 10.000 becomes 600 and 0.5 becomes 30. Cell rows 1 and 16 go out as
// device rows 0 and 15.
TEST_F(CellTableTransfer, JogDownloadSendsTheSpeedInCounts) {
    t.setJogCell(JogColumn::Speed, 1, QStringLiteral("10.000"));
    t.setJogCell(JogColumn::Dirty, 1, QStringLiteral("1"));
    t.setJogCell(JogColumn::Speed, 16, QStringLiteral("0.5"));
    t.setJogCell(JogColumn::Dirty, 16, QStringLiteral("1"));
    // The download reads the records, so speeds and marks that are only in the cells have to be
    // saved first.
    ASSERT_TRUE(t.jog->SaveToDB());
    EXPECT_TRUE(t.jog->Download(false));
    EXPECT_EQ(sent(), (QStringList{"0JSPDT0=600", "0JSPDT15=30"}));
    EXPECT_EQ(events,
              (QStringList{"JogDownloading 1/2", "JogDownloading 2/2", "JogStatus Download Complete"}));
    EXPECT_EQ(s(t.stored("tblJog", 15, "Dirty")), "1");
    EXPECT_TRUE(t.jog->TableStored());
    EXPECT_EQ(s(t.stored("tblJog", 15, "Dirty")), "0");
    EXPECT_EQ(s(t.jogCell(JogColumn::Dirty, 16)), "0");
}

TEST_F(CellTableTransfer, ZoneUploadThenCommitGivesThirtyTwoCompleteRowsInStep) {
    for (int r = 0; r < 32; ++r) {
        // Each row gets its own values, so a mixed-up row shows: row 0 holds -5 and 0, row 31
        // holds -31005 and 31000. The cells must read -0.005, 0.000 and -31.005.
        host.engine().setZoneLimit(r, 1, QString::number(-1000 * r - 5));
        host.engine().setZoneLimit(r, 2, QString::number(1000 * r));
    }
    // A marked zone with other limits, to show that the upload replaces its texts and takes the
    // mark off its cell.
    t.storeZone(0, "9.000", "9.500", "9000", "9500", "1");
    t.zone->ReadFromDB();
    // Both flags start as the opposite of what the commit must leave, so a commit that skipped one
    // would be seen.
    t.zone->setNeedsSaving(false);
    t.zone->setIsDirty(true);

    EXPECT_TRUE(t.zone->Upload());
    EXPECT_EQ(events.first(), QStringLiteral("ZoneUploading 1/32"));
    EXPECT_EQ(events.at(31), QStringLiteral("ZoneUploading 32/32"));
    EXPECT_EQ(events.last(), QStringLiteral("ZoneStatus Upload Complete"));
    EXPECT_EQ(sent().first(), QStringLiteral("0ZONENT0"));
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 1)), "-0.005");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Upper, 1)), "0.000");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Lower, 32)), "-31.005");
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::Dirty, 1)), "0");
    // An upload brings limits only: the output texts that came from the template stay.
    EXPECT_EQ(s(t.zoneCell(ZoneColumn::P0, 2)), "Active");
    EXPECT_EQ(t.zoneWindow->calls, QStringList{"PostUpload"});
    // Only the table in memory changed so far.
    EXPECT_EQ(s(t.stored("tblZone", 0, "LowerLimit")), "9.000");
    EXPECT_TRUE(t.zone->IsDirty());
    EXPECT_FALSE(t.zone->NeedsSaving());

    // Now the records take the uploaded values. Nothing is left to download, so IsDirty() goes
    // off, while the project has changed and NeedsSaving() goes on.
    t.zone->CommitUploadedData(true);
    EXPECT_EQ(t.zoneWindow->calls, (QStringList{"PostUpload", "PostUploadCommitted"}));
    EXPECT_FALSE(t.zone->IsDirty());
    EXPECT_TRUE(t.zone->NeedsSaving());
    for (int deviceRow = 0; deviceRow < 32; ++deviceRow) {
        EXPECT_EQ(t.stored("tblZone", deviceRow, "ControllerLowerLimit"),
                  QString::number(-1000 * deviceRow - 5));
        EXPECT_EQ(t.stored("tblZone", deviceRow, "ControllerUpperLimit"), QString::number(1000 * deviceRow));
        EXPECT_EQ(s(t.stored("tblZone", deviceRow, "Dirty")), "0");
    }
    EXPECT_EQ(t.zone->GetNumberOfNewRows(), 0);
}

TEST_F(CellTableTransfer, JogUploadReadsEverySpeed) {
    for (int r = 0; r < 16; ++r)
        host.engine().setJogSpeed(r, QString::number(60 * (r + 1)));
    // Row r holds 60 * (r + 1) counts, which at 60 counts per unit reads r + 1. Sixteen progress
    // events and one status make 17.
    EXPECT_TRUE(t.jog->Upload());
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 1)), "1.000");
    EXPECT_EQ(s(t.jogCell(JogColumn::Speed, 16)), "16.000");
    EXPECT_EQ(events.size(), 17);
    EXPECT_EQ(events.at(15), QStringLiteral("JogUploading 16/16"));
    EXPECT_EQ(t.jogWindow->calls, QStringList{"PostUpload"});
}

// A commit the working copy cannot take (here refused as a full disk refuses it) leaves the table
// showing what the project holds, so that no later Save writes other values than those shown.
TEST_F(CellTableTransfer, ACommitTheWorkingCopyRefusesLeavesTheTableShowingTheProjects) {
    t.store("tblJog", 0, {{"Speed", QStringLiteral("7.000")}, {"ControllerValue", QStringLiteral("420")}});
    t.jog->ReadFromDB();
    // What the cells have to show again once the commit has failed.
    const BlockMatrix before = t.jog->GetBlockMatrix();
    for (int r = 0; r < 16; ++r)
        host.engine().setJogSpeed(r, QString::number(60 * (r + 1)));
    ASSERT_TRUE(t.jog->Upload());
    // Makes sure the upload did change the cells; without that, the comparison with `before` would
    // prove nothing.
    ASSERT_EQ(s(t.jogCell(JogColumn::Speed, 1)), "1.000");
    {
        // In a scope of its own, because Qt wants every QSqlDatabase object of a connection gone
        // before removeDatabase().
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
        db.setDatabaseName(t.databasePath);
        ASSERT_TRUE(db.open());
        // The trigger is kept in the database file, so it also meets the table's own connection.
        // It refuses updates only: the table can still read its records back.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER full BEFORE UPDATE ON tblJog BEGIN SELECT RAISE(ABORT, 'database or disk is "
            "full'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("full"));
    t.jog->setNeedsSaving(false);
    // The upload has already logged a PostUpload. Only with an empty log does the one found below
    // show that the window was told again after the cells were put back.
    t.jogWindow->calls.clear();
    messages.acceptAll();

    t.jog->CommitUploadedData(true);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("full"))) << s(messages.texts().first());
    EXPECT_EQ(t.jog->GetBlockMatrix(), before);
    EXPECT_EQ(s(t.stored("tblJog", 0, "Speed")), "7.000");
    EXPECT_FALSE(t.jog->NeedsSaving());
    EXPECT_TRUE(t.jogWindow->calls.contains(QStringLiteral("PostUpload")));
}

TEST_F(CellTableTransfer, AFailedUploadLeavesTheTableAsItWas) {
    struct Case {
        const char* name;
        std::function<void(FakeQx410Engine&)> fault;
        const char* status;
    };
    // The first fault comes at device row 9, after nine whole rows have been read. The cells must
    // not show even those, so an upload may not write them as it goes.
    const Case cases[] = {
        {"refused at row 10",
         [](FakeQx410Engine& e) {
             e.injectFault(QStringLiteral("ZONEPT9"), Fault{Fault::DeviceError, QStringLiteral("E40A")});
         },
         "ZoneStatus Upload Failed"},
        {"a limit that is no whole number",
         [](FakeQx410Engine& e) { e.setZoneLimit(3, 2, QStringLiteral("12.5")); },
         "ZoneStatus Upload Failed"},
        {"a limit that is no number", [](FakeQx410Engine& e) { e.setZoneLimit(3, 1, QStringLiteral("abc")); },
         "ZoneStatus Upload Failed"},
    };
    storeMarkedZones(3);
    const BlockMatrix before = t.zone->GetBlockMatrix();
    for (const Case& c : cases) {
        host.engine().clearFaults();
        // Every limit is set to a good value again, because a case leaves its bad text in the
        // module for the next one.
        for (int r = 0; r < 32; ++r) {
            host.engine().setZoneLimit(r, 1, QStringLiteral("100"));
            host.engine().setZoneLimit(r, 2, QStringLiteral("200"));
        }
        c.fault(host.engine());
        events.clear();
        EXPECT_FALSE(t.zone->Upload()) << c.name;
        EXPECT_EQ(s(events.last()), c.status) << c.name;
        EXPECT_EQ(t.zone->GetBlockMatrix(), before) << c.name;
    }
    EXPECT_TRUE(t.zoneWindow->calls.isEmpty());

    // Stop pressed while the upload runs.
    host.engine().clearFaults();
    // The last case left "abc" here, which would fail the upload at the fourth row, before the
    // stop at the fifth.
    host.engine().setZoneLimit(3, 1, QStringLiteral("100"));
    QObject::connect(KindSignals::of(t.zone), &KindSignals::uploading, [this](qint16 i, qint16) {
        if (i == 5)
            state.setStopProcedure(true);
    });
    events.clear();
    EXPECT_FALSE(t.zone->Upload());
    EXPECT_EQ(events.last(), QStringLiteral("ZoneStatus Upload Terminated"));
    EXPECT_EQ(t.zone->GetBlockMatrix(), before);
}

TEST_F(CellTableTransfer, TheProjectSendsAChangedTableAndHasItStored) {
    t.storeZone(7, "1.000", "2.000", "1000", "2000", "1");
    t.zone->ReadFromDB();
    // The project goes by this flag: the zone table is sent, then stored with ZONESTORE, and only
    // then are its marks and the flag cleared. The jog table is not flagged and adds no command.
    t.zone->setIsDirty(true);
    EXPECT_TRUE(t.project->Download());
    EXPECT_EQ(sent(), (QStringList{"0ZONENT7=1000", "0ZONEPT7=2000", "0ZONESTORE"}));
    EXPECT_EQ(host.engine().storedZoneLimit(7, 2), QStringLiteral("2000"));
    EXPECT_FALSE(t.zone->IsDirty());
    EXPECT_EQ(s(t.stored("tblZone", 7, "Dirty")), "0");
}
