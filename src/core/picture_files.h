// Keeping a picture: the image as PNG (libpng), and the mesh as SVG, the segments the raster
// drew recorded on the way through the projected points before rounding.
#pragma once

#include <string>
#include <vector>

#include "axes.h"
#include "draw_state.h"
#include "plot_run.h"
#include "render.h"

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
};

// Draws each curve as the plain polyline does and records the segments it draws; a segment
// with an end outside the image is dropped by both.
class VectorRecorder final : public CurveDrawer {
 public:
  explicit VectorRecorder(VectorPicture& picture) : picture_(picture) {}
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override;
  void DrawAxes(TDraw3D& draw, const AxesPicture& axes) override;

 private:
  VectorPicture& picture_;
};

// The picture as an SVG document: a white background, each curve one red path 1 px wide. Axes
// come before the mesh, so that it covers them as in the image: one grey path, and each label a
// <text> whose baseline starts where the raster's pen does.
std::string SvgText(const VectorPicture& picture);

// The file is opened by its name as given, with no shell and no search. False: why says the
// system's reason.
bool WritePng(const ImageBuffer& image, const std::string& path, std::string& why);
bool WriteTextFile(const std::string& text, const std::string& path, std::string& why);

}  // namespace graph3d
