// The view's shape options in its context menu: hidden lines, the mesh's density, and how the
// surface is drawn (style, palette, shading).
#pragma once

#include "plot_run.h"

class QMenu;
class QWidget;

namespace graph3d {

// Adds "Hide Lines Behind the Surface" (checkable, Ctrl+H also on the window) and the "Mesh"
// submenu (radio items) to menu, then the "Style" and "Palette" submenus (radio items) and
// "Shade the Surface" (checkable). They set options, which every later run in the window takes;
// options must outlive window.
void AddShapeOptions(QMenu& menu, QWidget& window, PlotOptions& options);

// Checks the entries AddShapeOptions added to menu as options say; a density the menu does not
// offer leaves none of its items checked.
void ShowShapeOptions(QMenu& menu, const PlotOptions& options);

// The densities the menu offers.
inline constexpr int kMenuMeshDivisions[] = {10, 20, 40, 80, 160, 320};

}  // namespace graph3d
