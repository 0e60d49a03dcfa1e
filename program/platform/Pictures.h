#pragma once

#include <QIcon>
#include <QString>

/// The program's pictures: its own icon, and toolbar pictures taken from the desktop's icon theme
/// by their standard names, with pictures of the program's own where the theme has none.
namespace Pictures {

/// The program's icon, shown on every one of its windows.
QIcon programIcon();

/// The theme's picture of the standard name `name` ("document-open", "edit-cut", ...), or the
/// program's own picture of that name when the theme has none. Unknown names give a null icon.
QIcon themed(const QString& name);

/// The program's own picture of a standard name, drawn without the theme; null for names it has
/// no picture of.
QIcon builtIn(const QString& name);

/// Without a theme chosen by the desktop, Qt looks in "hicolor" at most, which holds next to no
/// action pictures; the set-up installs Adwaita, which is then searched as well.
void useThemeFallback();

} // namespace Pictures
