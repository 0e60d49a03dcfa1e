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
    /// A new project with Pn100 changed to 55 in the editor, online; with `echo` false the module
    /// does not echo, and going online finds it so.
    void newProjectOnline(bool echo = true) {
        host.engine().setEcho(echo);
        script.acceptAll();
        newProject(QStringLiteral("Axis1"));
        clsPL2Project& project = *w->state().CurrentProject();
        w->modules().mnuModuleEditor_Click();
        for (int row = 1; row <= project.Editor()->GetBlockMatrix().Rows(); ++row)
            if (project.Editor()->GetBlockMatrix().cell(ParameterColumn::Pn, row) == QLatin1String("Pn100"))
                pn100 = row;
        ASSERT_TRUE(editInEditor(pn100, QStringLiteral("55")));
        goOnline();
        ASSERT_EQ(w->state().session().Link().Echo, echo ? 1 : 0);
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

    void optionVersionAnsweredAfterTheNextCommandWentOut(bool echo);
    void downloadAllAfterAnOptionVersionAnsweredLate(bool echo);

    int pn100 = 0;
    /// What Product Information showed before any answer was late.
    QStringList facts;

    /// Product Information reads every fact of the module without a word, and Download New sends
    /// Pn100 changed again (to `value`) and ends complete.
    void nextCommandsAreAnsweredRight(const QString& value = QStringLiteral("66")) {
        script.clear();
        script.acceptAll();
        EXPECT_EQ(productInformation(), facts);
        EXPECT_EQ(script.texts(), QStringList());

        ASSERT_TRUE(editInEditor(pn100, value));
        host.engine().clearLog();
        const QStringList texts = download("mnuToolsDownloadNew");
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.last(), QStringLiteral("Download New complete!")) << texts.join(u'|').toStdString();
        EXPECT_TRUE(host.engine().receivedLines().contains(QStringLiteral("0PRM100=") + value));
        EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), value);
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
    // Held past the program's own time-out, which the reads before and after it are answered
    // within, and let go once the window has read everything.
    host.engine().injectFault(QStringLiteral("VER"), Fault{Fault::Late, {}, 0, false, 1000}, 1);
    script.acceptAll();
    productInformation();
    EXPECT_FALSE(script.texts().isEmpty()) << "the late read is reported";
    host.releaseLateAnswers();
    waitForEveryAnswer();
    nextCommandsAreAnsweredRight();
}

// Answers that come only after the next command went out (the module answers the late command
// first, then the next one): the late line is not the next command's echo.

// Product Information with the option version answered only after the next command went out:
// with echo the late line is not that command's echo, without echo it holds another command's key
// and is no reply of it.
void LateAnswers::optionVersionAnsweredAfterTheNextCommandWentOut(bool echo) {
    ASSERT_NO_FATAL_FAILURE(newProjectOnline(echo));
    // Held until the next command, so the program's own time-out runs out first; the reads before
    // and after it are answered within it.
    host.engine().injectFault(QStringLiteral("VER"), Fault{Fault::Late, {}, 0}, 1);
    script.clear();
    script.acceptAll();
    const QStringList shown = productInformation();
    // Only the option module's group failed, its version and special version unread; the servo
    // version (SVVER), the encoder type (PGTYPE) and every other fact are read right.
    EXPECT_EQ(script.texts(), QStringList{QStringLiteral("Option Information Error: No response error.\r")});
    QStringList expected = facts;
    expected[0].clear();
    expected[1].clear();
    EXPECT_EQ(shown, expected);
    nextCommandsAreAnsweredRight();
}

TEST_F(LateAnswers, AnOptionVersionAnsweredAfterTheNextCommandWentOut) {
    optionVersionAnsweredAfterTheNextCommandWentOut(true);
}

TEST_F(LateAnswers, AnOptionVersionAnsweredAfterTheNextCommandWentOutWithoutEcho) {
    optionVersionAnsweredAfterTheNextCommandWentOut(false);
}

// Download All with the firmware question answered after the first parameter write went out.
void LateAnswers::downloadAllAfterAnOptionVersionAnsweredLate(bool echo) {
    ASSERT_NO_FATAL_FAILURE(newProjectOnline(echo));
    host.engine().injectFault(QStringLiteral("VER"), Fault{Fault::Late, {}, 0}, 1);
    host.engine().clearLog();
    const QStringList texts = download("mnuToolsDownloadAll");
    ASSERT_FALSE(texts.isEmpty());
    // The firmware question went unanswered: the parameters only newer firmware holds are held
    // back, and named; everything else went.
    EXPECT_EQ(texts.last(), QStringLiteral("Download All complete, except Pn833, Pn834!"))
        << texts.join(u'|').toStdString();
    const QStringList lines = host.engine().receivedLines();
    const qsizetype version = lines.indexOf(QStringLiteral("0VER"));
    ASSERT_GE(version, 0);
    ASSERT_LT(version + 1, lines.size());
    EXPECT_TRUE(lines.at(version + 1).startsWith(QStringLiteral("0PRM")))
        << lines.at(version + 1).toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), QStringLiteral("55"));
    EXPECT_EQ(host.engine().restarts(), 1);
    EXPECT_TRUE(w->state().IsOnline());
}

TEST_F(LateAnswers, DownloadAllAfterAnOptionVersionAnsweredLate) {
    downloadAllAfterAnOptionVersionAnsweredLate(true);
}

TEST_F(LateAnswers, DownloadAllAfterAnOptionVersionAnsweredLateWithoutEcho) {
    downloadAllAfterAnOptionVersionAnsweredLate(false);
}

// A module whose echo lacks the address character, has another in its place, or is followed by
// blanks goes online with echo, and Product Information and Download New are answered as from a
// module that echoes the whole line.
TEST_F(LateAnswers, AModuleWhoseEchoDiffersFromTheLineSentGoesOnline) {
    using Form = FakeQx410Engine::EchoForm;
    ASSERT_NO_FATAL_FAILURE(newProjectOnline());
    const struct {
        const char* name;
        Form form;
        char other;
        const char* pn100;
    } forms[] = {
        {"without the address", Form::WithoutAddress, '*', "71"},
        {"another address character", Form::OtherAddress, '1', "72"},
        {"followed by blanks", Form::TrailingBlanks, '*', "73"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        script.clear();
        script.acceptAll();
        trigger("mnuToolsOffline");
        ASSERT_FALSE(w->state().IsOnline());
        host.engine().setEchoForm(f.form, QLatin1Char(f.other));
        script.answer(vb::vbNo); // should the search fail: no manual set-up
        trigger("mnuToolsOnline");
        ASSERT_TRUE(w->state().IsOnline());
        EXPECT_EQ(w->state().session().Link().Echo, 1);
        EXPECT_EQ(script.texts(), QStringList());
        ASSERT_NO_FATAL_FAILURE(nextCommandsAreAnsweredRight(QString::fromLatin1(f.pn100)));
    }
}
