// "No" to "Commit uploaded data to project?": every window of an uploaded item shows the project's
// data again, open while the upload ran or opened by it afterwards, so that an edit and OK there
// cannot store the refused data in the working copy.

#include "e2e/ProgramFixture.h"
#include "mainwindow/ModuleController.h"

#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "indextable/IndexRowRules.h"
#include "indextable/frmPosition.h"
#include "mechanical/frmMechanicalSystem.h"
#include "platform/WindowList.h"
#include "shared/BlockMatrixGrid.h"
#include "support/WorkingCopy.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using Col = IndexRowRules::GridColumn;
namespace PC = ParameterColumn;

// Both tests copy these from the project's ControllerValue into the fake engine before an upload.
// The names carry the "Pn" that tblParameters uses as key; the engine wants the last three
// characters, so "Pn82B" is set there as "82B".
const QStringList kRecord = {"Pn829", "Pn82A", "Pn82B", "Pn82C", "Pn82D", "Pn82E", "Pn82F", "Pn830"};

// Null stands for no such window, a window of another class and a hidden one alike, so a caller
// can poll it until the window is really on screen.
template <class Window> Window* shownOfType(const char* type) {
    auto* window = qobject_cast<Window*>(WindowList::findByType(QString::fromLatin1(type)));
    return window && window->isVisible() ? window : nullptr;
}

// Rows count from 1, which leaves 0 free to mean "not found". Callers must test for it before they
// use the row; with duplicates the first match wins.
int rowOf(const BlockMatrix& table, const QString& pn) {
    for (int row = 1; row <= table.Rows(); ++row)
        if (table.cell(PC::Pn, row) == pn)
            return row;
    return 0;
}

/// The shown value of `pn` in a ParameterColumn table.
QString valueOf(const ProjectItem* item, const QString& pn) {
    // One table serves both the search and the read, so the row number belongs to the table the
    // value is taken from.
    const BlockMatrix table = item->GetBlockMatrix();
    const int row = rowOf(table, pn);
    return row ? table.cell(PC::Value, row) : QStringLiteral("<no row>");
}

// Null when the group has no frame. The cast to frmProperties is unchecked, so this is for groups
// whose frame holds such a window.
frmProperties* groupWindow(ProjectItem* group) {
    PropertyGroupFrame* frame = PropertyGroupFrame::of(group);
    return frame ? static_cast<frmProperties*>(frame->Window()) : nullptr;
}

/// In a group's window, chooses for `pn` an item of its list other than the one shown.
bool chooseAnotherItem(ProjectItem* group, const QString& pn) {
    frmProperties* window = groupWindow(group);
    const BlockMatrix table = group->GetBlockMatrix();
    const int row = rowOf(table, pn);
    if (!window || !row)
        return false;
    // The list is one text with its items parted by '|'. With "0|1|2" and "1" shown, "0" is
    // entered. The first differing item decides: its result is returned even if the grid refuses
    // it, and a list holding nothing but the shown value gives false.
    for (const QString& item : table.cell(PC::ListItem, row).split(u'|', Qt::SkipEmptyParts))
        if (item != table.cell(PC::Value, row))
            return window->vsFG()->enterText(row, frmProperties::ValueColumn, item);
    return false;
}

// Adds reads of the project's database, so that a test can compare what is stored with what the
// project's objects and windows hold.
class RefusedUpload : public RunningProgram {
protected:
    QString stored(const QString& table, const QString& keyField, const QString& key,
                   const QString& field) const {
        // The database is opened anew on each call and the records are searched one by one, so the
        // answer is what is stored at that moment and not what an item has in memory.
        Database db = Database::open(w->state().CurrentProject()->ProjectDatabasePath());
        Recordset rs = db.OpenRecordset(table);
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.Fields(keyField).toString() == key) {
                const QVariant value = rs.Fields(field);
                // A null field and a missing record get different texts. A value that turns null,
                // or a record that vanishes, therefore shows up as a difference when the reads
                // before and after are compared.
                return value.isNull() ? QStringLiteral("<null>") : value.toString();
            }
        return QStringLiteral("<none>");
    }
    // The default field is the parameter's value; "ControllerValue" is asked for where the text is
    // to be handed to, or compared with, the engine.
    QString parameter(const QString& pn, const char* field = "value") const {
        return stored(QStringLiteral("tblParameters"), QStringLiteral("pn"), pn, QLatin1String(field));
    }
};

// Read as: in `table`, the record whose `keyField` equals `key`, and there `field`. {"tblZone",
// "Zone", "0", "LowerLimit"} gives the lower limit of zone 0.
struct Probe {
    QString table, keyField, key, field; ///< where the working copy holds it
};

// One item with its upload. The functions take the project as an argument because each case runs
// on a new project, made after the table of cases is built. `held` and `shown` must give the value
// in the same format, as they are compared with each other; the stored value is compared with an
// earlier read of itself.
struct Case {
    const char* name;
    void (ModuleController::*module)();
    /// The window opened before the upload; none when the upload itself opens it afterwards.
    const char* opener;
    // Menu action that starts the upload, triggered after the module is opened and, where there is
    // an opener, after its window is up.
    const char* upload;
    /// The module holds a value the project does not.
    std::function<void(FakeQx410Engine&)> device;
    Probe probe;
    /// The probe as the item's table holds it.
    std::function<QString(clsPL2Project&)> held;
    /// The shown window (null while it is not shown).
    std::function<QWidget*(clsPL2Project&)> window;
    /// The probe as the window shows it.
    std::function<QString(QWidget*, clsPL2Project&)> shown;
    /// An edit of another row in the window, then OK.
    std::function<bool(QWidget*, clsPL2Project&)> editAndOK;
};

QWidget* groupShown(ProjectItem* group) {
    frmProperties* window = groupWindow(group);
    return window && window->isVisible() ? window : nullptr;
}

// The row is looked up in the group's table and used in the window's grid, so the two must list
// the parameters in the same order.
QString groupShownValue(QWidget* window, ProjectItem* group, const QString& pn) {
    return static_cast<frmProperties*>(window)->vsFG()->cellText(rowOf(group->GetBlockMatrix(), pn),
                                                                 frmProperties::ValueColumn);
}

// OK is clicked after the entry has been accepted. True says that the click was made, not that the
// window closed.
bool groupEditAndOK(QWidget* window, ProjectItem* group, const QString& pn) {
    if (!chooseAnotherItem(group, pn))
        return false;
    static_cast<frmProperties*>(window)->cmdOK()->click();
    return true;
}

// Builds a case for a property group whose window is opened before the upload. `deviceValue` is
// kept as a bare pointer and `group` as a function, so pass string literals and a lambda without
// captures. `otherPn` must have a list of items, since the edit picks from it.
Case groupCase(const char* name, const char* opener, const char* upload,
               ProjectItem* (*group)(clsPL2Project&), const char* probePn, const char* deviceValue,
               const char* otherPn) {
    const QString pn = QLatin1String(probePn);
    const QString other = QLatin1String(otherPn);
    return {
        name,
        &ModuleController::mnuModuleIndexer_Click,
        opener,
        upload,
        [pn, deviceValue](FakeQx410Engine& e) { e.setParameter(pn.right(3), QLatin1String(deviceValue)); },
        {QStringLiteral("tblParameters"), QStringLiteral("pn"), pn, QStringLiteral("value")},
        [group, pn](clsPL2Project& p) { return valueOf(group(p), pn); },
        [group](clsPL2Project& p) { return groupShown(group(p)); },
        [group, pn](QWidget* w, clsPL2Project& p) { return groupShownValue(w, group(p), pn); },
        [group, other](QWidget* w, clsPL2Project& p) { return groupEditAndOK(w, group(p), other); }};
}

/// A parameter window the upload opens (modal): the grid's Value column is column 3.
template <class Window>
Case modalCase(const char* name, void (ModuleController::*module)(), const char* upload, const char* type,
               ProjectItem* (*item)(clsPL2Project&), const char* probePn, const char* deviceValue,
               const char* otherPn, const char* otherValue) {
    // The probe's name is copied into a QString, but the lambdas keep `type`, `deviceValue`,
    // `otherPn` and `otherValue` as pointers, which must outlive the case; string literals do. The
    // null opener below is what sends the case through the polling timer in the test.
    const QString pn = QLatin1String(probePn);
    return {
        name,
        module,
        nullptr,
        upload,
        [pn, deviceValue](FakeQx410Engine& e) { e.setParameter(pn.right(3), QLatin1String(deviceValue)); },
        {QStringLiteral("tblParameters"), QStringLiteral("pn"), pn, QStringLiteral("value")},
        [item, pn](clsPL2Project& p) { return valueOf(item(p), pn); },
        [type](clsPL2Project&) -> QWidget* { return shownOfType<Window>(type); },
        [item, pn](QWidget* w, clsPL2Project& p) {
            return static_cast<Window*>(w)->vsFG()->cellText(rowOf(item(p)->GetBlockMatrix(), pn), 3);
        },
        [item, otherPn, otherValue](QWidget* w, clsPL2Project& p) {
            auto* window = static_cast<Window*>(w);
            const int row = rowOf(item(p)->GetBlockMatrix(), QLatin1String(otherPn));
            // A missing row or a refused entry returns before OK is clicked. The window is then
            // still open, and the timer in the test closes it.
            if (!row || !window->vsFG()->enterText(row, 3, QLatin1String(otherValue)))
                return false;
            window->cmdOK()->click();
            return true;
        }};
}

// Each case makes module and project differ in one probed value, uploads, answers No and then
// edits a row other than the probe's. If the probe changes after OK, it can therefore not be the
// edit itself, but data the window kept from the upload.
TEST_F(RefusedUpload, LeavesEveryWindowOfTheUploadedItemsShowingTheProjectsData) {
    const Case cases[] = {
        {"index table",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerPosition",
         "mnuToolsUploadTableIndex",
         [](FakeQx410Engine& e) {
             const char* const step[] = {"A+00012500", "600", "-", "60", "AZ:NN", "IT00100", "00003", "END"};
             // Fields count from 1 and the array from 0, so field 1 gets "A+00012500" and field 8
             // gets "END". Index 0 of the module is record "0" in tblPosition and row 1 in the
             // table and the grid.
             for (int field = 1; field <= 8; ++field)
                 e.setIndexField(0, field, QLatin1String(step[field - 1]));
         },
         {QStringLiteral("tblPosition"), QStringLiteral("Index"), QStringLiteral("0"),
          QStringLiteral("Position")},
         [](clsPL2Project& p) { return p.Position()->GetBlockMatrix().cell(IndexColumn::Position, 1); },
         [](clsPL2Project&) -> QWidget* { return shownOfType<frmPosition>("frmPosition"); },
         [](QWidget* w, clsPL2Project&) {
             return static_cast<frmPosition*>(w)->vsFG()->cellText(1, Col::Position);
         },
         [](QWidget* w, clsPL2Project&) {
             auto* window = static_cast<frmPosition*>(w);
             // Row 2 is edited so that the probe in row 1 is left as the window had it.
             if (!window->vsFG()->enterText(2, Col::Label, QStringLiteral("Other")))
                 return false;
             window->cmdOK()->click();
             return true;
         }},
        {"zone table",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerZone",
         "mnuToolsUploadTableZone",
         [](FakeQx410Engine& e) {
             // Zone 0 is given two limits, while the probe looks at LowerLimit alone, in row 1 of
             // the table and the grid.
             e.setZoneLimit(0, 1, QStringLiteral("-5000"));
             e.setZoneLimit(0, 2, QStringLiteral("7000"));
         },
         {QStringLiteral("tblZone"), QStringLiteral("Zone"), QStringLiteral("0"),
          QStringLiteral("LowerLimit")},
         [](clsPL2Project& p) { return p.Zone()->GetBlockMatrix().cell(ZoneColumn::Lower, 1); },
         [](clsPL2Project&) -> QWidget* { return shownOfType<frmZone>("frmZone"); },
         [](QWidget* w, clsPL2Project&) {
             return static_cast<frmZone*>(w)->vsFG()->cellText(1, ZoneColumn::Lower);
         },
         [](QWidget* w, clsPL2Project&) {
             auto* window = static_cast<frmZone*>(w);
             // Row 2 gets a whole zone, 1.000 to 2.000, before OK. If either entry is refused, OK
             // is not clicked and the case fails on `edited`.
             if (!window->vsFG()->enterText(2, ZoneColumn::Lower, QStringLiteral("1.000")) ||
                 !window->vsFG()->enterText(2, ZoneColumn::Upper, QStringLiteral("2.000")))
                 return false;
             window->cmdOK()->click();
             return true;
         }},
        {"jog table",
         &ModuleController::mnuModuleIndexer_Click,
         "mnuToolsIndexerJog",
         "mnuToolsUploadTableJog",
         [](FakeQx410Engine& e) { e.setJogSpeed(0, QStringLiteral("600")); },
         {QStringLiteral("tblJog"), QStringLiteral("Jog"), QStringLiteral("0"), QStringLiteral("Speed")},
         [](clsPL2Project& p) { return p.Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1); },
         [](clsPL2Project&) -> QWidget* { return shownOfType<frmJog>("frmJog"); },
         [](QWidget* w, clsPL2Project&) {
             return static_cast<frmJog*>(w)->vsFG()->cellText(1, JogColumn::Speed);
         },
         [](QWidget* w, clsPL2Project&) {
             auto* window = static_cast<frmJog*>(w);
             if (!window->vsFG()->enterText(2, JogColumn::Speed, QStringLiteral("25.000")))
                 return false;
             window->cmdOK()->click();
             return true;
         }},
        groupCase(
            "flexible I/O", "mnuToolsIndexerFlexibleIO", "mnuToolsUploadParameterFlexibleIO",
            [](clsPL2Project& p) -> ProjectItem* { return p.FlexibleIO(); }, "Pn803", "5", "Pn804"),
        groupCase(
            "interface", "mnuToolsIndexerInterface", "mnuToolsUploadParameterInterface",
            [](clsPL2Project& p) -> ProjectItem* { return p.Interface(); }, "Pn802", "0", "Pn801"),
        groupCase(
            "over travel", "mnuToolsIndexerOverTravel", "mnuToolsUploadParameterOverTravel",
            [](clsPL2Project& p) -> ProjectItem* { return p.OverTravel(); }, "Pn81B", "12345", "Pn819"),
        groupCase(
            "homing", "mnuToolsIndexerHoming", "mnuToolsUploadParameterHoming",
            [](clsPL2Project& p) -> ProjectItem* { return p.Homing(); }, "Pn825", "6000", "Pn823"),
        modalCase<frmEditor>(
            "parameter editor", &ModuleController::mnuModuleEditor_Click, "mnuToolsUploadParameterAll",
            "frmEditor", [](clsPL2Project& p) -> ProjectItem* { return p.Editor(); }, "Pn100", "77", "Pn101",
            "2500"),
        modalCase<frmTuning>(
            "gain tuning", &ModuleController::mnuModuleTuning_Click, "mnuToolsUploadParameterTuning",
            "frmTuning", [](clsPL2Project& p) -> ProjectItem* { return p.Tuning(); }, "Pn100", "77", "Pn101",
            "2500"),
        modalCase<frmMechanicalSystem>(
            "mechanical system", &ModuleController::mnuModuleIndexer_Click,
            "mnuToolsUploadParameterMechanicalSystem", "frmMechanicalSystem",
            [](clsPL2Project& p) -> ProjectItem* { return p.MechanicalSystem(); }, "Pn202", "8192", "Pn821",
            "0.5"),
    };
    // Answers the boxes that may come up while the first project is made and the module goes
    // online. The scripted Yes and No are set later, just before the upload.
    script.acceptAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's name becomes the project's name, so blanks and the slash, which would part a
        // path, are replaced: "flexible I/O" becomes "flexible_I_O".
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_').replace(u'/', u'_'));
        clsPL2Project* project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        if (!w->state().IsOnline())
            goOnline();
        // The module holds the project's mechanical system, so its upload goes through.
        for (const QString& pn : kRecord)
            host.engine().setParameter(pn.right(3), parameter(pn, "ControllerValue"));
        // From here on module and project disagree on the probe. Without that, refused data could
        // not be told from the project's.
        c.device(host.engine());
        (w->modules().*c.module)();
        if (c.opener) {
            trigger(c.opener);
            ASSERT_NE(c.window(*project), nullptr);
        }
        // Both baselines are taken before the upload starts; taken later, they could already hold
        // the uploaded value.
        const QString held = c.held(*project);
        const QString storedBefore = stored(c.probe.table, c.probe.keyField, c.probe.key, c.probe.field);

        // A window the upload opens is looked at, edited and closed as soon as it shows.
        QString shownAfterNo;
        bool edited = false;
        // The windows without an opener are modal, so the upload's trigger does not return while
        // one is open. The timer runs inside the window's own event loop and does the checks from
        // there.
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* window = c.window(*project);
            // A window opened beforehand is visible during the whole upload, so a look at it here
            // could come before the No. Those cases are checked after the trigger has returned.
            if (!window || c.opener)
                return;
            // Stopped first, because the click on OK may run an event loop of its own, in which
            // another tick would enter this handler again.
            poll.stop();
            shownAfterNo = c.shown(window, *project);
            edited = c.editAndOK(window, *project);
            // A window that refuses to close must not hold the test.
            if (window->isVisible())
                window->close();
        });
        poll.start();
        // Drops the boxes of the set-up as well, so that the texts read below count from the
        // upload's first box.
        script.clear();
        script.answer(vb::vbYes).answer(vb::vbNo); // go on; do not commit
        // Covers boxes after the two scripted ones, such as any that the OK in a modal window
        // brings up.
        script.acceptAll();
        trigger(c.upload);
        // With an opener the handler returns before its own stop, so the timer is still running
        // here.
        poll.stop();
        const QStringList shown = script.texts();
        // Must end the test when it fails, as the next check reads the second text.
        ASSERT_GE(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.at(1).endsWith(QStringLiteral("Commit uploaded data to project?")))
            << shown.join(u'|').toStdString();
        if (c.opener) {
            QWidget* window = c.window(*project);
            ASSERT_NE(window, nullptr);
            shownAfterNo = c.shown(window, *project);
            edited = c.editAndOK(window, *project);
        }
        // Guards the checks that follow: if no window came up or the entry was refused, nothing
        // was stored and an unchanged database would prove nothing.
        EXPECT_TRUE(edited);
        EXPECT_EQ(shownAfterNo, held);
        // Read after OK, so this and the next check cover what the edit passed on to the item and
        // to the database, not just what the window showed.
        EXPECT_EQ(c.held(*project), held);
        EXPECT_EQ(stored(c.probe.table, c.probe.keyField, c.probe.key, c.probe.field), storedBefore);
        script.clear();
        script.acceptAll();
    }
}

} // namespace

namespace {

// Yes to commit an upload while the disk holding the project is full: the data set's own box says
// why, and one box then says what was not committed; none says that the write it gave up was not
// there to commit. A module that holds no usable mechanical record leaves the project's to be sent
// without a box of its own.
TEST_F(RefusedUpload, ACommitOnAFullDiskEndsInOneBoxThatSaysWhatWasNotDone) {
    // The rows without a third value use a module that holds a usable record. Where parameters are
    // part of the upload, clsEditor's box is the one expected, also for "mnuToolsUploadAll", which
    // takes in more than parameters.
    const struct {
        const char* upload;
        const char* refused; ///< the data set's own box begins so
        bool moduleRecord = true;
    } cases[] = {
        {"mnuToolsUploadAll", "clsEditor.SaveToDB: "},
        {"mnuToolsUploadParameterAll", "clsEditor.SaveToDB: "},
        {"mnuToolsUploadTableAll", "clsPosition.SaveToDB: "},
        {"mnuToolsUploadAll", "clsEditor.SaveToDB: ", false},
        {"mnuToolsUploadParameterAll", "clsEditor.SaveToDB: ", false},
    };
    script.acceptAll();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.upload) + (c.moduleRecord ? "" : ", no record in the module"));
        // The number keeps the names apart, since two uploads occur twice: "mnuToolsUploadAll1"
        // and "mnuToolsUploadAll4".
        newProject(QString::fromLatin1(c.upload) + QString::number(++n));
        clsPL2Project* project = w->state().CurrentProject();
        ASSERT_NE(project, nullptr);
        if (!w->state().IsOnline())
            goOnline();
        // Written again in every round, so that each starts from a whole record whatever the round
        // before left in the engine.
        for (const QString& pn : kRecord)
            host.engine().setParameter(pn.right(3), parameter(pn, "ControllerValue"));
        // N1 zero: the module holds no usable record, and the user goes on past it.
        if (!c.moduleRecord)
            host.engine().setParameter(QStringLiteral("82B"), QStringLiteral("0"));
        const QString storedPn100 = parameter(QStringLiteral("Pn100"));
        script.clear();
        script.acceptAll();
        {
            // The disk fills up while the commit question is open.
            std::optional<WorkingCopy::FullFiles> full;
            // `full` stays empty until the question shows, so the project is made and the module
            // read with room on the disk. It is destroyed at the end of the block, which gives the
            // room back for the reads and the download below.
            script.whenShown([&](const MessageRecord& box) {
                if (box.text.endsWith(QStringLiteral("Commit uploaded data to project?")))
                    full.emplace();
            });
            // "mnuToolsUploadParameterAll" opens frmEditor as a modal window, on which a plain
            // trigger would wait.
            triggerClosingParameterWindows(c.upload);
            // The handler refers to `full`, so it must be taken out before the block ends and
            // `full` is gone.
            script.whenShown({});
        }
        const QStringList shown = script.texts();
        // A regular expression has to match a whole entry of the list, hence the ".*" on both
        // sides. If the question never came, the result is -1 and the next check fails.
        const qsizetype asked = shown.indexOf(QRegularExpression(QStringLiteral(".*Commit uploaded data.*")));
        // With a usable record one box precedes the question; without it there are two more, which
        // puts the question at index 3.
        ASSERT_EQ(asked, c.moduleRecord ? 1 : 3) << shown.join(u'|').toStdString();
        // The question, the data set's box and the closing box end the list, so 4 boxes are
        // expected with a record (1 + 3) and 6 without (3 + 3). An extra box fails here, before
        // the entries are read by index.
        ASSERT_EQ(shown.size(), asked + 3) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.at(asked + 1).startsWith(QLatin1String(c.refused)))
            << shown.at(asked + 1).toStdString();
        EXPECT_EQ(shown.at(asked + 2), QStringLiteral("Nothing was committed to the project."));
        EXPECT_EQ(script.boxes().at(asked + 2).icon(), vb::vbExclamation);
        // The parameter still has the value read before the upload, so the failed write left no
        // part of the upload in it.
        EXPECT_EQ(parameter(QStringLiteral("Pn100")), storedPn100);
        // The project's record is still to go to a module that holds none: owed until Save.
        EXPECT_EQ(project->NeedsSaving(), !c.moduleRecord);
        if (!c.moduleRecord) {
            // The failed commit must not clear these marks: the project's record has still not
            // reached the module.
            EXPECT_TRUE(project->MechanicalSystem()->IsDirty());
            EXPECT_TRUE(project->MechanicalSystem()->ResetMarksOwed());
            // With room again, Download New gives the module the project's record.
            keepEchoThroughRestart();
            host.engine().clearLog();
            EXPECT_TRUE(download("mnuToolsDownloadNew").contains(QStringLiteral("Download New complete!")));
            // 82B was set to "0" for this round, so finding the project's value there shows that
            // the download wrote it.
            EXPECT_EQ(host.engine().parameter(QStringLiteral("82B")),
                      parameter(QStringLiteral("Pn82B"), "ControllerValue"));
            script.clear();
            script.acceptAll();
        }
    }
}

} // namespace
