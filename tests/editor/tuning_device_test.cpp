#include "editor/TransferFixture.h"
#include "support/KindSignals.h"
#include "support/MalformedNumbers.h"

#include "platform/ErrorReporter.h"

#include <QSignalSpy>

namespace {

/// The tuning rows of transferDefinitions(), in table order: Pn100, Pn101 (decimal), Pn408 (hex).
QList<Stored> tuningRecords(const QMap<QString, Stored>& changed) {
    QList<Stored> records = transferRecords();
    for (Stored& s : records)
        if (changed.contains(s.value(0).toString()))
            s = changed[s.value(0).toString()];
    return records;
}

FakeQx410Engine::Fault refusal() {
    FakeQx410Engine::Fault refuse;
    refuse.kind = FakeQx410Engine::Fault::DeviceError;
    refuse.text = FakeQx410Engine::OutOfRange;
    return refuse;
}

class Tuning : public TransferTest {
protected:
    void pendingLevel(qint16 level) {
        tuningWindow->rigidity = level;
        tuningWindow->setChangedRigidity(true);
        tuning().setChangedRigidity(true);
    }
};

} // namespace

// The group's rows are the tuning parameters the definitions hold, in their order; a stored value
// is shown as stored, an empty one as the default, and the hex-digit rule sets are all read.
TEST_F(Tuning, ReadsItsRowsFromTheDefinitionsAndTheProject) {
    open(tuningRecords({{"Pn101", {"Pn101", "", "", "0"}}, {"Pn408", {"Pn408x", "1", "1", "0"}}}));
    ASSERT_EQ(tuning().RowsInArray(), 3);
    const BlockMatrix m = tuning().GetBlockMatrix();
    EXPECT_EQ(m.Columns(), PC::Count);
    const struct {
        const char* pn;
        const char* value;
        const char* units;
    } rows[] = {{"Pn100", "40", "Hz"}, {"Pn101", "2000", "0.01 ms"}, {"Pn408", "", ""}};
    for (int r = 1; r <= 3; ++r) {
        SCOPED_TRACE(rows[r - 1].pn);
        EXPECT_EQ(m.cell(PC::Pn, r), rows[r - 1].pn);
        EXPECT_EQ(m.cell(PC::Value, r), rows[r - 1].value); // Pn408 has no record of its own
        EXPECT_EQ(m.cell(PC::Units, r), rows[r - 1].units);
        EXPECT_EQ(m.cell(PC::Category, r), "");
        EXPECT_EQ(m.cell(PC::ListItem, r), "");
        EXPECT_EQ(m.cell(PC::Dirty, r), "");
    }
    EXPECT_EQ(tuning().IsNibble(), (QVector<qint32>{0, 0, 2}));
    EXPECT_EQ(tuning().NibbleID(), (QVector<qint32>{1, 2}));
    EXPECT_EQ(tuning().NibbleAllowed(), (QVector<std::array<qint32, 4>>{{3, 2, 16, 1}, {2, 2, 2, 2}}));
    EXPECT_EQ(tuningWindow->FormType(), "Tuning");
}

// An error while reading is shown once and leaves the rows read before it.
TEST_F(Tuning, AReadErrorIsShownAndKeepsTheRowsReadSoFar) {
    open();
    tuning().setNibbleTable(QStringLiteral("nibbles"));
    messages.answer(vb::vbOK);
    EXPECT_FALSE(tuning().ReadFromDB());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes().first().text.startsWith("clsTuning.ReadToDB: "));
    EXPECT_EQ(messages.boxes().first().icon(), 0);
    EXPECT_EQ(tuning().RowsInArray(), 3);
    EXPECT_EQ(tuningCell(PC::Pn, "Pn408"), "Pn408");
}

// Download New sends a row marked in its cell or in its record, when it has a stored value; each
// sent row is in step in both places, a row without a stored value stays marked.
TEST_F(Tuning, DownloadSendsRowsMarkedInTheirCellOrTheirRecord) {
    open(tuningRecords({{"Pn100", {"Pn100", "45", "45", "1"}}, {"Pn408", {"Pn408", "", "", "1"}}}));
    goOnline();
    setTuningCell(PC::Dirty, "Pn101", "1");
    EXPECT_EQ(tuning().GetNumberOfNewRows(), 2);
    ASSERT_TRUE(tuning().Download(false));
    EXPECT_EQ(sent(), (QStringList{"0PRM100=45", "0PRM101=2000"}));
    EXPECT_EQ(events, (QStringList{"D 1/2", "D 2/2", "Download Complete"}));
    EXPECT_EQ(storedDirty("Pn100"), "0");
    EXPECT_EQ(storedDirty("Pn101"), "0");
    EXPECT_EQ(storedDirty("Pn408"), "1");
    EXPECT_EQ(tuningCell(PC::Dirty, "Pn101"), "0");
    EXPECT_FALSE(tuning().ChangedRigidity());

    // Nothing marked: nothing sent, no progress, complete.
    events.clear();
    host.engine().clearLog();
    ASSERT_TRUE(tuning().Download(false));
    EXPECT_TRUE(sent().isEmpty());
    EXPECT_EQ(events, QStringList{"Download Complete"});
}

// A pending level goes after the rows and RigidityChanged comes after "Download Complete". The
// module recomputes the gains, which an upload then reads; the level stays pending (a download of
// the old gains would undo it) until those gains are the project's.
TEST_F(Tuning, AnAcceptedRigidityLevelIsSentAfterTheRows) {
    open(tuningRecords({{"Pn100", {"Pn100", "45", "45", "1"}}}));
    goOnline();
    pendingLevel(7);
    ASSERT_TRUE(tuning().Download(false));
    EXPECT_EQ(sent(), (QStringList{"0PRM100=45", "0STIFF7"}));
    EXPECT_EQ(events, (QStringList{"D 1/1", "Download Complete", "RigidityChanged"}));
    EXPECT_TRUE(tuning().ChangedRigidity());
    EXPECT_TRUE(tuning().IsDirty());

    events.clear();
    ASSERT_TRUE(tuning().Upload());
    const FakeQx410Engine::RigidityGains gains = FakeQx410Engine::gainsOfRigidity(7);
    EXPECT_EQ(tuningCell(PC::Value, "Pn100"), QString::number(gains.pn100));
    EXPECT_EQ(tuningCell(PC::Value, "Pn101"), QString::number(gains.pn101));
    EXPECT_EQ(editorCell(PC::Value, "Pn101"), QString::number(gains.pn101));
    std::int16_t level = 0;
    ASSERT_EQ(pelta2->GetRigidity(level), Result::Success);
    EXPECT_EQ(level, 7);

    tuning().CommitRigidityGains();
    EXPECT_FALSE(tuning().ChangedRigidity());
    EXPECT_FALSE(tuningWindow->ChangedRigidity());
    EXPECT_FALSE(tuning().IsDirty());
    EXPECT_TRUE(tuning().NeedsSaving());
}

// A level the module refuses fails the download, stays pending and is not announced; a failed
// row stops the download before the rigidity step.
TEST_F(Tuning, ARefusedLevelOrRowFailsTheDownloadAndKeepsTheLevelPending) {
    const struct {
        const char* name;
        qint16 level;
        bool refuseRow;
        QStringList lines;
        QStringList events;
    } cases[] = {
        {"level 11",
         11,
         false,
         {"0PRM100=45", "0PRM101=2500", "0PRM408=0001", "0STIFF11"},
         {"D 1/3", "D 2/3", "D 3/3", "Download Failed"}},
        {"level 0",
         0,
         false,
         {"0PRM100=45", "0PRM101=2500", "0PRM408=0001", "0STIFF0"},
         {"D 1/3", "D 2/3", "D 3/3", "Download Failed"}},
        {"row refused", 7, true, {"0PRM100=45", "0PRM101=2500"}, {"D 1/3", "D 2/3", "Download Failed"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        host.engine().clearFaults();
        open(tuningRecords({{"Pn100", {"Pn100", "45", "45", "1"}},
                            {"Pn101", {"Pn101", "2500", "2500", "1"}},
                            {"Pn408", {"Pn408", "0001", "0001", "1"}}}));
        goOnline();
        pendingLevel(c.level);
        if (c.refuseRow)
            host.engine().injectFault("PRM101*", refusal());
        EXPECT_FALSE(tuning().Download(false));
        EXPECT_EQ(sent(), c.lines);
        EXPECT_EQ(events, c.events);
        EXPECT_TRUE(tuning().ChangedRigidity());
        EXPECT_TRUE(tuningWindow->ChangedRigidity());
        EXPECT_EQ(storedDirty("Pn100"), "0");
        EXPECT_EQ(storedDirty("Pn101"), c.refuseRow ? "1" : "0");
        EXPECT_EQ(storedDirty("Pn408"), c.refuseRow ? "1" : "0");
        pelta2->GoOffline();
    }
}

// Stop is looked at before each row: rows written so far stay in step, no level is sent.
TEST_F(Tuning, StopEndsTheDownloadBeforeTheNextRow) {
    open(tuningRecords({{"Pn100", {"Pn100", "45", "45", "1"}}, {"Pn101", {"Pn101", "2500", "2500", "1"}}}));
    goOnline();
    pendingLevel(3);
    stopAt("D 1/2");
    EXPECT_FALSE(tuning().Download(false));
    EXPECT_EQ(sent(), QStringList{"0PRM100=45"});
    EXPECT_EQ(events, (QStringList{"D 1/2", "Download Terminated"}));
    EXPECT_EQ(storedDirty("Pn100"), "0");
    EXPECT_EQ(storedDirty("Pn101"), "1");
    EXPECT_TRUE(tuning().ChangedRigidity());
}

// With override every row with a stored value goes, counted against the marked records.
TEST_F(Tuning, OverrideSendsEveryRowWithAStoredValue) {
    open();
    goOnline();
    ASSERT_TRUE(tuning().Download(true));
    EXPECT_EQ(sent(), (QStringList{"0PRM100=40", "0PRM101=2000", "0PRM408=0000"}));
    EXPECT_EQ(events, (QStringList{"D 1/0", "D 2/0", "D 3/0", "Download Complete"}));
}

// An upload shows hex rows as their four digits and decimal rows without leading zeros, then
// tells the window and hands the values to the editor.
TEST_F(Tuning, UploadReadsEveryRowAndHandsTheValuesToTheEditor) {
    open();
    goOnline();
    setTuningCell(PC::Dirty, "Pn100", "1");
    host.engine().setParameter("100", "0045");
    host.engine().setParameter("101", "0150");
    host.engine().setParameter("408", "0011");
    ASSERT_TRUE(tuning().Upload());
    EXPECT_EQ(sent(), (QStringList{"0PRM100", "0PRM101", "0PRM408"}));
    EXPECT_EQ(events, (QStringList{"U 1/3", "U 2/3", "U 3/3", "Upload Complete"}));
    EXPECT_EQ(tuningCell(PC::Value, "Pn100"), "45");
    EXPECT_EQ(tuningCell(PC::Value, "Pn101"), "150");
    EXPECT_EQ(tuningCell(PC::Value, "Pn408"), "0011");
    EXPECT_EQ(tuningCell(PC::Dirty, "Pn100"), "0");
    EXPECT_EQ(editorCell(PC::Value, "Pn408"), "0011");
    EXPECT_EQ(editorCell(PC::Value, "Pn000"), "0010"); // not a tuning row
    EXPECT_EQ(tuningWindow->calls, QStringList{"PostUpload"});
    EXPECT_EQ(storedRecord(work, "Pn100").value("value"), "40");

    // Committing writes the values with a mark only where the cell has one.
    tuningWindow->calls.clear();
    tuning().CommitUploadedData(true);
    EXPECT_EQ(tuningWindow->calls, QStringList{"PostUploadCommitted"});
    EXPECT_TRUE(tuning().NeedsSaving());
    EXPECT_FALSE(tuning().IsDirty());
    EXPECT_EQ(storedRecord(work, "Pn101"), stored("150", "150", "0"));
}

// A reply that is not a number for a decimal row, a refused read or Stop: the table is as it was
// and neither the window nor the editor hear of it.
TEST_F(Tuning, AnUploadThatDoesNotCompleteLeavesTheTableAsItWas) {
    const struct {
        const char* name;
        const char* pn101;
        const char* stopAt;
        const char* status;
    } cases[] = {
        {"not a number", "x15", nullptr, "Upload Failed"},
        {"refused", nullptr, nullptr, "Upload Failed"},
        {"stopped", "15", "U 2/3", "Upload Terminated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        state.setStopProcedure(false);
        host.engine().clearFaults();
        open();
        goOnline();
        host.engine().setParameter("100", "77");
        if (c.pn101)
            host.engine().setParameter("101", c.pn101);
        else
            host.engine().injectFault("PRM101", refusal());
        if (c.stopAt)
            stopAt(c.stopAt);
        const BlockMatrix before = tuning().GetBlockMatrix();
        EXPECT_FALSE(tuning().Upload());
        EXPECT_EQ(events.last(), c.status);
        EXPECT_EQ(tuning().GetBlockMatrix(), before);
        EXPECT_TRUE(tuningWindow->calls.isEmpty());
        EXPECT_EQ(editorCell(PC::Value, "Pn100"), "40");
        pelta2->GoOffline();
    }
}

// The window's events: OK with edits saves them (marked) and hands them to the editor; OK
// without edits takes only the rigidity level, a change of the project kept in its file; Cancel
// reads the table anew; closing is passed on.
TEST_F(Tuning, WindowEventsSaveRereadAndReport) {
    open();
    QSignalSpy closed(KindSignals::of(&tuning()), &KindSignals::closed);

    tuningWindow->setChangedRigidity(true);
    emit tuningWindow->events().ChangeAccepted();
    EXPECT_TRUE(tuning().ChangedRigidity());
    EXPECT_EQ(tuning().GetRigidity(), 5);
    EXPECT_TRUE(tuning().NeedsSaving());
    EXPECT_TRUE(tuning().IsDirty());
    EXPECT_EQ(storedRecord(work, "Pn100"), stored("40", "40", "0"));
    EXPECT_EQ(storedMisc(QStringLiteral("pending rigidity")), "5");
    // Read again (the window's Cancel does), the level is still the one to send.
    ASSERT_TRUE(tuning().ReadFromDB());
    EXPECT_EQ(tuning().PendingRigidity(), 5);

    tuningWindow->setChangedRigidity(false);
    emit tuningWindow->tuningEvents().RigidityChanged();
    EXPECT_FALSE(tuning().ChangedRigidity());
    EXPECT_EQ(storedMisc(QStringLiteral("pending rigidity")), "");
    tuning().setNeedsSaving(false);
    tuning().setIsDirty(false);

    setTuningCell(PC::Value, "Pn100", "55");
    setTuningCell(PC::Dirty, "Pn100", "1");
    tuningWindow->setIsDirty(true);
    emit tuningWindow->events().ChangeAccepted();
    EXPECT_TRUE(tuning().NeedsSaving());
    EXPECT_TRUE(tuning().IsDirty());
    EXPECT_EQ(storedRecord(work, "Pn100"), stored("55", "55", "1"));
    EXPECT_EQ(storedRecord(work, "Pn101"), stored("2000", "2000", "0")); // a save never unmarks
    EXPECT_EQ(editorCell(PC::Value, "Pn100"), "55");

    setTuningCell(PC::Value, "Pn101", "9999");
    setTuningCell(PC::Dirty, "Pn101", "1");
    emit tuningWindow->events().ChangeCanceled();
    EXPECT_EQ(tuningCell(PC::Value, "Pn101"), "2000");
    EXPECT_EQ(tuningCell(PC::Dirty, "Pn101"), "");

    emit tuningWindow->events().WindowClosed();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(messages.boxes().isEmpty());
}

// The pending level is read from the whole stored text, as the program writes it: any other
// text (leading zeros too) is named as a fault and nothing is pending.
TEST_F(Tuning, AStoredPendingLevelIsReadWholeOrNamedAsAFault) {
    open();
    tuningWindow->setChangedRigidity(true);
    emit tuningWindow->events().ChangeAccepted();
    ASSERT_EQ(storedMisc(QStringLiteral("pending rigidity")), "5");
    const auto store = [this](const QString& text) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")) == QLatin1String("pending rigidity")) {
                rs.Edit();
                rs.setField(QStringLiteral("value"), text);
                rs.Update();
            }
    };
    QStringList malformed = MalformedNumbers::decimal();
    // The program writes a level without leading zeros: one with them is not its own.
    malformed << QStringLiteral("0") << QStringLiteral("11") << QStringLiteral("01") << QStringLiteral("010")
              << QStringLiteral("07");
    for (const QString& text : malformed) {
        SCOPED_TRACE(text.toUtf8().replace('\0', "\\0").toStdString());
        store(text);
        ASSERT_TRUE(tuning().ReadFromDB());
        EXPECT_FALSE(tuning().ChangedRigidity());
        EXPECT_EQ(tuning().PendingRigidity(), 0);
        // The empty text is no level at all, which is no fault either.
        EXPECT_EQ(tuning().StoredValueFaults().size(), text.isEmpty() ? 0 : 1);
    }
    for (const char* level : {"1", "7", "10"}) {
        store(QLatin1String(level));
        ASSERT_TRUE(tuning().ReadFromDB());
        EXPECT_EQ(tuning().PendingRigidity(), QString::fromLatin1(level).toInt()) << level;
        EXPECT_TRUE(tuning().StoredValueFaults().isEmpty()) << level;
    }
}

// The editor hand-over goes by Pn both ways and leaves alone what the other side lacks.
TEST_F(Tuning, TheEditorHandOverMatchesRowsByPn) {
    open();
    setEditorCell(PC::Value, "Pn101", "1234");
    setEditorCell(PC::Value, "Pn000", "0F10");
    tuning().UpdateBlockMatrix();
    EXPECT_EQ(tuningCell(PC::Value, "Pn101"), "1234");
    EXPECT_EQ(tuningCell(PC::Value, "Pn100"), "40");

    // A tuning row the editor does not hold is kept back, the editor's own rows are untouched.
    project.reset();
    QList<Definition> definitions = transferDefinitions();
    definitions.append({"Pn409", "Notch Filter Frequency", "Torque Related", "50", "2000", "2000", "Hz", 0, 0,
                        0, "1001", 2});
    open(transferRecords() << Stored{"Pn409", "150", "150", "0"}, definitions);
    ASSERT_EQ(tuning().RowsInArray(), 4);
    setTuningCell(PC::Value, "Pn409", "300");
    setTuningCell(PC::Value, "Pn100", "66");
    tuningWindow->setIsDirty(true);
    emit tuningWindow->events().ChangeAccepted();
    EXPECT_EQ(editorCell(PC::Value, "Pn100"), "66");
    EXPECT_EQ(editorCell(PC::Value, "Pn000"), "0010");
    EXPECT_EQ(editor().RowsInArray(), 11);
}

TEST_F(Tuning, NotchAccessorsKeepTheirRanges) {
    open();
    tuning().setNotchFilterFrequency(32767);
    EXPECT_EQ(tuning().NotchFilterFrequency(), 32767);
    EXPECT_THROW(tuning().setNotchFilterFrequency(32768), RuntimeError);
    EXPECT_EQ(tuning().NotchFilterFrequency(), 32767);
    EXPECT_NO_THROW(tuning().setNotchFilterDirty(1, true));
    EXPECT_THROW(tuning().setNotchFilterDirty(2, true), RuntimeError);
    EXPECT_EQ(tuning().GetRigidity(), 5);
}

// Download New: a refused rigidity level stops it after the tuning group, before the groups that
// follow and before the reset; an accepted one lets it go on to the reset. The parameters sent
// before the refusal have not taken effect: they are still to go.
TEST_F(Tuning, ARefusedLevelStopsDownloadNewBeforeTheLaterGroupsAndTheReset) {
    for (const qint16 level : {qint16(11), qint16(4)}) {
        SCOPED_TRACE(level);
        const bool refused = level == 11;
        events.clear();
        log.calls.clear();
        open(tuningRecords({{"Pn100", {"Pn100", "45", "45", "1"}}}));
        goOnline();
        Children children(*project);
        editor().setIsDirty(true);
        tuning().setIsDirty(true);
        children.flexibleIO->setIsDirty(true);
        pendingLevel(level);
        // The gains of an accepted level taken, as the main window does on Yes.
        QObject::connect(&tuning(), &TuningItem::RigidityChanged, &tuning(), [this] {
            ASSERT_TRUE(tuning().Upload());
            tuning().CommitRigidityGains();
        });
        QSignalSpy complete(project.get(), &clsPL2Project::DownloadComplete);
        EXPECT_EQ(project->Download(), !refused);
        EXPECT_EQ(log.only("FlexibleIO.Download").size(), refused ? 0 : 1);
        EXPECT_EQ(sent().contains("0RES"), !refused);
        EXPECT_EQ(sent().filter("STIFF"), QStringList{QStringLiteral("0STIFF%1").arg(level)});
        EXPECT_EQ(tuning().IsDirty(), refused);
        EXPECT_EQ(editor().IsDirty(), refused);
        EXPECT_EQ(storedDirty("Pn100"), refused ? "1" : "0");
        EXPECT_EQ(complete.count(), refused ? 0 : 1);
        pelta2->GoOffline();
    }
}
