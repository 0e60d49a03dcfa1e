#pragma once

// A small servo parameter database, a project working copy and a project whose editor is the real
// clsPL2Editor (every other child a double), for the editor's table, saving and conversion tests.

#include "editor/clsPL2Editor.h"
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

/// A window that records what its owner asks of it and raises the events a test asks for.
class FakeEditorWindow : public EditorWindow {
public:
    QStringList calls;
    bool showResult = true;
    std::function<void()> whileShown;

    bool ShowModal() override {
        calls << QStringLiteral("ShowModal");
        if (whileShown)
            whileShown();
        return showResult;
    }
    void Unload() override { calls << QStringLiteral("Unload"); }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
    void PostUpload() override { calls << QStringLiteral("PostUpload"); }
    void PostUploadCommitted() override { calls << QStringLiteral("PostUploadCommitted"); }
    void RefreshGrid() override { calls << QStringLiteral("RefreshGrid"); }
};

/// One definition record, in the field order of the definition table; a null QVariant is a field
/// that holds no value.
using Definition = QVariantList;
/// One record of tblParameters: pn, value, ControllerValue, Dirty.
using Stored = QVariantList;

inline const QStringList definitionFields = {QStringLiteral("user_constant"),
                                             QStringLiteral("parameter_name"),
                                             QStringLiteral("category_name"),
                                             QStringLiteral("Min"),
                                             QStringLiteral("Max"),
                                             QStringLiteral("initial_value"),
                                             QStringLiteral("Unit"),
                                             QStringLiteral("dec_data_id"),
                                             QStringLiteral("nibble_data_id"),
                                             QStringLiteral("fixed_digit"),
                                             QStringLiteral("edit_type"),
                                             QStringLiteral("Size")};

/// The definitions most tests read: amplifier rows (hex-digit and decimal), option-module list
/// rows, the user-unit rows and one plain option-module row (Pn829, which the shipped database
/// keeps out of the editor; here it proves how such a row is kept).
inline QList<Definition> standardDefinitions() {
    const QVariant none;
    return {
        {"Pn000", "Basic Switch 0", "Function Selection Switches", "0", "3857", "0010", "", 0, 1, 17, "1", 2},
        {"Pn002", "Application Switch 2", "Function Selection Switches", "255", "4369", "0000", "", 0, 9, 0,
         "1", 2},
        {"Pn100", "Speed Loop Gain", "Gain Related Constants", "1", "2000", "40", "Hz", 0, 0, 0, "0", 2},
        {"Pn101", "Skipped", "Gain Related Constants", "15", "51200", "2000", "0.01 ms", 0, 0, 0, " 1002 ",
         2},
        {"Pn800", "Communication Protocol", none, "0", "3", "1", "", 1, 0, 0, "2", 4},
        {"Pn81A", "Axis Type", "", "0", "1", "0", "mode", 2, 0, 0, "2", 4},
        {"Pn81B", "Positive Software Limit", none, "-99999999", "99999999", "99999999", "mm", 0, 0, 0, "0",
         4},
        {"Pn81C", "Negative Software Limit", none, "-99999999", "99999999", "-99999999", "distance", 0, 0, 0,
         "0", 4},
        {"Pn81D", "Home Offset", none, "-99999999", "99999999", "0", "distance", 0, 0, 0, "0", 4},
        {"Pn81E", "Default Speed", none, "1", "99999999", "60000", "speed", 0, 0, 0, "0", 4},
        {"Pn820", "Deceleration", none, "1", "99999999", "600", "wrong", 0, 0, 0, "0", 4},
        {"Pn829", "Plain Option Value", none, "0", "99999999", "0", "", 0, 0, 0, "0", 4},
    };
}

/// Rule set 1: digits 0 to 3 allow 3, 2, 16 and 1 values; rule set 2: two values each.
inline QList<QVariantList> standardRules() {
    return {{1, 3}, {1, 2}, {1, 16}, {1, 1}, {2, 2}, {2, 2}, {2, 2}, {2, 2}};
}

inline QList<Stored> standardRecords() {
    return {
        {"Pn000", "0010", "0010", "0"},
        {"Pn100", "40", "40", "0"},
        {"Pn100", "99", "99", "1"}, // a second record of one id is never read
        {"Pn800", "On", "1", "0"},
        {"Pn81A", "", "", "0"},
        {"Pn81B", "99999.999", "99999999", "0"},
        {"Pn81C", "-99999.999", "-99999999", "0"},
        {"Pn81D", "", "", "0"},
        {"Pn81E", "1000.000", "60000", "1"},
        {"Pn820", "10000.000", "600", "0"},
        {"Pn829", "0012", "0012", "0"},
    };
}

inline QStringList standardLists() {
    return {QStringLiteral("Off|On|Auto"), QStringLiteral("A|B")};
}

/// Writes the servo parameter database `za` (tables "uparameter" and "nibble") and the
/// project working copy `work` (tblParameters, and an empty tblMisc as every project file has).
inline void writeEditorDatabases(const QString& za, const QString& work, const QList<Definition>& definitions,
                                 const QList<QVariantList>& rules, const QList<Stored>& records) {
    {
        Database db = Database::create(za);
        QList<FieldDef> fields;
        for (const QString& f : definitionFields)
            fields.append({f, FieldType::Text});
        db.createTable(QStringLiteral("uparameter"), fields);
        Recordset rs = db.OpenRecordset(QStringLiteral("uparameter"));
        db.inTransaction([&] {
            for (const Definition& d : definitions) {
                rs.AddNew();
                for (int i = 0; i < definitionFields.size(); ++i)
                    rs.setField(definitionFields[i], d.value(i));
                rs.Update();
            }
        });
        db.createTable(QStringLiteral("nibble"), {{QStringLiteral("nibble_data_id"), FieldType::Integer},
                                                  {QStringLiteral("use_bit"), FieldType::Integer}});
        Recordset nr = db.OpenRecordset(QStringLiteral("nibble"));
        db.inTransaction([&] {
            for (const QVariantList& rule : rules) {
                nr.AddNew();
                nr.setField(QStringLiteral("nibble_data_id"), rule.value(0));
                nr.setField(QStringLiteral("use_bit"), rule.value(1));
                nr.Update();
            }
        });
    }
    Database db = Database::create(work);
    db.createTable(QStringLiteral("tblParameters"), {{QStringLiteral("pn"), FieldType::Text},
                                                     {QStringLiteral("value"), FieldType::Text},
                                                     {QStringLiteral("ControllerValue"), FieldType::Text},
                                                     {QStringLiteral("Dirty"), FieldType::Text},
                                                     {QStringLiteral("Description"), FieldType::Text}});
    db.createTable(QStringLiteral("tblMisc"), {{QStringLiteral("PropertyName"), FieldType::Text},
                                               {QStringLiteral("value"), FieldType::Text}});
    Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
    db.inTransaction([&] {
        for (const Stored& s : records) {
            rs.AddNew();
            rs.setField(QStringLiteral("pn"), s.value(0));
            rs.setField(QStringLiteral("value"), s.value(1));
            rs.setField(QStringLiteral("ControllerValue"), s.value(2));
            rs.setField(QStringLiteral("Dirty"), s.value(3));
            rs.Update();
        }
    });
}

/// The first record of `pn` in the tblParameters of `work`: field -> text ("<null>" for no value);
/// empty when there is none.
inline QMap<QString, QString> storedRecord(const QString& work, const QString& pn) {
    Database db = Database::open(work);
    Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
    for (; !rs.Eof(); rs.MoveNext())
        if (rs.Fields(QStringLiteral("pn")).toString() == pn) {
            QMap<QString, QString> out;
            for (const char* f : {"value", "ControllerValue", "Dirty"}) {
                const QVariant v = rs.Fields(QLatin1String(f));
                out[QLatin1String(f)] = v.isNull() ? QStringLiteral("<null>") : v.toString();
            }
            return out;
        }
    return {};
}

class EditorTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    MainWindowState state;
    CallLog log;
    ScriptedMessages messages;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString work = dir.filePath(QStringLiteral("Axis1.tmp"));
    QStringList lists = standardLists();
    FakeEditorWindow* window = nullptr;
    std::unique_ptr<clsPL2Project> project;

    void SetUp() override { UtilityFixture::install(); }

    /// Writes the two databases; call before makeProject.
    void writeDatabases(const QList<Definition>& definitions = standardDefinitions(),
                        const QList<QVariantList>& rules = standardRules(),
                        const QList<Stored>& records = standardRecords()) {
        writeEditorDatabases(za, work, definitions, rules, records);
    }

    /// A project with the real editor (and a fake window) at three decimals and seconds: 1000
    /// counts a distance unit, 60 a speed unit, 0.06 an acceleration unit.
    void makeProject(bool withWindow = true) {
        ProjectChildFactory f = doublesFactory(log);
        f.set(ChildKind::Editor, [this, withWindow](clsPL2Project& p) {
            clsPL2Editor::WindowFactory makeWindow;
            if (withWindow)
                makeWindow = [this](clsPL2Editor&) {
                    auto w = std::make_unique<FakeEditorWindow>();
                    window = w.get();
                    return std::unique_ptr<EditorWindow>(std::move(w));
                };
            auto editor = std::make_unique<clsPL2Editor>(p, makeWindow);
            // The editor makes its window on first use; the tests hold it from the start.
            editor->Window();
            return editor;
        });
        project = std::make_unique<clsPL2Project>(state.session(), f, za);
        setUnits(3);
        editor().setDatabasePath(za);
        editor().setSaveDBPath(work);
        editor().setParametersTable(QStringLiteral("uparameter"));
        editor().setNibbleTable(QStringLiteral("nibble"));
        auto comboList = std::make_shared<clsPL2ComboList>();
        state.setComboList(comboList);
    }

    void setUnits(qint16 resolution) {
        project->setResolution(resolution);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->GetConversionFactors();
    }

    /// Databases, project and a complete read (table and choice lists).
    void open() {
        writeDatabases();
        makeProject();
        read();
    }

    void read() {
        ASSERT_TRUE(editor().ReadFromDB());
        editor().SetComboLists(lists);
    }

    clsPL2Editor& editor() { return *static_cast<clsPL2Editor*>(project->Editor()); }
    MechanicalSystemDouble& mechanical() {
        return *static_cast<MechanicalSystemDouble*>(project->MechanicalSystem());
    }

    int row(const QString& pn) {
        for (int r = 1; r <= editor().RowsInArray(); ++r)
            if (editor().GetBlockMatrix().cell(PC::Pn, r) == pn)
                return r;
        ADD_FAILURE() << "no row " << pn.toStdString();
        return 0;
    }
    QString cell(int column, const QString& pn) { return editor().GetBlockMatrix().value(column, row(pn)); }
    void setCell(int column, const QString& pn, const QString& text) {
        BlockMatrix m = editor().GetBlockMatrix();
        m.setCell(column, row(pn), text);
        editor().LetBlockMatrix(m);
    }

    /// The first record of `pn` in tblParameters: field -> text ("<null>" for no value); empty
    /// when there is none.
    QMap<QString, QString> record(const QString& pn) { return storedRecord(work, pn); }
    int recordCount(const QString& pn) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblParameters"));
        int n = 0;
        for (; !rs.Eof(); rs.MoveNext())
            n += rs.Fields(QStringLiteral("pn")).toString() == pn;
        return n;
    }
};

inline QMap<QString, QString> stored(const char* value, const char* controllerValue, const char* dirty) {
    return {{QStringLiteral("value"), QLatin1String(value)},
            {QStringLiteral("ControllerValue"), QLatin1String(controllerValue)},
            {QStringLiteral("Dirty"), QLatin1String(dirty)}};
}
