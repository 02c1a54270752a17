// Central projection onto the picture plane, plane coordinates, and the mapping to pixels.
#pragma once

#include <cstdint>

#include "draw_state.h"

namespace graph3d {

// Where the line from Center through p meets the plane through the origin normal to Normal.
void CentralPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q);

// Plane coordinates (u to the right, v upward) of a point of the plane.
void ProjectPoint(const TDraw3D& draw, TPoint3D p, double& u, double& v);

// Maps the plane window [x1, x2] x [y1, y2] onto the image's Width x Height pixels.
void SetWindow(TDraw3D& draw, double x1, double x2, double y1, double y2);

// Pixel column and row, rounded to nearest with ties to even.
std::int32_t ImageX(const TDraw3D& draw, double u);
std::int32_t ImageY(const TDraw3D& draw, double v);

}  // namespace graph3d
