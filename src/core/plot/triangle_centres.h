// Which pixel centres lie inside a triangle of the picture, row by row, decided exactly: the
// filled surface's coverage.
#pragma once

#include <cmath>

#include "processor.h"

namespace graph3d {

// One edge of a triangle, evaluated from its lexicographically smaller end: the two triangles
// sharing the edge get exactly opposite values, so a centre on it is never lost between them.
struct CentreEdge {
  double StartX, StartY, DeltaX, DeltaY;
  double Sign;
  bool TopLeft;
  [[gnu::always_inline]] double At(double x, double y) const {
    return Sign * (DeltaX * (y - StartY) - DeltaY * (x - StartX));
  }
  // Whether centre (x, y) is on the inside of this edge.
  [[gnu::always_inline]] bool Holds(int x, int y) const {
    const double w = At(x, y);
    return w > 0.0 || (w == 0.0 && TopLeft);
  }
};

template <class Point>
[[gnu::always_inline]] inline CentreEdge MakeEdge(const Point& p, const Point& q) {
  const bool swapped = q.X < p.X || (q.X == p.X && q.Y < p.Y);
  const Point& s = swapped ? q : p;
  const Point& e = swapped ? p : q;
  return {s.X, s.Y, e.X - s.X, e.Y - s.Y, swapped ? -1.0 : 1.0, false};
}

// A box's rows of at most this many centres are tested centre by centre: a fine mesh's cells
// are a pixel or two wide.
constexpr int kNarrowRow = 4;

// A box's rows up to this many centres wide can be tested centre by centre in four lanes (see
// TriangleCentres::RunsInLanes), rows up to this many at a call.
constexpr int kLaneRowWidth = 32;
constexpr int kLaneRows = 64;

// A triangle's edges, for testing pixel centres. Centres on an edge belong to a top or left
// edge's side.
class TriangleCentres {
 public:
  // False when the triangle is edge-on: it covers nothing.
  template <class Point>
  [[gnu::always_inline]] bool Set(const Point& a, const Point& b, const Point& c) {
    edges_[0] = MakeEdge(b, c);  // opposite a, b, c
    edges_[1] = MakeEdge(c, a);
    edges_[2] = MakeEdge(a, b);
    const double area = edges_[2].At(c.X, c.Y);
    if (!(std::fabs(area) > 0.0) || !std::isfinite(area)) return false;
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    for (int k = 0; k < 3; ++k) {
      CentreEdge& edge = edges_[k];
      edge.Sign *= orientation;
      // The edge's direction with the inside on its positive side; y grows downward.
      const double dx = edge.Sign * edge.DeltaX;
      const double dy = edge.Sign * edge.DeltaY;
      edge.TopLeft = dy < 0.0 || (dy == 0.0 && dx > 0.0);
    }
    return true;
  }

  // What SpanInBox needs beyond Set: a fine mesh's cells have no use for it.
  [[gnu::always_inline]] void SetCrossings() {
    for (int k = 0; k < 3; ++k) {
      const CentreEdge& edge = edges_[k];
      // At grows along a row where the edge goes up: the inside is to the right.
      rising_[k] = edge.Sign * edge.DeltaY < 0.0;
      xPerY_[k] = edge.DeltaY != 0.0 ? edge.DeltaX / edge.DeltaY : 0.0;
    }
  }

  // Narrows [firstX, lastX] to the centres of row y inside the triangle; false when none is.
  // Each edge's test is monotone along a row, rounding included, so the centres inside are one
  // run, and only its ends need testing: from either end of the row, for bounds within a
  // centre or two of the run's.
  [[gnu::always_inline]] bool Span(int y, int& firstX, int& lastX) const {
    while (firstX <= lastX && !Inside(firstX, y))
      ++firstX;
    if (firstX > lastX) return false;
    while (lastX > firstX && !Inside(lastX, y))
      --lastX;
    return true;
  }

  // The same for the row of a box around the triangle, after SetCrossings: each edge's end of
  // the run is found by testing that edge alone from where it crosses the row. The crossing
  // only says where to start; the tests decide.
  [[gnu::always_inline]] bool SpanInBox(int y, int& firstX, int& lastX) const {
    for (int k = 0; k < 3; ++k) {
      const CentreEdge& edge = edges_[k];
      if (edge.DeltaY == 0.0) {  // the same along the row
        if (!edge.Holds(firstX, y)) return false;
        continue;
      }
      const double crossing = edge.StartX + xPerY_[k] * (y - edge.StartY);
      if (rising_[k]) {
        int x = Start(std::ceil(crossing), firstX, lastX);
        if (edge.Holds(x, y)) {
          while (x > firstX && edge.Holds(x - 1, y))
            --x;
        } else {
          do
            ++x;
          while (x <= lastX && !edge.Holds(x, y));
        }
        firstX = x;
      } else {
        int x = Start(std::floor(crossing), firstX, lastX);
        if (edge.Holds(x, y)) {
          while (x < lastX && edge.Holds(x + 1, y))
            ++x;
        } else {
          do
            --x;
          while (x >= firstX && !edge.Holds(x, y));
        }
        lastX = x;
      }
      if (firstX > lastX) return false;
    }
    return true;
  }

  // Span for rows top to bottom (at most kLaneRows) of a box from left to right (at most
  // kLaneRowWidth centres): every centre of each row tested by each edge, four centres at once
  // where the processor has AVX2, the tests exactly Holds's. Row top + k's run goes to first[k]
  // and last[k], first[k] > last[k] where it has none. Branches on the tests mispredict, and a
  // coarse mesh's rows hold a handful of centres each.
  void RunsInLanes(int top, int bottom, int left, int right, int* first, int* last) const;

 private:
  [[gnu::always_inline]] bool Inside(int x, int y) const {
    return edges_[0].Holds(x, y) && edges_[1].Holds(x, y) && edges_[2].Holds(x, y);
  }
  // Where to start testing: the guess, kept within the row.
  [[gnu::always_inline]] static int Start(double guess, int firstX, int lastX) {
    if (!(guess > firstX)) return firstX;  // not a number too
    if (!(guess < lastX)) return lastX;
    return static_cast<int>(guess);
  }

  CentreEdge edges_[3];
  bool rising_[3];
  double xPerY_[3];  // the edge's change in x per row
};

}  // namespace graph3d
