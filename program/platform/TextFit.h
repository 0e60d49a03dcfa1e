#pragma once

class QWidget;

/// Windows are placed from the designer's twips, but the fonts here are wider than the ones those
/// places were drawn for. A window built at fixed places calls this once its controls exist.
namespace TextFit {

/// Stretches `window` and the places and sizes of all its controls by one factor across and one
/// down, just enough that every label, button, option and frame title shows its whole text at the
/// font in use; the arrangement stays as drawn. Controls placed by a layout are left to it. A
/// window whose texts already fit is not changed.
void fitWindow(QWidget* window);

} // namespace TextFit
