#pragma once

#include "project/DriveNotes.h"
#include "project/ProjectChildFactory.h"
#include "shared/ProjectChildren.h"
#include "shared/ResultCode.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class Session;
class WorkingCopyLock;

/// The open project: its project file (a SQLite copy of the template "Quindalore.qdw", extension
/// ".qdx"), the working copy beside it that every read and write goes to (the file title with its
/// last three characters replaced by "tmp", or a short name of its own for a long title), the
/// fourteen children that hold, transfer and show
/// the data of one axis, the units and conversion factors, the item flags and download
/// sequences, and the relay of the children's events to the main window.
///
/// Children are held through their kind interfaces (shared/ProjectChildren.h); a kind that the
/// factory does not make is absent: its accessor returns null and every sequence skips it.
/// All events are relayed with direct connections, so the main window's handler runs inside the
/// child's raise, before the child's loop goes on.
///
/// Releasing the project (its destructor) releases the children in their creation order and
/// deletes the working copy.
class clsPL2Project : public QObject {
    Q_OBJECT
public:
    /// Makes the children with the program's makers (ProjectChildFactory::program()); takes the
    /// servo parameter database path from `session`, which must outlive the project and which its
    /// children reach through it.
    explicit clsPL2Project(Session& session, QObject* parent = nullptr);
    /// Makes the children with `factory`; `zaDatabasePath` is the servo parameter database
    /// working copy (the session's when empty).
    explicit clsPL2Project(Session& session, const ProjectChildFactory& factory,
                           const QString& zaDatabasePath = {}, QObject* parent = nullptr);
    ~clsPL2Project() override;

    clsPL2Project(const clsPL2Project&) = delete;
    clsPL2Project& operator=(const clsPL2Project&) = delete;

    /// The session the project belongs to: the device object, the choice lists, the online state
    /// and the stop request its children and their windows use.
    Session& session() const { return m_session; }

    // ---- units and conversion factors -------------------------------------------------------
    const QString& AccelerationUnits() const { return m_accelerationUnits; }
    void setAccelerationUnits(const QString& v) { m_accelerationUnits = v; }
    /// Device value = user value x factor.
    double ConversionForAcceleration() const { return m_factor[2]; }
    double ConversionForDistance() const { return m_factor[0]; }
    double ConversionForSpeed() const { return m_factor[1]; }
    /// 60 for "seconds", 1 for "minutes".
    double ConversionForTime() const { return m_factor[3]; }
    const QString& DistanceUnits() const { return m_distanceUnits; }
    void setDistanceUnits(const QString& v) { m_distanceUnits = v; }
    /// Number of decimals of every user value.
    qint16 Resolution() const { return m_resolution; }
    void setResolution(qint16 v) { m_resolution = v; }
    const QString& SpeedUnits() const { return m_speedUnits; }
    void setSpeedUnits(const QString& v) { m_speedUnits = v; }
    const QString& TimeUnits() const { return m_timeUnits; }
    void setTimeUnits(const QString& v) { m_timeUnits = v; }

    /// Recomputes the four factors from the time base and the resolution.
    void GetConversionFactors();
    /// Copies resolution and unit texts from the mechanical system, refreshes the unit names of
    /// the open table and property windows and, unless `blnIsMachineUnits`, recomputes the
    /// factors.
    void UpdateMechanicalSystemValues(bool blnIsMachineUnits);
    /// Device reference units per motor rpm for jogging, from the encoder resolution and Pn202 /
    /// Pn203 read from the device; -1 when a read fails or Pn202 or the encoder resolution is 0.
    float GetReferenceSpeedFactor();
    /// When the factors no longer are those the stored device values were worked out with (the
    /// mechanical system window took another time base, or an upload's commit took the module's
    /// units), every data set in user units that `brought` does not name works its device values
    /// out again from the values it shows, which stay; the rows whose counts changed are marked
    /// for download, and their data sets become dirty and need saving. The data sets an upload
    /// brought hold the module's values in the new units already. True when every data set wrote
    /// what changed (or nothing had to); false when the working copy refused a write (the data set
    /// has said why): the factors then do not count as those of the stored values.
    bool CarryFactorChange(const QList<ChildKind>& brought = {});
    /// The mechanical system took another resolution (with another machine when `withSystem`;
    /// `D_Length` is a length of the new system): every data set in user units re-expresses its
    /// values with the new number of decimals, or does what another machine asks of it, in the
    /// kind table's order. True when every data set wrote what it changed; false when the working
    /// copy refused a write (the data set has said why). Values limited by a resolution alone are
    /// reported (InvalidatedResolutionUpdate); those of another machine wait for the next report.
    bool CarryResolutionChange(bool withSystem, float D_Length);
    /// Runs `work`, which writes into the working copy through the children, as one change: every
    /// write it makes holds, or none does. False when `work` fails (it has said why) or the working
    /// copy refuses the whole (said here); the project is then as before `work`: the factors, and
    /// every data set's values, download marks, flags and open window. Within another WriteAsOne
    /// `work` joins it.
    bool WriteAsOne(const std::function<bool()>& work);
    /// Reads and clears the Invalidated flags of the data sets in user units (the kind table's
    /// resolution order); appends the names of those concerned to `strList` (", "-joined).
    /// True when any flag was set.
    bool GetInvalidatedItems(QString& strList);

    // ---- children ---------------------------------------------------------------------------
    EditorItem* Editor() const { return item<EditorItem>(ChildKind::Editor); }
    /// The parameter editor's verdict on a stored parameter row about to be sent (none without an
    /// editor); the parameter downloads pass it to StoredValue::refuseToSend.
    std::optional<StoredValueFault> StoredParameterFault(const QString& pn, const QString& value,
                                                         const QString& controllerValue) const {
        const EditorItem* editor = Editor();
        return editor ? editor->StoredParameterFault(pn, value, controllerValue) : std::nullopt;
    }
    /// The parameter editor's verdict on a parameter value read from the module (none without an
    /// editor); the uploads keep the project's value in place of one it names.
    std::optional<UntakenValue> OutOfRange(const QString& pn, const QString& value,
                                           const QString& controllerValue) const {
        const EditorItem* editor = Editor();
        return editor ? editor->OutOfRange(pn, value, controllerValue) : std::nullopt;
    }
    FlexibleIOItem* FlexibleIO() const { return item<FlexibleIOItem>(ChildKind::FlexibleIO); }
    HomingItem* Homing() const { return item<HomingItem>(ChildKind::Homing); }
    InertiaRatioItem* InertiaRatio() const { return item<InertiaRatioItem>(ChildKind::InertiaRatio); }
    InterfaceItem* Interface() const { return item<InterfaceItem>(ChildKind::Interface); }
    JogItem* Jog() const { return item<JogItem>(ChildKind::Jog); }
    MechanicalSystemItem* MechanicalSystem() const {
        return item<MechanicalSystemItem>(ChildKind::MechanicalSystem);
    }
    MonitoringItem* Monitoring() const { return item<MonitoringItem>(ChildKind::Monitoring); }
    OverTravelItem* OverTravel() const { return item<OverTravelItem>(ChildKind::OverTravel); }
    PositionItem* Position() const { return item<PositionItem>(ChildKind::Position); }
    ServoJogItem* ServoJog() const { return item<ServoJogItem>(ChildKind::ServoJog); }
    TerminalItem* Terminal() const { return item<TerminalItem>(ChildKind::Terminal); }
    TuningItem* Tuning() const { return item<TuningItem>(ChildKind::Tuning); }
    ZoneItem* Zone() const { return item<ZoneItem>(ChildKind::Zone); }
    /// The child of `kind`; null when the project has none of it.
    ProjectChild* child(ChildKind kind) const;

    // ---- project file -----------------------------------------------------------------------
    /// Full path of the project file.
    const QString& FileName() const { return m_fileName; }
    void setFileName(const QString& v) { m_fileName = v; }
    /// File name of the project file without its folder, extension included.
    const QString& FileTitle() const { return m_fileTitle; }
    void setFileTitle(const QString& v) { m_fileTitle = v; }
    /// Folder of the project file, without a trailing separator; set before OpenProject.
    const QString& WorkingDirectory() const { return m_workingDirectory; }
    void setWorkingDirectory(const QString& v);
    /// Full path of the working copy; empty until OpenProject formed it.
    const QString& ProjectDatabasePath() const { return m_projectDatabasePath; }

    /// Opens the project file: makes a fresh working copy beside it (in the per-user working
    /// folder when the project's folder cannot take one, as on read-only media), tells every child its
    /// paths and tables and reads the project into the children. On failure returns false with
    /// the reason in `strError` (empty on success). Raises ProjectOpened on success.
    /// Refused (false, with a reason, nothing touched) while the main window is busy with a
    /// transfer or monitoring pass.
    /// An unexpected error is thrown as RuntimeError (file-not-found unchanged, any other with the
    /// source "OpenProject:" + description).
    /// The project and its working copy are marked in use (WorkingCopyLock) until the project is
    /// released: an open of a project that another running program has open, on this computer
    /// wherever its working copy lies, or through the working copy's lock from another computer, is
    /// refused with a reason naming that program, before anything of the project is touched.
    bool OpenProject(const QString& strFileName, const QString& strFileTitle, QString& strError);
    /// Copies the working copy over the project file (through a temporary file renamed over it,
    /// so the project file is always either the old or the new one) and clears every save flag.
    /// On failure shows the error, keeps the flags and the working copy, and returns false.
    /// A project marked read-only, one this user may not write, or one in a folder no file can be
    /// written to, is refused with a message naming it (false); Save As still saves it elsewhere.
    /// A project file that is no longer what this program made its working copy from or last
    /// wrote (saved since by another user or program) is written over only when the user says Yes;
    /// No writes nothing and keeps the flags (false).
    bool Save();
    /// Why Save cannot replace the project file, in the user's words; empty when it can.
    QString SaveRefusal() const;
    /// Why Save As cannot write `strNewPath` (an existing file marked read-only, or one this user
    /// may not write), in the user's words; empty when it can.
    QString SaveAsRefusal(const QString& strNewPath) const;
    /// Writes the working copy to `strNewPath`, moves the working copy beside it, points every
    /// child at the moved copy and raises ProjectSavedAs; save flags keep their values. The notes
    /// beside the working copy follow it, and go as Save lets them go: the new file holds what they
    /// note, and the old one's next open takes nothing. Refused, with nothing written, when the new
    /// name's working copy is held by another running program.
    /// Onto the open project's own file it is a Save. A name that would be its own working copy
    /// (ending in "tmp"), or an existing file read-only for this user, is refused with a message.
    /// Returns false on failure, changing nothing.
    bool SaveAs(const QString& strNewPath);
    /// Tells each child its database paths.
    void SetDatabasePaths();
    /// The file title without its last four characters (Axis1.qdx gives Axis1).
    QString Title() const;
    /// A file with the project's name and the extension "bak" exists.
    bool BackupExists() const;
    /// Has no effect.
    void Revert() {}

    // ---- item flags and downloads -----------------------------------------------------------
    /// The project's own download flag (changes not yet downloaded).
    bool IsDirty() const { return m_isDirty; }
    void setIsDirty(bool v) { m_isDirty = v; }
    /// The project's own save flag (changes not yet saved to the project file).
    bool NeedsSaving() const { return m_needsSaving; }
    void setNeedsSaving(bool v) { m_needsSaving = v; }
    /// OR of the ten data children's NeedsSaving (the project's own flag is not part of it).
    bool ProjectNeedsSaving() const;
    /// Unsaved work anywhere in the project: its own NeedsSaving, or a data child's unsaved
    /// changes, its window's included. What reopening the project from its file would lose.
    bool HoldsUnsavedChanges() const;
    /// Names of the children whose IsDirty is set, ", "-joined, in a fixed order.
    QString WhatIsDirty() const;
    /// Download New: sends the dirty items, stores the tables in the device, resets the device
    /// when a parameter group was sent. True when the sequence ran to its end, the reset
    /// included; a parameter sent by a sequence that did not is still to go (its mark and its
    /// item's IsDirty as before).
    bool Download();
    /// Download All: sends every table (each stored), the editor and the mechanical system, and a
    /// pending rigidity level, then resets the device. True when the sequence ran to its end; one
    /// that did not marks every row and parameter it did not bring into the module's stored
    /// memory, so that Download New finishes it.
    bool DownloadAll();
    /// One data set's own download of its changed rows (the gain tuning window's Download), with
    /// the stop box before a row it refuses to send. True when it was sent.
    bool DownloadItem(ChildKind kind);
    /// The rows the last Download or DownloadAll passed over although they were to be sent (the
    /// children's HeldBack, by parameter id, each once); their children stay dirty, so Download
    /// New offers them again.
    const QStringList& NotSent() const { return m_notSent; }
    /// The table rows the last Download or DownloadAll passed over that the module may still hold
    /// although the project holds them empty (the tables' KeptByModule, in download order); their
    /// tables stay dirty, so every download names them.
    const QStringList& KeptByModule() const { return m_keptByModule; }
    /// The row the module refused, with its error code, that ended the last Download, DownloadAll
    /// or DownloadItem; empty when none ended it so. The command names the row in its error box.
    const RefusedRow& DownloadRefusal() const { return m_downloadRefusal; }
    /// The module has been reset to factory values by the reset command `code` (a SimpleCommand):
    /// the data sets that reset clears are marked as the module lacks them (ModuleWasReset), so
    /// that Download New sends them, and their flags are merged into the project's. The marks
    /// hold in memory whatever the working copy does; false when it refused to record them (each
    /// item has shown why), and they are owed until Save writes them.
    bool ModuleWasReset(std::int32_t code);
    /// The module is about to be reset by the reset commands `codes`: they are noted beside the
    /// working copy (ResetJournal) before the first is sent, so that the next open marks what
    /// they clear when the program ends before the project is saved. The note goes once the
    /// project file holds the marks (Save) or a download has put back what the resets cleared.
    /// True without an open project; false, with the system's reason in `error`, when the note
    /// cannot be written. `added` gets the codes the note did not hold before.
    bool NoteResets(const QList<std::int32_t>& codes, QList<std::int32_t>& added, QString& error);
    /// Resets noted and never sent (or refused by the module) leave the note.
    void ForgetResets(const QList<std::int32_t>& codes);
    /// A command is about to set parameter `pn` of the drive outside a download, to the device
    /// value `counts` (none: to a value the drive chooses): it is noted beside the working copy
    /// (DriveNotes) before it is sent, so that the next open takes it, marked for download, when
    /// the program ends before the project is saved. The note goes with Save.
    /// True without an open project; false, with the system's reason in `error`, when the note
    /// cannot be written whole: the command is then not to be sent.
    bool NoteDriveValue(const QString& pn, std::optional<qint32> counts, QString& error);
    /// The command of the last NoteDriveValue of `pn` was refused or never sent: the note holds
    /// what it held before.
    void UnnoteDriveValue(const QString& pn);
    /// A download sends `deviceValue` as parameter `pn` through `send`: a value the note keeps (the
    /// home offset, the inertia ratio) replaces what it held before it is sent, so that the note
    /// always holds the last one sent by any path until Save; a write the drive refused or never
    /// received (Result::leftDeviceAsItWas) puts back what the note held before it. Throws
    /// RuntimeError, the note as it was and nothing sent, when the note cannot be written whole.
    /// The result is `send`'s.
    ResultCode SendNotedValue(const QString& pn, const QString& deviceValue,
                              const std::function<ResultCode()>& send);
    /// Sets / clears IsDirty of every data child (clear also clears the project's own).
    void SetAllIsDirty();
    void ResetAllIsDirty();
    /// Clears NeedsSaving of the project and of every data child.
    void ResetNeedsSaving();

signals:
    void ProjectOpened();
    /// Never raised: the main window calls its handler directly.
    void ProjectClosed();
    void ProjectSavedAs();
    /// The editor or interface group is about to send Pn801 with `lngValue`.
    void BaudRateChanged(qint32 lngValue);
    void CommunicationDown();
    void DownloadComplete();
    /// The reset of the controller at the end of a download got no answer in time: every row and
    /// store before it went through. The download then reports failure.
    void ControllerResetUnanswered();
    /// Never raised.
    void UploadComplete();
    void RigidityChanged();
    /// Values were limited after a resolution change in the listed data sets.
    void InvalidatedResolutionUpdate(const QString& strList);
    /// A child's transfer status ("Download Complete", ...), progress and window closing,
    /// relayed once the project has done its own part; the editor's and the mechanical system's
    /// closing stay with the project.
    void childStatus(ChildKind kind, const QString& strStatus);
    void childTransferring(ChildKind kind, bool blnUpload, qint16 iCurrentRow, qint16 iTotalRows);
    void childClosed(ChildKind kind);
    void MechanicalSystemCheckSumFailed();
    void MechanicalSystemNoCheckSum();
    void MechanicalSystemZeroSystem();

private:
    template <class Item> Item* item(ChildKind kind) const {
        return static_cast<Item*>(m_children[ChildKinds::index(kind)].get());
    }

    Session& m_session;
    /// The records of the parameter groups' table whose download mark is set, by record id.
    QList<qint64> markedParameters() const;
    /// Download New did not get to the reset that makes the parameters it sent take effect: the
    /// marks `marked` (markedParameters before the first was sent) are set again and the items
    /// `sent` are changed again, so that the next Download New sends them and the reset.
    void parametersStillToGo(const QList<qint64>& marked, const QList<ProjectItem*>& sent);
    /// The reset that ends a download: the parameters sent take effect. True when the device
    /// answered it; ControllerResetUnanswered when it did not answer in time.
    bool resetController();
    // ---- what the project owes its file (ProjectNotes.cpp) ------------------------------------
    /// Writes the marks of factory resets and the values the drive took that the working copy
    /// refused before; empty when it took them all, else the sentence naming what it still
    /// refuses ("... could not be written.").
    QString recordOwed();
    /// Writes the owed marks and values into the project file `file` just written from the
    /// working copy, which still refuses them; the items keep owing them to the working copy.
    /// Empty, or the sentence naming what the file refuses too.
    QString recordOwedIn(const QString& file);
    /// Any data child owes the working copy the marks of a factory reset or values it took.
    bool owesTheWorkingCopy() const;
    /// At the open: the resets and the values the drive took noted for this project and not yet
    /// in its file are taken again, and a box says so; a box names a damaged note.
    void takeNotes();
    void takeNotedResets(const QList<int>& codes);
    void takeNotedValues(const QList<DriveNotes::Value>& values);
    /// After a download: the noted resets whose data sets are all in the module again are
    /// forgotten.
    void settleNotedResets();
    /// The project file holds everything noted (Save): the notes go.
    void forgetNotes();
    /// Adds what `item`'s download held back to NotSent; true when it held back any row.
    bool takeHeldBack(const ProjectItem* item);
    /// Adds the rows `item`'s download passed over that the module keeps to KeptByModule; true
    /// when there are any.
    bool takeKeptRows(const ProjectItem* item);
    /// The notes beside the working copy `from` go beside `to`, in place of any there.
    void moveNotes(const QString& from, const QString& to);
    /// The notes a crash left beside `former` come beside `workingCopy`, each unless it has one.
    void takeNotesOf(const QString& former, const QString& workingCopy);
    // ---- the steps of OpenProject --------------------------------------------------------------
    /// The parameter database and the project file are there, the main window is not busy, the
    /// title is one a working copy can be named from; stores the file name and title.
    bool mayOpen(const QString& strFileName, const QString& strFileTitle, QString& strError);
    /// The project's folder takes no new file: the working copy lies in the user's own folder.
    bool inUserWorkingFolder() const;
    QString workingCopyPath(bool inUserFolder) const;
    QString cannotCreateWorkingCopy() const;
    /// Takes the working copy's lock; a refusal names the program that holds it.
    bool takeWorkingCopy(const QString& workingCopy, QString& strError);
    /// Why the lock `lock` was refused: "Project X is open in <holder>, which edits it in <working
    /// copy>." (and, for a holder on another computer, which lock to remove once no program there
    /// has it open); for a holder that has ended whose lock this user cannot remove, or a lock that
    /// names no holder, which lock to remove.
    static QString openElsewhere(const WorkingCopyLock& lock, const QString& title);
    /// Puts back the content a cut-off save in place left kept (asking when the file was saved
    /// since); false, with the reason, when the file cannot be read as the project.
    bool putBackCutOffSave(QString& strError);
    /// The copy and notes a crash left under the name working copies in the user's folder had
    /// before they were named from the project's path: the copy goes, the notes come to this one.
    void takeOverFormerUserCopy(const QString& workingCopy);
    /// Makes the working copy afresh from the project file (a run killed while writing its last
    /// one left nothing that is read).
    bool makeWorkingCopy(const QString& workingCopy, QString& strError);
    /// Whether Save may write over the project file `target`: when it is what this program last
    /// knew of it (or gone), else when the user says so. An own save in place cut off part way is
    /// put back first (`inPlace`), as the write itself would.
    bool mayWriteOver(const QString& target, bool inPlace);
    /// Reads the working copy into the children, names stored faults, takes the notes and raises
    /// ProjectOpened.
    bool readProject(QString& strError);
    /// Save As: the working copy and its notes move to `newWorkingCopy`; false, nothing moved,
    /// when the system refuses.
    bool moveWorkingCopy(const QString& newWorkingCopy);
    void createChildren(const ProjectChildFactory& factory);
    void connectChildren();
    void releaseChildren();
    void SetDatabaseTables();
    bool GetTableNames();
    bool ReadFile();
    /// The refusal of a save onto `path` when this user may not replace that file; else empty.
    QString fileRefusal(const QString& path) const;
    /// Names, in one message, the stored values the children's reads found invalid.
    void nameStoredValueFaults();
    /// The main window's choice lists (item k, counted from 1, is list k's items joined by "|").
    QStringList comboLists() const;
    void UpdateUnitsInToolWindows();

    // handlers with work of their own
    template <class Item> void mergeFlags(const Item* child);
    void onChildStatus(ChildKind kind, const QString& strStatus);
    void onChildTransferring(ChildKind kind, bool blnUpload, qint16 iCurrentRow, qint16 iTotalRows);
    void onChildClosed(ChildKind kind);
    void onChildApplied(ChildKind kind);
    void clsMechanicalSystem_MechanicalSystemOKed();
    /// Raises InvalidatedResolutionUpdate for the data sets that had to limit a value, once the
    /// change that limited them holds.
    void reportLimited();

    QString m_projectDatabasePath;
    QString m_zaDatabasePath;
    QString m_parametersTable;
    QString m_nibbleTable;
    bool m_isDirty = false;
    bool m_needsSaving = false;
    QStringList m_notSent;
    QStringList m_keptByModule;
    RefusedRow m_downloadRefusal;
    QString m_workingDirectory;
    QString m_fileName;
    QString m_fileTitle;
    /// A digest of the project file as this program last knew it: the bytes its working copy was
    /// made from, or those its last save wrote. Empty when unknown.
    QByteArray m_knownFileDigest;

    qint16 m_resolution = 0;
    QString m_distanceUnits;
    QString m_speedUnits;
    QString m_accelerationUnits;
    QString m_timeUnits;
    std::array<double, 4> m_factor{}; ///< 0 distance, 1 speed, 2 acceleration, 3 time
    /// The factors the stored device values of the open project were worked out with.
    /// None before the project's values were read.
    std::optional<std::array<double, 4>> m_storedFactors;
    /// WriteAsOne is running: limited values are reported once it holds.
    bool m_writingAsOne = false;
    bool m_limitsToReport = false;

    /// What the value note held for each parameter before its last NoteDriveValue.
    QHash<QString, std::optional<DriveNotes::Value>> m_valueNotedBefore;

    /// The mark that this program edits the working copy; held while it may exist.
    std::unique_ptr<WorkingCopyLock> m_workingCopyLock;

    /// The children by kind; a child's kind() is the kind it stands at, so the typed accessors
    /// may cast.
    std::array<std::unique_ptr<ProjectChild>, kChildKindCount> m_children;
};
