/*
 * Checks Render against the same run made by hand: Plocha with a small counting host, compared in
 * ending, text, curve count and pixels. Further tests stop a render from its callback, compare a
 * derived top edge with the same edge typed in, and reuse one state for several renders. Render
 * returns faults as an outcome, whereas Plocha throws them, so the hand-made side has to catch
 * them itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "float_fault.h"
#include "image_compare.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"
#include "svg_picture.h"

namespace graph3d {
namespace {

// Counts pure red pixels, so that a test comparing two pictures can also show that something was
// drawn.
int RedPixels(const ImageBuffer& image) {
  int red = 0;
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint8_t* pixel = image.ScanLine(y);
    for (int x = 0; x < image.Width(); ++x, pixel += 3)
      red += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255;
  }
  return red;
}

// Counts the run's requests itself, as the window's host sees them, for the outcome to match.
class CountingHost final : public PlotHost {
 public:
  explicit CountingHost(PanelTexts texts) : texts_(std::move(texts)) {}
  PanelTexts ReadPanelTexts() override { return texts_; }
  void ShowViewWindow() override {}
  // Plocha repaints once for each finished curve, which makes this the expected CompletedCurves.
  void RepaintImage() override { ++repaints; }
  bool ProcessMessages() override { return true; }
  void ShowError(const std::string& text) override { errors.push_back(text); }

  int repaints = 0;
  std::vector<std::string> errors;

 private:
  PanelTexts texts_;
};

struct OutcomeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*edit)(PanelTexts&);
  RenderEnding ending;
  const char* text;
  int curves;
};

TEST(Render, OutcomeMatchesARunThroughAHost) {
  const OutcomeCase cases[] = {
      {"defaults", [](PanelTexts&) {}, RenderEnding::kDrawn, "", 80},
      {"division by zero after twenty curves", [](PanelTexts& t) { t.Rov = "1/x"; },
       RenderEnding::kError, "Dělení nulou", 20},
      {"bad expression before the first curve", [](PanelTexts& t) { t.Rov = "exq(x)"; },
       RenderEnding::kError, "Chybny vyraz", 0},
      {"equal limits refused", [](PanelTexts& t) { t.BoundY1 = t.BoundY2 = "1"; },
       RenderEnding::kError, "Function limits must differ", 0},
      {"equal window edges fault", [](PanelTexts& t) { t.X1 = t.X2 = "1"; }, RenderEnding::kFault,
       "Floating point division by zero.", 0},
      {"overflowing field", [](PanelTexts& t) { t.D = "1e400"; }, RenderEnding::kFault,
       "Floating point overflow.", 0},
  };
  for (const OutcomeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    c.edit(texts);
    auto rendered = std::make_unique<TDraw3D>();
    const RenderOutcome outcome = Render(*rendered, texts);
    EXPECT_EQ(outcome.Ending, c.ending);
    EXPECT_EQ(outcome.Text, c.text);

    // The same run, by hand, through a host of its own.
    auto expected = std::make_unique<TDraw3D>();
    // The hand-made run needs its image sized and whitened first; Render is given an untouched
    // state and must arrive at the same picture alone.
    SetImageSize(*expected, 750, 500);
    ClearImage(*expected, 255, 255, 255);
    PlotBounds bounds;
    CountingHost host(texts);
    std::string fault;
    try {
      Plocha(*expected, bounds, host);
    } catch (const FloatFault& f) {
      // Converts the exception's message to the form Render returns, which ends with a full stop.
      fault = FaultBoxText(f.what());
    }
    EXPECT_EQ(outcome.CompletedCurves, host.repaints);
    EXPECT_EQ(outcome.CompletedCurves, c.curves);
    // The expected text has a different source for each ending: the caught fault, the first error
    // shown, or nothing for a run that was fully drawn.
    EXPECT_EQ(c.ending == RenderEnding::kFault ? fault
              : host.errors.empty()            ? ""
                                               : host.errors[0],
              c.text);
    // Compared for failed runs too: 1/x must leave its twenty finished curves in both images.
    EXPECT_TRUE(SameImage(rendered->Image, expected->Image));
  }
}

TEST(Render, StopsWhereAfterCurveSaysSo) {
  RenderOptions options;
  int calls = 0;
  // Returns true for calls 1 to 4 and false for the fifth. The curve that triggers the stop is
  // already finished, so five are counted.
  options.AfterCurve = [&calls] { return ++calls < 5; };
  auto draw = std::make_unique<TDraw3D>();
  const RenderOutcome outcome = Render(*draw, PanelTexts{}, options);
  EXPECT_EQ(outcome.Ending, RenderEnding::kStopped);
  EXPECT_EQ(outcome.Text, "");
  EXPECT_EQ(outcome.CompletedCurves, 5);
  EXPECT_EQ(calls, 5);
}

// For X2 = 3 the edge is -2.5 + 6 * 500 / 750 = 1.5; for X2 = 2 it is 5/6, typed here as the
// rounded "0.83" the panel would show.
TEST(Render, DerivedTopEdgeIsTheOnePanelShows) {
  struct Case {
    const char* x2;
    const char* shownTop;
  };
  for (const Case& c : {Case{"3", "1.50"}, Case{"2", "0.83"}}) {
    SCOPED_TRACE(c.x2);
    PanelTexts derived;
    derived.X2 = c.x2;
    derived.Y2 = "99";  // ignored when derived
    RenderOptions options;
    options.DeriveTopEdge = true;
    auto a = std::make_unique<TDraw3D>();
    Render(*a, derived, options);
    // Copied from the derived panel so that Y2 is the one difference. The second render gets no
    // options and so uses Y2 as typed.
    PanelTexts typed = derived;
    typed.Y2 = c.shownTop;
    auto b = std::make_unique<TDraw3D>();
    Render(*b, typed);
    EXPECT_TRUE(SameImage(a->Image, b->Image));
    EXPECT_GT(RedPixels(a->Image), 0);
  }
}

// A state kept between renders gives the same picture as a fresh one: nothing of the last run
// leaks into the next.
TEST(Render, KeptStateDrawsAsAFreshOne) {
  auto kept = std::make_unique<TDraw3D>();
  PanelTexts first;
  first.Rov = "sin(x)*cos(y)";
  first.Alfa = "75";
  Render(*kept, first);
  PanelTexts second;
  second.X1 = "1";
  second.X2 = "1";  // faults before any curve
  // This render ends in the set-up, so the state handed on comes from an unfinished run as well as
  // from one with another function and angle.
  Render(*kept, second);
  const RenderOutcome outcome = Render(*kept, PanelTexts{});
  auto fresh = std::make_unique<TDraw3D>();
  Render(*fresh, PanelTexts{});
  EXPECT_EQ(outcome.Ending, RenderEnding::kDrawn);
  EXPECT_TRUE(SameImage(kept->Image, fresh->Image));
}

}  // namespace
}  // namespace graph3d
