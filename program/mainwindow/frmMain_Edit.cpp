// The Edit menu and the Cut, Copy and Paste tools: they act on the active index, jog or zone table
// window through its project table, which holds the copied row or cell.

#include "mainwindow/frmMain.h"
#include "platform/ErrorReporter.h"
#include "platform/WindowList.h"
#include "project/clsPL2Project.h"

namespace {
constexpr std::int32_t kPosition = 3;
constexpr std::int32_t kJog = 4;
constexpr std::int32_t kZone = 5;

// The project table of the active window kind; null for a kind that takes no part.
ProjectTable* tableOf(clsPL2Project* project, std::int32_t kind) {
    if (kind != kPosition && kind != kJog && kind != kZone)
        return nullptr;
    if (!project)
        throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("No project is open."));
    ProjectTable* table = nullptr;
    if (kind == kPosition)
        table = project->Position();
    else if (kind == kJog)
        table = project->Jog();
    else
        table = project->Zone();
    if (!table)
        throw RuntimeError(91, QStringLiteral("frmMain"), QStringLiteral("The project has no such table."));
    return table;
}
} // namespace

std::int32_t frmMain::ActiveFormType() {
    static const std::pair<const char*, std::int32_t> kinds[] = {
        {"frmPosition", kPosition}, {"frmJog", kJog},     {"frmZone", kZone},
        {"frmProperties", 6},       {"frmMonitoring", 7}, {"frmTerminal", 8},
    };
    if (!WindowList::activeChild())
        return 0;
    const QString type = WindowList::activeChildType();
    for (const auto& [name, kind] : kinds) {
        if (type == QLatin1String(name))
            return kind;
    }
    return 0;
}

void frmMain::UpdateEditIconToolButtons() {
    ProjectTable* table = tableOf(state().CurrentProject(), ActiveFormType());
    const bool canCopy = table && table->CanCopy();
    const bool canPaste = table && table->CanPaste();
    menus().setToolEnabled(QStringLiteral("Cut"), canCopy);
    menus().setToolEnabled(QStringLiteral("Copy"), canCopy);
    menus().setToolEnabled(QStringLiteral("Paste"), canPaste);
}

void frmMain::mnuEdit_Click() {
    ProjectTable* table = tableOf(state().CurrentProject(), ActiveFormType());
    const bool canCopy = table && table->CanCopy();
    const bool canPaste = table && table->CanPaste();
    menus().setItemEnabled(QStringLiteral("mnuEditCut"), canCopy);
    menus().setItemEnabled(QStringLiteral("mnuEditCopy"), canCopy);
    menus().setItemEnabled(QStringLiteral("mnuEditPaste"), canPaste);
}

// The permission is asked again at the command: a shortcut or tool may arrive while not allowed.
void frmMain::mnuEditCut_Click() {
    if (ProjectTable* table = tableOf(state().CurrentProject(), ActiveFormType()); table && table->CanCopy())
        table->CutContentsIntoBuffer();
}

void frmMain::mnuEditCopy_Click() {
    if (ProjectTable* table = tableOf(state().CurrentProject(), ActiveFormType()); table && table->CanCopy())
        table->CopyContentsIntoBuffer();
}

void frmMain::mnuEditPaste_Click() {
    if (ProjectTable* table = tableOf(state().CurrentProject(), ActiveFormType()); table && table->CanPaste())
        table->PasteContentsIntoBuffer();
}
