#include "platform/SingleInstance.h"
#include "support/OnlineProjectFixture.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

/// The running first instance: made before the window and gone after it, as in the program.
struct FirstInstance {
    SingleInstance instance;
};

/// The first instance online with the fake module on a pty and a project of doubles open.
class ExitOnline : protected FirstInstance, public OnlineProjectFixture {
protected:
    void SetUp() override {
        singleInstance = &instance;
        showWindow = true;
        ASSERT_NO_FATAL_FAILURE(OnlineProjectFixture::SetUp());
        ASSERT_TRUE(w.state().Pelta2CommExists());
    }
};

/// `folder`, holding a project template, is the program folder while this lives.
struct ProgramFolderWithTemplate {
    explicit ProgramFolderWithTemplate(const QString& folder) {
        QFile qdw(folder + QStringLiteral("/Quindalore.qdw"));
        EXPECT_TRUE(qdw.open(QIODevice::WriteOnly));
        qdw.write(projectFileBytes("project template"));
        FileCommands::setProgramFolder(folder);
    }
    ~ProgramFolderWithTemplate() { FileCommands::setProgramFolder(QString()); }
    ProgramFolderWithTemplate(const ProgramFolderWithTemplate&) = delete;
    ProgramFolderWithTemplate& operator=(const ProgramFolderWithTemplate&) = delete;
};

} // namespace

// The save question comes while the link is still open: Cancel leaves the program running online
// as it was; an answer that lets the exit go on closes the link after it.
TEST_F(ExitOnline, TheSaveQuestionComesBeforeTheLinkClosesAndACancelStaysOnline) {
    w.state().CurrentProject()->setNeedsSaving(true);
    const QString status = w.sbStatusBar()->panelText(1);
    const QString picture = w.sbStatusBar()->panelPictureKey();
    QList<bool> linkOpenAtQuestion;
    QList<int> answers{vb::vbCancel, vb::vbNo};
    MessageLayer::setHandler([&](const MessageRecord&) {
        linkOpenAtQuestion << w.state().Pelta2CommExists();
        return answers.takeFirst();
    });
    EXPECT_FALSE(w.close());
    EXPECT_EQ(linkOpenAtQuestion, QList<bool>{true});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.state().Pelta2CommExists());
    EXPECT_TRUE(w.state().IsOnline());
    EXPECT_EQ(w.sbStatusBar()->panelText(1), status);
    EXPECT_EQ(w.sbStatusBar()->panelPictureKey(), picture);
    EXPECT_TRUE(instance.isListening());
    // Still working with the module: a parameter read goes through.
    QString value;
    EXPECT_EQ(w.state().Pelta2()->GetParameter(QStringLiteral("801"), value), Result::Success);

    EXPECT_TRUE(w.close());
    ScriptedMessages::installGuard();
    EXPECT_EQ(linkOpenAtQuestion, (QList<bool>{true, true}));
    EXPECT_FALSE(w.state().Pelta2CommExists());
}

// New cancelled at the save question makes no file: the name stays free, and the program stays
// online with its project.
TEST_F(ExitOnline, NewCancelledAtTheSaveQuestionMakesNoFileAndStaysOnline) {
    const ProgramFolderWithTemplate programFolder(dir.path());
    clsPL2Project* project = w.state().CurrentProject();
    project->setNeedsSaving(true);
    const QString axis2 = dir.filePath(QStringLiteral("Axis2.qdx"));
    ScriptedMessages script;
    script.choosePath(axis2).answer(vb::vbCancel);
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?")});
    EXPECT_FALSE(QFileInfo::exists(axis2));
    EXPECT_EQ(w.state().CurrentProject(), project);
    EXPECT_TRUE(w.state().Pelta2CommExists());
    EXPECT_TRUE(w.state().IsOnline());

    // The same name again: made and opened, still online.
    script.clear();
    script.choosePath(axis2).answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuFileNew"))->trigger();
    EXPECT_EQ(script.texts(),
              QStringList{QStringLiteral("Project Axis1 has not been saved yet.\rDo you wish to save?")});
    ASSERT_NE(w.state().CurrentProject(), nullptr);
    EXPECT_EQ(w.state().CurrentProject()->FileName(), axis2);
    EXPECT_TRUE(w.state().IsOnline());
}

TEST_F(ExitOnline, ExitWithoutChangesClosesTheLinkAndEnds) {
    ScriptedMessages script;
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.state().Pelta2CommExists());
    EXPECT_TRUE(script.boxes().isEmpty());
    EXPECT_FALSE(instance.holdsLock());
}
