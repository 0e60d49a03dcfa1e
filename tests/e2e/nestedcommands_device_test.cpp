// The main window's other commands while work yields to the message loop. A command refused while
// a transfer runs says so in a box that holds nothing: the module goes on taking the transfer's
// lines while the box is up. Monitoring is no transfer: the windows the user opens while it runs
// open, a modal one holds monitoring for as long as it is up (its values shown as not current),
// and monitoring goes on once it has closed.

#include "e2e/ProgramFixture.h"

#include "groups/frmHomePosition.h"
#include "mainwindow/HandOver.h"
#include "mainwindow/ToolWindowController.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "shared/ToolWindowCommands.h"
#include "tools/frmMonitoring.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {

const QString kRefusal = QStringLiteral("A transfer is in progress!  Stop the transfer first.");

/// The box showing `text`, when one is up.
QMessageBox* boxShowing(const QString& text) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

/// The lines among `lines` that read a monitored value.
qsizetype monitorReads(const QStringList& lines) {
    return std::count_if(lines.cbegin(), lines.cend(), [](const QString& line) {
        return line == QLatin1String("0PUN") || line == QLatin1String("0NFB");
    });
}

class NestedCommands : public RunningProgram {
protected:
    void SetUp() override {
        // The program's own Home Position dialog, as its start-up sets it.
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        RunningProgram::SetUp();
    }
    void TearDown() override {
        RunningProgram::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
    }
    qsizetype linesTaken() { return host.engine().receivedLines().size(); }

    /// Presses `keys` over the main window, as the user does while the progress window is up.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(w);
        QTest::keyClick(w, key, modifiers);
    }
};

// Each command is given in the transfer's yield, as a key or click arrives while it runs; the box is
// left up until the module has taken three more lines of the transfer, then closed (the last one
// closes by itself when the transfer has ended). A modal box
// would hold every line for as long as it is up: it is read for a while as a person would.
TEST_F(NestedCommands, ARefusalDuringDownloadAllHoldsNoneOfTheTransfersLines) {
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("refusal.qdx")));
    w->modules().mnuModuleIndexer_Click();
    struct Command {
        QString name;
        std::function<void()> give;
        qsizetype linesWhileUp = -1;
    };
    const auto item = [this](const char* name) {
        return [this, name] {
            QAction* action = w->menus().menuItem(QString::fromLatin1(name));
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    // The Tools items are offered as the menu drops down.
    w->mnuTools_Click();
    std::vector<Command> commands = {
        {QStringLiteral("Ctrl+P"), [this] { press(Qt::Key_P, Qt::ControlModifier); }},
        {QStringLiteral("File > Print"), item("mnuFilePrint")},
        {QStringLiteral("File > Save As"), item("mnuFileSaveAs")},
        {QStringLiteral("Communications Settings"), item("mnuToolsCommunicationsSettings")},
        {QStringLiteral("About"), item("mnuHelpAbout")},
        {QStringLiteral("Home Position"), item("mnuToolsHomePosition")},
        {QStringLiteral("Download All"), item("mnuToolsDownloadAll")},
    };
    std::size_t next = 0;
    Command* current = nullptr;
    qsizetype upFrom = -1;
    script.clear();
    script.answer(vb::vbOK).acceptAll().showModeless();
    script.whenShown([&](const MessageRecord& record) {
        if (record.text != kRefusal || record.modeless || !current)
            return;
        const qsizetype from = linesTaken();
        (void)QTest::qWaitFor([&] { return linesTaken() >= from + 3; }, 2000);
        current->linesWhileUp = linesTaken() - from;
        current = nullptr;
    });
    Yield::setHook([&] {
        QCoreApplication::processEvents();
        if (!w->state().Procedure())
            return;
        if (QMessageBox* box = boxShowing(kRefusal)) {
            if (current && upFrom < 0)
                upFrom = linesTaken();
            if (current && linesTaken() >= upFrom + 3) {
                current->linesWhileUp = linesTaken() - upFrom;
                current = nullptr;
                // The last one is left up: it goes when the transfer has ended.
                if (next < commands.size())
                    box->close();
            }
            return;
        }
        if (current || next == commands.size())
            return;
        current = &commands[next++];
        upFrom = -1;
        current->give();
    });
    trigger("mnuToolsDownloadAll");
    Yield::setHook({});
    EXPECT_EQ(next, commands.size()) << "the transfer ended before every command was given";
    for (const Command& command : commands)
        EXPECT_GE(command.linesWhileUp, 3) << command.name.toStdString();
    EXPECT_EQ(script.texts().count(kRefusal), static_cast<qsizetype>(commands.size()));
    EXPECT_EQ(script.texts().last(), QStringLiteral("Download All complete!"));
    EXPECT_TRUE(QTest::qWaitFor([] { return boxShowing(kRefusal) == nullptr; }));
}

// A command refused while a transfer runs leaves its box up; it goes once the transfer's rows have
// gone, before the box the transfer ends with (which would otherwise stand beside it until answered).
TEST_F(NestedCommands, TheRefusalGoesBeforeTheTransfersLastBox) {
    ASSERT_NO_FATAL_FAILURE(newOnlineProject(QStringLiteral("ending.qdx")));
    w->modules().mnuModuleIndexer_Click();
    w->mnuTools_Click();
    struct Case {
        const char* command;
        bool stop;
        QString last; ///< the start of the command's last box
    };
    const Case cases[] = {
        {"mnuToolsDownloadAll", false, QStringLiteral("Download All complete!")},
        {"mnuToolsDownloadAll", true, QStringLiteral("Download All terminated!")},
        {"mnuToolsUploadTableAll", false,
         QStringLiteral("All tables successfully uploaded from controller.")},
        {"mnuToolsUploadTableAll", true, QStringLiteral("Upload Jog Table terminated!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.stop ? " stopped" : ""));
        bool refused = false;
        int lastBoxes = 0;
        bool upBesideLast = false;
        script.clear();
        script.acceptAll().showModeless();
        script.whenShown([&](const MessageRecord& record) {
            if (!record.text.startsWith(c.last))
                return;
            ++lastBoxes;
            upBesideLast = boxShowing(kRefusal) != nullptr;
        });
        Yield::setHook([&] {
            QCoreApplication::processEvents();
            clsPL2Procedure* model = w->state().Procedure();
            if (!model || !model->window() || !model->window()->isVisible())
                return;
            if (!refused) {
                refused = true;
                trigger("mnuFileSaveAs");
                return;
            }
            if (c.stop && boxShowing(kRefusal))
                model->window()->cmdStop()->click();
        });
        trigger(c.command);
        Yield::setHook({});
        script.whenShown({});
        EXPECT_TRUE(refused);
        EXPECT_TRUE(script.texts().contains(kRefusal)) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(lastBoxes, 1) << script.texts().join(u'|').toStdString();
        EXPECT_FALSE(upBesideLast);
        if (QMessageBox* box = boxShowing(kRefusal))
            box->close();
    }
}

// Monitoring runs on two values. Each window is opened from a pass's yield, as a click lands while
// the pass waits on the module, and once between two passes. It opens without a refusal; while a
// modal one is up no value is read and the values show as not current (the loop turned fifty times
// meanwhile, each turn a chance for the next pass); once it has closed, monitoring reads again.
TEST_F(NestedCommands, WindowsOpenWhileMonitoringRunsAndAModalOneHoldsItWhileUp) {
    ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("monitored.qdx")));
    ASSERT_NO_FATAL_FAILURE(goOnline());
    w->modules().mnuModuleMonitoring_Click();
    w->mnuTools_Click();
    trigger("mnuToolsMonitoring");
    auto* frm = shownWindow<frmMonitoring>();
    ASSERT_NE(frm, nullptr);
    frm->chkOption(0)->click();
    frm->chkOption(7)->click();
    script.clear();
    script.acceptAll(false);
    frm->cmdMonitoring()->click();
    ASSERT_TRUE(frm->isMonitoring());
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitorReads(host.engine().receivedLines()) >= 4; }));

    const auto item = [this](const char* name) {
        return [this, name] {
            QAction* action = w->menus().menuItem(QString::fromLatin1(name));
            ASSERT_TRUE(action && action->isEnabled()) << name;
            action->trigger();
        };
    };
    struct Window {
        const char* name;
        std::function<void()> open;
    };
    // Gain Tuning, the Parameter Editor and Servo Jog as their Tools items run them in their modules.
    const std::vector<Window> windows = {
        {"frmPrint", item("mnuFilePrint")},
        {"frmCommunications", item("mnuToolsCommunicationsSettings")},
        {"frmAbout", item("mnuHelpAbout")},
        {"frmTuning", [this] { w->tools().runToolCommand(ChildKind::Tuning); }},
        {"frmEditor", [this] { w->tools().runToolCommand(ChildKind::Editor); }},
        {"frmServoJog", [this] { w->tools().runToolCommand(ChildKind::ServoJog); }},
    };
    std::function<void()> inNextPass;
    Yield::setHook([&] {
        QCoreApplication::processEvents();
        if (inNextPass && w->state().Busy() && !w->state().Procedure())
            std::exchange(inNextPass, nullptr)();
    });
    for (const Window& window : windows) {
        for (const bool inPass : {true, false}) {
            SCOPED_TRACE(std::string(window.name) + (inPass ? " in a pass" : " between passes"));
            QString opened;
            bool heldShown = false;
            qsizetype readsWhileUp = -1;
            bool looked = false;
            QTimer watch;
            watch.setInterval(0);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                if (looked || !modal)
                    return;
                // Opened between passes, the window is looked at from its own loop, not from
                // inside a pass that runs in it.
                if (!inPass && w->state().Busy())
                    return;
                looked = true;
                opened = modal->objectName();
                const qsizetype from = host.engine().receivedLines().size();
                heldShown = QTest::qWaitFor([&] { return !frm->ItemCurrent(0) && !frm->ItemCurrent(7); });
                for (int turn = 0; turn < 50; ++turn)
                    QCoreApplication::processEvents();
                readsWhileUp = monitorReads(host.engine().receivedLines().mid(from));
                modal->close();
            });
            watch.start();
            bool done = false;
            const auto openIt = [&] {
                window.open();
                done = true;
            };
            if (inPass) {
                inNextPass = openIt;
                EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
            } else {
                openIt();
            }
            watch.stop();
            EXPECT_EQ(opened, QString::fromLatin1(window.name));
            EXPECT_TRUE(heldShown);
            EXPECT_EQ(readsWhileUp, 0);
            const qsizetype closedAt = host.engine().receivedLines().size();
            EXPECT_TRUE(QTest::qWaitFor([&] {
                return monitorReads(host.engine().receivedLines().mid(closedAt)) >= 4 &&
                       frm->ItemCurrent(0) && frm->ItemCurrent(7);
            }));
            EXPECT_TRUE(frm->isMonitoring());
        }
    }
    // Save As, its dialog answered: the project is saved under the new name in either moment.
    for (const bool inPass : {true, false}) {
        const QString path =
            dir.filePath(inPass ? QStringLiteral("inpass.qdx") : QStringLiteral("between.qdx"));
        script.choosePath(path);
        bool done = false;
        const auto saveAs = [&] {
            item("mnuFileSaveAs")();
            done = true;
        };
        if (inPass) {
            inNextPass = saveAs;
            EXPECT_TRUE(QTest::qWaitFor([&] { return done; }));
        } else {
            saveAs();
        }
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    Yield::setHook({});
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
    EXPECT_TRUE(frm->isMonitoring());
}

// A command that closes the project or the program waits for the end of the pass it lands in,
// which ends at its next value, and then runs: File > New replaces the project (the monitoring
// window closing with it) and the close box ends the program, neither refused.
TEST_F(NestedCommands, NewAndExitGivenInAMonitoringPassRunOnceItHasEnded) {
    script.acceptAll();
    newProject(QStringLiteral("first.qdx"));
    ASSERT_NO_FATAL_FAILURE(goOnline());
    std::function<void()> inNextPass;
    Yield::setHook([&] {
        QCoreApplication::processEvents();
        if (inNextPass && w->state().Busy() && !w->state().Procedure())
            std::exchange(inNextPass, nullptr)();
    });
    const auto beginMonitoring = [&]() -> frmMonitoring* {
        w->modules().mnuModuleMonitoring_Click();
        w->mnuTools_Click();
        trigger("mnuToolsMonitoring");
        auto* frm = shownWindow<frmMonitoring>();
        EXPECT_NE(frm, nullptr);
        if (!frm)
            return nullptr;
        frm->chkOption(0)->click();
        frm->chkOption(7)->click();
        frm->cmdMonitoring()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return monitorReads(host.engine().receivedLines()) >= 4; }));
        return frm;
    };
    ASSERT_NE(beginMonitoring(), nullptr);
    // The questions of the commands themselves (the open windows to be unloaded) are answered.
    script.clear();
    const QString second = dir.filePath(QStringLiteral("second.qdx"));
    script.choosePath(second);
    bool given = false;
    inNextPass = [&] {
        trigger("mnuFileNew");
        given = true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return given; }));
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const clsPL2Project* project = w->state().CurrentProject();
        return project && project->FileName() == second;
    }));
    EXPECT_EQ(shownWindow<frmMonitoring>(), nullptr);
    EXPECT_FALSE(w->state().Busy());

    ASSERT_NE(beginMonitoring(), nullptr);
    given = false;
    inNextPass = [&] {
        w->close();
        given = true;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return given; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }));
    Yield::setHook({});
    EXPECT_FALSE(script.texts().contains(kRefusal)) << script.texts().join(u'|').toStdString();
}

// A project handed over by a second start (a project opened from the file manager) while monitoring
// runs is opened as File > Open opens one: the pass it lands in ends at its next value, and the
// open follows, without the user stopping monitoring first.
TEST_F(NestedCommands, AProjectHandedOverWhileMonitoringRunsOpensOnceThePassHasEnded) {
    script.acceptAll();
    const QString second = newProject(QStringLiteral("handed.qdx"));
    const QString first = newProject(QStringLiteral("monitored.qdx"));
    ASSERT_EQ(w->state().CurrentProject()->FileName(), first);
    ASSERT_NO_FATAL_FAILURE(goOnline());
    w->modules().mnuModuleMonitoring_Click();
    w->mnuTools_Click();
    trigger("mnuToolsMonitoring");
    auto* frm = shownWindow<frmMonitoring>();
    ASSERT_NE(frm, nullptr);
    frm->chkOption(0)->click();
    frm->chkOption(7)->click();
    frm->cmdMonitoring()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return monitorReads(host.engine().receivedLines()) >= 4; }));

    for (const bool inPass : {true, false}) {
        SCOPED_TRACE(inPass ? "in a pass" : "between passes");
        const QString target = inPass ? second : first;
        if (!inPass) {
            // Monitoring again, on the project handed over first.
            w->modules().mnuModuleMonitoring_Click();
            w->mnuTools_Click();
            trigger("mnuToolsMonitoring");
            frm = shownWindow<frmMonitoring>();
            ASSERT_NE(frm, nullptr);
            frm->chkOption(0)->click();
            frm->chkOption(7)->click();
            frm->cmdMonitoring()->click();
            ASSERT_TRUE(frm->isMonitoring());
        }
        script.clear();
        script.acceptAll();
        qsizetype givenAt = -1;
        qsizetype readsBeforeOpen = -1;
        const auto handOver = [&] {
            givenAt = host.engine().receivedLines().size();
            w->handOver().HandOverReceived(target.toLocal8Bit());
        };
        QObject watch;
        QObject::connect(w, &QWidget::windowTitleChanged, &watch, [&] {
            if (givenAt >= 0 && readsBeforeOpen < 0)
                readsBeforeOpen = monitorReads(host.engine().receivedLines().mid(givenAt));
        });
        Yield::setHook([&] {
            QCoreApplication::processEvents();
            if (inPass && givenAt < 0 && w->state().Busy() && !w->state().Procedure())
                handOver();
        });
        if (!inPass)
            handOver();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const clsPL2Project* project = w->state().CurrentProject();
            return project && project->FileName() == target;
        }));
        Yield::setHook({});
        // The pass it landed in read at most the value it was reading; no pass after it ran.
        EXPECT_GE(readsBeforeOpen, 0);
        EXPECT_LE(readsBeforeOpen, 1);
        EXPECT_EQ(shownWindow<frmMonitoring>(), nullptr);
        EXPECT_FALSE(w->state().Busy());
        EXPECT_FALSE(script.texts().contains(kRefusal)) << script.texts().join(u'|').toStdString();
    }
}

} // namespace
