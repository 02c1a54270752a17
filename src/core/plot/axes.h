// Axes: the box of the domain times the z range a run evaluated, in grey, with ticks at nice
// values along three edges the box does not hide, their values beside them and the letters x,
// y, z beside the axes. Laid out in image pixels first (where a fault only means no axes),
// then painted only over white pixels, so the mesh keeps every pixel it has.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "draw_state.h"

namespace graph3d {

inline constexpr std::uint8_t kAxesLineGrey = 160;
inline constexpr std::uint8_t kAxesLabelGrey = 64;

// The smallest and largest z a run evaluated.
struct ZRange {
  double Low = std::numeric_limits<double>::infinity();
  double High = -std::numeric_limits<double>::infinity();
  bool Empty() const { return Low > High; }
  void Add(double z) {
    if (z < Low) Low = z;
    if (z > High) High = z;
  }
};

struct Tick {
  double Value = 0.0;
  std::string Text;
};

// Ticks at 1, 2 or 5 times a power of ten, 4 to 8 of them: where twice a power of ten would
// give more, two and a half times it. Low and High are the range the axis spans: the given one,
// or with extend the given one widened out to the nearest ticks. A range too narrow for its
// magnitude (a flat function) is first widened around its middle, by a tenth of it, or by 1 around
// zero. No ticks when the range is not finite.
struct TickScale {
  double Low = 0.0;
  double High = 0.0;
  std::vector<Tick> Ticks;
};
TickScale NiceTicks(double low, double high, bool extend);

// The box, each coordinate from its lower to its upper limit.
struct AxesBox {
  double Low[3] = {};
  double High[3] = {};
};

// An edge of the box along one coordinate axis, named by which limit each of the other two
// coordinates takes (in x, y, z order, skipping the edge's own axis). Found is false when every
// such edge is hidden behind the box from the eye.
struct BoxEdge {
  bool Found = false;
  bool FirstAtHigh = false;
  bool SecondAtHigh = false;
};

// The edges that carry the axes, seen from eye: for x and y an edge on the box's outline,
// at the bottom where there is one, nearest the eye; for z an edge on the outline, with its
// middle in the image, the leftmost. Only a vertical edge's choice needs the projection (it may
// fault). An edge with both its faces turned away is hidden and never chosen.
struct AxisEdges {
  BoxEdge Edge[3];
};
AxisEdges ChooseAxisEdges(const TDraw3D& draw, const AxesBox& box, TPoint3D eye);

// What the axes draw, in image pixels with pixel centres on whole numbers.
struct AxesLine {
  double X1 = 0.0;
  double Y1 = 0.0;
  double X2 = 0.0;
  double Y2 = 0.0;
};
struct AxesLabel {
  std::string Text;
  int X = 0;  // the pen's origin on the baseline, the left edge of the first pixel
  int Y = 0;
  // The label's box, for telling overlaps: [Left, Right) x [Top, Bottom).
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};
struct AxesPicture {
  std::vector<AxesLine> Lines;
  std::vector<AxesLabel> Labels;
  bool Empty() const { return Lines.empty() && Labels.empty(); }
};

// Tells whether the surface drawn so far hides a point of a box edge; empty hides nothing.
using HiddenPointTest = std::function<bool(const TPoint3D&)>;

// The axes for the domain and the evaluated z range in draw's current view. Lines are clipped
// to the image; a label that would leave the image or touch an earlier one is left out (the
// letters come first, then the ticks' values axis by axis). Empty when zRange is empty or a
// corner of the box is not in front of the eye. A FloatFault of the projection propagates.
AxesPicture LayOutAxes(const TDraw3D& draw, double boundX1, double boundX2, double boundY1,
                       double boundY2, const ZRange& zRange, const HiddenPointTest& hidden = {});

// Lines in kAxesLineGrey and labels in kAxesLabelGrey, written only over white pixels.
void PaintAxes(TDraw3D& draw, const AxesPicture& axes);

}  // namespace graph3d
