#pragma once

#include <QString>
#include <QStringList>
#include <functional>

/// File operations on a project file and its working copy.
namespace ProjectFile {

/// Copies `from` over `to` through partialCopyPath(to), which is flushed to disk and renamed over
/// `to` when complete, so that `to` is at every moment either its old content or the whole new
/// one, never a part. On failure `to` is untouched and `error` says why. A partial copy that a
/// killed run left behind is removed first.
///
/// The new `to` keeps the group, permission bits and access control list of the file it
/// replaces, so a file shared by a group stays shared. Its owner is the user who wrote it: only an
/// administrator can keep another user's ownership, and does; the old owner is named in its access
/// list with the rights the owner had. A group the user is not in is not kept either: `notice`
/// then says so in the user's words (empty otherwise). Bits or an access list that the file system
/// refuses are logged; the copy goes on.
///
/// When `to` is a symbolic link, the file it leads to is replaced and the link stays.
/// The content an unfinished in-place write of `to` kept (keptCopyPath) goes: the file is whole.
bool copyReplacing(const QString& from, const QString& to, QString* error, QString* notice = nullptr);

/// Writes `from` over the file `to` in place, for a file that may be written in a folder where no
/// new file can be made: owner, group, bits and access list stay as they are. The old content is
/// kept in the user's working folder until the new one is whole on disk, and put back when the
/// write fails. On failure `error` says why.
///
/// A write cut off by a kill or a power loss leaves `to` part new, part old, and its old content
/// under keptCopyPath(to): restoreKeptCopy puts it back, and so does the next copyInPlace first
/// (which sets aside a kept content that the file was saved over since).
bool copyInPlace(const QString& from, const QString& to, QString* error);

/// Where copyInPlace keeps the old content of `file` while it writes it: the user's working folder,
/// under the file's title (its start, for a long one) and a mark drawn from its full path (links
/// followed), so that files of one title in different folders never share one.
QString keptCopyPath(const QString& file);

/// What restoreKeptCopy found and did.
enum class KeptCopy {
    None,        ///< nothing kept, or the file whole: the last write of the file finished
    Restored,    ///< the old content was put back over the file and the kept copy removed
    NotRestored, ///< it could not be put back (`error` says why); the kept copy stays
    SavedSince,  ///< the file is not what the cut-off write left: saved again since; nothing done
    /// the file is not the kept content, and the record of the write cannot be read (damaged, or
    /// gone): whether it is the write's half or another save cannot be told; nothing done
    RecordDamaged,
};
/// Puts the content kept by an in-place write of `file` that did not finish back over the file. A
/// kept copy exists only while such a write is under way, so one found means the write was cut
/// off. It goes back only over what that write can have left (new content over part of the old,
/// as recorded when the write began); over a file saved again since, by another user or program,
/// only when `overAnotherSave`, which also puts it back over a file the damaged record of the write
/// cannot tell about. A file the write left whole (old or new) just loses the kept copy.
KeptCopy restoreKeptCopy(const QString& file, QString* error = nullptr, bool overAnotherSave = false);
/// Moves the content kept for `file` out of the way of the next write, to a project file beside
/// it that says when it was set aside. Its path; empty when it could not be moved (`error` says
/// why).
QString setKeptCopyAside(const QString& file, QString* error = nullptr);
/// Copies the content `file` holds now to a project file of its own beside the kept copies, before
/// the kept content goes back over it. Its path; empty when it could not be copied (`error` says
/// why).
QString setFoundAside(const QString& file, QString* error = nullptr);
/// Where the record of an in-place write of `file` is kept: beside keptCopyPath(file).
QString writeRecordPathOf(const QString& file);

/// The file `path` leads to: the target of a symbolic link (of a chain of them), else `path`.
QString resolved(const QString& path);

/// Makes the working copy `to` of the project file `from` the way copyReplacing does, but leaves
/// writing it to disk to the system: until the first edit commits (which writes the whole file
/// out) the copy holds nothing the project file does not, and a copy found after a crash is
/// never read but made afresh.
bool makeWorkingCopy(const QString& from, const QString& to, QString* error);

/// The most bytes the system takes for a file name.
inline constexpr qsizetype kFileNameMax = 255;
/// The bytes a name made by nameBeside leaves free for what is added to it in turn. After a working
/// copy: SQLite's "-journal" (8); a note's ending (".values", ".resets") and the "~" of the name a
/// note is written under until it is whole (8); the ".lock" that marks it in use, the ".rmlock" the
/// lock's take-over makes beside that, and the "." and eight characters of the name each is written
/// under until it is whole (21).
inline constexpr qsizetype kRoomBeside = 24;

/// The one rule for names the program makes beside a project: the path of the file kept beside
/// `file` (a project file, or a working copy) whose name is `file`'s with its last `replaced`
/// characters replaced by `ending` ("Axis1.qdx", "tmp", 3 gives "Axis1.tmp"; "Axis1.tmp",
/// ".resets" gives "Axis1.tmp.resets"). A name that would leave fewer than kRoomBeside of the
/// kFileNameMax bytes is made of its start, a "~", a mark drawn from the whole name and `ending`
/// instead: the same at every open, another for every other name, and never too long for the
/// system. A working copy named so leaves room for what kRoomBeside names.
QString nameBeside(const QString& file, const QString& ending, qsizetype replaced = 0);

/// A mark drawn from the full path of `file` (links followed): the same at every open, by every
/// user, another for every other file.
QString pathMark(const QString& file);

/// Where a project `file` whose own folder takes no new file is edited: in the per-user working
/// folder, under its title with its last three characters replaced by a mark drawn from its full
/// path (links followed) and "tmp" ("Axis1.qdx" gives "Axis1.<mark>.tmp"), so that projects of one
/// title in different folders never share a working copy or its notes (nameBeside).
QString userWorkingCopyPath(const QString& file);
/// The name such a working copy had before it was named from the project's path: the title alone
/// ("Axis1.tmp" in the per-user working folder). A copy or notes a crash left under it are taken
/// over once by the next open of a project of that title.
QString formerUserWorkingCopyPath(const QString& file);

/// The name a copy to `to` is written under until it is whole: `to` followed by ".saving"
/// (nameBeside).
QString partialCopyPath(const QString& to);
/// Removes the partial copy to `to` that a run killed while copying left behind, if there is one.
void removePartialCopy(const QString& to);

/// The files SQLite keeps beside the database `path` while it writes it: its rollback journal
/// ("-journal") and, in write-ahead mode, its log and shared-memory index ("-wal", "-shm").
QStringList journalPaths(const QString& path);
/// Removes every file of journalPaths(path). A journal left by a run killed while writing belongs
/// to the content that run had; beside another content SQLite would refuse the file, or roll the
/// dead run's pages into it. False (and `error` says why) when one of them cannot be removed.
bool removeJournals(const QString& path, QString* error = nullptr);

/// Called after each block written by copyReplacing with the bytes copied so far and the total.
/// Tests use it to interrupt a copy at a known point; empty by default.
using ProgressHook = std::function<void(qint64 copied, qint64 total)>;
void setProgressHook(ProgressHook hook);

/// True when `path` is an SQLite database holding every table of a project (tblParameters,
/// tblPosition, tblZone, tblJog, tblMisc). The file is only read. A working copy that is read and
/// written next is looked at through a read-write connection (`forWriting`), which shared reads
/// (SharedReads) then hand on to its readers instead of making a second one.
bool holdsProjectTables(const QString& path, bool forWriting = false);

/// Whether the running user may replace the file at `path`, as the system answers it: the
/// permission bits with access control lists, an administrator's rights and read-only media all
/// count. A file that grants writing to nobody is marked read-only, also for an administrator.
enum class FileAccess {
    Writable,       ///< may be replaced (also when no file is there)
    MarkedReadOnly, ///< no write permission for anyone, or on media that cannot be written
    NotPermitted,   ///< others may write it, the running user may not
};
FileAccess replaceAccess(const QString& path);
/// True when a new file can be made in `folder` (false on read-only media). Tested by making one.
bool canCreateFilesIn(const QString& folder);
/// Replaces the test of canCreateFilesIn (tests: an administrator may write any folder whose
/// media are writable). Empty restores the real test.
void setFolderCheck(std::function<bool(const QString& folder)> check);
/// The per-user folder for the working copy of a project whose own folder cannot take one; made
/// when missing.
QString userWorkingFolder();

/// The outermost folder on the way to `path` that the running user may not enter, when that is
/// why `path` cannot be looked at; empty otherwise (the file is there, or missing for another
/// reason).
QString closedFolderOn(const QString& path);

/// The part of a path after its last "/" or "\" (the whole text when it has none).
QString fileTitle(const QString& path);
/// The part of a path before its last "/" or "\" (empty when it has none).
QString directory(const QString& path);
/// True when both paths name the same file (compared as absolute, cleaned paths).
bool samePath(const QString& a, const QString& b);

} // namespace ProjectFile
