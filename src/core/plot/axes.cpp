#include "axes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "projection.h"
#include "raster.h"
#include "text_raster.h"

namespace graph3d {
namespace {

// Pixels: the tick marks' length, the space between a tick and its value, and between the
// values and the axis' letter.
constexpr double kTickLength = 5.0;
constexpr double kLabelGap = 3.0;
constexpr double kLetterGap = 8.0;

// Beyond this many steps from zero a double no longer tells the ticks apart.
constexpr long double kMaxStepsFromZero = 1e15L;
// A tick within this fraction of a step outside the range still counts as inside it.
constexpr long double kStepTolerance = 1e-9L;

long double PowerOfTen(int exponent) {
  // Exact up to 10^27 in a 64-bit mantissa.
  if (exponent >= 0 && exponent <= 27) {
    long double power = 1.0L;
    for (int i = 0; i < exponent; ++i)
      power *= 10.0L;
    return power;
  }
  return std::pow(10.0L, static_cast<long double>(exponent));
}

constexpr std::int64_t kFewestTicks = 4;
constexpr std::int64_t kMostTicks = 8;

// The ticks a step of mantissa times 10^exponent puts inside the range (with extend, the range
// widened out to them): multiples First to Last of the step. Nothing when the step is too fine
// for a double to tell its multiples apart.
struct StepTicks {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  int Mantissa = 0;
  int Exponent = 0;
  std::int64_t Count() const { return Last - First + 1; }
};
std::optional<StepTicks> TicksOfStep(long double lower, long double upper, bool extend,
                                     int mantissa, int exponent) {
  const long double step = mantissa * PowerOfTen(exponent);
  const long double from = lower / step;
  const long double to = upper / step;
  if (std::fabs(from) > kMaxStepsFromZero || std::fabs(to) > kMaxStepsFromZero) return std::nullopt;
  const long double firstStep =
      extend ? std::floor(from + kStepTolerance) : std::ceil(from - kStepTolerance);
  const long double lastStep =
      extend ? std::ceil(to - kStepTolerance) : std::floor(to + kStepTolerance);
  return StepTicks{static_cast<std::int64_t>(firstStep), static_cast<std::int64_t>(lastStep),
                   mantissa, exponent};
}

// n times 10^exponent, rounded once.
double ScaledValue(std::int64_t n, int exponent) {
  if (exponent >= 0) return static_cast<double>(static_cast<long double>(n) * PowerOfTen(exponent));
  return static_cast<double>(static_cast<long double>(n) / PowerOfTen(-exponent));
}

// The decimal text of n times 10^exponent, written from the integers, so 0.6 never reads
// 0.6000000001.
std::string TickText(std::int64_t n, int exponent, bool scientific) {
  if (n == 0) return "0";
  const std::string sign = n < 0 ? "-" : "";
  std::string digits = std::to_string(n < 0 ? -n : n);
  if (scientific) {
    while (digits.size() > 1 && digits.back() == '0') {
      digits.pop_back();
      ++exponent;
    }
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    return sign + mantissa + "e" + std::to_string(exponent + static_cast<int>(digits.size()) - 1);
  }
  if (exponent >= 0) return sign + digits + std::string(static_cast<std::size_t>(exponent), '0');
  const auto decimals = static_cast<std::size_t>(-exponent);
  if (digits.size() <= decimals) digits.insert(0, decimals + 1 - digits.size(), '0');
  std::string text =
      digits.substr(0, digits.size() - decimals) + "." + digits.substr(digits.size() - decimals);
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == '.') text.pop_back();
  return sign + text;
}

double Coordinate(const TPoint3D& p, int axis) {
  return axis == kAxisX ? p.X : axis == kAxisY ? p.Y : p.Z;
}
void SetCoordinate(TPoint3D& p, int axis, double value) {
  (axis == kAxisX ? p.X : axis == kAxisY ? p.Y : p.Z) = value;
}

// The two coordinate axes other than `axis`, in x, y, z order.
void OtherAxes(int axis, int& first, int& second) {
  first = axis == kAxisX ? kAxisY : kAxisX;
  second = axis == kAxisZ ? kAxisY : kAxisZ;
}

// The face of the box where `axis` is at its high (or low) limit turns its outside to the eye.
bool FaceTowardEye(const AxesBox& box, TPoint3D eye, int axis, bool high) {
  const double e = Coordinate(eye, axis);
  return high ? e > box.High[axis] : e < box.Low[axis];
}

TPoint3D EdgePoint(const AxesBox& box, int axis, const BoxEdge& edge, double along) {
  int first = 0, second = 0;
  OtherAxes(axis, first, second);
  TPoint3D p;
  SetCoordinate(p, axis, along);
  SetCoordinate(p, first, edge.FirstAtHigh ? box.High[first] : box.Low[first]);
  SetCoordinate(p, second, edge.SecondAtHigh ? box.High[second] : box.Low[second]);
  return p;
}

// Cuts the segment to the image's pixel centres (Liang and Barsky); false when nothing is left.
bool ClipToImage(AxesLine& line, int width, int height) {
  const double dx = line.X2 - line.X1;
  const double dy = line.Y2 - line.Y1;
  double enter = 0.0, leave = 1.0;
  const auto edge = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      if (t > leave) return false;
      enter = std::max(enter, t);
    } else {
      if (t < enter) return false;
      leave = std::min(leave, t);
    }
    return true;
  };
  if (!edge(-dx, line.X1) || !edge(dx, width - 1 - line.X1) || !edge(-dy, line.Y1) ||
      !edge(dy, height - 1 - line.Y1))
    return false;
  const AxesLine whole = line;
  line.X1 = whole.X1 + enter * dx;
  line.Y1 = whole.Y1 + enter * dy;
  line.X2 = whole.X1 + leave * dx;
  line.Y2 = whole.Y1 + leave * dy;
  return true;
}

void AddLine(AxesPicture& picture, const TDraw3D& draw, PixelPosition from, PixelPosition to) {
  AxesLine line{from.X, from.Y, to.X, to.Y};
  if (ClipToImage(line, draw.Image.Width(), draw.Image.Height())) picture.Lines.push_back(line);
}

// An edge of the box, less the stretches the surface hides.
void AddEdge(AxesPicture& picture, const TDraw3D& draw, TPoint3D from, TPoint3D to,
             const HiddenPointTest& hidden) {
  const PixelPosition start = UnroundedPixel(draw, from);
  const PixelPosition end = UnroundedPixel(draw, to);
  if (!hidden) {
    AddLine(picture, draw, start, end);
    return;
  }
  // Pieces of about two pixels, each visible or hidden by its middle; a visible run is one line.
  const double length = std::hypot(end.X - start.X, end.Y - start.Y);
  const int pieces = static_cast<int>(std::clamp(std::ceil(length / 2.0), 1.0, 512.0));
  const auto at = [&](int piece) {
    if (piece == pieces) return to;
    const double t = static_cast<double>(piece) / pieces;
    return TPoint3D{from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t,
                    from.Z + (to.Z - from.Z) * t};
  };
  int runStart = -1;
  for (int piece = 0; piece <= pieces; ++piece) {
    bool visible = false;
    if (piece < pieces) {
      const double t = (piece + 0.5) / pieces;
      visible = !hidden(TPoint3D{from.X + (to.X - from.X) * t, from.Y + (to.Y - from.Y) * t,
                                 from.Z + (to.Z - from.Z) * t});
    }
    if (visible && runStart < 0) runStart = piece;
    if (!visible && runStart >= 0) {
      AddLine(picture, draw, runStart == 0 ? start : UnroundedPixel(draw, at(runStart)),
              piece == pieces ? end : UnroundedPixel(draw, at(piece)));
      runStart = -1;
    }
  }
}

// Places a label of the given extent centred on (x, y), unless it would leave the image or
// come within a pixel of a label already placed.
void PlaceLabel(AxesPicture& picture, const TDraw3D& draw, const std::string& text,
                const TextExtent& extent, double centreX, double centreY) {
  // Far outside: no rounding of an unbounded value.
  if (!(std::fabs(centreX) < 1e6 && std::fabs(centreY) < 1e6)) return;
  const int height = extent.Ascent + extent.Descent;
  AxesLabel label;
  label.Text = text;
  label.Left = static_cast<int>(std::lround(centreX - extent.Width / 2.0));
  label.Top = static_cast<int>(std::lround(centreY - height / 2.0));
  label.Right = label.Left + extent.Width;
  label.Bottom = label.Top + height;
  label.X = label.Left;
  label.Y = label.Top + extent.Ascent;
  if (label.Left < 0 || label.Top < 0 || label.Right > draw.Image.Width() ||
      label.Bottom > draw.Image.Height())
    return;
  for (const AxesLabel& other : picture.Labels)
    if (label.Left <= other.Right && other.Left <= label.Right && label.Top <= other.Bottom &&
        other.Top <= label.Bottom)
      return;
  picture.Labels.push_back(label);
}

// How far from a point the centre of a box of the extent lies when the box just clears the
// point in direction (dx, dy), a unit vector.
double HalfExtentAlong(const TextExtent& extent, double dx, double dy) {
  return std::fabs(dx) * extent.Width / 2.0 +
         std::fabs(dy) * (extent.Ascent + extent.Descent) / 2.0;
}

bool Normalize(double& x, double& y) {
  const double length = std::hypot(x, y);
  if (!(length > 1e-9) || !std::isfinite(length)) return false;
  x /= length;
  y /= length;
  return true;
}

}  // namespace

TickScale NiceTicks(double low, double high, bool extend) {
  TickScale scale;
  scale.Low = std::min(low, high);
  scale.High = std::max(low, high);
  if (!std::isfinite(scale.Low) || !std::isfinite(scale.High)) return scale;
  long double lower = scale.Low;
  long double upper = scale.High;
  const long double magnitude = std::max(std::fabs(lower), std::fabs(upper));
  if (upper - lower <= magnitude * 1e-9L) {
    const long double middle = (lower + upper) / 2;
    const long double half = middle == 0.0L ? 1.0L : std::fabs(middle) / 10;
    lower = middle - half;
    upper = middle + half;
  }
  const long double range = upper - lower;
  const int topExponent = static_cast<int>(std::floor(std::log10(range)));

  // The largest step that leaves at least four ticks.
  static constexpr int kMantissas[] = {5, 2, 1};
  std::optional<StepTicks> chosen;
  // The range spans at least ten of the next lower power of ten, so the search ends there.
  for (int e = topExponent; e >= topExponent - 1 && !chosen; --e) {
    for (int m : kMantissas) {
      const std::optional<StepTicks> ticks = TicksOfStep(lower, upper, extend, m, e);
      if (!ticks) return scale;
      if (ticks->Count() >= kFewestTicks) {
        chosen = ticks;
        break;
      }
    }
  }
  if (!chosen) return scale;
  // Where five times a power of ten leaves fewer than four, twice it can leave up to eleven:
  // two and a half times it leaves four to eight.
  if (chosen->Count() > kMostTicks) {
    const std::optional<StepTicks> between =
        TicksOfStep(lower, upper, extend, 25, chosen->Exponent - 1);
    if (between && between->Count() >= kFewestTicks && between->Count() <= kMostTicks)
      chosen = between;
  }
  const std::int64_t first = chosen->First;
  const std::int64_t last = chosen->Last;
  const int mantissa = chosen->Mantissa;
  const int exponent = chosen->Exponent;

  // One notation for the whole axis: plain decimals unless they would run long.
  const std::int64_t largest = std::max(std::abs(first), std::abs(last)) * mantissa;
  const auto digits = static_cast<int>(std::to_string(largest).size());
  const bool scientific = exponent < -5 || (exponent > 0 && digits + exponent > 7);
  TickScale result;
  result.Low = extend ? ScaledValue(first * mantissa, exponent) : static_cast<double>(lower);
  result.High = extend ? ScaledValue(last * mantissa, exponent) : static_cast<double>(upper);
  if (!std::isfinite(result.Low) || !std::isfinite(result.High)) return scale;
  for (std::int64_t i = first; i <= last; ++i) {
    Tick tick;
    // Within the range even where the decimal lies a rounding outside it.
    tick.Value = std::clamp(ScaledValue(i * mantissa, exponent), result.Low, result.High);
    tick.Text = TickText(i * mantissa, exponent, scientific);
    result.Ticks.push_back(std::move(tick));
  }
  return result;
}

AxisEdges ChooseAxisEdges(const TDraw3D& draw, const AxesBox& box, TPoint3D eye) {
  AxisEdges chosen;
  for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
    int first = 0, second = 0;
    OtherAxes(axis, first, second);
    // Ranks compare in order: on the outline; then at the bottom (x and y), or with its middle
    // in the image and leftmost (z); then nearest the eye.
    double bestRank[4] = {};
    for (int corner = 0; corner < 4; ++corner) {
      BoxEdge edge{true, (corner & 1) != 0, (corner & 2) != 0};
      const bool firstFace = FaceTowardEye(box, eye, first, edge.FirstAtHigh);
      const bool secondFace = FaceTowardEye(box, eye, second, edge.SecondAtHigh);
      if (!firstFace && !secondFace) continue;  // behind the box
      const TPoint3D middle = EdgePoint(box, axis, edge, (box.Low[axis] + box.High[axis]) / 2.0);
      double rank[4] = {firstFace != secondFace ? 1.0 : 0.0, 0.0, 0.0,
                        -std::hypot(middle.X - eye.X, middle.Y - eye.Y, middle.Z - eye.Z)};
      if (axis == kAxisZ) {
        // The side with room for the values: the other one may lie at the image's border.
        const PixelPosition at = UnroundedPixel(draw, middle);
        rank[1] = at.X >= 0 && at.X <= draw.Image.Width() - 1 && at.Y >= 0 &&
                          at.Y <= draw.Image.Height() - 1
                      ? 1.0
                      : 0.0;
        rank[2] = -at.X;
      } else {
        rank[1] = edge.SecondAtHigh ? 0.0 : 1.0;  // second is z
      }
      if (!chosen.Edge[axis].Found ||
          std::lexicographical_compare(bestRank, bestRank + 4, rank, rank + 4)) {
        chosen.Edge[axis] = edge;
        std::copy(rank, rank + 4, bestRank);
      }
    }
  }
  return chosen;
}

namespace {

// The box the ticks span, or nothing when a scale is not finite.
std::optional<AxesBox> BoxOfScales(const TickScale (&scales)[3]) {
  AxesBox box;
  for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
    box.Low[axis] = scales[axis].Low;
    box.High[axis] = scales[axis].High;
    if (!std::isfinite(box.Low[axis]) || !std::isfinite(box.High[axis])) return std::nullopt;
  }
  return box;
}

// Every corner on the eye's side of the picture plane's parallel through it, as the origin is;
// anything else would project through the eye, mirrored.
bool InFrontOfTheEye(const TDraw3D& draw, const AxesBox& box) {
  const auto depth = [&](TPoint3D p) {
    return DepthFromEye<long double>(draw.Center, draw.Normal, p);
  };
  const long double originDepth = depth(TPoint3D{});
  if (!(originDepth != 0.0L)) return false;
  for (int corner = 0; corner < 8; ++corner) {
    const TPoint3D p{(corner & 1) ? box.High[0] : box.Low[0],
                     (corner & 2) ? box.High[1] : box.Low[1],
                     (corner & 4) ? box.High[2] : box.Low[2]};
    if (!(depth(p) / originDepth > 0.0L)) return false;
  }
  return true;
}

void AddBoxEdges(AxesPicture& picture, const TDraw3D& draw, const AxesBox& box,
                 const HiddenPointTest& hidden) {
  for (int axis = kAxisX; axis <= kAxisZ; ++axis)
    for (int corner = 0; corner < 4; ++corner) {
      const BoxEdge edge{true, (corner & 1) != 0, (corner & 2) != 0};
      AddEdge(picture, draw, EdgePoint(box, axis, edge, box.Low[axis]),
              EdgePoint(box, axis, edge, box.High[axis]), hidden);
    }
}

// An axis in pixels: its ends, the unit direction along it, and the one away from the box.
struct AxisFrame {
  PixelPosition Low, High;
  double AlongX = 0.0, AlongY = 0.0, OutX = 0.0, OutY = 0.0;
  bool Usable = false;
};

// Outward: diagonally away from both faces that meet at the edge, a small step in space; seen
// edge-on, square to the axis, away from the box's middle.
void FindOutward(AxisFrame& frame, const TDraw3D& draw, const AxesBox& box, int axis,
                 const BoxEdge& edge) {
  int first = 0, second = 0;
  OtherAxes(axis, first, second);
  const double size =
      std::max({box.High[0] - box.Low[0], box.High[1] - box.Low[1], box.High[2] - box.Low[2]});
  const TPoint3D middle = EdgePoint(box, axis, edge, (box.Low[axis] + box.High[axis]) / 2.0);
  TPoint3D outside = middle;
  SetCoordinate(outside, first,
                Coordinate(middle, first) + (edge.FirstAtHigh ? 0.01 : -0.01) * size);
  SetCoordinate(outside, second,
                Coordinate(middle, second) + (edge.SecondAtHigh ? 0.01 : -0.01) * size);
  const PixelPosition from = UnroundedPixel(draw, middle);
  const PixelPosition to = UnroundedPixel(draw, outside);
  frame.OutX = to.X - from.X;
  frame.OutY = to.Y - from.Y;
  if (Normalize(frame.OutX, frame.OutY)) return;
  const PixelPosition centre =
      UnroundedPixel(draw, TPoint3D{(box.Low[0] + box.High[0]) / 2, (box.Low[1] + box.High[1]) / 2,
                                    (box.Low[2] + box.High[2]) / 2});
  frame.OutX = -frame.AlongY;
  frame.OutY = frame.AlongX;
  if (frame.OutX * (from.X - centre.X) + frame.OutY * (from.Y - centre.Y) < 0) {
    frame.OutX = -frame.OutX;
    frame.OutY = -frame.OutY;
  }
}

AxisFrame FrameOf(const TDraw3D& draw, const AxesBox& box, int axis, const BoxEdge& edge) {
  AxisFrame frame;
  if (!edge.Found) return frame;
  frame.Low = UnroundedPixel(draw, EdgePoint(box, axis, edge, box.Low[axis]));
  frame.High = UnroundedPixel(draw, EdgePoint(box, axis, edge, box.High[axis]));
  frame.AlongX = frame.High.X - frame.Low.X;
  frame.AlongY = frame.High.Y - frame.Low.Y;
  if (!Normalize(frame.AlongX, frame.AlongY)) return frame;
  FindOutward(frame, draw, box, axis, edge);
  frame.Usable = true;
  return frame;
}

// The letter beyond the values, across from the axis' middle: the x and y axes often meet at
// the corner nearest the eye, where their ends would crowd each other.
void PlaceLetter(AxesPicture& picture, const TDraw3D& draw, const AxisFrame& frame, int axis,
                 const TickScale& scale) {
  static constexpr const char* kLetters[] = {"x", "y", "z"};
  double values = 0.0;
  for (const Tick& tick : scale.Ticks)
    values = std::max(values, 2 * HalfExtentAlong(MeasureText(tick.Text), frame.OutX, frame.OutY));
  const TextExtent extent = MeasureText(kLetters[axis]);
  const double out = kTickLength + kLabelGap + values + kLetterGap +
                     HalfExtentAlong(extent, frame.OutX, frame.OutY);
  PlaceLabel(picture, draw, kLetters[axis], extent,
             (frame.Low.X + frame.High.X) / 2 + frame.OutX * out,
             (frame.Low.Y + frame.High.Y) / 2 + frame.OutY * out);
}

// Each tick a short line outward from the edge, its value beyond it.
void AddTicks(AxesPicture& picture, const TDraw3D& draw, const AxesBox& box, int axis,
              const BoxEdge& edge, const AxisFrame& frame, const TickScale& scale, bool text) {
  for (const Tick& tick : scale.Ticks) {
    const PixelPosition at = UnroundedPixel(draw, EdgePoint(box, axis, edge, tick.Value));
    const PixelPosition end{at.X + frame.OutX * kTickLength, at.Y + frame.OutY * kTickLength};
    AddLine(picture, draw, at, end);
    if (!text) continue;
    const TextExtent extent = MeasureText(tick.Text);
    const double out = kLabelGap + HalfExtentAlong(extent, frame.OutX, frame.OutY);
    PlaceLabel(picture, draw, tick.Text, extent, end.X + frame.OutX * out,
               end.Y + frame.OutY * out);
  }
}

}  // namespace

AxesPicture LayOutAxes(const TDraw3D& draw, double boundX1, double boundX2, double boundY1,
                       double boundY2, const ZRange& zRange, const HiddenPointTest& hidden) {
  AxesPicture picture;
  if (zRange.Empty()) return picture;
  const TickScale scales[3] = {NiceTicks(boundX1, boundX2, false),
                               NiceTicks(boundY1, boundY2, false),
                               NiceTicks(zRange.Low, zRange.High, true)};
  const std::optional<AxesBox> box = BoxOfScales(scales);
  if (!box || !InFrontOfTheEye(draw, *box)) return picture;
  AddBoxEdges(picture, draw, *box, hidden);

  const AxisEdges edges = ChooseAxisEdges(draw, *box, draw.Center);
  AxisFrame frames[3];
  for (int axis = kAxisX; axis <= kAxisZ; ++axis)
    frames[axis] = FrameOf(draw, *box, axis, edges.Edge[axis]);
  // The letters first, then the values: a label that would touch an earlier one is left out.
  const bool text = TextAvailable();
  for (int axis = kAxisX; axis <= kAxisZ; ++axis)
    if (frames[axis].Usable && text) PlaceLetter(picture, draw, frames[axis], axis, scales[axis]);
  for (int axis = kAxisX; axis <= kAxisZ; ++axis)
    if (frames[axis].Usable)
      AddTicks(picture, draw, *box, axis, edges.Edge[axis], frames[axis], scales[axis], text);
  return picture;
}

namespace {

// A pixel target that writes one grey, and only over white.
class OverWhiteTarget {
 public:
  OverWhiteTarget(ImageBuffer& image, std::uint8_t grey) : image_(image), grey_(grey) {}
  std::uint8_t* Row(std::int32_t y) { return image_.ScanLine(y); }
  void Set(std::uint8_t* row, std::int32_t x) {
    std::uint8_t* pixel = row + 3 * static_cast<std::ptrdiff_t>(x);
    if (pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255)
      pixel[0] = pixel[1] = pixel[2] = grey_;
  }

 private:
  ImageBuffer& image_;
  std::uint8_t grey_;
};

}  // namespace

void PaintAxes(TDraw3D& draw, const AxesPicture& axes) {
  OverWhiteTarget target(draw.Image, kAxesLineGrey);
  for (const AxesLine& line : axes.Lines) {
    // Clipped to the image when laid out, so the rounded ends are pixels of it.
    const TPixelPoint first{static_cast<std::int32_t>(std::lrint(line.X1)),
                            static_cast<std::int32_t>(std::lrint(line.Y1))};
    const TPixelPoint second{static_cast<std::int32_t>(std::lrint(line.X2)),
                             static_cast<std::int32_t>(std::lrint(line.Y2))};
    RasterizeLine(target, draw.Image.Width(), draw.Image.Height(), first, second);
    draw.Image.MarkChanged(first.X, first.Y, second.X, second.Y);
  }
  for (const AxesLabel& label : axes.Labels)
    DrawText(draw.Image, label.X, label.Y, label.Text, kAxesLabelGrey);
}

}  // namespace graph3d
