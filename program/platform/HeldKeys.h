#pragma once

class QWidget;

/// A held key acts once, where it went down. On every button of every window, and on every control
/// inside a guarded box (a message box), a key that was already down when the control got the
/// keyboard, and every repeat of a key, clicks nothing until the key has been let go and pressed
/// again. A key that went down on one of these acts nowhere else until it is up, also after that
/// control has gone: the Return that answered a question presses nothing in the window the answer
/// opens. The only controls left out, which a held key goes on acting on, are named in one table
/// in HeldKeys.cpp: those that send nothing and are meant to repeat (Servo Jog's speed arrows, spin
/// boxes) and text boxes. The rule is in place for every application object the program makes,
/// from its start: a window asks for nothing.
///
/// On X a held key repeats as a release followed by a press, both at one time of the X server. Qt
/// marks such a pair repeated only when it has already read the press as it handles the release;
/// a program busy elsewhere may get the pair unmarked, as a real release and a new press, and a
/// button clicks at every one. Whether a release is real is asked of the window system (KeyState):
/// during a repeat the key is still down. A release handled late, after the key went up or after it
/// was pressed again, is settled by the press that follows it: the repeat's press carries the
/// release's time and finds the key up, a fresh press comes at a later time or finds the key down,
/// and acts. The real release goes only where the key went down: the release of a held jog button
/// still ends the hold at once. A key whose release the program never heard (let go while another
/// window had the keyboard) is forgotten when a window of the program is activated and the window
/// system says it is up. Tab, the arrows, Escape and the modifiers are never held back: they move
/// the focus, leave, or go with another key.
namespace HeldKeys {
/// Guards `control` and every control inside it, as long as it lives (a box as a whole).
void guard(QWidget* control);
/// Whether `widget` is guarded: a button, or inside a guarded control within its window, and not
/// one of the controls left out.
bool isGuarded(const QWidget* widget);
} // namespace HeldKeys
