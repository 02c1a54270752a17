// The changed rectangle the image keeps for partial repaints: it must cover every pixel written
// since it was last taken, and no more than the box of those pixels.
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

// The box of the pixels that differ between two images of the same size.
PixelRect DifferingBox(const ImageBuffer& before, const ImageBuffer& after) {
  int left = after.Width(), top = after.Height(), right = -1, bottom = -1;
  for (int y = 0; y < after.Height(); ++y)
    for (int x = 0; x < after.Width(); ++x)
      if (!std::equal(before.ScanLine(y) + 3 * x, before.ScanLine(y) + 3 * x + 3,
                      after.ScanLine(y) + 3 * x)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

void ExpectRect(const PixelRect& actual, const PixelRect& expected) {
  EXPECT_EQ(actual.Left, expected.Left);
  EXPECT_EQ(actual.Top, expected.Top);
  EXPECT_EQ(actual.Width, expected.Width);
  EXPECT_EQ(actual.Height, expected.Height);
}

TEST(ImageChanges, ClearingMarksAllAndTakingResets) {
  TDraw3D draw;
  SetImageSize(draw, 30, 20);
  ExpectRect(draw.Image.TakeChanged(), {0, 0, 30, 20});
  EXPECT_TRUE(draw.Image.TakeChanged().Empty());
  ClearImage(draw, 255, 255, 255);
  ExpectRect(draw.Image.TakeChanged(), {0, 0, 30, 20});
  EXPECT_TRUE(draw.Image.TakeChanged().Empty());
}

TEST(ImageChanges, LinesMarkTheBoxOfTheirPixelsOnly) {
  struct Line {
    TPixelPoint first;
    TPixelPoint second;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"single pixel", {{{5, 6}, {5, 6}}}},
      {"steep upward, ends given right to left", {{{20, 2}, {11, 17}}}},
      {"two lines apart", {{{1, 1}, {3, 2}}, {{25, 18}, {28, 12}}}},
      {"end outside: not drawn", {{{-1, 5}, {10, 5}}}},
      {"one drawn, one outside", {{{2, 3}, {9, 4}}, {{29, 0}, {30, 19}}}},
      {"corner to corner", {{{0, 19}, {29, 0}}}},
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
    ExpectRect(draw.Image.TakeChanged(), DifferingBox(before, draw.Image));
  }
}

TEST(ImageChanges, MarksAreCutToTheImage) {
  ImageBuffer image;
  image.Resize(10, 8);
  image.TakeChanged();
  image.MarkChanged(-5, 3, 4, -2);
  image.MarkChanged(7, 20, 50, 6);
  ExpectRect(image.TakeChanged(), {0, 0, 10, 8});
  image.MarkChanged(9, 7, 9, 7);
  ExpectRect(image.TakeChanged(), {9, 7, 1, 1});
}

// Draws each curve as the plain run does, and also alone on a white copy of the state, where
// the pixels that differ from white are exactly the curve's own.
class CurveAloneDrawer final : public CurveDrawer {
 public:
  PixelRect lastCurveBox;

  void DrawCurve(TDraw3D& draw, const TCurve& points, int count) override {
    auto alone = std::make_unique<TDraw3D>(draw);
    ClearImage(*alone, 255, 255, 255);
    const ImageBuffer white = alone->Image;
    DrawPolyline(*alone, points, static_cast<std::uint16_t>(count), 255, 0, 0);
    lastCurveBox = DifferingBox(white, alone->Image);
    DrawPolyline(draw, points, static_cast<std::uint16_t>(count), 255, 0, 0);
  }
};

// What a window repaints after each curve of a run is the box of the curve's pixels; the first
// repaint also shows the clearing.
TEST(ImageChanges, EachCurveOfARunMarksWhatItDrew) {
  for (const char* function : {"exp(-x^2-y^2)", "x^2-y^2", "sin(3*x)*y"}) {
    SCOPED_TRACE(function);
    PanelTexts texts;
    texts.Rov = function;
    auto draw = std::make_unique<TDraw3D>();
    CurveAloneDrawer drawer;
    int curves = 0;
    RenderOptions options;
    options.Plot.Drawer = &drawer;
    options.AfterCurve = [&] {
      SCOPED_TRACE(testing::Message() << "curve " << curves);
      const PixelRect marked = draw->Image.TakeChanged();
      if (curves == 0)
        ExpectRect(marked, {0, 0, kViewWidth, kViewHeight});
      else
        ExpectRect(marked, drawer.lastCurveBox);
      ++curves;
      return true;
    };
    const RenderOutcome outcome = Render(*draw, texts, options);
    EXPECT_EQ(outcome.Ending, RenderEnding::kDrawn);
    EXPECT_EQ(curves, 80);
  }
}

}  // namespace
}  // namespace graph3d
