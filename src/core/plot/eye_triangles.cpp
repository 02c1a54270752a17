/*
 * Projects the points of surface grids into pixels with a depth key and cuts triangles at a near
 * limit. The constructor settles what the rest reads: whether anything is seen, the near limit in
 * central projection, or the key's offset in parallel. ProjectStrips sends a run of curves through
 * Project once; a triangle with a corner that failed the limit goes to Clip, which starts again
 * from the points in space. At, Project and KeyOf must compute the same key, or their depths would
 * no longer compare.
 */
#include "eye_triangles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph3d {
namespace {

// Triangles are clipped this close to the eye's plane, relative to the picture plane's distance.
constexpr double kNearFraction = 1e-4;

}  // namespace

// A count out of range is clamped, and an empty curve still gets its Starts and Counts entries, so
// curve numbers stay in step. The table behind Across no longer fits the points and is dropped.
void SurfaceGrid::AddCurve(const TCurve& points, int count) {
  const int usable = std::clamp(count, 0, kCurveCapacity);
  Starts.push_back(Points.size());
  Points.insert(Points.end(), points.begin(), points.begin() + usable);
  Counts.push_back(usable);
  across_ = {};
}

// The table holds the grid transposed: with 3 curves of 4 points, point 2 of curve 1 sits at 2 * 3
// + 1 = 7. The first call fills it although the method is const, so it must not overlap another
// call on the same grid.
const TPoint3D* SurfaceGrid::Across(int point) const {
  if (Counts.empty() || point < 0 || point >= Counts.front()) return nullptr;
  const std::size_t curves = Counts.size();
  const auto length = static_cast<std::size_t>(Counts.front());
  if (across_.size() == 0) {
    if (std::any_of(Counts.begin(), Counts.end(),
                    [&](int count) { return count != Counts.front(); }))
      return nullptr;
    across_ = PageArray<TPoint3D>(Points.size());
    // In tiles, so that both sides stay in the cache.
    constexpr std::size_t kTile = 32;
    for (std::size_t curve0 = 0; curve0 < curves; curve0 += kTile)
      for (std::size_t point0 = 0; point0 < length; point0 += kTile)
        for (std::size_t curve = curve0; curve < std::min(curve0 + kTile, curves); ++curve)
          for (std::size_t at = point0; at < std::min(point0 + kTile, length); ++at)
            across_[at * curves + curve] = Points[Starts[curve] + at];
  }
  return &across_[static_cast<std::size_t>(point) * curves];
}

EyeTriangles::EyeTriangles(const TDraw3D& draw, std::span<const SurfaceGrid> grids)
    : projection_(draw) {
  if (!projection_.Parallel()) {
    if (!(projection_.PlaneDistance() > 0.0)) return;
    // Never zero, so that a point on the limit still has a distance to divide by.
    near_ =
        std::max(kNearFraction * projection_.PlaneDistance(), std::numeric_limits<double>::min());
    sees_ = true;
    return;
  }
  double farthest = std::numeric_limits<double>::infinity();
  double nearest = -farthest;
  for (const SurfaceGrid& grid : grids) {
    for (const TPoint3D& p : grid.Points) {
      const double toward = projection_.Toward(p);
      if (!std::isfinite(toward)) continue;
      farthest = std::min(farthest, toward);
      nearest = std::max(nearest, toward);
    }
  }
  // With no finite height the bounds keep their infinite start values, the test fails and sees_
  // stays false.
  if (!(farthest <= nearest)) return;
  // A surface seen edge-on still gets keys well inside a float's range.
  const double extent = std::max(nearest - farthest, 1e-6 * std::max(1.0, std::fabs(farthest)));
  // The farthest point gets extent as its key: heights from -3 to 5 give extent 8, offset 11 and
  // keys 8 to 16.
  keyOffset_ = extent - farthest;
  sees_ = true;
}

EyeTriangles::Vertex EyeTriangles::At(TPoint3D p, double distance) const {
  const PixelPosition pixel = projection_.Pixel(p, distance);
  if (projection_.Parallel())
    return {pixel.X, pixel.Y, projection_.Toward(p) + keyOffset_, 1.0, p.Z};
  const double key = 1.0 / distance;
  return {pixel.X, pixel.Y, key, key, p.Z};
}

bool EyeTriangles::InFront(TPoint3D p, Vertex& vertex) const {
  if (projection_.Parallel()) {
    vertex = At(p, 0.0);
    return true;
  }
  const double distance = projection_.Distance(p);
  if (!(distance > near_)) return false;
  vertex = At(p, distance);
  return true;
}

void EyeTriangles::Project(std::span<const TPoint3D> points, Vertex* vertices,
                           char* inFront) const {
  if (projection_.Parallel()) {
    for (std::size_t k = 0; k < points.size(); ++k)
      inFront[k] = InFront(points[k], vertices[k]);
    return;
  }
  constexpr std::size_t kBlock = 256;
  double distances[kBlock];
  PixelPosition pixels[kBlock];
  for (std::size_t start = 0; start < points.size(); start += kBlock) {
    const std::size_t count = std::min(kBlock, points.size() - start);
    projection_.CentralPixels(points.subspan(start, count), distances, pixels);
    for (std::size_t k = 0; k < count; ++k) {
      // As InFront and At.
      const double distance = distances[k];
      inFront[start + k] = distance > near_;
      if (!(distance > near_)) continue;
      const double key = 1.0 / distance;
      vertices[start + k] = {pixels[k].X, pixels[k].Y, key, key, points[start + k].Z};
    }
  }
}

double EyeTriangles::KeyOf(TPoint3D p) const {
  if (projection_.Parallel()) return projection_.Toward(p) + keyOffset_;
  const double distance = projection_.Distance(p);
  // Zero ranks behind every point in front, since their keys are positive.
  return distance > near_ ? 1.0 / distance : 0.0;
}

// Walks the edges, keeping corners in front and adding a point where an edge crosses the limit.
// One corner in front leaves 3 points and one triangle; two leave 4 points, a fan of two triangles
// from the first.
int EyeTriangles::Clip(const TPoint3D (&corners)[3], Vertex (&parts)[2][3]) const {
  if (projection_.Parallel() || !(near_ > 0.0)) return 0;
  Vertex kept[4];
  int count = 0;
  for (int k = 0; k < 3; ++k) {
    const TPoint3D& a = corners[k];
    const TPoint3D& b = corners[(k + 1) % 3];
    const double da = projection_.Distance(a);
    const double db = projection_.Distance(b);
    if (da > near_) kept[count++] = At(a, da);
    if ((da > near_) != (db > near_)) {
      // Distance is linear along an edge: da = 3, db = -1 and near_ = 1 give t = -2 / -4 = 0.5.
      const double t = (near_ - da) / (db - da);
      if (!std::isfinite(t)) continue;
      const TPoint3D crossing{a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t};
      // The limit itself serves as the distance, not one measured again, so rounding cannot move
      // the crossing behind it.
      kept[count++] = At(crossing, near_);
    }
  }
  int triangles = 0;
  for (int k = 2; k < count && triangles < 2; ++k) {
    parts[triangles][0] = kept[0];
    parts[triangles][1] = kept[k - 1];
    parts[triangles][2] = kept[k];
    ++triangles;
  }
  return triangles;
}

EyeTriangles::ProjectedStrips EyeTriangles::ProjectStrips(const SurfaceGrid& grid,
                                                          std::size_t firstStrip,
                                                          std::size_t endStrip) const {
  ProjectedStrips out;
  out.FirstStrip = firstStrip;
  out.EndStrip = std::min(endStrip, Strips(grid));
  if (!sees_ || out.FirstStrip >= out.EndStrip) return out;
  out.Base = grid.Starts[out.FirstStrip];
  // Strip k lies between curves k and k + 1, so curve EndStrip is needed too: strips 2 to 4, with
  // EndStrip 5, take curves 2 to 5.
  const std::size_t end = grid.Starts[out.EndStrip] + grid.Counts[out.EndStrip];
  out.Vertices = PageArray<Vertex>(end - out.Base);
  out.InFront = PageArray<char>(end - out.Base);
  Project({&grid.Points[out.Base], end - out.Base}, out.Vertices.data(), out.InFront.data());
  return out;
}

}  // namespace graph3d
