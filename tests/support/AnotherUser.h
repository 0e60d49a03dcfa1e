#pragma once

// A part of a test run as an ordinary user, while the tests run as an administrator: a process of
// its own takes the user's identity, runs the part and hands back what it returns. Whether a file
// may be written is the system's answer, and an administrator may write nearly anything.

#include "support/PartProcess.h"

#include <QString>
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
/// the kTeam group, in a process of its own (PartProcess.h) under the user's ids from its start.
/// The test body ends at `if (AnotherUser::inPartProcess()) return;`, so that the rest, which
/// needs an administrator, never runs as the user.
class Part : public PartProcess::Part {
public:
    explicit Part(const Work& work) : PartProcess::Part(work, PartProcess::Identity::TheUser) {}
};

/// True in a process started to run a part.
inline bool inPartProcess() {
    return PartProcess::inPartProcess();
}

/// Gives `path` to `owner` and `group` with permission bits `mode`; false when the system refuses.
bool give(const QString& path, uid_t owner, gid_t group, mode_t mode);

/// Sets the access control list entries `entries` (setfacl's form, "u:54322:rw") on `path`; false
/// when setfacl is missing or refuses.
bool setAcl(const QString& path, const QString& entries);
/// The access control list of `path` as getfacl prints it, without the owner's and group's names.
QString acl(const QString& path);

} // namespace AnotherUser
