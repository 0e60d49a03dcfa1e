// A transfer's progress window taken away by the user as the X server delivers it, on an X server of
// the test's own, with a window manager and without: its Stop button clicked, Escape pressed in it,
// or the close box of its frame clicked. Each ends the transfer as Stop does.

#include "e2e/XProgramFixture.h"

#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "support/KindSignals.h"

#include <QLabel>
#include <QTest>

namespace {

enum class Dismiss { Stop, Escape, CloseBox };

/// A transfer that shows the progress window, and the item whose rows it goes through.
struct Transfer {
    const char* command;
    ChildKind kind;
    bool upload;
    int question; ///< the answer to the question before it starts
};

const Transfer kTransfers[] = {
    {"mnuToolsDownloadAll", ChildKind::Position, false, vb::vbOK},
    {"mnuToolsUploadAll", ChildKind::Editor, true, vb::vbYes},
    {"mnuToolsUploadTableIndex", ChildKind::Position, true, vb::vbYes},
};

/// The program running on the X server of XInput::runOnOwnXServer(), a filled project open and
/// online. In the test's own process nothing is made: the test only starts the server.
class ProgressClose : public ProgramOnXServer {
protected:
    void prepare() override {
        ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("Axis1")));
        script.clear();
        script.acceptAll(false);
    }

    /// The user's way of taking the progress window away.
    void dismiss(Dismiss how, frmDialogStop* frm, XInput& input) {
        ASSERT_TRUE(input.managed(frm));
        switch (how) {
        case Dismiss::Stop:
            input.click(frm->cmdStop(), frm->cmdStop()->rect().center());
            break;
        case Dismiss::Escape: {
            auto* label = frm->findChild<QLabel*>(QStringLiteral("lblStop"));
            ASSERT_NE(label, nullptr);
            ASSERT_TRUE(input.activate(frm, label->geometry().center()));
            input.tapKey(XInput::kEscape);
            break;
        }
        case Dismiss::CloseBox: {
            const QPoint box = input.closeBoxOf(frm);
            ASSERT_FALSE(box.isNull()) << "no close box on the window's frame";
            input.moveTo(box);
            input.pressButton();
            input.releaseButton();
            break;
        }
        }
    }

    /// Runs `transfer`, its progress window taken away by `how` once two of its item's rows have
    /// gone; every box shown.
    QStringList run(const Transfer& transfer, Dismiss how, XInput& input) {
        bool armed = true;
        const auto rowGone = [&](qint16 row, qint16) {
            if (!armed || row < 2 || !w->state().Procedure())
                return;
            armed = false;
            frmDialogStop* frm = w->state().Procedure()->window();
            dismiss(how, frm, input);
            EXPECT_TRUE(QTest::qWaitFor([this] { return w->state().StopProcedure(); }))
                << "the stop is asked";
            EXPECT_FALSE(frm->isVisible());
        };
        KindSignals* rows = KindSignals::of(w->state().CurrentProject(), transfer.kind);
        const QMetaObject::Connection connection =
            transfer.upload ? QObject::connect(rows, &KindSignals::uploading, w, rowGone)
                            : QObject::connect(rows, &KindSignals::downloading, w, rowGone);
        script.clear();
        script.answer(transfer.question);
        script.acceptAll();
        triggerClosingParameterWindows(transfer.command);
        QObject::disconnect(connection);
        EXPECT_FALSE(armed) << "the transfer went through its rows";
        const QStringList texts = script.texts();
        script.clear();
        script.acceptAll(false);
        return texts;
    }
};

} // namespace

// Download All, Upload All and an upload of one table, each taken away in the middle by Escape
// and, in a window manager's frame, by its close box: each ends as a click on Stop ends it,
// terminated, with no commit question for an upload.
TEST_P(ProgressClose, EscapeAndTheCloseBoxEndTheTransferAsStopDoes) {
    ON_OWN_X_SERVER(input);
    for (const Transfer& transfer : kTransfers) {
        SCOPED_TRACE(transfer.command);
        const QStringList stopped = run(transfer, Dismiss::Stop, input);
        ASSERT_FALSE(stopped.isEmpty());
        EXPECT_TRUE(stopped.last().contains(QLatin1String("terminated"))) << stopped.join(u'|').toStdString();
        EXPECT_TRUE(stopped.filter(QStringLiteral("Commit uploaded data to project?")).isEmpty());
        if (!transfer.upload) {
            EXPECT_EQ(stopped.last(), QStringLiteral("Download All terminated!"));
        }

        QList<Dismiss> ways{Dismiss::Escape};
        if (XInput::manager() == XInput::Manager::Openbox)
            ways << Dismiss::CloseBox;
        for (Dismiss how : ways) {
            SCOPED_TRACE(how == Dismiss::Escape ? "Escape" : "close box");
            const QStringList shown = run(transfer, how, input);
            EXPECT_EQ(shown, stopped) << shown.join(u'|').toStdString();
            EXPECT_FALSE(w->state().StopProcedure());
            EXPECT_EQ(w->state().Procedure(), nullptr);
        }
    }
}

INSTANTIATE_ON_OWN_X_SERVER(ProgressClose);
