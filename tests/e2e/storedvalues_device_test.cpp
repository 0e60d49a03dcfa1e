// Values read from a project file are held to the rules of typed values: a file edited by hand
// or damaged is named once when it opens and its bad values never reach the module; a file the
// program wrote itself opens without a word.

#include "e2e/ProgramFixture.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <utility>

namespace {

const QString kOpenHeading = QStringLiteral("The project file holds values that are not valid:");

class StoredValues : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        file = newProject(QStringLiteral("Axis1")) + QStringLiteral(".qdx");
        ASSERT_NE(w->CurrentProject(), nullptr);
        fillTables(*w->CurrentProject());
        if (HasFatalFailure())
            return;
        w->CurrentProject()->setNeedsSaving(true);
        trigger("mnuFileSave");
    }

    /// Opens `path` as the command line names it; the boxes it shows.
    QStringList openNamed(const QString& path) {
        script.clear();
        script.acceptAll();
        EXPECT_TRUE(w->CommandLineOpenProject(path));
        const QStringList shown = script.texts();
        script.clear();
        script.acceptAll(false);
        return shown;
    }

    /// Runs each statement with its bound values on the closed project file, as a hand edit does.
    void editFile(const QList<std::pair<QString, QVariantList>>& statements) {
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("hand"));
            db.setDatabaseName(file);
            ok = db.open();
            for (const auto& [sql, values] : statements) {
                QSqlQuery q(db);
                ok = ok && q.prepare(sql);
                for (const QVariant& v : values)
                    q.addBindValue(v);
                ok = ok && q.exec();
                EXPECT_TRUE(ok) << sql.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("hand"));
        ASSERT_TRUE(ok);
    }

    QString file;
};

} // namespace

TEST_F(StoredValues, AFileTheProgramWroteOpensWithoutAWord) {
    // Filled, downloaded (which marks every row sent) and saved again.
    goOnline();
    w->CurrentProject()->SetAllIsDirty();
    // The template's line rate differs from the program's default, so the download also tells
    // of the new rate.
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w->menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
    EXPECT_TRUE(script.texts().contains(QStringLiteral("Download All complete!")))
        << script.texts().join(u'|').toStdString();
    w->CurrentProject()->setNeedsSaving(true);
    trigger("mnuFileSave");
    trigger("mnuToolsOffline");

    // Reopened (the reopen question answered OK): nothing but the usual open.
    const QStringList shown = openNamed(file);
    EXPECT_EQ(shown.size(), 1) << shown.join(u'|').toStdString(); // the reopen question
    EXPECT_FALSE(shown.join(u'|').contains(kOpenHeading));
    EXPECT_EQ(w->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
    // A new project from the template, too.
    newProject(QStringLiteral("Axis2"));
    EXPECT_FALSE(script.texts().join(u'|').contains(kOpenHeading)) << script.texts().join(u'|').toStdString();
}

TEST_F(StoredValues, HandEditedValuesAreNamedOnceAndNeverSent) {
    // Another project is open while Axis1 is edited by hand.
    newProject(QStringLiteral("Other"));
    const QString million = QStringLiteral("A+") + QString(1000000, QLatin1Char('7'));
    editFile({
        {QStringLiteral("UPDATE tblPosition SET Position = ?, ControllerPosition = ? WHERE ID = 3"),
         {QStringLiteral("A+1e309"), QStringLiteral("A+1e309")}},
        {QStringLiteral("UPDATE tblPosition SET ControllerPosition = ? WHERE ID = 6"), {million}},
        {QStringLiteral("UPDATE tblMisc SET value = ? WHERE lower(PropertyName) = 'testrunspeed'"),
         {QStringLiteral("NaN")}},
        {QStringLiteral("UPDATE tblParameters SET value = ?, ControllerValue = ? WHERE pn = 'Pn100'"),
         {QStringLiteral("0x10"), QStringLiteral("0x10")}},
        {QStringLiteral("UPDATE tblJog SET Speed = ? WHERE ID = 4"),
         {QString::fromUtf8("\xef\xbc\x94\xef\xbc\x90.000")}},
        {QStringLiteral("UPDATE tblZone SET ControllerUpperLimit = ? WHERE ID = 2"), {QStringLiteral("1e3")}},
    });

    const QStringList shown = openNamed(file);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    const QString named = shown[0];
    EXPECT_TRUE(named.startsWith(kOpenHeading)) << named.toStdString();
    for (const QString& line :
         {QStringLiteral("tblPosition, step 2, field Position: \"A+1e309\""),
          QStringLiteral(
              "tblPosition, step 5, field ControllerPosition: \"A+777777777777777777777777777777777777"
              "77... (1000002 characters)\""),
          QStringLiteral("tblMisc, testrunspeed, field value: \"NaN\""),
          QStringLiteral("tblParameters, Pn100, field value: \"0x10\""),
          QStringLiteral("tblJog, Jog 3, field Speed: \"") +
              QString::fromUtf8("\xef\xbc\x94\xef\xbc\x90.000\""),
          QStringLiteral("tblZone, Zone 1, field ControllerUpperLimit: \"1e3\"")})
        EXPECT_TRUE(named.contains(line)) << line.toStdString() << "\n in: " << named.toStdString();
    EXPECT_EQ(w->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));

    // Download All sends the steps before the first bad one and stops there.
    goOnline();
    w->CurrentProject()->SetAllIsDirty();
    script.answer(vb::vbOK);
    script.acceptAll();
    w->menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
    const QStringList download = script.texts();
    ASSERT_GE(download.size(), 3) << download.join(u'|').toStdString();
    EXPECT_TRUE(download[1].contains(QStringLiteral("Download stopped before an invalid value was sent:")))
        << download[1].toStdString();
    EXPECT_TRUE(download[1].contains(QStringLiteral("tblPosition, step 2, field Position: \"A+1e309\"")))
        << download[1].toStdString();
    EXPECT_EQ(download.last(), QStringLiteral("Error downloading data to controller!"));
    const QStringList lines = host.engine().receivedLines();
    // Step 1 (A+2.000 at three decimals) went out.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.endsWith(QStringLiteral("POST1=A+2000"));
    })) << lines.join(u'|').toStdString();
    for (const QString& line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("e309"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("POST2"))) << line.toStdString();
        EXPECT_LT(line.size(), 40);
    }
}

// The parameter groups' own downloads ask the same question before a row: the gain tuning
// download stops before a device value the row's rule refuses.
TEST_F(StoredValues, TheTuningDownloadStopsBeforeAnInvalidDeviceValue) {
    newProject(QStringLiteral("Other"));
    editFile({{QStringLiteral("UPDATE tblParameters SET ControllerValue = ?, Dirty = '1' WHERE pn = 'Pn100'"),
               {QStringLiteral("0x10")}}});
    const QStringList shown = openNamed(file);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("tblParameters, Pn100, field ControllerValue: \"0x10\"")))
        << shown[0].toStdString();

    goOnline();
    script.acceptAll();
    w->TuningDownload();
    const QStringList texts = script.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
        return t.contains(QStringLiteral("Download stopped before an invalid value was sent:")) &&
               t.contains(QStringLiteral("Pn100"));
    })) << texts.join(u'|').toStdString();
    for (const QString& line : host.engine().receivedLines())
        EXPECT_FALSE(line.contains(QStringLiteral("0x10"))) << line.toStdString();
}

// The home offset the dialog keeps in the project is held to the dialog's rule too: an offset it
// wrote opens without a word, one that is no finite number is named.
TEST_F(StoredValues, TheHomeOffsetIsNamedWhenItIsNoNumber) {
    ASSERT_NE(w->CurrentProject()->Homing(), nullptr);
    EXPECT_TRUE(w->CurrentProject()->Homing()->SetHomingOffset(QStringLiteral("-2.500")));
    w->CurrentProject()->setNeedsSaving(true);
    trigger("mnuFileSave");
    QStringList shown = openNamed(file);
    EXPECT_FALSE(shown.join(u'|').contains(kOpenHeading)) << shown.join(u'|').toStdString();

    // Another project is open while Axis1 is edited by hand.
    int other = 0;
    for (const QString& value : {QStringLiteral("1e309"), QStringLiteral("NaN"), QStringLiteral("0x10")}) {
        newProject(QStringLiteral("Other%1").arg(++other));
        editFile({{QStringLiteral("UPDATE tblMisc SET value = ? WHERE lower(PropertyName) = 'homing offset'"),
                   {value}}});
        shown = openNamed(file);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(kOpenHeading)) << shown[0].toStdString();
        EXPECT_TRUE(
            shown[0].contains(QStringLiteral("tblMisc, homing offset, field value: \"") + value + u'"'))
            << shown[0].toStdString();
        EXPECT_EQ(w->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
    }
}
