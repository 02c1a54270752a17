// A wide row's run of centres is found from where the edges cross it; the run must be the one
// that testing the row's centres from either end finds, whatever the rounding of the crossing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "triangle_centres.h"

namespace graph3d {
namespace {

struct Corner {
  double X, Y;
};

struct Triangle {
  std::string Name;
  Corner A, B, C;
};

// Every row of the triangle's box within a picture of 400 x 300 gives the same run both ways.
// Returns the centres found, so that a case that covers nothing is seen.
int ExpectSameRuns(const Triangle& t) {
  TriangleCentres centres;
  if (!centres.Set(t.A, t.B, t.C)) return 0;
  centres.SetCrossings();
  const auto clampTo = [](double v, double high) { return std::clamp(v, 0.0, high); };
  const double top = clampTo(std::ceil(std::min({t.A.Y, t.B.Y, t.C.Y})), 299.0);
  const double bottom = clampTo(std::floor(std::max({t.A.Y, t.B.Y, t.C.Y})), 299.0);
  const int left = static_cast<int>(clampTo(std::ceil(std::min({t.A.X, t.B.X, t.C.X})), 399.0));
  const int right = static_cast<int>(clampTo(std::floor(std::max({t.A.X, t.B.X, t.C.X})), 399.0));
  int found = 0;
  for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
    int walkFirst = left, walkLast = right;
    int boxFirst = left, boxLast = right;
    const bool walked = centres.Span(y, walkFirst, walkLast);
    const bool crossed = centres.SpanInBox(y, boxFirst, boxLast);
    EXPECT_EQ(walked, crossed) << t.Name << ", row " << y;
    if (!walked || !crossed) continue;
    EXPECT_EQ(walkFirst, boxFirst) << t.Name << ", row " << y;
    EXPECT_EQ(walkLast, boxLast) << t.Name << ", row " << y;
    found += walkLast - walkFirst + 1;
  }
  return found;
}

TEST(TriangleCentres, CrossingsFindTheRunsThatTestingEveryCentreFinds) {
  const std::vector<Triangle> table = {
      // Edges through centres: whole corners, and slopes that binary fractions cannot hold.
      {"whole corners", {10, 10}, {200, 40}, {60, 250}},
      {"slope a third", {0, 0}, {100, 300}, {300, 0}},
      {"slope a seventh", {50, 20}, {80, 230}, {390, 230}},
      {"horizontal top and bottom", {20, 50}, {300, 50}, {150, 200}},
      {"vertical edge", {100, 10}, {100, 290}, {350, 150}},
      {"sliver", {10, 10}, {390, 11.5}, {390, 12}},
      {"corners far outside", {-1e5, -3e4}, {2e5, 150.5}, {170.25, 4e5}},
      {"one row", {10.5, 99.75}, {380.5, 100.25}, {200, 100.5}},
  };
  for (const Triangle& t : table)
    EXPECT_GT(ExpectSameRuns(t), 0) << t.Name;

  // Corners on centres, halves and thirds of a pixel, where the crossings round either way.
  std::mt19937 random(20261217);
  std::uniform_int_distribution<int> step(-60, 1260);
  const double units[] = {1.0, 0.5, 1.0 / 3.0, 0.1};
  int covered = 0;
  for (int k = 0; k < 3000; ++k) {
    const double unit = units[k % 4];
    const auto corner = [&] { return Corner{step(random) * unit, step(random) * unit * 0.75}; };
    covered += ExpectSameRuns({"random " + std::to_string(k), corner(), corner(), corner()});
  }
  EXPECT_GT(covered, 0);
}

}  // namespace
}  // namespace graph3d
