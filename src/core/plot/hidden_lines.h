// Hidden lines: the mesh's cells as an opaque surface, seen from the eye. A depth buffer over
// the cells' triangles, then each segment walked as DrawLine walks it, a pixel written only
// where no cell lies in front of the segment. The option can therefore only remove pixels.
//
// Depth is the eye's key (eye_triangles.h), affine in pixel coordinates, so it interpolates
// exactly across a triangle and along a projected segment. A segment reaching behind the eye is
// not drawn, since its plain pixels do not show it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "draw_state.h"
#include "eye_triangles.h"
#include "function_colours.h"
#include "page_block.h"
#include "plot_run.h"
#include "processor.h"
#include "projection.h"

namespace graph3d {

// Per pixel of draw's image, the nearest cell's depth, pushed back by a tolerance so that a
// line on the surface is not hidden by its own cells.
class SurfaceDepth {
 public:
  // Uses draw's viewing, window mapping and image size as they are now. Never faults.
  SurfaceDepth(const TDraw3D& draw, const SurfaceGrid& grid)
      : SurfaceDepth(draw, std::span<const SurfaceGrid>(&grid, 1)) {}
  // Several surfaces in one scene: each pixel takes the nearest cell of any of them. A large
  // grid's strips are shared among `threads` (0: one per core), each into a depth of its own,
  // then the nearest of them taken: the same depth as one thread's.
  SurfaceDepth(const TDraw3D& draw, std::span<const SurfaceGrid> grids, int threads = 0);

  // No triangle in it yet and its values undefined: for a fill to clear and write in its own
  // pass, each part of the picture just before it writes there, while that part is in the cache.
  struct Unfilled {};
  SurfaceDepth(const TDraw3D& draw, std::span<const SurfaceGrid> grids, Unfilled);

  // The depth key of a point, larger nearer; 0 when it is not in front of the eye.
  double Key(TPoint3D p) const;
  // The nearest depth at pixel (x, y), inside the image; 0 where no cell is.
  float At(std::int32_t x, std::int32_t y) const {
    return Depths()[static_cast<std::size_t>(y) * width_ + x];
  }
  // Whether a point of key `key` at pixel (x, y), inside the image, is not behind the surface.
  bool Visible(std::int32_t x, std::int32_t y, double key) const {
    return key * kRelativeTolerance >= At(x, y);
  }
  // Whether the surface lies in front of a point at the pixel the point falls on; a point
  // beyond the image or not in front of the eye is not hidden.
  bool Hides(TPoint3D p) const;
  // Whether draw still projects as the depth was built: the same viewing, window and image.
  bool Matches(const TDraw3D& draw) const { return triangles_.Projection().Matches(draw); }

 private:
  static constexpr double kRelativeTolerance = 1.0 + 1e-4;

  // A cell's depth is pushed back by its depth change over this many pixels (both axes summed):
  // a line pixel lies up to about a pixel off the exact line, where its own cells may already
  // be nearer than the line.
  static constexpr double kSlopeTolerance = 1.0;

  // A fill made in the same pass (SurfaceFill) writes the depths itself.
  friend class SurfaceFill;

  // One triangle into depths, an image `width` pixels wide, over box (CentresInBox's). Conservative
  // where the fill is exact: a pixel whose centre a triangle only nears still takes its depth,
  // pushed back by the depth's slope, so that no seam lets a line through. row(y, first, last)
  // is told each row's pixels written. False when it writes nothing for a reason of its own:
  // edge-on, or its depth not finite.
  template <class Row>
  [[gnu::always_inline]] static inline bool FillTriangle(float* depths, int width,
                                                         const CentreBox& box,
                                                         const EyeTriangles::Vertex& a,
                                                         const EyeTriangles::Vertex& b,
                                                         const EyeTriangles::Vertex& c, Row&& row);

  EyeTriangles triangles_;
  int width_ = 0;
  int height_ = 0;
  float* Depths() { return depth_.data(); }
  const float* Depths() const { return depth_.data(); }
  // On huge pages where the system has them, and kept for the next frame.
  PageArray<float> depth_;
};

template <class Row>
bool SurfaceDepth::FillTriangle(float* depths, int width, const CentreBox& box,
                                const EyeTriangles::Vertex& a, const EyeTriangles::Vertex& b,
                                const EyeTriangles::Vertex& c, Row&& row) {
  const double area = (b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y);
  // Edge-on (or not finite): it covers nothing.
  if (!(std::fabs(area) > 1e-12) || !std::isfinite(area)) return false;
  const double keyX = ((b.Key - a.Key) * (c.Y - a.Y) - (c.Key - a.Key) * (b.Y - a.Y)) / area;
  const double keyY = ((c.Key - a.Key) * (b.X - a.X) - (b.Key - a.Key) * (c.X - a.X)) / area;
  const double offset = kSlopeTolerance * (std::fabs(keyX) + std::fabs(keyY));
  const double keyAtOrigin = a.Key - keyX * a.X - keyY * a.Y - offset;
  if (!std::isfinite(keyAtOrigin) || !std::isfinite(offset)) return false;

  // Counter-clockwise in the sense that every edge function is positive inside.
  const EyeTriangles::Vertex* corner[3] = {&a, &b, &c};
  if (area < 0.0) std::swap(corner[1], corner[2]);

  // Inside an edge from p to q: (q - p) x (pixel - p) >= 0, a bound on x for each row. A hair of
  // slack closes the seams between neighbouring triangles.
  struct Edge {
    double Slope;     // of the edge function in x; its sign says which side the bound limits
    double PerSlope;  // 1 / Slope
    double Rest;      // the edge function at x = 0, y = 0, less the slack
    double RestPerRow;
  } edges[3];
  for (int k = 0; k < 3; ++k) {
    const EyeTriangles::Vertex& p = *corner[k];
    const EyeTriangles::Vertex& q = *corner[(k + 1) % 3];
    const double slack = 1e-9 * (std::fabs(q.X - p.X) + std::fabs(q.Y - p.Y));
    edges[k].Slope = -(q.Y - p.Y);
    edges[k].PerSlope = edges[k].Slope != 0.0 ? 1.0 / edges[k].Slope : 0.0;
    edges[k].Rest = -(q.X - p.X) * p.Y + (q.Y - p.Y) * p.X + slack;
    edges[k].RestPerRow = q.X - p.X;
  }

  for (int y = static_cast<int>(box.Top); y <= static_cast<int>(box.Bottom); ++y) {
    // The edges' bounds before rounding, without a branch: the box's edges are whole, so
    // rounding the tightest bound once is rounding each, and a bound that is not a number
    // leaves its side as it was.
    double left = box.Left;
    double right = box.Right;
    bool empty = false;
    for (const Edge& edge : edges) {
      const double rest = edge.Rest + edge.RestPerRow * y;
      const double bound = -rest * edge.PerSlope;
      left = edge.Slope > 0.0 && bound > left ? bound : left;
      right = edge.Slope < 0.0 && bound < right ? bound : right;
      empty |= edge.Slope == 0.0 && rest < 0.0;
    }
    left = std::ceil(left);
    right = std::floor(right);
    if (empty || left > right) continue;
    const int first = static_cast<int>(left);
    const int count = static_cast<int>(right) - first + 1;
    float* span = depths + static_cast<std::size_t>(y) * width + first;
    const double startKey = keyAtOrigin + keyY * y + keyX * first;
    span[0] = std::max(span[0], static_cast<float>(startKey));
    // Without a branch, so that the compiler can take several pixels at once.
    for (int i = 1; i < count; ++i)
      span[i] = std::max(span[i], static_cast<float>(startKey + keyX * i));
    row(y, first, first + count - 1);
  }
  return true;
}

// Every point of the scene's surfaces through the checked projection once per view, with its
// depth key: the two families of curves meet at every point, and each would project it again.
// A point projects the same whoever asks, so a curve that finds its points here draws exactly
// what projecting them would; a point not found, or one whose projection faults, is projected
// by the walk itself, and faults there in the same order.
class SurfacePointProjections {
 public:
  // The pixel alone: the plane position is wanted only for the SVG, which projects again.
  struct Known {
    TPixelPoint Pixel;
    double Key;
    bool Valid;  // false: projecting the point faults
  };
  // Where the walk found its last point: the next one lies beside it in one family or the other.
  struct Hint {
    std::size_t Grid = 0;
    int Curve = 0;
    int Point = 0;
    bool Across = false;  // the last step went to the next curve: a curve of constant y
  };

  // draw's view as the depth was built for it; `threads` as for a grid (0: one per core).
  SurfacePointProjections(const TDraw3D& draw, std::span<const SurfaceGrid> grids,
                          const SurfaceDepth& depth, int threads);
  // p's projection and key, when p is, bit for bit, a point of a surface that projects without
  // a fault; null otherwise.
  const Known* Find(TPoint3D p, Hint& hint) const;

  // A curve whose points are, bit for bit, one line of a surface whose points all project: a
  // curve of constant x from its first point, or the points at one index of the curves from the
  // first curve.
  struct GridLine {
    std::size_t Grid;
    int Index;  // the curve, or across them the point
    int Count;
    bool Across;
  };
  std::optional<GridLine> LineOf(const TCurve& points, int count) const;
  // The k-th point of such a line.
  const Known& On(const GridLine& line, int k) const {
    const SurfaceGrid& surface = grids_[line.Grid];
    return known_[line.Grid]
                 [line.Across ? surface.Starts[k] + line.Index : surface.Starts[line.Index] + k];
  }

 private:
  const Known* At(std::size_t grid, int curve, int point, TPoint3D p) const;
  const Known* Search(std::size_t grid, TPoint3D p, Hint& hint) const;

  std::span<const SurfaceGrid> grids_;
  std::vector<PageArray<Known>> known_;  // per grid, in the order of its points
  std::vector<bool> allValid_;           // per grid: none of its points faults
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
  // Several surfaces in one scene: each hides the lines of all of them.
  // The grids must outlive the drawer. `threads` share the projection of the surfaces' points
  // (0: one per core).
  HiddenLineDrawer(std::span<const SurfaceGrid> grids, CurveDrawer* report, int threads = 0)
      : grids_(grids), report_(report), threads_(threads) {}
  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override;
  // The surface's depth as seen in draw's view now.
  const SurfaceDepth& DepthFor(const TDraw3D& draw);
  // A depth of these grids made elsewhere (with the fill), used while the view stays its own.
  void UseDepth(SurfaceDepth&& depth) {
    points_.reset();
    depth_.emplace(std::move(depth));
  }

  // For a run that shows nothing before it ends: while set, a curve that is a line of the
  // surfaces waits, as long as the image is wholly marked changed and nothing records the
  // visible parts, and the waiting curves are drawn together, shared among the threads. They
  // all have one pen, so their pixels come out as drawing them in turn gives.
  void DeferCurves(bool defer) { defer_ = defer; }
  // Draws the waiting curves.
  void Flush(TDraw3D& draw) override;

 private:
  // The segments of a curve, their ends projected as WalkSegments projects them, with their keys.
  template <class Visit>
  void WalkKnownSegments(const TDraw3D& draw, const SurfaceDepth& depth, const TCurve& points,
                         int count, Visit&& visit);
  // The segment's pixels that the surface leaves visible, keys interpolated between its ends.
  void DrawVisiblePixels(TDraw3D& draw, const ProjectedSegment& segment, double firstKey,
                         double secondKey);
  void ReportVisibleParts(const TDraw3D& draw, const ProjectedSegment& segment, std::int32_t length,
                          bool reversed);

  std::span<const SurfaceGrid> grids_;
  // Made when first asked for: the filled style without axes never needs it.
  std::optional<SurfaceDepth> depth_;
  // Made for the depth in hand when the first curve is drawn against it.
  std::optional<SurfacePointProjections> points_;
  CurveDrawer* report_;
  int threads_;
  std::vector<std::int32_t> runs_;  // visible pixel runs of the segment in hand, first and last
  bool defer_ = false;
  std::vector<SurfacePointProjections::GridLine> waiting_;
  RgbColour waitingPen_{};
};

}  // namespace graph3d
