// The program under faults it cannot prevent: the link failing in the middle of Download All, and
// a file that is not a project, opened with every child of a project present.

#include "e2e/ProgramFixture.h"
#include "support/KindSignals.h"

#include "platform/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>

namespace {

const QString kDownloadError = QStringLiteral("Error downloading data to controller!");

class DownloadAllFault : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        file = newProject(QStringLiteral("Axis1"));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        fillTables(*w->state().CurrentProject());
        if (HasFatalFailure())
            return;
        trigger("mnuFileSave");
        saved = digest(file + QStringLiteral(".qdx"));
        ASSERT_FALSE(saved.isEmpty());
        goOnline();
    }

    /// Download All, the question answered OK, every later box with OK; the texts shown.
    QStringList downloadAll() {
        script.answer(vb::vbOK);
        script.acceptAll();
        w->menus().menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
        return script.texts();
    }

    /// Rows of `table` the module has stored (flag "0") and rows still waiting ("1"); any other
    /// flag is a damaged row.
    void expectSentThenMarked(const QString& table, int expectedSent, int rows) {
        const QStringList flags = storedFlags(table);
        ASSERT_EQ(flags.size(), rows) << table.toStdString();
        const int sent = int(flags.indexOf(QStringLiteral("1")));
        EXPECT_EQ(sent < 0 ? rows : sent, expectedSent) << table.toStdString();
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(flags[row], row < expectedSent ? QStringLiteral("0") : QStringLiteral("1"))
                << table.toStdString() << " row " << row + 1;
    }

    QString file;
    QByteArray saved;
};

/// The fault, and where it strikes: inside row `row` of the table whose downloading event is
/// kind is `table`, after the row's first `after` command lines.
struct FaultCase {
    const char* name;
    void (FakeQx410Engine::*arm)(int);
    ChildKind table;
    int row;
    int after;
    int indexSent, jogSent, zoneSent; ///< rows each table has in the module's stored memory afterwards
};

class DownloadAllFaults : public DownloadAllFault, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DownloadAllFaults, EndWithTheErrorLeavingEveryUnsentRowMarkedAndTheFileAsSaved) {
    const FaultCase& c = GetParam();
    QObject::connect(KindSignals::of(w->state().CurrentProject(), c.table), &KindSignals::downloading, w,
                     [&](qint16 row, qint16) {
                         if (row == c.row)
                             (host.engine().*c.arm)(c.after);
                     });
    // As the windows leave a project whose every item has changed.
    w->state().CurrentProject()->SetAllIsDirty();

    const QStringList shown = downloadAll();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), kDownloadError) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.count(kDownloadError), 1);
    expectSentThenMarked(QStringLiteral("tblPosition"), c.indexSent, IndexColumn::Rows);
    expectSentThenMarked(QStringLiteral("tblJog"), c.jogSent, 16);
    expectSentThenMarked(QStringLiteral("tblZone"), c.zoneSent, 32);
    EXPECT_EQ(w->state().Procedure(), nullptr);
    // Nothing reached the parameters or the mechanical system, and the table that failed is not in
    // step either: Download New would send them all.
    EXPECT_TRUE(w->state().CurrentProject()->Editor()->IsDirty());
    EXPECT_TRUE(w->state().CurrentProject()->MechanicalSystem()->IsDirty());
    EXPECT_TRUE(w->state().CurrentProject()->Zone()->IsDirty());
    EXPECT_EQ(digest(file + QStringLiteral(".qdx")), saved) << "the project file stays as saved";

    if (c.arm != &FakeQx410Engine::setUnplugAfter) {
        EXPECT_TRUE(w->state().IsOnline()); // a silent module is no lost link
        return;
    }
    // The hang-up took the program offline; with the line back, Online reconnects.
    EXPECT_FALSE(w->state().IsOnline());
    EXPECT_EQ(w->sbStatusBar()->panelPictureKey(), QStringLiteral("Offline"));
    EXPECT_EQ(w->sbStatusBar()->panelText(2), QString());
    host.stop();
    ASSERT_TRUE(host.start()) << host.errorString().toStdString();
    host.installAsPort(1);
    script.clear();
    goOnline();
    EXPECT_EQ(w->sbStatusBar()->panelPictureKey(), QStringLiteral("Online"));
    EXPECT_TRUE(script.texts().isEmpty()) << script.texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    InTheMiddle, DownloadAllFaults,
    ::testing::Values(FaultCase{"silence_in_the_index_table", &FakeQx410Engine::setSilenceAfter,
                                ChildKind::Position, 41, 2, 0, 0, 0},
                      FaultCase{"unplug_in_the_index_table", &FakeQx410Engine::setUnplugAfter,
                                ChildKind::Position, 64, 3, 0, 0, 0},
                      FaultCase{"unplug_in_the_zone_table", &FakeQx410Engine::setUnplugAfter, ChildKind::Zone,
                                17, 0, 128, 16, 0}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

class NotAProject : public RunningProgram {};

TEST_F(NotAProject, IsRefusedWithOneMessageLeavingNoWorkingCopyAndTheFileUntouched) {
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"text",
         [](const QString& path) {
             QFile f(path);
             return f.open(QIODevice::WriteOnly) && f.write("Axis 1 notes\nnot a project\n") > 0;
         }},
        {"database without the project tables",
         [](const QString& path) {
             bool ok = false;
             {
                 QSqlDatabase db =
                     QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
                 db.setDatabaseName(path);
                 QSqlQuery q(db);
                 ok = db.open() &&
                      q.exec(QStringLiteral("CREATE TABLE tblMisc (PropertyName TEXT, value TEXT)")) &&
                      q.exec(QStringLiteral("CREATE TABLE notes (line TEXT)"));
                 db.close();
             }
             QSqlDatabase::removeDatabase(QStringLiteral("other"));
             return ok;
         }},
    };
    // A project is open first: its working copy must go, the refused file must not stay as one.
    const QString axis1 = newProject(QStringLiteral("Axis1"));
    ASSERT_NE(w->state().CurrentProject(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'_') + QStringLiteral(".qdx"));
        ASSERT_TRUE(c.make(path));
        const QByteArray before = digest(path);
        script.clear();
        script.acceptAll();
        script.choosePath(path);
        w->menus().menuItem(QStringLiteral("mnuFileOpen"))->trigger();
        const QStringList shown = script.texts();
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Error reading databases!")))
            << shown[0].toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files).isEmpty());
        EXPECT_EQ(digest(path), before);
        EXPECT_TRUE(w->sbStatusBar()->panelText(1).endsWith(QStringLiteral("cannot be opened.")));
    }
    EXPECT_TRUE(QFile::exists(axis1 + QStringLiteral(".qdx")));
}

} // namespace
