#pragma once

class ProjectChildFactory;

/// The editor folder's project children: gain tuning, the inertia ratio setting and the
/// parameter editor, each with its window.
namespace EditorChildren {
void addTo(ProjectChildFactory& factory);
} // namespace EditorChildren
