/*
 * Checks the vector helpers and SetViewing, which turns a horizontal angle, a vertical angle and a
 * distance into a normal, a centre and the u and v axes of the picture plane. The centre is the
 * normal times the distance; the axes are the two columns of Basis. Results are compared with
 * closed forms, and at zero and right angles the tests pin down which fault is thrown and what has
 * been written to the draw structure by then.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "float_fault.h"
#include "viewing.h"

namespace graph3d {
namespace {

constexpr double kPiValue = 3.14159265358979323846;

// Basis has a row per space axis and a column per plane axis, so a plane axis is collected down
// the rows.
TPoint3D AxisU(const TDraw3D& draw) {
  return {draw.Basis[kAxisX][kPlaneU], draw.Basis[kAxisY][kPlaneU], draw.Basis[kAxisZ][kPlaneU]};
}
TPoint3D AxisV(const TDraw3D& draw) {
  return {draw.Basis[kAxisX][kPlaneV], draw.Basis[kAxisY][kPlaneV], draw.Basis[kAxisZ][kPlaneV]};
}

void ExpectNear(TPoint3D actual, TPoint3D expected, double tolerance, const char* what) {
  SCOPED_TRACE(what);
  EXPECT_NEAR(actual.X, expected.X, tolerance);
  EXPECT_NEAR(actual.Y, expected.Y, tolerance);
  EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST(VectorOperations, DiffSubtractsFirstFromSecondDotAndLength) {
  TPoint3D r;
  VecDiff({1, 2, 3}, {10, 20, 30}, r);
  ExpectNear(r, {9, 18, 27}, 0, "VecDiff");
  VecDiff({10, 20, 30}, {1, 2, 3}, r);
  ExpectNear(r, {-9, -18, -27}, 0, "VecDiff reversed");
  EXPECT_EQ(VecDot({1, 2, 3}, {4, -5, 6}), 12.0);
  EXPECT_EQ(VecLength({3, 4, 12}), 13.0);
  EXPECT_EQ(VecLength({0, 0, 0}), 0.0);
}

struct AngleCase {
  double alpha;
  double beta;
  TPoint3D normal;
  TPoint3D axisU;
  TPoint3D axisV;
};

// Covers no return, one and two quarter turns, the sign branch and a vertical angle above 90.
TEST(SetViewing, AnglePairsGiveNormalCentreAndAxes) {
  // For 30 and 30 the normal is (cos 30 * cos 30, sin 30 * cos 30, sin 30) = (0.75, 0.4330127,
  // 0.5). At a vertical angle of 120 the cosine is negative, so the normal swings to the other
  // side of the z axis and v points downwards.
  const AngleCase cases[] = {
      {30, 30, {0.75, 0.4330127, 0.5}, {-0.5, 0.8660254, 0}, {-0.4330127, -0.25, 0.8660254}},
      {120, 30, {-0.4330127, 0.75, 0.5}, {-0.8660254, -0.5, 0}, {0.25, -0.4330127, 0.8660254}},
      {180, 45, {-0.7071068, 0, 0.7071068}, {0, -1, 0}, {0.7071068, 0, 0.7071068}},
      {225, 45, {-0.5, -0.5, 0.7071068}, {0.7071068, -0.7071068, 0}, {0.5, 0.5, 0.7071068}},
      {300, 30, {0.4330127, -0.75, 0.5}, {0.8660254, 0.5, 0}, {-0.25, 0.4330127, 0.8660254}},
      {270, 60, {0, -0.5, 0.8660254}, {1, 0, 0}, {0, 0.8660254, 0.5}},
      {60, 120, {-0.25, -0.4330127, 0.8660254}, {-0.8660254, 0.5, 0}, {-0.4330127, -0.75, -0.5}},
  };
  for (const AngleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta);
    TDraw3D draw;
    SetViewing(draw, draw.Center, c.alpha, c.beta, 7);
    EXPECT_EQ(draw.ProjKind, 2);
    ExpectNear(draw.Normal, c.normal, 1e-7, "Normal");
    // The tolerance grows with the distance: an error of 1e-7 in the normal becomes 7e-7 at 7
    // units.
    ExpectNear(draw.Center, {7 * c.normal.X, 7 * c.normal.Y, 7 * c.normal.Z}, 7e-7, "Center");
    ExpectNear(AxisU(draw), c.axisU, 1e-7, "u axis");
    ExpectNear(AxisV(draw), c.axisV, 1e-7, "v axis");
    // The u axis has to be exactly horizontal, so no tolerance is given.
    EXPECT_EQ(draw.Basis[kAxisZ][kPlaneU], 0.0);
  }
}

TEST(SetViewing, DefaultsGiveCentreCosinesAndBasisInStoredOrder) {
  TDraw3D draw;
  SetViewing(draw, draw.Center, 30, 30, 7);
  EXPECT_EQ(draw.ProjKind, 2);
  ExpectNear(draw.Center, {5.25, 3.0310889, 3.5}, 1e-7, "Center");

  // The expected C3 is sqrt(1 - 0.75 * 0.75) = 0.6614378, from the normal's X, and C4 is sqrt(1 -
  // 0.4330127 * 0.4330127) = 0.9013878, from its Y.
  const TTangentCosines c = TangentPlaneCosines(draw.Normal);
  EXPECT_NEAR(c.C1, -0.6546537, 1e-7);
  EXPECT_NEAR(c.C2, -0.2773501, 1e-7);
  EXPECT_NEAR(c.C3, 0.6614378, 1e-7);
  EXPECT_NEAR(c.C4, 0.9013878, 1e-7);

  const double stored[6] = {-0.5, -0.4330127, 0.8660254, -0.25, 0, 0.8660254};
  // Read as six doubles in a row, the matrix gives u and v for x, then for y, then for z; swapping
  // rows and columns would change this order.
  const double* basis = &draw.Basis[0][0];
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(basis[i], stored[i], 1e-7);
  }
}

TEST(SetViewing, CentreFollowsTheDistanceWhateverItsSign) {
  const double distances[] = {0, 7, -7, 1e6};
  for (double d : distances) {
    SCOPED_TRACE(d);
    TDraw3D draw;
    SetViewing(draw, draw.Center, 120, 30, d);
    // Scaled with the distance because rounding is relative: about 1e-9 at 1e6, and 1e-15 at 0,
    // where the centre is the origin.
    const double tolerance = 1e-15 * (1 + std::fabs(d));
    ExpectNear(draw.Center, {d * draw.Normal.X, d * draw.Normal.Y, d * draw.Normal.Z}, tolerance,
               "Center");
  }
}

// Away from the right-angle horizontal angles the construction agrees with the closed forms
// to the rounding of doubles, for every whole-degree pair.
TEST(SetViewing, WholeDegreesAgreeWithClosedForms) {
  double worst = 0;
  for (int alpha = 1; alpha <= 359; ++alpha) {
    if (alpha % 90 == 0) continue;
    for (int beta = 1; beta <= 179; ++beta) {
      // At 90 the normal points along z to within rounding, and its horizontal part, which carries
      // the direction of alpha, nearly vanishes.
      if (beta == 90) continue;
      TDraw3D draw;
      ASSERT_NO_THROW(SetViewing(draw, draw.Center, alpha, beta, 7)) << alpha << " " << beta;
      const double a = alpha * kPiValue / 180;
      const double b = beta * kPiValue / 180;
      const double expected[9] = {std::cos(a) * std::cos(b),
                                  std::sin(a) * std::cos(b),
                                  std::sin(b),
                                  -std::sin(a),
                                  std::cos(a),
                                  0,
                                  -std::cos(a) * std::sin(b),
                                  -std::sin(a) * std::sin(b),
                                  std::cos(b)};
      const TPoint3D u = AxisU(draw);
      const TPoint3D v = AxisV(draw);
      const double actual[9] = {draw.Normal.X, draw.Normal.Y, draw.Normal.Z, u.X, u.Y,
                                u.Z,           v.X,           v.Y,           v.Z};
      for (int i = 0; i < 9; ++i)
        worst = std::fmax(worst, std::fabs(actual[i] - expected[i]));
    }
  }
  EXPECT_LT(worst, 1e-12);
}

// At 90, 180, 270 and 360 one cosine lies within rounding of -1; with this arithmetic it
// passes beyond -1 for exactly these vertical angles, and the square root then faults.
TEST(SetViewing, RightAngleHorizontalAnglesFaultOnlyWhereTheRadicandTurnsNegative) {
  const std::set<int> negativeRadicand = {14, 24, 30, 36, 41, 49, 54, 63, 66, 75, 77};
  // 360 is not the same input as 0: it either works or ends in an invalid operation, while 0
  // divides by zero.
  const double rightAngles[] = {90, 180, 270, 360};
  for (double alpha : rightAngles) {
    for (int beta = 1; beta <= 89; ++beta) {
      SCOPED_TRACE(testing::Message() << "alpha " << alpha << " beta " << beta);
      TDraw3D draw;
      // A marker value: if it is still there after a fault, the fault came before this element was
      // written.
      draw.Basis[kAxisX][kPlaneU] = 42;
      if (negativeRadicand.count(beta) != 0) {
        try {
          SetViewing(draw, draw.Center, alpha, beta, 7);
          ADD_FAILURE() << "no fault";
        } catch (const FloatFault& fault) {
          EXPECT_EQ(fault.Kind(), FaultKind::InvalidOperation);
          EXPECT_STREQ(fault.what(), "Invalid floating point operation");
        }
        EXPECT_EQ(draw.Basis[kAxisX][kPlaneU], 42);
        continue;
      }
      ASSERT_NO_THROW(SetViewing(draw, draw.Center, alpha, beta, 7));
      const double a = alpha * kPiValue / 180;
      const double b = beta * kPiValue / 180;
      // Much looser than 1e-12, since a square root near zero magnifies rounding: an error of
      // 1e-16 under the root can become 1e-8 in the result.
      ExpectNear(AxisU(draw), {-std::sin(a), std::cos(a), 0}, 1e-7, "u axis");
      ExpectNear(AxisV(draw), {-std::cos(a) * std::sin(b), -std::sin(a) * std::sin(b), std::cos(b)},
                 1e-7, "v axis");
    }
  }
}

TEST(SetViewing, ZeroAngleDividesByZeroAfterWritingCentreAndNormal) {
  struct Case {
    double alpha;
    double beta;
    TPoint3D normal;
  };
  // An angle of 0 makes one component of the normal zero: Y for alpha, Z for beta.
  const Case cases[] = {{0, 30, {0.8660254, 0, 0.5}}, {30, 0, {0.8660254, 0.5, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "alpha " << c.alpha << " beta " << c.beta);
    TDraw3D draw;
    for (auto& row : draw.Basis)
      row[kPlaneU] = row[kPlaneV] = 42;
    try {
      SetViewing(draw, draw.Center, c.alpha, c.beta, 7);
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_EQ(fault.Kind(), FaultKind::DivisionByZero);
      EXPECT_STREQ(fault.what(), "Floating point division by zero");
    }
    // These hold although SetViewing has thrown: kind, normal and centre are stored before the
    // division and the axes after it, so a caller that catches the fault holds a new centre with
    // the old axes.
    EXPECT_EQ(draw.ProjKind, 2);
    ExpectNear(draw.Normal, c.normal, 1e-7, "Normal");
    ExpectNear(draw.Center, {7 * c.normal.X, 7 * c.normal.Y, 7 * c.normal.Z}, 7e-7, "Center");
    for (const auto& row : draw.Basis) {
      EXPECT_EQ(row[kPlaneU], 42);
      EXPECT_EQ(row[kPlaneV], 42);
    }
  }
}

}  // namespace
}  // namespace graph3d
