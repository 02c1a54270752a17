// Hidden lines and the mesh density, through the render: what disappears, what must stay, and
// that with both options at their defaults the pictures are the former ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fit.h"
#include "float_fault.h"
#include "hidden_lines.h"
#include "image_compare.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

std::uint64_t Fingerprint(const ImageBuffer& image) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over the pixel bytes
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int i = 0; i < 3 * image.Width(); ++i) {
      hash ^= row[i];
      hash *= 1099511628211ull;
    }
  }
  return hash;
}

struct Rendered {
  std::unique_ptr<TDraw3D> draw = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
};

PanelTexts Panel(const char* function, const char* alfa = "30", const char* beta = "30",
                 const char* distance = "7") {
  PanelTexts texts;
  texts.Rov = function;
  texts.Alfa = alfa;
  texts.Beta = beta;
  texts.D = distance;
  return texts;
}

Rendered RenderWith(const PanelTexts& texts, bool hidden, int mesh = 40,
                    CurveDrawer* drawer = nullptr) {
  Rendered rendered;
  RenderOptions options;
  options.DeriveTopEdge = true;
  options.Plot.HiddenLines = hidden;
  options.Plot.MeshDivisions = mesh;
  options.Plot.Drawer = drawer;
  rendered.outcome = Render(*rendered.draw, texts, options);
  return rendered;
}

// Pixels red in the plain picture and white with hidden lines; -1 if the hidden picture has a
// pixel the plain one lacks, or any colour but red and white.
int RemovedPixels(const ImageBuffer& plain, const ImageBuffer& hidden) {
  int removed = 0;
  for (int y = 0; y < plain.Height(); ++y) {
    for (int x = 0; x < plain.Width(); ++x) {
      if (IsRed(hidden, x, y) && IsRed(plain, x, y)) continue;
      if (IsWhite(hidden, x, y) && IsWhite(plain, x, y)) continue;
      if (IsWhite(hidden, x, y) && IsRed(plain, x, y)) {
        ++removed;
        continue;
      }
      return -1;
    }
  }
  return removed;
}

TPixelPoint PixelOf(const TDraw3D& draw, TPoint3D p) {
  return ProjectOnePoint(draw, p).Pixel;
}

// Pictures of the former program, before either option existed.
TEST(ShapeOptions, DefaultsGiveTheFormerPictures) {
  const struct Case {
    const char* function;
    const char* alfa;
    const char* beta;
    std::uint64_t fingerprint;
  } cases[] = {
      {"exp(-x^2-y^2)", "30", "30", 0xd19ba18d81883007ull},
      {"sin(x)*cos(y)", "60", "20", 0x09327dab112d853dull},
      {"1/x", "30", "30", 0x6ca02c9ea3a971f7ull},
      {"exp(-x^2-y^2)", "30", "-30", 0x69cf26e26e59ad29ull},
      {"x*y/2", "120", "45", 0x07f91d814953c2bfull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " at " + c.alfa + ", " + c.beta);
    const PanelTexts texts = Panel(c.function, c.alfa, c.beta);
    EXPECT_EQ(Fingerprint(RenderWith(texts, false).draw->Image), c.fingerprint);
    Rendered defaults;
    RenderOptions options;
    options.DeriveTopEdge = true;
    Render(*defaults.draw, texts, options);
    EXPECT_EQ(Fingerprint(defaults.draw->Image), c.fingerprint);
  }
}

// Whatever the panel, hidden lines end the run where it ended without them, after as many
// curves and with the same text, and only take pixels away.
TEST(HiddenLines, OnlyRemovePixelsAndEndWhereThePlainRunEnds) {
  const struct Case {
    const char* name;
    PanelTexts texts;
    int mesh;
    bool removes;  // some pixel is hidden
  } cases[] = {
      {"default bump", Panel("exp(-x^2-y^2)"), 40, true},
      {"ripple", Panel("sin(x)*cos(y)", "60", "20"), 80, true},
      {"coarse saddle from behind", Panel("x*y/2", "200", "15"), 10, true},
      // From below, the near slope's upper side shows only through the surface.
      {"bump from below", Panel("exp(-x^2-y^2)", "30", "-30"), 40, true},
      {"fine ripple", Panel("sin(3*x)*cos(3*y)", "30", "30"), 160, true},
      // The surface known by then is the back half, which hides none of its own curves.
      {"error after twenty curves", Panel("1/x"), 40, false},
      {"fault after thirty-eight curves", Panel("exp(400*x)*0+sin(3*x)*cos(3*y)"), 40, true},
      {"compile error", Panel("exq(x)"), 40, false},
      {"eye inside the domain", Panel("exp(-x^2-y^2)", "30", "30", "1.5"), 40, true},
      // A point next to the eye's plane projects beyond any pixel: the fault ends the run.
      {"eye below the surface", Panel("exp(-x^2-y^2)", "30", "30", "0.5"), 40, true},
      {"one cell", Panel("x", "30", "30"), 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered plain = RenderWith(c.texts, false, c.mesh);
    const Rendered hidden = RenderWith(c.texts, true, c.mesh);
    EXPECT_EQ(hidden.outcome.Ending, plain.outcome.Ending);
    EXPECT_EQ(hidden.outcome.Text, plain.outcome.Text);
    EXPECT_EQ(hidden.outcome.CompletedCurves, plain.outcome.CompletedCurves);
    const int removed = RemovedPixels(plain.draw->Image, hidden.draw->Image);
    EXPECT_GE(removed, 0);
    EXPECT_EQ(removed > 0, c.removes) << removed;
  }
}

// A flat or tilted plane hides nothing of itself, however fine the mesh and however low the
// eye: the tolerance keeps each line clear of its own cells.
TEST(HiddenLines, PlaneLosesNothing) {
  const struct Case {
    const char* function;
    const char* beta;
    int mesh;
  } cases[] = {
      {"0", "30", 40},       {"0", "30", 320}, {"x/4+y/8", "10", 40},
      {"x/4+y/8", "3", 160}, {"0", "-45", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " at " + c.beta + ", mesh " + std::to_string(c.mesh));
    const PanelTexts texts = Panel(c.function, "30", c.beta);
    EXPECT_EQ(Fingerprint(RenderWith(texts, true, c.mesh).draw->Image),
              Fingerprint(RenderWith(texts, false, c.mesh).draw->Image));
  }
}

// Seen from (cos 30, sin 30) above, points on the far side of the top disappear and the mesh's
// front edges, the curves x = 2 and y = 2, stay whole.
TEST(HiddenLines, BumpLosesItsBackSlopeAndKeepsItsFrontOutline) {
  const PanelTexts texts = Panel("exp(-x^2-y^2)");
  const Rendered plain = RenderWith(texts, false);
  const Rendered hidden = RenderWith(texts, true);
  EXPECT_GT(RemovedPixels(plain.draw->Image, hidden.draw->Image), 1000);

  const TDraw3D& draw = *hidden.draw;
  for (const auto& [x, y] : {std::pair{-0.5, -0.5}, {-0.8, -0.2}, {-0.6, -0.4}, {-0.4, 0.0}}) {
    SCOPED_TRACE(testing::Message() << "behind the top at " << x << ", " << y);
    const TPixelPoint pixel = PixelOf(draw, {x, y, std::exp(-x * x - y * y)});
    EXPECT_TRUE(IsRed(plain.draw->Image, pixel.X, pixel.Y));
    EXPECT_TRUE(IsWhite(hidden.draw->Image, pixel.X, pixel.Y));
  }

  // The front edges drawn alone, in the run's view.
  auto outline = std::make_unique<TDraw3D>(draw);
  ClearImage(*outline, 255, 255, 255);
  // The grid's last points are at 1.9: forty steps of 0.1 from -2 land just beyond 2.
  for (int k = 0; k + 1 < 40; ++k) {
    const double along = -2.0 + 0.1 * k;
    const double next = along + 0.1;
    const auto height = [](double x, double y) { return std::exp(-x * x - y * y); };
    DrawSegment(*outline, {1.9, along, height(1.9, along)}, {1.9, next, height(1.9, next)}, 255, 0,
                0);
    DrawSegment(*outline, {along, 1.9, height(along, 1.9)}, {next, 1.9, height(next, 1.9)}, 255, 0,
                0);
  }
  int outlinePixels = 0;
  int lost = 0;
  for (int y = 0; y < outline->Image.Height(); ++y) {
    for (int x = 0; x < outline->Image.Width(); ++x) {
      if (!IsRed(outline->Image, x, y)) continue;
      ++outlinePixels;
      if (!IsRed(hidden.draw->Image, x, y)) ++lost;
    }
  }
  EXPECT_GT(outlinePixels, 400);
  // The rounded front edge differs from the mesh's own points only in the last bits.
  EXPECT_LE(lost, outlinePixels / 100);
}

// From below, a dip is what a bump is from above: the far slope behind its lowest point goes.
TEST(HiddenLines, SeenFromBelowHidesTheOtherSide) {
  const PanelTexts dip = Panel("-exp(-x^2-y^2)", "30", "-30");
  const int dipRemoved =
      RemovedPixels(RenderWith(dip, false).draw->Image, RenderWith(dip, true).draw->Image);
  EXPECT_GT(dipRemoved, 1000);

  const Rendered rendered = RenderWith(dip, true);
  const TDraw3D& draw = *rendered.draw;
  const TPixelPoint behind = PixelOf(draw, {-0.5, -0.5, -std::exp(-0.5)});
  EXPECT_TRUE(IsWhite(draw.Image, behind.X, behind.Y));
  const TPixelPoint front = PixelOf(draw, {1.0, 1.0, -std::exp(-2.0)});
  EXPECT_TRUE(IsRed(draw.Image, front.X, front.Y));
}

// The eye at distance 1.5 stands inside the domain: part of the surface is behind it, where
// the plain run's pixels show the mirror of a segment, not the segment. Hidden lines draw
// nothing of a segment that reaches there, and the part in front keeps its shape.
TEST(HiddenLines, SurfaceCrossingTheEyePlane) {
  const PanelTexts texts = Panel("exp(-x^2-y^2)", "30", "30", "1.5");
  const Rendered hidden = RenderWith(texts, true);
  ASSERT_EQ(hidden.outcome.Ending, RenderEnding::kDrawn);
  const TDraw3D& draw = *hidden.draw;

  // Every segment of the mesh with both ends in front of the eye's plane, drawn plainly.
  const auto inFront = [&draw](TPoint3D p) {
    return draw.Normal.X * (draw.Center.X - p.X) + draw.Normal.Y * (draw.Center.Y - p.Y) +
               draw.Normal.Z * (draw.Center.Z - p.Z) >
           0.0;
  };
  auto front = std::make_unique<TDraw3D>(draw);
  ClearImage(*front, 255, 255, 255);
  int behindEye = 0;
  const auto point = [](double x, double y) { return TPoint3D{x, y, std::exp(-x * x - y * y)}; };
  for (int i = 0; i < 40; ++i) {
    for (int k = 0; k + 1 < 40; ++k) {
      const double fixed = -2.0 + 0.1 * i;
      const double a = -2.0 + 0.1 * k;
      const double b = a + 0.1;
      for (const auto& [p, q] : {std::pair{point(fixed, a), point(fixed, b)},
                                 std::pair{point(a, fixed), point(b, fixed)}}) {
        if (inFront(p) && inFront(q))
          DrawSegment(*front, p, q, 255, 0, 0);
        else
          ++behindEye;
      }
    }
  }
  ASSERT_GT(behindEye, 100);
  // Nothing drawn but parts of segments in front; a rounded pixel may land beside them.
  int strays = 0;
  int drawn = 0;
  for (int y = 0; y < draw.Image.Height(); ++y) {
    for (int x = 0; x < draw.Image.Width(); ++x) {
      if (!IsRed(draw.Image, x, y)) continue;
      ++drawn;
      if (!IsRed(front->Image, x, y)) ++strays;
    }
  }
  EXPECT_GT(drawn, 1000);
  EXPECT_LE(strays, drawn / 200);
}

// The SVG holds the visible parts of each segment: nothing changes where nothing is hidden,
// and where something is, the parts lie on the plain segments and are shorter in sum.
TEST(HiddenLines, SvgHoldsTheVisibleParts) {
  const auto svg = [](const PanelTexts& texts, bool hidden, VectorPicture& picture) {
    VectorRecorder recorder(picture);
    return RenderWith(texts, hidden, 40, &recorder);
  };
  {
    VectorPicture plain, hidden;
    const PanelTexts plane = Panel("x/4+y/8", "30", "10");
    svg(plane, false, plain);
    svg(plane, true, hidden);
    EXPECT_EQ(SvgText(hidden), SvgText(plain));
  }
  VectorPicture plain, hidden;
  const PanelTexts bump = Panel("exp(-x^2-y^2)");
  const Rendered plainRun = svg(bump, false, plain);
  const Rendered hiddenRun = svg(bump, true, hidden);
  // The raster is the one drawn without recording.
  EXPECT_EQ(Fingerprint(hiddenRun.draw->Image), Fingerprint(RenderWith(bump, true).draw->Image));
  ASSERT_EQ(hidden.Curves.size(), plain.Curves.size());

  const auto length = [](const VectorSegment& s) { return std::hypot(s.X2 - s.X1, s.Y2 - s.Y1); };
  double plainLength = 0.0;
  double hiddenLength = 0.0;
  int split = 0;
  for (std::size_t c = 0; c < plain.Curves.size(); ++c) {
    for (const VectorSegment& s : plain.Curves[c])
      plainLength += length(s);
    for (const VectorSegment& part : hidden.Curves[c]) {
      hiddenLength += length(part);
      // On some plain segment of the same curve, within its ends.
      bool onSegment = false;
      for (const VectorSegment& s : plain.Curves[c]) {
        const double cross1 = (s.X2 - s.X1) * (part.Y1 - s.Y1) - (s.Y2 - s.Y1) * (part.X1 - s.X1);
        const double cross2 = (s.X2 - s.X1) * (part.Y2 - s.Y1) - (s.Y2 - s.Y1) * (part.X2 - s.X1);
        const double within1 = (part.X1 - s.X1) * (s.X2 - s.X1) + (part.Y1 - s.Y1) * (s.Y2 - s.Y1);
        const double within2 = (part.X2 - s.X1) * (s.X2 - s.X1) + (part.Y2 - s.Y1) * (s.Y2 - s.Y1);
        const double squared = length(s) * length(s);
        if (std::fabs(cross1) <= 1e-9 * (squared + 1) &&
            std::fabs(cross2) <= 1e-9 * (squared + 1) && within1 >= -1e-9 &&
            within2 <= squared * (1 + 1e-9) && within1 <= within2) {
          onSegment = true;
          if (length(part) < length(s) - 1e-9) ++split;
          break;
        }
      }
      EXPECT_TRUE(onSegment) << "curve " << c;
    }
  }
  EXPECT_GT(split, 20);
  EXPECT_LT(hiddenLength, 0.97 * plainLength);
  EXPECT_GT(hiddenLength, 0.5 * plainLength);
}

// "Fit to Window" takes the whole mesh's box, hidden parts too: the same with the option on.
TEST(HiddenLines, FitSeesTheWholeMesh) {
  for (const PanelTexts& texts : {Panel("exp(-x^2-y^2)"), Panel("sin(x)*cos(y)", "60", "20")}) {
    SCOPED_TRACE(texts.Rov);
    PlotOptions plain;
    PlotOptions hidden;
    hidden.HiddenLines = true;
    const std::optional<PlaneBox> expected = ProjectedBox(texts, plain);
    const std::optional<PlaneBox> box = ProjectedBox(texts, hidden);
    ASSERT_TRUE(expected.has_value());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->Left, expected->Left);
    EXPECT_EQ(box->Right, expected->Right);
    EXPECT_EQ(box->Bottom, expected->Bottom);
    EXPECT_EQ(box->Top, expected->Top);
  }
}

// The window repaints only the boxes the image marks: every pixel a curve changes under hidden
// lines must lie in one of them when the run repaints.
class ChangeWatchingHost final : public PlotHost {
 public:
  ChangeWatchingHost(TDraw3D& draw, const PanelTexts& texts) : draw_(draw), texts_(texts) {}

  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  void RepaintImage() override {
    const std::vector<PixelRect> changed = draw_.Image.TakeChanged();
    const ImageBuffer& image = draw_.Image;
    for (int y = 0; y < image.Height(); ++y) {
      const std::uint8_t* row = image.ScanLine(y);
      std::uint8_t* before = shown_.data() + static_cast<std::size_t>(y) * 3 * image.Width();
      for (int x = 0; x < image.Width(); ++x) {
        if (std::equal(row + 3 * x, row + 3 * x + 3, before + 3 * x)) continue;
        const bool marked = std::any_of(changed.begin(), changed.end(), [x, y](const PixelRect& r) {
          return x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
        });
        if (!marked) ++unmarked;
        std::copy(row + 3 * x, row + 3 * x + 3, before + 3 * x);
      }
    }
    ++repaints;
  }
  bool ProcessMessages() override { return true; }
  void ShowError(const std::string&) override {}

  int repaints = 0;
  int unmarked = 0;

 private:
  TDraw3D& draw_;
  PanelTexts texts_;
  // What the window shows: white, as the run clears the image before its first repaint.
  std::vector<std::uint8_t> shown_ = std::vector<std::uint8_t>(3 * 750 * 500, 255);
};

TEST(HiddenLines, MarkWhatTheyDraw) {
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, 750, 500);
  ClearImage(*draw, 255, 255, 255);
  draw->Image.TakeChanged();
  ChangeWatchingHost host(*draw, Panel("sin(2*x)*cos(2*y)/2", "30", "20"));
  PlotBounds bounds;
  PlotOptions options;
  options.HiddenLines = true;
  options.MeshDivisions = 60;
  Plocha(*draw, bounds, host, options);
  EXPECT_EQ(host.repaints, 122);
  EXPECT_EQ(host.unmarked, 0);
}

// A Start while the run processes its messages: the nested run turns the view and draws the
// whole surface; the outer run then goes on in that view, as the plain mesh does, and hides its
// remaining curves and its axes against its surface seen from there. Outer and nested run plot
// the same surface, so the picture is that of the nested run alone.
class NestingHost final : public PlotHost {
 public:
  NestingHost(TDraw3D& draw, const PanelTexts& outer, const PanelTexts& nested,
              const PlotOptions& options, int nestAtCall)
      : draw_(draw), texts_(outer), nested_(nested), options_(options), nestAt_(nestAtCall) {}

  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  void RepaintImage() override {}
  bool ProcessMessages() override {
    if (++calls == nestAt_) {
      texts_ = nested_;
      PlotBounds bounds;
      Plocha(draw_, bounds, *this, options_);
    }
    return true;
  }
  void ShowError(const std::string&) override {}

  int calls = 0;

 private:
  TDraw3D& draw_;
  PanelTexts texts_;
  PanelTexts nested_;
  PlotOptions options_;
  int nestAt_;
};

TEST(HiddenLines, ANestedRunThatTurnsTheViewLeavesItsOwnPicture) {
  const PanelTexts outer = Panel("sin(2*x)*cos(2*y)/2", "30", "20");
  const PanelTexts nested = Panel("sin(2*x)*cos(2*y)/2", "120", "35");
  struct Case {
    const char* name;
    bool axes;
    bool atTheLastCurve;
  };
  const Case cases[] = {
      {"during the first family", false, false},
      {"after the last curve, before the axes", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotOptions options;
    options.HiddenLines = true;
    options.Axes = c.axes;
    Rendered alone;
    RenderOptions aloneOptions;
    aloneOptions.Plot = options;
    alone.outcome = Render(*alone.draw, nested, aloneOptions);
    ASSERT_EQ(alone.outcome.Ending, RenderEnding::kDrawn);
    const int curves = alone.outcome.CompletedCurves;

    auto draw = std::make_unique<TDraw3D>();
    SetImageSize(*draw, kViewWidth, kViewHeight);
    NestingHost host(*draw, outer, nested, options, c.atTheLastCurve ? curves : 5);
    PlotBounds bounds;
    Plocha(*draw, bounds, host, options);
    // The nested run's own calls, and the outer run's up to the nesting and after it.
    EXPECT_GT(host.calls, curves);
    EXPECT_TRUE(SameImage(draw->Image, alone.draw->Image));
  }
}

// The grid step is 1/N of the domain; the curves are capped as before.
TEST(MeshDivisions, StepIsTheGivenFractionOfTheDomain) {
  const struct Case {
    int mesh;
    const char* lower;
    const char* upper;
    double step;
    int curves;  // both families; -1: not checked
  } cases[] = {
      {1, "0", "1", 1.0, 4},    {4, "0", "1", 0.25, 10},         {3, "0", "1", 1.0 / 3.0, -1},
      {10, "-2", "2", 0.4, -1}, {800, "0", "800", 1.0, 2 * 801}, {800, "0", "1000", 1.25, 2 * 801},
      {7, "-7", "0", 1.0, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mesh << " over " << c.lower << ".." << c.upper);
    PanelTexts texts;
    texts.Rov = "0";
    texts.BoundX1 = texts.BoundY1 = c.lower;
    texts.BoundX2 = texts.BoundY2 = c.upper;
    const Rendered rendered = RenderWith(texts, false, c.mesh);
    EXPECT_EQ(rendered.outcome.Ending, RenderEnding::kDrawn);
    EXPECT_EQ(rendered.draw->StepX, c.step);
    EXPECT_EQ(rendered.draw->StepY, c.step);
    if (c.curves >= 0) {
      EXPECT_EQ(rendered.outcome.CompletedCurves, c.curves);
    }
  }
}

// The eye at center looking along the x axis, y to the right and z up, 125 pixels a unit, on
// a white 750 x 500 image.
void LookAlongX(TDraw3D& draw, TPoint3D center) {
  SetImageSize(draw, 750, 500);
  ClearImage(draw, 255, 255, 255);
  draw.Center = center;
  draw.Normal = {1, 0, 0};
  draw.Basis[kAxisY][kPlaneU] = 1;
  draw.Basis[kAxisZ][kPlaneV] = 1;
  draw.ScaleX = draw.ScaleY = 125;
  draw.ShiftX = 375;
  draw.ShiftY = 250;
}

// Whatever the surface holds, building its depth never faults: a plane through the eye, and
// points far beyond any image.
TEST(SurfaceDepth, NeverFaults) {
  TDraw3D draw;
  LookAlongX(draw, {7, 0, 0});
  SurfaceGrid grid;
  TCurve curve{};
  const double huge = 1e300;
  const double xs[] = {7.0, 6.999999, -huge, 7.0 + 1e-300};
  for (const double x : xs) {
    for (int k = 0; k < 3; ++k)
      curve[k] = {x, (k - 1) * huge, (k - 1) * 1.0};
    grid.AddCurve(curve, 3);
  }
  const SurfaceDepth depth(draw, grid);
  EXPECT_EQ(depth.Key({7.0, 0.0, 0.0}), 0.0);
  EXPECT_EQ(depth.Key({8.0, 0.0, 0.0}), 0.0);
  EXPECT_DOUBLE_EQ(depth.Key({5.0, 0.0, 0.0}), 0.5);
}

// Across a grid of equally long curves, point k of every curve in turn; nothing for a ragged
// grid; and a curve added later is in the next answer.
TEST(SurfaceGrid, AcrossHoldsEachIndexOfEveryCurve) {
  SurfaceGrid grid;
  const auto add = [&](int i, int count) {
    TCurve curve{};
    for (int k = 0; k < count; ++k)
      curve[k] = {0.5 * i, 0.25 * k, std::sin(i * 0.7 + k)};
    grid.AddCurve(curve, count);
  };
  for (int i = 0; i < 37; ++i)
    add(i, 45);
  const auto expectAcross = [&] {
    for (int k = 0; k < 45; ++k) {
      const TPoint3D* across = grid.Across(k);
      ASSERT_NE(across, nullptr) << k;
      for (int i = 0; i < static_cast<int>(grid.Counts.size()); ++i)
        ASSERT_TRUE(SameBits(across[i], *grid.At(i, k))) << i << " " << k;
    }
  };
  expectAcross();
  EXPECT_EQ(grid.Across(45), nullptr);
  add(37, 45);
  expectAcross();
  add(38, 44);
  EXPECT_EQ(grid.Across(0), nullptr);
}

// The projections a curve finds are exactly what projecting its points gives, along either
// family and on any number of threads; a point that faults, or is not one of the surfaces' to
// the bit, is not found, so the walk projects it itself.
TEST(SurfacePointProjections, FindWhatProjectingGives) {
  TDraw3D draw;
  LookAlongX(draw, {7, 0.3, 1});
  // Two surfaces over x = 4 .. 8, the curve x = 7 on the eye's plane (each of its points
  // faults) and the last one behind the eye; the second surface's last curve is shorter.
  std::vector<SurfaceGrid> grids(2);
  std::vector<TPoint3D> all;
  for (int surface = 0; surface < 2; ++surface) {
    for (int i = 0; i <= 8; ++i) {
      TCurve curve{};
      const int count = surface == 1 && i == 8 ? 4 : 7;
      for (int k = 0; k < count; ++k) {
        const double x = 4.0 + 0.5 * i;
        const double y = -1.5 + 0.5 * k;
        curve[k] = {x, y, std::sin(x) * y + surface};
        all.push_back(curve[k]);
      }
      grids[surface].AddCurve(curve, count);
    }
  }
  const SurfaceDepth depth(draw, grids);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const SurfacePointProjections projections(draw, grids, depth, threads);
    int faulting = 0;
    for (const TPoint3D& p : all) {
      // A fresh hint searches; the walk's own hints are exercised by the render tests.
      SurfacePointProjections::Hint hint;
      const SurfacePointProjections::Known* known = projections.Find(p, hint);
      ProjectedPoint expected;
      try {
        expected = ProjectOnePoint(draw, p);
      } catch (const FloatFault&) {
        ++faulting;
        EXPECT_EQ(known, nullptr);
        continue;
      }
      ASSERT_NE(known, nullptr);
      EXPECT_EQ(known->Pixel.X, expected.Pixel.X);
      EXPECT_EQ(known->Pixel.Y, expected.Pixel.Y);
      const double key = depth.Key(p);
      EXPECT_EQ(std::memcmp(&known->Key, &key, sizeof key), 0);
      for (const TPoint3D& other :
           {TPoint3D{p.X, p.Y, std::nextafter(p.Z, 10.0)}, TPoint3D{p.X, p.Y + 0.25, p.Z}}) {
        SurfacePointProjections::Hint fresh;
        EXPECT_EQ(projections.Find(other, fresh), nullptr);
      }
    }
    EXPECT_EQ(faulting, 7 + 7);
    // Along a curve of constant y of the second surface, hint after hint.
    SurfacePointProjections::Hint hint;
    for (int i = 0; i <= 8; ++i) {
      if (i == 6) continue;
      const TPoint3D& p = *grids[1].At(i, 2);
      const SurfacePointProjections::Known* known = projections.Find(p, hint);
      ASSERT_NE(known, nullptr);
      EXPECT_EQ(known->Pixel.X, ProjectOnePoint(draw, p).Pixel.X);
    }
  }
}

}  // namespace
}  // namespace graph3d
