// Windows closed other than by their buttons, in the running program against the fake module: the
// close box of a zone, jog, index or property-group window asks as Cancel does while the window
// holds changes, and a window opened again shows what the project holds; Download New then lists
// and sends only what the project has marked. Closing the project or the program asks the same
// question for each window with changes, and No keeps both; a module switch, whose own question
// says that uncommitted data will be lost, drops the changes without another.

#include "e2e/ProgramFixture.h"
#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "indextable/IndexRowRules.h"
#include "mainwindow/ModuleController.h"
#include "support/CloseBox.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>

namespace {

using Col = IndexRowRules::GridColumn;

const QString kDiscard =
    QStringLiteral("Modified values will be lost if changes are cancelled!\rDo you wish to discard changes?");

class CloseBoxes : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        script.acceptAll();
        newProject(QStringLiteral("Axis1"));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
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

} // namespace
