/*
 * Follows a clsPL2Project from its making to its release, with doubles in place of its children.
 * Opening copies the project file to a working copy, points the children at it and lets them read;
 * edits stay there until Save copies them back, and releasing the project deletes the copy it
 * made. The doubles write to one shared call log, so many tests compare lists of calls to pin an
 * order. Further groups cover the unit factors, the flags that tell what changed, and the relay of
 * child events to the main window. Where a write must die halfway, a separate process is run and
 * killed.
 */
#include "project/ProjectFileFixture.h"
#include "support/KindSignals.h"
#include "support/PartProcess.h"

#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/ProjectFile.h"
#include "project/WorkingCopyLock.h"
#include "support/DetachedSession.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using Fixture = ProjectFileFixture;

// ---- project file and working copy ---------------------------------------------------------------

TEST(ProjectFile, OpenMakesTheWorkingCopyReadsTheChildrenAndReleaseDeletesIt) {
    Fixture fx;
    // No lock is held on this leftover, so opening may overwrite it. SaveAs is stricter and gives
    // up when the new working copy's name is taken, even by a file nobody uses.
    writeFile(fx.workingCopy, "left over from a run that ended without releasing its project");
    auto p = fx.make();
    // The children are made in the constructor, before any file is opened. The list is copied
    // because the log is cleared for the next step.
    const QStringList created = fx.log.calls;
    EXPECT_EQ(created,
              (QStringList{"ServoJog.created", "Tuning.created", "InertiaRatio.created", "Editor.created",
                           "Monitoring.created", "Terminal.created", "MechanicalSystem.created",
                           "FlexibleIO.created", "Homing.created", "Interface.created", "OverTravel.created",
                           "Jog.created", "Position.created", "Zone.created"}));
    fx.log.calls.clear();

    QSignalSpy opened(p.get(), &clsPL2Project::ProjectOpened);
    p->setWorkingDirectory(fx.work);
    // Filled beforehand to show that a successful open empties the text and does not leave an old
    // message with the caller.
    QString error = QStringLiteral("stale");
    ASSERT_TRUE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(p->ProjectDatabasePath(), fx.workingCopy);
    EXPECT_EQ(readAll(fx.workingCopy), fx.original); // the leftover is replaced
    EXPECT_EQ(readAll(fx.file), fx.original);
    EXPECT_EQ(p->Title(), QStringLiteral("Axis1"));

    // Units are in place before any group reads and converts values.
    EXPECT_EQ(fx.log.calls,
              (QStringList{"ServoJog.ReadFromDB", "MechanicalSystem.ReadFromDB",
                           "MechanicalSystem.UpdateProjectMechanicalSystemValues", "Tuning.ReadFromDB",
                           "Editor.ReadFromDB", "Editor.SetComboLists", "FlexibleIO.ReadFromDB",
                           "FlexibleIO.SetComboLists", "Homing.ReadFromDB", "Homing.SetComboLists",
                           "Interface.ReadFromDB", "Interface.SetComboLists", "OverTravel.ReadFromDB",
                           "OverTravel.SetComboLists", "OverTravel.InitOverTravelLimits", "Jog.ReadFromDB",
                           "Position.ReadFromDB", "Zone.ReadFromDB"}));
    // These values come from the mechanical system child, through the
    // UpdateProjectMechanicalSystemValues call near the start of the list above. Resolution 3 with
    // a time base of seconds gives a speed factor of 60.
    EXPECT_EQ(p->Resolution(), 3);
    EXPECT_EQ(p->SpeedUnits(), QStringLiteral("mm/sec"));
    EXPECT_DOUBLE_EQ(p->ConversionForSpeed(), 60.0);

    // Paths: the groups read definitions from the parameter database and save into the working
    // copy; the tables and the servo jog use the working copy alone.
    Children c(*p);
    // The casts give the braced list one common element type; without them the differing child
    // types would not form a list to loop over.
    for (ParameterGroup* g :
         {static_cast<ParameterGroup*>(c.editor), static_cast<ParameterGroup*>(c.tuning),
          static_cast<ParameterGroup*>(c.mechanical), static_cast<ParameterGroup*>(c.flexibleIO),
          static_cast<ParameterGroup*>(c.interfaceGroup), static_cast<ParameterGroup*>(c.overTravel),
          static_cast<ParameterGroup*>(c.homing)}) {
        // The two paths must not be mixed up: DatabasePath is where the definitions are read and
        // is the same for all projects, while SaveDBPath is where this project's values go.
        EXPECT_EQ(g->DatabasePath(), fx.za);
        EXPECT_EQ(g->SaveDBPath(), fx.workingCopy);
        EXPECT_EQ(g->ParametersTable(), QStringLiteral("RKTM_QX410_Param"));
    }
    EXPECT_EQ(c.editor->NibbleTable(), QStringLiteral("RKTM_QX410_Nibble"));
    EXPECT_EQ(c.tuning->NibbleTable(), QStringLiteral("RKTM_QX410_Nibble"));
    for (ProjectItem* t : {static_cast<ProjectItem*>(c.jog), static_cast<ProjectItem*>(c.position),
                           static_cast<ProjectItem*>(c.zone)})
        EXPECT_EQ(t->DatabasePath(), fx.workingCopy);
    EXPECT_EQ(c.servoJog->DatabasePath(), fx.workingCopy);

    fx.log.calls.clear();
    // Releasing the project releases its children too, so c must not be used after this line. The
    // children go in the same order in which they were made.
    p.reset();
    EXPECT_EQ(fx.log.calls,
              (QStringList{"ServoJog.released", "Tuning.released", "InertiaRatio.released", "Editor.released",
                           "Monitoring.released", "Terminal.released", "MechanicalSystem.released",
                           "FlexibleIO.released", "Homing.released", "Interface.released",
                           "OverTravel.released", "Jog.released", "Position.released", "Zone.released"}));
    EXPECT_FALSE(QFile::exists(fx.workingCopy));
    EXPECT_EQ(readAll(fx.file), fx.original);
}

// A file that is not a project is refused before any child reads it; the file stays as it was and
// no working copy is left.
TEST(ProjectFile, AFileThatIsNotAProjectIsRefusedBeforeAnyChildReads) {
    // Builds a database that has all the tables a project needs except the named one, and returns
    // its bytes, so the temporary folder can vanish on return.
    const auto withoutTable = [](const char* missing) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.qdx"));
        {
            // The database sits in a block of its own so that it is closed, and its content is in
            // the file, before the bytes are read.
            Database db = Database::create(path);
            for (const char* table : {"tblParameters", "tblPosition", "tblZone", "tblJog", "tblMisc"})
                if (qstrcmp(table, missing) != 0)
                    db.createTable(QString::fromLatin1(table), {{QStringLiteral("Marker"), FieldType::Text}});
        }
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The rows cover both ways to fail the check: bytes that are no readable database, and a sound
    // database that lacks a single table. They share one error text.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"a text file", QByteArray("just some text\n").repeated(50)},
        {"an empty file", QByteArray()},
        {"a damaged database", projectFileBytes("damaged").left(100)},
        {"a database without tblJog", withoutTable("tblJog")},
        {"a database without tblParameters", withoutTable("tblParameters")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        writeFile(fx.file, c.bytes);
        auto p = fx.make();
        fx.log.calls.clear();
        QSignalSpy opened(p.get(), &clsPL2Project::ProjectOpened);
        ScriptedMessages script; // no child's own failure box
        p->setWorkingDirectory(fx.work);
        QString error;
        EXPECT_FALSE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
        EXPECT_EQ(error, QStringLiteral("Error reading databases!"));
        EXPECT_EQ(opened.count(), 0);
        // This is the point of checking first: if children had already read part of a wrong file,
        // they would hold a mixture of values with no project behind them.
        EXPECT_TRUE(fx.log.only(QStringLiteral("ReadFromDB")).isEmpty())
            << fx.log.calls.join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(fx.workingCopy));
        EXPECT_EQ(readAll(fx.file), c.bytes);
        EXPECT_TRUE(script.boxes().isEmpty());
    }
}

TEST(ProjectFile, OpenFailuresComeInTheirOrderWithTheirTexts) {
    struct Case {
        const char* name;
        bool zaExists, fileExists;
        QString title;  // file title handed to OpenProject
        QString expect; // expected error text; %1 parameter database, %2 project file
        bool fileNameStored;
    };
    // The first row fixes the order of the checks: with both files gone, the message is about the
    // parameter database.
    const Case cases[] = {
        {"both missing: the parameter database is named first", false, false, QStringLiteral("Axis1.qdx"),
         QStringLiteral("Pelta II database cannot be found at %1!"), false},
        {"parameter database missing", false, true, QStringLiteral("Axis1.qdx"),
         QStringLiteral("Pelta II database cannot be found at %1!"), false},
        {"project file missing: title first, then the full path", true, false, QStringLiteral("Axis1.qdx"),
         QStringLiteral("Project file Axis1.qdx cannot be found at %2!"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        if (!c.zaExists)
            QFile::remove(fx.za);
        if (!c.fileExists)
            QFile::remove(fx.file);
        auto p = fx.make();
        p->setWorkingDirectory(fx.work);
        QSignalSpy opened(p.get(), &clsPL2Project::ProjectOpened);
        QString error;
        EXPECT_FALSE(p->OpenProject(fx.file, c.title, error));
        // Uses replace and not arg, because arg fills the lowest-numbered marker it finds. The
        // last row has only %2, so a first arg with the parameter database path would land in the
        // place meant for the project file.
        EXPECT_EQ(
            error,
            QString(c.expect).replace(QStringLiteral("%1"), fx.za).replace(QStringLiteral("%2"), fx.file));
        // The file name is stored after the parameter database was found and before the project
        // file is looked for. So it stays empty in the first two rows and is set in the third,
        // although the open fails in all three.
        EXPECT_EQ(p->FileName().isEmpty(), !c.fileNameStored);
        EXPECT_EQ(opened.count(), 0);
        EXPECT_TRUE(p->ProjectDatabasePath().isEmpty());
        EXPECT_FALSE(QFile::exists(fx.workingCopy));
    }
}

TEST(ProjectFile, AnUnexpectedErrorWhileOpeningIsPassedToTheCaller) {
    struct Case {
        const char* name;
        bool workingDirectoryExists;
        QString title;
        long number;
    };
    // These failures are thrown, not returned as false with a text. A working folder that does not
    // exist gives number 75, a path or file access error; the title "qd" is too short to build a
    // name from and gives 5.
    const Case cases[] = {
        {"the working copy cannot be written", false, QStringLiteral("Axis1.qdx"), 75},
        {"a title too short to form the working copy's name", true, QStringLiteral("qd"), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        auto p = fx.make();
        p->setWorkingDirectory(c.workingDirectoryExists ? fx.work : fx.dir.filePath(QStringLiteral("gone")));
        QString error;
        try {
            p->OpenProject(fx.file, c.title, error);
            // Reached only when OpenProject returned normally, which is the failure here.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number);
            // The source is prefixed with the routine the error passed through, so the caller can
            // tell where it came from.
            EXPECT_TRUE(e.source().startsWith(QStringLiteral("OpenProject:")));
        }
        EXPECT_EQ(readAll(fx.file), fx.original);
    }
}

TEST(ProjectFile, OpeningWhileBusyIsRefusedAndLeavesTheRunningWorkingCopyAlone) {
    Fixture fx;
    // This is the very path the second project would use for its own copy, so going ahead would
    // overwrite the data a running transfer is working on.
    writeFile(fx.workingCopy, "the open project's working copy, in use by a transfer");
    fx.state.setBusy(true);
    auto p = fx.make();
    p->setWorkingDirectory(fx.work);
    QString error;
    EXPECT_FALSE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    EXPECT_EQ(error,
              QStringLiteral("Cannot open project Axis1.qdx while a transfer or monitoring is running!"));
    // The refused project never made this working copy, so its release has to leave the file where
    // it is.
    p.reset();
    EXPECT_EQ(readAll(fx.workingCopy), QByteArray("the open project's working copy, in use by a transfer"));
    fx.state.setBusy(false);
}

TEST(ProjectFile, AProjectNamedLikeItsOwnWorkingCopyIsRefusedAndKept) {
    Fixture fx;
    // The working copy's name is the project's name with the ending tmp. For Axis1.tmp that is the
    // project file itself, which would then be copied onto itself and deleted on release.
    const QString tmpProject = fx.work + QStringLiteral("/Axis1.tmp");
    writeFile(tmpProject, fx.original);
    auto p = fx.make();
    p->setWorkingDirectory(fx.work);
    QString error;
    EXPECT_FALSE(p->OpenProject(tmpProject, QStringLiteral("Axis1.tmp"), error));
    EXPECT_EQ(error, QStringLiteral("Cannot create temporary project file for project Axis1!"));
    p.reset();
    EXPECT_EQ(readAll(tmpProject), fx.original); // releasing the refused project deletes nothing
}

// Long names that differ only past the part a short working copy keeps of them still get working
// copies of their own: each project edits and saves its own file.
TEST(ProjectFile, LongNamesThatDifferOnlyAtTheirEndKeepWorkingCopiesOfTheirOwn) {
    Fixture fx;
    // 245 letters plus "1.qdx" make 250 characters. File names commonly end at 255 bytes, and
    // SQLite's "-journal" alone would bring such a name to 258, so the working copy needs a
    // shorter name and some other way to tell the two projects apart.
    const QString stem = QString(245, u'x');
    const QString first = fx.work + QLatin1Char('/') + stem + QStringLiteral("1.qdx");
    const QString second = fx.work + QLatin1Char('/') + stem + QStringLiteral("2.qdx");
    writeFile(first, projectFileBytes("first"));
    writeFile(second, projectFileBytes("second"));
    std::unique_ptr<clsPL2Project> projects[2];
    // Both projects are open at the same time and in the same folder, so equal names for their
    // working copies would collide.
    for (int i = 0; i < 2; ++i) {
        projects[i] = fx.make();
        projects[i]->setWorkingDirectory(fx.work);
        const QString file = i == 0 ? first : second;
        QString error;
        ASSERT_TRUE(projects[i]->OpenProject(file, ProjectFile::fileTitle(file), error))
            << error.toStdString();
    }
    EXPECT_NE(projects[0]->ProjectDatabasePath(), projects[1]->ProjectDatabasePath());
    EXPECT_EQ(readAll(projects[0]->ProjectDatabasePath()), projectFileBytes("first"));
    EXPECT_EQ(readAll(projects[1]->ProjectDatabasePath()), projectFileBytes("second"));
    // Both edits are made through the paths the projects report. Had they shared one working copy,
    // the second edit would have replaced the first, or the first save would have put its text
    // into the wrong file.
    for (int i = 0; i < 2; ++i) {
        writeFile(projects[i]->ProjectDatabasePath(),
                  projectFileBytes(i == 0 ? "first, edited" : "second, edited"));
        projects[i]->setNeedsSaving(true);
        EXPECT_TRUE(projects[i]->Save());
    }
    EXPECT_EQ(readAll(first), projectFileBytes("first, edited"));
    EXPECT_EQ(readAll(second), projectFileBytes("second, edited"));
}

TEST(ProjectFile, ReleasingAProjectWhoseOpenFailedEarlyDeletesNothing) {
    Fixture fx;
    writeFile(fx.workingCopy, "another program's working copy");
    // Without the parameter database the open stops before any working copy is made. The file
    // already at that path therefore belongs to someone else, and the release must not take it
    // away.
    QFile::remove(fx.za);
    auto p = fx.make();
    p->setWorkingDirectory(fx.work);
    QString error;
    EXPECT_FALSE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    p.reset();
    EXPECT_TRUE(QFile::exists(fx.workingCopy));
}

TEST(ProjectFile, AChildWhoseReadFailsDoesNotStopTheOpen) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    // A child that answers false has merely failed to read its own part, which the open tolerates.
    // An error thrown by a child is treated differently: it fails the whole open, as the next test
    // shows.
    c.editor->readResult = false;
    c.position->readResult = false;
    QSignalSpy opened(p.get(), &clsPL2Project::ProjectOpened);
    p->setWorkingDirectory(fx.work);
    QString error;
    EXPECT_TRUE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    EXPECT_EQ(opened.count(), 1);
    // The zone table is the last child in the reading order, so its call proves that reading went
    // on past both failures.
    EXPECT_TRUE(fx.log.calls.contains(QStringLiteral("Zone.ReadFromDB")));
}

TEST(ProjectFile, AnUnexpectedErrorWhileReadingIsReportedAndFailsTheOpen) {
    Fixture fx;
    ScriptedMessages messages;
    messages.acceptAll();
    auto p = fx.make();
    Children c(*p);
    // The hook looks at the last logged call and throws once that is the tuning group's read, so
    // the error strikes in the middle of the reading sequence, with the working copy already made.
    fx.log.beforeEach = [&fx] {
        if (!fx.log.calls.isEmpty() && fx.log.calls.last() == QStringLiteral("Tuning.ReadFromDB"))
            throw RuntimeError(3265, QStringLiteral("clsTuning"), QStringLiteral("Item not found"));
    };
    p->setWorkingDirectory(fx.work);
    QSignalSpy opened(p.get(), &clsPL2Project::ProjectOpened);
    QString error;
    EXPECT_FALSE(p->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    // The hook must be gone before p is released. Releasing logs calls as well, and an error
    // thrown from there could leave a destructor and end the program.
    fx.log.beforeEach = nullptr;
    EXPECT_EQ(error, QStringLiteral("Error reading databases!"));
    EXPECT_EQ(opened.count(), 0);
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("Item not found")));
    p.reset();
    EXPECT_FALSE(QFile::exists(fx.workingCopy)); // the copy made before the failure goes too
}

TEST(ProjectFile, SaveCopiesTheWorkingCopyBackAndClearsEverySaveFlag) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    EXPECT_EQ(readAll(fx.file), fx.original); // untouched until Save
    // 27 characters 5000 times give 135,000 bytes, so the copy back is more than a few bytes long.
    // The text is not a database either: Save moves bytes and does not look into them.
    const QByteArray edited = QByteArray("edited in the working copy\n").repeated(5000);
    writeFile(fx.workingCopy, edited);
    p->setNeedsSaving(true);
    for (ProjectItem* item : c.data())
        item->setNeedsSaving(true);
    c.servoJog->setNeedsSaving(true);
    QSignalSpy savedAs(p.get(), &clsPL2Project::ProjectSavedAs);

    EXPECT_TRUE(p->Save());
    EXPECT_EQ(readAll(fx.file), edited);
    // Two separate flags are checked: NeedsSaving is the project's own, while ProjectNeedsSaving
    // looks through the children. Save has to clear both kinds.
    EXPECT_FALSE(p->NeedsSaving());
    EXPECT_FALSE(p->ProjectNeedsSaving());
    for (ProjectItem* item : c.data())
        EXPECT_FALSE(item->NeedsSaving());
    EXPECT_TRUE(c.servoJog->NeedsSaving()); // the servo jog's own flag is not the project's
    // ProjectSavedAs announces a new file name. A plain Save keeps the name, so listeners hear
    // nothing.
    EXPECT_EQ(savedAs.count(), 0);
    EXPECT_TRUE(QFile::exists(fx.workingCopy));
    // No temporary file left behind: the file, its working copy and the mark that it is in use.
    EXPECT_EQ(QDir(fx.work).entryList(QDir::Files),
              (QStringList{QStringLiteral("Axis1.qdx"), QStringLiteral("Axis1.tmp"),
                           QStringLiteral("Axis1.tmp.lock")}));
}

TEST(ProjectFile, AFailedSaveIsShownAndKeepsFlagsAndWorkingCopy) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    p->setNeedsSaving(true);
    c.zone->setNeedsSaving(true);
    // The project file's place is taken by a folder: nothing can be written there.
    QFile::remove(fx.file);
    // A folder now stands under the file's own name, so the save fails even for a user who may
    // write anywhere.
    QDir().mkpath(fx.file);
    ScriptedMessages messages;
    messages.acceptAll();

    EXPECT_FALSE(p->Save());
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("not saved")));
    // The flags must outlive a failed save: they are what still says that the working copy holds
    // changes the project file lacks.
    EXPECT_TRUE(p->NeedsSaving());
    EXPECT_TRUE(p->ProjectNeedsSaving());
    EXPECT_EQ(readAll(fx.workingCopy), fx.original);
}

TEST(ProjectFile, SaveAsMovesTheWorkingCopyAndPointsEveryChildAtIt) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    p->setNeedsSaving(true);
    const QString newDir = fx.dir.filePath(QStringLiteral("New"));
    QDir().mkpath(newDir);
    const QString newPath = newDir + QStringLiteral("/Axis2.qdx");
    QSignalSpy savedAs(p.get(), &clsPL2Project::ProjectSavedAs);

    EXPECT_TRUE(p->SaveAs(newPath));
    EXPECT_EQ(readAll(newPath), fx.original);
    // The project has one working copy at a time: the old one goes, and the new one stands beside
    // the new file under its name, Axis2.qdx giving Axis2.tmp.
    EXPECT_FALSE(QFile::exists(fx.workingCopy));
    const QString newWorkingCopy = newDir + QStringLiteral("/Axis2.tmp");
    EXPECT_EQ(readAll(newWorkingCopy), fx.original);
    EXPECT_EQ(p->FileName(), newPath);
    EXPECT_EQ(p->FileTitle(), QStringLiteral("Axis2.qdx"));
    EXPECT_EQ(p->Title(), QStringLiteral("Axis2"));
    EXPECT_EQ(p->WorkingDirectory(), newDir);
    EXPECT_EQ(p->ProjectDatabasePath(), newWorkingCopy);
    EXPECT_EQ(c.editor->SaveDBPath(), newWorkingCopy);
    EXPECT_EQ(c.zone->DatabasePath(), newWorkingCopy);
    EXPECT_EQ(c.servoJog->DatabasePath(), newWorkingCopy);
    // Definitions still come from the parameter database; only the path for saving follows the new
    // file.
    EXPECT_EQ(c.editor->DatabasePath(), fx.za);
    EXPECT_EQ(savedAs.count(), 1);
    EXPECT_TRUE(p->NeedsSaving()); // only Save clears the save flags
    EXPECT_EQ(readAll(fx.file), fx.original);

    p.reset();
    EXPECT_FALSE(QFile::exists(newWorkingCopy));
}

TEST(ProjectFile, SaveAsOntoTheOpenFileIsASave) {
    Fixture fx;
    auto p = fx.open();
    const QByteArray edited("edited");
    writeFile(fx.workingCopy, edited);
    p->setNeedsSaving(true);
    QSignalSpy savedAs(p.get(), &clsPL2Project::ProjectSavedAs);
    // The same file spelled another way: going up from the folder and back into it. Comparing the
    // path texts would take it for a new target, whose working copy's name is then already in use
    // by this very project.
    EXPECT_TRUE(p->SaveAs(fx.work + QStringLiteral("/../Work/Axis1.qdx")));
    EXPECT_EQ(readAll(fx.file), edited);
    EXPECT_EQ(readAll(fx.workingCopy), edited);
    EXPECT_FALSE(p->NeedsSaving());
    // Handled as a plain Save, so no change of name is announced.
    EXPECT_EQ(savedAs.count(), 0);
}

TEST(ProjectFile, SaveAsThatCannotCompleteChangesNothing) {
    struct Case {
        const char* name;
        QString target;      // relative to the fixture folder
        QString existingTmp; // a file already at the new working copy's place
        bool messageBox;     // refused up front with a message
        bool held = false;   // the existing file's lock is held by another running program
    };
    // Rows may leave out the last field, which then stays false. The second and third rows place
    // the same file at the same path; only the lock separates a copy left behind from one in use.
    const Case cases[] = {
        {"a name that would be its own working copy", QStringLiteral("Axis2.tmp"), {}, true},
        {"the new working copy's name is taken (a copy left behind)", QStringLiteral("Axis2.qdx"),
         QStringLiteral("Axis2.tmp"), false},
        {"the new name's working copy is another program's, in use", QStringLiteral("Axis2.qdx"),
         QStringLiteral("Axis2.tmp"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture fx;
        auto p = fx.open();
        if (!c.existingTmp.isEmpty())
            writeFile(fx.dir.filePath(c.existingTmp), "in use");
        // Built for each row but taken only where held is set; the lock object then plays the
        // other running program. It lives until the end of the round, so the lock covers the
        // SaveAs call.
        WorkingCopyLock other(fx.dir.filePath(c.existingTmp));
        if (c.held) {
            ASSERT_EQ(other.take(), WorkingCopyLock::Result::Taken);
        }
        ScriptedMessages messages;
        messages.acceptAll();
        QSignalSpy savedAs(p.get(), &clsPL2Project::ProjectSavedAs);
        EXPECT_FALSE(p->SaveAs(fx.dir.filePath(c.target)));
        // One box appears in each row, including the one that is not refused up front.
        EXPECT_EQ(messages.boxes().size(), 1);
        EXPECT_EQ(savedAs.count(), 0);
        // After a refusal the project must still be usable as before: same file, same working
        // copy, same content.
        EXPECT_EQ(p->FileName(), fx.file);
        EXPECT_EQ(p->ProjectDatabasePath(), fx.workingCopy);
        EXPECT_EQ(readAll(fx.workingCopy), fx.original);
        if (!c.existingTmp.isEmpty()) {
            EXPECT_EQ(readAll(fx.dir.filePath(c.existingTmp)), QByteArray("in use"));
        }
        // A refusal up front has to come before anything is written, so the target may not exist.
        // In the row with the copy left behind, this is not asked of the target.
        if (c.messageBox) {
            EXPECT_FALSE(QFile::exists(fx.dir.filePath(c.target)));
        }
    }
}

// The real template: a change written into the working copy through the recordset layer is in
// the project file after Save, and only then.
TEST(ProjectFile, ASettingWrittenToTheWorkingCopyReachesTheProjectFileOnSave) {
    const QString programDir = TestEnvironment::programDir();
    QTemporaryDir dir;
    MainWindowState state;
    const QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    ASSERT_TRUE(QFile::copy(programDir + QStringLiteral("/Quindalore.qdw"), file));
    // Declared before the project because the doubles write to it, also while the project is
    // released.
    CallLog log;
    clsPL2Project p(state.session(), doublesFactory(log), programDir + QStringLiteral("/VexInfo.mdb"));
    p.setWorkingDirectory(dir.path());
    QString error;
    ASSERT_TRUE(p.OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();

    // Opens the given file afresh on each call, so it reports what is on disk at that moment. It
    // also checks that the tables of a project are there, and compares the property name without
    // regard to case.
    auto speed = [](const QString& path) {
        Database db = Database::open(path);
        for (const char* table : {"tblParameters", "tblPosition", "tblZone", "tblJog"})
            EXPECT_TRUE(db.hasTable(QLatin1String(table))) << table;
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")).toLower() == QStringLiteral("testrunspeed"))
                return rs.text(QStringLiteral("value"));
        // A text no setting would hold: if the row were missing, the final comparison with 1234
        // would fail and show why.
        return QStringLiteral("<no testrunspeed row>");
    };
    const QString before = speed(file);
    {
        // The database is closed at the end of this block, before Save copies the file, so the
        // change is fully in the working copy by then.
        Database db = Database::open(p.ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (; !rs.Eof(); rs.MoveNext()) {
            if (rs.text(QStringLiteral("PropertyName")).toLower() == QStringLiteral("testrunspeed")) {
                rs.Edit();
                rs.setField(QStringLiteral("value"), QStringLiteral("1234"));
                rs.Update();
            }
        }
    }
    // Guards the test itself: if the template already held 1234, the last check would pass without
    // anything having been saved.
    EXPECT_NE(before, QStringLiteral("1234"));
    EXPECT_EQ(speed(file), before);
    // No save flag was set here, so Save copies the file back whatever the flags say.
    ASSERT_TRUE(p.Save());
    EXPECT_EQ(speed(file), QStringLiteral("1234"));
}

// A run killed while it wrote the working copy leaves the journal of that write beside it. The
// next open of the intact project file neither fails on it nor rolls the dead run's pages into
// the fresh copy.
TEST(ProjectFile, AJournalLeftByAKilledWriterNeitherBlocksNorChangesTheNextOpen) {
    // A writer whose cache is too small for its transaction puts pages into the file before the
    // commit, with their old content in the journal; then it is killed.
    const PartProcess::Part killedWriter([](const QStringList& args) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("killed"));
        db.setDatabaseName(args.value(0));
        bool ok = db.open();
        QSqlQuery q(db);
        // The cache is held to 10 pages while the loop below inserts 1000 rows of 4000 bytes,
        // about 4 MB. SQLite cannot keep that in memory, so it has to write changed pages into the
        // file before any commit, after saving their old content in the journal.
        ok = ok && q.exec(QStringLiteral("PRAGMA cache_size=10")) && q.exec(QStringLiteral("BEGIN")) &&
             q.exec(QStringLiteral("UPDATE tblMisc SET value = 'from the killed run'")) &&
             q.exec(QStringLiteral("CREATE TABLE filler(x)"));
        for (int i = 0; ok && i < 1000; ++i)
            ok = q.exec(QStringLiteral("INSERT INTO filler VALUES (randomblob(4000))"));
        // SIGKILL cannot be caught, so no destructor and no rollback runs, and both the
        // half-written file and its journal stay as they are.
        if (ok)
            ::raise(SIGKILL);
        // Reached only if one of the statements failed; the parent prints this text with its
        // failed check on how the process ended.
        return QByteArray("the writes failed");
    });
    if (PartProcess::inPartProcess())
        return;
    const QString programDir = TestEnvironment::programDir();
    QTemporaryDir dir;
    MainWindowState state;
    const QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    const QString workingCopy = dir.filePath(QStringLiteral("Axis1.tmp"));
    ASSERT_TRUE(QFile::copy(programDir + QStringLiteral("/Quindalore.qdw"), file));
    // The dead run's working copy is set up by hand under the name the next open will use.
    ASSERT_TRUE(QFile::copy(file, workingCopy));
    const QByteArray original = readAll(file);

    const PartProcess::Ending ending = killedWriter.runToItsEnd({workingCopy});
    ASSERT_TRUE(ending.killed && ending.code == SIGKILL) << ending.output.toStdString();
    const QString journal = workingCopy + QStringLiteral("-journal");
    // Without a journal that holds something, and without pages of the dead run in the file, the
    // rest of the test would pass while proving nothing.
    ASSERT_GT(QFileInfo(journal).size(), 0);
    ASSERT_NE(readAll(workingCopy), original);

    {
        CallLog log;
        clsPL2Project p(state.session(), doublesFactory(log), programDir + QStringLiteral("/VexInfo.mdb"));
        p.setWorkingDirectory(dir.path());
        QString error;
        ASSERT_TRUE(p.OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
        // SQLite recognises a journal by its name beside the database. One left next to the fresh
        // copy would be taken for an unfinished write, and its pages would be rolled into a file
        // they do not belong to.
        for (const QString& path : ProjectFile::journalPaths(workingCopy))
            EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(readAll(workingCopy), original);
        // Written through the program's own layer, the copy is the project file's content.
        {
            // Opening the copy is the moment at which a leftover journal would be applied, so its
            // content is checked through an open database as well as byte by byte.
            Database db = Database::open(workingCopy);
            EXPECT_FALSE(db.hasTable(QStringLiteral("filler")));
            Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
            for (; !rs.Eof(); rs.MoveNext())
                EXPECT_NE(rs.text(QStringLiteral("value")), QStringLiteral("from the killed run"));
        }
        EXPECT_EQ(readAll(file), original);
    }
    // Releasing the project takes the working copy and anything SQLite kept beside it.
    EXPECT_FALSE(QFile::exists(workingCopy));
    for (const QString& path : ProjectFile::journalPaths(workingCopy))
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
}

TEST(ProjectFile, TitleAndBackup) {
    Fixture fx;
    auto p = fx.make();
    p->setFileTitle(QStringLiteral("Axis1.qdx"));
    EXPECT_EQ(p->Title(), QStringLiteral("Axis1"));
    // A title too short to have a name before its ending gives an empty title and no error.
    p->setFileTitle(QStringLiteral("qdx"));
    EXPECT_EQ(p->Title(), QString());
    p->setFileName(fx.file);
    // The backup's path is worked out from the file name, Axis1.qdx giving Axis1.bak in the same
    // folder, and the disk is asked on each call: the answer changes as soon as the file is there.
    EXPECT_FALSE(p->BackupExists());
    writeFile(fx.work + QStringLiteral("/Axis1.bak"), "backup");
    EXPECT_TRUE(p->BackupExists());
}

// Killing the program in the middle of a save leaves the project file either old or new.
TEST(ProjectFile, ASaveKilledHalfwayLeavesTheOldProjectFile) {
    const PartProcess::Part killedSave(saveKilledHalfWay);
    if (PartProcess::inPartProcess())
        return;
    Fixture fx;
    // Large enough for the copy to take several blocks.
    const QByteArray edited = projectFileBytes(QByteArray("new version of the project\n").repeated(20000));
    // The killed program has a working copy of its own, and the project to itself.
    const QString elsewhere = fx.dir.filePath(QStringLiteral("killed"));
    const QString editedFile = fx.dir.filePath(QStringLiteral("edited"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    writeFile(editedFile, edited);
    const PartProcess::Ending ending = killedSave.runToItsEnd({fx.za, fx.file, elsewhere, editedFile});
    ASSERT_TRUE(ending.killed && ending.code == SIGKILL) << ending.output.toStdString();
    // The old file is whole because a save writes to a second file, Axis1.qdx.saving, which takes
    // the project file's place only when it is complete.
    EXPECT_EQ(readAll(fx.file), fx.original);
    // What the killed save wrote is left under the one name the program knows.
    const auto strays = [&] {
        // The pattern catches whatever is named after the project file. The working copy and its
        // lock start with Axis1.tmp and are not counted.
        QStringList names = QDir(fx.work).entryList({QStringLiteral("Axis1.qdx*")}, QDir::Files);
        names.removeAll(QStringLiteral("Axis1.qdx"));
        return names;
    };
    EXPECT_EQ(strays(), QStringList{QStringLiteral("Axis1.qdx.saving")});

    // The same save run to its end leaves the new file and nothing beside it.
    auto p = fx.open();
    writeFile(fx.workingCopy, edited);
    EXPECT_TRUE(p->Save());
    EXPECT_EQ(readAll(fx.file), edited);
    EXPECT_TRUE(strays().isEmpty()) << strays().join(u' ').toStdString();

    // Opening the project also clears a partial copy left by a killed save.
    p.reset();
    // The first 1000 bytes stand for a save that broke off. They must be thrown away and not
    // mistaken for newer content, which the last check confirms.
    writeFile(ProjectFile::partialCopyPath(fx.file), edited.left(1000));
    auto again = fx.make();
    again->setWorkingDirectory(fx.work);
    QString error;
    EXPECT_TRUE(again->OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
    EXPECT_TRUE(strays().isEmpty()) << strays().join(u' ').toStdString();
    EXPECT_EQ(readAll(fx.file), edited);
}

// ---- units and conversion factors -----------------------------------------------------------------

TEST(ProjectUnits, FactorsFollowResolutionAndTimeBase) {
    struct Case {
        qint16 resolution;
        const char* time;
        double distance, speed, acceleration, timeFactor;
    };
    // The rows fit these rules: distance is 10 to the power of the resolution, time is 60 for
    // seconds and 1 for minutes, speed is distance * time / 1000, and acceleration is speed * time
    // / 60000. For resolution 5 and seconds that gives 100000, 100000 * 60 / 1000 = 6000 and 6000
    // * 60 / 60000 = 6.
    const Case cases[] = {
        {3, "seconds", 1000, 60, 0.06, 60},
        {3, "minutes", 1000, 1, 1.0 / 60000, 1},
        {0, "seconds", 1, 0.06, 0.00006, 60},
        {5, "seconds", 100000, 6000, 6, 60},
        // A time base that is neither keeps the time factor: 0 in a fresh project.
        {3, "hours", 1000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.resolution) + c.time);
        CallLog log;
        // An empty factory gives a project without children and no file is opened: the factors
        // depend on the resolution and the time text alone.
        clsPL2Project p(detachedSession(), ProjectChildFactory{}, QStringLiteral("unused"));
        p.setResolution(c.resolution);
        p.setTimeUnits(QLatin1String(c.time));
        p.GetConversionFactors();
        EXPECT_DOUBLE_EQ(p.ConversionForDistance(), c.distance);
        EXPECT_DOUBLE_EQ(p.ConversionForSpeed(), c.speed);
        // A fixed, tiny tolerance allows for the rounding of several divisions on values as small
        // as 0.00006.
        EXPECT_NEAR(p.ConversionForAcceleration(), c.acceleration, 1e-15);
        EXPECT_DOUBLE_EQ(p.ConversionForTime(), c.timeFactor);
    }
}

TEST(ProjectUnits, AnUnknownTimeBaseKeepsThePreviousTimeFactor) {
    clsPL2Project p(detachedSession(), ProjectChildFactory{}, QStringLiteral("unused"));
    p.setTimeUnits(QStringLiteral("seconds"));
    p.GetConversionFactors();
    // The comparison minds upper and lower case, so "Seconds" is an unknown time base and the
    // factor 60 from the first round stays. The distance factor does follow the new resolution: 10
    // * 60 / 1000 = 0.6 for speed.
    p.setTimeUnits(QStringLiteral("Seconds"));
    p.setResolution(1);
    p.GetConversionFactors();
    EXPECT_DOUBLE_EQ(p.ConversionForTime(), 60);
    EXPECT_DOUBLE_EQ(p.ConversionForSpeed(), 0.6);
}

TEST(ProjectUnits, MachineUnitsCopyTextsAndRefreshOpenWindowsButKeepTheFactors) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    // The window list is shared by the whole program, so entries from elsewhere would distort
    // which items get refreshed.
    WindowList::clear();
    QWidget position, zone, homing, overTravel, flexible;
    WindowList::add(&position, QStringLiteral("frmPosition"));
    WindowList::add(&zone, QStringLiteral("frmZone"));
    // Three of the windows are registered under the same name, frmProperties, so the title is what
    // decides which item's units are refreshed. The flexible I/O window is open too, yet gets no
    // call.
    homing.setWindowTitle(QStringLiteral("Homing Routine Configuration"));
    WindowList::add(&homing, QStringLiteral("frmProperties"));
    overTravel.setWindowTitle(QStringLiteral("Over Travel Configuration"));
    WindowList::add(&overTravel, QStringLiteral("frmProperties"));
    flexible.setWindowTitle(QStringLiteral("Flexible I/O Configuration"));
    WindowList::add(&flexible, QStringLiteral("frmProperties"));

    c.mechanical->resolution = 2;
    c.mechanical->distance = QStringLiteral("inch");
    c.mechanical->time = QStringLiteral("minutes");
    c.mechanical->speed = QStringLiteral("in/min");
    c.mechanical->acceleration = QStringLiteral("in/min^2");
    // True means the values are already in machine units: the texts and the resolution are taken
    // over, but the factors stay, so for now they do not match the units shown.
    emit c.mechanical->MechanicalSystemUnitsChanged(true);
    EXPECT_EQ(p->Resolution(), 2);
    EXPECT_EQ(p->DistanceUnits(), QStringLiteral("inch"));
    EXPECT_EQ(p->TimeUnits(), QStringLiteral("minutes"));
    EXPECT_EQ(p->SpeedUnits(), QStringLiteral("in/min"));
    EXPECT_EQ(p->AccelerationUnits(), QStringLiteral("in/min^2"));
    EXPECT_DOUBLE_EQ(p->ConversionForDistance(), 1000); // still resolution 3, seconds
    EXPECT_DOUBLE_EQ(p->ConversionForSpeed(), 60);
    EXPECT_EQ(fx.log.only(QStringLiteral("UpdateUnitsDisplayed")),
              (QStringList{"Position.UpdateUnitsDisplayed", "Zone.UpdateUnitsDisplayed",
                           "Homing.UpdateUnitsDisplayed", "OverTravel.UpdateUnitsDisplayed"}));

    // Closing the mechanical system window copies again without recomputing; a units change
    // that is not in machine units recomputes.
    emit c.mechanical->closed(ChildKind::MechanicalSystem);
    EXPECT_DOUBLE_EQ(p->ConversionForDistance(), 1000);
    emit c.mechanical->MechanicalSystemUnitsChanged(false);
    // Now the factors are worked out from resolution 2 and minutes: distance 10 * 10 = 100 and
    // speed 100 * 1 / 1000 = 0.1.
    EXPECT_DOUBLE_EQ(p->ConversionForDistance(), 100);
    EXPECT_DOUBLE_EQ(p->ConversionForSpeed(), 0.1);
    // The windows are local to this test, so the list has to forget them before they are
    // destroyed.
    WindowList::clear();
}

TEST(ProjectUnits, InvalidatedItemsAreListedInOrderAndCleared) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    c.position->setInvalidated(true);
    c.jog->setInvalidated(true);
    c.zone->setInvalidated(true);
    c.homing->setInvalidated(true);
    c.overTravel->setInvalidated(true);
    c.editor->setInvalidated(true);
    QString list;
    EXPECT_TRUE(p->GetInvalidatedItems(list));
    EXPECT_EQ(list, QStringLiteral("Index Table, Jog Table, Zone Table, Homing Parameters, Over "
                                   "Travel Parameters"));
    EXPECT_FALSE(c.position->Invalidated() || c.jog->Invalidated() || c.zone->Invalidated() ||
                 c.homing->Invalidated() || c.overTravel->Invalidated() || c.editor->Invalidated());
    // Asking clears the flags, so a second question answers false. The caller's list is not
    // emptied in that case and still holds the earlier names; the return value is what counts.
    EXPECT_FALSE(p->GetInvalidatedItems(list));
    EXPECT_EQ(list, QStringLiteral("Index Table, Jog Table, Zone Table, Homing Parameters, Over "
                                   "Travel Parameters"));

    c.editor->setInvalidated(true); // the editor counts but names nothing
    QString editorOnly;
    EXPECT_TRUE(p->GetInvalidatedItems(editorOnly));
    EXPECT_EQ(editorOnly, QString());
}

// ---- item flags -------------------------------------------------------------------------------------

TEST(ProjectFlags, WhatIsDirtyNamesTheDirtyItemsInItsOwnOrder) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    EXPECT_EQ(p->WhatIsDirty(), QString());
    // Marked in the order jog, editor, mechanical system, but named as mechanical system, editor,
    // jog: the text follows a fixed order, not the order of the changes.
    c.jog->setIsDirty(true);
    c.editor->setIsDirty(true);
    c.mechanical->setIsDirty(true);
    EXPECT_EQ(p->WhatIsDirty(), QStringLiteral("Mechanical System, All parameters, Jog table"));
    p->SetAllIsDirty();
    EXPECT_EQ(p->WhatIsDirty(),
              QStringLiteral("Mechanical System, All parameters, Gain and Tuning parameters, "
                             "Interface parameters, Flexible I/O parameters, Over Travel "
                             "parameters, Homing parameters, Index Position table, Jog table, "
                             "Zone table"));
}

TEST(ProjectFlags, ProjectNeedsSavingAsksTheChildrenOnly) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    // The project's own flag is set and the answer is still false, so a caller who wants the full
    // picture has to ask NeedsSaving as well.
    p->setNeedsSaving(true);
    EXPECT_FALSE(p->ProjectNeedsSaving());
    // One child at a time is marked and cleared again, so each must be enough by itself to turn
    // the answer true.
    for (ProjectItem* item : c.data()) {
        item->setNeedsSaving(true);
        EXPECT_TRUE(p->ProjectNeedsSaving());
        item->setNeedsSaving(false);
    }
}

TEST(ProjectFlags, AbsentChildrenAreSkipped) {
    Fixture fx;
    ProjectChildFactory only;
    // The factory knows how to make the zone table and nothing else, so the accessors of other
    // children return null and each step of the project has to allow for that.
    only.set(ChildKind::Zone, doublesFactory(fx.log).maker(ChildKind::Zone));
    clsPL2Project p(fx.state.session(), only, fx.za);
    EXPECT_EQ(p.Editor(), nullptr);
    p.setWorkingDirectory(fx.work);
    QString error;
    // Succeeds without a mechanical system child, so reading must not depend on the units that
    // child would supply.
    EXPECT_TRUE(p.OpenProject(fx.file, QStringLiteral("Axis1.qdx"), error));
    p.Zone()->setIsDirty(true);
    EXPECT_EQ(p.WhatIsDirty(), QStringLiteral("Zone table"));
    QString list;
    EXPECT_FALSE(p.GetInvalidatedItems(list));
}

// The typed accessors cast the child standing at a kind's place: a maker that makes a child of
// another kind is refused before any accessor could hand it out as the wrong type.
TEST(ProjectChildren, AMakerOfAnotherKindIsRefusedAndAProjectWithoutMakersHasNoChildren) {
    CallLog log;
    ProjectChildFactory wrong;
    wrong.set(ChildKind::Jog, doublesFactory(log).maker(ChildKind::Zone));
    // The refusal comes from the constructor, so no project with a wrongly typed child can come
    // into being.
    EXPECT_THROW(clsPL2Project(detachedSession(), wrong, QStringLiteral("unused")), std::logic_error);

    // Before the start-up hands over the program's makers, a project made without a factory
    // has no children at all.
    clsPL2Project bare(detachedSession());
    for (const ChildKindRow& row : ChildKinds::all())
        EXPECT_EQ(bare.child(row.kind), nullptr) << row.name;
}

// ---- event relay ------------------------------------------------------------------------------------

TEST(ProjectRelay, ChildEventsReachTheMainWindowUnderTheirNamesInsideTheRaise) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    // What the main window saw, recorded by its handlers as the events arrive.
    QStringList seen;
    // Connects a signal without arguments to a handler that notes its name. The name is captured
    // as a pointer, which is fine for the literals passed in below.
    auto watch = [&](void (clsPL2Project::*sig)(), const char* name) {
        QObject::connect(p.get(), sig, [&seen, name] { seen << QLatin1String(name); });
    };
    // Puts the kind's name before the event: for the editor and "Downloading" the result is
    // "EditorDownloading".
    const auto named = [](ChildKind kind, const char* event) {
        return QLatin1String(ChildKinds::row(kind).name) + QLatin1String(event);
    };
    // One signal serves all kinds and both directions; kind and flag are turned back into a name
    // here. Editor, false, 1, 300 becomes "EditorDownloading(1,300)".
    QObject::connect(p.get(), &clsPL2Project::childTransferring,
                     [&seen, named](ChildKind kind, bool upload, qint16 r, qint16 n) {
                         seen << QStringLiteral("%1(%2,%3)")
                                     .arg(named(kind, upload ? "Uploading" : "Downloading"))
                                     .arg(r)
                                     .arg(n);
                     });
    QObject::connect(p.get(), &clsPL2Project::childStatus, [&seen, named](ChildKind kind, const QString& s) {
        seen << QStringLiteral("%1(%2)").arg(named(kind, "Status"), s);
    });
    QObject::connect(p.get(), &clsPL2Project::childClosed,
                     [&seen, named](ChildKind kind) { seen << named(kind, "Closed"); });
    struct Step {
        std::function<void()> raise;
        QString expect;
    };
    watch(&clsPL2Project::RigidityChanged, "RigidityChanged");
    watch(&clsPL2Project::MechanicalSystemCheckSumFailed, "MechanicalSystemCheckSumFailed");
    watch(&clsPL2Project::MechanicalSystemNoCheckSum, "MechanicalSystemNoCheckSum");
    watch(&clsPL2Project::MechanicalSystemZeroSystem, "MechanicalSystemZeroSystem");
    watch(&clsPL2Project::CommunicationDown, "CommunicationDown");
    QObject::connect(p.get(), &clsPL2Project::BaudRateChanged,
                     [&seen](qint32 v) { seen << QStringLiteral("BaudRateChanged(%1)").arg(v); });

    // Numbers such as -2 and 32767 show that progress values are passed on as they come, without
    // being checked or limited. The editor and the interface group have signals of their own for
    // Pn801, and both arrive as BaudRateChanged.
    const Step steps[] = {
        {[&] { emit c.editor->transferProgress(ChildKind::Editor, false, 1, 300); },
         "EditorDownloading(1,300)"},
        {[&] { emit c.editor->transferProgress(ChildKind::Editor, true, -2, 32767); },
         "EditorUploading(-2,32767)"},
        {[&] { emit c.editor->statusChanged(ChildKind::Editor, QStringLiteral("Download Failed")); },
         "EditorStatus(Download Failed)"},
        {[&] { emit c.editor->EditorDownloadPn801(2); }, "BaudRateChanged(2)"},
        {[&] { emit c.tuning->transferProgress(ChildKind::Tuning, false, 12, 12); },
         "TuningDownloading(12,12)"},
        {[&] { emit c.tuning->statusChanged(ChildKind::Tuning, QStringLiteral("Upload Terminated")); },
         "TuningStatus(Upload Terminated)"},
        {[&] { emit c.tuning->RigidityChanged(); }, "RigidityChanged"},
        {[&] { emit c.mechanical->transferProgress(ChildKind::MechanicalSystem, true, 3, 9); },
         "MechanicalSystemUploading(3,9)"},
        {[&] { emit c.mechanical->MechanicalSystemCheckSumFailed(); }, "MechanicalSystemCheckSumFailed"},
        {[&] { emit c.mechanical->MechanicalSystemNoCheckSum(); }, "MechanicalSystemNoCheckSum"},
        {[&] { emit c.mechanical->MechanicalSystemZeroSystem(); }, "MechanicalSystemZeroSystem"},
        {[&] { emit c.flexibleIO->closed(ChildKind::FlexibleIO); }, "FlexibleIOClosed"},
        {[&] { emit c.interfaceGroup->transferProgress(ChildKind::Interface, false, 4, 20); },
         "InterfaceDownloading(4,20)"},
        {[&] { emit c.interfaceGroup->InterfaceDownloadPn801(1); }, "BaudRateChanged(1)"},
        {[&] {
             emit c.overTravel->statusChanged(ChildKind::OverTravel, QStringLiteral("Download Complete"));
         },
         "OverTravelStatus(Download Complete)"},
        {[&] { emit c.homing->transferProgress(ChildKind::Homing, true, 5, 6); }, "HomingUploading(5,6)"},
        {[&] { emit c.position->transferProgress(ChildKind::Position, false, 128, 128); },
         "PositionDownloading(128,128)"},
        {[&] { emit c.position->closed(ChildKind::Position); }, "PositionClosed"},
        {[&] { emit c.jog->statusChanged(ChildKind::Jog, QStringLiteral("Upload Complete")); },
         "JogStatus(Upload Complete)"},
        {[&] { emit c.zone->transferProgress(ChildKind::Zone, true, 32, 32); }, "ZoneUploading(32,32)"},
        {[&] { emit c.zone->closed(ChildKind::Zone); }, "ZoneClosed"},
        {[&] { emit c.servoJog->closed(ChildKind::ServoJog); }, "ServoJogClosed"},
        {[&] { emit c.monitoring->closed(ChildKind::Monitoring); }, "MonitoringClosed"},
        {[&] { emit c.terminal->closed(ChildKind::Terminal); }, "TerminalClosed"},
        {[&] { emit c.terminal->CommunicationDown(); }, "CommunicationDown"},
    };
    for (const Step& s : steps) {
        seen.clear();
        s.raise(); // the main window's handler has run when the child's raise returns
        // Comparing with a list of one entry also catches an event that is relayed twice or under
        // a second name.
        EXPECT_EQ(seen, QStringList{s.expect});
    }
    EXPECT_FALSE(p->IsDirty() || p->NeedsSaving()); // relays merge nothing
}

TEST(ProjectRelay, AppliedAndClosedMergeTheChildsFlagsAndNeverClearThem) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    // Both spies cover all kinds at once, so they also catch a relay that a merge should not
    // cause.
    QSignalSpy closed(p.get(), &clsPL2Project::childClosed);
    QSignalSpy anyStatus(p.get(), &clsPL2Project::childStatus);
    struct Case {
        const char* name;
        ProjectItem* child;
        std::function<void()> raise;
    };
    // The children report in different ways: most when their changes are applied, the editor and
    // tuning when they close, the mechanical system when it is confirmed.
    const Case cases[] = {
        {"Position", c.position, [&] { emit c.position->applied(ChildKind::Position); }},
        {"Zone", c.zone, [&] { emit c.zone->applied(ChildKind::Zone); }},
        {"Jog", c.jog, [&] { emit c.jog->applied(ChildKind::Jog); }},
        {"FlexibleIO", c.flexibleIO, [&] { emit c.flexibleIO->applied(ChildKind::FlexibleIO); }},
        {"Interface", c.interfaceGroup, [&] { emit c.interfaceGroup->applied(ChildKind::Interface); }},
        {"OverTravel", c.overTravel, [&] { emit c.overTravel->applied(ChildKind::OverTravel); }},
        {"Homing", c.homing, [&] { emit c.homing->applied(ChildKind::Homing); }},
        {"EditorClosed", c.editor, [&] { emit c.editor->closed(ChildKind::Editor); }},
        {"TuningClosed", c.tuning, [&] { emit c.tuning->closed(ChildKind::Tuning); }},
        {"MechanicalSystemOKed", c.mechanical, [&] { emit c.mechanical->MechanicalSystemOKed(); }},
    };
    // Each round raises three times: with only NeedsSaving set on the child, with only IsDirty
    // set, and with neither. After the first the project needs saving but is not dirty, after the
    // second it is both, and the third must change nothing.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        p->setIsDirty(false);
        p->setNeedsSaving(false);
        k.child->setNeedsSaving(true);
        k.raise();
        EXPECT_TRUE(p->NeedsSaving());
        EXPECT_FALSE(p->IsDirty());
        k.child->setNeedsSaving(false);
        k.child->setIsDirty(true);
        k.raise();
        EXPECT_TRUE(p->IsDirty());
        EXPECT_TRUE(p->NeedsSaving()); // a clean report leaves the earlier True untouched
        k.child->setIsDirty(false);
        k.raise();
        EXPECT_TRUE(p->IsDirty());
        EXPECT_TRUE(p->NeedsSaving());
    }
    ASSERT_EQ(closed.count(), 3); // closing tuning is also passed on; the editor's is not
    for (const QList<QVariant>& args : closed)
        EXPECT_EQ(args.at(0).value<ChildKind>(), ChildKind::Tuning);
    EXPECT_EQ(anyStatus.count(), 0);
    // One call for each of the three raises of MechanicalSystemOKed: confirming the mechanical
    // system also brings its units into the project.
    EXPECT_EQ(fx.log.only(QStringLiteral("UpdateProjectMechanicalSystemValues")).size(), 3);
}

TEST(ProjectRelay, AResolutionChangeReExpressesEveryTableAndReportsWhatWasLimited) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    QSignalSpy invalidated(p.get(), &clsPL2Project::InvalidatedResolutionUpdate);
    // The new resolution has to be set before the change is carried out, since this is the value
    // the children are given: ChangeResolution(4).
    p->setResolution(4);
    c.mechanical->setIsDirty(true);
    // Makes these doubles act as if converted values had hit a limit, so they mark themselves as
    // invalidated and turn up in the report.
    c.zone->limitsOnResolutionChange = true;
    c.homing->limitsOnResolutionChange = true;

    p->CarryResolutionChange(false, 0);
    EXPECT_EQ(fx.log.only(QStringLiteral("ChangeResolution")),
              (QStringList{"Position.ChangeResolution(4)", "Jog.ChangeResolution(4)",
                           "Zone.ChangeResolution(4)", "Homing.ChangeResolution(4)",
                           "OverTravel.ChangeResolution(4)", "Editor.ChangeResolution(4)"}));
    // The dirty flag comes from the mechanical system child, which was marked above and whose
    // flags are merged into the project here.
    EXPECT_TRUE(p->IsDirty());
    ASSERT_EQ(invalidated.count(), 1);
    EXPECT_EQ(invalidated.first().first().toString(), QStringLiteral("Zone Table, Homing Parameters"));
    // The report has been raised, so the flag is cleared and the same item is not named again next
    // time.
    EXPECT_FALSE(c.zone->Invalidated());

    c.zone->limitsOnResolutionChange = false;
    c.homing->limitsOnResolutionChange = false;
    p->CarryResolutionChange(false, 0);
    EXPECT_EQ(invalidated.count(), 1); // nothing limited, nothing raised
}

TEST(ProjectRelay, ASystemAndResolutionChangeEmptiesIndexAndZoneTablesAndResetsLimits) {
    Fixture fx;
    auto p = fx.open();
    Children c(*p);
    QSignalSpy invalidated(p.get(), &clsPL2Project::InvalidatedResolutionUpdate);
    c.jog->limitsOnResolutionChange = true;
    c.mechanical->setNeedsSaving(true);
    p->setResolution(2);

    // When the system itself changes, old index and zone positions mean nothing and are emptied.
    // Jog and homing values are converted, while over travel and editor are reset with the
    // resolution and the value passed in. 360.5 has an exact float form, so its text in the log is
    // exact too.
    p->CarryResolutionChange(true, 360.5f);
    // Compared as a whole and not filtered by name as in the test above, so an extra call would
    // show as well.
    EXPECT_EQ(fx.log.calls, (QStringList{"Position.ClearData", "Zone.ClearData", "Jog.ChangeResolution(2)",
                                         "Homing.ChangeResolution(2)", "OverTravel.ResetDefaults(2,360.5)",
                                         "Editor.ResetDefaults(2,360.5)"}));
    EXPECT_TRUE(p->NeedsSaving());
    // The jog table did hit a limit, yet no report is raised on this path; its flag stays set.
    EXPECT_EQ(invalidated.count(), 0);
    EXPECT_TRUE(c.jog->Invalidated()); // left for the next resolution change to report
}

TEST(ProjectRelay, AnErrorInTheMainWindowsHandlerIsReportedAndTheChildGoesOn) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    ScriptedMessages messages;
    messages.acceptAll();
    QObject::connect(
        KindSignals::of(p.get(), ChildKind::Position), &KindSignals::downloading, [](qint16, qint16) {
            throw RuntimeError(5, QStringLiteral("frmMain"), QStringLiteral("The handler failed."));
        });
    // The handler runs inside this emit. If its error were not caught on the way, it would surface
    // here, in the child's code, in the middle of a transfer.
    EXPECT_NO_THROW(emit c.position->transferProgress(ChildKind::Position, false, 1, 128));
    ASSERT_EQ(messages.boxes().size(), 1);
    EXPECT_TRUE(messages.texts().first().contains(QStringLiteral("The handler failed.")));
}

TEST(ProjectRelay, ReleasedChildrenRaiseNothingTowardsTheMainWindow) {
    Fixture fx;
    auto p = fx.make();
    Children c(*p);
    // The spy keeps its own record, so it can still be read after the project is gone.
    QSignalSpy closed(KindSignals::of(p.get(), ChildKind::Zone), &KindSignals::closed);
    // A child that closes its window while it is released.
    fx.log.beforeEach = [&] {
        // The jog table is released before the zone table, so at this point the zone child still
        // exists and can raise its event while the project is being taken apart.
        if (!fx.log.calls.isEmpty() && fx.log.calls.last() == QStringLiteral("Jog.released"))
            emit c.zone->closed(ChildKind::Zone);
    };
    p.reset();
    // The hook refers to c, whose children are gone by now, so it is removed before anything else
    // could be logged.
    fx.log.beforeEach = nullptr;
    EXPECT_EQ(closed.count(), 0);
}

} // namespace
