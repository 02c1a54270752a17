// DrawLine against QPainter::drawLine (1-pixel pen, no antialiasing) on the segments of the
// default mesh, each into a 750 x 500 image.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPen>
#include <vector>

#include "bench_support.h"

namespace graph3d::bench {
namespace {

const std::vector<std::pair<TPixelPoint, TPixelPoint>>& Segments() {
  static const auto segments = DefaultMeshSegments();
  return segments;
}

void BM_DrawLine(benchmark::State& state) {
  TDraw3D draw;
  PrepareDefaultView(draw);
  const auto& segments = Segments();
  for (auto _ : state) {
    for (const auto& [first, second] : segments)
      DrawLine(draw, first, second, 255, 0, 0);
    benchmark::DoNotOptimize(draw.Image.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segments.size()));
}

// The painter stays open across iterations, Qt's best case: no set-up per picture.
void PainterLines(benchmark::State& state, QImage::Format format) {
  QImage image(kImageWidth, kImageHeight, format);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(QColor(255, 0, 0), 1));
  const auto& segments = Segments();
  for (auto _ : state) {
    for (const auto& [first, second] : segments)
      painter.drawLine(QPoint(first.X, first.Y), QPoint(second.X, second.Y));
    benchmark::DoNotOptimize(image.constBits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(segments.size()));
}

// RGB32 is the raster engine's fastest format; BGR888 is our own pixel layout.
void BM_QPainterRgb32(benchmark::State& state) {
  PainterLines(state, QImage::Format_RGB32);
}
void BM_QPainterBgr888(benchmark::State& state) {
  PainterLines(state, QImage::Format_BGR888);
}

}  // namespace

BENCHMARK(BM_DrawLine)->Name("raster/drawline")->Apply(WithMinimum);
BENCHMARK(BM_QPainterRgb32)->Name("raster/qpainter_rgb32")->Apply(WithMinimum);
BENCHMARK(BM_QPainterBgr888)->Name("raster/qpainter_bgr888")->Apply(WithMinimum);

}  // namespace graph3d::bench
