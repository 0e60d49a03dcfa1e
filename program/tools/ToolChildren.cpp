/*
 * Registers one builder per tool kind with the factory; each builder makes a new owner bound to
 * the project it is called with and hands over its ownership.
 */
#include "tools/ToolChildren.h"

#include "project/ProjectChildFactory.h"
#include "tools/clsPL2Monitoring.h"
#include "tools/clsPL2ServoJog.h"
#include "tools/clsPL2Terminal.h"

void ToolChildren::addTo(ProjectChildFactory& factory) {
    factory.set(ChildKind::ServoJog, [](clsPL2Project& p) { return std::make_unique<clsPL2ServoJog>(p); });
    factory.set(ChildKind::Monitoring,
                [](clsPL2Project& p) { return std::make_unique<clsPL2Monitoring>(p); });
    factory.set(ChildKind::Terminal, [](clsPL2Project& p) { return std::make_unique<clsPL2Terminal>(p); });
}
