/*
 * Tells the project's child factory how to make the tuning group, the inertia ratio item and the
 * parameter editor. Tuning and editor get a function that makes their window from the owner
 * itself, so clsPL2Editor.cpp can work with EditorWindow and include no window class.
 */
#include "editor/EditorChildren.h"

#include "editor/clsPL2Editor.h"
#include "editor/clsPL2InertiaRatio.h"
#include "editor/clsPL2Tuning.h"
#include "editor/frmEditor.h"
#include "editor/frmTuning.h"
#include "project/ProjectChildFactory.h"
#include "project/clsPL2Project.h"

namespace {
std::unique_ptr<EditorWindow> editorWindow(clsPL2Editor& editor) {
    return frmEditor::makeFor(editor);
}

std::unique_ptr<TuningWindow> tuningWindow(clsPL2Tuning& tuning) {
    return frmTuning::makeFor(tuning);
}
} // namespace

void EditorChildren::addTo(ProjectChildFactory& factory) {
    factory.set(ChildKind::Tuning,
                [](clsPL2Project& p) { return std::make_unique<clsPL2Tuning>(p, &tuningWindow); });
    // Built from the session and the project's address, with no window maker handed over.
    factory.set(ChildKind::InertiaRatio,
                [](clsPL2Project& p) { return std::make_unique<clsPL2InertiaRatio>(p.session(), &p); });
    factory.set(ChildKind::Editor,
                [](clsPL2Project& p) { return std::make_unique<clsPL2Editor>(p, &editorWindow); });
}
