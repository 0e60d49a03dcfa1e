#pragma once

#include <QWidget>

/// Makes `change` to `widget` without the repaint of the whole widget it asks for; the caller
/// asks for the repaint of what changed.
template <class Change> void withoutRepaint(QWidget* widget, Change change) {
    widget->setUpdatesEnabled(false);
    change();
    // Without the repaint setUpdatesEnabled(true) asks for, and leaving the widget to follow its
    // window's updates again.
    widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    widget->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
}
