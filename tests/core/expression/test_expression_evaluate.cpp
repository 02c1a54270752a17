/*
 * Pins down what evaluating a converted expression gives: a value, an error text, or a thrown
 * FloatFault. Most fixture tests go through a helper that converts the text, sets the variables
 * and then evaluates, so conversion has to come first and the variables are read only when the
 * program runs. Domain errors come back through the error string, while arithmetic faults arrive
 * as exceptions, and separate tables cover the two routes. Other tests feed hand-filled programs
 * straight to the evaluator, call the whole-power and factorial functions directly, and hold the
 * many-point evaluation to the results of the one-point evaluation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"

namespace graph3d {
namespace {

// Converts once, then evaluates at (x, y), as the plotting run does.
class Evaluate : public ::testing::Test {
 protected:
  // Sets only VarX and VarY; the other variables keep whatever draw_ holds. A conversion error is
  // recorded as a test failure but does not stop the evaluation. Because error_ is cleared first,
  // what the caller reads afterwards belongs to this evaluation alone. A FloatFault passes through
  // to the caller, so no value is returned then.
  double Run(const std::string& text, double x = 0.0, double y = 0.0) {
    std::string conversionError;
    BuildPostfix(draw_, text, conversionError, program_);
    EXPECT_EQ(conversionError, "") << text;
    draw_.VarX = x;
    draw_.VarY = y;
    error_ = "";
    return EvaluatePostfix(draw_, program_, error_);
  }

  // GoogleTest builds a new fixture for each test, so these start fresh per test but carry over
  // between the cases of one table.
  TDraw3D draw_;
  TPostfixProgram program_;
  std::string error_;
};

struct ValueCase {
  const char* text;
  double x;
  double y;
  double expected;
  // For instance, 1e-16 on an expected 1.414 allows a difference of 1.4e-16, less than the 2.2e-16
  // between neighbouring doubles there, so that row in effect demands the exact double.
  double tolerance;  // relative; 0 means exact
};

TEST_F(Evaluate, ComputesValues) {
  // Several rows fix precedence and grouping. 2^3^2 is 64 because powers group from the left,
  // (2^3)^2, where grouping from the right would give 512. -x^2 at 3 is -9 because the power binds
  // tighter than the sign, and -x+y at 3 and 5 is 2 because the sign applies to x alone.
  const ValueCase cases[] = {
      {"exp(-x^2-y^2)", 0, 0, 1, 0},
      {"exp(-x^2-y^2)", 1, 1, 0.1353352832366127, 1e-15},
      {"2^3^2", 0, 0, 64, 0},
      {"-x^2", 3, 0, -9, 0},
      {"-x+y", 3, 5, 2, 0},
      {"-x*y", 3, 5, -15, 0},
      {"x-y-1", 3, 5, -3, 0},
      {"x/y*4", 3, 6, 2, 0},
      {"2*sin(x)^2", 0.5, 0, 2 * std::sin(0.5) * std::sin(0.5), 1e-15},
      {"(x+1)*(y-1)", 2, 3, 6, 0},
      {"x^0", 0, 0, 1, 0},
      {"0^2", 0, 0, 0, 0},
      {"(-2)^3", 0, 0, -8, 0},
      {"2^(-1)", 0, 0, 0.5, 0},
      {"x^y", 10, -2, 0.01, 0},
      {"2^0.5", 0, 0, 1.4142135623730951, 1e-16},
      {"x^y", 2, 10.5, 1448.1546878700492, 1e-15},
      {"1/x", 1e-15, 0, 1e15, 1e-15},
      {"1/x", -1e-15, 0, -1e15, 1e-15},
      {"ln(x)", 1, 0, 0, 0},
      {"ln(x)", 1e-14, 0, std::log(1e-14), 1e-15},
      {"sqrt(x)", 0, 0, 0, 0},
      {"sqrt(x)", 2, 0, 1.4142135623730951, 0},
      {"sin(pi/6)", 0, 0, 0.5, 1e-15},
      {"cos(pi)", 0, 0, -1, 0},
      {"tan(pi/4)", 0, 0, 1, 1e-15},
      {"tan(x)", -1, 0, -1.5574077246549023, 1e-15},
      {"arcsin(1)", 0, 0, kHalfPi, 0},
      {"arcsin(-1)", 0, 0, -kHalfPi, 0},
      {"arccos(-1)", 0, 0, kPi, 0},
      {"arccos(1)", 0, 0, 0, 0},
      {"arcsin(x)", 0.5, 0, kPi / 6, 1e-15},
      {"arccos(x)", 0.5, 0, kPi / 3, 1e-15},
      {"arcsin(x)", -0.999999, 0, std::asin(-0.999999), 1e-15},
      {"arccos(x)", 0.999999, 0, std::acos(0.999999), 1e-12},
      {"arctan(1)", 0, 0, kPi / 4, 0},
      {"sqr(-3)", 0, 0, 9, 0},
      {"abs(-2)", 0, 0, 2, 0},
      {"exp(1)", 0, 0, 2.718281828459045, 1e-16},
      {"fa(0)", 0, 0, 1, 0},
      {"fa(1)", 0, 0, 1, 0},
      {"fa(5)", 0, 0, 120, 0},
      {"fa(12)", 0, 0, 479001600, 0},
      {"fa(13)", 0, 0, 6227020800.0, 0},
      {"fa(20)", 0, 0, 2432902008176640000.0, 0},
      {"fa(170)", 0, 0, 7.257415615307994e306, 1e-15},
      {"pi", 0, 0, kPi, 0},
      {"1,5*x", 2, 0, 3, 0},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at x=" + std::to_string(c.x) +
                 ", y=" + std::to_string(c.y));
    const double value = Run(c.text, c.x, c.y);
    EXPECT_EQ(error_, "");
    if (c.tolerance == 0) {
      EXPECT_EQ(value, c.expected);
    } else {
      // The bound needs the absolute value: for the expected -1e15 a plain product would be -1,
      // and no difference is that small.
      EXPECT_NEAR(value, c.expected, std::fabs(c.expected) * c.tolerance);
    }
  }
}

TEST_F(Evaluate, ReadsEachVariableFromItsField) {
  struct VariableCase {
    const char* text;
    double TDraw3D::*field;
  };
  const VariableCase cases[] = {
      {"x", &TDraw3D::VarX}, {"y", &TDraw3D::VarY}, {"z", &TDraw3D::VarZ}, {"k", &TDraw3D::VarK},
      {"t", &TDraw3D::VarT}, {"r", &TDraw3D::VarR}, {"s", &TDraw3D::VarS}, {"n", &TDraw3D::VarN},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    // The added zero makes the program more than a lone operand. Conversion comes before the field
    // is set, so the 4.5 can reach the result only if the evaluator reads the field at run time.
    BuildPostfix(draw_, std::string(c.text) + "+0", error, program_);
    // Without this reset the 4.5 from the previous case would remain: after the x case, a y
    // wrongly read from VarX would still give 4.5 and pass.
    draw_ = TDraw3D{};
    draw_.*c.field = 4.5;
    EXPECT_EQ(EvaluatePostfix(draw_, program_, error), 4.5);
    EXPECT_EQ(error, "");
  }
}

// Shared by two tables: in one the text is what the evaluator leaves in the error string, in the
// other it is the message of the thrown fault. There is no y, so it stays at the helper's default
// of 0.
struct ErrorCase {
  const char* text;
  double x;
  const char* error;
};

TEST_F(Evaluate, ReportsEvaluationErrors) {
  // The limits pair with rows of the value table. A divisor of 1e-15 is accepted there and 1e-16
  // is refused here; ln accepts 1e-14 but refuses 1e-15. sqrt has no such margin and refuses even
  // -1e-300. For fa, 1e10 + 0.5 shows that the test for a whole number comes before the range
  // test.
  const ErrorCase cases[] = {
      {"1/x", 1e-16, kErrorDivisionByZero},
      {"1/x", -1e-16, kErrorDivisionByZero},
      {"0/0", 0, kErrorDivisionByZero},
      {"(-8)^(1/3)", 0, kErrorRealPowerBase},
      {"0^0.5", 0, kErrorRealPowerBase},
      {"x^0.5", 1e-15, kErrorRealPowerBase},
      {"ln(x)", 1e-15, kErrorLogArgument},
      {"ln(x)", -1, kErrorLogArgument},
      {"tan(pi/2)", 0, kErrorTangent},
      {"tan(-pi/2)", 0, kErrorTangent},
      {"sqrt(x)", -1e-300, kErrorSqrtArgument},
      {"arcsin(x)", 1.0000001, kErrorArcsinArgument},
      {"arcsin(x)", -1.0000001, kErrorArcsinArgument},
      {"arccos(x)", 1.0000001, kErrorArccosArgument},
      {"arccos(x)", -1.0000001, kErrorArccosArgument},
      {"fa(2.5)", 0, kErrorFactorialArgument},
      {"fa(-1)", 0, kErrorFactorialArgument},
      {"fa(x)", -1e10, kErrorFactorialArgument},  // negative comes before the range
      {"fa(x)", 1e10 + 0.5, kErrorFactorialArgument},
      // Operands side by side leave a surplus.
      {"2x", 0, kErrorEvalBadExpression},
      {"(x)(y)", 0, kErrorEvalBadExpression},
      {"2pi", 0, kErrorEvalBadExpression},
      // Missing operands.
      {"*x", 0, kErrorEvalBadExpression},
      {"x+", 0, kErrorEvalBadExpression},
      {"(*x)", 0, kErrorEvalBadExpression},
      {"()", 0, kErrorEvalBadExpression},
      {"sin()", 0, kErrorEvalBadExpression},
      {"+", 0, kErrorEvalBadExpression},
      {"-", 0, kErrorEvalBadExpression},
      {"x*()", 0, kErrorEvalBadExpression},
      {"x^", 0, kErrorEvalBadExpression},
      // The first error ends the evaluation; the faulting rest is never reached.
      {"1/0+fa(10000000000)", 0, kErrorDivisionByZero},
      {"sqrt(-1)*exp(1000)", 0, kErrorSqrtArgument},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at x=" + std::to_string(c.x));
    // The value is dropped on purpose: a domain error must be reported without an exception, and
    // its text stays readable in error_ after the call.
    EXPECT_NO_THROW(Run(c.text, c.x));
    EXPECT_EQ(error_, c.error);
  }
}

TEST_F(Evaluate, RaisesArithmeticFaults) {
  // Whole numbers that fit 32 bits are worked out and may overflow, as fa(2000000000) does; those
  // that do not fit, such as 10000000000 or -2147483649, raise the invalid-operation fault
  // instead. 0^(-1) ends in a division by a zero product, which is a fault and not the error text
  // that 1/0 gives.
  const ErrorCase cases[] = {
      {"exp(x)", 1000, kOverflowText},
      {"x*x", 1e200, kOverflowText},
      {"x+x", std::numeric_limits<double>::max(), kOverflowText},
      {"x/0.001", 1e306, kOverflowText},
      {"sqr(x)", 1e200, kOverflowText},
      {"10^400", 0, kOverflowText},
      {"10^(-400)", 0, kOverflowText},  // the product overflows before the division
      {"x^(-1)", 1e-310, kOverflowText},
      {"x^1.5", 1e300, kOverflowText},
      {"fa(171)", 0, kOverflowText},
      {"fa(2000000000)", 0, kOverflowText},
      {"2^2000000000", 0, kOverflowText},
      {"0^(-1)", 0, kDivisionByZeroText},
      {"x^(-3)", 1e-200, kDivisionByZeroText},  // the product underflows to zero
      {"0^(-2000000000)", 0, kDivisionByZeroText},
      {"fa(10000000000)", 0, kInvalidOperationText},
      {"x^10000000000", 1, kInvalidOperationText},
      {"x^(-2147483649)", 1, kInvalidOperationText},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " at x=" + std::to_string(c.x));
    try {
      Run(c.text, c.x);
      // Reached only when the evaluation returned normally, which would otherwise let the case
      // pass unnoticed.
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_STREQ(fault.what(), c.error);
    }
  }
}

TEST_F(Evaluate, HandsConversionErrorsBackAndClearsOthers) {
  struct EntryCase {
    const char* entryText;
    const char* exitText;
  };
  // The error string is both input and output. A conversion error present on entry survives the
  // call, and any other text here is cleared, after which the valid program x+1 gives 3 at x = 2.
  // The value is not checked when a conversion error was handed in.
  const EntryCase cases[] = {
      {kErrorBadExpression, kErrorBadExpression},
      {kErrorBadNumber, kErrorBadNumber},
      {kErrorTooLong, kErrorTooLong},
      {kErrorDivisionByZero, ""},
      {kErrorEvalBadExpression, ""},  // the evaluator's own text is no conversion error
      {"anything", ""},
  };
  std::string error;
  BuildPostfix(draw_, "x+1", error, program_);
  draw_.VarX = 2;
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.entryText);
    error = c.entryText;
    const double value = EvaluatePostfix(draw_, program_, error);
    EXPECT_EQ(error, c.exitText);
    if (error.empty()) {
      EXPECT_EQ(value, 3);
    }
  }
}

TEST_F(Evaluate, ConversionErrorNeedsNoTestBeforeEvaluation) {
  const std::string texts[] = {"1..2", ")x(", std::string(300, '(') + "x" + std::string(300, ')')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    std::string error;
    BuildPostfix(draw_, text, error, program_);
    // Copied before the call because the evaluator may rewrite the string. Requiring it to be
    // non-empty keeps the later comparison from passing on two empty texts.
    const std::string conversionError = error;
    EXPECT_NE(conversionError, "");
    EXPECT_NO_THROW(EvaluatePostfix(draw_, program_, error));
    EXPECT_EQ(error, conversionError);
  }
}

// Hand-made programs that no conversion produces must still stay inside the value stack.
TEST_F(Evaluate, StaysSafeOnProgramsNoConversionMakes) {
  // One string serves all the calls below. The evaluator's own error text is cleared on entry, so
  // a leftover from one program cannot satisfy the check for the next.
  std::string error;
  TPostfixProgram program;

  program.fill({'X', 0.0});  // 256 values, no end marker
  EvaluatePostfix(draw_, program, error);
  EXPECT_EQ(error, kErrorEvalBadExpression);

  program.fill({'+', 0.0});  // operators only
  EvaluatePostfix(draw_, program, error);
  EXPECT_EQ(error, kErrorEvalBadExpression);

  program.fill({});
  program[0] = {'(', 0.0};  // a byte that never reaches a program
  program[1] = {'X', 0.0};
  EvaluatePostfix(draw_, program, error);
  EXPECT_EQ(error, kErrorEvalBadExpression);

  // Running off the end is no error in itself. Here the 7 is the single value left after 255
  // applications of abs, so it is the result; the 256 values above failed because they left a
  // surplus.
  program.fill({});
  program[0] = {'$', 7.0};  // a one-value program without an end marker at the end
  for (std::size_t i = 1; i < program.size(); ++i)
    program[i] = {kCodeAbs, 0.0};
  EXPECT_EQ(EvaluatePostfix(draw_, program, error), 7.0);
  EXPECT_EQ(error, "");
}

TEST_F(Evaluate, ProgramAtTheItemLimitEvaluates) {
  // 128 operands and 127 plus signs make the 255 items, and 128 times 0.5 is 64.
  std::string sum = "x";
  for (int i = 0; i < 127; ++i)
    sum += "+x";  // 255 items
  EXPECT_EQ(Run(sum, 0.5), 64);
  EXPECT_EQ(error_, "");
}

// The huge exponent over the default domain: logarithmic time, and close to the library power
// of the same stored base.
TEST_F(Evaluate, HugeWholePowerOverTheDefaultDomain) {
  for (int i = 0; i <= 40; ++i) {
    const double x = -2.0 + 0.1 * i;
    SCOPED_TRACE(x);
    // The base is computed by the evaluator so that both sides start from the same rounded double.
    // A base off by a relative 1e-16 would shift the power by about 2e9 times that, 2e-7, far
    // beyond the 1e-9 allowed below.
    const double base = Run("1+x/1000000000", x);
    const double power = Run("(1+x/1000000000)^2000000000", x);
    EXPECT_EQ(error_, "");
    const double expected = std::pow(base, 2e9);
    EXPECT_NEAR(power, expected, expected * 1e-9);
  }
}

// n is the exponent and x the base, in the order IntPower takes them.
struct PowerCase {
  std::int32_t n;
  double x;
  double expected;
};

TEST(IntPower, MultipliesOutWholePowers) {
  constexpr double kTiny = 1e-200;
  // The smallest 32-bit exponent is written as a subtraction because 2147483648 does not fit a
  // 32-bit int. It has no positive counterpart in that type and is even, so -1 raised to it gives
  // 1. 2^1023 is the largest power of two a double holds. Results too small for a double are
  // expected as zero, not as a fault.
  const PowerCase cases[] = {
      {0, 0, 1},
      {0, -5, 1},
      {1, -5, -5},
      {3, -2, -8},
      {-1, 2, 0.5},
      {-2, -4, 0.0625},
      // Each product rounded to a double: one ulp off the correctly rounded power.
      {3, 1.006, 1.0181082159999999},
      {18, 1.004, 1.0745010162101947},
      {64, 2, 18446744073709551616.0},
      {65, 2, 36893488147419103232.0},
      {1023, 2, std::ldexp(1.0, 1023)},
      {2, kTiny, 0},
      {1000, 0.5, std::ldexp(1.0, -1000)},
      {2000000000, 1, 1},
      {2147483647, -1, -1},
      {-2147483647 - 1, -1, 1},
      {-2147483647 - 1, 1, 1},
      {2000000000, 0.5, 0},
      {2000000001, -0.5, 0},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + ", " + std::to_string(c.x));
    EXPECT_EQ(IntPower(c.n, c.x), c.expected);
  }
}

// Equality treats 0 and -0 as the same, so only the sign bit can tell them apart. For exponent 3
// the square, 1e-400, underflows to +0, and the remaining negative factor must still turn the
// result into -0.
TEST(IntPower, ZeroProductKeepsTheSignOfTheFullProduct) {
  EXPECT_FALSE(std::signbit(IntPower(2, -1e-200)));
  EXPECT_TRUE(std::signbit(IntPower(3, -1e-200)));
  EXPECT_TRUE(std::signbit(IntPower(5, -1e-200)));
  EXPECT_TRUE(std::signbit(IntPower(1, -0.0)));
  EXPECT_FALSE(std::signbit(IntPower(2, -0.0)));
}

TEST(IntPower, LargeExponentsAgreeWithTheLibraryPower) {
  // The third column is unused here; the expected value comes from std::pow in the loop.
  const PowerCase cases[] = {
      {2000000000, 1 + 1e-9, 0},
      {-2000000000, 1 + 1e-9, 0},
      {1000001, -1.0001, 0},
      {300, 10, 0},
      {-300, 10, 0},
      {65, 3, 0},
  };
  for (const PowerCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + ", " + std::to_string(c.x));
    const double expected = std::pow(c.x, c.n);
    EXPECT_NEAR(IntPower(c.n, c.x), expected, std::fabs(expected) * 1e-9);
  }
}

TEST(Factorial, ComputesIterativelyAndRefusesOverflow) {
  // Negative arguments give 1 here, while the evaluator refuses fa(-1) before it gets a value. The
  // rows around 12 and 13, and 20 and 21, straddle the largest factorials that fit 32-bit and
  // 64-bit signed integers.
  const struct {
    std::int32_t n;
    double expected;
  } cases[] = {
      {-5, 1},
      {0, 1},
      {1, 1},
      {2, 2},
      {12, 479001600},
      {13, 6227020800.0},
      {20, 2432902008176640000.0},
      {21, 51090942171709440000.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(Factorial(c.n), c.expected);
  }
  EXPECT_NEAR(Factorial(170), 7.257415615307994e306, 7.3e306 * 1e-15);
  for (std::int32_t n : {171, 1000, 2147483647}) {
    SCOPED_TRACE(n);
    try {
      Factorial(n);
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_STREQ(fault.what(), kOverflowText);
    }
  }
}

// The look-up must give what the step-by-step product gave, bit for bit, at every argument.
TEST(Factorial, EveryValueIsTheIteratedProduct) {
  long double product = 479001600.0L;  // 12!
  for (std::int32_t n = 13; n <= 171; ++n) {
    SCOPED_TRACE(n);
    product *= n;
    // Only the copy is rounded to double; the running product stays in long double, so the
    // rounding of one step does not feed into the next.
    const double stored = static_cast<double>(product);
    if (std::isinf(stored)) {
      // 171! is about 1.24e309, above the double maximum of about 1.8e308, so infinity may first
      // appear at the last step. At an earlier n it would mean the reference product itself is
      // wrong.
      EXPECT_EQ(n, 171);
      EXPECT_THROW(Factorial(n), FloatFault);
    } else {
      EXPECT_EQ(Factorial(n), stored);
    }
  }
}

// What EvaluatePostfix gives at one point: a value, an error at an item, or a fault.
struct PointResult {
  // Holds a result only if error is empty and faulted is false; after a fault it keeps its initial
  // 0.
  double value = 0.0;
  std::string error;
  int failedItem = -1;
  bool faulted = false;
  // Has a meaning only when faulted is true; the initial kind is a mere placeholder.
  FaultKind fault = FaultKind::Overflow;
};

// Turns the exception into data so that both kinds of failure can be compared with a many-point
// outcome. It overwrites VarX and VarY in the caller's object but leaves the rest, so a VarK set
// beforehand still counts.
PointResult EvaluateOne(TDraw3D& draw, const TPostfixProgram& program, double x, double y) {
  PointResult result;
  draw.VarX = x;
  draw.VarY = y;
  try {
    result.value = EvaluatePostfix(draw, program, result.error, result.failedItem);
  } catch (const FloatFault& fault) {
    result.faulted = true;
    result.fault = fault.Kind();
  }
  return result;
}

// Many points in one call give each point's value, and stop at the first point that fails with
// its error and item or its fault: functions that fail at the first point, in the second column
// of points, on a variable's value, for want of an operand, or never.
TEST(EvaluateAtPoints, GivesWhatEachPointGives) {
  struct Case {
    const char* text;
    double k;
  };
  // Where a row fails depends on y, and sometimes on the stride. fa(y) fails at once, since y
  // starts at -1; sqrt(1-y) fails at index 100, the first with y above 1. ln(x*y+5) with x fixed
  // at -2.5 reaches 5 - 5 = 0 only at the last point, and never fails when x runs.
  const Case cases[] = {
      {"exp(-x^2-y^2)", 0},     {"1/(y-0.5)", 0},      {"sqrt(1-y)", 0},
      {"ln(x*y+5)", 0},         {"exp(y*400)", 0},     {"fa(y)", 0},
      {"tan(y)^(x+3)", 0},      {"arcsin(y/2)+x", 0},  {"k/x", 0},
      {"k*y", 1e308},           {"(x+y)^k", 0.5},      {"sqr(y*100000)^30", 0},
      {"2^(y*10000000000)", 0}, {"arccos(-y)*x-y", 0}, {"abs(y)^3/10-(-x)", 0},
  };
  // 150 points: more than two columns walked together; y runs from -1 to 2 and x stays -2.5
  // or runs too.
  std::vector<double> ys(150);
  std::vector<double> xs(150);
  for (int i = 0; i < 150; ++i) {
    ys[i] = -1.0 + 3.0 * i / 149;
    xs[i] = -2.5 + 0.01 * i;
  }
  for (const Case& c : cases) {
    // Stride 0 reads xs[0] for every point, so x stays at -2.5; stride 1 takes a new x for each.
    for (const std::ptrdiff_t xStride : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.text << ", x stride " << xStride);
      TDraw3D draw;
      draw.VarK = c.k;
      TPostfixProgram program;
      std::string conversion;
      BuildPostfix(draw, c.text, conversion, program);
      ASSERT_EQ(conversion, "");
      std::vector<double> values(ys.size());
      const PointColumns points{.Xs = xs.data(),
                                .XStride = xStride,
                                .Ys = ys.data(),
                                .Count = static_cast<int>(ys.size())};
      const PointsOutcome outcome = EvaluatePostfixAt(draw, program, points, values.data());
      int i = 0;
      // Evaluated counts the points finished before any failure, so after this loop i is the index
      // of the failing point, or Count if there was none.
      for (; i < outcome.Evaluated; ++i) {
        const PointResult one = EvaluateOne(draw, program, xs[i * xStride], ys[i]);
        ASSERT_TRUE(one.error.empty() && !one.faulted) << i;
        ASSERT_EQ(one.value, values[i]) << i;
      }
      if (i == points.Count) continue;
      const PointResult one = EvaluateOne(draw, program, xs[i * xStride], ys[i]);
      // The failing point is evaluated again alone to learn what it should report. A fault is
      // compared by its kind, an error by its text and item.
      EXPECT_EQ(one.faulted, outcome.Faulted);
      if (one.faulted) {
        EXPECT_EQ(one.fault, outcome.Fault);
      } else {
        EXPECT_EQ(one.error, outcome.Error);
        EXPECT_EQ(one.failedItem, outcome.FailedItem);
      }
    }
  }
}

TEST(EvaluateAtPoints, ProgramsNoConversionMakesFailAtTheFirstPoint) {
  TDraw3D draw;
  TPostfixProgram program;
  const double xs[] = {1.0, 2.0, 3.0};
  const PointColumns points{.Xs = xs, .Ys = xs, .Count = 3};
  double values[3];
  struct Case {
    const char* name;
    void (*fill)(TPostfixProgram&);
    int failedItem;
  };
  // The failing item is where the evaluator notices the trouble. Without an end marker that is one
  // past the last item, kProgramSize; a surplus of two values shows only at item 2, the first one
  // after them.
  const Case cases[] = {
      {"values without an end marker",
       [](TPostfixProgram& p) {
         p.fill({'X', 0.0});
       },
       kProgramSize},
      {"operators only",
       [](TPostfixProgram& p) {
         p.fill({'+', 0.0});
       },
       0},
      {"a byte no conversion makes",
       [](TPostfixProgram& p) {
         p.fill({});
         p[0] = {'X', 0.0};
         p[1] = {'(', 0.0};
       },
       1},
      {"a surplus",
       [](TPostfixProgram& p) {
         p.fill({});
         p[0] = {'X', 0.0};
         p[1] = {'Y', 0.0};
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.fill(program);
    const PointsOutcome outcome = EvaluatePostfixAt(draw, program, points, values);
    EXPECT_EQ(outcome.Evaluated, 0);
    EXPECT_STREQ(outcome.Error, kErrorEvalBadExpression);
    EXPECT_EQ(outcome.FailedItem, c.failedItem);
    std::string error;
    int failedItem = -1;
    // These are the coordinates of the first point, xs[0], so the one-point evaluation must fail
    // at the same item.
    draw.VarX = draw.VarY = 1.0;
    EvaluatePostfix(draw, program, error, failedItem);
    EXPECT_EQ(failedItem, c.failedItem);
  }
}

}  // namespace
}  // namespace graph3d
