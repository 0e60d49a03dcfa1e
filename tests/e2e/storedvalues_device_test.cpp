// Values read from a project file are held to the rules of typed values: a file edited by hand
// or damaged is named once when it opens and its bad values never reach the module; a file the
// program wrote itself opens without a word.

#include "e2e/ProgramFixture.h"
#include "mechanical/MechanicalSystemRecord.h"

#include <QFile>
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
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        fillTables(*w->state().CurrentProject());
        if (HasFatalFailure())
            return;
        w->state().CurrentProject()->setNeedsSaving(true);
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
    w->state().CurrentProject()->SetAllIsDirty();
    // The template's line rate differs from the program's default, so the download also tells
    // of the new rate.
    script.answer(vb::vbOK).answer(vb::vbOK).answer(vb::vbOK);
    w->menus().menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
    EXPECT_TRUE(script.texts().contains(QStringLiteral("Download All complete!")))
        << script.texts().join(u'|').toStdString();
    w->state().CurrentProject()->setNeedsSaving(true);
    trigger("mnuFileSave");
    trigger("mnuToolsOffline");

    // Reopened: nothing but the usual open (saved, so not even the reopen question).
    const QStringList shown = openNamed(file);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_FALSE(shown.join(u'|').contains(kOpenHeading));
    EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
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
        {QStringLiteral("UPDATE tblParameters SET ControllerValue = ? WHERE pn = 'Pn82B'"),
         {QStringLiteral("0")}},
        {QStringLiteral("UPDATE tblParameters SET value = ?, ControllerValue = ? WHERE pn = 'Pn82E'"),
         {QStringLiteral("0x01"), QStringLiteral("0x01")}},
        {QStringLiteral("UPDATE tblParameters SET ControllerValue = ? WHERE pn = 'Pn82F'"),
         {QStringLiteral("00065536")}},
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
          QStringLiteral("tblZone, Zone 1, field ControllerUpperLimit: \"1e3\""),
          QStringLiteral("tblParameters, Pn82B, field ControllerValue: \"0\""),
          QStringLiteral("tblParameters, Pn82E, field value: \"0x01\""),
          QStringLiteral("tblParameters, Pn82F, field ControllerValue: \"00065536\"")})
        EXPECT_TRUE(named.contains(line)) << line.toStdString() << "\n in: " << named.toStdString();
    EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));

    // Download All sends the steps before the first bad one and stops there, saying so.
    goOnline();
    w->state().CurrentProject()->SetAllIsDirty();
    script.answer(vb::vbOK);
    script.acceptAll();
    w->menus().menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
    const QStringList download = script.texts();
    ASSERT_GE(download.size(), 3) << download.join(u'|').toStdString();
    EXPECT_TRUE(
        download[1].contains(QStringLiteral("Download stopped before an invalid value was sent:\r"
                                            "step 2 holds \"A+1e309\" (tblPosition, field Position).\r"
                                            "Sent to the controller: Index Table before step 2.\r"
                                            "Not sent: step 2 and the rest of Index Table; ")))
        << download[1].toStdString();
    EXPECT_TRUE(download[1].endsWith(QStringLiteral("; the reset of the controller.")))
        << download[1].toStdString();
    EXPECT_EQ(download.last(), QStringLiteral("Error downloading data to controller!"));
    // The status shows the failure, not the row the download stopped at.
    EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Index Table Download Failed"));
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

// Download New stops before the bad value too: its box names the parameter by number and name,
// and what went to the controller before it and what did not.
TEST_F(StoredValues, DownloadNewStopsBeforeAnInvalidValueAndSaysWhatWasSent) {
    newProject(QStringLiteral("Other"));
    editFile(
        {{QStringLiteral("UPDATE tblPosition SET Dirty = '0'"), {}},
         {QStringLiteral("UPDATE tblJog SET Dirty = '0'"), {}},
         {QStringLiteral("UPDATE tblParameters SET Dirty = '0'"), {}},
         {QStringLiteral("UPDATE tblParameters SET Dirty = '1' WHERE pn IN ('Pn100', 'Pn103', 'Pn104', "
                         "'Pn105')"),
          {}},
         // What an upload that took a module's 7 used to leave in a project.
         {QStringLiteral("UPDATE tblParameters SET value = '7', ControllerValue = '7' WHERE pn = 'Pn105'"),
          {}}});
    const QStringList shown = openNamed(file);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("tblParameters, Pn105, field value: \"7\"")))
        << shown[0].toStdString();

    goOnline();
    script.answer(vb::vbOK);
    script.acceptAll();
    w->menus().menuItem(QStringLiteral("mnuToolsDownloadNew"))->trigger();
    const QStringList texts = script.texts();
    ASSERT_EQ(texts.size(), 3) << texts.join(u'|').toStdString();
    const QString box = texts[1];
    EXPECT_TRUE(box.startsWith(QStringLiteral(
        "clsEditor.Download: Download stopped before an invalid value was sent:\r"
        "Pn105 2nd Speed Loop Integral Time Constant holds \"7\" (tblParameters, field value).\r"
        "Sent to the controller: Zone Table (stored in the controller); All Parameters up to Pn104.\r"
        "Not sent: Pn105 and the rest of All Parameters; ")))
        << box.toStdString();
    EXPECT_TRUE(box.endsWith(QStringLiteral("; the reset of the controller."))) << box.toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Error downloading data to controller!"));
    const QStringList lines = host.engine().receivedLines();
    const auto sent = [&lines](const char* command) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.contains(QLatin1String(command)); });
    };
    EXPECT_TRUE(sent("ZONEPT31=")) << lines.join(u'|').toStdString();
    EXPECT_TRUE(sent("PRM100=") && sent("PRM103=") && sent("PRM104=")) << lines.join(u'|').toStdString();
    EXPECT_FALSE(sent("PRM105") || sent("RES")) << lines.join(u'|').toStdString();
}

// A stored value a download refuses and no window can change (Pn104 = 0, as uploads used to store
// it) would stop every download for good: the open names it and gives the project the parameter's
// default, marked, so Download All goes through. Pn50A, which no download sends, stays named as
// stored.
TEST_F(StoredValues, AValueNoWindowCanMendTakesItsDefaultAtTheOpen) {
    newProject(QStringLiteral("Other"));
    editFile(
        {{QStringLiteral("UPDATE tblParameters SET Dirty = '0'"), {}},
         {QStringLiteral("UPDATE tblParameters SET value = '0', ControllerValue = '0' WHERE pn = 'Pn104'"),
          {}},
         {QStringLiteral("UPDATE tblParameters SET value = 'XYZ' WHERE pn = 'Pn50A'"), {}}});
    const QStringList shown = openNamed(file);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[0],
              kOpenHeading +
                  QStringLiteral(
                      "\rtblParameters, Pn50A, field value: \"XYZ\"\r\r"
                      "They are not sent to the controller until they are corrected in their "
                      "windows.\r\r"
                      "The project file holds values that are not valid and that no window can "
                      "correct; the project takes their defaults:\r"
                      "Pn104 2nd Speed Loop Gain holds \"0\" (tblParameters, field value), default 40\r\r"
                      "The defaults are marked for download; save the project to keep them."));
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Editor()->GetParameterValue(QStringLiteral("Pn104")), QStringLiteral("40"));
    EXPECT_TRUE(project->ProjectNeedsSaving());
    const auto pn104 = [project] {
        Database db = Database::open(project->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        QStringList fields;
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == QLatin1String("Pn104"))
                fields << rs.text(QStringLiteral("value")) << rs.text(QStringLiteral("ControllerValue"))
                       << rs.text(QStringLiteral("Dirty"));
        return fields;
    };
    EXPECT_EQ(pn104(), (QStringList{"40", "40", "1"}));

    goOnline();
    script.answer(vb::vbOK);
    script.acceptAll();
    w->menus().menuItem(QStringLiteral("mnuToolsDownloadAll"))->trigger();
    const QStringList texts = script.texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Download All complete!"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("104")), QStringLiteral("40"));
    EXPECT_EQ(pn104(), (QStringList{"40", "40", "0"}));
}

// The defaults the open took are the project's unsaved work: File > Save writes them into the
// file, and the next open finds nothing to name.
TEST_F(StoredValues, SaveKeepsTheDefaultsTheOpenTook) {
    newProject(QStringLiteral("Other"));
    editFile(
        {{QStringLiteral("UPDATE tblParameters SET value = '0', ControllerValue = '0' WHERE pn = 'Pn104'"),
          {}}});
    const QStringList shown = openNamed(file);
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    ASSERT_TRUE(shown[0].endsWith(QStringLiteral("save the project to keep them.")))
        << shown[0].toStdString();
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->NeedsSaving());

    script.clear();
    script.acceptAll();
    w->menus().menuItem(QStringLiteral("mnuFileSave"))->trigger();
    EXPECT_FALSE(project->NeedsSaving());

    newProject(QStringLiteral("Third"));
    const QStringList again = openNamed(file);
    EXPECT_TRUE(again.isEmpty()) << again.join(u'|').toStdString();
    EXPECT_EQ(w->state().CurrentProject()->Editor()->GetParameterValue(QStringLiteral("Pn104")),
              QStringLiteral("40"));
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
    EXPECT_EQ(w->sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Tuning Parameters Download Failed"));
    for (const QString& line : host.engine().receivedLines())
        EXPECT_FALSE(line.contains(QStringLiteral("0x10"))) << line.toStdString();
}

// The home offset the dialog keeps in the project is held to the dialog's rule too: an offset it
// wrote opens without a word, one that is no finite number is named.
TEST_F(StoredValues, TheHomeOffsetIsNamedWhenItIsNoNumber) {
    ASSERT_NE(w->state().CurrentProject()->Homing(), nullptr);
    EXPECT_TRUE(w->state().CurrentProject()->Homing()->SetHomingOffset(QStringLiteral("-2.500")));
    w->state().CurrentProject()->setNeedsSaving(true);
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
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
    }
}

// The mechanical system's record is held to the window's rules (N1 and N2 1 to 32767, the
// resolution 0 to 22, the type code's digits the lists offer) and to the form the program writes
// (checksum and measure halves of eight digits, a measure the window would take). A record the
// program's own read could not take used to end the read with a technical box.
TEST_F(StoredValues, TheMechanicalSystemRecordIsNamedAndItsDownloadStops) {
    struct Case {
        const char* pn;
        const char* field;
        const char* stored;
        QList<std::pair<const char*, const char*>> named; ///< Pn and stored text, field as edited
        const char* measureShown = nullptr; ///< what the measure row shows then, when it is checked
    };
    const Case cases[] = {
        {"Pn82D", "ControllerValue", "abc", {{"Pn82D", "abc"}}},
        {"Pn82D", "ControllerValue", "23", {{"Pn82D", "23"}}},
        {"Pn82B", "ControllerValue", "-1", {{"Pn82B", "-1"}}},
        {"Pn82C", "value", "40000", {{"Pn82C", "40000"}}},
        {"Pn82E", "ControllerValue", "001", {{"Pn82E", "001"}}},
        {"Pn82E", "ControllerValue", "0061", {{"Pn82E", "0061"}}},
        {"Pn829", "ControllerValue", "1234567", {{"Pn829", "1234567"}}},
        {"Pn830", "ControllerValue", "0000000x", {{"Pn830", "0000000x"}}, ""},
        // High half 0x7FC0: the halves are well formed, the measure is no number.
        {"Pn82F", "ControllerValue", "00032704", {{"Pn82F", "00032704"}, {"Pn830", "00000000"}}, ""},
        // High half 0xC120: a measure of -10.
        {"Pn82F", "ControllerValue", "00049440", {{"Pn82F", "00049440"}, {"Pn830", "00000000"}}, "-10"},
    };
    // Each case edits the project as saved, with only the edited row marked for download.
    const QString saved = file + QStringLiteral(".saved");
    ASSERT_TRUE(QFile::copy(file, saved));
    int other = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pn) + " " + c.field + " " + c.stored);
        newProject(QStringLiteral("Other%1").arg(++other));
        ASSERT_TRUE(QFile::remove(file) && QFile::copy(saved, file));
        editFile({{QStringLiteral("UPDATE tblPosition SET Dirty = '0'"), {}},
                  {QStringLiteral("UPDATE tblJog SET Dirty = '0'"), {}},
                  {QStringLiteral("UPDATE tblZone SET Dirty = '0'"), {}},
                  {QStringLiteral("UPDATE tblParameters SET Dirty = '0'"), {}},
                  {QStringLiteral("UPDATE tblParameters SET %1 = ?, Dirty = '1' WHERE pn = ?")
                       .arg(QLatin1String(c.field)),
                   {QString::fromLatin1(c.stored), QString::fromLatin1(c.pn)}}});
        const QStringList shown = openNamed(file);
        ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown[0].startsWith(kOpenHeading)) << shown[0].toStdString();
        for (const QString& pn : MechanicalSystemRecord::RecordPns()) {
            const auto named = std::find_if(c.named.begin(), c.named.end(),
                                            [&](const auto& n) { return pn == QLatin1String(n.first); });
            const QString start = QStringLiteral("tblParameters, ") + pn + QStringLiteral(", field ");
            if (named == c.named.end()) {
                EXPECT_FALSE(shown[0].contains(start)) << shown[0].toStdString();
                continue;
            }
            const QString line =
                start +
                (pn == QLatin1String(c.pn) ? QLatin1String(c.field) : QLatin1String("ControllerValue")) +
                QStringLiteral(": \"") + QLatin1String(named->second) + u'"';
            EXPECT_TRUE(shown[0].contains(line)) << line.toStdString() << "\n in: " << shown[0].toStdString();
        }
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QStringLiteral("System Status: Project 'Axis1' opened."));
        if (c.measureShown) {
            const BlockMatrix record = w->state().CurrentProject()->MechanicalSystem()->GetBlockMatrix();
            for (int row = 1; row <= record.Rows(); ++row) {
                if (record.cell(ParameterColumn::Pn, row) == QLatin1String("Pn82F.0")) {
                    EXPECT_EQ(record.cell(ParameterColumn::Value, row), QLatin1String(c.measureShown));
                }
            }
        }

        // The marked row makes the mechanical system a changed item: Download New sends its
        // marked rows and stops before the named one.
        goOnline();
        script.acceptAll();
        trigger("mnuToolsDownloadNew");
        const QStringList texts = script.texts();
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.contains(QStringLiteral("Download stopped before an invalid value was sent:")) &&
                   t.contains(QStringLiteral("\r%1 ").arg(QLatin1String(c.named.front().first))) &&
                   t.contains(QStringLiteral("(tblParameters, field "));
        })) << texts.join(u'|').toStdString();
        for (const QString& line : host.engine().receivedLines())
            for (const auto& [pn, text] : c.named)
                EXPECT_FALSE(line.contains(QLatin1String(pn).mid(2) + u'=' + QLatin1String(text)))
                    << line.toStdString();
        script.clear();
        trigger("mnuToolsOffline");
    }
}
