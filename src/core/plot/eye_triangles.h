// The surfaces' cells as the eye sees them, shared by the hidden lines' depth and the fill: each
// cell's two triangles, split along the diagonal from (x, y) to (x + step, y + step), projected
// into the picture with a depth key, larger nearer, that is affine in pixel coordinates.
//
// In central projection the key is 1/w, w the distance from the eye along the view direction,
// and a triangle reaching behind a near limit is clipped there: nearer, its projection grows
// beyond any image. In parallel projection the key is the height toward the eye, counted from
// one depth extent below the scene's farthest point, so that every key is positive and a
// tolerance relative to the key is a share of the scene's own size, as it is a share of the
// eye's distance in central projection. One offset for every surface, so that their keys
// compare.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "draw_state.h"
#include "page_block.h"
#include "processor.h"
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
  // Point `point` of every curve, one after another, when all the curves are equally long;
  // null otherwise. Made on first use and kept with the grid, which a turning view keeps frame
  // after frame: comparing a curve across the grid then reads memory in order, not a point
  // from each curve. On huge pages, so that a single run pays a few faults for it, not one
  // per page.
  const TPoint3D* Across(int point) const;

 private:
  mutable PageArray<TPoint3D> across_;
};

// The pixels whose centres lie in a triangle's box, within a width x height image: its first and
// last rows and columns. False when there are none, as for most cells of a fine mesh.
struct CentreBox {
  double Top, Bottom, Left, Right;
};
template <class Point>
[[gnu::always_inline]] inline bool CentresInBox(const Point& a, const Point& b, const Point& c,
                                                int width, int height, CentreBox& box) {
  box.Top = std::max(0.0, std::ceil(std::min({a.Y, b.Y, c.Y})));
  box.Bottom = std::min(static_cast<double>(height - 1), std::floor(std::max({a.Y, b.Y, c.Y})));
  box.Left = std::max(0.0, std::ceil(std::min({a.X, b.X, c.X})));
  box.Right = std::min(static_cast<double>(width - 1), std::floor(std::max({a.X, b.X, c.X})));
  return box.Top <= box.Bottom && box.Left <= box.Right;
}

class EyeTriangles {
 public:
  struct Vertex {
    double X, Y;
    double Key;
    // What a quantity linear in space is weighted by to interpolate it across the picture: the
    // key (1/w) in central projection, 1 in parallel.
    double Weight;
    double Z;
  };
  // A triangle of a grid: of the cells between curves Strip and Strip + 1, the Cell-th from the
  // start; Second for the one beyond the diagonal.
  struct Place {
    int Strip;
    int Cell;
    bool Second;
  };

  // draw's view as it is now; all the scene's grids, for the parallel key's offset.
  EyeTriangles(const TDraw3D& draw, std::span<const SurfaceGrid> grids);

  const UncheckedProjection& Projection() const { return projection_; }
  // False when the eye sees nothing: it lies on the picture plane, the view is not finite, or in
  // parallel projection no point has a height.
  bool SeesAnything() const { return sees_; }
  // Whether p lies in front of the near limit (always, in parallel projection), and if so, its
  // vertex.
  bool InFront(TPoint3D p, Vertex& vertex) const;
  // InFront for each of many points: inFront[k], and where it is true, vertices[k].
  void Project(std::span<const TPoint3D> points, Vertex* vertices, char* inFront) const;
  // The depth key alone, without the pixel: 0 when p is not in front of the near limit.
  double KeyOf(TPoint3D p) const;

  // Calls cover(a, b, c, place) for every triangle of grid in the run's order, with the part in
  // front of the near limit: one triangle, or two for a clipped one (the same place), or none.
  template <class Cover>
  void EachTriangle(const SurfaceGrid& grid, Cover&& cover) const {
    EachTriangle(grid, 0, Strips(grid), cover);
  }
  // The same for the strips from firstStrip up to endStrip alone. The loop runs in its copy for
  // SSE4.1 where the processor allows (processor.h): cover, and whatever it calls that rounds,
  // must be always_inline.
  template <class Cover>
  void EachTriangle(const SurfaceGrid& grid, std::size_t firstStrip, std::size_t endStrip,
                    Cover&& cover) const {
    const ProjectedStrips projected = ProjectStrips(grid, firstStrip, endStrip);
    WithFastRounding([&]() GRAPH3D_ALWAYS_INLINE { EachTriangle(grid, projected, cover); });
  }
  // The points of a grid's strips projected once, for a pass that meets their triangles several
  // times; into blocks the next frame takes again.
  struct ProjectedStrips {
    std::size_t FirstStrip = 0, EndStrip = 0;
    std::size_t Base = 0;  // the first point's place in the grid
    PageArray<Vertex> Vertices;
    PageArray<char> InFront;
  };
  ProjectedStrips ProjectStrips(const SurfaceGrid& grid, std::size_t firstStrip,
                                std::size_t endStrip) const;
  // EachTriangle over strips already projected.
  template <class Cover>
  [[gnu::always_inline]] inline void EachTriangle(const SurfaceGrid& grid,
                                                  const ProjectedStrips& strips,
                                                  Cover&& cover) const;
  // The strips of cells between a grid's curves.
  static std::size_t Strips(const SurfaceGrid& grid) {
    return grid.Counts.empty() ? 0 : grid.Counts.size() - 1;
  }

 private:
  Vertex At(TPoint3D p, double distance) const;
  // The part of a triangle in front of the near limit as at most two triangles; the count.
  int Clip(const TPoint3D (&corners)[3], Vertex (&parts)[2][3]) const;

  UncheckedProjection projection_;
  bool sees_ = false;
  double near_ = 0.0;       // central: triangles are clipped where the distance falls below this
  double keyOffset_ = 0.0;  // parallel: added to the height toward the eye
};

template <class Cover>
inline void EyeTriangles::EachTriangle(const SurfaceGrid& grid, const ProjectedStrips& strips,
                                       Cover&& cover) const {
  const std::size_t firstStrip = strips.FirstStrip;
  const std::size_t endStrip = strips.EndStrip;
  if (!sees_ || firstStrip >= endStrip) return;
  const std::size_t base = strips.Base;
  const Vertex* vertices = strips.Vertices.data();
  const char* inFront = strips.InFront.data();
  const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c,
                            Place place) GRAPH3D_ALWAYS_INLINE {
    if (inFront[a - base] && inFront[b - base] && inFront[c - base]) {
      cover(vertices[a - base], vertices[b - base], vertices[c - base], place);
      return;
    }
    const TPoint3D corners[3] = {grid.Points[a], grid.Points[b], grid.Points[c]};
    Vertex parts[2][3];
    const int count = Clip(corners, parts);
    for (int t = 0; t < count; ++t)
      cover(parts[t][0], parts[t][1], parts[t][2], place);
  };
  for (std::size_t strip = firstStrip; strip < endStrip; ++strip) {
    const std::size_t start = grid.Starts[strip];
    const std::size_t next = grid.Starts[strip + 1];
    const int shared = std::min(grid.Counts[strip], grid.Counts[strip + 1]);
    for (int j = 0; j + 1 < shared; ++j) {
      const std::size_t p00 = start + j;
      const std::size_t p10 = next + j;
      const int s = static_cast<int>(strip);
      triangle(p00, p10, p10 + 1, Place{s, j, false});
      triangle(p00, p10 + 1, p00 + 1, Place{s, j, true});
    }
  }
}

}  // namespace graph3d
