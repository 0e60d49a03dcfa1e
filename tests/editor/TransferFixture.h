#pragma once

// The parameter editor and the gain tuning group of one project against the fake QX410: a small
// servo parameter database and project working copy (EditorFixture.h's writer), the real editor
// and tuning group with recording windows, every other child a double, and one timeline of the
// groups' events and the command lines the module received.

#include "editor/EditorFixture.h"
#include "editor/clsPL2Tuning.h"
#include "support/DeviceFixture.h"
#include "support/KindSignals.h"

/// A tuning window that records what its owner asks of it; the test sets its flags and raises its
/// events.
class FakeTuningWindow : public TuningWindow {
public:
    QStringList calls;
    qint16 rigidity = 5;

    qint16 Rigidity() const override { return rigidity; }
    bool ShowModal() override {
        calls << QStringLiteral("ShowModal");
        return true;
    }
    void Unload() override { calls << QStringLiteral("Unload"); }
    void BringToFront() override { calls << QStringLiteral("BringToFront"); }
    void PostUpload() override { calls << QStringLiteral("PostUpload"); }
    void PostUploadCommitted() override { calls << QStringLiteral("PostUploadCommitted"); }
    void RefreshGrid() override { calls << QStringLiteral("RefreshGrid"); }
};

/// Rows of the editor in table order: an amplifier hex-digit row with the axis digit, amplifier
/// decimal rows, two never-downloaded rows, a list row, the serial settings, a user-unit row and
/// the two rows of new option firmware. Pn101 is one of the tuning rows; Pn408 is a hex-digit
/// tuning row.
inline QList<Definition> transferDefinitions() {
    const QVariant none;
    return {
        {"Pn000", "Basic Switch 0", "Function Selection Switches", "0", "3857", "0010", "", 0, 1, 0, "1", 2},
        {"Pn100", "Speed Loop Gain", "Gain Related Constants", "1", "2000", "40", "Hz", 0, 0, 0, "0", 2},
        {"Pn101", "Speed Loop Integral Time", "Gain Related Constants", "15", "51200", "2000", "0.01 ms", 0,
         0, 0, "0", 2},
        {"Pn207", "Position Control Switch", "Position Related", "0", "4369", "0000", "", 0, 0, 0, "0", 2},
        {"Pn408", "Torque Function Switch", "Torque Related", "0", "17", "0000", "", 0, 2, 0, "1", 2},
        {"Pn50A", "Input Signal Selection 1", "Sequence Related", "0", "65535", "2100", "", 0, 0, 0, "0", 2},
        {"Pn800", "Communication Protocol", none, "0", "3", "1", "", 1, 0, 0, "2", 4},
        {"Pn801", "Baud Rate", none, "0", "2", "1", "", 0, 0, 0, "0", 4},
        {"Pn81E", "Default Speed", none, "1", "99999999", "60000", "speed", 0, 0, 0, "0", 4},
        {"Pn833", "New Function A", none, "0", "10", "0", "", 0, 0, 0, "0", 4},
        {"Pn834", "New Function B", none, "0", "10", "0", "", 0, 0, 0, "0", 4},
    };
}

/// Every row has a record, none marked; Pn81E shows 1000 speed units (60000 counts).
inline QList<Stored> transferRecords() {
    return {
        {"Pn000", "0010", "0010", "0"}, {"Pn100", "40", "40", "0"},     {"Pn101", "2000", "2000", "0"},
        {"Pn207", "0000", "0000", "0"}, {"Pn408", "0000", "0000", "0"}, {"Pn50A", "2100", "2100", "0"},
        {"Pn800", "On", "1", "0"},      {"Pn801", "1", "1", "0"},       {"Pn81E", "1000.000", "60000", "0"},
        {"Pn833", "3", "3", "0"},       {"Pn834", "4", "4", "0"},
    };
}

class TransferTest : public DeviceFixture<> {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        UtilityFixture::install();
    }

    /// Writes the databases and opens the project: the editor's table with its lists and the
    /// tuning group's table, both read.
    void open(const QList<Stored>& records = transferRecords(),
              const QList<Definition>& definitions = transferDefinitions()) {
        project.reset();
        QFile::remove(za);
        QFile::remove(work);
        writeEditorDatabases(za, work, definitions, standardRules(), records);
        ProjectChildFactory f = doublesFactory(log);
        // The editor and the group make their windows on first use; the tests hold them from the
        // start.
        f.set(ChildKind::Editor, [this](clsPL2Project& p) {
            auto editor = std::make_unique<clsPL2Editor>(p, [this](clsPL2Editor&) {
                auto w = std::make_unique<FakeEditorWindow>();
                editorWindow = w.get();
                return std::unique_ptr<EditorWindow>(std::move(w));
            });
            editor->Window();
            return editor;
        });
        f.set(ChildKind::Tuning, [this](clsPL2Project& p) {
            auto tuning = std::make_unique<clsPL2Tuning>(p, [this](clsPL2Tuning&) {
                auto w = std::make_unique<FakeTuningWindow>();
                tuningWindow = w.get();
                return std::unique_ptr<TuningWindow>(std::move(w));
            });
            tuning->Window();
            return tuning;
        });
        project = std::make_unique<clsPL2Project>(state.session(), f, za);
        project->setResolution(3);
        project->setTimeUnits(QStringLiteral("seconds"));
        project->GetConversionFactors();
        for (ParameterGroup* g :
             {static_cast<ParameterGroup*>(&editor()), static_cast<ParameterGroup*>(&tuning())}) {
            g->setDatabasePath(za);
            g->setSaveDBPath(work);
            g->setParametersTable(QStringLiteral("uparameter"));
        }
        editor().setNibbleTable(QStringLiteral("nibble"));
        tuning().setNibbleTable(QStringLiteral("nibble"));
        ASSERT_TRUE(editor().ReadFromDB());
        editor().SetComboLists(standardLists());
        ASSERT_TRUE(tuning().ReadFromDB());
        record();
    }

    /// Records the events of both groups, in order, into `events`.
    void record() {
        QObject::connect(KindSignals::of(&editor()), &KindSignals::status,
                         [this](const QString& s) { events << s; });
        QObject::connect(KindSignals::of(&editor()), &KindSignals::downloading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("D %1/%2").arg(c).arg(t); });
        QObject::connect(KindSignals::of(&editor()), &KindSignals::uploading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("U %1/%2").arg(c).arg(t); });
        QObject::connect(&editor(), &EditorItem::EditorDownloadPn801, [this](qint32 v) {
            events << QStringLiteral("Pn801 %1").arg(v);
            linesAtPn801 = sent();
        });
        QObject::connect(KindSignals::of(&tuning()), &KindSignals::status,
                         [this](const QString& s) { events << s; });
        QObject::connect(KindSignals::of(&tuning()), &KindSignals::downloading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("D %1/%2").arg(c).arg(t); });
        QObject::connect(KindSignals::of(&tuning()), &KindSignals::uploading,
                         [this](qint16 c, qint16 t) { events << QStringLiteral("U %1/%2").arg(c).arg(t); });
        QObject::connect(&tuning(), &TuningItem::RigidityChanged,
                         [this] { events << QStringLiteral("RigidityChanged"); });
    }

    /// Sets the Stop request when the event `when` is raised.
    void stopAt(const QString& when) {
        auto stop = [this, when] {
            if (events.value(events.size() - 1) == when)
                state.setStopProcedure(true);
        };
        QObject::connect(KindSignals::of(&editor()), &KindSignals::downloading, stop);
        QObject::connect(KindSignals::of(&editor()), &KindSignals::uploading, stop);
        QObject::connect(KindSignals::of(&tuning()), &KindSignals::downloading, stop);
        QObject::connect(KindSignals::of(&tuning()), &KindSignals::uploading, stop);
    }

    clsPL2Editor& editor() { return *static_cast<clsPL2Editor*>(project->Editor()); }
    clsPL2Tuning& tuning() { return *static_cast<clsPL2Tuning*>(project->Tuning()); }

    static int rowIn(const BlockMatrix& m, const QString& pn) {
        for (int r = 1; r <= m.Rows(); ++r)
            if (m.cell(PC::Pn, r) == pn)
                return r;
        ADD_FAILURE() << "no row " << pn.toStdString();
        return 0;
    }
    QString editorCell(int column, const QString& pn) {
        const BlockMatrix m = editor().GetBlockMatrix();
        return m.value(column, rowIn(m, pn));
    }
    void setEditorCell(int column, const QString& pn, const QString& text) {
        BlockMatrix m = editor().GetBlockMatrix();
        m.setCell(column, rowIn(m, pn), text);
        editor().LetBlockMatrix(m);
    }
    QString tuningCell(int column, const QString& pn) {
        const BlockMatrix m = tuning().GetBlockMatrix();
        return m.value(column, rowIn(m, pn));
    }
    void setTuningCell(int column, const QString& pn, const QString& text) {
        tuning().LoadFromProject()->setCell(column, rowIn(*tuning().LoadFromProject(), pn), text);
    }
    QString storedDirty(const QString& pn) { return storedRecord(work, pn).value(QStringLiteral("Dirty")); }
    /// The value of the tblMisc record `key` of the working copy; "<none>" without the record.
    QString storedMisc(const QString& key) {
        Database db = Database::open(work);
        Recordset rs = db.OpenRecordset(QStringLiteral("tblMisc"));
        for (; !rs.Eof(); rs.MoveNext())
            if (rs.text(QStringLiteral("PropertyName")) == key)
                return rs.text(QStringLiteral("value"));
        return QStringLiteral("<none>");
    }

    QTemporaryDir dir;
    CallLog log;
    ScriptedMessages messages;
    QString za = dir.filePath(QStringLiteral("tempVexInfo.mdb"));
    QString work = dir.filePath(QStringLiteral("Axis1.tmp"));
    FakeEditorWindow* editorWindow = nullptr;
    FakeTuningWindow* tuningWindow = nullptr;
    std::unique_ptr<clsPL2Project> project;
    QStringList events;
    QStringList linesAtPn801;
};
