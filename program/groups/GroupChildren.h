#pragma once

class ProjectChildFactory;

/// The four property groups a project holds: interface, flexible I/O, over travel and homing.
/// Their windows are the property-grid windows the main window opens.
namespace GroupChildren {
void addTo(ProjectChildFactory& factory);
} // namespace GroupChildren
