// Several functions in one view: two surfaces with hidden lines, set against one.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

namespace graph3d::bench {
namespace {

void RenderFunctions(benchmark::State& state, const std::vector<std::string>& extra, int mesh,
                     bool hidden) {
  RenderOptions options;
  options.Plot.MeshDivisions = mesh;
  options.Plot.HiddenLines = hidden;
  options.Plot.ExtraFunctions = extra;
  RenderRepeatedly(state, {}, options);
}

// The default bump with a saddle through it.
void BM_TwoFunctionsHidden(benchmark::State& state) {
  RenderFunctions(state, {"x*y/4"}, kDefaultMeshDivisions, true);
}

}  // namespace

BENCHMARK(BM_TwoFunctionsHidden)->Name("functions/two_hidden")->Apply(WithMinimum);

}  // namespace graph3d::bench
