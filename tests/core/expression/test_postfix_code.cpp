#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"
#include "processor.h"

namespace graph3d {
namespace {

// One evaluation's outcome: a value, an error at an item, or a fault.
struct Outcome {
  double value = 0.0;
  std::string error;
  int failedItem = -1;
  bool faulted = false;
  FaultKind fault = FaultKind::Overflow;
};

template <class Evaluate>
Outcome Capture(Evaluate&& evaluate, std::string handedIn) {
  Outcome outcome;
  outcome.error = std::move(handedIn);
  try {
    outcome.value = evaluate(outcome.error, outcome.failedItem);
  } catch (const FloatFault& fault) {
    outcome.faulted = true;
    outcome.fault = fault.Kind();
  }
  return outcome;
}

// The made-ready program against the plain walk at (x, y): the same bits, error text, item and
// fault, with the processor's copies and without.
void ExpectSameAsWalk(const TPostfixProgram& program, TDraw3D draw, double x, double y,
                      const std::string& handedIn = "") {
  draw.VarX = x;
  draw.VarY = y;
  const Outcome walked = Capture(
      [&](std::string& error, int& item) { return EvaluatePostfix(draw, program, error, item); },
      handedIn);
  for (const bool copies : {true, false}) {
    AllowProcessorCopies(copies);
    const PostfixCode code(program);
    AllowProcessorCopies(true);
    const Outcome made = Capture(
        [&](std::string& error, int& item) { return code.Evaluate(draw, error, item); }, handedIn);
    SCOPED_TRACE(testing::Message() << "at (" << x << ", " << y << "), copies " << copies);
    EXPECT_EQ(made.faulted, walked.faulted);
    EXPECT_EQ(made.fault, walked.fault);
    EXPECT_EQ(made.error, walked.error);
    EXPECT_EQ(made.failedItem, walked.failedItem);
    EXPECT_EQ(std::memcmp(&made.value, &walked.value, sizeof(double)), 0)
        << made.value << " against " << walked.value;
  }
}

TPostfixProgram Converted(const std::string& text, const TDraw3D& draw) {
  TPostfixProgram program;
  std::string error;
  BuildPostfix(draw, text, error, program);
  EXPECT_EQ(error, "") << text;
  return program;
}

// Constant parts, numbers and variables handed to their operators, powers and scales, and
// every way a point can fail: domain errors of each operator and function, faults of the
// arithmetic, of a variable's value and of a constant part that fails at every point.
TEST(PostfixCode, GivesWhatTheWalkGivesAtEveryPoint) {
  const char* const texts[] = {
      "exp(-x^2-y^2)",
      "sin(x)*cos(y)",
      "(x^2/sin(2*pi/y))-x/2",
      "sin(x)*cos(y)+exp(-x^2-y^2)*2-sqrt(x^2+y^2+1)/(1+x^2)+arctan(x*y)-ln(x^2+y^2+1)/2+abs(x-y)^"
      "3/10-sqr(x+y)*0.3",
      "x/y",
      "y/x",
      "1/x",
      "x*y",
      "x*x*x",
      "x^y",
      "x^3",
      "x^(-2)",
      "2^x",
      "x^0.5",
      "(-x)^y",
      "x/4",
      "x/0.25",
      "x*8",
      "x/3",
      "1/(x-y)",
      "k*x+k",
      "k/x",
      "x-k",
      "t+x*r-s/n+z",
      "ln(x)",
      "sqrt(y)",
      "tan(x)",
      "arcsin(x)",
      "arccos(y)",
      "fa(x)",
      "fa(3)+x",
      "abs(-x)",
      "-(-x)",
      "sqr(x)*sqr(y)",
      "1/0+x",
      "x+1/0",
      "ln(0)*x",
      "exp(1000)+x",
      "2^2000*x",
      "x^2147483648",
      "x*10^300*10^300",
      "sin(1)+cos(2)*x",
      "2*pi",
      "5",
      "x",
      "-y",
      "2+3*4^2",
      "x^2^2",
      "(x+y)^2",
      "y^x^0.5",
      "x/10^(-16)",
      "x*y/(x+y)",
      "fa(x)^2/fa(y)",
  };
  const double points[][2] = {
      {0.0, 0.0},        {-0.0, 1.0},
      {1.5, -2.25},      {2.0, 3.0},
      {-2.0, 0.5},       {0.1, 0.7},
      {1e-15, -1e-16},   {1e300, -1e300},
      {DBL_MAX, 2.0},    {5e-324, 1e-310},
      {1.0, -1.0},       {12.0, 171.0},
      {-3.0, 7.0},       {1e-200, 1e200},
      {0.3, 1e-160},     {1.5000000000000002, 2.2},
      {HUGE_VAL, 1.0},   {1.0, __builtin_nan("")},
      {DBL_MAX, 5e-324}, {-5e-324, DBL_MAX},
  };
  TDraw3D draw;
  draw.VarK = 0.75;
  draw.VarT = 2.5;
  draw.VarR = -1.25;
  draw.VarS = 3.0;
  draw.VarN = 7.0;
  draw.VarZ = 0.5;
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const TPostfixProgram program = Converted(text, draw);
    for (const auto& point : points)
      ExpectSameAsWalk(program, draw, point[0], point[1]);
  }
}

// A conversion error handed in comes back untouched; an earlier evaluation's error is cleared.
TEST(PostfixCode, HandsConversionErrorsBack) {
  TDraw3D draw;
  const TPostfixProgram program = Converted("x+1", draw);
  for (const char* handedIn :
       {kErrorBadExpression, kErrorBadNumber, kErrorTooLong, kErrorDivisionByZero})
    ExpectSameAsWalk(program, draw, 1.0, 2.0, handedIn);
}

// Programs no conversion makes are walked as they are: missing operands, a surplus, no end
// marker, bytes of no item, numbers that are not finite.
TEST(PostfixCode, WalksProgramsNoConversionMakes) {
  const std::vector<std::vector<TPostfixItem>> programs = {
      {},
      {{'+', 0.0}},
      {{'X', 0.0}, {'Y', 0.0}},
      {{'X', 0.0}, {kCodeSin, 0.0}, {'*', 0.0}},
      {{'X', 0.0}, {'!', 0.0}},
      {{'$', HUGE_VAL}, {'X', 0.0}, {'+', 0.0}},
      {{'$', __builtin_nan("")}},
  };
  TDraw3D draw;
  for (const auto& items : programs) {
    TPostfixProgram program;
    std::copy(items.begin(), items.end(), program.begin());
    ExpectSameAsWalk(program, draw, 1.0, 2.0);
    EXPECT_TRUE(PostfixCode(program).Steps().empty());
  }
  TPostfixProgram noEnd;
  noEnd.fill({'X', 0.0});
  ExpectSameAsWalk(noEnd, draw, 1.0, 2.0);
  noEnd.fill({kCodeAbs, 0.0});
  noEnd[0] = {'X', 0.0};
  ExpectSameAsWalk(noEnd, draw, -1.0, 2.0);
  ExpectSameAsWalk(TPostfixProgram{}, draw, 1.0, 2.0);
  std::string error;
  int failedItem = 0;
  EXPECT_EQ(PostfixCode().Evaluate(draw, error, failedItem), 0.0);
  EXPECT_EQ(error, kErrorEvalBadExpression);
  EXPECT_EQ(failedItem, 0);
}

// Constant parts are computed once, a division by a power of two becomes a product, and a
// number or variable goes straight to the operator after it.
TEST(PostfixCode, FoldsConstantsAndJoinsOperands) {
  struct Case {
    const char* text;
    std::size_t steps;
  };
  const Case cases[] = {
      {"2*pi", 1},  // the end, with the folded number pushed first
      {"sin(1)+cos(2)", 1},
      {"x/2", 2},  // x times 0.5, the end
      {"x^2/sin(2*pi/y)-x/2", 7},
      {"1/0", 2},  // the failing division stays
  };
  TDraw3D draw;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PostfixCode code(Converted(c.text, draw));
    EXPECT_EQ(code.Steps().size(), c.steps);
  }
}

// Where rounding to 64 bits and then to a double differs from rounding once, sums, products and
// quotients still come out as the long double's. Random operands meet such a case about once
// in two thousand: the test first makes sure it has met enough of them.
TEST(PostfixCode, RoundsTwiceWhereTheLongDoubleDoes) {
  std::mt19937_64 random(20261218);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  std::uniform_int_distribution<int> exponent(-40, 40);
  const auto operand = [&] { return std::ldexp(mantissa(random), exponent(random)); };
  TDraw3D draw;
  const TPostfixProgram quotient = Converted("x/y", draw);
  const TPostfixProgram product = Converted("x*y", draw);
  const TPostfixProgram square = Converted("x^2", draw);
  const TPostfixProgram sum = Converted("x+y", draw);
  const TPostfixProgram difference = Converted("x-y", draw);
  AllowProcessorCopies(true);
  const PostfixCode quotientCode(quotient);
  const PostfixCode productCode(product);
  const PostfixCode squareCode(square);
  const PostfixCode sumCode(sum);
  const PostfixCode differenceCode(difference);
  int twice[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < 200000; ++i) {
    const double x = operand();
    const double y = operand();
    const struct {
      const PostfixCode& code;
      long double exact;
      double once;
    } cases[] = {
        {quotientCode, static_cast<long double>(x) / y, x / y},
        {productCode, static_cast<long double>(x) * y, x * y},
        {squareCode, static_cast<long double>(x) * x, x * x},
        {sumCode, static_cast<long double>(x) + y, x + y},
        {differenceCode, static_cast<long double>(x) - y, x - y},
    };
    draw.VarX = x;
    draw.VarY = y;
    for (int k = 0; k < 5; ++k) {
      const double stored = static_cast<double>(cases[k].exact);
      if (stored != cases[k].once) ++twice[k];
      std::string error;
      int failedItem;
      const double value = cases[k].code.Evaluate(draw, error, failedItem);
      ASSERT_EQ(value, stored) << "operation " << k << " of " << x << " and " << y;
    }
  }
  for (const int count : twice)
    EXPECT_GT(count, 20);
}

// Sums of operands 11 and 12 binades apart that carry into the next binade, the closest to
// exact that need more than 64 bits: the long double rounds them twice.
TEST(PostfixCode, RoundsSumsTwiceJustBeyondTheExactOnes) {
  std::mt19937_64 random(18122026);
  std::uniform_real_distribution<double> mantissa(1.0, 2.0);
  TDraw3D draw;
  const PostfixCode sum(Converted("x+y", draw));
  int twice = 0;
  for (int i = 0; i < 200000; ++i) {
    draw.VarX = 2.0 - std::ldexp(mantissa(random), -12);
    draw.VarY = std::ldexp(mantissa(random), -11 - i % 2);
    const double stored = static_cast<double>(static_cast<long double>(draw.VarX) + draw.VarY);
    if (stored != draw.VarX + draw.VarY) ++twice;
    std::string error;
    int failedItem;
    ASSERT_EQ(sum.Evaluate(draw, error, failedItem), stored) << draw.VarX << " + " << draw.VarY;
  }
  EXPECT_GT(twice, 40);
}

}  // namespace
}  // namespace graph3d
