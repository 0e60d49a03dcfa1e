#pragma once

class ProjectChildFactory;

/// The jog and zone tables a project holds.
namespace TableChildren {
void addTo(ProjectChildFactory& factory);
/// Gives every jog and zone table made from then on its document window.
void installWindows();
} // namespace TableChildren
