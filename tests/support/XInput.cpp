#include "support/XInput.h"

#include "support/OwnXServer.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

/// Set in the process started on the X server: the window manager it has ("none", "openbox").
constexpr const char* kManagerVariable = "QUINDALORE_TEST_X_MANAGER";
constexpr const char* kMarkName = "QUINDALORE_TEST_INPUT_MARK";

xcb_atom_t atomOf(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

/// The window a property of `window` names; none when it has none.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t named = XCB_WINDOW_NONE;
    if (reply && xcb_get_property_value_length(reply) >= 4)
        named = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return named;
}

/// A window manager has taken the screen once it names its check window on the root, and the
/// check window names itself.
bool managerRuns(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t check = atomOf(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_window_t named = windowProperty(connection, root, check);
    return named != XCB_WINDOW_NONE && windowProperty(connection, named, check) == named;
}

/// The marks the program has taken off the X server: the last one's number.
class MarkFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_KEY_PRESS)
            ++presses[static_cast<const xcb_key_press_event_t*>(message)->detail];
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = static_cast<xcb_client_message_event_t*>(message);
        if (atom == XCB_ATOM_NONE || client->type != atom)
            return false;
        last = client->data.data32[0];
        return true;
    }
    xcb_atom_t atom = XCB_ATOM_NONE;
    std::uint32_t last = 0;
    int presses[256] = {};
};

MarkFilter& markFilter() {
    static MarkFilter* filter = [] {
        auto* made = new MarkFilter;
        QCoreApplication::instance()->installNativeEventFilter(made);
        return made;
    }();
    return *filter;
}

/// Every window below `window` that shows, with its place on the screen.
struct Shown {
    xcb_window_t window;
    QRect onScreen;
};
void collectShown(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                  std::vector<Shown>& out) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (!tree)
        return;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    for (int i = 0; i < count; ++i) {
        const xcb_window_t child = children[i];
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, child), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable)
            continue;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, child), nullptr);
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, child, root, 0, 0), nullptr);
        if (geometry && at)
            out.push_back({child, QRect(at->dst_x, at->dst_y, geometry->width, geometry->height)});
        std::free(geometry);
        std::free(at);
        collectShown(connection, root, child, out);
    }
    std::free(tree);
}

} // namespace

std::string XInput::nameOf(Manager manager) {
    return manager == Manager::Openbox ? "WithOpenbox" : "WithoutWindowManager";
}

bool XInput::onXServer() {
    return qEnvironmentVariableIsSet(kManagerVariable);
}

XInput::Manager XInput::manager() {
    return qgetenv(kManagerVariable) == "openbox" ? Manager::Openbox : Manager::None;
}

std::optional<std::string> XInput::runOnOwnXServer(Manager manager) {
    // Only a machine without Xvfb goes without the test; where there is one, a server that cannot
    // be had fails the test.
    const OwnXServer server;
    const std::string display = server.display();
    if (!server.installed())
        return "no X server: " + server.whyNone();
    if (display.empty()) {
        ADD_FAILURE() << "no X server: " << server.whyNone();
        return std::nullopt;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    QProcess openbox;
    if (manager == Manager::Openbox) {
        openbox.setProcessEnvironment(environment);
        openbox.setProcessChannelMode(QProcess::MergedChannels);
        openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        if (!openbox.waitForStarted(-1))
            return std::string("openbox is not installed");
        xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
        // Until it has taken the screen or ended, however long a busy machine makes that.
        const bool runs =
            QTest::qWaitFor([&] { return openbox.state() != QProcess::Running || managerRuns(connection); },
                            std::numeric_limits<int>::max());
        const bool managing = runs && managerRuns(connection);
        xcb_disconnect(connection);
        if (!managing) {
            openbox.kill();
            openbox.waitForFinished();
            ADD_FAILURE() << "openbox did not take the screen: " << openbox.readAll().toStdString();
            return std::nullopt;
        }
    }

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(kManagerVariable),
                       manager == Manager::Openbox ? QStringLiteral("openbox") : QStringLiteral("none"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    const bool ended = child.waitForFinished(90000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    if (manager == Manager::Openbox) {
        openbox.terminate();
        if (!openbox.waitForFinished(5000)) {
            openbox.kill();
            openbox.waitForFinished();
        }
    }
    // A test that went without its checks on the server has not passed.
    const bool passed = ended && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                        output.contains(QLatin1String("[       OK ]")) &&
                        !output.contains(QLatin1String("[  SKIPPED ]"));
    EXPECT_TRUE(passed) << "on the X server " << display << ", " << nameOf(manager) << ":\n"
                        << output.toStdString();
    return std::nullopt;
}

XInput::XInput() : m_connection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(m_connection)) {
        m_whyNot = QStringLiteral("no connection to the X server");
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    xcb_test_get_version_reply_t* version = xcb_test_get_version_reply(
        m_connection, xcb_test_get_version(m_connection, XCB_TEST_MAJOR_VERSION, XCB_TEST_MINOR_VERSION),
        nullptr);
    if (!version)
        m_whyNot = QStringLiteral("the X server has no XTest extension");
    std::free(version);
    m_markAtom = atomOf(m_connection, kMarkName);
    markFilter().atom = m_markAtom;
}

XInput::~XInput() {
    xcb_disconnect(m_connection);
}

std::uint8_t XInput::keycodeOf(std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(first), uint8_t(count)), nullptr);
    std::uint8_t code = 0;
    if (mapping) {
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
        const int perCode = mapping->keysyms_per_keycode;
        for (int i = 0; i < count * perCode && code == 0; ++i)
            if (symbols[i] == keysym)
                code = std::uint8_t(first + i / perCode);
    }
    std::free(mapping);
    return code;
}

void XInput::fake(std::uint8_t type, std::uint8_t detail, const QPoint& at) {
    xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME,
                        type == XCB_MOTION_NOTIFY ? m_root : XCB_NONE, int16_t(at.x()), int16_t(at.y()), 0);
    sync();
}

void XInput::sync() {
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

void XInput::pressKey(std::uint32_t keysym) {
    const std::uint8_t code = keycodeOf(keysym);
    EXPECT_NE(code, 0) << "no key for keysym " << keysym;
    fake(XCB_KEY_PRESS, code);
}

void XInput::releaseKey(std::uint32_t keysym) {
    const std::uint8_t code = keycodeOf(keysym);
    EXPECT_NE(code, 0) << "no key for keysym " << keysym;
    fake(XCB_KEY_RELEASE, code);
}

void XInput::tapKey(std::uint32_t keysym) {
    pressKey(keysym);
    releaseKey(keysym);
}

void XInput::moveTo(const QPoint& global) {
    fake(XCB_MOTION_NOTIFY, 0, global);
}

void XInput::moveTo(const QWidget* widget, const QPoint& local) {
    // Where the X server has the window now, which Qt may not have heard yet.
    const QWidget* window = widget->window();
    const QPoint inWindow = widget->mapTo(window, local);
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        m_connection,
        xcb_translate_coordinates(m_connection, xcb_window_t(window->winId()), m_root, int16_t(inWindow.x()),
                                  int16_t(inWindow.y())),
        nullptr);
    ASSERT_NE(at, nullptr);
    const QPoint global(at->dst_x, at->dst_y);
    std::free(at);
    moveTo(global);
}

void XInput::pressButton(int button) {
    fake(XCB_BUTTON_PRESS, std::uint8_t(button));
}

void XInput::releaseButton(int button) {
    fake(XCB_BUTTON_RELEASE, std::uint8_t(button));
}

void XInput::click(const QWidget* widget, const QPoint& local) {
    moveTo(widget, local);
    pressButton();
    releaseButton();
}

std::uint32_t XInput::sendMark(const QWidget* window) {
    // The X server sends the program its events in the order it made them: the mark, sent after
    // the input, comes after every event that input made.
    xcb_client_message_event_t mark{};
    mark.response_type = XCB_CLIENT_MESSAGE;
    mark.format = 32;
    mark.window = xcb_window_t(window->window()->winId());
    mark.type = m_markAtom;
    mark.data.data32[0] = ++m_marks;
    xcb_send_event(m_connection, 0, mark.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&mark));
    sync();
    return m_marks;
}

bool XInput::delivered(const QWidget* window) {
    const std::uint32_t wanted = sendMark(window);
    const bool came = QTest::qWaitFor([wanted] { return markFilter().last >= wanted; });
    // What the program read before the mark it hands to its windows after reading.
    QCoreApplication::processEvents();
    return came;
}

int XInput::pressesTaken(std::uint32_t keysym) {
    return markFilter().presses[keycodeOf(keysym)];
}

bool XInput::repeatWhileBusy(std::uint32_t keysym) {
    const std::uint8_t code = keycodeOf(keysym);
    // The test's connection hears the key presses the server makes for the program's windows too.
    QWidgetList windows;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowHandle())
            windows << window;
    if (windows.isEmpty())
        return false;
    const auto hear = [this, &windows](std::uint32_t mask) {
        for (const QWidget* window : std::as_const(windows))
            xcb_change_window_attributes(m_connection, xcb_window_t(window->winId()), XCB_CW_EVENT_MASK,
                                         &mask);
        sync();
    };
    hear(XCB_EVENT_MASK_KEY_PRESS);
    // Meanwhile the program handles nothing: the repeat stays on its connection, unread by Qt.
    bool repeated = false;
    const QDeadlineTimer cap(10000);
    while (!repeated && !cap.hasExpired()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<const xcb_key_press_event_t*>(event)->detail == code)
                repeated = true;
            std::free(event);
        }
        if (!repeated) {
            pollfd ready{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&ready, 1, int(std::max<qint64>(cap.remainingTime(), 0)));
        }
    }
    hear(XCB_EVENT_MASK_NO_EVENT);
    if (!repeated)
        return false;
    // The program takes what came, up to a mark sent after it, handling no input: Qt puts the
    // input aside, where its look for a repeat's press does not reach.
    const std::uint32_t wanted = sendMark(windows.front());
    const QDeadlineTimer markCap(10000);
    while (markFilter().last < wanted && !markCap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    if (markFilter().last < wanted)
        return false;
    // Input put aside does not by itself wake the event loop: one more mark does, and the program
    // handles the repeat before it, once the busy step is over (caughtUp()).
    sendMark(windows.front());
    return true;
}

bool XInput::caughtUp() const {
    return markFilter().last >= m_marks;
}

bool XInput::activate(QWidget* window, const QPoint& local) {
    if (window->isActiveWindow())
        return true;
    click(window, local);
    return QTest::qWaitFor([window] { return window->isActiveWindow(); });
}

bool XInput::managed(const QWidget* window) {
    const auto client = xcb_window_t(window->window()->winId());
    const xcb_atom_t extents = atomOf(m_connection, "_NET_FRAME_EXTENTS");
    return QTest::qWaitFor([&] {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, client), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable || !window->isVisible())
            return false;
        if (manager() == Manager::None)
            return true;
        // In its frame: its parent is no longer the root, and the manager has said how wide the
        // frame is.
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, client), nullptr);
        const bool framed = tree && tree->parent != m_root;
        std::free(tree);
        xcb_get_property_reply_t* frame = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, client, extents, XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        const bool told = frame && xcb_get_property_value_length(frame) == 16;
        std::free(frame);
        return framed && told;
    });
}

QPoint XInput::closeBoxOf(const QWidget* window) {
    auto frame = xcb_window_t(window->window()->winId());
    // The frame is the window the manager put on the root for it.
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, frame), nullptr);
        if (!tree)
            return {};
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == m_root || parent == XCB_WINDOW_NONE)
            break;
        frame = parent;
    }
    if (frame == xcb_window_t(window->window()->winId()))
        return {};
    xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
        m_connection,
        xcb_translate_coordinates(m_connection, xcb_window_t(window->window()->winId()), m_root, 0, 0),
        nullptr);
    if (!at)
        return {};
    const int clientTop = at->dst_y;
    std::free(at);
    // Openbox draws each button of the caption as a small square window of its own, the close
    // button last on the right (its default layout).
    std::vector<Shown> shown;
    collectShown(m_connection, m_root, frame, shown);
    QRect close;
    for (const Shown& s : shown) {
        const QRect& r = s.onScreen;
        if (r.bottom() < clientTop && std::abs(r.width() - r.height()) <= 2 && r.width() >= 8 &&
            r.width() <= 40 && (close.isNull() || r.x() > close.x()))
            close = r;
    }
    return close.isNull() ? QPoint() : close.center();
}
