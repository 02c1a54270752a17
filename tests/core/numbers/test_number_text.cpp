/*
 * Checks both directions between text and double. ParseNumber reports bad syntax through ErrorPos
 * but throws a FloatFault when the value is too large, so a caller has to reckon with both.
 * FormatFixed2 goes the other way and writes two decimals, rounding by the exact binary value.
 */
#include <gtest/gtest.h>

#include <string>

#include "float_fault.h"
#include "number_text.h"

namespace graph3d {
namespace {

struct ParseCase {
  std::string text;
  double value;
  // 0 for success, otherwise the position, counted from 1, of the first character that does not
  // fit. If the text ends too soon it is one past the end: 3 for "1e".
  std::int32_t errorPos;
};

TEST(ParseNumber, NumbersAndFailures) {
  const ParseCase cases[] = {
      // Numbers.
      {"-2.5", -2.5, 0},
      {" 7", 7, 0},
      {"   -3", -3, 0},
      {"1e2", 100, 0},
      {"1E+2", 100, 0},
      {"25e-1", 2.5, 0},
      {"+3", 3, 0},
      {"5.", 5, 0},
      {".5", 0.5, 0},
      {".", 0, 0},
      {"0.1", 0.1, 0},
      {"0.025", 0.025, 0},
      {"1.5", 1.5, 0},
      {"1e-400", 0, 0},  // underflow is silent
      {"0e99999999999", 0, 0},
      {"e5", 0, 0},  // no digits before the exponent: zero
      // Failures: the digits read so far as a whole number, no point, sign or exponent.
      {"2,5", 2, 2},
      {"-2,5", 2, 3},
      {"1.5x", 15, 4},
      {"abc", 0, 1},
      {"2 ", 2, 2},
      {"", 0, 1},
      {" ", 0, 2},
      {"-", 0, 2},
      {"1..2", 1, 3},
      {"1e", 1, 3},
      {"1e+", 1, 4},
      {"1e5x", 1, 4},
      {"1ex", 1, 3},
      {"12.34e2.", 1234, 8},
      {"\xC3\xA4", 0, 1},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    const ParsedNumber parsed = ParseNumber(c.text);
    EXPECT_EQ(parsed.Value, c.value);
    EXPECT_EQ(parsed.ErrorPos, c.errorPos);
  }
}

TEST(ParseNumber, ValuesBeyondTheDoubleRangeOverflow) {
  // The 400 nines followed by x overflow too: the digits read before an error are also turned into
  // a value, so a syntax error does not rule out the exception.
  const std::string tooLarge[] = {
      "1e400",
      "-1e309",
      "2e308",
      std::string(400, '9'),
      std::string(400, '9') + "x",
      std::string(100000, '7'),
  };
  for (const std::string& text : tooLarge) {
    SCOPED_TRACE(text.substr(0, 20));
    try {
      ParseNumber(text);
      ADD_FAILURE() << "no fault";
    } catch (const FloatFault& fault) {
      EXPECT_STREQ(fault.what(), "Floating point overflow");
    }
  }
  EXPECT_EQ(ParseNumber("1.7976931348623157e308").Value, 1.7976931348623157e308);
  // Many digits and a matching negative exponent come back into range.
  EXPECT_DOUBLE_EQ(ParseNumber("1" + std::string(5000, '0') + "e-5000").Value, 1.0);
  EXPECT_EQ(ParseNumber("0." + std::string(100000, '0') + "1").Value, 0.0);
}

struct FormatCase {
  double value;
  std::string text;
};

TEST(FormatFixed2, TwoDecimalsHalfAwayFromZero) {
  // 0.125 is exact in binary, so it is a true tie and rounds to 0.13. A negative value that rounds
  // to zero keeps its sign, and 1e20 is written out without an exponent.
  const FormatCase cases[] = {
      {1.5, "1.50"},
      {-2.5 + 500.0 * 5.0 / 750.0, "0.83"},
      {0.0, "0.00"},
      {-0.001, "-0.00"},
      {-2.5, "-2.50"},
      {0.125, "0.13"},  // exact half: away from zero
      {-0.125, "-0.13"},
      {2.675, "2.67"},  // really 2.67499999999999982..., below the half
      {9.999, "10.00"},
      {99.995, "100.00"},
      {123456.789, "123456.79"},
      {1e20, "100000000000000000000.00"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FormatFixed2(c.value), c.text);
  }
}

}  // namespace
}  // namespace graph3d
