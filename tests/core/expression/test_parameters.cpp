#include <gtest/gtest.h>

#include <string>

#include "expression.h"
#include "parameters.h"

namespace graph3d {
namespace {

// Letters of the set, in kParameterLetters' order, for readable failures.
std::string Letters(const ParameterSet& used) {
  std::string letters;
  for (int i = 0; i < kParameterCount; ++i)
    if (used[static_cast<std::size_t>(i)])
      letters += kParameterLetters[static_cast<std::size_t>(i)];
  return letters;
}

TEST(Parameters, UsedAreTheVariablesOfTheEncodedFunction) {
  const struct Case {
    const char* function;
    const char* used;
  } cases[] = {
      {"exp(-x^2-y^2)", ""},
      {"sin(k*x)", "k"},
      {"T*t+x", "t"},
      // Letters inside names are no variables.
      {"sqrt(x)+sin(y)+tan(x)+arctan(y)+ln(x^2+1)+abs(x)", ""},
      {"arctan(r)*fa(n)", "rn"},
      {"n+s+r+t+k", "ktrsn"},
      {"pi*s", "s"},
      {"z*x", ""},
      // A function that does not encode uses none, wherever its letters stand.
      {"k*exq(t)", ""},
      {"k t", ""},
      {"", ""},
      // One that encodes but does not convert still names its letters.
      {"k+", "k"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(Letters(ParametersUsed(c.function)), c.used);
  }
}

TEST(Parameters, IndexOfEitherCase) {
  for (int i = 0; i < kParameterCount; ++i) {
    const char letter = kParameterLetters[static_cast<std::size_t>(i)];
    EXPECT_EQ(ParameterIndex(letter), i);
    EXPECT_EQ(ParameterIndex(static_cast<char>(letter - 'a' + 'A')), i);
  }
  for (const char other : {'x', 'y', 'z', 'Z', 'e', '=', '\0'})
    EXPECT_EQ(ParameterIndex(other), -1) << other;
}

// Each letter reads its own value: a mix-up of the state's fields would show here.
TEST(Parameters, EachLetterEvaluatesToItsValue) {
  TDraw3D draw;
  SetParameters(draw, {1.5, -2.0, 0.25, 1e300, 7.0});
  const double expected[] = {1.5, -2.0, 0.25, 1e300, 7.0};
  for (int i = 0; i < kParameterCount; ++i) {
    const std::string letter(1, kParameterLetters[static_cast<std::size_t>(i)]);
    SCOPED_TRACE(letter);
    std::string error;
    TPostfixProgram program;
    BuildPostfix(draw, letter, error, program);
    ASSERT_EQ(error, "");
    EXPECT_EQ(EvaluatePostfix(draw, program, error), expected[i]);
    EXPECT_EQ(error, "");
  }
  EXPECT_EQ(draw.VarZ, 0.0);
}

}  // namespace
}  // namespace graph3d
