// The default surface's whole mesh, drawn through viewing, projection and the rasteriser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw_state.h"
#include "expression.h"
#include "float_fault.h"
#include "projection.h"
#include "raster.h"
#include "viewing.h"

namespace graph3d {
namespace {

enum class Direction { Forward, Backward };

TPixelPoint PixelOf(const TDraw3D& draw, TPoint3D p) {
  return ProjectOnePoint(draw, p).Pixel;
}

bool Inside(TPixelPoint p) {
  return p.X >= 0 && p.X < 750 && p.Y >= 0 && p.Y < 500;
}

struct MeshResult {
  int curves = 0;
  long segmentPixels = 0;  // max(dx, |dy|) + 1 summed over the segments drawn
  int segmentsOutside = 0;
  int pointsPerCurve = 0;  // of the last curve; every curve is checked against the first
  bool evenCurves = true;
};

// The curves of constant x, then of constant y, sampled as the plotting run samples them:
// the grid value advances by adding the step to its stored double, tested after the body.
MeshResult DrawDefaultMesh(TDraw3D& draw, Direction direction) {
  SetImageSize(draw, 750, 500);
  ClearImage(draw, 255, 255, 255);
  SetWindow(draw, -3, 3, -2.5, 1.5);
  SetViewing(draw, draw.Center, 30, 30, 7);

  std::string error;
  TPostfixProgram program;
  BuildPostfix(draw, "exp(-x^2-y^2)", error, program);
  EXPECT_EQ(error, "");

  const double bound1 = -2;
  const double bound2 = 2;
  const double step = StoreDouble((static_cast<long double>(bound2) - bound1) * 0.025L);

  MeshResult result;
  int firstCount = -1;
  for (int family = 0; family < 2; ++family) {
    double outer = bound1;
    do {
      int count = 0;
      double inner = bound1;
      do {
        draw.VarX = family == 0 ? outer : inner;
        draw.VarY = family == 0 ? inner : outer;
        const double z = EvaluatePostfix(draw, program, error);
        EXPECT_EQ(error, "");
        draw.Curve[count] = {draw.VarX, draw.VarY, z};
        inner = StoreDouble(static_cast<long double>(inner) + step);
        ++count;
      } while (inner <= bound2 && count < kCurveCapacity);
      if (direction == Direction::Backward) {
        std::reverse(draw.Curve.begin(), draw.Curve.begin() + count);
      }
      for (int k = 0; k + 1 < count; ++k) {
        const TPixelPoint a = PixelOf(draw, draw.Curve[k]);
        const TPixelPoint b = PixelOf(draw, draw.Curve[k + 1]);
        if (!Inside(a) || !Inside(b)) {
          ++result.segmentsOutside;
          continue;
        }
        result.segmentPixels += std::max(std::abs(a.X - b.X), std::abs(a.Y - b.Y)) + 1;
      }
      DrawPolyline(draw, draw.Curve, static_cast<std::uint16_t>(count), 255, 0, 0);
      if (firstCount < 0) firstCount = count;
      result.evenCurves = result.evenCurves && count == firstCount;
      result.pointsPerCurve = count;
      ++result.curves;
      outer = StoreDouble(static_cast<long double>(outer) + step);
    } while (outer <= bound2 && result.curves < 2 * kCurveCapacity);
  }
  return result;
}

// Painted pixels as a bit per pixel; counts any pixel that is neither white nor red.
std::vector<bool> Painted(const TDraw3D& draw, int& notRed) {
  std::vector<bool> painted;
  notRed = 0;
  for (int y = 0; y < draw.Image.Height(); ++y) {
    const std::uint8_t* p = draw.Image.ScanLine(y);
    for (int x = 0; x < draw.Image.Width(); ++x, p += 3) {
      const bool white = p[0] == 255 && p[1] == 255 && p[2] == 255;
      const bool red = p[0] == 0 && p[1] == 0 && p[2] == 255;
      notRed += !white && !red;
      painted.push_back(!white);
    }
  }
  return painted;
}

TEST(DefaultMesh, RedPixelsIndependentOfSegmentDirection) {
  TDraw3D forward;
  const MeshResult result = DrawDefaultMesh(forward, Direction::Forward);
  EXPECT_EQ(result.curves, 80);
  EXPECT_EQ(result.pointsPerCurve, 40);
  EXPECT_TRUE(result.evenCurves);

  int notRed = 0;
  const std::vector<bool> painted = Painted(forward, notRed);
  EXPECT_EQ(notRed, 0);
  const auto count = std::count(painted.begin(), painted.end(), true);
  // The whole mesh lies in the picture. Its segments share their inner ends and cross each
  // other, so the painted pixels are fewer than the segments' pixels, but not many fewer.
  EXPECT_EQ(result.segmentsOutside, 0);
  EXPECT_LE(count, result.segmentPixels);
  EXPECT_GT(count, result.segmentPixels * 7 / 10);
  EXPECT_EQ(result.segmentPixels, 32195);
  EXPECT_EQ(count, 24881);

  TDraw3D backward;
  DrawDefaultMesh(backward, Direction::Backward);
  const std::vector<bool> paintedBackward = Painted(backward, notRed);
  EXPECT_EQ(notRed, 0);
  EXPECT_TRUE(paintedBackward == painted);
}

}  // namespace
}  // namespace graph3d
