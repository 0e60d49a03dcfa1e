// Pn833 and Pn834 exist only on option firmware version 3 or later. When the module refuses the
// firmware query, a download holds them back: it must say so instead of "complete", and Download
// New must offer them again until the module has them.

#include "e2e/ProgramFixture.h"

#include <algorithm>

namespace {

class FirmwareRows : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        newProject(QStringLiteral("Axis1"));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        // Both changed in the project and not yet downloaded.
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (const char* pn : {"Pn833", "Pn834"}) {
            ASSERT_TRUE(rs.FindFirst(QStringLiteral("pn"), QLatin1String(pn))) << pn;
            rs.Edit();
            rs.setField(QStringLiteral("Dirty"), QStringLiteral("1"));
            rs.Update();
        }
        rs.Close();
        db.Close();
        goOnline();
    }

    bool moduleGot(const char* write) {
        const QStringList lines = host.engine().receivedLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.contains(QLatin1String(write)); });
    }
};

TEST_F(FirmwareRows, HeldBackForARefusedFirmwareQueryAreNamedAndOfferedUntilSent) {
    FakeQx410Engine::Fault refuse;
    refuse.kind = FakeQx410Engine::Fault::DeviceError;
    refuse.text = QLatin1String(FakeQx410Engine::OutOfRange);
    host.engine().injectFault(QStringLiteral("VER"), refuse);

    QStringList shown = download("mnuToolsDownloadAll");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download All complete, except Pn833, Pn834!"))
        << shown.join(u'|').toStdString();
    EXPECT_EQ(script.boxes().last().icon(), vb::vbExclamation);
    EXPECT_FALSE(moduleGot("PRM833="));
    EXPECT_FALSE(moduleGot("PRM834="));
    EXPECT_EQ(w->state().CurrentProject()->WhatIsDirty(), QStringLiteral("All parameters"));

    // Still refused: offered, held back and named again.
    shown = download("mnuToolsDownloadNew");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().contains(QStringLiteral("All parameters"))) << shown.first().toStdString();
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete, except Pn833, Pn834!"));

    // The module answers again: both go, and nothing is left.
    host.engine().clearFaults();
    shown = download("mnuToolsDownloadNew");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("Download New complete!")) << shown.join(u'|').toStdString();
    EXPECT_TRUE(moduleGot("PRM833="));
    EXPECT_TRUE(moduleGot("PRM834="));
    shown = download("mnuToolsDownloadNew");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("No new changes have been committed!")))
        << shown.first().toStdString();
}

} // namespace
