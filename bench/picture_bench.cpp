// Keeping the picture as SVG: the run with its segments recorded, the document written to a
// file, against the same run drawing the raster alone. The panel is the worst case: bounds the
// step cannot move, so both families have 801 curves of 801 points, every segment inside the
// image.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench_support.h"
#include "png_file.h"
#include "svg_picture.h"

namespace graph3d::bench {
namespace {

PanelTexts StuckPanel() {
  PanelTexts texts;
  texts.BoundX1 = texts.BoundY1 = "1";
  texts.BoundX2 = texts.BoundY2 = "1.0000000000000002";
  return texts;
}

void BM_SvgRun(benchmark::State& state) {
  const PanelTexts texts = StuckPanel();
  auto draw = std::make_unique<TDraw3D>();
  const std::string path = "/tmp/graph3d_bench_" + std::to_string(::getpid()) + ".svg";
  std::size_t bytes = 0;
  for (auto _ : state) {
    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderOptions options;
    options.Plot.Drawer = &recorder;
    Render(*draw, texts, options);
    const std::string svg = SvgText(picture);
    std::string why;
    if (!WriteTextFile(svg, path, why)) state.SkipWithError(why.c_str());
    bytes = svg.size();
  }
  std::remove(path.c_str());
  // A label, not a counter: the CSV report takes its columns from the first result it prints,
  // and with the runs interleaved at random that may be one without the counter.
  state.SetLabel(std::to_string(bytes) + " bytes");
}

void BM_SvgPeerRaster(benchmark::State& state) {
  RenderRepeatedly(state, StuckPanel());
}

// Writing the default panel's surface style as PNG: a palette picture with most of the palette in
// it, whose compression is the larger part of the whole process's work beyond the plain run.
void BM_PngSurface(benchmark::State& state) {
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options;
  options.Plot.Style = SurfaceStyle::kSurface;
  Render(*draw, {}, options);
  const std::string path = "/tmp/graph3d_bench_" + std::to_string(::getpid()) + ".png";
  for (auto _ : state) {
    std::string why;
    if (!WritePng(draw->Image, path, why)) state.SkipWithError(why.c_str());
  }
  std::remove(path.c_str());
}

}  // namespace

BENCHMARK(BM_PngSurface)->Name("png/surface")->Apply(WithMinimum);
BENCHMARK(BM_SvgRun)->Name("svg/stuck_panel")->Unit(benchmark::kMillisecond)->Apply(WithMinimum);
BENCHMARK(BM_SvgPeerRaster)
    ->Name("svg/stuck_panel_raster")
    ->Unit(benchmark::kMillisecond)
    ->Apply(WithMinimum);

}  // namespace graph3d::bench
