#pragma once

class ProjectChildFactory;

/// The tools a project holds while online: servo jog, monitoring and the terminal.
namespace ToolChildren {
void addTo(ProjectChildFactory& factory);
} // namespace ToolChildren
