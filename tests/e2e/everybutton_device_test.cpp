// Every window the program makes, opened as the program opens it where a menu does (every tool
// window of every kind from the kinds' table, the dialogs of the menus), the others made as their
// window makes them: every button in each takes a held key once, but the few named to go on
// repeating. No window asks for it.

#include "e2e/ProgramFixture.h"

#include "device/frmCommunications.h"
#include "device/frmInitialSettings.h"
#include "groups/frmHomePosition.h"
#include "indextable/frmDialogEvent.h"
#include "indextable/frmDialogPOut.h"
#include "indextable/frmDialogPosition.h"
#include "platform/HeldKeys.h"
#include "project/frmDialogStop.h"
#include "project/frmSplash.h"
#include "shared/ChildKind.h"
#include "shared/ToolWindowCommands.h"
#include "tools/frmTerminal.h"
#include "tools/frmTerminalOptions.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSet>
#include <QTimer>

namespace {

class EveryButton : public RunningProgram {
protected:
    void SetUp() override {
        // The program's own dialog, as its start-up sets it.
        ToolWindowCommands::setHomePositionMaker(
            [this] { return frmHomePosition::make(w->session(), w->state().CurrentProject(), w); });
        RunningProgram::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        goOnline();
        script.clear();
        script.acceptAll();
    }
    void TearDown() override {
        RunningProgram::TearDown();
        ToolWindowCommands::setHomePositionMaker({});
    }

    /// Every button of every window that shows now, and of `window`: those the rule leaves out are
    /// noted by window and name.
    void lookAtShown(const QWidget* window = nullptr) {
        QWidgetList windows = QApplication::topLevelWidgets();
        if (window)
            windows << const_cast<QWidget*>(window);
        for (const QWidget* top : std::as_const(windows)) {
            if (!top->isVisible() && top != window)
                continue;
            QList<const QWidget*> inside{top};
            for (const QWidget* child : top->findChildren<QWidget*>())
                inside << child;
            for (const QWidget* widget : std::as_const(inside)) {
                if (widget->isWindow() || qobject_cast<const QMdiSubWindow*>(widget->parentWidget()))
                    seen << widget->objectName() << QString::fromLatin1(widget->metaObject()->className());
                if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                    ++buttons;
                    if (!HeldKeys::isGuarded(button))
                        leftOut << holderName(button) + u'/' + button->objectName();
                }
            }
        }
    }
    /// The window (or document window) a button is in.
    static QString holderName(const QWidget* button) {
        for (const QWidget* w = button->parentWidget(); w; w = w->parentWidget())
            if (w->isWindow() || qobject_cast<const QMdiSubWindow*>(w->parentWidget()))
                return w->objectName();
        return QString();
    }
    /// Runs `open`: each modal window it shows is looked at from the event loop and closed; what
    /// it leaves shown is looked at when it returns, and its document windows closed.
    void openAndLook(const std::function<void()>& open) {
        QSet<QWidget*> looked;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || looked.contains(modal))
                return;
            looked << modal;
            lookAtShown();
            modal->close();
        });
        poll.start();
        open();
        poll.stop();
        lookAtShown();
        w->mdiArea()->closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void selectModule(ModuleKind module) {
        switch (module) {
        case TestRun:
            w->modules().mnuModuleTestRun_Click();
            break;
        case IndexerSetup:
            w->modules().mnuModuleIndexer_Click();
            break;
        case GainSetupTuning:
            w->modules().mnuModuleTuning_Click();
            break;
        case MonitoringTroubleshooting:
            w->modules().mnuModuleMonitoring_Click();
            break;
        case ParameterEditor:
            w->modules().mnuModuleEditor_Click();
            break;
        }
    }

    QStringList seen;
    QSet<QString> leftOut;
    int buttons = 0;
};

} // namespace

TEST_F(EveryButton, EveryButtonOfEveryWindowTakesAHeldKeyOnceButTheNamedOnes) {
    lookAtShown();
    // Every tool window of every kind, from its menu in its module.
    for (int k = 0; k < kChildKindCount; ++k) {
        const ChildKindRow& kind = ChildKinds::row(ChildKind(k));
        SCOPED_TRACE(kind.name);
        selectModule(kind.menuModule);
        openAndLook([&] { trigger(kind.menuItem); });
        EXPECT_TRUE(seen.contains(QLatin1String(kind.windowType))) << kind.windowType;
    }
    // The dialogs of the menus.
    selectModule(IndexerSetup);
    for (const char* menu : {"mnuToolsHomePosition", "mnuToolsCommunicationsSettings",
                             "mnuToolsProductInformation", "mnuHelpAbout", "mnuFilePrint"}) {
        SCOPED_TRACE(menu);
        openAndLook([&] { trigger(menu); });
    }
    // A question, shown as the program shows it.
    script.showForReal();
    openAndLook([] { MsgBox(QStringLiteral("Sure?"), vb::vbYesNo | vb::vbQuestion); });
    script.showForReal(false);
    // The windows that others open: the start-up's first settings and splash, the progress window
    // of a transfer, the index table's cell dialogs and the terminal's options.
    {
        frmInitialSettings settings;
        settings.show();
        frmSplash splash;
        splash.show();
        frmDialogStop progress(w->session());
        progress.setShowCurrent(true);
        progress.load();
        frmDialogPosition position(w->state().CurrentProject(), w);
        frmDialogEvent event(&w->session(), w);
        frmDialogPOut output(w);
        frmTerminal terminal(nullptr);
        frmTerminalOptions options(&terminal);
        for (const QWidget* made : std::initializer_list<const QWidget*>{
                 &settings, &splash, &progress, &position, &event, &output, &terminal, &options})
            lookAtShown(made);
        progress.unload();
    }

    for (const char* window :
         {"frmMain", "frmHomePosition", "frmCommunications", "frmProductInfo", "frmAbout", "frmPrint",
          "frmInitialSettings", "frmSplash", "frmDialogStop", "frmDialogPosition", "frmDialogEvent",
          "frmDialogPOut", "frmTerminal", "frmTerminalOptions", "QMessageBox"})
        EXPECT_TRUE(seen.contains(QLatin1String(window))) << window;
    EXPECT_GT(buttons, 100);
    // Servo Jog's speed arrows send nothing and step the speed on while held.
    EXPECT_EQ(leftOut, (QSet<QString>{QStringLiteral("frmServoJog/updServoUp"),
                                      QStringLiteral("frmServoJog/updServoDown")}));
}
