// Windows closed other than by their buttons, in the running program against the fake module: the
// close box of a zone, jog, index or property-group window asks as Cancel does while the window
// holds changes, and a window opened again shows what the project holds; Download New then lists
// and sends only what the project has marked. The parameter editor and gain tuning ask the same.
// Closing the project or the program asks the same question for each window with changes, each
// with its window in front, and No keeps both; a module switch, whose own question says that
// uncommitted data will be lost, drops the changes without another.

#include "e2e/ProgramFixture.h"
#include "editor/frmTuning.h"
#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "indextable/IndexRowRules.h"
#include "mainwindow/ModuleController.h"
#include "support/CloseBox.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <functional>
#include <utility>

namespace {

using Col = IndexRowRules::GridColumn;

const QString kDiscard =
    QStringLiteral("Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");

/// The last of the watched windows that was asked to close.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(const QList<QWidget*>& windows) {
        for (QWidget* window : windows)
            window->installEventFilter(this);
    }
    QWidget* closing = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close)
            closing = qobject_cast<QWidget*>(watched);
        return false;
    }
};

class CloseBoxes : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        ASSERT_NO_FATAL_FAILURE(newOpenProject(QStringLiteral("Axis1")));
        w->show();
        script.clear();
        script.acceptAll(false);
    }

    clsPL2Project& project() const { return *w->state().CurrentProject(); }
    /// The property window of the flexible I/O group and the grid row of `pn` in it.
    frmProperties* flexibleIO() const {
        PropertyGroupFrame* group = PropertyGroupFrame::of(project().FlexibleIO());
        return group ? static_cast<frmProperties*>(group->Window()) : nullptr;
    }
    int flexibleRow(const QString& pn) const {
        const BlockMatrix table = project().FlexibleIO()->GetBlockMatrix();
        for (int row = 1; row <= table.Rows(); ++row)
            if (table.cell(ParameterColumn::Pn, row) == pn)
                return row;
        return 0;
    }

    /// Presses the close box of `window` twice: No first, after which the window must still show
    /// with `stillShown` true, then Yes, after which it must be gone.
    void closeAnsweringNoThenYes(QWidget* window, const std::function<bool()>& stillShown) {
        QPointer<QWidget> guard(window);
        script.clear();
        script.answer(vb::vbNo);
        ASSERT_TRUE(CloseBox::press(window));
        EXPECT_EQ(script.texts(), QStringList{kDiscard});
        ASSERT_TRUE(guard);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(stillShown());
        script.clear();
        script.answer(vb::vbYes);
        ASSERT_TRUE(CloseBox::press(window));
        EXPECT_EQ(script.texts(), QStringList{kDiscard});
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
        script.clear();
    }

    /// The lines the module got that write or store table rows or parameters.
    QStringList writes() {
        QStringList lines;
        for (const QString& line : host.engine().receivedLines())
            if (line.contains(QLatin1Char('=')) || line.contains(QLatin1String("STORE")) ||
                line.endsWith(QLatin1String("RES")))
                lines << line;
        return lines;
    }
};

TEST_F(CloseBoxes, EachWindowAsksAndDownloadNewSendsOnlyWhatTheProjectMarked) {
    // Step 2 was applied and is still to be downloaded: the project holds DONE at I+45.000.
    trigger("mnuToolsIndexerPosition");
    auto* position = windowOf<frmPosition>("frmPosition");
    ASSERT_NE(position, nullptr);
    const QStringList done = {"DONE", "I+45.000", "10.000", "-", "1.000", "NNNNN", "IT100", "1", "END"};
    for (int i = 0; i < done.size(); ++i)
        ASSERT_TRUE(position->vsFG()->enterText(3, Col::Label + i, done[i])) << i;
    position->cmdOK()->click();
    ASSERT_EQ(project().WhatIsDirty(), QStringLiteral("Index Position table"));
    goOnline();

    // Zone 5 = 120 / 130, closed by the close box.
    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->vsFG()->enterText(6, ZoneColumn::Lower, QStringLiteral("120")));
    ASSERT_TRUE(zone->vsFG()->enterText(6, ZoneColumn::Upper, QStringLiteral("130")));
    closeAnsweringNoThenYes(zone, [&] {
        return zone->vsFG()->cellText(6, ZoneColumn::Upper) == QLatin1String("130.000") &&
               zone->cmdApply()->isEnabled();
    });
    ASSERT_FALSE(HasFatalFailure());
    trigger("mnuToolsIndexerZone");
    EXPECT_EQ(zone->vsFG()->cellText(6, ZoneColumn::Lower), QString());
    EXPECT_EQ(zone->vsFG()->cellText(6, ZoneColumn::Upper), QString());
    EXPECT_FALSE(zone->cmdApply()->isEnabled());
    zone->cmdCancel()->click();

    // A jog speed, the same way.
    trigger("mnuToolsIndexerJog");
    auto* jog = windowOf<frmJog>("frmJog");
    ASSERT_NE(jog, nullptr);
    ASSERT_TRUE(jog->vsFG()->enterText(3, JogColumn::Speed, QStringLiteral("25")));
    closeAnsweringNoThenYes(jog, [&] { return jog->cmdApply()->isEnabled(); });
    ASSERT_FALSE(HasFatalFailure());

    // Pn808 from Disabled to IN0.
    trigger("mnuToolsIndexerFlexibleIO");
    frmProperties* flexible = flexibleIO();
    ASSERT_NE(flexible, nullptr);
    const int pn808 = flexibleRow(QStringLiteral("Pn808"));
    ASSERT_GT(pn808, 0);
    const QString disabled = flexible->vsFG()->cellText(pn808, frmProperties::ValueColumn);
    ASSERT_TRUE(flexible->vsFG()->enterText(pn808, frmProperties::ValueColumn, QStringLiteral("IN0")));
    closeAnsweringNoThenYes(flexible, [&] {
        return flexible->vsFG()->cellText(pn808, frmProperties::ValueColumn) == QLatin1String("IN0");
    });
    ASSERT_FALSE(HasFatalFailure());
    trigger("mnuToolsIndexerFlexibleIO");
    EXPECT_EQ(flexible->vsFG()->cellText(pn808, frmProperties::ValueColumn), disabled);
    EXPECT_FALSE(flexible->cmdApply()->isEnabled());
    flexible->cmdCancel()->click();

    // Step 2 to I+30.000, labelled FERTIG.
    trigger("mnuToolsIndexerPosition");
    ASSERT_TRUE(position->vsFG()->enterText(3, Col::Position, QStringLiteral("I+30.000")));
    ASSERT_TRUE(position->vsFG()->enterText(3, Col::Label, QStringLiteral("FERTIG")));
    closeAnsweringNoThenYes(position, [&] {
        return position->vsFG()->cellText(3, Col::Label) == QLatin1String("FERTIG") &&
               position->cmdApply()->isEnabled();
    });
    ASSERT_FALSE(HasFatalFailure());
    trigger("mnuToolsIndexerPosition");
    EXPECT_EQ(position->vsFG()->cellText(3, Col::Label), QStringLiteral("DONE"));
    EXPECT_EQ(position->vsFG()->cellText(3, Col::Position), QStringLiteral("I+45.000"));
    EXPECT_FALSE(position->cmdApply()->isEnabled());
    position->cmdCancel()->click();

    // Download New names and sends what the project holds and has marked: the step as applied.
    EXPECT_EQ(project().WhatIsDirty(), QStringLiteral("Index Position table"));
    script.clear();
    script.acceptAll();
    trigger("mnuToolsDownloadNew");
    const QStringList shown = script.texts();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().contains(QLatin1String("\rIndex Position table\r")))
        << shown.first().toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!"));
    EXPECT_EQ(writes(),
              (QStringList{"0POST2=I+45000", "0SPDT2=600", "0RDSTT2=-", "0RSPDT2=60", "0POUTT2=NNNNN",
                           "0EVENTT2=IT100", "0LOOPT2=1", "0NEXTT2=END", "0PGMSTORE"}));
    EXPECT_EQ(project().WhatIsDirty(), QString());
}

// Closing the project (another one opened) or the program asks for each window that holds changes;
// No keeps the window and the project open. A module switch asks once, in its own words, and drops
// the changes.
TEST_F(CloseBoxes, TheProjectsCloseAndTheExitAskAndNoKeepsThemAModuleSwitchDropsTheChanges) {
    const QString file = project().FileName();
    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1")));
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("2")));

    // File > New: the windows are to go, the zone's changes are kept.
    script.choosePath(dir.filePath(QStringLiteral("Other")));
    script.answer(vb::vbOK).answer(vb::vbNo);
    trigger("mnuFileNew");
    EXPECT_EQ(script.texts(),
              (QStringList{"All module forms will be unloaded.\rDo you wish to proceed?", kDiscard}));
    EXPECT_EQ(project().FileName(), file);
    EXPECT_TRUE(zone->isVisible());
    EXPECT_EQ(zone->vsFG()->cellText(1, ZoneColumn::Upper), QStringLiteral("2.000"));

    // Exit: the same question, and No keeps the program running.
    script.clear();
    script.answer(vb::vbNo);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script.texts(), QStringList{kDiscard});
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(zone->isVisible());
    EXPECT_EQ(project().FileName(), file);

    // A module switch says that uncommitted data will be lost; OK drops it without another question.
    script.clear();
    script.answer(vb::vbOK);
    w->modules().mnuModuleEditor_Click();
    EXPECT_EQ(script.texts(), QStringList{"All opened tool windows will be unloaded prior to switching "
                                          "modules.\rUncommitted data will lost.  Do you wish to proceed?"});
    EXPECT_FALSE(zone->isVisible());
    EXPECT_EQ(project().Zone()->GetBlockMatrix().cell(ZoneColumn::Upper, 1), QString());
    EXPECT_FALSE(project().Zone()->IsDirty());
    EXPECT_FALSE(project().HoldsUnsavedChanges());

    // With the changes answered Yes at the project's close, the other project opens.
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerZone");
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1")));
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("2")));
    script.clear();
    script.choosePath(dir.filePath(QStringLiteral("Another")));
    script.answer(vb::vbOK).answer(vb::vbYes);
    script.acceptAll();
    trigger("mnuFileNew");
    EXPECT_EQ(script.texts().mid(0, 2),
              (QStringList{"All module forms will be unloaded.\rDo you wish to proceed?", kDiscard}));
    EXPECT_NE(project().FileName(), file);
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
}

// The close box of the parameter editor and of gain tuning, which are modal, asks as Cancel does
// while a typed value is pending: No keeps the window with it, Yes drops it, and the window opens
// again on what the project holds, with nothing left to apply or to download.
TEST_F(CloseBoxes, TheEditorAndGainTuningAskAndYesLeavesTheProjectsValue) {
    goOnline();
    const QString held = project().Editor()->GetParameterValue(QStringLiteral("Pn100"));
    ASSERT_FALSE(held.isEmpty());
    ASSERT_NE(held, QStringLiteral("55"));
    const struct {
        const char* name;
        void (ModuleController::*module)();
        const char* command;
        const char* type;
    } windows[] = {
        {"Parameter Editor", &ModuleController::mnuModuleEditor_Click, "mnuToolsEditor", "frmEditor"},
        {"Gain Tuning", &ModuleController::mnuModuleTuning_Click, "mnuToolsTuning", "frmTuning"},
    };
    const auto gridOf = [](QWidget* window) -> BlockMatrixGrid* {
        if (auto* editor = qobject_cast<frmEditor*>(window))
            return editor->vsFG();
        if (auto* tuning = qobject_cast<frmTuning*>(window))
            return tuning->vsFG();
        return nullptr;
    };
    const auto applyOf = [](QWidget* window) -> QPushButton* {
        if (auto* editor = qobject_cast<frmEditor*>(window))
            return editor->cmdApply();
        if (auto* tuning = qobject_cast<frmTuning*>(window))
            return tuning->cmdApply();
        return nullptr;
    };
    const auto pn100Row = [](BlockMatrixGrid* grid) {
        for (int row = 1; row <= grid->rows(); ++row)
            if (grid->cellText(row, 1) == QLatin1String("Pn100"))
                return row;
        return 0;
    };
    for (const auto& c : windows) {
        SCOPED_TRACE(c.name);
        (w->modules().*c.module)();
        script.clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* window = WindowList::findByType(QString::fromLatin1(c.type));
            ASSERT_NE(window, nullptr);
            BlockMatrixGrid* grid = gridOf(window);
            ASSERT_NE(grid, nullptr);
            const int row = pn100Row(grid);
            ASSERT_GT(row, 0);
            ASSERT_TRUE(grid->enterText(row, 3, QStringLiteral("55")));
            script.answer(vb::vbNo);
            ASSERT_TRUE(CloseBox::press(window));
            EXPECT_EQ(script.texts(), QStringList{kDiscard});
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(grid->cellText(row, 3), QStringLiteral("55"));
            script.answer(vb::vbYes);
            ASSERT_TRUE(CloseBox::press(window));
            EXPECT_FALSE(window->isVisible());
            shown = true;
        });
        trigger(c.command);
        ASSERT_TRUE(shown);
        EXPECT_EQ(script.texts(), QStringList(2, kDiscard));
        EXPECT_EQ(project().Editor()->GetParameterValue(QStringLiteral("Pn100")), held);

        // Opened again: the project's value, nothing to apply; Cancel then closes without a question.
        script.clear();
        bool reopened = false;
        QTimer::singleShot(0, [&] {
            QWidget* window = WindowList::findByType(QString::fromLatin1(c.type));
            ASSERT_NE(window, nullptr);
            BlockMatrixGrid* grid = gridOf(window);
            EXPECT_EQ(grid->cellText(pn100Row(grid), 3), held);
            EXPECT_FALSE(applyOf(window)->isEnabled());
            ASSERT_TRUE(CloseBox::press(window));
            EXPECT_FALSE(window->isVisible());
            reopened = true;
        });
        trigger(c.command);
        ASSERT_TRUE(reopened);
        EXPECT_TRUE(script.texts().isEmpty());
    }
    script.clear();
    script.acceptAll();
    trigger("mnuToolsDownloadNew");
    EXPECT_EQ(shownSinceLastLook(),
              QStringList{QStringLiteral("No new changes have been committed!\rNew items "
                                         "must be changed and committed before download!")});
}

// Closing the project or the program with several windows holding changes asks for each of them in
// turn; each question comes with its own window active and in front of the others, so that the
// user sees which window's changes the answer is about.
TEST_F(CloseBoxes, EachQuestionAtTheProjectsCloseAndTheExitComesWithItsWindowInFront) {
    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1")));
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("2")));
    trigger("mnuToolsIndexerJog");
    auto* jog = windowOf<frmJog>("frmJog");
    ASSERT_NE(jog, nullptr);
    ASSERT_TRUE(jog->vsFG()->enterText(3, JogColumn::Speed, QStringLiteral("25")));
    trigger("mnuToolsIndexerFlexibleIO");
    frmProperties* flexible = flexibleIO();
    ASSERT_NE(flexible, nullptr);
    const int pn808 = flexibleRow(QStringLiteral("Pn808"));
    ASSERT_GT(pn808, 0);
    ASSERT_TRUE(flexible->vsFG()->enterText(pn808, frmProperties::ValueColumn, QStringLiteral("IN0")));
    const QList<QWidget*> edited = {zone, jog, flexible};
    for (QWidget* window : edited)
        ASSERT_TRUE(dynamic_cast<ToolWindow*>(window)->NotCommitted()) << window->objectName().toStdString();

    // At each question: the window being closed, the one in front of the others in the document
    // area, and the active one.
    CloseWatch watch(edited);
    struct Seen {
        QWidget* closing;
        QWidget* inFront;
        QWidget* active;
    };
    QList<Seen> seen;
    script.whenShown([&](const MessageRecord& record) {
        if (record.text != kDiscard)
            return;
        const QList<QMdiSubWindow*> stack = w->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QMdiSubWindow* active = w->mdiArea()->activeSubWindow();
        seen.append({watch.closing, stack.isEmpty() ? nullptr : stack.last()->widget(),
                     active ? active->widget() : nullptr});
    });
    const auto expectEachInFront = [&] {
        for (int i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(edited.contains(seen[i].closing));
            EXPECT_EQ(seen[i].inFront, seen[i].closing) << "another window in front";
            EXPECT_EQ(seen[i].active, seen[i].closing) << "another window active";
        }
    };
    const auto activate = [&](QWidget* window) {
        w->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    };

    // The exit asks for the windows in their frames' order; the last of them is the active one, so
    // that the first is not in front by chance. No keeps the program and that window.
    const QList<QMdiSubWindow*> frames = w->mdiArea()->subWindowList();
    ASSERT_EQ(frames.size(), 3);
    activate(frames.last()->widget());
    script.clear();
    script.answer(vb::vbNo);
    EXPECT_FALSE(w->close());
    ASSERT_EQ(script.texts(), QStringList{kDiscard});
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].closing, frames.first()->widget());
    expectEachInFront();

    // The project's close (File > New) asks for the three in the order they were loaded, the last of
    // them active; Yes to each, and the new project opens.
    QWidget* loadedLast = nullptr;
    for (const WindowList::Entry& entry : WindowList::loaded())
        if (edited.contains(entry.window))
            loadedLast = entry.window;
    ASSERT_NE(loadedLast, nullptr);
    activate(loadedLast);
    seen.clear();
    script.clear();
    script.choosePath(dir.filePath(QStringLiteral("Other")));
    script.answer(vb::vbOK).answer(vb::vbYes).answer(vb::vbYes).answer(vb::vbYes);
    script.acceptAll();
    trigger("mnuFileNew");
    EXPECT_EQ(script.texts().mid(0, 4),
              (QStringList{"All module forms will be unloaded.\rDo you wish to proceed?", kDiscard, kDiscard,
                           kDiscard}));
    ASSERT_EQ(seen.size(), 3);
    QList<QWidget*> asked;
    for (const Seen& one : std::as_const(seen))
        asked << one.closing;
    for (QWidget* window : edited)
        EXPECT_TRUE(asked.contains(window)) << window->objectName().toStdString();
    expectEachInFront();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    script.whenShown({});
}

// File > New asks its first question after boxes of its own (the file dialog, "All module forms
// will be unloaded."), each of which takes the focus from the main window; the window system gives
// it back when the main window is active again, and the focus goes back to the widget that last
// had it. The question about a window with changes comes with that window in front once the main
// window is active again, not with the unedited window the user was in before.
TEST_F(CloseBoxes, NewAsksWithTheEditedWindowInFrontAfterItsOwnBoxes) {
    trigger("mnuToolsIndexerFlexibleIO");
    frmProperties* flexible = flexibleIO();
    ASSERT_NE(flexible, nullptr);
    const int pn808 = flexibleRow(QStringLiteral("Pn808"));
    ASSERT_GT(pn808, 0);
    ASSERT_TRUE(flexible->vsFG()->enterText(pn808, frmProperties::ValueColumn, QStringLiteral("IN0")));
    trigger("mnuToolsIndexerInterface");
    PropertyGroupFrame* group = PropertyGroupFrame::of(project().Interface());
    ASSERT_NE(group, nullptr);
    auto* unedited = static_cast<frmProperties*>(group->Window());
    ASSERT_NE(unedited, nullptr);
    ASSERT_FALSE(unedited->NotCommitted());
    // The user works in the unedited window: it is in front and holds the focus.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    unedited->vsFG()->setFocus();
    ASSERT_EQ(w->mdiArea()->activeSubWindow()->widget(), unedited);

    struct Seen {
        QWidget* inFront;
        QWidget* active;
    };
    QList<Seen> seen;
    script.whenShown([&](const MessageRecord& record) {
        if (record.text != kDiscard)
            return;
        // What shows once the main window is active again and the area has taken the activation,
        // as it is under the box.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }));
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> stack = w->mdiArea()->subWindowList(QMdiArea::StackingOrder);
        QMdiSubWindow* active = w->mdiArea()->activeSubWindow();
        seen.append(
            Seen{stack.isEmpty() ? nullptr : stack.last()->widget(), active ? active->widget() : nullptr});
    });
    script.clear();
    script.takeFocus();
    script.choosePath(dir.filePath(QStringLiteral("Other")));
    script.answer(vb::vbOK).answer(vb::vbYes);
    script.acceptAll();
    trigger("mnuFileNew");
    script.whenShown({});
    script.takeFocus(false);
    EXPECT_EQ(script.texts().mid(0, 2),
              (QStringList{"All module forms will be unloaded.\rDo you wish to proceed?", kDiscard}));
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].inFront, flexible) << "another window in front";
    EXPECT_EQ(seen[0].active, flexible) << "another window active";
}

} // namespace
