// "Fit to window": the box of the projected points, and Scale texts that hold it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "colour_bar.h"
#include "fit.h"
#include "number_text.h"
#include "render.h"
#include "segment_counter.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

struct Window {
  double x1, x2, y1, y2;
};

// The edges as the panel then holds them: the three texts, and the top edge by the aspect rule
// as its field shows it.
Window EdgesOf(const ScaleTexts& texts, int width, int height) {
  TDraw3D scratch;
  const std::string top = SetY2(scratch, texts.X1, texts.X2, texts.Y1, width, height);
  return {ParseNumber(texts.X1).Value, ParseNumber(texts.X2).Value, ParseNumber(texts.Y1).Value,
          ParseNumber(top).Value};
}

TEST(FitBox, HoldsTheBoxWithTheMarginAndCentresIt) {
  struct Case {
    const char* name;
    PlaneBox box;
    int width;
    int height;
  };
  const Case cases[] = {
      {"wide", {-4, 6, -1, 1}, 750, 500},
      {"tall", {-1, 1, -3, 5}, 750, 500},
      {"the view's own proportions", {0, 3, 0, 2}, 750, 500},
      {"tiny, off the origin", {100.001, 100.002, -7.0004, -7.0001}, 750, 500},
      {"a single point", {0.5, 0.5, 0.25, 0.25}, 750, 500},
      {"huge", {-3e7, 2e7, -1e6, 4e6}, 750, 500},
      {"a square view", {-1, 2, -1, 1}, 400, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScaleTexts texts = FitBox(c.box, c.width, c.height).value();
    for (const std::string* text : {&texts.X1, &texts.X2, &texts.Y1}) {
      EXPECT_EQ(ParseNumber(*text).ErrorPos, 0) << *text;
      EXPECT_EQ(text->find_first_of("eE"), std::string::npos) << *text;
    }
    const Window w = EdgesOf(texts, c.width, c.height);
    const double pixel = (w.x2 - w.x1) / c.width;
    EXPECT_LT(w.x1 + pixel, c.box.Left);
    EXPECT_GT(w.x2 - pixel, c.box.Right);
    EXPECT_LT(w.y1 + pixel, c.box.Bottom);
    EXPECT_GT(w.y2 - pixel, c.box.Top);
    // Filled: along the tighter direction, the box takes all but the margins (and rounding).
    const double boxWidth = c.box.Right - c.box.Left;
    const double boxHeight = c.box.Top - c.box.Bottom;
    const double fill = std::max(boxWidth / (w.x2 - w.x1), boxHeight / (w.y2 - w.y1));
    if (boxWidth > 0.01 && boxHeight > 0.01) {
      EXPECT_GT(fill, 0.85);
    }
    // Centred: the margins on either side agree within the rounding of the edges.
    EXPECT_NEAR(c.box.Left - w.x1, w.x2 - c.box.Right, (w.x2 - w.x1) * 0.01);
  }
}

// Where no window fits, the fields are left as they are; near the doubles' end, the edges are
// still numbers that hold the box.
TEST(FitBox, ViewsWithoutPixelsAndBoxesBeyondTheDoubles) {
  struct Case {
    const char* name;
    PlaneBox box;
    int width;
    int height;
    bool fits;
  };
  const Case cases[] = {
      {"no pixels high", {-1, 1, -1, 1}, 750, 0, false},
      {"no pixels wide", {-1, 1, -1, 1}, 0, 500, false},
      {"no pixels at all", {-1, 1, -1, 1}, 0, 0, false},
      {"wider than the doubles", {-1e308, 1e308, -1, 1}, 750, 500, false},
      {"taller than the doubles", {-1, 1, -1.5e308, 1.5e308}, 750, 500, false},
      {"near the doubles' end", {-1e306, 1e306, -1e305, 1e305}, 750, 500, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ScaleTexts> texts = FitBox(c.box, c.width, c.height);
    ASSERT_EQ(texts.has_value(), c.fits);
    if (!texts) continue;
    for (const std::string* text : {&texts->X1, &texts->X2, &texts->Y1})
      EXPECT_EQ(ParseNumber(*text).ErrorPos, 0) << *text;
    const Window w = EdgesOf(*texts, c.width, c.height);
    EXPECT_LT(w.x1, c.box.Left);
    EXPECT_GT(w.x2, c.box.Right);
    EXPECT_LT(w.y1, c.box.Bottom);
    EXPECT_GT(w.y2, c.box.Top);
  }
}

// Every segment of the mesh lands inside the image after a fit: the recorder keeps only
// segments with both ends inside.
TEST(Fit, TheWholeMeshIsDrawnAfterwards) {
  struct Case {
    const char* function;
    const char* alfa;
    const char* distance;
  };
  const Case cases[] = {
      {"exp(-x^2-y^2)", "30", "7"},
      {"x^2-y^2", "30", "7"},  // runs off the top with the defaults
      {"sin(x)*cos(y)/5", "145.5", "25"},
      {"x*y", "300", "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    PanelTexts texts;
    texts.Rov = c.function;
    texts.Alfa = c.alfa;
    texts.D = c.distance;
    const std::optional<PlaneBox> box = ProjectedBox(texts, {});
    ASSERT_TRUE(box.has_value());
    const ScaleTexts scale = FitBox(*box, kViewWidth, kViewHeight).value();
    texts.X1 = scale.X1;
    texts.X2 = scale.X2;
    texts.Y1 = scale.Y1;

    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderOptions options;
    options.DeriveTopEdge = true;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    ASSERT_EQ(Render(*draw, texts, options).Ending, RenderEnding::kDrawn);
    std::size_t drawn = 0;
    for (const auto& curve : picture.Curves)
      drawn += curve.size();

    SegmentCounter counter;
    options.Plot.Drawer = &counter;
    Render(*draw, texts, options);
    EXPECT_GT(counter.segments, 3000u);
    EXPECT_EQ(drawn, counter.segments);
  }
}

TEST(Fit, NoBoxWhenNothingIsProjected) {
  struct Case {
    const char* name;
    PanelTexts texts;
  };
  PanelTexts misspelt;
  misspelt.Rov = "exq(x)";
  PanelTexts faultingView;
  faultingView.Alfa = "0";
  PanelTexts equalLimits;
  equalLimits.BoundX2 = "-2";
  const Case cases[] = {{"misspelt function", misspelt},
                        {"horizontal angle 0", faultingView},
                        {"equal limits", equalLimits}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ProjectedBox(c.texts, {}).has_value());
  }
}

// The Scale texts do not take part: a window the run cannot map still gets a box, the same one.
TEST(Fit, TheScaleTextsDoNotMoveThePoints) {
  PanelTexts texts;
  const std::optional<PlaneBox> reference = ProjectedBox(texts, {});
  ASSERT_TRUE(reference.has_value());
  texts.X1 = "3";  // equal to X2: the run would divide by zero
  texts.Y1 = "40";
  const std::optional<PlaneBox> box = ProjectedBox(texts, {});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->Left, reference->Left);
  EXPECT_EQ(box->Right, reference->Right);
  EXPECT_EQ(box->Bottom, reference->Bottom);
  EXPECT_EQ(box->Top, reference->Top);
  // The default mesh lies well inside the default window.
  EXPECT_GT(reference->Left, -3);
  EXPECT_LT(reference->Right, 3);
  EXPECT_GT(reference->Bottom, -2.5);
  EXPECT_LT(reference->Top, 1.5);
}

}  // namespace
}  // namespace graph3d

namespace graph3d {
namespace {

// With the colour bar, the fitted mesh keeps clear of the bar's room at the right edge, and
// still reaches near it.
TEST(Fit, LeavesRoomForTheColourBar) {
  for (const char* function : {"exp(-x^2-y^2)", "x^2-y^2", "sin(x)*cos(y)/5"}) {
    SCOPED_TRACE(function);
    PanelTexts texts;
    texts.Rov = function;
    PlotOptions plot;
    plot.Style = SurfaceStyle::kSurface;
    plot.Axes = true;
    ASSERT_EQ(FitRoomAtRight(plot), kColourBarRoom);
    const std::optional<PlaneBox> box = ProjectedBox(texts, plot);
    ASSERT_TRUE(box.has_value());
    const std::optional<ScaleTexts> scale =
        FitBox(*box, kViewWidth, kViewHeight, FitRoomAtRight(plot));
    ASSERT_TRUE(scale.has_value());
    texts.X1 = scale->X1;
    texts.X2 = scale->X2;
    texts.Y1 = scale->Y1;

    VectorPicture picture;
    VectorRecorder recorder(picture);
    RenderOptions options;
    options.DeriveTopEdge = true;
    options.Plot.Drawer = &recorder;
    auto draw = std::make_unique<TDraw3D>();
    ASSERT_EQ(Render(*draw, texts, options).Ending, RenderEnding::kDrawn);
    double left = kViewWidth;
    double right = 0.0;
    for (const auto& curve : picture.Curves)
      for (const VectorSegment& segment : curve) {
        left = std::min({left, segment.X1, segment.X2});
        right = std::max({right, segment.X1, segment.X2});
      }
    EXPECT_LT(right, kViewWidth - kColourBarRoom);
    // Centred in what is left of the width.
    EXPECT_NEAR(left, kViewWidth - kColourBarRoom - right, 0.02 * kViewWidth);
  }
  PlotOptions noBar;
  noBar.Style = SurfaceStyle::kFilled;
  EXPECT_EQ(FitRoomAtRight(noBar), 0);
  noBar.Style = SurfaceStyle::kMesh;
  noBar.Axes = true;
  EXPECT_EQ(FitRoomAtRight(noBar), 0);
}

}  // namespace
}  // namespace graph3d
