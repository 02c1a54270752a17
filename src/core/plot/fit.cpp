#include "fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "colour_bar.h"
#include "draw_state.h"
#include "float_fault.h"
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
  const double decimals = std::ceil(-std::log10(extent / 1000.0));
  // Checked before it becomes an int: an extent beyond the doubles, or none at all, gives an
  // infinite count, and one that is not a number none.
  if (std::isnan(decimals)) return 0;
  return static_cast<int>(std::clamp(decimals, 0.0, 12.0));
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

std::optional<ScaleTexts> FitBox(const PlaneBox& box, int clientWidth, int clientHeight,
                                 int roomAtRight) {
  // A view without pixels has no proportions to fit to.
  if (clientWidth < 1 || clientHeight < 1) return std::nullopt;
  const double aspect = static_cast<double>(clientHeight) / clientWidth;
  // The share of the width the box may take; the window moves right by what is kept free.
  roomAtRight = std::clamp(roomAtRight, 0, clientWidth / 2);
  const double usable = static_cast<double>(clientWidth - roomAtRight) / clientWidth;
  // A single point, or a flat line of them, still gets a window of some size.
  const double width = std::max(box.Right - box.Left, 1e-6);
  const double height = std::max(box.Top - box.Bottom, 1e-6);
  const double centreU = (box.Left + box.Right) / 2;
  const double centreV = (box.Bottom + box.Top) / 2;

  std::optional<ScaleTexts> texts;
  // Widen the margin until the rounded edges, the top one as SetY2 writes it, hold the box.
  for (double margin = kFitMargin; margin < 1e6; margin *= 2) {
    double windowWidth = width * (1 + 2 * margin) / usable;
    if (height * (1 + 2 * margin) > windowWidth * aspect)
      windowWidth = height * (1 + 2 * margin) / aspect;
    const double windowHeight = windowWidth * aspect;
    // No wider window has edges a double holds; the last one tried is the best there is.
    if (!std::isfinite(centreU - windowWidth / 2) || !std::isfinite(centreU + windowWidth / 2) ||
        !std::isfinite(centreV - windowHeight / 2) || !std::isfinite(centreV + windowHeight / 2))
      break;
    const int decimals = DecimalsFor(windowWidth);
    const double windowCentreU = centreU + windowWidth * (1 - usable) / 2;
    const double x1 = RoundDown(windowCentreU - windowWidth / 2, decimals);
    const double x2 = RoundUp(windowCentreU + windowWidth / 2, decimals);
    const double y1 = RoundDown(centreV - windowHeight / 2, decimals);
    const ScaleTexts tried{PlainFixedText(x1, decimals), PlainFixedText(x2, decimals),
                           PlainFixedText(y1, decimals)};

    TDraw3D scratch;
    std::string top;
    try {
      top = SetY2(scratch, tried.X1, tried.X2, tried.Y1, clientWidth, clientHeight);
    } catch (const FloatFault&) {
      break;  // a top edge beyond the doubles
    }
    texts = tried;
    const double left = ParseNumber(tried.X1).Value;
    const double right = ParseNumber(tried.X2).Value;
    const double bottom = ParseNumber(tried.Y1).Value;
    const double topEdge = ParseNumber(top).Value;
    // A pixel to spare on each side: a point on the right or bottom edge itself rounds to one
    // pixel past the image.
    const double pixelU = (right - left) / clientWidth;
    const double pixelV = (topEdge - bottom) / clientHeight;
    if (left + pixelU < box.Left && right - pixelU * (1 + roomAtRight) > box.Right &&
        bottom + pixelV < box.Bottom && topEdge - pixelV > box.Top)
      break;
  }
  return texts;
}

int FitRoomAtRight(const PlotOptions& plot) {
  return plot.Axes && plot.Style != SurfaceStyle::kMesh ? kColourBarRoom : 0;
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
  // The whole mesh, hidden parts too; and hidden lines or a fill would draw past the collector.
  options.Plot.HiddenLines = false;
  options.Plot.Style = SurfaceStyle::kMesh;
  auto draw = std::make_unique<TDraw3D>();
  Render(*draw, anyWindow, options);
  return collector.Box();
}

}  // namespace graph3d
