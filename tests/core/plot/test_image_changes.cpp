// The changed parts the image keeps for partial repaints: they must cover every pixel written
// since they were last taken, stay within the box of those pixels, and be few and small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "plot_run.h"
#include "raster.h"
#include "render.h"

namespace graph3d {
namespace {

struct Pixel {
  int x;
  int y;
};

// The pixels that differ between two images of the same size.
std::vector<Pixel> DifferingPixels(const ImageBuffer& before, const ImageBuffer& after) {
  std::vector<Pixel> pixels;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x)
      if (!std::equal(before.ScanLine(y) + 3 * x, before.ScanLine(y) + 3 * x + 3,
                      after.ScanLine(y) + 3 * x))
        pixels.push_back({x, y});
  return pixels;
}

PixelRect BoxOf(const std::vector<Pixel>& pixels) {
  if (pixels.empty()) return {};
  int left = pixels[0].x, right = left, top = pixels[0].y, bottom = top;
  for (const Pixel& p : pixels) {
    left = std::min(left, p.x);
    right = std::max(right, p.x);
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

PixelRect BoxOf(const std::vector<PixelRect>& parts) {
  std::vector<Pixel> corners;
  for (const PixelRect& part : parts) {
    corners.push_back({part.Left, part.Top});
    corners.push_back({part.Left + part.Width - 1, part.Top + part.Height - 1});
  }
  return BoxOf(corners);
}

bool Inside(const PixelRect& rect, Pixel p) {
  return p.x >= rect.Left && p.x < rect.Left + rect.Width && p.y >= rect.Top &&
         p.y < rect.Top + rect.Height;
}

long long Area(const std::vector<PixelRect>& parts) {
  long long area = 0;
  for (const PixelRect& part : parts)
    area += static_cast<long long>(part.Width) * part.Height;
  return area;
}

void ExpectRect(const PixelRect& actual, const PixelRect& expected) {
  EXPECT_EQ(actual.Left, expected.Left);
  EXPECT_EQ(actual.Top, expected.Top);
  EXPECT_EQ(actual.Width, expected.Width);
  EXPECT_EQ(actual.Height, expected.Height);
}

// Every changed pixel lies in a part, and the parts reach no further than the changed pixels.
void ExpectCovered(const std::vector<PixelRect>& parts, const std::vector<Pixel>& changed) {
  for (const Pixel& p : changed)
    ASSERT_TRUE(std::any_of(parts.begin(), parts.end(),
                            [p](const PixelRect& part) { return Inside(part, p); }))
        << "pixel " << p.x << "," << p.y << " not repainted";
  ExpectRect(BoxOf(parts), BoxOf(changed));
}

TEST(ImageChanges, ClearingMarksAllAndTakingResets) {
  TDraw3D draw;
  SetImageSize(draw, 30, 20);
  std::vector<PixelRect> parts = draw.Image.TakeChanged();
  ASSERT_EQ(parts.size(), 1u);
  ExpectRect(parts[0], {0, 0, 30, 20});
  EXPECT_TRUE(draw.Image.TakeChanged().empty());
  ClearImage(draw, 255, 255, 255);
  DrawLine(draw, {2, 3}, {9, 4}, 255, 0, 0);  // inside the cleared image: no part of its own
  parts = draw.Image.TakeChanged();
  ASSERT_EQ(parts.size(), 1u);
  ExpectRect(parts[0], {0, 0, 30, 20});
  EXPECT_TRUE(draw.Image.TakeChanged().empty());
}

TEST(ImageChanges, LinesMarkTheBoxesOfTheirPixelsOnly) {
  struct Line {
    TPixelPoint first;
    TPixelPoint second;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::size_t parts;
  };
  const Case cases[] = {
      {"single pixel", {{{5, 6}, {5, 6}}}, 1},
      {"steep upward, ends given right to left", {{{20, 2}, {11, 17}}}, 1},
      {"two lines apart", {{{1, 1}, {3, 2}}, {{25, 18}, {28, 12}}}, 2},
      {"end outside: not drawn", {{{-1, 5}, {10, 5}}}, 0},
      {"one drawn, one outside", {{{2, 3}, {9, 4}}, {{29, 0}, {30, 19}}}, 1},
      {"on along a diagonal", {{{2, 2}, {9, 9}}, {{9, 9}, {16, 16}}}, 2},
      {"a bend within one box", {{{2, 2}, {12, 12}}, {{12, 12}, {22, 2}}}, 1},
      {"straight on", {{{2, 5}, {12, 5}}, {{12, 5}, {22, 5}}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDraw3D draw;
    SetImageSize(draw, 30, 20);
    ClearImage(draw, 255, 255, 255);
    draw.Image.TakeChanged();
    const ImageBuffer before = draw.Image;
    for (const Line& line : c.lines)
      DrawLine(draw, line.first, line.second, 255, 0, 0);
    const std::vector<PixelRect> parts = draw.Image.TakeChanged();
    EXPECT_EQ(parts.size(), c.parts);
    ExpectCovered(parts, DifferingPixels(before, draw.Image));
  }
}

TEST(ImageChanges, MarksAreCutToTheImage) {
  ImageBuffer image;
  image.Resize(10, 8);
  image.TakeChanged();
  image.MarkChanged(-5, 3, 4, -2);
  image.MarkChanged(7, 20, 50, 6);
  image.MarkChanged(-9, -9, -1, -1);  // wholly outside: nothing
  std::vector<PixelRect> parts = image.TakeChanged();
  ASSERT_EQ(parts.size(), 2u);
  ExpectRect(parts[0], {0, 0, 5, 4});
  ExpectRect(parts[1], {7, 6, 3, 2});
  image.MarkChanged(9, 7, 9, 7);
  parts = image.TakeChanged();
  ASSERT_EQ(parts.size(), 1u);
  ExpectRect(parts[0], {9, 7, 1, 1});
}

// However many marks come, the parts stay few and still cover them all.
TEST(ImageChanges, ManyMarksStayFewParts) {
  ImageBuffer image;
  image.Resize(400, 300);
  image.TakeChanged();
  std::vector<Pixel> marked;
  for (int k = 0; k < 1000; ++k) {
    const int x = (k * 37) % 397;
    const int y = (k * 91) % 297;
    image.MarkChanged(x, y, x + 2, y + 2);
    marked.push_back({x, y});
    marked.push_back({x + 2, y + 2});
  }
  const std::vector<PixelRect> parts = image.TakeChanged();
  EXPECT_LE(parts.size(), 16u);
  ExpectCovered(parts, marked);
}

// Draws each curve as the plain run does, and also alone on a white copy of the state, where
// the pixels that differ from white are exactly the curve's own.
class CurveAloneDrawer final : public CurveDrawer {
 public:
  std::vector<Pixel> lastCurve;

  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override {
    auto alone = std::make_unique<TDraw3D>(draw);
    ClearImage(*alone, 255, 255, 255);
    const ImageBuffer white = alone->Image;
    DrawPolyline(*alone, points, static_cast<std::uint16_t>(count), 255, 0, 0);
    lastCurve = DifferingPixels(white, alone->Image);
    DrawPolyline(draw, points, static_cast<std::uint16_t>(count), 255, 0, 0);
  }
};

// What a window repaints after each curve of a run covers the curve's pixels, within their box,
// and is a small share of that box; the first repaint also shows the clearing.
TEST(ImageChanges, EachCurveOfARunMarksWhatItDrew) {
  for (const char* function : {"exp(-x^2-y^2)", "x^2-y^2", "sin(3*x)*y"}) {
    SCOPED_TRACE(function);
    PanelTexts texts;
    texts.Rov = function;
    auto draw = std::make_unique<TDraw3D>();
    CurveAloneDrawer drawer;
    int curves = 0;
    long long repainted = 0;
    long long boxes = 0;
    RenderOptions options;
    options.Plot.Drawer = &drawer;
    options.AfterCurve = [&] {
      SCOPED_TRACE(testing::Message() << "curve " << curves);
      const std::vector<PixelRect> parts = draw->Image.TakeChanged();
      if (curves == 0) {
        EXPECT_EQ(parts.size(), 1u);
        if (!parts.empty()) ExpectRect(parts[0], {0, 0, kViewWidth, kViewHeight});
      } else {
        ExpectCovered(parts, drawer.lastCurve);
        const PixelRect box = BoxOf(drawer.lastCurve);
        repainted += Area(parts);
        boxes += static_cast<long long>(box.Width) * box.Height;
      }
      ++curves;
      return true;
    };
    const RenderOutcome outcome = Render(*draw, texts, options);
    EXPECT_EQ(outcome.Ending, RenderEnding::kDrawn);
    EXPECT_EQ(curves, 80);
    EXPECT_LT(repainted * 4, boxes);
  }
}

}  // namespace
}  // namespace graph3d
