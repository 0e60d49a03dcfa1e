#include "project/ProjectChildFactory.h"

// Register each child kind here as its class lands, one line each, for example:
//   f.position = [](clsPL2Project&) { return std::make_unique<clsPL2Position>(); };
const ProjectChildFactory& ProjectChildFactory::standard() {
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        return f;
    }();
    return factory;
}
