#pragma once

// A part of a test run as an ordinary user, while the tests run as an administrator: a process of
// its own takes the user's identity, runs the part and hands back what it returns. Whether a file
// may be written is the system's answer, and an administrator may write nearly anything.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace AnotherUser {

/// Ids no account of the machine has: the user a test acts as, a colleague, the team both are in,
/// the user's own group and a group the user is not in.
inline constexpr uid_t kUser = 54322;
inline constexpr uid_t kColleague = 54321;
inline constexpr gid_t kTeam = 54330;
inline constexpr gid_t kOwnGroup = 54332;
inline constexpr gid_t kOtherGroup = 54333;

/// True when the tests run as an administrator, who alone can become another user, and that user
/// can reach the temporary folder the tests make their files in and run the test program.
bool available();

/// A part of the current test that runs as kUser, with kOwnGroup as primary group and member of
/// the kTeam group. It runs in a new process: the test program started again for the current test
/// alone, under the user's ids from its start, so nothing of the test's own process (its threads,
/// its locks, its open project) goes with it; what the part needs of the test, the paths of the
/// files the test made, it gets as texts.
///
/// Parts are declared at the start of the test body, before anything is made, and are numbered in
/// that order. In the process started for a part, its declaration runs it and hands back its
/// answer; the test body then ends at `if (AnotherUser::inPartProcess()) return;`, so that the
/// rest, which needs an administrator, never runs as the user.
class Part {
public:
    using Work = std::function<QByteArray(const QStringList& args)>;
    explicit Part(const Work& work);

    /// In the test's own process: runs the part as the user with `args` and returns its answer.
    /// Nothing (and the part's output added as a failure) when the process could not take the
    /// user's identity, or the part failed or did not end.
    std::optional<QByteArray> run(const QStringList& args = {}) const;

private:
    int m_number;
};

/// True in a process started to run a part as the user.
bool inPartProcess();

/// Gives `path` to `owner` and `group` with permission bits `mode`; false when the system refuses.
bool give(const QString& path, uid_t owner, gid_t group, mode_t mode);

/// Sets the access control list entries `entries` (setfacl's form, "u:54322:rw") on `path`; false
/// when setfacl is missing or refuses.
bool setAcl(const QString& path, const QString& entries);
/// The access control list of `path` as getfacl prints it, without the owner's and group's names.
QString acl(const QString& path);

} // namespace AnotherUser
