#include "FileCommandsFixture.h"

#include "mainwindow/FileCommands.h"
#include "mainwindow/FileController.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/RecentFiles.h"
#include "mainwindow/frmMain.h"
#include "platform/Registry.h"
#include "platform/WindowList.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "support/AnotherUser.h"
#include "support/ScriptedMessages.h"
#include "support/WithoutCapability.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class FileCommandsTest : public FileCommandsFixture {
protected:
    /// Opens `path` through File > Open with the scripted dialog.
    void open(ScriptedMessages& script, const QString& path) {
        script.choosePath(path);
        w.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    }
    bool enabledInFileMenu(const char* name) {
        w.mnuFile_Click();
        return w.menus().menuItem(QString::fromLatin1(name))->isEnabled();
    }
};

} // namespace

TEST_F(FileCommandsTest, OpenShowsTheProjectEverywhere) {
    ScriptedMessages script;
    open(script, axis1);
    ASSERT_EQ(script.dialogs().size(), 1);
    EXPECT_EQ(script.dialogs()[0].title, QStringLiteral("Open Project"));
    EXPECT_EQ(script.dialogs()[0].filter, QStringLiteral("Project File (*.qdx)"));
    EXPECT_FALSE(script.dialogs()[0].save);
    ASSERT_NE(w.state().CurrentProject(), nullptr);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Axis1 - Quindalore"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
    EXPECT_EQ(w.state().SelectedModule(), IndexerSetup);
    EXPECT_EQ(QDir::currentPath(), QDir(work).canonicalPath());
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuTools"))->isVisible());
    EXPECT_EQ(w.state().RecentFile()[0], axis1);
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuFileMRU1"))->isVisible());
    EXPECT_EQ(w.menus().menuItem(QStringLiteral("mnuFileMRU1"))->text(), QStringLiteral("&1 ") + axis1);
    EXPECT_TRUE(w.menus().menuItem(QStringLiteral("mnuFileBar5"))->isVisible());
    EXPECT_FALSE(w.menus().menuItem(QStringLiteral("mnuFileMRU2"))->isVisible());
    EXPECT_TRUE(script.boxes().isEmpty());
}

TEST_F(FileCommandsTest, FileMenuAndShortcutsFollowTheProjectObject) {
    ScriptedMessages script;
    EXPECT_FALSE(enabledInFileMenu("mnuFileSave"));
    EXPECT_FALSE(enabledInFileMenu("mnuFileSaveAs"));
    EXPECT_FALSE(enabledInFileMenu("mnuFileRevert"));
    EXPECT_FALSE(enabledInFileMenu("mnuFilePrint"));
    EXPECT_TRUE(enabledInFileMenu("mnuFileOpen"));
    // Ctrl+S and Ctrl+P with no project do nothing.
    EXPECT_FALSE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_FALSE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+P"))));
    EXPECT_TRUE(script.dialogs().isEmpty());

    open(script, axis1);
    EXPECT_TRUE(enabledInFileMenu("mnuFileSave"));
    EXPECT_TRUE(enabledInFileMenu("mnuFileSaveAs"));
    EXPECT_TRUE(enabledInFileMenu("mnuFilePrint"));
}

TEST_F(FileCommandsTest, SaveWritesOnlyWhenNeeded) {
    ScriptedMessages script;
    open(script, axis1);
    w.UpdateStatusText(QStringLiteral("Before"));
    w.files().mnuFileSave_Click();
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Before"));
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));

    writeFile(work + QStringLiteral("/Axis1.tmp"), "edited");
    w.state().CurrentProject()->setNeedsSaving(true);
    EXPECT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(readAll(axis1), QByteArray("edited"));
    EXPECT_FALSE(w.state().CurrentProject()->NeedsSaving());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' saved."));
}

TEST_F(FileCommandsTest, NewCopiesTheTemplateAndAddsTheExtension) {
    ScriptedMessages script;
    script.choosePath(work + QStringLiteral("/Axis3"));
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    ASSERT_EQ(script.dialogs().size(), 1);
    EXPECT_EQ(script.dialogs()[0].title, QStringLiteral("New Project"));
    EXPECT_TRUE(script.dialogs()[0].save);
    // The dialog never offers to replace a file: an existing name gets the message below.
    EXPECT_FALSE(script.dialogs()[0].confirmOverwrite);
    const QString created = work + QStringLiteral("/Axis3.qdx");
    EXPECT_EQ(readAll(created), projectFileBytes("project template"));
    EXPECT_EQ(w.state().CurrentProject()->FileName(), created);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Axis3 - Quindalore"));

    // A name that exists: the message, nothing else.
    script.choosePath(axis1).answer(vb::vbOK);
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Project name already exists!  Cannot create new project!"));
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), created);
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
}

TEST_F(FileCommandsTest, SaveQuestionDecidesWhetherTheOpenProjectIsReplaced) {
    ScriptedMessages script;
    open(script, axis1);
    clsPL2Project* first = w.state().CurrentProject();
    const QString question = QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?");

    // Cancel: the project stays open and unchanged, and New leaves no new file behind.
    first->setNeedsSaving(true);
    script.choosePath(work + QStringLiteral("/Axis4.qdx")).answer(vb::vbCancel);
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(script.texts().last(), question);
    EXPECT_EQ(script.boxes().last().buttons(), vb::vbYesNoCancel);
    EXPECT_EQ(w.state().CurrentProject(), first);
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/Axis4.qdx")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Axis1 - Quindalore"));

    // No: closed without saving, the other project opened.
    script.answer(vb::vbNo);
    open(script, axis2);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis2);
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
    EXPECT_EQ(w.state().RecentFile()[0], axis2);
    EXPECT_EQ(w.state().RecentFile()[1], axis1);

    // Yes: saved first.
    w.state().CurrentProject()->setNeedsSaving(true);
    writeFile(work + QStringLiteral("/Axis2.tmp"), "axis two edited");
    script.answer(vb::vbYes);
    open(script, axis1);
    EXPECT_EQ(readAll(axis2), QByteArray("axis two edited"));
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheProjectOpen) {
    ScriptedMessages script;
    open(script, axis1);
    clsPL2Project* first = w.state().CurrentProject();
    first->setNeedsSaving(true);
    QFile::remove(work + QStringLiteral("/Axis1.tmp")); // the working copy is gone: Save fails
    script.answer(vb::vbYes).acceptAll();
    open(script, axis2);
    EXPECT_EQ(w.state().CurrentProject(), first);
    EXPECT_TRUE(first->NeedsSaving());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Axis1 - Quindalore"));
}

TEST_F(FileCommandsTest, AFailedSaveIsShownAndNeverCalledSaved) {
    ScriptedMessages script;
    open(script, axis1);
    w.state().CurrentProject()->setNeedsSaving(true);
    QFile::remove(work + QStringLiteral("/Axis1.tmp")); // the working copy is gone: Save fails
    const QString before = w.sbStatusBar()->panelText(1);
    script.answer(vb::vbOK);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.texts()[0].contains(QStringLiteral("The project was not saved.")))
        << script.texts()[0].toStdString();
    EXPECT_EQ(w.sbStatusBar()->panelText(1), before);
    EXPECT_FALSE(w.sbStatusBar()->panelText(1).contains(QStringLiteral("saved")));
    EXPECT_TRUE(w.state().CurrentProject()->NeedsSaving());
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
}

// A project file saved by another user or program since it was opened here: File > Save asks before
// writing over it, and No neither writes nor calls the project saved. The save question of opening
// another project, answered Yes, then keeps this project open with its changes, as a failed save
// does: nothing is lost without a word.
TEST_F(FileCommandsTest, ASaveOverAFileSavedElsewhereAsksAndNoKeepsTheWork) {
    ScriptedMessages script;
    open(script, axis1);
    clsPL2Project* project = w.state().CurrentProject();
    writeFile(work + QStringLiteral("/Axis1.tmp"), "edited");
    project->setNeedsSaving(true);
    writeFile(axis1, projectFileBytes("a colleague's save"));
    w.UpdateStatusText(QStringLiteral("Before"));
    const QString question = QStringLiteral(
        "Project Axis1 has been saved by another user or program since it was opened or last saved here.  "
        "Replace that save with the project as it is here?");

    script.answer(vb::vbNo);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(script.texts(), QStringList{question});
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Before"));
    EXPECT_TRUE(project->NeedsSaving());
    EXPECT_EQ(readAll(axis1), projectFileBytes("a colleague's save"));

    script.clear();
    script.answer(vb::vbYes).answer(vb::vbNo);
    open(script, axis2);
    EXPECT_EQ(script.texts(),
              (QStringList{QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?"),
                           question}));
    EXPECT_EQ(w.state().CurrentProject(), project);
    EXPECT_TRUE(project->NeedsSaving());
    EXPECT_EQ(readAll(axis1), projectFileBytes("a colleague's save"));
    EXPECT_EQ(readAll(work + QStringLiteral("/Axis1.tmp")), QByteArray("edited"));

    script.clear();
    script.answer(vb::vbYes);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(script.texts(), QStringList{question});
    EXPECT_EQ(readAll(axis1), QByteArray("edited"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' saved."));
}

// A project marked read-only is never replaced: Save names it and offers Save As, whose new file
// the project then follows.
TEST_F(FileCommandsTest, SaveOfAReadOnlyProjectOffersSaveAs) {
    ScriptedMessages script;
    open(script, axis1);
    w.state().CurrentProject()->setNeedsSaving(true);
    ASSERT_TRUE(QFile::setPermissions(axis1, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    const QString refusal =
        QStringLiteral("Project file Axis1.qdx is read-only!  Cannot save project Axis1!\rDo "
                       "you wish to save the project under another name?");
    const QString before = w.sbStatusBar()->panelText(1);
    script.answer(vb::vbNo);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(script.texts(), QStringList{refusal});
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), before);
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));

    const QString copy = work + QStringLiteral("/Axis3.qdx");
    script.clear();
    script.answer(vb::vbYes);
    script.choosePath(copy);
    ASSERT_TRUE(w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S"))));
    EXPECT_EQ(script.texts(), QStringList{refusal});
    EXPECT_EQ(w.state().CurrentProject()->FileName(), copy);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project Saved As 'Axis3'"));
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
    EXPECT_TRUE(QFileInfo::exists(copy));
}

// A colleague's file, mode 644, may not be written by the user: Save refuses it without calling
// it read-only, and offers Save As.
TEST_F(FileCommandsTest, SaveOfAColleaguesFileOffersSaveAs) {
    // As the user, in a main window of its own: the project opened, changed and saved with Ctrl+S,
    // the offer of another name answered No; the boxes, the status and whether it still needs saving.
    const AnotherUser::Part saveAsTheUser([this](const QStringList& args) {
        ScriptedMessages script;
        open(script, args.value(0));
        w.state().CurrentProject()->setNeedsSaving(true);
        const QString before = w.sbStatusBar()->panelText(1);
        script.clear();
        script.answer(vb::vbNo);
        w.menus().dispatchShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        return (script.texts() << (w.sbStatusBar()->panelText(1) == before ? QStringLiteral("status kept")
                                                                           : w.sbStatusBar()->panelText(1))
                               << QString::number(w.state().CurrentProject()->NeedsSaving()))
            .join(u'|')
            .toLocal8Bit();
    });
    if (AnotherUser::inPartProcess())
        return;
    if (!AnotherUser::available())
        GTEST_SKIP()
            << "Files of other owners and acting as another user need an administrator, and a temporary "
               "folder that user can reach.";
    ASSERT_TRUE(AnotherUser::give(dir.path(), 0, 0, 0755));
    ASSERT_TRUE(AnotherUser::give(work, AnotherUser::kUser, AnotherUser::kOwnGroup, 0755));
    ASSERT_TRUE(AnotherUser::give(axis1, AnotherUser::kColleague, AnotherUser::kTeam, 0644));
    const std::optional<QByteArray> seen = saveAsTheUser.run({axis1});
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(QString::fromLocal8Bit(*seen).split(u'|'),
              (QStringList{
                  QStringLiteral("You may not write project file Axis1.qdx!  Cannot save project Axis1!\rDo "
                                 "you wish to save the project under another name?"),
                  QStringLiteral("status kept"), QStringLiteral("1")}));
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));
}

// Save As onto an existing file the user may not write: refused once the dialog has asked about
// replacing it, with another name offered; the file stays as it was.
TEST_F(FileCommandsTest, SaveAsOntoAReadOnlyFileIsRefusedAndOffersAnotherName) {
    ScriptedMessages script;
    open(script, axis1);
    script.clear();
    ASSERT_TRUE(QFile::setPermissions(axis2, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther));
    const QString refusal =
        QStringLiteral("Project file Axis2.qdx is read-only!  Cannot save project Axis1!\rDo "
                       "you wish to save the project under another name?");
    script.choosePath(axis2).answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    ASSERT_EQ(script.texts(), QStringList{refusal});
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_EQ(script.dialogs().size(), 1);
    EXPECT_EQ(readAll(axis2), projectFileBytes("axis two"));
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);

    // Yes: the dialog again; the name chosen then is saved.
    const QString copy = work + QStringLiteral("/Axis3.qdx");
    script.clear();
    script.choosePath(axis2).answer(vb::vbYes).choosePath(copy);
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(script.texts(), QStringList{refusal});
    EXPECT_EQ(script.dialogs().size(), 2);
    EXPECT_EQ(readAll(axis2), projectFileBytes("axis two"));
    EXPECT_EQ(w.state().CurrentProject()->FileName(), copy);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project Saved As 'Axis3'"));
}

TEST_F(FileCommandsTest, ReopeningTheOpenFileAsksFirstWhenThereIsWorkToLose) {
    ScriptedMessages script;
    open(script, axis1);
    // Saved and unchanged since: nothing to restore, so nothing to ask.
    log.calls.clear();
    open(script, axis1);
    EXPECT_TRUE(script.boxes().isEmpty()) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(log.calls.contains(QStringLiteral("Editor.released")));

    clsPL2Project* first = w.state().CurrentProject();
    first->setNeedsSaving(true);
    log.calls.clear();
    script.answer(vb::vbCancel);
    open(script, axis1);
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(script.texts().last(),
              QStringLiteral("Reopening active project will restore any unsaved changes to "
                             "previously saved values!\rDo you wish to continue?"));
    EXPECT_EQ(w.state().CurrentProject(), first);
    EXPECT_TRUE(log.calls.isEmpty());

    script.answer(vb::vbOK).answer(vb::vbNo); // the save question follows
    log.calls.clear();
    open(script, axis1);
    EXPECT_TRUE(log.calls.contains(QStringLiteral("Editor.released")));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
}

TEST_F(FileCommandsTest, AFailedOpenIsShownAndLeavesAProjectObject) {
    ScriptedMessages script;
    const QString missing = work + QStringLiteral("/Missing.qdx");
    script.answer(vb::vbOK);
    open(script, missing);
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.texts()[0].endsWith(QStringLiteral("\rProject 'Missing.qdx' cannot be opened.")));
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbCritical);
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Project  '") + missing + QStringLiteral("' cannot be opened."));
    ASSERT_NE(w.state().CurrentProject(), nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quindalore"));
    EXPECT_TRUE(enabledInFileMenu("mnuFileSave"));
    EXPECT_TRUE(RecentFiles::IsEmptyEntry(w.state().RecentFile()[0]));

    // The next open closes it without a save question.
    open(script, axis1);
    EXPECT_EQ(script.boxes().size(), 1);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);
}

TEST_F(FileCommandsTest, AFileThatIsNotAProjectIsRefusedOnce) {
    ScriptedMessages script;
    const QString bogus = work + QStringLiteral("/bogus.qdx");
    writeFile(bogus, "not a project at all");
    script.answer(vb::vbOK);
    open(script, bogus);
    ASSERT_EQ(script.boxes().size(), 1) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Error reading databases!")))
        << script.texts()[0].toStdString();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quindalore"));
    EXPECT_TRUE(w.sbStatusBar()->panelText(1).endsWith(QStringLiteral("cannot be opened.")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/bogus.tmp")));
    EXPECT_EQ(readAll(bogus), QByteArray("not a project at all"));

    // Nothing is open, so choosing the same file again asks no reopen question: it is refused
    // once more, and nothing else is said.
    script.clear();
    script.answer(vb::vbOK);
    open(script, bogus);
    ASSERT_EQ(script.boxes().size(), 1) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Error reading databases!")));
}

TEST_F(FileCommandsTest, CommandLineOpenReportsItsResult) {
    ScriptedMessages script;
    EXPECT_TRUE(w.CommandLineOpenProject(axis1));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Axis1 - Quindalore"));
    script.answer(vb::vbOK);
    EXPECT_FALSE(w.CommandLineOpenProject(work + QStringLiteral("/Nope.qdx")));
    EXPECT_TRUE(script.texts().last().endsWith(QStringLiteral("\rProject 'Nope.qdx' cannot be opened.")));
    EXPECT_NE(w.state().CurrentProject(), nullptr);
}

// A named file whose open fails with an error (it cannot be read, or its working copy cannot be
// written beside it) is reported as File > Open reports it, and nothing stays half open.
TEST_F(FileCommandsTest, CommandLineOpenThatCannotCopyTheFileSaysSo) {
    ScriptedMessages script;
    EXPECT_TRUE(w.CommandLineOpenProject(axis2));
    // Axis1's working copy cannot be written: its name is taken by a folder.
    QDir().mkpath(work + QStringLiteral("/Axis1.tmp/inside"));
    script.answer(vb::vbOK);
    EXPECT_FALSE(w.CommandLineOpenProject(axis1));
    ASSERT_EQ(script.boxes().size(), 1);
    EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Open Project File Error: ")))
        << script.texts()[0].toStdString();
    EXPECT_TRUE(script.texts()[0].contains(QStringLiteral("Axis1.tmp"))) << script.texts()[0].toStdString();
    EXPECT_EQ(script.boxes()[0].icon(), vb::vbExclamation);
    EXPECT_EQ(w.state().CurrentProject(), nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quindalore"));
    EXPECT_EQ(readAll(axis1), projectFileBytes("axis one"));

    // A file that cannot be read (only a user without every right meets this).
    if (geteuid() != 0) {
        QFile::setPermissions(axis2, QFileDevice::Permissions());
        script.clear();
        script.answer(vb::vbOK);
        EXPECT_FALSE(w.CommandLineOpenProject(axis2));
        ASSERT_EQ(script.boxes().size(), 1);
        EXPECT_TRUE(script.texts()[0].startsWith(QStringLiteral("Open Project File Error: ")));
        QFile::setPermissions(axis2, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A recent project in a folder the user may no longer enter is not called missing: the box names
// the folder that cannot be read, and the entry stays for when it can be.
TEST_F(FileCommandsTest, AProjectInAFolderTheUserMayNotEnterIsNotCalledMissing) {
    const QString closed = dir.filePath(QStringLiteral("Closed"));
    const QString inClosed = closed + QStringLiteral("/Axis3.qdx");
    ASSERT_TRUE(QDir().mkpath(closed));
    writeFile(inClosed, projectFileBytes("axis three"));
    ScriptedMessages script;
    open(script, inClosed);
    open(script, axis1);
    ASSERT_EQ(w.state().RecentFile()[1], inClosed);
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::Permissions()));
    script.clear();
    script.answer(vb::vbOK);
    {
        // As an administrator the system lets the test enter any folder.
        const WithoutCapability noOverride(CAP_DAC_OVERRIDE);
        const WithoutCapability noSearch(CAP_DAC_READ_SEARCH);
        w.menus().menuItem(QStringLiteral("mnuFileMRU2"))->trigger();
    }
    ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("The folder ") + closed +
                          QStringLiteral(" cannot be read!  Project file Axis3.qdx cannot be reached at ") +
                          inClosed + QStringLiteral("!\rProject 'Axis3.qdx' cannot be opened.")});
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Project '") + inClosed + QStringLiteral("' cannot be opened."));
    EXPECT_EQ(readAll(inClosed), projectFileBytes("axis three"));
}

TEST_F(FileCommandsTest, SaveAsFollowsTheNewFile) {
    ScriptedMessages script;
    open(script, axis1);
    QDir().mkpath(dir.filePath(QStringLiteral("Other")));
    const QString target = dir.filePath(QStringLiteral("Other/Copy"));
    script.choosePath(target);
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(script.dialogs().last().title, QStringLiteral("Save Project As"));
    // Save As leaves the replace question to the dialog.
    EXPECT_TRUE(script.dialogs().last().confirmOverwrite);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), target + QStringLiteral(".qdx"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Copy - Quindalore"));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project Saved As 'Copy'"));
    EXPECT_EQ(w.state().RecentFile()[0], target + QStringLiteral(".qdx"));
    EXPECT_EQ(QDir::currentPath(), QDir(dir.filePath(QStringLiteral("Other"))).canonicalPath());

    // The name with the extension added exists: asked here, since the dialog saw another name.
    script.choosePath(work + QStringLiteral("/Axis2")).answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(readAll(axis2), projectFileBytes("axis two"));
    EXPECT_EQ(w.state().CurrentProject()->FileName(), target + QStringLiteral(".qdx"));
}

TEST_F(FileCommandsTest, RecentFileOpensItsEntryAndTheDialogStartsInTheLatestFolder) {
    ScriptedMessages script;
    open(script, axis1);
    open(script, axis2);
    ASSERT_EQ(w.menus().menuItem(QStringLiteral("mnuFileMRU2"))->text(), QStringLiteral("&2 ") + axis1);
    w.menus().menuItem(QStringLiteral("mnuFileMRU2"))->trigger();
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);
    EXPECT_EQ(w.state().RecentFile()[0], axis1);
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));

    script.choosePath(QString());
    w.LaunchOpenProjectDialog();
    EXPECT_EQ(script.dialogs().last().directory, work);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1); // cancelled: nothing changed
}

TEST_F(FileCommandsTest, DialogsStartInTheProjectsFolderElseInTheLastFolderUsed) {
    ScriptedMessages script;
    // Nothing chosen yet and no recent file: the user's documents.
    script.choosePath(QString());
    w.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    EXPECT_EQ(script.dialogs().last().directory, FileDialogs::documentsFolder());

    open(script, axis1);
    const QString other = dir.filePath(QStringLiteral("Other"));
    QDir().mkpath(other);
    script.choosePath(QString());
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    EXPECT_EQ(script.dialogs().last().directory, work);
    script.choosePath(other + QStringLiteral("/Axis9.qdx"));
    w.menus().menuItem(QStringLiteral("mnuFileSaveAs"))->trigger();
    script.choosePath(QString());
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(QDir(script.dialogs().last().directory), QDir(other));

    // Without a project the folder last chosen in, kept for the next start of the program.
    EXPECT_EQ(QDir(FileDialogs::lastFolder()), QDir(other));
    frmMain next;
    next.MDIForm_Load();
    next.EnableInitialMenuOptions(true);
    script.choosePath(QString());
    next.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    EXPECT_EQ(QDir(script.dialogs().last().directory), QDir(other));
}

// With no project, no recent file and no folder chosen before, the dialogs of Open (from the menu
// and at start-up) and New start in the user's documents folder, or in the home folder when there
// is none; never in the folder the program was started from, where a newcomer would leave the
// project.
TEST_F(FileCommandsTest, WithNothingChosenYetTheDialogsStartInTheUsersDocuments) {
    const QByteArray previousHome = qgetenv("HOME");
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    QDir::setCurrent(work);
    ScriptedMessages script;
    for (const bool withDocuments : {false, true}) {
        SCOPED_TRACE(withDocuments ? "a documents folder" : "no documents folder");
        const QString expected = withDocuments ? home + QStringLiteral("/Documents") : home;
        if (withDocuments)
            QDir().mkpath(expected);
        script.clear();
        script.choosePath(QString()).choosePath(QString()).choosePath(QString());
        w.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
        w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
        w.LaunchOpenProjectDialog();
        ASSERT_EQ(script.dialogs().size(), 3);
        for (const FileDialogs::Request& dialog : script.dialogs()) {
            SCOPED_TRACE(dialog.title.toStdString());
            EXPECT_EQ(dialog.directory, expected);
        }
    }
    qputenv("HOME", previousHome);
}

TEST_F(FileCommandsTest, ProjectCommandsWaitForARunningTransfer) {
    ScriptedMessages script;
    open(script, axis1);
    clsPL2Project* first = w.state().CurrentProject();
    w.state().setProcedure(std::make_shared<clsPL2Procedure>(w.session()));
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w.menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_FALSE(w.CommandLineOpenProject(axis2));
    EXPECT_EQ(script.texts(),
              QStringList(3, QStringLiteral("A transfer is in progress!  Stop the transfer first.")));
    EXPECT_TRUE(script.dialogs().size() == 1); // only the first open's dialog
    EXPECT_EQ(w.state().CurrentProject(), first);
    w.state().setProcedure(nullptr);
}

TEST_F(FileCommandsTest, ClosingAsksAboutOtherWindowsAndEachWayOfOpeningReportsItsFailure) {
    ScriptedMessages script;
    open(script, axis1);
    auto* tool = new QWidget;
    tool->setAttribute(Qt::WA_DeleteOnClose);
    WindowList::add(tool, QStringLiteral("frmPosition"));
    QPointer<QWidget> guard = tool;
    tool->show();
    const QString unloadQuestion =
        QStringLiteral("All module forms will be unloaded.\rDo you wish to proceed?");

    // Cancel: the other windows and the project stay.
    script.answer(vb::vbCancel);
    open(script, axis2);
    EXPECT_EQ(script.texts().last(), unloadQuestion);
    EXPECT_EQ(script.boxes().last().buttons(), vb::vbOKCancel);
    EXPECT_EQ(script.boxes().last().icon(), vb::vbQuestion);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis1);
    EXPECT_TRUE(guard && guard->isVisible());

    // OK: the windows go, the project is closed; a named file that is missing keeps the closed text.
    const QString missing = work + QStringLiteral("/Missing.qdx");
    script.answer(vb::vbOK).answer(vb::vbOK);
    EXPECT_FALSE(w.CommandLineOpenProject(missing));
    EXPECT_EQ(script.texts().last(), QStringLiteral("Project file Missing.qdx cannot be found at ") +
                                         missing +
                                         QStringLiteral("!\rProject 'Missing.qdx' cannot be opened."));
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' closed."));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);

    // A recent file that cannot be opened: its full path with one blank, and it stays listed.
    ASSERT_EQ(w.state().RecentFile()[0], axis1);
    QFile::remove(axis1);
    script.answer(vb::vbOK);
    w.menus().menuItem(QStringLiteral("mnuFileMRU1"))->trigger();
    EXPECT_TRUE(script.texts().last().endsWith(QStringLiteral("\rProject 'Axis1.qdx' cannot be opened.")));
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Project '") + axis1 + QStringLiteral("' cannot be opened."));
    EXPECT_EQ(w.state().RecentFile()[0], axis1);

    // New whose open fails: a blank before "Project" in the message, two blanks in the status text.
    QFile::remove(za);
    const QString created = work + QStringLiteral("/Axis5.qdx");
    script.choosePath(created).answer(vb::vbOK);
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(script.texts().last(), QStringLiteral("Pelta II database cannot be found at ") + za +
                                         QStringLiteral("!\r Project 'Axis5.qdx' cannot be opened."));
    EXPECT_EQ(script.boxes().last().icon(), vb::vbCritical);
    EXPECT_EQ(w.sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Project  '") + created + QStringLiteral("' cannot be opened."));
    EXPECT_TRUE(QFile::exists(created));
}
