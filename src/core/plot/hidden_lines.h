// Hidden lines: the mesh's cells as an opaque surface, seen from the eye. A depth buffer over
// the cells' triangles, then each segment walked as DrawLine walks it, a pixel written only
// where no cell lies in front of the segment. The option can therefore only remove pixels.
//
// Depth is 1/w, w the distance from the eye along the view direction: in central projection
// it is affine in pixel coordinates, so it interpolates exactly across a triangle and along a
// projected segment. Cells reaching behind the eye are clipped there; a segment that does is
// not drawn, since its plain pixels do not show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "draw_state.h"
#include "page_block.h"
#include "plot_run.h"
#include "projection.h"

namespace graph3d {

// The surface known to a run: its curves of constant x one after another.
struct SurfaceGrid {
  std::vector<TPoint3D> Points;
  std::vector<int> Counts;
  std::vector<std::size_t> Starts;

  void AddCurve(const TCurve& points, int count);
  // Point `point` of curve `curve`, or null beyond what is known.
  const TPoint3D* At(int curve, int point) const {
    if (curve >= static_cast<int>(Counts.size()) || point >= Counts[curve]) return nullptr;
    return &Points[Starts[curve] + point];
  }
};

// Per pixel of draw's image, the nearest cell's depth, pushed back by a tolerance so that a
// line on the surface is not hidden by its own cells.
class SurfaceDepth {
 public:
  // Uses draw's viewing, window mapping and image size as they are now. Never faults.
  SurfaceDepth(const TDraw3D& draw, const SurfaceGrid& grid);

  // The depth key of a point, larger nearer; 0 when it is not in front of the eye.
  double Key(TPoint3D p) const;
  // Whether a point of key `key` at pixel (x, y), inside the image, is not behind the surface.
  bool Visible(std::int32_t x, std::int32_t y, double key) const {
    return key * kRelativeTolerance >= Depths()[static_cast<std::size_t>(y) * width_ + x];
  }
  // Whether the surface lies in front of a point at the pixel the point falls on; a point
  // beyond the image or not in front of the eye is not hidden.
  bool Hides(TPoint3D p) const;
  // Whether draw still projects as the depth was built: the same viewing, window and image.
  bool Matches(const TDraw3D& draw) const { return projection_.Matches(draw); }

 private:
  struct Vertex {
    double X, Y, Key;
  };
  static constexpr double kRelativeTolerance = 1.0 + 1e-4;

  Vertex Project(TPoint3D p, double distance) const;
  void FillClipped(const TPoint3D (&corners)[3]);
  void FillTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

  UncheckedProjection projection_;
  int width_ = 0;
  int height_ = 0;
  double near_ = 0.0;  // cells are clipped where the distance falls below this
  float* Depths() { return reinterpret_cast<float*>(depth_.data()); }
  const float* Depths() const { return reinterpret_cast<const float*>(depth_.data()); }
  // On huge pages where the system has them: a page fault or two instead of hundreds.
  PageBlock depth_;
};

// Draws each curve with its hidden pixels left out, and reports the visible parts to the
// view's drawer (the SVG recorder), if any. A fault while projecting ends the chain, as in
// DrawPolyline.
//
// The depth follows the view in force: a run nested in this one (a Start while it processes
// messages) may change the viewing, the window or the image, and this run then goes on drawing
// its remaining curves in that view, as the plain mesh does; so its surface is seen again from
// there before the next curve or the axes.
class HiddenLineDrawer final : public CurveDrawer {
 public:
  HiddenLineDrawer(const TDraw3D& draw, const SurfaceGrid& grid, CurveDrawer* report)
      : grid_(grid), depth_(draw, grid), report_(report) {}
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override;
  // The surface's depth as seen in draw's view now.
  const SurfaceDepth& DepthFor(const TDraw3D& draw);

 private:
  // The segment's pixels that the surface leaves visible, keys interpolated between its ends.
  void DrawVisiblePixels(TDraw3D& draw, const ProjectedSegment& segment, double firstKey,
                         double secondKey);
  void ReportVisibleParts(const TDraw3D& draw, const ProjectedSegment& segment, std::int32_t length,
                          bool reversed);

  const SurfaceGrid& grid_;
  SurfaceDepth depth_;
  CurveDrawer* report_;
  std::vector<std::int32_t> runs_;  // visible pixel runs of the segment in hand, first and last
};

}  // namespace graph3d
