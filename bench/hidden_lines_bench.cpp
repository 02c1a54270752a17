// Hidden lines: the default panel against the plain run, a live frame at mesh 160 against the
// time a frame has at 60 frames per second, and fifty factorials at mesh 320.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_support.h"

namespace graph3d::bench {
namespace {

void RenderWithOptions(benchmark::State& state, const PanelTexts& texts, int mesh, bool hidden) {
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options;
  options.Plot.MeshDivisions = mesh;
  options.Plot.HiddenLines = hidden;
  RenderOutcome outcome;
  for (auto _ : state) {
    outcome = Render(*draw, texts, options);
    benchmark::DoNotOptimize(draw->Image.Bits());
    benchmark::ClobberMemory();
  }
  if (!outcome.Text.empty()) state.SkipWithError(outcome.Text.c_str());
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
  RenderWithOptions(state, texts, 320, true);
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

}  // namespace graph3d::bench
