/*
 * Runs the index table's download and upload against a fake module and a project database,
 * checking the commands sent, the progress and status signals, and the marks in the Dirty column.
 * A download sends the marked steps, and their marks go only when TableStored reports that the
 * module has stored them. An upload fills the table alone, and CommitUploadedData then writes it
 * to the project. Rows count from 1 and device steps from 0, so row 5 is step 4 throughout. The
 * last test takes the whole path through an opened project, up to the module's store command.
 */
#include "app/ProgramChildren.h"
#include "indextable/PositionFixture.h"
#include "support/KindSignals.h"

#include "support/DeviceFixture.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
using Fault = FakeQx410Engine::Fault;

std::string s(const QString& text) {
    return text.toStdString();
}

/// A complete step in user units whose device form is easy to read back: position A+<n>.000 is
/// A+<n>000 counts, speed 10.000 is 600.
QStringList stepOf(int n) {
    // The nine texts follow the column order from Label to Next; the Dirty mark is set apart from
    // them. The label may stay empty because Next is END, so no step refers to another.
    return {QString(),
            QStringLiteral("A+%1.000").arg(n),
            QStringLiteral("10.000"),
            QStringLiteral("-"),
            QStringLiteral("1.000"),
            QStringLiteral("NNNNN"),
            QStringLiteral("IT%1").arg(n),
            QStringLiteral("1"),
            QStringLiteral("END")};
}

/// The index table of a project against the fake module, online.
class PositionTransfer : public DeviceFixture<>, protected PositionProject {
    // Gives the project half of the fixture the session of the device half, so both work on the
    // same state.
    Session& stateSession() override { return state.session(); }

protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        openProject();
        ASSERT_TRUE(table->ReadFromDB());
        goOnline();
    }

    /// Fills rows with steps and stores them; `marked` rows get "1", the others "0".
    void storeSteps(std::initializer_list<int> rows, bool marked = true) {
        // The row number also goes into the step's values: row 2 holds A+2.000 and IT2 and is sent
        // as step 1.
        for (const int row : rows)
            setStep(row, stepOf(row), marked ? "1" : "0");
        ASSERT_TRUE(table->SaveToDB());
        // Clears the log so that sent() later shows the commands of the transfer alone.
        host.engine().clearLog();
    }

    /// Device steps the module received a POST for, in order.
    QList<int> stepsSent() {
        // POST is the first field sent for a step, so each step that was begun counts once, even
        // if the module refused it. In "0POST12=A+13000" the number starts at index 5 and "="
        // stands at 7, which leaves two characters, "12".
        QList<int> steps;
        for (const QString& line : sent())
            if (line.startsWith(QStringLiteral("0POST")))
                steps << line.mid(5, line.indexOf(QLatin1Char('=')) - 5).toInt();
        return steps;
    }

    // One character per row for the first twelve rows, so "101000000000" means that rows 1 and 3
    // are marked.
    QString marks() const {
        QString out;
        for (int row = 1; row <= 12; ++row)
            out += cell(IndexColumn::Dirty, row);
        return out;
    }
};
} // namespace

TEST_F(PositionTransfer, DownloadSendsTheEightFieldsOfEachMarkedStep) {
    setStep(1, {"Start", "I-3.000", "10.000", "2.500", "1.000", "AZ:NN", "SEL3T0", "7", "second"});
    // Unmarked, so it is not sent, but its label still counts: row 1 names "second" as its Next
    // and goes out with NEXTT0=1.
    setStep(2, {"second", "STOP", "1.000", "-", "1.000", "NNNNN", "T500", "1", "Start"}, "0");
    setStep(3, {"", "+INFINITE", "1.000", "-", "1.000", "NNNNN", ":", "1", "END"});
    ASSERT_TRUE(table->SaveToDB());
    host.engine().clearLog();
    QSignalSpy progress(KindSignals::of(table), &KindSignals::downloading);
    QSignalSpy status(KindSignals::of(table), &KindSignals::status);

    EXPECT_EQ(table->GetNumberOfNewRows(), 2);
    EXPECT_TRUE(table->Download(false));
    // Positions lose their decimal point (I-3.000 becomes I-3000) and speeds are multiplied by 60
    // (10.000 becomes 600). "+INFINITE", "-" and END go out as they stand. The order of the eight
    // fields is part of the check.
    EXPECT_EQ(sent(), (QStringList{"0POST0=I-3000", "0SPDT0=600", "0RDSTT0=2500", "0RSPDT0=60",
                                   "0POUTT0=AZ:NN", "0EVENTT0=SEL3T0", "0LOOPT0=7", "0NEXTT0=1",
                                   "0POST2=+INFINITE", "0SPDT2=60", "0RDSTT2=-", "0RSPDT2=60",
                                   "0POUTT2=NNNNN", "0EVENTT2=:", "0LOOPT2=1", "0NEXTT2=END"}));
    ASSERT_EQ(progress.count(), 2);
    // Progress counts the marked steps, not the rows: row 3 is reported as 2 of 2.
    EXPECT_EQ(progress.at(0), (QVariantList{qint16(1), qint16(2)}));
    EXPECT_EQ(progress.at(1), (QVariantList{qint16(2), qint16(2)}));
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(s(status.at(0).at(0).toString()), "Download Complete");
    // The module holds the steps in working memory only: marked until it has stored them.
    EXPECT_EQ(s(marks()), "101000000000");
    EXPECT_EQ(table->GetNumberOfNewRows(), 2);
    EXPECT_TRUE(table->TableStored());
    EXPECT_EQ(s(marks()), "000000000000");
    EXPECT_EQ(table->GetNumberOfNewRows(), 0);
}

TEST_F(PositionTransfer, DownloadWithNothingMarkedCompletesWithoutProgress) {
    // With no marks there is nothing to send, yet the download still succeeds and reports its
    // completion once.
    storeSteps({1, 2}, false);
    QSignalSpy progress(KindSignals::of(table), &KindSignals::downloading);
    QSignalSpy status(KindSignals::of(table), &KindSignals::status);
    EXPECT_TRUE(table->Download(false));
    EXPECT_EQ(progress.count(), 0);
    EXPECT_TRUE(sent().isEmpty());
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(s(status.at(0).at(0).toString()), "Download Complete");
}

TEST_F(PositionTransfer, DownloadAllCountsEveryStepAndSendsTheCompleteOnes) {
    storeSteps({2, 5, 9}, false);
    QSignalSpy progress(KindSignals::of(table), &KindSignals::downloading);
    EXPECT_TRUE(table->Download(true));
    // A full download counts through the whole table, although only the three filled rows lead to
    // commands: rows 2, 5 and 9 are steps 1, 4 and 8.
    ASSERT_EQ(progress.count(), 128);
    EXPECT_EQ(progress.first(), (QVariantList{qint16(1), qint16(128)}));
    EXPECT_EQ(progress.last(), (QVariantList{qint16(128), qint16(128)}));
    EXPECT_EQ(stepsSent(), (QList<int>{1, 4, 8}));
    // A full download marks the empty rows too. The store then clears only the rows that were
    // sent, so zeros appear at places 2, 5 and 9 and row 128 stays marked.
    EXPECT_EQ(s(marks()), "111111111111");
    EXPECT_TRUE(table->TableStored());
    EXPECT_EQ(s(marks()), "101101110111");
    EXPECT_EQ(s(cell(IndexColumn::Dirty, 128)), "1");
}

// A download that does not complete is not stored by the module: every step keeps its mark, the
// ones it took as well.
TEST_F(PositionTransfer, StopAndARefusedStepLeaveEveryStepMarked) {
    struct Case {
        const char* name;
        // Sets up the stop or the fault; it is called once the table is open and its steps are
        // stored.
        std::function<void()> arrange;
        const char* status;
        // Steps whose POST reached the module, including the one it refused.
        QList<int> sentSteps;
        const char* marksAfter;
    };
    const Case cases[] = {
        {"stop before the first step",
         [this] { state.setStopProcedure(true); },
         "Download Terminated",
         {},
         "111111111100"},
        {"stop during the fourth step",
         [this] {
             QObject::connect(KindSignals::of(table), &KindSignals::downloading, table,
                              [this](qint16 row, qint16) {
                                  // A stop set at the fourth progress signal still lets step 3 go
                                  // out and takes effect before step 4.
                                  if (row == 4)
                                      state.setStopProcedure(true);
                              });
         },
         "Download Terminated",
         {0, 1, 2, 3},
         "111111111100"},
        {"the seventh step refused",
         [this] {
             // POST is the first field, so step 6 is refused at its first command, which the log
             // shows all the same.
             host.engine().injectFault(QStringLiteral("POST6=*"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         "Download Failed",
         {0, 1, 2, 3, 4, 5, 6},
         "111111111100"},
        {"a field of the third step refused",
         [this] {
             // The event is the sixth field, so the module has already taken five fields of step 2
             // when it refuses. The download fails as a whole and no later step is begun.
             host.engine().injectFault(QStringLiteral("EVENTT2=*"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         "Download Failed",
         {0, 1, 2},
         "111111111100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins with a newly opened project and with the stop flag and faults cleared,
        // as anything left over from the case before would decide the result.
        openProject();
        ASSERT_TRUE(table->ReadFromDB());
        state.setStopProcedure(false);
        host.engine().clearFaults();
        storeSteps({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // Has to come after the lines above: it may connect to the table just opened, and they
        // would undo a stop or a fault set earlier.
        c.arrange();
        QSignalSpy status(KindSignals::of(table), &KindSignals::status);
        EXPECT_FALSE(table->Download(false));
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(s(status.at(0).at(0).toString()), c.status);
        EXPECT_EQ(stepsSent(), c.sentSteps);
        EXPECT_EQ(s(marks()), c.marksAfter);
        // The marks in the database must agree with those on show, ten in each case, or reopening
        // the project would lose track of what is still to be sent.
        int storedMarks = 0;
        for (int step = 0; step < 12; ++step)
            storedMarks += stored(step, "Dirty") == QLatin1String("1");
        EXPECT_EQ(storedMarks, QString::fromLatin1(c.marksAfter).count(QLatin1Char('1')));
    }
    state.setStopProcedure(false);
}

TEST_F(PositionTransfer, AStepSavedAgainDuringTheDownloadKeepsItsMark) {
    storeSteps({1, 2, 3});
    // While step 1 (row 2) is on its way the user changes it and step 2 (row 3), and applies.
    auto during = std::make_unique<QObject>();
    // The object "during" is the context of this connection. Destroying it before the second
    // download ends the connection, so the edit is not made again.
    QObject::connect(KindSignals::of(table), &KindSignals::downloading, during.get(),
                     [this](qint16 row, qint16) {
                         if (row != 2)
                             return;
                         setCell(IndexColumn::Speed, 2, QStringLiteral("20.000"));
                         setCell(IndexColumn::Speed, 3, QStringLiteral("30.000"));
                         // Both marks were already "1", so the value alone cannot show the edit.
                         // The download has to tell a step saved again meanwhile from one that is
                         // still as it was sent.
                         setCell(IndexColumn::Dirty, 2, QStringLiteral("1"));
                         setCell(IndexColumn::Dirty, 3, QStringLiteral("1"));
                         ASSERT_TRUE(table->SaveToDB());
                     });
    EXPECT_TRUE(table->Download(false));
    EXPECT_TRUE(table->TableStored());
    // Row 1 was not touched and loses its mark. Row 3 was changed before its turn, but the steps
    // had been read before the first was sent, so the module got the old speed and the mark must
    // stay.
    EXPECT_EQ(s(marks().left(3)), "011");
    EXPECT_EQ(s(stored(0, "Dirty")), "0");
    EXPECT_EQ(s(stored(1, "Dirty")), "1");
    EXPECT_EQ(s(stored(2, "Dirty")), "1");
    // The saved speed of 30.000 times 60.
    EXPECT_EQ(s(stored(2, "ControllerSpeed")), "1800");
    // The next download sends what was saved.
    during.reset();
    host.engine().clearLog();
    EXPECT_TRUE(table->Download(false));
    EXPECT_EQ(stepsSent(), (QList<int>{1, 2}));
    // Field 2 is the speed, as the fields count from 1 in the order they are sent. The module now
    // has the value saved during the first download.
    EXPECT_EQ(s(host.engine().indexField(2, 2)), "1800");
    EXPECT_TRUE(table->TableStored());
    EXPECT_EQ(s(marks().left(3)), "000");
}

TEST_F(PositionTransfer, OldFirmwareRefusesSel5AndSel6Steps) {
    storeSteps({1});
    setStep(2, {"", "STOP", "1.000", "-", "1.000", "NNNNN", "SEL5T100", "1", "END"});
    ASSERT_TRUE(table->SaveToDB());
    QSignalSpy status(KindSignals::of(table), &KindSignals::status);
    struct Case {
        const char* version;
        bool online;
        bool accepted;
    };
    // 0003 is the lowest version accepted here, and 000A also counts as newer. The offline case is
    // refused in spite of its 0003. It has to stay last, because the loop never goes online again.
    const Case cases[] = {
        {"0002", true, false}, {"0003", true, true}, {"000A", true, true}, {"0003", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        host.engine().setIdentity(QStringLiteral("VER"), QLatin1String(c.version));
        if (!c.online)
            pelta2->GoOffline();
        host.engine().clearLog();
        status.clear();
        messages.clear();
        // The answer is lined up only where a message box is expected.
        if (!c.accepted)
            messages.answer(vb::vbOK);
        EXPECT_EQ(table->Download(false), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(stepsSent(), (QList<int>{0, 1}));
            EXPECT_TRUE(messages.boxes().isEmpty());
            // Marks and saves both rows again so that the next case has the same two steps to
            // send.
            setCell(IndexColumn::Dirty, 1, QStringLiteral("1"));
            setCell(IndexColumn::Dirty, 2, QStringLiteral("1"));
            ASSERT_TRUE(table->SaveToDB());
        } else {
            // One SEL5 step holds back the whole download: row 1 with its plain IT event is not
            // sent either. The message box is the only report, with no status signal.
            EXPECT_TRUE(stepsSent().isEmpty());
            EXPECT_EQ(status.count(), 0);
            ASSERT_EQ(messages.boxes().size(), 1);
            EXPECT_EQ(s(messages.boxes().at(0).text),
                      "The firmware in controller does not support SEL5 or SEL6 events in Index table!");
            EXPECT_EQ(messages.boxes().at(0).icon(), vb::vbExclamation);
        }
    }
}

// The online flag is off but the connection is still open, so the version read from the module
// decides, and 0003 is enough for SEL6. After GoOffline, in the test above, the same version is
// refused.
TEST_F(PositionTransfer, SilentConnectionIsJudgedByTheModulesFirmware) {
    setStep(1, {"", "STOP", "1.000", "-", "1.000", "NNNNN", "SEL6T99999", "1", "END"});
    ASSERT_TRUE(table->SaveToDB());
    host.engine().setIdentity(QStringLiteral("VER"), QStringLiteral("0003"));
    // Connected, but the main window does not show online.
    state.setIsOnline(false);
    EXPECT_TRUE(table->Download(false));
}

TEST_F(PositionTransfer, UploadFillsTheTableFromTheModulesTexts) {
    // Fields 1 to 8 of a step in the order of the download, so field n is element n - 1. The
    // leading zeros are there to be removed.
    const char* const step4[] = {"A+00012500", "600", "-", "60", "AZ:NN", "IT00100", "00003", "5"};
    for (int field = 1; field <= 8; ++field)
        host.engine().setIndexField(4, field, QLatin1String(step4[field - 1]));
    host.engine().setIndexField(5, 1, QStringLiteral("STOP"));
    host.engine().setIndexField(5, 2, QStringLiteral("600"));
    host.engine().setIndexField(5, 3, QStringLiteral("-2500"));
    host.engine().setIndexField(5, 4, QStringLiteral("60"));
    // Outputs, event and loop count are the same as in step 4.
    for (int field = 5; field <= 7; ++field)
        host.engine().setIndexField(5, field, QLatin1String(step4[field - 1]));
    host.engine().setIndexField(5, 8, QStringLiteral("END"));
    // Step 0 holds zeros in every field, which a download would refuse.
    for (int field = 1; field <= 8; ++field)
        host.engine().setIndexField(0, field, QStringLiteral("0"));
    // The flags start at the opposite of what the commit leaves behind, which shows that the
    // upload changes neither and the commit changes both.
    table->setIsDirty(true);
    table->setNeedsSaving(false);
    QSignalSpy progress(KindSignals::of(table), &KindSignals::uploading);
    QSignalSpy status(KindSignals::of(table), &KindSignals::status);

    EXPECT_TRUE(table->Upload());
    // Step 4 as row 5 shows it: A+00012500 becomes A+12.500, 600 / 60 gives 10.000, IT00100
    // becomes IT100, and Next 5 becomes label6. The label is made up from the step number, and the
    // row is unmarked because it matches the module.
    const char* const row5[] = {"label5", "A+12.500", "10.000", "-",      "1.000",
                                "AZ:NN",  "IT100",    "3",      "label6", "0"};
    // Relies on the columns from Label to Dirty being adjacent and in the order of row5.
    for (int column = IndexColumn::Label; column <= IndexColumn::Dirty; ++column)
        EXPECT_EQ(s(cell(column, 5)), row5[column - IndexColumn::Label]) << column;
    EXPECT_EQ(s(cell(IndexColumn::Position, 6)), "STOP");
    EXPECT_EQ(s(cell(IndexColumn::RDST, 6)), "-2.500");
    EXPECT_EQ(s(cell(IndexColumn::Next, 6)), "END");
    // The project keeps its own empty step in place of the zeros; a step that does nothing is taken.
    EXPECT_EQ(s(cell(IndexColumn::Position, 1)), "");
    EXPECT_EQ(s(cell(IndexColumn::Next, 1)), "");
    EXPECT_EQ(s(cell(IndexColumn::Position, 2)), "-");
    EXPECT_EQ(s(cell(IndexColumn::Next, 2)), "END");
    EXPECT_EQ(s(cell(IndexColumn::Step, 5)), "4");
    ASSERT_EQ(progress.count(), 128);
    // Element 49 is the fiftieth signal, so the upload reports each row it reads, counting from 1.
    EXPECT_EQ(progress.at(49), (QVariantList{qint16(50), qint16(128)}));
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(s(status.at(0).at(0).toString()), "Upload Complete");
    EXPECT_TRUE(window->calls.contains(QStringLiteral("PostUpload")));
    EXPECT_TRUE(table->IsDirty());
    EXPECT_FALSE(table->NeedsSaving());
    // Nothing reaches the project until the upload is committed.
    EXPECT_EQ(s(stored(4, "Position")), "<null>");

    table->CommitUploadedData(true);
    EXPECT_TRUE(window->calls.contains(QStringLiteral("PostUploadCommitted")));
    EXPECT_TRUE(table->NeedsSaving());
    EXPECT_FALSE(table->IsDirty());
    // The project also keeps the device form, without the zeros the module sent. Next is stored as
    // step number 5, while the table shows label6.
    EXPECT_EQ(s(stored(4, "ControllerPosition")), "A+12500");
    EXPECT_EQ(s(stored(4, "ControllerNext")), "5");
    EXPECT_EQ(table->GetNumberOfNewRows(), 0);
}

// A commit the working copy cannot take (here refused as a full disk refuses it) leaves the table
// showing the project's steps, so that no later Save writes other steps than those shown.
TEST_F(PositionTransfer, ACommitTheWorkingCopyRefusesLeavesTheTableShowingTheProjects) {
    // Row 5 holds A+5.000 in the project, and the upload puts A+12.500 over it. The two values
    // tell which of them is showing after the commit.
    storeSteps({5});
    const BlockMatrix before = table->GetBlockMatrix();
    const char* const step4[] = {"A+00012500", "600", "-", "60", "AZ:NN", "IT00100", "00003", "5"};
    for (int field = 1; field <= 8; ++field)
        host.engine().setIndexField(4, field, QLatin1String(step4[field - 1]));
    ASSERT_TRUE(table->Upload());
    ASSERT_EQ(s(cell(IndexColumn::Position, 5)), "A+12.500");
    {
        // A second, named connection to the same database file adds the trigger. The block ends
        // before removeDatabase because Qt warns about a connection that still has a handle in
        // use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("full"));
        db.setDatabaseName(databasePath);
        ASSERT_TRUE(db.open());
        // RAISE(ABORT) makes an UPDATE of a tblPosition row fail with this text, so the table can
        // still be read but its rows cannot be changed.
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER full BEFORE UPDATE ON tblPosition BEGIN SELECT RAISE(ABORT, 'database or disk "
            "is full'); END")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("full"));
    // Cleared beforehand so that the last check shows a failed commit does not set it.
    table->setNeedsSaving(false);
    messages.acceptAll();

    table->CommitUploadedData(true);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("full"))) << s(messages.texts().first());
    // Comparing the whole matrix shows that no uploaded value stays on display, in row 5 or
    // elsewhere.
    EXPECT_EQ(table->GetBlockMatrix(), before);
    EXPECT_EQ(s(stored(4, "Position")), "A+5.000");
    EXPECT_FALSE(table->NeedsSaving());
}

TEST_F(PositionTransfer, AnUploadThatFailsOrStopsLeavesTheTableAsItWas) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* status;
    };
    // An upload can end early in three ways: the module refuses or does not answer, a text cannot
    // be converted, or the user stops it. Next 128 is one past the last step, 127. Only the stop
    // is reported as terminated.
    const Case cases[] = {
        {"refused at step 49",
         [this] {
             // A read request has no "=", unlike the "POST6=*" pattern used for a download.
             host.engine().injectFault(QStringLiteral("SPDT49"),
                                       Fault{Fault::DeviceError, QStringLiteral("E41A")});
         },
         "Upload Failed"},
        {"no answer at step 10",
         [this] {
             host.engine().injectFault(QStringLiteral("LOOPT10"), Fault{Fault::NoAnswer, QString(), 0});
         },
         "Upload Failed"},
        {"a speed that is no number", [this] { host.engine().setIndexField(30, 2, "12x"); }, "Upload Failed"},
        {"a Next beyond the last step", [this] { host.engine().setIndexField(30, 8, "128"); },
         "Upload Failed"},
        {"an event timer that is no number", [this] { host.engine().setIndexField(30, 6, "ITx"); },
         "Upload Failed"},
        {"stopped at step 50",
         [this] {
             // Stops the upload part of the way, when rows have already been read but none may
             // show.
             QObject::connect(KindSignals::of(table), &KindSignals::uploading, table,
                              [this](qint16 row, qint16) {
                                  if (row == 50)
                                      state.setStopProcedure(true);
                              });
         },
         "Upload Terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        ASSERT_TRUE(table->ReadFromDB());
        // Every read runs on the program's own time-out, which the step that goes unanswered
        // waits out; a shorter one would be the time-out of the hundred steps answered as well.
        pelta2->SetTimeOut(5000);
        state.setStopProcedure(false);
        host.engine().clearFaults();
        // Resets the module's texts as well: a bad one left in step 30 by an earlier case would
        // fail the cases after it.
        for (int step = 0; step < 128; ++step)
            for (int field = 1; field <= 8; ++field)
                host.engine().setIndexField(step, field, QStringLiteral("0"));
        // Gives the table contents of its own, so that the comparison below would notice rows that
        // were overwritten or emptied.
        storeSteps({1, 2});
        const BlockMatrix before = table->GetBlockMatrix();
        c.arrange();
        QSignalSpy status(KindSignals::of(table), &KindSignals::status);
        EXPECT_FALSE(table->Upload());
        ASSERT_EQ(status.count(), 1);
        EXPECT_EQ(s(status.at(0).at(0).toString()), c.status);
        // Steps read before the failure must not show either: the table takes an upload whole or
        // not at all.
        EXPECT_EQ(table->GetBlockMatrix(), before);
        EXPECT_FALSE(window->calls.contains(QStringLiteral("PostUpload")));
    }
    state.setStopProcedure(false);
}

// The steps are read before the first is sent; the working copy gone meanwhile is met when the
// marks are cleared after the module's store, shown as the download's error.
TEST_F(PositionTransfer, ADatabaseErrorAtTheMarksIsShownAsTheDownloadsError) {
    storeSteps({1, 2});
    // Deletes the database file at the first progress signal, when the steps are already in
    // memory.
    QObject::connect(KindSignals::of(table), &KindSignals::downloading, table, [this](qint16 row, qint16) {
        if (row == 1)
            QFile::remove(databasePath);
    });
    messages.answer(vb::vbOK);
    // Both steps go out and no box appears, since sending does not need the file. The error comes
    // only when TableStored has to clear the marks.
    EXPECT_TRUE(table->Download(false));
    EXPECT_EQ(stepsSent(), (QList<int>{0, 1}));
    EXPECT_TRUE(messages.boxes().isEmpty());
    EXPECT_FALSE(table->TableStored());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.boxes().at(0).text.startsWith(QStringLiteral("clsPosition.Download: ")))
        << s(messages.boxes().at(0).text);
}

TEST_F(PositionTransfer, AnOpenedProjectDownloadsItsIndexTableAndHasTheModuleStoreIt) {
    const QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    ASSERT_TRUE(WorkingCopy::fromTemplate(file));
    // The program's own index table, without the other children (they need the main window's
    // table names).
    ProjectChildFactory onlyIndex;
    // Takes the program's own maker for the index table, so the test covers the same wiring as the
    // program.
    onlyIndex.set(ChildKind::Position, ProgramChildren::standard().maker(ChildKind::Position));
    ASSERT_TRUE(onlyIndex.makes(ChildKind::Position));
    clsPL2Project opened(state.session(), onlyIndex,
                         TestEnvironment::programDir() + QStringLiteral("/VexInfo.mdb"));
    opened.setWorkingDirectory(dir.path());
    // Resolution and time units are set before GetConversionFactors. With three decimals A+3.000
    // becomes the A+3000 expected at the end.
    opened.setResolution(3);
    opened.setTimeUnits(QStringLiteral("seconds"));
    opened.GetConversionFactors();
    QString error;
    ASSERT_TRUE(opened.OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << s(error);
    // Position() is cast to the concrete table class, and the null check ends the test before the
    // pointer is used.
    auto* index = dynamic_cast<clsPL2Position*>(opened.Position());
    ASSERT_NE(index, nullptr);
    BlockMatrix* steps = index->LoadFromProject();
    const QStringList step = stepOf(3);
    // Fills the nine adjacent columns from Label to Next in row 1. Dirty is not among the texts
    // and is set on its own below.
    for (int i = 0; i < step.size(); ++i)
        steps->setCell(IndexColumn::Label + i, 1, step.at(i));
    steps->setCell(IndexColumn::Dirty, 1, QStringLiteral("1"));
    ASSERT_TRUE(index->SaveToDB());
    index->setIsDirty(true);
    host.engine().clearLog();

    EXPECT_TRUE(opened.Download());
    EXPECT_EQ(stepsSent(), QList<int>{0});
    // The store command has to come last, after the step's fields, or the module would store a
    // table without them.
    EXPECT_EQ(sent().last(), QStringLiteral("0PGMSTORE"));
    // Reads the stored copy, not the working memory that indexField shows, so it proves that the
    // store took place.
    EXPECT_EQ(s(host.engine().storedIndexField(0, 1)), "A+3000");
    EXPECT_FALSE(index->IsDirty());
}
