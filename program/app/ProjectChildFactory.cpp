/*
 * Holds the table of creators through which a project obtains its children, and the test whether a
 * given kind has one. Each creator is a function that runs only when a child is wanted, so
 * building the table makes no child and no window. The table is built once and shared as const; a
 * caller that wants a different set fills a ProjectChildFactory of its own.
 */
#include "app/ProjectChildFactory.h"

#include "editor/clsPL2Editor.h"
#include "editor/clsPL2InertiaRatio.h"
#include "editor/clsPL2Tuning.h"
#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "groups/clsPL2FlexibleIO.h"
#include "groups/clsPL2Homing.h"
#include "groups/clsPL2Interface.h"
#include "groups/clsPL2OverTravel.h"
#include "indextable/clsPL2Position.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "project/clsPL2Project.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"
#include "tools/clsPL2Monitoring.h"
#include "tools/clsPL2ServoJog.h"
#include "tools/clsPL2Terminal.h"

// Each child kind is registered here as its class lands: one line that sets the kind's creator
// to a function returning the new child (std::make_unique of its class).
const ProjectChildFactory& ProjectChildFactory::standard() {
    static const ProjectChildFactory factory = [] {
        ProjectChildFactory f;
        // Takes the project only to fit the common Make signature; this child is built without it.
        f.inertiaRatio = [](clsPL2Project&) { return std::make_unique<clsPL2InertiaRatio>(); };
        // The editor gets the project and, as a second argument, a function that makes its window
        // from the editor itself. The window class is thus named here and handed in, and no window
        // exists yet when the child is constructed.
        f.editor = [](clsPL2Project& project) {
            return std::make_unique<clsPL2Editor>(project,
                                                  [](clsPL2Editor& editor) -> std::unique_ptr<EditorWindow> {
                                                      return frmEditor::makeFor(editor);
                                                  });
        };
        // Same pattern as the editor: the child receives a maker for its window, not a finished
        // window.
        f.tuning = [](clsPL2Project& project) {
            return std::make_unique<clsPL2Tuning>(project,
                                                  [](clsPL2Tuning& tuning) -> std::unique_ptr<TuningWindow> {
                                                      return frmTuning::makeFor(tuning);
                                                  });
        };
        f.terminal = [](clsPL2Project& p) { return std::make_unique<clsPL2Terminal>(p); };
        f.monitoring = [](clsPL2Project& p) { return std::make_unique<clsPL2Monitoring>(p); };
        f.position = [](clsPL2Project& p) { return std::make_unique<clsPL2Position>(p); };
        // This constructor takes the project by pointer, unlike its neighbours, which take a
        // reference. The lambda has a reference, so the pointer is never null.
        f.mechanicalSystem = [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); };
        f.jog = [](clsPL2Project& p) { return std::make_unique<clsPL2Jog>(p); };
        f.zone = [](clsPL2Project& p) { return std::make_unique<clsPL2Zone>(p); };
        f.flexibleIO = [](clsPL2Project& p) { return std::make_unique<clsPL2FlexibleIO>(p); };
        f.interfaceGroup = [](clsPL2Project& p) { return std::make_unique<clsPL2Interface>(p); };
        f.overTravel = [](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p); };
        f.homing = [](clsPL2Project& p) { return std::make_unique<clsPL2Homing>(p); };
        f.servoJog = [](clsPL2Project&) { return std::make_unique<clsPL2ServoJog>(); };
        return f;
    }();
    return factory;
}

// Tells whether the creator for the kind is filled, without calling it: a std::function converts
// to true only when it holds a target. In a factory where only jog is set, Jog gives true and Zone
// false. Calling an empty creator would throw std::bad_function_call, so this is the question to
// ask first. A new kind needs a case here as well as a member and its line in standard(); without
// the case it counts as absent even when its creator is set.
bool ProjectChildFactory::makes(ChildKind kind) const {
    switch (kind) {
    case ChildKind::ServoJog:
        return static_cast<bool>(servoJog);
    case ChildKind::Tuning:
        return static_cast<bool>(tuning);
    case ChildKind::InertiaRatio:
        return static_cast<bool>(inertiaRatio);
    case ChildKind::Editor:
        return static_cast<bool>(editor);
    case ChildKind::Monitoring:
        return static_cast<bool>(monitoring);
    case ChildKind::Terminal:
        return static_cast<bool>(terminal);
    case ChildKind::MechanicalSystem:
        return static_cast<bool>(mechanicalSystem);
    case ChildKind::FlexibleIO:
        return static_cast<bool>(flexibleIO);
    case ChildKind::Homing:
        return static_cast<bool>(homing);
    case ChildKind::Interface:
        return static_cast<bool>(interfaceGroup);
    case ChildKind::OverTravel:
        return static_cast<bool>(overTravel);
    case ChildKind::Jog:
        return static_cast<bool>(jog);
    case ChildKind::Position:
        return static_cast<bool>(position);
    case ChildKind::Zone:
        return static_cast<bool>(zone);
    }
    // Reached only by a value that has no case above; it is treated like a kind without a creator.
    return false;
}
