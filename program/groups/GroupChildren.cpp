/*
 * Ties four child kinds to the functions that construct them, so code holding the factory needs no
 * include of the concrete group classes.
 */
#include "groups/GroupChildren.h"

#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2Homing.h"
#include "groups/clsPL2Interface.h"
#include "groups/clsPL2OverTravel.h"
#include "project/ProjectChildFactory.h"

void GroupChildren::addTo(ProjectChildFactory& factory) {
    // The lambda captures nothing, so it stays valid after addTo returns; whoever calls it owns
    // the new object.
    factory.set(ChildKind::FlexibleIO,
                [](clsPL2Project& p) { return std::make_unique<clsPL2FlexibleIO>(p); });
    factory.set(ChildKind::Homing, [](clsPL2Project& p) { return std::make_unique<clsPL2Homing>(p); });
    factory.set(ChildKind::Interface, [](clsPL2Project& p) { return std::make_unique<clsPL2Interface>(p); });
    factory.set(ChildKind::OverTravel,
                [](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p); });
}
