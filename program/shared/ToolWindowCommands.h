#pragma once

#include <QStringList>
#include <functional>
#include <memory>

/// The home-position dialog as the main window uses it: shown modally, then asked whether it
/// changed the project's home offset.
class HomePositionDialog {
public:
    virtual ~HomePositionDialog() = default;
    /// Shows the dialog modally; returns when it has closed.
    virtual void ShowModal() = 0;
    /// The dialog changed the project's home offset, which must be saved.
    virtual bool NeedsSaving() const = 0;
};

/// What the Tools commands need of windows that come with other parts of the program.
namespace ToolWindowCommands {

/// Makes a new home-position dialog for each use. Until one is registered the Home Position
/// command stays disabled. Register before the main window is created.
using HomePositionMaker = std::function<std::unique_ptr<HomePositionDialog>()>;
void setHomePositionMaker(HomePositionMaker maker);
std::unique_ptr<HomePositionDialog> makeHomePosition();
bool hasHomePosition();

/// The Tools commands whose window the program cannot open yet (its project child or dialog is
/// not part of the program): they stay disabled.
QStringList unavailable();

} // namespace ToolWindowCommands
