/*
 * Checks how function text becomes a postfix program and how single tokens are read from encoded
 * text. The conversion tests hand text to BuildPostfix with a default TDraw3D, then compare the
 * resulting program, end markers included, or the error string. Malformed text comes back as an
 * error string, while a number too large for a double leaves the call as a FloatFault. The
 * ReadToken tests call the scanner directly, with positions counted from 1.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "expression.h"
#include "float_fault.h"

namespace graph3d {
namespace {

// Expected item of a program. The value defaults to 0, so a table can write {'X'} or {'+'} and
// give a value only for '$'.
struct Item {
  std::uint8_t op;
  double value = 0.0;
};

// Renders a program for failure messages, stopping at the first end marker. The items of x^2 come
// out as "X 2.000000 ^"; codes from kCodeUnaryMinus up are written as '#' and their number.
std::string Describe(const TPostfixProgram& program) {
  std::string out;
  for (const TPostfixItem& item : program) {
    if (item.Op == '%') break;
    if (!out.empty()) out += ' ';
    if (item.Op == '$') {
      out += std::to_string(item.Value);
    } else if (item.Op >= kCodeUnaryMinus) {
      out += "#" + std::to_string(item.Op);
    } else {
      out += static_cast<char>(item.Op);
    }
  }
  return out;
}

// The listed items, then end markers (with value 0) up to the last item.
void ExpectProgram(const TPostfixProgram& program, const std::vector<Item>& expected) {
  SCOPED_TRACE("program: " + Describe(program));
  // At least one slot must be left over, so that the loop also checks an end marker. A failed
  // ASSERT leaves this function only; the calling test goes on.
  ASSERT_LT(expected.size(), program.size());
  for (std::size_t i = 0; i < program.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    const Item want = i < expected.size() ? expected[i] : Item{'%'};
    EXPECT_EQ(program[i].Op, want.op);
    // Compared for operators as well: their value must be 0, so leftover content shows even where
    // the code is right.
    EXPECT_EQ(program[i].Value, want.value);
  }
}

struct ConvertCase {
  const char* text;
  std::vector<Item> items;
};

TEST(BuildPostfix, ConvertsWithPrecedenceAndAssociativity) {
  constexpr std::uint8_t kNeg = kCodeUnaryMinus;
  // The rows fix the binding rules: '^' groups from the left, so 2^3^2 is (2^3)^2 = 64, and a
  // leading minus binds looser than '*' and '^' but tighter than '+', so -x*y negates the product
  // and -x+y only x. A missing operand, as in "*x", is no conversion error.
  const ConvertCase cases[] = {
      {"exp(-x^2-y^2)",
       {{'X'}, {'$', 2}, {'^'}, {kNeg}, {'Y'}, {'$', 2}, {'^'}, {'-'}, {kCodeExp}}},
      {"2^3^2", {{'$', 2}, {'$', 3}, {'^'}, {'$', 2}, {'^'}}},
      {"-x^2", {{'X'}, {'$', 2}, {'^'}, {kNeg}}},
      {"-x+y", {{'X'}, {kNeg}, {'Y'}, {'+'}}},
      {"-x*y", {{'X'}, {'Y'}, {'*'}, {kNeg}}},
      {"x-y-z", {{'X'}, {'Y'}, {'-'}, {'Z'}, {'-'}}},
      {"x/y*z", {{'X'}, {'Y'}, {'/'}, {'Z'}, {'*'}}},
      {"x+y*z", {{'X'}, {'Y'}, {'Z'}, {'*'}, {'+'}}},
      {"x*y^z", {{'X'}, {'Y'}, {'Z'}, {'^'}, {'*'}}},
      {"2*sin(x)^2", {{'$', 2}, {'X'}, {kCodeSin}, {'$', 2}, {'^'}, {'*'}}},
      {"sin(cos(x))", {{'X'}, {kCodeCos}, {kCodeSin}}},
      {"(x+y)*z", {{'X'}, {'Y'}, {'+'}, {'Z'}, {'*'}}},
      {"k+n+r+s+t", {{'K'}, {'N'}, {'+'}, {'R'}, {'+'}, {'S'}, {'+'}, {'T'}, {'+'}}},
      {"pi", {{'$', 3.141592653589793}}},
      {"1,5", {{'$', 1.5}}},
      {"12.25*x", {{'$', 12.25}, {'X'}, {'*'}}},
      {"(x)(y)", {{'X'}, {'Y'}}},  // the evaluation reports the surplus
      {"+", {}},
      {"-", {{kNeg}}},
      {"()", {}},
      {"*x", {{'X'}, {'*'}}},
  };
  TDraw3D draw;
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.text);
    TPostfixProgram program;
    program.fill({'Q', 7.0});  // stale content must not survive
    std::string error = "stale";
    BuildPostfix(draw, c.text, error, program);
    EXPECT_EQ(error, "");
    ExpectProgram(program, c.items);
  }
}

struct ErrorCase {
  std::string text;
  const char* error;
};

TEST(BuildPostfix, ReportsConversionErrors) {
  // Equal numbers of '(' and ')' are not enough: in "(x))+((y)" the depth falls to -1 at the
  // second ')', which is refused although the totals match.
  const ErrorCase cases[] = {
      {"", kErrorBadExpression},      {"sinx", kErrorBadExpression},
      {"1..2", kErrorBadNumber},      {"1.2.3", kErrorBadNumber},
      {"x+1..2", kErrorBadNumber},    {")x(", kErrorBadExpression},
      {"x)+(y", kErrorBadExpression}, {"(x))+((y)", kErrorBadExpression},
  };
  TDraw3D draw;
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    TPostfixProgram program;
    std::string error;
    BuildPostfix(draw, c.text, error, program);
    EXPECT_EQ(error, c.error);
  }
}

// 1 followed by 400 zeros is 1e400, past the double limit of about 1.8e308. This arrives as an
// exception, so a caller that looks only at the error string would miss it.
TEST(BuildPostfix, NumberBeyondDoubleRangeRaisesOverflow) {
  TDraw3D draw;
  TPostfixProgram program;
  std::string error;
  try {
    BuildPostfix(draw, "1" + std::string(400, '0'), error, program);
    ADD_FAILURE() << "no fault";
  } catch (const FloatFault& fault) {
    EXPECT_STREQ(fault.what(), kOverflowText);
  }
}

std::string Repeat(const std::string& part, int times) {
  std::string out;
  for (int i = 0; i < times; ++i)
    out += part;
  return out;
}

// 255 program items and 255 stacked entries fit; one more of either is too long, wherever the
// item or entry falls due: an operand, an operator released by another, a ')' or the end.
TEST(BuildPostfix, LimitsProgramAndStackTo255) {
  struct LimitCase {
    std::string text;
    const char* error;
    std::size_t items;  // on success
  };
  // Items and stacked entries are counted apart. 127 times "x^(" and a last x make 128 operands
  // and 127 '^', 255 items, with 254 entries waiting; one more "x^(" brings the 256th stacked
  // entry.
  const LimitCase cases[] = {
      // 128 operands and 127 '+' released one by one: 255 items.
      {"x" + Repeat("+x", 127), "", 255},
      // A unary minus more: the 256th item is the last '+', released at the end.
      {"-x" + Repeat("+x", 127), kErrorTooLong, 0},
      // The 256th item is an operand.
      {Repeat("(x)", 256), kErrorTooLong, 0},
      {Repeat("(x)", 255), "", 255},
      // The 256th item is released by a ')'.
      {"(-x" + Repeat("+x", 127) + ")", kErrorTooLong, 0},
      // 254 '(' and a unary minus: 255 stacked entries, all reach the program.
      {Repeat("(", 254) + "-x" + Repeat(")", 254), "", 2},
      {Repeat("(", 255) + "x" + Repeat(")", 255), "", 1},
      {Repeat("(", 255) + "-x" + Repeat(")", 255), kErrorTooLong, 0},
      {Repeat("(", 256) + "x" + Repeat(")", 256), kErrorTooLong, 0},
      // Operators waiting in a chain of powers of parentheses.
      {Repeat("x^(", 127) + "x" + Repeat(")", 127), "", 255},
      {Repeat("x^(", 128) + "x" + Repeat(")", 128), kErrorTooLong, 0},
      // Far too deep a nesting is refused without exhausting anything.
      {Repeat("(", 10000) + "x" + Repeat(")", 10000), kErrorTooLong, 0},
      {Repeat("sin(", 10000) + "x" + Repeat(")", 10000), kErrorTooLong, 0},
  };
  TDraw3D draw;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40) + "... (" + std::to_string(c.text.size()) + " chars)");
    TPostfixProgram program;
    std::string error;
    BuildPostfix(draw, c.text, error, program);
    EXPECT_EQ(error, c.error);
    // Holds after a failed conversion too, so a scan for the end marker stops inside the array.
    EXPECT_EQ(program.back().Op, '%');
    if (error.empty()) {
      std::size_t items = 0;
      while (items < program.size() && program[items].Op != '%')
        ++items;
      EXPECT_EQ(items, c.items);
    }
  }
}

TEST(BuildPostfix, KeepsEveryStackedOperatorAtTheLimit) {
  TDraw3D draw;
  TPostfixProgram program;
  std::string error;
  BuildPostfix(draw, Repeat("(", 254) + "-x" + Repeat(")", 254), error, program);
  EXPECT_EQ(error, "");
  ExpectProgram(program, {{'X'}, {kCodeUnaryMinus}});
}

// Positions count from 1: in "X+12.5*3" position 3 is the '1', and the number 12.5 has length 4.
// The kind is '$' for a number, '#' for a malformed one, whose length still covers the whole run
// of digits and points, and otherwise the byte itself.
TEST(ReadToken, ScansNumbersAndSingleBytes) {
  struct TokenCase {
    std::string encoded;
    int position;
    std::uint8_t kind;
    double value;  // numbers only
    int length;    // numbers only
  };
  const TokenCase cases[] = {
      {"X+12.5*3", 3, '$', 12.5, 4},
      {"X+12.5*3", 8, '$', 3, 1},
      {"X+12.5*3", 4, '$', 2.5, 3},  // a number starts wherever the position points
      {"1..2", 1, '#', 0, 4},
      {"1.2.3)", 1, '#', 0, 5},
      {"X+12.5*3", 1, 'X', 0, 0},
      {"X+12.5*3", 2, '+', 0, 0},
      {std::string(1, static_cast<char>(kCodeArccos)) + "(X)", 1, kCodeArccos, 0, 0},
      {std::string("(") + static_cast<char>(kCodeUnaryMinus), 2, kCodeUnaryMinus, 0, 0},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.encoded + " at " + std::to_string(c.position));
    double value = -99.0;
    std::uint8_t kind = 0;
    int length = -99;
    ASSERT_TRUE(ReadToken(c.encoded, c.position, value, kind, length));
    EXPECT_EQ(kind, c.kind);
    if (kind == '$') {
      EXPECT_EQ(value, c.value);
      EXPECT_EQ(length, c.length);
    } else if (kind == '#') {
      EXPECT_EQ(length, c.length);
    } else {
      EXPECT_EQ(value, -99.0);  // untouched
      EXPECT_EQ(length, -99);
    }
  }
}

// With three characters, 4 is the first position past the end; 0 is outside because counting
// starts at 1. A failed read leaves all three outputs as they were.
TEST(ReadToken, FindsNothingOutsideTheText) {
  for (int position : {0, -1, 4, 5, 1000}) {
    SCOPED_TRACE(position);
    double value = -99.0;
    std::uint8_t kind = 7;
    int length = -99;
    EXPECT_FALSE(ReadToken("X+1", position, value, kind, length));
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(value, -99.0);
    EXPECT_EQ(length, -99);
  }
  double value = 0;
  std::uint8_t kind = 0;
  int length = 0;
  EXPECT_FALSE(ReadToken("", 1, value, kind, length));
}

}  // namespace
}  // namespace graph3d
