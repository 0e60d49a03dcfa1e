// Downloads and uploads of a property-grid group against the fake module: the exact parameter
// lines, progress and status events, Stop between rows, failures at a row, held-back rows and
// replies that are not numbers.

#include "groups/GroupFixture.h"
#include "platform/Yield.h"
#include "shared/BlockMatrixGrid.h"
#include "support/DeviceFixture.h"
#include "support/KindSignals.h"

#include <QSignalSpy>

namespace {

// Runs one TestInterface whose table order is Pn802, Pn800, Pn801. At the start Pn802 and Pn800
// each hold the device value 1 and Pn801 holds none; the record of Pn802 is already marked while
// its window row is not. The totals expected in the tests depend on that mark.
class GroupTransferTest : public DeviceFixture<>, public GroupHelpers {
protected:
    TestInterface* group = nullptr;
    QStringList events;

    MainWindowState& mainState() override { return state; }

    void SetUp() override {
        DeviceFixture<>::SetUp();
        UtilityFixture::install();
        writeDatabases();
        group = &makeProject<TestInterface>([this](clsPL2Project& p) {
            return std::make_unique<TestInterface>(p, interfaceIdentity(), fakeWindow());
        });
        read(*group);
        QObject::connect(KindSignals::of(group), &KindSignals::downloading,
                         [this](qint16 current, qint16 total) {
                             events << QStringLiteral("Downloading %1/%2").arg(current).arg(total);
                         });
        QObject::connect(KindSignals::of(group), &KindSignals::uploading,
                         [this](qint16 current, qint16 total) {
                             events << QStringLiteral("Uploading %1/%2").arg(current).arg(total);
                         });
        QObject::connect(KindSignals::of(group), &KindSignals::status,
                         [this](const QString& status) { events << status; });
        goOnline();
    }
    void TearDown() override {
        // The project holds the group whose signals write into events, so it is released before
        // the base takes the module and the state away.
        releaseProject();
        DeviceFixture<>::TearDown();
    }

    /// Marks a row changed in the window and in its record.
    void mark(const QString& pn) {
        setCell(*group, PC::Dirty, pn, "1");
        setRecordDirty(pn, "1");
    }
    QStringList dirtyCells() { return column(*group, PC::Dirty); }
};

// ---- download --------------------------------------------------------------------------------

TEST_F(GroupTransferTest, DownloadSendsTheMarkedRowsInTableOrderAndClearsTheirMarks) {
    // Marked in the reverse of the table order; Pn802 still goes out first, because the download
    // walks the rows and not the marks.
    mark("Pn800");
    mark("Pn802");

    EXPECT_TRUE(group->Download(false));

    EXPECT_EQ(sent(), (QStringList{"0PRM802=1", "0PRM800=1"}));
    EXPECT_EQ(group->writes, (QStringList{"Pn802=1", "Pn800=1"}));
    EXPECT_EQ(events, (QStringList{"Downloading 1/2", "Downloading 2/2", "Download Complete"}));
    // A row that was sent gets "0", while Pn801, never marked, keeps its empty cell.
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "0", ""}));
    EXPECT_EQ(record("Pn802"), "OK=Answer is back|1|0");
    EXPECT_EQ(record("Pn800"), "RS422 + Echoback|1|0");
    EXPECT_EQ(host.engine().parameter("802"), "1");
    // Counted once for the whole download, not once for each row.
    EXPECT_EQ(group->transfersStarted, 1);
    EXPECT_FALSE(group->IsDirty());
    EXPECT_FALSE(group->NeedsSaving());
}

TEST_F(GroupTransferTest, DownloadPassesOverRowsThatCannotBeSent) {
    // Nothing marked in the window: only the status word, though a record is marked.
    EXPECT_TRUE(group->Download(false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(events, QStringList{"Download Complete"});

    // A marked row whose record holds no value is neither counted nor sent, and stays marked; the
    // total still counts its record.
    events.clear();
    mark("Pn801");
    mark("Pn800");
    EXPECT_TRUE(group->Download(false));
    EXPECT_EQ(sent(), QStringList{"0PRM800=1"});
    // The total of 3 is made of the marked records: Pn800, Pn801 and Pn802, whose record was
    // marked from the start. Only Pn800 is marked on both sides and has a value, so progress ends
    // at 1/3 although the download is complete.
    EXPECT_EQ(events, (QStringList{"Downloading 1/3", "Download Complete"}));
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn801"), "1");
    EXPECT_EQ(record("Pn801"), "||1");

    // A row changed in the window and not applied: its record holds the project's value, unmarked.
    // What goes is what the project has marked, so the row is not sent, and keeps its mark.
    events.clear();
    setRecordDirty("Pn802", "0");
    setCell(*group, PC::Dirty, "Pn802", "1");
    setCell(*group, PC::Value, "Pn802", "No answer");
    EXPECT_TRUE(group->Download(false));
    // The log has not been cleared since the previous download, so this is still that one's line
    // and nothing has been added to it.
    EXPECT_EQ(sent(), QStringList{"0PRM800=1"});
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn802"), "1");
    EXPECT_EQ(record("Pn802"), "OK=Answer is back|1|0");
}

TEST_F(GroupTransferTest, StopEndsTheDownloadBeforeTheNextRow) {
    mark("Pn802");
    mark("Pn800");
    // Download does not reset the flag when it starts. A stop that is already set ends it before
    // the first row, without a progress signal, and the test has to lower the flag itself before
    // the second try.
    state.setStopProcedure(true);
    EXPECT_FALSE(group->Download(false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(events, QStringList{"Download Terminated"});

    events.clear();
    state.setStopProcedure(false);
    // Raised during the first row's signal, the stop lets that row finish: Pn802 is written and
    // its mark cleared, while Pn800 keeps both marks. A further download would therefore carry on
    // with Pn800.
    QObject::connect(KindSignals::of(group), &KindSignals::downloading, [this](qint16 current) {
        if (current == 1)
            state.setStopProcedure(true);
    });
    EXPECT_FALSE(group->Download(false));
    EXPECT_EQ(sent(), QStringList{"0PRM802=1"});
    EXPECT_EQ(events, (QStringList{"Downloading 1/2", "Download Terminated"}));
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "1", ""}));
    EXPECT_EQ(record("Pn800").section('|', 2), "1");
}

TEST_F(GroupTransferTest, AValueAppliedWhileTheDownloadYieldsKeepsItsMark) {
    mark("Pn802");
    mark("Pn800");
    int yields = 0;
    // The hook runs at each yield, so the counter limits the edit to the first one, after Pn802
    // has been sent and before Pn800 is. SaveToDB then changes the record of a row that the
    // running download has already read.
    Yield::setHook([&] {
        if (++yields != 1)
            return;
        // The window's Apply in the yield after the first row: Pn800 gets a new value.
        setCell(*group, PC::Value, "Pn800", "RS232");
        EXPECT_TRUE(group->SaveToDB());
    });
    const bool complete = group->Download(false);
    // Removed before the checks, as the hook refers to the local counter and must not outlive this
    // test.
    Yield::setHook({});

    EXPECT_TRUE(complete);
    // The row went out as it was read; the applied value is still to be sent.
    EXPECT_EQ(sent(), (QStringList{"0PRM802=1", "0PRM800=1"}));
    EXPECT_EQ(record("Pn800"), "RS232|2|1");
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn800"), "1");
    EXPECT_EQ(record("Pn802"), "OK=Answer is back|1|0");
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn802"), "0");
    EXPECT_EQ(group->GetNumberOfNewRows(), 1);
}

TEST_F(GroupTransferTest, AFailureAtARowLeavesThatRowAndTheLaterOnesMarked) {
    mark("Pn802");
    mark("Pn800");
    mark("Pn801");
    // Without a value in its record Pn801 would be passed over anyway, and its remaining mark
    // would say nothing about the failure before it.
    setCell(*group, PC::Value, "Pn801", "19200");
    ASSERT_TRUE(group->SaveToDB());
    host.engine().injectFault("PRM800*", {FakeQx410Engine::Fault::DeviceError, "E41A"});

    EXPECT_FALSE(group->Download(false));

    // The refused line counts as sent, since the module received it. Pn801 comes later in the
    // table and is never tried.
    EXPECT_EQ(sent(), (QStringList{"0PRM802=1", "0PRM800=1"}));
    EXPECT_EQ(events, (QStringList{"Downloading 1/3", "Downloading 2/3", "Download Failed"}));
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "1", "1"}));
    EXPECT_EQ(record("Pn802").section('|', 2), "0");
    EXPECT_EQ(record("Pn800").section('|', 2), "1");
    EXPECT_EQ(record("Pn801").section('|', 2), "1");
    // A refusal by the module is told through the status signal alone. A message box appears only
    // where the stored value cannot be converted, as in the whole-number test below.
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(GroupTransferTest, AHeldBackRowIsCountedButNotSentAndStaysMarked) {
    mark("Pn802");
    mark("Pn800");
    group->heldIds = {QStringLiteral("Pn802")};

    EXPECT_TRUE(group->Download(false));

    EXPECT_EQ(sent(), QStringList{"0PRM800=1"});
    // A held row differs from one without a value: it takes its place in the progress, here 1/2,
    // and only the write is left out. Its marks stay on both sides.
    EXPECT_EQ(events, (QStringList{"Downloading 1/2", "Downloading 2/2", "Download Complete"}));
    EXPECT_EQ(dirtyCells(), (QStringList{"1", "0", ""}));
    EXPECT_EQ(record("Pn802").section('|', 2), "1");
}

TEST_F(GroupTransferTest, AStoredDeviceValueThatIsNoWholeNumberEndsTheDownloadWithTheGroupsMessage) {
    // Makes the group insist on whole numbers for its stored device values, so that the text put
    // into the record below is refused.
    group->wholeNumbers = true;
    mark("Pn802");
    mark("Pn800");
    {
        // The inner scope ends the recordset and the database before Download opens the records
        // for itself.
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset("tblParameters");
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Fields("pn").toString() == "Pn800") {
                rs.Edit();
                rs.setField("ControllerValue", "one");
                rs.Update();
            }
    }
    messages.answer(vb::vbOK);

    EXPECT_FALSE(group->Download(false));

    EXPECT_EQ(sent(), QStringList{"0PRM802=1"});
    // Pn802 was sent and cleared before the bad value was met. The conversion of Pn800 fails ahead
    // of its progress signal, so neither "Downloading 2/2" nor a closing status follows.
    EXPECT_EQ(events, QStringList{"Downloading 1/2"});
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("clsInterface.Download: "))
        << messages.texts()[0].toStdString();
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "1", ""}));
}

// ---- upload ----------------------------------------------------------------------------------

TEST_F(GroupTransferTest, UploadReadsEveryRowIntoTheTableAndHandsTheValuesOn) {
    host.engine().setParameter("802", "0");
    host.engine().setParameter("800", "2");
    host.engine().setParameter("801", "7"); // past the end of its list: the last item
    // The upload replaces the value of a marked row too and sets each mark to "0", even the empty
    // one of Pn801, because the table now shows what the module holds.
    setCell(*group, PC::Dirty, "Pn800", "1");
    editor().matrix() = BlockMatrix(PC::Count, 1);
    editor().matrix().setCell(PC::Pn, 1, "Pn800");
    const QString stored = record("Pn800");

    EXPECT_TRUE(group->Upload());

    EXPECT_EQ(sent(), (QStringList{"0PRM802", "0PRM800", "0PRM801"}));
    EXPECT_EQ(events, (QStringList{"Uploading 1/3", "Uploading 2/3", "Uploading 3/3", "Upload Complete"}));
    // Replies are positions in each row's list, counted from 0: 0 gives "No answer" for Pn802, 2
    // gives "RS232" for Pn800.
    EXPECT_EQ(column(*group, PC::Value), (QStringList{"No answer", "RS232", "38400"}));
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(window->calls, QStringList{"PostUpload"});
    EXPECT_EQ(editor().matrix().value(PC::Value, 1), "RS232");
    // Nothing is written and no flag changes until the upload is committed.
    EXPECT_EQ(record("Pn800"), stored);
    EXPECT_FALSE(group->NeedsSaving());
}

TEST_F(GroupTransferTest, AFailedOrStoppedUploadLeavesTheRowsAsTheyWere) {
    host.engine().setParameter("802", "0");
    host.engine().setParameter("800", "12x");
    setCell(*group, PC::Dirty, "Pn802", "1");
    // Taken with the mark on Pn802 set, so the comparison covers marks as well as values.
    const BlockMatrix before = group->GetBlockMatrix();

    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList lines;
        QStringList events;
    } cases[] = {
        {"reply is no whole number",
         [] {},
         {"0PRM802", "0PRM800"},
         {"Uploading 1/3", "Uploading 2/3", "Upload Failed"}},
        {"the device refuses the read",
         [this] {
             host.engine().injectFault("PRM800", {FakeQx410Engine::Fault::DeviceError, "E40A"});
         },
         {"0PRM802", "0PRM800"},
         {"Uploading 1/3", "Uploading 2/3", "Upload Failed"}},
        {"stop after the first row",
         [this] {
             // This case has to stay last: the connection and the raised stop flag remain after it
             // and would end the upload of any case that followed.
             QObject::connect(KindSignals::of(group), &KindSignals::uploading, [this](qint16 current) {
                 if (current == 1)
                     state.setStopProcedure(true);
             });
         },
         {"0PRM802"},
         {"Uploading 1/3", "Upload Terminated"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().clearLog();
        events.clear();
        // Runs after the log and the events are cleared. The first case arranges nothing, since
        // the "12x" set above already makes the reply for Pn800 unusable.
        c.arrange();
        EXPECT_FALSE(group->Upload());
        EXPECT_EQ(sent(), c.lines);
        EXPECT_EQ(events, c.events);
        // Pn802 was read as 0 in each case, yet its row does not change to "No answer": the
        // replies reach the table only after the last row has been read.
        EXPECT_EQ(group->GetBlockMatrix(), before);
        EXPECT_TRUE(window->calls.isEmpty());
    }
    EXPECT_TRUE(messages.boxes().isEmpty());
}

TEST_F(GroupTransferTest, AHeldBackRowIsReportedButNotRead) {
    host.engine().setParameter("802", "0");
    host.engine().setParameter("800", "2");
    group->heldIds = {QStringLiteral("Pn801")};

    EXPECT_TRUE(group->Upload());

    EXPECT_EQ(sent(), (QStringList{"0PRM802", "0PRM800"}));
    EXPECT_EQ(events, (QStringList{"Uploading 1/3", "Uploading 2/3", "Uploading 3/3", "Upload Complete"}));
    // Pn801 is reported as 3/3 but keeps its "9600" and its empty mark, while the rows that were
    // read get "0".
    EXPECT_EQ(column(*group, PC::Value), (QStringList{"No answer", "RS232", "9600"}));
    EXPECT_EQ(dirtyCells(), (QStringList{"0", "0", ""}));
}

// ---- the window's firmware rows ---------------------------------------------------------------

TEST_F(GroupTransferTest, TheFirmwareRowsFollowTheModulesVersionOnlineAndShowOffline) {
    // A second group beside the fixture's, built by hand, so the paths and the table name must be
    // set before it can read its rows. As a local it is gone before TearDown releases the project
    // it refers to.
    TestFlexibleIO flexible(*project, flexibleIdentity());
    flexible.setDatabasePath(za);
    flexible.setSaveDBPath(work);
    flexible.setParametersTable("uparameter");
    read(flexible);
    ASSERT_TRUE(flexible.Show_FlexibleIO());
    auto& w = *static_cast<frmProperties*>(flexible.Window());
    const int selection = row(flexible, "Pn833");
    const int output = row(flexible, "Pn834");

    // Version 2 hides both rows and version 3 shows them again, so the grid asks the module at
    // each update instead of keeping the first answer. Pn803 does not depend on the version.
    for (const auto& [version, hidden] : {std::pair{"00000002", true}, std::pair{"00000003", false}}) {
        SCOPED_TRACE(version);
        host.engine().setIdentity("VER", version);
        w.UpdateFlexibleIOGrid();
        EXPECT_EQ(w.vsFG()->isGridRowHidden(selection), hidden);
        EXPECT_EQ(w.vsFG()->isGridRowHidden(output), hidden);
        EXPECT_FALSE(w.vsFG()->isGridRowHidden(row(flexible, "Pn803")));
    }
    // Hides the rows once more, so that their return below is the effect of going offline. With no
    // module to ask, the grid shows them.
    host.engine().setIdentity("VER", "00000002");
    w.UpdateFlexibleIOGrid();
    state.PostOffline();
    w.UpdateFlexibleIOGrid();
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(selection));
    EXPECT_FALSE(w.vsFG()->isGridRowHidden(output));
}

} // namespace
