#pragma once

// A project made from the shipped template with the real mechanical system and doubles of every
// other child, its parameter database working copy made by our database library from the shipped
// VexInfo.mdb, and a window double installed as the model's window.

#include "mechanical/MechanicalFixture.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "project/ProjectDoubles.h"

#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "project/MainModule.h"
#include "project/Zadbase.h"
#include "project/clsPL2ComboList.h"
#include "support/ScriptedMessages.h"
#include "support/TestEnvironment.h"
#include "support/UtilityFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace MechanicalFixture {

struct StoredRecord {
    QString value;
    QString controllerValue;
    QString dirty;
};

class TemplateProject {
public:
    QTemporaryDir dir;
    std::unique_ptr<MainWindowState> ownState;
    /// The main window state of the test: the fixture's own, or the one given (such as a device
    /// fixture's).
    MainWindowState& state;
    CallLog log;
    WindowDoubleMaker windows;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString file = dir.filePath(QStringLiteral("Axis1.qdx"));
    std::unique_ptr<clsPL2Project> project;
    clsPL2MechanicalSystem* mech = nullptr;
    WindowDouble* window = nullptr;

    /// `openNow` false leaves the working copy to be prepared before open(). `children` replaces
    /// the doubles (with the real mechanical system) by another factory. `windowMaker` makes the
    /// model's window in place of the double (`window` then stays null).
    explicit TemplateProject(bool openNow = true, MainWindowState* external = nullptr,
                             const ProjectChildFactory* children = nullptr,
                             MechanicalSystemWindowMaker::Maker windowMaker = {})
        : ownState(external ? nullptr : std::make_unique<MainWindowState>()),
          state(external ? *external : *ownState) {
        UtilityFixture::install();
        const QDir program(TestEnvironment::programDir());
        Zadbase library(program.filePath(QStringLiteral("VexInfo.mdb")), za);
        EXPECT_EQ(library.ZadbCopy(2), 0);
        EXPECT_EQ(library.ZadbOpen(), 0);
        EXPECT_EQ(library.ZadbUparaCreate(2, 2, 0xFFFF, 0xFFFF, 400, 0x600, 0xFFFF, 0xFFFF, 1), 0);
        EXPECT_EQ(library.ZadbClose(), 0);
        EXPECT_TRUE(QFile::copy(program.filePath(QStringLiteral("Quindalore.qdw")), file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        state.setParametersTable(QStringLiteral("uparameter_RKTM_QX410"));
        state.setNibbleTable(QStringLiteral("nibble_data"));
        auto lists = std::make_shared<clsPL2ComboList>();
        lists->DatabasePath(za);
        EXPECT_TRUE(lists->GetComboLists(QStringLiteral("dec_data")));
        state.setComboList(lists);
        if (windowMaker)
            MechanicalSystemWindowMaker::set(std::move(windowMaker));
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::MechanicalSystem,
              [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); });
        project = std::make_unique<clsPL2Project>(state.session(), children ? *children : f, za);
        mech = static_cast<clsPL2MechanicalSystem*>(project->MechanicalSystem());
        mech->Window();
        window = windows.last;
        if (openNow)
            open();
    }

    void open() {
        project->setWorkingDirectory(dir.path());
        QString error;
        EXPECT_TRUE(project->OpenProject(file, QStringLiteral("Axis1.qdx"), error)) << error.toStdString();
        log.calls.clear();
    }

    EditorDouble* editor() const { return static_cast<EditorDouble*>(project->Editor()); }
    BlockMatrix& table() const { return *mech->LoadFromProject(); }

    /// The working copy's record of `pn` (the project file before open()).
    StoredRecord stored(const QString& pn) const {
        Database db = Database::open(workingCopy());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("pn")) == pn)
                return {rs.Fields(QStringLiteral("value")).toString(),
                        rs.Fields(QStringLiteral("ControllerValue")).toString(),
                        rs.Fields(QStringLiteral("Dirty")).toString()};
        return {QStringLiteral("<none>"), {}, {}};
    }

    /// Writes fields of `pn`'s record; a null QVariant stores no value.
    void store(const QString& pn, const QString& field, const QVariant& value) const {
        Database db = Database::open(workingCopy());
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
            if (rs.text(QStringLiteral("pn")) == pn) {
                rs.Edit();
                rs.setField(field, value);
                rs.Update();
                return;
            }
        }
        ADD_FAILURE() << "no record " << pn.toStdString();
    }

    /// The working copy once open, the project file before.
    QString workingCopy() const {
        return project->ProjectDatabasePath().isEmpty() ? file : project->ProjectDatabasePath();
    }
};

} // namespace MechanicalFixture
