#pragma once

class ProjectChildFactory;

/// The index table a project holds.
namespace IndexChildren {
void addTo(ProjectChildFactory& factory);
/// Gives every index table made from then on its document window.
void installWindows();
} // namespace IndexChildren
