// The document windows in the main window's document area: whichever way one is closed (its
// frame's close box, its owner, the project's close when another project opens), the window's
// frame leaves the area with it and the window's owner hears of the close once; and opening,
// activating and closing them in any order leaves only the one the user maximized maximized.

#include "app/ProgramChildren.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/WindowList.h"
#include "support/KindSignals.h"
#include "support/ToolsMenuFrame.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmZone.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSignalSpy>
#include <set>
#include <vector>

namespace {

enum class ClosedBy { User, Owner, ProjectClose };

const char* name(ClosedBy how) {
    switch (how) {
    case ClosedBy::User:
        return "user";
    case ClosedBy::Owner:
        return "owner";
    case ClosedBy::ProjectClose:
        return "project close";
    }
    return "";
}

/// The frame on a project whose zone table, monitoring, terminal and interface group are the
/// program's own, each with the program's window.
class DocumentClose : public ToolsMenuFrame {
protected:
    void SetUp() override {
        ZoneWindows::setMaker(frmZone::maker());
        openFrame([this](ProjectChildFactory& f) {
            const ProjectChildFactory& program = ProgramChildren::standard();
            for (ChildKind kind :
                 {ChildKind::Zone, ChildKind::Monitoring, ChildKind::Terminal, ChildKind::Interface})
                f.set(kind, program.maker(kind));
            useModuleDefinitions();
        });
        // The terminal's opening finds no device and says so; the project's close asks first.
        script.acceptAll();
    }
    void TearDown() override {
        ZoneWindows::setMaker({});
        ToolsMenuFrame::TearDown();
    }

    /// Frames the area still shows without a window in them.
    int emptyFrames() const {
        int empty = 0;
        for (QMdiSubWindow* frame : w.mdiArea()->findChildren<QMdiSubWindow*>())
            if (!frame->isHidden() && !frame->widget())
                ++empty;
        return empty;
    }
};

TEST_F(DocumentClose, EveryWayOfClosingTakesTheFrameAlongAndTellsTheOwnerOnce) {
    const struct {
        ChildKind kind;
        const char* type;
    } windows[] = {
        {ChildKind::Zone, "frmZone"},
        {ChildKind::Monitoring, "frmMonitoring"},
        {ChildKind::Terminal, "frmTerminal"},
        {ChildKind::Interface, "frmProperties"},
    };
    for (const auto& window : windows) {
        for (const ClosedBy how : {ClosedBy::User, ClosedBy::Owner, ClosedBy::ProjectClose}) {
            SCOPED_TRACE(std::string(window.type) + " closed by the " + name(how));
            ProjectChild* owner = w.state().CurrentProject()->child(window.kind);
            ASSERT_NE(owner, nullptr);
            QSignalSpy closed(KindSignals::of(owner), &KindSignals::closed);

            w.tools().runToolCommand(window.kind);
            QPointer<QWidget> shown = WindowList::findByType(QLatin1String(window.type));
            ASSERT_TRUE(shown);
            QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(shown->parentWidget());
            ASSERT_TRUE(frame);
            ASSERT_EQ(w.mdiArea()->subWindowList(), QList<QMdiSubWindow*>{frame.data()});
            ASSERT_TRUE(w.state().Opened(window.kind));

            switch (how) {
            case ClosedBy::User:
                frame->close();
                break;
            case ClosedBy::Owner:
                owner->Unload_();
                break;
            case ClosedBy::ProjectClose:
                ASSERT_TRUE(w.CommandLineOpenProject(axis1));
                break;
            }

            // Gone from the area at once, not only once the event loop has run.
            EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
            EXPECT_EQ(emptyFrames(), 0);
            EXPECT_EQ(closed.count(), 1);
            EXPECT_FALSE(w.state().Opened(window.kind));
            EXPECT_EQ(WindowList::findByType(QLatin1String(window.type)), nullptr);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(frame);
            EXPECT_TRUE(w.mdiArea()->findChildren<QMdiSubWindow*>().isEmpty());
            EXPECT_EQ(closed.count(), 1);
        }
    }
}

enum class Act { Open, Maximize, Activate, Close };

// Whatever the order, a window is maximized only when the user maximized it: the others keep their
// frames with their titles, also over a maximized one (a property group's frame, which has no
// maximize box, would otherwise be drawn as a panel without a title and no way back).
TEST_F(DocumentClose, OnlyTheWindowTheUserMaximizedIsMaximizedWhateverTheOrder) {
    const ChildKind Zone = ChildKind::Zone, Monitoring = ChildKind::Monitoring,
                    Interface = ChildKind::Interface;
    struct Step {
        Act act;
        ChildKind kind;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } orders[] = {
        {"a group opened over a maximized table",
         {{Act::Open, Zone}, {Act::Maximize, Zone}, {Act::Open, Interface}}},
        {"a table opened over a maximized table, then each brought to the front",
         {{Act::Open, Zone},
          {Act::Maximize, Zone},
          {Act::Open, Monitoring},
          {Act::Activate, Zone},
          {Act::Activate, Monitoring},
          {Act::Close, Zone}}},
        {"a group brought to the front over a maximized table, then closed",
         {{Act::Open, Interface},
          {Act::Open, Zone},
          {Act::Maximize, Zone},
          {Act::Activate, Interface},
          {Act::Close, Interface},
          {Act::Open, Interface}}},
        {"the maximized window closed under the others",
         {{Act::Open, Zone},
          {Act::Open, Interface},
          {Act::Open, Monitoring},
          {Act::Maximize, Monitoring},
          {Act::Activate, Zone},
          {Act::Close, Monitoring},
          {Act::Activate, Interface}}},
        {"two maximized, the top one closed",
         {{Act::Open, Monitoring},
          {Act::Maximize, Monitoring},
          {Act::Open, Zone},
          {Act::Maximize, Zone},
          {Act::Close, Zone},
          {Act::Open, Interface},
          {Act::Activate, Monitoring}}},
    };
    const auto typeOf = [](ChildKind kind) {
        return kind == ChildKind::Zone         ? QStringLiteral("frmZone")
               : kind == ChildKind::Monitoring ? QStringLiteral("frmMonitoring")
                                               : QStringLiteral("frmProperties");
    };
    const auto frameOf = [&](ChildKind kind) -> QMdiSubWindow* {
        QWidget* shown = WindowList::findByType(typeOf(kind));
        return shown ? qobject_cast<QMdiSubWindow*>(shown->parentWidget()) : nullptr;
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.name);
        std::set<ChildKind> maximized;
        int index = 0;
        for (const Step& step : order.steps) {
            SCOPED_TRACE(index++);
            switch (step.act) {
            case Act::Open:
            case Act::Activate:
                w.tools().runToolCommand(step.kind);
                ASSERT_TRUE(frameOf(step.kind));
                EXPECT_EQ(w.mdiArea()->activeSubWindow(), frameOf(step.kind));
                break;
            case Act::Maximize:
                frameOf(step.kind)->showMaximized();
                maximized.insert(step.kind);
                break;
            case Act::Close:
                frameOf(step.kind)->close();
                maximized.erase(step.kind);
                break;
            }
            for (ChildKind kind : {Zone, Monitoring, Interface}) {
                QMdiSubWindow* frame = frameOf(kind);
                if (!frame)
                    continue;
                const QString title = frame->widget()->windowTitle();
                EXPECT_EQ(frame->isMaximized(), maximized.count(kind) == 1) << qPrintable(title);
                EXPECT_TRUE(frame->isVisible()) << qPrintable(title);
                EXPECT_EQ(frame->windowTitle(), title);
                EXPECT_TRUE(frame->windowFlags().testFlag(Qt::WindowTitleHint) ||
                            !frame->windowFlags().testFlag(Qt::CustomizeWindowHint))
                    << qPrintable(title);
            }
        }
        for (ChildKind kind : {Zone, Monitoring, Interface})
            if (QMdiSubWindow* frame = frameOf(kind))
                frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    }
}

} // namespace
