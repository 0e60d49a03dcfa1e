#pragma once

#include <functional>
#include <optional>

class QKeyEvent;

/// Whether the key of a key event is still held on the keyboard, as the window system tells now.
///
/// On X the server repeats a held key as a release followed by a press. Qt tells such a release
/// from a real one by looking for the press in the events it has already read; when the press has
/// not reached the program yet, the repeated release arrives as a real one. Asking the server for
/// the keys it holds down settles it: during a repeat the key is still down.
namespace KeyState {
/// True while the key is held, false once it is up, empty when the window system cannot tell.
using Probe = std::function<std::optional<bool>(const QKeyEvent& event)>;
/// Replaces the window system's answer (tests); an empty probe restores it.
void setProbe(Probe probe);
std::optional<bool> isHeld(const QKeyEvent& event);
} // namespace KeyState
