#pragma once

#include "shared/ToolWindow.h"

#include <QObject>
#include <QString>

/// The gain tuning window's own event, beside the three every tool window raises
/// (ToolWindowEvents: closed, change accepted, change canceled).
class TuningWindowEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    /// The user picked another rigidity level; the window's ChangedRigidity tells whether one
    /// is pending.
    void RigidityChanged();
};

/// What the gain tuning group needs of its modal window beyond the ModalToolWindow contract (whose
/// FormType the group sets to "Tuning"). Loading binds its grid through the group's
/// LoadFromProject. The group owns the window object for its whole life and connects to events()
/// and tuningEvents().
/// The flags are plain stored values kept here, so a window implements only its behaviour.
class TuningWindow : public ModalToolWindow {
public:
    TuningWindowEvents& tuningEvents() { return m_tuningEvents; }

    /// A rigidity level was chosen in the window and has not been sent to the device.
    virtual bool ChangedRigidity() const { return m_changedRigidity; }
    virtual void setChangedRigidity(bool value) { m_changedRigidity = value; }
    /// The rigidity level the window shows (1 to 10).
    virtual qint16 Rigidity() const = 0;

private:
    TuningWindowEvents m_tuningEvents;
    bool m_changedRigidity = false;
};
