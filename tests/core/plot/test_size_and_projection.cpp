// Pictures of any size: the run maps the Scale onto the image it is given, and the top edge
// follows the image's proportions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image_compare.h"
#include "number_text.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Records the points of every curve and draws it as the run would.
class CurveRecorder final : public CurveDrawer {
 public:
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override {
    curves.emplace_back(points.begin(), points.begin() + count);
    DrawPolyline(draw, points, static_cast<std::uint16_t>(count), draw.PenRed, draw.PenGreen,
                 draw.PenBlue);
  }
  std::vector<std::vector<TPoint3D>> curves;
};

// The eye of the horizontal and vertical angles (degrees) from the closed forms: the normal
// toward the eye and the plane's right and upward axes.
struct Eye {
  double normal[3];
  double right[3];
  double up[3];
};

Eye EyeOf(double alfaDegrees, double betaDegrees) {
  const double a = alfaDegrees * kPi / 180;
  const double b = betaDegrees * kPi / 180;
  return {{std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)},
          {-std::sin(a), std::cos(a), 0},
          {-std::cos(a) * std::sin(b), -std::sin(a) * std::sin(b), std::cos(b)}};
}

double Dot(const double axis[3], const TPoint3D& p) {
  return axis[0] * p.X + axis[1] * p.Y + axis[2] * p.Z;
}

// The plane window [x1, x2] x [y1, y2] on a width x height image: u = x1 at the left edge of
// column 0, v = y2 at the top edge of row 0, both rounded to the nearest pixel.
struct Window {
  double x1, x2, y1, y2;
  int width, height;
};

TPixelPoint PixelOf(const Window& w, double u, double v) {
  return {static_cast<std::int32_t>(std::nearbyint((u - w.x1) * w.width / (w.x2 - w.x1))),
          static_cast<std::int32_t>(std::nearbyint((w.y2 - v) * w.height / (w.y2 - w.y1)))};
}

// Central projection from the eye at distance d: the ray to the point meets the plane through
// the origin at d / (d - n.p) of the point's own plane coordinates.
TPixelPoint CentralPixel(const Eye& eye, double d, const Window& w, const TPoint3D& p) {
  const double t = d / (d - Dot(eye.normal, p));
  return PixelOf(w, t * Dot(eye.right, p), t * Dot(eye.up, p));
}

struct RedTarget {
  ImageBuffer& image;
  std::uint8_t* Row(std::int32_t y) { return image.ScanLine(y); }
  void Set(std::uint8_t* row, std::int32_t x) {
    row[3 * x] = 0;
    row[3 * x + 1] = 0;
    row[3 * x + 2] = 255;
  }
};

// The recorded curves drawn again, their points placed by pixelOf.
template <class PixelOf>
ImageBuffer Redrawn(const std::vector<std::vector<TPoint3D>>& curves, int width, int height,
                    PixelOf pixelOf) {
  TDraw3D white;
  SetImageSize(white, width, height);
  ClearImage(white, 255, 255, 255);
  ImageBuffer image = white.Image;
  RedTarget target{image};
  for (const std::vector<TPoint3D>& curve : curves)
    for (std::size_t k = 0; k + 1 < curve.size(); ++k)
      RasterizeLine(target, width, height, pixelOf(curve[k]), pixelOf(curve[k + 1]));
  return image;
}

TEST(PictureSize, MeshMapsOntoTheImageOfEachSize) {
  struct Case {
    const char* name;
    int width;
    int height;
    const char* top;  // y1 + height * (x2 - x1) / width, to two decimals
  };
  const Case cases[] = {
      {"the classic view", 750, 500, "1.50"},
      {"small", 40, 30, "2.00"},
      {"wide", 1600, 300, "-1.38"},             // -2.5 + 1.125
      {"tall", 300, 1200, "21.50"},             // -2.5 + 24
      {"large", 3000, 2000, "1.50"},            // the classic proportions
      {"high definition", 1920, 1080, "0.88"},  // -2.5 + 3.375, the half rounded away from zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurveRecorder recorder;
    RenderOptions options;
    options.Size = {c.width, c.height};
    options.DeriveTopEdge = true;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    const RenderOutcome outcome = Render(*draw, PanelTexts(), options);
    ASSERT_EQ(outcome.Ending, RenderEnding::kDrawn);
    ASSERT_EQ(draw->Image.Width(), c.width);
    ASSERT_EQ(draw->Image.Height(), c.height);
    EXPECT_EQ(FormatFixed2(draw->Y2), c.top);
    ASSERT_EQ(recorder.curves.size(), 80u);

    const Window window{-3, 3, -2.5, ParseNumber(c.top).Value, c.width, c.height};
    const Eye eye = EyeOf(30, 30);
    const ImageBuffer expected = Redrawn(recorder.curves, c.width, c.height, [&](TPoint3D p) {
      return CentralPixel(eye, 7, window, p);
    });
    EXPECT_TRUE(SameImage(draw->Image, expected));
  }
}

// The top edge as typed is kept whatever the size; only the mapping follows the image.
TEST(PictureSize, GivenTopEdgeStays) {
  RenderOptions options;
  options.Size = {400, 400};
  auto draw = std::make_unique<TDraw3D>();
  PanelTexts texts;
  texts.Y2 = "3";
  ASSERT_EQ(Render(*draw, texts, options).Ending, RenderEnding::kDrawn);
  EXPECT_EQ(draw->Y2, 3.0);
  EXPECT_DOUBLE_EQ(draw->ScaleX, 400.0 / 6);
  EXPECT_DOUBLE_EQ(draw->ScaleY, 400.0 / 5.5);
}

TEST(PictureSize, SvgTakesTheImageSize) {
  VectorPicture picture;
  VectorRecorder recorder(picture);
  RenderOptions options;
  options.Size = {1024, 256};
  options.DeriveTopEdge = true;
  options.Plot.Drawer = &recorder;
  options.Plot.Axes = true;
  auto draw = std::make_unique<TDraw3D>();
  ASSERT_EQ(Render(*draw, PanelTexts(), options).Ending, RenderEnding::kDrawn);
  const std::string svg = SvgText(picture);
  EXPECT_NE(svg.find("width=\"1024\" height=\"256\" viewBox=\"0 0 1024 256\""), std::string::npos)
      << svg.substr(0, 300);
}

}  // namespace
}  // namespace graph3d
