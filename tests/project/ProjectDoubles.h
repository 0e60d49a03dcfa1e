/*
 * Layered class templates stand in for a project's children: ItemDouble answers the calls the data
 * items share, GroupDouble, ResolutionDouble and TableDouble add what some of them need on top,
 * and ToolDouble serves the children without item data. doublesFactory registers a maker for each
 * ChildKind, and Children then casts the project's children back to their doubles, so a test can
 * set result fields and hooks before it acts and read the CallLog afterwards. The log must outlive
 * the factory and the doubles, because they hold a reference to it and write to it even when
 * destroyed. Apart from these, projectFileBytes builds a small project database as bytes.
 */
#pragma once

// Test doubles of the project's fourteen children. Every call the project makes on a child is
// written to one shared log as "<Kind>.<Call>", so a test can check the order of calls across
// children; a test can script results and hook code into Download and ChangeResolution.

#include "platform/Database.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"
#include "shared/Columns.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>

// Entries stay in the order the calls were made, whichever child made them, so a test compares
// `calls` with an expected list or filters it with only().
struct CallLog {
    QStringList calls;
    /// Runs before each call is logged (the device test uses it to interleave device lines).
    std::function<void()> beforeEach;
    void add(const QString& call) {
        if (beforeEach)
            beforeEach();
        // Appended after the hook has run, so whatever the hook puts into `calls` itself stands
        // before this entry. A hook must not go through add(), which would run the hook again
        // without end.
        calls << call;
    }
    /// The logged calls that start with `prefix` (e.g. "Download" picks "*.Download(...)").
    QStringList only(const QString& what) const {
        // The text may stand anywhere in an entry and case matters: "Commit" picks both
        // "Jog.Commit(1)" and "Editor.CommitKeeping(A)", while "Jog." picks the entries of one
        // child. Log order is kept.
        QStringList out;
        for (const QString& c : calls)
            if (c.contains(what))
                out << c;
        return out;
    }
};

// Base is the abstract item of one child kind. The double derives from it directly, so state kept
// in the real base, such as the invalidated flag, still works as in the program.
template <class Base> class ItemDouble : public Base {
public:
    ItemDouble(CallLog& log, QString name) : m_log(log), m_name(std::move(name)) {}
    // Makes the end of a child's life visible in the log, so a test can check when, and in what
    // order, the project lets its children go.
    ~ItemDouble() override { m_log.add(m_name + QStringLiteral(".released")); }

    // Results a test sets beforehand; by default each call succeeds and there are no new rows.
    bool readResult = true;
    bool downloadResult = true;
    std::function<void()> onDownload;
    qint16 newRows = 0;
    bool uploadResult = true;
    /// Runs inside Upload, before its result is returned.
    std::function<void()> onUpload;
    /// Runs inside CommitUploadedData, after the call is logged.
    std::function<void()> onCommit;

    bool ReadFromDB() override {
        log(QStringLiteral("ReadFromDB"));
        return readResult;
    }
    bool Download(bool blnOverRide) override {
        // Logged before the hook runs, so calls the hook causes follow this entry. An override of
        // true reads "Jog.Download(1)", false "Jog.Download(0)".
        log(QStringLiteral("Download(%1)").arg(blnOverRide ? 1 : 0));
        if (onDownload)
            onDownload();
        return downloadResult;
    }
    qint16 GetNumberOfNewRows() override { return newRows; }
    bool Upload() override {
        log(QStringLiteral("Upload"));
        // The hook may still change uploadResult, since the field is read only after it returns.
        if (onUpload)
            onUpload();
        return uploadResult;
    }
    // Both states are logged, but only true reaches the base's commitUploaded(), whose result is
    // then returned. False returns true at once and leaves the item's state alone.
    bool CommitUploadedData(bool bState) override {
        log(QStringLiteral("Commit(%1)").arg(bState ? 1 : 0));
        if (onCommit)
            onCommit();
        // Written as a real item writes it: the item then needs saving.
        return !bState || this->commitUploaded([] { return true; });
    }
    void DiscardUploadedData() override { log(QStringLiteral("Discard")); }
    // The two accessors differ: GetBlockMatrix returns by value, while LoadFromProject hands out
    // the double's own matrix, so changes made through that pointer show in later calls. The
    // pointer is good only while the double lives.
    BlockMatrix GetBlockMatrix() const override { return m_matrix; }
    BlockMatrix* LoadFromProject() override { return &m_matrix; }
    bool Show_() override { return true; }
    void Unload_() override {}
    void BringToFront() override {}
    bool ModuleWasReset() override {
        log(QStringLiteral("ModuleWasReset"));
        return true;
    }

protected:
    // Prefixes the child's name, so "Upload" on the double named "Zone" is logged as
    // "Zone.Upload".
    void log(const QString& call) { m_log.add(m_name + QLatin1Char('.') + call); }
    CallLog& m_log;
    QString m_name;
    BlockMatrix m_matrix;
};

// For children that also report their rows and take combo lists. Calls to log() need `this->` in
// these templates, because the base depends on the template parameter and plain lookup would not
// find it.
template <class Base> class GroupDouble : public ItemDouble<Base> {
public:
    using ItemDouble<Base>::ItemDouble;
    QStringList comboLists;
    qint16 rowsInArray = 0;
    qint16 RowsInArray() const override { return rowsInArray; }
    void UpdateBlockMatrix() override { this->log(QStringLiteral("UpdateBlockMatrix")); }
    void SetComboLists(const QStringList& lists) override {
        // The lists are kept here because the log entry records only that the call came, not what
        // it carried.
        comboLists = lists;
        this->log(QStringLiteral("SetComboLists"));
    }
};

/// Shared by the tables, the editor, homing and over-travel: ChangeResolution may mark the item
/// invalidated, as a conversion that had to limit a value does.
template <class Base> class ResolutionDouble : public Base {
public:
    using Base::Base;
    // Set by a test to play the limiting conversion. The flag is only ever raised here, never
    // cleared, and the call reports success either way.
    bool limitsOnResolutionChange = false;
    bool ChangeResolution(qint16 intDigits) override {
        this->log(QStringLiteral("ChangeResolution(%1)").arg(intDigits));
        if (limitsOnResolutionChange)
            this->setInvalidated(true);
        return true;
    }
    bool ConvertStoredValues() override {
        this->log(QStringLiteral("ConvertStoredValues"));
        return true;
    }
};

// Built on ItemDouble without the GroupDouble layer, so the tables have no rowsInArray or
// comboLists to script.
template <class Base> class TableDouble : public ResolutionDouble<ItemDouble<Base>> {
public:
    using ResolutionDouble<ItemDouble<Base>>::ResolutionDouble;
    // Only logs: m_matrix keeps its contents, so a test that needs an empty table must empty it
    // itself.
    bool ClearData() override {
        this->log(QStringLiteral("ClearData"));
        return true;
    }
    // Succeeds without a log entry, so a save of a table cannot be seen in the log.
    bool SaveToDB() override { return true; }
    void UpdateUnitsDisplayed() override { this->log(QStringLiteral("UpdateUnitsDisplayed")); }
    bool CanCopy() const override { return false; }
    bool CanPaste() const override { return false; }
    void CopyContentsIntoBuffer() override {}
    void CutContentsIntoBuffer() override {}
    void PasteContentsIntoBuffer() override {}
};

class EditorDouble : public ResolutionDouble<GroupDouble<EditorItem>> {
public:
    using ResolutionDouble::ResolutionDouble;
    bool ResetDefaults(qint16 intDigits, float sngD_Length) override {
        // With 3 digits and a length of 10 the entry is "Editor.ResetDefaults(3,10)". The matrix
        // is not changed.
        log(QStringLiteral("ResetDefaults(%1,%2)").arg(intDigits).arg(sngD_Length));
        return true;
    }
    /// The table the doubles hand out and take back; a test fills it in the ParameterColumn layout.
    BlockMatrix& matrix() { return m_matrix; }
    void LetBlockMatrix(const BlockMatrix& matrix) override {
        log(QStringLiteral("LetBlockMatrix"));
        m_matrix = matrix;
    }
    QString GetParameterValue(const QString& strPn) const override {
        // Rows count from 1 to Rows() inclusive, and value() takes the column before the row. The
        // first row with this Pn wins; an unknown Pn gives an empty string.
        for (int r = 1; r <= m_matrix.Rows(); ++r)
            if (m_matrix.value(ParameterColumn::Pn, r) == strPn)
                return m_matrix.value(ParameterColumn::Value, r);
        return {};
    }
    /// Counts shown as "<counts>/<kind>", so a test sees what was asked for.
    QString ConvertCountsToUnitsPublic(qint32 lngFloat, UnitKind eUnits) const override {
        // Nothing is converted: 500 counts in the unit kind numbered 2 give "500/2". The call is
        // not logged.
        return QStringLiteral("%1/%2").arg(lngFloat).arg(int(eUnits));
    }
    bool CommitUploadedDataKeeping(const QStringList& pnsKept) override {
        // Kept names are joined by commas, as in "Editor.CommitKeeping(A,B)", and an empty list
        // gives "Editor.CommitKeeping()". Unlike CommitUploadedData, this does not go through
        // commitUploaded().
        log(QStringLiteral("CommitKeeping(%1)").arg(pnsKept.join(QLatin1Char(','))));
        return true;
    }
};

class TuningDouble : public GroupDouble<TuningItem> {
public:
    using GroupDouble::GroupDouble;
    qint16 rigidity = 5;
    qint16 GetRigidity() const override { return rigidity; }
    bool SendPendingRigidity() override {
        // Logged only when a rigidity change is pending. The flag is then cleared in either case,
        // so a second call without a new change leaves no entry.
        if (ChangedRigidity())
            log(QStringLiteral("SendPendingRigidity(%1)").arg(rigidity));
        setChangedRigidity(false);
        return true;
    }
    void CommitRigidityGains() override { log(QStringLiteral("CommitRigidityGains")); }
    // The unnamed last argument is neither used nor logged, so a test cannot tell from the entry
    // which value was passed.
    bool CommitDeviceValue(const QString& strPn, const QString& strValue, bool = true) override {
        log(QStringLiteral("CommitDeviceValue(%1=%2)").arg(strPn, strValue));
        return true;
    }
};

// The getters return the fields below without logging, so a test sets resolution, units or feed
// constant directly and the project sees the new value at its next question.
class MechanicalSystemDouble : public GroupDouble<MechanicalSystemItem> {
public:
    using GroupDouble::GroupDouble;
    qint16 resolution = 3;
    qint16 selectedSystem = 0;
    QString distance = QStringLiteral("mm"), time = QStringLiteral("seconds"),
            speed = QStringLiteral("mm/sec"), acceleration = QStringLiteral("mm/sec^2");
    qint16 Resolution() const override { return resolution; }
    QString DistanceUnits() const override { return distance; }
    QString TimeUnits() const override { return time; }
    QString SpeedUnits() const override { return speed; }
    QString AccelerationUnits() const override { return acceleration; }
    qint16 SelectedSystem() const override { return selectedSystem; }
    bool UpdateProjectMechanicalSystemValues() override {
        log(QStringLiteral("UpdateProjectMechanicalSystemValues"));
        return true;
    }
    double feedConstant = 10;
    double FeedConstant() const override { return feedConstant; }
    qint16 NumPns() const override { return 15; }
    qint16 NumMechSystemPns() const override { return 8; }
    // The names are built once, at the first call. An index outside 0 to 4 gives an empty string,
    // because QStringList::value() returns a default instead of failing.
    QString GetMechanicalSystemFromIndex(qint16 iIndex) const override {
        static const QStringList names = {"Leadscrew", "Tangential/Belt Drive", "Material Feeder",
                                          "Rotary Table", "Other"};
        return names.value(iIndex);
    }
    qint32 GetEncoderCountFromIndex(qint16 iIndex) const override {
        // Index 1 gives 16384 and 2 gives 32768; any other index, negative ones included, gives
        // 2048.
        return iIndex == 1 ? 16384 : iIndex == 2 ? 32768 : 2048;
    }
};

class FlexibleIODouble : public GroupDouble<FlexibleIOItem> {
public:
    using GroupDouble::GroupDouble;
    // The matrix replaces the one held by ItemDouble, so GetBlockMatrix and LoadFromProject hand
    // out the new contents from here on.
    void LetBlockMatrix(const BlockMatrix& matrix) override {
        log(QStringLiteral("LetBlockMatrix"));
        m_matrix = matrix;
    }
    void PostUpload() override { log(QStringLiteral("PostUpload")); }
};
class InterfaceDouble : public GroupDouble<InterfaceItem> {
public:
    using GroupDouble::GroupDouble;
};

class OverTravelDouble : public ResolutionDouble<GroupDouble<OverTravelItem>> {
public:
    using ResolutionDouble::ResolutionDouble;
    bool ResetDefaults(qint16 intDigits, float sngD_Length) override {
        log(QStringLiteral("ResetDefaults(%1,%2)").arg(intDigits).arg(sngD_Length));
        return true;
    }
    void UpdateUnitsDisplayed() override { log(QStringLiteral("UpdateUnitsDisplayed")); }
    void InitOverTravelLimits() override { log(QStringLiteral("InitOverTravelLimits")); }
    void UpdateOverTravel(qint16 intResolution, float sngD_Length) override {
        // Records the arguments only; the limits in m_matrix stay as they were.
        log(QStringLiteral("UpdateOverTravel(%1,%2)").arg(intResolution).arg(sngD_Length));
    }
    void LetBlockMatrix(const BlockMatrix& matrix) override {
        log(QStringLiteral("LetBlockMatrix"));
        m_matrix = matrix;
    }
    void PostUpload() override { log(QStringLiteral("PostUpload")); }
};

class HomingDouble : public ResolutionDouble<GroupDouble<HomingItem>> {
public:
    using ResolutionDouble::ResolutionDouble;
    void UpdateUnitsDisplayed() override { log(QStringLiteral("UpdateUnitsDisplayed")); }
    // Shared by GetHomingOffset and SetHomingOffset: what the project sets is what it reads back,
    // and a test may fill it beforehand. UploadHomingOffset does not touch it and answers with
    // uploadOffsetResult.
    QString homingOffset;
    bool uploadOffsetResult = true;
    QString GetHomingOffset() override {
        log(QStringLiteral("GetHomingOffset"));
        return homingOffset;
    }
    bool SetHomingOffset(const QString& strValue) override {
        log(QStringLiteral("SetHomingOffset(%1)").arg(strValue));
        homingOffset = strValue;
        return true;
    }
    bool UploadHomingOffset() override {
        log(QStringLiteral("UploadHomingOffset"));
        return uploadOffsetResult;
    }
    // The last parameter, passed by reference, is left as the caller had it, and homingOffset does
    // not change. This entry has a space after its comma: "Homing.TakeHomeOffset(1200, 1.5)".
    bool TakeHomeOffset(qint32 counts, const QString& typed, QString&) override {
        log(QStringLiteral("TakeHomeOffset(%1, %2)").arg(counts).arg(typed));
        return true;
    }
};

using JogDouble = TableDouble<JogItem>;
using PositionDouble = TableDouble<PositionItem>;
using ZoneDouble = TableDouble<ZoneItem>;

// Repeats the log and the release entry of ItemDouble instead of deriving from it, because the
// tool children have none of the item calls to override.
template <class Base> class ToolDouble : public Base {
public:
    ToolDouble(CallLog& log, QString name) : m_log(log), m_name(std::move(name)) {}
    ~ToolDouble() override { m_log.add(m_name + QStringLiteral(".released")); }
    bool Show_() override { return true; }

protected:
    CallLog& m_log;
    QString m_name;
};

class ServoJogDouble : public ToolDouble<ServoJogItem> {
public:
    using ToolDouble::ToolDouble;
    bool ReadFromDB() override {
        m_log.add(m_name + QStringLiteral(".ReadFromDB"));
        return true;
    }
};
class MonitoringDouble : public ToolDouble<MonitoringItem> {
public:
    using ToolDouble::ToolDouble;
    bool GetMonitoringNotDoneStatus() const override { return false; }
};
using TerminalDouble = ToolDouble<TerminalItem>;
using InertiaRatioDouble = ToolDouble<InertiaRatioItem>;

/// A factory making doubles of all fourteen children, logging to `log`. `Children` reaches each
/// by its concrete double type.
inline ProjectChildFactory doublesFactory(CallLog& log) {
    ProjectChildFactory f;
    // The tag carries the double's type into the lambda without an object of that type having to
    // exist.
    auto make = [&log](auto tag, const char* name) {
        using T = typename decltype(tag)::type;
        // The maker keeps a reference to the caller's log and a pointer to the name, which is a
        // string literal and so lives as long as the program. Its "created" entry is written
        // before the double is constructed.
        return [&log, name](clsPL2Project&) {
            log.add(QLatin1String(name) + QStringLiteral(".created"));
            return std::make_unique<T>(log, QLatin1String(name));
        };
    };
    f.set(ChildKind::ServoJog, make(std::type_identity<ServoJogDouble>{}, "ServoJog"));
    f.set(ChildKind::Tuning, make(std::type_identity<TuningDouble>{}, "Tuning"));
    f.set(ChildKind::InertiaRatio, make(std::type_identity<InertiaRatioDouble>{}, "InertiaRatio"));
    f.set(ChildKind::Editor, make(std::type_identity<EditorDouble>{}, "Editor"));
    f.set(ChildKind::Monitoring, make(std::type_identity<MonitoringDouble>{}, "Monitoring"));
    f.set(ChildKind::Terminal, make(std::type_identity<TerminalDouble>{}, "Terminal"));
    f.set(ChildKind::MechanicalSystem,
          make(std::type_identity<MechanicalSystemDouble>{}, "MechanicalSystem"));
    f.set(ChildKind::FlexibleIO, make(std::type_identity<FlexibleIODouble>{}, "FlexibleIO"));
    f.set(ChildKind::Homing, make(std::type_identity<HomingDouble>{}, "Homing"));
    f.set(ChildKind::Interface, make(std::type_identity<InterfaceDouble>{}, "Interface"));
    f.set(ChildKind::OverTravel, make(std::type_identity<OverTravelDouble>{}, "OverTravel"));
    f.set(ChildKind::Jog, make(std::type_identity<JogDouble>{}, "Jog"));
    f.set(ChildKind::Position, make(std::type_identity<PositionDouble>{}, "Position"));
    f.set(ChildKind::Zone, make(std::type_identity<ZoneDouble>{}, "Zone"));
    return f;
}

/// The children of a project by their concrete double types; null for a child that is not a double
/// (a project may mix doubles with real children).
struct Children {
    // The pointers are taken once and own nothing, so they are valid only while the project keeps
    // these same children. The inertia ratio child has no pointer here.
    explicit Children(clsPL2Project& p)
        : project(&p), editor(dynamic_cast<EditorDouble*>(p.Editor())),
          tuning(dynamic_cast<TuningDouble*>(p.Tuning())),
          mechanical(dynamic_cast<MechanicalSystemDouble*>(p.MechanicalSystem())),
          flexibleIO(dynamic_cast<FlexibleIODouble*>(p.FlexibleIO())),
          interfaceGroup(dynamic_cast<InterfaceDouble*>(p.Interface())),
          overTravel(dynamic_cast<OverTravelDouble*>(p.OverTravel())),
          homing(dynamic_cast<HomingDouble*>(p.Homing())), jog(dynamic_cast<JogDouble*>(p.Jog())),
          position(dynamic_cast<PositionDouble*>(p.Position())), zone(dynamic_cast<ZoneDouble*>(p.Zone())),
          servoJog(dynamic_cast<ServoJogDouble*>(p.ServoJog())),
          monitoring(dynamic_cast<MonitoringDouble*>(p.Monitoring())),
          terminal(dynamic_cast<TerminalDouble*>(p.Terminal())) {}

    /// The ten children that hold device data, doubles or not.
    QList<ProjectItem*> data() const {
        // The order is fixed, so a loop over the list visits the children in the same sequence
        // each time. The servo jog, inertia ratio, monitoring and terminal children are left out.
        return {project->Editor(),     project->Tuning(),    project->MechanicalSystem(),
                project->FlexibleIO(), project->Interface(), project->OverTravel(),
                project->Homing(),     project->Jog(),       project->Position(),
                project->Zone()};
    }

    clsPL2Project* project;
    EditorDouble* editor;
    TuningDouble* tuning;
    MechanicalSystemDouble* mechanical;
    FlexibleIODouble* flexibleIO;
    InterfaceDouble* interfaceGroup;
    OverTravelDouble* overTravel;
    HomingDouble* homing;
    JogDouble* jog;
    PositionDouble* position;
    ZoneDouble* zone;
    ServoJogDouble* servoJog;
    MonitoringDouble* monitoring;
    TerminalDouble* terminal;
};

/// The bytes of a smallest project file: an SQLite database holding the project's tables, told
/// apart from others by `marker` (a row of tblMisc). The same marker gives the same bytes.
inline QByteArray projectFileBytes(const QByteArray& marker) {
    // Kept for the whole run, so a repeated marker returns the stored bytes instead of building a
    // second database, whose bytes need not match the first.
    static QHash<QByteArray, QByteArray> made;
    if (made.contains(marker))
        return made.value(marker);
    // The folder and the file in it are removed when the function returns, which is why the
    // contents are returned and not the path.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("project.qdx"));
    {
        // The recordset and then the database go out of scope at the end of this block, before the
        // file is opened for reading below.
        Database db = Database::create(path);
        for (const char* table : {"tblParameters", "tblPosition", "tblZone", "tblJog", "tblMisc"})
            db.createTable(QString::fromLatin1(table), {{QStringLiteral("Marker"), FieldType::Text}});
        Recordset misc = db.OpenRecordset(QStringLiteral("tblMisc"));
        // AddNew starts the row, setField fills it and Update stores it, in that order. Each byte
        // of the marker becomes one Latin-1 character of the text.
        misc.AddNew();
        misc.setField(QStringLiteral("Marker"), QString::fromLatin1(marker));
        misc.Update();
    }
    QFile file(path);
    // A file that cannot be opened gives an empty array, so a caller can recognise the failure by
    // isEmpty().
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    made.insert(marker, bytes);
    return bytes;
}
