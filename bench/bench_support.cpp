/*
 * Turns the panel's default texts into benchmark input and runs the timed render loop. Coordinates
 * come from one stepping routine, so point grids and mesh curves land on identical values. The
 * mesh evaluates the default function along those coordinates, and the segment list then projects
 * its curves through a separately prepared view. An evaluation error leaves as an exception, while
 * a render that ends with a message marks the benchmark as skipped.
 */
#include "bench_support.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "expression.h"
#include "float_fault.h"
#include "number_text.h"
#include "projection.h"
#include "viewing.h"

namespace graph3d::bench {

std::vector<double> GridValues(double lower, double upper) {
  // The extent is taken in long double and rounded once after scaling: from -2 to 2 it is 4, which
  // makes the step 0.1.
  const double step = StoreDouble((static_cast<long double>(upper) - lower) * 0.025L);
  std::vector<double> values;
  double value = lower;
  // The body runs before the test, so lower is stored even when it exceeds upper. With equal
  // bounds the step is 0 and only the capacity ends the loop. Rounding in the repeated sums
  // decides whether a value next to upper still gets in.
  do {
    values.push_back(value);
    value = StoreDouble(static_cast<long double>(value) + step);
  } while (value <= upper && values.size() < kCurveCapacity);
  return values;
}

std::vector<GridPoint> RunOrderPoints(double boundX1, double boundX2, double boundY1,
                                      double boundY2) {
  const std::vector<double> xs = GridValues(boundX1, boundX2);
  const std::vector<double> ys = GridValues(boundY1, boundY2);
  std::vector<GridPoint> points;
  for (double x : xs)
    for (double y : ys)
      points.push_back({x, y});
  // The same pairs come a second time with the loops swapped: 40 values on each axis give 3200
  // points, not 1600.
  for (double y : ys)
    for (double x : xs)
      points.push_back({x, y});
  return points;
}

std::vector<GridPoint> SquareGrid(double x1, double x2, double y1, double y2) {
  std::vector<GridPoint> points;
  for (double y : GridValues(y1, y2))
    for (double x : GridValues(x1, x2))
      points.push_back({x, y});
  return points;
}

std::vector<MeshCurve> DefaultMeshCurves() {
  const PanelTexts texts;
  TDraw3D draw;
  std::string error;
  TPostfixProgram program;
  BuildPostfix(draw, texts.Rov, error, program);
  const std::vector<double> xs =
      GridValues(ParseNumber(texts.BoundX1).Value, ParseNumber(texts.BoundX2).Value);
  const std::vector<double> ys =
      GridValues(ParseNumber(texts.BoundY1).Value, ParseNumber(texts.BoundY2).Value);

  std::vector<MeshCurve> curves;
  auto addCurve = [&](double constant, const std::vector<double>& running, bool constantIsX) {
    MeshCurve& curve = curves.emplace_back();
    for (double value : running) {
      draw.VarX = constantIsX ? constant : value;
      draw.VarY = constantIsX ? value : constant;
      const double z = EvaluatePostfix(draw, program, error);
      if (!error.empty()) throw std::runtime_error("default function: " + error);
      // Count cannot pass kCurveCapacity, since GridValues stops there.
      curve.Points[curve.Count++] = {draw.VarX, draw.VarY, z};
    }
  };
  for (double x : xs)
    addCurve(x, ys, true);
  for (double y : ys)
    addCurve(y, xs, false);
  return curves;
}

void PrepareDefaultView(TDraw3D& draw) {
  const PanelTexts texts;
  SetImageSize(draw, kImageWidth, kImageHeight);
  ClearImage(draw, 255, 255, 255);
  SetWindow(draw, ParseNumber(texts.X1).Value, ParseNumber(texts.X2).Value,
            ParseNumber(texts.Y1).Value, ParseNumber(texts.Y2).Value);
  SetViewing(draw, draw.Center, ParseNumber(texts.Alfa).Value, ParseNumber(texts.Beta).Value,
             ParseNumber(texts.D).Value);
}

std::vector<std::pair<TPixelPoint, TPixelPoint>> DefaultMeshSegments() {
  TDraw3D draw;
  PrepareDefaultView(draw);
  auto toPixel = [&draw](const TPoint3D& point) { return ProjectOnePoint(draw, point).Pixel; };
  auto inside = [](TPixelPoint p) {
    // The upper limits are exclusive: column 749 is inside, column 750 is not.
    return p.X >= 0 && p.X < kImageWidth && p.Y >= 0 && p.Y < kImageHeight;
  };
  std::vector<std::pair<TPixelPoint, TPixelPoint>> segments;
  for (const MeshCurve& curve : DefaultMeshCurves()) {
    // Neighbours are paired, so n points give n - 1 candidate segments and a single point gives
    // none.
    for (int k = 0; k + 1 < curve.Count; ++k) {
      const TPixelPoint first = toPixel(curve.Points[k]);
      const TPixelPoint second = toPixel(curve.Points[k + 1]);
      if (inside(first) && inside(second)) segments.emplace_back(first, second);
    }
  }
  return segments;
}

void RenderRepeatedly(benchmark::State& state, const PanelTexts& texts,
                      const RenderOptions& options) {
  auto draw = std::make_unique<TDraw3D>();  // the curve buffer is large
  RenderOutcome outcome;
  for (auto _ : state) {
    outcome = Render(*draw, texts, options);
    benchmark::DoNotOptimize(draw->Image.Bits());
    benchmark::ClobberMemory();
  }
  // Only the last iteration's outcome is examined, which keeps the test out of the timed loop.
  if (!outcome.Text.empty()) state.SkipWithError(outcome.Text.c_str());
}

void WithMinimum(benchmark::internal::Benchmark* benchmark) {
  benchmark->ComputeStatistics("min", [](const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
  });
}

}  // namespace graph3d::bench
