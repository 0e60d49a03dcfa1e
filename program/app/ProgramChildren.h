#pragma once

#include "project/ProjectChildFactory.h"

/// The program's own project children: one maker per kind, each making the kind's class with
/// the program's windows.
namespace ProgramChildren {
const ProjectChildFactory& standard();
} // namespace ProgramChildren
