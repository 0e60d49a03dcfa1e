#include "project/ProjectChildFactory.h"

// Each child kind is registered here as its class lands: one line that sets the kind's creator
// to a function returning the new child (std::make_unique of its class).
const ProjectChildFactory& ProjectChildFactory::standard() {
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        return f;
    }();
    return factory;
}
