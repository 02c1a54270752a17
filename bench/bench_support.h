// What the benchmarks share: the default grid and mesh as the plotting run builds them, the
// default view.
#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "draw_state.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"

namespace graph3d::bench {

inline constexpr int kImageWidth = kViewWidth;
inline constexpr int kImageHeight = kViewHeight;

struct GridPoint {
  double X = 0.0;
  double Y = 0.0;
};

// The values a loop variable takes from lower while it stays at or below upper, advanced as the
// run advances it: the step is 1/40 of the extent, each sum rounded to a double.
std::vector<double> GridValues(double lower, double upper);

// The grid points of one plotting run over the domain, in the order the run evaluates them:
// first the curves of constant x, then those of constant y.
std::vector<GridPoint> RunOrderPoints(double boundX1, double boundX2, double boundY1,
                                      double boundY2);

// The 40 x 40 grid over [x1, x2] x [y1, y2], x running fastest.
std::vector<GridPoint> SquareGrid(double x1, double x2, double y1, double y2);

// The curves of one run of the default function over the default domain, each as the run
// stores it in Curve.
struct MeshCurve {
  TCurve Points{};
  int Count = 0;
};
std::vector<MeshCurve> DefaultMeshCurves();

// A state with the 750 x 500 image, the default scale window and the default eye point.
void PrepareDefaultView(TDraw3D& draw);

// The pixel ends of every segment of the default mesh, projected once by the core; segments
// with an end outside the image (which DrawLine drops) are left out.
std::vector<std::pair<TPixelPoint, TPixelPoint>> DefaultMeshSegments();

// The render of the given panel with the given options, over and over: with neither, the
// headless run that other measures are set against.
void RenderRepeatedly(benchmark::State& state, const PanelTexts& texts = {},
                      const RenderOptions& options = {});

// Adds the minimum over the repetitions to the usual statistics: on a busy machine the fastest
// repetition is the least disturbed one.
void WithMinimum(benchmark::internal::Benchmark* benchmark);

}  // namespace graph3d::bench
