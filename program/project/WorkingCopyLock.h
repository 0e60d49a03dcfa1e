#pragma once

#include <QString>

/// The mark that a running program edits a project: held from the open of the project until its
/// release, it keeps every other program (another user's, or one on another computer that reaches
/// the same folder) from copying over, deleting or taking the notes of the working copy.
///
/// Two locks make the mark:
/// - `<working copy>.lock` beside the working copy, which is what a program on another computer
///   that reaches the same folder sees. It is made whole before it appears (written under a name of
///   its own and linked into place), mode 0644 whatever the umask, and names its holder in the
///   lines the lock files of earlier versions of the program held (process, program, host name,
///   machine id, boot id), followed by the user and the working copy. The holder keeps it locked
///   (flock) for as long as it holds it.
/// - For a project file, the computer's lock `/tmp/quindalore-<mark>.lock`, the mark drawn from the
///   project's whole path: every user of this computer sees it, wherever the working copies of their
///   programs lie (beside the project, or in their own data folders when the project's folder takes
///   no new file). Holding it is holding its flock, which the system gives up when the holder ends,
///   so it is never left held by a program that has ended.
///
/// A lock of this computer is one whose host name and machine id are both this computer's. Such a
/// lock whose holder this computer shows gone (no such process, a process that holds no lock on it,
/// or one of an earlier boot), and one left half written by a crash (which no running program holds),
/// is taken over, whoever left it, where the folder lets it be removed; where it cannot be (a
/// sticky folder, another user's lock), take() says so and the user is told which lock to remove.
/// Any other lock is another computer's and is never taken: whether a program there still edits the
/// copy cannot be told from here. A lock that names no holder (no lock's lines, a folder, a file
/// this user cannot read) is never taken either, and is named for what it is.
class WorkingCopyLock {
public:
    /// The lock beside `workingCopy`: its name followed by ".lock" (ProjectFile::kRoomBeside leaves
    /// room for it, for the ".rmlock" its take-over makes beside it, and for the name each is written
    /// under until it is whole).
    static QString pathOf(const QString& workingCopy);
    /// The computer's lock of the project file `projectFile`.
    static QString computerPathOf(const QString& projectFile);

    /// What take() found.
    enum class Result {
        Taken,         ///< this program holds the lock now
        InUse,         ///< a running program on this computer holds it (holder() says which)
        HeldElsewhere, ///< a program on another computer holds it, or held it (holder())
        Ended,         ///< its holder on this computer has ended, and this user cannot remove path()
        NamesNoHolder, ///< path() names no program that holds it (holder() says what it is)
        NotWritten,    ///< the lock cannot be made there (holder() says why)
    };

    /// The lock of `workingCopy`, and, with `projectFile`, the computer's lock of that project.
    explicit WorkingCopyLock(const QString& workingCopy, const QString& projectFile = QString());
    ~WorkingCopyLock();
    WorkingCopyLock(const WorkingCopyLock&) = delete;
    WorkingCopyLock& operator=(const WorkingCopyLock&) = delete;

    /// Takes the computer's lock, then the one beside the working copy; when either is refused,
    /// holds neither.
    Result take();
    /// What the last take() found.
    Result result() const { return m_result; }
    /// After take() did not take it: the program that holds the lock, in the user's words ("another
    /// program on this computer (process 4321 of user anna)", "a program on computer bench7 (process
    /// 4321)", "a program on this computer that has ended (process 4321 of user anna)"); what a lock
    /// that names no holder is ("is a folder", "cannot be read by this user", "names no program");
    /// or why it could not be made.
    const QString& holder() const { return m_holder; }
    /// The lock that take() found held (the one beside the working copy until then).
    const QString& path() const { return m_path; }
    /// The working copy the holder edits: the one the lock was made for, unless the holder of the
    /// computer's lock named its own.
    const QString& editedCopy() const { return m_editedCopy; }

private:
    Result takeComputerLock();
    Result takeBesideLock();
    void releaseComputerLock();

    QString m_besidePath;
    QString m_computerPath;
    QString m_workingCopy;
    QString m_path;
    QString m_editedCopy;
    QString m_holder;
    Result m_result = Result::NotWritten;
    int m_besideFd = -1;
    int m_computerFd = -1;
    bool m_computerWritable = false;
};
