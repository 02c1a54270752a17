// The plotting run behind "Start": read the panel, prepare the view, compile the function
// once, and draw the mesh curve by curve through a host that repaints, processes pending
// window messages and shows error boxes.
#pragma once

#include <string>
#include <vector>

#include "colour_map.h"
#include "draw_state.h"
#include "error_report.h"
#include "height_grid.h"
#include "parameters.h"

namespace graph3d {

struct AxesPicture;
struct ColourBarPicture;
struct FillLayer;

// The panel's field texts, as typed. The defaults are the panel's default texts.
struct PanelTexts {
  std::string X1 = "-3";
  std::string X2 = "3";
  std::string Y1 = "-2.5";
  std::string Y2 = "1.5";
  std::string BoundX1 = "-2";
  std::string BoundX2 = "2";
  std::string BoundY1 = "-2";
  std::string BoundY2 = "2";
  std::string Alfa = "30";
  std::string Beta = "30";
  std::string D = "7";
  std::string Rov = "exp(-x^2-y^2)";

  bool operator==(const PanelTexts&) const = default;
};

// The domain as last read by a run; shared by nested runs like the view window's state.
struct PlotBounds {
  double BoundX1 = 0.0;
  double BoundX2 = 0.0;
  double BoundY1 = 0.0;
  double BoundY2 = 0.0;
};

// However the bounds and steps fall, a family never holds more curves than a curve holds
// points, so every run ends.
inline constexpr int kMaxCurvesPerFamily = kCurveCapacity;

// What the run needs from its surroundings.
class PlotHost {
 public:
  virtual ~PlotHost() = default;
  // The panel's texts at the moment the run reads them.
  virtual PanelTexts ReadPanelTexts() = 0;
  // Makes the view window visible.
  virtual void ShowViewWindow() = 0;
  // Repaints the image now, not merely marks it for repainting.
  virtual void RepaintImage() = 0;
  // Handles every pending window message, then returns. False: the program is ending at
  // once ("Exit"), and the run must stop without drawing anything more.
  virtual bool ProcessMessages() = 0;
  // The same while the run prepares and presents no curve (the hidden lines' pre-pass); by
  // default there is nothing to handle.
  virtual bool ProcessMessagesWhilePreparing() { return true; }
  // False when nothing sees the image before the run ends: neither a repaint nor a message
  // looks at it, and no other run starts meanwhile. The run may then draw curves together.
  virtual bool ShowsEachCurve() const { return true; }
  // The modal "Error" box; returns when it is closed.
  virtual void ShowError(const std::string& text) = 0;
  // The same box, told what the run knows beside the text; by default the text alone.
  virtual void ReportError(const ErrorReport& report) { ShowError(report.Text); }
};

struct ProjectedSegment;

// How a completed curve reaches the image. Options such as hidden lines draw it their own way;
// the plain drawer is DrawPolyline with the pen.
class CurveDrawer {
 public:
  virtual ~CurveDrawer() = default;
  virtual void DrawCurve(TDraw3D& draw, const TCurve& points, int count) = 0;
  // Draws what the drawer keeps waiting; the run calls it after each family, before anything
  // else reaches the image.
  virtual void Flush(TDraw3D& /*draw*/) {}
  // How the axes, laid out at the end of the run, reach the image; the default paints them.
  virtual void DrawAxes(TDraw3D& draw, const AxesPicture& axes);
  // With hidden lines the run draws the pixels itself and only reports what stays visible: a
  // new curve, then each visible part of a segment as fractions of it from its first end. A
  // drawer that records what it draws keeps these; others ignore them.
  virtual void BeginVisibleCurve(const TDraw3D& /*draw*/) {}
  // Before the curves of each function the run draws, number from 1 (the panel's), with the
  // pen already set to its colour.
  virtual void BeginFunction(const TDraw3D& /*draw*/, int /*number*/) {}
  virtual void AddVisiblePart(const TDraw3D& /*draw*/, const ProjectedSegment& /*segment*/,
                              double /*from*/, double /*to*/) {}
  // Where a filled surface also keeps its pixels apart from the lines; null: nowhere.
  virtual FillLayer* SurfaceLayer() { return nullptr; }
  // How the colour bar, laid out at the end of the run, reaches the image; the default paints it.
  virtual void DrawColourBar(TDraw3D& draw, const ColourBarPicture& bar);
};

// The mesh as lines (the classic picture), the cells filled by height with the lines over them,
// or the cells alone.
enum class SurfaceStyle { kMesh, kSurface, kFilled };

inline constexpr int kDefaultMeshDivisions = 40;
inline constexpr int kMaxMeshDivisions = 800;

// What the view window adds to the classic run; the defaults are the classic run.
struct PlotOptions {
  // Draws each completed curve; null draws the plain polyline.
  CurveDrawer* Drawer = nullptr;
  // The grid step is 1/MeshDivisions of the domain in each direction (1 to kMaxMeshDivisions).
  int MeshDivisions = kDefaultMeshDivisions;
  // Pixels of the mesh that the surface covers, as seen from the eye, are not drawn.
  bool HiddenLines = false;
  // The box with labelled ticks, drawn when the run ends (on an error too) around the z values
  // it evaluated; never over the mesh's pixels. With a filled style, also the colour bar.
  bool Axes = false;
  // Functions drawn after the panel's, in this order, over the same domain and mesh, each in
  // its pen of the series (FunctionColour); all of them hide one another's lines. Those beyond
  // kMaxFunctions - 1 are not drawn.
  std::vector<std::string> ExtraFunctions;
  // Parallel: the distance field is not read, and the eye is infinitely far along the normal.
  ProjectionKind Projection = ProjectionKind::kCentral;
  // Filled styles hide what the surface covers, as HiddenLines does, whatever it says.
  SurfaceStyle Style = SurfaceStyle::kMesh;
  Palette Colours = Palette::kViridis;
  // Filled cells that turn away from the eye are darkened.
  bool Shade = false;
  // How the heights are evaluated and whether they are kept for the next run.
  GridSettings Grid = GridSettingsFromEnvironment();
  // The values of k, t, r, s and n, set into the state as the run reads the panel.
  ParameterValues Parameters = {};
};

// The run. Expression errors and the refused domain end it through host.ReportError; a
// FloatFault propagates to the caller, which shows it as the default error handling does.
// With extra functions, each function's curves follow the whole of the one before, and an
// error or fault in one ends the run there, reported with its number.
// Bounds whose step comes out zero are refused with kErrorLimitsMustDiffer before the first
// curve; a curve never holds more than kCurveCapacity points, nor a family more than
// kMaxCurvesPerFamily curves, so every run ends.
void Plocha(TDraw3D& draw, PlotBounds& bounds, PlotHost& host, const PlotOptions& options = {});

// The aspect rule: reads X1, X2, Y1 from their texts into the state, derives Y2 from the view
// window's client size, and returns the text for the top-edge field.
std::string SetY2(TDraw3D& draw, const std::string& x1Text, const std::string& x2Text,
                  const std::string& y1Text, int clientWidth, int clientHeight);

}  // namespace graph3d
