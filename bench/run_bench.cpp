// The whole plotting run without a screen, and the parts it cannot do without: the 3,200
// evaluations, the clearing of the image and the 80 polylines. The run's time over the sum of
// the parts is its overhead.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench_support.h"
#include "expression.h"
#include "number_text.h"

namespace graph3d::bench {
namespace {

void BM_HeadlessRun(benchmark::State& state) {
  RenderRepeatedly(state);
}

// The same run with the axes: the z range, the box, the ticks and their labels (the glyphs are
// rendered once per process, so this times the layout and the drawing).
void BM_HeadlessRunAxes(benchmark::State& state) {
  RenderOptions options;
  options.Plot.Axes = true;
  RenderRepeatedly(state, {}, options);
}

// The default panel into a 1920 x 1080 image, the top edge derived for it: 5.5 times the pixels
// of the classic run to clear, and a mesh 2.2 times as long each way.
void BM_HeadlessRun1080(benchmark::State& state) {
  RenderOptions options;
  options.Size = {1920, 1080};
  options.DeriveTopEdge = true;
  RenderRepeatedly(state, {}, options);
}

void BM_RunEvaluation(benchmark::State& state) {
  const PanelTexts texts;
  const std::vector<GridPoint> points =
      RunOrderPoints(ParseNumber(texts.BoundX1).Value, ParseNumber(texts.BoundX2).Value,
                     ParseNumber(texts.BoundY1).Value, ParseNumber(texts.BoundY2).Value);
  TDraw3D draw;
  TPostfixProgram program;
  std::string error;
  BuildPostfix(draw, texts.Rov, error, program);
  for (auto _ : state) {
    for (const GridPoint& p : points) {
      draw.VarX = p.X;
      draw.VarY = p.Y;
      benchmark::DoNotOptimize(EvaluatePostfix(draw, program, error));
    }
  }
  if (!error.empty()) state.SkipWithError(error.c_str());
}

void BM_RunClear(benchmark::State& state) {
  TDraw3D draw;
  SetImageSize(draw, kImageWidth, kImageHeight);
  for (auto _ : state) {
    ClearImage(draw, 255, 255, 255);
    benchmark::DoNotOptimize(draw.Image.Bits());
    benchmark::ClobberMemory();
  }
}

void BM_RunPolylines(benchmark::State& state) {
  TDraw3D draw;
  PrepareDefaultView(draw);
  const std::vector<MeshCurve> curves = DefaultMeshCurves();
  for (auto _ : state) {
    for (const MeshCurve& curve : curves)
      DrawPolyline(draw, curve.Points, static_cast<std::uint16_t>(curve.Count), 255, 0, 0);
    benchmark::DoNotOptimize(draw.Image.Bits());
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_HeadlessRun)->Name("run/headless")->Apply(WithMinimum);
BENCHMARK(BM_HeadlessRunAxes)->Name("run/headless_axes")->Apply(WithMinimum);
BENCHMARK(BM_HeadlessRun1080)->Name("run/headless_1920x1080")->Apply(WithMinimum);
BENCHMARK(BM_RunEvaluation)->Name("run/evaluation")->Apply(WithMinimum);
BENCHMARK(BM_RunClear)->Name("run/clear")->Apply(WithMinimum);
BENCHMARK(BM_RunPolylines)->Name("run/polylines")->Apply(WithMinimum);

}  // namespace graph3d::bench
