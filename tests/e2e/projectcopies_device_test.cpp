// Where a project is edited and who may edit it, as users meet it: the working copy and the notes
// beside it (what the drive took, the factory resets sent) belong to the one project that is open.
// They follow it to a name Save As gives it, stay apart for projects of one name in different
// folders that take no new file, and are never copied over, deleted or taken by a second program
// that opens the same file while the first runs; one left by a program that ended is taken over.

#include "e2e/ProgramFixture.h"
#include "groups/frmHomePosition.h"
#include "mainwindow/ModuleController.h"
#include "platform/SerialPort.h"
#include "project/DriveNotes.h"
#include "project/ProjectFile.h"
#include "project/ResetJournal.h"
#include "project/WorkingCopyLock.h"
#include "shared/ToolWindowCommands.h"
#include "support/PartProcess.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {

class ProjectCopies : public RunningProgram {
protected:
    void SetUp() override {
        // The program's own dialog, as its start-up sets it.
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        RunningProgram::SetUp();
    }
    void TearDown() override {
        RunningProgram::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
        ProjectFile::setFolderCheck({});
    }

    /// Home Position, `typed` as the offset, Update and Yes: the drive takes it.
    void updateOffset(const QString& typed) {
        w->modules().mnuModuleIndexer_Click();
        bool ran = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = windowOf<frmHomePosition>("frmHomePosition");
            EXPECT_NE(dialog, nullptr);
            if (!dialog)
                return;
            dialog->txtOffset()->setText(typed);
            script.clear();
            script.answer(vb::vbYes);
            script.acceptAll();
            dialog->cmdUpdate()->click();
            if (dialog->isVisible())
                dialog->cmdCancel()->click();
            ran = true;
        });
        trigger("mnuToolsHomePosition");
        EXPECT_TRUE(ran);
        script.clear();
        script.acceptAll();
    }
    /// File > Open of `file`, every box accepted; the boxes the open showed.
    QStringList open(const QString& file) {
        script.clear();
        script.acceptAll();
        script.choosePath(file);
        trigger("mnuFileOpen");
        return shownSinceLastLook();
    }
    /// File > Open of `file`, the open project closed without saving it; the boxes that name what
    /// the open took of the notes beside the working copy.
    QStringList notesTaken(const QString& file) {
        if (clsPL2Project* project = w->state().CurrentProject())
            project->setNeedsSaving(false);
        return open(file).filter(QStringLiteral(" while project "));
    }
    /// The shown Pn81D of the homing group and of the parameter editor, "|"-joined.
    QString offset() const {
        return shownWithEditor(*w->state().CurrentProject()->Homing(), QStringLiteral("Pn81D"));
    }
    /// The folders `folders` take no new file, as read-only media do.
    static void readOnly(const QStringList& folders) {
        ProjectFile::setFolderCheck([folders](const QString& folder) {
            for (const QString& f : folders)
                if (ProjectFile::samePath(folder, f))
                    return false;
            return true;
        });
    }
    /// The module answers on a fresh line: a program killed on the old one left its settings there.
    void freshLine() {
        host.stop();
        ASSERT_TRUE(host.start()) << host.errorString().toStdString();
        host.installAsPort(1);
    }
    /// The value of `pn` in the project file `file`.
    static QString savedValue(const QString& file, const QString& pn) {
        QString saved;
        Database db = Database::open(file);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn)
                saved = rs.text(QStringLiteral("value"));
        db.Close();
        return saved;
    }
    static QString tookOffset(const QString& title, const char* shown) {
        return QStringLiteral("The drive took values while project ") + title +
               QStringLiteral(" was open, and the project was not saved after it: Pn81D = ") +
               QLatin1String(shown) + QStringLiteral(".\rThe project holds them now, marked for download.");
    }
};

} // namespace

// Save As writes a file that holds what the notes hold: they follow the project and go, as Save
// lets them go. The old file, opened again, takes nothing and Download New sends nothing to
// whatever drive is connected.
TEST_F(ProjectCopies, SaveAsTakesTheNotesAlongAndTheOldFileTakesNothing) {
    struct Case {
        const char* name;
        QString (*note)(const QString& workingCopy);
        const char* sentByTheOld; ///< a line Download New of the old file would send for the note
    };
    const Case cases[] = {
        {"the home offset the drive took", &DriveNotes::path, "0PRM81D=5000"},
        {"a factory reset of the jog table", &ResetJournal::path, "0JSPDSTORE"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString title = QStringLiteral("Axis%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(title));
        clsPL2Project& project = *w->state().CurrentProject();
        script.clear();
        script.acceptAll();
        trigger("mnuToolsDownloadAll");
        ASSERT_TRUE(shownSinceLastLook().contains(QStringLiteral("Download All complete!")));
        trigger("mnuFileSave");
        const QString file = project.FileName();
        const QString workingCopy = project.ProjectDatabasePath();
        if (c.note == &DriveNotes::path) {
            updateOffset(QStringLiteral("5"));
            ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));
        } else {
            script.answer(vb::vbYes);
            trigger("mnuToolsResetTableJog");
            shownSinceLastLook();
        }
        ASSERT_TRUE(QFileInfo::exists(c.note(workingCopy)));

        const QString saved = dir.filePath(title + QStringLiteral("-saved.qdx"));
        script.choosePath(saved);
        trigger("mnuFileSaveAs");
        EXPECT_EQ(shownSinceLastLook(), QStringList());
        ASSERT_EQ(project.FileName(), saved);
        EXPECT_FALSE(QFileInfo::exists(c.note(workingCopy)));
        EXPECT_FALSE(QFileInfo::exists(c.note(project.ProjectDatabasePath())));

        EXPECT_EQ(notesTaken(file), QStringList());
        EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QString());
        host.engine().clearLog();
        download("mnuToolsDownloadNew");
        EXPECT_FALSE(host.engine().receivedLines().contains(QLatin1String(c.sentByTheOld)))
            << host.engine().receivedLines().join(u'|').toStdString();
        // The file saved as holds it: its open has nothing to take either.
        EXPECT_EQ(notesTaken(saved), QStringList());
    }
}

// Two machines' projects of one name, each in a folder that takes no new file: each is edited in
// a working copy of its own in the user's folder, and a crash while one is open leaves its note
// to that one alone. A note a crash left under the name both once shared is found once.
TEST_F(ProjectCopies, SameNamedProjectsInFoldersThatTakeNoFileKeepTheirOwnCopiesAndNotes) {
    const PartProcess::Part killedAfterTheOffset([this](const QStringList& args) {
        readOnly(args.mid(2));
        EXPECT_TRUE(open(args.at(0)).isEmpty());
        const QString line = args.at(1);
        SerialPort::setPortPathResolver([line](int n) { return n == 1 ? line : QString(); });
        trigger("mnuToolsOnline");
        updateOffset(QStringLiteral("5"));
        ::kill(::getpid(), SIGKILL);
        return QByteArray();
    });
    if (PartProcess::inPartProcess())
        return;

    QStringList folders, files;
    for (const char* machine : {"Machine1", "Machine2"}) {
        folders << dir.filePath(QLatin1String(machine));
        ASSERT_TRUE(QDir().mkpath(folders.last()));
        files << folders.last() + QStringLiteral("/Axis1.qdx");
        ASSERT_TRUE(
            QFile::copy(TestEnvironment::programDir() + QStringLiteral("/Quindalore.qdw"), files.last()));
    }
    readOnly(folders);
    const PartProcess::Ending ending =
        killedAfterTheOffset.runToItsEnd(QStringList{files[0], host.slavePath()} + folders);
    ASSERT_TRUE(ending.killed) << ending.output.toStdString();
    ASSERT_EQ(host.engine().parameter(QStringLiteral("81D")), QStringLiteral("5000"));
    ASSERT_NO_FATAL_FAILURE(freshLine());

    // The second machine's project takes nothing of the first's, and sends nothing of it.
    EXPECT_EQ(notesTaken(files[1]), QStringList());
    const QString secondCopy = w->state().CurrentProject()->ProjectDatabasePath();
    EXPECT_EQ(ProjectFile::directory(secondCopy), QDir(ProjectFile::userWorkingFolder()).absolutePath());
    EXPECT_EQ(offset(), QStringLiteral("0.000|0.000"));
    goOnline();
    host.engine().setParameter(QStringLiteral("81D"), QStringLiteral("0"));
    keepEchoThroughRestart();
    download("mnuToolsDownloadNew");
    EXPECT_FALSE(host.engine().receivedLines().contains(QStringLiteral("0PRM81D=5000")));
    trigger("mnuToolsOffline");

    // The first machine's project takes its own.
    EXPECT_EQ(notesTaken(files[0]), QStringList{tookOffset(QStringLiteral("Axis1"), "5.000")});
    EXPECT_NE(w->state().CurrentProject()->ProjectDatabasePath(), secondCopy);
    EXPECT_EQ(offset(), QStringLiteral("5.000|5.000"));

    // What a crash left under the name the copies once shared: the next open of a project of that
    // title takes it (which of the two it was cannot be told), and it is gone from there.
    const QString former = ProjectFile::formerUserWorkingCopyPath(files[1]);
    ASSERT_TRUE(QFile::copy(files[1], former));
    ASSERT_TRUE(DriveNotes::writeWhole(DriveNotes::path(former), "Pn81D=7000\n", nullptr));
    EXPECT_EQ(notesTaken(files[1]), QStringList{tookOffset(QStringLiteral("Axis1"), "7.000")});
    EXPECT_FALSE(QFileInfo::exists(former));
    EXPECT_FALSE(QFileInfo::exists(DriveNotes::path(former)));
    EXPECT_EQ(notesTaken(files[0]), QStringList{tookOffset(QStringLiteral("Axis1"), "5.000")});
}

// A second program opens the project a first one has open: the first one's working copy, with the
// upload it committed, and its notes stay as they are, and the second one is told why it cannot
// open the project; its Exit deletes nothing of the first's. The program's own reopen is not
// refused. A program killed with the project open leaves its working copy to the next open, and a
// lock held from another computer is never taken.
TEST_F(ProjectCopies, AWorkingCopyInUseByAnotherProgramIsLeftAlone) {
    const PartProcess::Part secondProgram([this](const QStringList& args) {
        const QStringList texts = open(args.at(0));
        const bool opened =
            w->state().CurrentProject() && !w->state().CurrentProject()->ProjectDatabasePath().isEmpty();
        // Exit, as the user would after the refusal.
        window->close();
        window.reset();
        return (texts.join(u'|') + (opened ? QStringLiteral("|opened") : QString())).toUtf8();
    });
    const PartProcess::Part killedWithTheProjectOpen([this](const QStringList& args) {
        open(args.at(0));
        ::kill(::getpid(), SIGKILL);
        return QByteArray();
    });
    if (PartProcess::inPartProcess())
        return;

    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("Axis1")));
    clsPL2Project* project = w->state().CurrentProject();
    const QString file = project->FileName();
    const QString workingCopy = project->ProjectDatabasePath();
    const QString lock = WorkingCopyLock::pathOf(workingCopy);
    trigger("mnuFileSave");
    // The program's own reopen, by File > Open and by a second start's hand-over.
    EXPECT_EQ(open(file), QStringList());
    script.clear();
    script.acceptAll();
    EXPECT_TRUE(w->CommandLineOpenProject(file));
    EXPECT_EQ(shownSinceLastLook(), QStringList());
    project = w->state().CurrentProject();
    ASSERT_EQ(project->ProjectDatabasePath(), workingCopy);

    // Work of the first user's that only the working copy and its note hold: an upload committed
    // and an offset the drive took.
    host.engine().setParameter(QStringLiteral("100"), QStringLiteral("77"));
    script.clear();
    script.acceptAll();
    triggerClosingParameterWindows("mnuToolsUploadAll");
    ASSERT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("77"));
    updateOffset(QStringLiteral("5"));
    const QByteArray held = digest(workingCopy);
    ASSERT_TRUE(QFileInfo::exists(DriveNotes::path(workingCopy)));

    const std::optional<QByteArray> second = secondProgram.run({file});
    ASSERT_TRUE(second);
    EXPECT_EQ(QString::fromUtf8(*second),
              QStringLiteral("Project Axis1 is open in another program on this computer (process %1 of user "
                             "%2), which edits it in %3.\rProject 'Axis1.qdx' cannot be opened.")
                  .arg(::getpid())
                  .arg(QFileInfo(lock).owner(), workingCopy));
    EXPECT_EQ(digest(workingCopy), held);
    EXPECT_TRUE(QFileInfo::exists(DriveNotes::path(workingCopy)));
    EXPECT_TRUE(QFileInfo::exists(lock));
    // The first user's Save keeps the upload.
    trigger("mnuFileSave");
    EXPECT_EQ(savedValue(file, QStringLiteral("Pn100")), QStringLiteral("77"));
    ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Other1")));

    // Killed with the project open: its lock and working copy are taken over by the next open.
    ASSERT_TRUE(killedWithTheProjectOpen.runToItsEnd({file}).killed);
    ASSERT_TRUE(QFileInfo::exists(lock));
    ASSERT_TRUE(QFileInfo::exists(workingCopy));
    EXPECT_EQ(open(file), QStringList());
    EXPECT_EQ(w->state().CurrentProject()->ProjectDatabasePath(), workingCopy);
    EXPECT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("77"));
    qint64 holder = 0;
    EXPECT_TRUE(QLockFile(lock).getLockInfo(&holder, nullptr, nullptr));
    EXPECT_EQ(holder, ::getpid());
    ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Other2")));

    // A lock held from another computer, whose program cannot be asked from here.
    const QByteArray elsewhere = "4321\nQuindalore\nbench7.example\n";
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(elsewhere);
    }
    EXPECT_EQ(
        open(file),
        QStringList{QStringLiteral("Project Axis1 is open in a program on computer bench7.example (process "
                                   "4321), which edits it in %1.  If no program there has it open any "
                                   "more, remove %2.\rProject 'Axis1.qdx' cannot be opened.")
                        .arg(workingCopy, lock)});
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), elsewhere);
}
