// Project files of long names and files whose index table was damaged, as a user meets them: the
// names the program makes beside a project fit the system's limit at every length a project's
// own name may have, and a table whose records repeat or lack their step numbers is named at the
// open and sends each step to its own number.

#include "e2e/ProgramFixture.h"
#include "project/ProjectFile.h"
#include "project/ResetJournal.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

class ProjectNames : public RunningProgram {
protected:
    /// Opens `path` as the command line names it, every box accepted; the boxes it shows.
    QStringList openNamed(const QString& path) {
        script.clear();
        script.acceptAll();
        EXPECT_TRUE(w->CommandLineOpenProject(path));
        return shownSinceLastLook();
    }

    /// Runs `sql` on the closed project file `file`, as a hand edit does.
    static void editFile(const QString& file, const QString& sql) {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
            db.setDatabaseName(file);
            QSqlQuery q(db);
            ok = db.open() && q.exec(sql);
            EXPECT_TRUE(ok) << sql.toStdString();
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hand"));
        ASSERT_TRUE(ok);
    }
};

} // namespace

// Every length a project's name may have, up to the 255 bytes the system takes: the project is
// made, edited (which writes its working copy through SQLite's journal), noted (a factory reset's
// note beside the working copy), saved (through a partial copy beside the file) and reopened with
// the edit. A long name gets a short working copy of its own.
TEST_F(ProjectNames, AProjectOfAnyNameLengthOpensTakesAnEditSavesAndReopens) {
    const struct {
        const char* name;
        QString title;
        bool shortWorkingCopy;
    } cases[] = {
        {"231 bytes: every name beside it is the project's own", QString(227, u'a') + QStringLiteral(".qdx"),
         false},
        {"232 bytes: its working copy takes a short name", QString(228, u'b') + QStringLiteral(".qdx"), true},
        {"248 bytes, whose journal would take 256", QString(244, u'c') + QStringLiteral(".qdx"), true},
        {"249 bytes, whose working copy could not be made", QString(245, u'd') + QStringLiteral(".qdx"),
         true},
        {"255 bytes, the longest the system takes", QString(251, u'e') + QStringLiteral(".qdx"), true},
        {"252 bytes in characters of two", QString(124, QChar(0xe9)) + QStringLiteral(".qdx"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(QFile::encodeName(c.title).size(), 255);
        script.clear();
        script.acceptAll();
        const QString file = newProject(c.title);
        EXPECT_EQ(shownSinceLastLook(), QStringList());
        clsPL2Project* project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        ASSERT_EQ(project->FileName(), file);
        const QString workingCopy = project->ProjectDatabasePath();
        ASSERT_TRUE(QFileInfo::exists(workingCopy)) << workingCopy.toStdString();
        EXPECT_EQ(ProjectFile::fileTitle(workingCopy) == c.title.chopped(3) + QStringLiteral("tmp"),
                  !c.shortWorkingCopy);
        EXPECT_TRUE(workingCopy.endsWith(QStringLiteral("tmp")));
        // Room for the journal, a note and the temporary name a note is written under.
        EXPECT_LE(QFile::encodeName(ProjectFile::fileTitle(workingCopy)).size() + 24, 255);

        w->modules().mnuModuleEditor_Click();
        const int pn100 = editorRowOf(QStringLiteral("Pn100"));
        ASSERT_GT(pn100, 0);
        EXPECT_TRUE(editInEditor(pn100, QStringLiteral("55")));
        EXPECT_EQ(shownSinceLastLook(), QStringList());
        EXPECT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("55"));
        QString noteError;
        EXPECT_TRUE(ResetJournal::note(workingCopy, 5, &noteError)) << noteError.toStdString();
        EXPECT_EQ(ResetJournal::noted(workingCopy), QList<int>{5});
        ResetJournal::remove(workingCopy);

        trigger("mnuFileSave");
        EXPECT_EQ(shownSinceLastLook(), QStringList());
        EXPECT_FALSE(project->NeedsSaving());
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Project '") +
                                                      c.title.chopped(4) + QStringLiteral("' saved."));

        EXPECT_EQ(openNamed(file), QStringList());
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        EXPECT_EQ(w->state().CurrentProject()->ProjectDatabasePath(), workingCopy);
        EXPECT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("55"));
        EXPECT_EQ(w->state().CurrentProject()->Editor()->GetParameterValue(QStringLiteral("Pn100")),
                  QStringLiteral("55"));
    }
    // Released, each project took its working copy and its lock with it: only the project files are
    // left.
    newProject(QStringLiteral("Last.qdx"));
    QStringList left = QDir(dir.path()).entryList(QDir::Files);
    left.removeAll(QStringLiteral("Last.qdx"));
    left.removeAll(QStringLiteral("Last.tmp"));
    left.removeAll(QStringLiteral("Last.tmp.lock"));
    EXPECT_EQ(left.size(), qsizetype(std::size(cases))) << left.join(u'|').toStdString();
    for (const QString& name : std::as_const(left))
        EXPECT_TRUE(name.endsWith(QStringLiteral(".qdx"))) << name.toStdString();
}

// Save As to a long name moves the working copy to the short name of the new file, which the next
// open of that file takes again.
TEST_F(ProjectNames, SaveAsToALongNameMovesTheWorkingCopyToAShortName) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1.qdx"));
    const QString longName = dir.filePath(QString(251, u'f') + QStringLiteral(".qdx"));
    script.choosePath(longName);
    trigger("mnuFileSaveAs");
    EXPECT_EQ(shownSinceLastLook(), QStringList());
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_EQ(project->FileName(), longName);
    const QString workingCopy = project->ProjectDatabasePath();
    EXPECT_TRUE(QFileInfo::exists(workingCopy));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Axis1.tmp"))));
    EXPECT_LE(QFile::encodeName(ProjectFile::fileTitle(workingCopy)).size() + 24, 255);
    w->modules().mnuModuleEditor_Click();
    EXPECT_TRUE(editInEditor(editorRowOf(QStringLiteral("Pn100")), QStringLiteral("56")));
    trigger("mnuFileSave");
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    newProject(QStringLiteral("Other.qdx"));
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    EXPECT_EQ(openNamed(longName), QStringList());
    EXPECT_EQ(w->state().CurrentProject()->ProjectDatabasePath(), workingCopy);
    EXPECT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("56"));
}

// The window shows the k-th record of the index table as step k - 1, and a download sends each
// record to the step its number names. Records that repeat a step's number, or lack one, are
// named at the open, take the number their place gives them and are marked for download: Download
// All then sends every step to its own number, and the file saved opens without a word.
TEST_F(ProjectNames, IndexRecordsThatRepeatOrLackTheirStepNumbersAreNamedAndSentToTheirOwnSteps) {
    const QString heading =
        QStringLiteral("The project file holds values that are not valid and that no window "
                       "can correct; the project takes their defaults:");
    const struct {
        const char* name;
        const char* sql;
        QStringList named;
    } cases[] = {
        {"every record names step 0",
         "UPDATE tblPosition SET \"Index\" = 0",
         {QStringLiteral("step 1 holds \"0\" (tblPosition, field Index), default 1"),
          QStringLiteral("step 20 holds \"0\" (tblPosition, field Index), default 20"),
          QStringLiteral("and 107 more.")}},
        {"two records lack their number",
         "UPDATE tblPosition SET \"Index\" = NULL WHERE ID IN (3, 4)",
         {QStringLiteral("step 2 holds \"\" (tblPosition, field Index), default 2"),
          QStringLiteral("step 3 holds \"\" (tblPosition, field Index), default 3")}},
        {"one record repeats the next one's number",
         "UPDATE tblPosition SET \"Index\" = 6 WHERE ID = 6",
         {QStringLiteral("step 5 holds \"6\" (tblPosition, field Index), default 5")}},
        {"one record names no step there is",
         "UPDATE tblPosition SET \"Index\" = 'seven' WHERE ID = 8",
         {QStringLiteral("step 7 holds \"seven\" (tblPosition, field Index), default 7")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("Axis1")));
        const QString file = w->state().CurrentProject()->FileName();
        w->state().CurrentProject()->setNeedsSaving(true);
        trigger("mnuFileSave");
        newProject(QStringLiteral("Other"));
        ASSERT_NO_FATAL_FAILURE(editFile(file, QString::fromLatin1(c.sql)));

        const QStringList shown = openNamed(file);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(heading)) << shown[0].toStdString();
        for (const QString& line : c.named)
            EXPECT_TRUE(shown[0].split(u'\r').contains(line))
                << line.toStdString() << "\n in: " << shown[0].toStdString();
        clsPL2Project* project = w->state().CurrentProject();
        EXPECT_TRUE(project->NeedsSaving());
        EXPECT_TRUE(project->Position()->IsDirty());

        keepEchoThroughRestart();
        script.clear();
        script.answer(vb::vbOK);
        script.acceptAll();
        trigger("mnuToolsDownloadAll");
        const QStringList download = shownSinceLastLook();
        EXPECT_FALSE(download.filter(QRegularExpression(QStringLiteral("^Download All complete!"))).isEmpty())
            << download.join(u'|').toStdString();
        for (int step = 0; step < 128; ++step)
            ASSERT_EQ(host.engine().storedIndexField(step, 1),
                      QStringLiteral("A+%1").arg(step + 1) + QStringLiteral("000"))
                << "step " << step;

        trigger("mnuFileSave");
        EXPECT_EQ(openNamed(file), QStringList());
        trigger("mnuToolsOffline");
        newProject(QStringLiteral("Other2"));
        QFile::remove(file);
        QFile::remove(dir.filePath(QStringLiteral("Other.qdx")));
        QFile::remove(dir.filePath(QStringLiteral("Other2.qdx")));
    }
}
