// Where a point of space appears in the picture: onto the picture plane, plane coordinates,
// then pixels through the window mapping. Every drawer, recorder, fit and the axes project
// through here, so a point lands on the same pixel and faults the same way whoever asks.
//
// The checked stages raise FloatFault. A segment's two ends go through them stage by stage
// (both onto the plane, both to plane coordinates, then the pixels), and a polyline walks its
// segments projecting each point once, so the first fault is always the same one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "draw_state.h"

namespace graph3d {

struct TPixelPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// Plane coordinates: u to the right, v upward.
struct PlanePoint {
  double U = 0.0;
  double V = 0.0;
};

// A pixel position before rounding, pixel centres on whole numbers.
struct PixelPosition {
  double X = 0.0;
  double Y = 0.0;
};

// Where the line from Center through p meets the plane through the origin normal to Normal.
void CentralPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q);

// The foot of p on the plane through the origin normal to Normal: p moved along Normal.
void ParallelPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q);

// The point of the picture plane where p appears. The one place the kind of projection enters:
// CentralPoint, or ParallelPoint when the viewing set-up chose parallel projection.
TPoint3D OntoPlane(const TDraw3D& draw, TPoint3D p);

// Plane coordinates of a point of the plane.
void ProjectPoint(const TDraw3D& draw, TPoint3D p, double& u, double& v);

// Plane coordinates of any point: OntoPlane, then ProjectPoint.
PlanePoint PlanePosition(const TDraw3D& draw, TPoint3D p);

// Maps the plane window [x1, x2] x [y1, y2] onto the image's Width x Height pixels.
void SetWindow(TDraw3D& draw, double x1, double x2, double y1, double y2);

// Pixel column and row, rounded to nearest with ties to even.
std::int32_t ImageX(const TDraw3D& draw, double u);
std::int32_t ImageY(const TDraw3D& draw, double v);
TPixelPoint ImagePixel(const TDraw3D& draw, PlanePoint plane);

// The pixel position ImageX and ImageY round, stored as a double (overflow faults).
PixelPosition UnroundedPixel(const TDraw3D& draw, PlanePoint plane);
PixelPosition UnroundedPixel(const TDraw3D& draw, TPoint3D p);

bool InsideImage(const TDraw3D& draw, TPixelPoint pixel);

// A point projected all the way.
struct ProjectedPoint {
  PlanePoint Plane;
  TPixelPoint Pixel;
};
ProjectedPoint ProjectOnePoint(const TDraw3D& draw, TPoint3D p);

struct ProjectedSegment {
  ProjectedPoint First;
  ProjectedPoint Second;
};
// Both ends stage by stage: the order of the checks that a segment's first fault depends on.
ProjectedSegment ProjectSegment(const TDraw3D& draw, TPoint3D first, TPoint3D second);

// Both ends within the image: the segments DrawLine draws.
bool SegmentInsideImage(const TDraw3D& draw, const ProjectedSegment& segment);

// The points of a curve that exist: a larger count would read past the buffer.
inline int UsablePoints(int count) {
  return std::clamp(count, 0, kCurveCapacity);
}

// Hands visit(segment, k) each of the count - 1 segments of a polyline in order, segment k
// from points[k] to points[k + 1]. A fault while projecting
// propagates, the segments before it visited. A shared end, once projected without a fault,
// would project the same again, so only each new end goes through the stages: the same
// segments and the same first fault as ProjectSegment on every pair.
template <class Visit>
void WalkSegments(const TDraw3D& draw, const TCurve& points, int count, Visit&& visit) {
  const int usable = UsablePoints(count);
  if (usable < 2) return;
  ProjectedSegment segment = ProjectSegment(draw, points[0], points[1]);
  visit(static_cast<const ProjectedSegment&>(segment), 0);
  for (int k = 1; k + 1 < usable; ++k) {
    segment.First = segment.Second;
    segment.Second = ProjectOnePoint(draw, points[k + 1]);
    visit(static_cast<const ProjectedSegment&>(segment), k);
  }
}

// How far p lies from the eye's plane (through Center, parallel to the picture plane) along
// Normal, in the arithmetic of Real.
template <class Real>
Real DepthFromEye(const TPoint3D& eye, const TPoint3D& normal, TPoint3D p) {
  return (static_cast<Real>(p.X) - eye.X) * normal.X + (static_cast<Real>(p.Y) - eye.Y) * normal.Y +
         (static_cast<Real>(p.Z) - eye.Z) * normal.Z;
}

// The projection of a drawing state as it is now, in double and without checks: for a depth
// buffer over the whole surface, which must never fault. Beside the checked stages it agrees
// to rounding.
class UncheckedProjection {
 public:
  explicit UncheckedProjection(const TDraw3D& draw);

  // Whether draw still projects as this copy does: viewing, window mapping and image size.
  bool Matches(const TDraw3D& draw) const;

  // Parallel projection has no eye point: every point is in front of it, PlaneDistance and
  // Distance mean nothing, and Toward orders the points instead.
  bool Parallel() const { return parallel_; }
  // How far p lies along Normal, toward the eye: larger is nearer. Affine in the picture in
  // parallel projection.
  double Toward(TPoint3D p) const { return normal_.X * p.X + normal_.Y * p.Y + normal_.Z * p.Z; }
  TPoint3D Normal() const { return normal_; }

  // The picture plane's distance from the eye's plane; 0 when the eye lies on the picture plane
  // or the view is not finite, and then nothing is in front of the eye.
  double PlaneDistance() const { return planeDistance_; }
  // How far p lies in front of the eye's plane, toward the picture plane.
  double Distance(TPoint3D p) const { return side_ * DepthFromEye<double>(center_, normal_, p); }
  // Where p, at its Distance (positive), appears. In parallel projection the distance is not
  // used.
  PixelPosition Pixel(TPoint3D p, double distance) const;
  // In central projection, Distance and Pixel of each of many points at once, to the bit:
  // distances[k], and where it is positive, pixels[k].
  void CentralPixels(std::span<const TPoint3D> points, double* distances,
                     PixelPosition* pixels) const;

  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  friend class QuickPixels;

  // CentralPixels with Lanes points at once; the copy for AVX2 takes four.
  template <class Lanes>
  [[gnu::always_inline]] inline void CentralPixelsInLanes(std::span<const TPoint3D> points,
                                                          double* distances,
                                                          PixelPosition* pixels) const;
  void CentralPixelsInFourLanes(std::span<const TPoint3D> points, double* distances,
                                PixelPosition* pixels) const;

  TPoint3D center_;
  TPoint3D normal_;
  double basis_[3][2] = {};
  double scaleX_ = 0.0;
  double scaleY_ = 0.0;
  double shiftX_ = 0.0;
  double shiftY_ = 0.0;
  int width_ = 0;
  int height_ = 0;
  bool parallel_ = false;
  double side_ = 0.0;  // the sign of the picture plane's depth from the eye, or 0
  double planeDistance_ = 0.0;
};

// ProjectOnePoint's pixel for many points at once, in double, several times faster than the
// checked stages in long double. The error of the double stages against the checked ones is
// bounded point by point; a pixel is given only where that bound leaves its rounding in no
// doubt and no stage can fault, and the checked stages decide the rest. Central projection
// only: for parallel projection it is never sure.
class QuickPixels {
 public:
  explicit QuickPixels(const TDraw3D& draw);
  // For each of many points, whether it surely projects to a pixel without a fault (sure[k]),
  // and if so, the pixel (pixels[k]).
  void Project(std::span<const TPoint3D> points, TPixelPoint* pixels, bool* sure) const;

 private:
  // Project with Lanes points at once; the copy for AVX2 takes four.
  template <class Lanes>
  [[gnu::always_inline]] inline void ProjectInLanes(std::span<const TPoint3D> points,
                                                    TPixelPoint* pixels, bool* sure) const;
  void ProjectInFourLanes(std::span<const TPoint3D> points, TPixelPoint* pixels, bool* sure) const;

  UncheckedProjection view_;  // the view's numbers, copied
  bool usable_ = false;
  double num_ = 0.0;  // CentralPoint's numerator, as it stores it
};

}  // namespace graph3d
