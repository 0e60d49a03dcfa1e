// Upload All against the fake module with the program's own project children on the shipped
// template: the order of the reads, both answers to the commit question, Stop in the zone step
// and a failed mechanical-system step that the user goes on past.

#include "app/ProgramChildren.h"
#include "mainwindow/ToolWindowController.h"
#include "mechanical/TemplateProject.h"
#include "support/KindSignals.h"

#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/TransferController.h"
#include "mainwindow/frmMain.h"
#include "platform/WindowList.h"
#include "project/clsPL2Procedure.h"
#include "project/frmDialogStop.h"
#include "shared/BlockMatrixGrid.h"
#include "support/OnlineProjectFixture.h"
#include "support/WorkingCopy.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace MechanicalFixture;

namespace {

// The eight entries are also a fixed sequence: the record comparison further down pairs its two
// lists by index, so both have to be built from this list in the same order. Pn82B is the entry
// that tests set to "0" to make the module's mechanical system unusable.
const QStringList kRecord = {"Pn829", "Pn82A", "Pn82B", "Pn82C", "Pn82D", "Pn82E", "Pn82F", "Pn830"};
// These are only loaded into the module. snapshot() does not cover them, so a test that cares
// whether one of them was written has to read it through parameter().
const QStringList kWithout0 = {"Pn101", "Pn102", "Pn104", "Pn105", "Pn106", "Pn409",
                               "Pn81E", "Pn81F", "Pn820", "Pn825", "Pn826", "Pn827"};

// Fixture that puts the main window online against the fake module, makes a template project the
// current one and loads the module with recognisable values. Tests then run a transfer command
// with scripted answers and compare three places: the working copy on disk, the items in memory
// and the status bar.
class UploadAllDevice : public FrameFixture {
protected:
    UploadAllDevice() : FrameFixture(19200, true) {}

    // The order matters: the base fixture and the connection come first, then the project, then
    // the signal hooks, and the module's values last. A fatal assertion inside a called function
    // only leaves that function, so the two calls are wrapped to stop the set-up here as well.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FrameFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(goOnline());
        fx = std::make_unique<TemplateProject>(true, &w.state(), &ProgramChildren::standard());
        // The window's state takes shared ownership of the project here. The plain pointer fetched
        // next is therefore good only as long as this project stays the current one.
        ASSERT_TRUE(w.setCurrentProject(std::shared_ptr<clsPL2Project>(std::move(fx->project))));
        project = w.state().CurrentProject();
        // Starts the flag from a known false, so that a later true can be put down to the upload
        // under test.
        project->setNeedsSaving(false);
        // The order the items read in, from their first progress event.
        const auto follow = [this](const char* kind) {
            // Only row 1 is recorded, so an item adds one name per read however many rows it
            // reports. The name is captured as a bare pointer, which is fine for the string
            // literals passed below because they outlive the connections.
            return [this, kind](qint16 row, qint16) {
                if (row == 1)
                    order << QLatin1String(kind);
            };
        };
        QObject::connect(KindSignals::of(project, ChildKind::MechanicalSystem), &KindSignals::uploading,
                         follow("MechanicalSystem"));
        QObject::connect(KindSignals::of(project, ChildKind::Editor), &KindSignals::uploading,
                         follow("Editor"));
        QObject::connect(KindSignals::of(project, ChildKind::Jog), &KindSignals::uploading, follow("Jog"));
        QObject::connect(KindSignals::of(project, ChildKind::Zone), &KindSignals::uploading, follow("Zone"));
        QObject::connect(KindSignals::of(project, ChildKind::Position), &KindSignals::uploading,
                         follow("Position"));
        // Has to follow the project assignment, because it copies the project's own parameter
        // values out of the working copy.
        deviceHoldsKnownValues();
    }

    /// A field of the first record of `table` whose `keyField` is `key`, from the working copy.
    QString stored(const char* table, const char* keyField, const QString& key, const char* field) const {
        // Opens the database anew on each call, so the answer is what has been written to the
        // working copy and not what an item holds in memory. Keys are compared as text, so zone 31
        // is asked for as "31".
        Database db = Database::open(project->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(QLatin1String(table));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.Fields(QLatin1String(keyField)).toString() == key)
                return rs.Fields(QLatin1String(field)).toString();
        // A missing row gives this marker, which keeps it apart from a row whose field is empty.
        return QStringLiteral("<none>");
    }
    QString parameter(const QString& pn, const char* field = "value") const {
        return stored("tblParameters", "pn", pn, field);
    }
    /// What the commit writes, to compare before and after.
    QStringList snapshot() const {
        // Gives 14 entries: three named parameters plus the eight of kRecord, each as
        // name=value/ControllerValue, then one cell each from the jog, zone and index tables.
        // Because both columns are in the entry, a commit that touched just one of them still
        // shows.
        QStringList out;
        for (const QString& pn : QStringList{"Pn100", "Pn202", "Pn203"} + kRecord)
            out << pn + '=' + parameter(pn) + '/' + parameter(pn, "ControllerValue");
        out << stored("tblJog", "Jog", "0", "ControllerValue")
            << stored("tblZone", "Zone", "31", "ControllerLowerLimit")
            << stored("tblPosition", "Index", "4", "ControllerPosition");
        return out;
    }

    /// The template's mechanical record (so units and resolution stay), and other values that
    /// differ from the template's.
    void deviceHoldsKnownValues() {
        // Every parameter whose range leaves out 0 holds a value in range, as the project does.
        for (const QString& pn : kRecord + kWithout0)
            host.engine().setParameter(pn.right(3), parameter(pn, "ControllerValue"));
        // The engine takes the number without its prefix, so Pn202 is "202" here; right(3) in the
        // loop above does the same cut.
        host.engine().setParameter("202", "8192");
        host.engine().setParameter("203", "10000");
        // Acts as a marker: tests first assert that the project's Pn100 is not 77, so finding 77
        // in the working copy later proves that the module's value was committed.
        host.engine().setParameter("100", "77");
        // Each row gets its own speed, from 60 in row 0 to 960 in row 15 (60 * 16), so a table
        // shifted by one row would fail the checks on the first and last rows.
        for (int r = 0; r < 16; ++r)
            host.engine().setJogSpeed(r, QString::number(60 * (r + 1)));
        // Row 31 gets -31005 as its lower limit and 31000 as its upper one. The extra 5 keeps the
        // two from being mirror images, so a mix-up of limit or sign can be told from a right
        // result.
        for (int r = 0; r < 32; ++r) {
            host.engine().setZoneLimit(r, 1, QString::number(-1000 * r - 5));
            host.engine().setZoneLimit(r, 2, QString::number(1000 * r));
        }
        // Fields are numbered from 1 in the engine and from 0 in this array, hence field - 1
        // below. The first field carries the 12500 that the commit test looks for in the stored
        // position of index 4.
        const char* const step4[] = {"A+00012500", "600", "-", "60", "AZ:NN", "IT00100", "00003", "5"};
        for (int field = 1; field <= 8; ++field)
            host.engine().setIndexField(4, field, QLatin1String(step4[field - 1]));
    }

    // Null when no procedure is running, so callers check the result before using it.
    frmDialogStop* progressWindow() const {
        return w.state().Procedure() ? w.state().Procedure()->window() : nullptr;
    }

    // Tests compare these texts for equality, so the \r line breaks and the spaces at the joins of
    // the literals are part of what is checked.
    const QString kUploadAllQuestion = QStringLiteral(
        "All existing table data and parameter data will be overwritten with hardware data\rconverted to "
        "units associated to the mechanical system definition!\rElectronic gear ratio parameters may not "
        "match definition!\rDo you wish to continue?");
    const QString kCommitQuestion = QStringLiteral(
        "All tables and parameters successfully uploaded from controller.\rCommit uploaded data to project?");
    std::unique_ptr<TemplateProject> fx;
    // Not owned: the main window's state holds the project.
    clsPL2Project* project = nullptr;
    // Only appended to, so a test that runs more than one upload would find the names of all of
    // them here, one run after the other.
    QStringList order;
};

// Answers Yes to the overwrite question and Yes to the commit question, then checks the result at
// three levels: the rows in the working copy, the flags of the five items, and the project's own
// flag.
TEST_F(UploadAllDevice, ReadsInOrderAndYesWritesTheWorkingCopy) {
    // Without this the later check for 77 would pass even if nothing had been written.
    ASSERT_NE(parameter("Pn100"), QStringLiteral("77"));
    const QStringList before = snapshot();
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().mnuToolsUploadAll_Click();
    // Exactly two boxes means that no step reported a problem on the way. The check is fatal
    // because the at() calls below need both entries.
    ASSERT_EQ(script.texts().size(), 2);
    EXPECT_EQ(script.texts().at(0), kUploadAllQuestion);
    EXPECT_EQ(script.texts().at(1), kCommitQuestion);
    EXPECT_EQ(order, (QStringList{"MechanicalSystem", "Editor", "Jog", "Zone", "Position"}));
    // The index table is read last, so its status is the one the bar keeps.
    EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: Index Table Upload Complete"));
    EXPECT_TRUE(project->NeedsSaving());
    EXPECT_EQ(parameter("Pn100"), QStringLiteral("77"));
    EXPECT_EQ(parameter("Pn202"), QStringLiteral("8192"));
    EXPECT_EQ(stored("tblJog", "Jog", "0", "ControllerValue"), QStringLiteral("60"));
    EXPECT_EQ(stored("tblJog", "Jog", "15", "ControllerValue"), QStringLiteral("960"));
    EXPECT_EQ(stored("tblZone", "Zone", "31", "ControllerLowerLimit"), QStringLiteral("-31005"));
    EXPECT_TRUE(stored("tblPosition", "Index", "4", "ControllerPosition").contains(QStringLiteral("12500")));
    // The getters return different item types, and a braced list in a range loop needs a single
    // type, hence the casts. After a commit the two flags part: the item needs saving with the
    // project, yet is no longer dirty.
    for (ProjectItem* item :
         {static_cast<ProjectItem*>(project->Editor()),
          static_cast<ProjectItem*>(project->MechanicalSystem()), static_cast<ProjectItem*>(project->Jog()),
          static_cast<ProjectItem*>(project->Zone()), static_cast<ProjectItem*>(project->Position())}) {
        EXPECT_TRUE(item->NeedsSaving()) << item->metaObject()->className();
        EXPECT_FALSE(item->IsDirty()) << item->metaObject()->className();
    }
    EXPECT_NE(snapshot(), before);
    // A finished transfer must not leave its procedure behind in the shared state.
    EXPECT_EQ(w.state().Procedure(), nullptr);
}

// The commit question comes after all five reads, so refusing it has to undo values that the items
// already hold, not merely skip a write.
TEST_F(UploadAllDevice, NoLeavesTheWorkingCopyAndTheProjectsFlagAlone) {
    const QStringList before = snapshot();
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbNo);
    w.transfers().mnuToolsUploadAll_Click();
    EXPECT_EQ(order.size(), 5);
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(project->NeedsSaving());
    // The values read are dropped: the items hold the project's again.
    EXPECT_EQ(project->Editor()->GetParameterValue(QStringLiteral("Pn100")), parameter("Pn100"));
    EXPECT_NE(parameter("Pn100"), QStringLiteral("77"));
}

// Stops from inside the third progress report of the zone read, when three items are complete and
// the fourth is partly read. The result must be one box naming the step, no commit question and an
// untouched working copy.
TEST_F(UploadAllDevice, StopInTheZoneStepEndsTerminatedAndCommitsNothing) {
    const QStringList before = snapshot();
    // The set-up has already recorded "Zone" at row 1 when the click comes at row 3. That is why
    // the expected order includes Zone but ends before Position.
    QObject::connect(KindSignals::of(project, ChildKind::Zone), &KindSignals::uploading,
                     [this](qint16 row, qint16) {
                         if (row == 3 && progressWindow())
                             progressWindow()->cmdStop()->click();
                     });
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK);
    w.transfers().mnuToolsUploadAll_Click();
    EXPECT_EQ(script.texts(),
              (QStringList{kUploadAllQuestion, QStringLiteral("Upload Zone Table terminated!")}));
    // The stop request must be used up by the run it ended; if it stayed set, it would still be
    // there when the next transfer starts.
    EXPECT_FALSE(w.state().StopProcedure());
    EXPECT_EQ(order, (QStringList{"MechanicalSystem", "Editor", "Jog", "Zone"}));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(project->NeedsSaving());
    EXPECT_EQ(w.state().Procedure(), nullptr);
}

// A step that fails leaves no window showing what was read as if the project held it: the
// items read before it and its own rows read before the fault show the project's values again.
// Its box keeps the step's lines and says that nothing was committed; the bar names the failure.
TEST_F(UploadAllDevice, AFailedStepLeavesEveryItemShowingTheProjectsValues) {
    using TC = TransferController;
    // The command is a pointer to a member function, so one loop can drive Upload All, All
    // Parameters and All Tables alike. The box text leaves out the closing line about nothing
    // being committed, which the loop appends for each case.
    struct Case {
        const char* name;
        void (TC::*command)();
        const char* refused; ///< the read the module refuses
        const char* box;     ///< the step's lines
        const char* status;  ///< the bar's text after "System Status: "
    };
    const char* const parameters = "Could not upload Hardware Parameters from controller!\rOnly Mechanical "
                                   "System Parameters were uploaded!";
    const char* const jogAfterParameters =
        "Could not upload Jog Table from controller!\rOnly Parameters were uploaded!";
    // The second line of a box lists what was read before the failing step, so it grows from case
    // to case and is missing when the jog table fails first under All Tables. Refusing JSPDT5
    // instead of JSPDT0 lets speeds 0 to 4 through, which leaves the jog item half read.
    const Case cases[] = {
        {"Upload All, parameters", &TC::mnuToolsUploadAll_Click, "PRM100", parameters,
         "All Parameters Upload Failed"},
        {"Upload All, first jog speed", &TC::mnuToolsUploadAll_Click, "JSPDT0", jogAfterParameters,
         "Jog Table Upload Failed"},
        {"Upload All, a later jog speed", &TC::mnuToolsUploadAll_Click, "JSPDT5", jogAfterParameters,
         "Jog Table Upload Failed"},
        {"Upload All, zone table", &TC::mnuToolsUploadAll_Click, "ZONENT0",
         "Could not upload Zone Table from controller!\rOnly Parameters plus Jog Table were uploaded!",
         "Zone Table Upload Failed"},
        {"Upload All, index table (the last step)", &TC::mnuToolsUploadAll_Click, "POST0",
         "Could not upload Index Table from controller!\rOnly Parameters plus Jog and Zone Tables were "
         "uploaded!",
         "Index Table Upload Failed"},
        {"All Parameters", &TC::mnuToolsUploadParameterAll_Click, "PRM100", parameters,
         "All Parameters Upload Failed"},
        {"All Tables, jog table", &TC::mnuToolsUploadTableAll_Click, "JSPDT0",
         "Could not upload Jog Table from controller!", "Jog Table Upload Failed"},
        {"All Tables, zone table", &TC::mnuToolsUploadTableAll_Click, "ZONENT0",
         "Could not upload Zone Table from controller!\rOnly Jog Table was uploaded!",
         "Zone Table Upload Failed"},
        {"All Tables, index table", &TC::mnuToolsUploadTableAll_Click, "POST0",
         "Could not upload Index Table from controller!\rOnly Jog and Zone Tables were uploaded!",
         "Index Table Upload Failed"},
    };
    // One device error serves every case; the text given to injectFault decides which read it
    // hits.
    FakeQx410Engine::Fault refused;
    refused.kind = FakeQx410Engine::Fault::DeviceError;
    refused.text = FakeQx410Engine::OutOfRange;
    // Taken before the first upload, as the reference for what the jog item and the editor must
    // show again after each failure.
    const QString jogShown = project->Jog()->LoadFromProject()->cell(JogColumn::Speed, 1);
    const QString pn100 = parameter("Pn100");
    ASSERT_NE(pn100, QStringLiteral("77"));
    const QStringList before = snapshot();

    ScriptedMessages script;
    // The cases share one project and one set of references, so each also relies on the one before
    // it having left nothing changed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.engine().injectFault(QLatin1String(c.refused), refused);
        script.clear();
        script.answer(vb::vbYes).answer(vb::vbOK);
        (w.transfers().*c.command)();
        // Cleared before the checks, because the next case uses the same engine and must meet only
        // its own refusal.
        host.engine().clearFaults();
        ASSERT_EQ(script.texts().size(), 2) << script.texts().join(u'|').toStdString();
        EXPECT_EQ(script.texts().last(),
                  QLatin1String(c.box) + QStringLiteral("\rNothing was committed to the project."));
        EXPECT_EQ(w.sbStatusBar()->panelText(1), QStringLiteral("System Status: ") + QLatin1String(c.status));
        EXPECT_EQ(snapshot(), before);
        EXPECT_FALSE(project->NeedsSaving());
        EXPECT_EQ(project->Editor()->GetParameterValue(QStringLiteral("Pn100")), pn100);
        EXPECT_EQ(project->Jog()->LoadFromProject()->cell(JogColumn::Speed, 1), jogShown);
    }

    // A single table upload that fails part-way alike, and says only that it failed.
    host.engine().injectFault("JSPDT5", refused);
    script.clear();
    script.answer(vb::vbYes).answer(vb::vbOK);
    // Goes through the single-item upload instead of a combined command. The expected text is
    // therefore shorter: no list of earlier steps and no line about the commit.
    w.transfers().uploadItem(ChildKind::Jog);
    ASSERT_EQ(script.texts().size(), 2);
    EXPECT_EQ(script.texts().last(), QStringLiteral("Could not upload Jog table from controller!"));
    EXPECT_EQ(project->Jog()->LoadFromProject()->cell(JogColumn::Speed, 1), jogShown);
    EXPECT_EQ(snapshot(), before);
}

// Four boxes are expected in turn: the overwrite question (Yes), the report of improper data (OK),
// whether to continue (Yes) and the commit question (Yes). The remaining items are then committed
// while the mechanical record stays the project's.
TEST_F(UploadAllDevice, AFailedMechanicalStepWithYesGoesOnAndKeepsTheProjectsRecord) {
    // Built by a lambda that is called at once, so the list can be const. It adds the Dirty
    // column, which snapshot() leaves out, because the marks are what this test expects to change.
    const QStringList record = [this] {
        QStringList out;
        for (const QString& pn : QStringList{"Pn202", "Pn203"} + kRecord)
            out << pn + '=' + parameter(pn) + '/' + parameter(pn, "ControllerValue") + '/' +
                       parameter(pn, "Dirty");
        return out;
    }();
    const QString projectPn202 = project->Editor()->GetParameterValue(QStringLiteral("Pn202"));
    host.engine().setParameter("82B", "0"); // N1 zero: the device holds no usable system
    // Gives the module a gear ratio value of its own, so that keeping the project's Pn202 can be
    // told from taking over the module's.
    host.engine().setParameter("202", "4096");
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbOK).answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().mnuToolsUploadAll_Click();
    ASSERT_EQ(script.texts().size(), 4);
    EXPECT_TRUE(script.texts().at(1).startsWith(QStringLiteral("Improper mechanical system data!")));
    EXPECT_EQ(script.texts().at(2), QStringLiteral("Could not upload Mechanical System Parameters from "
                                                   "controller!\rDo you wish to continue with upload?"));
    EXPECT_EQ(script.texts().at(3), kCommitQuestion);
    // MechanicalSystem is listed although its step failed, since the name is recorded when reading
    // starts and not when it succeeds.
    EXPECT_EQ(order, (QStringList{"MechanicalSystem", "Editor", "Jog", "Zone", "Position"}));

    // Everything else is committed; the record and the gear ratio stay as the project held them,
    // marked for download where the module holds another value (Pn202) or no usable record.
    EXPECT_EQ(parameter("Pn100"), QStringLiteral("77"));
    EXPECT_EQ(stored("tblJog", "Jog", "0", "ControllerValue"), QStringLiteral("60"));
    QStringList after;
    QStringList expected;
    // Each expected entry is the earlier one with only its last field replaced: "Pn203=a/b/1" is
    // cut after the last slash to "Pn203=a/b/" and gets "0", while the others get "1". The new
    // entry has just been appended, so size() - 1 is the index of its counterpart in record.
    for (const QString& pn : QStringList{"Pn202", "Pn203"} + kRecord) {
        after << pn + '=' + parameter(pn) + '/' + parameter(pn, "ControllerValue") + '/' +
                     parameter(pn, "Dirty");
        const QString was = record.at(after.size() - 1);
        expected << was.left(was.lastIndexOf(u'/') + 1) + (pn == QLatin1String("Pn203") ? "0" : "1");
    }
    EXPECT_EQ(after, expected);
    // The working copy was checked above; this and the next check make sure that the editor and
    // the mechanical system item also hold the project's value in memory.
    EXPECT_EQ(project->Editor()->GetParameterValue(QStringLiteral("Pn202")), projectPn202);
    EXPECT_EQ(project->MechanicalSystem()->GetBlockMatrix().value(
                  ParameterColumn::Value,
                  MechanicalSystemRecord::FindRow(project->MechanicalSystem()->GetBlockMatrix(), "Pn202")),
              projectPn202);
    EXPECT_TRUE(project->NeedsSaving());
}

// Reads the value an item holds in memory, as opposed to parameter(), which reads the database.
// FindRow gives 0 for a parameter that is not in the table, and the marker text keeps that apart
// from an empty value.
QString valueOfPn(const ProjectItem* item, const QString& pn) {
    const BlockMatrix table = item->GetBlockMatrix();
    const int row = MechanicalSystemRecord::FindRow(table, pn);
    return row ? table.value(ParameterColumn::Value, row) : QStringLiteral("<no row>");
}

// A commit the working copy refuses (a full disk) leaves the item, the items that share its
// parameters and its window showing what the project holds, with its flags as they were and a
// box naming the failed write; nothing is written, the project does not need saving, and the status
// bar says the upload failed.
TEST_F(UploadAllDevice, ACommitTheWorkingCopyRefusesLeavesEachItemShowingTheProjectsValues) {
    using TC = TransferController;
    // The std::function accepts both a pointer to a member of the controller and a lambda, so menu
    // commands and single-item uploads fit in one list. Cases that leave n1 out get null, meaning
    // that the module keeps the project's N1.
    struct Case {
        const char* name;
        std::function<void(TC&)> upload;
        ChildKind kind;
        const char* pn; ///< a parameter the module holds another value of
        ModuleKind module;
        const char* status;       ///< the status after the refusal: the command's, or the item's
        const char* n1 = nullptr; ///< the module's N1 (Pn82B) when not the project's
    };
    const Case cases[] = {
        {"parameter editor (All Parameters)", &TC::mnuToolsUploadParameterAll_Click, ChildKind::Editor,
         "Pn100", ParameterEditor, "All Parameters"},
        {"parameter editor keeping the record (All Parameters past a mechanical system without N1)",
         &TC::mnuToolsUploadParameterAll_Click, ChildKind::Editor, "Pn100", ParameterEditor, "All Parameters",
         "0"},
        {"gain tuning", [](TC& t) { t.uploadItem(ChildKind::Tuning); }, ChildKind::Tuning, "Pn100", TestRun,
         "Tuning Parameters"},
        {"mechanical system", [](TC& t) { t.uploadItem(ChildKind::MechanicalSystem); },
         ChildKind::MechanicalSystem, "Pn202", TestRun, "Mechanical System Parameters"},
        {"over travel", [](TC& t) { t.uploadItem(ChildKind::OverTravel); }, ChildKind::OverTravel, "Pn81B",
         TestRun, "Over Travel Parameters"},
    };
    // The over travel and mechanical system cases need a module value that differs from the
    // project's; otherwise a refused commit would look the same as a successful one. The EXPECT_NE
    // on the uploaded value checks this for each case.
    host.engine().setParameter("81B", "12345");
    host.engine().setParameter("202", "4096");
    const QStringList before = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* item = qobject_cast<ProjectItem*>(project->child(c.kind));
        ASSERT_NE(item, nullptr);
        const QString pn = QLatin1String(c.pn);
        const QString held = valueOfPn(item, pn);
        const QString editorHeld = project->Editor()->GetParameterValue(pn);
        // This local hides the fixture's stored() method for the rest of the loop body; the
        // database is still reached through parameter().
        const QString stored = parameter(pn);
        // Set beforehand so that a refused commit which wrongly cleared the flag would be noticed
        // below.
        item->setIsDirty(true);
        project->ResetNeedsSaving();
        w.state().setSelectedModule(c.module);
        // Read from the project in each round, so that the module has a usable record unless the
        // case asks for another N1, and so that it can be put back afterwards.
        const QString n1 = parameter(QStringLiteral("Pn82B"), "ControllerValue");
        host.engine().setParameter("82B", c.n1 ? QLatin1String(c.n1) : n1);

        QStringList texts;
        QString uploaded;
        // A handler of its own is needed because the item has to be looked at while the commit
        // question is on screen, when it holds the module's values and nothing has been written.
        // Boxes with only an OK button get OK, all others Yes.
        MessageLayer::setHandler([&](const MessageRecord& box) {
            texts << box.text;
            if (box.text.endsWith(QStringLiteral("Commit uploaded data to project?")))
                uploaded = valueOfPn(item, pn);
            return int(box.buttons() == vb::vbOKOnly ? vb::vbOK : vb::vbYes);
        });
        // The editor window the All Parameters upload opens, as it shows.
        QString editorShown = QStringLiteral("<not shown>");
        // The upload call does not return while a modal window is open, so the window has to be
        // read and closed from a timer that fires in its event loop. Other modal widgets, such as
        // a progress window, fail the cast and are left alone.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* window = qobject_cast<frmEditor*>(QApplication::activeModalWidget());
            if (!window)
                return;
            // Takes the row found in the editor's matrix as the row of the grid, so the two must
            // list the parameters in the same order.
            editorShown = window->vsFG()->cellText(
                MechanicalSystemRecord::FindRow(project->Editor()->GetBlockMatrix(), pn), 3);
            window->close();
        });
        poll.start();
        {
            // The block limits the full table to the upload itself; the checks and the next case
            // run after this object is gone.
            WorkingCopy::FullTable full(project->ProjectDatabasePath(), "tblParameters");
            c.upload(w.transfers());
        }
        poll.stop();
        // The handler above refers to locals of this round, so it must be replaced before they go
        // out of scope.
        ScriptedMessages::installGuard();

        // Empty means that the commit question was not asked, in which case the checks on a
        // refused commit would prove nothing.
        ASSERT_FALSE(uploaded.isEmpty()) << texts.join(u'|').toStdString();
        EXPECT_NE(uploaded, held);
        host.engine().setParameter("82B", n1);
        // The list search wants the pattern to match a whole entry, hence the .* on both sides.
        // The box right after the question must be the one that reports the failed write.
        const qsizetype asked = texts.indexOf(QRegularExpression(QStringLiteral(".*Commit uploaded data.*")));
        ASSERT_GE(asked, 0);
        ASSERT_GT(texts.size(), asked + 1) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.at(asked + 1).contains(QStringLiteral("full"))) << texts.join(u'|').toStdString();
        EXPECT_EQ(valueOfPn(item, pn), held);
        EXPECT_EQ(project->Editor()->GetParameterValue(pn), editorHeld);
        EXPECT_EQ(parameter(pn), stored);
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(item->IsDirty());
        EXPECT_FALSE(item->NeedsSaving());
        // A module without a usable record leaves the project's record to be sent: its marks are
        // held in memory, owed to the working copy, and the project needs saving for them.
        const bool recordKept = c.n1 != nullptr;
        EXPECT_EQ(project->NeedsSaving(), recordKept);
        EXPECT_EQ(project->ProjectNeedsSaving(), recordKept);
        if (recordKept) {
            EXPECT_TRUE(project->MechanicalSystem()->IsDirty());
            // Clears the marks this case left in memory; otherwise the project would still need
            // saving when the next case expects false.
            project->MechanicalSystem()->setNeedsSaving(false);
            project->ResetNeedsSaving();
        }
        EXPECT_EQ(w.sbStatusBar()->panelText(1),
                  QStringLiteral("System Status: %1 Upload Failed").arg(QLatin1String(c.status)));
        if (c.kind == ChildKind::Editor) {
            EXPECT_EQ(editorShown, editorHeld);
        }
    }
}

// The tables alike, one upload at a time and together: a refused commit is a failed upload in the
// status bar, and the project needs saving only for the tables that were written.
TEST_F(UploadAllDevice, ACommitOfATableTheWorkingCopyRefusesIsAFailedUpload) {
    // Here written decides the expected flags: with a single table refused nothing was stored,
    // while under All Tables the other tables still go through and the project has to be saved for
    // them.
    struct Case {
        const char* name;
        std::function<void(TransferController&)> upload;
        const char* full; ///< the table the working copy refuses
        const char* status;
        bool written; ///< another table was written
    };
    const Case cases[] = {
        {"Index Table", [](TransferController& t) { t.uploadItem(ChildKind::Position); }, "tblPosition",
         "Index Table", false},
        {"Jog Table", [](TransferController& t) { t.uploadItem(ChildKind::Jog); }, "tblJog", "Jog Table",
         false},
        {"Zone Table", [](TransferController& t) { t.uploadItem(ChildKind::Zone); }, "tblZone", "Zone Table",
         false},
        {"All Tables, the zones refused", &TransferController::mnuToolsUploadTableAll_Click, "tblZone",
         "All Tables", true},
    };
    // No timer closes a window in this test, so it depends on these uploads opening no modal
    // window under the selected module.
    w.state().setSelectedModule(TestRun);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        project->ResetNeedsSaving();
        ScriptedMessages script;
        // The number of boxes differs between a single table and All Tables, so every box is
        // accepted instead of scripting a fixed list.
        script.acceptAll();
        {
            WorkingCopy::FullTable full(project->ProjectDatabasePath(), c.full);
            c.upload(w.transfers());
        }
        const QStringList texts = script.texts();
        const qsizetype asked = texts.indexOf(QRegularExpression(QStringLiteral(".*Commit uploaded data.*")));
        ASSERT_GE(asked, 0) << texts.join(u'|').toStdString();
        ASSERT_GT(texts.size(), asked + 1) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.at(asked + 1).contains(QStringLiteral("full"))) << texts.join(u'|').toStdString();
        EXPECT_EQ(w.sbStatusBar()->panelText(1),
                  QStringLiteral("System Status: %1 Upload Failed").arg(QLatin1String(c.status)));
        EXPECT_EQ(project->NeedsSaving(), c.written);
        EXPECT_EQ(project->ProjectNeedsSaving(), c.written);
    }
}

} // namespace

namespace {

// The program's own tuning group: its single upload commits into the working copy, and Tools >
// Gain Tuning shows its window with the device's rigidity.
TEST_F(UploadAllDevice, TheProjectsTuningGroupUploadsAndShowsItsWindow) {
    ScriptedMessages script;
    script.answer(vb::vbYes).answer(vb::vbYes);
    w.transfers().uploadItem(ChildKind::Tuning);
    EXPECT_EQ(script.texts().last(), QStringLiteral("Tuning parameters successfully uploaded from "
                                                    "controller.\rCommit uploaded data to project?"));
    EXPECT_EQ(parameter("Pn100"), QStringLiteral("77"));
    EXPECT_TRUE(project->NeedsSaving());

    // Set after the upload, so the 6 expected below shows that the window gets the rigidity from
    // the module when it opens.
    host.engine().setMonitorValue("STIFF", "6");
    QStringList seen;
    // Queued before the command because runToolCommand blocks until the window closes; the zero
    // timer fires once the window's event loop runs. A fatal assertion in here leaves only the
    // lambda, which is why the size of seen is checked again afterwards.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<frmTuning*>(WindowList::findByType(QStringLiteral("frmTuning")));
        ASSERT_NE(window, nullptr);
        seen << window->windowTitle() << window->lblRigidity()->text()
             << window->cmbRigidity()->currentText();
        // Grid rows count from 1 up to and including rows(). Hidden rows are skipped, so the later
        // checks speak of what the user can see and not of what the table contains.
        for (int row = 1; row <= window->vsFG()->rows(); ++row)
            if (!window->vsFG()->isGridRowHidden(row))
                seen << window->vsFG()->cellText(row, 1);
        EXPECT_TRUE(w.state().Opened(ChildKind::Tuning));
        EXPECT_TRUE(window->cmdDownload()->isEnabled());
        window->close();
    });
    w.tools().runToolCommand(ChildKind::Tuning);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.mid(0, 3), (QStringList{"Gain Tuning", "6", "Medium Rigidity [6/10]"}));
    EXPECT_TRUE(seen.contains(QStringLiteral("Pn100")));
    EXPECT_FALSE(seen.contains(QStringLiteral("Pn408")));
    EXPECT_FALSE(seen.contains(QStringLiteral("Pn409")));
    EXPECT_FALSE(w.state().Opened(ChildKind::Tuning));
}

} // namespace

namespace {

// In Gain Setup & Tuning the uploads that read the tuning group reopen its window, and its
// Download works there: the window opens once the upload has ended, not inside it.
TEST_F(UploadAllDevice, TheReopenedTuningWindowDownloads) {
    struct Command {
        const char* name;
        std::function<void(TransferController&)> click;
    };
    const Command commands[] = {
        {"Upload Tuning Parameters", [](TransferController& t) { t.uploadItem(ChildKind::Tuning); }},
        {"Upload All", &TransferController::mnuToolsUploadAll_Click},
        {"Upload All Parameters", &TransferController::mnuToolsUploadParameterAll_Click},
    };
    w.state().setSelectedModule(GainSetupTuning);
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        ScriptedMessages script;
        // The two Yes answers cover the overwrite and commit questions; acceptAll takes care of
        // whatever boxes the download then brings up.
        script.answer(vb::vbYes).answer(vb::vbYes).acceptAll();
        bool shown = false;
        // Starts as true so that the test can pass only if the timer really saw the window and
        // found the state not busy.
        bool busyWhileShown = true;
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [&] {
            auto* window = qobject_cast<frmTuning*>(QApplication::activeModalWidget());
            // The timer keeps ticking while the download handles events, with the same window
            // possibly still active. The shown flag is set before the click so that such a tick
            // does not start a second download.
            if (!window || shown)
                return;
            shown = true;
            busyWhileShown = w.state().Busy();
            host.engine().clearLog();
            window->cmdDownload()->click();
            window->close();
        });
        driver.start();
        // Returns only after the timer has closed the reopened window, so upload and download are
        // both over when the checks start.
        c.click(w.transfers());
        driver.stop();
        ASSERT_TRUE(shown);
        EXPECT_FALSE(busyWhileShown);
        const QStringList texts = script.texts();
        // This is the refusal the download would give if the window had been opened while the
        // upload was still holding the transfer.
        EXPECT_FALSE(texts.contains(QStringLiteral("A transfer is in progress!  Stop the transfer first.")))
            << texts.join(u'|').toStdString();
        EXPECT_EQ(texts.last(), QStringLiteral("Download Tuning Parameters complete!"))
            << texts.join(u'|').toStdString();
        EXPECT_FALSE(w.state().Opened(ChildKind::Tuning));
        EXPECT_FALSE(w.state().Busy());
    }
}

} // namespace
