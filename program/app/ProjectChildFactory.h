#pragma once

#include "shared/ProjectChildren.h"

#include <functional>
#include <memory>

class clsPL2Project;

/// How a project makes its fourteen children. A child kind whose creator is empty is simply
/// absent from the project (its accessor returns null and every sequence skips it), so the
/// program runs before every child exists. The program's own children are registered in
/// ProjectChildFactory.cpp, one line per kind; tests pass a factory of test doubles instead.
struct ProjectChildFactory {
    template <class T> using Make = std::function<std::unique_ptr<T>(clsPL2Project& project)>;

    Make<ServoJogItem> servoJog;
    Make<TuningItem> tuning;
    Make<InertiaRatioItem> inertiaRatio;
    Make<EditorItem> editor;
    Make<MonitoringItem> monitoring;
    Make<TerminalItem> terminal;
    Make<MechanicalSystemItem> mechanicalSystem;
    Make<FlexibleIOItem> flexibleIO;
    Make<HomingItem> homing;
    Make<InterfaceItem> interfaceGroup;
    Make<OverTravelItem> overTravel;
    Make<JogItem> jog;
    Make<PositionItem> position;
    Make<ZoneItem> zone;

    /// A creator for `kind` is set.
    bool makes(ChildKind kind) const;

    /// The children of the program.
    static const ProjectChildFactory& standard();
};
