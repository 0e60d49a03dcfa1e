// What the transfers answer when the module or the disk holding the project says no: the answer
// names what was refused and what the project holds afterwards.

#include "e2e/ProgramFixture.h"
#include "mainwindow/MainStatusBar.h"
#include "mainwindow/ModuleController.h"

#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "mechanical/MechanicalSystemRecord.h"
#include "support/WorkingCopy.h"

namespace {

namespace PC = ParameterColumn;

const QString kNothingCommitted = QStringLiteral("Nothing was committed to the project.");

class TransferAnswers : public RunningProgram {
protected:
    clsPL2Project& project() const { return *w->state().CurrentProject(); }
    /// The module holds the project's mechanical-system record, so that its upload goes through.
    void moduleHoldsTheProjectsRecord() {
        for (const QString& pn : MechanicalSystemRecord::RecordPns())
            host.engine().setParameter(pn.right(3), storedParameter(pn, "ControllerValue"));
    }
    /// The boxes an upload command shows, answered Yes, while the working copy's `table` refuses
    /// writes, with the status shown while each was up.
    struct Refused {
        QStringList shown;
        QStringList statusAtBox;
    };
    Refused uploadIntoAFullTable(const char* table, const char* upload) {
        project().setNeedsSaving(false);
        script.clear();
        script.acceptAll();
        Refused r;
        script.whenShown([&](const MessageRecord&) { r.statusAtBox << w->sbStatusBar()->panelText(1); });
        {
            WorkingCopy::FullTable full(project().ProjectDatabasePath(), table);
            triggerClosingParameterWindows(upload);
        }
        script.whenShown({});
        r.shown = shownSinceLastLook();
        return r;
    }
};

// Yes to "Commit uploaded data to project?" while the disk holding the project is full: after the
// item's database box, the command says that nothing was committed; the working copy and the item
// keep the project's values. The mechanical system's values go through the editor's table: its
// refusal names the mechanical system, and the mechanical system keeps the project's values too.
TEST_F(TransferAnswers, ARefusedCommitOfOneItemSaysNothingWasCommitted) {
    struct Case {
        const char* name;
        const char* upload;
        const char* table; ///< the working copy's table that is full
        std::function<void(FakeQx410Engine&)> device;
        std::function<QString(clsPL2Project&)> held;
        const char* status;
    };
    const Case cases[] = {
        {"jog table", "mnuToolsUploadTableJog", "tblJog",
         [](FakeQx410Engine& e) { e.setJogSpeed(0, QStringLiteral("600")); },
         [](clsPL2Project& p) { return p.Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1); },
         "System Status: Jog Table Upload Failed"},
        {"mechanical system", "mnuToolsUploadParameterMechanicalSystem", "tblParameters",
         [](FakeQx410Engine& e) { e.setParameter(QStringLiteral("202"), QStringLiteral("8191")); },
         [](clsPL2Project& p) {
             const BlockMatrix rows = p.MechanicalSystem()->GetBlockMatrix();
             for (int row = 1; row <= rows.Rows(); ++row)
                 if (rows.cell(PC::Pn, row) == QLatin1String("Pn202"))
                     return rows.cell(PC::Value, row);
             return QStringLiteral("<no row>");
         },
         "System Status: Mechanical System Parameters Upload Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.acceptAll();
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_'));
        if (!w->state().IsOnline())
            goOnline();
        // In the parameter editor's module no window opens after these uploads.
        w->modules().mnuModuleEditor_Click();
        moduleHoldsTheProjectsRecord();
        c.device(host.engine());
        const QString held = c.held(project());
        const QString storedPn202 = storedParameter(QStringLiteral("Pn202"));
        const QString storedJog =
            WorkingCopy::stored(project().ProjectDatabasePath(), "tblJog", "Jog", 0, "Speed");
        const auto [shown, statusAtBox] = uploadIntoAFullTable(c.table, c.upload);
        ASSERT_GE(shown.size(), 4) << shown.join(u'|').toStdString();
        // From the first database box on, the status says the upload failed.
        ASSERT_EQ(statusAtBox.size(), shown.size());
        EXPECT_EQ(statusAtBox.at(2), QLatin1String(c.status));
        EXPECT_TRUE(shown.at(1).endsWith(QStringLiteral("Commit uploaded data to project?")));
        EXPECT_TRUE(shown.at(2).contains(QStringLiteral("disk is full"))) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.last(), kNothingCommitted) << shown.join(u'|').toStdString();
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QLatin1String(c.status));
        EXPECT_EQ(c.held(project()), held);
        EXPECT_EQ(storedParameter(QStringLiteral("Pn202")), storedPn202);
        EXPECT_EQ(WorkingCopy::stored(project().ProjectDatabasePath(), "tblJog", "Jog", 0, "Speed"),
                  storedJog);
        EXPECT_FALSE(project().NeedsSaving());
    }
}

// Yes to the commit question of a multi-item upload while the disk holding the project is full:
// the first refused write ends the commit, one database box says why, and the last box says what
// reached the project; the status names the command from that first box on, never "Complete".
// The parts after the refusal keep the project's values.
TEST_F(TransferAnswers, ARefusedCommitOfSeveralItemsSaysWhatWasCommitted) {
    struct Case {
        const char* name;
        const char* upload;
        const char* table; ///< the working copy's table that is full
        const char* last;  ///< the last box
        const char* status;
        bool parametersTaken;
    };
    const Case cases[] = {
        {"upload all, parameters refused", "mnuToolsUploadAll", "tblParameters",
         "Nothing was committed to the project.", "System Status: All Data Upload Failed", false},
        {"all parameters refused", "mnuToolsUploadParameterAll", "tblParameters",
         "Nothing was committed to the project.", "System Status: All Parameters Upload Failed", false},
        {"upload all, jog table refused", "mnuToolsUploadAll", "tblJog",
         "Only Parameters and Index Table were committed to the project.",
         "System Status: All Data Upload Failed", true},
        {"all tables, jog table refused", "mnuToolsUploadTableAll", "tblJog",
         "Only Index Table was committed to the project.", "System Status: All Tables Upload Failed", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.clear();
        script.acceptAll();
        newProject(QString::fromLatin1(c.name).replace(u' ', u'_').remove(u','));
        if (!w->state().IsOnline())
            goOnline();
        w->modules().mnuModuleEditor_Click();
        moduleHoldsTheProjectsRecord();
        host.engine().setParameter(QStringLiteral("202"), QStringLiteral("8191"));
        host.engine().setJogSpeed(0, QStringLiteral("600"));
        host.engine().setZoneLimit(0, 2, QStringLiteral("7000"));
        const QString storedPn202 = storedParameter(QStringLiteral("Pn202"));
        const QString heldJog = project().Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1);
        const QString heldZone = project().Zone()->GetBlockMatrix().cell(ZoneColumn::Upper, 1);
        const QString storedZone =
            WorkingCopy::stored(project().ProjectDatabasePath(), "tblZone", "ID", 1, "ControllerUpperLimit");
        const auto [shown, statusAtBox] = uploadIntoAFullTable(c.table, c.upload);
        ASSERT_EQ(shown.size(), 4) << shown.join(u'|').toStdString();
        EXPECT_TRUE(shown.at(1).endsWith(QStringLiteral("Commit uploaded data to project?")));
        EXPECT_TRUE(shown.at(2).contains(QStringLiteral("disk is full"))) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown.at(3), QLatin1String(c.last));
        ASSERT_EQ(statusAtBox.size(), 4);
        EXPECT_EQ(statusAtBox.at(2), QLatin1String(c.status));
        EXPECT_EQ(statusAtBox.at(3), QLatin1String(c.status));
        EXPECT_EQ(w->sbStatusBar()->panelText(1), QLatin1String(c.status));
        // What was not committed shows and keeps the project's values.
        EXPECT_EQ(project().Jog()->GetBlockMatrix().cell(JogColumn::Speed, 1), heldJog);
        EXPECT_EQ(project().Zone()->GetBlockMatrix().cell(ZoneColumn::Upper, 1), heldZone);
        EXPECT_EQ(
            WorkingCopy::stored(project().ProjectDatabasePath(), "tblZone", "ID", 1, "ControllerUpperLimit"),
            storedZone);
        if (c.parametersTaken)
            EXPECT_EQ(storedParameter(QStringLiteral("Pn202")), QStringLiteral("8191"));
        else
            EXPECT_EQ(storedParameter(QStringLiteral("Pn202")), storedPn202);
        EXPECT_EQ(project().NeedsSaving(), QString::fromLatin1(c.last).startsWith(QLatin1String("Only")));
    }
}

// A parameter the module refuses during Download New is named in the error box, by number and
// name with the module's reason, as the stop box before a value that may not be sent names it.
TEST_F(TransferAnswers, AParameterTheModuleRefusesIsNamedInTheErrorBox) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    goOnline();
    // Interface: the serial rate 38400, chosen in the group's window.
    w->modules().mnuModuleIndexer_Click();
    trigger("mnuToolsIndexerInterface");
    PropertyGroupFrame* frame = PropertyGroupFrame::of(project().Interface());
    ASSERT_NE(frame, nullptr);
    auto* window = static_cast<frmProperties*>(frame->Window());
    ASSERT_NE(window, nullptr);
    const BlockMatrix rows = project().Interface()->GetBlockMatrix();
    int row = 0;
    for (int r = 1; r <= rows.Rows(); ++r)
        if (rows.cell(PC::Pn, r) == QLatin1String("Pn801"))
            row = r;
    ASSERT_NE(row, 0);
    const QString name = rows.cell(PC::Description, row).trimmed();
    ASSERT_FALSE(name.isEmpty());
    QString rate38400;
    for (const QString& item : rows.cell(PC::ListItem, row).split(u'|', Qt::SkipEmptyParts))
        if (item.contains(QLatin1String("38400")))
            rate38400 = item;
    ASSERT_FALSE(rate38400.isEmpty()) << rows.cell(PC::ListItem, row).toStdString();
    ASSERT_TRUE(window->vsFG()->enterText(row, frmProperties::ValueColumn, rate38400));
    window->cmdOK()->click();
    shownSinceLastLook();

    using Fault = FakeQx410Engine::Fault;
    host.engine().injectFault(QStringLiteral("PRM801*"),
                              Fault{Fault::DeviceError, QStringLiteral("E41A"), 0});
    const QStringList texts = download("mnuToolsDownloadNew");
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(),
              QStringLiteral("Error downloading data to controller!\rThe controller refused Pn801 ") + name +
                  QLatin1Char('.'))
        << texts.join(u'|').toStdString();
    EXPECT_EQ(w->sbStatusBar()->panelText(1),
              QStringLiteral("System Status: Interface Parameters Download Failed"));
    EXPECT_EQ(w->state().BaudRate(), 9600);

    // A failure that is no refusal of a row keeps the box as it was.
    host.engine().clearFaults();
    host.engine().injectFault(QStringLiteral("RES"), Fault{Fault::DeviceError, QStringLiteral("E40A"), 0});
    const QStringList reset = download("mnuToolsDownloadNew");
    ASSERT_FALSE(reset.isEmpty());
    EXPECT_EQ(reset.last(), QStringLiteral("Error downloading data to controller!"))
        << reset.join(u'|').toStdString();
}

// A module that holds no mechanical-system record (a fresh one): the verdict names the encoder count
// and the gear ratio the project keeps, made for its own encoder, and asks to check them before a
// download sends them.
TEST_F(TransferAnswers, AModuleWithoutARecordAsksToCheckTheEncoderAndGearRatio) {
    script.acceptAll();
    newProject(QStringLiteral("Axis1"));
    goOnline();
    w->modules().mnuModuleIndexer_Click();
    const QString b = storedParameter(QStringLiteral("Pn202"));
    const QString a = storedParameter(QStringLiteral("Pn203"));
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(a.isEmpty());
    script.clear();
    script.acceptAll();
    triggerClosingParameterWindows("mnuToolsUploadAll");
    const QStringList shown = shownSinceLastLook();
    ASSERT_GE(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(
        shown.at(1),
        QStringLiteral("There is no mechanical system data stored in the controller!\rPrevious mechanical "
                       "system project values have been restored.\rThe project keeps the encoder count "
                       "2048 and the gear ratio %1/%2 (Pn202/Pn203).\rCheck them in Mechanical System "
                       "(Get Encoder Count) before downloading.")
            .arg(b, a));
}

} // namespace
