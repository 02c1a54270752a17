#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "expression.h"
#include "height_grid.h"
#include "image_compare.h"
#include "plot_run.h"
#include "processor.h"
#include "render.h"

namespace graph3d {
namespace {

constexpr GridSettings kPointByPoint{.Cache = false, .Threads = 1};

struct Panel {
  const char* name;
  void (*edit)(PanelTexts&);
  int mesh = kDefaultMeshDivisions;
  bool hidden = false;
  bool axes = false;
  double k = 0.0;  // the parameter k
  SurfaceStyle style = SurfaceStyle::kMesh;
  std::vector<std::string> also = {};
};

// Errors and faults at the first point, inside a curve, at a curve's start and in the second
// family's walk; domains reversed, stuck and beyond the double range; every view option.
const Panel kPanels[] = {
    {"defaults", [](PanelTexts&) {}},
    {"hidden lines, axes, mesh 160", [](PanelTexts& t) { t.Rov = "sin(x*y)"; }, 160, true, true},
    {"division by zero after twenty curves", [](PanelTexts& t) { t.Rov = "1/x"; }, 40, true},
    {"square root inside a curve, axes", [](PanelTexts& t) { t.Rov = "sqrt(1.5-x-y)"; }, 100, false,
     true},
    {"logarithm at a curve's start, hidden", [](PanelTexts& t) { t.Rov = "ln(1.5-x)"; }, 120, true},
    {"overflow fault in the middle", [](PanelTexts& t) { t.Rov = "exp(x*400)"; }, 200, true, true},
    {"factorial at the first point", [](PanelTexts& t) { t.Rov = "fa(x)"; }},
    {"conversion error", [](PanelTexts& t) { t.Rov = "sin(x"; }},
    {"reversed domain", [](PanelTexts& t) { t.BoundX1 = "2", t.BoundX2 = "-2"; }, 40, true},
    {"stuck domain", [](PanelTexts& t) { t.BoundY1 = t.BoundY2 = "1"; }},
    {"a fault at the first point", [](PanelTexts& t) { t.BoundX1 = "-1e308"; }},
    {"x advancing beyond the double range",
     [](PanelTexts& t) {
       t.Rov = "y";
       t.BoundX1 = "1.7e308";
       t.BoundX2 = "1.7976931348623157e308";
     }},
    {"the variable k", [](PanelTexts& t) { t.Rov = "k*x^2-y"; }, 64, true, true, 0.75},
    {"a large grid", [](PanelTexts& t) { t.Rov = "sin(3*x)*cos(2*y)"; }, 240, true},
    // The fill's and the depth's strips are shared among the threads: ties between triangles
    // (the plane, its cells seen edge to edge) must still go to the first in the run's order.
    {"surface, a plane and a saddle, axes",
     [](PanelTexts& t) { t.Rov = "x/2"; },
     200,
     false,
     true,
     0.0,
     SurfaceStyle::kSurface,
     {"x*y/3"}},
    {"filled, the eye inside", [](PanelTexts& t) { t.D = "1.5"; }, 160, false, false, 0.0,
     SurfaceStyle::kFilled},
    // Coarse cells close up: long runs of centres, cut by the picture's edges.
    {"filled, coarse cells cut by the edges",
     [](PanelTexts& t) {
       t.X1 = "-1", t.X2 = "1", t.Y1 = "-1", t.Y2 = "0.4";
       t.Rov = "sin(2*x)*cos(y)";
     },
     12, false, false, 0.0, SurfaceStyle::kFilled},
    {"surface, coarse cells cut by the edges",
     [](PanelTexts& t) {
       t.X1 = "-1.2", t.X2 = "0.8", t.Y1 = "-1.2", t.Y2 = "0.2";
       t.Rov = "sin(2*x)*cos(y)";
     },
     10, false, true, 0.0, SurfaceStyle::kSurface},
    // Lines drawn together on the threads rather than curve by curve: each function's pen over
    // the one before, and curves with points that do not project.
    {"hidden lines, three functions crossing",
     [](PanelTexts& t) { t.Rov = "x*y/3"; },
     200,
     true,
     true,
     0.0,
     SurfaceStyle::kMesh,
     {"x/2", "sin(3*x)/2"}},
    {"hidden lines, the eye inside", [](PanelTexts& t) { t.D = "1.5"; }, 160, true},
    // Cells coloured together must stop where the run stops.
    {"surface, division by zero after twenty curves", [](PanelTexts& t) { t.Rov = "1/x"; }, 40,
     false, true, 0.0, SurfaceStyle::kSurface},
    {"filled, the second function ends part way",
     [](PanelTexts& t) { t.Rov = "x*y/3"; },
     120,
     false,
     false,
     0.0,
     SurfaceStyle::kFilled,
     {"ln(1.5-x)"}},
    // Cells many pixels wide, each row's run found from the edges' crossings.
    {"filled, defaults", [](PanelTexts&) {}, 40, false, false, 0.0, SurfaceStyle::kFilled},
    {"surface, four functions crossing",
     [](PanelTexts&) {},
     80,
     true,
     false,
     0.0,
     SurfaceStyle::kSurface,
     {"x*y/4", "x/5-0.2", "sin(3*x)*cos(3*y)/5"}},
};

struct Rendered {
  std::unique_ptr<TDraw3D> draw = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
};

// eachCurve: as a window's run, which shows every curve as it completes.
Rendered RenderPanel(const Panel& panel, const GridSettings& grid, const char* alfa = nullptr,
                     bool eachCurve = false) {
  PanelTexts texts;
  panel.edit(texts);
  if (alfa != nullptr) texts.Alfa = alfa;
  Rendered rendered;
  RenderOptions options;
  options.Plot.MeshDivisions = panel.mesh;
  options.Plot.HiddenLines = panel.hidden;
  options.Plot.Axes = panel.axes;
  options.Plot.Grid = grid;
  options.Plot.Parameters[0] = panel.k;
  options.Plot.Style = panel.style;
  options.Plot.ExtraFunctions = panel.also;
  if (eachCurve) options.AfterCurve = [] { return true; };
  rendered.outcome = Render(*rendered.draw, texts, options);
  return rendered;
}

void ExpectSameRender(const Rendered& expected, const Rendered& actual) {
  EXPECT_TRUE(SameImage(expected.draw->Image, actual.draw->Image));
  EXPECT_EQ(expected.outcome.Ending, actual.outcome.Ending);
  EXPECT_EQ(expected.outcome.Text, actual.outcome.Text);
  EXPECT_EQ(expected.outcome.CompletedCurves, actual.outcome.CompletedCurves);
  const ErrorReport& a = expected.outcome.Report;
  const ErrorReport& b = actual.outcome.Report;
  EXPECT_EQ(a.Place.Place, b.Place.Place);
  EXPECT_EQ(a.AtGridPoint, b.AtGridPoint);
  EXPECT_EQ(std::memcmp(&a.X, &b.X, sizeof a.X), 0);
  EXPECT_EQ(std::memcmp(&a.Y, &b.Y, sizeof a.Y), 0);
  EXPECT_EQ(expected.draw->VarX, actual.draw->VarX);
  EXPECT_EQ(expected.draw->VarY, actual.draw->VarY);
}

// The point by point run as a window draws it: each curve in turn.
TEST(HeightGrid, EveryPanelDrawsAsThePointByPointRun) {
  const GridSettings kinds[] = {
      {.Cache = true, .Threads = 0},   // a fresh grid, kept
      {.Cache = true, .Threads = 0},   // the kept one
      {.Cache = false, .Threads = 1},  // evaluated curve by curve on the run's thread
      {.Cache = false, .Threads = 2}, {.Cache = false, .Threads = 8},
  };
  SharedGridCache().Clear();
  for (const Panel& panel : kPanels) {
    SCOPED_TRACE(panel.name);
    const Rendered expected = RenderPanel(panel, kPointByPoint, nullptr, true);
    for (const GridSettings& grid : kinds) {
      SCOPED_TRACE(testing::Message() << "cache " << grid.Cache << ", threads " << grid.Threads);
      ExpectSameRender(expected, RenderPanel(panel, grid));
    }
  }
}

// The rasterisers' copies for processors with SSE4.1 round as the baseline's do, and the
// projections' copies for AVX2 give every lane's bits as two lanes do.
TEST(ProcessorCopies, EveryPanelDrawsAsWithoutThem) {
  if (!FastRounding() && !WideLanes())
    GTEST_SKIP() << "this processor has neither SSE4.1 nor AVX2: there is one copy only";
  SharedGridCache().Clear();
  for (const Panel& panel : kPanels) {
    SCOPED_TRACE(panel.name);
    for (const int threads : {1, 0}) {
      SCOPED_TRACE(testing::Message() << "threads " << threads);
      AllowProcessorCopies(false);
      const Rendered plain = RenderPanel(panel, {.Cache = false, .Threads = threads});
      AllowProcessorCopies(true);
      ExpectSameRender(plain, RenderPanel(panel, {.Cache = false, .Threads = threads}));
    }
  }
}

TEST(HeightGrid, TheViewChangesWhileTheHeightsAreKept) {
  SharedGridCache().Clear();
  const Panel& panel = kPanels[1];
  for (const char* alfa : {"30", "45", "-170", "0"}) {
    SCOPED_TRACE(alfa);
    ExpectSameRender(RenderPanel(panel, kPointByPoint, alfa),
                     RenderPanel(panel, {.Cache = true, .Threads = 0}, alfa));
  }
}

struct GridCase {
  const char* function;
  int divisions;
  int failedCurve;  // -1 when every point evaluates; x of curve i is -2 + 4i / divisions
};

// Compiles function over [-2, 2] x [-2, 2] at the given mesh.
GridKey KeyFor(const char* function, int divisions, TPostfixProgram& program) {
  auto draw = std::make_unique<TDraw3D>();
  std::string error;
  BuildPostfix(*draw, function, error, program);
  EXPECT_EQ(error, "");
  draw->StepX = draw->StepY = 4.0 / divisions;
  return GridKey::Of(*draw, function, -2, 2, -2, 2);
}

TEST(HeightGrid, ThreadsFindTheFirstFailureAndHeightsOfOne) {
  const GridCase cases[] = {
      {"sin(x)*cos(y)", 200, -1},
      {"ln(1.5-x)", 200, 175},     // the first point of the curve at x = 1.5
      {"sqrt(1.5-x-y)", 150, 57},  // inside the first curve past x = -0.5
      {"exp(x*400)", 300, 284},    // a fault: beyond the double range past x = 1.7745
      {"fa(x)", 40, 0},            // at once
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.function);
    TPostfixProgram program;
    const GridKey key = KeyFor(c.function, c.divisions, program);
    const std::unique_ptr<HeightGrid> one = HeightGrid::Create(key, program, 1);
    ASSERT_NE(one, nullptr);
    one->WaitAll();
    EXPECT_EQ(one->Failure().Curve, c.failedCurve);
    for (int threads : {2, 8}) {
      SCOPED_TRACE(threads);
      const std::unique_ptr<HeightGrid> many = HeightGrid::Create(key, program, threads);
      many->WaitAll();
      const GridFailure& a = one->Failure();
      const GridFailure& b = many->Failure();
      EXPECT_EQ(a.Curve, b.Curve);
      EXPECT_EQ(a.Point, b.Point);
      EXPECT_EQ(a.Error, b.Error);
      EXPECT_EQ(a.FailedItem, b.FailedItem);
      EXPECT_EQ(a.Fault, b.Fault);
      const int curves = a.Curve < 0 ? one->Curves() : a.Curve + 1;
      for (int curve = 0; curve < curves; ++curve) {
        const int points = one->WaitCurve(curve);
        ASSERT_EQ(points, many->WaitCurve(curve));
        for (int point = 0; point < points; ++point)
          ASSERT_EQ(one->Height(curve, point), many->Height(curve, point));
      }
    }
  }
}

TEST(HeightGrid, EachPointAsTheEvaluatorGivesIt) {
  TPostfixProgram program;
  const GridKey key = KeyFor("sqrt(1.5-x-y)", 150, program);
  const std::unique_ptr<HeightGrid> grid = HeightGrid::Create(key, program, 2);
  grid->WaitAll();
  const GridFailure& failure = grid->Failure();
  auto draw = std::make_unique<TDraw3D>();
  std::string error;
  for (int curve = 0; curve <= failure.Curve; ++curve) {
    const int points = grid->WaitCurve(curve);
    draw->VarX = grid->X(curve);
    for (int point = 0; point < points; ++point) {
      draw->VarY = grid->Y(point);
      ASSERT_EQ(EvaluatePostfix(*draw, program, error), grid->Height(curve, point));
    }
  }
  draw->VarX = grid->X(failure.Curve);
  draw->VarY = grid->Y(failure.Point);
  int failedItem = -1;
  EvaluatePostfix(*draw, program, error, failedItem);
  EXPECT_EQ(error, failure.Error);
  EXPECT_EQ(failedItem, failure.FailedItem);
}

TEST(GridCache, KeepsAGridPerFunctionAndVariables) {
  GridCache cache;
  TPostfixProgram sine;
  TPostfixProgram plane;
  const GridKey sineKey = KeyFor("sin(x)", 40, sine);
  const GridKey planeKey = KeyFor("x+y", 40, plane);
  const GridSettings kept{.Cache = true, .Threads = 1};
  const std::shared_ptr<HeightGrid> first = cache.Find(sineKey, sine, kept);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.Find(planeKey, plane, kept)->Key(), planeKey);
  EXPECT_EQ(cache.Find(sineKey, sine, kept), first);

  GridKey moved = sineKey;
  moved.Variables[1] = 0.5;  // k
  EXPECT_NE(cache.Find(moved, sine, kept), first);
  GridKey finer = sineKey;
  finer.Steps[0] /= 2;
  EXPECT_NE(cache.Find(finer, sine, kept), first);
  EXPECT_NE(cache.Find(sineKey, sine, {.Cache = false, .Threads = 1}), first);
  EXPECT_EQ(cache.Find(sineKey, sine, kept), first);
}

// Records how the run handles messages while it prepares hidden lines.
class PreparingHost final : public PlotHost {
 public:
  PanelTexts ReadPanelTexts() override { return {}; }
  void ShowViewWindow() override {}
  void RepaintImage() override {}
  bool ProcessMessages() override {
    ++curves;
    return true;
  }
  bool ProcessMessagesWhilePreparing() override {
    ++preparing;
    return preparing < endAt;
  }
  void ShowError(const std::string&) override {}

  int endAt = 1000;
  int preparing = 0;
  int curves = 0;
};

TEST(HeightGrid, HiddenLinesHandleMessagesWhilePreparing) {
  for (const GridSettings& grid : {kPointByPoint, GridSettings{.Cache = false, .Threads = 2}}) {
    auto draw = std::make_unique<TDraw3D>();
    SetImageSize(*draw, kViewWidth, kViewHeight);
    PlotBounds bounds;
    PlotOptions options;
    options.HiddenLines = true;
    options.Grid = grid;

    PreparingHost host;
    Plocha(*draw, bounds, host, options);
    EXPECT_EQ(host.preparing, 40);  // after each curve of the pre-pass
    EXPECT_EQ(host.curves, 80);

    // The program ending during the pre-pass ends the run at once, nothing drawn.
    PreparingHost ending;
    ending.endAt = 3;
    ClearImage(*draw, 255, 255, 255);
    auto white = std::make_unique<TDraw3D>();
    SetImageSize(*white, kViewWidth, kViewHeight);
    ClearImage(*white, 255, 255, 255);
    Plocha(*draw, bounds, ending, options);
    EXPECT_EQ(ending.preparing, 3);
    EXPECT_EQ(ending.curves, 0);
    EXPECT_TRUE(SameImage(draw->Image, white->Image));
  }
}

// Frames turn the view while the variable k moves, on one state, with the grid's threads
// working: for the thread sanitizer, and each frame as a fresh point by point run draws it.
TEST(HeightGrid, TurningWhileAVariableMoves) {
  SharedGridCache().Clear();
  auto draw = std::make_unique<TDraw3D>();
  RenderOptions options;
  options.Plot.MeshDivisions = 120;
  options.Plot.HiddenLines = true;
  options.Plot.Grid = {.Cache = true, .Threads = 2};
  RenderOptions plain = options;
  plain.Plot.Grid = kPointByPoint;
  PanelTexts texts;
  texts.Rov = "sin(k*x)*cos(y)";
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    texts.Alfa = std::to_string(20 + 7 * frame);
    options.Plot.Parameters[0] = 1.0 + (frame / 3) * 0.25;  // moves every third frame
    plain.Plot.Parameters[0] = options.Plot.Parameters[0];
    const RenderOutcome outcome = Render(*draw, texts, options);
    auto expected = std::make_unique<TDraw3D>();
    const RenderOutcome fresh = Render(*expected, texts, plain);
    EXPECT_EQ(outcome.Ending, fresh.Ending);
    EXPECT_TRUE(SameImage(draw->Image, expected->Image));
  }
}

}  // namespace
}  // namespace graph3d
