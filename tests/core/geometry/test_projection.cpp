#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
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
  void SetUp() override {
    SetImageSize(draw_, 750, 500);
    SetWindow(draw_, -3, 3, -2.5, 1.5);
    SetViewing(draw_, draw_.Center, 30, 30, 7);
  }
  TDraw3D draw_;
};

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

TEST_F(DefaultProjection, WindowMappingCoefficients) {
  EXPECT_EQ(draw_.ScaleX, 125);
  EXPECT_EQ(draw_.ScaleY, 125);
  EXPECT_EQ(draw_.ShiftX, 375);
  EXPECT_EQ(draw_.ShiftY, 187.5);
}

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
    if (c.coordinate > -2147483648.0) {
      EXPECT_EQ(ImageY(draw, c.coordinate), c.row);
    }
  }
}

TEST(ImageXY, BeyondTheIntegerRangeIsAnInvalidOperation) {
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

bool SameSegment(const ProjectedSegment& a, const ProjectedSegment& b) {
  const auto same = [](const ProjectedPoint& p, const ProjectedPoint& q) {
    return std::bit_cast<std::uint64_t>(p.Plane.U) == std::bit_cast<std::uint64_t>(q.Plane.U) &&
           std::bit_cast<std::uint64_t>(p.Plane.V) == std::bit_cast<std::uint64_t>(q.Plane.V) &&
           p.Pixel.X == q.Pixel.X && p.Pixel.Y == q.Pixel.Y;
  };
  return same(a.First, b.First) && same(a.Second, b.Second);
}

struct Walked {
  std::vector<ProjectedSegment> Segments;
  std::optional<FaultKind> Fault;
};

// The walk projects each point once; every pair through ProjectSegment is what it stands for.
TEST(WalkSegments, GivesTheSegmentsAndTheFirstFaultOfProjectingEveryPair) {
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
  const Case views[] = {{30, 30, 7}, {-120, 65, 4}, {30, 30, -7}, {200, -10, 2.5}};
  for (const Case& view : views) {
    SCOPED_TRACE(testing::Message() << view.alfa << " " << view.beta << " " << view.distance);
    TDraw3D draw;
    SetImageSize(draw, 750, 500);
    SetWindow(draw, -3, 3, -2.5, 1.5);
    SetViewing(draw, draw.Center, view.alfa, view.beta, view.distance);
    const UncheckedProjection unchecked(draw);
    ASSERT_NEAR(unchecked.PlaneDistance(), std::fabs(view.distance), 1e-12);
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
    const UncheckedProjection unchecked(draw);
    c.change(draw);
    EXPECT_EQ(unchecked.Matches(draw), c.matches);
  }
}

}  // namespace
}  // namespace graph3d
