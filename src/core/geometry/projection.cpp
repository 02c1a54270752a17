/*
 * Takes points of space to the picture plane, from there to plane coordinates u and v, and by the
 * window's scale and shift to pixels. The checked route works in long double and raises a fault
 * when a step overflows or divides by zero. UncheckedProjection repeats the mapping in plain
 * doubles from a copy of the view, so the copy has to be matched against the view before reuse.
 * QuickPixels projects in batches and marks the pixels whose rounding is proved equal to the
 * checked route's. SetWindow has to supply the scales and shifts before any pixel is computed.
 */
#include "projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "double_lanes.h"
#include "float_fault.h"
#include "processor.h"

namespace graph3d {
namespace {

// The window mapping before rounding, held to a 64-bit mantissa: ImageX rounds this very value,
// not its double.
long double ExactPixelX(const TDraw3D& draw, double u) {
  return static_cast<long double>(draw.ScaleX) * u + draw.ShiftX;
}
long double ExactPixelY(const TDraw3D& draw, double v) {
  return draw.ShiftY - static_cast<long double>(draw.ScaleY) * v;
}

// The numerator of the central projection's parameter, the same for every point.
double CentralNumerator(const TDraw3D& draw) {
  const TPoint3D& c = draw.Center;
  const TPoint3D& n = draw.Normal;
  return StoreDouble(-static_cast<long double>(n.X) * c.X - static_cast<long double>(n.Y) * c.Y -
                     static_cast<long double>(n.Z) * c.Z);
}

}  // namespace

// The picture plane passes through the origin, so the point c + (p - c)t lies on it when t =
// -(n·c) / (n·(p - c)). With c = (0, 0, 10), n = (0, 0, 1) and p = (1, 0, 5), t is -10 / -5 = 2
// and q is (2, 0, 0). A point level with the center makes the denominator zero and raises a fault;
// one behind it gets a negative t and is still projected.
void CentralPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q) {
  const TPoint3D& c = draw.Center;
  const TPoint3D& n = draw.Normal;
  const double num = CentralNumerator(draw);
  const long double fromCenterX = static_cast<long double>(p.X) - c.X;
  const long double fromCenterY = static_cast<long double>(p.Y) - c.Y;
  const long double fromCenterZ = static_cast<long double>(p.Z) - c.Z;
  const long double den = fromCenterX * n.X + fromCenterY * n.Y + fromCenterZ * n.Z;
  const double t = StoreDouble(CheckedDivide(num, den));
  q.X = StoreDouble(fromCenterX * t + c.X);
  q.Y = StoreDouble(fromCenterY * t + c.Y);
  q.Z = StoreDouble(fromCenterZ * t + c.Z);
}

// Subtracting height times the normal lands on the plane only if the normal has length 1.
void ParallelPoint(const TDraw3D& draw, TPoint3D p, TPoint3D& q) {
  const TPoint3D& n = draw.Normal;
  // The distance from the plane: no division, so nothing here can fault but an overflow.
  const long double height = static_cast<long double>(p.X) * n.X +
                             static_cast<long double>(p.Y) * n.Y +
                             static_cast<long double>(p.Z) * n.Z;
  q.X = StoreDouble(p.X - height * n.X);
  q.Y = StoreDouble(p.Y - height * n.Y);
  q.Z = StoreDouble(p.Z - height * n.Z);
}

TPoint3D OntoPlane(const TDraw3D& draw, TPoint3D p) {
  TPoint3D onPlane;
  if (ParallelProjection(draw))
    ParallelPoint(draw, p, onPlane);
  else
    CentralPoint(draw, p, onPlane);
  return onPlane;
}

void ProjectPoint(const TDraw3D& draw, TPoint3D p, double& u, double& v) {
  const auto& b = draw.Basis;
  u = StoreDouble(static_cast<long double>(b[kAxisX][kPlaneU]) * p.X +
                  static_cast<long double>(b[kAxisY][kPlaneU]) * p.Y +
                  static_cast<long double>(b[kAxisZ][kPlaneU]) * p.Z);
  v = StoreDouble(static_cast<long double>(b[kAxisX][kPlaneV]) * p.X +
                  static_cast<long double>(b[kAxisY][kPlaneV]) * p.Y +
                  static_cast<long double>(b[kAxisZ][kPlaneV]) * p.Z);
}

PlanePoint PlanePosition(const TDraw3D& draw, TPoint3D p) {
  PlanePoint plane;
  ProjectPoint(draw, OntoPlane(draw, p), plane.U, plane.V);
  return plane;
}

// The shifts use the scales just stored, so the scales come first. For a height of 400 and y from
// -2 to 2, ScaleY is 100 and ShiftY is 200: v = 2 falls on row 0 and v = -2 on row 400, one past
// the last. Equal limits on either axis raise a fault.
void SetWindow(TDraw3D& draw, double x1, double x2, double y1, double y2) {
  draw.ScaleX = StoreDouble(CheckedDivide(draw.Image.Width(), static_cast<long double>(x2) - x1));
  draw.ScaleY = StoreDouble(CheckedDivide(draw.Image.Height(), static_cast<long double>(y2) - y1));
  draw.ShiftX = StoreDouble(-static_cast<long double>(x1) * draw.ScaleX);
  draw.ShiftY = StoreDouble(static_cast<long double>(y2) * draw.ScaleY);
}

std::int32_t ImageX(const TDraw3D& draw, double u) {
  // Halves go to the even column: 2.5 gives 2 and 3.5 gives 4. A position outside the 32-bit range
  // raises a fault.
  return RoundToInt32(ExactPixelX(draw, u));
}

std::int32_t ImageY(const TDraw3D& draw, double v) {
  return RoundToInt32(ExactPixelY(draw, v));
}

TPixelPoint ImagePixel(const TDraw3D& draw, PlanePoint plane) {
  TPixelPoint pixel;
  pixel.X = ImageX(draw, plane.U);
  pixel.Y = ImageY(draw, plane.V);
  return pixel;
}

// These positions are already rounded to double, so rounding them again may differ from ImagePixel
// when one lies next to a half.
PixelPosition UnroundedPixel(const TDraw3D& draw, PlanePoint plane) {
  PixelPosition position;
  position.X = StoreDouble(ExactPixelX(draw, plane.U));
  position.Y = StoreDouble(ExactPixelY(draw, plane.V));
  return position;
}

PixelPosition UnroundedPixel(const TDraw3D& draw, TPoint3D p) {
  return UnroundedPixel(draw, PlanePosition(draw, p));
}

bool InsideImage(const TDraw3D& draw, TPixelPoint pixel) {
  return pixel.X >= 0 && pixel.X < draw.Image.Width() && pixel.Y >= 0 &&
         pixel.Y < draw.Image.Height();
}

ProjectedPoint ProjectOnePoint(const TDraw3D& draw, TPoint3D p) {
  ProjectedPoint point;
  point.Plane = PlanePosition(draw, p);
  point.Pixel = ImagePixel(draw, point.Plane);
  return point;
}

// Both ends pass each stage before the next begins, so a fault in putting the second end on the
// plane comes before one in the first end's later stages.
ProjectedSegment ProjectSegment(const TDraw3D& draw, TPoint3D first, TPoint3D second) {
  const TPoint3D firstOnPlane = OntoPlane(draw, first);
  const TPoint3D secondOnPlane = OntoPlane(draw, second);
  ProjectedSegment segment;
  ProjectPoint(draw, firstOnPlane, segment.First.Plane.U, segment.First.Plane.V);
  ProjectPoint(draw, secondOnPlane, segment.Second.Plane.U, segment.Second.Plane.V);
  segment.First.Pixel = ImagePixel(draw, segment.First.Plane);
  segment.Second.Pixel = ImagePixel(draw, segment.Second.Plane);
  return segment;
}

// The image is a rectangle, so two ends inside keep the whole segment inside. A segment that
// crosses the image with an end outside gives false.
bool SegmentInsideImage(const TDraw3D& draw, const ProjectedSegment& segment) {
  return InsideImage(draw, segment.First.Pixel) && InsideImage(draw, segment.Second.Pixel);
}

UncheckedProjection::UncheckedProjection(const TDraw3D& draw)
    : center_(draw.Center),
      normal_(draw.Normal),
      scaleX_(draw.ScaleX),
      scaleY_(draw.ScaleY),
      shiftX_(draw.ShiftX),
      shiftY_(draw.ShiftY),
      width_(draw.Image.Width()),
      height_(draw.Image.Height()),
      parallel_(ParallelProjection(draw)) {
  std::memcpy(basis_, draw.Basis, sizeof basis_);
  if (parallel_) return;
  // The origin stands for the picture plane, which passes through it.
  const double planeDepth = DepthFromEye<double>(center_, normal_, TPoint3D{});
  // An eye on the picture plane sees every point at one spot: nothing has a depth.
  if (!(std::fabs(planeDepth) > 0.0) || !std::isfinite(planeDepth)) return;
  // The sign makes distances positive on the plane's side of the eye. With the eye at z = 10 and
  // the normal along +z, the plane's depth is -10, so side_ is -1 and planeDistance_ is 10.
  side_ = planeDepth > 0.0 ? 1.0 : -1.0;
  planeDistance_ = std::fabs(planeDepth);
}

// Compares the view with the constructor's copy. side_ and planeDistance_ need no test, since they
// derive from the center, the normal and the kind of projection; of the basis only the U and V
// columns are used.
bool UncheckedProjection::Matches(const TDraw3D& draw) const {
  if (width_ != draw.Image.Width() || height_ != draw.Image.Height()) return false;
  if (parallel_ != ParallelProjection(draw)) return false;
  if (!SameBits(center_, draw.Center) || !SameBits(normal_, draw.Normal)) return false;
  if (!SameBits(scaleX_, draw.ScaleX) || !SameBits(scaleY_, draw.ScaleY) ||
      !SameBits(shiftX_, draw.ShiftX) || !SameBits(shiftY_, draw.ShiftY))
    return false;
  for (int axis = 0; axis < 3; ++axis)
    if (!SameBits(basis_[axis][kPlaneU], draw.Basis[axis][kPlaneU]) ||
        !SameBits(basis_[axis][kPlaneV], draw.Basis[axis][kPlaneV]))
      return false;
  return true;
}

// For a central view, distance has to be the one measured for this same p; a parallel view ignores
// it. Nothing faults: a distance of 0 gives coordinates that are infinite or not a number.
PixelPosition UncheckedProjection::Pixel(TPoint3D p, double distance) const {
  double q[3];
  if (parallel_) {
    const double height = Toward(p);
    q[0] = p.X - height * normal_.X;
    q[1] = p.Y - height * normal_.Y;
    q[2] = p.Z - height * normal_.Z;
  } else {
    // Both distances carry the factor side_, so it cancels and t equals the checked route's up to
    // rounding: 10 / 5 = 2 for a point halfway from the eye to the plane.
    const double t = planeDistance_ / distance;
    q[0] = center_.X + (p.X - center_.X) * t;
    q[1] = center_.Y + (p.Y - center_.Y) * t;
    q[2] = center_.Z + (p.Z - center_.Z) * t;
  }
  double u = 0.0;
  double v = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    u += basis_[axis][kPlaneU] * q[axis];
    v += basis_[axis][kPlaneV] * q[axis];
  }
  return {scaleX_ * u + shiftX_, shiftY_ - scaleY_ * v};
}

QuickPixels::QuickPixels(const TDraw3D& draw) : view_(draw) {
  if (ParallelProjection(draw)) return;
  try {
    // An overflow here leaves the object unusable instead of escaping; the checked route raises
    // the same fault when it projects a point.
    num_ = CentralNumerator(draw);
  } catch (const FloatFault&) {
    return;
  }
  usable_ = true;
}

// Both arrays need room for points.size() entries. A pixel counts only where sure is true: an
// unusable view leaves pixels unwritten, and the lane loop stores (0, 0) for a doubtful point.
void QuickPixels::Project(std::span<const TPoint3D> points, TPixelPoint* pixels, bool* sure) const {
  if (!usable_) {
    std::fill_n(sure, points.size(), false);
    return;
  }
  if (WideLanes())
    ProjectInFourLanes(points, pixels, sure);
  else
    ProjectInLanes<Doubles>(points, pixels, sure);
}

// Only for processors on which WideLanes() holds, as this copy may use instructions that others
// lack.
GRAPH3D_WIDE_LANES void QuickPixels::ProjectInFourLanes(std::span<const TPoint3D> points,
                                                        TPixelPoint* pixels, bool* sure) const {
  ProjectInLanes<Doubles4>(points, pixels, sure);
}

// Evaluates the central projection in doubles and carries a bound on the error through each stage.
// The tests are written so that not-a-number fails them, which leaves such a lane unsure.
template <class Lanes>
void QuickPixels::ProjectInLanes(std::span<const TPoint3D> points, TPixelPoint* pixels,
                                 bool* sure) const {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  // The unit roundoff; each bound below is about twice what a first-order analysis gives, which
  // leaves room for the second-order terms and for the checked stages' own roundings.
  constexpr double e = 0x1p-53;
  // Far from every overflow, and from the subnormals, where a rounding is no longer relative.
  constexpr double kFar = 0x1p+900;
  constexpr double kNear = 0x1p-900;
  constexpr double kSubnormalError = 0x1p-1070;
  // Inside the 32-bit range; below 2^51, adding 1.5 * 2^52 rounds to an integer, ties to even.
  constexpr double kRange = 0x1p+30;
  constexpr double kRounder = 0x1.8p+52;
  const double n[3] = {view_.normal_.X, view_.normal_.Y, view_.normal_.Z};
  const double c[3] = {view_.center_.X, view_.center_.Y, view_.center_.Z};
  const double scaleX = view_.scaleX_;
  const double scaleY = view_.scaleY_;
  const double shiftX = view_.shiftX_;
  const double shiftY = view_.shiftY_;
  for (std::size_t k = 0; k < points.size(); k += kLanes) {
    const TPoint3D* all = points.data();
    const Lanes from[3] = {LanesOf<Lanes>(all, k, points.size(), &TPoint3D::X) - c[0],
                           LanesOf<Lanes>(all, k, points.size(), &TPoint3D::Y) - c[1],
                           LanesOf<Lanes>(all, k, points.size(), &TPoint3D::Z) - c[2]};
    const Lanes den = from[0] * n[0] + from[1] * n[1] + from[2] * n[2];
    // The sum of magnitudes shows how much cancels in den. Past the 64 e test, an error of 4 e
    // spread is less than a sixteenth of den.
    const Lanes spread = Abs(from[0] * n[0]) + Abs(from[1] * n[1]) + Abs(from[2] * n[2]);
    // Both stages' denominators lie within 4 e spread of the true one: far from zero, their
    // quotients agree to a few roundings. The quotient by a reciprocal is one more rounding.
    auto ok = (Abs(den) > 64.0 * e * spread) & (spread < kFar) & (spread > kNear);
    const Lanes perDen = 1.0 / den;
    const Lanes t = num_ * perDen;
    ok &= (Abs(t) < kFar) & (Abs(t) > kNear);
    // The first term grows with cancellation in den: spread equal to |den| gives 14 e |t|, a
    // spread 1000 times as large gives 8006 e |t|.
    const Lanes tError = Abs(t) * (8.0 * spread * Abs(perDen) + 6.0) * e;
    Lanes u = {};
    Lanes v = {};
    Lanes uError = {};
    Lanes vError = {};
    for (int axis = 0; axis < 3; ++axis) {
      const Lanes along = from[axis] * t;
      const Lanes q = along + c[axis];
      // The size of along counts as well as that of q, because c may cancel it: -10 + 10 leaves q
      // = 0 with an error still on the scale of 10.
      const Lanes qError =
          Abs(from[axis]) * tError + 4.0 * e * (Abs(along) + Abs(q)) + kSubnormalError;
      ok &= Abs(q) < kFar;
      const double bu = view_.basis_[axis][kPlaneU];
      const double bv = view_.basis_[axis][kPlaneV];
      u += bu * q;
      v += bv * q;
      uError += std::fabs(bu) * qError + 8.0 * e * Abs(bu * q) + kSubnormalError;
      vError += std::fabs(bv) * qError + 8.0 * e * Abs(bv * q) + kSubnormalError;
    }
    const Lanes x = scaleX * u + shiftX;
    const Lanes y = shiftY - scaleY * v;
    const Lanes xError =
        2.0 * std::fabs(scaleX) * uError + 4.0 * e * (Abs(scaleX * u) + std::fabs(shiftX));
    const Lanes yError =
        2.0 * std::fabs(scaleY) * vError + 4.0 * e * (Abs(scaleY * v) + std::fabs(shiftY));
    ok &= (Abs(x) < kRange) & (Abs(y) < kRange);
    // Near 1.5 * 2^52 doubles are 1 apart, so the sum is rounded to an integer and the subtraction
    // recovers it; regrouping the terms would undo this. For x = 2.3 the result is 2, and 0.5 -
    // 0.3 = 0.2 has to exceed xError. An exact 2.5 leaves 0 and is never sure.
    const Lanes roundedX = (x + kRounder) - kRounder;
    const Lanes roundedY = (y + kRounder) - kRounder;
    // No nearer a half than the error: both stages round to one integer.
    ok &= (0.5 - Abs(x - roundedX) > xError) & (0.5 - Abs(y - roundedY) > yError);
    for (std::size_t lane = 0; lane < kLanes && k + lane < points.size(); ++lane) {
      sure[k + lane] = ok[lane] != 0;
      // A failed lane may hold a value no 32-bit integer can represent, and converting that is
      // undefined, so 0 is converted instead.
      pixels[k + lane] = {static_cast<std::int32_t>(ok[lane] != 0 ? roundedX[lane] : 0.0),
                          static_cast<std::int32_t>(ok[lane] != 0 ? roundedY[lane] : 0.0)};
    }
  }
}

// For central views only: parallel_ is not consulted. No point is refused, so the distances tell
// which pixels mean anything; a positive one lies on the plane's side of the eye.
void UncheckedProjection::CentralPixels(std::span<const TPoint3D> points, double* distances,
                                        PixelPosition* pixels) const {
  if (WideLanes())
    CentralPixelsInFourLanes(points, distances, pixels);
  else
    CentralPixelsInLanes<Doubles>(points, distances, pixels);
}

GRAPH3D_WIDE_LANES void UncheckedProjection::CentralPixelsInFourLanes(
    std::span<const TPoint3D> points, double* distances, PixelPosition* pixels) const {
  CentralPixelsInLanes<Doubles4>(points, distances, pixels);
}

template <class Lanes>
void UncheckedProjection::CentralPixelsInLanes(std::span<const TPoint3D> points, double* distances,
                                               PixelPosition* pixels) const {
  // Distance and Pixel step by step, several points at once.
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  const double c[3] = {center_.X, center_.Y, center_.Z};
  const double n[3] = {normal_.X, normal_.Y, normal_.Z};
  for (std::size_t k = 0; k < points.size(); k += kLanes) {
    const TPoint3D* all = points.data();
    const Lanes p[3] = {LanesOf<Lanes>(all, k, points.size(), &TPoint3D::X),
                        LanesOf<Lanes>(all, k, points.size(), &TPoint3D::Y),
                        LanesOf<Lanes>(all, k, points.size(), &TPoint3D::Z)};
    const Lanes distance =
        side_ * ((p[0] - c[0]) * n[0] + (p[1] - c[1]) * n[1] + (p[2] - c[2]) * n[2]);
    const Lanes t = planeDistance_ / distance;
    Lanes u = {};
    Lanes v = {};
    for (int axis = 0; axis < 3; ++axis) {
      // The operations keep the order used in Pixel. A change to one needs the same change in the
      // other, or their results may part in the last bits.
      const Lanes q = c[axis] + (p[axis] - c[axis]) * t;
      u += basis_[axis][kPlaneU] * q;
      v += basis_[axis][kPlaneV] * q;
    }
    const Lanes x = scaleX_ * u + shiftX_;
    const Lanes y = shiftY_ - scaleY_ * v;
    // The lanes past the last point hold copies of it and must not be stored, as the arrays end
    // there.
    for (std::size_t lane = 0; lane < kLanes && k + lane < points.size(); ++lane) {
      distances[k + lane] = distance[lane];
      pixels[k + lane] = {x[lane], y[lane]};
    }
  }
}
}  // namespace graph3d
