#include "app/ProgramChildren.h"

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
#include "indextable/frmPosition.h"
#include "mechanical/MechanicalSystemWindow.h"
#include "mechanical/clsPL2MechanicalSystem.h"
#include "mechanical/frmMechanicalSystem.h"
#include "project/clsPL2Project.h"
#include "tables/clsPL2Jog.h"
#include "tables/clsPL2Zone.h"
#include "tables/frmJog.h"
#include "tables/frmZone.h"
#include "tools/clsPL2Monitoring.h"
#include "tools/clsPL2ServoJog.h"
#include "tools/clsPL2Terminal.h"

namespace {
using K = ChildKind;

std::unique_ptr<EditorWindow> editorWindow(clsPL2Editor& editor) {
    return frmEditor::makeFor(editor);
}

std::unique_ptr<TuningWindow> tuningWindow(clsPL2Tuning& tuning) {
    return frmTuning::makeFor(tuning);
}

struct MakerRow {
    ChildKind kind;
    ProjectChildFactory::Maker make;
};
} // namespace

const ProjectChildFactory& ProgramChildren::standard() {
    static const ProjectChildFactory factory = [] {
        // clang-format off
        const MakerRow rows[] = {
            {K::ServoJog, [](clsPL2Project& p) { return std::make_unique<clsPL2ServoJog>(p); }},
            {K::Tuning, [](clsPL2Project& p) { return std::make_unique<clsPL2Tuning>(p, &tuningWindow); }},
            {K::InertiaRatio, [](clsPL2Project& p) { return std::make_unique<clsPL2InertiaRatio>(p.session()); }},
            {K::Editor, [](clsPL2Project& p) { return std::make_unique<clsPL2Editor>(p, &editorWindow); }},
            {K::Monitoring, [](clsPL2Project& p) { return std::make_unique<clsPL2Monitoring>(p); }},
            {K::Terminal, [](clsPL2Project& p) { return std::make_unique<clsPL2Terminal>(p); }},
            {K::MechanicalSystem, [](clsPL2Project& p) { return std::make_unique<clsPL2MechanicalSystem>(&p); }},
            {K::FlexibleIO, [](clsPL2Project& p) { return std::make_unique<clsPL2FlexibleIO>(p); }},
            {K::Homing, [](clsPL2Project& p) { return std::make_unique<clsPL2Homing>(p); }},
            {K::Interface, [](clsPL2Project& p) { return std::make_unique<clsPL2Interface>(p); }},
            {K::OverTravel, [](clsPL2Project& p) { return std::make_unique<clsPL2OverTravel>(p); }},
            {K::Jog, [](clsPL2Project& p) { return std::make_unique<clsPL2Jog>(p); }},
            {K::Position, [](clsPL2Project& p) { return std::make_unique<clsPL2Position>(p); }},
            {K::Zone, [](clsPL2Project& p) { return std::make_unique<clsPL2Zone>(p); }},
        };
        // clang-format on
        ProjectChildFactory f;
        for (const MakerRow& row : rows)
            f.set(row.kind, row.make);
        return f;
    }();
    return factory;
}

void ProgramChildren::install() {
    ProjectChildFactory::setProgram(standard());
    MechanicalSystemWindowMaker::set(&frmMechanicalSystem::make);
    PositionWindows::setMaker(frmPosition::maker());
    ZoneWindows::setMaker(frmZone::maker());
    JogWindows::setMaker(frmJog::maker());
}
