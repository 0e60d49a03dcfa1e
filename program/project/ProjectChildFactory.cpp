#include "project/ProjectChildFactory.h"

#include "editor/clsPL2InertiaRatio.h"
#include "mechanical/clsPL2MechanicalSystem.h"

// Each child kind is registered here as its class lands: one line that sets the kind's creator
// to a function returning the new child (std::make_unique of its class).
const ProjectChildFactory& ProjectChildFactory::standard() {
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        f.inertiaRatio = [](clsPL2Project&) { return std::make_unique<clsPL2InertiaRatio>(); };
        f.mechanicalSystem = [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); };
        return f;
    }();
    return factory;
}
