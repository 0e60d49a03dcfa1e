#pragma once

#include "shared/ToolWindow.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class clsPL2MechanicalSystem;

/// The mechanical system window's own event, beside the three every tool window raises
/// (ToolWindowEvents: closed, change accepted, change canceled).
class MechanicalSystemWindowEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    /// An edit of the machine units (true), the time base or the resolution (false) was accepted
    /// while the window is open, before anything is committed.
    void MechanicalSystemUnitsChanged(bool blnIsMachineUnits);
};

/// What the mechanical system model needs of its modal window. The model writes the encoder
/// count, resolution and unit texts before showing, reads them back (with the dirty flags) when
/// the window reports units changed or changes accepted, and clears the acceptance flags after
/// it has acted on them. Loading binds its grid to the owner's table. The flags are plain stored
/// values kept here, so a window implements only its behaviour.
class MechanicalSystemWindow : public ModalToolWindow {
public:
    MechanicalSystemWindowEvents& mechanicalEvents() { return m_mechanicalEvents; }

    /// Distance unit text ("cm", "mm", "inch", "ft", "deg", "rad").
    virtual QString DistanceUnits() const { return m_distanceUnits; }
    virtual void setDistanceUnits(const QString& value) { m_distanceUnits = value; }
    /// Time base text ("seconds", "minutes").
    virtual QString TimeUnits() const { return m_timeUnits; }
    virtual void setTimeUnits(const QString& value) { m_timeUnits = value; }
    /// Encoder counts per motor revolution.
    virtual qint32 EncoderCount() const { return m_encoderCount; }
    virtual void setEncoderCount(qint32 value) { m_encoderCount = value; }
    /// The electronic gear ratio in the grid changed after the first load.
    virtual bool EGRDirty() const { return m_egrDirty; }
    virtual void setEGRDirty(bool value) { m_egrDirty = value; }
    /// The programming resolution was changed.
    virtual bool ResolutionDirty() const { return m_resolutionDirty; }
    virtual void setResolutionDirty(bool value) { m_resolutionDirty = value; }
    /// The system type was changed.
    virtual bool SystemDirty() const { return m_systemDirty; }
    virtual void setSystemDirty(bool value) { m_systemDirty = value; }
    /// The over-travel group must be adapted once the change is accepted.
    virtual bool NeedUpdateOverTravel() const { return m_needUpdateOverTravel; }
    virtual void setNeedUpdateOverTravel(bool value) { m_needUpdateOverTravel = value; }
    /// An upload put values into the table that the project has not taken over yet.
    virtual void setUploaded(bool value) { m_uploaded = value; }
    bool Uploaded() const { return m_uploaded; }
    /// Called by the owner while it handles the change accepted: the project could not record the
    /// change, which is not taken. The window keeps it, and its commit counts as failed.
    void refuseChange() { m_changeRefused = true; }
    /// Whether the owner refused the change last accepted; asking forgets it.
    bool takeChangeRefused() { return std::exchange(m_changeRefused, false); }

private:
    MechanicalSystemWindowEvents m_mechanicalEvents;
    QString m_distanceUnits;
    QString m_timeUnits;
    qint32 m_encoderCount = 0;
    bool m_egrDirty = false;
    bool m_resolutionDirty = false;
    bool m_systemDirty = false;
    bool m_needUpdateOverTravel = false;
    bool m_uploaded = false;
    bool m_changeRefused = false;
};

/// Makes the window of a mechanical system model. The program's window installs its maker at
/// start-up; tests install a double. A model made without a maker has no window and cannot be
/// shown.
namespace MechanicalSystemWindowMaker {
using Maker = std::function<std::unique_ptr<MechanicalSystemWindow>(clsPL2MechanicalSystem& owner)>;
void set(Maker maker);
/// The maker installed now (empty for none).
const Maker& maker();
} // namespace MechanicalSystemWindowMaker
