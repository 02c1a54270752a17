/*
 * Checks how a pointer drag and zoom notches change a view whose angles and distance are held as
 * texts, and how those texts are formatted. Turned and Zoomed take a PerspectiveTexts and return a
 * new one, so a result can go straight into the next call. One test carries the texts on through
 * SetViewing and PlanePosition to see which way a point moves in the picture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "number_text.h"
#include "projection.h"
#include "view_turn.h"
#include "viewing.h"

namespace graph3d {
namespace {

struct TextCase {
  double value;
  const char* text;
};

// A text is stable when the value it denotes prints as the same text again: what the panel
// shows is exactly what the next frame uses, and turning back and forth never drifts.
template <class Format>
void ExpectStable(const std::string& text, Format format) {
  const ParsedNumber parsed = ParseNumber(text);
  EXPECT_EQ(parsed.ErrorPos, 0) << text;
  EXPECT_EQ(format(parsed.Value), text);
}

TEST(ViewTurnTexts, HorizontalAngleWrapsIntoOneTurnWithOneDecimal) {
  // The wrap has to hold after rounding as well: 359.96 rounds to 360.0 and must print as 0, and
  // -0.04 must not become 360 or -0.
  const TextCase cases[] = {
      {30, "30"},     {42.44, "42.4"}, {42.46, "42.5"}, {-10, "350"},    {360, "0"},
      {725.3, "5.3"}, {359.96, "0"},   {-0.04, "0"},    {-359.5, "0.5"}, {89.99, "90"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(HorizontalAngleText(c.value), c.text);
    ExpectStable(c.text, HorizontalAngleText);
  }
}

TEST(ViewTurnTexts, VerticalAngleStopsAtTheRightAngles) {
  // Angles out of range are clamped, not wrapped: 95 gives 90. The tie -45.25 goes away from zero
  // to -45.3, and -0.01 loses its sign.
  const TextCase cases[] = {
      {30, "30"}, {30.06, "30.1"}, {95, "90"}, {-120, "-90"}, {-0.01, "0"}, {-45.25, "-45.3"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(VerticalAngleText(c.value), c.text);
    ExpectStable(c.text, VerticalAngleText);
  }
}

TEST(ViewTurnTexts, DistanceKeepsThreeDigitsAndItsSide) {
  // The three digits limit only the fraction, so 1234.5 keeps its four whole digits as 1235. The
  // size is held between 0.01 and 1000000 with the sign kept; 0, -0.0 and NaN take the positive
  // 0.01.
  const TextCase cases[] = {
      {7, "7"},           {7.7, "7.7"},         {6.363636, "6.36"},
      {1234.5, "1235"},   {0.012345, "0.0123"}, {0.009, "0.01"},
      {0, "0.01"},        {1e9, "1000000"},     {9.996, "10"},
      {-5, "-5"},         {-6.363636, "-6.36"}, {-0.009, "-0.01"},
      {-1e9, "-1000000"}, {-0.0, "0.01"},       {std::nan(""), "0.01"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DistanceText(c.value), c.text);
    ExpectStable(c.text, DistanceText);
  }
}

TEST(ViewTurn, DragIsMeasuredFromItsStart) {
  struct Case {
    double right;
    double down;
    const char* alfa;
    const char* beta;
  };
  // One unit of drag turns 0.4 degrees: 10 to the right takes alfa from 30 to 30 - 4 = 26. At 100
  // to the right alfa would be -10 and wraps to 350, while beta stops at 90 or -90.
  const Case cases[] = {
      {0, 0, "30", "30"},    {10, 0, "26", "30"},    {-25, 0, "40", "30"},
      {0, -25, "30", "20"},  {3, 1, "28.8", "30.4"}, {100, 0, "350", "30"},
      {-900, 0, "30", "30"}, {0, 1000, "30", "90"},  {0, -1000, "30", "-90"},
  };
  const PerspectiveTexts start{"30", "30", "7"};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.right << ", " << c.down);
    const PerspectiveTexts turned = Turned(start, c.right, c.down);
    EXPECT_EQ(turned.Alfa, c.alfa);
    EXPECT_EQ(turned.Beta, c.beta);
    EXPECT_EQ(turned.D, "7");
  }
}

// The near side of the surface follows the pointer: a point on the x-y plane between the origin
// and the eye moves right on the picture plane when the drag goes right, and up when it goes
// up.
TEST(ViewTurn, NearSideMovesWithThePointer) {
  const auto planeCoordinates = [](const PerspectiveTexts& view, TPoint3D point) {
    TDraw3D draw;
    SetViewing(draw, draw.Center, ParseNumber(view.Alfa).Value, ParseNumber(view.Beta).Value,
               ParseNumber(view.D).Value);
    const PlanePoint plane = PlanePosition(draw, point);
    return std::pair<double, double>{plane.U, plane.V};
  };
  // One angle from each quadrant, since the signs of sine and cosine differ between them.
  for (const char* alfa : {"30", "120", "200", "300"}) {
    SCOPED_TRACE(alfa);
    const PerspectiveTexts start{alfa, "30", "7"};
    const double radians = ParseNumber(alfa).Value * 3.14159265358979 / 180;
    // The point lies 2 units out in the direction of alfa and stays put while the view turns, so a
    // changed plane position comes from the turn alone.
    const TPoint3D nearSide{2 * std::cos(radians), 2 * std::sin(radians), 0};
    const auto before = planeCoordinates(start, nearSide);
    EXPECT_GT(planeCoordinates(Turned(start, 10, 0), nearSide).first, before.first);
    EXPECT_LT(planeCoordinates(Turned(start, -10, 0), nearSide).first, before.first);
    EXPECT_GT(planeCoordinates(Turned(start, 0, -10), nearSide).second, before.second);
  }
}

TEST(ViewTurn, ZoomDividesTheDistancePerNotch) {
  struct Case {
    double notches;
    const char* distance;
  };
  // A notch divides by 1.1: 7 / 1.1 = 6.3636, shown as 6.36. Notches act as a power, so half a
  // notch gives 7 / 1.0488 = 6.67.
  const Case cases[] = {{1, "6.36"}, {-1, "7.7"}, {2, "5.79"}, {0.5, "6.67"}, {0, "7"}};
  const PerspectiveTexts start{"30", "30", "7"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notches);
    const PerspectiveTexts zoomed = Zoomed(start, c.notches);
    EXPECT_EQ(zoomed.D, c.distance);
    EXPECT_EQ(zoomed.Alfa, "30");
    EXPECT_EQ(zoomed.Beta, "30");
  }
}

// From either side of the origin: the eye comes near it, never through it.
TEST(ViewTurn, ZoomNeverReachesZeroNorRunsAway) {
  struct Case {
    const char* start;
    const char* oneNotchIn;
    const char* nearest;
    const char* farthest;
  };
  const Case cases[] = {{"7", "6.36", "0.01", "1000000"}, {"-7", "-6.36", "-0.01", "-1000000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    PerspectiveTexts view{"30", "30", c.start};
    EXPECT_EQ(Zoomed(view, 1).D, c.oneNotchIn);
    // From 0.01 to 1000000 takes about 194 steps of 1.1, so 300 reach the limit in either
    // direction and go on pressing against it.
    for (int notch = 0; notch < 300; ++notch)
      view = Zoomed(view, 1);
    EXPECT_EQ(view.D, c.nearest);
    for (int notch = 0; notch < 300; ++notch)
      view = Zoomed(view, -1);
    EXPECT_EQ(view.D, c.farthest);
  }
}

}  // namespace
}  // namespace graph3d
