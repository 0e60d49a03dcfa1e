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
        project().setNeedsSaving(false);
        script.clear();
        script.acceptAll();
        {
            WorkingCopy::FullTable full(project().ProjectDatabasePath(), c.table);
            triggerClosingParameterWindows(c.upload);
        }
        const QStringList shown = shownSinceLastLook();
        ASSERT_GE(shown.size(), 4) << shown.join(u'|').toStdString();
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
