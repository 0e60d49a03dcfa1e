// A day of commissioning one axis, start to exit, through the program's menus and windows against
// the fake module: every step relies on what the steps before it left behind.

#include "e2e/ProgramFixture.h"

#include "editor/frmEditor.h"
#include "indextable/IndexRowRules.h"
#include "indextable/frmPosition.h"
#include "mainwindow/WindowList.h"
#include "reports/ReportPrinter.h"
#include "shared/BlockMatrixGrid.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace {
using Col = IndexRowRules::GridColumn;

template <class Window> Window* windowOf(const char* type) {
    return qobject_cast<Window*>(WindowList::findByType(QString::fromLatin1(type)));
}

class CommissioningDay : public RunningProgram {
protected:
    void TearDown() override {
        ReportPrinter::setDialogHandler({});
        ReportPrinter::setInstalledProvider({});
        ReportPrinter::reset();
        RunningProgram::TearDown();
    }
    /// Boxes shown since the last look, and a fresh script that accepts every box.
    QStringList shownSinceLastLook() {
        const QStringList shown = script.texts();
        script.clear();
        script.acceptAll();
        return shown;
    }
    int editorRow(const QString& pn) const {
        const BlockMatrix table = w->CurrentProject()->Editor()->GetBlockMatrix();
        for (int row = 1; row <= table.Rows(); ++row)
            if (table.cell(ParameterColumn::Pn, row) == pn)
                return row;
        return 0;
    }
};

TEST_F(CommissioningDay, FromANewProjectToExit) {
    script.acceptAll();

    // ---- a new project ------------------------------------------------------------------------
    const QString file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
    ASSERT_NE(w->CurrentProject(), nullptr);
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Axis1 - Quindalore"));
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- an index step, a zone and a jog speed through their windows ---------------------------
    w->mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerPosition");
    auto* position = windowOf<frmPosition>("frmPosition");
    ASSERT_NE(position, nullptr);
    const QStringList feed = {"Feed", "I+12.500", "10.000", "-", "1.000", "ANNNN", "IT100", "7", "END"};
    for (int i = 0; i < feed.size(); ++i)
        ASSERT_TRUE(position->vsFG()->enterText(1, Col::Label + i, feed[i])) << i;
    position->cmdOK()->click();

    trigger("mnuToolsIndexerZone");
    auto* zone = windowOf<frmZone>("frmZone");
    ASSERT_NE(zone, nullptr);
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Lower, QStringLiteral("1.250")));
    ASSERT_TRUE(zone->vsFG()->enterText(1, ZoneColumn::Upper, QStringLiteral("3.000")));
    zone->cmdOK()->click();

    trigger("mnuToolsIndexerJog");
    auto* jog = windowOf<frmJog>("frmJog");
    ASSERT_NE(jog, nullptr);
    ASSERT_TRUE(jog->vsFG()->enterText(1, JogColumn::Speed, QStringLiteral("25.000")));
    jog->cmdOK()->click();
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- a parameter through the editor ---------------------------------------------------------
    w->mnuModuleEditor_Click();
    const int pn100 = editorRow(QStringLiteral("Pn100"));
    ASSERT_GT(pn100, 0);
    bool edited = false;
    QTimer::singleShot(0, [&] {
        auto* frm = windowOf<frmEditor>("frmEditor");
        ASSERT_NE(frm, nullptr);
        edited = frm->vsFG()->enterText(pn100, 3, QStringLiteral("55"));
        frm->cmdOK()->click();
    });
    trigger("mnuToolsEditor");
    EXPECT_TRUE(edited);
    EXPECT_EQ(w->CurrentProject()->Editor()->GetBlockMatrix().cell(ParameterColumn::Value, pn100),
              QStringLiteral("55"));

    // ---- save ------------------------------------------------------------------------------------
    EXPECT_TRUE(w->CurrentProject()->ProjectNeedsSaving());
    trigger("mnuFileSave");
    EXPECT_FALSE(w->CurrentProject()->ProjectNeedsSaving());
    const QByteArray saved = digest(file);
    EXPECT_EQ(shownSinceLastLook(), QStringList());

    // ---- online, Download All ------------------------------------------------------------------
    goOnline();
    // The template's Pn800 would turn the module's echo off at its restart.
    host.engine().injectFault(QStringLiteral("PRM800=*"),
                              {FakeQx410Engine::Fault::RawReply, QStringLiteral("0OK")});
    script.answer(vb::vbOK);
    trigger("mnuToolsDownloadAll");
    QStringList shown = shownSinceLastLook();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download All complete!")) << shown.join(u'|').toStdString();
    EXPECT_EQ(host.engine().storedIndexField(0, 1), QStringLiteral("I+12500"));
    EXPECT_EQ(host.engine().storedJogSpeed(0), QStringLiteral("1500"));
    EXPECT_EQ(host.engine().storedZoneLimit(0, 1), QStringLiteral("1250"));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("100")), QStringLiteral("55"));
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).count(QStringLiteral("1")), 0);
    EXPECT_FALSE(w->CurrentProject()->IsDirty());
}

} // namespace
