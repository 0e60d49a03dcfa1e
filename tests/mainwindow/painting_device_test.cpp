#include "app/ProgramChildren.h"
#include "device/frmCommunications.h"
#include "fakedevice/FakeQx410Host.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/MainWindowSettings.h"
#include "mainwindow/ModuleController.h"
#include "mainwindow/StatusTextPanel.h"
#include "mainwindow/frmMain.h"
#include "platform/Logging.h"
#include "platform/SerialPort.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/clsPL2Procedure.h"
#include "project/clsPL2Project.h"
#include "project/frmDialogStop.h"
#include "support/OnlineProjectFixture.h"
#include "support/OwnXServer.h"
#include "support/PaintLog.h"
#include "support/ScriptedMessages.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTime>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>
#ifdef QUINDALORE_WITH_XCB
#include <xcb/xcb.h>
#endif

namespace {

/// The lines the program writes to the serial line and reads from it ("-> " and "<- " before
/// each), from its own trace, for as long as it lives.
class SerialTrace {
public:
    SerialTrace() {
        s_trace = this;
        const_cast<QLoggingCategory&>(lcSerial()).setEnabled(QtDebugMsg, true);
        m_previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (type == QtDebugMsg && qstrcmp(context.category, lcSerial().categoryName()) == 0) {
                    // The trace quotes each line: -> "0PRMINIT".
                    const QString way = text.section(u' ', 0, 0);
                    const QString line = text.section(u' ', 1);
                    if ((way == u"->" || way == u"<-") && line.size() >= 2 && line.startsWith(u'"') &&
                        line.endsWith(u'"'))
                        s_trace->m_lines << way + u' ' + line.mid(1).chopped(1);
                    return;
                }
                s_trace->m_previous(type, context, text);
            });
    }
    ~SerialTrace() {
        qInstallMessageHandler(m_previous);
        const_cast<QLoggingCategory&>(lcSerial()).setEnabled(QtDebugMsg, false);
        s_trace = nullptr;
    }
    SerialTrace(const SerialTrace&) = delete;
    SerialTrace& operator=(const SerialTrace&) = delete;

    QStringList lines() const { return m_lines; }

private:
    static inline SerialTrace* s_trace = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

/// The frame shown on screen with a project open and the fake device as COM1.
class FramePainting : public FrameFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        w.settings().ReadFromRegistryCommunicationsSettings();
        w.modules().DisplayFullMenuBar(false);
        w.EnableInitialMenuOptions(true);
        ASSERT_TRUE(
            w.setCurrentProject(std::make_shared<clsPL2Project>(w.session(), ProgramChildren::standard())));
        w.modules().DisplayFullMenuBar(true);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }

    QLabel* panel(int n) {
        return w.statusBar()->findChild<QLabel*>(QStringLiteral("sbStatusBarPanel%1").arg(n));
    }
    StatusTextPanel* statusPanel() {
        return w.statusBar()->findChild<StatusTextPanel*>(QStringLiteral("sbStatusBarPanel1"));
    }
};

} // namespace

TEST_F(FramePainting, GoingOnlineShowsThePollingStateWhileTheLinkIsSought) {
    ScriptedMessages script;
    // The module is slow with its first answer: the program waits for it, seeking the link.
    host.engine().injectFault(QStringLiteral("PRM800"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 400}, 1);
    const auto when = [this] {
        return w.state().IsOnline() ? QStringLiteral(" online") : QStringLiteral(" seeking");
    };
    StatusTextPanel* status = statusPanel();
    PaintLog text(status, [&] { return status->shownText() + when(); });
    PaintLog picture(panel(6), [&] { return w.sbStatusBar()->panelPictureKey() + when(); });
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    EXPECT_TRUE(text.painted.contains(QStringLiteral("System Status: Polling to Go Online... seeking")))
        << text.painted.join(u'|').toStdString();
    EXPECT_TRUE(picture.painted.contains(QStringLiteral("Polling seeking")))
        << picture.painted.join(u'|').toStdString();
    // Then the window shows the link found.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return text.painted.contains(QStringLiteral("System Status: Online online")); }, 2000))
        << text.painted.join(u'|').toStdString();
}

TEST_F(FramePainting, GetAxesShowsEachAddressAsItIsQueried) {
    ScriptedMessages script;
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    host.setOtherAddressesAnswer(true);
    frmCommunications frm(w.session(), &w);
    frm.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frm));
    // Each paint is noted with the number of addresses sent to the line by then.
    const int before = host.receivedLines().size();
    const auto sent = [&] { return host.receivedLines().size() - before; };
    PaintLog label(frm.lblGetAxes(),
                   [&] { return QStringLiteral("%1 @%2").arg(frm.lblGetAxes()->text()).arg(sent()); });
    PaintLog bar(frm.pgbGetAxes(),
                 [&] { return QStringLiteral("%1 @%2").arg(frm.pgbGetAxes()->value()).arg(sent()); });
    frm.cmdGetAxes()->click();

    // The window shows the k addresses asked before the query goes further than the next one.
    const auto paintedBy = [](const PaintLog& log, const QString& shown, int sentAtMost) {
        for (const QString& paint : log.painted) {
            const qsizetype at = paint.lastIndexOf(QLatin1Char('@'));
            if (paint.left(at - 1) == shown && paint.mid(at + 1).toInt() <= sentAtMost)
                return true;
        }
        return false;
    };
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(paintedBy(label, QStringLiteral("%1 of 16 Axes Queried").arg(k), k + 1))
            << label.painted.join(u'|').toStdString();
        EXPECT_TRUE(paintedBy(bar, QString::number(k), k + 1)) << bar.painted.join(u'|').toStdString();
    }
}

TEST_F(FramePainting, ASlowResetKeepsThePartsDoneTheStatusAndTheClockOnTheScreenWhileTheModuleWorks) {
    ScriptedMessages script;
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    // The parameter reset, the last of the four parts, keeps a slow module busy for seconds.
    host.engine().injectFault(QStringLiteral("PRMINIT"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 2500}, 1);
    // Each paint is noted with where the parameter reset stood, as the program's own trace of the
    // line tells: not sent yet, sent and its answer awaited (the module working on it), or answered.
    // What the module has taken is no measure: on a loaded machine it takes a line well after it
    // was sent.
    const SerialTrace trace;
    const auto phase = [&trace] {
        const QStringList lines = trace.lines();
        const qsizetype sent = lines.indexOf(QStringLiteral("-> 0PRMINIT"));
        if (sent < 0)
            return QStringLiteral(" before");
        // Its echo, then its answer.
        const bool answered = lines.size() > sent + 2 &&
                              lines.at(sent + 1) == QStringLiteral("<- 0PRMINIT") &&
                              lines.at(sent + 2).startsWith(QStringLiteral("<- "));
        return answered ? QStringLiteral(" after") : QStringLiteral(" while");
    };
    const auto moduleWorks = [&] { return phase() == QLatin1String(" while"); };
    std::unique_ptr<PaintLog> bar;
    // What the yields between the parts leave posted runs at the next turn of the event loop, never
    // while the program waits on the module.
    bool postedRanWhileWorking = false;
    QObject posted;
    Yield::setHook([&] {
        frmDialogStop* progress = w.state().Procedure() ? w.state().Procedure()->window() : nullptr;
        if (!bar && progress) {
            QProgressBar* shown = progress->pgbTotal();
            bar = std::make_unique<PaintLog>(shown, [shown, &phase] {
                return QStringLiteral("%1 of %2").arg(shown->value()).arg(shown->maximum()) + phase();
            });
        }
        QCoreApplication::processEvents();
        QMetaObject::invokeMethod(
            &posted, [&] { postedRanWhileWorking = postedRanWhileWorking || moduleWorks(); },
            Qt::QueuedConnection);
    });
    StatusTextPanel* status = statusPanel();
    PaintLog text(status, [&] { return status->shownText() + phase(); });
    // As the program begins to wait for the module, the clock is made to show a text no clock
    // shows; while the module works it must show the time again. It is judged by the program's own
    // word that it still waits, after which the clock panel must be on the screen as the program
    // set it then, as a time: not by the wall clock, which a loaded machine leaves far behind the
    // paint, nor by the clock's timer, which runs only between the parts.
    const QString stale = QStringLiteral("--:--");
    bool staleSet = false;
    PaintLog clock(panel(5), [&] { return w.sbStatusBar()->panelText(5); });
    int wordsWhileWorking = 0;
    QStringList clockWrong;
    const QString timeFormat = QLocale().timeFormat(QLocale::ShortFormat);
    // Connected after the window's own handling of the waiting, so they see what that left; for
    // this test only.
    QObject wordWatch;
    QObject::connect(w.session().Comm(), &SerialPort::aboutToWait, &wordWatch, [&] {
        if (!staleSet && moduleWorks()) {
            staleSet = true;
            w.sbStatusBar()->setPanelText(5, stale);
        }
    });
    QObject::connect(w.session().Comm(), &SerialPort::stillWaiting, &wordWatch, [&] {
        if (!moduleWorks())
            return;
        ++wordsWhileWorking;
        const QString set = w.sbStatusBar()->panelText(5);
        const QString painted = clock.painted.value(clock.painted.size() - 1);
        if (set == stale || painted != set || !QTime::fromString(set, timeFormat).isValid())
            clockWrong << QStringLiteral("set %1, painted %2").arg(set, painted);
    });

    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbNo);
    w.menus().menuItem(QStringLiteral("mnuToolsResetDefaultsAll"))->trigger();
    Yield::setHook({});
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_TRUE(host.receivedLines().contains(QStringLiteral("0RES")));
    ASSERT_TRUE(bar);
    // Three of the four parts are done: that is on the screen while the module works on the fourth.
    const QStringList whileWorking = bar->painted.filter(QStringLiteral(" while"));
    EXPECT_FALSE(whileWorking.isEmpty()) << bar->painted.join(u'|').toStdString();
    EXPECT_EQ(whileWorking.size(), whileWorking.count(QStringLiteral("3 of 4 while")))
        << bar->painted.join(u'|').toStdString();
    EXPECT_TRUE(
        text.painted.contains(QStringLiteral("System Status: Reset All Parameters Defaults Start while")))
        << text.painted.join(u'|').toStdString();
    EXPECT_TRUE(staleSet);
    EXPECT_GE(wordsWhileWorking, 2);
    EXPECT_TRUE(clockWrong.isEmpty()) << clockWrong.join(u'|').toStdString();
    EXPECT_FALSE(postedRanWhileWorking);
}

#ifdef QUINDALORE_WITH_XCB
namespace {

/// A connection of the test's own to the X server the program's windows are on: it draws on them,
/// covers and uncovers them, and reads back what the screen shows.
class ScreenProbe {
public:
    ScreenProbe() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~ScreenProbe() { xcb_disconnect(m_connection); }
    ScreenProbe(const ScreenProbe&) = delete;
    ScreenProbe& operator=(const ScreenProbe&) = delete;

    bool connected() const { return !xcb_connection_has_error(m_connection); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root; }

    /// Fills `rect` of `window` on the screen with `rgb`, behind the program's back.
    void fill(xcb_window_t window, const QRect& rect, quint32 rgb) {
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, window, XCB_GC_FOREGROUND, &rgb);
        const xcb_rectangle_t r{qint16(rect.x()), qint16(rect.y()), quint16(rect.width()),
                                quint16(rect.height())};
        xcb_poly_fill_rectangle(m_connection, window, gc, 1, &r);
        xcb_free_gc(m_connection, gc);
        sync();
    }
    /// Shows a window of `rgb` over `rect` of `window`.
    void cover(xcb_window_t window, const QRect& rect, quint32 rgb) {
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            m_connection,
            xcb_translate_coordinates(m_connection, window, root(), qint16(rect.x()), qint16(rect.y())),
            nullptr);
        m_cover = xcb_generate_id(m_connection);
        const quint32 values[] = {rgb, 1};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_cover, root(), at ? at->dst_x : 0,
                          at ? at->dst_y : 0, quint16(rect.width()), quint16(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        std::free(at);
        xcb_map_window(m_connection, m_cover);
        sync();
    }
    /// Takes the window of cover() away, uncovering what it covered.
    void uncover() {
        xcb_destroy_window(m_connection, m_cover);
        sync();
    }
    /// The colours the screen shows in `rect` of `window`, each as 0xRRGGBB.
    QList<quint32> colours(xcb_window_t window, const QRect& rect) {
        QList<quint32> result;
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            m_connection,
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, qint16(rect.x()), qint16(rect.y()),
                          quint16(rect.width()), quint16(rect.height()), ~0u),
            nullptr);
        if (!image)
            return result;
        // 24-bit colour in 32 bits a pixel, as Xvfb's screen of depth 24 has it.
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(image));
        const int count = xcb_get_image_data_length(image) / 4;
        for (int i = 0; i < count; ++i)
            result << (pixels[i] & 0xffffff);
        std::free(image);
        return result;
    }

private:
    /// Returns once the server has done every request sent so far.
    void sync() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_cover = 0;
};

/// Runs the current test again in a process of its own on an X server of its own; true when it ran
/// there and passed, false (with the reason added as a failure) when it failed or no server could
/// be had, and nullopt only when there is no Xvfb on the machine, with the reason in `whyNone`.
std::optional<bool> passesOnAnXServer(std::string& whyNone) {
    const OwnXServer server;
    const std::string display = server.display();
    if (!server.installed()) {
        whyNone = server.whyNone();
        return std::nullopt;
    }
    if (display.empty()) {
        ADD_FAILURE() << "no X server: " << server.whyNone();
        return false;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool ended = child.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A test that went without its checks on the server has not passed.
    const bool passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains(QLatin1String("[       OK ]")) &&
                        !output.contains(QLatin1String("[  SKIPPED ]"));
    EXPECT_TRUE(passed) << output.toStdString();
    return passed;
}

} // namespace

// While the program waits long on the module, its event loop does not run: what changes on the
// windows is painted from the waiting, and what the X server uncovers of them (the user moves
// another window away) is put on the screen again from their last painting; nothing else goes to the
// screen, so that a remote screen gets nothing while nothing changes.
TEST_F(FramePainting, ALongWaitShowsWhatWasUncoveredAndSendsNothingUnchangedToTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::string whyNone;
        if (!passesOnAnXServer(whyNone).has_value())
            GTEST_SKIP() << "no X server: " << whyNone;
        return;
    }
    ScriptedMessages script;
    w.menus().menuItem(QStringLiteral("mnuToolsOnline"))->trigger();
    ASSERT_TRUE(w.state().IsOnline());
    ScreenProbe screen;
    ASSERT_TRUE(screen.connected());
    const auto window = xcb_window_t(w.windowHandle()->winId());
    // Two parts of the empty document area, which nothing paints while the program waits.
    const QPoint area = w.centralWidget()->mapTo(&w, QPoint(20, 20));
    const QRect unchanged(area, QSize(40, 30));
    const QRect uncovered(area + QPoint(80, 0), QSize(40, 30));
    constexpr quint32 kStale = 0xff00ff;
    constexpr quint32 kCover = 0xff0000;
    // The module takes a second over its answer; each word of the wait is one step of the test, after
    // the window's own handling of it.
    host.engine().injectFault(QStringLiteral("PRM800"),
                              FakeQx410Engine::Fault{FakeQx410Engine::Fault::Busy, {}, 1000}, 1);
    int words = 0;
    QList<quint32> unchangedShown;
    QList<quint32> uncoveredShown;
    QObject::connect(w.session().Comm(), &SerialPort::stillWaiting, &w, [&] {
        switch (++words) {
        case 1:
            // The screen no longer shows the window's painting there: only a flush of a part that
            // did not change would put it back.
            screen.fill(window, unchanged, kStale);
            screen.cover(window, uncovered, kCover);
            break;
        case 2:
            screen.uncover();
            break;
        case 4:
            unchangedShown = screen.colours(window, unchanged);
            uncoveredShown = screen.colours(window, uncovered);
            break;
        default:
            break;
        }
    });
    QString value;
    EXPECT_EQ(w.state().Pelta2()->GetParameter(QStringLiteral("800"), value), 0);
    ASSERT_GE(words, 4);
    ASSERT_EQ(unchangedShown.size(), unchanged.width() * unchanged.height());
    EXPECT_EQ(unchangedShown.count(kStale), unchangedShown.size());
    ASSERT_EQ(uncoveredShown.size(), uncovered.width() * uncovered.height());
    EXPECT_EQ(uncoveredShown.count(kCover), 0);
    EXPECT_EQ(uncoveredShown.count(uncoveredShown.value(0)), uncoveredShown.size());
}
#endif
