#pragma once

#include <QString>
#include <memory>

class QLockFile;

/// The mark that a running program edits a working copy: a lock file beside it, held from the
/// open of the project until its release. Another program (another user's, or one on another
/// computer that reaches the same folder) never copies over, deletes or takes the notes of a
/// working copy whose lock is held.
///
/// A lock left by a program that ended without releasing it (a crash, a kill, a power loss) on
/// this computer is taken over; one held from another computer is never taken: whether a program
/// there still edits the copy cannot be told from here.
class WorkingCopyLock {
public:
    /// The lock of `workingCopy`: its name followed by ".lock" (ProjectFile::kRoomBeside leaves
    /// room for it, and for the ".rmlock" its take-over makes beside it).
    static QString pathOf(const QString& workingCopy);

    /// What take() found.
    enum class Result {
        Taken,         ///< this program holds the lock now
        InUse,         ///< a running program on this computer holds it (holder() says which)
        HeldElsewhere, ///< a program on another computer holds it, or held it (holder())
        NotWritten,    ///< the lock cannot be made there (holder() says why)
    };

    explicit WorkingCopyLock(const QString& workingCopy);
    ~WorkingCopyLock();
    WorkingCopyLock(const WorkingCopyLock&) = delete;
    WorkingCopyLock& operator=(const WorkingCopyLock&) = delete;

    Result take();
    /// After take() did not take it: the program that holds the lock, in the user's words ("another
    /// program on this computer (process 4321 of user anna)", "a program on computer bench7 (process
    /// 4321)"), or why it could not be made.
    const QString& holder() const { return m_holder; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
    QString m_holder;
};
