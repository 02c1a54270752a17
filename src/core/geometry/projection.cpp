#include "projection.h"

#include "float_fault.h"

namespace graph3d {

void CentralPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q) {
  const TPoint3D& c = draw.Center;
  const TPoint3D& n = draw.Normal;
  const double num =
      StoreDouble(-static_cast<long double>(n.X) * c.X - static_cast<long double>(n.Y) * c.Y -
                  static_cast<long double>(n.Z) * c.Z);
  const long double fromCenterX = static_cast<long double>(p.X) - c.X;
  const long double fromCenterY = static_cast<long double>(p.Y) - c.Y;
  const long double fromCenterZ = static_cast<long double>(p.Z) - c.Z;
  const long double den = fromCenterX * n.X + fromCenterY * n.Y + fromCenterZ * n.Z;
  const double t = StoreDouble(CheckedDivide(num, den));
  q.X = StoreDouble(fromCenterX * t + c.X);
  q.Y = StoreDouble(fromCenterY * t + c.Y);
  q.Z = StoreDouble(fromCenterZ * t + c.Z);
}

void ProjectPoint(const TDraw3D& draw, TPoint3D p, double& u, double& v) {
  const auto& b = draw.Basis;
  u = StoreDouble(static_cast<long double>(b[kAxisX][kPlaneU]) * p.X +
                  static_cast<long double>(b[kAxisY][kPlaneU]) * p.Y +
                  static_cast<long double>(b[kAxisZ][kPlaneU]) * p.Z);
  v = StoreDouble(static_cast<long double>(b[kAxisX][kPlaneV]) * p.X +
                  static_cast<long double>(b[kAxisY][kPlaneV]) * p.Y +
                  static_cast<long double>(b[kAxisZ][kPlaneV]) * p.Z);
}

void SetWindow(TDraw3D& draw, double x1, double x2, double y1, double y2) {
  draw.ScaleX = StoreDouble(CheckedDivide(draw.Image.Width(), static_cast<long double>(x2) - x1));
  draw.ScaleY = StoreDouble(CheckedDivide(draw.Image.Height(), static_cast<long double>(y2) - y1));
  draw.ShiftX = StoreDouble(-static_cast<long double>(x1) * draw.ScaleX);
  draw.ShiftY = StoreDouble(static_cast<long double>(y2) * draw.ScaleY);
}

std::int32_t ImageX(const TDraw3D& draw, double u) {
  return RoundToInt32(static_cast<long double>(draw.ScaleX) * u + draw.ShiftX);
}

std::int32_t ImageY(const TDraw3D& draw, double v) {
  return RoundToInt32(draw.ShiftY - static_cast<long double>(draw.ScaleY) * v);
}

}  // namespace graph3d
