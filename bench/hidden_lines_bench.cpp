// Hidden lines: the default panel against the plain run, a live frame at mesh 160 against the
// time a frame has at 60 frames per second, fifty factorials at mesh 320, and turning frames at
// meshes 320 and 800 with the heights kept, in the surface style too, and with four functions. Also
// the evaluation of a Start's grid on one thread and on two.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "expression.h"
#include "height_grid.h"

namespace graph3d::bench {
namespace {

void RenderWithOptions(benchmark::State& state, const PanelTexts& texts, int mesh, bool hidden,
                       GridSettings grid = GridSettingsFromEnvironment()) {
  RenderOptions options;
  options.Plot.MeshDivisions = mesh;
  options.Plot.HiddenLines = hidden;
  options.Plot.Grid = grid;
  RenderRepeatedly(state, texts, options);
}

void BM_HiddenDefault(benchmark::State& state) {
  RenderWithOptions(state, {}, kDefaultMeshDivisions, true);
}

void BM_HiddenMesh160(benchmark::State& state) {
  RenderWithOptions(state, {}, 160, true);
}

void BM_PlainMesh160(benchmark::State& state) {
  RenderWithOptions(state, {}, 160, false);
}

// Each term stays finite: 170! alone is near the top of the double range.
void BM_Factorials(benchmark::State& state) {
  PanelTexts texts;
  texts.Rov.clear();
  for (int term = 0; term < 25; ++term)
    texts.Rov += std::string(term == 0 ? "" : "+") + "fa(170)/fa(170)";
  // What a Start costs: nothing kept from the last one.
  RenderWithOptions(state, texts, 320, true, {.Cache = false, .Threads = 0});
}

// The view turned a step each frame, the heights kept from the Start before.
void TurningFrames(benchmark::State& state, int mesh, SurfaceStyle style = SurfaceStyle::kMesh,
                   const std::vector<std::string>& extra = {}) {
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options;
  options.Plot.MeshDivisions = mesh;
  options.Plot.HiddenLines = true;
  options.Plot.Style = style;
  options.Plot.ExtraFunctions = extra;
  options.Plot.Grid = {.Cache = true, .Threads = 0};
  PanelTexts texts;
  RenderOutcome outcome = Render(*draw, texts, options);
  int frame = 0;
  for (auto _ : state) {
    texts.Alfa = std::to_string(20 + frame++ % 40);
    outcome = Render(*draw, texts, options);
    benchmark::DoNotOptimize(draw->Image.Bits());
    benchmark::ClobberMemory();
  }
  if (!outcome.Text.empty()) state.SkipWithError(outcome.Text.c_str());
}

void BM_TurningMesh320(benchmark::State& state) {
  TurningFrames(state, 320);
}

void BM_TurningMesh800(benchmark::State& state) {
  TurningFrames(state, 800);
}

void BM_TurningSurface320(benchmark::State& state) {
  TurningFrames(state, 320, SurfaceStyle::kSurface);
}

// The bump, a saddle, a tilted plane and a ripple, crossing one another.
void BM_TurningFourSurfaces80(benchmark::State& state) {
  TurningFrames(state, 80, SurfaceStyle::kSurface, {"x*y/4", "x/5-0.2", "sin(3*x)*cos(3*y)/5"});
}

// The grid of a Start at mesh 800 with the 68-item function, evaluated by `threads` threads.
void GridEvaluation(benchmark::State& state, int threads) {
  constexpr char kLongFunction[] =
      "sin(x)*cos(y)+exp(-x^2-y^2)*2-sqrt(x^2+y^2+1)/(1+x^2)+arctan(x*y)-ln(x^2+y^2+1)/2+abs(x-"
      "y)^3/10-sqr(x+y)*0.3";
  auto draw = std::make_unique<TDraw3D>();
  TPostfixProgram program;
  std::string error;
  BuildPostfix(*draw, kLongFunction, error, program);
  draw->StepX = draw->StepY = 4.0 / 800;
  const GridKey key = GridKey::Of(*draw, kLongFunction, -2, 2, -2, 2);
  for (auto _ : state) {
    const std::unique_ptr<HeightGrid> grid = HeightGrid::Create(key, program, threads);
    grid->WaitAll();
    if (grid->Failure().Curve >= 0) state.SkipWithError("the grid failed");
    benchmark::DoNotOptimize(grid->Height(0, 0));
  }
}

void BM_GridOneThread(benchmark::State& state) {
  GridEvaluation(state, 1);
}

void BM_GridTwoThreads(benchmark::State& state) {
  GridEvaluation(state, 2);
}

}  // namespace

BENCHMARK(BM_HiddenDefault)->Name("hidden/default")->Apply(WithMinimum);
BENCHMARK(BM_HiddenMesh160)
    ->Name("hidden/mesh160")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_PlainMesh160)
    ->Name("plain/mesh160")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_Factorials)
    ->Name("hidden/factorials320")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);

BENCHMARK(BM_TurningMesh320)
    ->Name("frame/turning320")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_TurningMesh800)
    ->Name("frame/turning800")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_TurningSurface320)
    ->Name("frame/turning_surface320")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_TurningFourSurfaces80)
    ->Name("frame/turning_four_surfaces80")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_GridOneThread)
    ->Name("grid/long800/threads1")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(WithMinimum);
BENCHMARK(BM_GridTwoThreads)
    ->Name("grid/long800/threads2")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Apply(WithMinimum);

}  // namespace graph3d::bench
