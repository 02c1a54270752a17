/*
 * Checks the path from a point in space to a pixel and the quicker routes that must agree with it.
 * SetImageSize, SetWindow and SetViewing fill a TDraw3D; the checked path then moves a point onto
 * the projection plane through the origin, takes its plane coordinates u and v, and rounds them to
 * a column and a row, throwing a FloatFault at the stage that fails. WalkSegments,
 * UncheckedProjection and QuickPixels are each held against that path. The parallel projection is
 * compared with closed-form axes and with the central projection from a far eye.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "float_fault.h"
#include "projection.h"
#include "viewing.h"

namespace graph3d {
namespace {

// The panel's defaults: 750 x 500 image, window -3..3 x -2.5..1.5, angles 30 and 30, distance 7.
class DefaultProjection : public testing::Test {
 protected:
  // SetViewing writes the eye into the Center it is handed: 7 units along the normal, here about
  // (5.25, 3.03, 3.5). gtest builds a new fixture for each test, so changes to draw_ do not carry
  // over.
  void SetUp() override {
    SetImageSize(draw_, 750, 500);
    SetWindow(draw_, -3, 3, -2.5, 1.5);
    SetViewing(draw_, draw_.Center, 30, 30, 7);
  }
  TDraw3D draw_;
};

// Runs body and expects a FloatFault of this kind and text. Any other exception passes through,
// and a body that returns normally is reported as a failure without ending the test.
template <class Body>
void ExpectFault(FaultKind kind, const char* text, Body body) {
  try {
    body();
    ADD_FAILURE() << "no fault";
  } catch (const FloatFault& fault) {
    EXPECT_EQ(fault.Kind(), kind);
    EXPECT_STREQ(fault.what(), text);
  }
}

// 750 pixels over 6 units and 500 over 4 both give 125 pixels a unit. ShiftX is 3 * 125; ShiftY is
// 1.5 * 125, measured from the top edge because rows grow downward.
TEST_F(DefaultProjection, WindowMappingCoefficients) {
  EXPECT_EQ(draw_.ScaleX, 125);
  EXPECT_EQ(draw_.ScaleY, 125);
  EXPECT_EQ(draw_.ShiftX, 375);
  EXPECT_EQ(draw_.ShiftY, 187.5);
}

// For (0, 0, 1) the eye is 7 from the plane and 6.5 from the point along the normal, so t = 7 /
// 6.5 = 14/13, v = cos 30 * 14/13 = 0.9326 and the row is 187.5 - 116.58, rounded to 71. The last
// case lands in column -1: nothing is clipped to the image.
TEST_F(DefaultProjection, PointsProjectToPlaneCoordinatesAndPixels) {
  struct Case {
    TPoint3D p;
    double t;
    TPoint3D q;
    double u, v;
    std::int32_t column, row;
  };
  const double e8 = std::exp(-8.0);
  const Case cases[] = {
      {{0, 0, 0}, 1, {0, 0, 0}, 0, 0, 375, 188},
      {{0, 0, 1}, 14.0 / 13, {-0.4038462, -0.2331607, 0.8076923}, 0, 0.9326427, 375, 71},
      {{1, 0, 0}, 1.12, {0.49, -0.3637307, -0.42}, -0.56, -0.4849742, 305, 248},
      {{0, 1, 0}, 1.0659378, {-0.3461735, 0.8660745, -0.2307823}, 0.9231292, -0.2664845, 490, 221},
      {{2, 2, e8}, 1.5106370, {0.3404298, 1.4734879, -1.7867227}, 1.105863, -2.0631296, 513, 445},
      {{-2, -2, e8},
       0.7473955,
       {-0.1686175, -0.7291244, 0.8843664},
       -0.5471315,
       1.0211784,
       307,
       60},
      {{2, -2, e8}, 1.0996162, {1.6762475, -2.5011778, -0.3482877}, -3.0042072, -0.402168, -1, 238},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "p = (" << c.p.X << ", " << c.p.Y << ", " << c.p.Z << ")");
    TPoint3D q;
    CentralPoint(draw_, c.p, q);
    EXPECT_NEAR(q.X, c.q.X, 1e-7);
    EXPECT_NEAR(q.Y, c.q.Y, 1e-7);
    EXPECT_NEAR(q.Z, c.q.Z, 1e-7);
    // q = Center + (p - Center) t, so t is the ratio along any axis where p leaves the centre.
    EXPECT_NEAR((q.X - draw_.Center.X) / (c.p.X - draw_.Center.X), c.t, 1e-7);
    // The plane passes through the origin, so a point on it has no component along the normal.
    EXPECT_NEAR(q.X * draw_.Normal.X + q.Y * draw_.Normal.Y + q.Z * draw_.Normal.Z, 0, 1e-15);
    double u, v;
    ProjectPoint(draw_, q, u, v);
    EXPECT_NEAR(u, c.u, 1e-7);
    EXPECT_NEAR(v, c.v, 1e-7);
    EXPECT_EQ(ImageX(draw_, u), c.column);
    EXPECT_EQ(ImageY(draw_, v), c.row);
  }
}

TEST_F(DefaultProjection, ProjectingTheCentreDividesByZero) {
  TPoint3D q;
  ExpectFault(FaultKind::DivisionByZero, "Floating point division by zero",
              [&] { CentralPoint(draw_, draw_.Center, q); });
}

// Any point of the plane through the centre parallel to the projection plane.
TEST(CentralPoint, PointsLevelWithTheCentreDivideByZero) {
  TDraw3D draw;
  draw.Center = {0, 0, 7};
  draw.Normal = {0, 0, 1};
  const TPoint3D points[] = {{0, 0, 7}, {3, -2, 7}, {-1e6, 5, 7}};
  for (const TPoint3D& p : points) {
    SCOPED_TRACE(testing::Message() << p.X << " " << p.Y << " " << p.Z);
    TPoint3D q;
    ExpectFault(FaultKind::DivisionByZero, "Floating point division by zero",
                [&] { CentralPoint(draw, p, q); });
  }
}

TEST(CentralPoint, CentreAtTheOriginSendsEveryPointToTheMiddlePixel) {
  TDraw3D draw;
  SetImageSize(draw, 750, 500);
  SetWindow(draw, -3, 3, -2.5, 1.5);
  // With distance 0 the eye is the origin and t is 0 divided by something other than 0, so each
  // listed point lands on u = v = 0. That is column 375 and row 187.5, which rounds to the even
  // 188.
  SetViewing(draw, draw.Center, 30, 30, 0);
  const TPoint3D points[] = {{0, 0, 1}, {1, 0, 0}, {2, -2, 0.5}, {-100, 40, -3}};
  for (const TPoint3D& p : points) {
    SCOPED_TRACE(testing::Message() << p.X << " " << p.Y << " " << p.Z);
    TPoint3D q;
    CentralPoint(draw, p, q);
    double u, v;
    ProjectPoint(draw, q, u, v);
    EXPECT_EQ(ImageX(draw, u), 375);
    EXPECT_EQ(ImageY(draw, v), 188);
  }
  // The origin lies in the plane through the centre as well: 0 / 0.
  TPoint3D q;
  ExpectFault(FaultKind::InvalidOperation, "Invalid floating point operation", [&] {
    CentralPoint(draw, {0, 0, 0}, q);
  });
}

// For the reversed window 3..-3 the scale is 750 / -6 = -125 and the shift stays 375, so x1 = 3
// still gives column 0. The far edges give 750 and 500, the sizes themselves.
TEST(SetWindow, EdgesMapToImageBordersAlsoWhenReversed) {
  struct Case {
    double x1, x2, y1, y2;
  };
  const Case cases[] = {{-3, 3, -2.5, 1.5}, {0, 1, 0, 1}, {3, -3, 1.5, -2.5}, {-10, 7.25, 2, 2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.x2 << " " << c.y1 << " " << c.y2);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    SetWindow(draw, c.x1, c.x2, c.y1, c.y2);
    EXPECT_EQ(ImageX(draw, c.x1), 0);
    EXPECT_EQ(ImageX(draw, c.x2), 750);
    EXPECT_EQ(ImageY(draw, c.y2), 0);
    EXPECT_EQ(ImageY(draw, c.y1), 500);
  }
}

TEST(SetWindow, EqualEdgesDivideByZero) {
  struct Case {
    double x1, x2, y1, y2;
  };
  const Case cases[] = {{1, 1, 0, 1}, {0, 1, -2.5, -2.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << " " << c.x2 << " " << c.y1 << " " << c.y2);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    ExpectFault(FaultKind::DivisionByZero, "Floating point division by zero",
                [&] { SetWindow(draw, c.x1, c.x2, c.y1, c.y2); });
  }
}

// The unrounded sum is rounded straight to an integer, nearest with ties to even.
TEST(ImageXY, RoundTheUnroundedSumToNearestWithTiesToEven) {
  struct Case {
    double scale, shift, coordinate;
    std::int32_t column, row;
  };
  const double tiny = std::ldexp(1.0, -60);  // lost if the sum were rounded to double first
  // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2, 2.5 gives 2. With shift 0.5, adding
  // 2^-60 must give 1, although the sum as a double would be exactly 0.5 and round to 0.
  const Case cases[] = {
      {1, 0, 0.5, 0, 0},
      {1, 0, 1.5, 2, -2},
      {1, 0, 2.5, 2, -2},
      {1, 0, -0.5, 0, 0},
      {1, 0, -1.5, -2, 2},
      {1, 0.5, tiny, 1, 0},
      {1, 0.5, -tiny, 0, 1},
      {125, 187.5, 0, 188, 188},
      {1, 0, 2147483647.4, 2147483647, -2147483647},
      {1, 0, -2147483648.5, -2147483648, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.shift << " " << c.coordinate);
    TDraw3D draw;
    draw.ScaleX = draw.ScaleY = c.scale;
    draw.ShiftX = draw.ShiftY = c.shift;
    EXPECT_EQ(ImageX(draw, c.coordinate), c.column);
    // For the last row of the table the sum would be 2147483648.5, beyond the 32-bit range, so
    // ImageY is not called there.
    if (c.coordinate > -2147483648.0) {
      EXPECT_EQ(ImageY(draw, c.coordinate), c.row);
    }
  }
}

TEST(ImageXY, BeyondTheIntegerRangeIsAnInvalidOperation) {
  // 2147483647.5 is a tie whose even neighbour, 2147483648, no longer fits, while -2147483648.5 in
  // the table above still rounds to the lowest valid value.
  const double coordinates[] = {2147483647.5, -2147483649.0, 1e300};
  for (double coordinate : coordinates) {
    SCOPED_TRACE(coordinate);
    TDraw3D draw;
    draw.ScaleX = draw.ScaleY = 1;
    ExpectFault(FaultKind::InvalidOperation, "Invalid floating point operation",
                [&] { ImageX(draw, coordinate); });
    ExpectFault(FaultKind::InvalidOperation, "Invalid floating point operation",
                [&] { ImageY(draw, -coordinate); });
  }
}

// A plane view where a point of the plane z = 0 stays where it is: the eye at z = 10, u = x + y
// (so that two large coordinates overflow u) and v = y.
void PlaneView(TDraw3D& draw) {
  draw.Center = {0, 0, 10};
  draw.Normal = {0, 0, 1};
  draw.Basis[kAxisX][kPlaneU] = 1;
  draw.Basis[kAxisY][kPlaneU] = 1;
  draw.Basis[kAxisY][kPlaneV] = 1;
  draw.ScaleX = draw.ScaleY = 1;
}

// Compares the plane coordinates by their bits, so 0.0 and -0.0 count as different and the two
// computations have to agree in each rounding.
bool SameSegment(const ProjectedSegment& a, const ProjectedSegment& b) {
  const auto same = [](const ProjectedPoint& p, const ProjectedPoint& q) {
    return std::bit_cast<std::uint64_t>(p.Plane.U) == std::bit_cast<std::uint64_t>(q.Plane.U) &&
           std::bit_cast<std::uint64_t>(p.Plane.V) == std::bit_cast<std::uint64_t>(q.Plane.V) &&
           p.Pixel.X == q.Pixel.X && p.Pixel.Y == q.Pixel.Y;
  };
  return same(a.First, b.First) && same(a.Second, b.Second);
}

// Outcome of projecting a chain: the segments delivered before a fault, and its kind if there was
// one.
struct Walked {
  std::vector<ProjectedSegment> Segments;
  std::optional<FaultKind> Fault;
};

// The walk projects each point once; every pair through ProjectSegment is what it stands for.
TEST(WalkSegments, GivesTheSegmentsAndTheFirstFaultOfProjectingEveryPair) {
  // Fits a double, but x + y = 3e308 passes the limit of about 1.8e308.
  const double big = 1.5e308;
  const TPoint3D eyeLevel{1, 1, 10};  // on the eye's plane: division by zero
  const TPoint3D overflowsU{big, big, 0};
  const TPoint3D beyondPixels{0, 3e9, 0};
  struct Case {
    const char* name;
    std::vector<TPoint3D> points;
    int count;
    int segments;
    std::optional<FaultKind> fault;
  };
  // The order of the stages decides which fault is seen: both ends reach the plane, then both get
  // u and v, then both are rounded. A walk that took each point through to its pixel at once would
  // report Overflow instead of DivisionByZero for the case whose first end overflows.
  const Case cases[] = {
      {"no points", {}, 0, 0, std::nullopt},
      {"one point", {{1, 2, 0}}, 1, 0, std::nullopt},
      {"a chain", {{1, 2, 0}, {3, -1, 2}, {-4, 0.5, 1}, {2, 2, -3}}, 4, 3, std::nullopt},
      {"count below the points", {{1, 2, 0}, {3, -1, 2}, {-4, 0.5, 1}}, 2, 1, std::nullopt},
      {"negative count", {{1, 2, 0}, {3, -1, 2}}, -3, 0, std::nullopt},
      {"fault at the third point",
       {{1, 2, 0}, {3, -1, 2}, eyeLevel, {2, 2, 0}},
       4,
       1,
       FaultKind::DivisionByZero},
      // Both ends reach the plane before either is given plane coordinates.
      {"first end overflows, second on the eye's plane",
       {overflowsU, eyeLevel},
       2,
       0,
       FaultKind::DivisionByZero},
      // Both ends get plane coordinates before either is rounded to a pixel.
      {"first end beyond the pixels, second overflows",
       {beyondPixels, overflowsU},
       2,
       0,
       FaultKind::Overflow},
      {"beyond the pixels later on",
       {{1, 2, 0}, {3, -1, 0}, beyondPixels},
       3,
       1,
       FaultKind::InvalidOperation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDraw3D draw;
    PlaneView(draw);
    // Slots a case does not fill hold zeros; the count alone says how far the walk goes.
    TCurve points{};
    std::copy(c.points.begin(), c.points.end(), points.begin());

    Walked walked;
    try {
      WalkSegments(draw, points, c.count, [&](const ProjectedSegment& segment, int k) {
        EXPECT_EQ(k, static_cast<int>(walked.Segments.size()));
        walked.Segments.push_back(segment);
      });
    } catch (const FloatFault& fault) {
      walked.Fault = fault.Kind();
    }
    Walked pairs;
    try {
      // Written as k + 1 < count with signed values, so counts of 1, 0 and -3 give no pair.
      for (int k = 0; k + 1 < c.count; ++k)
        pairs.Segments.push_back(ProjectSegment(draw, points[k], points[k + 1]));
    } catch (const FloatFault& fault) {
      pairs.Fault = fault.Kind();
    }

    EXPECT_EQ(walked.Fault, c.fault);
    EXPECT_EQ(pairs.Fault, c.fault);
    ASSERT_EQ(walked.Segments.size(), static_cast<std::size_t>(c.segments));
    ASSERT_EQ(pairs.Segments.size(), walked.Segments.size());
    for (std::size_t k = 0; k < walked.Segments.size(); ++k)
      EXPECT_TRUE(SameSegment(walked.Segments[k], pairs.Segments[k])) << "segment " << k;
  }
}

TEST_F(DefaultProjection, UnroundedPixelIsWhatImageXAndImageYRound) {
  for (double x = -2; x <= 2; x += 0.25)
    for (double y = -2; y <= 2; y += 0.25) {
      const TPoint3D p{x, y, std::sin(x * y)};
      SCOPED_TRACE(testing::Message() << x << " " << y);
      const PixelPosition position = UnroundedPixel(draw_, p);
      const TPixelPoint pixel = ProjectOnePoint(draw_, p).Pixel;
      EXPECT_LE(std::fabs(position.X - pixel.X), 0.5);
      EXPECT_LE(std::fabs(position.Y - pixel.Y), 0.5);
    }
}

TEST(UnroundedPixel, BeyondTheDoubleRangeOverflows) {
  TDraw3D draw;
  // 4 times the largest double does not fit the double that UnroundedPixel returns, so the fault
  // is Overflow; ImageX, which rounds to an integer, reports InvalidOperation for a sum such as
  // 1e300.
  draw.ScaleX = draw.ScaleY = std::numeric_limits<double>::max();
  ExpectFault(FaultKind::Overflow, "Floating point overflow", [&] {
    UnroundedPixel(draw, PlanePoint{4, 0});
  });
}

// The depth buffer's projection sees each point where the checked one does, in front of the
// eye, and each point's distance as the depth from the eye, signed toward the picture plane.
TEST(UncheckedProjection, AgreesWithTheCheckedStages) {
  struct Case {
    double alfa, beta, distance;
  };
  // Each eye is at least 2.5 from the origin, and the farthest points tested, such as (1, -1, 2),
  // are about 2.45 from it, so all of them are in front of the eye.
  const Case views[] = {{30, 30, 7}, {-120, 65, 4}, {30, 30, -7}, {200, -10, 2.5}};
  for (const Case& view : views) {
    SCOPED_TRACE(testing::Message() << view.alfa << " " << view.beta << " " << view.distance);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    SetWindow(draw, -3, 3, -2.5, 1.5);
    SetViewing(draw, draw.Center, view.alfa, view.beta, view.distance);
    const UncheckedProjection unchecked(draw);
    ASSERT_NEAR(unchecked.PlaneDistance(), std::fabs(view.distance), 1e-12);
    // Depth of the origin, which lies on the picture plane. Its sign tells on which side of the
    // eye the plane is along the normal; it flips between distance 7 and -7, and the comparison
    // below turns each point's depth accordingly.
    const long double planeDepth = DepthFromEye<long double>(draw.Center, draw.Normal, {});
    for (double x = -1; x <= 1; x += 0.5)
      for (double y = -1; y <= 1; y += 0.5) {
        const TPoint3D p{x, y, x - y};
        const double distance = unchecked.Distance(p);
        const long double depth = DepthFromEye<long double>(draw.Center, draw.Normal, p);
        EXPECT_NEAR(distance, planeDepth > 0 ? depth : -depth, 1e-12);
        ASSERT_GT(distance, 0.0);
        const PixelPosition expected = UnroundedPixel(draw, p);
        const PixelPosition pixel = unchecked.Pixel(p, distance);
        EXPECT_NEAR(pixel.X, expected.X, 1e-9);
        EXPECT_NEAR(pixel.Y, expected.Y, 1e-9);
      }
  }
}

// Many points at once give each point's Distance and Pixel to the bit, an odd count and points
// behind the eye included.
TEST(UncheckedProjection, CentralPixelsAreThePointByPointOnes) {
  // The points lie within 3.5 of the origin, so the eyes 7 and 4 away have none behind them; the
  // one at 0.6 does.
  for (const double distance : {7.0, -4.0, 0.6}) {
    SCOPED_TRACE(distance);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    SetWindow(draw, -3, 3, -2.5, 1.5);
    SetViewing(draw, draw.Center, 37, 24, distance);
    const UncheckedProjection unchecked(draw);
    std::vector<TPoint3D> points;
    for (double x = -2; x <= 2; x += 0.3)
      for (double y = -2; y <= 2; y += 0.7)
        points.push_back({x, y, std::cos(x) * y});
    // 14 values of x by 6 of y are 84 points; dropping one leaves 83, so code that takes points in
    // pairs ends with a single one.
    if (points.size() % 2 == 0) points.pop_back();
    std::vector<double> distances(points.size());
    std::vector<PixelPosition> pixels(points.size());
    unchecked.CentralPixels(points, distances.data(), pixels.data());
    int behind = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const double expected = unchecked.Distance(points[k]);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(distances[k]), std::bit_cast<std::uint64_t>(expected));
      // Written as a negation so that 0, negative values and NaN all count as behind. The distance
      // is compared for such points, the pixel is not.
      if (!(expected > 0.0)) {
        ++behind;
        continue;
      }
      const PixelPosition pixel = unchecked.Pixel(points[k], expected);
      EXPECT_EQ(std::bit_cast<std::uint64_t>(pixels[k].X), std::bit_cast<std::uint64_t>(pixel.X));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(pixels[k].Y), std::bit_cast<std::uint64_t>(pixel.Y));
    }
    // The eye 0.6 from the origin stands among the points.
    EXPECT_EQ(behind > 0, distance == 0.6);
  }
}

TEST(UncheckedProjection, MatchesOnlyTheViewItWasMadeFrom) {
  const auto prepare = [](TDraw3D& draw) {
    SetImageSize(draw, 750, 500);
    SetWindow(draw, -3, 3, -2.5, 1.5);
    SetViewing(draw, draw.Center, 30, 30, 7);
  };
  struct Case {
    const char* name;
    void (*change)(TDraw3D&);
    bool matches;
  };
  const Case cases[] = {
      {"unchanged", [](TDraw3D&) {}, true},
      {"the same view again", [](TDraw3D& d) { SetViewing(d, d.Center, 30, 30, 7); }, true},
      {"turned", [](TDraw3D& d) { SetViewing(d, d.Center, 31, 30, 7); }, false},
      {"nearer", [](TDraw3D& d) { SetViewing(d, d.Center, 30, 30, 6); }, false},
      {"another window", [](TDraw3D& d) { SetWindow(d, -3, 3, -2.5, 1.6); }, false},
      {"another image size", [](TDraw3D& d) { SetImageSize(d, 750, 501); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDraw3D draw;
    prepare(draw);
    // Made before the change, so it holds the old view. The case that sets the same view again
    // must match, which means the values decide, not whether a setter was called.
    const UncheckedProjection unchecked(draw);
    c.change(draw);
    EXPECT_EQ(unchecked.Matches(draw), c.matches);
  }
}

}  // namespace
}  // namespace graph3d

namespace graph3d {
namespace {

// Parallel projection beside a second computation: a point's plane coordinates are its
// components along the closed-form axes of the viewing set-up, whatever the distance.
TEST(ParallelProjection, PointsLandOnTheirComponentsAlongThePlaneAxes) {
  struct View {
    double alfa, beta;
  };
  const View views[] = {{30, 30}, {120, 30}, {225, 45}, {300, 30}, {60, 120}};
  const TPoint3D points[] = {{0, 0, 0}, {0, 0, 1},    {1, 0, 0},
                             {0, 1, 0}, {2, -2, 0.5}, {-1.5, 3, -2}};
  for (const View& view : views) {
    for (const double distance : {7.0, 0.0, -3.0}) {
      SCOPED_TRACE(testing::Message()
                   << "alpha " << view.alfa << ", beta " << view.beta << ", distance " << distance);
      TDraw3D draw;
      SetImageSize(draw, 750, 500);
      SetWindow(draw, -3, 3, -2.5, 1.5);
      SetViewing(draw, draw.Center, view.alfa, view.beta, distance, ProjectionKind::kParallel);
      EXPECT_TRUE(ParallelProjection(draw));
      const double a = view.alfa * M_PI / 180;
      const double b = view.beta * M_PI / 180;
      // Three perpendicular unit vectors worked out from the angles alone, without draw.Normal or
      // draw.Basis. For 30 and 30, up is (-0.433, -0.25, 0.866), so (0, 0, 1) gives U = 0 and V =
      // 0.866, where the central view from 7 gives 0.933.
      const double normal[3] = {std::cos(a) * std::cos(b), std::sin(a) * std::cos(b), std::sin(b)};
      const double right[3] = {-std::sin(a), std::cos(a), 0};
      const double up[3] = {-std::cos(a) * std::sin(b), -std::sin(a) * std::sin(b), std::cos(b)};
      for (const TPoint3D& p : points) {
        SCOPED_TRACE(testing::Message() << "p = (" << p.X << ", " << p.Y << ", " << p.Z << ")");
        const TPoint3D q = OntoPlane(draw, p);
        // On the plane, reached along the normal.
        EXPECT_NEAR(q.X * normal[0] + q.Y * normal[1] + q.Z * normal[2], 0, 1e-14);
        // Length of the step from q to p along the normal. If that length times the normal gives
        // back p - q on each axis, the step has no sideways part.
        const double along =
            (p.X - q.X) * normal[0] + (p.Y - q.Y) * normal[1] + (p.Z - q.Z) * normal[2];
        EXPECT_NEAR(p.X - q.X, along * normal[0], 1e-14);
        EXPECT_NEAR(p.Y - q.Y, along * normal[1], 1e-14);
        EXPECT_NEAR(p.Z - q.Z, along * normal[2], 1e-14);
        const PlanePoint plane = PlanePosition(draw, p);
        EXPECT_NEAR(plane.U, p.X * right[0] + p.Y * right[1] + p.Z * right[2], 1e-14);
        EXPECT_NEAR(plane.V, p.X * up[0] + p.Y * up[1] + p.Z * up[2], 1e-14);
      }
    }
  }
}

// The central projection's limit: with the eye ten million units away, a point of the default
// domain moves by less than a millionth of a unit.
TEST(ParallelProjection, IsTheLimitOfCentralProjection) {
  TDraw3D central;
  TDraw3D parallel;
  SetViewing(central, central.Center, 30, 30, 1e7);
  SetViewing(parallel, parallel.Center, 30, 30, 7, ProjectionKind::kParallel);
  for (const TPoint3D& p : {TPoint3D{2, -2, 1}, TPoint3D{-2, 2, -1}, TPoint3D{0.5, 0.25, 3}}) {
    const PlanePoint far = PlanePosition(central, p);
    const PlanePoint limit = PlanePosition(parallel, p);
    // The central coordinate is the parallel one times 1e7 / (1e7 - depth). For (2, -2, 1) the
    // depth along the normal is 1.13 and U is -2.73, a difference of about 3e-7.
    EXPECT_NEAR(far.U, limit.U, 1e-6);
    EXPECT_NEAR(far.V, limit.V, 1e-6);
  }
}

// Nothing the distance causes can fault: the eye's own point, and an eye at the origin.
TEST(ParallelProjection, NoFaultFromTheDistance) {
  for (const double distance : {7.0, 0.0}) {
    SCOPED_TRACE(distance);
    TDraw3D central;
    SetViewing(central, central.Center, 30, 30, distance);
    const TPoint3D eye = central.Center;
    // At distance 7 this divides a nonzero number by 0, at distance 0 it is 0 / 0, so only the
    // common exception type is checked.
    EXPECT_THROW(PlanePosition(central, eye), FloatFault);
    TDraw3D parallel;
    SetViewing(parallel, parallel.Center, 30, 30, distance, ProjectionKind::kParallel);
    const PlanePoint plane = PlanePosition(parallel, eye);
    EXPECT_NEAR(plane.U, 0, 1e-15);
    EXPECT_NEAR(plane.V, 0, 1e-15);
  }
}

// Wherever the quick pixel is sure, the checked stages give that pixel without a fault; it is
// sure of nearly every ordinary point, and never of a point that faults, of one whose pixel
// lies on a half, or in parallel projection.
TEST(QuickPixels, SureOnlyOfWhatTheCheckedStagesGive) {
  struct Case {
    double alfa, beta, distance;
    double x1, x2;    // the window's edges across
    bool mostlySure;  // false where the roundings spread over pixels: a window 1e-13 wide, or
                      // an eye so far that the points are small differences of large numbers
  };
  const Case views[] = {{30, 30, 7, -3, 3, true},
                        {-120, 65, 4, -3, 3, true},
                        {30, 30, -7, -3, 3, true},
                        {200, -10, 2.5, -3, 3, true},
                        {45, 20, 0.5, -3, 3, true},
                        {30, 30, 7, -1e-13, 1e-13, false},
                        {30, 30, 7, -1e-300, 1e-300, false},
                        {30, 30, 1e12, -3, 3, false}};
  for (const Case& view : views) {
    SCOPED_TRACE(testing::Message()
                 << view.alfa << " " << view.beta << " " << view.distance << " " << view.x2);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    SetWindow(draw, view.x1, view.x2, -2.5, 1.5);
    SetViewing(draw, draw.Center, view.alfa, view.beta, view.distance);
    const QuickPixels quick(draw);
    // The eye itself, which faults in the checked stages, and the point of z = 0 directly below or
    // above it come first; both are kept out of the ordinary count.
    std::vector<TPoint3D> points = {draw.Center, {draw.Center.X, draw.Center.Y, 0.0}};
    for (double x = -3; x <= 3; x += 0.37)
      for (double y = -3; y <= 3; y += 0.29)
        points.push_back({x, y, std::sin(x * y)});
    const std::size_t ordinary = points.size() - 2;
    // Very large values, subnormal ones and -0.0: the result may be sure or not, but a sure pixel
    // still has to be right.
    for (const double z : {1e200, -1e300, 4.9e-324, 1e-310, -0.0})
      points.push_back({0.5, -0.25, z});
    // All at once, an odd count: each lane holds a different point, and the last is alone.
    if (points.size() % 2 == 0) points.push_back({0.1, 0.2, 0.3});
    std::vector<TPixelPoint> pixels(points.size());
    // Project writes through a bool pointer, which std::vector<bool> cannot supply because it
    // packs its elements into bits.
    const auto sures = std::make_unique<bool[]>(points.size());
    quick.Project(points, pixels.data(), sures.get());
    std::size_t sure = 0;
    std::size_t sureOrdinary = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
      const TPixelPoint pixel = pixels[k];
      const bool isSure = sures[k];
      sure += isSure;
      sureOrdinary += isSure && k >= 2 && k < 2 + ordinary;
      try {
        const TPixelPoint expected = ProjectOnePoint(draw, points[k]).Pixel;
        if (isSure) {
          EXPECT_EQ(pixel.X, expected.X) << k;
          EXPECT_EQ(pixel.Y, expected.Y) << k;
        }
      } catch (const FloatFault&) {
        EXPECT_FALSE(isSure) << k;
      }
    }
    if (view.mostlySure) {
      // There are 17 * 21 = 357 ordinary points, so more than 339 must be sure. Without this
      // check, a projection that is sure of nothing would pass.
      EXPECT_GT(sureOrdinary, ordinary * 95 / 100) << sure;
    }
  }
}

TEST(QuickPixels, NeverSureOnAHalfNorInParallelProjection) {
  TDraw3D draw;
  SetImageSize(draw, 750, 500);
  // 125 pixels a unit, the origin halfway between columns 187 and 188.
  SetWindow(draw, -1.5, 4.5, -2.5, 1.5);
  SetViewing(draw, draw.Center, 30, 30, 7);
  const auto sure = [&](TPoint3D p) {
    TPixelPoint pixel;
    bool isSure = false;
    QuickPixels(draw).Project({&p, 1}, &pixel, &isSure);
    return isSure;
  };
  // Window and view put the origin on 1.5 * 125 = 187.5 both across and down, a tie that a tiny
  // rounding error could tip either way.
  EXPECT_FALSE(sure({0, 0, 0}));
  EXPECT_TRUE(sure({0.3, 0.2, 0.1}));
  // The point found sure a moment ago is refused once the projection is parallel; the lambda makes
  // a new QuickPixels on each call, so it sees the changed view.
  SetViewing(draw, draw.Center, 30, 30, 7, ProjectionKind::kParallel);
  EXPECT_FALSE(sure({0.3, 0.2, 0.1}));
}

}  // namespace
}  // namespace graph3d
