/*
 * Drives Plocha through a PlotHost that logs the run's requests, then checks their order, the
 * points of the curves, the pixels and the domain left in PlotBounds. The host and the drawing
 * state share one curve buffer: the host fills it with a sentinel when it is built and again after
 * a repaint, so what precedes the sentinel is what the run wrote in between. Expected pictures
 * come from drawing the recorded curves again with DrawPolyline. Later tests cover errors, faults,
 * early stops and a run nested in another, and the last two check the top edge that SetY2 derives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "float_fault.h"
#include "image_compare.h"
#include "number_text.h"
#include "plot_run.h"
#include "raster.h"

namespace graph3d {
namespace {

// Curve entries the run has not written since the last repaint hold this value.
constexpr double kUnwritten = -7.25e300;

// Must run before the plot writes its next curve; otherwise points left from a longer earlier
// curve would be counted as new.
void MarkUnwritten(TCurve& curve) {
  curve.fill(TPoint3D{kUnwritten, kUnwritten, kUnwritten});
}

// Cuts the curve at the first entry whose X is the sentinel, so it relies on the run filling
// entries from index 0 without gaps. The exact comparison holds because the sentinel is stored and
// read back, not computed. A curve with no sentinel left is returned whole.
std::vector<TPoint3D> WrittenPoints(const TCurve& curve) {
  const auto end =
      std::find_if(curve.begin(), curve.end(), [](const TPoint3D& p) { return p.X == kUnwritten; });
  return {curve.begin(), end};
}

// Records what the run asks of its surroundings, and the points of every curve at the moment
// the run repaints it.
class RecordingHost : public PlotHost {
 public:
  // Building a host resets the curve of the state it is given, and the host keeps a reference, so
  // the state must outlive it.
  explicit RecordingHost(TDraw3D& draw) : draw_(draw) { MarkUnwritten(draw_.Curve); }

  PanelTexts texts;
  // Called with the 1-based number of the call; unset, the run goes on.
  std::function<bool(int)> onProcessMessages;

  std::vector<std::string> events;
  std::vector<std::vector<TPoint3D>> curves;

  PanelTexts ReadPanelTexts() override {
    events.push_back("read");
    return texts;
  }
  void ShowViewWindow() override { events.push_back("show"); }
  void RepaintImage() override {
    events.push_back("repaint");
    // The copy has to precede the marking, which wipes the points. A point the run writes after
    // this belongs to the next curve.
    curves.push_back(WrittenPoints(draw_.Curve));
    MarkUnwritten(draw_.Curve);
  }
  bool ProcessMessages() override {
    events.push_back("process");
    // Counted before the callback, which may start another run on this same host. The number goes
    // on rising across nested runs and does not restart.
    ++processCalls_;
    return onProcessMessages ? onProcessMessages(processCalls_) : true;
  }
  void ShowError(const std::string& text) override { events.push_back("error: " + text); }

  // Compares whole strings, so "error" does not match an event such as "error: ..." that carries
  // its text.
  int Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
  }
  std::vector<std::size_t> CurveSizes() const {
    std::vector<std::size_t> sizes;
    for (const auto& curve : curves)
      sizes.push_back(curve.size());
    return sizes;
  }

 private:
  TDraw3D& draw_;
  int processCalls_ = 0;
};

struct PixelCounts {
  int white = 0;
  int red = 0;
  int other = 0;
};

// Sorts pixels by exact colour. Black left over from before the run, or any blended shade, lands
// in `other`, so a zero there proves both a complete clearing and pure red lines.
PixelCounts CountPixels(const ImageBuffer& image) {
  PixelCounts counts;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x) {
      const std::uint8_t* p = row + 3 * x;  // blue, green, red
      if (p[0] == 255 && p[1] == 255 && p[2] == 255) {
        ++counts.white;
      } else if (p[0] == 0 && p[1] == 0 && p[2] == 255) {
        ++counts.red;
      } else {
        ++counts.other;
      }
    }
  }
  return counts;
}

// The recorded curves drawn by DrawPolyline alone, in red on white, with the run's viewing
// and window mapping.
std::unique_ptr<TDraw3D> Redraw(const TDraw3D& run,
                                const std::vector<std::vector<TPoint3D>>& curves) {
  // Copying the whole state after the run carries over the viewing and window values the run
  // computed; just the image is then wiped.
  auto copy = std::make_unique<TDraw3D>(run);
  ClearImage(*copy, 255, 255, 255);
  for (const auto& points : curves) {
    TCurve buffer{};
    std::copy(points.begin(), points.end(), buffer.begin());
    // Passes the recorded length, so the zero-filled tail of the buffer is not drawn. The length
    // must fit 16 bits and the curve's capacity; the longest curve in these tests has 801 points.
    DrawPolyline(*copy, buffer, static_cast<std::uint16_t>(points.size()), 255, 0, 0);
  }
  return copy;
}

// Builds the expected lengths of two families in drawing order: Sizes(41, 40, 40, 41) is 41
// entries of 40 followed by 40 entries of 41. A count of 0 leaves a family out, as in Sizes(38,
// 40, 0, 0).
std::vector<std::size_t> Sizes(int curves1, std::size_t points1, int curves2, std::size_t points2) {
  std::vector<std::size_t> sizes(curves1, points1);
  sizes.insert(sizes.end(), curves2, points2);
  return sizes;
}

class PlotRunTest : public ::testing::Test {
 protected:
  PlotRunTest() {
    SetImageSize(draw, 750, 500);
    ClearImage(draw, 0, 0, 0);  // black, so that a cleared image shows
  }

  bool ImageIsWhite() const {
    const PixelCounts counts = CountPixels(draw.Image);
    return counts.red == 0 && counts.other == 0;
  }

  TDraw3D draw;
  PlotBounds bounds;
  // Declared after `draw`, since its constructor already writes into the curve of that state.
  RecordingHost host{draw};
};

// The default domain is -2 to 2 on both axes with a step of 0.1, giving 40 values per axis, the
// last near 1.9. That makes 80 curves, and a repaint followed by one round of message processing
// comes after each.
TEST_F(PlotRunTest, DefaultPanelDrawsFortyCurvesOfFortyPointsEachWay) {
  Plocha(draw, bounds, host);

  std::vector<std::string> expected = {"read", "show"};
  for (int i = 0; i < 80; ++i) {
    expected.push_back("repaint");
    expected.push_back("process");
  }
  EXPECT_EQ(host.events, expected);
  ASSERT_EQ(host.CurveSizes(), Sizes(40, 40, 40, 40));

  // Curves of constant x first, from x = -2; then curves of constant y, from y = -2.
  for (int c = 0; c < 80; ++c) {
    SCOPED_TRACE("curve " + std::to_string(c));
    const auto& curve = host.curves[c];
    const bool constantX = c < 40;
    // Position within the family fixes the coordinate: curve 45 is the sixth of constant y, so y =
    // -2 + 0.1 * 5 = -1.5. The tolerance below absorbs the rounding gathered by repeated addition.
    const double fixed = -2.0 + 0.1 * (c % 40);
    for (std::size_t i = 0; i < curve.size(); ++i) {
      const TPoint3D& p = curve[i];
      const double along = -2.0 + 0.1 * static_cast<double>(i);
      EXPECT_NEAR(constantX ? p.X : p.Y, fixed, 1e-12);
      EXPECT_NEAR(constantX ? p.Y : p.X, along, 1e-12);
      EXPECT_NEAR(p.Z, std::exp(-p.X * p.X - p.Y * p.Y), 1e-12);
    }
  }
  // The starting values are compared exactly, because they are the typed bounds before any step
  // has been added.
  EXPECT_EQ(host.curves[0][0].X, -2.0);
  EXPECT_EQ(host.curves[0][0].Y, -2.0);
  EXPECT_EQ(host.curves[40][0].Y, -2.0);

  const PixelCounts counts = CountPixels(draw.Image);
  EXPECT_EQ(counts.other, 0);
  // Guards the picture comparison that follows: two blank images would also be equal.
  EXPECT_GT(counts.red, 1000);
  EXPECT_TRUE(SameImage(draw.Image, Redraw(draw, host.curves)->Image));
  EXPECT_EQ(draw.PenRed, 255);
  EXPECT_EQ(draw.PenGreen, 0);
  EXPECT_EQ(draw.PenBlue, 0);
}

struct DomainCase {
  const char* name;
  const char* boundX1;
  const char* boundX2;
  const char* boundY1;
  const char* boundY2;
  std::vector<std::size_t> curveSizes;  // first family, then second
};

// The step is 1/40 of the domain's width, and rounding of the running sum decides whether an axis
// gets 40 or 41 values. The number of x values sets the count of first-family curves and the
// length of second-family ones; y does the reverse. A reversed axis still gives one value, and a
// step too small to move the value gives 801.
TEST_F(PlotRunTest, CurveAndPointCountsFollowTheDomain) {
  // The next double after 1: a step of 1/40 of the gap is too small to change the value.
  const char* kJustAboveOne = "1.0000000000000002";
  // If this text read as exactly 1, the two "step lost" cases would be refused as equal bounds and
  // would not reach the mesh at all.
  ASSERT_GT(ParseNumber(kJustAboveOne).Value, 1.0);
  const DomainCase cases[] = {
      {"x -3..3", "-3", "3", "-2", "2", Sizes(41, 40, 40, 41)},
      {"y 1..2", "-2", "2", "1", "2", Sizes(40, 41, 41, 40)},
      {"y 0..1", "-2", "2", "0", "1", Sizes(40, 40, 40, 40)},
      {"x 0..10", "0", "10", "-2", "2", Sizes(41, 40, 40, 41)},
      {"y -2.5..1.5", "-2", "2", "-2.5", "1.5", Sizes(40, 40, 40, 40)},
      // 41 only with 0.025 held to a 64-bit mantissa; the double 0.025 gives 40.
      {"x -10..-0.6", "-10", "-0.6", "-2", "2", Sizes(41, 40, 40, 41)},
      {"y reversed", "-2", "2", "2", "-2", Sizes(40, 1, 1, 40)},
      {"x reversed", "2", "-2", "-2", "2", Sizes(1, 40, 40, 1)},
      {"both reversed", "2", "-2", "2", "-2", Sizes(1, 1, 1, 1)},
      {"y step lost", "-2", "2", "1", kJustAboveOne, Sizes(40, 801, 801, 40)},
      {"x step lost", "1", kJustAboveOne, "-2", "2", Sizes(801, 40, 40, 801)},
  };
  for (const DomainCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto owner = std::make_unique<TDraw3D>();
    TDraw3D& state = *owner;
    SetImageSize(state, 750, 500);
    PlotBounds caseBounds;
    RecordingHost caseHost(state);
    caseHost.texts.BoundX1 = c.boundX1;
    caseHost.texts.BoundX2 = c.boundX2;
    caseHost.texts.BoundY1 = c.boundY1;
    caseHost.texts.BoundY2 = c.boundY2;
    Plocha(state, caseBounds, caseHost);
    EXPECT_EQ(caseHost.CurveSizes(), c.curveSizes);
    EXPECT_EQ(caseHost.Count("process"), static_cast<int>(c.curveSizes.size()));
    EXPECT_EQ(caseHost.Count("repaint"), static_cast<int>(c.curveSizes.size()));
    // Matches by prefix, as an error event carries its message after the word.
    EXPECT_EQ(std::count_if(caseHost.events.begin(), caseHost.events.end(),
                            [](const std::string& e) { return e.rfind("error", 0) == 0; }),
              0);
    EXPECT_TRUE(SameImage(state.Image, Redraw(state, caseHost.curves)->Image));
    // Red on white, and nothing at all when no curve has a segment.
    const PixelCounts counts = CountPixels(state.Image);
    EXPECT_EQ(counts.other, 0);
    // With both axes reversed, each family is a single one-point curve, so no red is expected.
    // With only y reversed, the second family still has one curve of 40 points.
    EXPECT_EQ(counts.red > 0, std::any_of(c.curveSizes.begin(), c.curveSizes.end(),
                                          [](std::size_t n) { return n > 1; }));
    // The domain is kept for the next run.
    EXPECT_EQ(caseBounds.BoundX1, ParseNumber(c.boundX1).Value);
    EXPECT_EQ(caseBounds.BoundY2, ParseNumber(c.boundY2).Value);
  }
}

// The edit is applied to default panel texts, so fields it does not touch keep their defaults.
struct PanelCase {
  const char* name;
  std::function<void(PanelTexts&)> edit;
};

// Bounds are compared as the numbers read, not as texts, so "-2" and "-2.0" are refused too. The
// refusal comes after the view window is shown and the image cleared, but without a repaint.
TEST_F(PlotRunTest, EqualBoundsAreRefusedBeforeTheFirstCurve) {
  const PanelCase cases[] = {
      {"x bounds equal",
       [](PanelTexts& t) {
         t.BoundX1 = "1";
         t.BoundX2 = "1";
       }},
      {"y bounds equal",
       [](PanelTexts& t) {
         t.BoundY1 = "-2";
         t.BoundY2 = "-2.0";
       }},
      // A decimal comma cuts the number: both read as 0.
      {"comma",
       [](PanelTexts& t) {
         t.BoundY1 = "0,5";
         t.BoundY2 = "0";
       }},
      // Different texts, one double.
      {"beyond the precision",
       [](PanelTexts& t) {
         // Doubles near 1e20 lie 16384 apart, so the final 1 is lost and both texts give the same
         // value.
         t.BoundX1 = "1e20";
         t.BoundX2 = "100000000000000000001";
       }},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost caseHost(draw);
    c.edit(caseHost.texts);
    // Blackened again for each case, so that a white image proves this run did the clearing and
    // not an earlier one.
    ClearImage(draw, 0, 0, 0);
    Plocha(draw, bounds, caseHost);
    const std::vector<std::string> expected = {"read", "show",
                                               std::string("error: ") + kErrorLimitsMustDiffer};
    EXPECT_EQ(caseHost.events, expected);
    EXPECT_TRUE(ImageIsWhite());
  }
}

// Two cases combine a set-up fault with equal bounds. Getting the fault, with no error event,
// shows that the set-up is computed before the bounds are compared. The exception leaves Plocha
// after the image was cleared.
TEST_F(PlotRunTest, FaultsOfTheSetUpComeBeforeTheRefusalAndPropagate) {
  const PanelCase cases[] = {
      {"X1 = X2",
       [](PanelTexts& t) {
         t.X1 = "1";
         t.X2 = "1";
       }},
      {"X1 = X2 with equal bounds",
       [](PanelTexts& t) {
         t.X1 = "1";
         t.X2 = "1";
         t.BoundX1 = "1";
         t.BoundX2 = "1";
       }},
      {"horizontal angle 0 with equal bounds",
       [](PanelTexts& t) {
         t.Alfa = "0";
         t.BoundY1 = "1";
         t.BoundY2 = "1";
       }},
  };
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost caseHost(draw);
    c.edit(caseHost.texts);
    ClearImage(draw, 0, 0, 0);
    try {
      Plocha(draw, bounds, caseHost);
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_EQ(fault.Kind(), FaultKind::DivisionByZero);
      EXPECT_STREQ(fault.what(), "Floating point division by zero");
    }
    const std::vector<std::string> expected = {"read", "show"};
    EXPECT_EQ(caseHost.events, expected);
    EXPECT_TRUE(ImageIsWhite());
  }
}

// The exponential exceeds the double range above about 709.78: 400 * 1.7 = 680 still fits, 400 *
// 1.8 = 720 does not. From -2 to 1.8 is 38 steps, so 38 curves are finished first. The later
// multiplication by 0 does not help, as the fault is raised by then.
TEST_F(PlotRunTest, AFaultInTheMeshKeepsTheCompletedCurves) {
  // exp(400x) overflows from x = 1.8 on: 38 curves of constant x, at z = 0, come first.
  host.texts.Rov = "exp(x*400)*0";
  try {
    Plocha(draw, bounds, host);
    ADD_FAILURE() << "no fault";
  } catch (const FloatFault& fault) {
    EXPECT_EQ(fault.Kind(), FaultKind::Overflow);
  }
  EXPECT_EQ(host.CurveSizes(), Sizes(38, 40, 0, 0));
  // The last event belongs to the last finished curve: a fault leaves as an exception and is not
  // shown through the host.
  EXPECT_EQ(host.events.back(), "process");
  EXPECT_GT(CountPixels(draw.Image).red, 0);
  EXPECT_TRUE(SameImage(draw.Image, Redraw(draw, host.curves)->Image));
}

struct ErrorCase {
  const char* function;
  const char* error;
  int curvesDrawn;
  // Entries written since the last repaint, including the point whose evaluation failed.
  std::size_t pointsOfCurveInProgress;
};

// A point's x and y are stored before its z is evaluated, so the failing point counts as written.
// That is why 1/y leaves 21 points, and why even a text that does not compile leaves one. The
// curve in progress is neither drawn nor repainted.
TEST_F(PlotRunTest, TheFirstErrorTextEndsTheRun) {
  const ErrorCase cases[] = {
      // x of the 21st curve is about 6.4e-16, within the evaluator's zero.
      {"1/x", "Dělení nulou", 20, 1},
      // The first curve fails at its 21st point and is not drawn.
      {"1/y", "Dělení nulou", 0, 21},
      {"exq(x)", "Chybny vyraz", 0, 1},
      {"1..2", "Chybne cislo", 0, 1},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.function);
    auto state = std::make_unique<TDraw3D>();
    SetImageSize(*state, 750, 500);
    ClearImage(*state, 0, 0, 0);
    RecordingHost caseHost(*state);
    caseHost.texts.Rov = c.function;
    Plocha(*state, bounds, caseHost);

    ASSERT_FALSE(caseHost.events.empty());
    EXPECT_EQ(caseHost.events.back(), std::string("error: ") + c.error);
    EXPECT_EQ(caseHost.Count("repaint"), c.curvesDrawn);
    EXPECT_EQ(caseHost.Count("process"), c.curvesDrawn);
    EXPECT_EQ(caseHost.CurveSizes(), Sizes(c.curvesDrawn, 40, 0, 0));
    // Works after the run because the last repaint, or the host's constructor if there was none,
    // marked the curve anew.
    EXPECT_EQ(WrittenPoints(state->Curve).size(), c.pointsOfCurveInProgress);
    EXPECT_TRUE(SameImage(state->Image, Redraw(*state, caseHost.curves)->Image));
    const PixelCounts counts = CountPixels(state->Image);
    EXPECT_EQ(counts.other, 0);
    EXPECT_EQ(counts.red > 0, c.curvesDrawn > 0);
  }
}

// Keeps what the run reports beside each text; the texts still go the default way.
class ReportingHost : public RecordingHost {
 public:
  using RecordingHost::RecordingHost;
  std::vector<ErrorReport> reports;
  void ReportError(const ErrorReport& report) override {
    reports.push_back(report);
    // The base handler passes the text on to ShowError; without this call no error event would be
    // logged.
    PlotHost::ReportError(report);
  }
};

TEST_F(PlotRunTest, ErrorsReachTheHostWithTheirPlaceAndGridPoint) {
  struct ReportCase {
    const char* function;
    const char* error;
    // Zero-based start and length within the function text: in "2+1/y" the division sign is {3,
    // 1}, and in "x+1..2" the malformed number is {2, 4}.
    TextPlace place;
    bool atGridPoint;
  };
  const ReportCase cases[] = {
      {"1/x", "Dělení nulou", {1, 1}, true},
      {"2+1/y", "Dělení nulou", {3, 1}, true},
      {"exq(x)", "Chybny vyraz", {0, 3}, false},
      {"x+1..2", "Chybne cislo", {2, 4}, false},
  };
  for (const ReportCase& c : cases) {
    SCOPED_TRACE(c.function);
    auto state = std::make_unique<TDraw3D>();
    SetImageSize(*state, 750, 500);
    ReportingHost caseHost(*state);
    caseHost.texts.Rov = c.function;
    Plocha(*state, bounds, caseHost);

    ASSERT_EQ(caseHost.reports.size(), 1u);
    const ErrorReport& report = caseHost.reports[0];
    EXPECT_EQ(caseHost.events.back(), std::string("error: ") + c.error);
    EXPECT_EQ(report.Text, c.error);
    EXPECT_EQ(report.Function, c.function);
    EXPECT_EQ(report.Place.Place, c.place);
    EXPECT_NE(report.Place.Why, nullptr);
    EXPECT_EQ(report.AtGridPoint, c.atGridPoint);
    if (c.atGridPoint) {
      // The point the run was evaluating: the last one written into the curve in progress.
      const std::vector<TPoint3D> written = WrittenPoints(state->Curve);
      ASSERT_FALSE(written.empty());
      // Exact equality is meant: the report should hold the very coordinates stored in the curve,
      // not recomputed ones.
      EXPECT_EQ(report.X, written.back().X);
      EXPECT_EQ(report.Y, written.back().Y);
    }
  }
}

// With a decimal comma "-2,5" reads as 2, its sign lost, and "2,5" reads as 2 as well, so the x
// axis has no step while y keeps its own. The report lists limits in the order X1, X2, Y1, Y2, and
// names no function, since none was evaluated.
TEST_F(PlotRunTest, TheRefusedDomainReportsItsFieldsAsTypedAndAsRead) {
  ReportingHost caseHost(draw);
  caseHost.texts.BoundX1 = "-2,5";
  caseHost.texts.BoundX2 = "2,5";
  caseHost.texts.BoundY2 = "2.0";
  Plocha(draw, bounds, caseHost);
  ASSERT_EQ(caseHost.reports.size(), 1u);
  const ErrorReport& report = caseHost.reports[0];
  EXPECT_EQ(caseHost.events.back(), std::string("error: ") + kErrorLimitsMustDiffer);
  EXPECT_EQ(report.Text, kErrorLimitsMustDiffer);
  EXPECT_EQ(report.LimitTexts, (std::array<std::string, 4>{"-2,5", "2,5", "-2", "2.0"}));
  EXPECT_EQ(report.Limits, (std::array<double, 4>{2, 2, -2, 2}));
  EXPECT_TRUE(report.NoStepX);
  EXPECT_FALSE(report.NoStepY);
  EXPECT_EQ(report.Function, "");
  EXPECT_FALSE(report.AtGridPoint);
}

TEST_F(PlotRunTest, StopsAtOnceWhenTheProgramIsEnding) {
  // Refuses at the first call, so one finished curve remains and the run returns without reporting
  // an error.
  host.onProcessMessages = [](int) { return false; };
  Plocha(draw, bounds, host);
  const std::vector<std::string> expected = {"read", "show", "repaint", "process"};
  EXPECT_EQ(host.events, expected);
  EXPECT_EQ(host.CurveSizes(), Sizes(1, 40, 0, 0));
}

// Both runs share one state, one PlotBounds and one host. The outer run keeps its own function but
// takes up the domain the inner one left behind, which the z values and the coordinates check
// separately.
TEST_F(PlotRunTest, ANestedRunLeavesItsDomainToTheInterruptedRun) {
  PanelTexts nested;
  nested.BoundX1 = "-3";
  nested.BoundX2 = "3";
  nested.BoundY1 = "-3";
  nested.BoundY2 = "3";
  nested.Rov = "x+y";
  int nestedRuns = 0;
  host.onProcessMessages = [&](int call) {
    // True just once, because the inner run's calls continue the numbering from 6; otherwise the
    // nesting would repeat without end.
    if (call == 5) {
      ++nestedRuns;
      // Set before the inner run, which reads the panel when it starts. The outer run has read its
      // texts already and does not read them again.
      host.texts = nested;
      Plocha(draw, bounds, host);
    }
    return true;
  };
  Plocha(draw, bounds, host);
  ASSERT_EQ(nestedRuns, 1);

  // Five outer curves; the nested run's 41 + 41; its variables end the outer first family,
  // and the outer second family runs over the nested domain, 41 curves of 41 points.
  std::vector<std::size_t> expected = Sizes(5, 40, 0, 0);
  const std::vector<std::size_t> nestedRun = Sizes(41, 41, 41, 41);
  expected.insert(expected.end(), nestedRun.begin(), nestedRun.end());
  // Appends 41 entries of value 41, bringing the total to 5 + 82 + 41 = 128 curves.
  expected.insert(expected.end(), 41, 41);
  ASSERT_EQ(host.CurveSizes(), expected);
  EXPECT_EQ(host.Count("read"), 2);
  EXPECT_EQ(host.Count("show"), 2);

  for (std::size_t c = 0; c < host.curves.size(); ++c) {
    SCOPED_TRACE("curve " + std::to_string(c));
    // Indices 5 to 86 are the inner run's 82 curves, so index 87 is the first one drawn after the
    // outer run resumes.
    const bool nestedCurve = c >= 5 && c < 87;
    for (const TPoint3D& p : host.curves[c]) {
      const double z = nestedCurve ? p.X + p.Y : std::exp(-p.X * p.X - p.Y * p.Y);
      EXPECT_NEAR(p.Z, z, 1e-12);
    }
  }
  // The outer run's second family starts at the nested lower y and spans the nested x range.
  const auto& resumed = host.curves[87];
  EXPECT_EQ(resumed.front().X, -3.0);
  EXPECT_EQ(resumed.front().Y, -3.0);
  EXPECT_NEAR(resumed.back().X, 3.0, 1e-12);
  EXPECT_NEAR(host.curves.back().front().Y, 3.0, 1e-12);
}

struct AspectCase {
  const char* x1;
  const char* x2;
  const char* y1;
  int width;
  int height;
  const char* text;
  double y2;
};

// The top edge is Y1 + (X2 - X1) * height / width, which keeps both axes to one scale: -2.5 + 6 *
// 500 / 750 = 1.5. Equal X edges give Y1 itself, and reversed ones put the top below the bottom.
// The returned text is rounded to two decimals, while the state keeps the full double, 5/6 against
// "0.83".
TEST(SetY2, DerivesTheTopEdgeFromTheClientArea) {
  const AspectCase cases[] = {
      {"-3", "3", "-2.5", 750, 500, "1.50", 1.5},
      {"-3", "2", "-2.5", 750, 500, "0.83", 5.0 / 6.0},
      {"1", "1", "-2.5", 750, 500, "-2.50", -2.5},
      {"3", "-3", "-2.5", 750, 500, "-6.50", -6.5},
      {"-3", "3", "-2.5", 1000, 500, "0.50", 0.5},  // a resized window
      {"-3", "3", "-2,5", 750, 500, "6.00", 6.0},   // '-2,5' reads as 2
      {"0", "1", "10", 750, 500, "10.67", 32.0 / 3.0},
      // The nearest double to the exact value; a product held in double is one unit off.
      {"-5", "-4.8", "-0.2", 750, 500, "-0.07", -0.06666666666666655},
  };
  for (const AspectCase& c : cases) {
    SCOPED_TRACE(std::string(c.x1) + " " + c.x2 + " " + c.y1);
    auto owner = std::make_unique<TDraw3D>();
    TDraw3D& draw = *owner;
    EXPECT_EQ(SetY2(draw, c.x1, c.x2, c.y1, c.width, c.height), c.text);
    EXPECT_EQ(draw.X1, ParseNumber(c.x1).Value);
    EXPECT_EQ(draw.X2, ParseNumber(c.x2).Value);
    EXPECT_EQ(draw.Y1, ParseNumber(c.y1).Value);
    EXPECT_EQ(draw.Y2, c.y2);
  }
}

struct AspectFaultCase {
  const char* name;
  const char* x1;
  const char* x2;
  const char* y1;
  int width;
  FaultKind kind;
  int fieldsAssigned;  // of X1, X2, Y1, in that order
};

// The fields are read and stored in the order X1, X2, Y1, and Y2 is computed last, so a fault
// leaves a partly updated state. With Y1 too large, X1 and X2 become -3 and 3 while Y1 and Y2 stay
// as they were.
TEST(SetY2, AFaultLeavesTheEarlierFieldsAssigned) {
  const AspectFaultCase cases[] = {
      {"X1 too large", "1e400", "3", "-2.5", 750, FaultKind::Overflow, 0},
      {"X2 too large", "-3", "1e400", "-2.5", 750, FaultKind::Overflow, 1},
      {"Y1 too large", "-3", "3", "-1e400", 750, FaultKind::Overflow, 2},
      {"no client width", "-3", "3", "-2.5", 0, FaultKind::DivisionByZero, 3},
  };
  for (const AspectFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto draw = std::make_unique<TDraw3D>();
    // 99 is not a value in any case, so a field still holding it was not assigned.
    draw->X1 = draw->X2 = draw->Y1 = draw->Y2 = 99.0;
    try {
      SetY2(*draw, c.x1, c.x2, c.y1, c.width, 500);
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_EQ(fault.Kind(), c.kind);
    }
    EXPECT_EQ(draw->X1, c.fieldsAssigned > 0 ? -3.0 : 99.0);
    EXPECT_EQ(draw->X2, c.fieldsAssigned > 1 ? 3.0 : 99.0);
    EXPECT_EQ(draw->Y1, c.fieldsAssigned > 2 ? -2.5 : 99.0);
    EXPECT_EQ(draw->Y2, 99.0);
  }
}

}  // namespace
}  // namespace graph3d
