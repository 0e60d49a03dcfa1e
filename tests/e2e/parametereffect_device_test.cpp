// The parameters a download writes take effect only when the module restarts after them: a
// download whose restart fails leaves them, and the restart, for Download New.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

namespace {

class ParameterEffect : public RunningProgram {
protected:
    /// Download New or All from the menu, the module's log started afresh.
    QStringList download(const char* menu) {
        keepEchoThroughRestart();
        host.engine().clearLog();
        return RunningProgram::download(menu);
    }
    /// Pn100 typed into the parameter editor.
    void setPn100(const QString& value) {
        clsPL2Project& project = *w->state().CurrentProject();
        w->modules().mnuModuleEditor_Click();
        int row = 0;
        for (int r = 1; r <= project.Editor()->GetBlockMatrix().Rows(); ++r)
            if (project.Editor()->GetBlockMatrix().cell(ParameterColumn::Pn, r) == QLatin1String("Pn100"))
                row = r;
        ASSERT_GT(row, 0);
        ASSERT_TRUE(editInEditor(row, value));
    }
    /// The parameter writes the module received since the last download began.
    QStringList parameterWrites() {
        QStringList writes;
        for (const QString& line : host.engine().receivedLines())
            if (line.startsWith(QLatin1String("0PRM")) && line.contains(QLatin1Char('=')) &&
                !line.startsWith(QLatin1String("0PRM802=")))
                writes << line;
        return writes;
    }
    void refuseRestart() {
        host.engine().injectFault(
            QStringLiteral("RES"),
            {FakeQx410Engine::Fault::DeviceError, QLatin1String(FakeQx410Engine::OutOfRange)}, 1);
    }
};

TEST_F(ParameterEffect, ARefusedRestartLeavesTheParametersAndTheRestartForDownloadNew) {
    const QString error = QStringLiteral("Error downloading data to controller!");
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    clsPL2Project& project = *w->state().CurrentProject();
    ASSERT_NO_FATAL_FAILURE(fillTables(project));
    ASSERT_NO_FATAL_FAILURE(setPn100(QStringLiteral("55")));
    goOnline();
    EXPECT_EQ(download("mnuToolsDownloadAll").last(), QStringLiteral("Download All complete!"));
    trigger("mnuFileSave");
    shownSinceLastLook();
    ASSERT_EQ(project.WhatIsDirty(), QString());

    // Download All writes every parameter; the module refuses the restart that would apply them.
    refuseRestart();
    int restarts = host.engine().restarts();
    EXPECT_EQ(download("mnuToolsDownloadAll").last(), error);
    EXPECT_EQ(host.engine().restarts(), restarts);
    EXPECT_EQ(project.WhatIsDirty(), QStringLiteral("Mechanical System, All parameters"));
    QStringList texts = download("mnuToolsDownloadNew");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains(QLatin1String("Mechanical System, All parameters")))
        << texts.first().toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Download New complete!")) << texts.join(u'|').toStdString();
    EXPECT_TRUE(parameterWrites().contains(QStringLiteral("0PRM100=55")));
    EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0RES")));
    EXPECT_EQ(host.engine().restarts(), restarts + 1);
    EXPECT_EQ(project.WhatIsDirty(), QString());

    // Download New of one changed parameter, its restart refused: the same parameter goes again.
    ASSERT_NO_FATAL_FAILURE(setPn100(QStringLiteral("56")));
    shownSinceLastLook();
    ASSERT_EQ(project.WhatIsDirty(), QStringLiteral("All parameters"));
    refuseRestart();
    restarts = host.engine().restarts();
    EXPECT_EQ(download("mnuToolsDownloadNew").last(), error);
    EXPECT_EQ(parameterWrites(), QStringList{"0PRM100=56"});
    EXPECT_EQ(host.engine().restarts(), restarts);
    EXPECT_EQ(project.WhatIsDirty(), QStringLiteral("All parameters"));
    texts = download("mnuToolsDownloadNew");
    EXPECT_EQ(texts.last(), QStringLiteral("Download New complete!")) << texts.join(u'|').toStdString();
    EXPECT_EQ(parameterWrites(), QStringList{"0PRM100=56"});
    EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0RES")));
    EXPECT_EQ(host.engine().restarts(), restarts + 1);
    EXPECT_EQ(project.WhatIsDirty(), QString());
}

} // namespace
