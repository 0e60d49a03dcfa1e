/*
 * Connects the index table to the project: one function registers how its data object is built,
 * the other its window.
 */
#include "indextable/IndexChildren.h"

#include "indextable/clsPL2Position.h"
#include "indextable/frmPosition.h"
#include "project/ProjectChildFactory.h"

void IndexChildren::addTo(ProjectChildFactory& factory) {
    factory.set(ChildKind::Position, [](clsPL2Project& p) { return std::make_unique<clsPL2Position>(p); });
}

void IndexChildren::installWindows() {
    PositionWindows::setMaker(frmPosition::maker());
}
