#pragma once

// A small servo parameter database (definitions and choice lists), a project working copy and a
// project whose property-grid group is a test group over the shared frame (every other child a
// double), for the group and window tests.

#include "groups/PropertyGroup.h"
#include "groups/frmProperties.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Database.h"
#include "project/MainModule.h"
#include "project/ProjectDoubles.h"
#include "project/clsPL2ComboList.h"
#include "shared/Columns.h"
#include "support/ScriptedMessages.h"
#include "support/UtilityFixture.h"

#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace PC = ParameterColumn;

/// A window that records what its group asks of it; a test sets its flags and raises its events.
class FakePropertiesWindow : public PropertiesWindow {
public:
    QStringList calls;
    bool loaded = false;
    bool loadResult = true;
    QString title;

    bool Load() override {
        calls << QStringLiteral("Load");
        loaded = loadResult;
        return loadResult;
    }
    void Show() override { calls << QStringLiteral("Show"); }
    void Unload() override {
        calls << QStringLiteral("Unload");
        loaded = false;
    }
    bool isLoaded() const override { return loaded; }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
    void setCaption(const QString& caption) override {
        title = caption;
        calls << QStringLiteral("Caption ") + caption;
    }
    QString caption() const override { return title; }
    void PostUpload() override {
        setIsDirty(false);
        setNotCommitted(true);
        calls << QStringLiteral("PostUpload");
    }
    void PostUploadCommitted() override {
        setNotCommitted(false);
        calls << QStringLiteral("PostUploadCommitted");
    }
    void RefreshGrid() override { calls << QStringLiteral("RefreshGrid"); }
    void UpdateFlexibleIOGrid() override { calls << QStringLiteral("UpdateFlexibleIOGrid"); }
    void UpdateHomingGrid(const QString& strMode) override {
        calls << QStringLiteral("UpdateHomingGrid ") + strMode;
    }
    void UpdateUnitsInDescription() override { calls << QStringLiteral("UpdateUnitsInDescription"); }
};

/// A group over the frame with the hooks a test switches on: held-back rows, added records, rows
/// without a record shown at their default, whole-number device values, and a log of the words
/// said just before a row is written.
template <class Kind> class TestGroup : public PropertyGroup<Kind> {
public:
    using PropertyGroup<Kind>::PropertyGroup;
    QStringList heldIds;
    bool addRecords = false;
    bool fillRows = false;
    bool wholeNumbers = false;
    int transfersStarted = 0;
    QStringList writes;
    /// The group hands its window no table (a window that cannot be loaded).
    bool withoutTable = false;

    BlockMatrix* LoadFromProject() override {
        return withoutTable ? nullptr : PropertyGroup<Kind>::LoadFromProject();
    }

    using PropertyGroupFrame::GetSelectedComboListIndex;
    using PropertyGroupFrame::GetSelectedComboListItem;

protected:
    bool heldBack(int row) const override { return heldIds.contains(this->cell(ParameterColumn::Pn, row)); }
    bool addsMissingRecords() const override { return addRecords; }
    bool fillsRowsWithoutRecord() const override { return fillRows; }
    bool sendsWholeNumbers() const override { return wholeNumbers; }
    void beforeTransfer() override { ++transfersStarted; }
    void beforeWrite(int row, const QString& controllerValue) override {
        writes << this->cell(ParameterColumn::Pn, row) + QLatin1Char('=') + controllerValue;
    }
};

class TestHoming : public TestGroup<HomingItem> {
public:
    using TestGroup::TestGroup;
    bool ChangeResolution(qint16) override { return true; }
    bool ConvertStoredValues() override { return true; }
    void UpdateUnitsDisplayed() override {
        if (Window())
            Window()->UpdateUnitsInDescription();
    }
    QString GetHomingOffset() override { return {}; }
    bool SetHomingOffset(const QString&) override { return true; }
    bool UploadHomingOffset() override { return true; }
    bool TakeHomeOffset(qint32, const QString&, QString&) override { return true; }
};

class TestOverTravel : public TestGroup<OverTravelItem> {
public:
    using TestGroup::TestGroup;
    bool ChangeResolution(qint16) override { return true; }
    bool ConvertStoredValues() override { return true; }
    bool ResetDefaults(qint16, float) override { return true; }
    void UpdateUnitsDisplayed() override {}
    void InitOverTravelLimits() override {}
    void UpdateOverTravel(qint16, float) override {}
    void LetBlockMatrix(const BlockMatrix& matrix) override { PropertyGroupFrame::LetBlockMatrix(matrix); }
    void PostUpload() override { PropertyGroupFrame::PostUpload(); }
};

/// One definition record: user_constant, parameter_name, Min, Max, initial_value, Unit,
/// dec_data_id; a null QVariant is a field that holds no value.
using Definition = QVariantList;
/// One record of tblParameters: pn, value, ControllerValue, Dirty.
using Stored = QVariantList;

inline const QStringList definitionFields = {
    QStringLiteral("user_constant"), QStringLiteral("parameter_name"), QStringLiteral("Min"),
    QStringLiteral("Max"),           QStringLiteral("initial_value"),  QStringLiteral("Unit"),
    QStringLiteral("dec_data_id")};

/// Choice lists 1 to 6 (serial protocol, baud rate, answer mode, homing method, off/on, axis
/// type).
inline const QList<QStringList> choiceLists = {
    {"RS422", "RS422 + Echoback", "RS232"},
    {"9600", "19200", "38400"},
    {"No answer", "OK=Answer is back"},
    {"No zero point return", "DEC and C-phase", "DEC only", "C-phase only"},
    {"Off", "On"},
    {"Linear", "Rotary(Shortest Path)", "Rotary(Forward Only)"},
};

/// Definitions in a stored order that is not the order of any group's list.
inline QList<Definition> standardDefinitions() {
    const QVariant none;
    return {
        {"Pn802", "Answer Mode", "0", "1", "1", "", 3},
        {"Pn100", "Speed Loop Gain", "1", "2000", "40", "Hz", 0},
        {"Pn800", "Protocol", "0", "2", "1", "", 1},
        {"Pn801", "Baud Rate", "0", "2", "0", "", 2},
        {"Pn80C", "Forward Over Travel", "0", "1", "0", "", 5},
        {"Pn803", "Input Filter", "0", "100", "5", "ms", 0},
        {"Pn833", "New Selection Event", "0", "1", "1", "", 5},
        {"Pn834", "New Selection Output", "0", "1", "0", "", 5},
        {"Pn823", "Homing Method", "0", "3", "1", "", 4},
        {"Pn81D", "Home Offset", "-99999999", "99999999", "0", "distance", 0},
        {"Pn824", "Homing Direction", "0", "1", "0", "", none},
        {"Pn825", "Homing Approach Speed", "1", "99999999", "600", "speed", 0},
        {"Pn826", "Homing Creep Speed", "1", "99999999", "60", "speed", 0},
        {"Pn827", "Homing Return Speed", "1", "99999999", "60", "speed", 0},
        {"Pn828", "Homing Distance", "0", "99999999", "0", "distance", 0},
    };
}

inline QList<Stored> standardRecords() {
    return {
        {"Pn800", "RS422 + Echoback", "1", "0"},
        {"Pn801", "", "", "0"}, // a record without a value: shown at the default's item
        {"Pn802", "OK=Answer is back", "1", "1"},
        {"Pn80C", "On", "1", "0"},
        {"Pn803", "7", "7", "0"},
        {"Pn833", "On", "1", "0"},
        // no record of Pn834
        {"Pn823", "DEC and C-phase", "1", "0"},
        {"Pn81D", "1.500", "1500", "0"},
        {"Pn825", "10.000", "600", "0"},
    };
}

/// The standard definitions and the rest of the over-travel rows (Pn81A a list, the limits numbers).
inline QList<Definition> overTravelDefinitions() {
    QList<Definition> d = standardDefinitions();
    d.append({
        {"Pn80D", "Reverse Over Travel", "0", "1", "0", "", 5},
        {"Pn819", "Over Travel Stop", "0", "1", "1", "", 5},
        {"Pn81A", "Axis Type", "0", "2", "0", "", 6},
        {"Pn81B", "Forward Software Limit", "-99999999", "99999999", "50000", "", 0},
        {"Pn81C", "Reverse Software Limit", "-99999999", "99999999", "0", "", 0},
    });
    return d;
}

inline QList<Stored> overTravelRecords() {
    QList<Stored> r = standardRecords();
    r.append({
        {"Pn80D", "Off", "0", "0"},
        {"Pn819", "On", "1", "0"},
        {"Pn81A", "Linear", "0", "0"},
        {"Pn81B", "12.345", "12345", "0"},
        {"Pn81C", "-2.500", "-2500", "0"},
    });
    return r;
}

/// Databases, project and table helpers; the main-window state is the test's (mainState()).
class GroupHelpers {
public:
    virtual ~GroupHelpers() = default;

protected:
    QTemporaryDir dir;
    CallLog log;
    ScriptedMessages messages;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString work = dir.filePath(QStringLiteral("Axis1.tmp"));
    std::shared_ptr<clsPL2Project> project;
    FakePropertiesWindow* window = nullptr;

    /// The main-window state registered with the project's session.
    virtual MainWindowState& mainState() = 0;

    /// The state holds the project too; both let it go while the call log still exists.
    void releaseProject() {
        mainState().setCurrentProject(nullptr);
        project.reset();
    }

    void writeDatabases(const QList<Definition>& definitions = standardDefinitions(),
                        const QList<Stored>& records = standardRecords()) {
        {
            Database db = Database::create(za);
            QList<FieldDef> fields;
            for (const QString& f : definitionFields)
                fields.append({f, FieldType::Text});
            db.createTable(QStringLiteral("uparameter"), fields);
            Recordset rs = db.OpenRecordset(QStringLiteral("uparameter"));
            for (const Definition& d : definitions) {
                rs.AddNew();
                for (int i = 0; i < definitionFields.size(); ++i)
                    rs.setField(definitionFields[i], d.value(i));
                rs.Update();
            }
            db.createTable(QStringLiteral("decdata"), {{QStringLiteral("dec_id"), FieldType::Integer},
                                                       {QStringLiteral("dec_data_id"), FieldType::Integer},
                                                       {QStringLiteral("dec_name"), FieldType::Text}});
            Recordset lists = db.OpenRecordset(QStringLiteral("decdata"));
            int id = 0;
            for (int set = 0; set < choiceLists.size(); ++set)
                for (const QString& name : choiceLists[set]) {
                    lists.AddNew();
                    lists.setField(QStringLiteral("dec_id"), ++id);
                    lists.setField(QStringLiteral("dec_data_id"), set + 1);
                    lists.setField(QStringLiteral("dec_name"), name);
                    lists.Update();
                }
        }
        Database db = Database::create(work);
        db.createTable(QStringLiteral("tblParameters"), {{QStringLiteral("pn"), FieldType::Text},
                                                         {QStringLiteral("value"), FieldType::Text},
                                                         {QStringLiteral("ControllerValue"), FieldType::Text},
                                                         {QStringLiteral("Dirty"), FieldType::Text}});
        // The other tables of a project file, so that the working copy is a whole project.
        for (const char* table : {"tblMisc", "tblPosition", "tblZone", "tblJog"})
            db.createTable(QLatin1String(table), {{QStringLiteral("PropertyName"), FieldType::Text},
                                                  {QStringLiteral("value"), FieldType::Text}});
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (const Stored& s : records) {
            rs.AddNew();
            rs.setField(QStringLiteral("pn"), s.value(0));
            rs.setField(QStringLiteral("value"), s.value(1));
            rs.setField(QStringLiteral("ControllerValue"), s.value(2));
            rs.setField(QStringLiteral("Dirty"), s.value(3));
            rs.Update();
        }
    }

    /// A project at three decimals, seconds and millimetres (1000 counts a distance unit, 60 a
    /// speed unit) whose `Kind` group is made by `make`; the project is the state's current one.
    /// `more` changes the factory further (another real group beside the one under test).
    template <class Group>
    Group& makeProject(std::function<std::unique_ptr<Group>(clsPL2Project&)> make,
                       const std::function<void(ProjectChildFactory&)>& more = {}) {
        ProjectChildFactory f = doublesFactory(log);
        if (more)
            more(f);
        Group* made = nullptr;
        auto wrap = [&made, make](clsPL2Project& p) {
            auto g = make(p);
            made = g.get();
            // A group makes its window on first use; the tests hold it from the start.
            g->Window();
            return g;
        };
        if constexpr (std::is_base_of_v<InterfaceItem, Group>)
            f.set(ChildKind::Interface, wrap);
        else if constexpr (std::is_base_of_v<FlexibleIOItem, Group>)
            f.set(ChildKind::FlexibleIO, wrap);
        else if constexpr (std::is_base_of_v<OverTravelItem, Group>)
            f.set(ChildKind::OverTravel, wrap);
        else
            f.set(ChildKind::Homing, wrap);
        project = std::make_shared<clsPL2Project>(mainState().session(), f, za);
        project->setResolution(3);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->setDistanceUnits(QStringLiteral("mm"));
        project->setSpeedUnits(QStringLiteral("mm/sec"));
        project->setAccelerationUnits(QStringLiteral("mm/sec^2"));
        project->GetConversionFactors();
        EXPECT_TRUE(mainState().setCurrentProject(project));
        made->setDatabasePath(za);
        made->setSaveDBPath(work);
        made->setParametersTable(QStringLiteral("uparameter"));
        auto comboList = std::make_shared<clsPL2ComboList>();
        comboList->DatabasePath(za);
        comboList->GetComboLists(QStringLiteral("decdata"));
        mainState().setComboList(comboList);
        return *made;
    }

    /// The window factory of a test group: a fake window, kept in `window`.
    PropertyGroupFrame::WindowFactory fakeWindow() {
        return [this](ParameterGroup&) {
            auto w = std::make_unique<FakePropertiesWindow>();
            window = w.get();
            return std::unique_ptr<PropertiesWindow>(std::move(w));
        };
    }

    /// Reads the group as the project does: the table, then the choice lists.
    void read(ParameterGroup& group) {
        ASSERT_TRUE(group.ReadFromDB());
        group.SetComboLists(mainState().ComboList()->ComboList());
    }

    EditorDouble& editor() { return *static_cast<EditorDouble*>(project->Editor()); }

    static int row(const ProjectItem& group, const QString& pn) {
        const BlockMatrix m = group.GetBlockMatrix();
        for (int r = 1; r <= m.Rows(); ++r)
            if (m.cell(PC::Pn, r) == pn)
                return r;
        ADD_FAILURE() << "no row " << pn.toStdString();
        return 0;
    }
    static QString cell(const ProjectItem& group, int column, const QString& pn) {
        return group.GetBlockMatrix().value(column, row(group, pn));
    }
    static QStringList column(const ProjectItem& group, int column) {
        const BlockMatrix m = group.GetBlockMatrix();
        QStringList out;
        for (int r = 1; r <= m.Rows(); ++r)
            out << m.value(column, r);
        return out;
    }
    /// Sets a cell of the group's own table (what an edit in its window does).
    static void setCell(ProjectItem& group, int column, const QString& pn, const QString& text) {
        group.LoadFromProject()->setCell(column, row(group, pn), text);
    }

    /// The first record of `pn` in tblParameters as "value|ControllerValue|Dirty" ("<null>" for
    /// no value); empty when there is none.
    QString record(const QString& pn) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Fields(QStringLiteral("pn")).toString() == pn) {
                QStringList out;
                for (const char* f : {"value", "ControllerValue", "Dirty"}) {
                    const QVariant v = rs.Fields(QLatin1String(f));
                    out << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
                return out.join(QLatin1Char('|'));
            }
        return {};
    }
    void setRecordDirty(const QString& pn, const QString& dirty) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.Fields(QStringLiteral("pn")).toString() == pn) {
                rs.Edit();
                rs.setField(QStringLiteral("Dirty"), dirty);
                rs.Update();
            }
    }
};

class GroupTest : public ::testing::Test, public GroupHelpers {
protected:
    MainWindowState ownState;

    MainWindowState& mainState() override { return ownState; }
    void SetUp() override { UtilityFixture::install(); }
    void TearDown() override { releaseProject(); }
};

using TestInterface = TestGroup<InterfaceItem>;
class TestFlexibleIO : public TestGroup<FlexibleIOItem> {
public:
    using TestGroup::TestGroup;
    void LetBlockMatrix(const BlockMatrix& matrix) override { PropertyGroupFrame::LetBlockMatrix(matrix); }
    void PostUpload() override { PropertyGroupFrame::PostUpload(); }
};

inline PropertyGroupFrame::Identity interfaceIdentity() {
    return {QStringLiteral("Interface"),
            QStringLiteral("Interface Configuration"),
            {QStringLiteral("Pn800"), QStringLiteral("Pn801"), QStringLiteral("Pn802")}};
}
inline PropertyGroupFrame::Identity flexibleIdentity() {
    return {QStringLiteral("FlexibleIO"),
            QStringLiteral("Flexible I/O Configuration"),
            {QStringLiteral("Pn803"), QStringLiteral("Pn80C"), QStringLiteral("Pn80D"),
             QStringLiteral("Pn833"), QStringLiteral("Pn834")}};
}
inline PropertyGroupFrame::Identity homingIdentity() {
    return {QStringLiteral("Homing"),
            QStringLiteral("Homing Routine Configuration"),
            {QStringLiteral("Pn81D"), QStringLiteral("Pn823"), QStringLiteral("Pn824"),
             QStringLiteral("Pn825"), QStringLiteral("Pn826"), QStringLiteral("Pn827"),
             QStringLiteral("Pn828")}};
}
inline PropertyGroupFrame::Identity overTravelIdentity() {
    return {QStringLiteral("OverTravel"),
            QStringLiteral("Over Travel Configuration"),
            {QStringLiteral("Pn80C"), QStringLiteral("Pn80D"), QStringLiteral("Pn819"),
             QStringLiteral("Pn81A"), QStringLiteral("Pn81B"), QStringLiteral("Pn81C")}};
}
