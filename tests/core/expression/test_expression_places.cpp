// Where in the typed text each error of the expression language arose, and where each program
// item came from. Places are shown by bracketing the marked characters: "x[*-]y".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "error_report.h"
#include "expression.h"

namespace graph3d {
namespace {

std::string Marked(const std::string& text, TextPlace place) {
  if (place.Start < 0 || place.Length < 0 ||
      static_cast<std::size_t>(place.Start + place.Length) > text.size()) {
    return "outside the text: " + std::to_string(place.Start) + "+" + std::to_string(place.Length);
  }
  std::string out = text;
  out.insert(static_cast<std::size_t>(place.Start + place.Length), "]");
  out.insert(static_cast<std::size_t>(place.Start), "[");
  return out;
}

struct Outcome {
  std::string errorText;
  ErrorPlace place;
  int failedItem = -1;
};

// Converts and evaluates at (x, 0) as the run does, keeping the places.
Outcome ConvertAndEvaluate(const std::string& text, double x) {
  TDraw3D draw;
  TPostfixProgram program;
  TPostfixPlaces places;
  Outcome outcome;
  BuildPostfix(draw, text, outcome.errorText, program, places, outcome.place);
  if (!outcome.errorText.empty()) return outcome;
  draw.VarX = x;
  EvaluatePostfix(draw, program, outcome.errorText, outcome.failedItem);
  if (!outcome.errorText.empty()) {
    outcome.place =
        EvaluationErrorPlace(program, places, outcome.errorText, outcome.failedItem, text);
  }
  return outcome;
}

struct PlaceCase {
  const char* text;
  double x;
  const char* error;
  const char* marked;
  const char* why;  // a word of the English reason
};

TEST(ExpressionPlaces, EveryErrorTextPointsAtWhereItArose) {
  const PlaceCase cases[] = {
      // The check: one case per rule it enforces.
      {"x+\xC3\xA4", 0, kErrorBadExpression, "x+[\xC3\xA4]",
       "character"},  // one character, 2 bytes
      {"sin x", 0, kErrorBadExpression, "sin[ ]x", "character"},
      {"x*-y", 0, kErrorBadExpression, "x[*-]y", "another operator"},
      {"(x+)", 0, kErrorBadExpression, "(x[+)]", "before ')'"},
      {".5", 0, kErrorBadExpression, "[.]5", "decimal point"},
      {"5.", 0, kErrorBadExpression, "5[.]", "decimal point"},
      {"2*e^x", 0, kErrorBadExpression, "2*[e]^x", "no variable"},
      {"1+sinx", 0, kErrorBadExpression, "1+[sinx]", "name"},
      {"qx+1", 0, kErrorBadExpression, "[qx]+1", "name"},
      {"x+sqrt", 0, kErrorBadExpression, "x+[sqrt]", "'('"},
      {"exp((x)", 0, kErrorBadExpression, "exp[(](x)", "never closed"},
      {"x)+(y", 0, kErrorBadExpression, "x[)]+(y", "without its '('"},  // counts equal: conversion
      {"(x))", 0, kErrorBadExpression, "(x)[)]", "without its '('"},
      {"", 0, kErrorBadExpression, "[]", "empty"},
      // The conversion.
      {"x+1..2", 0, kErrorBadNumber, "x+[1..2]", "decimal point"},
      {"1,2,3*x", 0, kErrorBadNumber, "[1,2,3]*x", "decimal point"},
      // The evaluation: each domain test, and the operator in each way the walk applies it.
      {"1/x", 0, kErrorDivisionByZero, "1[/]x", "divisor"},
      {"x/0", 0, kErrorDivisionByZero, "x[/]0", "divisor"},
      {"1/(x-x)", 3, kErrorDivisionByZero, "1[/](x-x)", "divisor"},
      {"(-8)^(1/3)", 0, kErrorRealPowerBase, "(-8)[^](1/3)", "base"},
      {"1+ln(x)", -1, kErrorLogArgument, "1+[ln](x)", "argument"},
      {"tan(pi/2)", 0, kErrorTangent, "[tan](pi/2)", "cosine"},
      {"2*sqrt(x)", -1, kErrorSqrtArgument, "2*[sqrt](x)", "negative"},
      {"arcsin(x)", 2, kErrorArcsinArgument, "[arcsin](x)", "outside"},
      {"arccos(x)", -2, kErrorArccosArgument, "[arccos](x)", "outside"},
      {"fa(x)", 0.5, kErrorFactorialArgument, "[fa](x)", "not whole"},
      // Operands side by side: the first one with no operator before it.
      {"2x", 0, kErrorEvalBadExpression, "2[x]", "operand"},
      {"(x)(y)", 0, kErrorEvalBadExpression, "(x)([y])", "operand"},
      {"sin(x)cos(y)+1", 0, kErrorEvalBadExpression, "sin(x)[cos(y)+1]", "operand"},
      {"2(x+1)y", 0, kErrorEvalBadExpression, "2([x+1])y", "operand"},
      // Operands missing.
      {"x+", 0, kErrorEvalBadExpression, "x[+]", "without its operand"},
      {"sin()", 0, kErrorEvalBadExpression, "[sin]()", "without its operand"},
      {"+", 0, kErrorEvalBadExpression, "[+]", "nothing"},
      {"()", 0, kErrorEvalBadExpression, "[()]", "nothing"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Outcome outcome = ConvertAndEvaluate(c.text, c.x);
    EXPECT_EQ(outcome.errorText, c.error);
    EXPECT_EQ(Marked(c.text, outcome.place.Place), c.marked);
    ASSERT_NE(outcome.place.Why, nullptr);
    EXPECT_NE(std::string(outcome.place.Why).find(c.why), std::string::npos) << outcome.place.Why;
  }
}

// The threshold that the sentences and the language's account name is the one the evaluator
// tests: just inside it the function has a value, just beyond it the error names it.
TEST(ExpressionPlaces, TheNamedThresholdIsTheOneTested) {
  const std::string threshold = DomainThresholdText();
  EXPECT_EQ(std::strtod(threshold.c_str(), nullptr), kDomainThreshold);
  const double beyond = std::nextafter(kDomainThreshold, 0.0);
  const double inside = std::nextafter(kDomainThreshold, 1.0);
  struct Case {
    const char* text;
    double inside;
    double beyond;
    const char* error;
  };
  const Case cases[] = {
      {"1/x", kDomainThreshold, beyond, kErrorDivisionByZero},
      {"1/x", -kDomainThreshold, -beyond, kErrorDivisionByZero},
      {"ln(x)", inside, kDomainThreshold, kErrorLogArgument},
      {"x^0.5", inside, kDomainThreshold, kErrorRealPowerBase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConvertAndEvaluate(c.text, c.inside).errorText, "");
    const Outcome outcome = ConvertAndEvaluate(c.text, c.beyond);
    EXPECT_EQ(outcome.errorText, c.error);
    ASSERT_NE(outcome.place.Why, nullptr);
    EXPECT_NE(std::string(outcome.place.Why).find(threshold), std::string::npos);
  }
  const std::string account = FunctionLanguageAccount();
  std::size_t named = 0;
  for (std::size_t at = account.find(threshold); at != std::string::npos;
       at = account.find(threshold, at + 1))
    ++named;
  EXPECT_EQ(named, 4u);
}

// The 256th item does not fit, nor the 256th waiting parenthesis.
TEST(ExpressionPlaces, TooLongPointsAtWhatDidNotFit) {
  std::string sum = "x";
  for (int i = 0; i < 128; ++i)
    sum += "+x";  // items x x + x + ...: the 256th is the last x
  Outcome outcome = ConvertAndEvaluate(sum, 0);
  EXPECT_EQ(outcome.errorText, kErrorTooLong);
  EXPECT_EQ(outcome.place.Place, (TextPlace{256, 1}));

  const std::string nested = std::string(300, '(') + "x" + std::string(300, ')');
  outcome = ConvertAndEvaluate(nested, 0);
  EXPECT_EQ(outcome.errorText, kErrorTooLong);
  EXPECT_EQ(outcome.place.Place, (TextPlace{255, 1}));
  ASSERT_NE(outcome.place.Why, nullptr);
}

TEST(ExpressionPlaces, ItemsRememberTheirCharacters) {
  struct ItemsCase {
    const char* text;
    std::vector<const char*> marked;  // one per item, in program order
  };
  const ItemsCase cases[] = {
      {"exp(-x^2-y^2)",
       {"exp(-[x]^2-y^2)", "exp(-x^[2]-y^2)", "exp(-x[^]2-y^2)", "exp([-]x^2-y^2)",
        "exp(-x^2-[y]^2)", "exp(-x^2-y^[2])", "exp(-x^2-y[^]2)", "exp(-x^2[-]y^2)",
        "[exp](-x^2-y^2)"}},
      {"+12,5*PI", {"+[12,5]*PI", "+12,5*[PI]", "+12,5[*]PI"}},
      {"ArcTan(z)", {"ArcTan([z])", "[ArcTan](z)"}},
  };
  for (const ItemsCase& c : cases) {
    SCOPED_TRACE(c.text);
    TDraw3D draw;
    TPostfixProgram program;
    TPostfixPlaces places;
    std::string error;
    ErrorPlace errorPlace;
    BuildPostfix(draw, c.text, error, program, places, errorPlace);
    ASSERT_EQ(error, "");
    EXPECT_EQ(errorPlace.Why, nullptr);
    for (std::size_t i = 0; i < c.marked.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Marked(c.text, places[i]), c.marked[i]);
    }
    EXPECT_EQ(program[c.marked.size()].Op, '%');
  }
}

// Positions only ride along: the same program, the same texts and values as without them.
TEST(ExpressionPlaces, KeepProgramsAndValuesAsTheyAre) {
  const char* const texts[] = {
      "exp(-x^2-y^2)", "sin(x)*cos(y)/2", "x^0.5", "1/x", "2x", "x+", ")x(", "1..2"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    TDraw3D draw;
    TPostfixProgram plain;
    TPostfixProgram placed;
    TPostfixPlaces places;
    std::string plainError;
    std::string placedError;
    ErrorPlace errorPlace;
    BuildPostfix(draw, text, plainError, plain);
    BuildPostfix(draw, text, placedError, placed, places, errorPlace);
    EXPECT_EQ(placedError, plainError);
    for (int i = 0; i < kProgramSize; ++i) {
      EXPECT_EQ(placed[i].Op, plain[i].Op);
      EXPECT_EQ(std::memcmp(&placed[i].Value, &plain[i].Value, sizeof(double)), 0);
    }
    for (double x : {-2.0, 0.0, 1.5}) {
      draw.VarX = x;
      std::string a = plainError;
      std::string b = placedError;
      int failedItem = 0;
      const double valueA = EvaluatePostfix(draw, plain, a);
      const double valueB = EvaluatePostfix(draw, placed, b, failedItem);
      EXPECT_EQ(b, a);
      EXPECT_EQ(std::memcmp(&valueA, &valueB, sizeof valueA), 0);
      EXPECT_EQ(failedItem >= 0, !b.empty() && b != plainError);
    }
  }
}

// A program without an end marker that runs out with a surplus fails at its end.
TEST(ExpressionPlaces, RunningOutOfAProgramFailsAtItsEnd) {
  TDraw3D draw;
  TPostfixProgram program;
  program.fill({'X', 0.0});
  TPostfixPlaces places;
  for (int i = 0; i < kProgramSize; ++i)
    places[i] = {i, 1};
  std::string error;
  int failedItem = 0;
  EvaluatePostfix(draw, program, error, failedItem);
  EXPECT_EQ(error, kErrorEvalBadExpression);
  EXPECT_EQ(failedItem, kProgramSize);
  const std::string text(kProgramSize, 'x');
  const ErrorPlace place = EvaluationErrorPlace(program, places, error, failedItem, text);
  EXPECT_EQ(place.Place, (TextPlace{1, 1}));
}

}  // namespace
}  // namespace graph3d
