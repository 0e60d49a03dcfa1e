#pragma once

// A part of a test run in a process of its own: the test program started again for the current
// test alone, which runs the part and hands back what it returns. Nothing of the test's own
// process goes with it (its threads, its locks, its open project), so a part may be killed half way,
// or take another user's identity (AnotherUser.h), where a copy of the threaded test process could
// hang on a lock another thread held when it was made.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace PartProcess {

/// Whose the part's process is.
enum class Identity {
    TheTest, ///< the test's own user, with the test's settings and data folders
    TheUser, ///< AnotherUser::kUser's, with folders of its own
};

/// How a part's process ended.
struct Ending {
    bool killed = false; ///< ended by a signal (`code` is its number), or did not end and was killed
    int code = -1;       ///< exit code or signal
    std::optional<QByteArray> answer; ///< what the part returned, when it returned
    QByteArray output;                ///< everything the process wrote
};

/// A part of the current test that runs in a process of its own.
///
/// Parts are declared at the start of the test body, before anything is made, and are numbered in
/// that order. In the process started for a part, its declaration runs it and hands back its
/// answer; the test body then ends at `if (PartProcess::inPartProcess()) return;`. What the part
/// needs of the test, the paths of the files the test made, it gets as texts.
class Part {
public:
    using Work = std::function<QByteArray(const QStringList& args)>;
    explicit Part(const Work& work, Identity identity = Identity::TheTest);

    /// In the test's own process: runs the part with `args` and returns its answer. Nothing (and
    /// the part's output added as a failure) when its process could not take its identity, or the
    /// part failed or did not end.
    std::optional<QByteArray> run(const QStringList& args = {}) const;
    /// The same, for a part that may end otherwise (killed, say): how its process ended.
    Ending runToItsEnd(const QStringList& args = {}) const;

private:
    int m_number;
    Identity m_identity;
};

/// Runs `program` with `arguments` and `environment` under `identity`, to its end (killed after a
/// minute).
Ending runProgram(const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, Identity identity);

/// True in a process started to run a part.
bool inPartProcess();

/// The environment variable that names the folder of a test process's settings and data folders:
/// set for a part of the test's own identity, which shares the test's.
QString sharedHomeVariable();

} // namespace PartProcess
