// Filled surfaces: the filled render at mesh 40 against the plain run, and live frames in the
// surface style at mesh 160 and 320 against the time a frame has at 120 and 60 frames a second.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.h"

namespace graph3d::bench {
namespace {

void RenderStyle(benchmark::State& state, SurfaceStyle style, int mesh) {
  RenderOptions options;
  options.Plot.MeshDivisions = mesh;
  options.Plot.Style = style;
  RenderRepeatedly(state, {}, options);
}

void BM_Filled40(benchmark::State& state) {
  RenderStyle(state, SurfaceStyle::kFilled, kDefaultMeshDivisions);
}

void BM_Surface160(benchmark::State& state) {
  RenderStyle(state, SurfaceStyle::kSurface, 160);
}

void BM_Surface320(benchmark::State& state) {
  RenderStyle(state, SurfaceStyle::kSurface, 320);
}

}  // namespace

BENCHMARK(BM_Filled40)->Name("surface/filled40")->Apply(WithMinimum);
BENCHMARK(BM_Surface160)
    ->Name("surface/mesh160")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);
BENCHMARK(BM_Surface320)
    ->Name("surface/mesh320")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);

}  // namespace graph3d::bench
