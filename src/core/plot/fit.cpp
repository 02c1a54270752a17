#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "draw_state.h"
#include "number_text.h"
#include "projection.h"
#include "render.h"

namespace graph3d {
namespace {

// Records where each point of a completed curve meets the picture plane, drawing nothing.
class PlaneBoxCollector final : public CurveDrawer {
 public:
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override {
    for (int k = 0; k < UsablePoints(count); ++k) {
      const auto [u, v] = PlanePosition(draw, points[k]);
      if (!box_) {
        box_ = PlaneBox{u, u, v, v};
      } else {
        box_->Left = std::min(box_->Left, u);
        box_->Right = std::max(box_->Right, u);
        box_->Bottom = std::min(box_->Bottom, v);
        box_->Top = std::max(box_->Top, v);
      }
    }
  }
  const std::optional<PlaneBox>& Box() const { return box_; }

 private:
  std::optional<PlaneBox> box_;
};

// Decimals that resolve a thousandth of the extent, so rounding the edges outward adds little.
int DecimalsFor(double extent) {
  const int decimals = static_cast<int>(std::ceil(-std::log10(extent / 1000.0)));
  return std::clamp(decimals, 0, 12);
}

// Far from the origin the decimals are beyond what a double holds: the value as it is.
double RoundDown(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::isfinite(value * scale) ? std::floor(value * scale) / scale : value;
}

double RoundUp(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::isfinite(value * scale) ? std::ceil(value * scale) / scale : value;
}

}  // namespace

ScaleTexts FitBox(const PlaneBox& box, int clientWidth, int clientHeight) {
  const double aspect = static_cast<double>(clientHeight) / clientWidth;
  // A single point, or a flat line of them, still gets a window of some size.
  const double width = std::max(box.Right - box.Left, 1e-6);
  const double height = std::max(box.Top - box.Bottom, 1e-6);
  const double centreU = (box.Left + box.Right) / 2;
  const double centreV = (box.Bottom + box.Top) / 2;

  ScaleTexts texts;
  // Widen the margin until the rounded edges, the top one as SetY2 writes it, hold the box.
  for (double margin = kFitMargin; margin < 1e6; margin *= 2) {
    double windowWidth = width * (1 + 2 * margin);
    if (height * (1 + 2 * margin) > windowWidth * aspect)
      windowWidth = height * (1 + 2 * margin) / aspect;
    const double windowHeight = windowWidth * aspect;
    const int decimals = DecimalsFor(windowWidth);
    const double x1 = RoundDown(centreU - windowWidth / 2, decimals);
    const double x2 = RoundUp(centreU + windowWidth / 2, decimals);
    const double y1 = RoundDown(centreV - windowHeight / 2, decimals);
    texts = {PlainFixedText(x1, decimals), PlainFixedText(x2, decimals),
             PlainFixedText(y1, decimals)};

    TDraw3D scratch;
    const std::string top = SetY2(scratch, texts.X1, texts.X2, texts.Y1, clientWidth, clientHeight);
    const double left = ParseNumber(texts.X1).Value;
    const double right = ParseNumber(texts.X2).Value;
    const double bottom = ParseNumber(texts.Y1).Value;
    const double topEdge = ParseNumber(top).Value;
    // A pixel to spare on each side: a point on the right or bottom edge itself rounds to one
    // pixel past the image.
    const double pixelU = (right - left) / clientWidth;
    const double pixelV = (topEdge - bottom) / clientHeight;
    if (left + pixelU < box.Left && right - pixelU > box.Right && bottom + pixelV < box.Bottom &&
        topEdge - pixelV > box.Top)
      break;
  }
  return texts;
}

std::optional<PlaneBox> ProjectedBox(const PanelTexts& texts, const PlotOptions& plot) {
  PanelTexts anyWindow = texts;
  const PanelTexts defaults;
  anyWindow.X1 = defaults.X1;
  anyWindow.X2 = defaults.X2;
  anyWindow.Y1 = defaults.Y1;
  anyWindow.Y2 = defaults.Y2;

  PlaneBoxCollector collector;
  RenderOptions options;
  options.Plot = plot;
  options.Plot.Drawer = &collector;
  // The whole mesh, hidden parts too; and hidden lines would draw past the collector.
  options.Plot.HiddenLines = false;
  auto draw = std::make_unique<TDraw3D>();
  Render(*draw, anyWindow, options);
  return collector.Box();
}

}  // namespace graph3d
