/*
 * Connects the jog and zone tables to the project: one function registers how each kind is built,
 * the other sets the window makers their constructors take as defaults.
 */
#include "tables/TableChildren.h"

#include "project/ProjectChildFactory.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"

void TableChildren::addTo(ProjectChildFactory& factory) {
    factory.set(ChildKind::Jog, [](clsPL2Project& p) { return std::make_unique<clsPL2Jog>(p); });
    factory.set(ChildKind::Zone, [](clsPL2Project& p) { return std::make_unique<clsPL2Zone>(p); });
}

void TableChildren::installWindows() {
    ZoneWindows::setMaker(frmZone::maker());
    JogWindows::setMaker(frmJog::maker());
}
