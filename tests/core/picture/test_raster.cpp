/*
 * Checks image clearing and line drawing at three levels: the pixel sequence a line gives, the
 * bytes it leaves in an image, and the segments and polylines whose points are projected first.
 * The line tests run RasterizeLine on a recording target, which shows the order of the calls, and
 * then look for the same pixels in a real image. The projected tests build a reference image from
 * simpler calls and compare it byte for byte with the result. An image has to be sized and cleared
 * to white before drawing, because a painted pixel is recognised by no longer being white.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "float_fault.h"
#include "projection.h"
#include "raster.h"
#include "viewing.h"

namespace graph3d {
namespace {

using Pixel = std::pair<int, int>;  // column, row
using PixelList = std::vector<Pixel>;

// Every byte of the image, padding included, row by row.
std::vector<std::uint8_t> Bytes(const TDraw3D& draw) {
  const ImageBuffer& image = draw.Image;
  std::vector<std::uint8_t> bytes;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    // Copying BytesPerLine bytes rather than 3 * Width lets a comparison notice a stray write
    // behind the last pixel of a row.
    bytes.insert(bytes.end(), row, row + image.BytesPerLine());
  }
  return bytes;
}

// Pixels that are not white; each of them must hold the given bytes.
std::set<Pixel> PaintedPixels(const TDraw3D& draw, std::uint8_t blue, std::uint8_t green,
                              std::uint8_t red) {
  std::set<Pixel> painted;
  for (int y = 0; y < draw.Image.Height(); ++y) {
    const std::uint8_t* row = draw.Image.ScanLine(y);
    for (int x = 0; x < draw.Image.Width(); ++x) {
      const std::uint8_t* p = row + 3 * x;
      // White counts as unpainted, so this works only on an image cleared to white and for a
      // drawing colour other than white.
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
      // A wrong colour is reported but the pixel is still collected. The fatal ASSERT form would
      // not compile here, since it needs a function returning void.
      EXPECT_TRUE(p[0] == blue && p[1] == green && p[2] == red)
          << "pixel " << x << "," << y << " holds " << int(p[0]) << " " << int(p[1]) << " "
          << int(p[2]);
      painted.insert({x, y});
    }
  }
  return painted;
}

TDraw3D WhiteImage(int width, int height) {
  TDraw3D draw;
  SetImageSize(draw, width, height);
  ClearImage(draw, 255, 255, 255);
  return draw;
}

// A pixel target that records the row fetches and the pixel writes in the order made.
struct Recorder {
  // The row handle is simply the row number. RasterizeLine passes it back to Set, which can then
  // log column and row without any image behind it.
  int Row(std::int32_t y) {
    fetchedRows.push_back(y);
    return y;
  }
  void Set(int row, std::int32_t x) { written.push_back({x, row}); }

  std::vector<int> fetchedRows;
  PixelList written;
};

// The default size matches the 750 x 500 images used with DrawLine, so both accept the same end
// points.
Recorder Record(TPixelPoint first, TPixelPoint second, int width = 750, int height = 500) {
  Recorder recorder;
  RasterizeLine(recorder, width, height, first, second);
  return recorder;
}

TEST(ClearImage, FillsEveryPixelBlueFirstAndLeavesRowPaddingAlone) {
  struct Case {
    int width, height;
    std::uint8_t red, green, blue;
  };
  // Unequal components such as 1, 2, 3 expose swapped channels, which white would hide. Width 5
  // gives 15 pixel bytes, not a multiple of four, so rows aligned to four bytes would have
  // padding.
  const Case cases[] = {{750, 500, 255, 255, 255},
                        {750, 500, 255, 0, 0},
                        {750, 500, 0, 0, 255},
                        {5, 3, 1, 2, 3},
                        {1, 1, 10, 20, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " colour " << int(c.red) << " "
                                    << int(c.green) << " " << int(c.blue));
    TDraw3D draw;
    SetImageSize(draw, c.width, c.height);
    ASSERT_EQ(draw.Image.Width(), c.width);
    ASSERT_EQ(draw.Image.Height(), c.height);
    ClearImage(draw, c.red, c.green, c.blue);
    // Mismatches are counted and checked once per case; an expectation per pixel would run 375,000
    // times for a 750 x 500 image.
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      const std::uint8_t* row = draw.Image.ScanLine(y);
      for (int x = 0; x < c.width; ++x) {
        wrong += row[3 * x] != c.blue || row[3 * x + 1] != c.green || row[3 * x + 2] != c.red;
      }
      // Padding begins at byte 3 * width and is expected to be zero, so a fill running over the
      // whole row with 255 would be counted here.
      for (int i = 3 * c.width; i < draw.Image.BytesPerLine(); ++i)
        wrong += row[i] != 0;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ClearImage, EmptyImageGetsNoPixel) {
  // Bytes is empty both for no rows and for rows of zero length, so the test does not fix how a
  // zero or negative size is stored.
  const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {5, 0}, {-3, 4}};
  for (auto [width, height] : sizes) {
    TDraw3D draw;
    SetImageSize(draw, width, height);
    ClearImage(draw, 255, 255, 255);
    EXPECT_TRUE(Bytes(draw).empty());
  }
}

struct LineCase {
  TPixelPoint first;
  TPixelPoint second;
  PixelList pixels;  // in the order written
};

// The rows follow from the slope: for (0,0)-(5,2) the true rows are 0, 0.4, 0.8, 1.2, 1.6 and 2,
// which round to 0, 0, 1, 1, 2, 2. Sloping and horizontal lines are listed from their left end
// even when it is passed second; vertical ones keep the direction given.
const LineCase kLineCases[] = {
    {{0, 0}, {5, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {{0, 0}, {2, 5}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
    {{5, 0}, {0, 2}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}, {5, 0}}},
    {{0, 0}, {0, 3}, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    {{0, 3}, {0, 0}, {{0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {{3, 0}, {0, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {{0, 3}, {3, 0}, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
    {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
    {{0, 0}, {2, 4}, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
    {{0, 4}, {2, 0}, {{0, 4}, {0, 3}, {1, 2}, {1, 1}, {2, 0}}},
    {{2, 0}, {0, 5}, {{0, 5}, {0, 4}, {1, 3}, {1, 2}, {2, 1}, {2, 0}}},
    {{4, 4}, {4, 4}, {{4, 4}}},
    // Ties are settled from the left end, so this is not the mirror of (0,0)-(4,2).
    {{4, 0}, {0, 2}, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 0}}},
    // Steep upward, moving right on the way.
    {{1, 6}, {3, 1}, {{1, 6}, {1, 5}, {2, 4}, {2, 3}, {3, 2}, {3, 1}}},
};

// A row is fetched again only when it changes: once per pixel when every step changes rows,
// once per run of pixels on a row in the shallow and horizontal cases.
std::vector<int> RowChanges(const PixelList& pixels) {
  // The line (0,0)-(5,2) gives rows 0, 1, 2, so three fetches for six pixels, while a vertical
  // line of four pixels needs four. Comparing with the last row alone is enough because a line
  // does not return to a row it has left.
  std::vector<int> rows;
  for (const Pixel& p : pixels) {
    if (rows.empty() || rows.back() != p.second) rows.push_back(p.second);
  }
  return rows;
}

TEST(DrawLine, WritesThePixelsInOrderFetchingEachRowOnce) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(testing::Message() << "(" << c.first.X << "," << c.first.Y << ")-(" << c.second.X
                                    << "," << c.second.Y << ")");
    const Recorder recorder = Record(c.first, c.second);
    EXPECT_EQ(recorder.written, c.pixels);
    EXPECT_EQ(recorder.fetchedRows, RowChanges(c.pixels));

    // The image shows only which pixels were painted; their order has been checked on the recorder
    // above.
    TDraw3D draw = WhiteImage(750, 500);
    DrawLine(draw, c.first, c.second, 255, 0, 0);
    // DrawLine takes red, green, blue, but PaintedPixels takes the bytes as stored, blue first, so
    // pure red is 0, 0, 255 here.
    EXPECT_EQ(PaintedPixels(draw, 0, 0, 255), std::set<Pixel>(c.pixels.begin(), c.pixels.end()));
  }
}

TEST(DrawLine, LineWithAnEndOutsideTheImageIsDroppedWhole) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Case {
    TPixelPoint first, second;
    std::size_t pixels;
  };
  // Column 749 and row 499 are the last inside. A line is not clipped: (0,0)-(750,0) would cover
  // 750 valid pixels, yet none may be drawn. The full diagonal has max(749, 499) + 1 = 750 pixels.
  // The distance from kMin to kMax does not fit 32 bits, so those cases also cover ends whose
  // difference would overflow.
  const Case cases[] = {
      {{749, 499}, {749, 499}, 1}, {{0, 0}, {749, 499}, 750}, {{749, 0}, {0, 499}, 750},
      {{0, 0}, {750, 0}, 0},       {{0, 0}, {0, 500}, 0},     {{-1, 0}, {5, 0}, 0},
      {{0, 0}, {0, -1}, 0},        {{750, 0}, {0, 0}, 0},     {{0, 500}, {0, 0}, 0},
      {{0, -1}, {0, 0}, 0},        {{5, 5}, {-1, 5}, 0},      {{kMin, kMin}, {kMax, kMax}, 0},
      {{kMax, 0}, {0, 0}, 0},      {{0, 0}, {0, kMin}, 0},    {{-5, -5}, {-1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.first.X << "," << c.first.Y << ")-(" << c.second.X
                                    << "," << c.second.Y << ")");
    TDraw3D draw = WhiteImage(750, 500);
    const std::vector<std::uint8_t> before = Bytes(draw);
    DrawLine(draw, c.first, c.second, 255, 0, 0);
    EXPECT_EQ(PaintedPixels(draw, 0, 0, 255).size(), c.pixels);
    // PaintedPixels does not look at the padding, so a write that landed there shows only in this
    // comparison.
    if (c.pixels == 0) {
      EXPECT_TRUE(Bytes(draw) == before);
    }
  }
}

// Every line between two pixels of a small image: the pixel count, the order, one pixel per
// column (or row), and each pixel the nearest to the true line with ties toward the left end.
TEST(DrawLine, EveryLineOfASmallImageIsTheNearestPixelChain) {
  constexpr int kWidth = 13;
  constexpr int kHeight = 9;
  int lines = 0;
  for (int a = 0; a < kWidth * kHeight; ++a) {
    for (int b = 0; b < kWidth * kHeight; ++b) {
      // The index runs through the pixels row by row: 30 is column 30 % 13 = 4, row 30 / 13 = 2.
      const TPixelPoint first = {a % kWidth, a / kWidth};
      const TPixelPoint second = {b % kWidth, b / kWidth};
      const PixelList written = Record(first, second, kWidth, kHeight).written;
      const PixelList reversed = Record(second, first, kWidth, kHeight).written;

      // The left end, or for a vertical line the first point passed, comes first.
      const bool swap = second.X < first.X;
      const TPixelPoint start = swap ? second : first;
      const TPixelPoint end = swap ? first : second;
      const int dx = end.X - start.X;
      const int dy = end.Y - start.Y;
      const int along = std::max(dx, std::abs(dy));
      // A horizontal line gets -1, which does no harm: its error is 0 in each column, and 0 is in
      // range under either sign.
      const int sign = dy > 0 ? 1 : -1;

      bool ok = written.size() == static_cast<std::size_t>(along) + 1 &&
                written.front() == Pixel(start.X, start.Y) && written.back() == Pixel(end.X, end.Y);
      // The first pixel has been compared already, and the loop stops at the first wrong one. A
      // single point has no further pixel, so the checks with dx = 0 and dy = 0 are not reached.
      for (std::size_t i = 1; ok && i < written.size(); ++i) {
        const auto [x, y] = written[i];
        const int steps = static_cast<int>(i);
        if (dx >= std::abs(dy)) {
          // Column by column; the row error, doubled and times dx, stays in [-dx, dx).
          const int error = 2 * (dx * (y - start.Y) - dy * (x - start.X));
          // The half-open range settles ties. On (0,0)-(4,2) column 1 lies halfway: row 0 gives 2
          // * (0 - 2) = -4, which is allowed, and row 1 gives 2 * (4 - 2) = 4, which is not. The
          // sign mirrors this for rising rows, so that a tie stays with the row nearer the left
          // end.
          ok = x == start.X + steps && -dx <= sign * error && sign * error < dx;
        } else {
          // Columns and rows change roles here. No sign is needed, because after the swap x cannot
          // decrease. On (0,0)-(2,4), row 1 gives -4 for column 0, which is allowed, and 4 for
          // column 1, which is not.
          const int error = 2 * (std::abs(dy) * (x - start.X) - dx * std::abs(y - start.Y));
          ok = y == start.Y + sign * steps && -std::abs(dy) <= error && error < std::abs(dy);
        }
      }
      // Passing the ends the other way round must give the identical sequence for any line that is
      // not vertical, and the reverse one for a vertical line.
      if (dx != 0) ok = ok && reversed == written;
      if (dx == 0) ok = ok && PixelList(reversed.rbegin(), reversed.rend()) == written;
      EXPECT_TRUE(ok) << "(" << first.X << "," << first.Y << ")-(" << second.X << "," << second.Y
                      << ")";
      ++lines;
    }
  }
  // All 117 * 117 = 13689 ordered pairs must have been visited.
  EXPECT_EQ(lines, kWidth * kHeight * kWidth * kHeight);
}

// The panel's default view on a white 750 x 500 image.
class DefaultViewDrawing : public testing::Test {
 protected:
  void SetUp() override { Prepare(draw_); }

  // Static, so that a test can bring further images into the same state as draw_. Byte comparisons
  // between images rely on all of them having gone through these same steps.
  static void Prepare(TDraw3D& draw) {
    SetImageSize(draw, 750, 500);
    ClearImage(draw, 255, 255, 255);
    SetWindow(draw, -3, 3, -2.5, 1.5);
    SetViewing(draw, draw.Center, 30, 30, 7);
  }

  // The image that drawing just the given segments of the points gives.
  static std::vector<std::uint8_t> Segments(const TCurve& points, std::initializer_list<int> ks) {
    // Each k names a segment by its first point, so k + 1 must also be a valid index. An empty
    // list gives the prepared image with nothing drawn.
    TDraw3D draw;
    Prepare(draw);
    for (int k : ks)
      DrawSegment(draw, points[k], points[k + 1], 255, 0, 0);
    return Bytes(draw);
  }

  // The projection uses draw_, but the pixel also holds for any other image that went through
  // Prepare.
  TPixelPoint PixelOf(TPoint3D p) const { return ProjectOnePoint(draw_, p).Pixel; }

  TDraw3D draw_;
};

TEST_F(DefaultViewDrawing, SegmentIsTheLineBetweenItsProjectedEndsWhicheverEndComesFirst) {
  const std::pair<TPoint3D, TPoint3D> segments[] = {
      {{0, 0, 0}, {0, 0, 1}}, {{-2, -2, 0}, {2, 2, 0}}, {{1, -1, 0.5}, {-1.5, 0.3, -0.2}}};
  for (const auto& [p, q] : segments) {
    SCOPED_TRACE(testing::Message()
                 << p.X << " " << p.Y << " " << p.Z << " to " << q.X << " " << q.Y << " " << q.Z);
    TDraw3D forward, backward, line;
    Prepare(forward);
    Prepare(backward);
    Prepare(line);
    DrawSegment(forward, p, q, 255, 0, 0);
    DrawSegment(backward, q, p, 255, 0, 0);
    DrawLine(line, PixelOf(p), PixelOf(q), 255, 0, 0);
    // Without this check a segment dropped in all three images would pass the comparisons below.
    EXPECT_FALSE(PaintedPixels(forward, 0, 0, 255).empty());
    EXPECT_TRUE(Bytes(forward) == Bytes(line));
    EXPECT_TRUE(Bytes(backward) == Bytes(line));
  }
}

TEST_F(DefaultViewDrawing, PolylineOfNPointsDrawsNMinusOneSegments) {
  TCurve points{};
  const TPoint3D chain[] = {
      {-1.5, -1, 0.2}, {-0.5, 0.3, 0.6}, {0.4, -0.8, -0.1}, {1.2, 0.9, 0.4}, {1.8, -0.2, 0}};
  std::copy(std::begin(chain), std::end(chain), points.begin());
  // Entries beyond the count hold a point that would show if it were drawn.
  std::fill(points.begin() + 5, points.end(), TPoint3D{0, 0, 1});

  struct Case {
    std::uint16_t count;
    std::vector<std::uint8_t> expected;
  };
  // A count of n allows segments 0 to n - 2, so 5 points give 0 to 3, while 0 or 1 point must
  // leave the image blank. Reading one point too many at count 5 would add a segment toward (0, 0,
  // 1).
  const Case cases[] = {{0, Segments(points, {})},
                        {1, Segments(points, {})},
                        {2, Segments(points, {0})},
                        {3, Segments(points, {0, 1})},
                        {5, Segments(points, {0, 1, 2, 3})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TDraw3D draw;
    Prepare(draw);
    DrawPolyline(draw, points, c.count, 255, 0, 0);
    EXPECT_TRUE(Bytes(draw) == c.expected);
    PaintedPixels(draw, 0, 0, 255);  // red only
  }
  // Proves that a segment leaves a mark; otherwise blank images could satisfy each comparison
  // above.
  EXPECT_FALSE(cases[2].expected == cases[0].expected);
}

TEST_F(DefaultViewDrawing, MiddlePointOutsideTheImageDropsItsTwoSegments) {
  TCurve points{};
  // The middle point is the domain's corner (2, -2) on the default surface: column -1.
  const TPoint3D chain[] = {
      {1, -1.5, 0}, {1.5, -1.8, 0}, {2, -2, std::exp(-8.0)}, {1.5, -1.2, 0}, {1, -1, 0}};
  std::copy(std::begin(chain), std::end(chain), points.begin());
  // The case rests on this point falling just outside, so a change of view or projection stops the
  // test here instead of weakening it.
  ASSERT_EQ(PixelOf(chain[2]).X, -1);

  DrawPolyline(draw_, points, 5, 255, 0, 0);
  // Segments 1 and 2 share the middle point and go whole; segment 3 must still be drawn after
  // them. The three checks below show that segments 0 and 3 each leave pixels of their own, so
  // losing either would be noticed.
  const std::vector<std::uint8_t> expected = Segments(points, {0, 3});
  EXPECT_TRUE(Bytes(draw_) == expected);
  EXPECT_FALSE(expected == Segments(points, {}));
  EXPECT_FALSE(expected == Segments(points, {0}));
  EXPECT_FALSE(expected == Segments(points, {3}));
}

TEST_F(DefaultViewDrawing, FaultEndsThePolylineAndKeepsTheSegmentsBefore) {
  TCurve points{};
  // The third point is the eye itself, where the projection divides by zero. Segment 0 is complete
  // by then, segment 1 faults at its second end, and segment 2 is not reached.
  const TPoint3D chain[] = {{-1, -1, 0}, {0, 0, 0}, draw_.Center, {1, 1, 0}};
  std::copy(std::begin(chain), std::end(chain), points.begin());
  try {
    DrawPolyline(draw_, points, 4, 255, 0, 0);
    ADD_FAILURE() << "no fault";
  } catch (const FloatFault& fault) {
    EXPECT_EQ(fault.Kind(), FaultKind::DivisionByZero);
  }
  // Segment 1 must leave no pixel at all, although its first end can be projected.
  EXPECT_TRUE(Bytes(draw_) == Segments(points, {0}));
}

// A count beyond the buffer must not read past it (the buffer stands alone on the heap here,
// so the sanitizer sees any such read).
TEST_F(DefaultViewDrawing, CountBeyondTheBufferDrawsTheWholeBufferOnly) {
  auto points = std::make_unique<TCurve>();
  // The points form a spiral whose radius grows by about 0.25 per turn, so segments lie apart
  // rather than retracing earlier ones.
  for (int k = 0; k < kCurveCapacity; ++k) {
    const double angle = k * 0.05;
    const double radius = 0.2 + k * 0.002;
    (*points)[k] = {radius * std::cos(angle), radius * std::sin(angle), 0};
  }
  TDraw3D whole;
  Prepare(whole);
  DrawPolyline(whole, *points, kCurveCapacity, 255, 0, 0);
  // The test depends on 900 being larger than kCurveCapacity, so raising the capacity past it
  // calls for a larger count here.
  DrawPolyline(draw_, *points, 900, 255, 0, 0);
  EXPECT_TRUE(Bytes(draw_) == Bytes(whole));
}

}  // namespace
}  // namespace graph3d
