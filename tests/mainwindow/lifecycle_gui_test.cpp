/*
 * Takes the main window through its life as the running first instance: loading, project
 * hand-overs and an exit that can be refused or cancelled. The fixture gives the window a
 * single-instance guard, project files in a temporary folder and a maker that builds projects from
 * doubles. Tests queue the answers to message boxes before the action that asks, then check the
 * questions, the files, the stored settings and who holds the instance lock. Hand-overs are
 * delivered as raw bytes and open later, so those tests run the event loop or end the state that
 * holds them back.
 */
#include "../project/ProjectDoubles.h"
#include "device/Session.h"

#include "app/StartUp.h"
#include "mainwindow/FileCommands.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "support/ScriptedMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE needs a void function and, on failure, leaves only this helper; the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, which fails the comparisons with real project bytes
// below.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Tells only whether the value exists. The keys are removed in SetUp, so true means that the
// window under test wrote it.
bool stored(qint32 root, const char* name) {
    QString value;
    return Registry::read(root, Registry::programKey(), QString::fromLatin1(name), value);
}

/// The main window as the first instance: loaded with the single-instance guard, shown, and
/// projects made of test doubles.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::removeKey(Registry::CurrentUser, Registry::programKey());
        Registry::removeKey(Registry::LocalMachine, Registry::programKey());
        writeFile(za, "definitions");
        writeFile(axis1, projectFileBytes("axis one"));
        writeFile(axis2, projectFileBytes("axis two"));
        // The maker captures this fixture and is kept outside it, so TearDown must reset it before
        // the fixture is gone.
        FileCommands::setProjectMaker([this](Session& session) {
            return std::make_shared<clsPL2Project>(session, doublesFactory(log), za);
        });
        previousFolder = QDir::currentPath();
        w = new frmMain;
        w->MDIForm_Load(&instance);
        w->EnableInitialMenuOptions(true);
        w->show();
    }
    void TearDown() override {
        // The window goes first, while the guard, the call log and the folder it uses still exist.
        // A test that has already deleted it leaves a null pointer, which delete accepts.
        delete w;
        FileCommands::setProjectMaker({});
        QDir::setCurrent(previousFolder);
    }

    // Declared before the paths because members are initialised in this order and the paths are
    // built from it. It is also destroyed after them, taking the files along.
    QTemporaryDir dir;
    CallLog log;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString axis1 = dir.filePath(QStringLiteral("Axis1.qdx"));
    QString axis2 = dir.filePath(QStringLiteral("Axis2 with blanks.qdx"));
    QString previousFolder;
    SingleInstance instance;
    // A plain pointer, so that a test can destroy the window early and look at what remains.
    frmMain* w = nullptr;
};

} // namespace

TEST_F(LifecycleTest, LoadTakesTheHandOverAndShowsOffline) {
    EXPECT_TRUE(instance.holdsLock());
    EXPECT_TRUE(instance.isListening());
    EXPECT_EQ(w->sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_FALSE(w->menus().menuItem(QStringLiteral("mnuTools"))->isVisible());
    EXPECT_EQ(w->state().Echo(), 1);
}

TEST_F(LifecycleTest, ExitWritesTheSettingsAndReleasesTheInstance) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    // The open project works on a .tmp file beside the .qdx file.
    const QString workingCopy = dir.filePath(QStringLiteral("Axis1.tmp"));
    ASSERT_TRUE(QFile::exists(workingCopy));
    w->mnuFileExit_Click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(instance.isListening());
    EXPECT_FALSE(instance.holdsLock());
    EXPECT_TRUE(stored(Registry::CurrentUser, "MainLeft"));
    EXPECT_TRUE(stored(Registry::LocalMachine, "Axis"));
    // Releasing the window releases the project, which deletes its working copy.
    delete w;
    // Keeps TearDown from deleting the window a second time.
    w = nullptr;
    EXPECT_FALSE(QFile::exists(workingCopy));
    // The fixture's own guard object still exists, so a second one can be alone only if the exit
    // really gave up the lock.
    SingleInstance next;
    EXPECT_TRUE(next.WeAreAlone());
}

TEST_F(LifecycleTest, MinimisedExitKeepsThePreviousBounds) {
    ScriptedMessages script;
    w->showMinimized();
    w->close();
    // The axis is written but the bounds are not, so the exit did save settings and left out the
    // placement of a minimised window. Bounds from an earlier run would therefore stay in the
    // store.
    EXPECT_FALSE(stored(Registry::CurrentUser, "MainLeft"));
    EXPECT_TRUE(stored(Registry::LocalMachine, "Axis"));
}

TEST_F(LifecycleTest, ExitCancelledAtTheSaveQuestionKeepsRunningAsTheFirstInstance) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    clsPL2Project* project = w->state().CurrentProject();
    project->setNeedsSaving(true);
    script.answer(vb::vbCancel);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->state().CurrentProject(), project);
    // The lock is already released when the save question appears, so holding it here means that
    // the cancel took it back.
    EXPECT_TRUE(instance.holdsLock());
    EXPECT_TRUE(instance.isListening());
    // Settings are written only once the exit is certain; a cancelled one leaves none behind.
    EXPECT_FALSE(stored(Registry::CurrentUser, "MainLeft"));
    EXPECT_FALSE(stored(Registry::LocalMachine, "Axis"));
}

// Exit's save question on a project whose file may not be written offers Save As, as Save does:
// saved under another name the program ends; otherwise it keeps running with the work.
TEST_F(LifecycleTest, ExitsSaveQuestionOnAReadOnlyFileOffersSaveAs) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    clsPL2Project* project = w->state().CurrentProject();
    project->setNeedsSaving(true);
    ASSERT_TRUE(QFile::setPermissions(axis1, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    // Both rounds expect the same two questions, since the first ends with nothing saved and the
    // project still marked as changed.
    const QStringList questions = {
        QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?"),
        QStringLiteral("Project file Axis1.qdx is read-only!  Cannot save project Axis1!\rDo you wish to "
                       "save the project under another name?")};
    // Yes to saving, then No to another name: the work is saved nowhere, so the window must refuse
    // to close.
    script.answer(vb::vbYes).answer(vb::vbNo);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.texts(), questions);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->state().CurrentProject(), project);
    EXPECT_TRUE(project->NeedsSaving());
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));

    const QString copy = dir.filePath(QStringLiteral("Axis1 copy.qdx"));
    script.clear();
    script.answer(vb::vbYes).answer(vb::vbYes).choosePath(copy);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(script.texts(), questions);
    EXPECT_FALSE(w->isVisible());
    // The test only set the changed mark and never edited the content, so the copy holds the
    // original bytes.
    EXPECT_EQ(readAll(copy), projectFileBytes("axis one"));
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
}

// Exit's save question on a project whose file another user or program saved since it was opened
// here: Yes asks before writing over that save, and No keeps the program running with the work.
TEST_F(LifecycleTest, ExitsSaveOverAFileSavedElsewhereAsksAndNoKeepsRunningWithTheWork) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    clsPL2Project* project = w->state().CurrentProject();
    project->setNeedsSaving(true);
    const QByteArray theirs = projectFileBytes("a colleague's save");
    QFile file(axis1);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(theirs), theirs.size());
    // Closing flushes the foreign save to disk, so the window finds the changed file when it comes
    // to save.
    file.close();
    const QStringList questions = {
        QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?"),
        QStringLiteral("Project Axis1 has been saved by another user or program since it was opened or last "
                       "saved here.  Replace that save with the project as it is here?")};
    // Yes to saving, then No to replacing: the other save stays on disk and the project stays open
    // and unsaved.
    script.answer(vb::vbYes).answer(vb::vbNo);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.texts(), questions);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->state().CurrentProject(), project);
    EXPECT_TRUE(project->NeedsSaving());
    EXPECT_EQ(readAll(axis1), theirs);

    script.clear();
    script.answer(vb::vbYes).answer(vb::vbYes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(script.texts(), questions);
    // The second Yes puts the project as opened here over the foreign save.
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
}

TEST_F(LifecycleTest, CancelledExitLeavesTheHandOverToAnInstanceThatStartedMeanwhile) {
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    w->state().CurrentProject()->setNeedsSaving(true);
    SingleInstance other;
    // A handler of its own instead of scripted answers, because the other instance has to take the
    // lock while the question is open.
    MessageLayer::setHandler([&](const MessageRecord&) {
        EXPECT_TRUE(other.WeAreAlone()); // the closing window has released the lock by now
        return int(vb::vbCancel);
    });
    EXPECT_FALSE(w->close());
    // Replaces the handler above, which refers to local variables of this test.
    ScriptedMessages::installGuard();
    EXPECT_TRUE(w->isVisible());
    // The lock now belongs to the other instance, so the cancelled window runs on without it and
    // no longer listens for hand-overs.
    EXPECT_FALSE(instance.holdsLock());
    EXPECT_FALSE(instance.isListening());
    EXPECT_TRUE(other.holdsLock());
}

TEST_F(LifecycleTest, ExitIsRefusedWhileATransferRuns) {
    ScriptedMessages script;
    // A procedure set in the state is what counts as a running transfer.
    w->state().setProcedure(std::make_shared<clsPL2Procedure>(w->session()));
    script.answer(vb::vbOK);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("A transfer is in progress!  Stop the transfer first.")});
    // The refusal leaves the guard listening, so hand-overs can still arrive.
    EXPECT_TRUE(instance.isListening());
    w->state().setProcedure(nullptr);
}

TEST_F(LifecycleTest, HandOverOpensTheNamedProjectFromTheEventLoop) {
    ScriptedMessages script;
    QSignalSpy title(w, &QWidget::windowTitleChanged);
    // The name arrives with blanks and quotes around it. Those must be stripped, while the blanks
    // inside the file name must stay.
    w->handOver().HandOverReceived(QByteArray("  \"") + axis2.toLocal8Bit() + QByteArray("\" "));
    EXPECT_EQ(w->state().CurrentProject(), nullptr); // not inside the delivery
    // The changed title marks the opening; wait runs the event loop until then, for at most two
    // seconds.
    ASSERT_TRUE(title.wait(2000));
    ASSERT_NE(w->state().CurrentProject(), nullptr);
    EXPECT_EQ(w->state().CurrentProject()->FileName(), axis2);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Axis2 with blanks - Quindalore"));
}

TEST_F(LifecycleTest, HandOverWithoutANameKeepsTheOpenProject) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    clsPL2Project* project = w->state().CurrentProject();
    // A single zero byte and an empty pair of quotes both count as no name. The events are
    // processed afterwards so that an opening queued by mistake would show.
    w->handOver().HandOverReceived(QByteArray(1, '\0'));
    w->handOver().HandOverReceived(QByteArray("\"\""));
    QCoreApplication::processEvents();
    EXPECT_EQ(w->state().CurrentProject(), project);
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(LifecycleTest, HandOverDuringATransferWaitsForItsEnd) {
    ScriptedMessages script;
    ASSERT_TRUE(w->CommandLineOpenProject(axis1));
    w->state().setProcedure(std::make_shared<clsPL2Procedure>(w->session()));
    w->handOver().HandOverReceived(axis2.toLocal8Bit());
    QCoreApplication::processEvents();
    EXPECT_EQ(w->state().CurrentProject()->FileName(), axis1);
    EXPECT_TRUE(script.boxes().isEmpty()); // kept, not refused

    // Created only now, so the title change from opening the first project is not counted.
    QSignalSpy title(w, &QWidget::windowTitleChanged);
    w->state().setProcedure(nullptr);
    // The wait succeeds only on a signal sent while it runs, so the kept hand-over opens from the
    // event loop after setProcedure has returned.
    ASSERT_TRUE(title.wait(3000));
    EXPECT_EQ(w->state().CurrentProject()->FileName(), axis2);
}

TEST_F(LifecycleTest, HandOverDuringStartUpWaitsUntilStartUpHasFinished) {
    ScriptedMessages script;
    {
        StartUp::StartingUpScope startingUp(w->session());
        w->handOver().HandOverReceived(axis2.toLocal8Bit());
        QCoreApplication::processEvents();
        EXPECT_EQ(w->state().CurrentProject(), nullptr);
        // The start-up's own project opens first.
        ASSERT_TRUE(w->CommandLineOpenProject(axis1));
        // Gives the waiting hand-over a chance to run; while the scope lives it must not replace
        // the project just opened.
        QCoreApplication::processEvents();
        EXPECT_EQ(w->state().CurrentProject()->FileName(), axis1);
    }
    // Called after the scope has ended. The waiting project opens inside this call, as no events
    // are processed before the check.
    w->handOver().StartUpFinished();
    EXPECT_EQ(w->state().CurrentProject()->FileName(), axis2);
}

TEST(Lifecycle, RestoringAMinimisedWindowReturnsItToItsStateBefore) {
    // Both states are tried because a restore that always showed the normal size would pass for
    // one and lose the maximised state in the other.
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised);
        frmMain w;
        if (maximised)
            w.showMaximized();
        else
            w.showNormal();
        w.showMinimized();
        ASSERT_TRUE(w.isMinimized());
        w.RestoreAndActivate();
        EXPECT_FALSE(w.isMinimized());
        EXPECT_EQ(w.isMaximized(), maximised);
        EXPECT_TRUE(w.isVisible());
    }
}
