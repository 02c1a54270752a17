// Viewing setup: the centre of projection, the plane normal and the plane's two axes
// from the horizontal angle, the vertical angle (degrees) and the distance.
#pragma once

#include "draw_state.h"

namespace graph3d {

// Writes ProjKind, center, Normal and Basis. Division by zero at alpha = 0 or beta = 0 (with
// ProjKind, center and Normal already written); a negative radicand is an invalid operation.
void SetViewing(TDraw3D& draw, TPoint3D& center, double alpha, double beta, double distance);

// r = b - a.
void VecDiff(TPoint3D a, TPoint3D b, TPoint3D& r);
double VecDot(TPoint3D a, TPoint3D b);
double VecLength(TPoint3D a);

}  // namespace graph3d
