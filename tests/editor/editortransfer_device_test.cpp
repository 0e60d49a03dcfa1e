#include "editor/TransferFixture.h"

namespace {

QStringList downloadingAll(int rows) {
    QStringList out;
    for (int k = 1; k <= rows; ++k)
        out << QStringLiteral("D %1/%2").arg(k).arg(rows);
    return out;
}

QList<Stored> withMarked(QList<Stored> records, const QMap<QString, QPair<QString, QString>>& marked) {
    for (Stored& s : records) {
        const QString pn = s.value(0).toString();
        if (marked.contains(pn)) {
            s[1] = marked[pn].first;
            s[2] = marked[pn].second;
            s[3] = QStringLiteral("1");
        }
    }
    return records;
}

class EditorTransfer : public TransferTest {};

} // namespace

// Download All sends every row but the never-downloaded ones, Pn801 after its event, and numbers
// every row including those it does not write; every record and cell ends in step.
TEST_F(EditorTransfer, DownloadAllSendsEveryRowButTheNeverDownloadedOnes) {
    open();
    goOnline();
    ASSERT_TRUE(editor().Download(true));
    EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM000=0010", "0PRM100=40", "0PRM101=2000", "0PRM408=0000",
                                   "0PRM800=1", "0PRM801=1", "0PRM81E=60000", "0PRM833=3", "0PRM834=4"}));
    QStringList expected = downloadingAll(11);
    expected.insert(8, "Pn801 1");
    expected << "Download Complete";
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(linesAtPn801.contains("0PRM801=1"));
    for (const char* pn : {"Pn000", "Pn100", "Pn207", "Pn50A", "Pn834"}) {
        SCOPED_TRACE(pn);
        EXPECT_EQ(editorCell(PC::Dirty, pn), "0");
        EXPECT_EQ(storedDirty(pn), "0");
    }
    EXPECT_FALSE(editor().IsDirty());
    EXPECT_FALSE(editor().NeedsSaving());
}

// Download New sends only rows whose record is marked, whatever their cell says; a marked row
// without a device value is passed over and stays marked, so its progress ends below the total.
TEST_F(EditorTransfer, DownloadNewSendsTheMarkedRecordsOnly) {
    open(withMarked(transferRecords(), {{"Pn100", {"45", "45"}}, {"Pn81E", {"abc", ""}}}));
    goOnline();
    EXPECT_EQ(editor().GetNumberOfNewRows(), 2);
    ASSERT_TRUE(editor().Download(false));
    EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM100=45"}));
    EXPECT_EQ(events, (QStringList{"D 1/2", "Download Complete"}));
    EXPECT_EQ(storedDirty("Pn100"), "0");
    EXPECT_EQ(storedDirty("Pn81E"), "1");

    // Nothing marked any more but that row: nothing sent, no progress, complete.
    events.clear();
    host.engine().clearLog();
    ASSERT_TRUE(editor().Download(false));
    EXPECT_EQ(sent(), QStringList{"0VER"});
    EXPECT_EQ(events, QStringList{"Download Complete"});
}

// A refused row ends the download: the rows before it are in step, it and the later ones keep
// their marks. A value holding a control character is refused by the link without being sent.
TEST_F(EditorTransfer, ARefusedRowStopsTheDownloadAndKeepsTheLaterMarks) {
    const struct {
        const char* name;
        QString pn101; // controller value of the second marked row
        bool injectRefusal;
        QStringList lines;
        QStringList events;
        QString box; // a stored value the row's rule refuses is named before it is sent
    } cases[] = {
        {"device refuses",
         "2500",
         true,
         {"0VER", "0PRM100=45", "0PRM101=2500"},
         {"D 1/3", "D 2/3", "Download Failed"},
         {}},
        {"control character",
         "25\t00",
         false,
         {"0VER", "0PRM100=45"},
         {"D 1/3", "D 2/3", "Download Failed"},
         QStringLiteral("clsEditor.Download: Download stopped before an invalid value was sent:\r"
                        "Pn101 Speed Loop Integral Time holds \"25\t00\" (tblParameters, field "
                        "ControllerValue).\r"
                        "Sent to the controller: All Parameters up to Pn100.\r"
                        "Not sent: Pn101 and the rest of All Parameters.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project.reset();
        events.clear();
        host.engine().clearFaults();
        open(
            withMarked(transferRecords(),
                       {{"Pn100", {"45", "45"}}, {"Pn101", {"2500", c.pn101}}, {"Pn408", {"0001", "0001"}}}));
        goOnline();
        if (c.injectRefusal) {
            FakeQx410Engine::Fault refuse;
            refuse.kind = FakeQx410Engine::Fault::DeviceError;
            refuse.text = FakeQx410Engine::OutOfRange;
            host.engine().injectFault("PRM101*", refuse);
        }
        if (!c.box.isEmpty())
            messages.answer(vb::vbOK);
        EXPECT_FALSE(project->DownloadItem(ChildKind::Editor));
        EXPECT_EQ(sent(), c.lines);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(storedDirty("Pn100"), "0");
        EXPECT_EQ(storedDirty("Pn101"), "1");
        EXPECT_EQ(storedDirty("Pn408"), "1");
        EXPECT_EQ(messages.texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box})
            << messages.texts().join(u'|').toStdString();
        messages.clear();
        pelta2->GoOffline();
    }
}

// With override each row is announced before the Stop request is looked at; rows not reached keep
// the mark the download gave their cell.
TEST_F(EditorTransfer, StopIsSeenAfterTheNextRowWasAnnounced) {
    open();
    goOnline();
    stopAt("D 2/11");
    EXPECT_FALSE(editor().Download(true));
    EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM000=0010"}));
    EXPECT_EQ(events, (QStringList{"D 1/11", "D 2/11", "Download Terminated"}));
    EXPECT_EQ(editorCell(PC::Dirty, "Pn000"), "0");
    EXPECT_EQ(editorCell(PC::Dirty, "Pn100"), "1");
    EXPECT_EQ(editorCell(PC::Dirty, "Pn207"), "0");
    EXPECT_EQ(storedDirty("Pn100"), "0"); // only the save of the table marks the record
    EXPECT_TRUE(state.StopProcedure());   // cleared by the command that started the transfer
}

// The axis digit of Pn000 is the main window's axis; the stored value keeps its own.
TEST_F(EditorTransfer, Pn000GoesWithTheAxisDigit) {
    host.engine().setAxis(1);
    state.setAxis("1");
    open(withMarked(transferRecords(), {{"Pn000", {"0010", "0010"}}}));
    goOnline();
    ASSERT_TRUE(editor().Download(false));
    EXPECT_EQ(sent(), (QStringList{"1VER", "1PRM000=0110"}));
    EXPECT_EQ(storedRecord(work, "Pn000").value("ControllerValue"), "0010");
    EXPECT_EQ(editorCell(PC::Value, "Pn000"), "0010");
}

TEST(EditorPn000, TheAxisReplacesTheSecondDigitOfAPaddedValue) {
    UtilityFixture::install();
    const struct {
        const char* stored;
        const char* axis;
        const char* sent;
    } cases[] = {{"0010", "1", "0110"}, {"0F10", "A", "0A10"}, {"10", "2", "0210"}, {"", "3", "0300"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(clsPL2Editor::GetCurrentPn000Value(c.stored, c.axis), c.sent);
    }
    EXPECT_FALSE(clsPL2Editor::NotNonDownloadPns("Pn512"));
    EXPECT_TRUE(clsPL2Editor::NotNonDownloadPns("Pn513"));
}

// The serial settings event comes with the value before Pn801 is written, also when the write is
// then refused; a stored value that is not a number is never sent: the download fails before it and
// names it.
TEST_F(EditorTransfer, Pn801EventComesBeforeItsWrite) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        project.reset();
        events.clear();
        host.engine().clearFaults();
        open(withMarked(transferRecords(), {{"Pn801", {"2", "2"}}}));
        goOnline();
        if (refused) {
            FakeQx410Engine::Fault refuse;
            refuse.kind = FakeQx410Engine::Fault::DeviceError;
            refuse.text = FakeQx410Engine::OutOfRange;
            host.engine().injectFault("PRM801*", refuse);
        }
        EXPECT_EQ(editor().Download(false), !refused);
        EXPECT_EQ(events,
                  (QStringList{"D 1/1", "Pn801 2", refused ? "Download Failed" : "Download Complete"}));
        EXPECT_EQ(linesAtPn801, QStringList{"0VER"});
        EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM801=2"}));
        pelta2->GoOffline();
    }

    project.reset();
    events.clear();
    host.engine().clearFaults();
    open(withMarked(transferRecords(), {{"Pn801", {"fast", "fast"}}}));
    goOnline();
    messages.answer(vb::vbOK);
    EXPECT_FALSE(project->DownloadItem(ChildKind::Editor));
    EXPECT_EQ(events, (QStringList{"D 1/1", "Download Failed"}));
    EXPECT_EQ(sent(), QStringList{"0VER"});
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes().first().text.startsWith("clsEditor.Download: "));
    EXPECT_EQ(messages.boxes().first().icon(), 0);
    EXPECT_EQ(storedDirty("Pn801"), "1");
}

// A missing working copy is an error box, not a status.
TEST_F(EditorTransfer, AMissingWorkingCopyIsShownWithoutAStatus) {
    open();
    goOnline();
    editor().setSaveDBPath(dir.filePath("gone/Axis1.tmp"));
    messages.answer(vb::vbOK);
    EXPECT_FALSE(editor().Download(true));
    EXPECT_TRUE(events.filter("Download").isEmpty());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes().first().text.startsWith("clsEditor.Download: "));
}

// On firmware older than version 3 Pn833 and Pn834 are neither written nor read; a download still
// reports them, by their own running count, whatever their flag.
TEST_F(EditorTransfer, OldFirmwareHoldsBackPn833AndPn834) {
    host.engine().setIdentity("VER", "00000002");
    open();
    goOnline();
    ASSERT_TRUE(editor().Download(true));
    EXPECT_FALSE(sent().filter("PRM83").size());
    QStringList expected = downloadingAll(11);
    expected.insert(8, "Pn801 1");
    expected.insert(11, "D 1/11");
    expected << "D 2/11"
             << "Download Complete";
    EXPECT_EQ(events, expected);
    EXPECT_EQ(editorCell(PC::Dirty, "Pn833"), "1"); // not reached: marked for the next save

    events.clear();
    ASSERT_TRUE(editor().Download(false));
    EXPECT_EQ(events, (QStringList{"D 1/0", "D 2/0", "Download Complete"}));

    host.engine().setParameter("833", "9");
    host.engine().clearLog();
    events.clear();
    ASSERT_TRUE(editor().Upload());
    EXPECT_FALSE(sent().filter("PRM83").size());
    EXPECT_EQ(events.size(), 12); // every row reported, then the status
    EXPECT_EQ(editorCell(PC::Value, "Pn833"), "3");
    EXPECT_EQ(editorCell(PC::Dirty, "Pn833"), "1");
}

// A silent connection (link open, program shown offline) still asks the firmware: new firmware
// gets its two parameters written and read.
TEST_F(EditorTransfer, SilentConnectionStillTransfersTheNewFirmwareRows) {
    open(withMarked(transferRecords(), {{"Pn833", {"7", "7"}}}));
    ASSERT_EQ(pelta2->GoOnline(true), Result::Success);
    ASSERT_FALSE(state.IsOnline());
    host.engine().clearLog();
    EXPECT_FALSE(pelta2->IsOptionVersionNew()); // the windows' question needs the program online
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_TRUE(editor().Download(false));
    EXPECT_EQ(sent(), (QStringList{"0VER", "0PRM833=7"}));

    host.engine().setParameter("834", "6");
    ASSERT_TRUE(editor().Upload());
    EXPECT_EQ(editorCell(PC::Value, "Pn834"), "6");

    // Without a link the question is not put to the line at all.
    pelta2->GoOffline();
    host.engine().clearLog();
    EXPECT_FALSE(pelta2->IsOptionVersionNewOnLink());
    EXPECT_TRUE(sent().isEmpty());
}

// An upload shows each reply as the row wants it (hex digits, list item, user units, decimal),
// marks every row in step in the table only, then tells the window and the groups.
TEST_F(EditorTransfer, UploadShowsEachReplyAsItsRowWantsIt) {
    open(withMarked(transferRecords(), {{"Pn100", {"41", "41"}}}));
    goOnline();
    setEditorCell(PC::Dirty, "Pn100", "1");
    for (auto [pn, value] : std::initializer_list<std::pair<const char*, const char*>>{{"000", "0010"},
                                                                                       {"100", "0045"},
                                                                                       {"101", "1500"},
                                                                                       {"408", "0011"},
                                                                                       {"800", "2"},
                                                                                       {"801", "0002"},
                                                                                       {"81E", "120000"},
                                                                                       {"833", "5"},
                                                                                       {"834", "6"}})
        host.engine().setParameter(pn, value);
    ASSERT_TRUE(editor().Upload());
    QStringList expected;
    for (int k = 1; k <= 11; ++k)
        expected << QStringLiteral("U %1/11").arg(k);
    expected << "Upload Complete";
    EXPECT_EQ(events, expected);
    const struct {
        const char* pn;
        const char* shown;
    } rows[] = {{"Pn000", "0010"}, {"Pn100", "45"},   {"Pn101", "1500"},    {"Pn408", "0011"},
                {"Pn800", "Auto"}, {"Pn801", "0002"}, {"Pn81E", "2000.000"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pn);
        EXPECT_EQ(editorCell(PC::Value, r.pn), r.shown);
        EXPECT_EQ(editorCell(PC::Dirty, r.pn), "0");
    }
    EXPECT_EQ(editorWindow->calls, QStringList{"PostUpload"});
    EXPECT_EQ(tuningCell(PC::Value, "Pn100"), "45");
    // In memory only: the project file is untouched until a commit.
    EXPECT_EQ(storedRecord(work, "Pn100"), stored("41", "41", "1"));
}

// A reply that is not a number for a decimal row, a refused read and a Stop each end the upload
// and leave the table as it was; neither the window nor the groups hear of it.
TEST_F(EditorTransfer, AnUploadThatDoesNotCompleteLeavesTheTableAsItWas) {
    const struct {
        const char* name;
        const char* pn101; // reply of Pn101; nullptr: the module refuses the read
        const char* stopAt;
        const char* status;
    } cases[] = {
        {"not a number", "12ab", nullptr, "Upload Failed"},
        {"refused", nullptr, nullptr, "Upload Failed"},
        {"stopped", "1500", "U 2/11", "Upload Terminated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        project.reset();
        events.clear();
        state.setStopProcedure(false);
        host.engine().clearFaults();
        open();
        goOnline();
        host.engine().setParameter("100", "77");
        if (c.pn101) {
            host.engine().setParameter("101", c.pn101);
        } else {
            FakeQx410Engine::Fault refuse;
            refuse.kind = FakeQx410Engine::Fault::DeviceError;
            refuse.text = FakeQx410Engine::OutOfRange;
            host.engine().injectFault("PRM101", refuse);
        }
        if (c.stopAt)
            stopAt(c.stopAt);
        const BlockMatrix before = editor().GetBlockMatrix();
        EXPECT_FALSE(editor().Upload());
        EXPECT_EQ(events.last(), c.status);
        EXPECT_EQ(editor().GetBlockMatrix(), before);
        EXPECT_TRUE(editorWindow->calls.isEmpty());
        EXPECT_EQ(tuningCell(PC::Value, "Pn100"), "40");
        pelta2->GoOffline();
    }
}
