// Several functions in one view: each drawn whole after the one before in its own pen, one
// scene for hidden lines, an error in a later function ending the run there, and the SVG, the
// axes and Fit taking every function.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "axes.h"
#include "colour_map.h"
#include "fit.h"
#include "float_fault.h"
#include "function_colours.h"
#include "image_compare.h"
#include "projection.h"
#include "raster.h"
#include "render.h"
#include "surface_fill.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

struct Rendered {
  std::unique_ptr<TDraw3D> draw = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
};

PanelTexts View(const char* function, const char* alfa = "30", const char* beta = "30") {
  PanelTexts texts;
  texts.Rov = function;
  texts.Alfa = alfa;
  texts.Beta = beta;
  return texts;
}

Rendered RenderFunctions(const PanelTexts& texts, const std::vector<std::string>& extra,
                         bool hidden, CurveDrawer* drawer = nullptr, bool axes = false) {
  Rendered rendered;
  RenderOptions options;
  options.DeriveTopEdge = true;
  options.Plot.HiddenLines = hidden;
  options.Plot.ExtraFunctions = extra;
  options.Plot.Drawer = drawer;
  options.Plot.Axes = axes;
  rendered.outcome = Render(*rendered.draw, texts, options);
  return rendered;
}

// The function `text` drawn alone in the same view: its own lines, in red.
Rendered RenderAlone(PanelTexts texts, const std::string& text, bool hidden) {
  texts.Rov = text;
  return RenderFunctions(texts, {}, hidden);
}

bool HasColour(const ImageBuffer& image, int x, int y, RgbColour colour) {
  const std::uint8_t* pixel = image.ScanLine(y) + 3 * x;
  return pixel[0] == colour.Blue && pixel[1] == colour.Green && pixel[2] == colour.Red;
}

constexpr RgbColour kWhite{255, 255, 255};

int CountColour(const ImageBuffer& image, RgbColour colour) {
  int count = 0;
  for (int y = 0; y < image.Height(); ++y)
    for (int x = 0; x < image.Width(); ++x)
      count += HasColour(image, x, y, colour) ? 1 : 0;
  return count;
}

// z = A x + B y + C, and its text for the panel.
struct Plane {
  const char* Text;
  double A = 0.0;
  double B = 0.0;
  double C = 0.0;
};

// The rays from the eye of a render through its pixel centres, inverted from the run's own
// projection: the picture plane through the origin with the view's normal, its axes, and the
// window mapping.
class EyeRays {
 public:
  explicit EyeRays(const TDraw3D& draw)
      : draw_(draw), alongU_(OnPicturePlane(1.0, 0.0)), alongV_(OnPicturePlane(0.0, 1.0)) {}

  // How far along the ray through pixel (x, y) it meets the plane, in units of the distance
  // from the eye to the picture plane; nothing when it meets it behind the eye or outside the
  // mesh's domain. Unsure when it meets it at the domain's edge.
  struct Hit {
    bool Sure = true;
    std::optional<double> Along;
  };
  Hit Meet(double x, double y, const Plane& plane) const {
    const TPoint3D q =
        OnPicturePlane((x - draw_.ShiftX) / draw_.ScaleX, (draw_.ShiftY - y) / draw_.ScaleY);
    const TPoint3D& c = draw_.Center;
    const TPoint3D d{q.X - c.X, q.Y - c.Y, q.Z - c.Z};
    const double towards = d.Z - plane.A * d.X - plane.B * d.Y;
    const double gap = plane.A * c.X + plane.B * c.Y + plane.C - c.Z;
    if (towards == 0.0) return {};
    const double s = gap / towards;
    if (!(s > 0.0)) return {};
    const double px = c.X + s * d.X;
    const double py = c.Y + s * d.Y;
    // The grid's last lines are at 1.9: forty steps of 0.1 from -2 land just beyond 2.
    const auto inside = [&](double margin) {
      return px >= -2.0 - margin && px <= 1.9 + margin && py >= -2.0 - margin && py <= 1.9 + margin;
    };
    if (inside(-kEdgeMargin)) return {true, s};
    return {!inside(kEdgeMargin), std::nullopt};
  }

  // Which of the two planes the ray through pixel (x, y) meets first, when that is clear: the
  // rays through the pixels around it meet the planes inside the domain or clearly outside,
  // and the nearer plane leads by more than the planes' depth changes over two pixels. A
  // line's pixel lies up to a pixel off the line, and hidden lines allow a line a pixel's depth
  // change behind a surface, so that no line is hidden by its own cells.
  std::optional<int> Nearer(int x, int y, const Plane& first, const Plane& second) const {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const Hit a = Meet(x + dx, y + dy, first);
        const Hit b = Meet(x + dx, y + dy, second);
        if (!a.Sure || !b.Sure || !a.Along != !Meet(x, y, first).Along ||
            !b.Along != !Meet(x, y, second).Along)
          return std::nullopt;
      }
    }
    const Hit a = Meet(x, y, first);
    const Hit b = Meet(x, y, second);
    if (!a.Along && !b.Along) return std::nullopt;
    if (!b.Along) return 0;
    if (!a.Along) return 1;
    const auto change = [&](const Plane& plane, double at) {
      return std::fabs(*Meet(x + 1, y, plane).Along - at) +
             std::fabs(*Meet(x, y + 1, plane).Along - at);
    };
    const double margin = 2.0 * std::max(change(first, *a.Along), change(second, *b.Along));
    if (std::fabs(*a.Along - *b.Along) <= margin) return std::nullopt;
    return *a.Along < *b.Along ? 0 : 1;
  }

 private:
  static constexpr double kEdgeMargin = 0.03;

  // The point of the picture plane (normal . q = 0) with plane coordinates u and v.
  TPoint3D OnPicturePlane(double u, double v) const {
    const double m[3][3] = {
        {draw_.Normal.X, draw_.Normal.Y, draw_.Normal.Z},
        {draw_.Basis[kAxisX][kPlaneU], draw_.Basis[kAxisY][kPlaneU], draw_.Basis[kAxisZ][kPlaneU]},
        {draw_.Basis[kAxisX][kPlaneV], draw_.Basis[kAxisY][kPlaneV], draw_.Basis[kAxisZ][kPlaneV]},
    };
    const double r[3] = {0.0, u, v};
    const auto det = [](const double(&a)[3][3]) {
      return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
             a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
             a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = det(m);
    double solution[3];
    for (int column = 0; column < 3; ++column) {
      double replaced[3][3];
      for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
          replaced[row][k] = k == column ? r[row] : m[row][k];
      solution[column] = det(replaced) / whole;
    }
    return {solution[0], solution[1], solution[2]};
  }

  const TDraw3D& draw_;
  TPoint3D alongU_;
  TPoint3D alongV_;
};

// Two planes crossing along the y axis, z = 0 and z = x, seen from above, from below and
// along the crossing line from either end: wherever the rays from the eye tell which surface
// is nearer, no pixel of the other shows there, and every pixel of the nearer one's own lines
// does.
TEST(SeveralFunctions, AtACrossingEachSurfaceShowsOnItsOwnSide) {
  const Plane flat{"0"};
  const Plane tilted{"x", 1.0};
  const struct Case {
    const char* name;
    const char* alfa;
    const char* beta;
  } cases[] = {
      {"from above", "30", "30"},
      {"from below", "30", "-30"},
      {"along the crossing line", "88", "25"},
      {"along it from the other end, below", "268", "-35"},
      {"from above, across the line", "2", "40"},
  };
  const std::array<RgbColour, 2> pens = {FunctionColour(0), FunctionColour(1)};
  const std::array<Plane, 2> planes = {flat, tilted};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PanelTexts texts = View(flat.Text, c.alfa, c.beta);
    const Rendered both = RenderFunctions(texts, {tilted.Text}, true);
    ASSERT_EQ(both.outcome.Ending, RenderEnding::kDrawn) << both.outcome.Text;
    const std::array<Rendered, 2> alone = {RenderAlone(texts, flat.Text, false),
                                           RenderAlone(texts, tilted.Text, false)};
    const ImageBuffer& image = both.draw->Image;
    const EyeRays rays(*both.draw);

    std::array<int, 2> shownInFront = {0, 0};
    int wrong = 0;
    int missing = 0;
    for (int y = 1; y + 1 < image.Height(); ++y) {
      for (int x = 1; x + 1 < image.Width(); ++x) {
        if (HasColour(image, x, y, kWhite) && HasColour(alone[0].draw->Image, x, y, kWhite) &&
            HasColour(alone[1].draw->Image, x, y, kWhite))
          continue;
        const std::optional<int> nearer = rays.Nearer(x, y, planes[0], planes[1]);
        if (!nearer) continue;
        const int behind = 1 - *nearer;
        if (HasColour(image, x, y, pens[behind])) ++wrong;
        if (HasColour(alone[*nearer].draw->Image, x, y, FunctionColour(0))) {
          if (HasColour(image, x, y, pens[*nearer]))
            ++shownInFront[*nearer];
          else
            ++missing;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(missing, 0);
    // Each surface is in front somewhere, and shows there.
    EXPECT_GT(shownInFront[0], 300);
    EXPECT_GT(shownInFront[1], 300);
  }
}

// z = 1 lies wholly above z = 0: from above it hides the lower plane's lines where it covers
// them and loses none of its own; from below the roles change.
TEST(SeveralFunctions, ASurfaceWhollyAboveAnotherHidesItFromAboveOnly) {
  const char* lower = "0";
  const char* upper = "1";
  const RgbColour lowerPen = FunctionColour(0);
  const RgbColour upperPen = FunctionColour(1);
  for (const char* beta : {"30", "-30"}) {
    SCOPED_TRACE(std::string("vertical angle ") + beta);
    const bool fromAbove = beta[0] != '-';
    const PanelTexts texts = View(lower, "30", beta);
    const Rendered both = RenderFunctions(texts, {upper}, true);
    const Rendered lowerAlone = RenderAlone(texts, lower, false);
    const Rendered upperAlone = RenderAlone(texts, upper, false);
    const ImageBuffer& image = both.draw->Image;

    // The nearer plane keeps every pixel; the farther one's pixels are its own or the nearer
    // one's where they cross, or gone.
    const ImageBuffer& nearAlone = (fromAbove ? upperAlone : lowerAlone).draw->Image;
    const ImageBuffer& farAlone = (fromAbove ? lowerAlone : upperAlone).draw->Image;
    const RgbColour nearPen = fromAbove ? upperPen : lowerPen;
    const RgbColour farPen = fromAbove ? lowerPen : upperPen;
    int nearKept = 0;
    int nearLost = 0;
    int farLost = 0;
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        if (HasColour(nearAlone, x, y, FunctionColour(0))) {
          if (HasColour(image, x, y, nearPen))
            ++nearKept;
          else
            ++nearLost;
        }
        if (HasColour(farAlone, x, y, FunctionColour(0)) && HasColour(image, x, y, kWhite))
          ++farLost;
      }
    }
    // The lower plane is drawn first: from below, the upper one's visible lines may still
    // cross its pixels beside its edges.
    if (fromAbove)
      EXPECT_EQ(nearLost, 0);
    else
      EXPECT_LE(nearLost, nearKept / 100);
    EXPECT_GT(nearKept, 5000);
    EXPECT_GT(farLost, 2000);
    EXPECT_GT(CountColour(image, farPen), 100) << "what the nearer plane leaves uncovered";
  }
}

// With hidden lines, each function keeps only pixels it keeps when drawn alone with hidden
// lines: a second surface can only hide more. The run ends where it ends without them.
TEST(SeveralFunctions, HiddenLinesOnlyRemovePixelsOfEachFunctionsOwnLines) {
  const struct Case {
    const char* name;
    PanelTexts texts;
    std::vector<std::string> extra;
  } cases[] = {
      {"bump and saddle", View("exp(-x^2-y^2)"), {"x*y/4"}},
      {"ripple through a plane", View("sin(2*x)*cos(2*y)/2", "60", "20"), {"0"}},
      {"crossing planes from below", View("0", "30", "-30"), {"x"}},
      {"three surfaces", View("exp(-x^2-y^2)"), {"x*y/4", "0.5-x^2/8"}},
      {"second stops on an error", View("exp(-x^2-y^2)"), {"x/2", "1/x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered plain = RenderFunctions(c.texts, c.extra, false);
    const Rendered hidden = RenderFunctions(c.texts, c.extra, true);
    EXPECT_EQ(hidden.outcome.Ending, plain.outcome.Ending);
    EXPECT_EQ(hidden.outcome.Text, plain.outcome.Text);
    EXPECT_EQ(hidden.outcome.CompletedCurves, plain.outcome.CompletedCurves);

    std::vector<std::string> functions = {c.texts.Rov};
    functions.insert(functions.end(), c.extra.begin(), c.extra.end());
    std::vector<Rendered> alone;
    for (const std::string& function : functions)
      alone.push_back(RenderAlone(c.texts, function, true));
    const ImageBuffer& image = hidden.draw->Image;
    int strays = 0;
    int removed = 0;
    for (int y = 0; y < image.Height(); ++y) {
      for (int x = 0; x < image.Width(); ++x) {
        if (HasColour(image, x, y, kWhite)) {
          if (!HasColour(plain.draw->Image, x, y, kWhite)) ++removed;
          continue;
        }
        bool own = false;
        for (std::size_t f = 0; f < functions.size() && !own; ++f)
          own = HasColour(image, x, y, FunctionColour(static_cast<int>(f))) &&
                HasColour(alone[f].draw->Image, x, y, FunctionColour(0));
        if (!own) ++strays;
      }
    }
    EXPECT_EQ(strays, 0);
    EXPECT_GT(removed, 100);
  }
}

// The first function draws as it always has; then each later one in turn, until one of them
// fails: the run ends there with that function's own text, named by its number, and nothing
// after it is drawn.
TEST(SeveralFunctions, AnErrorInALaterFunctionEndsTheRunAfterTheFunctionsBeforeIt) {
  const std::string overflowingNumber(400, '9');
  const struct Case {
    const char* name;
    std::vector<std::string> extra;
    RenderEnding ending;
    std::string text;
    int curves;
    int failing;  // the failing function's number
  } cases[] = {
      {"division by zero", {"1/x", "x"}, RenderEnding::kError, kErrorDivisionByZero, 80 + 20, 2},
      {"does not compile", {"exq(x)", "x"}, RenderEnding::kError, kErrorBadExpression, 80, 2},
      {"third function", {"x", "sqrt(x)"}, RenderEnding::kError, kErrorSqrtArgument, 160, 3},
      {"overflow",
       {"exp(400*x)", "x"},
       RenderEnding::kFault,
       "Floating point overflow.",
       80 + 38,
       2},
      {"a number beyond the doubles",
       {overflowingNumber, "x"},
       RenderEnding::kFault,
       "Floating point overflow.",
       80,
       2},
  };
  const PanelTexts texts = View("exp(-x^2-y^2)");
  const Rendered first = RenderAlone(texts, texts.Rov, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rendered rendered = RenderFunctions(texts, c.extra, false);
    EXPECT_EQ(rendered.outcome.Ending, c.ending);
    EXPECT_EQ(rendered.outcome.Text, c.text);
    EXPECT_EQ(rendered.outcome.CompletedCurves, c.curves);
    if (c.ending == RenderEnding::kError) {
      EXPECT_EQ(rendered.outcome.Report.FunctionNumber, c.failing);
      EXPECT_EQ(rendered.outcome.Report.Function, c.extra[c.failing - 2]);
    }
    if (c.curves == 80) {
      EXPECT_TRUE(SameImage(rendered.draw->Image, first.draw->Image));
    }
    for (int after = c.failing + 1; after <= 1 + static_cast<int>(c.extra.size()); ++after)
      EXPECT_EQ(CountColour(rendered.draw->Image, FunctionColour(after - 1)), 0);
  }

  // The division by zero comes at x = 0 after twenty curves of constant x: the picture is the
  // first function's with those twenty drawn over it in the second pen.
  const Rendered rendered = RenderFunctions(texts, {"1/x"}, false);
  auto expected = std::make_unique<TDraw3D>(*first.draw);
  const RgbColour pen = FunctionColour(1);
  double x = -2.0;
  for (int curve = 0; curve < 20; ++curve) {
    TCurve points{};
    double y = -2.0;
    for (int k = 0; k < 40; ++k) {
      points[k] = {x, y, 1.0 / x};
      y = StoreDouble(static_cast<long double>(y) + 0.1);
    }
    DrawPolyline(*expected, points, 40, pen.Red, pen.Green, pen.Blue);
    x = StoreDouble(static_cast<long double>(x) + 0.1);
  }
  EXPECT_TRUE(SameImage(rendered.draw->Image, expected->Image));
}

// The SVG holds one group per function in its pen, each with the paths that function draws
// alone, in the order the run draws them.
TEST(SeveralFunctions, SvgGroupsEachFunctionsCurvesInItsPen) {
  const PanelTexts texts = View("exp(-x^2-y^2)", "40", "25");
  const std::vector<std::string> extra = {"x*y/4", "0.5-x^2/8"};
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden lines" : "plain");
    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderFunctions(texts, extra, hidden, &recorder);
    const std::string svg = SvgText(picture);

    // Without hidden lines, each group is what the function draws alone; with them, less.
    std::vector<std::string> functions = {texts.Rov};
    functions.insert(functions.end(), extra.begin(), extra.end());
    std::size_t at = 0;
    for (std::size_t f = 0; f < functions.size(); ++f) {
      SCOPED_TRACE(functions[f]);
      VectorPicture alonePicture;
      VectorRecorder aloneRecorder(alonePicture);
      PanelTexts aloneTexts = texts;
      aloneTexts.Rov = functions[f];
      RenderFunctions(aloneTexts, {}, false, &aloneRecorder);
      const std::string aloneSvg = SvgText(alonePicture);
      const std::string aloneOpening = "<g fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1\">\n";
      const std::size_t aloneStart = aloneSvg.find(aloneOpening) + aloneOpening.size();
      const std::string alonePaths =
          aloneSvg.substr(aloneStart, aloneSvg.find("</g>", aloneStart) - aloneStart);

      const RgbColour pen = FunctionColour(static_cast<int>(f));
      char colour[8];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", pen.Red, pen.Green, pen.Blue);
      const std::string opening =
          std::string("<g fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"1\">\n";
      const std::size_t start = svg.find(opening, at);
      ASSERT_NE(start, std::string::npos);
      const std::size_t end = svg.find("</g>", start);
      const std::string paths = svg.substr(start + opening.size(), end - start - opening.size());
      const auto count = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t p = text.find("<path"); p != std::string::npos;
             p = text.find("<path", p + 1))
          ++n;
        return n;
      };
      if (hidden) {
        EXPECT_LT(paths.size(), alonePaths.size());
        EXPECT_GT(count(paths), count(alonePaths) / 2);
      } else {
        EXPECT_EQ(paths, alonePaths);
      }
      at = end;
    }
    EXPECT_EQ(svg.find("<g fill=\"none\"", at), std::string::npos) << "no group beyond these";
  }
}

std::string Summary(const AxesPicture& axes) {
  std::string text;
  for (const AxesLine& line : axes.Lines)
    text += std::to_string(line.X1) + "," + std::to_string(line.Y1) + "-" +
            std::to_string(line.X2) + "," + std::to_string(line.Y2) + " ";
  for (const AxesLabel& label : axes.Labels)
    text += label.Text + "@" + std::to_string(label.X) + "," + std::to_string(label.Y) + " ";
  return text;
}

// The axes span the z values of every function: z = 0 with z = x has the box of z = x alone.
TEST(SeveralFunctions, AxesSpanEveryFunction) {
  const auto axesOf = [](const char* function, const std::vector<std::string>& extra) {
    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderFunctions(View(function), extra, false, &recorder, true);
    return Summary(picture.Axes);
  };
  const std::string both = axesOf("0", {"x"});
  EXPECT_FALSE(both.empty());
  EXPECT_EQ(both, axesOf("x", {}));
  EXPECT_NE(both, axesOf("0", {}));
}

// Fit takes the box round every function's points: the union of their boxes alone.
TEST(SeveralFunctions, FitHoldsEveryFunction) {
  const PanelTexts texts = View("exp(-x^2-y^2)", "50", "20");
  const std::vector<std::string> extra = {"x*y", "2-x^2/2"};
  PlotOptions options;
  options.ExtraFunctions = extra;
  const std::optional<PlaneBox> box = ProjectedBox(texts, options);
  ASSERT_TRUE(box.has_value());

  std::optional<PlaneBox> expected;
  std::vector<std::string> functions = {texts.Rov};
  functions.insert(functions.end(), extra.begin(), extra.end());
  for (const std::string& function : functions) {
    PanelTexts alone = texts;
    alone.Rov = function;
    const std::optional<PlaneBox> part = ProjectedBox(alone, {});
    ASSERT_TRUE(part.has_value());
    if (!expected) {
      expected = part;
      continue;
    }
    expected->Left = std::min(expected->Left, part->Left);
    expected->Right = std::max(expected->Right, part->Right);
    expected->Bottom = std::min(expected->Bottom, part->Bottom);
    expected->Top = std::max(expected->Top, part->Top);
  }
  EXPECT_EQ(box->Left, expected->Left);
  EXPECT_EQ(box->Right, expected->Right);
  EXPECT_EQ(box->Bottom, expected->Bottom);
  EXPECT_EQ(box->Top, expected->Top);
  // Wider than the first function's box alone.
  const std::optional<PlaneBox> first = ProjectedBox(texts, {});
  EXPECT_GT(box->Top, first->Top);
}

// Beyond eight functions in all the extra ones are not drawn.
// In parallel projection too, the surfaces share one depth: keys of every function compare, so
// the plane nearer the eye keeps its lines and hides the other's.
TEST(SeveralFunctions, InParallelProjectionTheNearerSurfaceHidesTheOther) {
  const RgbColour lowerPen = FunctionColour(0);
  const RgbColour upperPen = FunctionColour(1);
  for (const char* beta : {"30", "-30"}) {
    SCOPED_TRACE(std::string("vertical angle ") + beta);
    const bool fromAbove = beta[0] != '-';
    const PanelTexts texts = View("0", "30", beta);
    RenderOptions options;
    options.DeriveTopEdge = true;
    options.Plot.Projection = ProjectionKind::kParallel;
    options.Plot.HiddenLines = true;
    options.Plot.ExtraFunctions = {"1"};
    TDraw3D both;
    ASSERT_EQ(Render(both, texts, options).Ending, RenderEnding::kDrawn);
    options.Plot.HiddenLines = false;
    options.Plot.ExtraFunctions.clear();
    PanelTexts lowerTexts = texts;
    TDraw3D lowerAlone;
    Render(lowerAlone, lowerTexts, options);
    PanelTexts upperTexts = texts;
    upperTexts.Rov = "1";
    TDraw3D upperAlone;
    Render(upperAlone, upperTexts, options);

    const ImageBuffer& nearAlone = (fromAbove ? upperAlone : lowerAlone).Image;
    const ImageBuffer& farAlone = (fromAbove ? lowerAlone : upperAlone).Image;
    const RgbColour nearPen = fromAbove ? upperPen : lowerPen;
    int nearKept = 0;
    int nearLost = 0;
    int farLost = 0;
    for (int y = 0; y < both.Image.Height(); ++y) {
      for (int x = 0; x < both.Image.Width(); ++x) {
        if (HasColour(nearAlone, x, y, FunctionColour(0)))
          ++(HasColour(both.Image, x, y, nearPen) ? nearKept : nearLost);
        if (HasColour(farAlone, x, y, FunctionColour(0)) && HasColour(both.Image, x, y, kWhite))
          ++farLost;
      }
    }
    EXPECT_GT(nearKept, 5000);
    EXPECT_LE(nearLost, nearKept / 100);
    EXPECT_GT(farLost, 2000) << "the farther plane's lines behind the nearer one are hidden";
  }
}

RgbColour AsPen(Rgb colour) {
  return {colour.Red, colour.Green, colour.Blue};
}

// The filled styles fill every function's cells in one pass, nearest wins, with one colour scale
// over all their heights: two flat planes take the two ends of the palette (either alone would
// take its middle), and from above the upper plane covers the lower one wherever it lies.
TEST(SeveralFunctions, FilledStylesFillEveryFunctionOnOneColourScale) {
  const PaletteTable& palette = PaletteColours(Palette::kViridis);
  const RgbColour low = AsPen(palette.front());
  const RgbColour high = AsPen(palette.back());
  const RgbColour middle = AsPen(palette[kPaletteSize / 2]);
  const struct Case {
    const char* name;
    SurfaceStyle style;
    ProjectionKind projection;
  } cases[] = {
      {"filled, central", SurfaceStyle::kFilled, ProjectionKind::kCentral},
      {"surface, central", SurfaceStyle::kSurface, ProjectionKind::kCentral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderOptions options;
    options.DeriveTopEdge = true;
    options.Plot.Style = c.style;
    options.Plot.Projection = c.projection;
    TDraw3D lowerAlone;
    Render(lowerAlone, View("0"), options);
    TDraw3D upperAlone;
    Render(upperAlone, View("1"), options);
    options.Plot.ExtraFunctions = {"1"};
    TDraw3D both;
    ASSERT_EQ(Render(both, View("0"), options).Ending, RenderEnding::kDrawn);

    EXPECT_GT(CountColour(both.Image, low), 500) << "the lower plane, where nothing covers it";
    EXPECT_GT(CountColour(both.Image, high), 5000) << "the upper plane";
    EXPECT_EQ(CountColour(both.Image, middle), 0) << "no plane on a scale of its own";
    EXPECT_GT(CountColour(lowerAlone.Image, middle), 5000) << "a plane alone is flat";
    int lowCovered = 0;
    int lowOutside = 0;
    for (int y = 0; y < both.Image.Height(); ++y) {
      for (int x = 0; x < both.Image.Width(); ++x) {
        if (!HasColour(both.Image, x, y, low)) continue;
        if (!HasColour(upperAlone.Image, x, y, kWhite)) ++lowCovered;
        if (HasColour(lowerAlone.Image, x, y, kWhite)) ++lowOutside;
      }
    }
    EXPECT_EQ(lowCovered, 0) << "the lower plane seen through the upper one";
    EXPECT_EQ(lowOutside, 0);
  }
}

TEST(SeveralFunctions, AtMostEightFunctions) {
  std::vector<std::string> extra;
  for (int k = 1; k <= kMaxFunctions; ++k)
    extra.push_back(std::to_string(k) + "*x/8");
  const Rendered rendered = RenderFunctions(View("0"), extra, false);
  EXPECT_EQ(rendered.outcome.Ending, RenderEnding::kDrawn);
  EXPECT_EQ(rendered.outcome.CompletedCurves, 80 * kMaxFunctions);
}

}  // namespace
}  // namespace graph3d
