#pragma once

// A part of a test run as an ordinary user, while the tests run as an administrator: a child
// process takes the user's identity, runs the part and hands back what it returns. Whether a file
// may be written is the system's answer, and an administrator may write nearly anything.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace AnotherUser {

/// Ids no account of the machine has: the user a test acts as, a colleague, the team both are in,
/// the user's own group and a group the user is not in.
inline constexpr uid_t kUser = 54322;
inline constexpr uid_t kColleague = 54321;
inline constexpr gid_t kTeam = 54330;
inline constexpr gid_t kOwnGroup = 54332;
inline constexpr gid_t kOtherGroup = 54333;

/// True when the tests run as an administrator, who alone can become another user, and that user
/// can reach the temporary folder the tests make their files in.
bool available();

/// Runs `work` in a child process as kUser, with kOwnGroup as primary group and member of the
/// kTeam group, and returns what it returned; nothing when the child could not take that identity
/// or did not end normally. The child shares the parent's memory as it was at the call (the open
/// project, the window, the scripted messages); what it changes there stays in the child.
std::optional<QByteArray> run(const std::function<QByteArray()>& work);

/// Gives `path` to `owner` and `group` with permission bits `mode`; false when the system refuses.
bool give(const QString& path, uid_t owner, gid_t group, mode_t mode);

/// Sets the access control list entries `entries` (setfacl's form, "u:54322:rw") on `path`; false
/// when setfacl is missing or refuses.
bool setAcl(const QString& path, const QString& entries);
/// The access control list of `path` as getfacl prints it, without the owner's and group's names.
QString acl(const QString& path);

} // namespace AnotherUser
