/*
 * Connects the mechanical system to the project: addTo() registers the function that creates it
 * for a given project, and installWindows() supplies the maker of its window.
 */
#include "mechanical/MechanicalChildren.h"

#include "mechanical/MechanicalSystemWindow.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "mechanical/frmMechanicalSystem.h"
#include "project/ProjectChildFactory.h"

void MechanicalChildren::addTo(ProjectChildFactory& factory) {
    factory.set(ChildKind::MechanicalSystem,
                [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); });
}

void MechanicalChildren::installWindows() {
    MechanicalSystemWindowMaker::set(&frmMechanicalSystem::make);
}
