/*
 * Turns two angles and a distance into the numbers a projection needs: the eye, the plane's normal
 * and its u and v axes. SetViewing finds the eye and the normal by plain trigonometry, takes the
 * axes from the cosines TangentPlaneCosines measures, then undoes the angle reduction those
 * cosines require. Work runs in long double and is rounded at each StoreDouble, so moving a store
 * can change the last bits of the result.
 */
#include "viewing.h"

#include <cmath>

#include "float_fault.h"

namespace graph3d {

namespace {

constexpr long double kPiExtended = 3.141592653589793238462643383279502884L;
constexpr long double kOneOver180 = 1.0L / 180.0L;

// Times pi, then times 1/180.
long double DegreesToRadians(long double degrees) {
  return degrees * kPiExtended * kOneOver180;
}

// cos(u, v) = dot / |u| / |v|, the quotient rounded once, when stored.
double Cosine(TPoint3D u, TPoint3D v) {
  // Dot and lengths are already rounded to double here; only the two divisions run in long double.
  // A vector of zero length is a division by zero.
  const double dot = VecDot(u, v);
  const double lengthU = VecLength(u);
  const double lengthV = VecLength(v);
  const long double quotient = CheckedDivide(CheckedDivide(dot, lengthU), lengthV);
  return StoreDouble(quotient);
}

}  // namespace

// a and b are copies, so r may be the same variable as either.
void VecDiff(TPoint3D a, TPoint3D b, TPoint3D& r) {
  r.X = StoreDouble(static_cast<long double>(b.X) - a.X);
  r.Y = StoreDouble(static_cast<long double>(b.Y) - a.Y);
  r.Z = StoreDouble(static_cast<long double>(b.Z) - a.Z);
}

double VecDot(TPoint3D a, TPoint3D b) {
  return StoreDouble(static_cast<long double>(a.X) * b.X + static_cast<long double>(a.Y) * b.Y +
                     static_cast<long double>(a.Z) * b.Z);
}

double VecLength(TPoint3D a) {
  const long double sumOfSquares = static_cast<long double>(a.X) * a.X +
                                   static_cast<long double>(a.Y) * a.Y +
                                   static_cast<long double>(a.Z) * a.Z;
  // Unlike VecDot's result, the sum reaches the root without being stored as a double first.
  return StoreDouble(CheckedSqrt(sumOfSquares));
}

TTangentCosines TangentPlaneCosines(TPoint3D n) {
  // Axis intercepts of the tangent plane n . X = 1.
  TPoint3D p1, p2, p3;
  p1.X = StoreDouble(CheckedDivide(1.0L, n.X));
  p2.Y = StoreDouble(CheckedDivide(1.0L, n.Y));
  p3.Z = StoreDouble(CheckedDivide(1.0L, n.Z));
  const TPoint3D origin;

  TTangentCosines c;
  TPoint3D u, v;
  VecDiff(n, p1, u);
  VecDiff(n, p3, v);
  c.C1 = Cosine(u, v);
  VecDiff(n, p2, u);
  VecDiff(n, p3, v);
  c.C2 = Cosine(u, v);
  VecDiff(p1, origin, u);
  VecDiff(p1, n, v);
  c.C3 = Cosine(u, v);
  VecDiff(p2, origin, u);
  VecDiff(p2, n, v);
  c.C4 = Cosine(u, v);
  return c;
}

void SetViewing(TDraw3D& draw, TPoint3D& center, double alpha, double beta, double distance,
                ProjectionKind kind) {
  draw.ProjKind = static_cast<std::uint8_t>(kind);

  const long double alphaRadians = DegreesToRadians(alpha);
  const long double betaRadians = DegreesToRadians(beta);
  center.X = StoreDouble(std::cos(alphaRadians) * distance * std::cos(betaRadians));
  center.Y = StoreDouble(std::sin(alphaRadians) * distance * std::cos(betaRadians));
  center.Z = StoreDouble(std::sin(betaRadians) * distance);

  // The cosines below are measured without sign, so the construction only holds for
  // horizontal angles up to 90 degrees; larger ones are brought down and turned back later.
  double reduced = alpha;
  if (reduced > 90) reduced -= 90;
  if (reduced > 90) reduced -= 90;
  // n starts from angles rounded to double, while center used the long double ones, so the two
  // directions may differ in the last bits.
  const double reducedRadians = StoreDouble(DegreesToRadians(reduced));
  const double verticalRadians = StoreDouble(DegreesToRadians(beta));
  const long double cosVertical = std::cos(static_cast<long double>(verticalRadians));

  TPoint3D n;
  n.X = StoreDouble(std::cos(static_cast<long double>(reducedRadians)) * cosVertical);
  n.Y = StoreDouble(std::sin(static_cast<long double>(reducedRadians)) * cosVertical);
  n.Z = StoreDouble(std::sin(static_cast<long double>(verticalRadians)));
  draw.Normal = n;

  const TTangentCosines c = TangentPlaneCosines(n);
  double basis[3][2];
  // With alpha 60 and beta 30, C1 is about -0.277 and C3 about 0.901, which gives -0.866 for u,
  // that is -sin(alpha), and -0.25 for v.
  basis[kAxisX][kPlaneU] =
      StoreDouble(-c.C3 * CheckedSqrt(1.0L - static_cast<long double>(c.C1) * c.C1));
  basis[kAxisX][kPlaneV] = StoreDouble(static_cast<long double>(c.C3) * c.C1);
  basis[kAxisY][kPlaneU] =
      StoreDouble(c.C4 * CheckedSqrt(1.0L - static_cast<long double>(c.C2) * c.C2));
  basis[kAxisY][kPlaneV] = StoreDouble(static_cast<long double>(c.C4) * c.C2);
  basis[kAxisZ][kPlaneU] = 0.0;
  basis[kAxisZ][kPlaneV] = StoreDouble(cosVertical);

  if (alpha > 90) {
    draw.Normal.X = StoreDouble(std::cos(alphaRadians) * std::cos(betaRadians));
    draw.Normal.Y = StoreDouble(std::sin(alphaRadians) * std::cos(betaRadians));
    draw.Normal.Z = StoreDouble(std::sin(betaRadians));
    // Two reductions leave 300 at 120, where the sizes are already right and only two signs are
    // not: u of x comes out as -0.866 but must be 0.866.
    if (alpha >= 270) {
      basis[kAxisX][kPlaneU] = -basis[kAxisX][kPlaneU];
      basis[kAxisY][kPlaneV] = -basis[kAxisY][kPlaneV];
    } else {
      // One quarter turn for each 90 degrees that the reduction took away.
      do {
        // Both loops stop at 90 or below, so the turns match the reductions: 200 goes to 110 and
        // 20, two turns; 180 goes to 90, one turn.
        alpha -= 90;
        const double xu = basis[kAxisX][kPlaneU];
        const double xv = basis[kAxisX][kPlaneV];
        basis[kAxisX][kPlaneU] = -basis[kAxisY][kPlaneU];
        basis[kAxisX][kPlaneV] = -basis[kAxisY][kPlaneV];
        basis[kAxisY][kPlaneU] = xu;
        basis[kAxisY][kPlaneV] = xv;
      } while (alpha > 90);
    }
  }

  // Copied only once everything is computed: a fault above leaves the earlier Basis in draw.
  for (int axis = 0; axis < 3; ++axis) {
    draw.Basis[axis][kPlaneU] = basis[axis][kPlaneU];
    draw.Basis[axis][kPlaneV] = basis[axis][kPlaneV];
  }
}

}  // namespace graph3d
