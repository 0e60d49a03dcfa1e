/*
 * Drives WindowOwner with a window that logs the calls it receives, and checks when the window is
 * made, what reaches it and what its events still trigger. Owner bundles the log, the receiving
 * item and the WindowOwner under test, whose two callbacks count their runs. The tests then
 * compare the log and the counters with what the calls should have caused.
 */
#include "shared/ToolWindow.h"
#include "shared/WindowOwner.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

/// A window that logs what its owner asks of it and, like a real window being destroyed while
/// shown, reports itself closed as it goes.
class LoggingWindow : public ToolWindow {
public:
    explicit LoggingWindow(QStringList& log) : m_log(log) {}
    // The ToolWindow part is destroyed after this body, so events() can still be used here.
    ~LoggingWindow() override { emit events().WindowClosed(); }

    bool Show() {
        m_log << QStringLiteral("Show");
        // The call is logged before the throw, so a failed attempt also leaves a "Show" entry.
        if (throwOnShow)
            throw std::runtime_error("cannot show");
        return true;
    }
    void Unload() { m_log << QStringLiteral("Unload"); }
    void BringToFront() { m_log << QStringLiteral("BringToFront"); }
    void PostUpload() override {}
    void PostUploadCommitted() override {}
    void RefreshGrid() override {}

    bool throwOnShow = false;

private:
    QStringList& m_log;
};

// Members are destroyed in reverse order, so the log and the item outlive the window that refers
// to them; keep `window` last. Its callbacks capture `this`, so an Owner has to stay where it was
// built.
struct Owner {
    QStringList log;
    QObject item;
    int made = 0;
    int adopted = 0;
    WindowOwner<LoggingWindow> window{[this] {
                                          ++made;
                                          return std::make_unique<LoggingWindow>(log);
                                      },
                                      [this](LoggingWindow& w) {
                                          ++adopted;
                                          w.setFormType(QStringLiteral("Test"));
                                          // Linked through forward because the window's destructor
                                          // emits WindowClosed, and the last test expects no
                                          // "closed" entry from that.
                                          window.forward(&w.events(), &ToolWindowEvents::WindowClosed, &item,
                                                         [this] { log << QStringLiteral("closed"); });
                                      }};
};

} // namespace

TEST(WindowOwner, MakesTheWindowOnFirstUseOnlyAndAdoptsItOnce) {
    Owner owner;
    // Unloading or bringing forward a window never made has nothing to act on and makes none.
    owner.window.unload();
    owner.window.bringToFront();
    EXPECT_EQ(owner.window.made(), nullptr);
    EXPECT_EQ(owner.made, 0);

    LoggingWindow* first = owner.window.window();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->FormType(), QStringLiteral("Test"));
    EXPECT_TRUE(owner.window);
    EXPECT_EQ(owner.window.get(), first);
    EXPECT_EQ(owner.window.operator->(), first);
    EXPECT_EQ(owner.window.made(), first);
    EXPECT_EQ(owner.made, 1);
    EXPECT_EQ(owner.adopted, 1);

    owner.window.unload();
    owner.window.bringToFront();
    // Emitted by hand while the window lives, which shows that the link made on adoption works.
    emit first->events().WindowClosed();
    EXPECT_EQ(owner.log, (QStringList{"Unload", "BringToFront", "closed"}));
}

TEST(WindowOwner, WithoutAMakerOrAWindowMadeThereIsNoWindowAndNothingToShow) {
    int asked = 0;
    WindowOwner<LoggingWindow> none;
    WindowOwner<LoggingWindow> empty{[&asked] {
                                         ++asked;
                                         return std::unique_ptr<LoggingWindow>();
                                     },
                                     {}};
    // One owner has no maker and the other a maker that returns null; both must behave alike.
    for (WindowOwner<LoggingWindow>* owner : {&none, &empty}) {
        EXPECT_FALSE(*owner);
        EXPECT_EQ(owner->window(), nullptr);
        EXPECT_FALSE(owner->show([](LoggingWindow& w) { return w.Show(); }));
        owner->unload();
    }
    // The maker is asked once; a window it did not make is not asked for again.
    EXPECT_EQ(asked, 1);
}

TEST(WindowOwner, ShowReportsTheWindowsAnswerAndAFailureToShow) {
    Owner owner;
    EXPECT_TRUE(owner.window.show([](LoggingWindow& w) { return w.Show(); }));
    owner.window->throwOnShow = true;
    // The exception thrown by Show must come back as false and not escape to the caller.
    EXPECT_FALSE(owner.window.show([](LoggingWindow& w) { return w.Show(); }));
    EXPECT_FALSE(owner.window.show([](LoggingWindow&) { return false; }));
    // Two entries for three calls: the throwing Show logged itself first, and the last callable
    // never calls Show.
    EXPECT_EQ(owner.log, (QStringList{"Show", "Show"}));
}

TEST(WindowOwner, TheItemHearsNothingFromAWindowBeingDestroyed) {
    Owner owner;
    // The window has to exist first, or destroy() would have no closing event to silence and the
    // check would prove nothing.
    ASSERT_NE(owner.window.window(), nullptr);
    owner.window.destroy();
    EXPECT_EQ(owner.window.made(), nullptr);
    EXPECT_TRUE(owner.log.isEmpty()) << owner.log.join(QLatin1Char(' ')).toStdString();
}
