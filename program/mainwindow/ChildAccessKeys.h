#pragma once

#include <QObject>

class QKeySequence;
class QWidget;

/// Access keys of the document area's child windows against those of the frame's menu bar.
///
/// A child window's controls and the menu bar both answer Alt+letter. Where both carry the same
/// letter, the window system sees one key claimed twice and only moves the focus, so neither the
/// button nor the menu reacts. The rule kept here: while the keyboard focus is inside a child
/// window, that window's own control with the letter gets it, as its caption promises; everywhere
/// else (and for letters no control of the focused child carries) the menu bar keeps its keys.
class ChildAccessKeys : public QObject {
    Q_OBJECT
public:
    /// Watches the keys of the whole application for as long as `frame` lives.
    explicit ChildAccessKeys(QWidget* frame);

    /// The control of the focused child window whose access key is `keys`: a button, a label's
    /// buddy, a tab, or the window's own menu bar; null when the focus is not in a child window, or when none
    /// or more than one of its controls carries the key.
    static QWidget* ownerInFocusedChild(const QKeySequence& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
