// Hostile texts in the panel's fields, run headless through the whole plotting run: every one
// ends with the picture, an "Error" box or a fault text, never a crash or a hang.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"
#include "plot_run.h"
#include "raster.h"
#include "render.h"

namespace graph3d {
namespace {

enum class Ending {
  kDrawn,     // the whole mesh, with red on the image
  kBlank,     // the whole mesh, none of it within the image
  kErrorBox,  // an "Error" box with the given text; nothing more drawn after it
  kFault,     // a FloatFault with the given text, as the default error box shows it
};

struct RunResult {
  Ending ending = Ending::kDrawn;
  std::string text;  // the box's or the fault's text
  int redPixels = 0;
};

int CountRedPixels(const TDraw3D& draw) {
  int red = 0;
  for (int y = 0; y < draw.Image.Height(); ++y) {
    const std::uint8_t* pixel = draw.Image.ScanLine(y);
    for (int x = 0; x < draw.Image.Width(); ++x, pixel += 3)
      red += pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255;
  }
  return red;
}

// The view window's image, cleared white, and one press of "Start".
RunResult RunPanel(const PanelTexts& texts) {
  auto draw = std::make_unique<TDraw3D>();  // heap: large, and guarded by the sanitizer
  const RenderOutcome outcome = Render(*draw, texts);
  RunResult result;
  result.text = outcome.Text;
  result.redPixels = CountRedPixels(*draw);
  if (outcome.Ending == RenderEnding::kFault) {
    result.ending = Ending::kFault;
  } else if (outcome.Ending == RenderEnding::kError) {
    result.ending = Ending::kErrorBox;
  } else if (result.redPixels == 0) {
    result.ending = Ending::kBlank;
  }
  return result;
}

const char* EndingName(Ending ending) {
  switch (ending) {
    case Ending::kDrawn:
      return "drawn";
    case Ending::kBlank:
      return "blank";
    case Ending::kErrorBox:
      return "error box";
    case Ending::kFault:
      return "fault";
  }
  return "?";
}

struct FieldCase {
  const char* name;
  std::string PanelTexts::*field;
  std::string text;
  Ending ending;
  std::string endingText;  // the box's or the fault's text; empty otherwise
};

std::string Repeat(const std::string& piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i)
    text += piece;
  return text;
}

void CheckCases(const std::vector<FieldCase>& cases) {
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    PanelTexts texts;
    texts.*c.field = c.text;
    const RunResult result = RunPanel(texts);
    EXPECT_EQ(EndingName(result.ending), std::string(EndingName(c.ending)));
    EXPECT_EQ(result.text, c.endingText);
    // Every error box here comes at the first grid point, before any curve.
    if (c.ending == Ending::kErrorBox) {
      EXPECT_EQ(result.redPixels, 0);
    }
  }
}

// As the default error handling shows them.
const std::string kDivisionByZero = FaultBoxText(kDivisionByZeroText);
const std::string kInvalid = FaultBoxText(kInvalidOperationText);
const std::string kOverflow = FaultBoxText(kOverflowText);

TEST(BadInput, NumberFields) {
  // A text that is not a number reads as what ParseNumber yields, silently; only a number
  // beyond the double range, or a value the geometry cannot use, ends in a fault.
  CheckCases({
      {"empty X1 reads 0", &PanelTexts::X1, "", Ending::kDrawn, ""},
      {"empty bound reads 0", &PanelTexts::BoundX1, "", Ending::kDrawn, ""},
      {"empty horizontal angle reads 0", &PanelTexts::Alfa, "", Ending::kFault, kDivisionByZero},
      {"letters in X2 read 0", &PanelTexts::X2, "abc", Ending::kDrawn, ""},
      {"letters in the distance read 0", &PanelTexts::D, "abc", Ending::kDrawn, ""},
      {"a lone minus in Y1 reads 0", &PanelTexts::Y1, "-", Ending::kDrawn, ""},
      {"a lone plus in the vertical angle reads 0", &PanelTexts::Beta, "+", Ending::kFault,
       kDivisionByZero},
      {"1e400 overflows", &PanelTexts::X1, "1e400", Ending::kFault, kOverflow},
      {"1e400 as a bound overflows", &PanelTexts::BoundY2, "1e400", Ending::kFault, kOverflow},
      {"1e-400 underflows to 0", &PanelTexts::BoundY2, "1e-400", Ending::kDrawn, ""},
      {"1e-400 as an angle is 0", &PanelTexts::Beta, "1e-400", Ending::kFault, kDivisionByZero},
      {"100,000 digits overflow", &PanelTexts::X1, "1" + std::string(99999, '0'), Ending::kFault,
       kOverflow},
      {"100,000 zeros read 0", &PanelTexts::BoundX2, std::string(100000, '0'), Ending::kDrawn, ""},
      {"100,000 blanks read 0", &PanelTexts::Y2, std::string(100000, ' '), Ending::kDrawn, ""},
      {"a degree sign after the angle", &PanelTexts::Alfa, "30\xC2\xB0", Ending::kDrawn, ""},
      {"bytes above 127 read 0", &PanelTexts::X2, "\xFF\x80\xE9", Ending::kDrawn, ""},
  });
}

TEST(BadInput, FunctionField) {
  const std::string deep = std::string(10000, '(') + "x" + std::string(10000, ')');
  CheckCases({
      {"empty", &PanelTexts::Rov, "", Ending::kErrorBox, kErrorBadExpression},
      {"letters", &PanelTexts::Rov, "abc", Ending::kErrorBox, kErrorBadExpression},
      {"a lone minus", &PanelTexts::Rov, "-", Ending::kErrorBox, kErrorEvalBadExpression},
      {"a lone plus", &PanelTexts::Rov, "+", Ending::kErrorBox, kErrorEvalBadExpression},
      {"1e400 is no number of the language", &PanelTexts::Rov, "1e400", Ending::kErrorBox,
       kErrorBadExpression},
      {"a number beyond the double range", &PanelTexts::Rov, "1" + std::string(400, '0'),
       Ending::kFault, kOverflow},
      {"100,000 characters", &PanelTexts::Rov, "x" + Repeat("+x", 49999) + "+", Ending::kErrorBox,
       kErrorTooLong},
      {"bytes above 127", &PanelTexts::Rov, "x*\xE9", Ending::kErrorBox, kErrorBadExpression},
      {"10,000-deep parentheses", &PanelTexts::Rov, deep, Ending::kErrorBox, kErrorTooLong},
      // The whole power of -2 leaves the double range at the first grid point.
      {"x^2000000000", &PanelTexts::Rov, "x^2000000000", Ending::kFault, kOverflow},
      // Finite everywhere; two billion factors one by one would stall the run for hours.
      {"(1+x/1000000000)^2000000000", &PanelTexts::Rov, "(1+x/1000000000)^2000000000",
       Ending::kDrawn, ""},
      // The largest factorial: every point far above the plane, projected out of the picture.
      {"fa(170)", &PanelTexts::Rov, "fa(170)", Ending::kBlank, ""},
      {"fa(171) overflows", &PanelTexts::Rov, "fa(171)", Ending::kFault, kOverflow},
      {"fa(10000000000) is beyond a 32-bit argument", &PanelTexts::Rov, "fa(10000000000)",
       Ending::kFault, kInvalid},
  });
}

}  // namespace
}  // namespace graph3d
