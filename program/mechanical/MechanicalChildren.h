#pragma once

class ProjectChildFactory;

/// The mechanical system a project holds.
namespace MechanicalChildren {
void addTo(ProjectChildFactory& factory);
/// Gives every mechanical system made from then on its window.
void installWindows();
} // namespace MechanicalChildren
