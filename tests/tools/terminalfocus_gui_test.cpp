// The terminal in the main window's document area has the keyboard whenever it is the window the
// user comes back to: from another document window, or from another window of the desktop.

#include "app/ProgramChildren.h"
#include "mainwindow/ToolWindowController.h"
#include "platform/WindowList.h"
#include "support/ToolsMenuFrame.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmZone.h"
#include "tools/TerminalScreen.h"
#include "tools/frmTerminal.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace {

/// The frame in the Monitoring & Troubleshooting module, on a project whose terminal and zone
/// table are the program's own.
class TerminalFocus : public ToolsMenuFrame {
protected:
    void SetUp() override {
        ZoneWindows::setMaker(frmZone::maker());
        openFrame([this](ProjectChildFactory& f) {
            const ProjectChildFactory& program = ProgramChildren::standard();
            for (ChildKind kind : {ChildKind::Zone, ChildKind::Terminal})
                f.set(kind, program.maker(kind));
            useModuleDefinitions();
        });
        w.modules().mnuModuleMonitoring_Click();
    }
    void TearDown() override {
        ZoneWindows::setMaker({});
        ToolsMenuFrame::TearDown();
    }

    /// Gives `window` the activation, as the window manager does when the window above it goes,
    /// and lets every step the program left for the event loop run.
    static void activate(QWidget& window) {
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    /// Types `keys` where the keyboard focus is, as a user does.
    static void typeAtFocus(const char* keys) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, QString::fromLatin1(keys));
    }
    static QString focusName() {
        QWidget* focus = QApplication::focusWidget();
        return focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()
                     : QStringLiteral("nothing");
    }
    /// The row of the terminal the line being typed is on.
    static QString typedRow(const frmTerminal& frm) { return frm.Vt1()->rowText(frm.Vt1()->cursorRow()); }
};

} // namespace

// Back from another document window, and from another window of the desktop, the terminal has
// the keyboard again.
TEST_F(TerminalFocus, TheTerminalTakesTheKeyboardWhenItIsActivated) {
    script.acceptAll();
    w.tools().runToolCommand(ChildKind::Terminal);
    QPointer<frmTerminal> frm =
        qobject_cast<frmTerminal*>(WindowList::findByType(QStringLiteral("frmTerminal")));
    ASSERT_TRUE(frm);
    auto* frame = qobject_cast<QMdiSubWindow*>(frm->parentWidget());
    ASSERT_NE(frame, nullptr);
    activate(w);
    EXPECT_EQ(QApplication::focusWidget(), frm->Vt1()) << focusName().toStdString();

    w.tools().runToolCommand(ChildKind::Zone);
    QWidget* zone = WindowList::findByType(QStringLiteral("frmZone"));
    ASSERT_NE(zone, nullptr);
    activate(w);
    EXPECT_TRUE(zone->isAncestorOf(QApplication::focusWidget())) << focusName().toStdString();
    w.mdiArea()->setActiveSubWindow(frame);
    activate(w);
    EXPECT_EQ(QApplication::focusWidget(), frm->Vt1()) << focusName().toStdString();

    QWidget other;
    other.show();
    activate(other);
    activate(w);
    EXPECT_EQ(QApplication::focusWidget(), frm->Vt1()) << focusName().toStdString();
    typeAtFocus("1prm100");
    EXPECT_EQ(typedRow(*frm), QStringLiteral("1PRM100"));
}
