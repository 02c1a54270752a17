// Filled surfaces, checked against a second computation: for sampled pixels, a ray from the eye
// through the pixel's centre meets the grid's triangles, and the nearest hit's height, through
// the palette, must be the pixel's colour. Then the lines over the fill, the colour bar and the
// SVG's embedded fill.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "colour_bar.h"
#include "colour_map.h"
#include "image_compare.h"
#include "render.h"
#include "surface_fill.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

Rgb PixelAt(const ImageBuffer& image, int x, int y) {
  const std::uint8_t* pixel = image.ScanLine(y) + 3 * x;
  return {pixel[2], pixel[1], pixel[0]};
}

bool SameColour(Rgb a, Rgb b) {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

constexpr Rgb kWhite{255, 255, 255};

// Keeps every curve the run completes, drawing nothing.
class CurveRecorder final : public CurveDrawer {
 public:
  void DrawCurve(TDraw3D& /*draw*/, const TCurve& points, int count) override {
    curves.emplace_back(points.begin(), points.begin() + count);
  }
  std::vector<std::vector<TPoint3D>> curves;
};

struct View {
  const char* name;
  const char* function;
  const char* alfa;
  const char* beta;
  const char* distance;
  int mesh;
  ProjectionKind projection = ProjectionKind::kCentral;
};

void PrintTo(const View& view, std::ostream* out) {
  *out << view.name;
}

PanelTexts Panel(const View& view) {
  PanelTexts texts;
  texts.Rov = view.function;
  texts.Alfa = view.alfa;
  texts.Beta = view.beta;
  texts.D = view.distance;
  return texts;
}

RenderOptions Options(int mesh, SurfaceStyle style, CurveDrawer* drawer = nullptr) {
  RenderOptions options;
  options.DeriveTopEdge = true;
  options.Plot.MeshDivisions = mesh;
  options.Plot.Style = style;
  options.Plot.Drawer = drawer;
  return options;
}

// The curves of constant x the run completed: the plain run's curves up to the first whose
// points do not share their x.
std::vector<std::vector<TPoint3D>> FirstFamily(const View& view) {
  CurveRecorder recorder;
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options = Options(view.mesh, SurfaceStyle::kMesh, &recorder);
  options.Plot.Projection = view.projection;
  Render(*draw, Panel(view), options);
  std::vector<std::vector<TPoint3D>> family;
  for (const auto& curve : recorder.curves) {
    if (curve.size() > 1 && curve[1].X != curve[0].X) break;
    family.push_back(curve);
  }
  return family;
}

struct Triangle {
  TPoint3D a, b, c;
};

std::vector<Triangle> Triangles(const std::vector<std::vector<TPoint3D>>& family) {
  std::vector<Triangle> triangles;
  for (std::size_t i = 0; i + 1 < family.size(); ++i) {
    const std::size_t shared = std::min(family[i].size(), family[i + 1].size());
    for (std::size_t j = 0; j + 1 < shared; ++j) {
      const TPoint3D& p00 = family[i][j];
      const TPoint3D& p01 = family[i][j + 1];
      const TPoint3D& p10 = family[i + 1][j];
      const TPoint3D& p11 = family[i + 1][j + 1];
      triangles.push_back({p00, p10, p11});
      triangles.push_back({p00, p11, p01});
    }
  }
  return triangles;
}

enum class RayAnswer { kMiss, kHit, kUnsure };

// The ray from the eye through the pixel centre (x, y), whose unrounded image coordinates are x
// and y, against every triangle (Moeller and Trumbore); in parallel projection the ray runs along
// the normal from far on the eye's side. Unsure where the nearest hit is within a
// hair of an edge or of another hit, since either triangle may then win.
RayAnswer CastRay(const TDraw3D& draw, const std::vector<Triangle>& triangles, int x, int y,
                  double& height) {
  const double u = (x - draw.ShiftX) / draw.ScaleX;
  const double v = (draw.ShiftY - y) / draw.ScaleY;
  // The plane point q with U q = u, V q = v and Normal q = 0 (the plane holds the origin), by
  // Cramer's rule: the plane's axes need not be square to each other.
  const double rows[3][3] = {
      {draw.Basis[0][kPlaneU], draw.Basis[1][kPlaneU], draw.Basis[2][kPlaneU]},
      {draw.Basis[0][kPlaneV], draw.Basis[1][kPlaneV], draw.Basis[2][kPlaneV]},
      {draw.Normal.X, draw.Normal.Y, draw.Normal.Z}};
  const double rhs[3] = {u, v, 0.0};
  const auto determinant = [](const double(&m)[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  };
  const double whole = determinant(rows);
  double onPlane[3];
  for (int column = 0; column < 3; ++column) {
    double replaced[3][3];
    for (int r = 0; r < 3; ++r)
      for (int k = 0; k < 3; ++k)
        replaced[r][k] = k == column ? rhs[r] : rows[r][k];
    onPlane[column] = determinant(replaced) / whole;
  }
  const bool parallel = ParallelProjection(draw);
  constexpr double kFar = 1e3;
  const double eye[3] = {
      parallel ? onPlane[0] + kFar * draw.Normal.X : draw.Center.X,
      parallel ? onPlane[1] + kFar * draw.Normal.Y : draw.Center.Y,
      parallel ? onPlane[2] + kFar * draw.Normal.Z : draw.Center.Z,
  };
  const double d[3] = {onPlane[0] - eye[0], onPlane[1] - eye[1], onPlane[2] - eye[2]};
  constexpr double kEdge = 1e-6;
  double nearest = std::numeric_limits<double>::infinity();
  double nearestEdge = std::numeric_limits<double>::infinity();
  double second = std::numeric_limits<double>::infinity();
  for (const Triangle& t : triangles) {
    const double e1[3] = {t.b.X - t.a.X, t.b.Y - t.a.Y, t.b.Z - t.a.Z};
    const double e2[3] = {t.c.X - t.a.X, t.c.Y - t.a.Y, t.c.Z - t.a.Z};
    const double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                         d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::fabs(det) < 1e-300) continue;
    const double s[3] = {eye[0] - t.a.X, eye[1] - t.a.Y, eye[2] - t.a.Z};
    const double b1 = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                         s[0] * e1[1] - s[1] * e1[0]};
    const double b2 = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    const double along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    const double least = std::min({b1, b2, 1.0 - b1 - b2});
    if (least < -kEdge || !(along > 0.0)) continue;
    if (least < kEdge) {
      nearestEdge = std::min(nearestEdge, along);
      continue;
    }
    if (along < nearest) {
      second = nearest;
      nearest = along;
      height = t.a.Z + b1 * e1[2] + b2 * e2[2];
    } else {
      second = std::min(second, along);
    }
  }
  if (!std::isfinite(nearest))
    return std::isfinite(nearestEdge) ? RayAnswer::kUnsure : RayAnswer::kMiss;
  if (nearestEdge < nearest * (1 + 1e-5) || second < nearest * (1 + 1e-5))
    return RayAnswer::kUnsure;
  return RayAnswer::kHit;
}

class FilledPixels : public testing::TestWithParam<View> {};

TEST_P(FilledPixels, AreTheHeightSeenThroughTheirCentres) {
  const View& view = GetParam();
  const std::vector<std::vector<TPoint3D>> family = FirstFamily(view);
  ASSERT_GE(family.size(), 2u);
  const std::vector<Triangle> triangles = Triangles(family);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const auto& curve : family)
    for (const TPoint3D& p : curve) {
      low = std::min(low, p.Z);
      high = std::max(high, p.Z);
    }
  const ColourScale scale{low, high, Palette::kViridis};

  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options = Options(view.mesh, SurfaceStyle::kFilled);
  options.Plot.Projection = view.projection;
  Render(*draw, Panel(view), options);
  int hits = 0, misses = 0;
  for (int y = 1; y < draw->Image.Height(); y += 6) {
    for (int x = 2; x < draw->Image.Width(); x += 6) {
      double height = 0.0;
      const RayAnswer answer = CastRay(*draw, triangles, x, y, height);
      if (answer == RayAnswer::kUnsure) continue;
      const Rgb seen = PixelAt(draw->Image, x, y);
      if (answer == RayAnswer::kMiss) {
        ++misses;
        EXPECT_TRUE(SameColour(seen, kWhite)) << "pixel " << x << ", " << y << " should be empty";
        continue;
      }
      // Where the height rounds to an entry by a hair, the other rounding is as right.
      const double exact = scale.Fraction(height) * (kPaletteSize - 1);
      if (std::fabs(exact - std::floor(exact) - 0.5) < 1e-6) continue;
      ++hits;
      const Rgb expected = scale.ColourOf(height);
      EXPECT_TRUE(SameColour(seen, expected))
          << "pixel " << x << ", " << y << ": height " << height << " wants entry "
          << PaletteIndex(scale.Fraction(height)) << ", image has " << int(seen.Red) << ","
          << int(seen.Green) << "," << int(seen.Blue);
      if (HasFailure()) return;
    }
  }
  // Enough of both to mean something.
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 30);
}

// Ridges that hide the valleys behind them.
const View kFoldedOverItself{"FoldedOverItself", "sin(3*x)*cos(2*y)", "20", "12", "7", 20};
// The eye at height 0.5 over the domain, cells around it behind it.
const View kEyeInsideTheDomain{"EyeInsideTheDomain", "exp(-x^2-y^2)/4", "30", "30", "1", 20};
const View kParallelFoldFromBelow{
    "ParallelFoldFromBelow", "sin(3*x)*cos(2*y)", "20", "-25", "7", 20, ProjectionKind::kParallel};

INSTANTIATE_TEST_SUITE_P(
    Views, FilledPixels,
    testing::Values(View{"SaddleFromAbove", "x^2-y^2", "30", "30", "9", 20},
                    View{"SaddleFromBelow", "x^2-y^2", "30", "-35", "9", 20}, kFoldedOverItself,
                    kEyeInsideTheDomain,
                    // Only the curves before x = 0 exist.
                    View{"FailsPartWay", "1/x", "30", "30", "7", 40},
                    // The eye infinitely far: the height is affine across each triangle.
                    View{"ParallelSaddle", "x^2-y^2", "30", "30", "9", 20,
                         ProjectionKind::kParallel},
                    kParallelFoldFromBelow),
    [](const testing::TestParamInfo<View>& info) { return info.param.name; });

// The fill made with the hidden lines' depth in one pass, against each made alone: the same
// depth at every pixel and the same painted pixels, shaded so that each pixel's triangle counts,
// on any number of threads.
// The views clip cells at the eye, throw corners far beyond the image, turn cells edge-on and
// shrink them below a pixel.
class SharedPass : public testing::TestWithParam<View> {};

TEST_P(SharedPass, GivesTheDepthAndTheFillOfSeparatePasses) {
  const View& view = GetParam();
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options = Options(view.mesh, SurfaceStyle::kMesh);
  options.Plot.Projection = view.projection;
  Render(*draw, Panel(view), options);  // leaves its view in draw
  SurfaceGrid grid;
  for (const std::vector<TPoint3D>& curve : FirstFamily(view)) {
    TCurve points{};
    std::copy(curve.begin(), curve.end(), points.begin());
    grid.AddCurve(points, static_cast<int>(curve.size()));
  }
  ASSERT_GE(grid.Counts.size(), 2u);
  const std::span<const SurfaceGrid> grids(&grid, 1);
  const ColourScale scale = [&] {
    const ZRange range = HeightRange(grid);
    return ColourScale{range.Low, range.High, Palette::kTurbo};
  }();
  const int strips = static_cast<int>(grid.Counts.size()) - 1;
  const int width = draw->Image.Width();
  const int height = draw->Image.Height();
  std::optional<ImageBuffer> oneThread;
  for (const int threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);
    std::optional<SurfaceDepth> shared;
    SurfaceFill together(*draw, grids, scale, threads, &shared);
    ASSERT_TRUE(shared.has_value());
    const SurfaceDepth alone(*draw, grids, threads);
    int covered = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(shared->At(x, y), alone.At(x, y)) << "depth at " << x << ", " << y;
        covered += alone.At(x, y) > 0.0f;
      }
    EXPECT_GT(covered, 1000);

    SurfaceFill apart(*draw, grids, scale, threads);
    ClearImage(*draw, 255, 255, 255);
    together.PaintStrips(*draw, 0, 0, strips, true, nullptr, threads);
    const ImageBuffer first = draw->Image;
    ClearImage(*draw, 255, 255, 255);
    apart.PaintStrips(*draw, 0, 0, strips, true, nullptr, threads);
    EXPECT_TRUE(SameImage(first, draw->Image));
    // However the threads share the work, the pixels are one thread's.
    if (!oneThread) oneThread = first;
    EXPECT_TRUE(SameImage(*oneThread, first));
  }

  // Strips painted at once, a frame's way, as strip by strip, a Start's: of the first grid or
  // of a second one above it, all of them or a part.
  std::vector<SurfaceGrid> both(2);
  for (std::size_t g = 0; g < both.size(); ++g)
    for (const std::vector<TPoint3D>& curve : FirstFamily(view)) {
      TCurve points{};
      for (std::size_t k = 0; k < curve.size(); ++k)
        points[k] = {curve[k].X, curve[k].Y, curve[k].Z + 0.25 * static_cast<double>(g)};
      both[g].AddCurve(points, static_cast<int>(curve.size()));
    }
  struct Range {
    int Grid, First, End;
  };
  int painted = 0;
  for (const Range range : {Range{0, 0, strips}, Range{1, strips / 3, 2 * strips / 3},
                            Range{1, 0, strips}, Range{0, 1, strips - 1}}) {
    SCOPED_TRACE(testing::Message()
                 << "grid " << range.Grid << ", strips " << range.First << " to " << range.End);
    SurfaceFill atOnce(*draw, both, scale, 2);
    FillLayer atOnceLayer;
    ClearImage(*draw, 255, 255, 255);
    atOnce.PaintStrips(*draw, range.Grid, range.First, range.End, false, &atOnceLayer, 2);
    const ImageBuffer image = draw->Image;
    SurfaceFill oneByOne(*draw, both, scale, 2);
    FillLayer oneByOneLayer;
    ClearImage(*draw, 255, 255, 255);
    for (int strip = range.First; strip < range.End; ++strip)
      oneByOne.PaintStrip(*draw, range.Grid, strip, false, &oneByOneLayer);
    EXPECT_TRUE(SameImage(image, draw->Image));
    EXPECT_EQ(atOnceLayer.Rgba, oneByOneLayer.Rgba);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        painted += !SameColour(PixelAt(image, x, y), kWhite);
  }
  EXPECT_GT(painted, 1000);
}

INSTANTIATE_TEST_SUITE_P(Views, SharedPass,
                         testing::Values(View{"Default", "exp(-x^2-y^2)", "30", "30", "9", 40},
                                         kFoldedOverItself, kEyeInsideTheDomain,
                                         // Cells seen nearly edge-on, from just above their plane.
                                         View{"Grazing", "x/1000", "30", "2", "9", 40},
                                         // Below a pixel each: most hold no centre.
                                         View{"Fine", "sin(3*x)*cos(2*y)", "40", "25", "9", 320},
                                         kParallelFoldFromBelow),
                         [](const testing::TestParamInfo<View>& info) { return info.param.name; });

TEST(FlatSurface, TakesTheMiddleEntryEverywhere) {
  auto draw = std::make_unique<TDraw3D>();
  PanelTexts texts;
  texts.Rov = "1";
  Render(*draw, texts, Options(40, SurfaceStyle::kFilled));
  const Rgb middle = PaletteColours(Palette::kViridis)[PaletteIndex(0.5)];
  int filled = 0;
  for (int y = 0; y < draw->Image.Height(); ++y)
    for (int x = 0; x < draw->Image.Width(); ++x) {
      const Rgb seen = PixelAt(draw->Image, x, y);
      if (SameColour(seen, kWhite)) continue;
      ++filled;
      ASSERT_TRUE(SameColour(seen, middle)) << x << ", " << y;
    }
  EXPECT_GT(filled, 10000);
}

// The surface style's lines are the hidden-line mesh's pixels, in the lines' colour; nothing of
// the mesh shows where the hidden-line picture has none.
TEST(SurfaceLines, AreTheHiddenLinePixelsOverTheFill) {
  for (const char* function : {"exp(-x^2-y^2)", "sin(2*x)*cos(2*y)/2"}) {
    SCOPED_TRACE(function);
    PanelTexts texts;
    texts.Rov = function;
    auto hidden = std::make_unique<TDraw3D>();
    RenderOptions plain = Options(40, SurfaceStyle::kMesh);
    plain.Plot.HiddenLines = true;
    Render(*hidden, texts, plain);
    auto surface = std::make_unique<TDraw3D>();
    Render(*surface, texts, Options(40, SurfaceStyle::kSurface));
    int lines = 0;
    for (int y = 0; y < surface->Image.Height(); ++y)
      for (int x = 0; x < surface->Image.Width(); ++x) {
        const bool red = SameColour(PixelAt(hidden->Image, x, y), {255, 0, 0});
        const bool line = SameColour(PixelAt(surface->Image, x, y), kSurfaceLineColour);
        ASSERT_EQ(red, line) << x << ", " << y;
        lines += line;
      }
    EXPECT_GT(lines, 1000);
  }
}

// An error or a fault (exp overflowing) part way ends the run as the mesh's ends; equal limits
// (nothing evaluated) and a reversed domain (curves of one point, no cells) fill nothing and do
// not fail.
TEST(FilledRuns, EndAsTheMeshRunsEnd) {
  struct Case {
    const char* function;
    const char* boundY2;
    int mesh;
  } cases[] = {
      {"1/x", "2", 40}, {"exq(x)", "2", 40}, {"fa(x*100)", "2", 40}, {"exp(x*400)", "2", 40},
      {"x", "-2", 40},  {"x", "-3", 40},     {"y", "2", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    PanelTexts texts;
    texts.Rov = c.function;
    texts.BoundY2 = c.boundY2;
    auto mesh = std::make_unique<TDraw3D>();
    const RenderOutcome meshOutcome = Render(*mesh, texts, Options(c.mesh, SurfaceStyle::kMesh));
    for (const SurfaceStyle style : {SurfaceStyle::kSurface, SurfaceStyle::kFilled}) {
      auto draw = std::make_unique<TDraw3D>();
      RenderOptions options = Options(c.mesh, style);
      options.Plot.Axes = true;
      const RenderOutcome outcome = Render(*draw, texts, options);
      EXPECT_EQ(outcome.Ending, meshOutcome.Ending);
      EXPECT_EQ(outcome.Text, meshOutcome.Text);
      EXPECT_EQ(outcome.CompletedCurves, meshOutcome.CompletedCurves);
    }
  }
}

TEST(ColourBar, TicksSitAtTheirValuesColours) {
  struct Case {
    double low, high;
  } cases[] = {{0.0, 1.0}, {-0.93, 0.41}, {1250.0, 1320.0}, {2.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    const ColourScale scale{c.low, c.high, Palette::kTurbo};
    const ColourBarPicture bar = LayOutColourBar(kViewWidth, kViewHeight, scale);
    ASSERT_FALSE(bar.Empty());
    ASSERT_GE(bar.Labels.size(), 3u);
    EXPECT_GE(bar.Ground.Left, kViewWidth - kColourBarRoom);
    EXPECT_LE(bar.Ground.Left + bar.Ground.Width, kViewWidth);
    const double flatMiddle = c.low;
    int previousY = kViewHeight;
    for (const AxesLabel& label : bar.Labels) {
      const double value = std::stod(label.Text);
      // Each text beside the row whose colour is its value's, higher values higher up.
      const int row = (label.Top + label.Bottom) / 2;
      EXPECT_LT(row, previousY);
      previousY = row;
      const double t = c.high > c.low ? (value - c.low) / (c.high - c.low)
                                      : 0.5 + (value - flatMiddle) / (bar.High - bar.Low);
      EXPECT_NEAR(bar.IndexAtRow(std::clamp(row, bar.Top, bar.Top + bar.Height - 1)),
                  PaletteIndex(t), 2)
          << label.Text;
      EXPECT_LE(label.Right, kViewWidth);
    }
    // The top and bottom rows are the palette's ends.
    EXPECT_EQ(bar.IndexAtRow(bar.Top), kPaletteSize - 1);
    EXPECT_EQ(bar.IndexAtRow(bar.Top + bar.Height - 1), 0);
    auto draw = std::make_unique<TDraw3D>();
    SetImageSize(*draw, kViewWidth, kViewHeight);
    ClearImage(*draw, 0, 0, 0);
    PaintColourBar(*draw, bar);
    for (int y = bar.Top; y < bar.Top + bar.Height; y += 7)
      ASSERT_TRUE(SameColour(PixelAt(draw->Image, bar.Left + bar.Width / 2, y),
                             PaletteColours(Palette::kTurbo)[bar.IndexAtRow(y)]));
  }
}

TEST(ColourBar, ComesWithAxesOnAFilledStyleOnly) {
  const auto barPixels = [](SurfaceStyle style, bool axes) {
    auto draw = std::make_unique<TDraw3D>();
    RenderOptions options = Options(40, style);
    options.Plot.Axes = axes;
    Render(*draw, PanelTexts{}, options);
    const ColourBarPicture bar =
        LayOutColourBar(kViewWidth, kViewHeight, ColourScale{0.0, 1.0, Palette::kViridis});
    int matching = 0;
    for (int y = bar.Top; y < bar.Top + bar.Height; ++y)
      matching += SameColour(PixelAt(draw->Image, bar.Left + 1, y),
                             PaletteColours(Palette::kViridis)[bar.IndexAtRow(y)]);
    return matching;
  };
  EXPECT_GT(barPixels(SurfaceStyle::kSurface, true), 300);
  EXPECT_GT(barPixels(SurfaceStyle::kFilled, true), 300);
  EXPECT_EQ(barPixels(SurfaceStyle::kFilled, false), 0);
  EXPECT_EQ(barPixels(SurfaceStyle::kMesh, true), 0);
}

// The PNG inside an SVG, decoded.
struct DecodedImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

DecodedImage EmbeddedImage(const std::string& svg) {
  const std::string marker = "data:image/png;base64,";
  const std::size_t start = svg.find(marker);
  DecodedImage image;
  if (start == std::string::npos) return image;
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (std::size_t i = start + marker.size(); i < svg.size() && svg[i] != '"'; ++i) {
    const char c = svg[i];
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    if (c >= '0' && c <= '9') value = c - '0' + 52;
    if (c == '+') value = 62;
    if (c == '/') value = 63;
    if (value < 0) continue;
    group = group << 6 | value;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>(group >> bits & 255);
    }
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return image;
  png.format = PNG_FORMAT_RGBA;
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) return {};
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  return image;
}

TEST(SvgFill, IsTheRastersFillPixelForPixel) {
  struct Case {
    const char* function;
    int mesh;
    bool shade;
    Palette palette;
  } cases[] = {{"sin(x)*cos(y)", 40, false, Palette::kViridis},
               {"exp(-x^2-y^2)", 80, true, Palette::kCividis}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    PanelTexts texts;
    texts.Rov = c.function;
    VectorPicture vector;
    VectorRecorder recorder(vector);
    RenderOptions options = Options(c.mesh, SurfaceStyle::kFilled, &recorder);
    options.Plot.Shade = c.shade;
    options.Plot.Colours = c.palette;
    auto draw = std::make_unique<TDraw3D>();
    Render(*draw, texts, options);
    const DecodedImage image = EmbeddedImage(SvgText(vector));
    ASSERT_EQ(image.width, draw->Image.Width());
    ASSERT_EQ(image.height, draw->Image.Height());
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p =
            image.rgba.data() + 4 * (static_cast<std::size_t>(y) * image.width + x);
        const Rgb raster = PixelAt(draw->Image, x, y);
        if (p[3] == 0) {
          ASSERT_TRUE(SameColour(raster, kWhite)) << x << ", " << y;
        } else {
          ASSERT_EQ(p[3], 255);
          ASSERT_TRUE(SameColour(raster, {p[0], p[1], p[2]})) << x << ", " << y;
        }
      }
  }
}

TEST(SvgFill, StaysUnderAMegabyteAtMesh320) {
  VectorPicture vector;
  VectorRecorder recorder(vector);
  PanelTexts texts;
  texts.Rov = "sin(x)*cos(y)";
  RenderOptions options = Options(320, SurfaceStyle::kFilled, &recorder);
  options.Plot.Axes = true;
  auto draw = std::make_unique<TDraw3D>();
  Render(*draw, texts, options);
  const std::string svg = SvgText(vector);
  EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos);
  EXPECT_LT(svg.size(), 1000000u);
}

// A grid folded onto itself, seen straight down in parallel projection, ties every pixel
// between the strips of its first and its second half. However many threads share the strips,
// each tie goes to the first strip in the run's order, as one thread gives it.
TEST(FilledPixels, TiesGoToTheFirstTriangleOnAnyNumberOfThreads) {
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, 200, 200);
  draw->ProjKind = static_cast<std::uint8_t>(ProjectionKind::kParallel);
  draw->Normal = {0, 0, 1};
  draw->Basis[kAxisX][kPlaneU] = 1;
  draw->Basis[kAxisY][kPlaneV] = 1;
  draw->ScaleX = draw->ScaleY = 90;
  draw->ShiftX = 10;
  draw->ShiftY = 190;
  const ColourScale scale{.Low = 0.0, .High = 1.0};
  const auto painted = [&draw] {
    int count = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const Rgb c = PixelAt(draw->Image, x, y);
        count += c.Red != 255 || c.Green != 255 || c.Blue != 255;
      }
    return count;
  };
  // A fine grid's strips are shared among the threads, a coarse one's rows (up to 65,536
  // triangles).
  for (const int points : {200, 20}) {
    // Curve i at x = (i mod 100) / 50: the curves from 100 on lie on those before, at one
    // height.
    SurfaceGrid grid;
    for (int i = 0; i < 200; ++i) {
      TCurve curve{};
      for (int k = 0; k < points; ++k)
        curve[k] = {(i % 100) * 0.02, k * 0.02 * 100 / points, 0.5};
      grid.AddCurve(curve, points);
    }
    // Which thread takes which strips is a matter of timing: several rounds.
    for (const int threads : {1, 2, 3})
      for (int round = 0; round < (threads == 1 ? 1 : 40); ++round) {
        SCOPED_TRACE(testing::Message()
                     << points << " points a curve, " << threads << " threads, round " << round);
        SurfaceFill fill(*draw, std::span<const SurfaceGrid>(&grid, 1), scale, threads);
        ClearImage(*draw, 255, 255, 255);
        fill.PaintStrip(*draw, 0, 0, false, nullptr);
        const int first = painted();
        EXPECT_GT(first, 200);
        // Strip 100 lies on strip 0 and comes after it: it wins nothing.
        fill.PaintStrip(*draw, 0, 100, false, nullptr);
        EXPECT_EQ(painted(), first);
      }
  }
}

TEST(Names, OfStylesAndPalettesReadBack) {
  for (const SurfaceStyle style : kSurfaceStyles) {
    SurfaceStyle read = SurfaceStyle::kMesh;
    EXPECT_TRUE(SurfaceStyleFromName(SurfaceStyleName(style), read));
    EXPECT_EQ(read, style);
  }
  for (const Palette palette : kPalettes) {
    Palette read = Palette::kGrey;
    EXPECT_TRUE(PaletteFromName(PaletteName(palette), read));
    EXPECT_EQ(read, palette);
  }
  SurfaceStyle style;
  Palette palette;
  for (const char* bad : {"", "Surface", "mesh ", "gray", "jet"}) {
    EXPECT_FALSE(SurfaceStyleFromName(bad, style)) << bad;
    EXPECT_FALSE(PaletteFromName(bad, palette)) << bad;
  }
}

}  // namespace
}  // namespace graph3d
