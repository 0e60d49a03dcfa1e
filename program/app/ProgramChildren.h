#pragma once

#include "project/ProjectChildFactory.h"

/// The program's own project children: each feature folder adds the makers of the kinds it holds,
/// each making the kind's class with the program's windows.
namespace ProgramChildren {
const ProjectChildFactory& standard();
/// Hands the program's makers to the project folder and the program's windows to the children
/// that make their windows themselves; every project made from then on gets them.
void install();
} // namespace ProgramChildren
