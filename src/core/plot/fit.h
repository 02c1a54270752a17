// "Fit to window": the Scale fields that make the mesh's projected points fill the view with a
// small margin. The points come from a render of the panel's texts, every point of every
// completed curve, also those the picture would leave out.
#pragma once

#include <optional>
#include <string>

#include "plot_run.h"

namespace graph3d {

// Space left on each side, as a share of the points' extent.
inline constexpr double kFitMargin = 0.05;

// Where the points lie on the picture plane.
struct PlaneBox {
  double Left = 0.0;
  double Right = 0.0;
  double Bottom = 0.0;
  double Top = 0.0;
};

// Texts for the left, right and bottom edge; the top edge follows by the aspect rule.
struct ScaleTexts {
  std::string X1;
  std::string X2;
  std::string Y1;
};

// The edges for a box and the view's client size: the box with its margins is centred in the
// window the aspect rule gives, less roomAtRight pixels kept free at its right edge, and SetY2's
// two-decimal top edge still holds its top. Nothing for a view without pixels, or a box no
// window of doubles can hold.
std::optional<ScaleTexts> FitBox(const PlaneBox& box, int clientWidth, int clientHeight,
                                 int roomAtRight = 0);

// The pixels a picture with these options keeps at its right edge: the colour bar's.
int FitRoomAtRight(const PlotOptions& plot);

// The box of every point the run would project, or nothing when none was (the run faulted or
// stopped on an error before its first curve). The Scale texts do not move the points; they are
// set aside, so a window the run cannot map (equal edges) fits all the same.
std::optional<PlaneBox> ProjectedBox(const PanelTexts& texts, const PlotOptions& plot);

}  // namespace graph3d
