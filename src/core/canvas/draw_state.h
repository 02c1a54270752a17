// TDraw3D: the whole drawing state of the view window, zero at creation.
// The view window's operations are free functions that take it as their first argument.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "image_buffer.h"

namespace graph3d {

struct TPoint3D {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// Bit for bit: what is kept for a value or a point stands for it only then (-0 is not 0, and a
// not-a-number equals itself).
inline bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool SameBits(const TPoint3D& a, const TPoint3D& b) {
  return SameBits(a.X, b.X) && SameBits(a.Y, b.Y) && SameBits(a.Z, b.Z);
}

// The view window's client area, and so the image every picture is drawn into.
inline constexpr int kViewWidth = 750;
inline constexpr int kViewHeight = 500;

// ProjKind's values: central from Center, or parallel along Normal, the eye infinitely far.
enum class ProjectionKind : std::uint8_t { kParallel = 1, kCentral = 2 };

inline constexpr int kCurveCapacity = 801;
using TCurve = std::array<TPoint3D, kCurveCapacity>;

// Plane axes, indexed [coordinate axis][plane axis].
enum BasisAxis { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };
enum PlaneAxis { kPlaneU = 0, kPlaneV = 1 };

struct TDraw3D {
  // Stands for the image control and its bitmap: Width and Height bound every drawing.
  ImageBuffer Image;

  std::uint8_t PenRed = 0;
  std::uint8_t PenGreen = 0;
  std::uint8_t PenBlue = 0;
  std::uint8_t ProjKind = 0;  // a ProjectionKind, set by SetViewing
  double CenterDist = 0.0;
  TPoint3D Center;
  TPoint3D Normal;
  double ScaleX = 0.0;
  double ScaleY = 0.0;
  double ShiftX = 0.0;
  double ShiftY = 0.0;
  double Basis[3][2] = {};
  double X1 = 0.0;
  double X2 = 0.0;
  double Y1 = 0.0;
  double Y2 = 0.0;
  double VarX = 0.0;
  double VarY = 0.0;
  double VarZ = 0.0;
  double StepX = 0.0;
  double StepY = 0.0;
  double VarK = 0.0;
  double VarT = 0.0;
  double VarR = 0.0;
  double VarS = 0.0;
  double VarN = 0.0;
  TCurve Curve{};
};

// Whether the last viewing set-up chose parallel projection; anything else projects centrally.
inline bool ParallelProjection(const TDraw3D& draw) {
  return draw.ProjKind == static_cast<std::uint8_t>(ProjectionKind::kParallel);
}

void SetImageSize(TDraw3D& draw, int width, int height);
void ClearImage(TDraw3D& draw, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace graph3d
