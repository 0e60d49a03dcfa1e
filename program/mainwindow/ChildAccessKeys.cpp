/*
 * Settles ambiguous Alt+letter shortcuts in favour of the child window that holds the keyboard
 * focus. The application-wide event filter passes the key to ownerInFocusedChild, which gathers
 * the matching controls, and activate then acts on the one found. Nothing is remembered between
 * keys: focus and captions are read afresh each time, so changed captions need no registration.
 */
#include "mainwindow/ChildAccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcutEvent>
#include <QTabBar>

namespace {

QMdiSubWindow* focusedChild() {
    // The walk stops at the first real window, so a dialog opened from a child window does not
    // count as that child.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
        if (w->isWindow())
            return nullptr;
    }
    return nullptr;
}

bool usable(const QWidget* w, const QWidget* within) {
    return w->isVisibleTo(within) && w->isEnabled();
}

// A caption's key comes from its ampersand: "&Apply" gives Alt+A. Without one the sequence is
// empty, which is why empty keys must be refused before this is asked.
bool carries(const QString& caption, const QKeySequence& keys) {
    return !caption.isEmpty() && QKeySequence::mnemonic(caption) == keys;
}

/// Tab `index` of `bar` when one of its tabs carries the key, else -1.
int tabCarrying(const QTabBar* bar, const QKeySequence& keys) {
    for (int i = 0; i < bar->count(); ++i)
        if (bar->isTabEnabled(i) && bar->isTabVisible(i) && carries(bar->tabText(i), keys))
            return i;
    return -1;
}

/// The item of `bar` (a child window's own menu bar) that carries the key, else null.
QAction* menuCarrying(const QMenuBar* bar, const QKeySequence& keys) {
    for (QAction* action : bar->actions())
        if (action->isVisible() && action->isEnabled() && carries(action->text(), keys))
            return action;
    return nullptr;
}

/// Does what the control's own access key does when it alone carries it.
void activate(QWidget* owner, const QKeySequence& keys) {
    if (auto* button = qobject_cast<QAbstractButton*>(owner)) {
        // A button that Tab cannot reach is clicked without taking the focus from the current
        // control.
        if (button->focusPolicy() & Qt::TabFocus)
            button->setFocus(Qt::ShortcutFocusReason);
        button->animateClick();
    } else if (auto* menus = qobject_cast<QMenuBar*>(owner)) {
        menus->setActiveAction(menuCarrying(menus, keys));
        // Returns early because an opened menu needs no keyboard focus mark on the window.
        return;
    } else if (auto* bar = qobject_cast<QTabBar*>(owner)) {
        bar->setCurrentIndex(tabCarrying(bar, keys));
    } else {
        QWidget* target = owner->focusProxy() ? owner->focusProxy() : owner;
        target->setFocus(Qt::ShortcutFocusReason);
    }
    owner->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace

ChildAccessKeys::ChildAccessKeys(QWidget* frame) : QObject(frame) {
    qApp->installEventFilter(this);
}

QWidget* ChildAccessKeys::ownerInFocusedChild(const QKeySequence& keys) {
    QMdiSubWindow* child = focusedChild();
    if (!child || keys.isEmpty())
        return nullptr;
    QList<QWidget*> owners;
    for (QAbstractButton* b : child->findChildren<QAbstractButton*>())
        if (usable(b, child) && carries(b->text(), keys))
            owners << b;
    for (QLabel* label : child->findChildren<QLabel*>())
        if (label->buddy() && usable(label, child) && usable(label->buddy(), child) &&
            carries(label->text(), keys))
            owners << label->buddy();
    for (QTabBar* bar : child->findChildren<QTabBar*>())
        if (usable(bar, child) && tabCarrying(bar, keys) >= 0)
            owners << bar;
    for (QMenuBar* bar : child->findChildren<QMenuBar*>())
        if (usable(bar, child) && menuCarrying(bar, keys))
            owners << bar;
    // Each claim counts: a button "&Apply" and a label "&Axis" with a buddy make two owners for
    // Alt+A, so the result is null and Qt's own handling goes on.
    return owners.size() == 1 ? owners.front() : nullptr;
}

bool ChildAccessKeys::eventFilter(QObject* watched, QEvent* event) {
    // Only a key claimed twice needs a decision; the window system handles a single claim itself.
    if (event->type() != QEvent::Shortcut)
        return QObject::eventFilter(watched, event);
    auto* shortcut = static_cast<QShortcutEvent*>(event);
    if (!shortcut->isAmbiguous())
        return false;
    const QKeySequence keys = shortcut->key();
    if (keys.count() != 1 || !(keys[0].keyboardModifiers() & Qt::AltModifier))
        return false;
    QWidget* owner = ownerInFocusedChild(keys);
    if (!owner)
        return false;
    activate(owner, keys);
    // Consuming the event keeps Qt from also handling the ambiguous key; the false returns above
    // leave it untouched.
    return true;
}
