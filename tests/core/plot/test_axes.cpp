#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "axes.h"
#include "image_compare.h"
#include "plot_run.h"
#include "projection.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"
#include "viewing.h"

namespace graph3d {
namespace {

std::vector<std::string> TickTexts(const TickScale& scale) {
  std::vector<std::string> texts;
  for (const Tick& tick : scale.Ticks)
    texts.push_back(tick.Text);
  return texts;
}

struct TickCase {
  const char* name;
  double low;
  double high;
  bool extend;
  std::vector<std::string> texts;
  double scaleLow;
  double scaleHigh;
};

TEST(AxesTicks, NiceStepsOverATableOfRanges) {
  const TickCase cases[] = {
      {"the default domain", -2, 2, false, {"-2", "-1", "0", "1", "2"}, -2, 2},
      {"limits given high first", 2, -2, false, {"-2", "-1", "0", "1", "2"}, -2, 2},
      {"the default bump's z, out to the ticks",
       0.00033546262790251185,
       1,
       true,
       {"0", "0.2", "0.4", "0.6", "0.8", "1"},
       0,
       1},
      {"a unit range kept as it is", 0, 1, false, {"0", "0.2", "0.4", "0.6", "0.8", "1"}, 0, 1},
      {"negative", -37, -3, false, {"-35", "-30", "-25", "-20", "-15", "-10", "-5"}, -37, -3},
      {"negative, out to the ticks", -37, -3, true, {"-40", "-30", "-20", "-10", "0"}, -40, 0},
      {"tiny", 1e-9, 5e-9, false, {"1e-9", "2e-9", "3e-9", "4e-9", "5e-9"}, 1e-9, 5e-9},
      {"small but plain", 0, 0.0003, false, {"0", "0.0001", "0.0002", "0.0003"}, 0, 0.0003},
      {"huge", -1e300, 1e300, false, {"-1e300", "-5e299", "0", "5e299", "1e300"}, -1e300, 1e300},
      {"millions in plain digits",
       0,
       2e6,
       false,
       {"0", "500000", "1000000", "1500000", "2000000"},
       0,
       2e6},
      {"tens of millions as powers", 0, 3e7, false, {"0", "1e7", "2e7", "3e7"}, 0, 3e7},
      {"far from zero",
       1000,
       1001,
       false,
       {"1000", "1000.2", "1000.4", "1000.6", "1000.8", "1001"},
       1000,
       1001},
      // A flat function: a tenth of its value either side, or 1 around zero.
      {"a zero range", 3, 3, true, {"2.6", "2.8", "3", "3.2", "3.4"}, 2.6, 3.4},
      {"a zero range at zero", 0, 0, true, {"-1", "-0.5", "0", "0.5", "1"}, -1, 1},
      // Five tenths leave three ticks, two tenths nine.
      {"between the steps of two and five",
       -0.95,
       0.95,
       false,
       {"-0.75", "-0.5", "-0.25", "0", "0.25", "0.5", "0.75"},
       -0.95,
       0.95},
      {"between the steps, in thousands",
       -9500,
       9200,
       false,
       {"-7500", "-5000", "-2500", "0", "2500", "5000", "7500"},
       -9500,
       9200},
      {"a range below the doubles' resolution",
       1,
       1 + 1e-15,
       true,
       {"0.9", "0.95", "1", "1.05", "1.1"},
       0.9,
       1.1},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TickScale scale = NiceTicks(c.low, c.high, c.extend);
    EXPECT_EQ(TickTexts(scale), c.texts);
    EXPECT_DOUBLE_EQ(scale.Low, c.scaleLow);
    EXPECT_DOUBLE_EQ(scale.High, c.scaleHigh);
    // What every scale holds: a readable number of ticks, rising, inside the range, each text
    // reading back as its value.
    EXPECT_GE(scale.Ticks.size(), 4u);
    EXPECT_LE(scale.Ticks.size(), 8u);
    for (std::size_t i = 0; i < scale.Ticks.size(); ++i) {
      const Tick& tick = scale.Ticks[i];
      SCOPED_TRACE(tick.Text);
      EXPECT_GE(tick.Value, scale.Low);
      EXPECT_LE(tick.Value, scale.High);
      if (i > 0) {
        EXPECT_GT(tick.Value, scale.Ticks[i - 1].Value);
      }
      const double read = std::strtod(tick.Text.c_str(), nullptr);
      EXPECT_NEAR(tick.Value, read, std::fabs(read) * 1e-12);
    }
  }
}

// However the range falls between the nice steps, four to eight ticks.
TEST(AxesTicks, FourToEightTicksOverASweepOfRanges) {
  for (bool extend : {false, true})
    for (double low = -10.0; low <= 10.0; low += 0.37)
      for (double width : {0.3, 1.0, 1.9, 2.6, 3.9, 7.7, 9.9, 15.5, 19.0, 19.9}) {
        const TickScale scale = NiceTicks(low, low + width, extend);
        SCOPED_TRACE(testing::Message() << low << " + " << width << (extend ? ", out" : ""));
        EXPECT_GE(scale.Ticks.size(), 4u);
        EXPECT_LE(scale.Ticks.size(), 8u);
      }
}

TEST(AxesTicks, NoTicksWithoutAFiniteRange) {
  const double infinity = HUGE_VAL;
  EXPECT_TRUE(NiceTicks(0, infinity, false).Ticks.empty());
  EXPECT_TRUE(NiceTicks(-infinity, 0, true).Ticks.empty());
  EXPECT_TRUE(NiceTicks(std::nan(""), 1, true).Ticks.empty());
  // Widened to the ticks, the largest doubles would leave the doubles.
  EXPECT_TRUE(NiceTicks(1e308, 1.79e308, true).Ticks.empty());
}

// The default panel's view: window, angles and distance as a run sets them.
std::unique_ptr<TDraw3D> View(double alfa, double beta) {
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, kViewWidth, kViewHeight);
  SetWindow(*draw, -3, 3, -2.5, 1.5);
  SetViewing(*draw, draw->Center, alfa, beta, 7);
  return draw;
}

// Which of its two faces an edge has turned toward the eye.
bool FaceSeen(const AxesBox& box, TPoint3D eye, int axis, bool high) {
  const double e = axis == kAxisX ? eye.X : axis == kAxisY ? eye.Y : eye.Z;
  return high ? e > box.High[axis] : e < box.Low[axis];
}

struct EdgeCase {
  double alfa;
  double beta;
  // Per axis: found, then the limits of the other two coordinates (0 low, 1 high).
  int x[3];
  int y[3];
  int z[3];
};

TEST(AxesEdges, VisibleEdgesOverATableOfViews) {
  const AxesBox box{{-2, -2, 0}, {2, 2, 1}};
  // From above, x and y run along the bottom edges on the eye's side. From below, the bottom
  // edges on the far side are the outline. z goes up one of the two vertical edges of the
  // outline, on the sides the eye does not face in x and y: the left one, unless its middle is
  // outside the image (as at 30 degrees, where the box's left corner is on the border).
  // Looking nearly straight down or up, the top or bottom edges nearest the eye carry x and y,
  // and every vertical edge is hidden.
  const EdgeCase cases[] = {
      {30, 30, {1, 1, 0}, {1, 1, 0}, {1, 0, 1}},    // the default view
      {120, 30, {1, 1, 0}, {1, 0, 0}, {1, 0, 0}},   // eye over -x, +y
      {210, 30, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}},   // eye over -x, -y
      {300, 30, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}},   // eye over +x, -y
      {30, -30, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}},   // below: the left edge is in the image
      {120, -30, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}},  // below
      {210, -45, {1, 1, 0}, {1, 1, 0}, {1, 0, 1}},  // below
      {45, 85, {1, 1, 1}, {1, 1, 1}, {0, 0, 0}},    // nearly straight down
      {45, -85, {1, 1, 0}, {1, 1, 0}, {0, 0, 0}},   // nearly straight up
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "angles " << c.alfa << ", " << c.beta);
    const auto draw = View(c.alfa, c.beta);
    const AxisEdges chosen = ChooseAxisEdges(*draw, box, draw->Center);
    const int* expected[3] = {c.x, c.y, c.z};
    for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
      SCOPED_TRACE(testing::Message() << "axis "
                                      << "xyz"[axis]);
      const BoxEdge& edge = chosen.Edge[axis];
      EXPECT_EQ(edge.Found, expected[axis][0] != 0);
      if (!edge.Found || expected[axis][0] == 0) continue;
      EXPECT_EQ(edge.FirstAtHigh, expected[axis][1] != 0);
      EXPECT_EQ(edge.SecondAtHigh, expected[axis][2] != 0);
    }
  }
}

TEST(AxesEdges, NeverAnEdgeTheBoxHides) {
  const AxesBox box{{-2, -1, -0.5}, {2, 3, 1.5}};
  for (double alfa = 10; alfa < 360; alfa += 25)
    for (double beta : {-70.0, -35.0, -5.0, 5.0, 35.0, 70.0}) {
      SCOPED_TRACE(testing::Message() << "angles " << alfa << ", " << beta);
      const auto draw = View(alfa, beta);
      const TPoint3D eye = draw->Center;
      const AxisEdges chosen = ChooseAxisEdges(*draw, box, eye);
      for (int axis = kAxisX; axis <= kAxisZ; ++axis) {
        SCOPED_TRACE(testing::Message() << "axis "
                                        << "xyz"[axis]);
        const BoxEdge& edge = chosen.Edge[axis];
        const int first = axis == kAxisX ? kAxisY : kAxisX;
        const int second = axis == kAxisZ ? kAxisY : kAxisZ;
        // Every edge along an axis hides behind the box exactly when the eye looks along that
        // axis from between the box's faces in the other two coordinates.
        const bool lookingAlong =
            !FaceSeen(box, eye, first, false) && !FaceSeen(box, eye, first, true) &&
            !FaceSeen(box, eye, second, false) && !FaceSeen(box, eye, second, true);
        EXPECT_EQ(edge.Found, !lookingAlong);
        if (!edge.Found) continue;
        const bool firstSeen = FaceSeen(box, eye, first, edge.FirstAtHigh);
        const bool secondSeen = FaceSeen(box, eye, second, edge.SecondAtHigh);
        // On the outline: one face toward the eye, the other away.
        EXPECT_NE(firstSeen, secondSeen);
      }
    }
}

double TotalLength(const AxesPicture& axes) {
  double length = 0;
  for (const AxesLine& line : axes.Lines)
    length += std::hypot(line.X2 - line.X1, line.Y2 - line.Y1);
  return length;
}

TEST(AxesLayout, LeavesOutTheStretchesTheSurfaceHides) {
  // A window wide enough for the whole box, so that no edge is clipped.
  auto draw = std::make_unique<TDraw3D>();
  SetImageSize(*draw, kViewWidth, kViewHeight);
  SetWindow(*draw, -6, 6, -5, 3);
  SetViewing(*draw, draw->Center, 30, 30, 7);
  ZRange z;
  z.Add(0);
  z.Add(1);
  const AxesPicture plain = LayOutAxes(*draw, -2, 2, -2, 2, z);
  ASSERT_GT(plain.Lines.size(), 12u);

  // Hiding nothing gives the very same lines; hiding everything leaves the ticks alone.
  const AxesPicture nothing =
      LayOutAxes(*draw, -2, 2, -2, 2, z, [](const TPoint3D&) { return false; });
  ASSERT_EQ(nothing.Lines.size(), plain.Lines.size());
  for (std::size_t i = 0; i < plain.Lines.size(); ++i) {
    EXPECT_EQ(nothing.Lines[i].X1, plain.Lines[i].X1);
    EXPECT_EQ(nothing.Lines[i].Y2, plain.Lines[i].Y2);
  }
  const AxesPicture everything =
      LayOutAxes(*draw, -2, 2, -2, 2, z, [](const TPoint3D&) { return true; });
  EXPECT_EQ(everything.Lines.size(), plain.Lines.size() - 12);
  EXPECT_EQ(everything.Labels.size(), plain.Labels.size());

  // Behind a wall at x = 0: the four edges at x = -2 go, the four along x lose half.
  const AxesPicture half =
      LayOutAxes(*draw, -2, 2, -2, 2, z, [](const TPoint3D& p) { return p.X < 0; });
  EXPECT_EQ(half.Lines.size(), plain.Lines.size() - 4);
  EXPECT_LT(TotalLength(half), TotalLength(plain));
  EXPECT_GT(TotalLength(half), TotalLength(everything));
}

struct PanelCase {
  const char* name;
  void (*edit)(PanelTexts&);
};

const PanelCase kPanels[] = {
    {"defaults", [](PanelTexts&) {}},
    {"from below, turned",
     [](PanelTexts& t) {
       t.Rov = "sin(x)*cos(y)/2";
       t.Alfa = "120";
       t.Beta = "-25";
     }},
    {"saddle from the far side",
     [](PanelTexts& t) {
       t.Rov = "x*y/4";
       t.Alfa = "200";
       t.Beta = "40";
     }},
    {"flat", [](PanelTexts& t) { t.Rov = "0.5"; }},
    {"division by zero after twenty curves", [](PanelTexts& t) { t.Rov = "1/x"; }},
    {"negative root after twenty-one curves", [](PanelTexts& t) { t.Rov = "sqrt(-x)"; }},
    {"small in a wide window",
     [](PanelTexts& t) {
       t.X1 = "-30";
       t.X2 = "30";
       t.Y1 = "-25";
       t.Y2 = "15";
     }},
};

struct Rendered {
  std::unique_ptr<TDraw3D> draw = std::make_unique<TDraw3D>();
  RenderOutcome outcome;
  VectorPicture vector;
};

void RenderPanel(Rendered& rendered, const PanelTexts& texts, bool axes, bool record) {
  RenderOptions options;
  options.Plot.Axes = axes;
  VectorRecorder recorder(rendered.vector);
  if (record) options.Plot.Drawer = &recorder;
  rendered.outcome = Render(*rendered.draw, texts, options);
}

TEST(AxesInTheRun, TheMeshKeepsEveryPixelAndTheOutcomeStays) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    c.edit(texts);
    Rendered plain, withAxes;
    RenderPanel(plain, texts, false, false);
    RenderPanel(withAxes, texts, true, false);
    EXPECT_EQ(withAxes.outcome.Ending, plain.outcome.Ending);
    EXPECT_EQ(withAxes.outcome.Text, plain.outcome.Text);
    EXPECT_EQ(withAxes.outcome.CompletedCurves, plain.outcome.CompletedCurves);

    const ImageBuffer& before = plain.draw->Image;
    const ImageBuffer& after = withAxes.draw->Image;
    int meshChanged = 0, added = 0, notGrey = 0;
    for (int y = 0; y < before.Height(); ++y)
      for (int x = 0; x < before.Width(); ++x) {
        const std::uint8_t* was = before.ScanLine(y) + 3 * x;
        const std::uint8_t* is = after.ScanLine(y) + 3 * x;
        if (!IsWhite(was)) {
          meshChanged += was[0] != is[0] || was[1] != is[1] || was[2] != is[2];
        } else if (!IsWhite(is)) {
          ++added;
          notGrey += is[0] != is[1] || is[1] != is[2];
        }
      }
    EXPECT_EQ(meshChanged, 0);
    EXPECT_EQ(notGrey, 0);
    // Every one of these evaluates points before it ends, so it has axes.
    EXPECT_GT(added, 200);
  }
}

TEST(AxesInTheRun, NoAxesWithoutAPointEvaluated) {
  const PanelCase cases[] = {
      {"bad expression", [](PanelTexts& t) { t.Rov = "exq(x)"; }},
      {"equal limits", [](PanelTexts& t) { t.BoundX1 = t.BoundX2 = "1"; }},
      {"equal window edges", [](PanelTexts& t) { t.X1 = t.X2 = "1"; }},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    c.edit(texts);
    Rendered plain, withAxes;
    RenderPanel(plain, texts, false, false);
    RenderPanel(withAxes, texts, true, true);
    EXPECT_NE(withAxes.outcome.Ending, RenderEnding::kDrawn);
    EXPECT_TRUE(withAxes.vector.Axes.Empty());
    for (int y = 0; y < plain.draw->Image.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(plain.draw->Image.ScanLine(y), withAxes.draw->Image.ScanLine(y),
                               3 * static_cast<std::size_t>(plain.draw->Image.Width())));
  }
}

// The <text> elements of an SVG document, in order.
std::vector<std::string> SvgLabels(const std::string& svg) {
  std::vector<std::string> labels;
  for (std::size_t at = svg.find("<text "); at != std::string::npos;
       at = svg.find("<text ", at + 1)) {
    const std::size_t start = svg.find('>', at) + 1;
    labels.push_back(svg.substr(start, svg.find("</text>", start) - start));
  }
  return labels;
}

TEST(AxesInTheRun, SvgLabelsOfTheDefaultPanel) {
  Rendered rendered;
  RenderPanel(rendered, PanelTexts{}, true, true);
  ASSERT_EQ(rendered.outcome.Ending, RenderEnding::kDrawn);
  std::vector<std::string> labels = SvgLabels(SvgText(rendered.vector));
  std::sort(labels.begin(), labels.end());
  // x and y from -2 to 2 by 1, z from 0 to 1 by 0.2, and the three letters. y's -2 is left out:
  // its corner lies on the image's left border.
  std::vector<std::string> expected = {"-2", "-1",  "0",   "1",   "2",         // x
                                       "-1", "0",   "1",   "2",                // y
                                       "0",  "0.2", "0.4", "0.6", "0.8", "1",  // z
                                       "x",  "y",   "z"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(labels, expected);

  // The SVG's texts start where the raster's pen did, and there the raster drew grey.
  const AxesPicture& axes = rendered.vector.Axes;
  ASSERT_EQ(axes.Labels.size(), expected.size());
  for (const AxesLabel& label : axes.Labels) {
    SCOPED_TRACE(label.Text);
    const std::string element =
        "<text x=\"" + std::to_string(label.X) + "\" y=\"" + std::to_string(label.Y) + "\">";
    EXPECT_NE(SvgText(rendered.vector).find(element + label.Text + "</text>"), std::string::npos);
    int grey = 0;
    for (int y = label.Top; y < label.Bottom; ++y)
      for (int x = label.Left; x < label.Right; ++x) {
        const std::uint8_t* pixel = rendered.draw->Image.ScanLine(y) + 3 * x;
        grey += pixel[0] == pixel[2] && pixel[0] < 200;
      }
    EXPECT_GT(grey, 2);
  }
  EXPECT_NE(SvgText(rendered.vector).find("stroke=\"#a0a0a0\""), std::string::npos);
}

TEST(AxesInTheRun, AnErrorShowsTheAxesOfWhatWasEvaluated) {
  // 1/x stops at x = 0, after the curves from x = -2 to -0.1: z from -10 to -0.5, ticks from
  // -10 to 0 by 2. A wider window than the default's shows the tall box whole.
  PanelTexts texts;
  texts.Rov = "1/x";
  texts.X1 = "-10";
  texts.X2 = "10";
  texts.Y1 = "-11";
  texts.Y2 = "2.33";
  Rendered rendered;
  RenderPanel(rendered, texts, true, true);
  ASSERT_EQ(rendered.outcome.Ending, RenderEnding::kError);
  std::vector<std::string> labels = SvgLabels(SvgText(rendered.vector));
  for (const char* z : {"-8", "-6", "-4"})
    EXPECT_NE(std::find(labels.begin(), labels.end(), z), labels.end()) << z;
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "-12"), labels.end());
  EXPECT_EQ(std::find(labels.begin(), labels.end(), "0.2"), labels.end());
}

TEST(AxesInTheRun, RecordingDrawsTheSamePixels) {
  for (const PanelCase& c : kPanels) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    c.edit(texts);
    Rendered plain, recorded;
    RenderPanel(plain, texts, true, false);
    RenderPanel(recorded, texts, true, true);
    for (int y = 0; y < plain.draw->Image.Height(); ++y)
      ASSERT_EQ(0, std::memcmp(plain.draw->Image.ScanLine(y), recorded.draw->Image.ScanLine(y),
                               3 * static_cast<std::size_t>(plain.draw->Image.Width())))
          << "row " << y;
  }
}

TEST(AxesLabels, NeverOverlapAndStayInTheImage) {
  int leftOut = 0;
  for (const char* alfa : {"30", "75", "120", "165", "210", "255", "300", "345"})
    for (const char* beta : {"-60", "-20", "20", "60"})
      for (const char* x1 : {"-3", "-30"}) {
        SCOPED_TRACE(testing::Message() << alfa << ", " << beta << ", window from " << x1);
        PanelTexts texts;
        texts.Alfa = alfa;
        texts.Beta = beta;
        // The wide window shrinks the box, crowding its labels.
        texts.X1 = x1;
        texts.X2 = std::string(x1).substr(1);
        Rendered rendered;
        RenderOptions options;
        options.DeriveTopEdge = true;
        options.Plot.Axes = true;
        VectorRecorder recorder(rendered.vector);
        options.Plot.Drawer = &recorder;
        Render(*rendered.draw, texts, options);
        const std::vector<AxesLabel>& labels = rendered.vector.Axes.Labels;
        // Ticks of x and y, of z, and the letters.
        leftOut += 5 + 5 + 6 + 3 - static_cast<int>(labels.size());
        for (std::size_t i = 0; i < labels.size(); ++i) {
          const AxesLabel& a = labels[i];
          EXPECT_GE(a.Left, 0);
          EXPECT_GE(a.Top, 0);
          EXPECT_LE(a.Right, kViewWidth);
          EXPECT_LE(a.Bottom, kViewHeight);
          EXPECT_LT(a.Left, a.Right);
          for (std::size_t j = 0; j < i; ++j) {
            const AxesLabel& b = labels[j];
            const bool apart =
                a.Right < b.Left || b.Right < a.Left || a.Bottom < b.Top || b.Bottom < a.Top;
            EXPECT_TRUE(apart) << a.Text << " and " << b.Text;
          }
        }
      }
  // The crowded views do have labels to leave out.
  EXPECT_GT(leftOut, 0);
}

}  // namespace
}  // namespace graph3d
