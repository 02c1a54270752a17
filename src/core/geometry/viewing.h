// Viewing setup: the centre of projection, the plane normal and the plane's two axes
// from the horizontal angle, the vertical angle (degrees) and the distance.
#pragma once

#include "draw_state.h"

namespace graph3d {

// Writes ProjKind (kind), center, Normal and Basis. Division by zero at alpha = 0 or beta = 0
// (with ProjKind, center and Normal already written); a negative radicand is an invalid
// operation. Parallel projection uses neither center nor the distance.
void SetViewing(TDraw3D& draw, TPoint3D& center, double alpha, double beta, double distance,
                ProjectionKind kind = ProjectionKind::kCentral);

// r = b - a.
void VecDiff(TPoint3D a, TPoint3D b, TPoint3D& r);
double VecDot(TPoint3D a, TPoint3D b);
double VecLength(TPoint3D a);

// The four cosines of the figure that the plane touching the unit sphere at n cuts from the
// axes (intercepts P1, P2, P3, origin O): C1 = cos(P1 - n, P3 - n), C2 = cos(P2 - n, P3 - n),
// C3 = cos(O - P1, n - P1), C4 = cos(O - P2, n - P2). SetViewing builds Basis from them.
// A zero component of n is a division by zero.
struct TTangentCosines {
  double C1 = 0.0;
  double C2 = 0.0;
  double C3 = 0.0;
  double C4 = 0.0;
};
TTangentCosines TangentPlaneCosines(TPoint3D n);

}  // namespace graph3d
