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
#include "project/WorkingCopyLock.h"
#include "project/clsPL2ComboList.h"
#include "shared/DeviceCodes.h"
#include "shared/StoredValue.h"
#include "shared/TableRecords.h"
#include "shared/WholeNumber.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {
/// Runs an event handler of the project; an error in it (or in the main window's handler of the
/// event it raises) is reported and does not reach the child that raised the event.
void handle(const char* handler, const std::function<void()>& work) {
    ErrorReporter::guarded(QStringLiteral("clsPL2Project.") + QLatin1String(handler), work);
}

/// A digest of the bytes of the file at `path`; empty when it cannot be read.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

/// The project's children of the kinds whose `order` column is set, by that order; absent ones
/// are passed over.
template <class Item = ProjectChild>
QList<Item*> childrenInOrder(const clsPL2Project& project, int ChildKindRow::*order) {
    QList<Item*> out;
    for (ChildKind kind : ChildKinds::inOrder(order))
        if (auto* c = static_cast<Item*>(project.child(kind)))
            out << c;
    return out;
}
} // namespace

clsPL2Project::clsPL2Project(Session& session, QObject* parent)
    : clsPL2Project(session, ProjectChildFactory::program(), QString(), parent) {}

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
    // Only once the copy is gone may another program make it afresh.
    m_workingCopyLock.reset();
}

void clsPL2Project::createChildren(const ProjectChildFactory& factory) {
    // The creation order (the kinds' order) is the release order too.
    for (const ChildKindRow& row : ChildKinds::all()) {
        const ProjectChildFactory::Maker& make = factory.maker(row.kind);
        if (!make)
            continue;
        std::unique_ptr<ProjectChild> c = make(*this);
        if (!c)
            continue;
        // The typed accessors cast by the place a child stands at.
        if (c->kind() != row.kind)
            throw std::logic_error(std::string("The maker of ") + row.name +
                                   " made a child of another kind.");
        // The rows of a child's transfer look at the session's stop request and mark it busy.
        if (auto* item = qobject_cast<ProjectItem*>(c.get()))
            item->setTransferControl(&m_session.Transfer());
        m_children[ChildKinds::index(row.kind)] = std::move(c);
    }
}

void clsPL2Project::releaseChildren() {
    // Every subscription ends before the first child goes, so nothing a child raises while it or
    // a sibling unloads its window reaches a main window that would reach back into a
    // half-released project.
    for (const std::unique_ptr<ProjectChild>& c : m_children)
        if (c)
            disconnect(c.get(), nullptr, this, nullptr);
    for (std::unique_ptr<ProjectChild>& c : m_children)
        c.reset();
}

// ---- event relay ------------------------------------------------------------------------------

template <class Item> void clsPL2Project::mergeFlags(const Item* child) {
    if (!child)
        return;
    m_needsSaving = m_needsSaving || child->NeedsSaving();
    m_isDirty = m_isDirty || child->IsDirty();
}
// The notes' unit (ProjectNotes.cpp) merges the flags of the children it marks.
template void clsPL2Project::mergeFlags<ProjectItem>(const ProjectItem*);

ProjectChild* clsPL2Project::child(ChildKind kind) const {
    const auto k = static_cast<std::size_t>(kind);
    return k < m_children.size() ? m_children[k].get() : nullptr;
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
    ErrorReporter::guarded([&] { return handlerName(kind, "Status"); },
                           [&] { emit childStatus(kind, strStatus); });
}

void clsPL2Project::onChildTransferring(ChildKind kind, bool blnUpload, qint16 iCurrentRow,
                                        qint16 iTotalRows) {
    ErrorReporter::guarded([&] { return handlerName(kind, blnUpload ? "Uploading" : "Downloading"); },
                           [&] { emit childTransferring(kind, blnUpload, iCurrentRow, iTotalRows); });
}

void clsPL2Project::onChildClosed(ChildKind kind) {
    switch (kind) {
    case ChildKind::Editor:
        // The editor is modal: what its window changed is merged, and nobody else is told.
        mergeFlags(Editor());
        return;
    case ChildKind::MechanicalSystem:
        handle("clsMechanicalSystem_MechanicalSystemClosed", [this] { UpdateMechanicalSystemValues(true); });
        return;
    case ChildKind::Tuning:
        handle("clsTuning_TuningClosed", [this] {
            mergeFlags(Tuning());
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
    if (kind == ChildKind::MechanicalSystem)
        WriteAsOne([this] { return CarryFactorChange(); });
}

void clsPL2Project::connectChildren() {
    for (const std::unique_ptr<ProjectChild>& owned : m_children) {
        ProjectChild* c = owned.get();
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
    if (auto* c = Editor())
        on(this, c, &EditorItem::EditorDownloadPn801, relayPn801("clsEditor_EditorDownloadPn801"));
    if (auto* c = Interface())
        on(this, c, &InterfaceItem::InterfaceDownloadPn801,
           relayPn801("clsInterface_InterfaceDownloadPn801"));
    if (auto* c = Tuning())
        on(this, c, &TuningItem::RigidityChanged,
           [this] { handle("clsTuning_RigidityChanged", [this] { emit RigidityChanged(); }); });
    if (auto* c = Terminal())
        on(this, c, &TerminalItem::CommunicationDown,
           [this] { handle("clsTerminal_CommunicationDown", [this] { emit CommunicationDown(); }); });
    if (auto* c = MechanicalSystem()) {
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
    }
}

void clsPL2Project::clsMechanicalSystem_MechanicalSystemOKed() {
    mergeFlags(MechanicalSystem());
    MechanicalSystem()->UpdateProjectMechanicalSystemValues();
}

// ---- project file ------------------------------------------------------------------------------

void clsPL2Project::setWorkingDirectory(const QString& v) {
    m_workingDirectory = v;
}

bool clsPL2Project::OpenProject(const QString& strFileName, const QString& strFileTitle, QString& strError) {
    if (!mayOpen(strFileName, strFileTitle, strError))
        return false;
    const bool inUserFolder = inUserWorkingFolder();
    const QString workingCopy = workingCopyPath(inUserFolder);
    // A project named like its own working copy would be copied onto itself and then deleted
    // when the project is released.
    if (ProjectFile::samePath(workingCopy, m_fileName)) {
        strError = cannotCreateWorkingCopy();
        return false;
    }
    // Nothing of the project is touched before its working copy is this program's.
    if (!takeWorkingCopy(workingCopy, strError))
        return false;
    if (!putBackCutOffSave(strError)) {
        m_workingCopyLock.reset();
        return false;
    }
    if (inUserFolder)
        takeOverFormerUserCopy(workingCopy);
    if (!makeWorkingCopy(workingCopy, strError))
        return false;
    return readProject(strError);
}

bool clsPL2Project::mayOpen(const QString& strFileName, const QString& strFileTitle, QString& strError) {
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
        // A file in a folder the user may not enter may well be there: that is not "not found".
        if (const QString closed = ProjectFile::closedFolderOn(m_fileName); !closed.isEmpty())
            strError = QStringLiteral("The folder ") + closed +
                       QStringLiteral(" cannot be read!  Project file ") + m_fileTitle +
                       QStringLiteral(" cannot be reached at ") + m_fileName + QStringLiteral("!");
        else
            strError = QStringLiteral("Project file ") + m_fileTitle +
                       QStringLiteral(" cannot be found at ") + m_fileName + QStringLiteral("!");
        return false;
    }
    if (m_fileTitle.size() < 3) {
        const QString description = QStringLiteral("Invalid procedure call or argument");
        throw RuntimeError(5, QStringLiteral("OpenProject:") + description, description);
    }
    return true;
}

bool clsPL2Project::inUserWorkingFolder() const {
    return QFileInfo(m_workingDirectory).isDir() && !ProjectFile::canCreateFilesIn(m_workingDirectory);
}

QString clsPL2Project::workingCopyPath(bool inUserFolder) const {
    // On read-only media the working copy cannot lie beside the file; the project is edited in
    // the user's own folder and Save says why it cannot write the file back.
    if (inUserFolder)
        return ProjectFile::userWorkingCopyPath(m_fileName);
    // A long title gets a short name of its own, so that SQLite's journal and the notes beside the
    // working copy still fit the system's limit.
    return ProjectFile::nameBeside(m_workingDirectory + QLatin1Char('/') + m_fileTitle, QStringLiteral("tmp"),
                                   3);
}

QString clsPL2Project::cannotCreateWorkingCopy() const {
    return QStringLiteral("Cannot create temporary project file for project ") + Title() +
           QStringLiteral("!");
}

QString clsPL2Project::openElsewhere(const WorkingCopyLock& lock, const QString& title) {
    switch (lock.result()) {
    case WorkingCopyLock::Result::Ended:
        return QStringLiteral("Project ") + title + QStringLiteral(" was open in ") + lock.holder() +
               QStringLiteral(", and this user cannot remove its lock.  Remove ") + lock.path() +
               QStringLiteral(".");
    case WorkingCopyLock::Result::NamesNoHolder:
        return QStringLiteral("The lock ") + lock.path() + QStringLiteral(" of project ") + title +
               QStringLiteral(" ") + lock.holder() +
               QStringLiteral(": whether a program has the project open cannot be told.  If no program has "
                              "it open, remove ") +
               lock.path() + QStringLiteral(".");
    default:
        break;
    }
    QString text = QStringLiteral("Project ") + title + QStringLiteral(" is open in ") + lock.holder() +
                   QStringLiteral(", which edits it in ") + lock.editedCopy() + QStringLiteral(".");
    // Whether a program there still has it open cannot be told from here: the user decides.
    if (lock.result() == WorkingCopyLock::Result::HeldElsewhere)
        text += QStringLiteral("  If no program there has it open any more, remove ") + lock.path() +
                QStringLiteral(".");
    return text;
}

bool clsPL2Project::takeWorkingCopy(const QString& workingCopy, QString& strError) {
    // Every open takes the computer's lock of the file too: programs whose working copies lie in
    // different places (another user's data folder) see each other there.
    auto lock = std::make_unique<WorkingCopyLock>(workingCopy, m_fileName);
    switch (lock->take()) {
    case WorkingCopyLock::Result::Taken:
        m_workingCopyLock = std::move(lock);
        return true;
    case WorkingCopyLock::Result::InUse:
    case WorkingCopyLock::Result::HeldElsewhere:
    case WorkingCopyLock::Result::Ended:
    case WorkingCopyLock::Result::NamesNoHolder:
        strError = openElsewhere(*lock, Title());
        return false;
    case WorkingCopyLock::Result::NotWritten:
        // Refused by the system, as the copy beside it would be.
        throw RuntimeError(75, QStringLiteral("OpenProject:") + lock->holder(), lock->holder());
    }
    return false;
}

bool clsPL2Project::putBackCutOffSave(QString& strError) {
    // A save in place cut off by a kill or a power loss left the file half written and its old
    // content kept: it goes back before anything reads the file.
    QString restoreError;
    ProjectFile::KeptCopy kept = ProjectFile::restoreKeptCopy(m_fileName, &restoreError);
    QString foundAside;
    if (kept == ProjectFile::KeptCopy::RecordDamaged) {
        // Without the record, the file may be the save's half or another user's whole save: the
        // old content goes back, and what the file holds now is kept, so either way nothing is
        // lost and the project opens as it was last known whole.
        QString asideError;
        foundAside = ProjectFile::setFoundAside(m_fileName, &asideError);
        if (foundAside.isEmpty()) {
            strError = QStringLiteral("The last save of project ") + Title() +
                       QStringLiteral(" was interrupted, and its record ") +
                       ProjectFile::writeRecordPathOf(m_fileName) +
                       QStringLiteral(" cannot be read.  The project file as it is now cannot be kept: ") +
                       asideError + QStringLiteral(".  The project as it was before that save is kept in ") +
                       ProjectFile::keptCopyPath(m_fileName) + QStringLiteral(".");
            return false;
        }
        kept = ProjectFile::restoreKeptCopy(m_fileName, &restoreError, true);
    }
    if (kept == ProjectFile::KeptCopy::SavedSince) {
        // Saved again since, by another user or program: their save is not undone unasked.
        const int answer =
            MsgBox(QStringLiteral("The last save of project ") + Title() +
                       QStringLiteral(
                           " was interrupted, and the project file has been saved again since, by another "
                           "user or program.  Put the project as it was before the interrupted save back "
                           "in place of that save?"),
                   vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2);
        if (answer == vb::vbYes) {
            kept = ProjectFile::restoreKeptCopy(m_fileName, &restoreError, true);
        } else {
            QString asideError;
            const QString aside = ProjectFile::setKeptCopyAside(m_fileName, &asideError);
            MsgBox(QStringLiteral("The project as it was before the interrupted save is kept in ") +
                       (aside.isEmpty() ? ProjectFile::keptCopyPath(m_fileName) : aside) +
                       QStringLiteral("."),
                   vb::vbInformation);
            kept = ProjectFile::KeptCopy::None;
        }
    }
    switch (kept) {
    case ProjectFile::KeptCopy::None:
    case ProjectFile::KeptCopy::SavedSince:
    case ProjectFile::KeptCopy::RecordDamaged:
        break;
    case ProjectFile::KeptCopy::Restored:
        if (foundAside.isEmpty())
            MsgBox(QStringLiteral("The last save of project ") + Title() +
                       QStringLiteral(
                           " was interrupted.  The project as it was before that save has been restored."),
                   vb::vbExclamation);
        else
            MsgBox(QStringLiteral("The last save of project ") + Title() +
                       QStringLiteral(" was interrupted, and its record ") +
                       ProjectFile::writeRecordPathOf(m_fileName) +
                       QStringLiteral(" cannot be read: whether the project file has been saved again since "
                                      "cannot be told.  The project as it was before that save has been "
                                      "restored; the project file as it was found is kept in ") +
                       foundAside + QStringLiteral("."),
                   vb::vbExclamation);
        break;
    case ProjectFile::KeptCopy::NotRestored:
        // The file stays as it was: a copy of it kept aside would only be a second one.
        if (!foundAside.isEmpty())
            QFile::remove(foundAside);
        // Read as it is, the half-written file would be taken for the project.
        strError =
            QStringLiteral("The last save of project ") + Title() +
            QStringLiteral(" was interrupted, and the project as it was before that save cannot be put "
                           "back: ") +
            restoreError + QStringLiteral(".  It is kept in ") + ProjectFile::keptCopyPath(m_fileName) +
            QStringLiteral(".");
        return false;
    }
    return true;
}

void clsPL2Project::takeOverFormerUserCopy(const QString& workingCopy) {
    const QString former = ProjectFile::formerUserWorkingCopyPath(m_fileName);
    if (former == workingCopy)
        return;
    // Under that name the copies of every project of this title met; a program still running
    // with one keeps it.
    WorkingCopyLock formerLock(former);
    if (formerLock.take() != WorkingCopyLock::Result::Taken)
        return;
    // Never read (the copy is made afresh from the file), the copy goes; its notes come to this
    // project's copy, whose next notes would otherwise never meet them.
    QFile::remove(former);
    ProjectFile::removeJournals(former);
    takeNotesOf(former, workingCopy);
}

bool clsPL2Project::makeWorkingCopy(const QString& workingCopy, QString& strError) {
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
        strError = cannotCreateWorkingCopy();
        return false;
    }
    // Taken from the copy before anything reads or writes it: the bytes the project file held
    // when they were copied, whatever another program writes there meanwhile.
    m_knownFileDigest = digestOf(m_projectDatabasePath);
    return true;
}

bool clsPL2Project::readProject(QString& strError) {
    // A file that is not a project is refused once, here, before any child reads it and reports
    // its own failure; only the copy goes, the file itself stays as it was.
    // The check's connection to the working copy is the one the children then read through.
    std::optional<SharedReads> sharedReads(std::in_place);
    if (!ProjectFile::holdsProjectTables(m_projectDatabasePath, true)) {
        sharedReads.reset();
        QFile::remove(m_projectDatabasePath);
        ProjectFile::removeJournals(m_projectDatabasePath);
        m_projectDatabasePath.clear();
        m_workingCopyLock.reset();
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
        takeNotes();
        emit ProjectOpened();
        return true;
    }
    strError = QStringLiteral("Error reading databases!");
    return false;
}

void clsPL2Project::SetDatabasePaths() {
    const QString& work = m_projectDatabasePath;
    for (const std::unique_ptr<ProjectChild>& c : m_children) {
        if (auto* group = qobject_cast<ParameterGroup*>(c.get())) {
            // A group reads its definitions from the servo parameter database.
            group->setDatabasePath(m_zaDatabasePath);
            group->setSaveDBPath(work);
        } else if (auto* item = qobject_cast<ProjectItem*>(c.get())) {
            item->setDatabasePath(work);
        } else if (auto* servoJog = qobject_cast<ServoJogItem*>(c.get())) {
            servoJog->setDatabasePath(work);
        }
    }
}

bool clsPL2Project::GetTableNames() {
    m_parametersTable = m_session.ParametersTable();
    m_nibbleTable = m_session.NibbleTable();
    return true;
}

void clsPL2Project::SetDatabaseTables() {
    GetTableNames();
    if (TuningItem* tuning = Tuning())
        tuning->setNibbleTable(m_nibbleTable);
    if (EditorItem* editor = Editor())
        editor->setNibbleTable(m_nibbleTable);
    for (const std::unique_ptr<ProjectChild>& c : m_children)
        if (auto* group = qobject_cast<ParameterGroup*>(c.get()))
            group->setParametersTable(m_parametersTable);
}

QStringList clsPL2Project::comboLists() const {
    if (m_session.ComboList())
        return m_session.ComboList()->ComboList();
    return {};
}

namespace {
template <class F> void forEachDataChild(const clsPL2Project& p, F f) {
    for (ProjectItem* item : childrenInOrder<ProjectItem>(p, &ChildKindRow::flagOrder))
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
        const QStringList lists = comboLists();
        for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::readOrder)) {
            ProjectChild* c = child(kind);
            if (auto* item = qobject_cast<ProjectItem*>(c))
                item->ReadFromDB();
            else if (auto* servoJog = qobject_cast<ServoJogItem*>(c))
                servoJog->ReadFromDB();
            if (c && ChildKinds::row(kind).choiceLists)
                static_cast<ParameterGroup*>(c)->SetComboLists(lists);
            if (kind == ChildKind::MechanicalSystem) {
                if (c)
                    MechanicalSystem()->UpdateProjectMechanicalSystemValues();
                // Resolution, units and factors must be in place before any group converts values.
                UpdateMechanicalSystemValues(false);
                m_storedFactors = m_factor;
            } else if (kind == ChildKind::OverTravel && c) {
                OverTravel()->InitOverTravelLimits();
            }
        }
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
    // A value no window can mend would stop every download for good: its parameter's default
    // takes its place, named below.
    QList<DefaultTaken> defaults =
        Editor() ? Editor()->TakeDefaultsForUnchangeableValues() : QList<DefaultTaken>();
    // The defaults are in the working copy only: the project needs saving, so that Save keeps
    // them in the file and the next open finds nothing to name.
    if (!defaults.isEmpty())
        mergeFlags(Editor());
    QList<StoredValueFault> faults;
    for (ProjectChild* c : childrenInOrder(*this, &ChildKindRow::readOrder)) {
        if (auto* item = qobject_cast<ProjectItem*>(c)) {
            faults << item->StoredValueFaults();
            // What the read itself mended (a table's step numbers).
            if (!item->StoredDefaultsTaken().isEmpty()) {
                defaults << item->StoredDefaultsTaken();
                mergeFlags(item);
            }
        } else if (const auto* servoJog = qobject_cast<const ServoJogItem*>(c)) {
            faults << servoJog->StoredValueFaults();
        }
    }
    if (!faults.isEmpty() || !defaults.isEmpty())
        MsgBox(StoredValue::openMessage(faults, defaults), vb::vbExclamation);
}

QString clsPL2Project::fileRefusal(const QString& path) const {
    const QString cannotSave = QStringLiteral("!  Cannot save project ") + Title() + QStringLiteral("!");
    switch (ProjectFile::replaceAccess(path)) {
    case ProjectFile::FileAccess::Writable:
        return QString();
    case ProjectFile::FileAccess::MarkedReadOnly:
        return QStringLiteral("Project file ") + ProjectFile::fileTitle(path) +
               QStringLiteral(" is read-only") + cannotSave;
    case ProjectFile::FileAccess::NotPermitted:
        // Not read-only: its owner or group may write it.
        return QStringLiteral("You may not write project file ") + ProjectFile::fileTitle(path) + cannotSave;
    }
    return QString();
}

QString clsPL2Project::SaveRefusal() const {
    if (m_fileName.isEmpty())
        return QString();
    if (const QString refusal = fileRefusal(m_fileName); !refusal.isEmpty())
        return refusal;
    // A file that may be written is written in place when its folder takes no new file.
    const QString target = ProjectFile::resolved(m_fileName);
    if (QFileInfo::exists(target))
        return QString();
    const QString folder = ProjectFile::directory(target);
    if (!ProjectFile::canCreateFilesIn(folder))
        return QStringLiteral("Folder ") + folder + QStringLiteral(" is read-only!  Cannot save project ") +
               Title() + QStringLiteral("!");
    return QString();
}

namespace {
/// A copy that failed: the project was not saved, and the system's reason why. A full disk or a
/// refused write is an answer of the system, not an error of the program.
void tellNotSaved(const QString& reason) {
    MsgBox(QStringLiteral("The project was not saved.  ") + reason, vb::vbCritical);
}
} // namespace

bool clsPL2Project::Save() {
    // A rename over the file would pass over its own permissions: they are asked first.
    if (const QString refusal = SaveRefusal(); !refusal.isEmpty()) {
        MsgBox(refusal, vb::vbExclamation);
        return false;
    }
    if (m_projectDatabasePath.isEmpty() || m_fileName.isEmpty()) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.Save"),
                              QStringLiteral("No project file is open."));
        return false;
    }
    if (const QString unwritten = recordOwed(); !unwritten.isEmpty()) {
        // A file without them would hold the module in step with data a factory reset cleared, or
        // a home offset before the one the drive holds.
        tellNotSaved(unwritten);
        return false;
    }
    // Saved through a symbolic link, the file it leads to is replaced, in its own folder.
    const QString target = ProjectFile::resolved(m_fileName);
    const bool inPlace =
        QFileInfo::exists(target) && !ProjectFile::canCreateFilesIn(ProjectFile::directory(target));
    if (!mayWriteOver(target, inPlace))
        return false;
    const QByteArray written = digestOf(m_projectDatabasePath);
    QString error, notice;
    if (!(inPlace ? ProjectFile::copyInPlace(m_projectDatabasePath, m_fileName, &error)
                  : ProjectFile::copyReplacing(m_projectDatabasePath, m_fileName, &error, &notice))) {
        tellNotSaved(error);
        return false;
    }
    m_knownFileDigest = written;
    ResetNeedsSaving();
    // The file holds the marks of every reset and every value noted: its next open needs no note.
    forgetNotes();
    if (!notice.isEmpty())
        MsgBox(notice, vb::vbExclamation);
    return true;
}

bool clsPL2Project::mayWriteOver(const QString& target, bool inPlace) {
    // Removed or moved away since, written anew, it takes nothing anyone saved; something else in
    // its place (a folder) cannot be written over, and the write says why.
    if (!QFileInfo(target).isFile())
        return true;
    // This program's own save in place cut off part way left the file part new: its old content
    // goes back first, as the write would put it back, and is what this program last knew.
    if (inPlace)
        ProjectFile::restoreKeptCopy(target);
    const QByteArray now = digestOf(target);
    if (!now.isEmpty() && now == m_knownFileDigest)
        return true;
    // A colleague's save, or one from another computer, that no lock of this program saw.
    const QString question =
        now.isEmpty()
            ? QStringLiteral("Project file ") + target +
                  QStringLiteral(" cannot be read, so whether another user or program has saved it since it "
                                 "was opened or last saved here cannot be told.  Replace it with the project "
                                 "as it is here?")
            : QStringLiteral("Project ") + Title() +
                  QStringLiteral(" has been saved by another user or program since it was opened or last "
                                 "saved here.  Replace that save with the project as it is here?");
    return MsgBox(question, vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2) == vb::vbYes;
}

QString clsPL2Project::SaveAsRefusal(const QString& strNewPath) const {
    if (ProjectFile::samePath(strNewPath, m_fileName))
        return SaveRefusal();
    return fileRefusal(strNewPath);
}

bool clsPL2Project::SaveAs(const QString& strNewPath) {
    if (ProjectFile::samePath(strNewPath, m_fileName))
        return Save();
    // A rename over the file would pass over its own permissions: they are asked first.
    if (const QString refusal = SaveAsRefusal(strNewPath); !refusal.isEmpty()) {
        MsgBox(refusal, vb::vbExclamation);
        return false;
    }
    const QString newTitle = ProjectFile::fileTitle(strNewPath);
    if (strNewPath.size() < 3 || newTitle.size() < 3 || strNewPath.endsWith(QStringLiteral("tmp"))) {
        MsgBox(QStringLiteral("Cannot save project as ") + newTitle +
                   QStringLiteral("!  A project file name must not end in \"tmp\"."),
               vb::vbExclamation);
        return false;
    }
    const QString newWorkingCopy = ProjectFile::nameBeside(strNewPath, QStringLiteral("tmp"), 3);
    const bool moves = !ProjectFile::samePath(newWorkingCopy, m_projectDatabasePath);
    // A project open in another program under the new name keeps its file and working copy.
    std::unique_ptr<WorkingCopyLock> newLock;
    if (moves && !m_projectDatabasePath.isEmpty()) {
        newLock = std::make_unique<WorkingCopyLock>(newWorkingCopy, strNewPath);
        if (const WorkingCopyLock::Result taken = newLock->take(); taken != WorkingCopyLock::Result::Taken) {
            const QString cannotSave =
                QStringLiteral("Cannot save project as ") + newTitle + QStringLiteral("!");
            MsgBox(taken == WorkingCopyLock::Result::NotWritten
                       ? cannotSave + QStringLiteral("  ") + newLock->holder() + QStringLiteral(".")
                       : openElsewhere(*newLock, newTitle.size() < 4 ? newTitle : newTitle.chopped(4)) +
                             QStringLiteral("  ") + cannotSave,
                   vb::vbExclamation);
            return false;
        }
    }
    QString error, notice;
    // Marks and values the working copy refuses (its disk full) are written into the new file
    // once it is there: another disk may well take them.
    const bool marksOwed = !m_projectDatabasePath.isEmpty() && owesTheWorkingCopy();
    const QByteArray written = digestOf(m_projectDatabasePath);
    if (m_projectDatabasePath.isEmpty()) {
        error = QStringLiteral("No project file is open.");
    } else if (!ProjectFile::copyReplacing(m_projectDatabasePath, strNewPath, &error, &notice)) {
        tellNotSaved(error);
        return false;
    } else if (const QString unwritten = marksOwed ? recordOwedIn(strNewPath) : QString();
               !unwritten.isEmpty()) {
        // A file without them would hold the module in step with data a factory reset cleared, or
        // a home offset before the one the drive holds.
        QFile::remove(strNewPath);
        tellNotSaved(unwritten);
        return false;
    } else if (moves && (QFileInfo::exists(newWorkingCopy) || !ProjectFile::removeJournals(newWorkingCopy) ||
                         !moveWorkingCopy(newWorkingCopy))) {
        // The project file is written by now; the project stays with its old file and working
        // copy. A file of the new working copy's name may be another program's open project. A
        // journal without its database beside it is a killed run's and would be read with ours.
        error = QStringLiteral("Cannot move the working copy to ") + newWorkingCopy + QStringLiteral(".");
    }
    if (!notice.isEmpty())
        MsgBox(notice, vb::vbExclamation);
    if (!error.isEmpty()) {
        ErrorReporter::report(QStringLiteral("clsPL2Project.SaveAs"), error);
        return false;
    }
    // The next Save writes over this file unasked while it holds what was written here.
    m_knownFileDigest = marksOwed ? digestOf(ProjectFile::resolved(strNewPath)) : written;
    m_fileName = strNewPath;
    m_fileTitle = newTitle;
    m_projectDatabasePath = newWorkingCopy;
    m_workingDirectory = ProjectFile::directory(strNewPath);
    // The old name's lock goes: another program may open the old file now.
    if (newLock)
        m_workingCopyLock = std::move(newLock);
    SetDatabasePaths();
    // The new file holds what the notes hold, as a saved one does.
    forgetNotes();
    // The moved working copy may take what it still owes now.
    recordOwed();
    emit ProjectSavedAs();
    return true;
}

bool clsPL2Project::moveWorkingCopy(const QString& newWorkingCopy) {
    // The notes go first: a program that ends between the two leaves them with the new file, which
    // holds what they note, and none beside the old one, which does not.
    moveNotes(m_projectDatabasePath, newWorkingCopy);
    if (QFile::rename(m_projectDatabasePath, newWorkingCopy))
        return true;
    moveNotes(newWorkingCopy, m_projectDatabasePath);
    return false;
}

QString clsPL2Project::Title() const {
    return m_fileTitle.size() < 4 ? QString() : m_fileTitle.chopped(4);
}

bool clsPL2Project::BackupExists() const {
    if (m_fileName.size() < 3)
        return false;
    return QFileInfo(m_fileName.chopped(3) + QStringLiteral("bak")).exists();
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
        const std::optional<qint32> whole = WholeNumber::decimal32(text);
        value = whole.value_or(0);
        return whole.has_value();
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

// ---- item flags and downloads ------------------------------------------------------------------

bool clsPL2Project::ProjectNeedsSaving() const {
    bool any = false;
    forEachDataChild(*this, [&any](ProjectItem* item) { any = item->NeedsSaving() || any; });
    return any;
}

bool clsPL2Project::HoldsUnsavedChanges() const {
    bool any = m_needsSaving;
    forEachDataChild(*this, [&any](ProjectItem* item) { any = any || item->HoldsUnsavedChanges(); });
    return any;
}

QString clsPL2Project::WhatIsDirty() const {
    QStringList dirty;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::listOrder))
        if (const auto* item = qobject_cast<const ProjectItem*>(child(kind)); item && item->IsDirty())
            dirty << QLatin1String(ChildKinds::row(kind).dirtyName);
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
/// Has the device store a table it has just received in its non-volatile memory; only then are
/// the rows it took in step, and their marks go.
bool storeTable(ProjectItem* item, clsPL2Pelta2* pelta2, std::int32_t code) {
    if (!pelta2 || pelta2->SaveTablesToMemory(code) != Result::Success)
        return false;
    auto* table = qobject_cast<ProjectTable*>(item);
    return !table || table->TableStored();
}
/// The rows of a table's last download that the module keeps though the project holds them empty.
QStringList kept(const ProjectItem* item) {
    const auto* table = qobject_cast<const ProjectTable*>(item);
    return table ? table->KeptByModule() : QStringList();
}

/// The data set as a download's stop box names it ("Index Table").
QString stepName(ChildKind kind) {
    const char* label = ChildKinds::row(kind).statusLabel;
    return label ? QString::fromLatin1(label).trimmed() : QString::fromLatin1(ChildKinds::row(kind).name);
}

QString stepDone(ChildKind kind) {
    return ChildKinds::row(kind).tableStore != 0
               ? stepName(kind) + QStringLiteral(" (stored in the controller)")
               : stepName(kind);
}

/// What the data sets after `kinds[k]` would have been, for the stop box of a download that stops
/// in `kinds[k]`.
QStringList stepsToFollow(const QList<ChildKind>& kinds, qsizetype k, bool reset) {
    QStringList names;
    for (qsizetype i = k + 1; i < kinds.size(); ++i)
        names << stepName(kinds[i]);
    if (reset)
        names << QStringLiteral("the reset of the controller");
    return names;
}

/// Downloads one data set of a download of several: a row it refuses to send is shown in the
/// stop box with what went before the data set (`done`) and what was to follow it (`toFollow`).
/// True when the data set was sent; otherwise `refusedRow` takes the row the module refused, if any.
bool downloadStep(ProjectItem& item, bool overRide, const QStringList& done, const QStringList& toFollow,
                  RefusedRow& refusedRow) {
    // A data set that fails before its rows go names no row of an earlier download.
    item.setDownloadRefusal({});
    try {
        if (item.Download(overRide))
            return true;
        refusedRow = item.DownloadRefusal();
        return false;
    } catch (const StoredValue::Refused& refused) {
        MsgBox(QStringLiteral("cls") + QLatin1String(ChildKinds::row(item.kind()).name) +
                   QStringLiteral(".Download: ") + refused.message(done, toFollow),
               vb::vbOKOnly);
        return false;
    }
}
} // namespace

bool clsPL2Project::DownloadItem(ChildKind kind) {
    m_downloadRefusal = {};
    auto* item = qobject_cast<ProjectItem*>(child(kind));
    if (!item)
        return false;
    // The parameters share one table of records: while the marks of a reset of the parameters are
    // owed, every row of a parameter data set may have been cleared in the module, and each goes,
    // as Download New sends a data set that owes them.
    bool owed = false;
    if (ChildKinds::row(kind).tableStore == 0)
        for (ChildKind other : ChildKinds::inOrder(&ChildKindRow::flagOrder))
            if (auto* holder = qobject_cast<ProjectItem*>(child(other));
                holder && ChildKinds::row(other).moduleReset == ParameterInit && holder->ResetMarksOwed())
                owed = true;
    return downloadStep(*item, owed, {}, {}, m_downloadRefusal);
}

bool clsPL2Project::resetController() {
    clsPL2Pelta2* pelta2 = m_session.Pelta2();
    const ResultCode result = pelta2 ? pelta2->ResetHardware() : Result::PortNotOpened;
    // Everything before went through; only the module's answer to its restart is missing.
    if (result == Result::NoResponse)
        emit ControllerResetUnanswered();
    return result == Result::Success;
}

bool clsPL2Project::Download() {
    // The project and its children cannot be replaced while the download yields to the message loop.
    TransferControl::BusyGuard busy(m_session.Transfer());
    bool blnDownloadedItem = false;
    m_notSent.clear();
    m_keptByModule.clear();
    m_downloadRefusal = {};
    // Changed parameters take effect only at the device reset after the last of them; until it
    // succeeded the marks their download cleared come back, so that Download New sends them and
    // the reset again. Tables alone need no reset: a stored table is in step.
    std::optional<QList<qint64>> parameterMarks;
    QList<ProjectItem*> parametersSent;
    const auto failed = [&] {
        if (parameterMarks)
            parametersStillToGo(*parameterMarks, parametersSent);
        return false;
    };
    // What a stop box names as sent and to follow: the changed data sets, in their order.
    QList<ChildKind> changed;
    bool resets = false;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::downloadOrder))
        if (auto* item = qobject_cast<ProjectItem*>(child(kind)); item && item->IsDirty()) {
            changed << kind;
            resets = resets || ChildKinds::row(kind).tableStore == 0;
        }
    QStringList done;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::downloadOrder)) {
        auto* item = qobject_cast<ProjectItem*>(child(kind));
        if (item && item->IsDirty()) {
            const std::int32_t store = ChildKinds::row(kind).tableStore;
            if (store == 0 && !parameterMarks)
                parameterMarks = markedParameters();
            // The marks of a factory reset that the working copy refused: every row goes.
            const bool owed = item->ResetMarksOwed();
            if (!downloadStep(*item, owed, done, stepsToFollow(changed, changed.indexOf(kind), resets),
                              m_downloadRefusal) ||
                (store != 0 && !storeTable(item, m_session.Pelta2(), store)))
                return failed();
            if (owed && store != 0)
                item->setResetMarksOwed(false);
            done << stepDone(kind);
            // Rows the module could not be shown to hold are still to go; rows it keeps although
            // the project holds them empty are named again by the next download.
            const bool heldBack = takeHeldBack(item);
            item->setIsDirty(takeKeptRows(item) || heldBack);
            if (store == 0) {
                blnDownloadedItem = true;
                parametersSent << item;
            }
        }
        Yield::DoEvents();
    }
    if (blnDownloadedItem && !resetController())
        return failed();
    // The parameters sent take effect with the reset: what was owed is in the module now.
    for (ProjectItem* item : std::as_const(parametersSent))
        item->setResetMarksOwed(false);
    settleNotedResets();
    Yield::DoEvents();
    m_isDirty = !m_notSent.isEmpty() || !m_keptByModule.isEmpty();
    emit DownloadComplete();
    return true;
}

bool clsPL2Project::DownloadAll() {
    // The project and its children cannot be replaced while the download yields to the message loop.
    TransferControl::BusyGuard busy(m_session.Transfer());
    m_notSent.clear();
    m_keptByModule.clear();
    m_downloadRefusal = {};
    // The editor's table holds the rows of every parameter group, so the groups are not sent
    // one by one.
    QList<ChildKind> kinds;
    for (ChildKind kind : ChildKinds::inOrder(&ChildKindRow::downloadOrder))
        if (ChildKinds::row(kind).downloadAll)
            kinds << kind;
    // Only a table the module has stored, and parameters once the reset at the end has made
    // them take effect, are in the module's stored memory. A download that does not get there
    // leaves everything else to go, whether it was sent, half sent or not reached: the project's
    // rows were not marked for it, but the user meant the module to hold all of them, and a
    // restart brings back what the module had stored before. Download New then finishes it.
    QList<ChildKind> stored;
    const auto failed = [&] {
        for (ChildKind kind : std::as_const(kinds))
            if (auto* item = qobject_cast<ProjectItem*>(child(kind)); item && !stored.contains(kind)) {
                item->ModuleWasReset();
                mergeFlags(item);
            }
        return false;
    };
    QStringList done;
    for (qsizetype k = 0; k < kinds.size(); ++k) {
        if (auto* item = qobject_cast<ProjectItem*>(child(kinds[k]))) {
            const std::int32_t store = ChildKinds::row(kinds[k]).tableStore;
            if (!downloadStep(*item, true, done, stepsToFollow(kinds, k, true), m_downloadRefusal) ||
                (store != 0 && !storeTable(item, m_session.Pelta2(), store)))
                return failed();
            done << stepDone(kinds[k]);
            // A stored table is in step with the module whatever fails later, so Download New
            // does not offer it again, but for rows the module keeps though the project holds them
            // empty.
            if (store != 0) {
                stored << kinds[k];
                const bool heldBack = takeHeldBack(item);
                item->setIsDirty(takeKeptRows(item) || heldBack);
            }
        }
        // The reset follows the last one at once.
        if (k + 1 < kinds.size())
            Yield::DoEvents();
    }
    // A rigidity level the user chose goes after every parameter, as the tuning group's own
    // download sends it: the device derives gains from it, which the parameters sent before it
    // would otherwise overwrite.
    if (TuningItem* tuning = Tuning(); tuning && tuning->ChangedRigidity() && !tuning->SendPendingRigidity())
        return failed();
    if (!resetController())
        return failed();
    Yield::DoEvents();
    ResetAllIsDirty();
    forEachDataChild(*this, [](ProjectItem* item) { item->setResetMarksOwed(false); });
    // Rows the module could not be shown to hold are still to go; rows it keeps though the
    // project holds them empty are named by the next download again.
    for (ChildKind kind : kinds)
        if (auto* item = qobject_cast<ProjectItem*>(child(kind));
            item && (takeHeldBack(item) || !kept(item).isEmpty()))
            item->setIsDirty(true);
    m_isDirty = !m_notSent.isEmpty() || !m_keptByModule.isEmpty();
    settleNotedResets();
    // The value note stays: it holds what was sent, which the file may still lack until Save.
    emit DownloadComplete();
    return true;
}

namespace {
/// Every parameter group keeps its download marks in the records of this table, in the working
/// copy the editor saves to.
const QString kParameterRecords = QStringLiteral("tblParameters");

QString parameterRecordsPath(const clsPL2Project& project) {
    const EditorItem* editor = project.Editor();
    return editor ? editor->SaveDBPath() : QString();
}
} // namespace

QList<qint64> clsPL2Project::markedParameters() const {
    QList<qint64> marked;
    const QString path = parameterRecordsPath(*this);
    if (path.isEmpty())
        return marked;
    Database db = Database::open(path);
    Recordset rs = db.OpenRecordset(kParameterRecords);
    for (; !rs.Eof(); rs.MoveNext())
        if (TableRecords::isMarked(rs))
            marked << rs.recordId();
    db.Close();
    return marked;
}

void clsPL2Project::parametersStillToGo(const QList<qint64>& marked, const QList<ProjectItem*>& sent) {
    if (const QString path = parameterRecordsPath(*this); !path.isEmpty() && !marked.isEmpty())
        TableRecords::markSendableRecords(path, kParameterRecords, QString(), [&marked](const Recordset& rs) {
            return marked.contains(rs.recordId());
        });
    for (ProjectItem* item : sent)
        item->setIsDirty(true);
    // The editor sends every marked record, a group's row among them, as after the project is
    // opened: a group's row whose cell mark went with the download is sent that way.
    if (auto* editor = qobject_cast<ProjectItem*>(child(ChildKind::Editor)))
        takeStoredMarks(editor);
}

bool clsPL2Project::takeKeptRows(const ProjectItem* item) {
    const QStringList rows = kept(item);
    m_keptByModule << rows;
    return !rows.isEmpty();
}

bool clsPL2Project::takeHeldBack(const ProjectItem* item) {
    const QStringList held = item->HeldBack();
    for (const QString& pn : held)
        if (!m_notSent.contains(pn))
            m_notSent << pn;
    return !held.isEmpty();
}
