// The mesh as SVG: the segments the raster drew, recorded on the way through the projected
// points before rounding.
#pragma once

#include <string>
#include <vector>

#include "axes.h"
#include "colour_bar.h"
#include "draw_state.h"
#include "plot_run.h"
#include "png_file.h"

namespace graph3d {

// A segment in the image's pixel space, the pixel centre at +0.5.
struct VectorSegment {
  double X1 = 0.0;
  double Y1 = 0.0;
  double X2 = 0.0;
  double Y2 = 0.0;
};

// The mesh as drawn: a list of segments per curve, in drawing order; and the axes, if drawn.
// Of the view's size until a curve says otherwise, so that a run that draws nothing still
// gives the whole white picture.
struct VectorPicture {
  int Width = kViewWidth;
  int Height = kViewHeight;
  std::vector<std::vector<VectorSegment>> Curves;
  AxesPicture Axes;
  // The lines' colour: the pen of the run that drew them.
  Rgb LineColour{255, 0, 0};
  // A filled style's cells, pixel for pixel as the raster has them; and its colour bar.
  FillLayer Fill;
  ColourBarPicture ColourBar;
};

// Draws each curve as the plain polyline does and records the segments it draws; a segment
// with an end outside the image is dropped by both.
class VectorRecorder final : public CurveDrawer {
 public:
  explicit VectorRecorder(VectorPicture& picture) : picture_(picture) {}
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override;
  // Under hidden lines: only what stays visible, a part of a segment at a time.
  void BeginVisibleCurve(const TDraw3D& draw) override;
  void AddVisiblePart(const TDraw3D& draw, const ProjectedSegment& segment, double from,
                      double to) override;
  void DrawAxes(TDraw3D& draw, const AxesPicture& axes) override;
  FillLayer* SurfaceLayer() override { return &picture_.Fill; }
  void DrawColourBar(TDraw3D& draw, const ColourBarPicture& bar) override;

 private:
  VectorPicture& picture_;
};

// The picture as an SVG document: a white background, each curve one path 1 px wide in the
// lines' colour. Axes come before the mesh, so that it covers them as in the image: one grey
// path, and each label a <text> whose baseline starts where the raster's pen does. A filled
// surface is one PNG image between the axes and the lines, transparent where it has no cell;
// the colour bar comes last, as vector shapes.
std::string SvgText(const VectorPicture& picture);

}  // namespace graph3d
