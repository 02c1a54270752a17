// The whole run: the input's lines are the panel's twelve field texts, in the order of
// PanelTexts (X1 X2 Y1 Y2 BoundX1 BoundX2 BoundY1 BoundY2 Alfa Beta D Rov); missing lines keep
// the default texts. A Y2 line of "*" takes the top edge from SetY2, as leaving the x fields
// does. A thirteenth line asks for a second "Start" while the run processes messages: its
// length picks the curve, and the lines after it are that nested run's panel. Past 8,000 grid
// points the host answers as if "Exit" was pressed. An input of odd length turns the axes on,
// for both runs.
//
// Headless, on a 750 x 500 image, with a host that shows nothing; faults are caught where
// the application's default error handling would catch them.
#include "plot_run.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "axes.h"
#include "draw_state.h"
#include "float_fault.h"
#include "fuzz_check.h"
#include "raster.h"

using namespace graph3d;

namespace {

constexpr int kImageWidth = 750;
constexpr int kImageHeight = 500;
constexpr int kRowBytes = 3 * kImageWidth;
constexpr std::size_t kFieldCount = 12;
// A normal domain gives 3,200 to 3,362 grid points. A domain whose step does not move its
// values gives up to 801 curves of 801 points per family, and a long function of factorials
// costs 100 microseconds a point under the sanitizers: past this many points (of both runs
// together) the host answers as if "Exit" was pressed. That keeps every input well under the
// fuzzer's one-second limit and still runs the path that ends a run from outside.
constexpr int kPointsBeforeExit = 8000;
// Curve entries the run has not written since the last repaint; it never stores a NaN.
constexpr double kUnwritten = __builtin_nan("");

std::vector<std::string> SplitLines(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += static_cast<char>(data[i]);
    }
  }
  return lines;
}

PanelTexts PanelFromLines(const std::vector<std::string>& lines, std::size_t first) {
  PanelTexts texts;
  std::string* fields[kFieldCount] = {
      &texts.X1,      &texts.X2,      &texts.Y1,   &texts.Y2,   &texts.BoundX1, &texts.BoundX2,
      &texts.BoundY1, &texts.BoundY2, &texts.Alfa, &texts.Beta, &texts.D,       &texts.Rov};
  for (std::size_t i = 0; i < kFieldCount && first + i < lines.size(); ++i)
    *fields[i] = lines[first + i];
  return texts;
}

class FuzzHost : public PlotHost {
 public:
  FuzzHost(TDraw3D& draw, PlotBounds& bounds, PanelTexts outer, PanelTexts nested,
           int nestedAtCurve, bool axes)
      : draw_(draw), bounds_(bounds), texts_{outer, nested}, nestedAtCurve_(nestedAtCurve) {
    options_.Axes = axes;
    MarkCurveUnwritten();
  }

  // One "Start": a fault is caught at the edge of the handler, as the application does.
  void Start() {
    errorShown_[depth_] = false;
    try {
      Plocha(draw_, bounds_, *this, options_);
    } catch (const FloatFault&) {
    }
  }

  PanelTexts ReadPanelTexts() override {
    PanelTexts texts = texts_[depth_];
    if (texts.Y2 == "*") {
      try {
        texts.Y2 = SetY2(draw_, texts.X1, texts.X2, texts.Y1, kImageWidth, kImageHeight);
      } catch (const FloatFault&) {
        texts.Y2 = PanelTexts{}.Y2;  // the field keeps its old text
      }
    }
    return texts;
  }
  void ShowViewWindow() override {}
  void RepaintImage() override {
    FUZZ_CHECK(!errorShown_[depth_]);  // an error box ends the run
    // The points of the curve just drawn; a nested run may blur the count, which is only a
    // budget.
    int count = 0;
    while (count < kCurveCapacity && !std::isnan(draw_.Curve[count].X))
      ++count;
    points_ += count;
    // Every curve is written from its first entry on, so the written entries are this prefix.
    MarkCurveUnwritten(count);
  }
  bool ProcessMessages() override {
    FUZZ_CHECK(!errorShown_[depth_]);
    // Once "Exit" is pressed the program is ending: every run, nested or not, must stop.
    if (points_ > kPointsBeforeExit) exiting_ = true;
    if (exiting_) return false;
    ++curves_;
    if (depth_ == 0 && curves_ == nestedAtCurve_) {
      depth_ = 1;
      Start();
      depth_ = 0;
    }
    return true;
  }
  void ShowError(const std::string& text) override {
    FUZZ_CHECK(fuzz::IsRunError(text));
    FUZZ_CHECK(!errorShown_[depth_]);
    errorShown_[depth_] = true;
  }

 private:
  void MarkCurveUnwritten(int count = kCurveCapacity) {
    std::fill_n(draw_.Curve.begin(), count, TPoint3D{kUnwritten, kUnwritten, kUnwritten});
  }

  TDraw3D& draw_;
  PlotBounds& bounds_;
  PanelTexts texts_[2];
  int nestedAtCurve_;
  PlotOptions options_;
  int depth_ = 0;
  int curves_ = 0;  // of the outer run, before the nested one starts
  int points_ = 0;
  bool exiting_ = false;
  bool errorShown_[2] = {};
};

// Every byte's channel in a row: 0xFF where it is blue (or red), 0 elsewhere. Plain arrays:
// the library's accessors are instrumented, so they would not be inlined into the check.
struct ChannelMasks {
  std::uint8_t blue[kRowBytes] = {};
  std::uint8_t red[kRowBytes] = {};
  ChannelMasks() {
    for (int i = 0; i < kRowBytes; ++i) {
      blue[i] = i % 3 == 0 ? 0xFF : 0;
      red[i] = i % 3 == 2 ? 0xFF : 0;
    }
  }
};

// Only the background and the pen ever reach the image: every pixel is white (255 255 255,
// blue first) or red (0 0 255), that is every byte is 0 or 255, red is 255 and green equals
// blue. Written over the row's bytes with a mask per channel so that the loop vectorises, and
// not instrumented: its compares teach the fuzzer nothing, and checked pixel by pixel it took
// a quarter of the target's time.
__attribute__((no_sanitize("address", "undefined", "coverage"))) bool OnlyBackgroundAndPen(
    const ImageBuffer& image) {
  static const ChannelMasks masks;
  const int height = image.Height();  // the accessors are instrumented, so not inlined here
  // Byte lanes: sixteen to a vector register.
  std::uint8_t stray = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int i = 0; i + 1 < kRowBytes; ++i) {
      const std::uint8_t byte = row[i];
      // (byte + 1) & 0xFE is zero for 0 and 255 alone.
      stray |= static_cast<std::uint8_t>(((byte + 1) & 0xFE) | (~byte & masks.red[i]) |
                                         ((byte ^ row[i + 1]) & masks.blue[i]));
    }
    stray |= static_cast<std::uint8_t>(~row[kRowBytes - 1]);  // the last red
  }
  return stray == 0;
}

// With the axes, their greys too: every pixel is the pen's red or a grey no darker than the
// labels' (white the lightest). Pixel by pixel, for the inputs that draw axes only.
__attribute__((no_sanitize("address", "undefined", "coverage"))) bool OnlyBackgroundPenAndGreys(
    const ImageBuffer& image) {
  const int height = image.Height();
  bool only = true;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image.ScanLine(y);
    for (int i = 0; i < kRowBytes; i += 3) {
      const bool red = row[i] == 0 && row[i + 1] == 0 && row[i + 2] == 255;
      const bool grey =
          row[i] == row[i + 1] && row[i + 1] == row[i + 2] && row[i] >= kAxesLabelGrey;
      only &= red || grey;
    }
  }
  return only;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines = SplitLines(data, size);
  const int nestedAtCurve =
      lines.size() > kFieldCount ? static_cast<int>(lines[kFieldCount].size() % 80) + 1 : 0;

  // On the heap, so that a write past the curve buffer meets the sanitizer's red zone. A new
  // state for every input, but the image is kept: allocating and clearing it cost more than
  // most runs. It is cleared once; every input leaves it white and red (checked below), so a
  // run that stops before clearing it still finds only the two colours.
  static auto draw = [] {
    auto first = std::make_unique<TDraw3D>();
    SetImageSize(*first, kImageWidth, kImageHeight);
    ClearImage(*first, 255, 255, 255);
    return first;
  }();
  ImageBuffer image = std::move(draw->Image);
  *draw = TDraw3D{};
  draw->Image = std::move(image);
  PlotBounds bounds;
  const bool axes = size % 2 == 1;
  FuzzHost host(*draw, bounds, PanelFromLines(lines, 0), PanelFromLines(lines, kFieldCount + 1),
                nestedAtCurve, axes);
  host.Start();
  FUZZ_CHECK(axes ? OnlyBackgroundPenAndGreys(draw->Image) : OnlyBackgroundAndPen(draw->Image));
  // The next input may stop before it clears the image: leave no grey for it.
  if (axes) ClearImage(*draw, 255, 255, 255);
  return 0;
}
