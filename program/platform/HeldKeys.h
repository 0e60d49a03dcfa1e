#pragma once

class QWidget;

/// A held key acts once, where it went down: on the controls that send a command to the module
/// (a button, a question's box) a key that was already down when the control got the keyboard, and
/// every repeat of a key, clicks nothing until the key has been let go and pressed again.
///
/// On X a held key repeats as a release followed by a press. Qt marks such a pair repeated only
/// when it has already read the press as it handles the release; a program busy elsewhere may get
/// the pair unmarked, as a real release and a new press, and a button clicks at every one. Whether
/// a release is real is asked of the window system (KeyState): during a repeat the key is still
/// down. A key whose press went to a guarded control is let through nowhere else until it is up,
/// and its real release only where it went down: the release of a held jog button still ends the
/// hold at once. Tab, the arrows and Escape are never held back: they move the focus or leave.
namespace HeldKeys {
/// Guards `control` and every control inside it, as long as it lives.
void guard(QWidget* control);
/// Whether `widget` is guarded (by itself or by a control it is inside, within its window).
bool isGuarded(const QWidget* widget);
} // namespace HeldKeys
