// The interface, flexible I/O and over-travel groups against the fake module: the lines they
// send, the interface's serial-settings announcement before its write, the rows that old option
// firmware lacks, limits sent and read as counts, and uploads copied into the sibling tables.

#include "groups/GroupFixture.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2Interface.h"
#include "groups/clsPL2OverTravel.h"
#include "support/DeviceFixture.h"
#include "support/KindSignals.h"

namespace {

// Base of the fixtures below: the device fixture brings the state and the fake module, the group
// helpers bring databases, projects and cells. The databases are written again for each test, so a
// mark or value changed in one test does not reach the next. Derived fixtures build their project
// after this SetUp, because their groups read rows from these databases.
class GroupKindsTransfer : public DeviceFixture<>, public GroupHelpers {
protected:
    // Handlers append here in the order the signals arrive, so comparing the whole list checks the
    // order and the absence of extra signals at once.
    QStringList events;

    MainWindowState& mainState() override { return state; }

    void SetUp() override {
        DeviceFixture<>::SetUp();
        UtilityFixture::install();
        writeDatabases(overTravelDefinitions(), overTravelRecords());
    }
    void TearDown() override {
        // The groups go first, while the state and the fake module they work with still exist; the
        // base tears those down afterwards.
        releaseProject();
        DeviceFixture<>::TearDown();
    }

    /// Marks a row changed in the window and in its record.
    void mark(ProjectItem& group, const QString& pn) {
        // A row is sent only when both marks are set. A mark in the window alone is passed over,
        // and a mark in the record alone adds to the total in the progress signals without sending
        // anything.
        setCell(group, PC::Dirty, pn, "1");
        setRecordDirty(pn, "1");
    }
    // Writes the stored device value straight into the work database, past the window and
    // SaveToDB, so a test can place text there that is no number. The loop does not stop at the
    // first match, and a pn that is not found changes nothing and reports nothing.
    void setControllerValue(const QString& pn, const QString& value) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Fields(QStringLiteral("pn")).toString() == pn) {
                rs.Edit();
                rs.setField(QStringLiteral("ControllerValue"), value);
                rs.Update();
            }
    }
};

// ---- interface ---------------------------------------------------------------------------------

class InterfaceTransfer : public GroupKindsTransfer {
protected:
    // Borrowed: the unique_ptr made in SetUp goes to the project, so this must not be used after
    // releaseProject.
    clsPL2Interface* group = nullptr;

    void SetUp() override {
        GroupKindsTransfer::SetUp();
        group = &makeProject<clsPL2Interface>(
            [this](clsPL2Project& p) { return std::make_unique<clsPL2Interface>(p, fakeWindow()); });
        read(*group);
        QObject::connect(KindSignals::of(group), &KindSignals::downloading,
                         [this](qint16 current, qint16 total) {
                             events << QStringLiteral("Downloading %1/%2").arg(current).arg(total);
                         });
        QObject::connect(KindSignals::of(group), &KindSignals::status,
                         [this](const QString& s) { events << s; });
        // What the module had received when the new rate was announced.
        QObject::connect(group, &InterfaceItem::InterfaceDownloadPn801, [this](qint32 value) {
            // Connected without a context object, the lambda runs inside the emit itself, so
            // sent() gives the lines of that moment and not of the finished download. If nothing
            // has gone out yet, the text ends in "after ".
            events << QStringLiteral("Pn801 %1 after %2").arg(value).arg(sent().join(QLatin1Char(',')));
        });
        goOnline();
    }
};

TEST_F(InterfaceTransfer, TheNewRateIsAnnouncedBeforePn801IsWritten) {
    setCell(*group, PC::Value, "Pn801", "38400");
    // setCell changes the window only. SaveToDB puts the text and its device value into the
    // record, where the download takes it from: 38400 is stored as 2 (19200 would be 1), and that
    // 2 is both announced and sent.
    ASSERT_TRUE(group->SaveToDB());
    mark(*group, "Pn800");
    mark(*group, "Pn801");

    EXPECT_TRUE(group->Download(false));

    // The total counts Pn802's record too, marked in the project but not edited since it was read.
    EXPECT_EQ(events, (QStringList{"Downloading 1/3", "Downloading 2/3", "Pn801 2 after 0PRM800=1",
                                   "Download Complete"}));
    EXPECT_EQ(sent(), (QStringList{"0PRM800=1", "0PRM801=2"}));

    // Not marked: no announcement.
    events.clear();
    // The first download cleared the marks of Pn800 and Pn801, which leaves Pn802 as the one
    // marked record, hence 1/1.
    mark(*group, "Pn802");
    EXPECT_TRUE(group->Download(false));
    EXPECT_EQ(events, (QStringList{"Downloading 1/1", "Download Complete"}));
}

TEST_F(InterfaceTransfer, ARefusedRateIsStillAnnounced) {
    setCell(*group, PC::Value, "Pn801", "19200");
    ASSERT_TRUE(group->SaveToDB());
    mark(*group, "Pn801");
    host.engine().injectFault("PRM801*", {FakeQx410Engine::Fault::DeviceError, "E41A"});

    EXPECT_FALSE(group->Download(false));

    // The total of 2 is Pn801 and the record of Pn802. Nothing follows "after" because Pn801 is
    // the first row to go out, and the refusal comes only once the rate has been announced.
    EXPECT_EQ(events, (QStringList{"Downloading 1/2", "Pn801 1 after ", "Download Failed"}));
    EXPECT_EQ(cell(*group, PC::Dirty, "Pn801"), "1");
}

TEST_F(InterfaceTransfer, APn801ThatIsNotWrittenIsNotAnnounced) {
    // Marked, but its record holds no value: neither sent nor announced.
    mark(*group, "Pn801");
    EXPECT_TRUE(group->Download(false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_TRUE(events.filter("Pn801").isEmpty());

    // A stop seen at its row ends the download before the announcement.
    events.clear();
    setCell(*group, PC::Value, "Pn801", "38400");
    ASSERT_TRUE(group->SaveToDB());
    mark(*group, "Pn800");
    // The stop is set from within row 1's progress signal. That row still goes out, and the flag
    // is seen at Pn801, before its progress signal, its announcement and its write.
    QObject::connect(KindSignals::of(group), &KindSignals::downloading, [this](qint16 current) {
        if (current == 1)
            state.setStopProcedure(true);
    });
    EXPECT_FALSE(group->Download(false));
    EXPECT_EQ(events, (QStringList{"Downloading 1/3", "Download Terminated"}));
    EXPECT_EQ(sent(), QStringList{"0PRM800=1"});
}

TEST_F(InterfaceTransfer, AStoredDeviceValueThatIsNoNumberEndsTheDownloadWithItsMessage) {
    setCell(*group, PC::Value, "Pn801", "19200");
    ASSERT_TRUE(group->SaveToDB());
    // Must come after SaveToDB, which would otherwise put the 1 for 19200 over this text.
    setControllerValue("Pn801", "1x");
    mark(*group, "Pn801");
    messages.answer(vb::vbOK);

    EXPECT_FALSE(group->Download(false));

    // The stored text is converted before the row's progress is signalled, so the list stays
    // empty. This failure shows as a message box and not as the "Download Failed" status that a
    // refusal by the module gives.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes().first().text.startsWith("clsInterface.Download: "));
}

TEST_F(InterfaceTransfer, AnUploadChangesItsWindowAndTheEditorOnly) {
    editor().matrix() = BlockMatrix(PC::Count, 2);
    editor().matrix().setCell(PC::Pn, 1, "Pn801");
    // Pn80C is no row of the interface group. Values are handed to the editor by parameter number,
    // so this row must still read "On" after the upload.
    editor().matrix().setCell(PC::Pn, 2, "Pn80C");
    editor().matrix().setCell(PC::Value, 2, "On");
    host.engine().setParameter("801", "2");
    log.calls.clear();

    EXPECT_TRUE(group->Upload());

    EXPECT_EQ(cell(*group, PC::Value, "Pn801"), "38400");
    EXPECT_EQ(editor().matrix().value(PC::Value, 1), "38400");
    EXPECT_EQ(editor().matrix().value(PC::Value, 2), "On");
    EXPECT_EQ(log.only("LetBlockMatrix"), QStringList{"Editor.LetBlockMatrix"});
    EXPECT_EQ(log.only("PostUpload"), QStringList{});
    EXPECT_TRUE(window->calls.contains("PostUpload"));
}

// ---- flexible I/O and over-travel ------------------------------------------------------------------

class PairTransfer : public GroupKindsTransfer {
protected:
    clsPL2FlexibleIO* flexible = nullptr;
    clsPL2OverTravel* overTravel = nullptr;
    // Set when the over-travel group's window maker runs; the group owns the window, this only
    // watches its calls.
    FakePropertiesWindow* overTravelWindow = nullptr;

    void SetUp() override {
        GroupKindsTransfer::SetUp();
        flexible = &makeProject<clsPL2FlexibleIO>(
            [this](clsPL2Project& p) { return std::make_unique<clsPL2FlexibleIO>(p, fakeWindow()); },
            [this](ProjectChildFactory& f) {
                // Replaces the project's maker for the over-travel child, so both groups belong to
                // one project and can find each other. Without that, an upload in one could not
                // reach the table of the other.
                f.set(ChildKind::OverTravel, [this](clsPL2Project& p) -> std::unique_ptr<OverTravelItem> {
                    auto g = std::make_unique<clsPL2OverTravel>(p, [this](ParameterGroup&) {
                        auto w = std::make_unique<FakePropertiesWindow>();
                        overTravelWindow = w.get();
                        return std::unique_ptr<PropertiesWindow>(std::move(w));
                    });
                    overTravel = g.get();
                    // Asks for the window at once, so that overTravelWindow is set before a test
                    // looks at it.
                    g->Window();
                    return g;
                });
            });
        overTravel->setDatabasePath(za);
        overTravel->setSaveDBPath(work);
        overTravel->setParametersTable(QStringLiteral("uparameter"));
        read(*flexible);
        read(*overTravel);
        overTravel->InitOverTravelLimits();
        QObject::connect(KindSignals::of(flexible), &KindSignals::downloading, [this](qint16 c, qint16 t) {
            events << QStringLiteral("F Downloading %1/%2").arg(c).arg(t);
        });
        QObject::connect(KindSignals::of(flexible), &KindSignals::uploading, [this](qint16 c, qint16 t) {
            events << QStringLiteral("F Uploading %1/%2").arg(c).arg(t);
        });
        QObject::connect(KindSignals::of(flexible), &KindSignals::status,
                         [this](const QString& s) { events << QStringLiteral("F ") + s; });
        // Only the status of the over-travel group is recorded, with "O " in front; its progress
        // signals never show in events.
        QObject::connect(KindSignals::of(overTravel), &KindSignals::status,
                         [this](const QString& s) { events << QStringLiteral("O ") + s; });
        goOnline();
    }
};

TEST_F(PairTransfer, OldFirmwareReportsPn833WithoutSendingOrReadingIt) {
    host.engine().setIdentity("VER", "00000002");
    mark(*flexible, "Pn833");

    EXPECT_TRUE(flexible->Download(false));

    EXPECT_EQ(events, (QStringList{"F Downloading 1/1", "F Download Complete"}));
    EXPECT_EQ(sent(), QStringList{"0VER"}); // asked once, nothing written
    EXPECT_EQ(cell(*flexible, PC::Dirty, "Pn833"), "1");
    EXPECT_EQ(record("Pn833"), "On|1|1");

    events.clear();
    host.engine().clearLog();
    // The module now holds 0 while the table shows "On", so a read of Pn833 would be visible as a
    // changed cell at the end.
    host.engine().setParameter("833", "0");
    EXPECT_TRUE(flexible->Upload());
    EXPECT_EQ(events.filter("Uploading").size(), flexible->RowsInArray());
    // The log was cleared after the download, so this one question is the upload's own: the
    // version is asked again for each transfer. The row count above includes Pn833, which is
    // reported although it is not read.
    EXPECT_EQ(sent().filter("VER").size(), 1);
    EXPECT_TRUE(sent().filter("833").isEmpty());
    EXPECT_EQ(cell(*flexible, PC::Value, "Pn833"), "On");
}

TEST_F(PairTransfer, NewFirmwareSendsPn833) {
    host.engine().setIdentity("VER", "00000003");
    mark(*flexible, "Pn833");
    EXPECT_TRUE(flexible->Download(false));
    EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM833=1"}));
    // Text, device value and mark. Version 3 takes the row, so its mark falls to 0, where version
    // 2 left it at 1.
    EXPECT_EQ(record("Pn833"), "On|1|0");
}

TEST_F(PairTransfer, LimitsTravelAsCountsAndUploadsReachTheSiblingTable) {
    setCell(*overTravel, PC::Value, "Pn81B", "1.5");
    ASSERT_TRUE(overTravel->SaveToDB());
    mark(*overTravel, "Pn81B");
    EXPECT_TRUE(overTravel->Download(false));
    // Three decimals make a factor of 1000: 1.5 is sent as 1500, and the 12345 read back below
    // becomes 12.345.
    EXPECT_EQ(sent(), QStringList{"0PRM81B=1500"});

    host.engine().clearLog();
    host.engine().setParameter("81B", "12345");
    host.engine().setParameter("80C", "0");
    EXPECT_TRUE(overTravel->Upload());
    EXPECT_EQ(cell(*overTravel, PC::Value, "Pn81B"), "12.345");
    // Only the over-travel group was uploaded. Pn80C is a row of both groups, so its 0 arrives
    // here as "Off", and both windows are told of the upload.
    EXPECT_EQ(cell(*flexible, PC::Value, "Pn80C"), "Off");
    EXPECT_TRUE(window->calls.contains("PostUpload"));
    EXPECT_TRUE(overTravelWindow->calls.contains("PostUpload"));

    host.engine().setParameter("80C", "1");
    EXPECT_TRUE(flexible->Upload());
    // The same copy in the other direction: the flexible I/O upload reads 1 and the over-travel
    // table shows "On".
    EXPECT_EQ(cell(*overTravel, PC::Value, "Pn80C"), "On");
    EXPECT_EQ(events.back(), "F Upload Complete");
}

} // namespace
