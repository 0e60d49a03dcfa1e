#include "project/ProjectChildFactory.h"

#include "editor/clsPL2InertiaRatio.h"
#include "indextable/clsPL2Position.h"

// Each child kind is registered here as its class lands: one line that sets the kind's creator
// to a function returning the new child (std::make_unique of its class).
const ProjectChildFactory& ProjectChildFactory::standard() {
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        f.inertiaRatio = [](clsPL2Project&) { return std::make_unique<clsPL2InertiaRatio>(); };
        f.position = [](clsPL2Project& p) { return std::make_unique<clsPL2Position>(p); };
        return f;
    }();
    return factory;
}
