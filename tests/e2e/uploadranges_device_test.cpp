// What the module holds outside a parameter's range never becomes the project's: an upload names
// each such value at the commit question and keeps the project's own in its place, marked for
// download, so that the downloads send the project whole. A module without a mechanical-system
// record keeps the gear ratio it has until Download New sends the project's.

#include "e2e/ProgramFixture.h"
#include "mechanical/MechanicalSystemRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kCommit = QStringLiteral("Commit uploaded data to project?");
const QString kHeading =
    QStringLiteral("Values outside their parameter's range were not taken; committing keeps "
                   "the project's values and marks them for download:");

class UploadRanges : public RunningProgram {
protected:
    void SetUp() override {
        RunningProgram::SetUp();
        if (HasFatalFailure())
            return;
        newProject(QStringLiteral("Axis1"));
        ASSERT_NE(w->state().CurrentProject(), nullptr);
        goOnline();
    }

    /// The module holds the whole project, its three tables filled: what Download All leaves.
    void moduleHoldsTheProject() {
        ASSERT_NO_FATAL_FAILURE(fillTables(*w->state().CurrentProject()));
        const QStringList texts = download("mnuToolsDownloadAll");
        ASSERT_TRUE(texts.contains(QStringLiteral("Download All complete!")))
            << texts.join(u'|').toStdString();
        script.clear();
        script.acceptAll(false);
    }

    /// Runs the upload `command`, going on and answering the commit question with `commit`; the
    /// commit question.
    QString upload(const char* command, int commit) {
        script.clear();
        script.answer(vb::vbYes).answer(commit);
        script.acceptAll();
        triggerClosingParameterWindows(command);
        const QStringList shown = script.texts();
        EXPECT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        script.clear();
        script.acceptAll(false);
        return shown.value(1);
    }

    /// Whether the module received `line` (its axis prefix aside).
    bool received(const QString& line) {
        const QStringList lines = host.engine().receivedLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(line); });
    }
};

struct Case {
    const char* name;
    const char* command;
    const char* pn;
    const char* module;  ///< what the module holds
    const char* kept;    ///< what the project holds and keeps
    const char* line;    ///< the commit question's line for it
    const char* shownIn; ///< the project child whose table shows it afterwards
};

const Case kCases[] = {
    {"Upload All", "mnuToolsUploadAll", "Pn104", "0", "40",
     "Pn104 2nd Speed Loop Gain: 0 is outside 1..2000, the project keeps 40", "Editor"},
    {"All Parameters", "mnuToolsUploadParameterAll", "Pn105", "7", "2000",
     "Pn105 2nd Speed Loop Integral Time Constant: 7 is outside 15..51200, the project keeps 2000", "Editor"},
    {"Gain Tuning Parameters", "mnuToolsUploadParameterTuning", "Pn409", "0", "2000",
     "Pn409 Notch Filter Frequency: 0 is outside 50..2000, the project keeps 2000", "Tuning"},
    // A speed in user units (counts / 60 at three decimals), through a property-grid group.
    {"Homing Parameters", "mnuToolsUploadParameterHoming", "Pn825", "0", "500.000",
     "Pn825 Homing Approach Speed: 0.000 is outside 0.017..1666666.650, the project keeps 500.000", "Homing"},
    // A choice past the end of its list.
    {"Flexible IO Parameters", "mnuToolsUploadParameterFlexibleIO", "Pn80B", "9", "Servo On by Input",
     "Pn80B Servo On Mode: 9 is outside 0..2, the project keeps Servo On by Input", "FlexibleIO"},
};

QString shownValue(clsPL2Project& project, const char* kind, const QString& pn) {
    const QLatin1String k(kind);
    ProjectItem* item = project.FlexibleIO();
    if (k == QLatin1String("Editor"))
        item = project.Editor();
    else if (k == QLatin1String("Tuning"))
        item = project.Tuning();
    else if (k == QLatin1String("Homing"))
        item = project.Homing();
    const BlockMatrix table = item->GetBlockMatrix();
    for (int row = 1; row <= table.Rows(); ++row)
        if (table.cell(ParameterColumn::Pn, row) == pn)
            return table.cell(ParameterColumn::Value, row);
    return QStringLiteral("<no row>");
}

TEST_F(UploadRanges, AValueOutsideItsRangeIsNamedKeptAndSentAgain) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The windows the last case's upload opened go with its project.
        script.acceptAll();
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_'));
        script.clear();
        script.acceptAll(false);
        clsPL2Project* project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        if (!w->state().IsOnline())
            goOnline();
        const QString pn = QLatin1String(c.pn);
        ASSERT_NO_FATAL_FAILURE(moduleHoldsTheProject());
        project->setNeedsSaving(false);
        host.engine().setParameter(pn.right(3), QLatin1String(c.module));
        const QString kept = QLatin1String(c.kept);
        const QString line = QLatin1String(c.line);
        EXPECT_EQ(shownValue(*project, c.shownIn, pn), kept);
        const QString storedBefore = storedParameter(pn, "ControllerValue");

        // No: named all the same, and nothing changes.
        QString question = upload(c.command, vb::vbNo);
        EXPECT_TRUE(question.contains(kHeading + u'\r' + line + u'\r')) << question.toStdString();
        EXPECT_TRUE(question.endsWith(kCommit)) << question.toStdString();
        EXPECT_EQ(storedParameter(pn), kept);
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("0"));
        EXPECT_FALSE(project->NeedsSaving());

        // Yes: the project keeps its value, marked, and shows it.
        question = upload(c.command, vb::vbYes);
        EXPECT_TRUE(question.contains(kHeading + u'\r' + line + u'\r')) << question.toStdString();
        EXPECT_EQ(storedParameter(pn), kept);
        EXPECT_EQ(storedParameter(pn, "ControllerValue"), storedBefore);
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("1"));
        EXPECT_EQ(shownValue(*project, c.shownIn, pn), kept);
        EXPECT_EQ(shownValue(*project, "Editor", pn), kept);

        // Download All sends the whole project, this value included, and clears its mark.
        host.engine().clearLog();
        QStringList texts = download("mnuToolsDownloadAll");
        EXPECT_TRUE(texts.contains(QStringLiteral("Download All complete!")))
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(received(QStringLiteral("PRM") + pn.right(3) + u'=' + storedBefore))
            << host.engine().receivedLines().join(u'|').toStdString();
        EXPECT_EQ(host.engine().parameter(pn.right(3)), storedBefore);
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("0"));

        // Read again and committed, Download New sends it over what the module holds.
        host.engine().setParameter(pn.right(3), QLatin1String(c.module));
        question = upload(c.command, vb::vbYes);
        EXPECT_TRUE(question.contains(line)) << question.toStdString();
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("1"));
        host.engine().clearLog();
        texts = download("mnuToolsDownloadNew");
        EXPECT_TRUE(texts.contains(QStringLiteral("Download New complete!")))
            << texts.join(u'|').toStdString();
        EXPECT_EQ(host.engine().parameter(pn.right(3)), storedBefore);
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("0"));
        script.clear();
        script.acceptAll(false);
        project->setNeedsSaving(false);
    }
}

// A fresh module reads 0 for every parameter but its mechanical-system record: All Parameters names
// each one whose range leaves out 0, in the order read, each keeps the project's value, and
// Download All then sends the project whole.
TEST_F(UploadRanges, AFreshModuleNamesEveryGainItWouldZero) {
    for (const QString& pn : MechanicalSystemRecord::RecordPns() + QStringList{"Pn202", "Pn203"})
        host.engine().setParameter(pn.right(3), storedParameter(pn, "ControllerValue"));
    const QString question = upload("mnuToolsUploadParameterAll", vb::vbYes);
    QStringList named;
    for (const QString& line : question.split(u'\r'))
        if (line.startsWith(QStringLiteral("Pn")))
            named << line.left(5);
    // The mechanical system is read first, then the parameters in the editor's order.
    EXPECT_EQ(named, (QStringList{"Pn81E", "Pn81F", "Pn820", "Pn100", "Pn101", "Pn102", "Pn104", "Pn105",
                                  "Pn106", "Pn409", "Pn825", "Pn826", "Pn827"}))
        << question.toStdString();
    // Every gain still reads as the project held it; a parameter whose range takes 0 took it.
    EXPECT_EQ(storedParameter(QStringLiteral("Pn100")), QStringLiteral("40"));
    EXPECT_EQ(storedParameter(QStringLiteral("Pn103")), QStringLiteral("0"));
    const QStringList texts = download("mnuToolsDownloadAll");
    EXPECT_TRUE(texts.contains(QStringLiteral("Download All complete!"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("104")), QStringLiteral("40"));
    EXPECT_EQ(host.engine().parameter(QStringLiteral("409")), QStringLiteral("2000"));
}

// A module without a mechanical-system record: the project keeps its record and its gear ratio,
// and Download New sends them, since the module holds neither.
TEST_F(UploadRanges, AModuleWithoutARecordGetsTheProjectsRecordAndGearRatio) {
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    QStringList record;
    for (const QString& pn : MechanicalSystemRecord::RecordPns())
        record << pn.right(3) + u'=' + storedParameter(pn, "ControllerValue");
    const QString a = storedParameter(QStringLiteral("Pn202"), "ControllerValue");
    const QString b = storedParameter(QStringLiteral("Pn203"), "ControllerValue");
    ASSERT_NE(a, QStringLiteral("4"));
    host.engine().setParameter(QStringLiteral("202"), QStringLiteral("4"));
    host.engine().setParameter(QStringLiteral("203"), QStringLiteral("1"));
    script.clear();
    // Go on; the verdict; go on past the failed step; commit.
    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbYes).answer(vb::vbYes);
    script.acceptAll();
    triggerClosingParameterWindows("mnuToolsUploadParameterAll");
    const QStringList shown = script.texts();
    ASSERT_EQ(shown.size(), 4) << shown.join(u'|').toStdString();
    EXPECT_TRUE(
        shown[1].contains(QStringLiteral("Previous mechanical system project values have been restored.")))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[3].endsWith(kCommit)) << shown[3].toStdString();
    EXPECT_EQ(storedParameter(QStringLiteral("Pn202"), "ControllerValue"), a);
    for (const QString& pn : MechanicalSystemRecord::RecordPns() + QStringList{"Pn202", "Pn203"})
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("1")) << pn.toStdString();

    host.engine().clearLog();
    script.clear();
    script.answer(vb::vbOK);
    script.acceptAll();
    trigger("mnuToolsDownloadNew");
    const QStringList texts = script.texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Mechanical System"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("All parameters"))) << texts[0].toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Download New complete!"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("202")), a);
    EXPECT_EQ(host.engine().parameter(QStringLiteral("203")), b);
    // The gear ratio goes with the parameters, then the record in the order the project stores it.
    const QStringList lines = host.engine().receivedLines();
    QStringList sent;
    for (const QString& line : lines)
        for (const QString& expected : QStringList{"202=" + a, "203=" + b} + record)
            if (line.endsWith(QStringLiteral("PRM") + expected))
                sent << expected;
    EXPECT_EQ(sent, QStringList({"202=" + a, "203=" + b}) + record) << lines.join(u'|').toStdString();
    for (const QString& pn : MechanicalSystemRecord::RecordPns() + QStringList{"Pn202", "Pn203"})
        EXPECT_EQ(storedParameter(pn, "Dirty"), QStringLiteral("0")) << pn.toStdString();
}

} // namespace

namespace {

const QString kRefusedHeading =
    QStringLiteral("Values a download would refuse were not taken; committing keeps the project's values "
                   "and marks them for download:");

/// The fields of a module step, 1..8 (POST .. NEXTT), and the field's text.
void setStep(FakeQx410Engine& module, int step, const QStringList& fields) {
    for (int field = 1; field <= fields.size(); ++field)
        module.setIndexField(step, field, fields.at(field - 1));
}

} // namespace

// A module that reads 0 in every field of its unused steps and jog rows. Upload All names what a
// download would refuse, keeps the project's own (an empty step stays empty, a jog speed stays and
// is marked), and Download All then goes through to its end.
TEST_F(UploadRanges, ZeroStepsAndJogSpeedsOfAModuleAreNamedAndDownloadAllCompletes) {
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    // The module holds the project's mechanical system and gear ratio, one step, zone limits of 0
    // and nothing but 0 in its other steps and its jog speeds.
    for (const QString& pn : MechanicalSystemRecord::RecordPns() + QStringList{"Pn202", "Pn203"})
        host.engine().setParameter(pn.right(3), storedParameter(pn, "ControllerValue"));
    for (int step = 1; step < IndexColumn::Rows; ++step)
        setStep(host.engine(), step, QStringList(8, QStringLiteral("0")));
    for (int row = 0; row < 16; ++row)
        host.engine().setJogSpeed(row, QStringLiteral("0"));
    setStep(host.engine(), 0, {"A+1000", "10000", "-", "1000", "NNNNN", "IT100", "1", "END"});

    const QString question = upload("mnuToolsUploadAll", vb::vbYes);
    EXPECT_TRUE(question.contains(kRefusedHeading + u'\r')) << question.toStdString();
    // The gains a fresh module reads as 0 come first; the rest are counted.
    EXPECT_TRUE(
        question.contains(QStringLiteral("Jog 0 Speed: 0.000 is not valid, the project holds no value "
                                         "for it\r")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral(" more.\r"))) << question.toStdString();
    EXPECT_TRUE(question.endsWith(kCommit)) << question.toStdString();

    // Step 0 was taken; the others stay empty, unmarked: there is nothing of them to send.
    const BlockMatrix steps = project->Position()->GetBlockMatrix();
    EXPECT_EQ(steps.cell(IndexColumn::Position, 1), QStringLiteral("A+1.000"));
    for (int row = 2; row <= IndexColumn::Rows; ++row)
        ASSERT_TRUE(steps.cell(IndexColumn::Position, row).isEmpty()) << row;
    // Every jog speed read 0: the project holds none, and holds none still.
    for (int row = 1; row <= 16; ++row)
        EXPECT_TRUE(project->Jog()->GetBlockMatrix().cell(JogColumn::Speed, row).isEmpty()) << row;
    // A zone limit of 0 is a limit like any other.
    EXPECT_EQ(project->Zone()->GetBlockMatrix().cell(ZoneColumn::Lower, 1), QStringLiteral("0.000"));

    host.engine().clearLog();
    const QStringList texts = download("mnuToolsDownloadAll");
    EXPECT_TRUE(texts.contains(QStringLiteral("Download All complete!"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(received(QStringLiteral("RES"))) << host.engine().receivedLines().join(u'|').toStdString();
    EXPECT_EQ(host.engine().indexField(0, 1), QStringLiteral("A+1000"));
}

// The project's complete step is kept over a module step a download would refuse, marked, and
// Download New sends it; answered No, nothing changes.
TEST_F(UploadRanges, AStepAndAJogSpeedTheModuleHoldsAsZeroKeepTheProjectsAndGoWithDownloadNew) {
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NO_FATAL_FAILURE(moduleHoldsTheProject());
    const QString position = host.engine().indexField(5, 1);
    const QString speed = host.engine().jogSpeed(3);
    setStep(host.engine(), 5, {"0", "0", "0", "0", "0", "0", "0", "0"});
    host.engine().setJogSpeed(3, QStringLiteral("0"));
    project->setNeedsSaving(false);

    const struct {
        const char* command;
        const char* line;
        const char* table;
        int row;
    } cases[] = {
        {"mnuToolsUploadTableIndex", "step 5 Position: 0 is not valid, the project keeps A+6.000\r",
         "tblPosition", 6},
        {"mnuToolsUploadTableJog", "Jog 3 Speed: 0.000 is not valid, the project keeps 40.000\r", "tblJog",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        project->setNeedsSaving(false);
        QString question = upload(c.command, vb::vbNo);
        EXPECT_TRUE(question.contains(kRefusedHeading + u'\r' + QLatin1String(c.line)))
            << question.toStdString();
        EXPECT_EQ(storedFlags(QLatin1String(c.table)).value(c.row - 1), QStringLiteral("0"));
        EXPECT_FALSE(project->NeedsSaving());

        question = upload(c.command, vb::vbYes);
        EXPECT_TRUE(question.contains(kRefusedHeading + u'\r' + QLatin1String(c.line)))
            << question.toStdString();
        const QStringList flags = storedFlags(QLatin1String(c.table));
        EXPECT_EQ(flags.count(QStringLiteral("1")), 1);
        EXPECT_EQ(flags.value(c.row - 1), QStringLiteral("1"));
    }
    EXPECT_EQ(project->Position()->GetBlockMatrix().cell(IndexColumn::Position, 6),
              QStringLiteral("A+6.000"));
    EXPECT_EQ(project->Jog()->GetBlockMatrix().cell(JogColumn::Speed, 4), QStringLiteral("40.000"));

    host.engine().clearLog();
    const QStringList texts = download("mnuToolsDownloadNew");
    EXPECT_TRUE(texts.contains(QStringLiteral("Download New complete!"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().indexField(5, 1), position);
    EXPECT_EQ(host.engine().jogSpeed(3), speed);
    EXPECT_EQ(storedFlags(QStringLiteral("tblPosition")).count(QStringLiteral("1")), 0);
    EXPECT_EQ(storedFlags(QStringLiteral("tblJog")).count(QStringLiteral("1")), 0);
}

// An empty hexadecimal value never empties the project's: the upload names it and keeps the
// project's, marked where a download sends it (Pn000), unmarked where none does (Pn50E).
TEST_F(UploadRanges, AnEmptyHexadecimalValueKeepsTheProjectsAndDownloadAllSendsIt) {
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NO_FATAL_FAILURE(moduleHoldsTheProject());
    const QString pn000 = storedParameter(QStringLiteral("Pn000"));
    const QString pn50E = storedParameter(QStringLiteral("Pn50E"));
    const QString modulePn000 = host.engine().parameter(QStringLiteral("000"));
    ASSERT_FALSE(pn000.isEmpty());
    ASSERT_FALSE(pn50E.isEmpty());
    host.engine().setParameter(QStringLiteral("000"), QString());
    host.engine().setParameter(QStringLiteral("50E"), QString());

    const QString question = upload("mnuToolsUploadParameterAll", vb::vbYes);
    EXPECT_TRUE(question.contains(kRefusedHeading + u'\r')) << question.toStdString();
    QStringList named;
    for (const QString& line : question.split(u'\r'))
        if (line.startsWith(QStringLiteral("Pn")))
            named << line.left(5) + line.mid(line.indexOf(u':'));
    EXPECT_EQ(named, (QStringList{"Pn000: an empty value is not valid, the project keeps " + pn000,
                                  "Pn50E: an empty value is not valid, the project keeps " + pn50E}))
        << question.toStdString();
    EXPECT_EQ(storedParameter(QStringLiteral("Pn000")), pn000);
    EXPECT_EQ(storedParameter(QStringLiteral("Pn000"), "Dirty"), QStringLiteral("1"));
    EXPECT_EQ(storedParameter(QStringLiteral("Pn50E")), pn50E);
    EXPECT_EQ(storedParameter(QStringLiteral("Pn50E"), "Dirty"), QStringLiteral("0"));
    EXPECT_EQ(shownValue(*project, "Editor", QStringLiteral("Pn000")), pn000);

    host.engine().clearLog();
    const QStringList texts = download("mnuToolsDownloadAll");
    EXPECT_TRUE(texts.contains(QStringLiteral("Download All complete!"))) << texts.join(u'|').toStdString();
    EXPECT_EQ(host.engine().parameter(QStringLiteral("000")), modulePn000);
    EXPECT_EQ(storedParameter(QStringLiteral("Pn000"), "Dirty"), QStringLiteral("0"));
}

// A hexadecimal reply that is not four hexadecimal digits is no value of the parameter: the upload
// names it as read and the project keeps its own, as for an empty one; never the reply's last four
// characters.
TEST_F(UploadRanges, AHexadecimalReplyThatIsNotFourDigitsKeepsTheProjectsValue) {
    clsPL2Project* project = w->state().CurrentProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NO_FATAL_FAILURE(moduleHoldsTheProject());
    const QString pn000 = storedParameter(QStringLiteral("Pn000"));
    ASSERT_FALSE(pn000.isEmpty());
    for (const char* reply : {"00101", "101", "01G1"}) {
        SCOPED_TRACE(reply);
        host.engine().setParameter(QStringLiteral("000"), QLatin1String(reply));
        const QString question = upload("mnuToolsUploadParameterAll", vb::vbYes);
        QStringList named;
        for (const QString& line : question.split(u'\r'))
            if (line.startsWith(QStringLiteral("Pn")))
                named << line.left(5) + line.mid(line.indexOf(u':'));
        EXPECT_EQ(named, QStringList{QStringLiteral("Pn000: %1 is not valid, the project keeps %2")
                                         .arg(QLatin1String(reply), pn000)})
            << question.toStdString();
        EXPECT_EQ(storedParameter(QStringLiteral("Pn000")), pn000);
        EXPECT_EQ(storedParameter(QStringLiteral("Pn000"), "Dirty"), QStringLiteral("1"));
        EXPECT_EQ(shownValue(*project, "Editor", QStringLiteral("Pn000")), pn000);
    }
}
