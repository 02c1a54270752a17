// Pictures of any size: the run maps the Scale onto the image it is given, and the top edge
// follows the image's proportions. Parallel projection: the same picture plane, reached along
// its normal.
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

// Parallel projection: the point's own plane coordinates.
TPixelPoint ParallelPixel(const Eye& eye, const Window& w, const TPoint3D& p) {
  return PixelOf(w, Dot(eye.right, p), Dot(eye.up, p));
}

int PixelsDiffering(const ImageBuffer& a, const ImageBuffer& b) {
  int differing = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < 3 * a.Width(); x += 3)
      differing += a.ScanLine(y)[x] != b.ScanLine(y)[x] ||
                   a.ScanLine(y)[x + 1] != b.ScanLine(y)[x + 1] ||
                   a.ScanLine(y)[x + 2] != b.ScanLine(y)[x + 2];
  return differing;
}

struct Rendered {
  std::unique_ptr<TDraw3D> draw = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
  std::string svg;
};

Rendered RenderWith(const PanelTexts& texts, ProjectionKind projection, PlotOptions plot = {}) {
  Rendered rendered;
  VectorPicture picture;
  VectorRecorder recorder(picture);
  RenderOptions options;
  options.Plot = plot;
  options.Plot.Projection = projection;
  options.Plot.Drawer = &recorder;
  rendered.outcome = Render(*rendered.draw, texts, options);
  rendered.svg = SvgText(picture);
  return rendered;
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

TEST(ParallelProjection, MeshMapsAlongTheNormalOntoThePlane) {
  const struct {
    const char* alfa;
    const char* beta;
  } views[] = {{"35", "25"}, {"200", "60"}, {"300", "20"}};
  for (const auto& view : views) {
    SCOPED_TRACE(std::string(view.alfa) + ", " + view.beta);
    PanelTexts texts;
    texts.Alfa = view.alfa;
    texts.Beta = view.beta;
    CurveRecorder recorder;
    RenderOptions options;
    options.Plot.Projection = ProjectionKind::kParallel;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    ASSERT_EQ(Render(*draw, texts, options).Ending, RenderEnding::kDrawn);
    const Window window{-3, 3, -2.5, 1.5, 750, 500};
    const Eye eye = EyeOf(ParseNumber(view.alfa).Value, ParseNumber(view.beta).Value);
    const ImageBuffer expected = Redrawn(recorder.curves, 750, 500,
                                         [&](TPoint3D p) { return ParallelPixel(eye, window, p); });
    EXPECT_TRUE(SameImage(draw->Image, expected));
  }
}

// An eye ten million units away sees what parallel projection shows, axes included (they face
// the eye). The views are ones where no grid point falls on a pixel's edge: at 30 degrees the
// default grid has many exactly halfway between two pixels, and the far eye's millionths of a
// pixel decide them one way, rounding the other.
TEST(ParallelProjection, AgreesWithAFarEyeOnAllButAFewPixels) {
  const struct {
    const char* name;
    const char* function;
    const char* alfa;
    const char* beta;
    bool axes;
  } cases[] = {
      {"plain", "exp(-x^2-y^2)", "35", "25", false},
      {"from below", "sin(x)*cos(y)", "200", "-40", false},
      {"axes", "x*y/4", "35", "25", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    texts.Rov = c.function;
    texts.Alfa = c.alfa;
    texts.Beta = c.beta;
    PlotOptions plot;
    plot.Axes = c.axes;
    const Rendered parallel = RenderWith(texts, ProjectionKind::kParallel, plot);
    texts.D = "10000000";
    const Rendered far = RenderWith(texts, ProjectionKind::kCentral, plot);
    ASSERT_EQ(parallel.outcome.Ending, RenderEnding::kDrawn);
    ASSERT_EQ(far.outcome.Ending, RenderEnding::kDrawn);
    EXPECT_LE(PixelsDiffering(parallel.draw->Image, far.draw->Image), 5);
    // Not a picture that would agree with anything: the mesh is there.
    TDraw3D white;
    SetImageSize(white, 750, 500);
    ClearImage(white, 255, 255, 255);
    EXPECT_GT(PixelsDiffering(parallel.draw->Image, white.Image), 5000);
  }
}

// Hidden lines in parallel projection against rays cast along the normal: a point of the mesh is
// hidden when the ray from it toward the eye meets a cell of the surface. (A far eye is no
// reference here: at ten million units central projection's depth keys run out of precision.)
TEST(ParallelProjection, HiddenLinesAgreeWithRaysAlongTheNormal) {
  PanelTexts texts;
  texts.Rov = "sin(x*y)";
  texts.Alfa = "35";
  texts.Beta = "25";
  CurveRecorder recorder;
  RenderOptions options;
  options.Plot.Projection = ProjectionKind::kParallel;
  options.Plot.HiddenLines = true;
  auto hidden = std::make_unique<TDraw3D>();
  ASSERT_EQ(Render(*hidden, texts, options).Ending, RenderEnding::kDrawn);
  options.Plot.HiddenLines = false;
  options.Plot.Drawer = &recorder;
  auto plain = std::make_unique<TDraw3D>();
  ASSERT_EQ(Render(*plain, texts, options).Ending, RenderEnding::kDrawn);

  const Eye eye = EyeOf(35, 25);
  const Window window{-3, 3, -2.5, 1.5, 750, 500};
  // The surface as the run evaluated it: the first 40 curves, of constant x.
  const std::vector<std::vector<TPoint3D>> grid(recorder.curves.begin(),
                                                recorder.curves.begin() + 40);
  // How far toward the eye the ray from p first meets a cell; negative when it meets none.
  const auto rayHit = [&](const TPoint3D& p) {
    const double n[3] = {eye.normal[0], eye.normal[1], eye.normal[2]};
    double nearest = -1;
    const auto triangle = [&](const TPoint3D& a, const TPoint3D& b, const TPoint3D& c) {
      // Moeller and Trumbore.
      const double e1[3] = {b.X - a.X, b.Y - a.Y, b.Z - a.Z};
      const double e2[3] = {c.X - a.X, c.Y - a.Y, c.Z - a.Z};
      const double h[3] = {n[1] * e2[2] - n[2] * e2[1], n[2] * e2[0] - n[0] * e2[2],
                           n[0] * e2[1] - n[1] * e2[0]};
      const double det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
      if (std::fabs(det) < 1e-14) return;
      const double s[3] = {p.X - a.X, p.Y - a.Y, p.Z - a.Z};
      const double u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) / det;
      if (u < 0 || u > 1) return;
      const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                           s[0] * e1[1] - s[1] * e1[0]};
      const double v = (n[0] * q[0] + n[1] * q[1] + n[2] * q[2]) / det;
      if (v < 0 || u + v > 1) return;
      const double t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
      if (t > 0 && (nearest < 0 || t < nearest)) nearest = t;
    };
    for (std::size_t i = 0; i + 1 < grid.size(); ++i)
      for (std::size_t j = 0; j + 1 < std::min(grid[i].size(), grid[i + 1].size()); ++j) {
        triangle(grid[i][j], grid[i + 1][j], grid[i + 1][j + 1]);
        triangle(grid[i][j], grid[i + 1][j + 1], grid[i][j + 1]);
      }
    return nearest;
  };
  const auto red = [](const ImageBuffer& image, TPixelPoint pixel) {
    const std::uint8_t* p = image.ScanLine(pixel.Y) + 3 * pixel.X;
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
  };

  // A segment's pixels as the rasteriser walks them.
  struct PixelList {
    std::vector<TPixelPoint> pixels;
    std::int32_t Row(std::int32_t y) { return y; }
    void Set(std::int32_t y, std::int32_t x) { pixels.push_back({x, y}); }
  };
  // Segments whose three sample points are all hidden by more than half a unit (the depth buffer
  // pushes a cell seen edge-on back by its depth change over a pixel), or all in sight; a segment
  // counts as drawn when nearly all its pixels are red, since lines in front cross it here and
  // there.
  int hiddenSegments = 0, hiddenDrawn = 0, inSight = 0, inSightDrawn = 0;
  for (const std::vector<TPoint3D>& curve : recorder.curves)
    for (std::size_t k = 0; k + 1 < curve.size(); ++k) {
      const TPoint3D& a = curve[k];
      const TPoint3D& b = curve[k + 1];
      PixelList walk;
      RasterizeLine(walk, 750, 500, ParallelPixel(eye, window, a), ParallelPixel(eye, window, b));
      if (walk.pixels.size() < 4) continue;
      const TPoint3D middle{(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2};
      const double hits[3] = {rayHit(a), rayHit(middle), rayHit(b)};
      const bool hiddenAll = hits[0] > 0.5 && hits[1] > 0.5 && hits[2] > 0.5;
      const bool inSightAll = hits[0] < 0 && hits[1] < 0 && hits[2] < 0;
      if (!hiddenAll && !inSightAll) continue;
      std::size_t redPixels = 0;
      for (const TPixelPoint& pixel : walk.pixels)
        redPixels += red(hidden->Image, pixel);
      const bool drawn = redPixels * 10 >= walk.pixels.size() * 9;
      if (hiddenAll) {
        ++hiddenSegments;
        hiddenDrawn += drawn;
      } else {
        ++inSight;
        inSightDrawn += drawn;
      }
    }
  ASSERT_GT(hiddenSegments, 100);
  ASSERT_GT(inSight, 300);
  EXPECT_LE(hiddenDrawn, hiddenSegments / 50)
      << hiddenSegments << " " << hiddenDrawn << " " << inSight << " " << inSightDrawn;
  EXPECT_GE(inSightDrawn, inSight * 49 / 50);
}

// The distance field is not read: no text in it changes the picture or faults.
TEST(ParallelProjection, DistanceFieldIsNotRead) {
  const Rendered reference = RenderWith(PanelTexts(), ProjectionKind::kParallel);
  ASSERT_EQ(reference.outcome.Ending, RenderEnding::kDrawn);
  for (const char* distance : {"0", "-4", "1e400", "abc"}) {
    SCOPED_TRACE(distance);
    PanelTexts texts;
    texts.D = distance;
    const Rendered parallel = RenderWith(texts, ProjectionKind::kParallel);
    EXPECT_EQ(parallel.outcome.Ending, RenderEnding::kDrawn);
    EXPECT_TRUE(SameImage(parallel.draw->Image, reference.draw->Image));
    EXPECT_EQ(parallel.svg, reference.svg);
  }
  // Central projection reads it: the overflow faults.
  PanelTexts overflow;
  overflow.D = "1e400";
  EXPECT_EQ(RenderWith(overflow, ProjectionKind::kCentral).outcome.Ending, RenderEnding::kFault);
}

// The angles at which the viewing set-up faults fault in parallel projection too: they are the
// set-up's, not the distance's.
TEST(ParallelProjection, ViewingFaultsStay) {
  const struct {
    const char* alfa;
    const char* beta;
    const char* text;
  } cases[] = {{"0", "30", "Floating point division by zero."},
               {"30", "0", "Floating point division by zero."},
               {"270", "30", "Invalid floating point operation."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.alfa) + ", " + c.beta);
    PanelTexts texts;
    texts.Alfa = c.alfa;
    texts.Beta = c.beta;
    const Rendered parallel = RenderWith(texts, ProjectionKind::kParallel);
    EXPECT_EQ(parallel.outcome.Ending, RenderEnding::kFault);
    EXPECT_EQ(parallel.outcome.Text, c.text);
  }
}

}  // namespace
}  // namespace graph3d
