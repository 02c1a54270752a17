#include "plot_run.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "axes.h"
#include "colour_bar.h"
#include "expression.h"
#include "float_fault.h"
#include "function_colours.h"
#include "height_grid.h"
#include "hidden_lines.h"
#include "number_text.h"
#include "projection.h"
#include "raster.h"
#include "surface_fill.h"
#include "viewing.h"

namespace graph3d {
namespace {

// The grid is 1/40 of the domain, the fraction held to a 64-bit mantissa.
constexpr long double kStepFraction = 0.025L;

// The panel never reports a text that is not a number: it uses whatever value the
// conversion yields.
double FieldValue(const std::string& text) {
  return ParseNumber(text).Value;
}

// What a run keeps for itself; the rest of the panel goes into the shared state.
struct RunInputs {
  double Alfa = 0.0;
  double Beta = 0.0;
  std::string Rov;
  std::array<std::string, 4> LimitTexts;  // for the refusal's report
};

// A function as compiled once per run, with where each item came from. The places are only
// read after an error.
struct CompiledFunction {
  std::string Text;
  // From 1 among several functions; 0 when it is the only one.
  int Number = 0;
  RgbColour Pen;
  TPostfixProgram Program;
  PostfixCode Code;  // the program, for evaluation point by point
  std::unique_ptr<TPostfixPlaces> Places = std::make_unique<TPostfixPlaces>();
  ErrorPlace ConversionError;
  // What compiling handed back: the error text its first evaluation reports, or a fault that
  // ends the run when the function's turn comes, after the functions before it are drawn.
  std::string CompileError;
  std::optional<FaultKind> CompileFault;
  // Its heights evaluated ahead, or kept from an earlier run; null: point by point.
  std::shared_ptr<HeightGrid> Heights;
};

// Kept off the stack, which nested runs fill. The panel's function compiles first and its
// fault ends the run at once, as ever; an extra function's fault waits for its turn.
std::vector<CompiledFunction> CompileFunctions(const TDraw3D& draw, const std::string& first,
                                               const std::vector<std::string>& extra) {
  const std::size_t count = 1 + std::min(extra.size(), static_cast<std::size_t>(kMaxFunctions - 1));
  std::vector<CompiledFunction> functions(count);
  for (std::size_t i = 0; i < count; ++i) {
    CompiledFunction& function = functions[i];
    function.Text = i == 0 ? first : extra[i - 1];
    function.Number = count > 1 ? static_cast<int>(i) + 1 : 0;
    function.Pen = FunctionColour(static_cast<int>(i));
    try {
      BuildPostfix(draw, function.Text, function.CompileError, function.Program, *function.Places,
                   function.ConversionError);
      function.Code = PostfixCode(function.Program);
    } catch (const FloatFault& fault) {
      if (i == 0) throw;
      function.CompileFault = fault.Kind();
    }
  }
  return functions;
}

// Each field is stored as soon as it is converted, so an overflow in a later field leaves
// the earlier ones assigned.
RunInputs ReadPanel(TDraw3D& draw, PlotBounds& bounds, PlotHost& host, ProjectionKind projection) {
  const PanelTexts texts = host.ReadPanelTexts();
  draw.X1 = FieldValue(texts.X1);
  draw.X2 = FieldValue(texts.X2);
  draw.Y1 = FieldValue(texts.Y1);
  draw.Y2 = FieldValue(texts.Y2);
  bounds.BoundX1 = FieldValue(texts.BoundX1);
  bounds.BoundX2 = FieldValue(texts.BoundX2);
  bounds.BoundY1 = FieldValue(texts.BoundY1);
  bounds.BoundY2 = FieldValue(texts.BoundY2);
  RunInputs inputs;
  inputs.Alfa = FieldValue(texts.Alfa);
  inputs.Beta = FieldValue(texts.Beta);
  // Parallel projection has no centre: the distance is not read, so nothing in it can fault.
  if (projection == ProjectionKind::kCentral) draw.CenterDist = FieldValue(texts.D);
  inputs.Rov = texts.Rov;
  inputs.LimitTexts = {texts.BoundX1, texts.BoundX2, texts.BoundY1, texts.BoundY2};
  return inputs;
}

double GridStep(double lower, double upper, int divisions) {
  if (divisions == kDefaultMeshDivisions)
    return StoreDouble((static_cast<long double>(upper) - lower) * kStepFraction);
  // Out of range only through a careless caller; the command line and the menu refuse it.
  divisions = std::clamp(divisions, 1, kMaxMeshDivisions);
  return StoreDouble((static_cast<long double>(upper) - lower) / divisions);
}

// Loop variables are advanced, never recomputed from an index, so rounding accumulates.
double Advance(double value, double step) {
  return StoreDouble(static_cast<long double>(value) + step);
}

// One family of curves: the outer variable is constant along a curve, the inner one runs
// over its range. Members are named rather than copied because a nested run, started from
// ProcessMessages, rewrites the variables, steps and bounds this run continues with.
struct Family {
  double TDraw3D::*OuterVar;
  double TDraw3D::*OuterStep;
  double PlotBounds::*OuterUpper;
  double TDraw3D::*InnerVar;
  double TDraw3D::*InnerStep;
  double PlotBounds::*InnerLower;
  double PlotBounds::*InnerUpper;
  // Whether the curves run across the first family's: the point index is then its curve.
  bool Across;
};

constexpr Family kCurvesOfConstantX{
    .OuterVar = &TDraw3D::VarX,
    .OuterStep = &TDraw3D::StepX,
    .OuterUpper = &PlotBounds::BoundX2,
    .InnerVar = &TDraw3D::VarY,
    .InnerStep = &TDraw3D::StepY,
    .InnerLower = &PlotBounds::BoundY1,
    .InnerUpper = &PlotBounds::BoundY2,
    .Across = false,
};
constexpr Family kCurvesOfConstantY{
    .OuterVar = &TDraw3D::VarY,
    .OuterStep = &TDraw3D::StepY,
    .OuterUpper = &PlotBounds::BoundY2,
    .InnerVar = &TDraw3D::VarX,
    .InnerStep = &TDraw3D::StepX,
    .InnerLower = &PlotBounds::BoundX1,
    .InnerUpper = &PlotBounds::BoundX2,
    .Across = true,
};

// An error of the function: a conversion error handed back by the first evaluation, or an
// evaluation error at the current grid point. The reports are made in frames of their own,
// which exist only on the way out of a run: nested runs stack the run's frames, not these.
[[gnu::noinline]] void ReportFunctionError(PlotHost& host, const TDraw3D& draw,
                                           const CompiledFunction& function,
                                           const std::string& errorText, int failedItem) {
  ErrorReport report;
  report.Text = errorText;
  report.Function = function.Text;
  report.FunctionNumber = function.Number;
  if (failedItem < 0) {
    report.Place = function.ConversionError;
  } else {
    report.Place = EvaluationErrorPlace(function.Program, *function.Places, errorText, failedItem,
                                        function.Text);
    report.AtGridPoint = true;
    report.X = draw.VarX;
    report.Y = draw.VarY;
  }
  host.ReportError(report);
}

[[gnu::noinline]] void ReportLimitsError(PlotHost& host, const TDraw3D& draw,
                                         const PlotBounds& bounds,
                                         const std::array<std::string, 4>& texts) {
  ErrorReport report;
  report.Text = kErrorLimitsMustDiffer;
  report.LimitTexts = texts;
  report.Limits = {bounds.BoundX1, bounds.BoundX2, bounds.BoundY1, bounds.BoundY2};
  report.NoStepX = draw.StepX == 0.0;
  report.NoStepY = draw.StepY == 0.0;
  host.ReportError(report);
}

// The colour bar of a filled style, over everything else at the image's edge.
void DrawRunColourBar(TDraw3D& draw, const PlotOptions& options, const ColourScale& scale) {
  const ColourBarPicture bar = LayOutColourBar(draw.Image.Width(), draw.Image.Height(), scale);
  if (bar.Empty()) return;
  if (options.Drawer != nullptr)
    options.Drawer->DrawColourBar(draw, bar);
  else
    PaintColourBar(draw, bar);
}

// The axes of what the run evaluated, shown at once, and a filled style's colour bar. A box the
// projection cannot take (a fault while laying it out) leaves the axes out; the run's own
// outcome stands.
void DrawRunAxes(TDraw3D& draw, const PlotBounds& bounds, PlotHost& host,
                 const PlotOptions& options, const ZRange& evaluated, HiddenLineDrawer* hiddenLines,
                 const ColourScale* colourScale) {
  if (!options.Axes) return;
  AxesPicture axes;
  if (!evaluated.Empty()) {
    try {
      HiddenPointTest hidden;
      if (hiddenLines != nullptr) {
        const SurfaceDepth* depth = &hiddenLines->DepthFor(draw);
        hidden = [depth](const TPoint3D& p) { return depth->Hides(p); };
      }
      axes = LayOutAxes(draw, bounds.BoundX1, bounds.BoundX2, bounds.BoundY1, bounds.BoundY2,
                        evaluated, hidden);
    } catch (const FloatFault&) {
      axes = {};
    }
  }
  if (!axes.Empty()) {
    if (options.Drawer != nullptr)
      options.Drawer->DrawAxes(draw, axes);
    else
      PaintAxes(draw, axes);
  }
  if (colourScale != nullptr) DrawRunColourBar(draw, options, *colourScale);
  if (!axes.Empty() || colourScale != nullptr) host.RepaintImage();
}

enum class FamilyEnd { kCompleted, kError, kEnded };

// Heights a walk takes rather than evaluating them again: the grid's, or the hidden-line
// pre-pass's. Either gives what evaluating would: the same value, or the same error or fault.
struct KnownHeights {
  HeightGrid* Grid = nullptr;
  const SurfaceGrid* Surface = nullptr;
};

enum class Lookup { kUnknown, kHeight, kError };

// The height at a point of the walk, curve and point counted as in the curves of constant x,
// when it is known at the very same x and y; an error the grid met there comes back as the
// evaluation would give it, and a fault is raised again.
// sameVariables: whether the variables besides x and y are the grid's, which only a nested
// run, between curves, may change.
Lookup KnownHeight(const KnownHeights& known, bool sameVariables, const TDraw3D& draw, int curve,
                   int point, double& z, std::string& errorText, int& failedItem) {
  if (HeightGrid* grid = known.Grid; grid != nullptr) {
    // A nested run may have moved the walk onto other points, or another value of a variable.
    if (!sameVariables || curve >= grid->Curves() || point >= grid->Points() ||
        !SameBits(grid->X(curve), draw.VarX) || !SameBits(grid->Y(point), draw.VarY))
      return Lookup::kUnknown;
    if (point < grid->WaitCurve(curve)) {
      z = grid->Height(curve, point);
      return Lookup::kHeight;
    }
    const GridFailure& failure = grid->Failure();
    if (failure.Curve != curve || failure.Point != point) return Lookup::kUnknown;
    if (failure.Error == nullptr) RaiseFault(failure.Fault);
    errorText = failure.Error;
    failedItem = failure.FailedItem;
    return Lookup::kError;
  }
  if (known.Surface == nullptr) return Lookup::kUnknown;
  const TPoint3D* seen = known.Surface->At(curve, point);
  if (seen == nullptr || !SameBits(seen->X, draw.VarX) || !SameBits(seen->Y, draw.VarY))
    return Lookup::kUnknown;
  z = seen->Z;
  return Lookup::kHeight;
}

// How many points the curve in hand takes from the grid, every one of them, or 0: with the
// grid's other variables, its outer value in the grid, and the inner one starting, stepping and
// bounded as the grid's, advancing gives the grid's values, and each height is evaluated.
int WholeCurveKnown(const KnownHeights& known, bool sameVariables, const TDraw3D& draw,
                    const PlotBounds& bounds, const Family& family, int curve) {
  HeightGrid* grid = known.Grid;
  if (grid == nullptr || !sameVariables) return 0;
  const GridKey& key = grid->Key();
  const double inner = draw.*family.InnerVar;
  const double outer = draw.*family.OuterVar;
  if (family.Across) {
    if (curve >= grid->Points() || !SameBits(outer, grid->Y(curve)) ||
        !SameBits(inner, key.Bounds[0]) || !SameBits(draw.StepX, key.Steps[0]) ||
        !SameBits(bounds.BoundX2, key.Bounds[1]) || !grid->AllEvaluated())
      return 0;
    return grid->Curves();
  }
  if (curve >= grid->Curves() || !SameBits(outer, grid->X(curve)) ||
      !SameBits(inner, key.Bounds[2]) || !SameBits(draw.StepY, key.Steps[1]) ||
      !SameBits(bounds.BoundY2, key.Bounds[3]) || grid->WaitCurve(curve) < grid->Points())
    return 0;
  return grid->Points();
}

// Walks one family as the run does: each curve evaluated point by point into draw.Curve (and
// into evaluated, if given) and handed to onCurve, the outer variable advanced, then
// afterCurve, which may end the family. The run draws and repaints; the hidden-line pre-pass
// only collects the points. A known height is taken as it is: evaluating it again would give
// the same value and would be most of what a frame costs. On an error, draw's variables are
// still those of the failing point.
template <class OnCurve, class AfterCurve>
FamilyEnd WalkFamily(TDraw3D& draw, PlotBounds& bounds, const PostfixCode& code,
                     std::string& errorText, int& failedItem, const Family& family,
                     const KnownHeights& known, ZRange* evaluated, OnCurve&& onCurve,
                     AfterCurve&& afterCurve) {
  int curves = 0;
  do {
    draw.*family.InnerVar = bounds.*family.InnerLower;
    const bool sameVariables = known.Grid != nullptr && known.Grid->Key().SameVariables(draw);
    int count = 0;
    if (const int whole = WholeCurveKnown(known, sameVariables, draw, bounds, family, curves)) {
      // The walk below, without advancing point by point.
      const HeightGrid& grid = *known.Grid;
      for (; count < whole; ++count) {
        TPoint3D& point = draw.Curve[count];
        point.X = family.Across ? grid.X(count) : draw.VarX;
        point.Y = family.Across ? draw.VarY : grid.Y(count);
        point.Z = family.Across ? grid.Height(count, curves) : grid.Height(curves, count);
        if (evaluated != nullptr) evaluated->Add(point.Z);
      }
      draw.*family.InnerVar = family.Across ? grid.BeyondX() : grid.BeyondY();
    } else {
      do {
        TPoint3D& point = draw.Curve[count];
        point.X = draw.VarX;
        point.Y = draw.VarY;
        const Lookup lookup =
            KnownHeight(known, sameVariables, draw, family.Across ? count : curves,
                        family.Across ? curves : count, point.Z, errorText, failedItem);
        if (lookup == Lookup::kUnknown) point.Z = code.Evaluate(draw, errorText, failedItem);
        // The curve in progress is dropped; the completed ones stay on the image.
        if (lookup == Lookup::kError || !errorText.empty()) return FamilyEnd::kError;
        if (evaluated != nullptr) evaluated->Add(point.Z);
        draw.*family.InnerVar = Advance(draw.*family.InnerVar, draw.*family.InnerStep);
        ++count;
      } while (draw.*family.InnerVar <= bounds.*family.InnerUpper && count < kCurveCapacity);
    }
    onCurve(count);
    draw.*family.OuterVar = Advance(draw.*family.OuterVar, draw.*family.OuterStep);
    ++curves;
    if (!afterCurve()) return FamilyEnd::kEnded;
  } while (draw.*family.OuterVar <= bounds.*family.OuterUpper && curves < kMaxCurvesPerFamily);
  return FamilyEnd::kCompleted;
}

// What the run draws with, besides the view's options: the hidden-line drawer and the surface
// it knows, when lines are hidden.
struct RunDrawing {
  CurveDrawer* Drawer = nullptr;
  KnownHeights Known;
  HiddenLineDrawer* HiddenLines = nullptr;
  const ColourScale* Colours = nullptr;
};

// False when the run must end: an error text was shown, or the program is ending.
bool DrawFamily(TDraw3D& draw, PlotBounds& bounds, PlotHost& host, const PlotOptions& options,
                const RunDrawing& drawing, const CompiledFunction& function, std::string& errorText,
                const Family& family, ZRange& evaluated) {
  int failedItem = -1;
  // What the drawer keeps waiting reaches the image however the family ends.
  const auto flush = [&] {
    if (drawing.Drawer != nullptr) drawing.Drawer->Flush(draw);
  };
  FamilyEnd end = FamilyEnd::kCompleted;
  try {
    end = WalkFamily(
        draw, bounds, function.Code, errorText, failedItem, family, drawing.Known,
        options.Axes ? &evaluated : nullptr,
        [&](int count) {
          // A nested run, started between curves, leaves its own last pen behind.
          draw.PenRed = function.Pen.Red;
          draw.PenGreen = function.Pen.Green;
          draw.PenBlue = function.Pen.Blue;
          if (drawing.Drawer != nullptr)
            drawing.Drawer->DrawCurve(draw, draw.Curve, count);
          else
            DrawPolyline(draw, draw.Curve, static_cast<std::uint16_t>(count), draw.PenRed,
                         draw.PenGreen, draw.PenBlue);
        },
        [&] {
          host.RepaintImage();
          return host.ProcessMessages();
        });
  } catch (const FloatFault&) {
    flush();
    throw;
  }
  flush();
  if (end == FamilyEnd::kError) {
    DrawRunAxes(draw, bounds, host, options, evaluated, drawing.HiddenLines, drawing.Colours);
    ReportFunctionError(host, draw, function, errorText, failedItem);
  }
  return end == FamilyEnd::kCompleted;
}

// Whether draw and bounds still describe the grid a function's heights were kept for.
bool WalksItsGrid(const TDraw3D& draw, const PlotBounds& bounds, const HeightGrid& heights) {
  const GridKey& key = heights.Key();
  return key == GridKey::Of(draw, key.Function, bounds.BoundX1, bounds.BoundX2, bounds.BoundY1,
                            bounds.BoundY2);
}

// The surface for hidden lines: a function's curves of constant x, walked exactly as the run
// will walk them, up to the first error or fault. The run meets that same error at the same
// point and ends there, so what comes before it is all the surface its curves, and those of
// the functions after it, are ever drawn against. Window messages are handled after each
// curve; ended is set when the program is ending. When the function's kept heights hold the
// surface a run walked before over the same grid, it is taken from there instead; kept tells
// whether the surface may go back to them after the run.
SurfaceGrid CollectSurface(TDraw3D& draw, PlotBounds& bounds, const CompiledFunction& function,
                           PlotHost& host, bool& ended, bool& kept) {
  SurfaceGrid grid;
  kept = false;
  if (function.CompileFault) return grid;
  HeightGrid* heights = function.Heights.get();
  const bool own = heights != nullptr && WalksItsGrid(draw, bounds, *heights);
  if (own) {
    if (std::optional<HeightGrid::WalkedSurface> walked = heights->TakeSurface()) {
      // Where the walk would have left the variables.
      draw.VarX = walked->EndX;
      draw.VarY = walked->EndY;
      kept = true;
      return std::move(walked->Grid);
    }
  }
  // Grown once rather than doubled curve by curve: each new page costs a fault.
  if (heights != nullptr) {
    grid.Points.reserve(static_cast<std::size_t>(heights->Curves()) * heights->Points());
    grid.Counts.reserve(static_cast<std::size_t>(heights->Curves()));
    grid.Starts.reserve(static_cast<std::size_t>(heights->Curves()));
  }
  std::string errorText = function.CompileError;
  int failedItem = -1;
  draw.VarX = bounds.BoundX1;
  try {
    ended = WalkFamily(
                draw, bounds, function.Code, errorText, failedItem, kCurvesOfConstantX,
                KnownHeights{.Grid = heights}, nullptr,
                [&](int count) { grid.AddCurve(draw.Curve, count); },
                [&] { return host.ProcessMessagesWhilePreparing(); }) == FamilyEnd::kEnded;
  } catch (const FloatFault&) {
    // The completed curves are the known surface.
  }
  // A nested run, started while messages were handled, may have moved the grid under the walk.
  kept = own && !ended && WalksItsGrid(draw, bounds, *heights);
  return grid;
}

// What a run with hidden lines keeps, on the heap: a nested run must not deepen the stack. One
// scene: every function's surface hides the lines of all of them. The surfaces walked over kept
// heights go back to them when the run ends, for the next frame.
struct HiddenLineRun {
  HiddenLineRun(std::vector<SurfaceGrid> surfaces, CurveDrawer* report, int threads)
      : Surfaces(std::move(surfaces)), Drawer(Surfaces, report, threads) {}
  ~HiddenLineRun() {
    for (std::size_t i = 0; i < Lenders.size(); ++i)
      if (Lenders[i].Heights)
        Lenders[i].Heights->KeepSurface({std::move(Surfaces[i]), Lenders[i].EndX, Lenders[i].EndY});
  }
  HiddenLineRun(const HiddenLineRun&) = delete;
  HiddenLineRun& operator=(const HiddenLineRun&) = delete;

  struct Lender {
    std::shared_ptr<HeightGrid> Heights;  // null: the surface is not given back
    double EndX = 0.0;
    double EndY = 0.0;
  };
  std::vector<SurfaceGrid> Surfaces;
  HiddenLineDrawer Drawer;
  std::vector<Lender> Lenders;  // per surface
};

// Draws a filled style: as curve k of the first family of a function completes, the cells of
// that function's surface between curve k - 1 and k are filled (the surfaces known beforehand
// hold them); with lines, each curve then as the hidden lines draw it, over the fill. All the
// functions' cells share one fill, so the nearest of any of them wins each pixel, and one colour
// scale spans all their heights.
class SurfaceDrawer final : public CurveDrawer {
 public:
  // deferStrips: the cells may wait until the family ends, to be painted together.
  // With depth, the hidden lines' depth is made in the fill's pass.
  SurfaceDrawer(const TDraw3D& draw, std::span<const SurfaceGrid> surfaces,
                const PlotOptions& options, CurveDrawer* lines, bool deferStrips,
                std::optional<SurfaceDepth>* depth)
      : colours_(SharedScale(surfaces, options.Colours)),
        fill_(draw, surfaces, colours_, options.Grid.Threads, depth),
        lines_(lines),
        report_(options.Drawer),
        shade_(options.Shade),
        threads_(options.Grid.Threads),
        deferStrips_(deferStrips && report_ == nullptr) {
    for (const SurfaceGrid& surface : surfaces)
      curves_.push_back(static_cast<int>(surface.Counts.size()));
  }
  // Before the curves of function `index` (from 0, the panel's).
  void StartFunction(std::size_t index) {
    current_ = index;
    drawn_ = 0;
    painted_ = due_ = 0;
  }
  // The cells only take pixels still white, and the lines are never white: the lines come out
  // the same over cells painted before them as under cells painted after.
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override {
    const int curve = drawn_++;
    if (current_ < curves_.size() && curve >= 1 && curve < curves_[current_]) {
      due_ = curve;
      if (!deferStrips_ || !draw.Image.WholeChanged()) Flush(draw);
    }
    if (lines_ != nullptr) lines_->DrawCurve(draw, points, count);
  }
  void Flush(TDraw3D& draw) override {
    if (painted_ < due_) {
      fill_.PaintStrips(draw, static_cast<int>(current_), painted_, due_, shade_,
                        report_ != nullptr ? report_->SurfaceLayer() : nullptr,
                        // A strip a curve, as a window shows them: on this thread, one box.
                        deferStrips_ ? threads_ : 1);
      painted_ = due_;
    }
    if (lines_ != nullptr) lines_->Flush(draw);
  }
  // Null when no surface has a height at all: nothing to make a bar of.
  const ColourScale* Colours() const { return colours_.Low <= colours_.High ? &colours_ : nullptr; }

 private:
  // One scale over every function's heights; Low > High when none has any.
  static ColourScale SharedScale(std::span<const SurfaceGrid> surfaces, Palette colours) {
    ZRange range;
    for (const SurfaceGrid& surface : surfaces) {
      const ZRange own = HeightRange(surface);
      if (own.Empty()) continue;
      range.Add(own.Low);
      range.Add(own.High);
    }
    return {range.Low, range.High, colours};
  }

  ColourScale colours_;  // before the fill, which takes it
  SurfaceFill fill_;
  std::vector<int> curves_;
  std::size_t current_ = 0;
  int drawn_ = 0;
  // The current function's strips painted, and those its curves so far have completed.
  int painted_ = 0;
  int due_ = 0;
  CurveDrawer* lines_;
  CurveDrawer* report_;
  bool shade_;
  int threads_;
  bool deferStrips_;
};

// The hidden lines' depth, when they need it (lines over the fill, or axes), is made with the
// fill: the same triangles, and each one's rows found once.
[[gnu::noinline]] std::unique_ptr<SurfaceDrawer> PrepareSurface(
    const TDraw3D& draw, std::span<const SurfaceGrid> surfaces, const PlotOptions& options,
    HiddenLineDrawer& hiddenLines, bool deferStrips) {
  const bool lines = options.Style == SurfaceStyle::kSurface;
  std::optional<SurfaceDepth> depth;
  auto drawer =
      std::make_unique<SurfaceDrawer>(draw, surfaces, options, lines ? &hiddenLines : nullptr,
                                      deferStrips, lines || options.Axes ? &depth : nullptr);
  if (depth) hiddenLines.UseDepth(std::move(*depth));
  return drawer;
}

// Null when the program is ending.
[[gnu::noinline]] std::unique_ptr<HiddenLineRun> PrepareHiddenLines(
    TDraw3D& draw, PlotBounds& bounds, const std::vector<CompiledFunction>& functions,
    PlotHost& host, CurveDrawer* report, int threads) {
  std::vector<SurfaceGrid> surfaces;
  std::vector<HiddenLineRun::Lender> lenders;
  surfaces.reserve(functions.size());
  lenders.reserve(functions.size());
  for (const CompiledFunction& function : functions) {
    bool ended = false;
    bool kept = false;
    surfaces.push_back(CollectSurface(draw, bounds, function, host, ended, kept));
    if (ended) return nullptr;
    lenders.push_back({kept ? function.Heights : nullptr, draw.VarX, draw.VarY});
  }
  auto run = std::make_unique<HiddenLineRun>(std::move(surfaces), report, threads);
  run->Lenders = std::move(lenders);
  return run;
}

// Small grids are evaluated by the run itself: starting threads would cost more.
constexpr std::size_t kThreadedGridPoints = 4096;

// The run's grid of heights, kept or new, as the options say; null for the point by point run.
std::shared_ptr<HeightGrid> FindGrid(const TDraw3D& draw, const PlotBounds& bounds,
                                     const CompiledFunction& function,
                                     const GridSettings& settings) {
  if (!settings.Cache && settings.Threads == 1) return nullptr;
  GridSettings used = settings;
  const auto points = [](double lower, double upper, double step) {
    const long double count = (static_cast<long double>(upper) - lower) / step + 1.0L;
    return count > 0.0L && count < 1e6L ? static_cast<std::size_t>(count) : kCurveCapacity;
  };
  if (points(bounds.BoundX1, bounds.BoundX2, draw.StepX) *
          points(bounds.BoundY1, bounds.BoundY2, draw.StepY) <
      kThreadedGridPoints)
    used.Threads = 1;
  return SharedGridCache().Find(GridKey::Of(draw, function.Text, bounds.BoundX1, bounds.BoundX2,
                                            bounds.BoundY1, bounds.BoundY2),
                                function.Program, used);
}

// One function's two families in its pen. False when the run must end.
bool DrawFunction(TDraw3D& draw, PlotBounds& bounds, PlotHost& host, const PlotOptions& options,
                  const RunDrawing& drawing, const CompiledFunction& function, ZRange& evaluated) {
  draw.PenRed = function.Pen.Red;
  draw.PenGreen = function.Pen.Green;
  draw.PenBlue = function.Pen.Blue;
  if (options.Drawer != nullptr) options.Drawer->BeginFunction(draw, std::max(function.Number, 1));
  if (function.CompileFault) RaiseFault(*function.CompileFault);
  std::string errorText = function.CompileError;
  draw.VarX = bounds.BoundX1;
  if (!DrawFamily(draw, bounds, host, options, drawing, function, errorText, kCurvesOfConstantX,
                  evaluated))
    return false;
  draw.VarY = bounds.BoundY1;
  return DrawFamily(draw, bounds, host, options, drawing, function, errorText, kCurvesOfConstantY,
                    evaluated);
}

}  // namespace

void Plocha(TDraw3D& draw, PlotBounds& bounds, PlotHost& host, const PlotOptions& options) {
  const RunInputs inputs = ReadPanel(draw, bounds, host, options.Projection);
  SetParameters(draw, options.Parameters);
  host.ShowViewWindow();
  ClearImage(draw, 255, 255, 255);
  SetWindow(draw, draw.X1, draw.X2, draw.Y1, draw.Y2);
  SetViewing(draw, draw.Center, inputs.Alfa, inputs.Beta, draw.CenterDist, options.Projection);
  draw.PenRed = 255;
  draw.PenGreen = 0;
  draw.PenBlue = 0;

  draw.StepX = GridStep(bounds.BoundX1, bounds.BoundX2, options.MeshDivisions);
  draw.StepY = GridStep(bounds.BoundY1, bounds.BoundY2, options.MeshDivisions);
  // A zero step would never leave its bounds: refuse the domain before anything is drawn.
  if (draw.StepX == 0.0 || draw.StepY == 0.0) {
    ReportLimitsError(host, draw, bounds, inputs.LimitTexts);
    return;
  }
  draw.VarX = bounds.BoundX1;

  // Each compiled once; a compile error comes back from the function's first evaluation. The
  // texts are copied: the options may change while the run processes messages.
  std::vector<CompiledFunction> functions =
      CompileFunctions(draw, inputs.Rov, options.ExtraFunctions);

  // A conversion error comes back from the first evaluation, with no grid.
  for (CompiledFunction& function : functions)
    if (function.CompileError.empty() && !function.CompileFault)
      function.Heights = FindGrid(draw, bounds, function, options.Grid);

  RunDrawing drawing{.Drawer = options.Drawer, .Known = {}};
  std::unique_ptr<HiddenLineRun> hidden;
  std::unique_ptr<SurfaceDrawer> surface;
  const bool filled = options.Style != SurfaceStyle::kMesh;
  if (options.HiddenLines || filled) {
    hidden =
        PrepareHiddenLines(draw, bounds, functions, host, options.Drawer, options.Grid.Threads);
    if (!hidden) return;
    drawing.Drawer = &hidden->Drawer;
    drawing.HiddenLines = &hidden->Drawer;
    // A filled style's cells only take pixels still white: its lines may wait as well.
    hidden->Drawer.DeferCurves(!host.ShowsEachCurve());
  }
  if (filled) {
    // One function's lines over its fill are black; several keep their own pens to tell them
    // apart.
    if (functions.size() == 1) {
      functions.front().Pen.Red = kSurfaceLineColour.Red;
      functions.front().Pen.Green = kSurfaceLineColour.Green;
      functions.front().Pen.Blue = kSurfaceLineColour.Blue;
    }
    surface =
        PrepareSurface(draw, hidden->Surfaces, options, hidden->Drawer, !host.ShowsEachCurve());
    drawing.Drawer = surface.get();
    drawing.Colours = surface->Colours();
  }

  ZRange evaluated;
  try {
    for (std::size_t i = 0; i < functions.size(); ++i) {
      drawing.Known = {.Grid = functions[i].Heights.get(),
                       .Surface = hidden ? &hidden->Surfaces[i] : nullptr};
      if (surface) surface->StartFunction(i);
      if (!DrawFunction(draw, bounds, host, options, drawing, functions[i], evaluated)) return;
    }
  } catch (const FloatFault&) {
    // A fault ends the run as an error does, with the axes of what it evaluated.
    DrawRunAxes(draw, bounds, host, options, evaluated, drawing.HiddenLines, drawing.Colours);
    throw;
  }
  DrawRunAxes(draw, bounds, host, options, evaluated, drawing.HiddenLines, drawing.Colours);
}

void CurveDrawer::DrawAxes(TDraw3D& draw, const AxesPicture& axes) {
  PaintAxes(draw, axes);
}

void CurveDrawer::DrawColourBar(TDraw3D& draw, const ColourBarPicture& bar) {
  PaintColourBar(draw, bar);
}

std::string SetY2(TDraw3D& draw, const std::string& x1Text, const std::string& x2Text,
                  const std::string& y1Text, int clientWidth, int clientHeight) {
  draw.X1 = FieldValue(x1Text);
  draw.X2 = FieldValue(x2Text);
  draw.Y1 = FieldValue(y1Text);
  const long double product =
      static_cast<long double>(clientHeight) * (static_cast<long double>(draw.X2) - draw.X1);
  draw.Y2 = StoreDouble(CheckedDivide(product, clientWidth) + draw.Y1);
  return FormatFixed2(draw.Y2);
}

}  // namespace graph3d
