#pragma once

/// What the in-place editor of a grid cell holds when it opens again after a refused entry. The
/// check that refuses says which, with the message it shows.
enum class Restore {
    /// The refused text, for the user to correct.
    KeepText,
    /// The cell's previous value, which the message tells the user is restored.
    Previous,
};
