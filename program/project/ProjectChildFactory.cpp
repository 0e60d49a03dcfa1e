/*
 * Holds the program-wide factory in a function-local static, empty when first used; setProgram()
 * replaces its whole content.
 */
#include "project/ProjectChildFactory.h"

namespace {
ProjectChildFactory& programMakers() {
    static ProjectChildFactory factory;
    return factory;
}
} // namespace

const ProjectChildFactory& ProjectChildFactory::program() {
    return programMakers();
}

void ProjectChildFactory::setProgram(const ProjectChildFactory& factory) {
    programMakers() = factory;
}
