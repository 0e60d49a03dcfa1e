#pragma once

#include "shared/ToolWindow.h"

#include <QString>

/// What a property-grid group (flexible I/O, interface, over-travel, homing) needs of its window
/// beyond the ToolWindow contract. The group makes the window object with itself, writes its
/// FormType once, and connects to events(): ChangeAccepted (OK, Apply), ChangeCanceled (Cancel) and
/// WindowClosed (every unload). The window also raises PropertiesOverTravelChanged (an edit of
/// Pn80C or Pn80D); the groups pass those rows on only when the edit is applied.
///
/// The window reads the group's RowsInArray and binds its grid to the group's own table
/// (LoadFromProject) when it loads, so an accepted entry is in the group's table at once.
class PropertiesWindow : public ToolWindow {
public:
    /// Loads the window (binds and lays out its grid) without showing it. False, without a
    /// message (the error is logged), when it could not be loaded.
    virtual bool Load() = 0;
    /// Shows a loaded window, modeless, as a child of the main window.
    virtual void Show() = 0;
    /// Unloads the window (raises WindowClosed once); the object and its flags stay.
    virtual void Unload() = 0;
    virtual bool isLoaded() const = 0;
    /// Puts a loaded window in front of the other child windows.
    virtual void BringToFront() = 0;
    /// The caption, whose first word names the group for MainModule::IsToolWindowOpened.
    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;

    /// Hides Pn833 and Pn834 while online with option firmware older than version 3, shows them
    /// otherwise.
    virtual void UpdateFlexibleIOGrid() = 0;
    /// Enables or disables the homing rows for the homing method `strMode` (the text of Pn823).
    virtual void UpdateHomingGrid(const QString& strMode) = 0;
    /// Writes the project's current unit texts after the descriptions of the user-unit rows.
    virtual void UpdateUnitsInDescription() = 0;
};
