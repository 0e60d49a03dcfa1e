// Answers that come after their command's time-out, against the fake module: the command whose
// answer was late fails, and whatever the user does next (a look at the product information, a
// download) is answered right, without going offline and online again.

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "device/frmProductInfo.h"
#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"
#include "platform/SerialPort.h"

#include <QLabel>
#include <QTest>

namespace {

using Fault = FakeQx410Engine::Fault;

class LateAnswers : public RunningProgram {
protected:
    /// A new project with Pn100 changed to 55 in the editor, online.
    void newProjectOnline() {
        script.acceptAll();
        newProject(QStringLiteral("Axis1"));
        clsPL2Project& project = *w->state().CurrentProject();
        w->modules().mnuModuleEditor_Click();
        for (int row = 1; row <= project.Editor()->GetBlockMatrix().Rows(); ++row)
            if (project.Editor()->GetBlockMatrix().cell(ParameterColumn::Pn, row) == QLatin1String("Pn100"))
                pn100 = row;
        ASSERT_TRUE(editInEditor(pn100, QStringLiteral("55")));
        goOnline();
        keepEchoThroughRestart();
        // Nor does the project's rate take effect at the module's restart: the program only
        // follows a new rate after a restart that answered.
        host.engine().injectFault(QStringLiteral("PRM801=*"),
                                  {FakeQx410Engine::Fault::RawReply, QStringLiteral("0OK")});
        script.clear();
        script.acceptAll();
        facts = productInformation();
        ASSERT_EQ(script.texts(), QStringList());
    }

    /// Waits until the module has answered every line it took, the late answer included, as it
    /// has when the user gives the next command.
    void waitForEveryAnswer() {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QList<FakeQx410Host::Timing> timings = host.timings();
                return std::all_of(timings.begin(), timings.end(),
                                   [](const FakeQx410Host::Timing& t) { return t.answeredAt > 0; });
            },
            15000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->state().session().Comm()->inBufferCount() > 0; }));
    }

    /// Tools > Product Information; the ten facts as shown, the window closed again.
    QStringList productInformation() {
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* frm = windowOf<frmProductInfo>("frmProductInfo");
            EXPECT_NE(frm, nullptr);
            if (!frm)
                return;
            for (int i = 0; i < frmProductInfo::ValueCount; ++i)
                shown << frm->lblValues(i)->text();
            frm->cmdExit()->click();
        });
        trigger("mnuToolsProductInformation");
        return shown;
    }

    int pn100 = 0;
    /// What Product Information showed before any answer was late.
    QStringList facts;

    /// Product Information reads every fact of the module without a word, and Download New sends
    /// Pn100 changed again and ends complete.
    void nextCommandsAreAnsweredRight() {
        script.clear();
        script.acceptAll();
        EXPECT_EQ(productInformation(), facts);
        EXPECT_EQ(script.texts(), QStringList());

        ASSERT_TRUE(editInEditor(pn100, QStringLiteral("66")));
        host.engine().clearLog();
        const QStringList texts = download("mnuToolsDownloadNew");
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), QStringLiteral("Download New complete!")) << texts.join(u'|').toStdString();
        EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0PRM100=66")));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), QStringLiteral("66"));
        EXPECT_TRUE(w->state().IsOnline());
    }
};

} // namespace

// The module restarting at the end of Download All answers RES after its 10 s.
TEST_F(LateAnswers, ALateRestartAtTheEndOfDownloadAll) {
    ASSERT_NO_FATAL_FAILURE(newProjectOnline());
    host.engine().injectFault(QStringLiteral("RES"), Fault{Fault::Busy, {}, 10400}, 1);
    download("mnuToolsDownloadAll");
    EXPECT_EQ(host.engine().restarts(), 1);
    waitForEveryAnswer();
    nextCommandsAreAnsweredRight();
}

TEST_F(LateAnswers, ALateFactoryReset) {
    ASSERT_NO_FATAL_FAILURE(newProjectOnline());
    w->state().Pelta2()->SetTimeOut(150);
    host.engine().injectFault(QStringLiteral("JSPDINIT"), Fault{Fault::Busy, {}, 600}, 1);
    script.answer(vb::vbYes);
    script.acceptAll();
    trigger("mnuToolsResetTableJog");
    waitForEveryAnswer();
    nextCommandsAreAnsweredRight();
}

TEST_F(LateAnswers, ALateRead) {
    ASSERT_NO_FATAL_FAILURE(newProjectOnline());
    w->state().Pelta2()->SetTimeOut(150);
    host.engine().injectFault(QStringLiteral("VER"), Fault{Fault::Busy, {}, 600}, 1);
    script.acceptAll();
    productInformation();
    EXPECT_FALSE(script.texts().isEmpty()) << "the late read is reported";
    waitForEveryAnswer();
    nextCommandsAreAnsweredRight();
}
