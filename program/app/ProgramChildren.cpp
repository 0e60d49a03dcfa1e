/*
 * Collects the child makers of the feature folders into one factory and installs it together with
 * the windows of three of them. StartUp::Main calls install() before it opens any project.
 */
#include "app/ProgramChildren.h"

#include "editor/EditorChildren.h"
#include "groups/GroupChildren.h"
#include "indextable/IndexChildren.h"
#include "mechanical/MechanicalChildren.h"
#include "tables/TableChildren.h"
#include "tools/ToolChildren.h"

const ProjectChildFactory& ProgramChildren::standard() {
    // Built once, on the first call; the returned reference stays valid until the program exits.
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        EditorChildren::addTo(f);
        GroupChildren::addTo(f);
        IndexChildren::addTo(f);
        MechanicalChildren::addTo(f);
        TableChildren::addTo(f);
        ToolChildren::addTo(f);
        return f;
    }();
    return factory;
}

void ProgramChildren::install() {
    ProjectChildFactory::setProgram(standard());
    MechanicalChildren::installWindows();
    IndexChildren::installWindows();
    TableChildren::installWindows();
}
