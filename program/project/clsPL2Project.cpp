#include "project/clsPL2Project.h"

#include "device/Session.h"
#include "device/clsPL2Pelta2.h"
#include "platform/Database.h"
#include "platform/ErrorReporter.h"
#include "platform/Logging.h"
#include "platform/MessageBox.h"
#include "platform/WindowList.h"
#include "platform/Yield.h"
#include "project/MainModule.h"
#include "project/ProjectFile.h"
#include "project/clsPL2ComboList.h"
#include "shared/DeviceCodes.h"
#include "shared/StoredValue.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <optional>

namespace {
/// Runs an event handler of the project; an error in it (or in the main window's handler of the
/// event it raises) is reported and does not reach the child that raised the event.
void handle(const char* handler, const std::function<void()>& work) {
    ErrorReporter::guarded(QStringLiteral("clsPL2Project.") + QLatin1String(handler), work);
}

template <class T> void release(std::unique_ptr<T>& child) {
    child.reset();
}
} // namespace

clsPL2Project::clsPL2Project(Session& session, QObject* parent)
    : clsPL2Project(session, ProjectChildFactory::standard(), QString(), parent) {}

clsPL2Project::clsPL2Project(Session& session, const ProjectChildFactory& factory,
                             const QString& zaDatabasePath, QObject* parent)
    : QObject(parent), m_session(session) {
    m_zaDatabasePath = zaDatabasePath;
    if (m_zaDatabasePath.isEmpty())
        m_zaDatabasePath = m_session.ZADatabasePath();
    createChildren(factory);
    connectChildren();
}

clsPL2Project::~clsPL2Project() {
    releaseChildren();
    if (!m_projectDatabasePath.isEmpty() && QFile::exists(m_projectDatabasePath)) {
        QFile::remove(m_projectDatabasePath);
        ProjectFile::removeJournals(m_projectDatabasePath);
    }
}

void clsPL2Project::createChildren(const ProjectChildFactory& f) {
    auto make = [this](const auto& creator, auto& field) {
        if (creator)
            field = creator(*this);
        // The rows of a child's transfer look at the session's stop request and mark it busy.
        if constexpr (std::is_base_of_v<ProjectItem, typename std::decay_t<decltype(field)>::element_type>)
            if (field)
                field->setTransferControl(&m_session.Transfer());
    };
    // The creation order is the release order too.
    make(f.servoJog, m_servoJog);
    make(f.tuning, m_tuning);
    make(f.inertiaRatio, m_inertiaRatio);
    make(f.editor, m_editor);
    make(f.monitoring, m_monitoring);
    make(f.terminal, m_terminal);
    make(f.mechanicalSystem, m_mechanicalSystem);
    make(f.flexibleIO, m_flexibleIO);
    make(f.homing, m_homing);
    make(f.interfaceGroup, m_interface);
    make(f.overTravel, m_overTravel);
    make(f.jog, m_jog);
    make(f.position, m_position);
    make(f.zone, m_zone);
    m_children = {m_servoJog.get(),   m_tuning.get(),    m_inertiaRatio.get(),     m_editor.get(),
                  m_monitoring.get(), m_terminal.get(),  m_mechanicalSystem.get(), m_flexibleIO.get(),
                  m_homing.get(),     m_interface.get(), m_overTravel.get(),       m_jog.get(),
                  m_position.get(),   m_zone.get()};
    for (std::size_t k = 0; k < m_children.size(); ++k)
        Q_ASSERT(!m_children[k] || m_children[k]->kind() == static_cast<ChildKind>(k));
}

void clsPL2Project::releaseChildren() {
    // Every subscription ends before the first child goes, so nothing a child raises while it or
    // a sibling unloads its window reaches a main window that would reach back into a
    // half-released project.
    for (ProjectChild*& c : m_children) {
        if (c)
            disconnect(c, nullptr, this, nullptr);
        c = nullptr;
    }
    release(m_servoJog);
    release(m_tuning);
    release(m_inertiaRatio);
    release(m_editor);
    release(m_monitoring);
    release(m_terminal);
    release(m_mechanicalSystem);
    release(m_flexibleIO);
    release(m_homing);
    release(m_interface);
    release(m_overTravel);
    release(m_jog);
    release(m_position);
    release(m_zone);
}

// ---- event relay ------------------------------------------------------------------------------

template <class Item> void clsPL2Project::mergeFlags(const Item* child) {
    if (!child)
        return;
    m_needsSaving = m_needsSaving || child->NeedsSaving();
    m_isDirty = m_isDirty || child->IsDirty();
}

ProjectChild* clsPL2Project::child(ChildKind kind) const {
    const auto k = static_cast<std::size_t>(kind);
    return k < m_children.size() ? m_children[k] : nullptr;
}

namespace {
/// The handler name an error in a child's event is reported under ("clsPosition_PositionStatus").
QString handlerName(ChildKind kind, const char* event) {
    const QLatin1String name(ChildKinds::row(kind).name);
    return QStringLiteral("cls") + name + QLatin1Char('_') + name + QLatin1String(event);
}

/// Runs the project's handler of a child's event, directly inside the child's raise; an error in
/// it (or in the main window's handler of the event it raises) is reported and does not reach the
/// child.
template <class Child, class... Args, class Functor>
void on(clsPL2Project* project, Child* child, void (Child::*from)(Args...), Functor f) {
    QObject::connect(child, from, project, f, Qt::DirectConnection);
}
} // namespace

void clsPL2Project::onChildStatus(ChildKind kind, const QString& strStatus) {
    ErrorReporter::guarded(handlerName(kind, "Status"), [&] { emit childStatus(kind, strStatus); });
}

void clsPL2Project::onChildTransferring(ChildKind kind, bool blnUpload, qint16 iCurrentRow,
                                        qint16 iTotalRows) {
    ErrorReporter::guarded(handlerName(kind, blnUpload ? "Uploading" : "Downloading"),
                           [&] { emit childTransferring(kind, blnUpload, iCurrentRow, iTotalRows); });
}

void clsPL2Project::onChildClosed(ChildKind kind) {
    switch (kind) {
    case ChildKind::Editor:
        // The editor is modal: what its window changed is merged, and nobody else is told.
        mergeFlags(m_editor.get());
        return;
    case ChildKind::MechanicalSystem:
        handle("clsMechanicalSystem_MechanicalSystemClosed", [this] { UpdateMechanicalSystemValues(true); });
        return;
    case ChildKind::Tuning:
        handle("clsTuning_TuningClosed", [this] {
            mergeFlags(m_tuning.get());
            emit childClosed(ChildKind::Tuning);
        });
        return;
    default:
        ErrorReporter::guarded(handlerName(kind, "Closed"), [&] { emit childClosed(kind); });
    }
}

void clsPL2Project::onChildApplied(ChildKind kind) {
    // No error handling of its own: an error returns to the child.
    if (auto* item = qobject_cast<ProjectItem*>(child(kind)))
        mergeFlags(item);
}

void clsPL2Project::connectChildren() {
    for (ProjectChild* c : m_children) {
        if (!c)
            continue;
        on(this, c, &ProjectChild::statusChanged,
           [this](ChildKind k, const QString& s) { onChildStatus(k, s); });
        on(this, c, &ProjectChild::transferProgress, [this](ChildKind k, bool up, qint16 row, qint16 total) {
            onChildTransferring(k, up, row, total);
        });
        on(this, c, &ProjectChild::closed, [this](ChildKind k) { onChildClosed(k); });
        on(this, c, &ProjectChild::applied, [this](ChildKind k) { onChildApplied(k); });
    }
    // What only one kind raises.
    const auto relayPn801 = [this](const char* handler) {
        return [this, handler](qint32 lngValue) { handle(handler, [&] { emit BaudRateChanged(lngValue); }); };
    };
    if (auto* c = m_editor.get())
        on(this, c, &EditorItem::EditorDownloadPn801, relayPn801("clsEditor_EditorDownloadPn801"));
    if (auto* c = m_interface.get())
        on(this, c, &InterfaceItem::InterfaceDownloadPn801,
           relayPn801("clsInterface_InterfaceDownloadPn801"));
    if (auto* c = m_tuning.get())
        on(this, c, &TuningItem::RigidityChanged,
           [this] { handle("clsTuning_RigidityChanged", [this] { emit RigidityChanged(); }); });
    if (auto* c = m_terminal.get())
        on(this, c, &TerminalItem::CommunicationDown,
           [this] { handle("clsTerminal_CommunicationDown", [this] { emit CommunicationDown(); }); });
    if (auto* c = m_mechanicalSystem.get()) {
        using M = MechanicalSystemItem;
        on(this, c, &M::MechanicalSystemOKed, [this] {
            handle("clsMechanicalSystem_MechanicalSystemOKed",
                   [this] { clsMechanicalSystem_MechanicalSystemOKed(); });
        });
        on(this, c, &M::MechanicalSystemUnitsChanged, [this](bool blnIsMachineUnits) {
            handle("clsMechanicalSystem_MechanicalSystemUnitsChanged",
                   [&] { UpdateMechanicalSystemValues(blnIsMachineUnits); });
        });
        on(this, c, &M::MechanicalSystemCheckSumFailed, [this] {
            handle("clsMechanicalSystem_MechanicalSystemCheckSumFailed",
                   [this] { emit MechanicalSystemCheckSumFailed(); });
        });
        on(this, c, &M::MechanicalSystemNoCheckSum, [this] {
            handle("clsMechanicalSystem_MechanicalSystemNoCheckSum",
                   [this] { emit MechanicalSystemNoCheckSum(); });
        });
        on(this, c, &M::MechanicalSystemZeroSystem, [this] {
            handle("clsMechanicalSystem_MechanicalSystemZeroSystem",
                   [this] { emit MechanicalSystemZeroSystem(); });
        });
        on(this, c, &M::ResolutionChanged, [this] {
            handle("clsMechanicalSystem_ResolutionChanged",
                   [this] { clsMechanicalSystem_ResolutionChanged(); });
        });
        on(this, c, &M::SystemAndResolutionChanged, [this](float D_Length) {
            handle("clsMechanicalSystem_SystemAndResolutionChanged",
                   [&] { clsMechanicalSystem_SystemAndResolutionChanged(D_Length); });
        });
    }
}

void clsPL2Project::clsMechanicalSystem_MechanicalSystemOKed() {
    mergeFlags(m_mechanicalSystem.get());
    m_mechanicalSystem->UpdateProjectMechanicalSystemValues();
}

void clsPL2Project::clsMechanicalSystem_ResolutionChanged() {
    mergeFlags(m_mechanicalSystem.get());
    // Every user value is re-expressed with the new number of decimals; the results are not
    // examined, what had to be limited shows in the Invalidated flags.
    if (m_position)
        m_position->ChangeResolution(m_resolution);
    if (m_jog)
        m_jog->ChangeResolution(m_resolution);
    if (m_zone)
        m_zone->ChangeResolution(m_resolution);
    if (m_homing)
        m_homing->ChangeResolution(m_resolution);
    if (m_overTravel)
        m_overTravel->ChangeResolution(m_resolution);
    if (m_editor)
        m_editor->ChangeResolution(m_resolution);
    QString list;
    if (GetInvalidatedItems(list))
        emit InvalidatedResolutionUpdate(list);
}

void clsPL2Project::clsMechanicalSystem_SystemAndResolutionChanged(float D_Length) {
    mergeFlags(m_mechanicalSystem.get());
    // Positions and zones of another machine mean nothing: both tables start empty.
    if (m_position)
        m_position->ClearData();
    if (m_zone)
        m_zone->ClearData();
    if (m_jog)
        m_jog->ChangeResolution(m_resolution);
    if (m_homing)
        m_homing->ChangeResolution(m_resolution);
    if (m_overTravel)
        m_overTravel->ResetDefaults(m_resolution, D_Length);
    if (m_editor)
        m_editor->ResetDefaults(m_resolution, D_Length);
}

// ---- project file ------------------------------------------------------------------------------

void clsPL2Project::setWorkingDirectory(const QString& v) {
    m_workingDirectory = v;
}

bool clsPL2Project::OpenProject(const QString& strFileName, const QString& strFileTitle, QString& strError) {
    // A running transfer or monitoring pass writes into the open project's working copy; a
    // second open of the same file would copy over it (and delete it when refused later on).
    if (m_session.Transfer().Busy()) {
        strError = QStringLiteral("Cannot open project ") + strFileTitle +
                   QStringLiteral(" while a transfer or monitoring is running!");
        return false;
    }
    if (!QFileInfo(m_zaDatabasePath).isFile()) {
        strError =
            QStringLiteral("Pelta II database cannot be found at ") + m_zaDatabasePath + QStringLiteral("!");
        return false;
    }
    m_fileName = strFileName;
    m_fileTitle = strFileTitle;
    if (!QFileInfo(m_fileName).isFile()) {
        strError = QStringLiteral("Project file ") + m_fileTitle + QStringLiteral(" cannot be found at ") +
                   m_fileName + QStringLiteral("!");
        return false;
    }
    if (m_fileTitle.size() < 3) {
        const QString description = QStringLiteral("Invalid procedure call or argument");
        throw RuntimeError(5, QStringLiteral("OpenProject:") + description, description);
    }
    const QString workingCopy =
        m_workingDirectory + QLatin1Char('/') + m_fileTitle.chopped(3) + QStringLiteral("tmp");
    const QString cannotCreate =
        QStringLiteral("Cannot create temporary project file for project ") + Title() + QStringLiteral("!");
    // A project named like its own working copy would be copied onto itself and then deleted
    // when the project is released.
    if (ProjectFile::samePath(workingCopy, m_fileName)) {
        strError = cannotCreate;
        return false;
    }
    m_projectDatabasePath = workingCopy;
    // A save of this project cut off by a kill left its partial copy beside it.
    ProjectFile::removePartialCopy(m_fileName);
    QString copyError;
    // A run killed while writing the working copy left its journal beside it; the fresh copy must
    // not be read, or rolled back, with the dead run's pages.
    if (!ProjectFile::removeJournals(m_projectDatabasePath, &copyError) ||
        !ProjectFile::makeWorkingCopy(m_fileName, m_projectDatabasePath, &copyError)) {
        if (!QFileInfo(m_fileName).isFile())
            throw RuntimeError(53, QStringLiteral("OpenProject"), QStringLiteral("File not found"));
        throw RuntimeError(75, QStringLiteral("OpenProject:") + copyError, copyError);
    }
    if (!QFileInfo(m_projectDatabasePath).isFile()) {
        strError = cannotCreate;
        return false;
    }
    // A file that is not a project is refused once, here, before any child reads it and reports
    // its own failure; only the copy goes, the file itself stays as it was.
    // The check's connection to the working copy is the one the children then read through.
    std::optional<SharedReads> sharedReads(std::in_place);
    if (!ProjectFile::holdsProjectTables(m_projectDatabasePath)) {
        sharedReads.reset();
        QFile::remove(m_projectDatabasePath);
        ProjectFile::removeJournals(m_projectDatabasePath);
        m_projectDatabasePath.clear();
        strError = QStringLiteral("Error reading databases!");
        return false;
    }
    SetDatabasePaths();
    SetDatabaseTables();
    const bool read = ReadFile();
    sharedReads.reset();
    if (read) {
        strError.clear();
        nameStoredValueFaults();
        emit ProjectOpened();
        return true;
    }
    strError = QStringLiteral("Error reading databases!");
    return false;
}

void clsPL2Project::SetDatabasePaths() {
    const QString& work = m_projectDatabasePath;
    const QString& za = m_zaDatabasePath;
    if (m_servoJog)
        m_servoJog->setDatabasePath(work);
    auto group = [&](ParameterGroup* g) {
        if (g) {
            g->setDatabasePath(za);
            g->setSaveDBPath(work);
        }
    };
    group(m_tuning.get());
    group(m_editor.get());
    group(m_mechanicalSystem.get());
    group(m_flexibleIO.get());
    group(m_homing.get());
    group(m_interface.get());
    group(m_overTravel.get());
    for (ProjectItem* table :
         {static_cast<ProjectItem*>(m_jog.get()), static_cast<ProjectItem*>(m_position.get()),
          static_cast<ProjectItem*>(m_zone.get())})
        if (table)
            table->setDatabasePath(work);
}

bool clsPL2Project::GetTableNames() {
    m_parametersTable = m_session.ParametersTable();
    m_nibbleTable = m_session.NibbleTable();
    return true;
}

void clsPL2Project::SetDatabaseTables() {
    GetTableNames();
    if (m_tuning) {
        m_tuning->setParametersTable(m_parametersTable);
        m_tuning->setNibbleTable(m_nibbleTable);
    }
    if (m_editor) {
        m_editor->setParametersTable(m_parametersTable);
        m_editor->setNibbleTable(m_nibbleTable);
    }
    for (ParameterGroup* g :
         {static_cast<ParameterGroup*>(m_mechanicalSystem.get()),
          static_cast<ParameterGroup*>(m_flexibleIO.get()), static_cast<ParameterGroup*>(m_homing.get()),
          static_cast<ParameterGroup*>(m_interface.get()), static_cast<ParameterGroup*>(m_overTravel.get())})
        if (g)
            g->setParametersTable(m_parametersTable);
}

QStringList clsPL2Project::comboLists() const {
    if (m_session.ComboList())
        return m_session.ComboList()->ComboList();
    return {};
}

namespace {
template <class F> void forEachDataChild(const clsPL2Project& p, F f) {
    // Editor, tuning, mechanical system, flexible I/O, homing, interface, over-travel, then the
    // index, jog and zone tables: the order the flags are cleared in.
    for (ProjectItem* item :
         {static_cast<ProjectItem*>(p.Editor()), static_cast<ProjectItem*>(p.Tuning()),
          static_cast<ProjectItem*>(p.MechanicalSystem()), static_cast<ProjectItem*>(p.FlexibleIO()),
          static_cast<ProjectItem*>(p.Homing()), static_cast<ProjectItem*>(p.Interface()),
          static_cast<ProjectItem*>(p.OverTravel()), static_cast<ProjectItem*>(p.Position()),
          static_cast<ProjectItem*>(p.Jog()), static_cast<ProjectItem*>(p.Zone())})
        if (item)
            f(item);
}

/// A child whose stored rows carry a download mark holds changes the device has not received:
/// an edit saved before its download, or a Download All cut short. It counts as changed, so
/// Download New sends those rows. A count that fails leaves the flag as the read left it.
void takeStoredMarks(ProjectItem* item) {
    try {
        if (item->GetNumberOfNewRows() > 0)
            item->setIsDirty(true);
    } catch (const std::exception& e) {
        qCWarning(lcDatabase) << item->metaObject()->className()
                              << "stored download marks could not be counted:" << e.what();
    }
}
} // namespace

bool clsPL2Project::ReadFile() {
    // The children's read results are not examined: a child whose read fails keeps what it has
    // and shows its own message; only an unexpected error stops the open.
    // Every child reads the same few tables of the working copy and of the parameter database:
    // they share one connection per file and one read per table.
    const SharedReads sharedReads;
    try {
        if (m_servoJog)
            m_servoJog->ReadFromDB();
        if (m_mechanicalSystem) {
            m_mechanicalSystem->ReadFromDB();
            m_mechanicalSystem->UpdateProjectMechanicalSystemValues();
        }
        // Resolution, units and factors must be in place before any group converts values.
        UpdateMechanicalSystemValues(false);
        if (m_tuning)
            m_tuning->ReadFromDB();
        const QStringList lists = comboLists();
        for (ParameterGroup* g :
             {static_cast<ParameterGroup*>(m_editor.get()), static_cast<ParameterGroup*>(m_flexibleIO.get()),
              static_cast<ParameterGroup*>(m_homing.get()), static_cast<ParameterGroup*>(m_interface.get()),
              static_cast<ParameterGroup*>(m_overTravel.get())}) {
            if (g) {
                g->ReadFromDB();
                g->SetComboLists(lists);
            }
        }
        if (m_overTravel)
            m_overTravel->InitOverTravelLimits();
        for (ProjectItem* table :
             {static_cast<ProjectItem*>(m_jog.get()), static_cast<ProjectItem*>(m_position.get()),
              static_cast<ProjectItem*>(m_zone.get())})
            if (table)
                table->ReadFromDB();
        forEachDataChild(*this, takeStoredMarks);
        return true;
    } catch (const RuntimeError& e) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.ReadFile"), e.description());
    } catch (const std::exception& e) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.ReadFile"), QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void clsPL2Project::nameStoredValueFaults() {
    QList<StoredValueFault> faults;
    if (m_servoJog)
        faults << m_servoJog->StoredValueFaults();
    for (const ProjectItem* item : std::initializer_list<const ProjectItem*>{
             m_mechanicalSystem.get(), m_tuning.get(), m_editor.get(), m_flexibleIO.get(), m_homing.get(),
             m_interface.get(), m_overTravel.get(), m_jog.get(), m_position.get(), m_zone.get()})
        if (item)
            faults << item->StoredValueFaults();
    if (!faults.isEmpty())
        MsgBox(StoredValue::openMessage(faults), vb::vbExclamation);
}

bool clsPL2Project::Save() {
    QString error;
    if (m_projectDatabasePath.isEmpty() || m_fileName.isEmpty())
        error = QStringLiteral("No project file is open.");
    else if (!ProjectFile::copyReplacing(m_projectDatabasePath, m_fileName, &error))
        error = QStringLiteral("The project was not saved.  ") + error;
    if (!error.isEmpty()) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.Save"), error);
        return false;
    }
    ResetNeedsSaving();
    return true;
}

bool clsPL2Project::SaveAs(const QString& strNewPath) {
    if (ProjectFile::samePath(strNewPath, m_fileName))
        return Save();
    const QString newTitle = ProjectFile::fileTitle(strNewPath);
    if (strNewPath.size() < 3 || newTitle.size() < 3 || strNewPath.endsWith(QStringLiteral("tmp"))) {
        MsgBox(QStringLiteral("Cannot save project as ") + newTitle +
                   QStringLiteral("!  A project file name must not end in \"tmp\"."),
               vb::vbExclamation);
        return false;
    }
    const QString newWorkingCopy = strNewPath.chopped(3) + QStringLiteral("tmp");
    QString error;
    if (m_projectDatabasePath.isEmpty())
        error = QStringLiteral("No project file is open.");
    else if (!ProjectFile::copyReplacing(m_projectDatabasePath, strNewPath, &error))
        error = QStringLiteral("The project was not saved.  ") + error;
    else if (!ProjectFile::samePath(newWorkingCopy, m_projectDatabasePath) &&
             (QFileInfo::exists(newWorkingCopy) || !ProjectFile::removeJournals(newWorkingCopy) ||
              !QFile::rename(m_projectDatabasePath, newWorkingCopy)))
        // The project file is written by now; the project stays with its old file and working
        // copy. A file of the new working copy's name may be another program's open project. A
        // journal without its database beside it is a killed run's and would be read with ours.
        error = QStringLiteral("Cannot move the working copy to ") + newWorkingCopy + QStringLiteral(".");
    if (!error.isEmpty()) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.SaveAs"), error);
        return false;
    }
    m_fileName = strNewPath;
    m_fileTitle = newTitle;
    m_projectDatabasePath = newWorkingCopy;
    m_workingDirectory = ProjectFile::directory(strNewPath);
    SetDatabasePaths();
    emit ProjectSavedAs();
    return true;
}

QString clsPL2Project::Title() const {
    return m_fileTitle.size() < 4 ? QString() : m_fileTitle.chopped(4);
}

bool clsPL2Project::BackupExists() const {
    if (m_fileName.size() < 3)
        return false;
    return QFileInfo(m_fileName.chopped(3) + QStringLiteral("bak")).exists();
}

// ---- units and conversion factors --------------------------------------------------------------

void clsPL2Project::GetConversionFactors() {
    if (m_timeUnits == QLatin1String("seconds"))
        m_factor[3] = 60;
    else if (m_timeUnits == QLatin1String("minutes"))
        m_factor[3] = 1;
    m_factor[0] = std::pow(10.0, m_resolution);
    m_factor[1] = m_factor[3] * m_factor[0] / 1000;
    m_factor[2] = m_factor[1] * m_factor[3] / 60 / 1000;
}

void clsPL2Project::UpdateMechanicalSystemValues(bool blnIsMachineUnits) {
    if (m_mechanicalSystem) {
        m_resolution = m_mechanicalSystem->Resolution();
        m_distanceUnits = m_mechanicalSystem->DistanceUnits();
        m_timeUnits = m_mechanicalSystem->TimeUnits();
        m_speedUnits = m_mechanicalSystem->SpeedUnits();
        m_accelerationUnits = m_mechanicalSystem->AccelerationUnits();
    }
    UpdateUnitsInToolWindows();
    if (!blnIsMachineUnits)
        GetConversionFactors();
}

void clsPL2Project::UpdateUnitsInToolWindows() {
    for (const WindowList::Entry& w : WindowList::loaded()) {
        const QString type = w.typeName.toLower();
        if (type == QLatin1String("frmposition")) {
            if (m_position)
                m_position->UpdateUnitsDisplayed();
        } else if (type == QLatin1String("frmjog")) {
            if (m_jog)
                m_jog->UpdateUnitsDisplayed();
        } else if (type == QLatin1String("frmzone")) {
            if (m_zone)
                m_zone->UpdateUnitsDisplayed();
        } else if (type == QLatin1String("frmproperties")) {
            const QString caption = w.caption();
            if (caption == QLatin1String("Homing Routine Configuration") && m_homing)
                m_homing->UpdateUnitsDisplayed();
            else if (caption == QLatin1String("Over Travel Configuration") && m_overTravel)
                m_overTravel->UpdateUnitsDisplayed();
        }
    }
}

float clsPL2Project::GetReferenceSpeedFactor() {
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    if (!pelta2)
        return -1;
    // A reply that is not a whole number counts as a failed read, like a link failure.
    auto readWhole = [pelta2](const char* pn, std::int32_t& value) {
        QString text;
        if (pelta2->GetParameter(QLatin1String(pn), text) != Result::Success)
            return false;
        bool ok = false;
        value = text.trimmed().toInt(&ok);
        return ok;
    };
    std::int32_t gearB = 0; // Pn202
    std::int32_t gearA = 0; // Pn203
    std::int32_t encoderCount = 0;
    if (!readWhole("202", gearB) || !readWhole("203", gearA))
        return -1;
    if (pelta2->GetEncoderResolution(encoderCount) != Result::Success)
        return -1;
    // Pn202 divides and a 0 encoder count (some encoder words) gives no usable factor.
    if (gearB == 0 || encoderCount == 0)
        return -1;
    const double result =
        double(float(encoderCount)) * 4 / double(float(gearB)) * double(float(gearA)) / 1000;
    return float(result);
}

bool clsPL2Project::GetInvalidatedItems(QString& strList) {
    const bool position = m_position && m_position->Invalidated();
    const bool jog = m_jog && m_jog->Invalidated();
    const bool zone = m_zone && m_zone->Invalidated();
    const bool homing = m_homing && m_homing->Invalidated();
    const bool overTravel = m_overTravel && m_overTravel->Invalidated();
    const bool editor = m_editor && m_editor->Invalidated();
    if (position) {
        strList += QStringLiteral(", Index Table");
        m_position->setInvalidated(false);
    }
    if (jog) {
        strList += QStringLiteral(", Jog Table");
        m_jog->setInvalidated(false);
    }
    if (zone) {
        strList += QStringLiteral(", Zone Table");
        m_zone->setInvalidated(false);
    }
    if (homing) {
        strList += QStringLiteral(", Homing Parameters");
        m_homing->setInvalidated(false);
    }
    if (overTravel) {
        strList += QStringLiteral(", Over Travel Parameters");
        m_overTravel->setInvalidated(false);
    }
    if (editor)
        m_editor->setInvalidated(false);
    if (strList.startsWith(QStringLiteral(", ")))
        strList.remove(0, 2);
    return position || jog || zone || homing || overTravel || editor;
}

// ---- item flags and downloads ------------------------------------------------------------------

bool clsPL2Project::ProjectNeedsSaving() const {
    bool any = false;
    forEachDataChild(*this, [&any](ProjectItem* item) { any = item->NeedsSaving() || any; });
    return any;
}

QString clsPL2Project::WhatIsDirty() const {
    const std::pair<const ProjectItem*, const char*> names[] = {
        {m_mechanicalSystem.get(), "Mechanical System"},
        {m_editor.get(), "All parameters"},
        {m_tuning.get(), "Gain and Tuning parameters"},
        {m_interface.get(), "Interface parameters"},
        {m_flexibleIO.get(), "Flexible I/O parameters"},
        {m_overTravel.get(), "Over Travel parameters"},
        {m_homing.get(), "Homing parameters"},
        {m_position.get(), "Index Position table"},
        {m_jog.get(), "Jog table"},
        {m_zone.get(), "Zone table"},
    };
    QStringList dirty;
    for (const auto& [item, name] : names)
        if (item && item->IsDirty())
            dirty << QLatin1String(name);
    return dirty.join(QStringLiteral(", "));
}

void clsPL2Project::SetAllIsDirty() {
    forEachDataChild(*this, [](ProjectItem* item) { item->setIsDirty(true); });
}

void clsPL2Project::ResetAllIsDirty() {
    m_isDirty = false;
    forEachDataChild(*this, [](ProjectItem* item) { item->setIsDirty(false); });
}

void clsPL2Project::ResetNeedsSaving() {
    m_needsSaving = false;
    forEachDataChild(*this, [](ProjectItem* item) { item->setNeedsSaving(false); });
}

namespace {
/// Has the device store a table it has just received in its non-volatile memory.
bool storeTable(clsPL2Pelta2* pelta2, std::int32_t code) {
    return pelta2 && pelta2->SaveTablesToMemory(code) == Result::Success;
}
} // namespace

bool clsPL2Project::Download() {
    // The project and its children cannot be replaced while the download yields to the message loop.
    TransferControl::BusyGuard busy(m_session.Transfer());
    const std::pair<ProjectTable*, std::int32_t> tables[] = {
        {m_position.get(), IndexTableStore},
        {m_jog.get(), JogTableStore},
        {m_zone.get(), ZoneTableStore},
    };
    for (const auto& [table, store] : tables) {
        if (table && table->IsDirty()) {
            if (!table->Download(false) || !storeTable(m_session.Pelta2(), store))
                return false;
            table->setIsDirty(false);
        }
        Yield::DoEvents();
    }
    bool blnDownloadedItem = false;
    for (ProjectItem* group :
         {static_cast<ProjectItem*>(m_editor.get()), static_cast<ProjectItem*>(m_mechanicalSystem.get()),
          static_cast<ProjectItem*>(m_tuning.get()), static_cast<ProjectItem*>(m_flexibleIO.get()),
          static_cast<ProjectItem*>(m_homing.get()), static_cast<ProjectItem*>(m_interface.get()),
          static_cast<ProjectItem*>(m_overTravel.get())}) {
        if (group && group->IsDirty()) {
            if (!group->Download(false))
                return false;
            group->setIsDirty(false);
            blnDownloadedItem = true;
        }
        Yield::DoEvents();
    }
    // Changed parameters take effect only after a reset; tables alone need none. The reset's
    // result is not examined: the parameters are already stored in the device.
    if (blnDownloadedItem) {
        if (clsPL2Pelta2* pelta2 = m_session.Pelta2())
            pelta2->ResetHardware();
    }
    Yield::DoEvents();
    m_isDirty = false;
    emit DownloadComplete();
    return true;
}

bool clsPL2Project::DownloadAll() {
    // The project and its children cannot be replaced while the download yields to the message loop.
    TransferControl::BusyGuard busy(m_session.Transfer());
    const std::pair<ProjectTable*, std::int32_t> tables[] = {
        {m_position.get(), IndexTableStore},
        {m_jog.get(), JogTableStore},
        {m_zone.get(), ZoneTableStore},
    };
    for (const auto& [table, store] : tables) {
        if (table) {
            if (!table->Download(true) || !storeTable(m_session.Pelta2(), store))
                return false;
        }
        Yield::DoEvents();
    }
    // The editor's table holds the rows of every parameter group, so the groups are not sent
    // one by one.
    if (m_editor && !m_editor->Download(true))
        return false;
    Yield::DoEvents();
    if (m_mechanicalSystem && !m_mechanicalSystem->Download(true))
        return false;
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    if (!pelta2 || pelta2->ResetHardware() != Result::Success)
        return false;
    Yield::DoEvents();
    ResetAllIsDirty();
    emit DownloadComplete();
    return true;
}
